#include "supabase_test.h"

namespace supabase::testing {

namespace {

const char* kSchema = R"sql(
CREATE TABLE public.sbt_people (id uuid PRIMARY KEY DEFAULT gen_random_uuid(), full_name text, "nick name" text);
CREATE TABLE public.sbt_classes (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(), name text NOT NULL, code text, grade int,
  teacher_id uuid CONSTRAINT sbt_classes_teacher_id_fkey REFERENCES public.sbt_people (id),
  deputy_id uuid CONSTRAINT sbt_classes_deputy_id_fkey REFERENCES public.sbt_people (id));
CREATE TABLE public.sbt_students (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(), full_name text, nis text,
  class_id uuid REFERENCES public.sbt_classes (id) ON DELETE SET NULL,
  active boolean NOT NULL DEFAULT true, born date, created_by uuid DEFAULT auth.uid());
CREATE TABLE public.sbt_grades (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  student_id uuid NOT NULL REFERENCES public.sbt_students (id) ON DELETE CASCADE,
  subject text NOT NULL, score int, approved boolean NOT NULL DEFAULT false, UNIQUE (student_id, subject));
CREATE TABLE public.sbt_rows (id bigserial PRIMARY KEY, n int NOT NULL);

DO $$
DECLARE t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['sbt_people', 'sbt_classes', 'sbt_students', 'sbt_grades', 'sbt_rows'] LOOP
    EXECUTE format('ALTER TABLE public.%I ENABLE ROW LEVEL SECURITY', t);
    EXECUTE format('CREATE POLICY staff ON public.%I FOR ALL TO authenticated USING (true) WITH CHECK (true)', t);
  END LOOP;
END
$$;
ALTER PUBLICATION supabase_realtime ADD TABLE public.sbt_classes, public.sbt_students;

CREATE FUNCTION public.sbt_add_class(p_name text) RETURNS void LANGUAGE sql
  AS $$ INSERT INTO public.sbt_classes (name) VALUES (p_name) $$;
CREATE FUNCTION public.sbt_sum(p_a int, p_b int) RETURNS int LANGUAGE sql IMMUTABLE AS $$ SELECT p_a + p_b $$;
CREATE FUNCTION public.sbt_class_info(p_name text) RETURNS jsonb LANGUAGE sql STABLE AS $$
  SELECT jsonb_build_object('name', c.name,
                            'students', (SELECT count(*) FROM public.sbt_students s WHERE s.class_id = c.id))
  FROM public.sbt_classes c WHERE c.name = p_name $$;
CREATE FUNCTION public.sbt_students_of(p_class_id uuid) RETURNS SETOF public.sbt_students LANGUAGE sql STABLE
  AS $$ SELECT * FROM public.sbt_students WHERE class_id = p_class_id ORDER BY full_name $$;
CREATE FUNCTION public.sbt_whoami() RETURNS uuid LANGUAGE sql STABLE AS $$ SELECT auth.uid() $$;
GRANT EXECUTE ON FUNCTION public.sbt_whoami() TO anon;
CREATE FUNCTION public.sbt_fail(p_text text) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION '%', p_text USING DETAIL = 'some details', HINT = 'a hint';
END $$;
CREATE FUNCTION public.sbt_sleep(p_seconds float8) RETURNS void LANGUAGE sql AS $$ SELECT pg_sleep(p_seconds) $$;

INSERT INTO storage.buckets (id, name, public) VALUES ('sbt_files', 'sbt_files', false), ('sbt_public', 'sbt_public', true);
CREATE POLICY sbt_staff ON storage.objects FOR ALL TO authenticated
  USING (bucket_id IN ('sbt_files', 'sbt_public')) WITH CHECK (bucket_id IN ('sbt_files', 'sbt_public'));
)sql";

} // namespace

localbase::testing::TestServerOptions SupabaseTest::options() const
{
    localbase::testing::TestServerOptions o;
    o.setupSql = QString::fromUtf8(kSchema);
    return o;
}

void SupabaseTest::SetUp()
{
    LocalbaseTest::SetUp();
    m_userId = localbase().createUser(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
}

std::unique_ptr<SupabaseClient> SupabaseTest::makeClient(SupabaseClientOptions options,
                                                         platform::CredentialStore* store)
{
    options.sessionStore = store ? store : &m_store;
    return std::make_unique<SupabaseClient>(localbase().endpoint(), QString::fromLatin1(localbase().anonKey()),
                                            std::move(options));
}

void SupabaseTest::signIn(SupabaseClient& client)
{
    const AuthResponse response =
        wait(client.auth().signInWithPassword(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword)));
    ASSERT_TRUE(response.session.has_value());
}

void SupabaseTest::seed()
{
    // 7A: Ahmad, Budi Santoso. 8B: Citra, Eka (inactive). 9C: nobody. Dewi has no class, NIS or
    // birth date.
    localbase().db().exec(QStringLiteral(R"sql(
INSERT INTO sbt_people (full_name, "nick name") VALUES ('Pak Budi', 'budi'), ('Bu Sari', 'sari');
INSERT INTO sbt_classes (name, code, grade, teacher_id, deputy_id)
  SELECT '7A', '7-A', 7, (SELECT id FROM sbt_people WHERE full_name = 'Pak Budi'),
         (SELECT id FROM sbt_people WHERE full_name = 'Bu Sari');
INSERT INTO sbt_classes (name, code, grade, teacher_id)
  SELECT '8B', NULL, 8, (SELECT id FROM sbt_people WHERE full_name = 'Bu Sari');
INSERT INTO sbt_classes (name) VALUES ('9C');
INSERT INTO sbt_students (full_name, nis, class_id, active, born) VALUES
  ('Ahmad', '001', (SELECT id FROM sbt_classes WHERE name = '7A'), true, '2010-01-05'),
  ('Budi Santoso', '002', (SELECT id FROM sbt_classes WHERE name = '7A'), true, '2010-06-30'),
  ('Citra', '003', (SELECT id FROM sbt_classes WHERE name = '8B'), true, '2009-03-01'),
  ('Dewi', NULL, NULL, true, NULL),
  ('Eka', '005', (SELECT id FROM sbt_classes WHERE name = '8B'), false, '2009-12-31');
)sql"));
}

QString SupabaseTest::classId(const QString& name)
{
    return localbase().db().scalar(QStringLiteral("SELECT id FROM sbt_classes WHERE name = '%1'").arg(name));
}

QString SupabaseTest::studentId(const QString& fullName)
{
    return localbase().db().scalar(QStringLiteral("SELECT id FROM sbt_students WHERE full_name = '%1'").arg(fullName));
}

RestartableServer::RestartableServer(const localbase::ServerConfig& base,
                                     const std::function<void(localbase::ServerConfig&)>& adjust)
    : m_config(base)
{
    m_config.port = 0;
    if (adjust)
        adjust(m_config);
    start();
    m_config.port = m_server->port();
}

RestartableServer::~RestartableServer() = default;

void RestartableServer::stop() { m_server.reset(); }

void RestartableServer::start()
{
    m_server = std::make_unique<localbase::Server>(m_config);
    testing_support::waitFor(m_server->start());
}

QString RestartableServer::endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_config.port); }

QString RestartableServer::anonKey() const { return QString::fromLatin1(m_server->anonKey()); }

QStringList column(const QJsonValue& rows, const char* key)
{
    QStringList values;
    for (const QJsonValue& row : rows.toArray())
        values << row.toObject().value(QLatin1StringView(key)).toString();
    return values;
}

} // namespace supabase::testing
