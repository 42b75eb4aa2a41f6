-- Accounts and master data: staff profiles and roles, classes, subjects, students and their
-- transfers and data checks, dormitory rooms, teaching and supervision assignments, settings and
-- letterhead profiles.

-- ---------------------------------------------------------------------------------------------
-- users, user_roles
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.users (
  id uuid PRIMARY KEY,
  email text NOT NULL,
  full_name text,
  role text NOT NULL,
  phone text,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT users_id_fkey FOREIGN KEY (id) REFERENCES auth.users (id) ON DELETE CASCADE
);
CREATE UNIQUE INDEX users_email_key ON public.users (lower(email));
CREATE INDEX users_role_idx ON public.users (role);
CREATE INDEX users_full_name_idx ON public.users (full_name);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.users
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();

CREATE TABLE public.user_roles (
  user_id uuid NOT NULL,
  role text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT user_roles_pkey PRIMARY KEY (user_id, role),
  CONSTRAINT user_roles_user_id_fkey FOREIGN KEY (user_id) REFERENCES public.users (id) ON DELETE CASCADE
);
CREATE INDEX user_roles_role_idx ON public.user_roles (role);

-- Some account must keep the "admin" role, or nobody can manage the school any more. Checked at the
-- end of the transaction, so a procedure may rewrite a user's roles in any order.
CREATE FUNCTION public.users_keep_last_admin() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM users WHERE role = 'admin')
     AND NOT EXISTS (SELECT 1 FROM user_roles WHERE role = 'admin') THEN
    RAISE EXCEPTION USING ERRCODE = '22023',
      MESSAGE = 'Tidak dapat menghapus peran admin dari admin terakhir';
  END IF;
  RETURN NULL;
END
$$;
CREATE CONSTRAINT TRIGGER users_keep_last_admin AFTER UPDATE OF role OR DELETE ON public.users
  DEFERRABLE INITIALLY DEFERRED FOR EACH ROW
  WHEN (OLD.role = 'admin')
  EXECUTE FUNCTION public.users_keep_last_admin();
CREATE CONSTRAINT TRIGGER users_keep_last_admin AFTER UPDATE OR DELETE ON public.user_roles
  DEFERRABLE INITIALLY DEFERRED FOR EACH ROW
  WHEN (OLD.role = 'admin')
  EXECUTE FUNCTION public.users_keep_last_admin();

-- ---------------------------------------------------------------------------------------------
-- classes, subjects
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.classes (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  name text NOT NULL,
  code text,
  grade smallint,
  spp_amount numeric(14,2),
  wali_kelas_id uuid,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT classes_wali_kelas_id_fkey FOREIGN KEY (wali_kelas_id) REFERENCES public.users (id) ON DELETE SET NULL
);
-- One class per homeroom teacher: "my class" is a single-row read.
CREATE UNIQUE INDEX classes_wali_kelas_id_key ON public.classes (wali_kelas_id) WHERE wali_kelas_id IS NOT NULL;
CREATE INDEX classes_name_idx ON public.classes (name);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.classes
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();

CREATE TABLE public.subjects (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  name text NOT NULL,
  code text,
  color text,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX subjects_name_idx ON public.subjects (name);

-- ---------------------------------------------------------------------------------------------
-- students
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.students (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  nis text,
  nisn text,
  full_name text NOT NULL,
  gender text CHECK (gender IN ('L', 'P')),
  tempat_tanggal_lahir text,
  class_id uuid,
  parent_contact text,
  address text,
  economic_status text NOT NULL DEFAULT 'mampu' CHECK (economic_status IN ('mampu', 'kurang_mampu')),
  economic_note text,
  quran_level text,
  mm_active boolean NOT NULL DEFAULT false,
  status_lulus text,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT students_class_id_fkey FOREIGN KEY (class_id) REFERENCES public.classes (id) ON DELETE CASCADE
);
-- NISN identifies a student.
CREATE UNIQUE INDEX students_nisn_key ON public.students (btrim(nisn)) WHERE nisn IS NOT NULL AND btrim(nisn) <> '';
CREATE INDEX students_class_id_idx ON public.students (class_id);
CREATE INDEX students_full_name_idx ON public.students (full_name);
CREATE INDEX students_nis_idx ON public.students (nis);
CREATE INDEX students_mm_active_idx ON public.students (id) WHERE mm_active;
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.students
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();

-- Who may change which columns of a student: the office (admin, tata_usaha) every column; the
-- treasurer the economic status; a boarding supervisor the Quran level and the MM flag of the
-- students of the rooms he or she supervises.
CREATE FUNCTION public.students_guard_columns() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_allowed text[] := ARRAY['updated_at'];
BEGIN
  IF auth.uid() IS NULL OR has_any_role(ARRAY['admin', 'tata_usaha']) THEN
    RETURN NEW;
  END IF;
  IF has_role('bendahara') THEN
    v_allowed := v_allowed || ARRAY['economic_status', 'economic_note'];
  END IF;
  IF is_musrif_of_student(OLD.id) THEN
    v_allowed := v_allowed || ARRAY['quran_level', 'mm_active'];
  END IF;
  IF (to_jsonb(NEW) - v_allowed) IS DISTINCT FROM (to_jsonb(OLD) - v_allowed) THEN
    RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'Akses ditolak';
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER students_guard_columns BEFORE UPDATE ON public.students
  FOR EACH ROW EXECUTE FUNCTION public.students_guard_columns();

-- Identity texts are kept trimmed (an untrimmed NISN would slip past the duplicate check); an
-- empty NISN is no NISN.
CREATE FUNCTION public.students_trim() RETURNS trigger
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
BEGIN
  NEW.nis := btrim(NEW.nis);
  NEW.nisn := nullif(btrim(NEW.nisn), '');
  NEW.full_name := btrim(NEW.full_name);
  RETURN NEW;
END
$$;
CREATE TRIGGER students_trim BEFORE INSERT OR UPDATE ON public.students
  FOR EACH ROW EXECUTE FUNCTION public.students_trim();

-- ---------------------------------------------------------------------------------------------
-- student_transfers, student_verifications
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.student_transfers (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  student_id uuid NOT NULL,
  from_class_id uuid,
  to_class_id uuid,
  transferred_by uuid,
  reason text,
  notes text,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT student_transfers_student_id_fkey FOREIGN KEY (student_id) REFERENCES public.students (id) ON DELETE CASCADE,
  CONSTRAINT student_transfers_from_class_id_fkey FOREIGN KEY (from_class_id) REFERENCES public.classes (id) ON DELETE SET NULL,
  CONSTRAINT student_transfers_to_class_id_fkey FOREIGN KEY (to_class_id) REFERENCES public.classes (id) ON DELETE SET NULL,
  CONSTRAINT student_transfers_transferred_by_fkey FOREIGN KEY (transferred_by) REFERENCES public.users (id) ON DELETE SET NULL
);
CREATE INDEX student_transfers_created_at_idx ON public.student_transfers (created_at DESC);
CREATE INDEX student_transfers_student_id_idx ON public.student_transfers (student_id);
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.student_transfers
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('transferred_by');

CREATE TABLE public.student_verifications (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  student_id uuid NOT NULL,
  wali_kelas_id uuid,
  is_verified boolean NOT NULL DEFAULT false,
  is_complete boolean NOT NULL DEFAULT false,
  has_errors boolean NOT NULL DEFAULT false,
  error_fields text[] NOT NULL DEFAULT '{}',
  verified_at timestamptz,
  notes text,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT student_verifications_student_id_key UNIQUE (student_id),
  CONSTRAINT student_verifications_student_id_fkey FOREIGN KEY (student_id) REFERENCES public.students (id) ON DELETE CASCADE,
  CONSTRAINT student_verifications_wali_kelas_id_fkey FOREIGN KEY (wali_kelas_id) REFERENCES public.users (id) ON DELETE SET NULL
);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.student_verifications
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.student_verifications
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('wali_kelas_id:update');

-- ---------------------------------------------------------------------------------------------
-- rooms, teacher_assignments, musrif_room_assignments
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.rooms (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  name text NOT NULL,
  code text,
  gender text,
  capacity integer NOT NULL DEFAULT 0 CHECK (capacity >= 0),
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX rooms_name_idx ON public.rooms (name);

CREATE TABLE public.teacher_assignments (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL,
  class_id uuid NOT NULL,
  subject_id uuid NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT teacher_assignments_user_class_subject_key UNIQUE (user_id, class_id, subject_id),
  CONSTRAINT teacher_assignments_user_id_fkey FOREIGN KEY (user_id) REFERENCES public.users (id) ON DELETE CASCADE,
  CONSTRAINT teacher_assignments_class_id_fkey FOREIGN KEY (class_id) REFERENCES public.classes (id) ON DELETE CASCADE,
  CONSTRAINT teacher_assignments_subject_id_fkey FOREIGN KEY (subject_id) REFERENCES public.subjects (id) ON DELETE CASCADE
);
CREATE INDEX teacher_assignments_class_subject_idx ON public.teacher_assignments (class_id, subject_id);

CREATE TABLE public.musrif_room_assignments (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL,
  room_id uuid NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT musrif_room_assignments_user_room_key UNIQUE (user_id, room_id),
  CONSTRAINT musrif_room_assignments_user_id_fkey FOREIGN KEY (user_id) REFERENCES public.users (id) ON DELETE CASCADE,
  CONSTRAINT musrif_room_assignments_room_id_fkey FOREIGN KEY (room_id) REFERENCES public.rooms (id) ON DELETE CASCADE
);
CREATE INDEX musrif_room_assignments_room_id_idx ON public.musrif_room_assignments (room_id);

-- ---------------------------------------------------------------------------------------------
-- app_config, institution_profiles
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.app_config (
  key text NOT NULL,
  value text,
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT app_config_pkey PRIMARY KEY (key)
);
CREATE TRIGGER set_updated_at BEFORE INSERT OR UPDATE ON public.app_config
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();

CREATE TABLE public.institution_profiles (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  name text NOT NULL,
  address text NOT NULL,
  headmaster_name text NOT NULL,
  headmaster_nip text,
  yayasan_name text,
  short_name text,
  address_arabic text,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.institution_profiles
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();

-- ---------------------------------------------------------------------------------------------
-- Row-level security (write rules through private.create_write_policies: <table>_insert/_update/_delete)
-- ---------------------------------------------------------------------------------------------
ALTER TABLE public.users ENABLE ROW LEVEL SECURITY;
CREATE POLICY users_read ON public.users FOR SELECT TO authenticated USING ((SELECT is_staff()));
-- Profiles are made and removed only by the account procedures.
SELECT private.create_write_policies('public.users', $$(SELECT has_role('admin'))$$, ARRAY['update']);

ALTER TABLE public.user_roles ENABLE ROW LEVEL SECURITY;
CREATE POLICY user_roles_read ON public.user_roles FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.user_roles',
  $$(SELECT has_role('admin')) AND role = ANY (app_role_keys())$$, ARRAY['insert']);
SELECT private.create_write_policies('public.user_roles', $$(SELECT has_role('admin'))$$, ARRAY['delete']);

ALTER TABLE public.classes ENABLE ROW LEVEL SECURITY;
CREATE POLICY classes_read ON public.classes FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.classes', $$(SELECT has_role('admin'))$$);

ALTER TABLE public.subjects ENABLE ROW LEVEL SECURITY;
CREATE POLICY subjects_read ON public.subjects FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.subjects', $$(SELECT has_any_role(ARRAY['admin', 'kurikulum']))$$);

ALTER TABLE public.students ENABLE ROW LEVEL SECURITY;
CREATE POLICY students_read ON public.students FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.students', $$(SELECT has_any_role(ARRAY['admin', 'tata_usaha']))$$,
  ARRAY['insert', 'delete']);
-- The treasurer's and the boarding supervisor's column rights are enforced by students_guard_columns.
SELECT private.create_write_policies('public.students',
  $$(SELECT has_any_role(ARRAY['admin', 'tata_usaha', 'bendahara'])) OR is_musrif_of_student(id)$$, ARRAY['update']);

ALTER TABLE public.student_transfers ENABLE ROW LEVEL SECURITY;
CREATE POLICY student_transfers_read ON public.student_transfers FOR SELECT TO authenticated
  USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.student_transfers',
  $$(SELECT has_any_role(ARRAY['admin', 'tata_usaha']))$$, ARRAY['insert']);

ALTER TABLE public.student_verifications ENABLE ROW LEVEL SECURITY;
CREATE POLICY student_verifications_read ON public.student_verifications FOR SELECT TO authenticated
  USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.student_verifications',
  $$(SELECT has_role('admin')) OR is_homeroom_of_student(student_id)$$);

ALTER TABLE public.rooms ENABLE ROW LEVEL SECURITY;
CREATE POLICY rooms_read ON public.rooms FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.rooms', $$(SELECT has_role('admin'))$$);

ALTER TABLE public.teacher_assignments ENABLE ROW LEVEL SECURITY;
CREATE POLICY teacher_assignments_read ON public.teacher_assignments FOR SELECT TO authenticated
  USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.teacher_assignments', $$(SELECT has_role('admin'))$$);

ALTER TABLE public.musrif_room_assignments ENABLE ROW LEVEL SECURITY;
CREATE POLICY musrif_room_assignments_read ON public.musrif_room_assignments FOR SELECT TO authenticated
  USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.musrif_room_assignments', $$(SELECT has_role('admin'))$$);

ALTER TABLE public.app_config ENABLE ROW LEVEL SECURITY;
-- The login screen shows the school's logo before anybody signs in.
CREATE POLICY app_config_logo_before_sign_in ON public.app_config FOR SELECT TO anon
  USING (key IN ('logo_url', 'logo_base64'));
CREATE POLICY app_config_read ON public.app_config FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.app_config', $$(SELECT has_role('admin'))$$);

ALTER TABLE public.institution_profiles ENABLE ROW LEVEL SECURITY;
CREATE POLICY institution_profiles_read ON public.institution_profiles FOR SELECT TO authenticated
  USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.institution_profiles', $$(SELECT has_role('admin'))$$);
