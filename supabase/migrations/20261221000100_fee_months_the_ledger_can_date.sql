-- A fee month is stored only where its ledger posting can be dated. Fee months run 1 = July …
-- 12 = June of the academic year that starts in the fee year, and ledger dates stop at
-- 31 December 2099: months 7 to 12 of fee year 2099 (January to June 2100) would be stored and
-- their posting would then fail, leaving the payments and the ledger apart. Payments and postings
-- of those months are refused now, as any other value out of bounds (23514).
-- Added unchecked and then checked, as the other bounds: rows stored before stay, with a notice.

DO $$
DECLARE
  v record;
BEGIN
  FOR v IN
    SELECT * FROM (VALUES
      ('spp_payments', 'spp_payments_month_within_ledger_dates', 'year < 2099 OR month <= 6'),
      ('bendahara_transactions', 'bendahara_transactions_spp_month_within_ledger_dates',
       'spp_year < 2099 OR spp_month <= 6')
    ) AS t(tbl, name, condition)
  LOOP
    IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname = v.name AND conrelid = ('public.' || v.tbl)::regclass) THEN
      EXECUTE format('ALTER TABLE public.%I ADD CONSTRAINT %I CHECK (%s) NOT VALID', v.tbl, v.name, v.condition);
    END IF;
    BEGIN
      EXECUTE format('ALTER TABLE public.%I VALIDATE CONSTRAINT %I', v.tbl, v.name);
    EXCEPTION WHEN check_violation THEN
      RAISE NOTICE 'public.%: rows stored before % stay as they are', v.tbl, v.name;
    END;
  END LOOP;
END
$$;
