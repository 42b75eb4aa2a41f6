-- A budget names its headmaster in kepala_madrasah_id, but that column alone let any signed-in user
-- write a budget naming themselves and then plan it. Outside the administrator, budget and plan
-- writes now also need the headmaster role.
DROP POLICY bos_anggaran_insert ON public.bos_anggaran;
DROP POLICY bos_anggaran_update ON public.bos_anggaran;
DROP POLICY bos_anggaran_delete ON public.bos_anggaran;
SELECT private.create_write_policies('public.bos_anggaran',
  $$(SELECT has_role('admin'))
    OR ((SELECT has_role('kepala_madrasah')) AND kepala_madrasah_id = (SELECT auth.uid()))$$);

CREATE OR REPLACE FUNCTION public.can_plan_budget(p_anggaran uuid) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  RETURN has_role('admin')
      OR (has_role('kepala_madrasah')
          AND EXISTS (SELECT 1 FROM bos_anggaran a WHERE a.id = p_anggaran AND a.kepala_madrasah_id = auth.uid()));
END
$$;
