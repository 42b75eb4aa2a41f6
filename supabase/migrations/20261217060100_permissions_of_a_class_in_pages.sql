-- The leave permissions of a class come in pages, so a class with more permissions than one reply
-- may hold is read whole: the caller asks from an offset, in the procedure's stable order (latest
-- departure first, then id), until a page comes back empty. Without the two arguments a call
-- answers the first page as before.
DROP FUNCTION public.get_permissions_for_class(uuid);
CREATE FUNCTION public.get_permissions_for_class(p_class_id uuid, p_offset integer DEFAULT 0,
                                                 p_limit integer DEFAULT 1000) RETURNS SETOF jsonb
LANGUAGE plpgsql STABLE
SET search_path = public, pg_temp
AS $$
BEGIN
  IF NOT is_staff() THEN
    PERFORM private.deny();
  END IF;
  RETURN QUERY
    SELECT to_jsonb(p) || jsonb_build_object('students', jsonb_build_object(
             'full_name', s.full_name, 'nis', s.nis, 'nisn', s.nisn,
             'classes', CASE WHEN c.id IS NULL THEN NULL ELSE jsonb_build_object('name', c.name) END))
      FROM permission_requests p
      JOIN students s ON s.id = p.student_id AND s.class_id = p_class_id
      LEFT JOIN classes c ON c.id = s.class_id
     ORDER BY p.departure_time DESC, p.id
    OFFSET greatest(coalesce(p_offset, 0), 0)
     LIMIT least(greatest(coalesce(p_limit, 1000), 1), 1000);
END
$$;
REVOKE ALL ON FUNCTION public.get_permissions_for_class(uuid, integer, integer) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.get_permissions_for_class(uuid, integer, integer) TO authenticated, service_role;
