-- Tuition fees, scholarships, the treasurer's ledger and the class cash books; the school
-- operational fund budgets with their spending plans, templates, categories and units.

-- ---------------------------------------------------------------------------------------------
-- spp_settings, spp_payments, spp_scholarships
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.spp_settings (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  grade smallint NOT NULL,
  amount numeric(14,2) NOT NULL CHECK (amount >= 0),
  updated_by uuid,
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT spp_settings_grade_key UNIQUE (grade)
);
-- A merge upsert updates only the columns it sends, so the time is set by the database.
CREATE TRIGGER set_updated_at BEFORE INSERT OR UPDATE ON public.spp_settings
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.spp_settings
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('updated_by:update');

CREATE TABLE public.spp_payments (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  student_id uuid NOT NULL,
  -- The academic year's first calendar year; months run 1 = July … 12 = June.
  year smallint NOT NULL,
  month smallint NOT NULL CHECK (month BETWEEN 1 AND 12),
  amount numeric(14,2) NOT NULL DEFAULT 0 CHECK (amount >= 0),
  paid boolean NOT NULL DEFAULT false,
  locked boolean NOT NULL DEFAULT false,
  paid_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT spp_payments_student_year_month_key UNIQUE (student_id, year, month),
  CONSTRAINT spp_payments_student_id_fkey FOREIGN KEY (student_id) REFERENCES public.students (id) ON DELETE CASCADE
);
CREATE INDEX spp_payments_year_idx ON public.spp_payments (year, month);
CREATE TRIGGER set_updated_at BEFORE UPDATE ON public.spp_payments
  FOR EACH ROW EXECUTE FUNCTION public.set_updated_at();

CREATE TABLE public.spp_scholarships (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  student_id uuid NOT NULL,
  type text NOT NULL CHECK (type IN ('persen', 'nominal')),
  value numeric(14,2) NOT NULL,
  source text,
  active boolean NOT NULL DEFAULT true,
  note text,
  created_by uuid,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT spp_scholarships_value_range CHECK (value >= 0 AND (type <> 'persen' OR value <= 100)),
  CONSTRAINT spp_scholarships_student_id_fkey FOREIGN KEY (student_id) REFERENCES public.students (id) ON DELETE CASCADE
);
CREATE INDEX spp_scholarships_student_idx ON public.spp_scholarships (student_id, created_at DESC);
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.spp_scholarships
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('created_by');

-- A student has at most one active scholarship: activating one ends the others.
CREATE FUNCTION public.spp_scholarships_one_active() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  IF NEW.active THEN
    UPDATE spp_scholarships SET active = false
     WHERE student_id = NEW.student_id AND id <> NEW.id AND active;
  END IF;
  RETURN NULL;
END
$$;
CREATE TRIGGER spp_scholarships_one_active AFTER INSERT OR UPDATE OF active, student_id ON public.spp_scholarships
  FOR EACH ROW WHEN (NEW.active) EXECUTE FUNCTION public.spp_scholarships_one_active();

-- ---------------------------------------------------------------------------------------------
-- bendahara_transactions, class_cash
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.bendahara_transactions (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  type text NOT NULL CHECK (type IN ('masuk', 'keluar')),
  category text NOT NULL,
  amount numeric(14,2) NOT NULL CHECK (amount >= 0),
  qty integer DEFAULT 1,
  tx_date date NOT NULL,
  with_who text,
  note text,
  created_by uuid,
  -- The class and month of a fee posting ("spp"), its stable key beside the text key in with_who.
  spp_class_id uuid,
  spp_year smallint,
  spp_month smallint CHECK (spp_month BETWEEN 1 AND 12),
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX bendahara_transactions_tx_date_idx ON public.bendahara_transactions (tx_date);
CREATE INDEX bendahara_transactions_type_category_idx ON public.bendahara_transactions (type, category, with_who);
-- One fee income posting per month and class: two simultaneous syncs cannot both store it.
CREATE UNIQUE INDEX bendahara_spp_posting_key ON public.bendahara_transactions (with_who)
  WHERE type = 'masuk' AND category = 'spp';
CREATE UNIQUE INDEX bendahara_spp_posting_class_month_key
  ON public.bendahara_transactions (spp_class_id, spp_year, spp_month)
  WHERE category = 'spp' AND spp_class_id IS NOT NULL;
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.bendahara_transactions
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('created_by');

CREATE TABLE public.class_cash (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  class_id uuid NOT NULL,
  date date NOT NULL,
  type text NOT NULL CHECK (type IN ('pemasukan', 'pengeluaran')),
  amount bigint NOT NULL CHECK (amount > 0),
  description text,
  created_by uuid DEFAULT auth.uid(),
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT class_cash_class_id_fkey FOREIGN KEY (class_id) REFERENCES public.classes (id) ON DELETE CASCADE
);
CREATE INDEX class_cash_class_date_idx ON public.class_cash (class_id, date);
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.class_cash
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('created_by');

-- ---------------------------------------------------------------------------------------------
-- bos_anggaran, bos_rencana_pembelanjaan, bos_template, bos_template_item, bos_kategori, bos_satuan
-- ---------------------------------------------------------------------------------------------
CREATE TABLE public.bos_anggaran (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  tingkat text NOT NULL,
  tahun integer NOT NULL,
  tahap text NOT NULL,
  nominal numeric(16,2) NOT NULL CHECK (nominal >= 0),
  kepala_madrasah_id uuid,
  created_by uuid,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT bos_anggaran_kepala_madrasah_id_fkey FOREIGN KEY (kepala_madrasah_id) REFERENCES public.users (id) ON DELETE SET NULL
);
CREATE INDEX bos_anggaran_tahun_idx ON public.bos_anggaran (tahun, tingkat);
CREATE INDEX bos_anggaran_kepala_madrasah_id_idx ON public.bos_anggaran (kepala_madrasah_id);
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.bos_anggaran
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('created_by');

CREATE TABLE public.bos_kategori (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  code text NOT NULL,
  name text NOT NULL,
  description text,
  created_by uuid,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT bos_kategori_code_key UNIQUE (code)
);
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.bos_kategori
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('created_by');

CREATE TABLE public.bos_satuan (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  name text NOT NULL,
  created_by uuid,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE UNIQUE INDEX bos_satuan_name_key ON public.bos_satuan (lower(name));
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.bos_satuan
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('created_by');

CREATE TABLE public.bos_rencana_pembelanjaan (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  anggaran_id uuid NOT NULL,
  nama_item text NOT NULL,
  jumlah numeric(12,3) NOT NULL CHECK (jumlah > 0),
  satuan text NOT NULL,
  harga_satuan numeric(14,2) NOT NULL CHECK (harga_satuan >= 0),
  total numeric(16,2) GENERATED ALWAYS AS (jumlah * harga_satuan) STORED,
  kategori_id uuid,
  created_by uuid DEFAULT auth.uid(),
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT bos_rencana_pembelanjaan_anggaran_id_fkey FOREIGN KEY (anggaran_id) REFERENCES public.bos_anggaran (id) ON DELETE CASCADE,
  CONSTRAINT bos_rencana_pembelanjaan_kategori_id_fkey FOREIGN KEY (kategori_id) REFERENCES public.bos_kategori (id) ON DELETE SET NULL
);
CREATE INDEX bos_rencana_pembelanjaan_anggaran_idx ON public.bos_rencana_pembelanjaan (anggaran_id, created_at);
CREATE INDEX bos_rencana_pembelanjaan_kategori_idx ON public.bos_rencana_pembelanjaan (kategori_id);
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.bos_rencana_pembelanjaan
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('created_by');

CREATE TABLE public.bos_template (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  name text NOT NULL,
  description text,
  created_by uuid,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE TRIGGER stamp_actor BEFORE INSERT OR UPDATE ON public.bos_template
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor('created_by');

CREATE TABLE public.bos_template_item (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  template_id uuid NOT NULL,
  nama_item text NOT NULL,
  jenjang text,
  kelas text,
  satuan text,
  kategori_id uuid,
  harga numeric(14,2),
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT bos_template_item_template_id_fkey FOREIGN KEY (template_id) REFERENCES public.bos_template (id) ON DELETE CASCADE,
  CONSTRAINT bos_template_item_kategori_id_fkey FOREIGN KEY (kategori_id) REFERENCES public.bos_kategori (id) ON DELETE SET NULL
);
CREATE INDEX bos_template_item_template_idx ON public.bos_template_item (template_id);
CREATE INDEX bos_template_item_kategori_idx ON public.bos_template_item (kategori_id);

-- The budget lines may be written by the administrator and the headmaster assigned to the budget.
CREATE FUNCTION public.can_plan_budget(p_anggaran uuid) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = public, pg_temp
AS $$
BEGIN
  RETURN has_role('admin')
      OR EXISTS (SELECT 1 FROM bos_anggaran a WHERE a.id = p_anggaran AND a.kepala_madrasah_id = auth.uid());
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Row-level security
-- ---------------------------------------------------------------------------------------------
ALTER TABLE public.spp_settings ENABLE ROW LEVEL SECURITY;
CREATE POLICY spp_settings_read ON public.spp_settings FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.spp_settings', $$(SELECT has_any_role(ARRAY['admin', 'bendahara']))$$);

ALTER TABLE public.spp_payments ENABLE ROW LEVEL SECURITY;
CREATE POLICY spp_payments_read ON public.spp_payments FOR SELECT TO authenticated
  USING ((SELECT has_any_role(ARRAY['admin', 'bendahara', 'yayasan', 'kepala_madrasah']))
         OR is_homeroom_of_student(student_id));
SELECT private.create_write_policies('public.spp_payments', $$(SELECT has_any_role(ARRAY['admin', 'bendahara']))$$);

ALTER TABLE public.spp_scholarships ENABLE ROW LEVEL SECURITY;
CREATE POLICY spp_scholarships_read ON public.spp_scholarships FOR SELECT TO authenticated
  USING ((SELECT has_any_role(ARRAY['admin', 'bendahara', 'kepala_madrasah', 'yayasan', 'kepala_asrama',
                                    'kesiswaan', 'tata_usaha', 'kurikulum', 'bk', 'wali_kelas'])));
SELECT private.create_write_policies('public.spp_scholarships', $$(SELECT has_any_role(ARRAY['admin', 'bendahara']))$$);

ALTER TABLE public.bendahara_transactions ENABLE ROW LEVEL SECURITY;
CREATE POLICY bendahara_transactions_read ON public.bendahara_transactions FOR SELECT TO authenticated
  USING ((SELECT has_any_role(ARRAY['admin', 'bendahara', 'yayasan', 'kepala_madrasah'])));
SELECT private.create_write_policies('public.bendahara_transactions',
  $$(SELECT has_any_role(ARRAY['admin', 'bendahara']))$$, ARRAY['insert', 'delete']);

ALTER TABLE public.class_cash ENABLE ROW LEVEL SECURITY;
CREATE POLICY class_cash_read ON public.class_cash FOR SELECT TO authenticated USING ((SELECT is_staff()));
SELECT private.create_write_policies('public.class_cash',
  $$(SELECT has_role('admin')) OR is_homeroom_of_class(class_id)$$);

ALTER TABLE public.bos_anggaran ENABLE ROW LEVEL SECURITY;
CREATE POLICY bos_anggaran_read ON public.bos_anggaran FOR SELECT TO authenticated
  USING ((SELECT has_any_role(ARRAY['admin', 'kepala_madrasah', 'yayasan'])));
-- A refused delete removes nothing and answers with no rows (the screen reads that as refused).
SELECT private.create_write_policies('public.bos_anggaran',
  $$(SELECT has_role('admin')) OR kepala_madrasah_id = (SELECT auth.uid())$$);

ALTER TABLE public.bos_rencana_pembelanjaan ENABLE ROW LEVEL SECURITY;
CREATE POLICY bos_rencana_pembelanjaan_read ON public.bos_rencana_pembelanjaan FOR SELECT TO authenticated
  USING ((SELECT has_any_role(ARRAY['admin', 'kepala_madrasah', 'yayasan'])));
SELECT private.create_write_policies('public.bos_rencana_pembelanjaan', $$can_plan_budget(anggaran_id)$$);

ALTER TABLE public.bos_template ENABLE ROW LEVEL SECURITY;
CREATE POLICY bos_template_read ON public.bos_template FOR SELECT TO authenticated
  USING ((SELECT has_any_role(ARRAY['admin', 'kepala_madrasah', 'yayasan'])));
SELECT private.create_write_policies('public.bos_template', $$(SELECT has_role('admin'))$$);

ALTER TABLE public.bos_template_item ENABLE ROW LEVEL SECURITY;
CREATE POLICY bos_template_item_read ON public.bos_template_item FOR SELECT TO authenticated
  USING ((SELECT has_any_role(ARRAY['admin', 'kepala_madrasah', 'yayasan'])));
SELECT private.create_write_policies('public.bos_template_item', $$(SELECT has_role('admin'))$$);

ALTER TABLE public.bos_kategori ENABLE ROW LEVEL SECURITY;
CREATE POLICY bos_kategori_read ON public.bos_kategori FOR SELECT TO authenticated
  USING ((SELECT has_any_role(ARRAY['admin', 'kepala_madrasah', 'yayasan'])));
SELECT private.create_write_policies('public.bos_kategori', $$(SELECT has_role('admin'))$$);

ALTER TABLE public.bos_satuan ENABLE ROW LEVEL SECURITY;
CREATE POLICY bos_satuan_read ON public.bos_satuan FOR SELECT TO authenticated
  USING ((SELECT has_any_role(ARRAY['admin', 'kepala_madrasah', 'yayasan'])));
SELECT private.create_write_policies('public.bos_satuan', $$(SELECT has_role('admin'))$$);
