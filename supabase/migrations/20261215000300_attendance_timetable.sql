-- Student attendance and leave permissions; the timetable, lesson periods and the grade book.

-- ---------------------------------------------------------------------------------------------
-- schedules, period_settings
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.schedules (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  class_id uuid NOT NULL,
  subject_id uuid,
  teacher_id uuid,
  day smallint NOT NULL CHECK (day BETWEEN 1 AND 7),
  start_time time NOT NULL,
  end_time time NOT NULL,
  activity text,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT schedules_time_order CHECK (end_time > start_time),
  CONSTRAINT schedules_class_id_fkey FOREIGN KEY (class_id) REFERENCES public.classes (id) ON DELETE CASCADE,
  CONSTRAINT schedules_subject_id_fkey FOREIGN KEY (subject_id) REFERENCES public.subjects (id) ON DELETE RESTRICT,
  CONSTRAINT schedules_teacher_id_fkey FOREIGN KEY (teacher_id) REFERENCES public.users (id) ON DELETE SET NULL
);
CREATE INDEX schedules_day_start_idx ON public.schedules (day, start_time);
CREATE INDEX schedules_class_day_idx ON public.schedules (class_id, day);
CREATE INDEX schedules_teacher_day_idx ON public.schedules (teacher_id, day);
CREATE INDEX schedules_subject_id_idx ON public.schedules (subject_id);

CREATE TABLE public.period_settings (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  level_name text NOT NULL,
  start_time time NOT NULL,
  end_time time NOT NULL,
  sort_order integer NOT NULL DEFAULT 0,
  is_break boolean NOT NULL DEFAULT false,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT period_settings_time_order CHECK (end_time > start_time)
);
CREATE INDEX period_settings_level_order_idx ON public.period_settings (level_name, sort_order);

-- ---------------------------------------------------------------------------------------------
-- attendance, student_period_attendance
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.attendance (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  student_id uuid NOT NULL,
  class_id uuid,
  date date NOT NULL,
  status text NOT NULL CHECK (status IN ('hadir', 'hadir_tidak_lengkap', 'hadir_mulai', 'absen', 'sakit', 'izin',
                                         'pulang_izin', 'pulang_sakit', 'skor', 'cuti', 'libur', 'mm')),
  notes text,
  is_manual boolean NOT NULL DEFAULT false,
  from_period boolean NOT NULL DEFAULT false,
  ht_jams integer[],
  -- The leave permission whose back-fill wrote this row (cleared when somebody saves the row).
  permission_id uuid,
  updated_by uuid,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT attendance_student_id_date_key UNIQUE (student_id, date),
  CONSTRAINT attendance_student_id_fkey FOREIGN KEY (student_id) REFERENCES public.students (id) ON DELETE CASCADE,
  CONSTRAINT attendance_class_id_fkey FOREIGN KEY (class_id) REFERENCES public.classes (id) ON DELETE SET NULL,
  CONSTRAINT attendance_updated_by_fkey FOREIGN KEY (updated_by) REFERENCES public.users (id) ON DELETE SET NULL
);
CREATE INDEX attendance_date_status_idx ON public.attendance (date, status);
CREATE INDEX attendance_class_date_idx ON public.attendance (class_id, date);
CREATE INDEX attendance_permission_id_idx ON public.attendance (permission_id) WHERE permission_id IS NOT NULL;
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.attendance
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();

-- Outside the procedures (which run as the table's owner) a row may only move to another class,
-- as a student's transfer does.
CREATE FUNCTION public.attendance_direct_update() RETURNS trigger
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
BEGIN
  IF current_user IN ('authenticated', 'anon')
     AND (to_jsonb(NEW) - 'class_id' - 'updated_at') IS DISTINCT FROM (to_jsonb(OLD) - 'class_id' - 'updated_at') THEN
    RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'Akses ditolak: presensi diubah melalui prosedur';
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER attendance_direct_update BEFORE UPDATE ON public.attendance
  FOR EACH ROW EXECUTE FUNCTION public.attendance_direct_update();

CREATE TABLE public.student_period_attendance (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  student_id uuid NOT NULL,
  schedule_id uuid NOT NULL,
  date date NOT NULL,
  status text NOT NULL CHECK (status IN ('hadir', 'hadir_tidak_lengkap', 'hadir_mulai', 'absen', 'sakit', 'izin',
                                         'pulang_izin', 'pulang_sakit', 'skor', 'cuti', 'libur', 'mm')),
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT student_period_attendance_student_schedule_date_key UNIQUE (student_id, schedule_id, date),
  CONSTRAINT student_period_attendance_student_id_fkey FOREIGN KEY (student_id) REFERENCES public.students (id) ON DELETE CASCADE,
  CONSTRAINT student_period_attendance_schedule_id_fkey FOREIGN KEY (schedule_id) REFERENCES public.schedules (id) ON DELETE CASCADE
);
CREATE INDEX student_period_attendance_date_idx ON public.student_period_attendance (date);
CREATE INDEX student_period_attendance_schedule_id_idx ON public.student_period_attendance (schedule_id);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.student_period_attendance
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();

-- ---------------------------------------------------------------------------------------------
-- permission_requests
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.permission_requests (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  student_id uuid NOT NULL,
  reason text NOT NULL CHECK (reason IN ('sakit', 'pangkas', 'acara_keluarga', 'keperluan', 'lainnya')),
  description text,
  departure_time timestamptz NOT NULL,
  expected_return_time timestamptz NOT NULL,
  actual_return_time timestamptz,
  status text NOT NULL DEFAULT 'menunggu' CHECK (status IN ('menunggu', 'tepat_waktu', 'terlambat', 'ditolak')),
  late_minutes integer CHECK (late_minutes IS NULL OR late_minutes >= 0),
  late_notes text,
  created_by uuid,
  companion_type text CHECK (companion_type IN ('musrif', 'guru', 'sendiri', 'teman', 'orang_tua', 'keluarga', 'lainnya')),
  companion_detail text CHECK (companion_detail IN ('ayah', 'ibu')),
  companion_name text,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  -- An earlier return would make every day of the trip "absen".
  CONSTRAINT permission_requests_return_after_departure CHECK (expected_return_time >= departure_time),
  CONSTRAINT permission_requests_student_id_fkey FOREIGN KEY (student_id) REFERENCES public.students (id) ON DELETE CASCADE
);
-- One open (not returned, not rejected) permission per student.
CREATE UNIQUE INDEX permission_requests_one_open ON public.permission_requests (student_id)
  WHERE actual_return_time IS NULL AND status <> 'ditolak';
CREATE INDEX permission_requests_student_id_idx ON public.permission_requests (student_id);
CREATE INDEX permission_requests_departure_idx ON public.permission_requests (departure_time);
CREATE INDEX permission_requests_status_idx ON public.permission_requests (status);
ALTER TABLE public.permission_requests REPLICA IDENTITY FULL;
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.permission_requests
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.permission_requests
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('created_by');

-- A deleted permission takes along the attendance days its back-fill wrote, unless somebody has
-- saved those days since (a save clears attendance.permission_id).
CREATE FUNCTION public.permission_requests_remove_backfill() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  DELETE FROM attendance
   WHERE permission_id = OLD.id AND status IN ('absen', 'pulang_izin', 'pulang_sakit');
  RETURN OLD;
END
$$;
CREATE TRIGGER permission_requests_remove_backfill BEFORE DELETE ON public.permission_requests
  FOR EACH ROW EXECUTE FUNCTION public.permission_requests_remove_backfill();

-- ---------------------------------------------------------------------------------------------
-- grades, grade_contracts, student_journals
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.grades (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  student_id uuid NOT NULL,
  subject_id uuid NOT NULL,
  class_id uuid NOT NULL,
  teacher_id uuid,
  type text NOT NULL CHECK (type IN ('harian', 'uts', 'uas', 'akhir')),
  label text NOT NULL,
  score numeric(5,2) NOT NULL CHECK (score BETWEEN 0 AND 100),
  semester smallint NOT NULL CHECK (semester IN (1, 2)),
  academic_year text NOT NULL,
  date date NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT grades_student_subject_label_term_key UNIQUE (student_id, subject_id, label, semester, academic_year),
  CONSTRAINT grades_student_id_fkey FOREIGN KEY (student_id) REFERENCES public.students (id) ON DELETE CASCADE,
  CONSTRAINT grades_subject_id_fkey FOREIGN KEY (subject_id) REFERENCES public.subjects (id) ON DELETE RESTRICT,
  CONSTRAINT grades_class_id_fkey FOREIGN KEY (class_id) REFERENCES public.classes (id) ON DELETE CASCADE
);
CREATE INDEX grades_class_subject_term_idx ON public.grades (class_id, subject_id, semester, academic_year);
CREATE INDEX grades_subject_id_idx ON public.grades (subject_id);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.grades
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.grades
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('teacher_id:update');

-- The grade book sends the academic year as typed.
CREATE FUNCTION public.grades_trim_year() RETURNS trigger
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
BEGIN
  NEW.academic_year := btrim(NEW.academic_year);
  RETURN NEW;
END
$$;
CREATE TRIGGER grades_trim_year BEFORE INSERT OR UPDATE ON public.grades
  FOR EACH ROW EXECUTE FUNCTION public.grades_trim_year();

CREATE TABLE public.grade_contracts (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  class_id uuid NOT NULL,
  subject_id uuid NOT NULL,
  semester smallint NOT NULL CHECK (semester IN (1, 2)),
  academic_year text NOT NULL,
  weight_harian integer NOT NULL DEFAULT 0 CHECK (weight_harian BETWEEN 0 AND 100),
  weight_uts integer NOT NULL DEFAULT 0 CHECK (weight_uts BETWEEN 0 AND 100),
  weight_uas integer NOT NULL DEFAULT 0 CHECK (weight_uas BETWEEN 0 AND 100),
  weight_akhir integer NOT NULL DEFAULT 0 CHECK (weight_akhir BETWEEN 0 AND 100),
  status text NOT NULL DEFAULT 'draft' CHECK (status IN ('draft', 'disetujui')),
  approved_by uuid,
  approved_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT grade_contracts_class_subject_term_key UNIQUE (class_id, subject_id, semester, academic_year),
  CONSTRAINT grade_contracts_class_id_fkey FOREIGN KEY (class_id) REFERENCES public.classes (id) ON DELETE CASCADE,
  CONSTRAINT grade_contracts_subject_id_fkey FOREIGN KEY (subject_id) REFERENCES public.subjects (id) ON DELETE RESTRICT
);
CREATE INDEX grade_contracts_subject_id_idx ON public.grade_contracts (subject_id);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.grade_contracts
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();

-- The approver is whoever sets the contract to "disetujui"; a later draft save keeps the approval
-- it does not mention.
CREATE FUNCTION public.grade_contracts_stamp_approval() RETURNS trigger
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
BEGIN
  IF auth.uid() IS NULL THEN
    RETURN NEW;
  END IF;
  IF NEW.status = 'disetujui' AND (TG_OP = 'INSERT' OR OLD.status IS DISTINCT FROM 'disetujui') THEN
    NEW.approved_by := auth.uid();
  ELSIF TG_OP = 'UPDATE' THEN
    NEW.approved_by := OLD.approved_by;
  ELSE
    NEW.approved_by := NULL;
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER grade_contracts_stamp_approval BEFORE INSERT OR UPDATE ON public.grade_contracts
  FOR EACH ROW EXECUTE FUNCTION public.grade_contracts_stamp_approval();

CREATE TABLE public.student_journals (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  student_id uuid NOT NULL,
  class_id uuid NOT NULL,
  subject_id uuid NOT NULL,
  teacher_id uuid NOT NULL,
  date date NOT NULL,
  category text NOT NULL DEFAULT 'catatan',
  title text,
  note text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT student_journals_student_id_fkey FOREIGN KEY (student_id) REFERENCES public.students (id) ON DELETE CASCADE,
  CONSTRAINT student_journals_class_id_fkey FOREIGN KEY (class_id) REFERENCES public.classes (id) ON DELETE CASCADE,
  CONSTRAINT student_journals_subject_id_fkey FOREIGN KEY (subject_id) REFERENCES public.subjects (id) ON DELETE RESTRICT,
  CONSTRAINT student_journals_teacher_id_fkey FOREIGN KEY (teacher_id) REFERENCES public.users (id) ON DELETE CASCADE
);
CREATE INDEX student_journals_class_subject_date_idx ON public.student_journals (class_id, subject_id, date);
CREATE INDEX student_journals_subject_id_idx ON public.student_journals (subject_id);
CREATE INDEX student_journals_student_id_idx ON public.student_journals (student_id);

-- ---------------------------------------------------------------------------------------------
-- Row-level security
-- ---------------------------------------------------------------------------------------------
ALTER TABLE public.schedules ENABLE ROW LEVEL SECURITY;
CREATE POLICY schedules_read ON public.schedules FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.schedules', $$(SELECT has_any_role(ARRAY['admin', 'kurikulum']))$$);

ALTER TABLE public.period_settings ENABLE ROW LEVEL SECURITY;
CREATE POLICY period_settings_read ON public.period_settings FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.period_settings',
  $$(SELECT has_any_role(ARRAY['admin', 'kurikulum']))$$);

-- Attendance is written through the procedures; the office moves a transferred student's rows.
ALTER TABLE public.attendance ENABLE ROW LEVEL SECURITY;
CREATE POLICY attendance_read ON public.attendance FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.attendance', $$(SELECT has_any_role(ARRAY['admin', 'tata_usaha']))$$,
  ARRAY['update']);

-- Nothing in the client writes per-period attendance; only the administrator may.
ALTER TABLE public.student_period_attendance ENABLE ROW LEVEL SECURITY;
CREATE POLICY student_period_attendance_read ON public.student_period_attendance FOR SELECT TO authenticated
  USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.student_period_attendance', $$(SELECT has_role('admin'))$$);

ALTER TABLE public.permission_requests ENABLE ROW LEVEL SECURITY;
CREATE POLICY permission_requests_read ON public.permission_requests FOR SELECT TO authenticated
  USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.permission_requests',
  $$(SELECT has_role('admin')) OR is_homeroom_of_student(student_id) OR is_musrif_of_student(student_id)$$);

ALTER TABLE public.grades ENABLE ROW LEVEL SECURITY;
CREATE POLICY grades_read ON public.grades FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.grades',
  $$(SELECT has_any_role(ARRAY['admin', 'kurikulum'])) OR teaches(class_id, subject_id)$$);

ALTER TABLE public.grade_contracts ENABLE ROW LEVEL SECURITY;
CREATE POLICY grade_contracts_read ON public.grade_contracts FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.grade_contracts',
  $$(SELECT has_any_role(ARRAY['admin', 'kurikulum'])) OR teaches(class_id, subject_id)$$);

ALTER TABLE public.student_journals ENABLE ROW LEVEL SECURITY;
CREATE POLICY student_journals_read ON public.student_journals FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.student_journals',
  $$teacher_id = (SELECT auth.uid()) AND ((SELECT has_any_role(ARRAY['admin', 'kurikulum'])) OR teaches(class_id, subject_id))$$,
  ARRAY['insert']);
SELECT private.create_write_policies('public.student_journals',
  $$teacher_id = (SELECT auth.uid()) OR (SELECT has_role('admin'))$$, ARRAY['delete']);
