-- Numbers a school stores are finite: money, budget amounts, plan-line quantities and prices, fee
-- prices, scholarships and ranking scores refuse NaN and ±Infinity (PostgreSQL orders NaN above
-- every number, so "amount >= 0" alone lets it through), and ranking scores refuse negatives.
-- Ledger dates lie from 1 January 2000 to 31 December 2099, fee years (an academic year's first
-- calendar year) from 2000 to 2099, so the treasurer's reset filters reach every row.
-- Constraints are added unchecked and then checked: a database that already holds such a row
-- keeps it (with a notice) and refuses new ones.
-- The data reset counts every row each option removed, names the rows of other options that went
-- with it, and "perizinan" no longer removes the attendance days its permissions filled in.

DO $$
DECLARE
  v record;
BEGIN
  FOR v IN
    SELECT * FROM (VALUES
      ('bendahara_transactions', 'bendahara_transactions_amount_finite', 'amount < ''Infinity'''),
      ('bendahara_transactions', 'bendahara_transactions_tx_date_range',
       'tx_date BETWEEN DATE ''2000-01-01'' AND DATE ''2099-12-31'''),
      ('bendahara_transactions', 'bendahara_transactions_spp_year_range', 'spp_year BETWEEN 2000 AND 2099'),
      ('bendahara_transactions', 'bendahara_transactions_qty_check', 'qty >= 0'),
      ('spp_payments', 'spp_payments_amount_finite', 'amount < ''Infinity'''),
      ('spp_payments', 'spp_payments_year_range', 'year BETWEEN 2000 AND 2099'),
      ('spp_settings', 'spp_settings_amount_finite', 'amount < ''Infinity'''),
      ('spp_scholarships', 'spp_scholarships_value_finite', 'value < ''Infinity'''),
      ('classes', 'classes_spp_amount_range', 'spp_amount >= 0 AND spp_amount < ''Infinity'''),
      ('bos_anggaran', 'bos_anggaran_nominal_finite', 'nominal < ''Infinity'''),
      ('bos_rencana_pembelanjaan', 'bos_rencana_pembelanjaan_jumlah_finite', 'jumlah < ''Infinity'''),
      ('bos_rencana_pembelanjaan', 'bos_rencana_pembelanjaan_harga_satuan_finite', 'harga_satuan < ''Infinity'''),
      ('bos_template_item', 'bos_template_item_harga_range', 'harga >= 0 AND harga < ''Infinity'''),
      ('ranking_scores', 'ranking_scores_score_range', 'score >= 0 AND score < ''Infinity''')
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

-- ---------------------------------------------------------------------------------------------
-- The data reset. Each option owns some tables (reset_owner); rows an option removes from its own
-- tables, and from tables no option owns (transfers, exam numbers, rooms, report-card
-- configurations, scholarships, assignments, timetables, a class's book list), count under it;
-- rows it removes from another option's tables (a student's attendance, a class's grades) are
-- answered under "removed_with" by that option's key. Rows are counted from the transaction's own
-- statistics, so cascades and triggers are included.
-- ---------------------------------------------------------------------------------------------
CREATE OR REPLACE FUNCTION private.reset_owner(p_table text) RETURNS text
LANGUAGE sql IMMUTABLE
AS $$
  SELECT CASE
    WHEN p_table IN ('students', 'classes', 'books', 'book_assignments', 'link_modules', 'app_config',
                     'spp_payments', 'bendahara_transactions') THEN p_table
    WHEN p_table IN ('attendance', 'student_period_attendance') THEN 'presensi_siswa'
    WHEN p_table = 'teacher_attendance' THEN 'presensi_guru'
    WHEN p_table = 'prayer_attendance' THEN 'ibadah'
    WHEN p_table IN ('quran_readings', 'tahfidz') THEN 'ngaji_tahfidz'
    WHEN p_table IN ('memorizations', 'doa_memorizations') THEN 'hafalan'
    WHEN p_table = 'permission_requests' THEN 'perizinan'
    WHEN p_table = 'student_records' THEN 'prestasi_pelanggaran'
    WHEN p_table IN ('bk_layanan', 'bk_layanan_siswa', 'bk_program', 'bk_program_siswa', 'bk_klasikal',
                     'bk_klasikal_materi', 'bk_klasikal_absensi', 'bk_skorsing') THEN 'bk'
    WHEN p_table = 'student_verifications' THEN 'verifikasi'
    WHEN p_table = 'student_cards' THEN 'kartu'
    WHEN p_table IN ('grades', 'grade_contracts') THEN 'nilai'
    WHEN p_table IN ('student_journals', 'km_guru_journals') THEN 'jurnal'
    WHEN p_table IN ('class_cash', 'class_assets') THEN 'kas_aset'
    WHEN p_table = 'links' THEN 'link_modules'
    WHEN p_table IN ('ranking_configs', 'ranking_categories', 'ranking_scores') THEN 'ranking'
  END
$$;

REVOKE ALL ON FUNCTION private.reset_owner(text) FROM PUBLIC, anon;

-- Rows deleted so far in this transaction, per public table.
CREATE OR REPLACE FUNCTION private.reset_deleted_rows() RETURNS TABLE (table_name text, deleted bigint)
LANGUAGE sql STABLE
AS $$
  SELECT relname::text, n_tup_del FROM pg_stat_xact_user_tables WHERE schemaname = 'public'
$$;

REVOKE ALL ON FUNCTION private.reset_deleted_rows() FROM PUBLIC, anon;

CREATE OR REPLACE FUNCTION public.admin_reset_data(p_tables text[]) RETURNS json
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_known constant text[] := ARRAY['students', 'classes', 'books', 'book_assignments', 'presensi_siswa',
    'presensi_guru', 'ibadah', 'ngaji_tahfidz', 'hafalan', 'perizinan', 'prestasi_pelanggaran', 'bk',
    'verifikasi', 'kartu', 'nilai', 'jurnal', 'kas_aset', 'link_modules', 'app_config', 'ranking'];
  v_key text;
  v_before jsonb;
  v_count bigint;
  v_with jsonb;
  v_details jsonb := '{}'::jsonb;
  v_removed_with jsonb := '{}'::jsonb;
  r record;
BEGIN
  PERFORM private.require_admin();
  IF p_tables IS NULL OR cardinality(p_tables) = 0 THEN
    PERFORM private.invalid('Pilih data yang akan direset');
  END IF;
  FOREACH v_key IN ARRAY p_tables LOOP
    IF v_key IS NULL OR NOT v_key = ANY (v_known) THEN
      PERFORM private.invalid(format('Data reset tidak dikenal: %s', coalesce(v_key, 'null')));
    END IF;
  END LOOP;

  FOREACH v_key IN ARRAY p_tables LOOP
    SELECT jsonb_object_agg(table_name, deleted) INTO v_before FROM private.reset_deleted_rows();
    CASE v_key
      WHEN 'students' THEN
        DELETE FROM students WHERE true;
        DELETE FROM student_cards WHERE true;
      WHEN 'classes' THEN
        UPDATE students SET class_id = NULL WHERE class_id IS NOT NULL;
        DELETE FROM classes WHERE true;
      WHEN 'books' THEN
        DELETE FROM books WHERE true;
      WHEN 'book_assignments' THEN
        DELETE FROM book_assignments WHERE true;
      WHEN 'presensi_siswa' THEN
        DELETE FROM attendance WHERE true;
        DELETE FROM student_period_attendance WHERE true;
      WHEN 'presensi_guru' THEN
        DELETE FROM teacher_attendance WHERE true;
      WHEN 'ibadah' THEN
        DELETE FROM prayer_attendance WHERE true;
      WHEN 'ngaji_tahfidz' THEN
        DELETE FROM quran_readings WHERE true;
        DELETE FROM tahfidz WHERE true;
      WHEN 'hafalan' THEN
        DELETE FROM memorizations WHERE true;
        DELETE FROM doa_memorizations WHERE true;
      WHEN 'perizinan' THEN
        -- The attendance days a permission filled in belong to "presensi_siswa": they stay, as
        -- plain days, instead of going with their permission.
        UPDATE attendance SET permission_id = NULL WHERE permission_id IS NOT NULL;
        DELETE FROM permission_requests WHERE true;
      WHEN 'prestasi_pelanggaran' THEN
        DELETE FROM student_records WHERE true;
      WHEN 'bk' THEN
        DELETE FROM bk_layanan WHERE true;
        DELETE FROM bk_program WHERE true;
        DELETE FROM bk_klasikal WHERE true;
        DELETE FROM bk_skorsing WHERE true;
      WHEN 'verifikasi' THEN
        DELETE FROM student_verifications WHERE true;
      WHEN 'kartu' THEN
        DELETE FROM student_cards WHERE true;
      WHEN 'nilai' THEN
        DELETE FROM grades WHERE true;
        DELETE FROM grade_contracts WHERE true;
      WHEN 'jurnal' THEN
        DELETE FROM student_journals WHERE true;
        DELETE FROM km_guru_journals WHERE true;
      WHEN 'kas_aset' THEN
        DELETE FROM class_cash WHERE true;
        DELETE FROM class_assets WHERE true;
      WHEN 'link_modules' THEN
        DELETE FROM link_modules WHERE true;
      WHEN 'app_config' THEN
        DELETE FROM app_config WHERE true;
      WHEN 'ranking' THEN
        DELETE FROM ranking_configs WHERE true;
    END CASE;
    v_count := 0;
    v_with := '{}'::jsonb;
    FOR r IN
      SELECT coalesce(private.reset_owner(d.table_name), v_key) AS owner,
             sum(d.deleted - coalesce((v_before ->> d.table_name)::bigint, 0)) AS removed
        FROM private.reset_deleted_rows() d
       GROUP BY 1
      HAVING sum(d.deleted - coalesce((v_before ->> d.table_name)::bigint, 0)) > 0
    LOOP
      IF r.owner = v_key THEN
        v_count := v_count + r.removed;
      ELSE
        v_with := v_with || jsonb_build_object(r.owner || '_deleted', r.removed);
      END IF;
    END LOOP;
    v_details := v_details || jsonb_build_object(v_key || '_deleted', v_count);
    IF v_with <> '{}'::jsonb THEN
      v_removed_with := v_removed_with || jsonb_build_object(v_key, v_with);
    END IF;
  END LOOP;
  RETURN json_build_object('details', v_details, 'removed_with', v_removed_with);
END
$$;
