-- Remote procedures of account management, the data reset and backup housekeeping.
-- Every procedure here runs as its owner with a fixed search_path, checks the caller's roles as
-- recorded in users/user_roles first (42501 "Akses ditolak"), and validates its input.

-- ---------------------------------------------------------------------------------------------
-- The sign-in accounts (schema auth). The hosted auth service also keeps an instance id, empty
-- token columns and an "email" identity per account; the local stand-in keeps the same shapes.
-- Every write to schema auth is in these four functions, so a difference between the two
-- (or a later change of the hosted service) is handled here and nowhere else.
-- ---------------------------------------------------------------------------------------------
CREATE FUNCTION private.auth_create_account(p_id uuid, p_email text, p_hash text) RETURNS void
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
BEGIN
  INSERT INTO auth.users (instance_id, id, aud, role, email, encrypted_password, email_confirmed_at,
                          confirmation_token, recovery_token, email_change_token_new, email_change,
                          raw_app_meta_data, raw_user_meta_data, created_at, updated_at)
  VALUES ('00000000-0000-0000-0000-000000000000', p_id, 'authenticated', 'authenticated', p_email, p_hash, now(),
          '', '', '', '', '{"provider": "email", "providers": ["email"]}'::jsonb, '{}'::jsonb, now(), now());
  IF to_regclass('auth.identities') IS NOT NULL THEN
    INSERT INTO auth.identities (provider_id, user_id, identity_data, provider, last_sign_in_at, created_at, updated_at)
    VALUES (p_id::text, p_id,
            jsonb_build_object('sub', p_id::text, 'email', p_email, 'email_verified', true, 'phone_verified', false),
            'email', NULL, now(), now());
  END IF;
END
$$;

CREATE FUNCTION private.auth_set_email(p_id uuid, p_email text) RETURNS void
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
BEGIN
  UPDATE auth.users SET email = p_email, updated_at = now() WHERE id = p_id;
  IF to_regclass('auth.identities') IS NOT NULL THEN
    UPDATE auth.identities
       SET identity_data = identity_data || jsonb_build_object('email', p_email), updated_at = now()
     WHERE user_id = p_id AND provider = 'email';
  END IF;
END
$$;

-- Sets the password hash; the account's other sessions must sign in again.
CREATE FUNCTION private.auth_set_password(p_id uuid, p_hash text) RETURNS void
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
BEGIN
  UPDATE auth.users SET encrypted_password = p_hash, updated_at = now() WHERE id = p_id;
  IF to_regclass('auth.refresh_tokens') IS NOT NULL THEN
    UPDATE auth.refresh_tokens SET revoked = true, updated_at = now()
     WHERE user_id = p_id::text AND revoked IS NOT TRUE;
  END IF;
END
$$;

-- Removes the account; the profile (users) and everything declared ON DELETE CASCADE go with it.
CREATE FUNCTION private.auth_delete_account(p_id uuid) RETURNS void
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
BEGIN
  DELETE FROM auth.users WHERE id = p_id;
END
$$;

-- The account id for an e-mail address (case-insensitive), or NULL.
CREATE FUNCTION private.auth_account_by_email(p_email text) RETURNS uuid
LANGUAGE sql STABLE
SET search_path = public, pg_temp
AS $$ SELECT id FROM auth.users WHERE lower(email) = lower(btrim(p_email)) ORDER BY created_at LIMIT 1 $$;

-- ---------------------------------------------------------------------------------------------
-- Input checks shared by the account procedures
-- ---------------------------------------------------------------------------------------------
CREATE FUNCTION private.require_admin() RETURNS void
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
BEGIN
  IF NOT has_role('admin') THEN
    PERFORM private.deny();
  END IF;
END
$$;

CREATE FUNCTION private.valid_email(p_email text) RETURNS text
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
DECLARE
  v_email text := lower(btrim(p_email));
BEGIN
  IF v_email IS NULL OR v_email !~ '^[^@[:space:]]+@[^@[:space:]]+\.[^@[:space:]]+$' THEN
    PERFORM private.invalid('Format email tidak valid');
  END IF;
  RETURN v_email;
END
$$;

-- A bcrypt hash as the client makes it ("$2a$10$" and 53 characters).
CREATE FUNCTION private.check_password_hash(p_hash text) RETURNS void
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
BEGIN
  IF p_hash IS NULL OR p_hash !~ '^\$2[aby]\$[0-9]{2}\$[./A-Za-z0-9]{53}$' THEN
    PERFORM private.invalid('Hash password tidak valid');
  END IF;
END
$$;

-- Trimmed, distinct role keys in their order; at least one, each one of the thirteen keys.
CREATE FUNCTION private.valid_roles(p_roles text[]) RETURNS text[]
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
DECLARE
  v_result text[] := '{}';
  v_role text;
BEGIN
  FOREACH v_role IN ARRAY coalesce(p_roles, '{}'::text[]) LOOP
    v_role := btrim(v_role);
    CONTINUE WHEN v_role IS NULL OR v_role = '' OR v_role = ANY (v_result);
    IF NOT v_role = ANY (app_role_keys()) THEN
      PERFORM private.invalid(format('Peran tidak dikenal: %s', v_role));
    END IF;
    v_result := v_result || v_role;
  END LOOP;
  IF cardinality(v_result) = 0 THEN
    PERFORM private.invalid('Minimal satu peran harus dipilih');
  END IF;
  RETURN v_result;
END
$$;

CREATE FUNCTION private.admin_remains() RETURNS boolean
LANGUAGE sql STABLE
SET search_path = public, pg_temp
AS $$
  SELECT EXISTS (SELECT 1 FROM users WHERE role = 'admin') OR EXISTS (SELECT 1 FROM user_roles WHERE role = 'admin')
$$;

-- ---------------------------------------------------------------------------------------------
-- Accounts
-- ---------------------------------------------------------------------------------------------
CREATE FUNCTION public.admin_create_user(p_email text, p_hash text, p_full_name text, p_roles text) RETURNS json
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_email text;
  v_roles text[];
  v_id uuid := gen_random_uuid();
BEGIN
  PERFORM private.require_admin();
  v_email := private.valid_email(p_email);
  PERFORM private.check_password_hash(p_hash);
  v_roles := private.valid_roles(string_to_array(p_roles, ','));
  IF private.auth_account_by_email(v_email) IS NOT NULL
     OR EXISTS (SELECT 1 FROM users WHERE lower(email) = v_email) THEN
    RAISE EXCEPTION USING ERRCODE = '23505', MESSAGE = 'Email sudah terdaftar';
  END IF;
  PERFORM private.auth_create_account(v_id, v_email, p_hash);
  INSERT INTO users (id, email, full_name, role) VALUES (v_id, v_email, nullif(btrim(p_full_name), ''), v_roles[1]);
  INSERT INTO user_roles (user_id, role) SELECT v_id, r FROM unnest(v_roles) AS r;
  RETURN json_build_object('id', v_id);
END
$$;

CREATE FUNCTION public.admin_set_password_hash(p_email text, p_hash text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_id uuid;
BEGIN
  PERFORM private.require_admin();
  PERFORM private.check_password_hash(p_hash);
  v_id := private.auth_account_by_email(p_email);
  IF v_id IS NULL THEN
    RAISE EXCEPTION USING ERRCODE = 'P0002', MESSAGE = 'Akun tidak ditemukan';
  END IF;
  PERFORM private.auth_set_password(v_id, p_hash);
END
$$;

CREATE FUNCTION public.admin_update_user_email(p_user_id uuid, p_new_email text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_email text;
  v_other uuid;
BEGIN
  PERFORM private.require_admin();
  v_email := private.valid_email(p_new_email);
  IF NOT EXISTS (SELECT 1 FROM auth.users WHERE id = p_user_id) THEN
    RAISE EXCEPTION USING ERRCODE = 'P0002', MESSAGE = 'Akun tidak ditemukan';
  END IF;
  v_other := private.auth_account_by_email(v_email);
  IF (v_other IS NOT NULL AND v_other <> p_user_id)
     OR EXISTS (SELECT 1 FROM users WHERE lower(email) = v_email AND id <> p_user_id) THEN
    RAISE EXCEPTION USING ERRCODE = '23505', MESSAGE = 'Email sudah terdaftar';
  END IF;
  PERFORM private.auth_set_email(p_user_id, v_email);
  UPDATE users SET email = v_email WHERE id = p_user_id;
END
$$;

CREATE FUNCTION public.admin_delete_user(p_user_id uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  PERFORM private.require_admin();
  IF p_user_id = auth.uid() THEN
    PERFORM private.invalid('Tidak dapat menghapus akun sendiri');
  END IF;
  IF NOT EXISTS (SELECT 1 FROM auth.users WHERE id = p_user_id) THEN
    RAISE EXCEPTION USING ERRCODE = 'P0002', MESSAGE = 'Akun tidak ditemukan';
  END IF;
  PERFORM private.auth_delete_account(p_user_id);
  IF NOT private.admin_remains() THEN
    PERFORM private.invalid('Tidak dapat menghapus admin terakhir');
  END IF;
END
$$;

-- Replaces a user's roles in one step: the first key becomes the primary role, and every key
-- (the first included) is kept in user_roles.
CREATE FUNCTION public.admin_set_user_roles(p_user_id uuid, p_roles text[]) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_roles text[];
BEGIN
  PERFORM private.require_admin();
  v_roles := private.valid_roles(p_roles);
  IF NOT EXISTS (SELECT 1 FROM users WHERE id = p_user_id) THEN
    RAISE EXCEPTION USING ERRCODE = 'P0002', MESSAGE = 'Pengguna tidak ditemukan';
  END IF;
  UPDATE users SET role = v_roles[1] WHERE id = p_user_id;
  DELETE FROM user_roles WHERE user_id = p_user_id;
  INSERT INTO user_roles (user_id, role) SELECT p_user_id, r FROM unnest(v_roles) AS r;
  IF NOT private.admin_remains() THEN
    PERFORM private.invalid('Tidak dapat menghapus peran admin dari admin terakhir');
  END IF;
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Data reset: a fixed list of keys, each with its own tables; accounts are never touched.
-- ---------------------------------------------------------------------------------------------
CREATE FUNCTION public.admin_reset_data(p_tables text[]) RETURNS json
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_known constant text[] := ARRAY['students', 'classes', 'books', 'book_assignments', 'presensi_siswa',
    'presensi_guru', 'ibadah', 'ngaji_tahfidz', 'hafalan', 'perizinan', 'prestasi_pelanggaran', 'bk',
    'verifikasi', 'kartu', 'nilai', 'jurnal', 'kas_aset', 'link_modules', 'app_config', 'ranking'];
  v_key text;
  v_count bigint;
  v_details jsonb := '{}'::jsonb;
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
    CASE v_key
      WHEN 'students' THEN
        DELETE FROM students WHERE true;
        GET DIAGNOSTICS v_count = ROW_COUNT;
        DELETE FROM student_cards WHERE true;
      WHEN 'classes' THEN
        UPDATE students SET class_id = NULL WHERE class_id IS NOT NULL;
        DELETE FROM classes WHERE true;
        GET DIAGNOSTICS v_count = ROW_COUNT;
      WHEN 'books' THEN
        DELETE FROM books WHERE true;
        GET DIAGNOSTICS v_count = ROW_COUNT;
      WHEN 'book_assignments' THEN
        DELETE FROM book_assignments WHERE true;
        GET DIAGNOSTICS v_count = ROW_COUNT;
      WHEN 'presensi_siswa' THEN
        DELETE FROM attendance WHERE true;
        GET DIAGNOSTICS v_count = ROW_COUNT;
        DELETE FROM student_period_attendance WHERE true;
      WHEN 'presensi_guru' THEN
        DELETE FROM teacher_attendance WHERE true;
        GET DIAGNOSTICS v_count = ROW_COUNT;
      WHEN 'ibadah' THEN
        DELETE FROM prayer_attendance WHERE true;
        GET DIAGNOSTICS v_count = ROW_COUNT;
      WHEN 'ngaji_tahfidz' THEN
        DELETE FROM quran_readings WHERE true;
        GET DIAGNOSTICS v_count = ROW_COUNT;
        DELETE FROM tahfidz WHERE true;
      WHEN 'hafalan' THEN
        DELETE FROM memorizations WHERE true;
        GET DIAGNOSTICS v_count = ROW_COUNT;
        DELETE FROM doa_memorizations WHERE true;
      WHEN 'perizinan' THEN
        DELETE FROM permission_requests WHERE true;
        GET DIAGNOSTICS v_count = ROW_COUNT;
      WHEN 'prestasi_pelanggaran' THEN
        DELETE FROM student_records WHERE true;
        GET DIAGNOSTICS v_count = ROW_COUNT;
      WHEN 'bk' THEN
        DELETE FROM bk_layanan WHERE true;
        GET DIAGNOSTICS v_count = ROW_COUNT;
        DELETE FROM bk_program WHERE true;
        DELETE FROM bk_klasikal WHERE true;
        DELETE FROM bk_skorsing WHERE true;
      WHEN 'verifikasi' THEN
        DELETE FROM student_verifications WHERE true;
        GET DIAGNOSTICS v_count = ROW_COUNT;
      WHEN 'kartu' THEN
        DELETE FROM student_cards WHERE true;
        GET DIAGNOSTICS v_count = ROW_COUNT;
      WHEN 'nilai' THEN
        DELETE FROM grades WHERE true;
        GET DIAGNOSTICS v_count = ROW_COUNT;
        DELETE FROM grade_contracts WHERE true;
      WHEN 'jurnal' THEN
        DELETE FROM student_journals WHERE true;
        GET DIAGNOSTICS v_count = ROW_COUNT;
        DELETE FROM km_guru_journals WHERE true;
      WHEN 'kas_aset' THEN
        DELETE FROM class_cash WHERE true;
        GET DIAGNOSTICS v_count = ROW_COUNT;
        DELETE FROM class_assets WHERE true;
      WHEN 'link_modules' THEN
        DELETE FROM link_modules WHERE true;
        GET DIAGNOSTICS v_count = ROW_COUNT;
      WHEN 'app_config' THEN
        DELETE FROM app_config WHERE true;
        GET DIAGNOSTICS v_count = ROW_COUNT;
      WHEN 'ranking' THEN
        DELETE FROM ranking_configs WHERE true;
        GET DIAGNOSTICS v_count = ROW_COUNT;
    END CASE;
    v_details := v_details || jsonb_build_object(v_key || '_deleted', v_count);
  END LOOP;
  RETURN json_build_object('details', v_details);
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Backups
-- ---------------------------------------------------------------------------------------------
-- Marks running backups that have not finished within the given minutes (at least 5) as failed.
CREATE FUNCTION public.recover_stale_backups(p_stale_minutes integer) RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_minutes integer := greatest(coalesce(p_stale_minutes, 5), 5);
  v_count integer;
BEGIN
  PERFORM private.require_admin();
  UPDATE backup_log
     SET status = 'failed', completed_at = now(),
         error_message = 'Dihentikan: tidak selesai dalam ' || v_minutes || ' menit'
   WHERE status = 'running' AND coalesce(started_at, requested_at) < now() - make_interval(mins => v_minutes);
  GET DIAGNOSTICS v_count = ROW_COUNT;
  RETURN v_count;
END
$$;

CREATE FUNCTION public.get_backup_agent() RETURNS json
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_state private.backup_agent_state;
BEGIN
  PERFORM private.require_admin();
  SELECT * INTO v_state FROM private.backup_agent_state WHERE id = 1;
  IF NOT FOUND THEN
    RETURN json_build_object('last_seen', NULL, 'status', 'unknown', 'drive_ok', false, 'drive_message', NULL);
  END IF;
  RETURN json_build_object('last_seen', v_state.last_seen, 'status', v_state.status, 'drive_ok', v_state.drive_ok,
                           'drive_message', v_state.drive_message);
END
$$;

CREATE FUNCTION public.ping_backup() RETURNS json
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  PERFORM private.require_admin();
  RETURN json_build_object('ok', true);
END
$$;

-- The backup agent reports that it is alive and how its cloud copy is doing (service role only).
CREATE FUNCTION public.backup_agent_heartbeat(p_status text, p_drive_ok boolean, p_drive_message text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  IF auth.role() IS DISTINCT FROM 'service_role' THEN
    PERFORM private.deny();
  END IF;
  IF p_status IS NULL OR btrim(p_status) = '' THEN
    PERFORM private.invalid('Status agen wajib diisi');
  END IF;
  INSERT INTO private.backup_agent_state (id, last_seen, status, drive_ok, drive_message)
  VALUES (1, now(), p_status, coalesce(p_drive_ok, false), p_drive_message)
  ON CONFLICT (id) DO UPDATE
    SET last_seen = now(), status = EXCLUDED.status, drive_ok = EXCLUDED.drive_ok,
        drive_message = EXCLUDED.drive_message;
END
$$;
