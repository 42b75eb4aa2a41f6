-- A teacher's day that an approved leave turned into its automatic "cuti" goes back to what it
-- held before (say "hadir") when that leave is deleted or leaves "disetujui", instead of losing its
-- row. The status and notes that the leave replaced are kept beside the day; a day that had no row
-- before the leave still loses the row it got. Restoring runs in the trigger of the leave's
-- delete or update, so in that statement's transaction: the leave and its days change together.

CREATE TABLE private.teacher_attendance_before_leave (
  attendance_id uuid PRIMARY KEY REFERENCES public.teacher_attendance (id) ON DELETE CASCADE,
  status text NOT NULL,
  notes text
);

-- Whether `p_notes` is the note that the application of a leave with `p_reason` writes on a day.
CREATE FUNCTION private.is_leave_day_note(p_notes text, p_reason text) RETURNS boolean
LANGUAGE sql IMMUTABLE
SET search_path = public, pg_temp
AS $$
  SELECT p_notes LIKE 'Cuti (auto): %' OR p_notes LIKE 'Otomatis: %'
      OR p_notes IN ('Cuti disetujui', 'Cuti', p_reason)
      OR p_notes = CASE p_reason WHEN 'sakit' THEN 'Sakit' WHEN 'acara_keluarga' THEN 'Acara Keluarga'
                                 WHEN 'keperluan' THEN 'Keperluan Pribadi' WHEN 'lainnya' THEN 'Lainnya' END
$$;

-- A day of another status that becomes an approved leave's automatic "cuti" keeps what it was.
CREATE FUNCTION private.teacher_attendance_remember_before_leave() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  IF EXISTS (SELECT 1 FROM teacher_leave_requests o
              WHERE o.teacher_id = NEW.teacher_id AND o.status = 'disetujui'
                AND NEW.date BETWEEN o.start_date AND o.end_date
                AND private.is_leave_day_note(NEW.notes, o.reason)) THEN
    INSERT INTO private.teacher_attendance_before_leave (attendance_id, status, notes)
    VALUES (OLD.id, OLD.status, OLD.notes)
    ON CONFLICT (attendance_id) DO NOTHING;
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER remember_before_leave BEFORE UPDATE OF status ON public.teacher_attendance
  FOR EACH ROW WHEN (NEW.status = 'cuti' AND OLD.status <> 'cuti')
  EXECUTE FUNCTION private.teacher_attendance_remember_before_leave();

-- A day that leaves "cuti" by any other way (a person's edit) no longer waits to go back.
CREATE FUNCTION private.teacher_attendance_forget_before_leave() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  DELETE FROM private.teacher_attendance_before_leave WHERE attendance_id = NEW.id;
  RETURN NULL;
END
$$;
CREATE TRIGGER forget_before_leave AFTER UPDATE OF status ON public.teacher_attendance
  FOR EACH ROW WHEN (OLD.status = 'cuti' AND NEW.status <> 'cuti')
  EXECUTE FUNCTION private.teacher_attendance_forget_before_leave();

-- When an approved request is deleted or leaves "disetujui", each of its automatic "cuti" days
-- that no other approved request covers returns to the status and notes it held before the leave,
-- or is removed when it had no row before.
CREATE OR REPLACE FUNCTION public.teacher_leave_revert_cuti() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  IF OLD.status <> 'disetujui' OR (TG_OP = 'UPDATE' AND NEW.status = 'disetujui') THEN
    RETURN NULL;
  END IF;
  WITH days AS (
    SELECT t.id, b.status, b.notes, b.attendance_id IS NOT NULL AS kept
      FROM teacher_attendance t
      LEFT JOIN private.teacher_attendance_before_leave b ON b.attendance_id = t.id
     WHERE t.teacher_id = OLD.teacher_id
       AND t.date BETWEEN OLD.start_date AND OLD.end_date
       AND t.status = 'cuti'
       AND private.is_leave_day_note(t.notes, OLD.reason)
       AND NOT EXISTS (SELECT 1 FROM teacher_leave_requests o
                        WHERE o.id <> OLD.id AND o.teacher_id = OLD.teacher_id AND o.status = 'disetujui'
                          AND t.date BETWEEN o.start_date AND o.end_date)
  ), restored AS (
    UPDATE teacher_attendance t SET status = d.status, notes = d.notes
      FROM days d
     WHERE d.id = t.id AND d.kept
    RETURNING t.id
  )
  DELETE FROM teacher_attendance t
   USING days d
   WHERE d.id = t.id AND NOT d.kept;
  RETURN NULL;
END
$$;
