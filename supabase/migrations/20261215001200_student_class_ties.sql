-- A row that names a student and a class (directly or through its report card or ranking) is
-- written for a student of that class: a teacher's rights to a class are no rights to the students
-- of other classes. Rows keep the class they were written under when a student later moves (the
-- history stays), so the tie is checked where a row is written or moved to another student or
-- class, not on every later edit. Photos of misconduct records are replaced and removed only by
-- their uploader and by the roles that manage the records.
-- Re-runnable: policies are dropped before they are made again, functions and triggers replaced.

-- ---------------------------------------------------------------------------------------------
-- Helpers
-- ---------------------------------------------------------------------------------------------
-- The student is in the class now.
CREATE OR REPLACE FUNCTION public.student_in_class(p_student uuid, p_class uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$ SELECT EXISTS (SELECT 1 FROM students s WHERE s.id = p_student AND s.class_id = p_class) $$;

-- The class of a report card configuration.
CREATE OR REPLACE FUNCTION public.rapor_config_class(p_config uuid) RETURNS uuid
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$ SELECT class_id FROM rapor_configs WHERE id = p_config $$;

-- A row moved to another student or another class must name a student of its class.
-- TG_ARGV[0] is the column through which the row names its class: "class_id", "rapor_config_id"
-- (the report card's class) or "category_id" (the ranking's class); the further arguments are the
-- roles whose writes are not bound to a class. A row policy cannot tell a moved row from an
-- older row that stays where it is, hence the trigger: an edit that leaves the student and the
-- class alone keeps working for a student who has changed class since.
CREATE OR REPLACE FUNCTION public.keep_student_in_class() RETURNS trigger
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
DECLARE
  v_key text := TG_ARGV[0];
  v_new jsonb := to_jsonb(NEW);
  v_old jsonb := to_jsonb(OLD);
  v_ref uuid;
  v_class uuid;
BEGIN
  IF auth.uid() IS NULL
     OR ((v_new ->> 'student_id') IS NOT DISTINCT FROM (v_old ->> 'student_id')
         AND (v_new ->> v_key) IS NOT DISTINCT FROM (v_old ->> v_key)) THEN
    RETURN NEW;
  END IF;
  IF TG_NARGS > 1 AND has_any_role(TG_ARGV[1:TG_NARGS - 1]) THEN
    RETURN NEW;
  END IF;
  v_ref := (v_new ->> v_key)::uuid;
  v_class := CASE v_key
               WHEN 'class_id' THEN v_ref
               WHEN 'rapor_config_id' THEN rapor_config_class(v_ref)
               WHEN 'category_id' THEN ranking_category_class(v_ref)
             END;
  IF NOT student_in_class((v_new ->> 'student_id')::uuid, v_class) THEN
    RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'Akses ditolak: siswa tidak berada di kelas ini';
  END IF;
  RETURN NEW;
END
$$;

REVOKE ALL ON FUNCTION public.student_in_class(uuid, uuid), public.rapor_config_class(uuid),
  public.keep_student_in_class() FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.student_in_class(uuid, uuid), public.rapor_config_class(uuid)
  TO authenticated, service_role;

-- ---------------------------------------------------------------------------------------------
-- grades, student_journals: the subject's teacher in the class, for the students of the class
-- ---------------------------------------------------------------------------------------------
DROP POLICY IF EXISTS grades_insert ON public.grades;
CREATE POLICY grades_insert ON public.grades FOR INSERT TO authenticated
  WITH CHECK ((SELECT has_any_role(ARRAY['admin', 'kurikulum']))
              OR (teaches(class_id, subject_id) AND student_in_class(student_id, class_id)));
DROP TRIGGER IF EXISTS keep_student_in_class ON public.grades;
CREATE TRIGGER keep_student_in_class BEFORE UPDATE ON public.grades
  FOR EACH ROW EXECUTE FUNCTION public.keep_student_in_class('class_id', 'admin', 'kurikulum');

-- Journal notes are only added and removed, never edited.
DROP POLICY IF EXISTS student_journals_insert ON public.student_journals;
CREATE POLICY student_journals_insert ON public.student_journals FOR INSERT TO authenticated
  WITH CHECK (teacher_id = (SELECT auth.uid())
              AND ((SELECT has_any_role(ARRAY['admin', 'kurikulum']))
                   OR (teaches(class_id, subject_id) AND student_in_class(student_id, class_id))));

-- ---------------------------------------------------------------------------------------------
-- book_assignments: copies lent by the homeroom teacher to the students of the class. A copy
-- stays under the class it was lent in, so that class's teacher records its return after a move.
-- ---------------------------------------------------------------------------------------------
DROP POLICY IF EXISTS book_assignments_insert ON public.book_assignments;
CREATE POLICY book_assignments_insert ON public.book_assignments FOR INSERT TO authenticated
  WITH CHECK ((SELECT has_role('admin'))
              OR (is_homeroom_of_class(class_id) AND student_in_class(student_id, class_id)));
DROP TRIGGER IF EXISTS keep_student_in_class ON public.book_assignments;
CREATE TRIGGER keep_student_in_class BEFORE UPDATE ON public.book_assignments
  FOR EACH ROW EXECUTE FUNCTION public.keep_student_in_class('class_id', 'admin');

-- ---------------------------------------------------------------------------------------------
-- ranking_scores: the class's ranking holds the class's students
-- ---------------------------------------------------------------------------------------------
DROP POLICY IF EXISTS ranking_scores_insert ON public.ranking_scores;
CREATE POLICY ranking_scores_insert ON public.ranking_scores FOR INSERT TO authenticated
  WITH CHECK ((SELECT has_role('admin'))
              OR (is_homeroom_of_class(ranking_category_class(category_id))
                  AND student_in_class(student_id, ranking_category_class(category_id))));
DROP TRIGGER IF EXISTS keep_student_in_class ON public.ranking_scores;
CREATE TRIGGER keep_student_in_class BEFORE UPDATE ON public.ranking_scores
  FOR EACH ROW EXECUTE FUNCTION public.keep_student_in_class('category_id', 'admin');

-- ---------------------------------------------------------------------------------------------
-- rapor_extras: the homeroom teacher writes a student's part of the report card of the student's
-- own class, not of another class's report card.
-- ---------------------------------------------------------------------------------------------
DROP POLICY IF EXISTS rapor_extras_insert ON public.rapor_extras;
CREATE POLICY rapor_extras_insert ON public.rapor_extras FOR INSERT TO authenticated
  WITH CHECK ((SELECT has_any_role(ARRAY['admin', 'kurikulum']))
              OR (is_homeroom_of_student(student_id)
                  AND student_in_class(student_id, rapor_config_class(rapor_config_id))));
DROP TRIGGER IF EXISTS keep_student_in_class ON public.rapor_extras;
CREATE TRIGGER keep_student_in_class BEFORE UPDATE ON public.rapor_extras
  FOR EACH ROW EXECUTE FUNCTION public.keep_student_in_class('rapor_config_id', 'admin', 'kurikulum');

-- ---------------------------------------------------------------------------------------------
-- bk_skorsing: a suspension records the class the student is in when it is proposed (readers
-- take the current class from the student); the return may be recorded after a move.
-- ---------------------------------------------------------------------------------------------
DROP POLICY IF EXISTS bk_skorsing_insert ON public.bk_skorsing;
CREATE POLICY bk_skorsing_insert ON public.bk_skorsing FOR INSERT TO authenticated
  WITH CHECK ((SELECT has_any_role(ARRAY['admin', 'bk'])) AND student_in_class(student_id, class_id));
DROP TRIGGER IF EXISTS keep_student_in_class ON public.bk_skorsing;
CREATE TRIGGER keep_student_in_class BEFORE UPDATE ON public.bk_skorsing
  FOR EACH ROW EXECUTE FUNCTION public.keep_student_in_class('class_id');

-- ---------------------------------------------------------------------------------------------
-- Bucket "misconduct": every homeroom teacher and counsellor may add a photo; an existing photo
-- is replaced or removed only by its uploader (while still a homeroom teacher) or by those who
-- manage misconduct records school-wide (the administrator and the counsellors).
-- ---------------------------------------------------------------------------------------------
DROP POLICY IF EXISTS "misconduct: homeroom and counsellors replace" ON storage.objects;
DROP POLICY IF EXISTS "misconduct: homeroom and counsellors remove" ON storage.objects;
DROP POLICY IF EXISTS "misconduct: uploader and record managers replace" ON storage.objects;
DROP POLICY IF EXISTS "misconduct: uploader and record managers remove" ON storage.objects;
CREATE POLICY "misconduct: uploader and record managers replace" ON storage.objects FOR UPDATE TO authenticated
  USING (bucket_id = 'misconduct'
         AND ((SELECT has_any_role(ARRAY['admin', 'bk']))
              OR ((owner_id = (SELECT auth.uid()::text) OR owner = (SELECT auth.uid()))
                  AND (SELECT has_role('wali_kelas')))))
  WITH CHECK (bucket_id = 'misconduct' AND storage_path_in(name, 'misconduct')
              AND ((SELECT has_any_role(ARRAY['admin', 'bk']))
                   OR ((owner_id = (SELECT auth.uid()::text) OR owner = (SELECT auth.uid()))
                       AND (SELECT has_role('wali_kelas')))));
CREATE POLICY "misconduct: uploader and record managers remove" ON storage.objects FOR DELETE TO authenticated
  USING (bucket_id = 'misconduct'
         AND ((SELECT has_any_role(ARRAY['admin', 'bk']))
              OR ((owner_id = (SELECT auth.uid()::text) OR owner = (SELECT auth.uid()))
                  AND (SELECT has_role('wali_kelas')))));
