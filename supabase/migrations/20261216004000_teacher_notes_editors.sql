-- Notes on teachers: the headmaster, the curriculum coordinator and the counsellors change and
-- remove any note, as they read and write them; the administrator keeps the same right. The
-- author stays the one the insert stamped (stamp_actor keeps kepala_madrasah_id on update).
-- Re-runnable: the two policies are dropped before they are made again.
DROP POLICY IF EXISTS km_guru_journals_update ON public.km_guru_journals;
DROP POLICY IF EXISTS km_guru_journals_delete ON public.km_guru_journals;
SELECT private.create_write_policies('public.km_guru_journals',
  $$(SELECT has_any_role(ARRAY['admin', 'kepala_madrasah', 'kurikulum', 'bk']))$$, ARRAY['update', 'delete']);
