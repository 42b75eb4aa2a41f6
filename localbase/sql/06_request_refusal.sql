-- The error a REST request ends with when the service refuses its result inside the transaction
-- (a single object asked for and none or many found, a row limit passed): the shape that
-- RAISE SQLSTATE 'PGRST' gives on the hosted service, the body in MESSAGE and the status in DETAIL.
-- Every role a request runs as calls it, so it has a schema of its own, open to all; the private
-- localbase schema stays closed. It is made once here, not on each pooled connection: creating a
-- function is a schema change, and the schema watch would reload the REST schema cache for each.
CREATE SCHEMA IF NOT EXISTS localbase_request;
REVOKE ALL ON SCHEMA localbase_request FROM PUBLIC;
GRANT USAGE ON SCHEMA localbase_request TO PUBLIC;

CREATE OR REPLACE FUNCTION localbase_request.refuse(refusal jsonb) RETURNS text
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
BEGIN
  RAISE SQLSTATE 'PGRST' USING MESSAGE = (refusal - 'status')::text,
    DETAIL = jsonb_build_object('status', refusal -> 'status', 'headers', '{}'::jsonb)::text;
END
$$;
GRANT EXECUTE ON FUNCTION localbase_request.refuse(jsonb) TO PUBLIC;
