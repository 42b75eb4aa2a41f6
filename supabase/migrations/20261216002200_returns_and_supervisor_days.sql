-- A suspension's return (by a homeroom teacher or a room supervisor as by student affairs)
-- changes the state, the return date and who recorded it, nothing else, and not to a day before
-- the suspension began. A room supervisor's own attendance writes are the days of a leave.
CREATE OR REPLACE FUNCTION public.bk_skorsing_workflow() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_uid uuid := auth.uid();
  v_return date;
BEGIN
  IF v_uid IS NULL THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'INSERT' THEN
    IF NOT has_any_role(ARRAY['admin', 'bk']) THEN
      RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'Akses ditolak';
    END IF;
    NEW.status := 'diajukan';
    NEW.bk_id := v_uid;
    NEW.disetujui_oleh := NULL;
    NEW.disetujui_pada := NULL;
    NEW.tanggal_kembali := NULL;
    NEW.dikembalikan_oleh := NULL;
    RETURN NEW;
  END IF;

  NEW.bk_id := OLD.bk_id;
  IF NEW.status IS NOT DISTINCT FROM OLD.status THEN
    IF NOT has_any_role(ARRAY['admin', 'bk', 'kesiswaan']) THEN
      RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'Akses ditolak';
    END IF;
    NEW.disetujui_oleh := OLD.disetujui_oleh;
    NEW.disetujui_pada := OLD.disetujui_pada;
    NEW.dikembalikan_oleh := OLD.dikembalikan_oleh;
  ELSIF OLD.status = 'diajukan' AND NEW.status = 'aktif' THEN
    IF NOT has_any_role(ARRAY['admin', 'kesiswaan']) THEN
      RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'Akses ditolak: hanya kesiswaan yang menyetujui skorsing';
    END IF;
    NEW.disetujui_oleh := v_uid;
    NEW.disetujui_pada := coalesce(NEW.disetujui_pada, now());
    NEW.dikembalikan_oleh := NULL;
    NEW.tanggal_kembali := NULL;
  ELSIF OLD.status = 'aktif' AND NEW.status = 'selesai' THEN
    IF NOT (has_any_role(ARRAY['admin', 'bk', 'kesiswaan'])
            OR is_homeroom_of_student(OLD.student_id) OR is_musrif_of_student(OLD.student_id)) THEN
      RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'Akses ditolak';
    END IF;
    IF NEW.tanggal_kembali IS NOT NULL AND NEW.tanggal_kembali < OLD.tanggal_mulai THEN
      RAISE EXCEPTION USING ERRCODE = '23514', MESSAGE = 'Tanggal kembali tidak boleh sebelum tanggal mulai skorsing';
    END IF;
    -- A return records the return alone: the date, who recorded it and the state.
    v_return := NEW.tanggal_kembali;
    NEW := OLD;
    NEW.status := 'selesai';
    NEW.tanggal_kembali := v_return;
    NEW.dikembalikan_oleh := v_uid;
  ELSE
    RAISE EXCEPTION USING ERRCODE = '23514',
      MESSAGE = format('Status skorsing tidak dapat diubah dari %s ke %s', OLD.status, NEW.status);
  END IF;
  RETURN NEW;
END
$$;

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
  -- The room's supervisor writes only the days a leave gives, never over the homeroom teacher's
  -- other statuses.
  IF NOT (has_role('admin') OR (has_role('piket') AND is_piket_today())
          OR (v_class IS NOT NULL AND is_homeroom_of_class(v_class)))
     AND p_status IS NOT NULL AND p_status NOT IN ('absen', 'pulang_izin', 'pulang_sakit') THEN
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
