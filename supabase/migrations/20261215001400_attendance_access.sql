-- Who may write a student's attendance row: the class that decides is the student's own class.
-- A homeroom teacher naming his own class for a student of another class is refused; the class
-- argument only counts for a student who has no class. The class reads refuse callers that are
-- not staff instead of answering with nothing.

CREATE OR REPLACE FUNCTION public.upsert_attendance(p_student_id uuid, p_class_id uuid, p_date date, p_status text,
                                                    p_notes text, p_is_manual boolean) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_student_class uuid;
  v_found boolean;
  v_class uuid;
BEGIN
  SELECT s.class_id, true INTO v_student_class, v_found FROM students s WHERE s.id = p_student_id;
  v_class := coalesce(v_student_class, p_class_id);
  IF NOT (has_role('admin') OR is_musrif_of_student(p_student_id) OR (has_role('piket') AND is_piket_today())
          OR (v_class IS NOT NULL AND is_homeroom_of_class(v_class))) THEN
    PERFORM private.deny();
  END IF;
  IF v_found IS NULL THEN
    RAISE EXCEPTION USING ERRCODE = 'P0002', MESSAGE = 'Siswa tidak ditemukan';
  END IF;
  IF p_date IS NULL THEN
    PERFORM private.invalid('Tanggal wajib diisi');
  END IF;
  INSERT INTO attendance AS a (student_id, class_id, date, status, notes, is_manual, updated_by)
  VALUES (p_student_id, v_class, p_date, p_status, p_notes, coalesce(p_is_manual, true), auth.uid())
  ON CONFLICT (student_id, date) DO UPDATE
    SET class_id = EXCLUDED.class_id, status = EXCLUDED.status, notes = EXCLUDED.notes,
        is_manual = EXCLUDED.is_manual, updated_by = EXCLUDED.updated_by, updated_at = now(), permission_id = NULL;
END
$$;

CREATE OR REPLACE FUNCTION public.get_attendance_for_class(p_class_id uuid, p_date date)
RETURNS TABLE (id uuid, student_id uuid, class_id uuid, date date, status text, notes text, created_at timestamptz,
               updated_by uuid, updated_at timestamptz, is_manual boolean, from_period boolean, ht_jams integer[],
               student_name text, student_nis text, student_nisn text)
LANGUAGE plpgsql STABLE
SET search_path = public, pg_temp
AS $$
BEGIN
  IF NOT is_staff() THEN
    PERFORM private.deny();
  END IF;
  RETURN QUERY
    SELECT a.id, a.student_id, a.class_id, a.date, a.status, a.notes, a.created_at, a.updated_by, a.updated_at,
           a.is_manual, a.from_period, a.ht_jams, s.full_name, s.nis, s.nisn
      FROM attendance a
      JOIN students s ON s.id = a.student_id AND s.class_id = p_class_id
     WHERE a.date = p_date
     ORDER BY s.full_name, a.id;
END
$$;

CREATE OR REPLACE FUNCTION public.get_attendance_range_for_class(p_class_id uuid, p_start date, p_end date)
RETURNS TABLE (id uuid, student_id uuid, class_id uuid, date date, status text, notes text, created_at timestamptz,
               updated_by uuid, updated_at timestamptz, is_manual boolean, from_period boolean, ht_jams integer[],
               student_name text, student_nis text, student_nisn text)
LANGUAGE plpgsql STABLE
SET search_path = public, pg_temp
AS $$
BEGIN
  IF NOT is_staff() THEN
    PERFORM private.deny();
  END IF;
  RETURN QUERY
    SELECT a.id, a.student_id, a.class_id, a.date, a.status, a.notes, a.created_at, a.updated_by, a.updated_at,
           a.is_manual, a.from_period, a.ht_jams, s.full_name, s.nis, s.nisn
      FROM attendance a
      JOIN students s ON s.id = a.student_id AND s.class_id = p_class_id
     WHERE a.date BETWEEN p_start AND p_end
     ORDER BY a.date, s.full_name, a.id;
END
$$;

CREATE OR REPLACE FUNCTION public.get_permissions_for_class(p_class_id uuid) RETURNS SETOF jsonb
LANGUAGE plpgsql STABLE
SET search_path = public, pg_temp
AS $$
BEGIN
  IF NOT is_staff() THEN
    PERFORM private.deny();
  END IF;
  RETURN QUERY
    SELECT to_jsonb(p) || jsonb_build_object('students', jsonb_build_object(
             'full_name', s.full_name, 'nis', s.nis, 'nisn', s.nisn,
             'classes', CASE WHEN c.id IS NULL THEN NULL ELSE jsonb_build_object('name', c.name) END))
      FROM permission_requests p
      JOIN students s ON s.id = p.student_id AND s.class_id = p_class_id
      LEFT JOIN classes c ON c.id = s.class_id
     ORDER BY p.departure_time DESC, p.id;
END
$$;
