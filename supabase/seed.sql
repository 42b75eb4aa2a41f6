-- Demo school for the embedded default: staff accounts for every role, classes 7A–12B with their
-- homeroom teachers and about thirty students each, subjects, lesson periods and a week's
-- timetable, dormitory rooms, three weeks of attendance and a little of everything else.
--
-- The demo accounts' password is taken from the setting wiramani.demo_password, which the loader
-- sets from its environment (for example PGOPTIONS="-c wiramani.demo_password=…"). Dates are
-- relative to the day the seed is loaded (WIB), so the demo always looks current.
DO $seed$
DECLARE
  v_password text := nullif(current_setting('wiramani.demo_password', true), '');
  v_hash text;
  v_today date := (now() AT TIME ZONE 'Asia/Jakarta')::date;
  v_year_start integer;                    -- first calendar year of the current academic year
  v_academic_year text;
  v_semester smallint;
  v_admin uuid;
  v_staff record;
  v_class record;
  v_student record;
  v_room record;
  v_subject record;
  v_uid uuid;
  v_id uuid;
  v_day date;
  v_i integer;
  v_n integer;
  v_gender text;
  v_first text;
  v_last text;
  v_roll numeric;
  v_status text;
  v_period record;
  v_teacher uuid;
  v_subjects uuid[];
  v_teachers uuid[];
  v_layanan uuid;
  v_config uuid;
  v_doa uuid[];
  v_male_first constant text[] := ARRAY['Ahmad', 'Muhammad', 'Rizki', 'Fajar', 'Hafiz', 'Ilham', 'Naufal', 'Rafi',
    'Dimas', 'Arif', 'Yusuf', 'Hasan', 'Zaki', 'Farhan', 'Bayu', 'Gilang', 'Rian', 'Aldi', 'Fikri', 'Daffa', 'Akbar',
    'Ridwan', 'Taufik', 'Wahyu', 'Galih', 'Habib', 'Irfan', 'Luthfi', 'Syahrul', 'Umar'];
  v_female_first constant text[] := ARRAY['Siti', 'Nur', 'Aisyah', 'Fatimah', 'Zahra', 'Putri', 'Annisa', 'Dewi',
    'Nabila', 'Salsabila', 'Aulia', 'Khadijah', 'Rahma', 'Intan', 'Laila', 'Maryam', 'Syifa', 'Zahira', 'Azizah',
    'Hana', 'Wulan', 'Ratna', 'Dinda', 'Nadia', 'Safira', 'Humaira', 'Kayla', 'Mutiara', 'Rania', 'Sakinah'];
  v_male_last constant text[] := ARRAY['Pratama', 'Saputra', 'Hidayat', 'Ramadhan', 'Nugroho', 'Wibowo', 'Setiawan',
    'Kurniawan', 'Santoso', 'Hakim', 'Maulana', 'Firmansyah', 'Permana', 'Siregar', 'Nasution', 'Lubis', 'Harahap',
    'Hasibuan', 'Rangkuti', 'Daulay'];
  v_female_last constant text[] := ARRAY['Lestari', 'Rahmawati', 'Fitriani', 'Handayani', 'Wulandari', 'Anggraini',
    'Utami', 'Safitri', 'Nurhaliza', 'Azzahra', 'Siregar', 'Nasution', 'Lubis', 'Harahap', 'Hasibuan', 'Ramadhani'];
  v_places constant text[] := ARRAY['Medan', 'Padang Sidempuan', 'Bukittinggi', 'Pekanbaru', 'Padang', 'Tebing Tinggi',
    'Binjai', 'Sibolga', 'Pematangsiantar', 'Kisaran'];
  v_months constant text[] := ARRAY['Januari', 'Februari', 'Maret', 'April', 'Mei', 'Juni', 'Juli', 'Agustus',
    'September', 'Oktober', 'November', 'Desember'];
BEGIN
  IF v_password IS NULL THEN
    RAISE EXCEPTION 'seed: the setting wiramani.demo_password is not set (the loader passes the demo password)';
  END IF;
  IF EXISTS (SELECT 1 FROM public.users WHERE email = 'admin@demo.wiramani.id') THEN
    RAISE NOTICE 'seed: the demo school is already loaded';
    RETURN;
  END IF;
  PERFORM setseed(0.2026);
  v_hash := crypt(v_password, gen_salt('bf', 10));
  v_year_start := CASE WHEN extract(month FROM v_today) >= 7 THEN extract(year FROM v_today)::integer
                       ELSE extract(year FROM v_today)::integer - 1 END;
  v_academic_year := v_year_start || '/' || (v_year_start + 1);
  v_semester := CASE WHEN extract(month FROM v_today) >= 7 THEN 1 ELSE 2 END;

  -- ----------------------------------------------------------------------------------------
  -- Staff accounts: one per role, a second homeroom teacher, a user with three roles and the
  -- further homeroom teachers of the remaining classes.
  -- ----------------------------------------------------------------------------------------
  CREATE TEMP TABLE seed_staff (key text PRIMARY KEY, email text, full_name text, roles text[], id uuid)
    ON COMMIT DROP;
  INSERT INTO seed_staff (key, email, full_name, roles) VALUES
    ('admin', 'admin@demo.wiramani.id', 'Rahmat Hidayat', ARRAY['admin']),
    ('wali_kelas', 'walikelas@demo.wiramani.id', 'Siti Aminah', ARRAY['wali_kelas', 'guru_mapel']),
    ('wali_kelas2', 'walikelas2@demo.wiramani.id', 'Bambang Sutrisno', ARRAY['wali_kelas', 'guru_mapel']),
    ('kepala_madrasah', 'kepalamadrasah@demo.wiramani.id', 'H. Abdul Karim Nasution', ARRAY['kepala_madrasah']),
    ('musrif', 'musrif@demo.wiramani.id', 'Ustadz Fauzan Lubis', ARRAY['musrif']),
    ('musrifah', 'musrifah@demo.wiramani.id', 'Ustadzah Halimah Harahap', ARRAY['musrif']),
    ('guru_mapel', 'gurumapel@demo.wiramani.id', 'Dedi Kurniawan', ARRAY['guru_mapel']),
    ('kurikulum', 'kurikulum@demo.wiramani.id', 'Nurhayati Siregar', ARRAY['kurikulum', 'guru_mapel']),
    ('piket', 'piket@demo.wiramani.id', 'Agus Salim', ARRAY['piket', 'guru_mapel']),
    ('bk', 'bk@demo.wiramani.id', 'Rina Marlina', ARRAY['bk']),
    ('yayasan', 'yayasan@demo.wiramani.id', 'H. Syamsul Bahri', ARRAY['yayasan']),
    ('kepala_asrama', 'kepalaasrama@demo.wiramani.id', 'Ustadz Mahmud Daulay', ARRAY['kepala_asrama']),
    ('kesiswaan', 'kesiswaan@demo.wiramani.id', 'Irwan Setiawan', ARRAY['kesiswaan']),
    ('tata_usaha', 'tatausaha@demo.wiramani.id', 'Dewi Sartika', ARRAY['tata_usaha']),
    ('bendahara', 'bendahara@demo.wiramani.id', 'Sri Wahyuni', ARRAY['bendahara']),
    ('multi', 'multiperan@demo.wiramani.id', 'Yusuf Hasibuan', ARRAY['guru_mapel', 'wali_kelas', 'piket']),
    ('wk_8b', 'guru.hendra@demo.wiramani.id', 'Hendra Gunawan', ARRAY['wali_kelas', 'guru_mapel']),
    ('wk_9a', 'guru.lina@demo.wiramani.id', 'Lina Marpaung', ARRAY['wali_kelas', 'guru_mapel']),
    ('wk_9b', 'guru.rudi@demo.wiramani.id', 'Rudi Hartono', ARRAY['wali_kelas', 'guru_mapel']),
    ('wk_10a', 'guru.yanti@demo.wiramani.id', 'Yanti Pohan', ARRAY['wali_kelas', 'guru_mapel']),
    ('wk_10b', 'guru.samsul@demo.wiramani.id', 'Samsul Arifin', ARRAY['wali_kelas', 'guru_mapel']),
    ('wk_11a', 'guru.ratna@demo.wiramani.id', 'Ratna Sari', ARRAY['wali_kelas', 'guru_mapel']),
    ('wk_11b', 'guru.fadli@demo.wiramani.id', 'Fadli Rangkuti', ARRAY['wali_kelas', 'guru_mapel']),
    ('wk_12a', 'guru.maya@demo.wiramani.id', 'Maya Anggraini', ARRAY['wali_kelas', 'guru_mapel']),
    ('wk_12b', 'guru.taufik@demo.wiramani.id', 'Taufik Ismail', ARRAY['wali_kelas', 'guru_mapel']);
  FOR v_staff IN SELECT * FROM seed_staff LOOP
    v_uid := gen_random_uuid();
    PERFORM private.auth_create_account(v_uid, v_staff.email, v_hash);
    INSERT INTO public.users (id, email, full_name, role, phone)
    VALUES (v_uid, v_staff.email, v_staff.full_name, v_staff.roles[1],
            '08' || (1200000000 + floor(random() * 800000000))::bigint);
    INSERT INTO public.user_roles (user_id, role) SELECT v_uid, r FROM unnest(v_staff.roles) AS r;
    UPDATE seed_staff SET id = v_uid WHERE key = v_staff.key;
  END LOOP;
  SELECT id INTO v_admin FROM seed_staff WHERE key = 'admin';

  -- ----------------------------------------------------------------------------------------
  -- School profile and settings
  -- ----------------------------------------------------------------------------------------
  INSERT INTO public.institution_profiles (name, address, headmaster_name, headmaster_nip, yayasan_name, short_name,
                                           address_arabic)
  VALUES ('Madrasah Aliyah Swasta Lestara Wiramani', 'Jl. Pesantren No. 17, Marunggi, Sumatera Utara',
          'H. Abdul Karim Nasution, M.Pd.I', '197305121999031002', 'Yayasan Pendidikan Islam Lestara Wiramani',
          'MAS Lestara Wiramani', 'شارع المعهد ١٧، مارونجي، سومطرة الشمالية'),
         ('Madrasah Tsanawiyah Swasta Lestara Wiramani', 'Jl. Pesantren No. 17, Marunggi, Sumatera Utara',
          'H. Abdul Karim Nasution, M.Pd.I', '197305121999031002', 'Yayasan Pendidikan Islam Lestara Wiramani',
          'MTsS Lestara Wiramani', NULL);
  INSERT INTO public.app_config (key, value) VALUES
    ('institution_name', 'Madrasah Lestara Wiramani'),
    ('logo_url', ''),
    ('kemenag_logo_url', '');
  INSERT INTO public.app_versions (version_code, version_name, changelog, apk_url, is_critical, released_at)
  VALUES (26, '24.03.15', E'Uji coba terbatas\nAbsensi siswa dan perizinan', 'files/wiramani-24.03.15.apk', false,
          now() - interval '60 days'),
         (27, '24.04.27', 'Rilis awal', NULL, false, now() - interval '30 days');

  -- ----------------------------------------------------------------------------------------
  -- Classes, subjects, lesson periods
  -- ----------------------------------------------------------------------------------------
  INSERT INTO public.classes (name, code, grade, wali_kelas_id)
  SELECT c.name, c.code, c.grade, s.id
    FROM (VALUES ('7A', 'VII-A', 7, 'wali_kelas'), ('7B', 'VII-B', 7, 'wali_kelas2'), ('8A', 'VIII-A', 8, 'multi'),
                 ('8B', 'VIII-B', 8, 'wk_8b'), ('9A', 'IX-A', 9, 'wk_9a'), ('9B', 'IX-B', 9, 'wk_9b'),
                 ('10A', 'X-A', 10, 'wk_10a'), ('10B', 'X-B', 10, 'wk_10b'), ('11A', 'XI-A', 11, 'wk_11a'),
                 ('11B', 'XI-B', 11, 'wk_11b'), ('12A', 'XII-A', 12, 'wk_12a'), ('12B', 'XII-B', 12, 'wk_12b'))
         AS c(name, code, grade, staff)
    JOIN seed_staff s ON s.key = c.staff;

  INSERT INTO public.subjects (name, code, color) VALUES
    ('Al-Qur''an Hadis', 'QH', '#2E7D32'), ('Akidah Akhlak', 'AA', '#1565C0'), ('Fikih', 'FIK', '#6A1B9A'),
    ('Sejarah Kebudayaan Islam', 'SKI', '#8D6E63'), ('Bahasa Arab', 'BAR', '#00838F'),
    ('Bahasa Indonesia', 'BIN', '#C62828'), ('Bahasa Inggris', 'BIG', '#EF6C00'), ('Matematika', 'MTK', '#283593'),
    ('Ilmu Pengetahuan Alam', 'IPA', '#558B2F'), ('Ilmu Pengetahuan Sosial', 'IPS', '#AD1457'),
    ('Pendidikan Pancasila', 'PP', '#4E342E'), ('Tahfidz', 'THF', '#00695C');

  -- One bell for the whole school, stored under "Default" (what the timetable editor shows before a
  -- level is chosen) and under each level.
  INSERT INTO public.period_settings (level_name, start_time, end_time, sort_order, is_break)
  SELECT l.level_name, p.start_time::time, p.end_time::time, p.sort_order, p.is_break
    FROM (VALUES ('Default'), ('MTs'), ('MA')) AS l(level_name)
   CROSS JOIN (VALUES ('07:30', '08:10', 0, false), ('08:10', '08:50', 1, false), ('08:50', '09:30', 2, false),
                      ('09:30', '09:50', 3, true), ('09:50', '10:30', 4, false), ('10:30', '11:10', 5, false),
                      ('11:10', '11:50', 6, false), ('11:50', '12:30', 7, true), ('12:30', '13:10', 8, false),
                      ('13:10', '13:50', 9, false)) AS p(start_time, end_time, sort_order, is_break);

  -- A week's timetable (Monday to Saturday, eight lessons a day), taught by the teaching staff.
  SELECT array_agg(id ORDER BY name) INTO v_subjects FROM public.subjects;
  SELECT array_agg(s.id ORDER BY s.key) INTO v_teachers FROM seed_staff s WHERE 'guru_mapel' = ANY (s.roles);
  -- At any one time every class has a different teacher.
  v_n := 0;
  FOR v_class IN SELECT * FROM public.classes ORDER BY grade, name LOOP
    v_n := v_n + 1;
    FOR v_i IN 1..6 LOOP
      FOR v_period IN
        SELECT start_time, end_time, row_number() OVER (ORDER BY sort_order) AS lesson
          FROM public.period_settings
         WHERE level_name = CASE WHEN v_class.grade <= 9 THEN 'MTs' ELSE 'MA' END AND NOT is_break
      LOOP
        v_id := v_subjects[1 + (v_n * 5 + v_i * 3 + v_period.lesson::integer) % array_length(v_subjects, 1)];
        v_teacher := v_teachers[1 + (v_n + v_i + v_period.lesson::integer) % array_length(v_teachers, 1)];
        INSERT INTO public.schedules (class_id, subject_id, teacher_id, day, start_time, end_time)
        VALUES (v_class.id, v_id, v_teacher, v_i, v_period.start_time, v_period.end_time);
      END LOOP;
    END LOOP;
    -- Friday starts with the morning assembly.
    UPDATE public.schedules SET subject_id = NULL, teacher_id = NULL, activity = 'Upacara / Kultum'
     WHERE class_id = v_class.id AND day = 5 AND start_time = '07:30';
  END LOOP;
  INSERT INTO public.teacher_assignments (user_id, class_id, subject_id)
  SELECT DISTINCT teacher_id, class_id, subject_id FROM public.schedules WHERE teacher_id IS NOT NULL
  ON CONFLICT DO NOTHING;

  -- ----------------------------------------------------------------------------------------
  -- Students: about thirty per class, both genders, some from low-income families.
  -- ----------------------------------------------------------------------------------------
  v_n := 0;
  FOR v_class IN SELECT * FROM public.classes ORDER BY grade, name LOOP
    FOR v_i IN 1..(28 + (v_class.grade % 3)) LOOP
      v_n := v_n + 1;
      v_gender := CASE WHEN random() < 0.5 THEN 'L' ELSE 'P' END;
      IF v_gender = 'L' THEN
        v_first := v_male_first[1 + floor(random() * array_length(v_male_first, 1))::integer];
        v_last := v_male_last[1 + floor(random() * array_length(v_male_last, 1))::integer];
      ELSE
        v_first := v_female_first[1 + floor(random() * array_length(v_female_first, 1))::integer];
        v_last := v_female_last[1 + floor(random() * array_length(v_female_last, 1))::integer];
      END IF;
      INSERT INTO public.students (nis, nisn, full_name, gender, tempat_tanggal_lahir, class_id, parent_contact,
                                   address, economic_status, economic_note, quran_level)
      VALUES (
        (v_year_start - (v_class.grade - 7) % 3) || lpad(v_n::text, 4, '0'),
        lpad((10000000 + v_n * 37)::text, 10, '00'),
        v_first || ' ' || v_last,
        v_gender,
        v_places[1 + floor(random() * array_length(v_places, 1))::integer] || ', '
          || (1 + floor(random() * 28))::integer || ' ' || v_months[1 + floor(random() * 12)::integer] || ' '
          || (v_year_start - v_class.grade - 6 + floor(random() * 2))::integer,
        v_class.id,
        '08' || (1100000000 + floor(random() * 800000000))::bigint,
        'Dusun ' || (1 + floor(random() * 9))::integer || ', Kec. Marunggi',
        CASE WHEN v_n % 8 = 3 THEN 'kurang_mampu' ELSE 'mampu' END,
        CASE WHEN v_n % 8 = 3 THEN 'Orang tua buruh tani, penghasilan tidak tetap' END,
        CASE floor(random() * 5)::integer WHEN 0 THEN 'iqro' WHEN 1 THEN 'juz_amma'
             WHEN 2 THEN 'juz_' || (1 + floor(random() * 5))::integer ELSE NULL END);
    END LOOP;
  END LOOP;

  -- ----------------------------------------------------------------------------------------
  -- Dormitory rooms: boys' rooms with the musrif, girls' rooms with the musrifah.
  -- ----------------------------------------------------------------------------------------
  INSERT INTO public.rooms (name, code, gender, capacity) VALUES
    ('Kamar Abu Bakar', 'PA-01', 'L', 24), ('Kamar Umar bin Khattab', 'PA-02', 'L', 24),
    ('Kamar Aisyah', 'PI-01', 'P', 24), ('Kamar Khadijah', 'PI-02', 'P', 24);
  INSERT INTO public.musrif_room_assignments (user_id, room_id)
  SELECT s.id, r.id FROM public.rooms r
    JOIN seed_staff s ON s.key = CASE r.gender WHEN 'L' THEN 'musrif' ELSE 'musrifah' END;
  -- The boarding students: about half of grades 7 to 9, twenty per room.
  FOR v_room IN SELECT * FROM public.rooms ORDER BY code LOOP
    INSERT INTO public.student_rooms (student_id, room_id, assigned_by)
    SELECT s.id, v_room.id, v_admin
      FROM public.students s JOIN public.classes c ON c.id = s.class_id
     WHERE s.gender = v_room.gender AND c.grade <= 9
       AND NOT EXISTS (SELECT 1 FROM public.student_rooms x WHERE x.student_id = s.id)
     ORDER BY s.nis
     LIMIT 20;
  END LOOP;

  -- ----------------------------------------------------------------------------------------
  -- Attendance of the last three weeks (Monday to Saturday), written by the homeroom teachers.
  -- Every student draws his own status each day.
  -- ----------------------------------------------------------------------------------------
  FOR v_day IN SELECT d::date FROM generate_series(v_today - 20, v_today, interval '1 day') AS d
                WHERE extract(isodow FROM d) <= 6 LOOP
    INSERT INTO public.attendance (student_id, class_id, date, status, notes, is_manual, ht_jams, updated_by)
    SELECT r.id, r.class_id, v_day, x.status,
           CASE x.status WHEN 'hadir_tidak_lengkap' THEN 'Tidak lengkap: tidak hadir Jam 5, 6' END,
           true, CASE x.status WHEN 'hadir_tidak_lengkap' THEN ARRAY[5, 6] END, r.wali_kelas_id
      FROM (SELECT s.id, s.class_id, c.wali_kelas_id, random() AS roll
              FROM public.students s JOIN public.classes c ON c.id = s.class_id) AS r
      CROSS JOIN LATERAL (SELECT CASE WHEN r.roll < 0.90 THEN 'hadir' WHEN r.roll < 0.94 THEN 'sakit'
                                      WHEN r.roll < 0.97 THEN 'izin' WHEN r.roll < 0.985 THEN 'absen'
                                      ELSE 'hadir_tidak_lengkap' END AS status) AS x;
  END LOOP;

  -- The first homeroom class (7A) has boarders too: three boys and three girls in the first rooms.
  FOR v_room IN SELECT * FROM public.rooms WHERE code IN ('PA-01', 'PI-01') LOOP
    INSERT INTO public.student_rooms (student_id, room_id, assigned_by)
    SELECT s.id, v_room.id, v_admin
      FROM public.students s JOIN public.classes c ON c.id = s.class_id
     WHERE c.name = '7A' AND s.gender = v_room.gender
       AND NOT EXISTS (SELECT 1 FROM public.student_rooms x WHERE x.student_id = s.id)
     ORDER BY s.nis
     LIMIT 3;
  END LOOP;
  -- One 7A boarder went home sick two days ago, due back yesterday, and is still away. Like every
  -- recorded permission, its days are written from the departure to today: "pulang_sakit" up to
  -- the expected return's day, "absen" after it.
  SELECT s.id, s.class_id, c.wali_kelas_id AS homeroom INTO v_student
    FROM public.students s JOIN public.classes c ON c.id = s.class_id
    JOIN public.student_rooms sr ON sr.student_id = s.id
   WHERE c.name = '7A' AND s.nis NOT LIKE '%3'
   ORDER BY s.nis LIMIT 1;
  INSERT INTO public.permission_requests (student_id, reason, description, departure_time, expected_return_time,
                                          status, created_by, companion_type, companion_detail, companion_name)
  VALUES (v_student.id, 'sakit', 'Demam, dijemput orang tua', (v_today - 2 + time '10:00') AT TIME ZONE 'Asia/Jakarta',
          (v_today - 1 + time '17:00') AT TIME ZONE 'Asia/Jakarta', 'menunggu', v_student.homeroom, 'orang_tua', 'ibu',
          'Ibu Nur');
  FOR v_day IN SELECT d::date FROM generate_series(v_today - 2, v_today, interval '1 day') AS d LOOP
    INSERT INTO public.attendance AS a (student_id, class_id, date, status, notes, is_manual, updated_by)
    VALUES (v_student.id, v_student.class_id, v_day,
            private.permission_day_status(v_day, v_today - 1, 'sakit'), NULL, true, v_student.homeroom)
    ON CONFLICT (student_id, date) DO UPDATE
      SET status = EXCLUDED.status, notes = NULL, ht_jams = NULL, is_manual = true, updated_by = EXCLUDED.updated_by;
  END LOOP;

  -- One 7A student's row of today came from the subject teachers' per-period attendance (missed
  -- the third lesson): the sheet shows it locked for the subject teacher.
  UPDATE public.attendance a SET status = 'hadir_tidak_lengkap', ht_jams = ARRAY[3], is_manual = false,
                                 from_period = true, updated_by = NULL
    FROM public.students s JOIN public.classes c ON c.id = s.class_id
   WHERE a.student_id = s.id AND a.date = v_today AND c.name = '7A'
     AND s.id = (SELECT s2.id FROM public.students s2 JOIN public.classes c2 ON c2.id = s2.class_id
                  WHERE c2.name = '7A' AND s2.nis LIKE '%5'
                    AND NOT EXISTS (SELECT 1 FROM public.permission_requests p WHERE p.student_id = s2.id)
                  ORDER BY s2.nis LIMIT 1);
  -- Partly present rows name the lessons they missed as the sheet writes them: "Jam <start>
  -- (<subject>, <teacher>)" of the day's lessons numbered by start time.
  UPDATE public.attendance a SET notes = 'Tidak lengkap: tidak hadir ' || x.labels
    FROM (SELECT a2.id, string_agg(l.label, ', ' ORDER BY l.k) AS labels
            FROM public.attendance a2
            CROSS JOIN LATERAL (
              SELECT n.k, 'Jam ' || to_char(n.start_time, 'HH24:MI') || ' (' || coalesce(j.name, '-') || ', '
                       || coalesce(u.full_name, '-') || ')' AS label
                FROM (SELECT sc.*, row_number() OVER (ORDER BY sc.start_time) AS k FROM public.schedules sc
                       WHERE sc.class_id = a2.class_id AND sc.day = extract(isodow FROM a2.date)) AS n
                LEFT JOIN public.subjects j ON j.id = n.subject_id
                LEFT JOIN public.users u ON u.id = n.teacher_id
               WHERE n.k = ANY (a2.ht_jams)) AS l
           WHERE a2.status = 'hadir_tidak_lengkap' AND a2.ht_jams IS NOT NULL
           GROUP BY a2.id) AS x
   WHERE a.id = x.id;

  -- Teacher attendance of the last week, kept by the duty teacher.
  INSERT INTO public.teacher_attendance (teacher_id, date, status, notes, created_by, updated_by)
  SELECT u.id, d::date,
         CASE WHEN random() < 0.92 THEN 'hadir' WHEN random() < 0.5 THEN 'sakit' ELSE 'izin' END, NULL,
         s.id, s.id
    FROM public.users u
    CROSS JOIN generate_series(v_today - 6, v_today - 1, interval '1 day') AS d
    JOIN seed_staff s ON s.key = 'piket'
   WHERE u.role <> 'yayasan' AND extract(isodow FROM d) <= 6;
  -- Today's teacher attendance as the curriculum coordinator's morning sheet leaves it: most staff
  -- present, a few sick or excused, one who missed a class.
  INSERT INTO public.teacher_attendance (teacher_id, date, status, notes, created_by, updated_by)
  SELECT t.id, v_today,
         CASE t.k % 9 WHEN 3 THEN 'sakit' WHEN 6 THEN 'izin' WHEN 8 THEN 'hadir_tidak_lengkap' ELSE 'hadir' END,
         CASE WHEN t.k % 9 = 8 THEN 'Kelas: 7A' END, s.id, s.id
    FROM (SELECT u.id, row_number() OVER (ORDER BY u.full_name, u.id) AS k
            FROM public.users u WHERE u.role <> 'yayasan') AS t
    JOIN seed_staff s ON s.key = 'kurikulum';

  -- Duty roster: the duty teacher every school day, the three-role teacher on Tuesday and Thursday.
  INSERT INTO public.piket_schedule (user_id, day)
  SELECT s.id, d FROM seed_staff s CROSS JOIN generate_series(1, 7) AS d WHERE s.key = 'piket'
  UNION ALL
  SELECT s.id, d FROM seed_staff s CROSS JOIN (VALUES (2), (4)) AS v(d) WHERE s.key = 'multi';
  INSERT INTO public.piket_notes (user_id, note_date, note)
  SELECT s.id, v_today - 1, 'Kegiatan belajar berjalan lancar; dua kelas menunggu guru pengganti jam ke-3.'
    FROM seed_staff s WHERE s.key = 'piket';

  -- A teacher's approved leave next week.
  INSERT INTO public.teacher_leave_requests (teacher_id, reason, description, start_date, end_date, status,
                                             reviewed_by, reviewed_at, created_by)
  SELECT w.id, 'acara_keluarga', 'Pernikahan saudara', v_today + 7, v_today + 8, 'disetujui', k.id, now(), k.id
    FROM seed_staff w, seed_staff k WHERE w.key = 'wk_9a' AND k.key = 'kurikulum';

  -- ----------------------------------------------------------------------------------------
  -- Leave permissions: returned trips and one student still away.
  -- ----------------------------------------------------------------------------------------
  FOR v_student IN
    SELECT s.id, s.class_id, c.wali_kelas_id, row_number() OVER (ORDER BY s.nis) AS k
      FROM public.students s JOIN public.classes c ON c.id = s.class_id
     WHERE c.name IN ('7A', '8A', '10A') AND s.nis LIKE '%3'
  LOOP
    v_day := v_today - (3 + v_student.k * 2)::integer;
    INSERT INTO public.permission_requests (student_id, reason, description, departure_time, expected_return_time,
                                            actual_return_time, status, late_minutes, late_notes, created_by,
                                            companion_type, companion_detail, companion_name)
    VALUES (v_student.id, (ARRAY['sakit', 'pangkas', 'acara_keluarga', 'keperluan'])[1 + v_student.k % 4],
            'Izin pulang ke rumah', (v_day + time '13:00') AT TIME ZONE 'Asia/Jakarta',
            (v_day + 1 + time '17:00') AT TIME ZONE 'Asia/Jakarta',
            CASE WHEN v_student.k = 1 THEN NULL
                 ELSE (v_day + 1 + CASE WHEN v_student.k % 3 = 2 THEN time '18:00' ELSE time '16:30' END) AT TIME ZONE 'Asia/Jakarta' END,
            CASE WHEN v_student.k = 1 THEN 'menunggu' WHEN v_student.k % 3 = 2 THEN 'terlambat' ELSE 'tepat_waktu' END,
            CASE WHEN v_student.k % 3 = 2 THEN 60 END,
            CASE WHEN v_student.k % 3 = 2 THEN 'Kendaraan terlambat' END,
            v_student.wali_kelas_id, 'orang_tua', 'ayah', 'Bapak ' || v_male_first[1 + v_student.k::integer % 30]);
  END LOOP;

  -- ----------------------------------------------------------------------------------------
  -- Quran: readings, memorised ranges, whole-juz marks and prayers learnt.
  -- ----------------------------------------------------------------------------------------
  FOR v_student IN
    SELECT s.id, s.class_id, sr.room_id, m.user_id AS musrif, row_number() OVER (ORDER BY s.nis) AS k
      FROM public.student_rooms sr JOIN public.students s ON s.id = sr.student_id
      JOIN public.musrif_room_assignments m ON m.room_id = sr.room_id
  LOOP
    INSERT INTO public.quran_readings (student_id, juz, surah, from_ayat, to_ayat, date, created_by)
    SELECT v_student.id, 30, (ARRAY['An-Naba''', 'An-Nazi''at', 'Abasa', 'At-Takwir'])[1 + (v_student.k + g)::integer % 4],
           1, 10 + (g % 20), v_today - g, v_student.musrif
      FROM generate_series(0, 4) AS g;
    INSERT INTO public.memorizations (student_id, juz, surah, from_ayat, to_ayat, date, created_by)
    VALUES (v_student.id, 30, 'An-Naba''', 1, 40, v_today - 10, v_student.musrif),
           (v_student.id, 30, 'An-Nazi''at', 1, 20 + (v_student.k % 26)::integer, v_today - 3, v_student.musrif);
    IF v_student.k % 5 = 0 THEN
      INSERT INTO public.tahfidz (student_id, juz, marked_by) VALUES (v_student.id, 30, v_student.musrif);
    END IF;
  END LOOP;
  INSERT INTO public.doa_items (name, category, description, created_by) VALUES
    ('Doa sesudah sholat', 'doa_selesai_sholat', 'Doa yang dibaca setelah sholat fardhu', v_admin),
    ('Dzikir pagi dan petang', 'dzikir', NULL, v_admin),
    ('Surah Yasin', 'yasin', NULL, v_admin),
    ('Doa sebelum belajar', 'lainnya', NULL, v_admin);
  SELECT array_agg(id ORDER BY name) INTO v_doa FROM public.doa_items;
  INSERT INTO public.doa_memorizations (student_id, doa_item_id, status, created_by)
  SELECT sr.student_id, v_doa[1 + ((hashtext(sr.student_id::text) & 2147483647) % 4)],
         (ARRAY['belum', 'sedang', 'lengkap'])[1 + ((hashtext(sr.student_id::text || 'x') & 2147483647) % 3)], m.user_id
    FROM public.student_rooms sr JOIN public.musrif_room_assignments m ON m.room_id = sr.room_id;

  -- Prayer attendance of the last three days in the boarding house.
  INSERT INTO public.prayer_attendance (student_id, prayer_type, date, status, created_by, updated_by)
  SELECT sr.student_id, p.prayer_type, d::date,
         CASE WHEN random() < 0.93 THEN 'hadir' WHEN random() < 0.6 THEN 'sakit' ELSE 'absen' END, m.user_id, m.user_id
    FROM public.student_rooms sr
    JOIN public.musrif_room_assignments m ON m.room_id = sr.room_id
    CROSS JOIN (VALUES ('Subuh'), ('Dzuhur'), ('Ashar'), ('Maghrib'), ('Isya')) AS p(prayer_type)
    CROSS JOIN generate_series(v_today - 3, v_today - 1, interval '1 day') AS d;

  -- ----------------------------------------------------------------------------------------
  -- Achievements and misconduct, a counselling record and a suspension.
  -- ----------------------------------------------------------------------------------------
  INSERT INTO public.student_records (student_id, type, title, description, date, created_by)
  SELECT s.id, CASE WHEN k % 2 = 0 THEN 'prestasi' ELSE 'pelanggaran' END,
         CASE WHEN k % 2 = 0 THEN 'Juara ' || (1 + k % 3) || ' Musabaqah Tilawatil Qur''an' ELSE 'Terlambat masuk kelas' END,
         CASE WHEN k % 2 = 0 THEN 'Tingkat kabupaten' END, v_today - (k * 3)::integer, c.wali_kelas_id
    FROM (SELECT s.*, row_number() OVER (ORDER BY s.nis) AS k FROM public.students s WHERE s.nis LIKE '%7') AS s
    JOIN public.classes c ON c.id = s.class_id
   WHERE k <= 12;

  SELECT s.id INTO v_uid FROM seed_staff s WHERE s.key = 'bk';
  INSERT INTO public.bk_layanan (bk_id, jenis_layanan, bentuk, judul, jenis_kasus, jenis_peringatan, catatan,
                                 pendahuluan, inti, analisis_kesimpulan, evaluasi, pihak_terlibat, pihak_orang, tahap,
                                 waktu_tahap1, waktu_tahap2)
  VALUES (v_uid, 'perorangan', 'individu', 'Sering terlambat dan tidak fokus di kelas', 'Kedisiplinan', 'peringatan',
          'Siswa kooperatif', 'Laporan wali kelas tentang keterlambatan berulang',
          'Konseling individu tentang manajemen waktu', 'Kurang tidur karena bermain gawai',
          'Dipantau dua minggu', ARRAY['wali_kelas'], '[]'::jsonb, 2, now() - interval '10 days',
          now() - interval '3 days')
  RETURNING id INTO v_layanan;
  INSERT INTO public.bk_layanan_siswa (layanan_id, student_id)
  SELECT v_layanan, s.id FROM public.students s JOIN public.classes c ON c.id = s.class_id
   WHERE c.name = '8A' ORDER BY s.nis LIMIT 1;

  INSERT INTO public.bk_skorsing (student_id, class_id, bk_id, tanggal_mulai, tanggal_selesai, alasan, status,
                                  disetujui_oleh, disetujui_pada)
  SELECT s.id, s.class_id, v_uid, v_today - 1, v_today + 2, 'Berkelahi dengan teman sekamar', 'aktif', k.id,
         now() - interval '1 day'
    FROM public.students s JOIN public.classes c ON c.id = s.class_id, seed_staff k
   WHERE c.name = '9B' AND k.key = 'kesiswaan'
   ORDER BY s.nis LIMIT 1;

  INSERT INTO public.bk_program (bk_id, class_id, kategori)
  SELECT v_uid, c.id, 'studi' FROM public.classes c WHERE c.name = '12A';

  -- ----------------------------------------------------------------------------------------
  -- Class cash books (the fees and the treasurer's ledger follow in their own block).
  -- ----------------------------------------------------------------------------------------
  INSERT INTO public.class_cash (class_id, date, type, amount, description, created_by)
  SELECT c.id, v_today - 14, 'pemasukan', 300000, 'Iuran kas bulan ini', c.wali_kelas_id
    FROM public.classes c WHERE c.name IN ('7A', '7B')
  UNION ALL
  SELECT c.id, v_today - 4, 'pengeluaran', 85000, 'Beli spidol dan penghapus', c.wali_kelas_id
    FROM public.classes c WHERE c.name = '7A';

  -- ----------------------------------------------------------------------------------------
  -- Grades and a grade contract of one class and subject; a ranking configuration.
  -- ----------------------------------------------------------------------------------------
  SELECT s.* INTO v_subject FROM public.schedules s JOIN public.classes c ON c.id = s.class_id
   WHERE c.name = '7A' AND s.subject_id IS NOT NULL ORDER BY s.day, s.start_time LIMIT 1;
  INSERT INTO public.grade_contracts (class_id, subject_id, semester, academic_year, weight_harian, weight_uts,
                                      weight_uas, weight_akhir, status)
  VALUES (v_subject.class_id, v_subject.subject_id, v_semester, v_academic_year, 40, 20, 20, 20, 'draft');
  INSERT INTO public.grades (student_id, subject_id, class_id, teacher_id, type, label, score, semester, academic_year,
                             date)
  SELECT s.id, v_subject.subject_id, v_subject.class_id, v_subject.teacher_id, 'harian', 'H' || h,
         round((65 + random() * 35)::numeric, 0), v_semester, v_academic_year, v_today - (10 - h * 3)
    FROM public.students s CROSS JOIN generate_series(1, 3) AS h
   WHERE s.class_id = v_subject.class_id;
  INSERT INTO public.ranking_configs (class_id, semester, academic_year)
  VALUES (v_subject.class_id, v_semester, v_academic_year) RETURNING id INTO v_config;
  INSERT INTO public.ranking_categories (config_id, name, weight, sort_order)
  VALUES (v_config, 'Nilai Akademik', 60, 0), (v_config, 'Akhlak', 25, 1), (v_config, 'Hafalan', 15, 2);

  -- ----------------------------------------------------------------------------------------
  -- Inventory, textbooks, links
  -- ----------------------------------------------------------------------------------------
  INSERT INTO public.class_assets (class_id, asset_name, kategori, qty_baik, qty_rusak_ringan, qty_rusak_berat,
                                   qty_hilang, notes)
  SELECT c.id, a.name, 'Lainnya', a.baik, a.ringan, 0, 0, ''
    FROM public.classes c
   CROSS JOIN (VALUES ('Meja siswa', 30, 2), ('Kursi siswa', 30, 1), ('Papan tulis', 1, 0)) AS a(name, baik, ringan);
  INSERT INTO public.office_assets (asset_name, kategori, qty_baik, qty_rusak_ringan, notes, updated_by)
  VALUES ('Komputer kantor', 'Elektronik', 4, 1, '', v_admin), ('Proyektor', 'Elektronik', 2, 0, '', v_admin);
  INSERT INTO public.books (name, subject, type, abbreviation, created_by) VALUES
    ('Fikih Kelas VII', 'Fikih', 'wajib', 'FIK7', v_admin),
    ('Bahasa Arab Kelas VII', 'Bahasa Arab', 'wajib', 'BAR7', v_admin),
    ('Kamus Arab-Indonesia', NULL, 'tambahan', '', v_admin);
  INSERT INTO public.book_class_assignments (book_id, class_id)
  SELECT b.id, c.id FROM public.books b, public.classes c WHERE b.abbreviation IN ('FIK7', 'BAR7') AND c.grade = 7;
  INSERT INTO public.link_modules (name, created_by) VALUES ('Aplikasi Kemenag', v_admin) RETURNING id INTO v_id;
  INSERT INTO public.links (module_id, title, url, access_type, created_by) VALUES
    (v_id, 'EMIS', 'https://emis.kemenag.go.id', 'all', v_admin),
    (v_id, 'Rapor Digital Madrasah', 'https://rdm.kemenag.go.id', 'all', v_admin);
  -- Links for some roles and for the homeroom teachers of some classes: the drawer shows each
  -- only to the staff its access settings admit.
  INSERT INTO public.link_modules (name, created_by) VALUES ('Akademik Madrasah', v_admin) RETURNING id INTO v_id;
  INSERT INTO public.links (module_id, title, url, access_type, access_roles, access_class_ids, created_by,
                            created_at) VALUES
    (v_id, 'Kalender Pendidikan', 'madrasah.kemenag.go.id/kalender', 'all', '{}', '{}', v_admin, now() - interval '3 day'),
    (v_id, 'Bank Soal Guru', 'https://banksoal.kemenag.go.id', 'role', '{guru_mapel,kurikulum}', '{}', v_admin,
     now() - interval '2 day'),
    (v_id, 'Grup Orang Tua Kelas VII', 'https://chat.whatsapp.com/', 'wali_kelas_class', '{}',
     ARRAY(SELECT id FROM public.classes WHERE grade = 7 ORDER BY name), v_admin, now() - interval '1 day');
  INSERT INTO public.link_modules (name, created_by) VALUES ('Keuangan', v_admin) RETURNING id INTO v_id;
  INSERT INTO public.links (module_id, title, url, access_type, access_roles, created_by) VALUES
    (v_id, 'Portal Bank Syariah', 'https://www.bankbsi.co.id', 'role', '{bendahara,yayasan,admin}', v_admin);

  -- ----------------------------------------------------------------------------------------
  -- Class transfers of the last weeks, written as the transfer procedure writes them: the
  -- student's class, the attendance kept under the class left, and one history row per move.
  -- Two moves can still be undone; one was undone already.
  -- ----------------------------------------------------------------------------------------
  CREATE TEMP TABLE seed_transfer (student_id uuid, from_class uuid, to_class uuid, by_key text, reason text,
                                   days_ago integer, undone_days_ago integer) ON COMMIT DROP;
  -- Three students of 8A evened out into 8B.
  INSERT INTO seed_transfer
  SELECT s.id, s.class_id, (SELECT id FROM public.classes WHERE name = '8B'), 'admin',
         'Pemerataan jumlah siswa per rombel', 14, NULL
    FROM public.students s JOIN public.classes c ON c.id = s.class_id WHERE c.name = '8A' ORDER BY s.nis LIMIT 3;
  -- Two students of 11B to 11A for their chosen programme.
  INSERT INTO seed_transfer
  SELECT s.id, s.class_id, (SELECT id FROM public.classes WHERE name = '11A'), 'admin', 'Penyesuaian peminatan', 3,
         NULL
    FROM public.students s JOIN public.classes c ON c.id = s.class_id WHERE c.name = '11B' ORDER BY s.nis DESC LIMIT 2;
  -- A move from 7A to 7B at the parents' request, taken back the next day.
  INSERT INTO seed_transfer
  SELECT s.id, s.class_id, (SELECT id FROM public.classes WHERE name = '7B'), 'tata_usaha', 'Permintaan orang tua',
         10, 9
    FROM public.students s JOIN public.classes c ON c.id = s.class_id WHERE c.name = '7A' ORDER BY s.nis LIMIT 1;
  FOR v_student IN SELECT * FROM seed_transfer LOOP
    SELECT id INTO v_uid FROM seed_staff WHERE key = v_student.by_key;
    UPDATE public.students SET class_id = v_student.to_class WHERE id = v_student.student_id;
    UPDATE public.attendance SET class_id = v_student.to_class
     WHERE student_id = v_student.student_id AND class_id = v_student.from_class;
    INSERT INTO public.student_transfers (student_id, from_class_id, to_class_id, transferred_by, reason, created_at)
    VALUES (v_student.student_id, v_student.from_class, v_student.to_class, v_uid, v_student.reason,
            now() - make_interval(days => v_student.days_ago));
    IF v_student.undone_days_ago IS NOT NULL THEN
      UPDATE public.students SET class_id = v_student.from_class WHERE id = v_student.student_id;
      UPDATE public.attendance SET class_id = v_student.from_class
       WHERE student_id = v_student.student_id AND class_id = v_student.to_class;
      INSERT INTO public.student_transfers (student_id, from_class_id, to_class_id, transferred_by, reason, created_at)
      VALUES (v_student.student_id, v_student.to_class, v_student.from_class, v_admin, 'Pembatalan perpindahan',
              now() - make_interval(days => v_student.undone_days_ago));
    END IF;
  END LOOP;
  -- A student who came from another school joined 10A without a class before.
  INSERT INTO public.student_transfers (student_id, from_class_id, to_class_id, transferred_by, reason, created_at)
  SELECT s.id, NULL, s.class_id, v_admin, 'Siswa pindahan dari MA Al-Ikhlas', now() - interval '20 days'
    FROM public.students s JOIN public.classes c ON c.id = s.class_id WHERE c.name = '10A' ORDER BY s.nis DESC LIMIT 1;

  -- ----------------------------------------------------------------------------------------
  -- More assignments: a third boys' room for the musrif, Tahfidz taught by the teacher with
  -- three roles, and the homeroom teachers' checks of their students' data in 7A and 7B.
  -- ----------------------------------------------------------------------------------------
  INSERT INTO public.rooms (name, code, gender, capacity) VALUES ('Kamar Ali bin Abi Thalib', 'PA-03', 'L', 16)
  RETURNING id INTO v_id;
  INSERT INTO public.musrif_room_assignments (user_id, room_id) SELECT id, v_id FROM seed_staff WHERE key = 'musrif';
  INSERT INTO public.teacher_assignments (user_id, class_id, subject_id)
  SELECT s.id, c.id, j.id FROM seed_staff s, public.classes c, public.subjects j
   WHERE s.key = 'multi' AND c.name IN ('8A', '8B') AND j.code = 'THF'
  ON CONFLICT DO NOTHING;
  INSERT INTO public.student_verifications (student_id, wali_kelas_id, is_verified, is_complete, has_errors,
                                            error_fields, verified_at, notes)
  SELECT s.id, c.wali_kelas_id, true, x.n % 5 <> 0, x.n % 5 = 0,
         CASE WHEN x.n % 5 = 0 THEN ARRAY['tempat_tanggal_lahir'] ELSE '{}'::text[] END,
         now() - make_interval(days => x.n % 6),
         CASE WHEN x.n % 5 = 0 THEN 'Tanggal lahir berbeda dengan akta' END
    FROM public.students s JOIN public.classes c ON c.id = s.class_id
   CROSS JOIN LATERAL (SELECT (abs(hashtext(s.nis)) % 100)::integer AS n) AS x
   WHERE c.name IN ('7A', '7B') AND abs(hashtext(s.nis)) % 3 <> 0;

  -- ----------------------------------------------------------------------------------------
  -- The first homeroom class's permission list: trips returned on time and late with other
  -- companions, a student who left this morning on his own, and a student under suspension.
  -- Each trip's days are written as a recorded permission writes them.
  -- ----------------------------------------------------------------------------------------
  FOR v_student IN
    SELECT x.*, s.id AS student_id, s.class_id, c.wali_kelas_id AS homeroom
      FROM (VALUES ('5', 'pangkas', 'Pangkas rambut di pasar', 1, time '08:00', time '11:00', time '12:35', 'guru',
                    'Ust. Hendra', 'Antre lama di tempat pangkas'),
                   ('6', 'keperluan', 'Mengurus kartu pelajar', 4, time '13:00', time '16:00', time '15:40', 'teman',
                    'Rizki Pratama', NULL),
                   ('8', 'acara_keluarga', 'Walimah kakak', 7, time '14:00', time '17:00', time '17:00', 'keluarga',
                    'Paman Rahman', NULL),
                   ('9', 'keperluan', 'Ke kantor pos mengambil kiriman', 0, time '09:00', time '15:00', NULL,
                    'sendiri', NULL, NULL))
           AS x(nis_end, reason, description, days_ago, leaves, due, back, companion, companion_name, late_notes)
      CROSS JOIN LATERAL (
        SELECT s.* FROM public.students s JOIN public.classes c ON c.id = s.class_id
         WHERE c.name = '7A' AND s.nis LIKE '%' || x.nis_end
           AND NOT EXISTS (SELECT 1 FROM public.permission_requests p WHERE p.student_id = s.id)
         ORDER BY s.nis LIMIT 1) AS s
      JOIN public.classes c ON c.id = s.class_id
  LOOP
    v_day := v_today - v_student.days_ago;
    INSERT INTO public.permission_requests (student_id, reason, description, departure_time, expected_return_time,
                                            actual_return_time, status, late_minutes, late_notes, created_by,
                                            companion_type, companion_name)
    VALUES (v_student.student_id, v_student.reason, v_student.description,
            (v_day + v_student.leaves) AT TIME ZONE 'Asia/Jakarta', (v_day + v_student.due) AT TIME ZONE 'Asia/Jakarta',
            (v_day + v_student.back) AT TIME ZONE 'Asia/Jakarta',
            CASE WHEN v_student.back IS NULL THEN 'menunggu'
                 WHEN v_student.back >= v_student.due + interval '1 minute' THEN 'terlambat' ELSE 'tepat_waktu' END,
            CASE WHEN v_student.back IS NOT NULL
                 THEN greatest(0, (extract(epoch FROM v_student.back - v_student.due) / 60)::integer) END,
            v_student.late_notes, v_student.homeroom, v_student.companion, v_student.companion_name);
    INSERT INTO public.attendance AS a (student_id, class_id, date, status, notes, is_manual, updated_by)
    VALUES (v_student.student_id, v_student.class_id, v_day,
            private.permission_day_status(v_day, v_day, v_student.reason), NULL, true, v_student.homeroom)
    ON CONFLICT (student_id, date) DO UPDATE
      SET status = EXCLUDED.status, notes = NULL, ht_jams = NULL, is_manual = true, updated_by = EXCLUDED.updated_by;
  END LOOP;
  -- A 7A student suspended from yesterday to tomorrow; the sheet shows him "skor" on those days.
  SELECT s.id INTO v_uid FROM seed_staff s WHERE s.key = 'bk';
  SELECT s.id, s.class_id, c.wali_kelas_id AS homeroom INTO v_student
    FROM public.students s JOIN public.classes c ON c.id = s.class_id
   WHERE c.name = '7A' AND s.nis LIKE '%2'
     AND NOT EXISTS (SELECT 1 FROM public.permission_requests p WHERE p.student_id = s.id)
   ORDER BY s.nis LIMIT 1;
  INSERT INTO public.bk_skorsing (student_id, class_id, bk_id, tanggal_mulai, tanggal_selesai, alasan, status,
                                  disetujui_oleh, disetujui_pada)
  SELECT v_student.id, v_student.class_id, v_uid, v_today - 1, v_today + 1, 'Membawa telepon genggam ke asrama',
         'aktif', k.id, now() - interval '2 days'
    FROM seed_staff k WHERE k.key = 'kesiswaan';
  UPDATE public.attendance SET status = 'skor', notes = NULL, ht_jams = NULL, is_manual = false
   WHERE student_id = v_student.id AND date BETWEEN v_today - 1 AND v_today;

  RAISE NOTICE 'seed: demo school loaded (% staff accounts, % students)',
    (SELECT count(*) FROM seed_staff), (SELECT count(*) FROM public.students);
END
$seed$;

-- Fees and the treasurer's ledger: prices per grade, one class with its own fee, the year's
-- payments of every class but 12B up to this month (a few students behind by one or two months),
-- each stored at the student's net fee and locked, the fee posting of every paid class and month
-- as the client writes it, a nominal and an ended scholarship beside the low-income students'
-- halves, and three months of ledger entries (one of them a form of several item rows).
DO $seed_fees$
DECLARE
  v_today date := (now() AT TIME ZONE 'Asia/Jakarta')::date;
  v_year integer := CASE WHEN extract(month FROM v_today) >= 7 THEN extract(year FROM v_today)::integer
                         ELSE extract(year FROM v_today)::integer - 1 END;
  v_treasurer uuid;
BEGIN
  SELECT id INTO v_treasurer FROM public.users WHERE email = 'bendahara@demo.wiramani.id';
  IF v_treasurer IS NULL OR EXISTS (SELECT 1 FROM public.spp_settings) THEN
    RETURN;
  END IF;
  INSERT INTO public.spp_settings (grade, amount, updated_by)
  -- Madrasah Tsanawiyah 125.000, Madrasah Aliyah 150.000 a month (a low-income grade-10 student,
  -- at half, pays 75.000); class 9B has a fee of its own.
  SELECT g, CASE WHEN g <= 9 THEN 125000 ELSE 150000 END, v_treasurer FROM generate_series(7, 12) AS g;
  UPDATE public.classes SET spp_amount = 135000 WHERE name = '9B';

  INSERT INTO public.spp_scholarships (student_id, type, value, source, active, note, created_by, created_at)
  SELECT st.id, 'persen', 50, 'Yayasan', true, 'Keringanan keluarga kurang mampu', v_treasurer, now() - interval '60 days'
    FROM public.students st WHERE st.economic_status = 'kurang_mampu';
  -- An ended discount and the prize that replaced it, and a second prize of a fixed amount.
  INSERT INTO public.spp_scholarships (student_id, type, value, source, active, note, created_by, created_at)
  SELECT s.id, x.type, x.value, x.source, x.active, x.note, v_treasurer, now() - x.ago
    FROM (SELECT st.id, c.name, row_number() OVER (PARTITION BY c.name ORDER BY st.nis) AS n
            FROM public.students st JOIN public.classes c ON c.id = st.class_id
           WHERE c.name IN ('8A', '11A') AND st.economic_status = 'mampu') AS s
    JOIN (VALUES ('11A', 'persen', 25::numeric, 'Komite Sekolah', false, 'Berakhir semester lalu', interval '200 days'),
                 ('11A', 'nominal', 50000::numeric, 'Beasiswa Prestasi', true, 'Juara olimpiade sains', interval '30 days'),
                 ('8A', 'nominal', 40000::numeric, 'Beasiswa Tahfidz', true, 'Hafalan 5 juz', interval '20 days'))
         AS x(class_name, type, value, source, active, note, ago) ON x.class_name = s.name AND s.n = 1
   ORDER BY x.ago DESC;

  -- Every due month of the year; a student whose number comes up skips the latest one or two.
  CREATE TEMP TABLE seed_fee_months ON COMMIT DROP AS
  SELECT st.id AS student_id, st.full_name, c.id AS class_id, c.name AS class_name, m AS month,
         greatest(coalesce(c.spp_amount, sp.amount)
                  - least(coalesce(CASE WHEN sc.type = 'persen' THEN coalesce(c.spp_amount, sp.amount) * sc.value / 100
                                        ELSE sc.value END, 0),
                          coalesce(c.spp_amount, sp.amount)), 0) AS amount
    FROM public.students st
    JOIN public.classes c ON c.id = st.class_id
    JOIN public.spp_settings sp ON sp.grade = c.grade
    LEFT JOIN public.spp_scholarships sc ON sc.student_id = st.id AND sc.active
   CROSS JOIN generate_series(1, 12) AS m
   WHERE c.name <> '12B'
     AND make_date(v_year + (m + 5) / 12, 1 + (m + 5) % 12, 1) <= v_today
     AND NOT (abs(hashtext(st.nis)) % 9 = 0
              AND make_date(v_year + (m + 5) / 12, 1 + (m + 5) % 12, 1) > v_today - interval '2 months')
     AND NOT (abs(hashtext(st.nis)) % 9 = 1
              AND make_date(v_year + (m + 5) / 12, 1 + (m + 5) % 12, 1) > v_today - interval '1 month');
  INSERT INTO public.spp_payments (student_id, year, month, amount, paid, locked, paid_at)
  SELECT f.student_id, v_year, f.month, f.amount, true, true,
         (least(make_date(v_year + (f.month + 5) / 12, 1 + (f.month + 5) % 12, 10), v_today) + time '10:00')
           AT TIME ZONE 'Asia/Jakarta'
    FROM seed_fee_months f;

  -- One posting per class and paid month: the month's paid students by name, or the whole class.
  INSERT INTO public.bendahara_transactions (type, category, amount, qty, tx_date, with_who, note, created_by,
                                             spp_class_id, spp_year, spp_month)
  SELECT 'masuk', 'spp', round(p.total), 1, make_date(v_year + (p.month + 5) / 12, 1 + (p.month + 5) % 12, 10),
         'SPP ' || p.short || ' ' || p.cal_year || ' - ' || p.class_name,
         'PEMBAYARAN SPP — ' || upper(p.short) || ' ' || p.cal_year || E'\n'
         || CASE WHEN p.paid < p.size
                 THEN 'Jumlah siswa lunas: ' || p.paid || E' orang\n' || repeat('-', 40) || E'\n' || p.lines
                      || repeat('-', 40) || E'\n'
                 ELSE 'Seluruh siswa ' || p.class_name || E' membayar SPP\n' END
         || 'TOTAL SPP DITERIMA: Rp' || replace(to_char(round(p.total), 'FM999,999,999,990'), ',', '.') || E'\n',
         v_treasurer, p.class_id, v_year, p.month
    FROM (SELECT f.class_id, f.class_name, f.month,
                 (ARRAY['Jul', 'Ags', 'Sep', 'Okt', 'Nov', 'Des', 'Jan', 'Feb', 'Mar', 'Apr', 'Mei', 'Jun'])[f.month] AS short,
                 v_year + (f.month + 5) / 12 AS cal_year,
                 sum(f.amount) AS total, count(*) AS paid,
                 (SELECT count(*) FROM public.students s WHERE s.class_id = f.class_id) AS size,
                 string_agg(f.n || '. ' || f.full_name || E'\n   Rp'
                            || replace(to_char(round(f.amount), 'FM999,999,999,990'), ',', '.') || ' × 1 bulan = Rp'
                            || replace(to_char(round(f.amount), 'FM999,999,999,990'), ',', '.') || E'\n', ''
                            ORDER BY f.n) AS lines
            FROM (SELECT m.*, row_number() OVER (PARTITION BY m.class_id, m.month ORDER BY lower(m.full_name)) AS n
                    FROM seed_fee_months m) AS f
           GROUP BY f.class_id, f.class_name, f.month) AS p
   WHERE p.total > 0;

  -- Three months of the ledger's own entries; the salaries of this month were entered as one form
  -- of two item rows.
  INSERT INTO public.bendahara_transactions (type, category, amount, qty, tx_date, with_who, note, created_by)
  SELECT t.type, t.category, t.amount, 1, v_today - t.ago, t.with_who, t.note, v_treasurer
    FROM (VALUES
      ('keluar', 'setoran', 15000000, 80, 'Bank Syariah Indonesia', E'1. Setoran SPP: Rp 15.000.000\nTotal: Rp 15.000.000'),
      ('masuk', 'koperasi', 1200000, 75, 'Koperasi Siswa', E'1. Pendapatan Koperasi: Rp 1.200.000\nTotal: Rp 1.200.000'),
      ('keluar', 'gaji', 4500000, 62, 'Guru honorer', E'1. Gaji: Rp 4.500.000\nTotal: Rp 4.500.000'),
      ('masuk', 'sumbangan', 2500000, 50, 'Komite Sekolah', E'1. Sumbangan: Rp 2.500.000\nTotal: Rp 2.500.000\n— Perbaikan atap kelas'),
      ('keluar', 'pemeliharaan', 850000, 41, 'CV Bangun Jaya', E'1. Pemeliharaan: Rp 850.000\nTotal: Rp 850.000'),
      ('keluar', 'kegiatan', 600000, 27, 'Panitia Maulid', E'1. Kegiatan: 2 × Rp 300.000 = Rp 600.000\nTotal: Rp 600.000'),
      ('masuk', 'serah_terima', 3000000, 15, 'Kepala Madrasah', E'1. Serah Terima: Rp 3.000.000\nTotal: Rp 3.000.000'),
      ('keluar', 'kebersihan', 300000, 8, 'Petugas kebersihan', E'1. Kebersihan: Rp 300.000\nTotal: Rp 300.000'),
      ('keluar', 'gaji', 1650000, 2, 'Staf tata usaha',
       E'1. Gaji: Rp 1.500.000\n2. Kebersihan: 3 × Rp 50.000 = Rp 150.000\nTotal: Rp 1.650.000\n— Bulan ini'))
      AS t(type, category, amount, ago, with_who, note);
END
$seed_fees$;

-- The first homeroom class (7A) as its homeroom teacher finds it on the dashboard: records of
-- three students (one with two misconduct records and a first warning from the counsellor), a
-- group counselling session, a haircut trip that left early this morning and is back, a
-- suspension that covers today, a few more cash entries, damaged and lost items, and the
-- homeroom teacher's own Quran notes of the boarders.
DO $seed_homeroom$
DECLARE
  v_today date := (now() AT TIME ZONE 'Asia/Jakarta')::date;
  v_class record;
  v_bk uuid;
  v_kesiswaan uuid;
  v_students uuid[];
  v_layanan uuid;
BEGIN
  SELECT c.id, c.wali_kelas_id INTO v_class FROM public.classes c WHERE c.name = '7A';
  IF v_class.id IS NULL OR EXISTS (SELECT 1 FROM public.student_records r
                                    WHERE r.title = 'Membantu menata perpustakaan kelas') THEN
    RETURN;
  END IF;
  SELECT id INTO v_bk FROM public.users WHERE email = 'bk@demo.wiramani.id';
  SELECT id INTO v_kesiswaan FROM public.users WHERE email = 'kesiswaan@demo.wiramani.id';
  -- The class's day pupils (not in a dormitory room), by NIS.
  SELECT array_agg(s.id ORDER BY s.nis) INTO v_students
    FROM public.students s
   WHERE s.class_id = v_class.id AND NOT EXISTS (SELECT 1 FROM public.student_rooms r WHERE r.student_id = s.id);

  INSERT INTO public.student_records (student_id, type, title, description, date, created_by) VALUES
    (v_students[2], 'pelanggaran', 'Tidak memakai seragam lengkap', 'Tanpa dasi saat upacara', v_today - 9, v_class.wali_kelas_id),
    (v_students[2], 'pelanggaran', 'Terlambat masuk kelas', 'Datang pukul 07.25', v_today - 2, v_class.wali_kelas_id),
    (v_students[4], 'prestasi', 'Juara 2 Lomba Pidato Bahasa Arab', 'Tingkat kecamatan', v_today - 12, v_class.wali_kelas_id),
    (v_students[4], 'prestasi', 'Membantu menata perpustakaan kelas', NULL, v_today - 5, v_class.wali_kelas_id),
    (v_students[6], 'pelanggaran', 'Membawa gawai ke kelas', 'Gawai dititipkan ke wali kelas', v_today - 7, v_class.wali_kelas_id);

  IF v_bk IS NOT NULL THEN
    INSERT INTO public.bk_layanan (bk_id, jenis_layanan, bentuk, judul, jenis_kasus, jenis_peringatan, catatan,
                                   pihak_terlibat, tahap, waktu_tahap1, created_at)
    VALUES (v_bk, 'perorangan', 'individu', 'Pelanggaran tata tertib berulang', 'Kedisiplinan', 'sp1',
            'Orang tua sudah dihubungi', ARRAY['wali_kelas'], 1, now() - interval '1 day', now() - interval '1 day')
    RETURNING id INTO v_layanan;
    INSERT INTO public.bk_layanan_siswa (layanan_id, student_id) VALUES (v_layanan, v_students[2]);
    INSERT INTO public.bk_layanan (bk_id, jenis_layanan, bentuk, judul, jenis_kasus, catatan, pihak_terlibat, tahap,
                                   waktu_tahap1, created_at)
    VALUES (v_bk, 'kelompok', 'kelompok', 'Cara belajar efektif menjelang ujian', 'Belajar', 'Diikuti dengan antusias',
            ARRAY['wali_kelas'], 1, now() - interval '4 days', now() - interval '4 days')
    RETURNING id INTO v_layanan;
    INSERT INTO public.bk_layanan_siswa (layanan_id, student_id) VALUES (v_layanan, v_students[3]), (v_layanan, v_students[5]);

    INSERT INTO public.bk_skorsing (student_id, class_id, bk_id, tanggal_mulai, tanggal_selesai, alasan, status,
                                    disetujui_oleh, disetujui_pada)
    VALUES (v_students[6], v_class.id, v_bk, v_today, v_today + 1, 'Membawa gawai berulang kali', 'aktif', v_kesiswaan,
            now());
  END IF;

  -- Left at 06:30 this morning for a haircut and came back on time.
  INSERT INTO public.permission_requests (student_id, reason, description, departure_time, expected_return_time,
                                          actual_return_time, status, late_minutes, created_by, companion_type,
                                          companion_name)
  VALUES (v_students[7], 'pangkas', 'Pangkas rambut sebelum upacara', (v_today + time '06:30') AT TIME ZONE 'Asia/Jakarta',
          (v_today + time '09:00') AT TIME ZONE 'Asia/Jakarta', (v_today + time '08:45') AT TIME ZONE 'Asia/Jakarta',
          'tepat_waktu', 0, v_class.wali_kelas_id, 'teman', 'Fikri');

  INSERT INTO public.class_cash (class_id, date, type, amount, description, created_by) VALUES
    (v_class.id, v_today - 20, 'pemasukan', 150000, 'Sisa kas bulan lalu', v_class.wali_kelas_id),
    (v_class.id, v_today - 8, 'pengeluaran', 45000, 'Fotokopi soal latihan', v_class.wali_kelas_id),
    (v_class.id, v_today - 1, 'pemasukan', 60000, 'Iuran susulan tiga siswa', v_class.wali_kelas_id);

  INSERT INTO public.class_assets (class_id, asset_name, kategori, qty_baik, qty_rusak_ringan, qty_rusak_berat,
                                   qty_hilang, notes) VALUES
    (v_class.id, 'Kipas angin', 'Elektronik', 1, 0, 1, 0, 'Satu kipas tidak berputar'),
    (v_class.id, 'Lemari buku', 'Perabot', 1, 1, 0, 0, ''),
    (v_class.id, 'Sapu', 'Kebersihan', 3, 0, 0, 1, 'Satu hilang');

  -- The homeroom teacher hears the boarders recite too.
  INSERT INTO public.quran_readings (student_id, juz, surah, from_ayat, to_ayat, date, created_by)
  SELECT sr.student_id, 30, 'Al-Insyiqaq', 1, 15, v_today - 1, v_class.wali_kelas_id
    FROM public.student_rooms sr JOIN public.students s ON s.id = sr.student_id WHERE s.class_id = v_class.id;
  INSERT INTO public.memorizations (student_id, juz, surah, from_ayat, to_ayat, date, created_by)
  SELECT sr.student_id, 30, 'Al-Buruj', 1, 22, v_today - 1, v_class.wali_kelas_id
    FROM public.student_rooms sr JOIN public.students s ON s.id = sr.student_id WHERE s.class_id = v_class.id;
END
$seed_homeroom$;

-- The demo counsellor's own work: the classical guidance of 8B (four meetings of the last month
-- with their times; the first three with everyone's attendance, each absence with a note, the
-- latest without attendance yet), a consultation, a referral, a group session over students of
-- 8A and 8B worked through all three stages, and misconduct and achievements of 8B students for
-- the problem-student panel.
DO $seed_counselling$
DECLARE
  v_today date := (now() AT TIME ZONE 'Asia/Jakarta')::date;
  v_bk uuid;
  v_class uuid;
  v_other uuid;
  v_klasikal uuid;
  v_materi uuid[];
  v_students uuid[];
  v_others uuid[];
  v_layanan uuid;
BEGIN
  SELECT id INTO v_bk FROM public.users WHERE email = 'bk@demo.wiramani.id';
  SELECT id INTO v_class FROM public.classes WHERE name = '8B';
  SELECT id INTO v_other FROM public.classes WHERE name = '8A';
  IF v_bk IS NULL OR v_class IS NULL OR v_other IS NULL
     OR EXISTS (SELECT 1 FROM public.bk_klasikal k WHERE k.bk_id = v_bk AND k.class_id = v_class) THEN
    RETURN;
  END IF;
  SELECT array_agg(s.id ORDER BY s.nis) INTO v_students FROM public.students s WHERE s.class_id = v_class;
  SELECT array_agg(s.id ORDER BY s.nis) INTO v_others FROM public.students s WHERE s.class_id = v_other;

  INSERT INTO public.bk_klasikal (bk_id, class_id) VALUES (v_bk, v_class) RETURNING id INTO v_klasikal;
  WITH meetings AS (
    INSERT INTO public.bk_klasikal_materi (klasikal_id, tanggal, materi, jam_mulai, jam_selesai)
    VALUES (v_klasikal, v_today - 28, 'Mengenal gaya belajar', '08:00', '08:40'),
           (v_klasikal, v_today - 21, 'Mengelola waktu belajar di asrama', '08:00', '08:40'),
           (v_klasikal, v_today - 14, 'Menghadapi teman yang merundung', '09:20', '10:00'),
           (v_klasikal, v_today - 7, 'Merencanakan cita-cita', '10:15', '10:55')
    RETURNING id, tanggal)
  SELECT array_agg(id ORDER BY tanggal) INTO v_materi FROM meetings;
  -- Present unless the table below says otherwise; the latest meeting has no rows yet.
  INSERT INTO public.bk_klasikal_absensi (materi_id, student_id, status, keterangan)
  SELECT v_materi[m], v_students[i], coalesce(x.status, 'hadir'), x.note
    FROM generate_series(1, 3) m
   CROSS JOIN generate_series(1, array_length(v_students, 1)) i
    LEFT JOIN (VALUES (1, 2, 'izin', 'Menjenguk nenek yang sakit'), (1, 5, 'sakit', 'Demam, istirahat di UKS'),
                      (2, 2, 'alpa', 'Tidak ada kabar'), (2, 7, 'izin', 'Lomba tilawah di kabupaten'),
                      (3, 5, 'sakit', 'Flu, surat dari pengasuh'), (3, 9, 'alpa', 'Terlambat bangun'))
              AS x(meeting, student, status, note) ON x.meeting = m AND x.student = i;

  INSERT INTO public.bk_layanan (bk_id, jenis_layanan, bentuk, judul, catatan, pendahuluan, pihak_terlibat, tahap,
                                 waktu_tahap1, created_at)
  VALUES (v_bk, 'konsultasi', 'individu', 'Konsultasi orang tua tentang prestasi belajar', 'Ayah datang ke sekolah',
          'Orang tua menanyakan nilai yang menurun', ARRAY['wali_kelas'], 1, now() - interval '6 days',
          now() - interval '6 days')
  RETURNING id INTO v_layanan;
  INSERT INTO public.bk_layanan_siswa (layanan_id, student_id) VALUES (v_layanan, v_students[3]);
  INSERT INTO public.bk_layanan (bk_id, jenis_layanan, bentuk, judul, catatan, pendahuluan, inti, pihak_terlibat,
                                 tahap, waktu_tahap1, waktu_tahap2, created_at)
  VALUES (v_bk, 'rujukan', 'individu', 'Rujukan ke psikolog puskesmas', 'Kecemasan berlebih menjelang ujian',
          'Siswa sering menangis di kelas', 'Dirujuk bersama orang tua', ARRAY['kepala_madrasah', 'wali_kelas'], 2,
          now() - interval '4 days', now() - interval '2 days', now() - interval '4 days')
  RETURNING id INTO v_layanan;
  INSERT INTO public.bk_layanan_siswa (layanan_id, student_id) VALUES (v_layanan, v_students[5]);
  INSERT INTO public.bk_layanan (bk_id, jenis_layanan, bentuk, judul, jenis_kasus, pendahuluan, inti,
                                 analisis_kesimpulan, evaluasi, pihak_terlibat, tahap, waktu_tahap1, waktu_tahap2,
                                 waktu_tahap3, created_at)
  VALUES (v_bk, 'kelompok', 'kelompok', 'Menjaga kerukunan kamar asrama', 'Hubungan teman',
          'Perselisihan antar kamar di asrama putra', 'Diskusi kelompok dan permainan peran',
          'Siswa memahami cara menyampaikan keberatan', 'Tidak ada perselisihan baru selama dua minggu',
          ARRAY['guru_mapel'], 3, now() - interval '20 days', now() - interval '13 days', now() - interval '3 days',
          now() - interval '20 days')
  RETURNING id INTO v_layanan;
  INSERT INTO public.bk_layanan_siswa (layanan_id, student_id)
  VALUES (v_layanan, v_students[1]), (v_layanan, v_students[4]), (v_layanan, v_others[1]), (v_layanan, v_others[3]);

  INSERT INTO public.student_records (student_id, type, title, description, date, created_by)
  SELECT v_students[x.student], x.type, x.title, x.description, v_today - x.days_ago, v_bk
    FROM (VALUES (2, 'pelanggaran', 'Tidak mengikuti bimbingan klasikal', 'Tanpa keterangan', 21),
                 (2, 'pelanggaran', 'Keluar asrama tanpa izin', 'Kembali pukul 21.00', 10),
                 (9, 'pelanggaran', 'Terlambat salat subuh berjamaah', NULL, 4),
                 (7, 'prestasi', 'Juara 1 Tilawah tingkat kabupaten', 'Cabang remaja', 18),
                 (1, 'prestasi', 'Ketua kamar teladan', NULL, 8))
         AS x(student, type, title, description, days_ago);
END
$seed_counselling$;

-- The demo subject teacher (Dedi Kurniawan) as his screens find him: daily scores H1 to H3 and the
-- mid-semester score of the current semester in the first subject he teaches in each of his first
-- two classes, a draft contract for the first and an approved one for the second, journal notes
-- of every category in the first (and one by the class's homeroom teacher, which he cannot
-- delete), and the per-period attendance of today's lessons of the class he teaches first today.
DO $seed_subject_teacher$
DECLARE
  v_today date := (now() AT TIME ZONE 'Asia/Jakarta')::date;
  v_year_start integer;
  v_academic_year text;
  v_semester smallint;
  v_teacher uuid;
  v_pair record;
  v_first record;
  v_class uuid;
  v_n integer := 0;
BEGIN
  SELECT id INTO v_teacher FROM public.users WHERE email = 'gurumapel@demo.wiramani.id';
  IF v_teacher IS NULL OR EXISTS (SELECT 1 FROM public.student_journals j WHERE j.teacher_id = v_teacher) THEN
    RETURN;
  END IF;
  -- The academic year and semester of today, as the client reckons them.
  v_year_start := CASE WHEN extract(month FROM v_today) >= 7 THEN extract(year FROM v_today)::integer
                       ELSE extract(year FROM v_today)::integer - 1 END;
  v_academic_year := v_year_start || '/' || (v_year_start + 1);
  v_semester := CASE WHEN extract(month FROM v_today) >= 7 THEN 1 ELSE 2 END;

  FOR v_pair IN
    SELECT DISTINCT ON (c.grade, c.name) t.class_id, t.subject_id, c.wali_kelas_id AS homeroom
      FROM public.teacher_assignments t
      JOIN public.classes c ON c.id = t.class_id
      JOIN public.subjects j ON j.id = t.subject_id
     WHERE t.user_id = v_teacher
       AND NOT EXISTS (SELECT 1 FROM public.grade_contracts g
                        WHERE g.class_id = t.class_id AND g.subject_id = t.subject_id)
     ORDER BY c.grade, c.name, j.name
     LIMIT 2
  LOOP
    v_n := v_n + 1;
    IF v_n = 1 THEN
      v_first := v_pair;
    END IF;
    -- Scores from 60 to 100 in halves, fixed per student and label.
    INSERT INTO public.grades (student_id, subject_id, class_id, teacher_id, type, label, score, semester,
                               academic_year, date)
    SELECT s.id, v_pair.subject_id, v_pair.class_id, v_teacher, l.type, l.label,
           60 + (abs(hashtext(s.nis || l.label)) % 81) / 2.0, v_semester, v_academic_year, v_today - l.ago
      FROM public.students s
     CROSS JOIN (VALUES ('harian', 'H1', 21), ('harian', 'H2', 14), ('harian', 'H3', 7), ('uts', 'Uts', 3))
           AS l(type, label, ago)
     WHERE s.class_id = v_pair.class_id
    ON CONFLICT DO NOTHING;
    INSERT INTO public.grade_contracts (class_id, subject_id, semester, academic_year, weight_harian, weight_uts,
                                        weight_uas, weight_akhir, status, approved_by, approved_at)
    VALUES (v_pair.class_id, v_pair.subject_id, v_semester, v_academic_year,
            CASE v_n WHEN 1 THEN 40 ELSE 50 END, CASE v_n WHEN 1 THEN 25 ELSE 20 END, 25,
            CASE v_n WHEN 1 THEN 10 ELSE 5 END,
            CASE v_n WHEN 1 THEN 'draft' ELSE 'disetujui' END,
            CASE v_n WHEN 1 THEN NULL ELSE v_teacher END,
            CASE v_n WHEN 1 THEN NULL ELSE now() - interval '2 days' END)
    ON CONFLICT DO NOTHING;
  END LOOP;
  IF v_n = 0 THEN
    RETURN;
  END IF;

  INSERT INTO public.student_journals (student_id, class_id, subject_id, teacher_id, date, category, title, note)
  SELECT s.id, v_first.class_id, v_first.subject_id, n.teacher, v_today - n.ago, n.category, n.title, n.note
    FROM (VALUES
            (1, v_teacher, 1, 'akademik', 'Nilai harian meningkat', 'Nilai H3 naik jauh dibanding H1; pertahankan.'),
            (2, v_teacher, 6, 'akademik', NULL, 'Belum menyelesaikan tugas latihan halaman 24.'),
            (3, v_teacher, 2, 'perilaku', 'Membantu teman', 'Menjelaskan ulang materi kepada teman sebangku.'),
            (4, v_teacher, 9, 'perilaku', NULL, 'Sering berbicara saat guru menerangkan.'),
            (5, v_teacher, 4, 'pengembangan', 'Minat lomba', 'Tertarik ikut lomba cerdas cermat tingkat kabupaten.'),
            (6, v_teacher, 12, 'pengembangan', NULL, 'Mulai berani bertanya di depan kelas.'),
            (7, v_teacher, 3, 'catatan', NULL, 'Izin meninggalkan kelas ke UKS pada jam kedua.'),
            (8, v_teacher, 10, 'catatan', 'Buku paket', 'Buku paket tertinggal di asrama.'),
            (9, v_first.homeroom, 5, 'catatan', 'Dari wali kelas', 'Orang tua meminta laporan perkembangan belajar.'))
         AS n(pos, teacher, ago, category, title, note)
    JOIN (SELECT st.id, row_number() OVER (ORDER BY st.nis) AS pos
            FROM public.students st WHERE st.class_id = v_first.class_id) AS s ON s.pos = n.pos
   WHERE n.teacher IS NOT NULL;

  -- Today's lessons (weekday in WIB) of the class he teaches first today, else of his first class:
  -- a student absent, permitted or sick for the day is so in every lesson; of the others most are
  -- present and a few absent, permitted or sick, fixed per student and lesson.
  SELECT sc.class_id INTO v_class FROM public.schedules sc
   WHERE sc.teacher_id = v_teacher AND sc.day = extract(isodow FROM v_today)
   ORDER BY sc.start_time LIMIT 1;
  v_class := coalesce(v_class, v_first.class_id);
  INSERT INTO public.student_period_attendance (student_id, schedule_id, date, status)
  SELECT s.id, sc.id, v_today,
         CASE WHEN a.status IN ('absen', 'izin', 'sakit') THEN a.status
              ELSE CASE abs(hashtext(s.nis || sc.start_time::text)) % 20 WHEN 0 THEN 'absen' WHEN 1 THEN 'izin'
                                                                        WHEN 2 THEN 'sakit' ELSE 'hadir' END END
    FROM public.schedules sc
    JOIN public.students s ON s.class_id = sc.class_id
    LEFT JOIN public.attendance a ON a.student_id = s.id AND a.date = v_today
   WHERE sc.class_id = v_class AND sc.day = extract(isodow FROM v_today) AND sc.subject_id IS NOT NULL
  ON CONFLICT DO NOTHING;
END
$seed_subject_teacher$;

-- The class that the demo subject teacher's period monitor opens on (his first class by name):
-- one student came late today, and the day's row says from which lesson on.
DO $seed_late_arrival$
DECLARE
  v_today date := (now() AT TIME ZONE 'Asia/Jakarta')::date;
  v_teacher uuid;
  v_class uuid;
BEGIN
  SELECT id INTO v_teacher FROM public.users WHERE email = 'gurumapel@demo.wiramani.id';
  IF v_teacher IS NULL OR EXISTS (SELECT 1 FROM public.attendance WHERE notes LIKE 'Terlambat, hadir mulai%') THEN
    RETURN;
  END IF;
  SELECT c.id INTO v_class
    FROM (SELECT class_id FROM public.teacher_assignments WHERE user_id = v_teacher
          UNION SELECT class_id FROM public.schedules WHERE teacher_id = v_teacher) AS a
    JOIN public.classes c ON c.id = a.class_id
   ORDER BY c.name COLLATE "C" LIMIT 1;
  UPDATE public.attendance a SET status = 'hadir_tidak_lengkap', notes = 'Terlambat, hadir mulai Jam Ke-2',
                                 ht_jams = ARRAY[1], is_manual = true
   WHERE a.id = (SELECT a2.id FROM public.attendance a2 JOIN public.students s ON s.id = a2.student_id
                  WHERE s.class_id = v_class AND a2.date = v_today AND a2.status = 'hadir'
                    AND NOT EXISTS (SELECT 1 FROM public.permission_requests p WHERE p.student_id = s.id)
                  ORDER BY s.nis LIMIT 1);
END
$seed_late_arrival$;

-- The boarding supervisor's day in his rooms: today's Subuh is saved, one boarder is suspended
-- from today and one is away on leave; his leave permissions waiting, back on time and back late
-- (with the minutes and a note) with several kinds of companion, each with the attendance days
-- that recording it writes (from the departure to the last day away); a girl in the second
-- supervisor's rooms is flagged "mm". His third room stays empty.
DO $seed_boarding$
DECLARE
  v_today date := (now() AT TIME ZONE 'Asia/Jakarta')::date;
  v_musrif uuid;
  v_bk uuid;
  v_kesiswaan uuid;
  v_boys uuid[];
  v_perm record;
  v_id uuid;
BEGIN
  SELECT id INTO v_musrif FROM public.users WHERE email = 'musrif@demo.wiramani.id';
  SELECT id INTO v_bk FROM public.users WHERE email = 'bk@demo.wiramani.id';
  SELECT id INTO v_kesiswaan FROM public.users WHERE email = 'kesiswaan@demo.wiramani.id';
  IF v_musrif IS NULL THEN
    RETURN;
  END IF;
  -- His boarders with a class and no permission or suspension yet, by NIS.
  SELECT array_agg(s.id ORDER BY s.nis) INTO v_boys
    FROM public.student_rooms sr
    JOIN public.musrif_room_assignments m ON m.room_id = sr.room_id AND m.user_id = v_musrif
    JOIN public.students s ON s.id = sr.student_id
   WHERE s.class_id IS NOT NULL
     AND NOT EXISTS (SELECT 1 FROM public.permission_requests p WHERE p.student_id = s.id)
     AND NOT EXISTS (SELECT 1 FROM public.bk_skorsing k WHERE k.student_id = s.id);
  IF coalesce(array_length(v_boys, 1), 0) < 6 THEN
    RETURN;
  END IF;

  INSERT INTO public.bk_skorsing (student_id, class_id, bk_id, tanggal_mulai, tanggal_selesai, alasan, status,
                                  disetujui_oleh, disetujui_pada)
  SELECT s.id, s.class_id, v_bk, v_today, v_today + 2, 'Keluar asrama tanpa izin pada malam hari', 'aktif',
         v_kesiswaan, now() - interval '2 hours'
    FROM public.students s WHERE s.id = v_boys[1];
  UPDATE public.attendance SET status = 'skor', notes = NULL, ht_jams = NULL, is_manual = false
   WHERE student_id = v_boys[1] AND date = v_today;

  FOR v_perm IN
    SELECT * FROM (VALUES
      -- Away since yesterday afternoon for a family gathering, due back tomorrow.
      (v_boys[2], 'acara_keluarga', 'Walimah kakak kandung', v_today - 1 + time '15:00', v_today + 1 + time '17:00',
       NULL::timestamp, 'menunggu', NULL::integer, NULL, 'orang_tua', 'ayah', 'Bapak Syahrial'),
      -- A haircut five days ago, back a quarter of an hour early.
      (v_boys[3], 'pangkas', NULL, v_today - 5 + time '08:00', v_today - 5 + time '11:00',
       v_today - 5 + time '10:45', 'tepat_waktu', 0, NULL, 'musrif', NULL, 'Ustadz Fauzan Lubis'),
      -- An errand three days ago, back 2 hours 15 minutes late.
      (v_boys[4], 'keperluan', 'Mengambil berkas di rumah', v_today - 3 + time '13:00', v_today - 3 + time '16:00',
       v_today - 3 + time '18:15', 'terlambat', 135, 'Terjebak macet di jalan pulang', 'teman', NULL, 'Ahmad Fadli'),
      -- Home sick a week ago, due back the next day, back a day, two hours and five minutes late.
      (v_boys[5], 'sakit', 'Demam tinggi', v_today - 8 + time '09:00', v_today - 7 + time '09:00',
       v_today - 6 + time '11:05', 'terlambat', 1565, 'Masih kontrol ke dokter', 'keluarga', NULL, 'Paman Rahmat'),
      -- Yesterday morning to the clinic with a teacher, back on time.
      (v_boys[6], 'lainnya', 'Periksa gigi', v_today - 1 + time '07:30', v_today - 1 + time '10:00',
       v_today - 1 + time '09:50', 'tepat_waktu', 0, NULL, 'guru', NULL, 'Bapak Dedi Kurniawan')
    ) AS p(student_id, reason, description, departure, expected, actual, status, late_minutes, late_notes,
           companion_type, companion_detail, companion_name)
  LOOP
    INSERT INTO public.permission_requests (student_id, reason, description, departure_time, expected_return_time,
                                            actual_return_time, status, late_minutes, late_notes, created_by,
                                            companion_type, companion_detail, companion_name, created_at)
    VALUES (v_perm.student_id, v_perm.reason, v_perm.description, v_perm.departure AT TIME ZONE 'Asia/Jakarta',
            v_perm.expected AT TIME ZONE 'Asia/Jakarta', v_perm.actual AT TIME ZONE 'Asia/Jakarta', v_perm.status,
            v_perm.late_minutes, v_perm.late_notes, v_musrif, v_perm.companion_type, v_perm.companion_detail,
            v_perm.companion_name, v_perm.departure AT TIME ZONE 'Asia/Jakarta')
    RETURNING id INTO v_id;
    INSERT INTO public.attendance AS a (student_id, class_id, date, status, notes, is_manual, permission_id, updated_by)
    SELECT s.id, s.class_id, d::date,
           private.permission_day_status(d::date, v_perm.expected::date, v_perm.reason), NULL, true, v_id, v_musrif
      FROM public.students s,
           generate_series(v_perm.departure::date, coalesce(v_perm.actual::date, v_today), interval '1 day') AS d
     WHERE s.id = v_perm.student_id
    ON CONFLICT (student_id, date) DO UPDATE
      SET class_id = EXCLUDED.class_id, status = EXCLUDED.status, notes = NULL, ht_jams = NULL, is_manual = true,
          permission_id = EXCLUDED.permission_id, updated_by = EXCLUDED.updated_by;
  END LOOP;

  -- Today's Subuh in his rooms, as the sheet saves it: the suspension and the leave show their
  -- own statuses.
  INSERT INTO public.prayer_attendance AS p (student_id, prayer_type, date, status, created_by, updated_by)
  SELECT DISTINCT ON (sr.student_id) sr.student_id, 'Subuh', v_today,
         CASE WHEN k.student_id IS NOT NULL THEN 'skor'
              WHEN q.student_id IS NOT NULL
              THEN private.permission_day_status(v_today, (q.expected_return_time AT TIME ZONE 'Asia/Jakarta')::date,
                                                 q.reason)
              ELSE 'hadir' END,
         v_musrif, v_musrif
    FROM public.student_rooms sr
    JOIN public.musrif_room_assignments m ON m.room_id = sr.room_id AND m.user_id = v_musrif
    LEFT JOIN public.bk_skorsing k ON k.student_id = sr.student_id AND k.status = 'aktif'
                                  AND v_today BETWEEN k.tanggal_mulai AND k.tanggal_selesai
    LEFT JOIN public.permission_requests q ON q.student_id = sr.student_id AND q.actual_return_time IS NULL
                                          AND q.status <> 'ditolak'
  ON CONFLICT (student_id, date, prayer_type) DO UPDATE SET status = EXCLUDED.status, updated_by = EXCLUDED.updated_by;

  -- The first girl of the second supervisor's rooms is in her days.
  UPDATE public.students SET mm_active = true
   WHERE id = (SELECT s.id FROM public.student_rooms sr
                 JOIN public.musrif_room_assignments m ON m.room_id = sr.room_id
                 JOIN public.users u ON u.id = m.user_id AND u.email = 'musrifah@demo.wiramani.id'
                 JOIN public.students s ON s.id = sr.student_id
                WHERE s.gender = 'P' ORDER BY s.nis LIMIT 1);
END
$seed_boarding$;

-- The demo subject teacher is on the duty roster on Wednesdays: his week shows it as a full duty day.
INSERT INTO public.piket_schedule (user_id, day)
SELECT id, 3 FROM public.users WHERE email = 'gurumapel@demo.wiramani.id'
ON CONFLICT (user_id, day) DO NOTHING;

-- The grade book opens on the subject teacher's first class by name: its subjects carry daily
-- scores and a mid-semester score of the current term, so the book shows figures when it opens.
DO $seed_grade_book$
DECLARE
  v_today date := (now() AT TIME ZONE 'Asia/Jakarta')::date;
  v_year_start integer := CASE WHEN extract(month FROM v_today) >= 7 THEN extract(year FROM v_today)::integer
                               ELSE extract(year FROM v_today)::integer - 1 END;
  v_teacher uuid;
  v_class uuid;
BEGIN
  SELECT id INTO v_teacher FROM public.users WHERE email = 'gurumapel@demo.wiramani.id';
  IF v_teacher IS NULL THEN
    RETURN;
  END IF;
  SELECT c.id INTO v_class FROM public.teacher_assignments t JOIN public.classes c ON c.id = t.class_id
   WHERE t.user_id = v_teacher AND t.subject_id IS NOT NULL
   ORDER BY c.name COLLATE "C" LIMIT 1;
  IF v_class IS NULL OR EXISTS (SELECT 1 FROM public.grades g WHERE g.class_id = v_class AND g.teacher_id = v_teacher)
  THEN
    RETURN;
  END IF;
  INSERT INTO public.grades (student_id, subject_id, class_id, teacher_id, type, label, score, semester,
                             academic_year, date)
  SELECT s.id, t.subject_id, v_class, v_teacher, l.type, l.label,
         45 + (abs(hashtext(s.nis || t.subject_id::text || l.label)) % 111) / 2.0,
         CASE WHEN extract(month FROM v_today) >= 7 THEN 1 ELSE 2 END,
         v_year_start || '/' || (v_year_start + 1), v_today - l.ago
    FROM public.teacher_assignments t
    JOIN public.students s ON s.class_id = t.class_id
   CROSS JOIN (VALUES ('harian', 'H1', 20), ('harian', 'H2', 12), ('uts', 'Uts', 5)) AS l(type, label, ago)
   WHERE t.user_id = v_teacher AND t.class_id = v_class AND t.subject_id IS NOT NULL
  ON CONFLICT DO NOTHING;
END
$seed_grade_book$;

-- The headmaster's and the counselling recaps as their readers find them: notes on two teachers
-- by the headmaster and the curriculum coordinator; counselling programmes of all three kinds with
-- their students (a school level in 9A's study plan, university plans in 12A's); and an office
-- member who also teaches a subject, so the headmaster's staff list shows someone whose main role
-- is not a teaching one under "Guru Mapel".
DO $seed_monitoring$
DECLARE
  v_password text := nullif(current_setting('wiramani.demo_password', true), '');
  v_headmaster uuid;
  v_coordinator uuid;
  v_bk uuid;
  v_uid uuid;
  v_program uuid;
  v_today date := (now() AT TIME ZONE 'Asia/Jakarta')::date;
BEGIN
  SELECT id INTO v_headmaster FROM public.users WHERE email = 'kepalamadrasah@demo.wiramani.id';
  IF v_headmaster IS NULL OR v_password IS NULL OR EXISTS (SELECT 1 FROM public.km_guru_journals) THEN
    RETURN;
  END IF;
  SELECT id INTO v_coordinator FROM public.users WHERE email = 'kurikulum@demo.wiramani.id';
  SELECT id INTO v_bk FROM public.users WHERE email = 'bk@demo.wiramani.id';

  INSERT INTO public.km_guru_journals (kepala_madrasah_id, teacher_id, notes, created_at, updated_at)
  SELECT a.id, t.id, n.notes, now() - n.ago, now() - n.ago
    FROM (VALUES ('kepalamadrasah@demo.wiramani.id', 'gurumapel@demo.wiramani.id',
                  'Persiapan mengajar baik; perlu lebih sering memakai media pembelajaran.', interval '3 days'),
                 ('kurikulum@demo.wiramani.id', 'guru.hendra@demo.wiramani.id',
                  'Dua kali terlambat masuk kelas pekan ini; sudah diingatkan secara lisan.', interval '1 day'),
                 ('kepalamadrasah@demo.wiramani.id', 'guru.hendra@demo.wiramani.id',
                  'Perangkat pembelajaran semester ini sudah lengkap.', interval '2 hours'))
         AS n(author, teacher, notes, ago)
    JOIN public.users a ON a.email = n.author
    JOIN public.users t ON t.email = n.teacher;

  -- Study plans: university plans for two students of 12A (the seed's programme), a school level
  -- for two of 9A; interests in 10A and careers in 11A.
  INSERT INTO public.bk_program (bk_id, class_id, kategori)
  SELECT v_bk, c.id, p.kategori
    FROM (VALUES ('9A', 'studi'), ('10A', 'peminatan'), ('11A', 'karier')) AS p(class, kategori)
    JOIN public.classes c ON c.name = p.class
  ON CONFLICT (class_id, kategori) DO NOTHING;

  INSERT INTO public.bk_program_siswa (program_id, student_id, prodi_pilihan, jurusan, lokasi_kampus, nama_kampus,
                                       jalur, sertifikat_nasional, sertifikat_kabupaten, kesimpulan)
  SELECT p.id, s.id, u.prodi, u.jurusan, u.lokasi, u.kampus, u.jalur, u.nasional, u.kabupaten, u.kesimpulan
    FROM public.bk_program p JOIN public.classes c ON c.id = p.class_id AND c.name = '12A' AND p.kategori = 'studi'
    CROSS JOIN LATERAL (SELECT s.id, row_number() OVER (ORDER BY s.nis) AS k FROM public.students s
                         WHERE s.class_id = c.id) s
    JOIN (VALUES (1, 'Pendidikan Agama Islam', 'Tarbiyah', 'Medan', 'UIN Sumatera Utara', 'umptkin', 1, 2,
                  'Peluang besar melalui jalur prestasi hafalan'),
                 (2, 'Teknik Informatika', 'Sains dan Teknologi', 'Medan', 'Universitas Sumatera Utara', 'snbp', 0, 1,
                  'Nilai rapor mendukung; perkuat matematika'))
         AS u(k, prodi, jurusan, lokasi, kampus, jalur, nasional, kabupaten, kesimpulan) ON u.k = s.k;

  INSERT INTO public.bk_program_siswa (program_id, student_id, jenjang_sekolah, sekolah_tujuan, jurusan_sekolah,
                                       provinsi, kabupaten, kesimpulan)
  SELECT p.id, s.id, 'ma', u.sekolah, u.jurusan, 'Sumatera Utara', u.kabupaten, u.kesimpulan
    FROM public.bk_program p JOIN public.classes c ON c.id = p.class_id AND c.name = '9A' AND p.kategori = 'studi'
    CROSS JOIN LATERAL (SELECT s.id, row_number() OVER (ORDER BY s.nis) AS k FROM public.students s
                         WHERE s.class_id = c.id) s
    JOIN (VALUES (1, 'MAS Lestara Wiramani', 'ipa', 'Deli Serdang', 'Melanjutkan di madrasah sendiri'),
                 (2, 'MAN 2 Model Medan', 'agama', 'Kota Medan', 'Ingin memperdalam ilmu agama'))
         AS u(k, sekolah, jurusan, kabupaten, kesimpulan) ON u.k = s.k;

  INSERT INTO public.bk_program_siswa (program_id, student_id, minat, test_dilakukan, hasil_test)
  SELECT p.id, s.id, (ARRAY['ipa', 'ips', 'keagamaan'])[s.k], ARRAY['iq', 'psikologi'],
         (ARRAY['IQ 118, minat sains tinggi', 'IQ 109, minat sosial', 'IQ 112, minat keagamaan'])[s.k]
    FROM public.bk_program p JOIN public.classes c ON c.id = p.class_id AND c.name = '10A' AND p.kategori = 'peminatan'
    CROSS JOIN LATERAL (SELECT s.id, row_number() OVER (ORDER BY s.nis) AS k FROM public.students s
                         WHERE s.class_id = c.id) s
   WHERE s.k <= 3;

  INSERT INTO public.bk_program_siswa (program_id, student_id, bidang_karir, pelajaran_sejalan, saran_jurusan)
  SELECT p.id, s.id, (ARRAY['pendidikan', 'kesehatan'])[s.k], (ARRAY['Bahasa Arab', 'Biologi'])[s.k],
         (ARRAY['Pendidikan Bahasa Arab', 'Keperawatan'])[s.k]
    FROM public.bk_program p JOIN public.classes c ON c.id = p.class_id AND c.name = '11A' AND p.kategori = 'karier'
    CROSS JOIN LATERAL (SELECT s.id, row_number() OVER (ORDER BY s.nis) AS k FROM public.students s
                         WHERE s.class_id = c.id) s
   WHERE s.k <= 2;

  -- An office member who also teaches Arabic: main role "tata_usaha", "guru_mapel" beside it.
  v_uid := gen_random_uuid();
  PERFORM private.auth_create_account(v_uid, 'tu.fitri@demo.wiramani.id', crypt(v_password, gen_salt('bf', 10)));
  INSERT INTO public.users (id, email, full_name, role, phone)
  VALUES (v_uid, 'tu.fitri@demo.wiramani.id', 'Fitri Handayani', 'tata_usaha', '081277001122');
  INSERT INTO public.user_roles (user_id, role) VALUES (v_uid, 'tata_usaha'), (v_uid, 'guru_mapel');

  -- Today's prayers whose time (Western Indonesian Time) has passed when the demo is loaded, for
  -- every boarder not marked yet, by the room's supervisor: a suspension or a leave shows its own
  -- status, a girl in her days "mm", a few others ill or absent.
  INSERT INTO public.prayer_attendance (student_id, prayer_type, date, status, created_by, updated_by)
  SELECT DISTINCT ON (sr.student_id, p.prayer_type) sr.student_id, p.prayer_type, v_today,
         CASE WHEN k.student_id IS NOT NULL THEN 'skor'
              WHEN q.student_id IS NOT NULL
              THEN private.permission_day_status(v_today, (q.expected_return_time AT TIME ZONE 'Asia/Jakarta')::date,
                                                 q.reason)
              WHEN s.mm_active AND s.gender = 'P' THEN 'mm'
              WHEN (hashtext(sr.student_id::text || p.prayer_type) & 2147483647) % 25 = 0 THEN 'sakit'
              WHEN (hashtext(sr.student_id::text || p.prayer_type) & 2147483647) % 25 = 1 THEN 'absen'
              ELSE 'hadir' END,
         m.user_id, m.user_id
    FROM public.student_rooms sr
    JOIN public.students s ON s.id = sr.student_id
    JOIN LATERAL (SELECT a.user_id FROM public.musrif_room_assignments a WHERE a.room_id = sr.room_id
                   ORDER BY a.created_at, a.user_id LIMIT 1) m ON true
    CROSS JOIN (VALUES ('Subuh', time '05:10'), ('Dzuhur', time '12:30'), ('Ashar', time '15:50'),
                       ('Maghrib', time '18:30'), ('Isya', time '19:45')) AS p(prayer_type, starts)
    LEFT JOIN public.bk_skorsing k ON k.student_id = sr.student_id AND k.status = 'aktif'
                                  AND v_today BETWEEN k.tanggal_mulai AND k.tanggal_selesai
    LEFT JOIN public.permission_requests q ON q.student_id = sr.student_id AND q.actual_return_time IS NULL
                                          AND q.status <> 'ditolak'
   WHERE p.starts <= (now() AT TIME ZONE 'Asia/Jakarta')::time
   ORDER BY sr.student_id, p.prayer_type, q.departure_time DESC NULLS LAST
  ON CONFLICT (student_id, date, prayer_type) DO NOTHING;
END
$seed_monitoring$;

-- The duty teacher's day: two or three officers on every school day (the demo duty teacher every
-- day, two homeroom teachers who took the duty role beside him), two subject teachers away today
-- with lessons of their own ("sakit" with a note, "izin"), today's notes by two officers and
-- yesterday's report draft by another, and in class 9B today one student absent, one permitted and
-- one partly present who missed the second lesson (by the day row) and the fourth (by its period
-- row).
DO $seed_duty_teacher$
DECLARE
  v_today date := (now() AT TIME ZONE 'Asia/Jakarta')::date;
  v_agus uuid;
  v_yanti uuid;
  v_fadli uuid;
  v_class uuid;
  v_students uuid[];
  v_second record;
  v_fourth uuid;
BEGIN
  SELECT id INTO v_agus FROM public.users WHERE email = 'piket@demo.wiramani.id';
  SELECT id INTO v_yanti FROM public.users WHERE email = 'guru.yanti@demo.wiramani.id';
  SELECT id INTO v_fadli FROM public.users WHERE email = 'guru.fadli@demo.wiramani.id';
  IF v_agus IS NULL OR v_yanti IS NULL OR v_fadli IS NULL
     OR EXISTS (SELECT 1 FROM public.piket_schedule WHERE user_id = v_yanti) THEN
    RETURN;
  END IF;
  INSERT INTO public.piket_schedule (user_id, day)
  VALUES (v_yanti, 1), (v_yanti, 3), (v_yanti, 5), (v_fadli, 1), (v_fadli, 6)
  ON CONFLICT (user_id, day) DO NOTHING;
  INSERT INTO public.user_roles (user_id, role) VALUES (v_yanti, 'piket'), (v_fadli, 'piket') ON CONFLICT DO NOTHING;

  -- The subject teachers (primary role "guru_mapel") who teach today, first by name, are away.
  UPDATE public.teacher_attendance t
     SET status = x.status, notes = x.notes
    FROM (SELECT u.id, CASE row_number() OVER (ORDER BY u.full_name) WHEN 1 THEN 'sakit' ELSE 'izin' END AS status,
                 CASE row_number() OVER (ORDER BY u.full_name) WHEN 1 THEN 'Demam, surat dokter menyusul' END AS notes
            FROM public.users u
           WHERE u.role = 'guru_mapel'
             AND EXISTS (SELECT 1 FROM public.schedules s
                          WHERE s.teacher_id = u.id AND s.day = extract(isodow FROM v_today))
           ORDER BY u.full_name LIMIT 2) AS x
   WHERE t.teacher_id = x.id AND t.date = v_today;

  -- Today's notes by the demo duty teacher and another officer of the day; yesterday's draft by an
  -- officer of yesterday other than the demo duty teacher.
  INSERT INTO public.piket_notes (user_id, note_date, note, created_at, updated_at)
  SELECT n.user_id, v_today, n.note, (v_today + n.at) AT TIME ZONE 'Asia/Jakarta',
         (v_today + n.at) AT TIME ZONE 'Asia/Jakarta'
    FROM (VALUES (v_agus, 'Gerbang dibuka pukul 06.30; tiga siswa terlambat dicatat di pos piket.', time '07:05'),
                 (coalesce((SELECT p.user_id FROM public.piket_schedule p JOIN public.users u ON u.id = p.user_id
                             WHERE p.day = extract(isodow FROM v_today) AND p.user_id <> v_agus
                             ORDER BY u.full_name LIMIT 1), v_yanti),
                  'Kelas 8B menunggu guru pengganti pada jam ke-2.', time '08:20')) AS n(user_id, note, at);
  INSERT INTO public.piket_report_drafts (report_date, user_id, kegiatan_status, kegiatan_catatan, catatan_tambahan,
                                          updated_at)
  VALUES (v_today - 1,
          coalesce((SELECT p.user_id FROM public.piket_schedule p JOIN public.users u ON u.id = p.user_id
                     WHERE p.day = extract(isodow FROM v_today - 1) AND p.user_id <> v_agus
                     ORDER BY u.full_name LIMIT 1), v_fadli),
          'Aman', 'Pergantian jam berjalan tertib.', 'Kunjungan pengawas madrasah pukul 10.00.',
          (v_today - 1 + time '13:30') AT TIME ZONE 'Asia/Jakarta')
  ON CONFLICT (report_date) DO NOTHING;

  -- Class 9B today, on a school day with lessons.
  SELECT id INTO v_class FROM public.classes WHERE name = '9B';
  SELECT array_agg(a.student_id ORDER BY s.nis) INTO v_students
    FROM public.attendance a JOIN public.students s ON s.id = a.student_id
   WHERE s.class_id = v_class AND a.date = v_today AND a.status = 'hadir'
     AND NOT EXISTS (SELECT 1 FROM public.permission_requests p WHERE p.student_id = s.id);
  SELECT sc.start_time, j.name AS subject, u.full_name AS teacher INTO v_second
    FROM public.schedules sc LEFT JOIN public.subjects j ON j.id = sc.subject_id
    LEFT JOIN public.users u ON u.id = sc.teacher_id
   WHERE sc.class_id = v_class AND sc.day = extract(isodow FROM v_today)
   ORDER BY sc.start_time OFFSET 1 LIMIT 1;
  SELECT sc.id INTO v_fourth FROM public.schedules sc
   WHERE sc.class_id = v_class AND sc.day = extract(isodow FROM v_today)
   ORDER BY sc.start_time OFFSET 3 LIMIT 1;
  IF coalesce(array_length(v_students, 1), 0) < 3 OR v_fourth IS NULL THEN
    RETURN;
  END IF;
  UPDATE public.attendance SET status = 'absen', notes = 'Tanpa keterangan', ht_jams = NULL
   WHERE student_id = v_students[1] AND date = v_today;
  UPDATE public.attendance SET status = 'izin', notes = 'Acara keluarga', ht_jams = NULL
   WHERE student_id = v_students[2] AND date = v_today;
  UPDATE public.attendance
     SET status = 'hadir_tidak_lengkap', ht_jams = ARRAY[2],
         notes = 'Tidak lengkap: tidak hadir Jam ' || to_char(v_second.start_time, 'HH24:MI') || ' ('
                 || coalesce(v_second.subject, '-') || ', ' || coalesce(v_second.teacher, '-') || ')'
   WHERE student_id = v_students[3] AND date = v_today;
  INSERT INTO public.student_period_attendance (student_id, schedule_id, date, status)
  VALUES (v_students[3], v_fourth, v_today, 'absen')
  ON CONFLICT (student_id, schedule_id, date) DO UPDATE SET status = EXCLUDED.status;
END
$seed_duty_teacher$;

-- Report cards as the coordinator sets them up and the homeroom teachers fill them:
-- - 7A (the demo homeroom class) for this semester, on the first letterhead profile, dated the end
--   of the semester in Marunggi, with the eight built-in activities and twelve lines: eight graded
--   subjects of 7A's timetable and four manual ones. Its grade book (daily, mid-term and final
--   grades) and grade contracts make the cards show scores, their words and class averages. Manual
--   parts for all but the last student by NIS: the first one applied by the promotion, the next
--   three half filled, the fifth with a long note, the rest complete.
-- - 12A for semester 2 (this academic year's when the seed runs in January to June, else last
--   year's), with its grades and a decision for every student but two.
DO $seed_rapor$
DECLARE
  v_today date := (now() AT TIME ZONE 'Asia/Jakarta')::date;
  v_year_start integer := CASE WHEN extract(month FROM v_today) >= 7 THEN extract(year FROM v_today)::integer
                               ELSE extract(year FROM v_today)::integer - 1 END;
  v_semester integer := CASE WHEN extract(month FROM v_today) >= 7 THEN 1 ELSE 2 END;
  v_year text := v_year_start || '/' || (v_year_start + 1);
  v_end date := CASE WHEN extract(month FROM v_today) >= 7 THEN make_date(v_year_start, 12, 20)
                     ELSE make_date(v_year_start + 1, 6, 20) END;
  -- Semester 2 of this academic year while it runs (January to June), else of the one before.
  v_s2_start integer := CASE WHEN v_semester = 2 THEN v_year_start ELSE v_year_start - 1 END;
  v_s2_year text := v_s2_start || '/' || (v_s2_start + 1);
  v_coordinator uuid;
  v_class record;
  v_config uuid;
  v_term integer;
  v_term_year text;
  v_count integer;
BEGIN
  IF EXISTS (SELECT 1 FROM public.rapor_configs) THEN
    RETURN;
  END IF;
  SELECT u.id INTO v_coordinator FROM public.users u JOIN public.user_roles r ON r.user_id = u.id
   WHERE r.role = 'kurikulum' ORDER BY u.email LIMIT 1;

  FOR v_class IN SELECT c.id, c.name, c.grade FROM public.classes c WHERE c.name IN ('7A', '12A') ORDER BY c.grade LOOP
    v_term := CASE WHEN v_class.name = '7A' THEN v_semester ELSE 2 END;
    v_term_year := CASE WHEN v_class.name = '7A' THEN v_year ELSE v_s2_year END;
    -- Eight subjects of the class's timetable as graded lines, in the report card's usual order,
    -- then the four manual lines.
    INSERT INTO public.rapor_configs (class_id, semester, academic_year, subjects, activities, tanggal_rapor,
                                      tempat_rapor, profile_id, created_by)
    SELECT v_class.id, v_term, v_term_year,
           (SELECT jsonb_agg(line ORDER BY n) FROM (
              SELECT g.n, jsonb_build_object('key', 'l' || g.n, 'ref', g.id, 'name', g.name) AS line
                FROM (SELECT t.id, t.name,
                             row_number() OVER (ORDER BY array_position(ARRAY['Al-Qur''an Hadis', 'Akidah Akhlak',
                                 'Fikih', 'Sejarah Kebudayaan Islam', 'Bahasa Arab', 'Bahasa Indonesia',
                                 'Bahasa Inggris', 'Matematika', 'Ilmu Pengetahuan Alam', 'Ilmu Pengetahuan Sosial',
                                 'Pendidikan Pancasila', 'Tahfidz'], t.name), t.name) AS n
                        FROM (SELECT DISTINCT j.id, j.name FROM public.schedules s
                                JOIN public.subjects j ON j.id = s.subject_id WHERE s.class_id = v_class.id) t) g
               WHERE g.n <= 8
              UNION ALL
              SELECT 8 + m.n, jsonb_build_object('key', 'l' || (8 + m.n), 'name', m.name)
                FROM (VALUES (1, 'Tahsin'), (2, 'Nahwu'), (3, 'Sharaf'),
                             (4, CASE WHEN v_class.name = '7A' THEN 'Imla''' ELSE 'Insha''' END)) AS m(n, name)) lines),
           CASE WHEN v_class.name = '7A' THEN
             '[{"id": "Tilawah", "arab": "تلاوة القران"}, {"id": "Hafalan", "arab": "المحفوظات"},
               {"id": "Pidato", "arab": "الخطابة"}, {"id": "Khat", "arab": "الخط"},
               {"id": "Muhadhoroh", "arab": "المحاضرة"}, {"id": "Olahraga", "arab": "الرياضة"},
               {"id": "Seni Budaya", "arab": "الفن والثقافة"}, {"id": "Ekstrakurikuler", "arab": "النشاط الإضافي"}]'::jsonb
           ELSE '[{"id": "Tilawah", "arab": "تلاوة القران"}, {"id": "Khat", "arab": "الخط"}]'::jsonb END,
           CASE WHEN v_class.name = '7A' THEN v_end ELSE make_date(v_s2_start + 1, 6, 20) END,
           'Marunggi',
           CASE WHEN v_class.name = '7A'
                THEN (SELECT p.id FROM public.institution_profiles p ORDER BY p.name DESC LIMIT 1)
                ELSE (SELECT p.id FROM public.institution_profiles p WHERE p.short_name = 'MAS Lestara Wiramani') END,
           v_coordinator
    RETURNING id INTO v_config;

    -- The graded lines' grade book where the subject teachers have not filled it yet, and a
    -- contract for each line (two weightings, half of them approved).
    INSERT INTO public.grades (student_id, subject_id, class_id, type, label, score, semester, academic_year, date)
    SELECT s.id, (l->>'ref')::uuid, v_class.id, k.type, k.label,
           55 + abs(hashtext(s.nis || (l->>'ref') || k.label)) % 44, v_term, v_term_year,
           LEAST(v_today, CASE WHEN v_term_year = v_year THEN v_end ELSE make_date(v_s2_start + 1, 6, 20) END) - k.ago
      FROM public.students s
     CROSS JOIN jsonb_array_elements((SELECT subjects FROM public.rapor_configs WHERE id = v_config)) AS l
     CROSS JOIN (VALUES ('harian', 'H1', 60), ('harian', 'H2', 40), ('harian', 'H3', 25), ('uts', 'UTS', 30),
                        ('uas', 'UAS', 3)) AS k(type, label, ago)
     WHERE s.class_id = v_class.id AND l ? 'ref'
       AND NOT EXISTS (SELECT 1 FROM public.grades g WHERE g.class_id = v_class.id
                          AND g.subject_id = (l->>'ref')::uuid AND g.semester = v_term
                          AND g.academic_year = v_term_year)
    ON CONFLICT DO NOTHING;
    INSERT INTO public.grade_contracts (class_id, subject_id, semester, academic_year, weight_harian, weight_uts,
                                        weight_uas, weight_akhir, status)
    SELECT v_class.id, (l.value->>'ref')::uuid, v_term, v_term_year,
           CASE WHEN l.ordinality % 2 = 0 THEN 40 ELSE 50 END, CASE WHEN l.ordinality % 2 = 0 THEN 30 ELSE 20 END,
           30, 0, CASE WHEN l.ordinality % 2 = 0 THEN 'disetujui' ELSE 'draft' END
      FROM jsonb_array_elements((SELECT subjects FROM public.rapor_configs WHERE id = v_config))
           WITH ORDINALITY AS l(value, ordinality)
     WHERE l.value ? 'ref'
    ON CONFLICT DO NOTHING;

    SELECT count(*) INTO v_count FROM public.students WHERE class_id = v_class.id;
    INSERT INTO public.rapor_extras (rapor_config_id, student_id, extra_scores, sikap_1, sikap_2, sikap_3,
                                     activities, catatan, keputusan, sakit_manual, izin_manual, alpa_manual, applied)
    SELECT v_config, r.id,
           CASE WHEN r.half THEN jsonb_build_object('l9', 68 + abs(hashtext(r.nis || 'l9')) % 28,
                                                                 'l10', 65 + abs(hashtext(r.nis || 'l10')) % 30)
                ELSE jsonb_build_object('l9', 68 + abs(hashtext(r.nis || 'l9')) % 28,
                                        'l10', 65 + abs(hashtext(r.nis || 'l10')) % 30,
                                        'l11', 72 + abs(hashtext(r.nis || 'l11')) % 24,
                                        'l12', 70 + abs(hashtext(r.nis || 'l12')) % 26) END,
           (ARRAY['أ', 'ب', 'ب', 'ج'])[1 + abs(hashtext(r.nis || 's1')) % 4],
           CASE WHEN NOT r.half THEN (ARRAY['أ', 'ب', 'ج'])[1 + abs(hashtext(r.nis || 's2')) % 3] END,
           CASE WHEN NOT r.half THEN (ARRAY['أ', 'ب'])[1 + abs(hashtext(r.nis || 's3')) % 2] END,
           CASE WHEN r.half THEN '[]'::jsonb ELSE
             (SELECT jsonb_agg(jsonb_build_object('name', a->>'arab',
                                                  'nilai', (ARRAY['أ', 'ب', 'ب', 'ج'])[1 + abs(hashtext(r.nis || (a->>'id'))) % 4]))
                FROM jsonb_array_elements((SELECT activities FROM public.rapor_configs WHERE id = v_config)) AS a) END,
           CASE WHEN r.half THEN NULL
                WHEN v_class.name = '7A' AND r.k = 5 THEN 'Ananda menunjukkan perkembangan yang sangat baik sepanjang semester ini: hafalan '
                                  'bertambah dua juz, bacaan Al-Qur''an semakin lancar dan tartil, dan ia aktif dalam '
                                  'muhadhoroh serta kegiatan kebersihan asrama. Kedisiplinan sholat berjamaah perlu '
                                  'dipertahankan, dan kami berharap ananda lebih berani bertanya di kelas, terutama '
                                  'pada pelajaran Nahwu dan Sharaf. Terus semangat belajar dan jaga kesehatan!'
                ELSE (ARRAY['Rajin belajar. Tetap semangat!', 'Perlu meningkatkan hafalan',
                            'Siswa yang rajin dan disiplin', 'Jaga sholat. Jangan terlambat'])[1 + abs(hashtext(r.nis || 'c')) % 4] END,
           CASE WHEN v_term = 2 AND NOT r.half AND NOT (v_class.name = '12A' AND r.k = v_count - 1)
                THEN CASE WHEN v_class.grade IN (9, 12) THEN 'lulus' ELSE 'naik' END END,
           CASE WHEN NOT r.half THEN abs(hashtext(r.nis || 'sk')) % 3 END,
           CASE WHEN NOT r.half THEN abs(hashtext(r.nis || 'iz')) % 3 END,
           CASE WHEN NOT r.half THEN abs(hashtext(r.nis || 'al')) % 2 END,
           v_class.name = '7A' AND r.k = 1
      FROM (SELECT x.*, v_class.name = '7A' AND x.k BETWEEN 2 AND 4 AS half
              FROM (SELECT s.id, s.nis, row_number() OVER (ORDER BY s.nis) AS k
                      FROM public.students s WHERE s.class_id = v_class.id) x) r
     WHERE r.k < v_count;
  END LOOP;
END
$seed_rapor$;

-- ---------------------------------------------------------------------------------------------
-- Suspensions beside the running ones: a proposal in 8B waiting for student affairs, and a 10A
-- suspension of two weeks ago, approved, served and ended with the student's return.
-- ---------------------------------------------------------------------------------------------
DO $seed_bk2$
DECLARE
  v_today date := current_date;
  v_bk uuid;
  v_kesiswaan uuid;
  v_student record;
  v_students uuid[];
  v_homeroom record;
  v_teacher record;
  v_layanan uuid;
BEGIN
  SELECT id INTO v_bk FROM public.users WHERE email = 'bk@demo.wiramani.id';
  SELECT id INTO v_kesiswaan FROM public.users WHERE email = 'kesiswaan@demo.wiramani.id';
  IF v_bk IS NULL OR v_kesiswaan IS NULL THEN
    RETURN;
  END IF;

  INSERT INTO public.bk_skorsing (student_id, class_id, bk_id, tanggal_mulai, tanggal_selesai, alasan, status)
  SELECT s.id, s.class_id, v_bk, v_today + 1, v_today + 3, 'Keluar asrama tanpa izin pada malam hari', 'diajukan'
    FROM public.students s JOIN public.classes c ON c.id = s.class_id
   WHERE c.name = '8B'
     AND NOT EXISTS (SELECT 1 FROM public.bk_skorsing k WHERE k.student_id = s.id)
     AND NOT EXISTS (SELECT 1 FROM public.permission_requests p WHERE p.student_id = s.id)
   ORDER BY s.nis LIMIT 1;

  SELECT s.id, s.class_id, c.wali_kelas_id INTO v_student
    FROM public.students s JOIN public.classes c ON c.id = s.class_id
   WHERE c.name = '10A'
     AND NOT EXISTS (SELECT 1 FROM public.bk_skorsing k WHERE k.student_id = s.id)
     AND NOT EXISTS (SELECT 1 FROM public.permission_requests p WHERE p.student_id = s.id)
   ORDER BY s.nis LIMIT 1;
  IF v_student.id IS NOT NULL THEN
    INSERT INTO public.bk_skorsing (student_id, class_id, bk_id, tanggal_mulai, tanggal_selesai, alasan, status,
                                    disetujui_oleh, disetujui_pada, tanggal_kembali, dikembalikan_oleh)
    VALUES (v_student.id, v_student.class_id, v_bk, v_today - 16, v_today - 14,
            'Merusak fasilitas kelas', 'selesai', v_kesiswaan, now() - interval '17 days', v_today - 13,
            v_student.wali_kelas_id);
    UPDATE public.attendance SET status = 'skor', notes = NULL, ht_jams = NULL, is_manual = false
     WHERE student_id = v_student.id AND date BETWEEN v_today - 16 AND v_today - 14;
  END IF;

  -- 7A: a consultation, a referral, and an individual counselling carried through its three
  -- stages with their times, its homeroom teacher and a subject teacher as witnesses.
  SELECT array_agg(s.id ORDER BY s.nis) INTO v_students
    FROM public.students s JOIN public.classes c ON c.id = s.class_id WHERE c.name = '7A';
  SELECT u.id, u.full_name INTO v_homeroom
    FROM public.classes c JOIN public.users u ON u.id = c.wali_kelas_id WHERE c.name = '7A';
  SELECT id, full_name INTO v_teacher FROM public.users WHERE email = 'gurumapel@demo.wiramani.id';
  IF coalesce(array_length(v_students, 1), 0) < 12 OR v_homeroom.id IS NULL OR v_teacher.id IS NULL THEN
    RETURN;
  END IF;

  INSERT INTO public.bk_layanan (bk_id, jenis_layanan, bentuk, judul, catatan, pendahuluan, pihak_terlibat, tahap,
                                 waktu_tahap1, created_at)
  VALUES (v_bk, 'konsultasi', 'individu', 'Konsultasi pilihan ekstrakurikuler',
          'Siswa ragu memilih antara pramuka dan tahfidz', 'Mendengarkan minat dan jadwal siswa', '{}', 1,
          now() - interval '6 days', now() - interval '6 days')
  RETURNING id INTO v_layanan;
  INSERT INTO public.bk_layanan_siswa (layanan_id, student_id) VALUES (v_layanan, v_students[10]);

  INSERT INTO public.bk_layanan (bk_id, jenis_layanan, bentuk, judul, catatan, pendahuluan, inti, pihak_terlibat,
                                 pihak_orang, tahap, waktu_tahap1, waktu_tahap2, created_at)
  VALUES (v_bk, 'rujukan', 'individu', 'Rujukan ke puskesmas untuk pemeriksaan pendengaran',
          'Orang tua sudah dihubungi', 'Siswa sering tidak mendengar panggilan guru',
          'Surat rujukan dibuat bersama wali kelas', ARRAY['wali_kelas'],
          jsonb_build_array(jsonb_build_object('role', 'wali_kelas', 'user_id', v_homeroom.id, 'name',
                                               v_homeroom.full_name)),
          2, now() - interval '5 days', now() - interval '4 days', now() - interval '5 days')
  RETURNING id INTO v_layanan;
  INSERT INTO public.bk_layanan_siswa (layanan_id, student_id) VALUES (v_layanan, v_students[11]);

  INSERT INTO public.bk_layanan (bk_id, jenis_layanan, bentuk, judul, jenis_kasus, jenis_peringatan, catatan,
                                 pendahuluan, inti, analisis_kesimpulan, evaluasi, pihak_terlibat, pihak_orang, tahap,
                                 waktu_tahap1, waktu_tahap2, waktu_tahap3, created_at)
  VALUES (v_bk, 'perorangan', 'individu', 'Sering terlambat masuk kelas pagi', 'Kedisiplinan', 'sp1',
          'Terlambat lima kali dalam dua minggu',
          'Membangun suasana nyaman dan menjelaskan tujuan pertemuan',
          'Menggali penyebab: tidur larut karena bermain gawai; menyusun jadwal tidur bersama wali kelas dan guru mapel',
          'Keterlambatan berasal dari kebiasaan tidur; siswa sanggup mengikuti jadwal tidur pukul 21.30',
          'Dalam satu minggu terakhir siswa tidak terlambat', ARRAY['wali_kelas', 'guru_mapel'],
          jsonb_build_array(
            jsonb_build_object('role', 'wali_kelas', 'user_id', v_homeroom.id, 'name', v_homeroom.full_name),
            jsonb_build_object('role', 'guru_mapel', 'user_id', v_teacher.id, 'name', v_teacher.full_name)),
          3, (v_today - 9 + time '08:15') AT TIME ZONE 'Asia/Jakarta',
          (v_today - 9 + time '08:45') AT TIME ZONE 'Asia/Jakarta',
          (v_today - 2 + time '10:30') AT TIME ZONE 'Asia/Jakarta', now() - interval '9 days')
  RETURNING id INTO v_layanan;
  INSERT INTO public.bk_layanan_siswa (layanan_id, student_id) VALUES (v_layanan, v_students[12]);
END
$seed_bk2$;

-- The Quran book of the boarding house: each boarder reads after his level (an Iqro volume's pages,
-- a Juz Amma surah, or a surah of his juz), about half of each room today; surah names as the juz
-- table spells them, so memorised ranges count; the boarders marked in juz 30 hold that juz whole as
-- the marking writes it, one boarder has juz 1 complete, one mark is made today and the others
-- earlier; and every boarder is learning several doa.
DO $seed_quran$
DECLARE
  v_today date := (now() AT TIME ZONE 'Asia/Jakarta')::date;
  v_student record;
  v_segment record;
  v_juz integer;
  v_first text;
  v_doa uuid[];
BEGIN
  -- The juz table's spelling.
  UPDATE public.memorizations SET surah = 'An-Naba' WHERE surah = 'An-Naba''';
  UPDATE public.quran_readings SET surah = 'An-Naba' WHERE surah = 'An-Naba''';

  -- The boarders' readings of the last five days follow their level; today's for every other boarder
  -- of a room.
  DELETE FROM public.quran_readings q
   USING public.student_rooms sr, public.musrif_room_assignments m
   WHERE q.student_id = sr.student_id AND m.room_id = sr.room_id AND q.created_by = m.user_id;
  FOR v_student IN
    SELECT s.id, coalesce(s.quran_level, '') AS level, m.user_id AS musrif,
           row_number() OVER (PARTITION BY sr.room_id ORDER BY s.full_name) AS k
      FROM public.student_rooms sr JOIN public.students s ON s.id = sr.student_id
      JOIN public.musrif_room_assignments m ON m.room_id = sr.room_id
  LOOP
    FOR g IN 0..4 LOOP
      CONTINUE WHEN g = 0 AND v_student.k % 2 = 0;
      IF v_student.level = 'iqro' THEN
        INSERT INTO public.quran_readings (student_id, juz, surah, from_ayat, to_ayat, date, created_by)
        VALUES (v_student.id, 1 + (v_student.k::integer % 6), '', 1 + g * 4, 4 + g * 4, v_today - g, v_student.musrif);
      ELSIF v_student.level LIKE 'juz\_%' AND v_student.level <> 'juz_amma' THEN
        v_juz := substr(v_student.level, 5)::integer;
        SELECT name INTO v_first FROM (VALUES
          (1, 'Al-Baqarah'), (2, 'Al-Baqarah'), (3, 'Ali Imran'), (4, 'An-Nisa'), (5, 'An-Nisa')) AS t(juz, name)
         WHERE t.juz = v_juz;
        INSERT INTO public.quran_readings (student_id, juz, surah, from_ayat, to_ayat, date, created_by)
        VALUES (v_student.id, v_juz, coalesce(v_first, 'Al-Baqarah'), 150 - g * 5 - (CASE WHEN v_juz = 1 THEN 20 ELSE 0 END),
                155 - g * 5 - (CASE WHEN v_juz = 1 THEN 20 ELSE 0 END), v_today - g, v_student.musrif);
      ELSE
        INSERT INTO public.quran_readings (student_id, juz, surah, from_ayat, to_ayat, date, created_by)
        VALUES (v_student.id, 0, (ARRAY['An-Naba', 'An-Nazi''at', 'Abasa', 'At-Takwir', 'Al-Infitar'])[1 + g],
                1, 10 + g, v_today - g, v_student.musrif);
      END IF;
    END LOOP;
  END LOOP;

  -- A mark of juz 30 stands for the whole juz: the segments the boarder's rows do not cover yet,
  -- whole, as the marking writes them.
  FOR v_student IN
    SELECT t.student_id, t.marked_by FROM public.tahfidz t WHERE t.juz = 30
  LOOP
    FOR v_segment IN
      SELECT * FROM (VALUES
        ('An-Naba', 1, 40), ('An-Nazi''at', 1, 46), ('Abasa', 1, 42), ('At-Takwir', 1, 29), ('Al-Infitar', 1, 19),
        ('Al-Mutaffifin', 1, 36), ('Al-Insyiqaq', 1, 25), ('Al-Buruj', 1, 22), ('At-Tariq', 1, 17), ('Al-A''la', 1, 19),
        ('Al-Ghasiyah', 1, 26), ('Al-Fajr', 1, 30), ('Al-Balad', 1, 20), ('Asy-Syams', 1, 15), ('Al-Lail', 1, 21),
        ('Ad-Duha', 1, 11), ('Asy-Syarh', 1, 8), ('At-Tin', 1, 8), ('Al-Alaq', 1, 19), ('Al-Qadr', 1, 5),
        ('Al-Bayyinah', 1, 8), ('Az-Zalzalah', 1, 8), ('Al-Adiyat', 1, 11), ('Al-Qari''ah', 1, 11), ('At-Takasur', 1, 8),
        ('Al-Asr', 1, 3), ('Al-Humazah', 1, 9), ('Al-Fil', 1, 5), ('Quraisy', 1, 4), ('Al-Ma''un', 1, 7),
        ('Al-Kausar', 1, 3), ('Al-Kafirun', 1, 6), ('An-Nasr', 1, 3), ('Al-Lahab', 1, 5), ('Al-Ikhlas', 1, 4),
        ('Al-Falaq', 1, 5), ('An-Nas', 1, 6)) AS seg(surah, from_ayat, to_ayat)
    LOOP
      CONTINUE WHEN (SELECT count(DISTINCT a) FROM public.memorizations m, generate_series(m.from_ayat, m.to_ayat) a
                      WHERE m.student_id = v_student.student_id AND m.juz = 30 AND m.surah = v_segment.surah
                        AND a BETWEEN v_segment.from_ayat AND v_segment.to_ayat)
                    = v_segment.to_ayat - v_segment.from_ayat + 1;
      INSERT INTO public.memorizations (student_id, juz, surah, from_ayat, to_ayat, date, created_by, source)
      VALUES (v_student.student_id, 30, v_segment.surah, v_segment.from_ayat, v_segment.to_ayat, v_today - 20,
              v_student.marked_by, 'tahfidz');
    END LOOP;
  END LOOP;

  -- One boarder at the juz 1 level has memorised juz 1 whole, over three weeks, and it is marked.
  SELECT s.id, m.user_id AS musrif INTO v_student
    FROM public.student_rooms sr JOIN public.students s ON s.id = sr.student_id
    JOIN public.musrif_room_assignments m ON m.room_id = sr.room_id
   ORDER BY coalesce(s.quran_level = 'juz_1', false) DESC, s.full_name LIMIT 1;
  IF FOUND THEN
    INSERT INTO public.memorizations (student_id, juz, surah, from_ayat, to_ayat, date, created_by) VALUES
      (v_student.id, 1, 'Al-Fatihah', 1, 7, v_today - 21, v_student.musrif),
      (v_student.id, 1, 'Al-Baqarah', 1, 70, v_today - 14, v_student.musrif),
      (v_student.id, 1, 'Al-Baqarah', 71, 141, v_today - 7, v_student.musrif);
    INSERT INTO public.tahfidz (student_id, juz, marked_by) VALUES (v_student.id, 1, v_student.musrif)
      ON CONFLICT (student_id, juz) DO NOTHING;
  END IF;

  -- The marks were made on earlier days; the juz 1 mark is today's.
  ALTER TABLE public.tahfidz DISABLE TRIGGER tahfidz_marked_at;
  UPDATE public.tahfidz SET marked_at = (v_today - 20 + time '20:00') AT TIME ZONE 'Asia/Jakarta' WHERE juz = 30;
  UPDATE public.tahfidz SET marked_at = (v_today + time '07:30') AT TIME ZONE 'Asia/Jakarta' WHERE juz = 1;
  ALTER TABLE public.tahfidz ENABLE TRIGGER tahfidz_marked_at;

  -- Several doa in progress for every boarder.
  INSERT INTO public.doa_items (name, category, description, created_by)
  SELECT v.name, v.category, v.description, (SELECT id FROM public.users WHERE email = 'admin@demo.wiramani.id')
    FROM (VALUES ('Ayat Kursi', 'hafalan_lain', 'Al-Baqarah 255'),
                 ('Doa sebelum tidur', 'lainnya', NULL),
                 ('Dzikir sesudah sholat', 'dzikir', 'Tasbih, tahmid dan takbir 33 kali'),
                 ('Doa qunut', 'doa_selesai_sholat', NULL)) AS v(name, category, description)
   WHERE NOT EXISTS (SELECT 1 FROM public.doa_items d WHERE d.name = v.name);
  SELECT array_agg(id ORDER BY name) INTO v_doa FROM public.doa_items;
  INSERT INTO public.doa_memorizations (student_id, doa_item_id, status, created_by)
  SELECT sr.student_id, v_doa[1 + ((hashtext(sr.student_id::text) & 2147483647) + n) % array_length(v_doa, 1)],
         (ARRAY['sedang', 'sedang', 'lengkap'])[1 + n], m.user_id
    FROM public.student_rooms sr JOIN public.musrif_room_assignments m ON m.room_id = sr.room_id,
         generate_series(0, 2) AS n
  ON CONFLICT (student_id, doa_item_id) DO NOTHING;
END
$seed_quran$;

-- Student cards: card records for every student of 7A and 10A this academic year and for half of
-- 8A last year, and 9A's exam numbers for this year and semester.
DO $seed_cards$
DECLARE
  v_year_start int := CASE WHEN extract(month FROM current_date) >= 7 THEN extract(year FROM current_date)::int
                           ELSE extract(year FROM current_date)::int - 1 END;
  v_year text := v_year_start || '/' || (v_year_start + 1);
  v_last_year text := (v_year_start - 1) || '/' || v_year_start;
  v_semester text := CASE WHEN extract(month FROM current_date) >= 7 THEN 'ganjil' ELSE 'genap' END;
BEGIN
  IF EXISTS (SELECT 1 FROM public.student_cards) THEN
    RETURN;
  END IF;
  INSERT INTO public.student_cards (nis, nisn, full_name, gender, tempat_tanggal_lahir, class_id, academic_year)
  SELECT s.nis, s.nisn, s.full_name, s.gender, s.tempat_tanggal_lahir, s.class_id, v_year
    FROM public.students s JOIN public.classes c ON c.id = s.class_id
   WHERE c.name IN ('7A', '10A');
  INSERT INTO public.student_cards (nis, nisn, full_name, gender, tempat_tanggal_lahir, class_id, academic_year)
  SELECT s.nis, s.nisn, s.full_name, s.gender, s.tempat_tanggal_lahir, s.class_id, v_last_year
    FROM public.students s JOIN public.classes c ON c.id = s.class_id
   WHERE c.name = '8A' AND right(s.nis, 1) IN ('1', '3', '5', '7', '9');
  INSERT INTO public.student_exam_numbers (student_id, academic_year, semester, exam_number)
  SELECT s.id, v_year, v_semester, '09-' || lpad((row_number() OVER (ORDER BY s.full_name))::text, 3, '0')
    FROM public.students s JOIN public.classes c ON c.id = s.class_id
   WHERE c.name = '9A' AND s.nisn IS NOT NULL
  ON CONFLICT (student_id, academic_year, semester) DO NOTHING;
END
$seed_cards$;

-- Textbooks beyond grade 7 and the copies of the first homeroom class: a subject with two books
-- (grade 8), a book without a subject (grades 10 to 12), a mandatory book for every class, and
-- numbered copies for most students of 7A, some returned, some damaged or lost, a few missing, so
-- that distribution, archive and shortage report show a plausible school.
DO $seed_inv$
DECLARE
  v_admin uuid;
  v_class uuid;
  v_today date := (now() AT TIME ZONE 'Asia/Jakarta')::date;
BEGIN
  SELECT id INTO v_admin FROM public.users WHERE email = 'admin@demo.wiramani.id';
  SELECT id INTO v_class FROM public.classes WHERE name = '7A';
  IF v_admin IS NULL OR v_class IS NULL OR EXISTS (SELECT 1 FROM public.books WHERE abbreviation = 'MTK1') THEN
    RETURN;
  END IF;
  INSERT INTO public.books (name, subject, type, abbreviation, created_by) VALUES
    ('Matematika Kelas VIII Jilid 1', 'Matematika', 'wajib', 'MTK1', v_admin),
    ('Matematika Kelas VIII Jilid 2', 'Matematika', 'wajib', 'MTK2', v_admin),
    ('Al-Qur''an Hadis Kelas IX', 'Al-Qur''an Hadis', 'wajib', 'QH9', v_admin),
    ('Tajwid Praktis', NULL, 'wajib', '', v_admin),
    ('Bahasa Indonesia Kelas X', 'Bahasa Indonesia', 'wajib', 'BIN', v_admin),
    ('Akidah Akhlak', 'Akidah Akhlak', 'wajib', 'AA', v_admin);
  INSERT INTO public.book_class_assignments (book_id, class_id)
  SELECT b.id, c.id
    FROM public.books b
    JOIN public.classes c
      ON (b.abbreviation IN ('MTK1', 'MTK2') AND c.grade = 8)
      OR (b.abbreviation = 'QH9' AND c.grade = 9)
      OR (b.name = 'Tajwid Praktis' AND c.grade >= 10)
      OR (b.abbreviation = 'BIN' AND c.grade = 10);

  -- 7A's copies of its two books and of the book for every class, numbered in name order; the
  -- last three students have no Fikih copy, the last four no Akidah Akhlak copy and the last five
  -- no Arabic copy yet.
  INSERT INTO public.book_assignments (book_id, student_id, class_id, book_number, created_at, is_returned,
                                       returned_at, condition, condition_notes)
  SELECT b.id, s.id, v_class,
         b.abbreviation || '-' || lpad(s.k::text, 3, '0'),
         now() - make_interval(days => (60 - s.k)::int),
         s.k % 7 = 0,
         CASE WHEN s.k % 7 = 0 THEN (v_today - s.k::int)::timestamp AT TIME ZONE 'Asia/Jakarta' END,
         CASE WHEN s.k % 11 = 0 THEN 'rusak' WHEN s.k % 13 = 0 THEN 'hilang' WHEN s.k % 7 = 0 THEN 'baik' END,
         CASE WHEN s.k % 11 = 0 THEN 'Sampul sobek' WHEN s.k % 13 = 0 THEN 'Tertinggal di asrama' ELSE '' END
    FROM (SELECT st.id, row_number() OVER (ORDER BY lower(st.full_name), st.id) AS k,
                 count(*) OVER () AS n
            FROM public.students st WHERE st.class_id = v_class) s
    JOIN public.books b ON (b.abbreviation = 'FIK7' AND s.k <= s.n - 3) OR (b.abbreviation = 'BAR7' AND s.k <= s.n - 5)
                        OR (b.abbreviation = 'AA' AND s.k <= s.n - 4);
END
$seed_inv$;

-- ---------------------------------------------------------------------------------------------
-- Student records: the homeroom teachers' checks name the wrong items by the labels the
-- verification screen shows and stores ("Tempat Tanggal Lahir", …), never by column names.
-- ---------------------------------------------------------------------------------------------
DO $seed_records$
BEGIN
  UPDATE public.student_verifications v
     SET error_fields = ARRAY(SELECT CASE f
                                       WHEN 'nama_lengkap' THEN 'Nama Lengkap'
                                       WHEN 'nisn' THEN 'NISN'
                                       WHEN 'tempat_tanggal_lahir' THEN 'Tempat Tanggal Lahir'
                                       WHEN 'kontak_orang_tua' THEN 'Kontak Orang Tua'
                                       WHEN 'alamat' THEN 'Alamat'
                                       ELSE f
                                     END
                                FROM unnest(v.error_fields) AS f)
   WHERE v.error_fields && ARRAY['nama_lengkap', 'nisn', 'tempat_tanggal_lahir', 'kontak_orang_tua', 'alamat'];

  -- The class ranking of 7A: a score in each of its categories for most students (every seventh
  -- student still waits for the teacher's entry), spread so that the ranking has a clear top.
  INSERT INTO public.ranking_scores (category_id, student_id, score)
  SELECT k.id, s.id,
         round((60 + (abs(hashtext(s.nis || k.name)) % 3500) / 100.0)::numeric, 2)
    FROM public.ranking_categories k
    JOIN public.ranking_configs r ON r.id = k.config_id
    JOIN public.classes c ON c.id = r.class_id AND c.name = '7A'
    JOIN public.students s ON s.class_id = c.id
   WHERE abs(hashtext(s.nis)) % 7 <> 0
  ON CONFLICT (category_id, student_id) DO NOTHING;

  -- 7A's counselling programmes as its homeroom teacher sees them: interests with the tests
  -- taken, and the school level two students aim for after the madrasah.
  INSERT INTO public.bk_program (bk_id, class_id, kategori)
  SELECT u.id, c.id, p.kategori
    FROM (VALUES ('peminatan'), ('studi')) AS p(kategori)
    CROSS JOIN public.classes c
    JOIN public.users u ON u.email = 'bk@demo.wiramani.id'
   WHERE c.name = '7A'
  ON CONFLICT (class_id, kategori) DO NOTHING;
  INSERT INTO public.bk_program_siswa (program_id, student_id, minat, test_dilakukan, hasil_test)
  SELECT p.id, s.id, u.minat, u.tests, u.hasil
    FROM public.bk_program p JOIN public.classes c ON c.id = p.class_id AND c.name = '7A' AND p.kategori = 'peminatan'
    CROSS JOIN LATERAL (SELECT s.id, row_number() OVER (ORDER BY s.nis) AS k FROM public.students s
                         WHERE s.class_id = c.id) s
    JOIN (VALUES (1, 'keagamaan', ARRAY['iq', 'observasi'], 'Kuat di seni dan hafalan'),
                 (2, 'ipa', ARRAY['iq', 'psikologi'], 'Visual; tertarik eksperimen'),
                 (3, 'ips', ARRAY['eq', 'Tes minat bakat'], 'Kinestetik; aktif di ekstrakurikuler'))
         AS u(k, minat, tests, hasil) ON u.k = s.k;
  INSERT INTO public.bk_program_siswa (program_id, student_id, jenjang_sekolah, sekolah_tujuan, jurusan_sekolah,
                                       provinsi, kabupaten, kesimpulan)
  SELECT p.id, s.id, 'ma', u.sekolah, u.jurusan, 'Sumatera Utara', u.kabupaten, u.kesimpulan
    FROM public.bk_program p JOIN public.classes c ON c.id = p.class_id AND c.name = '7A' AND p.kategori = 'studi'
    CROSS JOIN LATERAL (SELECT s.id, row_number() OVER (ORDER BY s.nis) AS k FROM public.students s
                         WHERE s.class_id = c.id) s
    JOIN (VALUES (1, 'MAS Lestara Wiramani', 'ipa', 'Deli Serdang', 'Ingin lanjut di madrasah sendiri'),
                 (2, 'MAN 1 Medan', 'agama', 'Kota Medan', 'Orang tua mendukung jurusan agama'))
         AS u(k, sekolah, jurusan, kabupaten, kesimpulan) ON u.k = s.k;
END
$seed_records$;

-- Teacher attendance of this month up to yesterday and of last month on school days, as the
-- sheets leave it: mostly present, some sick or excused with notes, some who missed classes they
-- teach that weekday; and leave requests waiting, rejected, approved over past days (their days
-- written "cuti" as the month grid writes them) and approved over today.
DO $seed_tatt$
DECLARE
  v_today date := (now() AT TIME ZONE 'Asia/Jakarta')::date;
  v_first date := (date_trunc('month', (now() AT TIME ZONE 'Asia/Jakarta')::date) - interval '1 month')::date;
  v_coordinator uuid;
  v_duty uuid;
  v_past uuid;
  v_current uuid;
  v_waiting uuid;
  v_rejected uuid;
BEGIN
  SELECT id INTO v_coordinator FROM public.users WHERE email = 'kurikulum@demo.wiramani.id';
  SELECT id INTO v_duty FROM public.users WHERE email = 'piket@demo.wiramani.id';
  SELECT id INTO v_past FROM public.users WHERE email = 'guru.ratna@demo.wiramani.id';
  SELECT id INTO v_current FROM public.users WHERE email = 'guru.hendra@demo.wiramani.id';
  SELECT id INTO v_waiting FROM public.users WHERE email = 'gurumapel@demo.wiramani.id';
  SELECT id INTO v_rejected FROM public.users WHERE email = 'guru.lina@demo.wiramani.id';
  IF v_coordinator IS NULL OR v_duty IS NULL OR v_past IS NULL OR v_current IS NULL OR v_waiting IS NULL
     OR v_rejected IS NULL
     OR EXISTS (SELECT 1 FROM public.teacher_leave_requests WHERE description = 'Umrah bersama keluarga') THEN
    RETURN;
  END IF;

  -- The school days (Monday to Saturday) from the first of last month to yesterday; the last
  -- week's rows of the demo stay as they are.
  INSERT INTO public.teacher_attendance (teacher_id, date, status, notes, created_by, updated_by, created_at,
                                         updated_at)
  SELECT x.teacher_id, x.day,
         CASE WHEN x.roll < 0.04 THEN 'sakit' WHEN x.roll < 0.07 THEN 'izin'
              WHEN x.roll < 0.10 AND x.taught IS NOT NULL THEN 'hadir_tidak_lengkap' ELSE 'hadir' END,
         CASE WHEN x.roll < 0.04 THEN (ARRAY['Demam', 'Sakit gigi', 'Flu, surat dokter menyusul'])[1 + (x.k % 3)]
              WHEN x.roll < 0.07 THEN (ARRAY['Keperluan keluarga', 'Mengurus dokumen', 'Rapat dinas'])[1 + (x.k % 3)]
              WHEN x.roll < 0.10 AND x.taught IS NOT NULL THEN 'Kelas: ' || x.taught END,
         v_duty, v_duty, (x.day + time '07:15') AT TIME ZONE 'Asia/Jakarta',
         (x.day + time '07:15') AT TIME ZONE 'Asia/Jakarta'
    FROM (SELECT u.id AS teacher_id, d::date AS day, random() AS roll,
                 row_number() OVER () AS k,
                 (SELECT c.name FROM public.schedules sc JOIN public.classes c ON c.id = sc.class_id
                   WHERE sc.teacher_id = u.id AND sc.day = extract(isodow FROM d)
                   ORDER BY sc.start_time LIMIT 1) AS taught
            FROM public.users u
            CROSS JOIN generate_series(v_first, v_today - 1, interval '1 day') AS d
           WHERE u.role <> 'yayasan' AND extract(isodow FROM d) <= 6) AS x
  ON CONFLICT (teacher_id, date) DO NOTHING;

  -- Today's partial attendance names a class the teacher teaches today.
  UPDATE public.teacher_attendance t
     SET notes = 'Kelas: ' || c.name
    FROM public.schedules sc JOIN public.classes c ON c.id = sc.class_id
   WHERE t.date = v_today AND t.status = 'hadir_tidak_lengkap'
     AND sc.teacher_id = t.teacher_id AND sc.day = extract(isodow FROM v_today)
     AND sc.start_time = (SELECT min(s2.start_time) FROM public.schedules s2
                           WHERE s2.teacher_id = t.teacher_id AND s2.day = extract(isodow FROM v_today));
  UPDATE public.teacher_attendance t SET status = 'hadir', notes = NULL
   WHERE t.date = v_today AND t.status = 'hadir_tidak_lengkap'
     AND NOT EXISTS (SELECT 1 FROM public.schedules sc
                      WHERE sc.teacher_id = t.teacher_id AND sc.day = extract(isodow FROM v_today));

  INSERT INTO public.teacher_leave_requests (teacher_id, reason, description, start_date, end_date, status,
                                             reviewed_by, reviewed_at, created_by, created_at)
  VALUES
    (v_past, 'acara_keluarga', 'Umrah bersama keluarga', v_today - 12, v_today - 9, 'disetujui', v_coordinator,
     now() - interval '14 days', v_coordinator, now() - interval '15 days'),
    (v_current, 'sakit', 'Rawat inap, surat dokter terlampir', v_today - 1, v_today + 1, 'disetujui', v_coordinator,
     now() - interval '1 day', v_coordinator, now() - interval '2 days'),
    (v_rejected, 'keperluan', 'Mengantar anak wisuda', v_today - 5, v_today - 5, 'ditolak', v_coordinator,
     now() - interval '6 days', v_coordinator, now() - interval '7 days'),
    (v_waiting, 'lainnya', 'Pelatihan kurikulum di kantor kementerian', v_today + 2, v_today + 3, 'menunggu', NULL,
     NULL, v_coordinator, now() - interval '3 hours');

  -- The approved days up to today, written "cuti" the way the month grid applies leave.
  INSERT INTO public.teacher_attendance (teacher_id, date, status, notes, created_by, updated_by)
  SELECT l.teacher_id, d::date, 'cuti', 'Cuti (auto): ' || l.reason, v_coordinator, v_coordinator
    FROM public.teacher_leave_requests l
    CROSS JOIN LATERAL generate_series(l.start_date, least(l.end_date, v_today), interval '1 day') AS d
   WHERE l.status = 'disetujui' AND l.teacher_id IN (v_past, v_current)
  ON CONFLICT (teacher_id, date) DO UPDATE SET status = EXCLUDED.status, notes = EXCLUDED.notes;
END
$seed_tatt$;

-- ---------------------------------------------------------------------------------------------
-- School operational fund: five spending categories, six units, two shopping templates, this
-- year's planned MTs and MA first-stage budgets of the headmaster with an empty MTs second stage,
-- last year's planned budgets and one budget without a headmaster.
-- ---------------------------------------------------------------------------------------------
DO $seed_bos$
DECLARE
  v_year integer := extract(year FROM (now() AT TIME ZONE 'Asia/Jakarta')::date)::integer;
  v_head uuid;
  v_admin uuid;
  v_k uuid[];
  v_t1 uuid;
  v_t2 uuid;
  v_mts uuid;
  v_ma uuid;
  v_old_mts uuid;
  v_old_ma uuid;
BEGIN
  SELECT id INTO v_head FROM public.users WHERE email = 'kepalamadrasah@demo.wiramani.id';
  SELECT id INTO v_admin FROM public.users WHERE email = 'admin@demo.wiramani.id';
  IF v_head IS NULL OR EXISTS (SELECT 1 FROM public.bos_anggaran) THEN
    RETURN;
  END IF;

  WITH k AS (
    INSERT INTO public.bos_kategori (code, name, description, created_by) VALUES
      ('1', 'Pengembangan Perpustakaan', 'Buku teks dan bacaan', v_admin),
      ('2', 'Kegiatan Pembelajaran', 'Alat tulis dan bahan ajar', v_admin),
      ('3', 'Pemeliharaan Sarana', NULL, v_admin),
      ('4', 'Daya dan Jasa', 'Listrik, air, internet', v_admin),
      ('10', 'Honor', NULL, v_admin)
    RETURNING id, code)
  SELECT array_agg(id ORDER BY code::integer) INTO v_k FROM k;
  INSERT INTO public.bos_satuan (name, created_by)
  SELECT n, v_admin FROM unnest(ARRAY['Buah', 'Rim', 'Pak', 'Unit', 'Bulan', 'Orang']) AS n;

  INSERT INTO public.bos_template (name, description, created_by)
  VALUES ('Kebutuhan Awal Semester', 'Belanja rutin awal semester', v_admin) RETURNING id INTO v_t1;
  INSERT INTO public.bos_template (name, description, created_by)
  VALUES ('Perawatan Gedung', NULL, v_admin) RETURNING id INTO v_t2;
  INSERT INTO public.bos_template_item (template_id, nama_item, jenjang, kelas, satuan, kategori_id, harga) VALUES
    (v_t1, 'Buku Paket Matematika', 'MTs', '7', 'Buah', v_k[1], 85000),
    (v_t1, 'Buku Paket Fikih', 'MA', '10', 'Buah', v_k[1], 90000),
    (v_t1, 'Kertas HVS A4', 'Semua', 'Semua', 'Rim', v_k[2], 55000),
    (v_t1, 'Spidol Papan Tulis', 'MTs', '7,8,9', 'Pak', v_k[2], 48000),
    (v_t2, 'Cat Tembok', 'Semua', 'Semua', 'Unit', v_k[3], 250000),
    (v_t2, 'Lampu LED', 'MA', NULL, 'Buah', v_k[3], 35000);

  INSERT INTO public.bos_anggaran (tingkat, tahun, tahap, nominal, kepala_madrasah_id, created_by)
  VALUES ('MTs', v_year, 'Tahap 1', 150000000, v_head, v_head) RETURNING id INTO v_mts;
  INSERT INTO public.bos_anggaran (tingkat, tahun, tahap, nominal, kepala_madrasah_id, created_by)
  VALUES ('MA', v_year, 'Tahap 1', 120000000, v_head, v_head) RETURNING id INTO v_ma;
  INSERT INTO public.bos_anggaran (tingkat, tahun, tahap, nominal, kepala_madrasah_id, created_by)
  VALUES ('MTs', v_year, 'Tahap 2', 90000000, v_head, v_admin);
  INSERT INTO public.bos_anggaran (tingkat, tahun, tahap, nominal, kepala_madrasah_id, created_by)
  VALUES ('MTs', v_year - 1, 'Tahap 1', 140000000, v_head, v_head) RETURNING id INTO v_old_mts;
  INSERT INTO public.bos_anggaran (tingkat, tahun, tahap, nominal, kepala_madrasah_id, created_by)
  VALUES ('MA', v_year - 1, 'Tahap 1', 110000000, v_head, v_head) RETURNING id INTO v_old_ma;
  INSERT INTO public.bos_anggaran (tingkat, tahun, tahap, nominal, kepala_madrasah_id, created_by)
  VALUES ('MI', v_year, 'Tahap 1', 60000000, NULL, v_admin);

  INSERT INTO public.bos_rencana_pembelanjaan
    (anggaran_id, nama_item, jumlah, satuan, harga_satuan, kategori_id, created_by, created_at) VALUES
    (v_mts, 'Buku Paket Matematika', 120, 'Buah', 85000, v_k[1], v_head, now() - interval '20 days'),
    (v_mts, 'Buku Bacaan Siswa', 60, 'Buah', 45000, v_k[1], v_head, now() - interval '19 days'),
    (v_mts, 'Kertas HVS A4', 40, 'Rim', 55000, v_k[2], v_head, now() - interval '18 days'),
    (v_mts, 'Spidol Papan Tulis', 2.5, 'Pak', 48000, v_k[2], v_head, now() - interval '17 days'),
    (v_mts, 'Honor Pembina Ekstrakurikuler', 6, 'Bulan', 750000, v_k[5], v_head, now() - interval '16 days'),
    (v_ma, 'Buku Paket Fikih', 90, 'Buah', 90000, v_k[1], v_head, now() - interval '15 days'),
    (v_ma, 'Kertas HVS A4', 30, 'Rim', 55000, v_k[2], v_head, now() - interval '14 days'),
    (v_ma, 'Tagihan Internet', 6, 'Bulan', 850000, v_k[4], v_head, now() - interval '13 days'),
    (v_ma, 'Lampu LED', 24, 'Buah', 35000, NULL, v_head, now() - interval '12 days'),
    (v_old_mts, 'Buku Paket Matematika', 100, 'Buah', 80000, v_k[1], v_head, now() - interval '380 days'),
    (v_old_mts, 'Kertas HVS A4', 35, 'Rim', 52000, v_k[2], v_head, now() - interval '379 days'),
    (v_old_mts, 'Cat Tembok', 8, 'Unit', 240000, v_k[3], v_head, now() - interval '378 days'),
    (v_old_ma, 'Buku Paket Fikih', 80, 'Buah', 88000, v_k[1], v_head, now() - interval '377 days'),
    (v_old_ma, 'Tagihan Internet', 12, 'Bulan', 800000, v_k[4], v_head, now() - interval '376 days');
END
$seed_bos$;

-- A locked report-card configuration of 8A for this term: the coordinator's screen shows a lock and
-- the homeroom teacher's changes are refused.
DO $seed_rapor2$
DECLARE
  v_today date := (now() AT TIME ZONE 'Asia/Jakarta')::date;
  v_year_start integer := CASE WHEN extract(month FROM v_today) >= 7 THEN extract(year FROM v_today)::integer
                               ELSE extract(year FROM v_today)::integer - 1 END;
  v_semester integer := CASE WHEN extract(month FROM v_today) >= 7 THEN 1 ELSE 2 END;
  v_year text := v_year_start || '/' || (v_year_start + 1);
BEGIN
  IF EXISTS (SELECT 1 FROM public.rapor_configs r JOIN public.classes c ON c.id = r.class_id WHERE c.name = '8A') THEN
    RETURN;
  END IF;
  INSERT INTO public.rapor_configs (class_id, semester, academic_year, subjects, activities, tanggal_rapor,
                                    tempat_rapor, profile_id, is_locked, created_by)
  SELECT c.id, v_semester, v_year,
         (SELECT jsonb_agg(jsonb_build_object('key', 'l' || l.n, 'name', l.name) ||
                           CASE WHEN j.id IS NULL THEN '{}'::jsonb ELSE jsonb_build_object('ref', j.id) END
                           ORDER BY l.n)
            FROM (VALUES (1, 'Fikih'), (2, 'Bahasa Arab'), (3, 'Matematika'), (4, 'Nahwu'), (5, 'Tahfidz'))
                 AS l(n, name)
            LEFT JOIN public.subjects j ON j.name = l.name),
         '[{"id": "Tilawah", "arab": "تلاوة القران"}]'::jsonb,
         CASE WHEN v_semester = 1 THEN make_date(v_year_start, 12, 20) ELSE make_date(v_year_start + 1, 6, 20) END,
         'Marunggi',
         (SELECT p.id FROM public.institution_profiles p WHERE p.short_name = 'MTsS Lestara Wiramani'),
         true,
         (SELECT u.id FROM public.users u JOIN public.user_roles r ON r.user_id = u.id
           WHERE r.role = 'kurikulum' ORDER BY u.email LIMIT 1)
    FROM public.classes c WHERE c.name = '8A';
END
$seed_rapor2$;

-- Backups: last Monday's scheduled backup, yesterday's refused manual request and the manual
-- backup after it, and the agent's heartbeat of two days ago (it is not running now).
DO $seed_backup$
DECLARE
  v_admin uuid := (SELECT id FROM public.users WHERE email = 'admin@demo.wiramani.id');
  v_monday date := (current_date - 1) - (extract(isodow FROM current_date - 1)::int - 1);
  v_yesterday date := current_date - 1;
BEGIN
  INSERT INTO public.backup_log (status, type, requested_by, requested_at, started_at, completed_at, file_name,
                                 file_size, error_message)
  VALUES
    ('success', 'scheduled', NULL, (v_monday + time '09:00') AT TIME ZONE 'Asia/Jakarta',
     (v_monday + time '09:00:04') AT TIME ZONE 'Asia/Jakarta', (v_monday + time '09:03:41') AT TIME ZONE 'Asia/Jakarta',
     'wiramani_' || to_char(v_monday, 'YYYYMMDD') || '_0900.sql.gz', 18874368, NULL),
    ('failed', 'manual', v_admin, (v_yesterday + time '13:10') AT TIME ZONE 'Asia/Jakarta',
     (v_yesterday + time '13:10:06') AT TIME ZONE 'Asia/Jakarta', (v_yesterday + time '13:11:30') AT TIME ZONE 'Asia/Jakarta',
     NULL, NULL, 'Upload ke Google Drive gagal: koneksi terputus'),
    ('success', 'manual', v_admin, (v_yesterday + time '13:25') AT TIME ZONE 'Asia/Jakarta',
     (v_yesterday + time '13:25:05') AT TIME ZONE 'Asia/Jakarta', (v_yesterday + time '13:28:52') AT TIME ZONE 'Asia/Jakarta',
     'wiramani_' || to_char(v_yesterday, 'YYYYMMDD') || '_1325.sql.gz', 18912256, NULL);
  INSERT INTO private.backup_agent_state (id, last_seen, status, drive_ok, drive_message)
  VALUES (1, now() - interval '2 days', 'online', true, 'Google Drive tersedia')
  ON CONFLICT (id) DO UPDATE SET last_seen = EXCLUDED.last_seen, status = EXCLUDED.status,
    drive_ok = EXCLUDED.drive_ok, drive_message = EXCLUDED.drive_message;
END
$seed_backup$;

-- Last year's quality-assurance team decree with its twelve members filled in, so that the decree
-- archive has a saved decree to print, edit or copy as the next period's.
DO $seed_sktpm$
DECLARE
  v_year integer := extract(year FROM current_date)::integer - 1;
BEGIN
  IF EXISTS (SELECT 1 FROM public.sk_tpm_docs) THEN
    RETURN;
  END IF;
  INSERT INTO public.sk_tpm_docs (nomor, tahun, periode, tempat, tanggal_ditetapkan, tanggal_musyawarah, nama_kepala,
                                  nip_kepala, nama_madrasah, nama_singkat, nama_pendek, members, created_by,
                                  created_at)
  VALUES ('017/TPM/MAS.LW/' || v_year, v_year, v_year || '/' || (v_year + 1) || ' - ' || (v_year + 1) || '/' || (v_year + 2),
          'Marunggi', make_date(v_year, 7, 14), make_date(v_year, 7, 5), 'H. Abdul Karim Nasution, M.Pd.I',
          '197305121999031002', 'Madrasah Aliyah Swasta Lestara Wiramani', 'MAS Lestara Wiramani', 'MAS LE',
          jsonb_build_array(
            jsonb_build_object('jabatan', 'Pengarah/Penasehat', 'nama_nip', 'Drs. H. Zulkifli Hasibuan, M.A. / 196804121994031003', 'jabatan_sekolah', 'Kasi Pendis Kemenag Kota'),
            jsonb_build_object('jabatan', 'Pengarah/Penasehat', 'nama_nip', 'Hj. Rosmawati Lubis, S.Ag. / 197011201997032001', 'jabatan_sekolah', 'Pengawas Madrasah'),
            jsonb_build_object('jabatan', 'Pengarah/Penasehat', 'nama_nip', 'H. Syamsul Bahri', 'jabatan_sekolah', 'Ketua Komite'),
            jsonb_build_object('jabatan', 'Penanggung Jawab', 'nama_nip', 'H. Abdul Karim Nasution, M.Pd.I / 197305121999031002', 'jabatan_sekolah', 'Kepala Madrasah'),
            jsonb_build_object('jabatan', 'Ketua', 'nama_nip', 'Nurhayati Siregar, S.Pd.', 'jabatan_sekolah', 'Waka Kurikulum'),
            jsonb_build_object('jabatan', 'Sekretaris', 'nama_nip', 'Ahmad Rangkuti', 'jabatan_sekolah', 'Salah satu anggota komite'),
            jsonb_build_object('jabatan', 'Bendahara', 'nama_nip', 'Sri Wahyuni, S.E.', 'jabatan_sekolah', 'Bendahara Madrasah'),
            jsonb_build_object('jabatan', 'Seksi a. Aspek Kedisiplinan Warga Madrasah', 'nama_nip', 'Irwan Setiawan, S.Pd.', 'jabatan_sekolah', 'Waka Kesiswaan'),
            jsonb_build_object('jabatan', 'Seksi b. Aspek Pengembangan Diri Guru', 'nama_nip', 'Rina Marlina, S.Psi.', 'jabatan_sekolah', 'Guru BK'),
            jsonb_build_object('jabatan', 'Seksi c. Aspek Persiapan Pelaksanaan dan Penilaian Proses Pembelajaran', 'nama_nip', 'Siti Aminah, S.Pd.', 'jabatan_sekolah', 'Wali Kelas'),
            jsonb_build_object('jabatan', 'Seksi d. Aspek Penggunaan Materi Pembelajaran', 'nama_nip', 'Dedi Kurniawan, S.Pd.', 'jabatan_sekolah', 'Guru Mata Pelajaran'),
            jsonb_build_object('jabatan', 'Seksi e. Aspek Perencanaan Pembiayaan', 'nama_nip', 'Dewi Sartika', 'jabatan_sekolah', 'Operator BOS')),
          (SELECT id FROM public.users WHERE email = 'admin@demo.wiramani.id'),
          now() - interval '1 year');
END
$seed_sktpm$;

-- The accounts archive: a few outside services' sign-ins, written into the encrypted store itself
-- (the view's trigger needs a signed-in user, which the seed has not).
DO $seed_cred$
DECLARE
  v_admin uuid;
BEGIN
  IF EXISTS (SELECT 1 FROM private.app_credentials_store) THEN
    RETURN;
  END IF;
  SELECT id INTO v_admin FROM public.users WHERE email = 'admin@demo.wiramani.id';
  INSERT INTO private.app_credentials_store (app_name, username, password_enc, description, created_by, created_at)
  SELECT c.app_name, c.username, private.encrypt_credential(c.password), c.description, v_admin,
         (current_date - c.days_ago) + time '09:00'
    FROM (VALUES
      ('EMIS Kemenag', 'operator.mas@lestara.sch.id', 'Emis#Lestara2026', 'Akun operator madrasah untuk EMIS', 120),
      ('Google Classroom', 'admin@lestara.sch.id', 'Kelas-Daring!7', 'Akun admin Google Workspace sekolah', 90),
      ('Simpatika', 'operator.simpatika', 'Simp4tika_MTs', NULL, 60),
      ('Wi-Fi Kantor', 'KANTOR-TU', 'tu-wiramani-5G', 'Jaringan ruang tata usaha', 14),
      ('ARKAS', 'bendahara.bos', 'Arkas.2026/BOS', 'Aplikasi RKAS dana BOS', 7)
    ) AS c(app_name, username, password, description, days_ago);
END
$seed_cred$;

-- Photos of four identity cards of 7A (two boys, two girls, the lowest NIS of each): the records
-- name their objects here, under "student_cards/" as the card screens name an upload; the bytes
-- are uploaded into the bucket "cards" by scripts/seed-card-photos, which the local backend runs
-- after the seed (the portraits are supabase/seed/cards/putra_*.jpg and putri_*.jpg).
DO $seed_card_photos$
DECLARE
  v_stamp bigint := (extract(epoch FROM now()) * 1000000)::bigint;
BEGIN
  IF EXISTS (SELECT 1 FROM public.student_cards WHERE photo IS NOT NULL AND photo <> '') THEN
    RETURN;
  END IF;
  UPDATE public.student_cards sc
     SET photo = 'student_cards/' || regexp_replace(sc.nis, '[^A-Za-z0-9._-]', '_', 'g') || '_'
                 || (v_stamp + chosen.k) || '.jpg'
    FROM (SELECT c.id, row_number() OVER (ORDER BY c.gender, c.nis) AS k
            FROM (SELECT sc2.id, sc2.gender, sc2.nis,
                         row_number() OVER (PARTITION BY sc2.gender ORDER BY sc2.nis) AS n
                    FROM public.student_cards sc2 JOIN public.classes cl ON cl.id = sc2.class_id
                   WHERE cl.name = '7A' AND sc2.gender IN ('L', 'P')) AS c
           WHERE c.n <= 2) AS chosen
   WHERE sc.id = chosen.id;
END
$seed_card_photos$;
