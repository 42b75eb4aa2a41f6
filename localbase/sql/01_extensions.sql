-- Extensions live in their own schema, as on the hosted database, which also puts that schema
-- on the search path of its login roles.
CREATE SCHEMA IF NOT EXISTS extensions;
GRANT USAGE ON SCHEMA extensions TO postgres, anon, authenticated, service_role;
CREATE EXTENSION IF NOT EXISTS pgcrypto WITH SCHEMA extensions;
CREATE EXTENSION IF NOT EXISTS "uuid-ossp" WITH SCHEMA extensions;

DO $$
BEGIN
  EXECUTE format('ALTER ROLE %I SET search_path TO "$user", public, extensions', current_user);
  EXECUTE format('ALTER DATABASE %I SET search_path TO "$user", public, extensions', current_database());
END
$$;
ALTER ROLE authenticator SET search_path TO "$user", public, extensions;
ALTER ROLE postgres SET search_path TO "$user", public, extensions;
SET search_path TO "$user", public, extensions;

-- Helpers of the local services (not part of the hosted schema; the migrations never use them).
CREATE SCHEMA IF NOT EXISTS localbase;
REVOKE ALL ON SCHEMA localbase FROM PUBLIC;

-- Gives a schema and every table, sequence, view and routine in it to `owner`, as the hosted
-- database has the services' schemas belong to their own roles.
CREATE OR REPLACE FUNCTION localbase.own_schema(p_schema name, p_owner name) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
DECLARE
  v record;
BEGIN
  EXECUTE format('ALTER SCHEMA %I OWNER TO %I', p_schema, p_owner);
  FOR v IN
    SELECT format('ALTER %s %s OWNER TO %I',
                  CASE c.relkind WHEN 'S' THEN 'SEQUENCE' WHEN 'v' THEN 'VIEW' ELSE 'TABLE' END,
                  c.oid::regclass, p_owner) AS stmt
      FROM pg_class c
     WHERE c.relnamespace = p_schema::regnamespace AND c.relkind IN ('r', 'p', 'v', 'S')
       AND c.relowner <> p_owner::regrole
       -- a sequence that a column owns goes with its table
       AND NOT (c.relkind = 'S' AND EXISTS (SELECT 1 FROM pg_depend d
                                           WHERE d.objid = c.oid AND d.classid = 'pg_class'::regclass
                                             AND d.deptype IN ('a', 'i')))
    UNION ALL
    SELECT format('ALTER ROUTINE %s OWNER TO %I', p.oid::regprocedure, p_owner)
      FROM pg_proc p
     WHERE p.pronamespace = p_schema::regnamespace AND p.proowner <> p_owner::regrole
  LOOP
    EXECUTE v.stmt;
  END LOOP;
END
$$;
REVOKE ALL ON FUNCTION localbase.own_schema(name, name) FROM PUBLIC;

-- Timestamps as the auth and storage services write them in JSON: UTC with microseconds.
CREATE OR REPLACE FUNCTION localbase.iso_time(t timestamptz) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT to_char(t AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"')
$$;
