-- Report cards, class ranking, achievement and misconduct records; Quran reading, memorisation,
-- tahfidz and prayers learnt; dormitory room places and prayer attendance.

-- ---------------------------------------------------------------------------------------------
-- rapor_configs, rapor_extras
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.rapor_configs (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  class_id uuid NOT NULL,
  semester smallint NOT NULL CHECK (semester IN (1, 2)),
  academic_year text NOT NULL,
  subjects jsonb NOT NULL DEFAULT '[]' CHECK (jsonb_typeof(subjects) = 'array'),
  activities jsonb NOT NULL DEFAULT '[]' CHECK (jsonb_typeof(activities) = 'array'),
  tanggal_rapor date,
  tempat_rapor text,
  is_locked boolean NOT NULL DEFAULT false,
  profile_id uuid,
  created_by uuid,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT rapor_configs_class_term_key UNIQUE (class_id, semester, academic_year),
  CONSTRAINT rapor_configs_class_id_fkey FOREIGN KEY (class_id) REFERENCES public.classes (id) ON DELETE CASCADE,
  CONSTRAINT rapor_configs_profile_id_fkey FOREIGN KEY (profile_id) REFERENCES public.institution_profiles (id) ON DELETE SET NULL
);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.rapor_configs
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.rapor_configs
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('created_by');

CREATE TABLE public.rapor_extras (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  rapor_config_id uuid NOT NULL,
  student_id uuid NOT NULL,
  extra_scores jsonb NOT NULL DEFAULT '{}',
  sikap_1 text,
  sikap_2 text,
  sikap_3 text,
  activities jsonb NOT NULL DEFAULT '[]',
  catatan text,
  keputusan text,
  tanggal_rapor date,
  sakit_manual integer CHECK (sakit_manual >= 0),
  izin_manual integer CHECK (izin_manual >= 0),
  alpa_manual integer CHECK (alpa_manual >= 0),
  applied boolean NOT NULL DEFAULT false,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT rapor_extras_config_student_key UNIQUE (rapor_config_id, student_id),
  CONSTRAINT rapor_extras_rapor_config_id_fkey FOREIGN KEY (rapor_config_id) REFERENCES public.rapor_configs (id) ON DELETE CASCADE,
  CONSTRAINT rapor_extras_student_id_fkey FOREIGN KEY (student_id) REFERENCES public.students (id) ON DELETE CASCADE
);
CREATE INDEX rapor_extras_student_id_idx ON public.rapor_extras (student_id);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.rapor_extras
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();

-- A locked report card, or a student's part already applied by the promotion, can be changed
-- only by the coordinator; only the coordinator sets "applied".
CREATE FUNCTION public.rapor_extras_guard() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_config uuid := CASE WHEN TG_OP = 'DELETE' THEN OLD.rapor_config_id ELSE NEW.rapor_config_id END;
BEGIN
  IF auth.uid() IS NOT NULL AND NOT has_any_role(ARRAY['admin', 'kurikulum']) THEN
    IF EXISTS (SELECT 1 FROM rapor_configs c WHERE c.id = v_config AND c.is_locked)
       OR (TG_OP <> 'INSERT' AND OLD.applied) THEN
      RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'Akses ditolak: rapor sudah dikunci';
    END IF;
    IF TG_OP = 'INSERT' THEN
      NEW.applied := false;
    ELSIF TG_OP = 'UPDATE' THEN
      NEW.applied := OLD.applied;
    END IF;
  END IF;
  IF TG_OP = 'DELETE' THEN
    RETURN OLD;
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER rapor_extras_guard BEFORE INSERT OR UPDATE OR DELETE ON public.rapor_extras
  FOR EACH ROW EXECUTE FUNCTION public.rapor_extras_guard();

-- ---------------------------------------------------------------------------------------------
-- ranking_configs, ranking_categories, ranking_scores
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.ranking_configs (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  class_id uuid NOT NULL,
  semester smallint NOT NULL,
  academic_year text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT ranking_configs_class_term_key UNIQUE (class_id, semester, academic_year),
  CONSTRAINT ranking_configs_class_id_fkey FOREIGN KEY (class_id) REFERENCES public.classes (id) ON DELETE CASCADE
);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.ranking_configs
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();

CREATE TABLE public.ranking_categories (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  config_id uuid NOT NULL,
  name text NOT NULL DEFAULT '',
  weight integer NOT NULL DEFAULT 0 CHECK (weight BETWEEN 0 AND 100),
  sort_order integer,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT ranking_categories_config_id_fkey FOREIGN KEY (config_id) REFERENCES public.ranking_configs (id) ON DELETE CASCADE
);
CREATE INDEX ranking_categories_config_id_idx ON public.ranking_categories (config_id, sort_order);

CREATE TABLE public.ranking_scores (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  category_id uuid NOT NULL,
  student_id uuid NOT NULL,
  score numeric(6,2) NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT ranking_scores_category_student_key UNIQUE (category_id, student_id),
  CONSTRAINT ranking_scores_category_id_fkey FOREIGN KEY (category_id) REFERENCES public.ranking_categories (id) ON DELETE CASCADE,
  CONSTRAINT ranking_scores_student_id_fkey FOREIGN KEY (student_id) REFERENCES public.students (id) ON DELETE CASCADE
);
CREATE INDEX ranking_scores_student_id_idx ON public.ranking_scores (student_id);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.ranking_scores
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();

-- The class a ranking row belongs to (its configuration's class).
CREATE FUNCTION public.ranking_config_class(p_config uuid) RETURNS uuid
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$ SELECT class_id FROM ranking_configs WHERE id = p_config $$;

CREATE FUNCTION public.ranking_category_class(p_category uuid) RETURNS uuid
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
  SELECT c.class_id FROM ranking_categories k JOIN ranking_configs c ON c.id = k.config_id WHERE k.id = p_category
$$;

-- ---------------------------------------------------------------------------------------------
-- student_records
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.student_records (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  student_id uuid NOT NULL,
  type text NOT NULL CHECK (type IN ('prestasi', 'pelanggaran')),
  title text NOT NULL,
  description text,
  date date NOT NULL,
  image_url text,
  created_by uuid DEFAULT auth.uid(),
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT student_records_student_id_fkey FOREIGN KEY (student_id) REFERENCES public.students (id) ON DELETE CASCADE
);
CREATE INDEX student_records_student_date_idx ON public.student_records (student_id, date);
CREATE INDEX student_records_created_at_idx ON public.student_records (created_at DESC);
CREATE INDEX student_records_type_idx ON public.student_records (type, date);
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.student_records
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('created_by');

-- ---------------------------------------------------------------------------------------------
-- quran_readings, memorizations, tahfidz, doa_items, doa_memorizations
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.quran_readings (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  student_id uuid NOT NULL,
  juz smallint NOT NULL CHECK (juz BETWEEN 0 AND 30),
  surah text NOT NULL DEFAULT '',
  from_ayat integer NOT NULL,
  to_ayat integer NOT NULL,
  date date NOT NULL,
  created_by uuid,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT quran_readings_student_id_fkey FOREIGN KEY (student_id) REFERENCES public.students (id) ON DELETE CASCADE
);
CREATE INDEX quran_readings_student_date_idx ON public.quran_readings (student_id, date);
CREATE INDEX quran_readings_date_idx ON public.quran_readings (date);
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.quran_readings
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('created_by');

CREATE TABLE public.memorizations (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  student_id uuid NOT NULL,
  juz smallint NOT NULL CHECK (juz BETWEEN 1 AND 30),
  surah text NOT NULL DEFAULT '',
  from_ayat integer NOT NULL,
  to_ayat integer NOT NULL,
  date date NOT NULL,
  -- "tahfidz" for the rows the tahfidz mark filled in, so unmarking removes only those.
  source text CHECK (source IN ('tahfidz')),
  created_by uuid,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT memorizations_student_id_fkey FOREIGN KEY (student_id) REFERENCES public.students (id) ON DELETE CASCADE
);
CREATE INDEX memorizations_student_date_idx ON public.memorizations (student_id, date);
CREATE INDEX memorizations_student_juz_idx ON public.memorizations (student_id, juz);
CREATE INDEX memorizations_date_idx ON public.memorizations (date);
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.memorizations
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('created_by');

CREATE TABLE public.tahfidz (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  student_id uuid NOT NULL,
  juz smallint NOT NULL CHECK (juz BETWEEN 1 AND 30),
  marked_by uuid,
  marked_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT tahfidz_student_juz_key UNIQUE (student_id, juz),
  CONSTRAINT tahfidz_student_id_fkey FOREIGN KEY (student_id) REFERENCES public.students (id) ON DELETE CASCADE
);
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.tahfidz
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('marked_by:update');

-- The mark's time is the time of its latest write.
CREATE FUNCTION public.tahfidz_marked_at() RETURNS trigger
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
BEGIN
  NEW.marked_at := now();
  RETURN NEW;
END
$$;
CREATE TRIGGER tahfidz_marked_at BEFORE INSERT OR UPDATE ON public.tahfidz
  FOR EACH ROW EXECUTE FUNCTION public.tahfidz_marked_at();

CREATE TABLE public.doa_items (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  name text NOT NULL,
  category text DEFAULT 'lainnya'
    CHECK (category IN ('doa_selesai_sholat', 'dzikir', 'yasin', 'hafalan_lain', 'lainnya')),
  description text,
  created_by uuid,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.doa_items
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('created_by');

CREATE TABLE public.doa_memorizations (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  student_id uuid NOT NULL,
  doa_item_id uuid NOT NULL,
  status text NOT NULL DEFAULT 'belum' CHECK (status IN ('belum', 'sedang', 'lengkap')),
  notes text,
  created_by uuid,
  -- When the progress was last recorded (the report periods filter on it).
  date timestamptz NOT NULL DEFAULT now(),
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT doa_memorizations_student_doa_key UNIQUE (student_id, doa_item_id),
  CONSTRAINT doa_memorizations_student_id_fkey FOREIGN KEY (student_id) REFERENCES public.students (id) ON DELETE CASCADE,
  CONSTRAINT doa_memorizations_doa_item_id_fkey FOREIGN KEY (doa_item_id) REFERENCES public.doa_items (id) ON DELETE CASCADE
);
CREATE INDEX doa_memorizations_doa_item_id_idx ON public.doa_memorizations (doa_item_id);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.doa_memorizations
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.doa_memorizations
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('created_by');

CREATE FUNCTION public.doa_memorizations_date() RETURNS trigger
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
BEGIN
  NEW.date := now();
  RETURN NEW;
END
$$;
CREATE TRIGGER doa_memorizations_date BEFORE INSERT OR UPDATE ON public.doa_memorizations
  FOR EACH ROW EXECUTE FUNCTION public.doa_memorizations_date();

-- ---------------------------------------------------------------------------------------------
-- student_rooms, prayer_attendance
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.student_rooms (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  student_id uuid NOT NULL,
  room_id uuid NOT NULL,
  assigned_by uuid DEFAULT auth.uid(),
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT student_rooms_student_id_key UNIQUE (student_id),
  CONSTRAINT student_rooms_student_id_fkey FOREIGN KEY (student_id) REFERENCES public.students (id) ON DELETE CASCADE,
  CONSTRAINT student_rooms_room_id_fkey FOREIGN KEY (room_id) REFERENCES public.rooms (id) ON DELETE CASCADE
);
CREATE INDEX student_rooms_room_id_idx ON public.student_rooms (room_id);
ALTER TABLE public.student_rooms REPLICA IDENTITY FULL;

CREATE TABLE public.prayer_attendance (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  student_id uuid NOT NULL,
  prayer_type text NOT NULL CHECK (btrim(prayer_type) <> ''),
  date date NOT NULL,
  status text NOT NULL CHECK (status IN ('hadir', 'absen', 'sakit', 'izin', 'pulang_izin', 'pulang_sakit', 'skor', 'mm')),
  notes text,
  created_by uuid,
  updated_by uuid,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT prayer_attendance_student_date_type_key UNIQUE (student_id, date, prayer_type),
  CONSTRAINT prayer_attendance_student_id_fkey FOREIGN KEY (student_id) REFERENCES public.students (id) ON DELETE CASCADE
);
CREATE INDEX prayer_attendance_date_type_idx ON public.prayer_attendance (date, prayer_type);
ALTER TABLE public.prayer_attendance REPLICA IDENTITY FULL;
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.prayer_attendance
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();

-- ---------------------------------------------------------------------------------------------
-- Row-level security
-- ---------------------------------------------------------------------------------------------
ALTER TABLE public.rapor_configs ENABLE ROW LEVEL SECURITY;
CREATE POLICY rapor_configs_read ON public.rapor_configs FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.rapor_configs', $$(SELECT has_any_role(ARRAY['admin', 'kurikulum']))$$);

ALTER TABLE public.rapor_extras ENABLE ROW LEVEL SECURITY;
CREATE POLICY rapor_extras_read ON public.rapor_extras FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.rapor_extras',
  $$(SELECT has_any_role(ARRAY['admin', 'kurikulum'])) OR is_homeroom_of_student(student_id)$$);

ALTER TABLE public.ranking_configs ENABLE ROW LEVEL SECURITY;
CREATE POLICY ranking_configs_read ON public.ranking_configs FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.ranking_configs',
  $$(SELECT has_role('admin')) OR is_homeroom_of_class(class_id)$$);

ALTER TABLE public.ranking_categories ENABLE ROW LEVEL SECURITY;
CREATE POLICY ranking_categories_read ON public.ranking_categories FOR SELECT TO authenticated
  USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.ranking_categories',
  $$(SELECT has_role('admin')) OR is_homeroom_of_class(ranking_config_class(config_id))$$);

ALTER TABLE public.ranking_scores ENABLE ROW LEVEL SECURITY;
CREATE POLICY ranking_scores_read ON public.ranking_scores FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.ranking_scores',
  $$(SELECT has_role('admin')) OR is_homeroom_of_class(ranking_category_class(category_id))$$);

ALTER TABLE public.student_records ENABLE ROW LEVEL SECURITY;
CREATE POLICY student_records_read ON public.student_records FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.student_records',
  $$(SELECT has_any_role(ARRAY['admin', 'bk'])) OR is_homeroom_of_student(student_id)$$);

-- Quran records: the student's homeroom teacher, the supervisor of the student's room, the administrator.
ALTER TABLE public.quran_readings ENABLE ROW LEVEL SECURITY;
CREATE POLICY quran_readings_read ON public.quran_readings FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.quran_readings',
  $$(SELECT has_role('admin')) OR is_homeroom_of_student(student_id) OR is_musrif_of_student(student_id)$$);

ALTER TABLE public.memorizations ENABLE ROW LEVEL SECURITY;
CREATE POLICY memorizations_read ON public.memorizations FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.memorizations',
  $$(SELECT has_role('admin')) OR is_homeroom_of_student(student_id) OR is_musrif_of_student(student_id)$$);

ALTER TABLE public.tahfidz ENABLE ROW LEVEL SECURITY;
CREATE POLICY tahfidz_read ON public.tahfidz FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.tahfidz',
  $$(SELECT has_role('admin')) OR is_homeroom_of_student(student_id) OR is_musrif_of_student(student_id)$$);

ALTER TABLE public.doa_items ENABLE ROW LEVEL SECURITY;
CREATE POLICY doa_items_read ON public.doa_items FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.doa_items',
  $$(SELECT has_any_role(ARRAY['admin', 'musrif', 'wali_kelas']))$$, ARRAY['insert']);
-- A shared item (and with it every student's progress on it) is removed only by its creator, the
-- administrator or the boarding head.
SELECT private.create_write_policies('public.doa_items',
  $$created_by = (SELECT auth.uid()) OR (SELECT has_any_role(ARRAY['admin', 'kepala_asrama']))$$, ARRAY['delete']);

ALTER TABLE public.doa_memorizations ENABLE ROW LEVEL SECURITY;
CREATE POLICY doa_memorizations_read ON public.doa_memorizations FOR SELECT TO authenticated
  USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.doa_memorizations',
  $$(SELECT has_role('admin')) OR is_homeroom_of_student(student_id) OR is_musrif_of_student(student_id)$$);

-- Room places are written only by assign_student_to_room / unassign_student_from_room.
ALTER TABLE public.student_rooms ENABLE ROW LEVEL SECURITY;
CREATE POLICY student_rooms_read ON public.student_rooms FOR SELECT TO authenticated USING ((SELECT is_staff()));

-- Prayer attendance is written by upsert_prayer_attendance_batch; a supervisor may reset a prayer
-- of the students of his or her rooms.
ALTER TABLE public.prayer_attendance ENABLE ROW LEVEL SECURITY;
CREATE POLICY prayer_attendance_read ON public.prayer_attendance FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.prayer_attendance',
  $$(SELECT has_role('admin')) OR is_musrif_of_student(student_id)$$, ARRAY['delete']);
