-- The subject teacher's writes: who approved a grade contract and when is recorded by the database,
-- and a journal note is removed only by the teacher who wrote it.
--
-- Grades and grade contracts keep the write rules of the earlier migrations: the curriculum
-- coordinator and the administrator, or a teacher linked to the class and subject through an
-- assignment or a timetable entry (teaches()), grades only for students of the class.

-- ---------------------------------------------------------------------------------------------
-- grade_contracts: approval stamped from the session
-- ---------------------------------------------------------------------------------------------
-- Every save with the status "disetujui" is an approval by the signed-in user at this moment (an
-- approver or time sent by the client is overridden); a draft save keeps the approval already
-- stored (a new draft has none). Writes without a signed-in user (maintenance) keep their values.
CREATE OR REPLACE FUNCTION public.grade_contracts_stamp_approval() RETURNS trigger
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
BEGIN
  IF auth.uid() IS NULL THEN
    RETURN NEW;
  END IF;
  IF NEW.status = 'disetujui' THEN
    NEW.approved_by := auth.uid();
    NEW.approved_at := now();
  ELSIF TG_OP = 'UPDATE' THEN
    NEW.approved_by := OLD.approved_by;
    NEW.approved_at := OLD.approved_at;
  ELSE
    NEW.approved_by := NULL;
    NEW.approved_at := NULL;
  END IF;
  RETURN NEW;
END
$$;

-- ---------------------------------------------------------------------------------------------
-- student_journals: a note is deleted by its own teacher only
-- ---------------------------------------------------------------------------------------------
DROP POLICY IF EXISTS student_journals_delete ON public.student_journals;
CREATE POLICY student_journals_delete ON public.student_journals FOR DELETE TO authenticated
  USING (teacher_id = (SELECT auth.uid()));
