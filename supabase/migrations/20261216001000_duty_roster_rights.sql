-- The duty teacher's writes follow the weekly roster. Holding the role "piket" is not enough: the
-- role stays when an officer is taken off the roster, so notes, the report draft and teacher
-- attendance written on the strength of that role alone require the caller to be on the roster
-- for the weekday of the date written. The administrator, the curriculum coordinator and the
-- headmaster keep their right to teacher attendance.

-- Whether the caller is on the duty roster for the weekday of `p_date` (1 = Monday).
CREATE FUNCTION public.is_piket_on(p_date date) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  RETURN auth.uid() IS NOT NULL AND p_date IS NOT NULL
     AND EXISTS (SELECT 1 FROM piket_schedule p
                  WHERE p.user_id = auth.uid() AND p.day = extract(isodow FROM p_date)::smallint);
END
$$;
REVOKE ALL ON FUNCTION public.is_piket_on(date) FROM public, anon;
GRANT EXECUTE ON FUNCTION public.is_piket_on(date) TO authenticated;

-- Duty notes: an officer on the roster of the note's weekday adds notes and changes or removes
-- their own.
DROP POLICY piket_notes_insert ON public.piket_notes;
DROP POLICY piket_notes_update ON public.piket_notes;
DROP POLICY piket_notes_delete ON public.piket_notes;
SELECT private.create_write_policies('public.piket_notes',
  $$user_id = (SELECT auth.uid()) AND (SELECT has_role('piket')) AND is_piket_on(note_date)$$);

-- The day's report draft: the officers on the roster of the report's weekday.
DROP POLICY piket_report_drafts_insert ON public.piket_report_drafts;
DROP POLICY piket_report_drafts_update ON public.piket_report_drafts;
SELECT private.create_write_policies('public.piket_report_drafts',
  $$(SELECT has_role('piket')) AND is_piket_on(report_date)$$, ARRAY['insert', 'update']);

-- The draft's save time is the database's, with its zone, on every save by a signed-in user;
-- writes without one (service role, maintenance, demo data) keep the time they carry.
CREATE FUNCTION private.stamp_draft_saved() RETURNS trigger
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
BEGIN
  IF auth.uid() IS NOT NULL OR NEW.updated_at IS NULL THEN
    NEW.updated_at := now();
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER stamp_draft_saved BEFORE INSERT OR UPDATE ON public.piket_report_drafts
  FOR EACH ROW EXECUTE FUNCTION private.stamp_draft_saved();

-- Teacher attendance reaches the table only through the procedures (and the direct writes of the
-- administrator, the coordinator and the headmaster). A writer whose right comes from the duty
-- role alone writes only dates whose weekday has them on the roster. Writes without a signed-in
-- user (service role, maintenance) are not the caller's and pass.
CREATE FUNCTION private.require_duty_for_teacher_attendance() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  IF auth.uid() IS NOT NULL AND NOT has_any_role(ARRAY['admin', 'kurikulum', 'kepala_madrasah'])
     AND NOT is_piket_on(NEW.date) THEN
    RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'Akses ditolak';
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER require_duty_roster BEFORE INSERT OR UPDATE ON public.teacher_attendance
  FOR EACH ROW EXECUTE FUNCTION private.require_duty_for_teacher_attendance();
