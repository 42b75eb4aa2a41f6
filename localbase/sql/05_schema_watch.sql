-- As on the hosted database, every schema change asks the REST service to reload its schema
-- cache (NOTIFY pgrst, 'reload schema').
CREATE OR REPLACE FUNCTION localbase.notify_schema_reload() RETURNS event_trigger
LANGUAGE plpgsql AS $$
BEGIN
  NOTIFY pgrst, 'reload schema';
END
$$;

DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_event_trigger WHERE evtname = 'localbase_ddl_watch') THEN
    CREATE EVENT TRIGGER localbase_ddl_watch ON ddl_command_end
      EXECUTE FUNCTION localbase.notify_schema_reload();
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_event_trigger WHERE evtname = 'localbase_drop_watch') THEN
    CREATE EVENT TRIGGER localbase_drop_watch ON sql_drop
      EXECUTE FUNCTION localbase.notify_schema_reload();
  END IF;
END
$$;
