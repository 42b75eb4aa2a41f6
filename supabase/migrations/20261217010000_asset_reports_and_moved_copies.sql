-- Condition reports on class and office assets that never lose a concurrent report, and the copy
-- of a student who changed class, saved by the homeroom teacher of the new class.

-- ---------------------------------------------------------------------------------------------
-- Asset condition reports
-- ---------------------------------------------------------------------------------------------
-- Reports n units of one condition in one statement, so that two reports at once both count.
-- p_from_good true moves them out of the good count (refused when it holds fewer than n);
-- false adds them to the condition's count alone (units that were not counted before).
DROP FUNCTION public.move_asset_units(text, uuid, text, integer);
CREATE FUNCTION public.move_asset_units(p_table text, p_id uuid, p_to text, p_n integer,
                                        p_from_good boolean DEFAULT true) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_class uuid;
  v_take integer;
  v_result jsonb;
BEGIN
  IF p_table IS NULL OR p_table NOT IN ('class_assets', 'office_assets') THEN
    PERFORM private.invalid('Tabel aset tidak dikenal');
  END IF;
  IF p_to IS NULL OR p_to NOT IN ('qty_rusak_ringan', 'qty_rusak_berat', 'qty_hilang') THEN
    PERFORM private.invalid('Kondisi tujuan tidak dikenal');
  END IF;
  IF p_n IS NULL OR p_n <= 0 THEN
    PERFORM private.invalid('Jumlah harus lebih dari 0');
  END IF;
  v_take := CASE WHEN coalesce(p_from_good, true) THEN p_n ELSE 0 END;
  IF p_table = 'class_assets' THEN
    SELECT class_id INTO v_class FROM class_assets WHERE id = p_id;
    IF NOT (has_any_role(ARRAY['admin', 'tata_usaha']) OR (v_class IS NOT NULL AND is_homeroom_of_class(v_class))) THEN
      PERFORM private.deny();
    END IF;
    IF v_class IS NULL THEN
      RAISE EXCEPTION USING ERRCODE = 'P0002', MESSAGE = 'Aset tidak ditemukan';
    END IF;
    UPDATE class_assets
       SET qty_baik = qty_baik - v_take,
           qty_rusak_ringan = qty_rusak_ringan + CASE p_to WHEN 'qty_rusak_ringan' THEN p_n ELSE 0 END,
           qty_rusak_berat = qty_rusak_berat + CASE p_to WHEN 'qty_rusak_berat' THEN p_n ELSE 0 END,
           qty_hilang = qty_hilang + CASE p_to WHEN 'qty_hilang' THEN p_n ELSE 0 END
     WHERE id = p_id AND qty_baik >= v_take
    RETURNING to_jsonb(class_assets.*) INTO v_result;
  ELSE
    IF NOT has_any_role(ARRAY['admin', 'tata_usaha']) THEN
      PERFORM private.deny();
    END IF;
    IF NOT EXISTS (SELECT 1 FROM office_assets WHERE id = p_id) THEN
      RAISE EXCEPTION USING ERRCODE = 'P0002', MESSAGE = 'Aset tidak ditemukan';
    END IF;
    UPDATE office_assets
       SET qty_baik = qty_baik - v_take,
           qty_rusak_ringan = qty_rusak_ringan + CASE p_to WHEN 'qty_rusak_ringan' THEN p_n ELSE 0 END,
           qty_rusak_berat = qty_rusak_berat + CASE p_to WHEN 'qty_rusak_berat' THEN p_n ELSE 0 END,
           qty_hilang = qty_hilang + CASE p_to WHEN 'qty_hilang' THEN p_n ELSE 0 END
     WHERE id = p_id AND qty_baik >= v_take
    RETURNING to_jsonb(office_assets.*) INTO v_result;
  END IF;
  IF v_result IS NULL THEN
    PERFORM private.invalid('Melebihi jumlah baik');
  END IF;
  RETURN v_result;
END
$$;
REVOKE ALL ON FUNCTION public.move_asset_units(text, uuid, text, integer, boolean) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.move_asset_units(text, uuid, text, integer, boolean) TO authenticated, service_role;

-- ---------------------------------------------------------------------------------------------
-- The copy of a student who changed class
-- ---------------------------------------------------------------------------------------------
-- The stored copy still names the old class, which the general rule gives to the old class's
-- homeroom teacher only. The homeroom teacher of the student's current class may take it over,
-- and only by recording it under that class.
CREATE POLICY book_assignments_update_moved ON public.book_assignments FOR UPDATE TO authenticated
  USING (is_homeroom_of_student(student_id))
  WITH CHECK (is_homeroom_of_student(student_id)
              AND class_id = (SELECT s.class_id FROM public.students s WHERE s.id = student_id));

NOTIFY pgrst, 'reload schema';
