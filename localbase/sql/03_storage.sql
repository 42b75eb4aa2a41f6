-- Schema storage as the hosted storage service keeps it: buckets (private unless public) and one
-- row per object. Access to objects is decided by the policies that the migrations put on
-- storage.objects, which has row-level security on.
-- As there, the schema and all in it belong to the storage service's own role,
-- supabase_storage_admin; the migrations (as postgres) read and write its tables and, through the
-- policy right below, manage the policies of storage.objects.
CREATE SCHEMA IF NOT EXISTS storage AUTHORIZATION supabase_storage_admin;
GRANT USAGE ON SCHEMA storage TO postgres, anon, authenticated, service_role;

CREATE TABLE IF NOT EXISTS storage.buckets (
  id text NOT NULL PRIMARY KEY,
  name text NOT NULL,
  owner uuid,
  owner_id text,
  public boolean DEFAULT false,
  avif_autodetection boolean DEFAULT false,
  file_size_limit bigint,
  allowed_mime_types text[],
  created_at timestamptz DEFAULT now(),
  updated_at timestamptz DEFAULT now()
);
CREATE UNIQUE INDEX IF NOT EXISTS bname ON storage.buckets (name);

CREATE TABLE IF NOT EXISTS storage.objects (
  id uuid NOT NULL DEFAULT gen_random_uuid() PRIMARY KEY,
  bucket_id text REFERENCES storage.buckets (id),
  name text,
  owner uuid,
  owner_id text,
  metadata jsonb,
  user_metadata jsonb,
  path_tokens text[] GENERATED ALWAYS AS (string_to_array(name, '/')) STORED,
  version text,
  created_at timestamptz DEFAULT now(),
  updated_at timestamptz DEFAULT now(),
  last_accessed_at timestamptz DEFAULT now()
);
CREATE UNIQUE INDEX IF NOT EXISTS bucketid_objname ON storage.objects (bucket_id, name);
CREATE INDEX IF NOT EXISTS name_prefix_search ON storage.objects (name text_pattern_ops);

ALTER TABLE storage.buckets ENABLE ROW LEVEL SECURITY;
ALTER TABLE storage.objects ENABLE ROW LEVEL SECURITY;
GRANT ALL ON storage.buckets, storage.objects TO postgres, anon, authenticated, service_role;

-- Helpers that policies use on object names ("folder/sub/file.png").
CREATE OR REPLACE FUNCTION storage.foldername(name text) RETURNS text[]
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  parts text[] := string_to_array(name, '/');
BEGIN
  RETURN parts[1:array_length(parts, 1) - 1];
END
$$;

CREATE OR REPLACE FUNCTION storage.filename(name text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  parts text[] := string_to_array(name, '/');
BEGIN
  RETURN parts[array_length(parts, 1)];
END
$$;

CREATE OR REPLACE FUNCTION storage.extension(name text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  parts text[] := string_to_array(name, '/');
BEGIN
  RETURN reverse(split_part(reverse(parts[array_length(parts, 1)]), '.', 1));
END
$$;

-- As on the hosted database, rows of storage.objects and storage.buckets are removed through the
-- storage service only, which says so for its transaction (storage.allow_delete_query): a direct
-- DELETE would leave the stored files behind.
CREATE OR REPLACE FUNCTION storage.protect_delete() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF coalesce(current_setting('storage.allow_delete_query', true), 'false') <> 'true' THEN
    RAISE EXCEPTION 'Direct deletion from storage tables is not allowed. Use the Storage API instead.'
      USING HINT = 'This prevents accidental data loss from orphaned objects.', ERRCODE = '42501';
  END IF;
  RETURN NULL;
END
$$;

DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'protect_objects_delete') THEN
    CREATE TRIGGER protect_objects_delete BEFORE DELETE ON storage.objects
      FOR EACH STATEMENT EXECUTE FUNCTION storage.protect_delete();
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'protect_buckets_delete') THEN
    CREATE TRIGGER protect_buckets_delete BEFORE DELETE ON storage.buckets
      FOR EACH STATEMENT EXECUTE FUNCTION storage.protect_delete();
  END IF;
END
$$;

SELECT localbase.own_schema('storage', 'supabase_storage_admin');
GRANT ALL ON ALL ROUTINES IN SCHEMA storage TO postgres;

-- The policy right that a hosted project gives postgres on storage.objects (through a platform
-- extension: only a table's owner may manage its policies in plain PostgreSQL). It is lent for
-- one statement: while a CREATE, ALTER or DROP POLICY statement runs, storage.objects belongs to
-- postgres, and when it ends the table is given back to its owner (a statement that fails takes
-- the loan back with its transaction). Nothing else that needs the owner passes: ALTER TABLE, a
-- policy on storage.buckets or on a table of auth.
CREATE OR REPLACE FUNCTION localbase.lend_storage_policy_rights() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  UPDATE pg_class
     SET relowner = CASE TG_EVENT WHEN 'ddl_command_start' THEN 'postgres'::regrole
                                  ELSE 'supabase_storage_admin'::regrole END
   WHERE oid = to_regclass('storage.objects');
END
$$;
REVOKE ALL ON FUNCTION localbase.lend_storage_policy_rights() FROM PUBLIC;

DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_event_trigger WHERE evtname = 'localbase_storage_policy_loan') THEN
    CREATE EVENT TRIGGER localbase_storage_policy_loan ON ddl_command_start
      WHEN TAG IN ('CREATE POLICY', 'ALTER POLICY', 'DROP POLICY')
      EXECUTE FUNCTION localbase.lend_storage_policy_rights();
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_event_trigger WHERE evtname = 'localbase_storage_policy_return') THEN
    CREATE EVENT TRIGGER localbase_storage_policy_return ON ddl_command_end
      WHEN TAG IN ('CREATE POLICY', 'ALTER POLICY', 'DROP POLICY')
      EXECUTE FUNCTION localbase.lend_storage_policy_rights();
  END IF;
END
$$;
