-- A homeroom teacher records and updates the class's verification rows and ranking, but removing
-- a student's verification row or a whole ranking configuration (with its categories and scores)
-- is the administrator's: the screens of the class never delete either.
DROP POLICY student_verifications_delete ON public.student_verifications;
CREATE POLICY student_verifications_delete ON public.student_verifications FOR DELETE TO authenticated
  USING ((SELECT has_role('admin')));

DROP POLICY ranking_configs_delete ON public.ranking_configs;
CREATE POLICY ranking_configs_delete ON public.ranking_configs FOR DELETE TO authenticated
  USING ((SELECT has_role('admin')));
