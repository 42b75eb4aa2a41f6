-- Teacher attendance and leave: what a signed-in user may change by a direct update.
--
-- A leave request is written once by its creator and then only reviewed, once, from "menunggu":
-- moving the dates of a request (an approved one above all) would leave the "cuti" days of its
-- old span for good, since removing a request's days works from its current span. So an update
-- changes the review columns alone, and only of a waiting request.
--
-- A teacher's day is one row per teacher and date. A direct update changes its status and notes;
-- the teacher, the date and the creation stamps stay (the stamps of the last change are set by
-- the database).

CREATE FUNCTION private.teacher_leave_only_review() RETURNS trigger
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
BEGIN
  IF auth.uid() IS NULL THEN
    RETURN NEW;
  END IF;
  IF OLD.status <> 'menunggu' THEN
    RAISE EXCEPTION USING ERRCODE = '23514', MESSAGE = 'Pengajuan cuti sudah ditinjau';
  END IF;
  IF NEW.status NOT IN ('disetujui', 'ditolak')
     OR (NEW.teacher_id, NEW.reason, NEW.description, NEW.start_date, NEW.end_date, NEW.created_by, NEW.created_at)
        IS DISTINCT FROM
        (OLD.teacher_id, OLD.reason, OLD.description, OLD.start_date, OLD.end_date, OLD.created_by, OLD.created_at)
  THEN
    RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'Pengajuan cuti hanya dapat ditinjau';
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER teacher_leave_only_review BEFORE UPDATE ON public.teacher_leave_requests
  FOR EACH ROW EXECUTE FUNCTION private.teacher_leave_only_review();

CREATE FUNCTION private.teacher_attendance_keep_identity() RETURNS trigger
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
BEGIN
  IF auth.uid() IS NOT NULL
     AND (NEW.teacher_id, NEW.date, NEW.created_by, NEW.created_at)
         IS DISTINCT FROM (OLD.teacher_id, OLD.date, OLD.created_by, OLD.created_at) THEN
    RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'Hanya status dan keterangan yang dapat diubah';
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER teacher_attendance_keep_identity BEFORE UPDATE ON public.teacher_attendance
  FOR EACH ROW EXECUTE FUNCTION private.teacher_attendance_keep_identity();
