-- Report-card configurations and manual parts: who last saved a configuration, who deletes manual
-- parts and who reads either.

-- The configuration records the user who saved it last, on every save.
DROP TRIGGER IF EXISTS stamp_actor ON public.rapor_configs;
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.rapor_configs
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('created_by:update');

-- Manual parts go only with the coordinator's reset (or with their configuration).
DROP POLICY IF EXISTS rapor_extras_delete ON public.rapor_extras;
CREATE POLICY rapor_extras_delete ON public.rapor_extras FOR DELETE TO authenticated
  USING ((SELECT has_any_role(ARRAY['admin', 'kurikulum'])));

-- The coordinator and the administrator read every configuration and manual part; any other user
-- those of a class whose homeroom teacher they are, and the manual parts of the students of their
-- class (a student who moved keeps the older report card looked after by the new homeroom teacher).
DROP POLICY IF EXISTS rapor_configs_read ON public.rapor_configs;
CREATE POLICY rapor_configs_read ON public.rapor_configs FOR SELECT TO authenticated
  USING ((SELECT has_any_role(ARRAY['admin', 'kurikulum'])) OR is_homeroom_of_class(class_id));

DROP POLICY IF EXISTS rapor_extras_read ON public.rapor_extras;
CREATE POLICY rapor_extras_read ON public.rapor_extras FOR SELECT TO authenticated
  USING ((SELECT has_any_role(ARRAY['admin', 'kurikulum'])) OR is_homeroom_of_class(rapor_config_class(rapor_config_id))
         OR is_homeroom_of_student(student_id));
