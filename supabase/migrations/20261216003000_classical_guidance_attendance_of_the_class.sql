-- Attendance of a classical guidance meeting is written only for students of the class the
-- guidance record belongs to: the insert and update rules of bk_klasikal_absensi also check the
-- student's current class against bk_klasikal.class_id of the meeting's record.

CREATE FUNCTION public.bk_materi_has_student(p_materi uuid, p_student uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
  SELECT EXISTS (
    SELECT 1 FROM bk_klasikal_materi m
      JOIN bk_klasikal k ON k.id = m.klasikal_id
      JOIN students s ON s.class_id = k.class_id
     WHERE m.id = p_materi AND s.id = p_student)
$$;

DROP POLICY bk_klasikal_absensi_insert ON public.bk_klasikal_absensi;
DROP POLICY bk_klasikal_absensi_update ON public.bk_klasikal_absensi;

CREATE POLICY bk_klasikal_absensi_insert ON public.bk_klasikal_absensi FOR INSERT TO authenticated
  WITH CHECK (((SELECT has_role('admin')) OR bk_materi_owner(materi_id) = (SELECT auth.uid()))
              AND bk_materi_has_student(materi_id, student_id));
CREATE POLICY bk_klasikal_absensi_update ON public.bk_klasikal_absensi FOR UPDATE TO authenticated
  USING ((SELECT has_role('admin')) OR bk_materi_owner(materi_id) = (SELECT auth.uid()))
  WITH CHECK (((SELECT has_role('admin')) OR bk_materi_owner(materi_id) = (SELECT auth.uid()))
              AND bk_materi_has_student(materi_id, student_id));
