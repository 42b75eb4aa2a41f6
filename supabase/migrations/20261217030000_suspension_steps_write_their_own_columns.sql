-- A suspension's days, student, class and reason are what the counsellor proposed and student
-- affairs approved: no later update changes them. An update that keeps the state changes nothing
-- (who may send one stays admin, counsellors and student affairs), and each step writes only its
-- own columns: the approval its state, approver and time; the return its state, return day and
-- who recorded it. Who may propose, approve, return and delete is unchanged.
CREATE OR REPLACE FUNCTION public.bk_skorsing_workflow() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_uid uuid := auth.uid();
  v_approved_at timestamptz;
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

  IF NEW.status IS NOT DISTINCT FROM OLD.status THEN
    IF NOT has_any_role(ARRAY['admin', 'bk', 'kesiswaan']) THEN
      RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'Akses ditolak';
    END IF;
    NEW := OLD;
  ELSIF OLD.status = 'diajukan' AND NEW.status = 'aktif' THEN
    IF NOT has_any_role(ARRAY['admin', 'kesiswaan']) THEN
      RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'Akses ditolak: hanya kesiswaan yang menyetujui skorsing';
    END IF;
    v_approved_at := coalesce(NEW.disetujui_pada, now());
    NEW := OLD;
    NEW.status := 'aktif';
    NEW.disetujui_oleh := v_uid;
    NEW.disetujui_pada := v_approved_at;
  ELSIF OLD.status = 'aktif' AND NEW.status = 'selesai' THEN
    IF NOT (has_any_role(ARRAY['admin', 'bk', 'kesiswaan'])
            OR is_homeroom_of_student(OLD.student_id) OR is_musrif_of_student(OLD.student_id)) THEN
      RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'Akses ditolak';
    END IF;
    IF NEW.tanggal_kembali IS NOT NULL AND NEW.tanggal_kembali < OLD.tanggal_mulai THEN
      RAISE EXCEPTION USING ERRCODE = '23514', MESSAGE = 'Tanggal kembali tidak boleh sebelum tanggal mulai skorsing';
    END IF;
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
