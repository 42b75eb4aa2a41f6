-- The realtime service's change feed. Tables join it through the publication supabase_realtime
-- (ALTER PUBLICATION supabase_realtime ADD TABLE …, as on the hosted database); an event trigger
-- keeps statement triggers on every published table, and they send each committed row change with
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

-- The capture runs once per statement, over the statement's transition tables, so a bulk write
-- or a data reset pays for one set-based query rather than a trigger call per row, and nothing at
-- all for a table that nobody subscribes to (the realtime service drops such changes anyway). Each changed row
-- still becomes one notification, in the statement's row order, as the realtime service expects.
-- The old and new rows of an UPDATE are paired by their place in the two transition tables, which
-- PostgreSQL fills side by side.
CREATE OR REPLACE FUNCTION localbase.capture_changes() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_rows text := CASE TG_OP
    WHEN 'INSERT' THEN 'SELECT to_jsonb(n) AS record, NULL::jsonb AS old_record, row_number() OVER () AS i'
                       ' FROM localbase_new n'
    WHEN 'DELETE' THEN 'SELECT NULL::jsonb AS record, to_jsonb(o) AS old_record, row_number() OVER () AS i'
                       ' FROM localbase_old o'
    ELSE 'SELECT n.record, o.record AS old_record, n.i'
         ' FROM (SELECT to_jsonb(t) AS record, row_number() OVER () AS i FROM localbase_new t) n'
         ' JOIN (SELECT to_jsonb(t) AS record, row_number() OVER () AS i FROM localbase_old t) o USING (i)'
  END;
  v_overflowed bigint;
BEGIN
  IF TG_TABLE_SCHEMA <> 'public' OR NOT EXISTS (
       SELECT 1 FROM localbase.change_watch WHERE table_name IN (TG_TABLE_NAME, '*')) THEN
    RETURN NULL;
  END IF;
  -- seq keeps notifications distinct: identical payloads in one transaction would be folded.
  EXECUTE format($q$
    WITH changes AS (
      SELECT nextval('localbase.change_seq') AS seq, record, old_record FROM (%s ORDER BY i) r
    ), payloads AS (
      SELECT seq, p AS payload, p::text AS body
        FROM changes,
             LATERAL jsonb_build_object('seq', seq, 'schema', $1, 'table', $2, 'type', $3,
               'commit_timestamp', to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'),
               'record', record, 'old_record', old_record) p
    ), overflow AS (
      INSERT INTO localbase.change_overflow (id, payload)
      SELECT seq, payload FROM payloads WHERE octet_length(body) > 7900 RETURNING id
    ), sent AS (
      SELECT count(pg_notify('localbase_changes',
               CASE WHEN octet_length(body) > 7900 THEN jsonb_build_object('overflow', seq)::text ELSE body END))
        FROM (SELECT * FROM payloads ORDER BY seq) s
    )
    SELECT (SELECT count(*) FROM overflow) FROM sent$q$, v_rows)
  INTO v_overflowed USING TG_TABLE_SCHEMA, TG_TABLE_NAME, TG_OP;
  IF v_overflowed > 0 THEN
    DELETE FROM localbase.change_overflow WHERE created_at < now() - interval '1 hour';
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
