-- The realtime service's change feed. Tables join it through the publication supabase_realtime
-- (ALTER PUBLICATION supabase_realtime ADD TABLE …, as on the hosted database); an event trigger
-- keeps a row trigger on every published table, and that trigger sends each committed change with
-- pg_notify on channel localbase_changes. Changes too large for a notification are kept for an
-- hour in localbase.change_overflow and the notification names them.
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_publication WHERE pubname = 'supabase_realtime') THEN
    CREATE PUBLICATION supabase_realtime;
  END IF;
END
$$;

CREATE SEQUENCE IF NOT EXISTS localbase.change_seq;
CREATE TABLE IF NOT EXISTS localbase.change_overflow (
  id bigint PRIMARY KEY,
  payload jsonb NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS change_overflow_created_at_idx ON localbase.change_overflow (created_at);

CREATE OR REPLACE FUNCTION localbase.capture_change() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  seq bigint := nextval('localbase.change_seq');
  payload jsonb;
  body text;
BEGIN
  -- seq keeps notifications distinct: identical payloads in one transaction would be folded.
  payload := jsonb_build_object(
    'seq', seq,
    'schema', TG_TABLE_SCHEMA,
    'table', TG_TABLE_NAME,
    'type', TG_OP,
    'commit_timestamp', to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'),
    'record', CASE WHEN TG_OP = 'DELETE' THEN NULL ELSE to_jsonb(NEW) END,
    'old_record', CASE WHEN TG_OP = 'INSERT' THEN NULL ELSE to_jsonb(OLD) END);
  body := payload::text;
  IF octet_length(body) > 7900 THEN
    DELETE FROM localbase.change_overflow WHERE created_at < now() - interval '1 hour';
    INSERT INTO localbase.change_overflow (id, payload) VALUES (seq, payload);
    body := jsonb_build_object('overflow', seq)::text;
  END IF;
  PERFORM pg_notify('localbase_changes', body);
  RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION localbase.capture_change() FROM PUBLIC;

-- Puts the capture trigger on every table of supabase_realtime and takes it off tables that left.
CREATE OR REPLACE FUNCTION localbase.sync_change_triggers() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  target record;
BEGIN
  FOR target IN
    SELECT c.oid::regclass AS rel
    FROM pg_publication_tables p
    JOIN pg_namespace n ON n.nspname = p.schemaname
    JOIN pg_class c ON c.relnamespace = n.oid AND c.relname = p.tablename
    WHERE p.pubname = 'supabase_realtime' AND c.relkind = 'r'
      AND NOT EXISTS (SELECT 1 FROM pg_trigger t WHERE t.tgrelid = c.oid AND t.tgname = 'localbase_capture_change')
  LOOP
    EXECUTE format('CREATE TRIGGER localbase_capture_change AFTER INSERT OR UPDATE OR DELETE ON %s'
                   ' FOR EACH ROW EXECUTE FUNCTION localbase.capture_change()', target.rel);
  END LOOP;
  FOR target IN
    SELECT t.tgrelid::regclass AS rel
    FROM pg_trigger t
    WHERE t.tgname = 'localbase_capture_change'
      AND NOT EXISTS (
        SELECT 1 FROM pg_publication_tables p
        JOIN pg_namespace n ON n.nspname = p.schemaname
        JOIN pg_class c ON c.relnamespace = n.oid AND c.relname = p.tablename
        WHERE p.pubname = 'supabase_realtime' AND c.oid = t.tgrelid)
  LOOP
    EXECUTE format('DROP TRIGGER localbase_capture_change ON %s', target.rel);
  END LOOP;
END
$$;

DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_event_trigger WHERE evtname = 'localbase_sync_change_triggers') THEN
    CREATE EVENT TRIGGER localbase_sync_change_triggers ON ddl_command_end
      WHEN TAG IN ('CREATE PUBLICATION', 'ALTER PUBLICATION', 'DROP PUBLICATION',
                   'CREATE TABLE', 'CREATE TABLE AS', 'SELECT INTO')
      EXECUTE FUNCTION localbase.sync_change_triggers();
  END IF;
END
$$;
