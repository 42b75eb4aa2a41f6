-- Foundation: the school's time zone, the private schema, the generic triggers and the access helpers
-- that every later migration's policies and procedures use.

-- Every point in time is kept as timestamptz; the school (and every device it runs on) is in WIB.
DO $$
BEGIN
  EXECUTE format('ALTER DATABASE %I SET timezone TO %L', current_database(), 'Asia/Jakarta');
END
$$;
SET timezone TO 'Asia/Jakarta';

CREATE EXTENSION IF NOT EXISTS pgcrypto;

-- Objects the REST layer must never expose (encrypted secrets, the backup agent's state, internal helpers).
CREATE SCHEMA IF NOT EXISTS private;
REVOKE ALL ON SCHEMA private FROM PUBLIC;

-- The thirteen role keys an account may be given.
CREATE FUNCTION public.app_role_keys() RETURNS text[]
LANGUAGE sql IMMUTABLE
AS $$
  SELECT ARRAY['admin', 'wali_kelas', 'kepala_madrasah', 'musrif', 'guru_mapel', 'kurikulum', 'piket', 'bk',
               'yayasan', 'kepala_asrama', 'kesiswaan', 'tata_usaha', 'bendahara']::text[]
$$;

-- Raises the refusal every procedure gives a caller without the right.
CREATE FUNCTION private.deny() RETURNS void
LANGUAGE plpgsql
AS $$
BEGIN
  RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'Akses ditolak';
END
$$;

-- Raises an invalid-parameter error (22023) with the given message.
CREATE FUNCTION private.invalid(p_message text) RETURNS void
LANGUAGE plpgsql
AS $$
BEGIN
  RAISE EXCEPTION USING ERRCODE = '22023', MESSAGE = p_message;
END
$$;

-- Creates the INSERT, UPDATE and DELETE policies "<table>_<operation>" of a table for the signed-in
-- role with one rule (UPDATE checks it before and after the change).
CREATE FUNCTION private.create_write_policies(p_table regclass, p_rule text,
                                              p_operations text[] DEFAULT ARRAY['insert', 'update', 'delete'])
RETURNS void
LANGUAGE plpgsql
AS $$
DECLARE
  v_name text := (SELECT relname FROM pg_class WHERE oid = p_table);
  v_op text;
BEGIN
  FOREACH v_op IN ARRAY p_operations LOOP
    EXECUTE CASE v_op
      WHEN 'insert' THEN format('CREATE POLICY %I ON %s FOR INSERT TO authenticated WITH CHECK (%s)',
                                v_name || '_insert', p_table, p_rule)
      WHEN 'update' THEN format('CREATE POLICY %I ON %s FOR UPDATE TO authenticated USING (%s) WITH CHECK (%s)',
                                v_name || '_update', p_table, p_rule, p_rule)
      WHEN 'delete' THEN format('CREATE POLICY %I ON %s FOR DELETE TO authenticated USING (%s)',
                                v_name || '_delete', p_table, p_rule)
    END;
  END LOOP;
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Generic triggers
-- ---------------------------------------------------------------------------------------------

-- updated_at := now() on every write the trigger is declared for.
CREATE FUNCTION public.set_updated_at() RETURNS trigger
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
BEGIN
  NEW.updated_at := now();
  RETURN NEW;
END
$$;

-- Attribution from the session: each argument names a column that receives auth.uid().
-- "col" is stamped on INSERT and keeps its stored value on UPDATE; "col:update" is stamped on both.
-- Writes without a signed-in user (service role, maintenance) keep the values they carry.
CREATE FUNCTION public.stamp_actor() RETURNS trigger
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
DECLARE
  v_uid uuid := auth.uid();
  v_arg text;
  v_col text;
  v_set jsonb := '{}'::jsonb;
BEGIN
  IF v_uid IS NULL THEN
    RETURN NEW;
  END IF;
  FOREACH v_arg IN ARRAY TG_ARGV LOOP
    v_col := split_part(v_arg, ':', 1);
    IF TG_OP = 'INSERT' OR v_arg LIKE '%:update' THEN
      v_set := v_set || jsonb_build_object(v_col, v_uid);
    ELSE
      v_set := v_set || jsonb_build_object(v_col, to_jsonb(OLD) -> v_col);
    END IF;
  END LOOP;
  NEW := jsonb_populate_record(NEW, v_set);
  RETURN NEW;
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Access helpers used by the row-level-security policies and the procedures. They read the
-- tables as their owner (so policies do not recurse) and answer for the caller of the request.
-- ---------------------------------------------------------------------------------------------

-- A user's roles: the primary role first, then the further roles.
CREATE FUNCTION public.app_roles(p_uid uuid DEFAULT auth.uid()) RETURNS text[]
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
DECLARE
  v_primary text;
BEGIN
  IF p_uid IS NULL THEN
    RETURN '{}'::text[];
  END IF;
  SELECT u.role INTO v_primary FROM users u WHERE u.id = p_uid;
  IF NOT FOUND THEN
    RETURN '{}'::text[];
  END IF;
  RETURN ARRAY[v_primary]
    || coalesce((SELECT array_agg(r.role ORDER BY r.created_at, r.role)
                   FROM user_roles r
                  WHERE r.user_id = p_uid AND r.role IS DISTINCT FROM v_primary), '{}'::text[]);
END
$$;

CREATE FUNCTION public.has_role(p_role text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$ SELECT p_role = ANY (public.app_roles()) $$;

CREATE FUNCTION public.has_any_role(p_roles text[]) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$ SELECT public.app_roles() && p_roles $$;

-- A signed-in member of staff: the session's user has a profile row.
CREATE FUNCTION public.is_staff() RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  RETURN auth.uid() IS NOT NULL AND EXISTS (SELECT 1 FROM users u WHERE u.id = auth.uid());
END
$$;

CREATE FUNCTION public.is_homeroom_of_class(p_class uuid) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  RETURN auth.uid() IS NOT NULL
     AND EXISTS (SELECT 1 FROM classes c WHERE c.id = p_class AND c.wali_kelas_id = auth.uid());
END
$$;

CREATE FUNCTION public.is_homeroom_of_student(p_student uuid) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  RETURN auth.uid() IS NOT NULL
     AND EXISTS (SELECT 1 FROM students s JOIN classes c ON c.id = s.class_id
                  WHERE s.id = p_student AND c.wali_kelas_id = auth.uid());
END
$$;

CREATE FUNCTION public.is_musrif_of_room(p_room uuid) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  RETURN auth.uid() IS NOT NULL
     AND EXISTS (SELECT 1 FROM musrif_room_assignments m WHERE m.room_id = p_room AND m.user_id = auth.uid());
END
$$;

CREATE FUNCTION public.is_musrif_of_student(p_student uuid) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  RETURN auth.uid() IS NOT NULL
     AND EXISTS (SELECT 1 FROM student_rooms sr JOIN musrif_room_assignments m ON m.room_id = sr.room_id
                  WHERE sr.student_id = p_student AND m.user_id = auth.uid());
END
$$;

-- On today's duty roster (weekday in WIB, 1 = Monday).
CREATE FUNCTION public.is_piket_today() RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  RETURN auth.uid() IS NOT NULL
     AND EXISTS (SELECT 1 FROM piket_schedule p
                  WHERE p.user_id = auth.uid()
                    AND p.day = extract(isodow FROM now() AT TIME ZONE 'Asia/Jakarta')::smallint);
END
$$;

-- The caller teaches the subject in the class (an assignment or a timetable entry).
CREATE FUNCTION public.teaches(p_class uuid, p_subject uuid) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  RETURN auth.uid() IS NOT NULL
     AND (EXISTS (SELECT 1 FROM teacher_assignments t
                   WHERE t.user_id = auth.uid() AND t.class_id = p_class AND t.subject_id = p_subject)
       OR EXISTS (SELECT 1 FROM schedules s
                   WHERE s.teacher_id = auth.uid() AND s.class_id = p_class AND s.subject_id = p_subject));
END
$$;
