-- Class transfers as the transfer screen offers them: a student moved to the class he is in is
-- recorded with that class on both sides (so a bulk move that includes him goes through whole),
-- the undo of a move out of "no class" puts the student back without a class, and a blank reason
-- is stored as none.
-- Re-runnable: the functions are replaced.

-- ---------------------------------------------------------------------------------------------
-- Moves each student to the class, moves the attendance rows kept under the old class along,
-- and records the transfer; returns the history rows in the order of the ids.
-- ---------------------------------------------------------------------------------------------
CREATE OR REPLACE FUNCTION public.transfer_students(p_student_ids uuid[], p_to_class_id uuid, p_reason text)
RETURNS SETOF public.student_transfers
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_id uuid;
  v_from uuid;
  v_reason text := CASE WHEN btrim(p_reason) = '' THEN NULL ELSE p_reason END;
  v_row student_transfers;
BEGIN
  IF NOT has_any_role(ARRAY['admin', 'tata_usaha']) THEN
    PERFORM private.deny();
  END IF;
  IF p_student_ids IS NULL OR cardinality(p_student_ids) = 0 THEN
    PERFORM private.invalid('Pilih siswa yang akan dipindahkan');
  END IF;
  IF NOT EXISTS (SELECT 1 FROM classes WHERE id = p_to_class_id) THEN
    RAISE EXCEPTION USING ERRCODE = 'P0002', MESSAGE = 'Kelas tujuan tidak ditemukan';
  END IF;
  FOREACH v_id IN ARRAY p_student_ids LOOP
    SELECT class_id INTO v_from FROM students WHERE id = v_id FOR UPDATE;
    IF NOT FOUND THEN
      RAISE EXCEPTION USING ERRCODE = 'P0002', MESSAGE = 'Siswa tidak ditemukan';
    END IF;
    -- A student already in the class stays where he is; only the history records the move.
    IF v_from IS DISTINCT FROM p_to_class_id THEN
      UPDATE students SET class_id = p_to_class_id WHERE id = v_id;
      IF v_from IS NOT NULL THEN
        UPDATE attendance SET class_id = p_to_class_id WHERE student_id = v_id AND class_id = v_from;
      END IF;
    END IF;
    INSERT INTO student_transfers (student_id, from_class_id, to_class_id, transferred_by, reason, notes)
    VALUES (v_id, v_from, p_to_class_id, auth.uid(), v_reason, NULL)
    RETURNING * INTO v_row;
    RETURN NEXT v_row;
  END LOOP;
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Undo of a transfer: the student returns to the class left, or to no class when the transfer
-- came from none. Refused once the student is no longer in the transfer's target class.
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
  IF v_transfer.from_class_id IS DISTINCT FROM v_transfer.to_class_id THEN
    UPDATE students SET class_id = v_transfer.from_class_id WHERE id = v_transfer.student_id;
    -- Without a class to return to, the rows kept under the joined class stay there.
    IF v_transfer.from_class_id IS NOT NULL THEN
      UPDATE attendance SET class_id = v_transfer.from_class_id
       WHERE student_id = v_transfer.student_id AND class_id = v_transfer.to_class_id;
    END IF;
  END IF;
  INSERT INTO student_transfers (student_id, from_class_id, to_class_id, transferred_by, reason, notes)
  VALUES (v_transfer.student_id, v_transfer.to_class_id, v_transfer.from_class_id, auth.uid(),
          'Pembatalan perpindahan', NULL)
  RETURNING * INTO v_row;
  RETURN v_row;
END
$$;
