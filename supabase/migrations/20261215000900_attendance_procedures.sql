-- Remote procedures of student attendance and leave permissions, teacher attendance and the duty
-- teacher. Writers are checked first (42501 "Akses ditolak"); attribution comes from the session.

-- The caller may write the attendance of a student of this class: the homeroom teacher of the
-- class, a duty teacher on today's roster, or the administrator.
CREATE FUNCTION private.may_write_class_attendance(p_class uuid) RETURNS boolean
LANGUAGE sql STABLE
SET search_path = public, pg_temp
AS $$
  SELECT has_role('admin') OR is_homeroom_of_class(p_class) OR (has_role('piket') AND is_piket_today())
$$;

-- The back-fill status of a trip day: "absen" after the expected return day, otherwise
-- "pulang_sakit" for an illness and "pulang_izin" for every other reason.
CREATE FUNCTION private.permission_day_status(p_day date, p_expected date, p_reason text) RETURNS text
LANGUAGE sql IMMUTABLE
AS $$
  SELECT CASE WHEN p_day > p_expected THEN 'absen' WHEN p_reason = 'sakit' THEN 'pulang_sakit' ELSE 'pulang_izin' END
$$;

-- A list of integers from JSON; an empty list or anything that is not a list is no list.
CREATE FUNCTION private.int_array(p_value jsonb) RETURNS integer[]
LANGUAGE sql IMMUTABLE
AS $$
  SELECT CASE WHEN jsonb_typeof(p_value) = 'array' AND jsonb_array_length(p_value) > 0
              THEN ARRAY(SELECT e::integer FROM jsonb_array_elements_text(p_value) AS e)
         END
$$;

CREATE FUNCTION private.require_array(p_value jsonb, p_name text) RETURNS void
LANGUAGE plpgsql
AS $$
BEGIN
  IF p_value IS NULL OR jsonb_typeof(p_value) <> 'array' THEN
    PERFORM private.invalid(format('%s harus berupa daftar', p_name));
  END IF;
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Student attendance
-- ---------------------------------------------------------------------------------------------
CREATE FUNCTION public.upsert_attendance(p_student_id uuid, p_class_id uuid, p_date date, p_status text,
                                         p_notes text, p_is_manual boolean) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_student_class uuid;
  v_found boolean;
BEGIN
  SELECT s.class_id, true INTO v_student_class, v_found FROM students s WHERE s.id = p_student_id;
  IF NOT (has_role('admin') OR is_homeroom_of_student(p_student_id) OR is_homeroom_of_class(p_class_id)
          OR is_musrif_of_student(p_student_id) OR (has_role('piket') AND is_piket_today())) THEN
    PERFORM private.deny();
  END IF;
  IF v_found IS NULL THEN
    RAISE EXCEPTION USING ERRCODE = 'P0002', MESSAGE = 'Siswa tidak ditemukan';
  END IF;
  IF p_date IS NULL THEN
    PERFORM private.invalid('Tanggal wajib diisi');
  END IF;
  INSERT INTO attendance AS a (student_id, class_id, date, status, notes, is_manual, updated_by)
  VALUES (p_student_id, coalesce(v_student_class, p_class_id), p_date, p_status, p_notes, coalesce(p_is_manual, true),
          auth.uid())
  ON CONFLICT (student_id, date) DO UPDATE
    SET class_id = EXCLUDED.class_id, status = EXCLUDED.status, notes = EXCLUDED.notes,
        is_manual = EXCLUDED.is_manual, updated_by = EXCLUDED.updated_by, updated_at = now(), permission_id = NULL;
END
$$;

-- The sheet's save: every row in one transaction. A row the per-period writer locked
-- (from_period and not manual) keeps its flags when the sheet sends the same status back.
CREATE FUNCTION public.upsert_attendance_batch(p_records jsonb) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_rec record;
BEGIN
  PERFORM private.require_array(p_records, 'p_records');
  -- Outside the administrator, every row's student must be in the row's class now, and every
  -- class must be one the caller keeps the attendance of.
  IF NOT has_role('admin') THEN
    IF EXISTS (SELECT 1 FROM jsonb_to_recordset(p_records) AS r(student_id uuid, class_id uuid)
                 LEFT JOIN students s ON s.id = r.student_id AND s.class_id = r.class_id
                WHERE r.class_id IS NULL OR s.id IS NULL)
       OR EXISTS (SELECT 1 FROM (SELECT DISTINCT r.class_id FROM jsonb_to_recordset(p_records) AS r(class_id uuid)) AS c
                   WHERE NOT private.may_write_class_attendance(c.class_id)) THEN
      PERFORM private.deny();
    END IF;
  END IF;
  FOR v_rec IN
    SELECT * FROM jsonb_to_recordset(p_records)
      AS r(student_id uuid, class_id uuid, date date, status text, notes text, is_manual boolean, ht_jams jsonb)
  LOOP
    IF v_rec.student_id IS NULL OR v_rec.date IS NULL THEN
      PERFORM private.invalid('Setiap baris presensi perlu student_id dan date');
    END IF;
    INSERT INTO attendance AS a (student_id, class_id, date, status, notes, is_manual, ht_jams, updated_by)
    VALUES (v_rec.student_id, v_rec.class_id, v_rec.date, v_rec.status, v_rec.notes, coalesce(v_rec.is_manual, true),
            private.int_array(v_rec.ht_jams), auth.uid())
    ON CONFLICT (student_id, date) DO UPDATE
      SET class_id = EXCLUDED.class_id, status = EXCLUDED.status, notes = EXCLUDED.notes,
          is_manual = EXCLUDED.is_manual, ht_jams = EXCLUDED.ht_jams, updated_by = EXCLUDED.updated_by,
          updated_at = now(), permission_id = NULL
      WHERE NOT (a.from_period AND NOT a.is_manual AND a.status = EXCLUDED.status);
  END LOOP;
END
$$;

-- Rows of the date whose student is now in the class, by name.
CREATE FUNCTION public.get_attendance_for_class(p_class_id uuid, p_date date)
RETURNS TABLE (id uuid, student_id uuid, class_id uuid, date date, status text, notes text, created_at timestamptz,
               updated_by uuid, updated_at timestamptz, is_manual boolean, from_period boolean, ht_jams integer[],
               student_name text, student_nis text, student_nisn text)
LANGUAGE sql STABLE
SET search_path = public, pg_temp
AS $$
  SELECT a.id, a.student_id, a.class_id, a.date, a.status, a.notes, a.created_at, a.updated_by, a.updated_at,
         a.is_manual, a.from_period, a.ht_jams, s.full_name, s.nis, s.nisn
    FROM attendance a
    JOIN students s ON s.id = a.student_id AND s.class_id = p_class_id
   WHERE a.date = p_date
   ORDER BY s.full_name, a.id
$$;

-- Rows of the inclusive date range whose student is now in the class, by date and name.
CREATE FUNCTION public.get_attendance_range_for_class(p_class_id uuid, p_start date, p_end date)
RETURNS TABLE (id uuid, student_id uuid, class_id uuid, date date, status text, notes text, created_at timestamptz,
               updated_by uuid, updated_at timestamptz, is_manual boolean, from_period boolean, ht_jams integer[],
               student_name text, student_nis text, student_nisn text)
LANGUAGE sql STABLE
SET search_path = public, pg_temp
AS $$
  SELECT a.id, a.student_id, a.class_id, a.date, a.status, a.notes, a.created_at, a.updated_by, a.updated_at,
         a.is_manual, a.from_period, a.ht_jams, s.full_name, s.nis, s.nisn
    FROM attendance a
    JOIN students s ON s.id = a.student_id AND s.class_id = p_class_id
   WHERE a.date BETWEEN p_start AND p_end
   ORDER BY a.date, s.full_name, a.id
$$;

-- Every permission of the class's current students, with the student as a nested object.
CREATE FUNCTION public.get_permissions_for_class(p_class_id uuid) RETURNS SETOF jsonb
LANGUAGE sql STABLE
SET search_path = public, pg_temp
AS $$
  SELECT to_jsonb(p) || jsonb_build_object('students', jsonb_build_object(
           'full_name', s.full_name, 'nis', s.nis, 'nisn', s.nisn,
           'classes', CASE WHEN c.id IS NULL THEN NULL ELSE jsonb_build_object('name', c.name) END))
    FROM permission_requests p
    JOIN students s ON s.id = p.student_id AND s.class_id = p_class_id
    LEFT JOIN classes c ON c.id = s.class_id
   ORDER BY p.departure_time DESC, p.id
$$;

CREATE FUNCTION public.delete_attendance_by_date(p_class_id uuid, p_date date) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  IF NOT private.may_write_class_attendance(p_class_id) THEN
    PERFORM private.deny();
  END IF;
  DELETE FROM attendance a
   WHERE a.date = p_date
     AND (a.class_id = p_class_id OR a.student_id IN (SELECT s.id FROM students s WHERE s.class_id = p_class_id));
END
$$;

-- Records or edits a leave permission and writes its attendance days, from the departure's date
-- to p_today, in one transaction. An edit removes the days it no longer covers (as long as they
-- still hold what the back-fill wrote).
CREATE FUNCTION public.save_permission_with_backfill(p_row jsonb, p_today date) RETURNS public.permission_requests
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_in permission_requests;
  v_old permission_requests;
  v_perm permission_requests;
  v_class uuid;
  v_first date;
  v_expected date;
  v_day date;
BEGIN
  IF p_row IS NULL OR jsonb_typeof(p_row) <> 'object' THEN
    PERFORM private.invalid('p_row harus berupa objek');
  END IF;
  v_in := jsonb_populate_record(NULL::permission_requests, p_row);
  IF nullif(p_row ->> 'id', '') IS NOT NULL THEN
    SELECT * INTO v_old FROM permission_requests WHERE id = v_in.id;
    IF NOT FOUND THEN
      IF NOT (has_role('admin') OR is_homeroom_of_student(v_in.student_id) OR is_musrif_of_student(v_in.student_id)) THEN
        PERFORM private.deny();
      END IF;
      RAISE EXCEPTION USING ERRCODE = 'P0002', MESSAGE = 'Izin tidak ditemukan';
    END IF;
    v_in.student_id := v_old.student_id;
  END IF;
  IF NOT (has_role('admin') OR is_homeroom_of_student(v_in.student_id) OR is_musrif_of_student(v_in.student_id)) THEN
    PERFORM private.deny();
  END IF;
  IF p_today IS NULL THEN
    PERFORM private.invalid('p_today wajib diisi');
  END IF;
  SELECT s.class_id INTO v_class FROM students s WHERE s.id = v_in.student_id;
  IF NOT FOUND THEN
    RAISE EXCEPTION USING ERRCODE = 'P0002', MESSAGE = 'Siswa tidak ditemukan';
  END IF;

  IF v_old.id IS NULL THEN
    INSERT INTO permission_requests (student_id, reason, description, departure_time, expected_return_time,
                                     actual_return_time, status, late_minutes, late_notes, companion_type,
                                     companion_detail, companion_name)
    VALUES (v_in.student_id, v_in.reason, v_in.description, v_in.departure_time, v_in.expected_return_time,
            v_in.actual_return_time, coalesce(v_in.status, 'menunggu'), v_in.late_minutes, v_in.late_notes,
            v_in.companion_type, v_in.companion_detail, v_in.companion_name)
    RETURNING * INTO v_perm;
  ELSE
    IF v_old.actual_return_time IS NOT NULL THEN
      PERFORM private.invalid('Izin yang sudah kembali tidak dapat diubah');
    END IF;
    UPDATE permission_requests
       SET reason = coalesce(v_in.reason, v_old.reason), description = v_in.description,
           departure_time = coalesce(v_in.departure_time, v_old.departure_time),
           expected_return_time = coalesce(v_in.expected_return_time, v_old.expected_return_time),
           companion_type = v_in.companion_type, companion_detail = v_in.companion_detail,
           companion_name = v_in.companion_name
     WHERE id = v_old.id
    RETURNING * INTO v_perm;
  END IF;

  v_first := (v_perm.departure_time AT TIME ZONE 'Asia/Jakarta')::date;
  v_expected := (v_perm.expected_return_time AT TIME ZONE 'Asia/Jakarta')::date;
  IF v_old.id IS NOT NULL THEN
    DELETE FROM attendance
     WHERE permission_id = v_perm.id AND status IN ('absen', 'pulang_izin', 'pulang_sakit')
       AND (date < v_first OR date > p_today);
  END IF;
  v_day := v_first;
  WHILE v_day <= p_today LOOP
    INSERT INTO attendance AS a (student_id, class_id, date, status, notes, is_manual, permission_id, updated_by)
    VALUES (v_perm.student_id, v_class, v_day, private.permission_day_status(v_day, v_expected, v_perm.reason), NULL,
            true, v_perm.id, auth.uid())
    ON CONFLICT (student_id, date) DO UPDATE
      SET class_id = EXCLUDED.class_id, status = EXCLUDED.status, notes = NULL, is_manual = true,
          permission_id = EXCLUDED.permission_id, updated_by = EXCLUDED.updated_by, updated_at = now();
    v_day := v_day + 1;
  END LOOP;
  RETURN v_perm;
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Teacher attendance (the coordinator's sheet and grid, the headmaster's grid, the duty sheet)
-- ---------------------------------------------------------------------------------------------
CREATE FUNCTION private.may_write_teacher_attendance() RETURNS boolean
LANGUAGE sql STABLE
SET search_path = public, pg_temp
AS $$ SELECT has_any_role(ARRAY['admin', 'kurikulum', 'kepala_madrasah', 'piket']) $$;

-- One teacher's row of one date. An unchanged row is not written, so it raises no change event
-- (the grid reloads on every event and would otherwise rewrite its leave days forever).
CREATE FUNCTION private.put_teacher_attendance(p_teacher_id uuid, p_date date, p_status text, p_notes text)
RETURNS void
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
BEGIN
  IF p_teacher_id IS NULL OR p_date IS NULL THEN
    PERFORM private.invalid('teacher_id dan date wajib diisi');
  END IF;
  IF NOT EXISTS (SELECT 1 FROM users WHERE id = p_teacher_id) THEN
    RAISE EXCEPTION USING ERRCODE = 'P0002', MESSAGE = 'Guru tidak ditemukan';
  END IF;
  INSERT INTO teacher_attendance AS t (teacher_id, date, status, notes, created_by, updated_by)
  VALUES (p_teacher_id, p_date, p_status, p_notes, auth.uid(), auth.uid())
  ON CONFLICT (teacher_id, date) DO UPDATE
    SET status = EXCLUDED.status, notes = EXCLUDED.notes, updated_by = auth.uid(), updated_at = now()
    WHERE (t.status, t.notes) IS DISTINCT FROM (EXCLUDED.status, EXCLUDED.notes);
END
$$;

CREATE FUNCTION public.upsert_teacher_attendance(p_teacher_id uuid, p_date date, p_status text, p_notes text,
                                                 p_updated_by uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  IF NOT private.may_write_teacher_attendance() THEN
    PERFORM private.deny();
  END IF;
  PERFORM private.put_teacher_attendance(p_teacher_id, p_date, p_status, p_notes);
END
$$;

CREATE FUNCTION public.upsert_teacher_attendance_batch(p_records jsonb) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_rec record;
BEGIN
  IF NOT has_any_role(ARRAY['admin', 'kurikulum', 'kepala_madrasah']) THEN
    PERFORM private.deny();
  END IF;
  PERFORM private.require_array(p_records, 'p_records');
  FOR v_rec IN
    SELECT * FROM jsonb_to_recordset(p_records) AS r(teacher_id uuid, date date, status text, notes text)
  LOOP
    PERFORM private.put_teacher_attendance(v_rec.teacher_id, v_rec.date, v_rec.status, v_rec.notes);
  END LOOP;
END
$$;

-- Creates the rows still missing for a date and leaves every existing row alone (a status set
-- meanwhile is not overwritten); returns how many rows it created.
CREATE FUNCTION public.insert_missing_teacher_attendance(p_date date, p_records jsonb) RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_count integer;
BEGIN
  IF NOT private.may_write_teacher_attendance() THEN
    PERFORM private.deny();
  END IF;
  IF p_date IS NULL THEN
    PERFORM private.invalid('p_date wajib diisi');
  END IF;
  PERFORM private.require_array(p_records, 'p_records');
  INSERT INTO teacher_attendance (teacher_id, date, status, notes, created_by, updated_by)
  SELECT r.teacher_id, p_date, r.status, r.notes, auth.uid(), auth.uid()
    FROM jsonb_to_recordset(p_records) AS r(teacher_id uuid, status text, notes text)
    JOIN users u ON u.id = r.teacher_id
  ON CONFLICT (teacher_id, date) DO NOTHING;
  GET DIAGNOSTICS v_count = ROW_COUNT;
  RETURN v_count;
END
$$;

CREATE FUNCTION public.get_teacher_attendance_for_date(p_date date)
RETURNS TABLE (id uuid, teacher_id uuid, date date, status text, notes text, created_by uuid, created_at timestamptz,
               updated_by uuid, updated_at timestamptz, teacher_name text, teacher_role text, updated_by_name text)
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  IF NOT is_staff() THEN
    PERFORM private.deny();
  END IF;
  RETURN QUERY
    SELECT t.id, t.teacher_id, t.date, t.status, t.notes, t.created_by, t.created_at, t.updated_by, t.updated_at,
           u.full_name, u.role, w.full_name
      FROM teacher_attendance t
      JOIN users u ON u.id = t.teacher_id
      LEFT JOIN users w ON w.id = t.updated_by
     WHERE t.date = p_date
     ORDER BY lower(u.full_name), t.id;
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Staff lists and the duty role
-- ---------------------------------------------------------------------------------------------
CREATE FUNCTION public.get_users_by_role(p_role text) RETURNS TABLE (id uuid, full_name text, role text)
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  IF NOT is_staff() THEN
    PERFORM private.deny();
  END IF;
  RETURN QUERY
    SELECT u.id, u.full_name, u.role
      FROM users u
     WHERE u.role = p_role OR EXISTS (SELECT 1 FROM user_roles r WHERE r.user_id = u.id AND r.role = p_role)
     ORDER BY u.full_name, u.id;
END
$$;

-- The staff that teacher attendance and the duty roster work with: everybody whose primary role
-- is not the foundation's, by name.
CREATE FUNCTION public.get_all_teachers_for_piket()
RETURNS TABLE (id uuid, email text, full_name text, role text, phone text, created_at timestamptz,
               updated_at timestamptz)
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  IF NOT is_staff() THEN
    PERFORM private.deny();
  END IF;
  RETURN QUERY
    SELECT u.id, u.email, u.full_name, u.role, u.phone, u.created_at, u.updated_at
      FROM users u
     WHERE u.role <> 'yayasan'
     ORDER BY lower(u.full_name), u.id;
END
$$;

CREATE FUNCTION public.ensure_piket_role(p_user_id uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  IF NOT has_any_role(ARRAY['admin', 'kurikulum']) THEN
    PERFORM private.deny();
  END IF;
  IF NOT EXISTS (SELECT 1 FROM users WHERE id = p_user_id) THEN
    RAISE EXCEPTION USING ERRCODE = 'P0002', MESSAGE = 'Pengguna tidak ditemukan';
  END IF;
  INSERT INTO user_roles (user_id, role) VALUES (p_user_id, 'piket') ON CONFLICT DO NOTHING;
END
$$;
