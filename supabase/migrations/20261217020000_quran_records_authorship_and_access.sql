-- A reading's author is whoever last wrote it: an edit records the editor, as the first write
-- records the one who entered it.
DROP TRIGGER stamp_actor ON public.quran_readings;
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.quran_readings
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('created_by:update');

-- Doa items, doa progress and tahfidz marks are boarding records: the supervisor of the student's
-- room and the administrator write them. The homeroom teacher keeps readings and memorisations
-- only; the boarding head, the foundation and the other monitoring roles read.
DROP POLICY doa_items_insert ON public.doa_items;
SELECT private.create_write_policies('public.doa_items',
  $$(SELECT has_any_role(ARRAY['admin', 'musrif']))$$, ARRAY['insert']);

DROP POLICY doa_memorizations_insert ON public.doa_memorizations;
DROP POLICY doa_memorizations_update ON public.doa_memorizations;
DROP POLICY doa_memorizations_delete ON public.doa_memorizations;
SELECT private.create_write_policies('public.doa_memorizations',
  $$(SELECT has_role('admin')) OR is_musrif_of_student(student_id)$$);

DROP POLICY tahfidz_insert ON public.tahfidz;
DROP POLICY tahfidz_update ON public.tahfidz;
DROP POLICY tahfidz_delete ON public.tahfidz;
SELECT private.create_write_policies('public.tahfidz',
  $$(SELECT has_role('admin')) OR is_musrif_of_student(student_id)$$);
