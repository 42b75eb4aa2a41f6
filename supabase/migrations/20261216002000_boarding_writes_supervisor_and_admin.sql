-- Room places and prayer marks are written by the room's supervisor and the administrator only;
-- the boarding head reads them.
CREATE OR REPLACE FUNCTION private.manages_room(p_room uuid) RETURNS boolean
LANGUAGE sql STABLE
SET search_path = public, pg_temp
AS $$ SELECT has_role('admin') OR is_musrif_of_room(p_room) $$;

CREATE OR REPLACE FUNCTION public.upsert_prayer_attendance_batch(p_records jsonb) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_rec record;
BEGIN
  PERFORM private.require_array(p_records, 'p_records');
  IF NOT has_role('admin')
     AND EXISTS (SELECT 1 FROM jsonb_to_recordset(p_records) AS r(student_id uuid)
                  WHERE r.student_id IS NULL OR NOT is_musrif_of_student(r.student_id)) THEN
    PERFORM private.deny();
  END IF;
  FOR v_rec IN
    SELECT * FROM jsonb_to_recordset(p_records) AS r(student_id uuid, date date, prayer_type text, status text)
  LOOP
    INSERT INTO prayer_attendance AS p (student_id, date, prayer_type, status, created_by, updated_by)
    VALUES (v_rec.student_id, v_rec.date, v_rec.prayer_type, v_rec.status, auth.uid(), auth.uid())
    ON CONFLICT (student_id, date, prayer_type) DO UPDATE
      SET status = EXCLUDED.status, updated_by = auth.uid(), updated_at = now();
  END LOOP;
END
$$;
