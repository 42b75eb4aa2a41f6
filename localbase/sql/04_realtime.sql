-- The realtime service's change feed. Tables join it through the publication supabase_realtime
-- (ALTER PUBLICATION supabase_realtime ADD TABLE …, as on the hosted database); an event trigger
-- keeps statement triggers on every published table, and each statement that changes rows sends
-- one notification on channel localbase_changes with all of its rows. A statement's changes too
-- large for a notification are kept for an hour in localbase.change_batch and the notification
-- names them.
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_publication WHERE pubname = 'supabase_realtime') THEN
    CREATE PUBLICATION supabase_realtime;
  END IF;
END
$$;
-- As on the hosted database, the publication is postgres's, so the migrations add their tables.
ALTER PUBLICATION supabase_realtime OWNER TO postgres;

CREATE SEQUENCE IF NOT EXISTS localbase.change_seq;
-- Earlier versions kept each large row change on its own.
DROP TABLE IF EXISTS localbase.change_overflow;
CREATE TABLE IF NOT EXISTS localbase.change_batch (
  id bigint PRIMARY KEY,
  body text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now()
);
-- A batch is read once, soon after it is written: compressing it would only cost the writer.
ALTER TABLE localbase.change_batch ALTER COLUMN body SET STORAGE EXTERNAL;
CREATE INDEX IF NOT EXISTS change_batch_created_at_idx ON localbase.change_batch (created_at);

-- The tables someone subscribes to: each realtime server keeps the tables of its subscriptions here
-- ('*' for every table of the exposed schema), under its own id and the backend that wrote them.
-- Changes of other tables are not captured, since nobody would receive them; a row of a server
-- whose backend has gone only costs captures until the next server's write removes it.
CREATE TABLE IF NOT EXISTS localbase.change_watch (
  server uuid NOT NULL,
  backend integer NOT NULL,
  table_name text NOT NULL,
  PRIMARY KEY (server, table_name)
);
CREATE INDEX IF NOT EXISTS change_watch_table_name_idx ON localbase.change_watch (table_name);

CREATE OR REPLACE FUNCTION localbase.watch_changes(p_server uuid, p_tables text[]) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog AS $$
  DELETE FROM localbase.change_watch w
   WHERE w.server = p_server OR NOT EXISTS (SELECT 1 FROM pg_stat_activity a WHERE a.pid = w.backend);
  INSERT INTO localbase.change_watch (server, backend, table_name)
  SELECT DISTINCT p_server, pg_backend_pid(), t FROM unnest(p_tables) t WHERE t IS NOT NULL;
$$;
REVOKE ALL ON FUNCTION localbase.watch_changes(uuid, text[]) FROM PUBLIC;

-- The capture runs once per statement, over the statement's transition tables, and sends the
-- statement's rows as one change batch: {seq, schema, table, type, commit_timestamp, records,
-- old_records | key + old_keys}, the arrays in the statement's row order (for an UPDATE side by
-- side, as PostgreSQL fills the two transition tables). A bulk write or a data reset pays for one
-- set-based query and one notification, and a table that nobody subscribes to for nothing at all
-- (the realtime service drops such changes anyway). The old rows carry only what the realtime
-- service sends of them: the whole row with REPLICA IDENTITY FULL on a table without row security;
-- otherwise their primary key, as the key's column names and each old row's key values (the one
-- value for a key of one column, an array of them for a longer key).
CREATE OR REPLACE FUNCTION localbase.capture_changes() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_whole boolean;
  v_key text[];
  v_records text := 'NULL::json';
  v_old text := 'NULL::json';
  v_old_field text := 'old_records';
  v_body text;
  v_seq bigint;
BEGIN
  IF TG_TABLE_SCHEMA <> 'public' OR NOT EXISTS (
       SELECT 1 FROM localbase.change_watch WHERE table_name IN (TG_TABLE_NAME, '*')) THEN
    RETURN NULL;
  END IF;
  -- A statement that changed nothing (as the row triggers of other tables often issue) sends
  -- nothing; this is decided before anything is built, with plans kept per trigger.
  IF TG_OP = 'DELETE' THEN
    IF NOT EXISTS (SELECT 1 FROM localbase_old) THEN
      RETURN NULL;
    END IF;
  ELSIF NOT EXISTS (SELECT 1 FROM localbase_new) THEN
    RETURN NULL;
  END IF;
  IF TG_OP <> 'DELETE' THEN
    v_records := '(SELECT json_agg(row_to_json(n)) FROM localbase_new n)';
  END IF;
  IF TG_OP <> 'INSERT' THEN
    SELECT c.relreplident = 'f' AND NOT c.relrowsecurity,
           ARRAY(SELECT a.attname::text
                   FROM pg_index i
                   CROSS JOIN LATERAL unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, n)
                   JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum
                  WHERE i.indrelid = c.oid AND i.indisprimary
                  ORDER BY k.n)
      INTO v_whole, v_key FROM pg_class c WHERE c.oid = TG_RELID;
    IF v_whole THEN
      v_old := '(SELECT json_agg(row_to_json(o)) FROM localbase_old o)';
    ELSE
      v_old_field := 'old_keys';
      v_old := format('(SELECT json_agg(%s) FROM localbase_old o)', CASE cardinality(v_key)
        WHEN 0 THEN 'NULL::json'
        WHEN 1 THEN format('o.%I', v_key[1])
        ELSE 'json_build_array(' || (SELECT string_agg(format('o.%I', k), ', ') FROM unnest(v_key) k) || ')' END);
    END IF;
  END IF;
  v_seq := nextval('localbase.change_seq');
  -- seq keeps notifications distinct: identical payloads in one transaction would be folded.
  -- An insert, and the old rows of a table whose key is its column id (the school's tables), take
  -- plans kept per trigger; other tables' old rows a query made for the statement.
  IF TG_OP = 'INSERT' THEN
    SELECT json_build_object('seq', v_seq, 'schema', TG_TABLE_SCHEMA, 'table', TG_TABLE_NAME, 'type', TG_OP,
             'commit_timestamp', to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'),
             'records', json_agg(row_to_json(n)), 'key', NULL::text[], 'old_records', NULL::json)::text
      INTO v_body FROM localbase_new n;
  ELSIF NOT v_whole AND v_key = ARRAY['id'] AND TG_OP = 'DELETE' THEN
    SELECT json_build_object('seq', v_seq, 'schema', TG_TABLE_SCHEMA, 'table', TG_TABLE_NAME, 'type', TG_OP,
             'commit_timestamp', to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'),
             'records', NULL::json, 'key', v_key, 'old_keys', json_agg(o.id))::text
      INTO v_body FROM localbase_old o;
  ELSIF NOT v_whole AND v_key = ARRAY['id'] THEN
    SELECT json_build_object('seq', v_seq, 'schema', TG_TABLE_SCHEMA, 'table', TG_TABLE_NAME, 'type', TG_OP,
             'commit_timestamp', to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'),
             'records', (SELECT json_agg(row_to_json(n)) FROM localbase_new n),
             'key', v_key, 'old_keys', (SELECT json_agg(o.id) FROM localbase_old o))::text
      INTO v_body;
  ELSE
    EXECUTE format($q$
      SELECT json_build_object('seq', $1, 'schema', $2, 'table', $3, 'type', $4,
          'commit_timestamp', to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'),
          'records', r, 'key', $5, %L, o)::text
      FROM (SELECT %s AS r, %s AS o) rows$q$, v_old_field, v_records, v_old)
    INTO v_body USING v_seq, TG_TABLE_SCHEMA, TG_TABLE_NAME, TG_OP, v_key;
  END IF;
  IF octet_length(v_body) <= 7900 THEN
    PERFORM pg_notify('localbase_changes', v_body);
  ELSE
    INSERT INTO localbase.change_batch (id, body) VALUES (v_seq, v_body);
    PERFORM pg_notify('localbase_changes', json_build_object('batch', v_seq)::text);
    DELETE FROM localbase.change_batch WHERE created_at < now() - interval '1 hour';
  END IF;
  RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION localbase.capture_changes() FROM PUBLIC;

-- Puts the three statement triggers of the capture on every table of supabase_realtime and takes
-- them off tables that left; the row trigger of earlier versions (localbase_capture_change) goes.
CREATE OR REPLACE FUNCTION localbase.sync_change_capture() RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  target record;
BEGIN
  FOR target IN
    SELECT c.oid::regclass AS rel, t.tgname
    FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid
    WHERE t.tgname = 'localbase_capture_change'
       OR (t.tgname IN ('localbase_capture_insert', 'localbase_capture_update', 'localbase_capture_delete')
           AND NOT EXISTS (
             SELECT 1 FROM pg_publication_tables p
             JOIN pg_namespace n ON n.nspname = p.schemaname
             WHERE p.pubname = 'supabase_realtime' AND n.oid = c.relnamespace AND p.tablename = c.relname))
  LOOP
    EXECUTE format('DROP TRIGGER %I ON %s', target.tgname, target.rel);
  END LOOP;
  FOR target IN
    SELECT c.oid::regclass AS rel, op.name, op.transition
    FROM pg_publication_tables p
    JOIN pg_namespace n ON n.nspname = p.schemaname
    JOIN pg_class c ON c.relnamespace = n.oid AND c.relname = p.tablename
    CROSS JOIN (VALUES ('insert', 'NEW TABLE AS localbase_new'),
                       ('update', 'OLD TABLE AS localbase_old NEW TABLE AS localbase_new'),
                       ('delete', 'OLD TABLE AS localbase_old')) AS op(name, transition)
    WHERE p.pubname = 'supabase_realtime' AND c.relkind = 'r'
      AND NOT EXISTS (SELECT 1 FROM pg_trigger t WHERE t.tgrelid = c.oid AND t.tgname = 'localbase_capture_' || op.name)
  LOOP
    EXECUTE format('CREATE TRIGGER %I AFTER %s ON %s REFERENCING %s FOR EACH STATEMENT'
                   ' EXECUTE FUNCTION localbase.capture_changes()',
                   'localbase_capture_' || target.name, upper(target.name), target.rel, target.transition);
  END LOOP;
END
$$;
REVOKE ALL ON FUNCTION localbase.sync_change_capture() FROM PUBLIC;

CREATE OR REPLACE FUNCTION localbase.sync_change_triggers() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  PERFORM localbase.sync_change_capture();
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

-- A database made by an earlier version keeps row triggers: they are replaced now.
SELECT localbase.sync_change_capture();
DROP FUNCTION IF EXISTS localbase.capture_change();
