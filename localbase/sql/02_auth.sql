-- Schema auth as the hosted auth service keeps it: users with bcrypt password hashes, their
-- identities, sessions and rotating refresh tokens, and the functions that read the claims of the
-- request's JWT (set by the services as request.jwt.claims and request.jwt.claim.sub).
-- As there, the schema and all in it belong to the auth service's own role, supabase_auth_admin:
-- the migrations (as postgres) read and write its tables and call its functions, and may add
-- triggers and foreign keys to them, but cannot change them.
CREATE SCHEMA IF NOT EXISTS auth AUTHORIZATION supabase_auth_admin;
GRANT USAGE ON SCHEMA auth TO postgres, anon, authenticated, service_role;

CREATE TABLE IF NOT EXISTS auth.users (
  instance_id uuid,
  id uuid NOT NULL PRIMARY KEY,
  aud varchar(255),
  role varchar(255),
  email varchar(255),
  encrypted_password varchar(255),
  email_confirmed_at timestamptz,
  invited_at timestamptz,
  confirmation_token varchar(255),
  confirmation_sent_at timestamptz,
  recovery_token varchar(255),
  recovery_sent_at timestamptz,
  email_change_token_new varchar(255),
  email_change varchar(255),
  email_change_sent_at timestamptz,
  last_sign_in_at timestamptz,
  raw_app_meta_data jsonb,
  raw_user_meta_data jsonb,
  is_super_admin boolean,
  created_at timestamptz,
  updated_at timestamptz,
  phone text UNIQUE DEFAULT NULL,
  phone_confirmed_at timestamptz,
  phone_change text DEFAULT '',
  phone_change_token varchar(255) DEFAULT '',
  phone_change_sent_at timestamptz,
  confirmed_at timestamptz GENERATED ALWAYS AS (LEAST(email_confirmed_at, phone_confirmed_at)) STORED,
  email_change_token_current varchar(255) DEFAULT '',
  email_change_confirm_status smallint DEFAULT 0 CHECK (email_change_confirm_status >= 0 AND email_change_confirm_status <= 2),
  banned_until timestamptz,
  reauthentication_token varchar(255) DEFAULT '',
  reauthentication_sent_at timestamptz,
  is_sso_user boolean NOT NULL DEFAULT false,
  deleted_at timestamptz,
  is_anonymous boolean NOT NULL DEFAULT false
);
CREATE UNIQUE INDEX IF NOT EXISTS users_email_partial_key ON auth.users (email) WHERE is_sso_user = false;
CREATE INDEX IF NOT EXISTS users_lower_email_idx ON auth.users (lower(email));

CREATE TABLE IF NOT EXISTS auth.identities (
  provider_id text NOT NULL,
  user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
  identity_data jsonb NOT NULL,
  provider text NOT NULL,
  last_sign_in_at timestamptz,
  created_at timestamptz,
  updated_at timestamptz,
  email text GENERATED ALWAYS AS (lower(identity_data ->> 'email')) STORED,
  id uuid NOT NULL DEFAULT gen_random_uuid() PRIMARY KEY,
  CONSTRAINT identities_provider_id_provider_unique UNIQUE (provider_id, provider)
);
CREATE INDEX IF NOT EXISTS identities_user_id_idx ON auth.identities (user_id);

CREATE TABLE IF NOT EXISTS auth.sessions (
  id uuid NOT NULL PRIMARY KEY,
  user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
  created_at timestamptz,
  updated_at timestamptz,
  not_after timestamptz,
  refreshed_at timestamp,
  user_agent text,
  ip inet
);
CREATE INDEX IF NOT EXISTS sessions_user_id_idx ON auth.sessions (user_id);

CREATE TABLE IF NOT EXISTS auth.refresh_tokens (
  instance_id uuid,
  id bigserial PRIMARY KEY,
  token varchar(255) UNIQUE,
  user_id varchar(255),
  revoked boolean,
  created_at timestamptz,
  updated_at timestamptz,
  parent varchar(255),
  session_id uuid REFERENCES auth.sessions (id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS refresh_tokens_session_id_revoked_idx ON auth.refresh_tokens (session_id, revoked);

-- The caller's user id: the "sub" claim of the request's JWT, or NULL.
CREATE OR REPLACE FUNCTION auth.uid() RETURNS uuid
LANGUAGE sql STABLE AS $$
  SELECT coalesce(nullif(current_setting('request.jwt.claim.sub', true), ''),
                  (nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'sub'))::uuid
$$;

-- The caller's role claim ("anon", "authenticated", "service_role").
CREATE OR REPLACE FUNCTION auth.role() RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT coalesce(nullif(current_setting('request.jwt.claim.role', true), ''),
                  (nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'role'))::text
$$;

-- The caller's e-mail claim.
CREATE OR REPLACE FUNCTION auth.email() RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT coalesce(nullif(current_setting('request.jwt.claim.email', true), ''),
                  (nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'email'))::text
$$;

-- Every claim of the request's JWT.
CREATE OR REPLACE FUNCTION auth.jwt() RETURNS jsonb
LANGUAGE sql STABLE AS $$
  SELECT coalesce(nullif(current_setting('request.jwt.claim', true), ''),
                  nullif(current_setting('request.jwt.claims', true), ''))::jsonb
$$;

GRANT EXECUTE ON FUNCTION auth.uid(), auth.role(), auth.email(), auth.jwt() TO anon, authenticated, service_role;

-- What was made above (and what a database of an earlier version holds) belongs to the service.
SELECT localbase.own_schema('auth', 'supabase_auth_admin');
GRANT ALL ON ALL TABLES IN SCHEMA auth TO postgres;
GRANT ALL ON ALL SEQUENCES IN SCHEMA auth TO postgres;
GRANT ALL ON ALL ROUTINES IN SCHEMA auth TO postgres;

-- A sign-in that ends before its access tokens do (they live up to an hour) ends on the realtime
-- service too: an account removed, banned or marked deleted, a session signed out, and a session
-- whose refresh tokens were all revoked (a password set by an administrator, a refresh token used
-- twice) are sent on channel localbase_sign_outs as {"user": id} or {"session": id} when their
-- transaction commits; the realtime service closes the sockets that joined with them. A refresh,
-- which revokes one token and adds the next in one transaction, sends nothing.
CREATE OR REPLACE FUNCTION localbase.notify_sign_out() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  IF TG_TABLE_NAME = 'users' THEN
    PERFORM pg_notify('localbase_sign_outs', json_build_object('user', OLD.id)::text);
  ELSIF TG_TABLE_NAME = 'sessions' THEN
    PERFORM pg_notify('localbase_sign_outs', json_build_object('session', OLD.id)::text);
  ELSIF NOT EXISTS (SELECT 1 FROM auth.refresh_tokens t WHERE t.session_id = NEW.session_id AND t.revoked IS NOT TRUE) THEN
    PERFORM pg_notify('localbase_sign_outs', json_build_object('session', NEW.session_id)::text);
  END IF;
  RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION localbase.notify_sign_out() FROM PUBLIC;

DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'localbase_account_removed') THEN
    CREATE TRIGGER localbase_account_removed AFTER DELETE ON auth.users
      FOR EACH ROW EXECUTE FUNCTION localbase.notify_sign_out();
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'localbase_account_barred') THEN
    CREATE TRIGGER localbase_account_barred AFTER UPDATE OF banned_until, deleted_at ON auth.users
      FOR EACH ROW
      WHEN ((NEW.banned_until > now() AND NEW.banned_until IS DISTINCT FROM OLD.banned_until)
            OR (NEW.deleted_at IS NOT NULL AND OLD.deleted_at IS NULL))
      EXECUTE FUNCTION localbase.notify_sign_out();
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'localbase_session_ended') THEN
    CREATE TRIGGER localbase_session_ended AFTER DELETE ON auth.sessions
      FOR EACH ROW EXECUTE FUNCTION localbase.notify_sign_out();
  END IF;
  -- Checked at commit: by then a refresh has added the session's next token.
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'localbase_session_revoked') THEN
    CREATE CONSTRAINT TRIGGER localbase_session_revoked AFTER UPDATE OF revoked ON auth.refresh_tokens
      DEFERRABLE INITIALLY DEFERRED FOR EACH ROW
      WHEN (NEW.revoked AND OLD.revoked IS NOT TRUE AND NEW.session_id IS NOT NULL)
      EXECUTE FUNCTION localbase.notify_sign_out();
  END IF;
END
$$;
