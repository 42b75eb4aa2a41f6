-- A leave permission's return is recorded once. "Kembali" goes through record_permission_return,
-- which takes the row only while no return is stored: a second press, on a screen that still
-- shows the student away after another user recorded the return, changes nothing and answers
-- the return as it stands, so the first time and its verdict are never replaced. The verdict is
-- judged here against the stored expected return: whole minutes after it (truncated toward
-- zero), late ("terlambat") from one whole minute on, on time ("tepat_waktu") otherwise.
--
-- Who may record it is who may write the permission: the administrator, the student's homeroom
-- teacher and the student's room supervisor. A permission that is gone says so (P0002); a
-- refused one takes no return.
CREATE FUNCTION public.record_permission_return(p_id uuid, p_actual_return_time timestamptz, p_late_notes text)
RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_old permission_requests;
  v_perm permission_requests;
  v_late integer;
BEGIN
  IF p_id IS NULL OR p_actual_return_time IS NULL THEN
    PERFORM private.invalid('p_id dan p_actual_return_time wajib diisi');
  END IF;
  SELECT * INTO v_old FROM permission_requests WHERE id = p_id FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION USING ERRCODE = 'P0002', MESSAGE = 'Izin tidak ditemukan';
  END IF;
  IF NOT (has_role('admin') OR is_homeroom_of_student(v_old.student_id) OR is_musrif_of_student(v_old.student_id)) THEN
    PERFORM private.deny();
  END IF;
  IF v_old.actual_return_time IS NOT NULL THEN
    RETURN jsonb_build_object('recorded', false, 'actual_return_time', v_old.actual_return_time,
                              'status', v_old.status, 'late_minutes', coalesce(v_old.late_minutes, 0));
  END IF;
  IF v_old.status = 'ditolak' THEN
    PERFORM private.invalid('Izin yang ditolak tidak dapat dicatat kembalinya');
  END IF;

  v_late := greatest(trunc(extract(epoch FROM p_actual_return_time - v_old.expected_return_time) / 60), 0)::integer;
  UPDATE permission_requests
     SET actual_return_time = p_actual_return_time,
         status = CASE WHEN v_late >= 1 THEN 'terlambat' ELSE 'tepat_waktu' END,
         late_minutes = v_late,
         late_notes = nullif(p_late_notes, '')
   WHERE id = v_old.id AND actual_return_time IS NULL
  RETURNING * INTO v_perm;
  RETURN jsonb_build_object('recorded', true, 'actual_return_time', v_perm.actual_return_time,
                            'status', v_perm.status, 'late_minutes', v_perm.late_minutes);
END
$$;

REVOKE ALL ON FUNCTION public.record_permission_return(uuid, timestamptz, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.record_permission_return(uuid, timestamptz, text) TO authenticated, service_role;

-- The procedure is the one way a signed-in user records a return: a table update that turns a
-- waiting permission into a returned one is refused, so a "Kembali" sent by id alone (an older
-- client) cannot go round the check. The editor of a returned permission still updates the table.
CREATE FUNCTION private.permission_return_through_procedure() RETURNS trigger
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
BEGIN
  IF OLD.actual_return_time IS NULL AND NEW.actual_return_time IS NOT NULL AND current_user = 'authenticated' THEN
    RAISE EXCEPTION USING ERRCODE = '42501',
      MESSAGE = 'Kembalinya siswa dicatat melalui tombol Kembali (record_permission_return)';
  END IF;
  RETURN NEW;
END
$$;
REVOKE ALL ON FUNCTION private.permission_return_through_procedure() FROM PUBLIC, anon, authenticated, service_role;
CREATE TRIGGER permission_return_through_procedure BEFORE UPDATE ON public.permission_requests
  FOR EACH ROW EXECUTE FUNCTION private.permission_return_through_procedure();

NOTIFY pgrst, 'reload schema';
