-- Extensions live in their own schema, as on the hosted database, which also puts that schema
-- on the search path of its login roles.
CREATE SCHEMA IF NOT EXISTS extensions;
GRANT USAGE ON SCHEMA extensions TO anon, authenticated, service_role;
CREATE EXTENSION IF NOT EXISTS pgcrypto WITH SCHEMA extensions;
CREATE EXTENSION IF NOT EXISTS "uuid-ossp" WITH SCHEMA extensions;

DO $$
BEGIN
  EXECUTE format('ALTER ROLE %I SET search_path TO "$user", public, extensions', current_user);
  EXECUTE format('ALTER DATABASE %I SET search_path TO "$user", public, extensions', current_database());
END
$$;
ALTER ROLE authenticator SET search_path TO "$user", public, extensions;
SET search_path TO "$user", public, extensions;

-- Helpers of the local services (not part of the hosted schema; the migrations never use them).
CREATE SCHEMA IF NOT EXISTS localbase;
REVOKE ALL ON SCHEMA localbase FROM PUBLIC;

-- Timestamps as the auth and storage services write them in JSON: UTC with microseconds.
CREATE OR REPLACE FUNCTION localbase.iso_time(t timestamptz) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT to_char(t AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"')
$$;
