-- Refusals of the administrator's writes that the screens show as they are: a teacher named
-- homeroom teacher of a second class, and the undo of a transfer after the student has moved on.
-- Re-runnable: functions are replaced, the trigger dropped before it is made again.

-- ---------------------------------------------------------------------------------------------
-- A homeroom teacher leads at most one class (classes_wali_kelas_id_key). The index alone answers
-- with the constraint's name; this says which class the teacher already leads. The rule is the
-- index's: a project without it (data older than the rule) is left as it is. Two writes racing
-- past the check still meet the index.
-- ---------------------------------------------------------------------------------------------
CREATE OR REPLACE FUNCTION private.check_single_homeroom() RETURNS trigger
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
DECLARE
  v_other text;
BEGIN
  IF NEW.wali_kelas_id IS NULL
     OR to_regclass('public.classes_wali_kelas_id_key') IS NULL
     OR (TG_OP = 'UPDATE' AND NEW.wali_kelas_id IS NOT DISTINCT FROM OLD.wali_kelas_id) THEN
    RETURN NEW;
  END IF;
  SELECT name INTO v_other FROM classes WHERE wali_kelas_id = NEW.wali_kelas_id AND id <> NEW.id LIMIT 1;
  IF FOUND THEN
    RAISE EXCEPTION USING ERRCODE = '23505',
      MESSAGE = format('Guru ini sudah menjadi wali kelas %s', v_other),
      CONSTRAINT = 'classes_wali_kelas_id_key';
  END IF;
  RETURN NEW;
END
$$;

REVOKE ALL ON FUNCTION private.check_single_homeroom() FROM PUBLIC, anon;

DROP TRIGGER IF EXISTS check_single_homeroom ON public.classes;
CREATE TRIGGER check_single_homeroom BEFORE INSERT OR UPDATE OF wali_kelas_id ON public.classes
  FOR EACH ROW EXECUTE FUNCTION private.check_single_homeroom();

-- ---------------------------------------------------------------------------------------------
-- Undo of a transfer: refused once the student is no longer in the transfer's target class.
-- ---------------------------------------------------------------------------------------------
CREATE OR REPLACE FUNCTION public.undo_student_transfer(p_transfer_id uuid) RETURNS public.student_transfers
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_transfer student_transfers;
  v_current uuid;
  v_row student_transfers;
BEGIN
  IF NOT has_any_role(ARRAY['admin', 'tata_usaha']) THEN
    PERFORM private.deny();
  END IF;
  SELECT * INTO v_transfer FROM student_transfers WHERE id = p_transfer_id;
  IF NOT FOUND THEN
    RAISE EXCEPTION USING ERRCODE = 'P0002', MESSAGE = 'Riwayat perpindahan tidak ditemukan';
  END IF;
  SELECT class_id INTO v_current FROM students WHERE id = v_transfer.student_id FOR UPDATE;
  IF v_current IS DISTINCT FROM v_transfer.to_class_id OR v_transfer.to_class_id IS NULL THEN
    PERFORM private.invalid('Siswa sudah dipindahkan lagi sejak perpindahan ini');
  END IF;
  IF v_transfer.from_class_id IS NULL THEN
    PERFORM private.invalid('Kelas asal sudah tidak ada');
  END IF;
  UPDATE students SET class_id = v_transfer.from_class_id WHERE id = v_transfer.student_id;
  UPDATE attendance SET class_id = v_transfer.from_class_id
   WHERE student_id = v_transfer.student_id AND class_id = v_transfer.to_class_id;
  INSERT INTO student_transfers (student_id, from_class_id, to_class_id, transferred_by, reason, notes)
  VALUES (v_transfer.student_id, v_transfer.to_class_id, v_transfer.from_class_id, auth.uid(),
          'Pembatalan perpindahan', NULL)
  RETURNING * INTO v_row;
  RETURN v_row;
END
$$;
