-- Remote procedures of the boarding house (room places, prayer attendance) and the writes that
-- replace several requests by one transaction: class transfers, book classes, lesson periods,
-- counselling records with their students, budget plan groups, fee postings, asset condition
-- counts and ranking categories.

-- ---------------------------------------------------------------------------------------------
-- Room places and prayer attendance
-- ---------------------------------------------------------------------------------------------
-- The caller manages the room: its supervisor, the boarding head or the administrator.
CREATE FUNCTION private.manages_room(p_room uuid) RETURNS boolean
LANGUAGE sql STABLE
SET search_path = public, pg_temp
AS $$ SELECT has_any_role(ARRAY['admin', 'kepala_asrama']) OR is_musrif_of_room(p_room) $$;

CREATE FUNCTION public.assign_student_to_room(p_student_id uuid, p_room_id uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  IF NOT private.manages_room(p_room_id) THEN
    RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'Akses ditolak: Anda tidak memiliki akses ke kamar ini';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM rooms WHERE id = p_room_id) THEN
    RAISE EXCEPTION USING ERRCODE = 'P0002', MESSAGE = 'Kamar tidak ditemukan';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM students WHERE id = p_student_id) THEN
    RAISE EXCEPTION USING ERRCODE = 'P0002', MESSAGE = 'Siswa tidak ditemukan';
  END IF;
  -- A student who already has a room violates student_rooms_student_id_key (23505).
  INSERT INTO student_rooms (student_id, room_id, assigned_by) VALUES (p_student_id, p_room_id, auth.uid());
END
$$;

CREATE FUNCTION public.unassign_student_from_room(p_student_id uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_room uuid;
BEGIN
  SELECT room_id INTO v_room FROM student_rooms WHERE student_id = p_student_id;
  IF v_room IS NULL THEN
    IF NOT has_any_role(ARRAY['admin', 'kepala_asrama', 'musrif']) THEN
      PERFORM private.deny();
    END IF;
    RETURN;
  END IF;
  IF NOT private.manages_room(v_room) THEN
    RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'Akses ditolak: Anda tidak memiliki akses ke kamar ini';
  END IF;
  DELETE FROM student_rooms WHERE student_id = p_student_id;
END
$$;

-- For each given student who already has a room (the target room included): the room and the
-- names of its supervisors, in the order of the given ids.
CREATE FUNCTION public.get_student_room_conflicts(p_student_ids uuid[], p_target_room_id uuid)
RETURNS TABLE (student_id uuid, room_id uuid, room_name text, musrif_name text)
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  IF NOT is_staff() THEN
    PERFORM private.deny();
  END IF;
  RETURN QUERY
    SELECT sr.student_id, sr.room_id, r.name,
           (SELECT string_agg(u.full_name, ', ' ORDER BY u.full_name)
              FROM musrif_room_assignments m JOIN users u ON u.id = m.user_id
             WHERE m.room_id = sr.room_id AND u.full_name IS NOT NULL)
      FROM unnest(coalesce(p_student_ids, '{}'::uuid[])) WITH ORDINALITY AS given(id, pos)
      JOIN student_rooms sr ON sr.student_id = given.id
      LEFT JOIN rooms r ON r.id = sr.room_id
     ORDER BY given.pos;
END
$$;

CREATE FUNCTION public.get_unassigned_student_ids() RETURNS SETOF uuid
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  IF NOT is_staff() THEN
    PERFORM private.deny();
  END IF;
  RETURN QUERY
    SELECT s.id FROM students s
     WHERE NOT EXISTS (SELECT 1 FROM student_rooms sr WHERE sr.student_id = s.id)
     ORDER BY s.full_name, s.id;
END
$$;

CREATE FUNCTION public.upsert_prayer_attendance_batch(p_records jsonb) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_rec record;
BEGIN
  PERFORM private.require_array(p_records, 'p_records');
  IF NOT has_any_role(ARRAY['admin', 'kepala_asrama'])
     AND EXISTS (SELECT 1 FROM jsonb_to_recordset(p_records) AS r(student_id uuid)
                  WHERE r.student_id IS NULL OR NOT is_musrif_of_student(r.student_id)) THEN
    PERFORM private.deny();
  END IF;
  FOR v_rec IN
    SELECT * FROM jsonb_to_recordset(p_records) AS r(student_id uuid, date date, prayer_type text, status text)
  LOOP
    INSERT INTO prayer_attendance AS p (student_id, date, prayer_type, status, created_by, updated_by)
    VALUES (v_rec.student_id, v_rec.date, v_rec.prayer_type, v_rec.status, auth.uid(), auth.uid())
    ON CONFLICT (student_id, date, prayer_type) DO UPDATE
      SET status = EXCLUDED.status, updated_by = auth.uid(), updated_at = now();
  END LOOP;
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Class transfers
-- ---------------------------------------------------------------------------------------------
-- Moves each student to the class, moves the attendance rows kept under the old class along,
-- and records the transfer; returns the history rows in the order of the ids.
CREATE FUNCTION public.transfer_students(p_student_ids uuid[], p_to_class_id uuid, p_reason text)
RETURNS SETOF public.student_transfers
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_id uuid;
  v_from uuid;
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
    IF v_from IS NOT DISTINCT FROM p_to_class_id THEN
      PERFORM private.invalid('Siswa sudah berada di kelas tujuan');
    END IF;
    UPDATE students SET class_id = p_to_class_id WHERE id = v_id;
    IF v_from IS NOT NULL THEN
      UPDATE attendance SET class_id = p_to_class_id WHERE student_id = v_id AND class_id = v_from;
    END IF;
    INSERT INTO student_transfers (student_id, from_class_id, to_class_id, transferred_by, reason, notes)
    VALUES (v_id, v_from, p_to_class_id, auth.uid(), p_reason, NULL)
    RETURNING * INTO v_row;
    RETURN NEXT v_row;
  END LOOP;
END
$$;

CREATE FUNCTION public.undo_student_transfer(p_transfer_id uuid) RETURNS public.student_transfers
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
    PERFORM private.invalid('Siswa sudah dipindahkan lagi');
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

-- ---------------------------------------------------------------------------------------------
-- Textbook classes and lesson periods
-- ---------------------------------------------------------------------------------------------
-- The classes a book is meant for; an empty list means every class.
CREATE FUNCTION public.sync_book_class_assignments(p_book_id uuid, p_class_ids uuid[]) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  IF NOT has_any_role(ARRAY['admin', 'kurikulum']) THEN
    PERFORM private.deny();
  END IF;
  IF NOT EXISTS (SELECT 1 FROM books WHERE id = p_book_id) THEN
    RAISE EXCEPTION USING ERRCODE = 'P0002', MESSAGE = 'Buku tidak ditemukan';
  END IF;
  DELETE FROM book_class_assignments WHERE book_id = p_book_id;
  INSERT INTO book_class_assignments (book_id, class_id)
  SELECT DISTINCT p_book_id, c FROM unnest(coalesce(p_class_ids, '{}'::uuid[])) AS c;
END
$$;

-- A time of day "HH:MM" or "HH:MM:SS", or an invalid-parameter error.
CREATE FUNCTION private.time_of_day(p_text text) RETURNS time
LANGUAGE plpgsql IMMUTABLE
AS $$
BEGIN
  IF p_text IS NULL OR p_text !~ '^([01][0-9]|2[0-3]):[0-5][0-9](:[0-5][0-9])?$' THEN
    PERFORM private.invalid(format('Jam tidak valid: %s', coalesce(p_text, 'kosong')));
  END IF;
  RETURN p_text::time;
END
$$;

-- Replaces a level's lesson periods: validated, sorted by start time, numbered from 0.
CREATE FUNCTION public.save_period_settings_for_level(p_level_name text, p_rows jsonb)
RETURNS SETOF public.period_settings
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_level text := btrim(p_level_name);
BEGIN
  IF NOT has_any_role(ARRAY['admin', 'kurikulum']) THEN
    PERFORM private.deny();
  END IF;
  IF v_level IS NULL OR v_level = '' THEN
    PERFORM private.invalid('Nama jenjang wajib diisi');
  END IF;
  PERFORM private.require_array(p_rows, 'p_rows');
  IF EXISTS (SELECT 1 FROM jsonb_array_elements(p_rows) AS r
              WHERE jsonb_typeof(r) <> 'object'
                 OR private.time_of_day(r ->> 'end_time') <= private.time_of_day(r ->> 'start_time')) THEN
    PERFORM private.invalid('Jam selesai harus setelah jam mulai');
  END IF;
  DELETE FROM period_settings WHERE level_name = v_level;
  RETURN QUERY
    WITH added AS (
      INSERT INTO period_settings (level_name, start_time, end_time, sort_order, is_break)
      SELECT v_level, x.start_time, x.end_time,
             (row_number() OVER (ORDER BY x.start_time, x.end_time) - 1)::integer, x.is_break
        FROM (SELECT private.time_of_day(r ->> 'start_time') AS start_time,
                     private.time_of_day(r ->> 'end_time') AS end_time,
                     coalesce((r ->> 'is_break')::boolean, false) AS is_break
                FROM jsonb_array_elements(p_rows) AS r) AS x
      RETURNING *)
    SELECT * FROM added ORDER BY added.sort_order;
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Counselling records with their students
-- ---------------------------------------------------------------------------------------------
CREATE FUNCTION public.save_bk_layanan(p_id uuid, p_row jsonb, p_student_ids uuid[]) RETURNS uuid
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_old bk_layanan;
  v_new bk_layanan;
  v_id uuid;
BEGIN
  IF NOT has_any_role(ARRAY['admin', 'bk']) THEN
    PERFORM private.deny();
  END IF;
  IF p_row IS NULL OR jsonb_typeof(p_row) <> 'object' THEN
    PERFORM private.invalid('p_row harus berupa objek');
  END IF;
  IF p_id IS NULL THEN
    v_new := jsonb_populate_record(NULL::bk_layanan, p_row - 'id' - 'bk_id' - 'created_at' - 'updated_at');
    INSERT INTO bk_layanan (bk_id, jenis_layanan, bentuk, judul, jenis_kasus, jenis_peringatan, catatan, pendahuluan,
                            inti, analisis_kesimpulan, evaluasi, pihak_terlibat, pihak_orang, tahap, waktu_tahap1,
                            waktu_tahap2, waktu_tahap3)
    VALUES (auth.uid(), v_new.jenis_layanan, v_new.bentuk, v_new.judul, v_new.jenis_kasus, v_new.jenis_peringatan,
            v_new.catatan, v_new.pendahuluan, v_new.inti, v_new.analisis_kesimpulan, v_new.evaluasi,
            coalesce(v_new.pihak_terlibat, '{}'), coalesce(v_new.pihak_orang, '[]'), coalesce(v_new.tahap, 1),
            v_new.waktu_tahap1, v_new.waktu_tahap2, v_new.waktu_tahap3)
    RETURNING id INTO v_id;
  ELSE
    SELECT * INTO v_old FROM bk_layanan WHERE id = p_id FOR UPDATE;
    IF NOT FOUND THEN
      RAISE EXCEPTION USING ERRCODE = 'P0002', MESSAGE = 'Data layanan tidak ditemukan';
    END IF;
    IF NOT (has_role('admin') OR v_old.bk_id = auth.uid()) THEN
      PERFORM private.deny();
    END IF;
    v_new := jsonb_populate_record(v_old, p_row - 'id' - 'bk_id' - 'created_at' - 'updated_at');
    UPDATE bk_layanan
       SET jenis_layanan = v_new.jenis_layanan, bentuk = v_new.bentuk, judul = v_new.judul,
           jenis_kasus = v_new.jenis_kasus, jenis_peringatan = v_new.jenis_peringatan, catatan = v_new.catatan,
           pendahuluan = v_new.pendahuluan, inti = v_new.inti, analisis_kesimpulan = v_new.analisis_kesimpulan,
           evaluasi = v_new.evaluasi, pihak_terlibat = v_new.pihak_terlibat, pihak_orang = v_new.pihak_orang,
           tahap = v_new.tahap, waktu_tahap1 = v_new.waktu_tahap1, waktu_tahap2 = v_new.waktu_tahap2,
           waktu_tahap3 = v_new.waktu_tahap3
     WHERE id = p_id;
    v_id := p_id;
    DELETE FROM bk_layanan_siswa WHERE layanan_id = v_id;
  END IF;
  INSERT INTO bk_layanan_siswa (layanan_id, student_id)
  SELECT DISTINCT v_id, s FROM unnest(coalesce(p_student_ids, '{}'::uuid[])) AS s;
  RETURN v_id;
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Budget plan groups
-- ---------------------------------------------------------------------------------------------
-- Replaces a group of a budget's plan lines: removes the old lines (which must belong to the
-- budget) and inserts the new ones under the category; returns how many lines it inserted.
CREATE FUNCTION public.replace_rencana_group(p_anggaran_id uuid, p_kategori_id uuid, p_old_ids uuid[], p_rows jsonb)
RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_count integer;
BEGIN
  IF NOT can_plan_budget(p_anggaran_id) THEN
    PERFORM private.deny();
  END IF;
  IF NOT EXISTS (SELECT 1 FROM bos_anggaran WHERE id = p_anggaran_id) THEN
    RAISE EXCEPTION USING ERRCODE = 'P0002', MESSAGE = 'Anggaran tidak ditemukan';
  END IF;
  PERFORM private.require_array(p_rows, 'p_rows');
  IF EXISTS (SELECT 1 FROM unnest(coalesce(p_old_ids, '{}'::uuid[])) AS o
              WHERE NOT EXISTS (SELECT 1 FROM bos_rencana_pembelanjaan r WHERE r.id = o AND r.anggaran_id = p_anggaran_id)) THEN
    PERFORM private.invalid('Baris rencana bukan milik anggaran ini');
  END IF;
  DELETE FROM bos_rencana_pembelanjaan WHERE anggaran_id = p_anggaran_id AND id = ANY (coalesce(p_old_ids, '{}'));
  INSERT INTO bos_rencana_pembelanjaan (anggaran_id, nama_item, jumlah, satuan, harga_satuan, kategori_id, created_by)
  SELECT p_anggaran_id, r.nama_item, r.jumlah, r.satuan, r.harga_satuan, p_kategori_id, auth.uid()
    FROM jsonb_to_recordset(p_rows) AS r(nama_item text, jumlah numeric, satuan text, harga_satuan numeric);
  GET DIAGNOSTICS v_count = ROW_COUNT;
  RETURN v_count;
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Fee postings in the treasurer's ledger
-- ---------------------------------------------------------------------------------------------
-- Replaces the fee income posting of one class and month: found by its class and month (or, for
-- older postings, by its text key), removed, and written again when the amount is above 0.
-- With p_only_if_exists nothing is created where no posting exists yet.
CREATE FUNCTION public.sync_spp_posting(p_class_id uuid, p_year smallint, p_month smallint, p_with_who text,
                                        p_amount numeric, p_tx_date date, p_note text,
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
  PERFORM pg_advisory_xact_lock(hashtext('spp_posting:' || p_class_id || ':' || p_year || ':' || p_month));
  PERFORM pg_advisory_xact_lock(hashtext('spp_posting:' || p_with_who));
  SELECT array_agg(id) INTO v_ids
    FROM bendahara_transactions
   WHERE category = 'spp'
     AND ((spp_class_id = p_class_id AND spp_year = p_year AND spp_month = p_month)
          OR (type = 'masuk' AND with_who = p_with_who));
  IF v_ids IS NULL AND coalesce(p_only_if_exists, false) THEN
    RETURN;
  END IF;
  DELETE FROM bendahara_transactions WHERE id = ANY (coalesce(v_ids, '{}'));
  IF coalesce(p_amount, 0) > 0 THEN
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
-- Asset condition counts
-- ---------------------------------------------------------------------------------------------
-- Moves n units from "good" to another condition in one statement; returns the updated row.
CREATE FUNCTION public.move_asset_units(p_table text, p_id uuid, p_to text, p_n integer) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_class uuid;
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
  IF p_table = 'class_assets' THEN
    SELECT class_id INTO v_class FROM class_assets WHERE id = p_id;
    IF NOT (has_any_role(ARRAY['admin', 'tata_usaha']) OR (v_class IS NOT NULL AND is_homeroom_of_class(v_class))) THEN
      PERFORM private.deny();
    END IF;
    IF v_class IS NULL THEN
      RAISE EXCEPTION USING ERRCODE = 'P0002', MESSAGE = 'Aset tidak ditemukan';
    END IF;
    UPDATE class_assets
       SET qty_baik = qty_baik - p_n,
           qty_rusak_ringan = qty_rusak_ringan + CASE p_to WHEN 'qty_rusak_ringan' THEN p_n ELSE 0 END,
           qty_rusak_berat = qty_rusak_berat + CASE p_to WHEN 'qty_rusak_berat' THEN p_n ELSE 0 END,
           qty_hilang = qty_hilang + CASE p_to WHEN 'qty_hilang' THEN p_n ELSE 0 END
     WHERE id = p_id AND qty_baik >= p_n
    RETURNING to_jsonb(class_assets.*) INTO v_result;
  ELSE
    IF NOT has_any_role(ARRAY['admin', 'tata_usaha']) THEN
      PERFORM private.deny();
    END IF;
    IF NOT EXISTS (SELECT 1 FROM office_assets WHERE id = p_id) THEN
      RAISE EXCEPTION USING ERRCODE = 'P0002', MESSAGE = 'Aset tidak ditemukan';
    END IF;
    UPDATE office_assets
       SET qty_baik = qty_baik - p_n,
           qty_rusak_ringan = qty_rusak_ringan + CASE p_to WHEN 'qty_rusak_ringan' THEN p_n ELSE 0 END,
           qty_rusak_berat = qty_rusak_berat + CASE p_to WHEN 'qty_rusak_berat' THEN p_n ELSE 0 END,
           qty_hilang = qty_hilang + CASE p_to WHEN 'qty_hilang' THEN p_n ELSE 0 END
     WHERE id = p_id AND qty_baik >= p_n
    RETURNING to_jsonb(office_assets.*) INTO v_result;
  END IF;
  IF v_result IS NULL THEN
    PERFORM private.invalid('Melebihi jumlah baik');
  END IF;
  RETURN v_result;
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Ranking categories
-- ---------------------------------------------------------------------------------------------
-- Makes the configuration's categories exactly the given list, in its order: categories left out
-- are removed (with their scores), the others are updated or created.
CREATE FUNCTION public.sync_ranking_categories(p_config_id uuid, p_categories jsonb)
RETURNS SETOF public.ranking_categories
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_class uuid;
  v_rec record;
BEGIN
  SELECT class_id INTO v_class FROM ranking_configs WHERE id = p_config_id;
  IF NOT (has_role('admin') OR (v_class IS NOT NULL AND is_homeroom_of_class(v_class))) THEN
    PERFORM private.deny();
  END IF;
  IF v_class IS NULL THEN
    RAISE EXCEPTION USING ERRCODE = 'P0002', MESSAGE = 'Konfigurasi peringkat tidak ditemukan';
  END IF;
  PERFORM private.require_array(p_categories, 'p_categories');
  IF EXISTS (SELECT 1 FROM jsonb_array_elements(p_categories) AS c
               JOIN ranking_categories k ON k.id = nullif(c ->> 'id', '')::uuid
              WHERE k.config_id <> p_config_id) THEN
    PERFORM private.invalid('Kategori milik konfigurasi lain');
  END IF;
  DELETE FROM ranking_categories k
   WHERE k.config_id = p_config_id
     AND k.id NOT IN (SELECT nullif(c ->> 'id', '')::uuid FROM jsonb_array_elements(p_categories) AS c
                       WHERE nullif(c ->> 'id', '') IS NOT NULL);
  FOR v_rec IN
    SELECT nullif(c ->> 'id', '')::uuid AS id, coalesce(c ->> 'name', '') AS name,
           coalesce((c ->> 'weight')::integer, 0) AS weight, (pos - 1)::integer AS sort_order
      FROM jsonb_array_elements(p_categories) WITH ORDINALITY AS e(c, pos)
  LOOP
    IF v_rec.id IS NULL THEN
      INSERT INTO ranking_categories (config_id, name, weight, sort_order)
      VALUES (p_config_id, v_rec.name, v_rec.weight, v_rec.sort_order);
    ELSE
      INSERT INTO ranking_categories (id, config_id, name, weight, sort_order)
      VALUES (v_rec.id, p_config_id, v_rec.name, v_rec.weight, v_rec.sort_order)
      ON CONFLICT (id) DO UPDATE
        SET name = EXCLUDED.name, weight = EXCLUDED.weight, sort_order = EXCLUDED.sort_order;
    END IF;
  END LOOP;
  RETURN QUERY SELECT * FROM ranking_categories WHERE config_id = p_config_id ORDER BY sort_order, id;
END
$$;
