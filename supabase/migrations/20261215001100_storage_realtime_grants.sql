-- File buckets and their access rules, the change feed, and the privileges of the API roles.

-- ---------------------------------------------------------------------------------------------
-- Storage: three private buckets (photos of students and the school's logos).
-- ---------------------------------------------------------------------------------------------
INSERT INTO storage.buckets (id, name, public)
VALUES ('logos', 'logos', false), ('cards', 'cards', false), ('misconduct', 'misconduct', false)
ON CONFLICT (id) DO NOTHING;

-- A name directly inside the given folder ("folder/file"), with no way out of it.
CREATE FUNCTION public.storage_path_in(p_name text, p_folder text) RETURNS boolean
LANGUAGE sql IMMUTABLE
SET search_path = public, pg_temp
AS $$
  SELECT p_name IS NOT NULL
     AND split_part(p_name, '/', 1) = p_folder
     AND array_length(string_to_array(p_name, '/'), 1) = 2
     AND split_part(p_name, '/', 2) NOT IN ('', '.', '..')
$$;

-- logos: the login screen signs the logo's link before anybody is signed in.
CREATE POLICY "logos: read before and after sign-in" ON storage.objects FOR SELECT TO anon, authenticated
  USING (bucket_id = 'logos');
CREATE POLICY "logos: administrator uploads" ON storage.objects FOR INSERT TO authenticated
  WITH CHECK (bucket_id = 'logos' AND (SELECT has_role('admin')) AND storage_path_in(name, 'logos'));
CREATE POLICY "logos: administrator replaces" ON storage.objects FOR UPDATE TO authenticated
  USING (bucket_id = 'logos' AND (SELECT has_role('admin')))
  WITH CHECK (bucket_id = 'logos' AND (SELECT has_role('admin')) AND storage_path_in(name, 'logos'));
CREATE POLICY "logos: administrator removes" ON storage.objects FOR DELETE TO authenticated
  USING (bucket_id = 'logos' AND (SELECT has_role('admin')));

-- cards: card photos, written by the office under student_cards/.
CREATE POLICY "cards: staff read" ON storage.objects FOR SELECT TO authenticated
  USING (bucket_id = 'cards' AND (SELECT is_staff()));
CREATE POLICY "cards: office uploads" ON storage.objects FOR INSERT TO authenticated
  WITH CHECK (bucket_id = 'cards' AND (SELECT has_any_role(ARRAY['admin', 'tata_usaha']))
              AND storage_path_in(name, 'student_cards'));
CREATE POLICY "cards: office replaces" ON storage.objects FOR UPDATE TO authenticated
  USING (bucket_id = 'cards' AND (SELECT has_any_role(ARRAY['admin', 'tata_usaha'])))
  WITH CHECK (bucket_id = 'cards' AND (SELECT has_any_role(ARRAY['admin', 'tata_usaha']))
              AND storage_path_in(name, 'student_cards'));
CREATE POLICY "cards: office removes" ON storage.objects FOR DELETE TO authenticated
  USING (bucket_id = 'cards' AND (SELECT has_any_role(ARRAY['admin', 'tata_usaha'])));

-- misconduct: photos of misconduct records, written by homeroom teachers and counsellors.
CREATE POLICY "misconduct: staff read" ON storage.objects FOR SELECT TO authenticated
  USING (bucket_id = 'misconduct' AND (SELECT is_staff()));
CREATE POLICY "misconduct: homeroom and counsellors upload" ON storage.objects FOR INSERT TO authenticated
  WITH CHECK (bucket_id = 'misconduct' AND (SELECT has_any_role(ARRAY['admin', 'bk', 'wali_kelas']))
              AND storage_path_in(name, 'misconduct'));
CREATE POLICY "misconduct: homeroom and counsellors replace" ON storage.objects FOR UPDATE TO authenticated
  USING (bucket_id = 'misconduct' AND (SELECT has_any_role(ARRAY['admin', 'bk', 'wali_kelas'])))
  WITH CHECK (bucket_id = 'misconduct' AND (SELECT has_any_role(ARRAY['admin', 'bk', 'wali_kelas']))
              AND storage_path_in(name, 'misconduct'));
CREATE POLICY "misconduct: homeroom and counsellors remove" ON storage.objects FOR DELETE TO authenticated
  USING (bucket_id = 'misconduct' AND (SELECT has_any_role(ARRAY['admin', 'bk', 'wali_kelas'])));

-- ---------------------------------------------------------------------------------------------
-- Change feed: the tables whose row changes the screens follow. Added only where the platform
-- provides the publication.
-- ---------------------------------------------------------------------------------------------
DO $$
DECLARE
  v_table text;
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_publication WHERE pubname = 'supabase_realtime') THEN
    RAISE NOTICE 'publication supabase_realtime not found: change feed not configured';
    RETURN;
  END IF;
  FOREACH v_table IN ARRAY ARRAY['students', 'classes', 'users', 'teacher_assignments', 'teacher_attendance',
                                 'teacher_leave_requests', 'schedules', 'attendance', 'student_period_attendance',
                                 'prayer_attendance', 'permission_requests', 'bk_skorsing', 'student_rooms', 'rooms',
                                 'musrif_room_assignments'] LOOP
    IF NOT EXISTS (SELECT 1 FROM pg_publication_tables
                    WHERE pubname = 'supabase_realtime' AND schemaname = 'public' AND tablename = v_table) THEN
      EXECUTE format('ALTER PUBLICATION supabase_realtime ADD TABLE public.%I', v_table);
    END IF;
  END LOOP;
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Privileges. Row-level security decides what a signed-in user reaches; the anonymous role
-- reaches only the login logo.
-- ---------------------------------------------------------------------------------------------
REVOKE ALL ON ALL TABLES IN SCHEMA public FROM anon, PUBLIC;
REVOKE TRUNCATE, REFERENCES, TRIGGER ON ALL TABLES IN SCHEMA public FROM authenticated;
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO authenticated;
GRANT ALL ON ALL TABLES IN SCHEMA public TO service_role;
GRANT SELECT (key, value) ON public.app_config TO anon;

REVOKE ALL ON ALL FUNCTIONS IN SCHEMA public FROM PUBLIC, anon;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA public TO authenticated, service_role;
REVOKE EXECUTE ON FUNCTION public.backup_agent_heartbeat(text, boolean, text) FROM authenticated;

REVOKE ALL ON ALL TABLES IN SCHEMA private FROM PUBLIC, anon, authenticated, service_role;
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA private FROM PUBLIC, anon, authenticated, service_role;

-- What later migrations create in public starts out closed to the anonymous role as well.
ALTER DEFAULT PRIVILEGES IN SCHEMA public REVOKE ALL ON TABLES FROM anon;
ALTER DEFAULT PRIVILEGES IN SCHEMA public REVOKE ALL ON FUNCTIONS FROM anon;
ALTER DEFAULT PRIVILEGES REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;

-- The REST layer picks up the new schema.
NOTIFY pgrst, 'reload schema';
