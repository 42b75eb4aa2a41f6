-- Fee postings and the treasurer's rights: a posting is found by its class, year and month; its
-- text key (which holds the class name) finds only the older postings stored without a class, so
-- a class that shares or takes over another's name never removes that class's posting. Payments
-- are deleted only by the administrator's reset; fee postings are written only by sync_spp_posting
-- and deleted only by the administrator; the headmaster keeps the class cash books beside the
-- administrator and the homeroom teacher.
-- Re-runnable: functions are replaced, indexes, triggers and policies dropped and made again.

-- ---------------------------------------------------------------------------------------------
-- The fee posting of a class and month
-- ---------------------------------------------------------------------------------------------
DROP INDEX IF EXISTS public.bendahara_spp_posting_key;
CREATE UNIQUE INDEX bendahara_spp_posting_key ON public.bendahara_transactions (with_who)
  WHERE type = 'masuk' AND category = 'spp' AND spp_class_id IS NULL;

-- Replaces the fee income posting of one class and month in one transaction: the class's own
-- posting (and an older one under the same text key without a class) is removed and, when the
-- amount is above 0, written again. With p_only_if_exists nothing is created where no posting
-- exists yet (a cancellation rebuilds, never adds).
CREATE OR REPLACE FUNCTION public.sync_spp_posting(p_class_id uuid, p_year smallint, p_month smallint,
                                                   p_with_who text, p_amount numeric, p_tx_date date, p_note text,
                                                   p_only_if_exists boolean DEFAULT false) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_ids uuid[];
BEGIN
  IF NOT has_any_role(ARRAY['admin', 'bendahara']) THEN
    PERFORM private.deny();
  END IF;
  IF p_class_id IS NULL OR p_year IS NULL OR p_month IS NULL OR p_month NOT BETWEEN 1 AND 12 THEN
    PERFORM private.invalid('Kelas, tahun dan bulan SPP wajib diisi');
  END IF;
  IF p_with_who IS NULL OR btrim(p_with_who) = '' THEN
    PERFORM private.invalid('Kunci posting wajib diisi');
  END IF;
  IF p_amount IS NOT NULL AND p_amount < 0 THEN
    PERFORM private.invalid('Jumlah SPP tidak boleh negatif');
  END IF;
  PERFORM pg_advisory_xact_lock(hashtext('spp_posting:' || p_class_id || ':' || p_year || ':' || p_month));
  PERFORM pg_advisory_xact_lock(hashtext('spp_posting:' || p_with_who));
  SELECT array_agg(id) INTO v_ids
    FROM bendahara_transactions
   WHERE category = 'spp'
     AND ((spp_class_id = p_class_id AND spp_year = p_year AND spp_month = p_month)
          OR (spp_class_id IS NULL AND type = 'masuk' AND with_who = p_with_who));
  IF v_ids IS NULL AND coalesce(p_only_if_exists, false) THEN
    RETURN;
  END IF;
  DELETE FROM bendahara_transactions WHERE id = ANY (coalesce(v_ids, '{}'));
  IF round(coalesce(p_amount, 0)) > 0 THEN
    IF p_tx_date IS NULL THEN
      PERFORM private.invalid('Tanggal posting wajib diisi');
    END IF;
    INSERT INTO bendahara_transactions (type, category, amount, qty, tx_date, with_who, note, created_by,
                                        spp_class_id, spp_year, spp_month)
    VALUES ('masuk', 'spp', round(p_amount), 1, p_tx_date, p_with_who, p_note, auth.uid(), p_class_id, p_year,
            p_month);
  END IF;
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Fee categories are the procedure's alone
-- ---------------------------------------------------------------------------------------------
-- A signed-in client writing through the REST interface works as "authenticated"; the procedure
-- above and the maintenance tools work as the owner and pass.
CREATE OR REPLACE FUNCTION public.bendahara_transactions_guard_fee_rows() RETURNS trigger
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
BEGIN
  IF current_user IN ('authenticated', 'anon')
     AND (NEW.category IN ('spp', 'spp_beasiswa') OR NEW.spp_class_id IS NOT NULL) THEN
    RAISE EXCEPTION USING ERRCODE = '42501',
      MESSAGE = 'Kategori SPP hanya dicatat otomatis dari pembayaran SPP';
  END IF;
  RETURN NEW;
END
$$;
DROP TRIGGER IF EXISTS bendahara_transactions_guard_fee_rows ON public.bendahara_transactions;
CREATE TRIGGER bendahara_transactions_guard_fee_rows BEFORE INSERT OR UPDATE ON public.bendahara_transactions
  FOR EACH ROW EXECUTE FUNCTION public.bendahara_transactions_guard_fee_rows();

-- The treasurer deletes the ledger's own entries; fee postings go with the administrator's reset.
DROP POLICY IF EXISTS bendahara_transactions_delete ON public.bendahara_transactions;
CREATE POLICY bendahara_transactions_delete ON public.bendahara_transactions FOR DELETE TO authenticated
  USING ((SELECT has_role('admin'))
         OR ((SELECT has_role('bendahara')) AND category NOT IN ('spp', 'spp_beasiswa')));

-- Stored payments are removed only by the administrator's reset.
DROP POLICY IF EXISTS spp_payments_delete ON public.spp_payments;
CREATE POLICY spp_payments_delete ON public.spp_payments FOR DELETE TO authenticated
  USING ((SELECT has_role('admin')));

-- ---------------------------------------------------------------------------------------------
-- Class cash books: the administrator, the headmaster and the class's homeroom teacher
-- ---------------------------------------------------------------------------------------------
DROP POLICY IF EXISTS class_cash_insert ON public.class_cash;
DROP POLICY IF EXISTS class_cash_update ON public.class_cash;
DROP POLICY IF EXISTS class_cash_delete ON public.class_cash;
SELECT private.create_write_policies('public.class_cash',
  $$(SELECT has_any_role(ARRAY['admin', 'kepala_madrasah'])) OR is_homeroom_of_class(class_id)$$);
