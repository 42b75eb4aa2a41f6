-- Bounds on the dates of school days. Every row of a day's attendance, prayer, teacher attendance,
-- duty note or report, lesson journal or Quran record lies between 1 January 2020 (the first day
-- the sheets offer) and tomorrow in the school's zone; teacher attendance may reach the end of tomorrow's month, since
-- approved leave is written for the whole month shown. The leave permission's back-fill takes its
-- "today" from the database clock and refuses trips no real permission spans.
-- Re-runnable: functions are replaced, the triggers dropped before they are made again.

-- The school's calendar day now (WIB), whatever the session's time zone.
CREATE OR REPLACE FUNCTION private.school_today() RETURNS date
LANGUAGE sql STABLE
AS $$ SELECT (now() AT TIME ZONE 'Asia/Jakarta')::date $$;

REVOKE ALL ON FUNCTION private.school_today() FROM PUBLIC, anon;

-- Row trigger: TG_ARGV[0] names the date column; TG_ARGV[1] = 'month' moves the last allowed day
-- to the end of tomorrow's month. An update that leaves the date as it was is not checked, so rows
-- stored before the bound keep working. It runs for whoever writes (procedures, policies, the
-- service role), so it reads the clock itself rather than through a private helper.
CREATE OR REPLACE FUNCTION private.check_school_day() RETURNS trigger
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
DECLARE
  v_day date;
  v_before date;
  v_last date := (now() AT TIME ZONE 'Asia/Jakarta')::date + 1;
BEGIN
  EXECUTE format('SELECT ($1).%1$I, ($2).%1$I', TG_ARGV[0]) INTO v_day, v_before USING NEW, OLD;
  IF v_day IS NULL OR (TG_OP = 'UPDATE' AND v_day = v_before) THEN
    RETURN NEW;
  END IF;
  IF TG_NARGS > 1 AND TG_ARGV[1] = 'month' THEN
    v_last := (date_trunc('month', v_last) + interval '1 month - 1 day')::date;
  END IF;
  IF v_day < date '2020-01-01' OR v_day > v_last THEN
    RAISE EXCEPTION USING ERRCODE = '22023',
      MESSAGE = format('Tanggal %s di luar rentang yang diizinkan (2020-01-01 sampai %s)', v_day, v_last);
  END IF;
  RETURN NEW;
END
$$;

REVOKE ALL ON FUNCTION private.check_school_day() FROM PUBLIC, anon;

DO $$
DECLARE
  v record;
BEGIN
  FOR v IN
    SELECT * FROM (VALUES ('attendance', 'date', ''), ('student_period_attendance', 'date', ''),
                          ('prayer_attendance', 'date', ''), ('teacher_attendance', 'date', 'month'),
                          ('piket_notes', 'note_date', ''), ('memorizations', 'date', ''),
                          ('quran_readings', 'date', ''), ('student_journals', 'date', ''),
                          ('piket_report_drafts', 'report_date', '')) AS t(tbl, col, extent)
  LOOP
    EXECUTE format('DROP TRIGGER IF EXISTS check_school_day ON public.%I', v.tbl);
    EXECUTE format('CREATE TRIGGER check_school_day BEFORE INSERT OR UPDATE OF %I ON public.%I'
                   ' FOR EACH ROW EXECUTE FUNCTION private.check_school_day(%L, %L)',
                   v.col, v.tbl, v.col, v.extent);
  END LOOP;
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Leave permissions with their attendance days. p_today stays for the callers that send it; it
-- may only be the school's today (or null). A trip must start on or after 1 January 2020 and,
-- from its departure to the later of its expected return and today, span at most a year.
-- ---------------------------------------------------------------------------------------------
CREATE OR REPLACE FUNCTION public.save_permission_with_backfill(p_row jsonb, p_today date)
RETURNS public.permission_requests
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_in permission_requests;
  v_old permission_requests;
  v_perm permission_requests;
  v_class uuid;
  v_today date := private.school_today();
  v_first date;
  v_expected date;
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
  IF p_today IS DISTINCT FROM v_today AND p_today IS NOT NULL THEN
    PERFORM private.invalid(format('p_today harus tanggal hari ini (%s)', v_today));
  END IF;
  SELECT s.class_id INTO v_class FROM students s WHERE s.id = v_in.student_id;
  IF NOT FOUND THEN
    RAISE EXCEPTION USING ERRCODE = 'P0002', MESSAGE = 'Siswa tidak ditemukan';
  END IF;

  v_first := (coalesce(v_in.departure_time, v_old.departure_time) AT TIME ZONE 'Asia/Jakarta')::date;
  v_expected := (coalesce(v_in.expected_return_time, v_old.expected_return_time) AT TIME ZONE 'Asia/Jakarta')::date;
  IF v_first < date '2020-01-01' THEN
    PERFORM private.invalid('Tanggal berangkat tidak boleh sebelum 1 Januari 2020');
  END IF;
  IF greatest(v_expected, v_today) - v_first > 366 THEN
    PERFORM private.invalid('Izin tidak boleh lebih dari satu tahun');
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

  IF v_old.id IS NOT NULL THEN
    DELETE FROM attendance
     WHERE permission_id = v_perm.id AND status IN ('absen', 'pulang_izin', 'pulang_sakit')
       AND (date < v_first OR date > v_today);
  END IF;
  -- One row per day from the departure through today; none for a trip that starts later, and none
  -- for a student without a class, whose days no class sheet holds.
  INSERT INTO attendance AS a (student_id, class_id, date, status, notes, is_manual, permission_id, updated_by)
  SELECT v_perm.student_id, v_class, d.day, private.permission_day_status(d.day, v_expected, v_perm.reason), NULL,
         true, v_perm.id, auth.uid()
    FROM (SELECT g::date AS day FROM generate_series(v_first, v_today, interval '1 day') AS g) AS d
   WHERE v_class IS NOT NULL
  ON CONFLICT (student_id, date) DO UPDATE
    SET class_id = EXCLUDED.class_id, status = EXCLUDED.status, notes = NULL, is_manual = true,
        permission_id = EXCLUDED.permission_id, updated_by = EXCLUDED.updated_by, updated_at = now();
  RETURN v_perm;
END
$$;
