-- Student cards and exam numbers; class and office inventories, textbooks and loans; application
-- versions, backups, the encrypted credentials archive, the link directory and the decree archive.

-- ---------------------------------------------------------------------------------------------
-- student_cards, student_exam_numbers
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.student_cards (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  nis text NOT NULL,
  nisn text,
  full_name text NOT NULL,
  gender text CHECK (gender IN ('L', 'P')),
  tempat_tanggal_lahir text,
  class_id uuid,
  photo text,
  academic_year text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT student_cards_class_id_fkey FOREIGN KEY (class_id) REFERENCES public.classes (id) ON DELETE CASCADE
);
CREATE INDEX student_cards_class_id_idx ON public.student_cards (class_id, full_name);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.student_cards
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();

CREATE TABLE public.student_exam_numbers (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  student_id uuid NOT NULL,
  academic_year text NOT NULL,
  semester text NOT NULL CHECK (semester IN ('ganjil', 'genap')),
  exam_number text NOT NULL DEFAULT '',
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT student_exam_numbers_student_year_semester_key UNIQUE (student_id, academic_year, semester),
  CONSTRAINT student_exam_numbers_student_id_fkey FOREIGN KEY (student_id) REFERENCES public.students (id) ON DELETE CASCADE
);
CREATE INDEX student_exam_numbers_term_idx ON public.student_exam_numbers (academic_year, semester);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.student_exam_numbers
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();

-- ---------------------------------------------------------------------------------------------
-- class_assets, office_assets
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.class_assets (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  class_id uuid NOT NULL,
  asset_name text NOT NULL,
  kategori text,
  qty_baik integer NOT NULL DEFAULT 0 CHECK (qty_baik >= 0),
  qty_rusak_ringan integer NOT NULL DEFAULT 0 CHECK (qty_rusak_ringan >= 0),
  qty_rusak_berat integer NOT NULL DEFAULT 0 CHECK (qty_rusak_berat >= 0),
  qty_hilang integer NOT NULL DEFAULT 0 CHECK (qty_hilang >= 0),
  notes text,
  updated_by uuid,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT class_assets_class_id_fkey FOREIGN KEY (class_id) REFERENCES public.classes (id) ON DELETE CASCADE
);
CREATE INDEX class_assets_class_id_idx ON public.class_assets (class_id, asset_name);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.class_assets
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.class_assets
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('updated_by:update');

CREATE TABLE public.office_assets (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  asset_name text NOT NULL,
  kategori text,
  qty_baik integer NOT NULL DEFAULT 0 CHECK (qty_baik >= 0),
  qty_rusak_ringan integer NOT NULL DEFAULT 0 CHECK (qty_rusak_ringan >= 0),
  qty_rusak_berat integer NOT NULL DEFAULT 0 CHECK (qty_rusak_berat >= 0),
  qty_hilang integer NOT NULL DEFAULT 0 CHECK (qty_hilang >= 0),
  notes text,
  updated_by uuid,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.office_assets
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.office_assets
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('updated_by:update');

-- ---------------------------------------------------------------------------------------------
-- books, book_class_assignments, book_assignments
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.books (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  name text NOT NULL,
  subject text,
  type text NOT NULL DEFAULT 'wajib' CHECK (type IN ('wajib', 'tambahan')),
  abbreviation text,
  assigned_grades integer[] NOT NULL DEFAULT '{}',
  created_by uuid DEFAULT auth.uid(),
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX books_name_idx ON public.books (name);
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.books
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('created_by');

CREATE TABLE public.book_class_assignments (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  book_id uuid NOT NULL,
  class_id uuid NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT book_class_assignments_book_class_key UNIQUE (book_id, class_id),
  CONSTRAINT book_class_assignments_book_id_fkey FOREIGN KEY (book_id) REFERENCES public.books (id) ON DELETE CASCADE,
  CONSTRAINT book_class_assignments_class_id_fkey FOREIGN KEY (class_id) REFERENCES public.classes (id) ON DELETE CASCADE
);
CREATE INDEX book_class_assignments_class_id_idx ON public.book_class_assignments (class_id);

CREATE TABLE public.book_assignments (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  book_id uuid NOT NULL,
  student_id uuid NOT NULL,
  class_id uuid NOT NULL,
  book_number text,
  is_returned boolean NOT NULL DEFAULT false,
  returned_at timestamptz,
  condition text CHECK (condition IN ('baik', 'rusak', 'hilang')),
  condition_notes text,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT book_assignments_book_student_key UNIQUE (book_id, student_id),
  CONSTRAINT book_assignments_book_id_fkey FOREIGN KEY (book_id) REFERENCES public.books (id) ON DELETE CASCADE,
  CONSTRAINT book_assignments_student_id_fkey FOREIGN KEY (student_id) REFERENCES public.students (id) ON DELETE CASCADE,
  CONSTRAINT book_assignments_class_id_fkey FOREIGN KEY (class_id) REFERENCES public.classes (id) ON DELETE CASCADE
);
CREATE INDEX book_assignments_class_book_idx ON public.book_assignments (class_id, book_id);
CREATE INDEX book_assignments_student_id_idx ON public.book_assignments (student_id);

CREATE FUNCTION public.book_assignments_trim() RETURNS trigger
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
BEGIN
  NEW.book_number := btrim(NEW.book_number);
  RETURN NEW;
END
$$;
CREATE TRIGGER book_assignments_trim BEFORE INSERT OR UPDATE ON public.book_assignments
  FOR EACH ROW EXECUTE FUNCTION public.book_assignments_trim();

-- ---------------------------------------------------------------------------------------------
-- app_versions, backup_log, the backup agent's state
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.app_versions (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  version_code integer NOT NULL,
  version_name text NOT NULL,
  changelog text,
  apk_url text,
  exe_url text,
  is_critical boolean NOT NULL DEFAULT false,
  released_at timestamptz NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT app_versions_version_code_key UNIQUE (version_code)
);

CREATE TABLE public.backup_log (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  status text NOT NULL CHECK (status IN ('pending', 'running', 'success', 'failed')),
  requested_by uuid,
  requested_at timestamptz NOT NULL DEFAULT now(),
  started_at timestamptz,
  completed_at timestamptz,
  file_name text,
  file_size bigint,
  error_message text,
  type text NOT NULL CHECK (type IN ('manual', 'scheduled'))
);
CREATE INDEX backup_log_requested_at_idx ON public.backup_log (requested_at DESC);
CREATE INDEX backup_log_status_idx ON public.backup_log (status);
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.backup_log
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('requested_by');

-- A request from the client is a fresh manual request; only the agent (service role) records
-- progress and outcomes.
CREATE FUNCTION public.backup_log_client_insert() RETURNS trigger
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
BEGIN
  IF auth.uid() IS NOT NULL THEN
    IF NEW.status <> 'pending' OR NEW.type <> 'manual' THEN
      RAISE EXCEPTION USING ERRCODE = '23514', MESSAGE = 'Permintaan backup harus berstatus pending dan manual';
    END IF;
    NEW.started_at := NULL;
    NEW.completed_at := NULL;
    NEW.file_name := NULL;
    NEW.file_size := NULL;
    NEW.error_message := NULL;
    NEW.requested_at := now();
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER backup_log_client_insert BEFORE INSERT ON public.backup_log
  FOR EACH ROW EXECUTE FUNCTION public.backup_log_client_insert();

-- The backup agent's heartbeat: one row, read through get_backup_agent, written through
-- backup_agent_heartbeat (service role).
CREATE TABLE private.backup_agent_state (
  id smallint PRIMARY KEY DEFAULT 1 CHECK (id = 1),
  last_seen timestamptz,
  status text NOT NULL DEFAULT 'unknown',
  drive_ok boolean NOT NULL DEFAULT false,
  drive_message text,
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE TRIGGER set_updated_at BEFORE INSERT OR UPDATE ON private.backup_agent_state
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();

-- ---------------------------------------------------------------------------------------------
-- app_credentials: a view over an encrypted store that no API role can read. The key is made at
-- install time and kept in private.app_secret_keys; passwords are stored pgp-encrypted.
-- ---------------------------------------------------------------------------------------------
CREATE TABLE private.app_secret_keys (
  name text PRIMARY KEY,
  secret text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now()
);
INSERT INTO private.app_secret_keys (name, secret)
VALUES ('app_credentials', encode(gen_random_bytes(32), 'base64'))
ON CONFLICT (name) DO NOTHING;

CREATE TABLE private.app_credentials_store (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  app_name text NOT NULL,
  username text NOT NULL,
  -- "enc:v1:" + base64 of the pgp-encrypted password; any other text is a legacy clear value.
  password_enc text NOT NULL,
  description text,
  created_by uuid,
  created_at timestamptz NOT NULL DEFAULT now()
);
REVOKE ALL ON private.app_secret_keys, private.app_credentials_store FROM PUBLIC;

CREATE FUNCTION private.credential_key() RETURNS text
LANGUAGE sql STABLE
AS $$ SELECT secret FROM private.app_secret_keys WHERE name = 'app_credentials' $$;

CREATE FUNCTION private.encrypt_credential(p_clear text) RETURNS text
LANGUAGE sql STABLE
SET search_path = public, extensions, pg_temp
AS $$
  SELECT 'enc:v1:' || encode(pgp_sym_encrypt(p_clear, private.credential_key(), 'cipher-algo=aes256'), 'base64')
$$;

CREATE FUNCTION private.decrypt_credential(p_stored text) RETURNS text
LANGUAGE sql STABLE
SET search_path = public, extensions, pg_temp
AS $$
  SELECT CASE WHEN p_stored LIKE 'enc:v1:%'
              THEN pgp_sym_decrypt(decode(substr(p_stored, 8), 'base64'), private.credential_key())
              ELSE p_stored END
$$;

-- The rows the caller may see, decrypted: administrators and the administrative office, by the
-- roles recorded in the database.
CREATE FUNCTION public.app_credentials_rows()
RETURNS TABLE (id uuid, app_name text, username text, password text, description text, created_by uuid,
               created_at timestamptz)
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = public, extensions, pg_temp
AS $$
BEGIN
  IF NOT has_any_role(ARRAY['admin', 'tata_usaha']) THEN
    RETURN;
  END IF;
  RETURN QUERY
    SELECT s.id, s.app_name, s.username, private.decrypt_credential(s.password_enc), s.description, s.created_by,
           s.created_at
      FROM private.app_credentials_store s;
END
$$;

CREATE VIEW public.app_credentials AS
  SELECT id, app_name, username, password, description, created_by, created_at FROM public.app_credentials_rows();

CREATE FUNCTION public.app_credentials_write() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, extensions, pg_temp
AS $$
DECLARE
  v_row private.app_credentials_store;
BEGIN
  IF NOT has_role('admin') THEN
    RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'Akses ditolak';
  END IF;
  IF TG_OP = 'INSERT' THEN
    IF NEW.app_name IS NULL OR NEW.username IS NULL OR NEW.password IS NULL THEN
      RAISE EXCEPTION USING ERRCODE = '23502', MESSAGE = 'Nama aplikasi, username dan password wajib diisi';
    END IF;
    INSERT INTO private.app_credentials_store (id, app_name, username, password_enc, description, created_by)
    VALUES (coalesce(NEW.id, gen_random_uuid()), NEW.app_name, NEW.username, private.encrypt_credential(NEW.password),
            NEW.description, auth.uid())
    RETURNING * INTO v_row;
  ELSIF TG_OP = 'UPDATE' THEN
    IF NEW.app_name IS NULL OR NEW.username IS NULL OR NEW.password IS NULL THEN
      RAISE EXCEPTION USING ERRCODE = '23502', MESSAGE = 'Nama aplikasi, username dan password wajib diisi';
    END IF;
    UPDATE private.app_credentials_store s
       SET app_name = NEW.app_name, username = NEW.username, password_enc = private.encrypt_credential(NEW.password),
           description = NEW.description
     WHERE s.id = OLD.id
    RETURNING * INTO v_row;
    IF NOT FOUND THEN
      RETURN NULL;
    END IF;
  ELSE
    DELETE FROM private.app_credentials_store s WHERE s.id = OLD.id;
    IF NOT FOUND THEN
      RETURN NULL;
    END IF;
    RETURN OLD;
  END IF;
  NEW.id := v_row.id;
  NEW.created_by := v_row.created_by;
  NEW.created_at := v_row.created_at;
  RETURN NEW;
END
$$;
CREATE TRIGGER app_credentials_write INSTEAD OF INSERT OR UPDATE OR DELETE ON public.app_credentials
  FOR EACH ROW EXECUTE FUNCTION public.app_credentials_write();

-- ---------------------------------------------------------------------------------------------
-- link_modules, links, sk_tpm_docs
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.link_modules (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  name text NOT NULL,
  created_by uuid DEFAULT auth.uid(),
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.link_modules
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('created_by');

CREATE TABLE public.links (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  module_id uuid NOT NULL,
  title text NOT NULL,
  url text NOT NULL,
  access_type text DEFAULT 'all',
  access_roles text[] DEFAULT '{}',
  access_class_ids uuid[] DEFAULT '{}',
  access_role text,
  access_class_id text,
  created_by uuid DEFAULT auth.uid(),
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT links_module_id_fkey FOREIGN KEY (module_id) REFERENCES public.link_modules (id) ON DELETE CASCADE
);
CREATE INDEX links_module_id_idx ON public.links (module_id, created_at DESC);
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.links
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('created_by');

CREATE TABLE public.sk_tpm_docs (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  nomor text,
  tahun integer,
  periode text,
  tempat text,
  tanggal_ditetapkan date,
  tanggal_musyawarah date,
  nama_kepala text,
  nip_kepala text,
  nama_madrasah text,
  nama_singkat text,
  nama_pendek text,
  members jsonb NOT NULL DEFAULT '[]',
  created_by uuid,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.sk_tpm_docs
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('created_by');

-- ---------------------------------------------------------------------------------------------
-- Row-level security
-- ---------------------------------------------------------------------------------------------
ALTER TABLE public.student_cards ENABLE ROW LEVEL SECURITY;
CREATE POLICY student_cards_read ON public.student_cards FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.student_cards', $$(SELECT has_any_role(ARRAY['admin', 'tata_usaha']))$$);

ALTER TABLE public.student_exam_numbers ENABLE ROW LEVEL SECURITY;
CREATE POLICY student_exam_numbers_read ON public.student_exam_numbers FOR SELECT TO authenticated
  USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.student_exam_numbers',
  $$(SELECT has_any_role(ARRAY['admin', 'tata_usaha']))$$);

ALTER TABLE public.class_assets ENABLE ROW LEVEL SECURITY;
CREATE POLICY class_assets_read ON public.class_assets FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.class_assets',
  $$(SELECT has_any_role(ARRAY['admin', 'tata_usaha'])) OR is_homeroom_of_class(class_id)$$);

ALTER TABLE public.office_assets ENABLE ROW LEVEL SECURITY;
CREATE POLICY office_assets_read ON public.office_assets FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.office_assets', $$(SELECT has_any_role(ARRAY['admin', 'tata_usaha']))$$);

ALTER TABLE public.books ENABLE ROW LEVEL SECURITY;
CREATE POLICY books_read ON public.books FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.books', $$(SELECT has_any_role(ARRAY['admin', 'kurikulum']))$$);

ALTER TABLE public.book_class_assignments ENABLE ROW LEVEL SECURITY;
CREATE POLICY book_class_assignments_read ON public.book_class_assignments FOR SELECT TO authenticated
  USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.book_class_assignments',
  $$(SELECT has_any_role(ARRAY['admin', 'kurikulum']))$$);

ALTER TABLE public.book_assignments ENABLE ROW LEVEL SECURITY;
CREATE POLICY book_assignments_read ON public.book_assignments FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.book_assignments',
  $$(SELECT has_role('admin')) OR is_homeroom_of_class(class_id)$$);

-- Every signed-in client looks for a newer version; only the administrator publishes one.
ALTER TABLE public.app_versions ENABLE ROW LEVEL SECURITY;
CREATE POLICY app_versions_read ON public.app_versions FOR SELECT TO authenticated USING (true);
SELECT private.create_write_policies('public.app_versions', $$(SELECT has_role('admin'))$$);

ALTER TABLE public.backup_log ENABLE ROW LEVEL SECURITY;
CREATE POLICY backup_log_read ON public.backup_log FOR SELECT TO authenticated USING ((SELECT has_role('admin')));
SELECT private.create_write_policies('public.backup_log', $$(SELECT has_role('admin'))$$, ARRAY['insert']);

ALTER TABLE public.link_modules ENABLE ROW LEVEL SECURITY;
CREATE POLICY link_modules_read ON public.link_modules FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.link_modules', $$(SELECT has_role('admin'))$$);

-- Which links a user is shown is decided when the drawer lists them; every member of staff may read all.
ALTER TABLE public.links ENABLE ROW LEVEL SECURITY;
CREATE POLICY links_read ON public.links FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.links', $$(SELECT has_role('admin'))$$);

ALTER TABLE public.sk_tpm_docs ENABLE ROW LEVEL SECURITY;
CREATE POLICY sk_tpm_docs_read ON public.sk_tpm_docs FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.sk_tpm_docs', $$(SELECT has_role('admin'))$$);
