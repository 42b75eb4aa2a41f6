-- Counselling and discipline (services, suspensions, programmes, classical guidance); teacher
-- attendance and leave, the headmaster's notes on teachers, the duty roster, notes and reports.

-- ---------------------------------------------------------------------------------------------
-- bk_layanan, bk_layanan_siswa
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.bk_layanan (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  bk_id uuid NOT NULL,
  jenis_layanan text NOT NULL CHECK (jenis_layanan IN ('perorangan', 'kelompok', 'konsultasi', 'rujukan')),
  bentuk text CHECK (bentuk IN ('individu', 'kelompok')),
  judul text NOT NULL,
  jenis_kasus text,
  jenis_peringatan text CHECK (jenis_peringatan IN ('peringatan', 'sp1', 'sp2', 'sp3', 'do')),
  catatan text,
  pendahuluan text,
  inti text,
  analisis_kesimpulan text,
  evaluasi text,
  pihak_terlibat text[] DEFAULT '{}',
  pihak_orang jsonb DEFAULT '[]',
  tahap smallint NOT NULL DEFAULT 1 CHECK (tahap BETWEEN 1 AND 3),
  waktu_tahap1 timestamptz,
  waktu_tahap2 timestamptz,
  waktu_tahap3 timestamptz,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX bk_layanan_created_at_idx ON public.bk_layanan (created_at DESC);
CREATE INDEX bk_layanan_bk_id_idx ON public.bk_layanan (bk_id);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.bk_layanan
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.bk_layanan
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('bk_id');

CREATE TABLE public.bk_layanan_siswa (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  layanan_id uuid NOT NULL,
  student_id uuid NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT bk_layanan_siswa_layanan_student_key UNIQUE (layanan_id, student_id),
  CONSTRAINT bk_layanan_siswa_layanan_id_fkey FOREIGN KEY (layanan_id) REFERENCES public.bk_layanan (id) ON DELETE CASCADE,
  CONSTRAINT bk_layanan_siswa_student_id_fkey FOREIGN KEY (student_id) REFERENCES public.students (id) ON DELETE CASCADE
);
CREATE INDEX bk_layanan_siswa_student_id_idx ON public.bk_layanan_siswa (student_id);

-- The counsellor who owns a service record (for the policies of its student links).
CREATE FUNCTION public.bk_layanan_owner(p_layanan uuid) RETURNS uuid
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$ SELECT bk_id FROM bk_layanan WHERE id = p_layanan $$;

-- A homeroom teacher reads the counselling services of the students of his or her class.
CREATE FUNCTION public.bk_layanan_touches_my_class(p_layanan uuid) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  RETURN auth.uid() IS NOT NULL
     AND EXISTS (SELECT 1 FROM bk_layanan_siswa ls
                   JOIN students s ON s.id = ls.student_id
                   JOIN classes c ON c.id = s.class_id
                  WHERE ls.layanan_id = p_layanan AND c.wali_kelas_id = auth.uid());
END
$$;

-- ---------------------------------------------------------------------------------------------
-- bk_skorsing
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.bk_skorsing (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  student_id uuid NOT NULL,
  -- The class when proposed; no foreign key, so the history stays when a class goes.
  class_id uuid NOT NULL,
  bk_id uuid,
  tanggal_mulai date NOT NULL,
  tanggal_selesai date NOT NULL,
  alasan text,
  status text NOT NULL DEFAULT 'diajukan' CHECK (status IN ('diajukan', 'aktif', 'selesai')),
  tanggal_kembali date,
  disetujui_oleh uuid,
  disetujui_pada timestamptz,
  dikembalikan_oleh uuid,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT bk_skorsing_dates_order CHECK (tanggal_selesai >= tanggal_mulai),
  CONSTRAINT bk_skorsing_student_id_fkey FOREIGN KEY (student_id) REFERENCES public.students (id) ON DELETE CASCADE
);
CREATE INDEX bk_skorsing_status_student_idx ON public.bk_skorsing (status, student_id);
CREATE INDEX bk_skorsing_student_start_idx ON public.bk_skorsing (student_id, tanggal_mulai);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.bk_skorsing
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();

-- A suspension is proposed by a counsellor, approved by student affairs, and ended when the
-- student's return is recorded; each step is stamped with whoever took it.
CREATE FUNCTION public.bk_skorsing_workflow() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_uid uuid := auth.uid();
BEGIN
  IF v_uid IS NULL THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'INSERT' THEN
    IF NOT has_any_role(ARRAY['admin', 'bk']) THEN
      RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'Akses ditolak';
    END IF;
    NEW.status := 'diajukan';
    NEW.bk_id := v_uid;
    NEW.disetujui_oleh := NULL;
    NEW.disetujui_pada := NULL;
    NEW.tanggal_kembali := NULL;
    NEW.dikembalikan_oleh := NULL;
    RETURN NEW;
  END IF;

  NEW.bk_id := OLD.bk_id;
  IF NEW.status IS NOT DISTINCT FROM OLD.status THEN
    IF NOT has_any_role(ARRAY['admin', 'bk', 'kesiswaan']) THEN
      RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'Akses ditolak';
    END IF;
    NEW.disetujui_oleh := OLD.disetujui_oleh;
    NEW.disetujui_pada := OLD.disetujui_pada;
    NEW.dikembalikan_oleh := OLD.dikembalikan_oleh;
  ELSIF OLD.status = 'diajukan' AND NEW.status = 'aktif' THEN
    IF NOT has_any_role(ARRAY['admin', 'kesiswaan']) THEN
      RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'Akses ditolak: hanya kesiswaan yang menyetujui skorsing';
    END IF;
    NEW.disetujui_oleh := v_uid;
    NEW.disetujui_pada := coalesce(NEW.disetujui_pada, now());
    NEW.dikembalikan_oleh := NULL;
    NEW.tanggal_kembali := NULL;
  ELSIF OLD.status = 'aktif' AND NEW.status = 'selesai' THEN
    IF NOT (has_any_role(ARRAY['admin', 'bk', 'kesiswaan'])
            OR is_homeroom_of_student(OLD.student_id) OR is_musrif_of_student(OLD.student_id)) THEN
      RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'Akses ditolak';
    END IF;
    NEW.dikembalikan_oleh := v_uid;
    NEW.disetujui_oleh := OLD.disetujui_oleh;
    NEW.disetujui_pada := OLD.disetujui_pada;
  ELSE
    RAISE EXCEPTION USING ERRCODE = '23514',
      MESSAGE = format('Status skorsing tidak dapat diubah dari %s ke %s', OLD.status, NEW.status);
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER bk_skorsing_workflow BEFORE INSERT OR UPDATE ON public.bk_skorsing
  FOR EACH ROW EXECUTE FUNCTION public.bk_skorsing_workflow();

-- ---------------------------------------------------------------------------------------------
-- bk_program, bk_program_siswa
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.bk_program (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  bk_id uuid NOT NULL,
  class_id uuid NOT NULL,
  kategori text NOT NULL CHECK (kategori IN ('peminatan', 'studi', 'karier')),
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  -- One programme per class and category.
  CONSTRAINT bk_program_class_kategori_key UNIQUE (class_id, kategori),
  CONSTRAINT bk_program_class_id_fkey FOREIGN KEY (class_id) REFERENCES public.classes (id) ON DELETE CASCADE
);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.bk_program
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.bk_program
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('bk_id');

CREATE TABLE public.bk_program_siswa (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  program_id uuid NOT NULL,
  student_id uuid NOT NULL,
  minat text,
  test_dilakukan text[] DEFAULT '{}',
  hasil_test text,
  jenjang_sekolah text,
  sekolah_tujuan text,
  jurusan_sekolah text,
  provinsi text,
  kabupaten text,
  prodi_pilihan text,
  jurusan text,
  lokasi_kampus text,
  nama_kampus text,
  jalur text,
  sertifikat_internasional integer DEFAULT 0,
  sertifikat_nasional integer DEFAULT 0,
  sertifikat_kabupaten integer DEFAULT 0,
  kesimpulan text,
  bidang_karir text,
  pelajaran_sejalan text,
  saran_jurusan text,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT bk_program_siswa_program_student_key UNIQUE (program_id, student_id),
  CONSTRAINT bk_program_siswa_program_id_fkey FOREIGN KEY (program_id) REFERENCES public.bk_program (id) ON DELETE CASCADE,
  CONSTRAINT bk_program_siswa_student_id_fkey FOREIGN KEY (student_id) REFERENCES public.students (id) ON DELETE CASCADE
);
CREATE INDEX bk_program_siswa_student_id_idx ON public.bk_program_siswa (student_id);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.bk_program_siswa
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();

-- ---------------------------------------------------------------------------------------------
-- bk_klasikal, bk_klasikal_materi, bk_klasikal_absensi
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.bk_klasikal (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  bk_id uuid NOT NULL,
  class_id uuid NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  -- One guidance record per counsellor and class ("my record of this class" is a single-row read).
  CONSTRAINT bk_klasikal_bk_class_key UNIQUE (bk_id, class_id),
  CONSTRAINT bk_klasikal_class_id_fkey FOREIGN KEY (class_id) REFERENCES public.classes (id) ON DELETE CASCADE
);
CREATE INDEX bk_klasikal_class_id_idx ON public.bk_klasikal (class_id);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.bk_klasikal
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.bk_klasikal
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('bk_id');

CREATE TABLE public.bk_klasikal_materi (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  klasikal_id uuid NOT NULL,
  tanggal date NOT NULL,
  materi text NOT NULL,
  -- "HH:mm", shown exactly as stored.
  jam_mulai text CHECK (jam_mulai ~ '^[0-2][0-9]:[0-5][0-9]$'),
  jam_selesai text CHECK (jam_selesai ~ '^[0-2][0-9]:[0-5][0-9]$'),
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT bk_klasikal_materi_klasikal_id_fkey FOREIGN KEY (klasikal_id) REFERENCES public.bk_klasikal (id) ON DELETE CASCADE
);
CREATE INDEX bk_klasikal_materi_klasikal_id_idx ON public.bk_klasikal_materi (klasikal_id);

CREATE TABLE public.bk_klasikal_absensi (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  materi_id uuid NOT NULL,
  student_id uuid NOT NULL,
  status text NOT NULL CHECK (status IN ('hadir', 'izin', 'sakit', 'alpa')),
  keterangan text,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT bk_klasikal_absensi_materi_student_key UNIQUE (materi_id, student_id),
  CONSTRAINT bk_klasikal_absensi_materi_id_fkey FOREIGN KEY (materi_id) REFERENCES public.bk_klasikal_materi (id) ON DELETE CASCADE,
  CONSTRAINT bk_klasikal_absensi_student_id_fkey FOREIGN KEY (student_id) REFERENCES public.students (id) ON DELETE CASCADE
);
CREATE INDEX bk_klasikal_absensi_student_id_idx ON public.bk_klasikal_absensi (student_id);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.bk_klasikal_absensi
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();

CREATE FUNCTION public.bk_klasikal_owner(p_klasikal uuid) RETURNS uuid
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$ SELECT bk_id FROM bk_klasikal WHERE id = p_klasikal $$;

CREATE FUNCTION public.bk_materi_owner(p_materi uuid) RETURNS uuid
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
  SELECT k.bk_id FROM bk_klasikal_materi m JOIN bk_klasikal k ON k.id = m.klasikal_id WHERE m.id = p_materi
$$;

-- ---------------------------------------------------------------------------------------------
-- teacher_attendance, teacher_leave_requests
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.teacher_attendance (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  teacher_id uuid NOT NULL,
  date date NOT NULL,
  status text NOT NULL CHECK (status IN ('hadir', 'hadir_tidak_lengkap', 'hadir_mulai', 'libur', 'absen', 'sakit',
                                         'izin', 'cuti', 'mm')),
  notes text,
  created_by uuid,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_by uuid,
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT teacher_attendance_teacher_id_date_key UNIQUE (teacher_id, date),
  CONSTRAINT teacher_attendance_teacher_id_fkey FOREIGN KEY (teacher_id) REFERENCES public.users (id) ON DELETE CASCADE,
  CONSTRAINT teacher_attendance_updated_by_fkey FOREIGN KEY (updated_by) REFERENCES public.users (id) ON DELETE SET NULL
);
CREATE INDEX teacher_attendance_date_idx ON public.teacher_attendance (date);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.teacher_attendance
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();
-- "Disinkron <name>" names whoever changed the row last, also for a direct edit.
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.teacher_attendance
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('created_by', 'updated_by:update');

CREATE TABLE public.teacher_leave_requests (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  teacher_id uuid NOT NULL,
  reason text NOT NULL CHECK (reason IN ('sakit', 'acara_keluarga', 'keperluan', 'lainnya')),
  description text,
  start_date date NOT NULL,
  end_date date NOT NULL,
  status text NOT NULL DEFAULT 'menunggu' CHECK (status IN ('menunggu', 'disetujui', 'ditolak')),
  reviewed_by uuid,
  reviewed_at timestamptz,
  created_by uuid,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT teacher_leave_requests_dates_order CHECK (end_date >= start_date),
  CONSTRAINT teacher_leave_requests_teacher_id_fkey FOREIGN KEY (teacher_id) REFERENCES public.users (id) ON DELETE CASCADE,
  CONSTRAINT teacher_leave_requests_reviewed_by_fkey FOREIGN KEY (reviewed_by) REFERENCES public.users (id) ON DELETE SET NULL
);
CREATE INDEX teacher_leave_requests_status_dates_idx ON public.teacher_leave_requests (status, start_date, end_date);
CREATE INDEX teacher_leave_requests_teacher_id_idx ON public.teacher_leave_requests (teacher_id);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.teacher_leave_requests
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.teacher_leave_requests
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('created_by');

-- A request is reviewed once, from "menunggu"; the reviewer is the session's user. A new request
-- always starts waiting.
CREATE FUNCTION public.teacher_leave_review() RETURNS trigger
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
BEGIN
  IF auth.uid() IS NULL THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'INSERT' THEN
    NEW.status := 'menunggu';
    NEW.reviewed_by := NULL;
    NEW.reviewed_at := NULL;
  ELSIF NEW.status IS DISTINCT FROM OLD.status THEN
    IF OLD.status <> 'menunggu' THEN
      RAISE EXCEPTION USING ERRCODE = '23514', MESSAGE = 'Pengajuan cuti sudah ditinjau';
    END IF;
    NEW.reviewed_by := auth.uid();
    NEW.reviewed_at := coalesce(NEW.reviewed_at, now());
  ELSE
    NEW.reviewed_by := OLD.reviewed_by;
    NEW.reviewed_at := OLD.reviewed_at;
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER teacher_leave_review BEFORE INSERT OR UPDATE ON public.teacher_leave_requests
  FOR EACH ROW EXECUTE FUNCTION public.teacher_leave_review();

-- When an approved request is deleted or leaves "disetujui", the "cuti" days that the leave
-- application wrote for it (and that no other approved request covers) are removed again.
CREATE FUNCTION public.teacher_leave_revert_cuti() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_label text := CASE OLD.reason WHEN 'sakit' THEN 'Sakit' WHEN 'acara_keluarga' THEN 'Acara Keluarga'
                                  WHEN 'keperluan' THEN 'Keperluan Pribadi' WHEN 'lainnya' THEN 'Lainnya' END;
BEGIN
  IF OLD.status <> 'disetujui' OR (TG_OP = 'UPDATE' AND NEW.status = 'disetujui') THEN
    RETURN NULL;
  END IF;
  DELETE FROM teacher_attendance t
   WHERE t.teacher_id = OLD.teacher_id
     AND t.date BETWEEN OLD.start_date AND OLD.end_date
     AND t.status = 'cuti'
     AND (t.notes LIKE 'Cuti (auto): %' OR t.notes LIKE 'Otomatis: %'
          OR t.notes IN ('Cuti disetujui', 'Cuti', OLD.reason) OR t.notes = v_label)
     AND NOT EXISTS (SELECT 1 FROM teacher_leave_requests o
                      WHERE o.id <> OLD.id AND o.teacher_id = OLD.teacher_id AND o.status = 'disetujui'
                        AND t.date BETWEEN o.start_date AND o.end_date);
  RETURN NULL;
END
$$;
CREATE TRIGGER teacher_leave_revert_cuti AFTER DELETE OR UPDATE OF status ON public.teacher_leave_requests
  FOR EACH ROW EXECUTE FUNCTION public.teacher_leave_revert_cuti();

-- ---------------------------------------------------------------------------------------------
-- km_guru_journals
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.km_guru_journals (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  kepala_madrasah_id uuid NOT NULL,
  teacher_id uuid NOT NULL,
  notes text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT km_guru_journals_teacher_id_fkey FOREIGN KEY (teacher_id) REFERENCES public.users (id) ON DELETE CASCADE
);
CREATE INDEX km_guru_journals_created_at_idx ON public.km_guru_journals (created_at DESC);
CREATE INDEX km_guru_journals_teacher_id_idx ON public.km_guru_journals (teacher_id);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.km_guru_journals
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.km_guru_journals
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('kepala_madrasah_id');

-- ---------------------------------------------------------------------------------------------
-- piket_schedule, piket_notes, piket_report_drafts
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.piket_schedule (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL,
  day smallint NOT NULL CHECK (day BETWEEN 1 AND 7),
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT piket_schedule_user_day_key UNIQUE (user_id, day),
  CONSTRAINT piket_schedule_user_id_fkey FOREIGN KEY (user_id) REFERENCES public.users (id) ON DELETE CASCADE
);
CREATE INDEX piket_schedule_day_idx ON public.piket_schedule (day);

CREATE TABLE public.piket_notes (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL,
  note_date date NOT NULL,
  note text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT piket_notes_user_id_fkey FOREIGN KEY (user_id) REFERENCES public.users (id) ON DELETE CASCADE
);
CREATE INDEX piket_notes_note_date_idx ON public.piket_notes (note_date, created_at);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.piket_notes
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.piket_notes
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('user_id');

CREATE TABLE public.piket_report_drafts (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  report_date date NOT NULL,
  user_id uuid,
  kegiatan_status text DEFAULT 'Aman',
  kegiatan_catatan text,
  catatan_tambahan text,
  created_at timestamptz NOT NULL DEFAULT now(),
  -- Written by the client when it saves the draft.
  updated_at timestamptz,
  CONSTRAINT piket_report_drafts_report_date_key UNIQUE (report_date),
  CONSTRAINT piket_report_drafts_user_id_fkey FOREIGN KEY (user_id) REFERENCES public.users (id) ON DELETE SET NULL
);
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.piket_report_drafts
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('user_id:update');

-- ---------------------------------------------------------------------------------------------
-- Row-level security
-- ---------------------------------------------------------------------------------------------
-- Counselling records: counsellors write (their own rows), the monitoring roles read.
ALTER TABLE public.bk_layanan ENABLE ROW LEVEL SECURITY;
CREATE POLICY bk_layanan_read ON public.bk_layanan FOR SELECT TO authenticated
  USING ((SELECT has_any_role(ARRAY['admin', 'bk', 'kepala_madrasah', 'yayasan', 'kepala_asrama', 'kesiswaan',
                                    'tata_usaha', 'kurikulum']))
         OR bk_layanan_touches_my_class(id));
SELECT private.create_write_policies('public.bk_layanan', $$(SELECT has_any_role(ARRAY['admin', 'bk']))$$,
  ARRAY['insert']);
SELECT private.create_write_policies('public.bk_layanan',
  $$(SELECT has_role('admin')) OR (bk_id = (SELECT auth.uid()) AND (SELECT has_role('bk')))$$, ARRAY['update', 'delete']);

ALTER TABLE public.bk_layanan_siswa ENABLE ROW LEVEL SECURITY;
CREATE POLICY bk_layanan_siswa_read ON public.bk_layanan_siswa FOR SELECT TO authenticated
  USING ((SELECT has_any_role(ARRAY['admin', 'bk', 'kepala_madrasah', 'yayasan', 'kepala_asrama', 'kesiswaan',
                                    'tata_usaha', 'kurikulum']))
         OR is_homeroom_of_student(student_id));
SELECT private.create_write_policies('public.bk_layanan_siswa',
  $$(SELECT has_role('admin')) OR (bk_layanan_owner(layanan_id) = (SELECT auth.uid()) AND (SELECT has_role('bk')))$$);

ALTER TABLE public.bk_skorsing ENABLE ROW LEVEL SECURITY;
CREATE POLICY bk_skorsing_read ON public.bk_skorsing FOR SELECT TO authenticated USING ((SELECT is_staff()));
-- The transitions and who may take them are checked by bk_skorsing_workflow.
SELECT private.create_write_policies('public.bk_skorsing', $$(SELECT has_any_role(ARRAY['admin', 'bk']))$$,
  ARRAY['insert']);
SELECT private.create_write_policies('public.bk_skorsing',
  $$(SELECT has_any_role(ARRAY['admin', 'bk', 'kesiswaan'])) OR is_homeroom_of_student(student_id)
    OR is_musrif_of_student(student_id)$$, ARRAY['update']);
SELECT private.create_write_policies('public.bk_skorsing',
  $$(SELECT has_any_role(ARRAY['admin', 'bk', 'kesiswaan']))$$, ARRAY['delete']);

ALTER TABLE public.bk_program ENABLE ROW LEVEL SECURITY;
CREATE POLICY bk_program_read ON public.bk_program FOR SELECT TO authenticated
  USING ((SELECT has_any_role(ARRAY['admin', 'bk', 'kepala_madrasah', 'yayasan', 'kepala_asrama', 'kesiswaan',
                                    'tata_usaha', 'kurikulum', 'wali_kelas'])));
SELECT private.create_write_policies('public.bk_program', $$(SELECT has_any_role(ARRAY['admin', 'bk']))$$,
  ARRAY['insert']);
SELECT private.create_write_policies('public.bk_program',
  $$(SELECT has_role('admin')) OR (bk_id = (SELECT auth.uid()) AND (SELECT has_role('bk')))$$, ARRAY['update', 'delete']);

ALTER TABLE public.bk_program_siswa ENABLE ROW LEVEL SECURITY;
CREATE POLICY bk_program_siswa_read ON public.bk_program_siswa FOR SELECT TO authenticated
  USING ((SELECT has_any_role(ARRAY['admin', 'bk', 'kepala_madrasah', 'yayasan', 'kepala_asrama', 'kesiswaan',
                                    'tata_usaha', 'kurikulum', 'wali_kelas'])));
SELECT private.create_write_policies('public.bk_program_siswa', $$(SELECT has_any_role(ARRAY['admin', 'bk']))$$);

ALTER TABLE public.bk_klasikal ENABLE ROW LEVEL SECURITY;
CREATE POLICY bk_klasikal_read ON public.bk_klasikal FOR SELECT TO authenticated
  USING ((SELECT has_any_role(ARRAY['admin', 'bk', 'kepala_madrasah', 'yayasan', 'kepala_asrama', 'kesiswaan',
                                    'tata_usaha', 'kurikulum'])));
SELECT private.create_write_policies('public.bk_klasikal',
  $$(SELECT has_role('admin')) OR (bk_id = (SELECT auth.uid()) AND (SELECT has_role('bk')))$$);

ALTER TABLE public.bk_klasikal_materi ENABLE ROW LEVEL SECURITY;
CREATE POLICY bk_klasikal_materi_read ON public.bk_klasikal_materi FOR SELECT TO authenticated
  USING ((SELECT has_any_role(ARRAY['admin', 'bk', 'kepala_madrasah', 'yayasan', 'kepala_asrama', 'kesiswaan',
                                    'tata_usaha', 'kurikulum'])));
SELECT private.create_write_policies('public.bk_klasikal_materi',
  $$(SELECT has_role('admin')) OR bk_klasikal_owner(klasikal_id) = (SELECT auth.uid())$$);

ALTER TABLE public.bk_klasikal_absensi ENABLE ROW LEVEL SECURITY;
CREATE POLICY bk_klasikal_absensi_read ON public.bk_klasikal_absensi FOR SELECT TO authenticated
  USING ((SELECT has_any_role(ARRAY['admin', 'bk', 'kepala_madrasah', 'yayasan', 'kepala_asrama', 'kesiswaan',
                                    'tata_usaha', 'kurikulum'])));
SELECT private.create_write_policies('public.bk_klasikal_absensi',
  $$(SELECT has_role('admin')) OR bk_materi_owner(materi_id) = (SELECT auth.uid())$$);

-- Teacher attendance: the coordinator's sheet and the monthly grid (coordinator and headmaster)
-- edit and clear rows directly; everything else goes through the procedures.
ALTER TABLE public.teacher_attendance ENABLE ROW LEVEL SECURITY;
CREATE POLICY teacher_attendance_read ON public.teacher_attendance FOR SELECT TO authenticated
  USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.teacher_attendance',
  $$(SELECT has_any_role(ARRAY['admin', 'kurikulum', 'kepala_madrasah']))$$, ARRAY['update', 'delete']);

ALTER TABLE public.teacher_leave_requests ENABLE ROW LEVEL SECURITY;
CREATE POLICY teacher_leave_requests_read ON public.teacher_leave_requests FOR SELECT TO authenticated
  USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.teacher_leave_requests',
  $$(SELECT has_any_role(ARRAY['admin', 'kurikulum']))$$);

-- Notes on teachers are confidential to the headmaster, the coordinator, the counsellors and the
-- administrator; an entry is changed or removed only by its author or the administrator.
ALTER TABLE public.km_guru_journals ENABLE ROW LEVEL SECURITY;
CREATE POLICY km_guru_journals_read ON public.km_guru_journals FOR SELECT TO authenticated
  USING ((SELECT has_any_role(ARRAY['admin', 'kepala_madrasah', 'kurikulum', 'bk'])));
SELECT private.create_write_policies('public.km_guru_journals',
  $$(SELECT has_any_role(ARRAY['admin', 'kepala_madrasah', 'kurikulum', 'bk']))$$, ARRAY['insert']);
SELECT private.create_write_policies('public.km_guru_journals',
  $$(SELECT has_role('admin')) OR kepala_madrasah_id = (SELECT auth.uid())$$, ARRAY['update', 'delete']);

ALTER TABLE public.piket_schedule ENABLE ROW LEVEL SECURITY;
CREATE POLICY piket_schedule_read ON public.piket_schedule FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.piket_schedule', $$(SELECT has_any_role(ARRAY['admin', 'kurikulum']))$$);

ALTER TABLE public.piket_notes ENABLE ROW LEVEL SECURITY;
CREATE POLICY piket_notes_read ON public.piket_notes FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.piket_notes',
  $$user_id = (SELECT auth.uid()) AND (SELECT has_role('piket'))$$, ARRAY['insert']);
SELECT private.create_write_policies('public.piket_notes', $$user_id = (SELECT auth.uid())$$, ARRAY['update', 'delete']);

-- The day's report draft is shared by the duty teachers; the last writer is recorded.
ALTER TABLE public.piket_report_drafts ENABLE ROW LEVEL SECURITY;
CREATE POLICY piket_report_drafts_read ON public.piket_report_drafts FOR SELECT TO authenticated
  USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.piket_report_drafts', $$(SELECT has_role('piket'))$$,
  ARRAY['insert', 'update']);
