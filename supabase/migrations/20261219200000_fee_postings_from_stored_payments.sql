-- The fee posting of a class and month is built from the payments stored for it, in the
-- transaction that writes it: the paid payments of the class's students in that year and month
-- make the total and the note, so a posting never misses a payment another client stored while a
-- sheet was open, and no caller's figure reaches the ledger. The posting names a class that exists.
-- Re-runnable: the old and the new function are dropped and made again.

DROP FUNCTION IF EXISTS public.sync_spp_posting(uuid, smallint, smallint, text, numeric, date, text, boolean);
DROP FUNCTION IF EXISTS public.sync_spp_posting(uuid, smallint, smallint, boolean);

-- Whole rupiah grouped by "." in threes, after "Rp" ("Rp1.250.000"); halves away from zero.
CREATE OR REPLACE FUNCTION private.rupiah_text(p_amount numeric) RETURNS text
LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog, pg_temp
AS $$
  SELECT 'Rp' || regexp_replace(round(p_amount)::text, '(\d)(?=(\d{3})+$)', '\1.', 'g')
$$;

-- Replaces the fee income posting of one class and fee month (1 = July … 12 = June of the academic
-- year starting in p_year). The class's posting (and an older one under the same text key without
-- a class) is removed and, when its stored paid payments add up to more than 0, written again with
-- their sum, the class's current name in its key, the 10th of the month as its date and the note
-- that lists the paid students (or says that every student of the class paid). With
-- p_only_if_exists nothing is created where no posting exists yet (a cancellation rebuilds, never
-- adds).
CREATE FUNCTION public.sync_spp_posting(p_class_id uuid, p_year smallint, p_month smallint,
                                        p_only_if_exists boolean DEFAULT false) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  c_months CONSTANT text[] := ARRAY['Jul', 'Ags', 'Sep', 'Okt', 'Nov', 'Des', 'Jan', 'Feb', 'Mar', 'Apr', 'Mei', 'Jun'];
  v_name text;
  v_cal_year integer;
  v_cal_month integer;
  v_key text;
  v_ids uuid[];
  v_students integer;
  v_paid integer;
  v_total numeric;
  v_note text;
  v_item record;
  v_number integer := 0;
  v_rule CONSTANT text := repeat('-', 40);
BEGIN
  IF NOT has_any_role(ARRAY['admin', 'bendahara']) THEN
    PERFORM private.deny();
  END IF;
  IF p_class_id IS NULL OR p_year IS NULL OR p_month IS NULL OR p_month NOT BETWEEN 1 AND 12 THEN
    PERFORM private.invalid('Kelas, tahun dan bulan SPP wajib diisi');
  END IF;
  -- The class stays while its posting is written.
  SELECT name INTO v_name FROM classes WHERE id = p_class_id FOR KEY SHARE;
  IF NOT FOUND THEN
    PERFORM private.invalid('Kelas tidak ditemukan');
  END IF;
  v_cal_year := CASE WHEN p_month <= 6 THEN p_year ELSE p_year + 1 END;
  v_cal_month := (p_month + 5) % 12 + 1;
  v_key := 'SPP ' || c_months[p_month] || ' ' || v_cal_year || ' - ' || coalesce(v_name, '');

  PERFORM pg_advisory_xact_lock(hashtext('spp_posting:' || p_class_id || ':' || p_year || ':' || p_month));
  PERFORM pg_advisory_xact_lock(hashtext('spp_posting:' || v_key));
  SELECT array_agg(id) INTO v_ids
    FROM bendahara_transactions
   WHERE category = 'spp'
     AND ((spp_class_id = p_class_id AND spp_year = p_year AND spp_month = p_month)
          OR (spp_class_id IS NULL AND type = 'masuk' AND with_who = v_key));
  IF v_ids IS NULL AND coalesce(p_only_if_exists, false) THEN
    RETURN;
  END IF;
  DELETE FROM bendahara_transactions WHERE id = ANY (coalesce(v_ids, '{}'));

  -- Read after the lock: every payment committed before this posting's turn counts.
  SELECT count(*) INTO v_students FROM students WHERE class_id = p_class_id;
  SELECT count(*), coalesce(sum(p.amount), 0) INTO v_paid, v_total
    FROM spp_payments p JOIN students s ON s.id = p.student_id
   WHERE s.class_id = p_class_id AND p.year = p_year AND p.month = p_month AND p.paid;
  IF v_paid = 0 OR round(v_total) <= 0 THEN
    RETURN;
  END IF;

  v_note := 'PEMBAYARAN SPP — ' || upper(c_months[p_month]) || ' ' || v_cal_year || E'\n';
  IF v_paid < v_students THEN
    v_note := v_note || 'Jumlah siswa lunas: ' || v_paid || E' orang\n' || v_rule || E'\n';
    FOR v_item IN
      SELECT s.full_name, p.amount
        FROM spp_payments p JOIN students s ON s.id = p.student_id
       WHERE s.class_id = p_class_id AND p.year = p_year AND p.month = p_month AND p.paid
       ORDER BY lower(s.full_name), s.full_name, s.id
    LOOP
      v_number := v_number + 1;
      v_note := v_note || v_number || '. ' || v_item.full_name || E'\n'
                || '   ' || private.rupiah_text(v_item.amount) || ' × 1 bulan = '
                || private.rupiah_text(v_item.amount) || E'\n';
    END LOOP;
    v_note := v_note || v_rule || E'\n';
  ELSE
    v_note := v_note || 'Seluruh siswa ' || coalesce(v_name, '') || E' membayar SPP\n';
  END IF;
  v_note := v_note || 'TOTAL SPP DITERIMA: ' || private.rupiah_text(v_total) || E'\n';

  INSERT INTO bendahara_transactions (type, category, amount, qty, tx_date, with_who, note, created_by,
                                      spp_class_id, spp_year, spp_month)
  VALUES ('masuk', 'spp', round(v_total), 1, make_date(v_cal_year, v_cal_month, 10), v_key, v_note, auth.uid(),
          p_class_id, p_year, p_month);
END
$$;

REVOKE ALL ON FUNCTION public.sync_spp_posting(uuid, smallint, smallint, boolean) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.sync_spp_posting(uuid, smallint, smallint, boolean) TO authenticated, service_role;
REVOKE ALL ON FUNCTION private.rupiah_text(numeric) FROM PUBLIC, anon, authenticated, service_role;
