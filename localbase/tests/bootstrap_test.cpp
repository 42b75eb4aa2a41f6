// The bootstrap SQL: roles and privileges as on the hosted database (the migrations as its
// postgres role), the claim functions, the storage helpers, the change-feed triggers that follow
// the publication, and schema reloads.
#include "localbase/testing/localbase_test.h"
#include "support/async.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <libpq-fe.h>

using namespace localbase::testing;

namespace {

// Cases that change the schema get a localbase of their own; the others read the shared one.
class BootstrapTest : public LocalbaseTest {
protected:
    // For the test's own localbase; statements that change the schema belong here. Values come
    // back as text, so a boolean reads "t" or "f".
    QString sql(const QString& query) { return localbase().db().scalar(query); }
    // For the localbase shared between tests: queries sent through this must only read, or they
    // would disturb other cases.
    QString sharedSql(const QString& query) { return sharedLocalbase().db().scalar(query); }
};

} // namespace

TEST_F(BootstrapTest, RolesAndPrivilegesAreTheHostedOnes)
{
    EXPECT_EQ(sql(QStringLiteral("SELECT rolbypassrls FROM pg_roles WHERE rolname = 'service_role'")), "t");
    // Joined with OR, so a single "f" proves that the role neither bypasses row security nor can
    // log in.
    EXPECT_EQ(sql(QStringLiteral("SELECT rolbypassrls OR rolcanlogin FROM pg_roles WHERE rolname = 'authenticated'")),
              "f");
    EXPECT_EQ(sql(QStringLiteral("SELECT rolcanlogin FROM pg_roles WHERE rolname = 'authenticator'")), "t");
    // Membership is what allows the login role to switch to each of the API roles with SET ROLE.
    // bool_and turns false as soon as one of the three is missing.
    EXPECT_EQ(sql(QStringLiteral("SELECT bool_and(pg_has_role('authenticator', r, 'MEMBER'))"
                                 " FROM unnest(ARRAY['anon', 'authenticated', 'service_role']) r")),
              "t");
    // What the migrations create in public is granted to the signed-in roles (the migrations
    // themselves may close it to the anonymous role); row security decides.
    localbase().db().exec(
        QStringLiteral("CREATE TABLE public.lb_fresh (id int); CREATE FUNCTION public.lb_fresh_fn() RETURNS int"
                       " LANGUAGE sql AS 'SELECT 1'"));
    EXPECT_EQ(sql(QStringLiteral(
                  "SELECT has_table_privilege('authenticated', 'public.lb_fresh', 'SELECT,INSERT,UPDATE,DELETE')")),
              "t");
    // Bypassing row security does not replace table privileges, so service_role needs these grants
    // as well.
    EXPECT_EQ(sql(QStringLiteral(
                  "SELECT has_table_privilege('service_role', 'public.lb_fresh', 'SELECT,INSERT,UPDATE,DELETE')")),
              "t");
    EXPECT_EQ(sql(QStringLiteral("SELECT has_function_privilege('authenticated', 'public.lb_fresh_fn()', 'EXECUTE')")),
              "t");
    // The services' own tables are not reachable by the API roles.
    EXPECT_EQ(sql(QStringLiteral("SELECT has_table_privilege('authenticated', 'auth.users', 'SELECT')")), "f");
    EXPECT_EQ(sql(QStringLiteral("SELECT has_table_privilege('anon', 'localbase.change_batch', 'SELECT')")), "f");
    EXPECT_EQ(sql(QStringLiteral("SELECT relrowsecurity FROM pg_class WHERE oid = 'storage.objects'::regclass")), "t");
    // A fixed salt with cost 4 keeps this quick. A crypt() result begins with the settings of its
    // salt, so the prefix shows that pgcrypto is reachable in the extensions schema and does
    // bcrypt.
    EXPECT_EQ(sql(QStringLiteral("SELECT extensions.crypt('x', '$2a$04$abcdefghijklmnopqrstuu') LIKE '$2a$04$%'")),
              "t");
}

TEST_F(BootstrapTest, ClaimFunctionsReadTheRequestsJwt)
{
    const QString id = QStringLiteral("6f1d2c8e-4d8a-4c47-9a55-1f0d3c2b1a00");
    // A null `sub` is sent as SQL NULL and an empty one as an empty string; the statement below
    // turns both into an empty setting.
    struct Case {
        const char* name;
        QString claims;
        QString sub;
        QString uid, role, email;
    };
    // In the second case the claims have no sub, so the uid can only come from the separate
    // setting. The third matters because PostgreSQL leaves a custom setting as an empty string
    // after a transaction that set it locally: the functions must read that as "no claims" and not
    // try to parse it as JSON.
    const Case cases[] = {
        {"claims",
         QStringLiteral("{\"sub\":\"%1\",\"role\":\"authenticated\",\"email\":\"g@x.id\"}").arg(id),
         {},
         id,
         "authenticated",
         "g@x.id"},
        {"claim.sub first", QStringLiteral("{\"role\":\"anon\"}"), id, id, "anon", ""},
        {"empty settings", QStringLiteral(""), QStringLiteral(""), "", "", ""},
    };
    // A connection of its own, because the settings are local to a transaction: BEGIN, set_config,
    // the question and COMMIT must all run in the same session.
    PGconn* conn = PQconnectdb(sharedLocalbase().db().conninfo().toUtf8().constData());
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK);
    // Asks for all four values at once, inside or outside a transaction. The coalesce calls turn
    // SQL NULL into an empty string, so "no claim" has one form in the comparisons.
    auto ask = [conn]() {
        PGresult* r =
            PQexec(conn, "SELECT coalesce(auth.uid()::text, ''), coalesce(auth.role(), ''), coalesce(auth.email(), ''),"
                         " coalesce(auth.jwt() ->> 'role', '')");
        QStringList row;
        for (int i = 0; i < 4; ++i)
            row << QString::fromUtf8(PQgetvalue(r, 0, i));
        // The pointers from PQgetvalue belong to the result, so the row has to be copied into
        // strings before this.
        PQclear(r);
        return row;
    };
    EXPECT_EQ(ask(), (QStringList{"", "", "", ""})) << "a session without a request";
    for (const Case& c : cases) {
        PQclear(PQexec(conn, "BEGIN"));
        const QByteArray claims = c.claims.toUtf8();
        const QByteArray sub = c.sub.toUtf8();
        // A null pointer in this array is how libpq passes SQL NULL. The byte arrays are named
        // variables because the pointers must stay valid until the call has returned.
        const char* values[] = {claims.constData(), c.sub.isNull() ? nullptr : sub.constData()};
        // The third argument of set_config makes each setting local to the transaction, so the
        // question below must come before the COMMIT.
        PQclear(PQexecParams(conn,
                             "SELECT set_config('request.jwt.claims', $1, true),"
                             " set_config('request.jwt.claim.sub', coalesce($2, ''), true)",
                             2, nullptr, values, nullptr, nullptr, 0));
        const QStringList row = ask();
        EXPECT_EQ(row[0], c.uid) << c.name;
        EXPECT_EQ(row[1], c.role) << c.name;
        EXPECT_EQ(row[2], c.email) << c.name;
        // The role read straight from auth.jwt() has to agree with what auth.role() returned.
        EXPECT_EQ(row[3], c.role) << c.name;
        PQclear(PQexec(conn, "COMMIT"));
    }
    // Settings local to a request's transaction are gone after it.
    EXPECT_EQ(ask(), (QStringList{"", "", "", ""}));
    PQfinish(conn);
}

TEST_F(BootstrapTest, StorageHelpersSplitObjectNames)
{
    const auto row = sharedLocalbase().db().query(QStringLiteral(
        "SELECT array_to_string(storage.foldername('misconduct/2025/siswa.jpg'), '|'), storage.filename('misconduct/2025/siswa.jpg'),"
        " storage.extension('misconduct/2025/siswa.jpg'), array_length(storage.foldername('logo.png'), 1) IS NULL"));
    // The folder part drops the last component and keeps the order of the others. A name without a
    // slash gives an empty array, whose array_length is NULL in PostgreSQL, hence the "t".
    EXPECT_EQ(row[0], (QStringList{QStringLiteral("misconduct|2025"), QStringLiteral("siswa.jpg"),
                                   QStringLiteral("jpg"), QStringLiteral("t")}));
}

// Each published table carries the three statement triggers of the change capture, and no row
// trigger of an earlier version stays behind.
TEST_F(BootstrapTest, PublishedTablesCarryTheChangeTriggers)
{
    // Bit 0 of tgtype marks a row trigger. Ordering by name makes the joined text stable, and a
    // table without capture triggers gives an empty string.
    auto triggered = [this](const char* table) {
        return sql(QStringLiteral("SELECT string_agg(tgname || ':' || CASE WHEN tgtype & 1 = 1 THEN 'row' ELSE"
                                  " 'statement' END, ',' ORDER BY tgname) FROM pg_trigger"
                                  " WHERE tgname LIKE 'localbase_capture%' AND tgrelid = 'public.%1'::regclass")
                       .arg(QLatin1String(table)));
    };
    // In alphabetical order, as the query sorts by trigger name. A fourth trigger or one of the
    // wrong kind would change the text.
    const QString all = QStringLiteral("localbase_capture_delete:statement,localbase_capture_insert:statement,"
                                       "localbase_capture_update:statement");
    localbase().db().exec(QStringLiteral(
        "CREATE TABLE public.lb_kelas (id int PRIMARY KEY); CREATE TABLE public.lb_ruang (id int PRIMARY KEY);"
        "ALTER PUBLICATION supabase_realtime ADD TABLE public.lb_kelas, public.lb_ruang"));
    EXPECT_EQ(triggered("lb_kelas"), all);
    EXPECT_EQ(triggered("lb_ruang"), all);
    localbase().db().exec(QStringLiteral("ALTER PUBLICATION supabase_realtime DROP TABLE public.lb_ruang"));
    EXPECT_EQ(triggered("lb_kelas"), all);
    EXPECT_EQ(triggered("lb_ruang"), "");
    // SET TABLE replaces the whole list, so one statement both removes lb_kelas and adds lb_ruang.
    // Both sides have to follow.
    localbase().db().exec(QStringLiteral("ALTER PUBLICATION supabase_realtime SET TABLE public.lb_ruang"));
    EXPECT_EQ(triggered("lb_kelas"), "");
    EXPECT_EQ(triggered("lb_ruang"), all);

    // The row trigger of an earlier version goes at the next change of the publication (and when
    // the bootstrap runs again on such a database).
    localbase().db().exec(QStringLiteral(
        "CREATE FUNCTION localbase.capture_change() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NULL; END $$;"
        "CREATE TRIGGER localbase_capture_change AFTER INSERT ON public.lb_kelas FOR EACH ROW"
        " EXECUTE FUNCTION localbase.capture_change();"
        "ALTER PUBLICATION supabase_realtime ADD TABLE public.lb_kelas"));
    // The hand-made trigger's name matches the query's pattern, so if it had stayed it would show
    // up here as "localbase_capture_change:row".
    EXPECT_EQ(triggered("lb_kelas"), all);
}

TEST_F(BootstrapTest, SchemaChangesReachTheRestSchemaCache)
{
    // The table must be unknown first: this gives the cache a state without it, and the 200 below
    // then proves a reload.
    ASSERT_EQ(localbase().request("GET", QStringLiteral("/rest/v1/lb_pengumuman?select=id")).status, 404);
    // The grant is needed because the request below carries no user's token. The notification
    // arrives some time after the DDL commits, so the test polls for up to ten seconds instead of
    // asking once.
    localbase().db().exec(QStringLiteral("CREATE TABLE public.lb_pengumuman (id int PRIMARY KEY);"
                                         "GRANT SELECT ON public.lb_pengumuman TO anon"));
    // No explicit reload: the DDL's NOTIFY pgrst reloads the cache.
    EXPECT_TRUE(testing_support::waitUntil(
        [this] { return localbase().request("GET", QStringLiteral("/rest/v1/lb_pengumuman?select=id")).status == 200; },
        10000));
}

TEST_F(BootstrapTest, ClonesKeepTheTemplatesDatabaseSettings)
{
    // setrole = 0 picks the settings that hold for the whole database and not for one role.
    // Sorting them makes two databases comparable. The catalog is shared by the cluster, so one
    // connection can read the settings of both.
    const QString settings = QStringLiteral(
        "SELECT coalesce(array_to_string(array_agg(c ORDER BY c), ';'), '') FROM pg_db_role_setting s"
        " JOIN pg_database d ON d.oid = s.setdatabase, unnest(s.setconfig) c WHERE d.datname = '%1' AND s.setrole = 0");
    const QString ofTemplate = sharedSql(settings.arg(testing_support::ClonedDatabase::templateName()));
    // Without this, two databases that both lack settings would compare equal. PostgreSQL does not
    // copy such settings when it creates a database from a template, so the clone has to receive
    // them separately.
    EXPECT_TRUE(ofTemplate.contains(QLatin1String("search_path="))) << qPrintable(ofTemplate);
    EXPECT_EQ(sharedSql(settings.arg(sharedLocalbase().db().name())), ofTemplate);
}

// The migrations run as on a hosted project: as postgres, which is no superuser, with the auth and
// storage schemas owned by their own roles and the one right a hosted project adds, the policies of
// storage.objects. What a hosted project refuses to a migration is refused here, with its error.
TEST_F(BootstrapTest, MigrationsRunAsTheHostedPostgresRoleAndWhatNeedsASuperuserIsRefused)
{
    testing_support::ClonedDatabase db;
    // The three flags are joined as text: no superuser, but allowed to bypass row security and to
    // create roles.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT rolsuper::text || rolbypassrls::text || rolcreaterole::text"
                                       " FROM pg_roles WHERE rolname = 'postgres'")),
              "falsetruetrue");
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT string_agg(n.nspname || ':' || n.nspowner::regrole::text, ',' ORDER BY 1)"
                                 " FROM pg_namespace n WHERE n.nspname IN ('auth', 'storage')")),
        "auth:supabase_auth_admin,storage:supabase_storage_admin");
    // What the migrations made is postgres's.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT string_agg(DISTINCT c.relowner::regrole::text, ',') FROM pg_class c"
                                       " WHERE c.relnamespace = 'public'::regnamespace")),
              "postgres");
    // DISTINCT reduces the owners to one name only if all the tables agree; a single table with
    // another owner would add a second name to the text.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT string_agg(DISTINCT c.relowner::regrole::text, ',') FROM pg_class c"
                                       " WHERE c.relnamespace = 'storage'::regnamespace AND c.relkind = 'r'")),
              "supabase_storage_admin");

    // Connects as postgres itself, because the privileges under test are those of the session's
    // role.
    PGconn* conn = PQconnectdb((db.conninfo() + QStringLiteral(" user=postgres")).toUtf8().constData());
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    // Each statement in a transaction of its own that is rolled back, as a migration file is.
    auto attempt = [conn](const char* sql) {
        // The explicit transaction keeps the cases apart. Some of them hold several statements:
        // the first that fails ends the string, and the result examined is that of the failure or
        // else of the last statement.
        PQclear(PQexec(conn, "BEGIN"));
        PGresult* result = PQexec(conn, sql);
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        // Empty on success, otherwise the SQLSTATE followed by the message, as in "42501 ERROR:
        // must be owner of table objects".
        const QString outcome = ok ? QString()
                                   : QString::fromUtf8(PQresultErrorField(result, PG_DIAG_SQLSTATE)) + QLatin1Char(' ')
                                         + QString::fromUtf8(PQresultErrorMessage(result));
        PQclear(result);
        PQclear(PQexec(conn, "ROLLBACK"));
        return outcome.trimmed();
    };
    // Refusals are compared as the start of the outcome, so lines that the server adds after the
    // message do not matter. The texts assume that the server reports its errors in English.
    const struct {
        const char* label;
        const char* sql;
        const char* refusal; // the start of the error, or "" where it passes
    } cases[] = {
        {"a policy on storage.objects",
         "CREATE POLICY lb_probe ON storage.objects FOR SELECT TO authenticated USING (bucket_id = 'lb')", ""},
        {"a policy of storage.objects changed and dropped",
         "ALTER POLICY \"logos: administrator removes\" ON storage.objects TO authenticated;"
         " DROP POLICY \"logos: administrator removes\" ON storage.objects",
         ""},
        {"rows of the auth and storage tables",
         "UPDATE auth.users SET updated_at = now(); DELETE FROM auth.sessions;"
         " INSERT INTO storage.buckets (id, name) VALUES ('lb', 'lb')",
         ""},
        {"a trigger on auth.users",
         "CREATE FUNCTION public.lb_seen() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NEW; END $$;"
         " CREATE TRIGGER lb_seen AFTER INSERT ON auth.users FOR EACH ROW EXECUTE FUNCTION public.lb_seen()",
         ""},
        {"a column of storage.objects", "ALTER TABLE storage.objects ADD COLUMN lb_extra int",
         "42501 ERROR:  must be owner of table objects"},
        {"row security off on storage.objects", "ALTER TABLE storage.objects DISABLE ROW LEVEL SECURITY",
         "42501 ERROR:  must be owner of table objects"},
        {"a policy on storage.buckets", "CREATE POLICY lb_probe ON storage.buckets FOR SELECT USING (true)",
         "42501 ERROR:  must be owner of table buckets"},
        {"a policy on auth.users", "CREATE POLICY lb_probe ON auth.users FOR SELECT USING (true)",
         "42501 ERROR:  must be owner of table users"},
        {"a function in schema auth", "CREATE FUNCTION auth.lb_probe() RETURNS int LANGUAGE sql AS 'SELECT 1'",
         "42501 ERROR:  permission denied for schema auth"},
        {"an event trigger",
         "CREATE EVENT TRIGGER lb_probe ON ddl_command_end EXECUTE FUNCTION localbase.notify_schema_reload()",
         "42501 ERROR:  permission denied to create event trigger"},
        {"a role made superuser", "ALTER ROLE postgres SUPERUSER", "42501 ERROR:  must be superuser"},
        {"a function in C", "CREATE FUNCTION public.lb_c() RETURNS int LANGUAGE c AS 'libc.so.6', 'getpid'",
         "42501 ERROR:  permission denied for language c"},
        {"a server file read", "SELECT pg_read_file('postgresql.conf')",
         "42501 ERROR:  permission denied for function pg_read_file"},
    };
    for (const auto& c : cases) {
        const QString outcome = attempt(c.sql);
        // Where no refusal is given the outcome must be empty, so an unexpected error fails the
        // case and its text is printed.
        const bool expected = *c.refusal != '\0' ? outcome.startsWith(QLatin1String(c.refusal)) : outcome.isEmpty();
        EXPECT_TRUE(expected) << c.label << ": " << outcome.toStdString();
    }
    // The policy right is lent for one statement and given back, whether the migration commits or not.
    PQclear(PQexec(conn, "CREATE POLICY lb_kept ON storage.objects FOR SELECT TO authenticated USING (false)"));
    // This policy was created outside BEGIN and so was committed, unlike the cases above. It is
    // counted over another connection, which sees only committed changes.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM pg_policy WHERE polname = 'lb_kept'")), "1");
    // After a committed CREATE POLICY the table must again belong to the storage role; otherwise
    // postgres would keep the rights that the cases above expect to be refused.
    EXPECT_EQ(db.scalar(QStringLiteral(
                  "SELECT relowner::regrole::text FROM pg_class WHERE oid = 'storage.objects'::regclass")),
              "supabase_storage_admin");

    PQfinish(conn);
}

// Without the policy right a hosted project gives, the first migration that writes a storage
// policy fails where such a project fails, at its first CREATE POLICY, and all of that file (its
// buckets, the change feed's tables and the API grants) is rolled back with it.
TEST_F(BootstrapTest, WithoutThePolicyRightTheStorageMigrationIsRefusedWhole)
{
    // A random 32-bit number in base 36, at most seven characters, keeps the names of concurrent
    // runs apart.
    const QString name = QStringLiteral("lb_plain_%1").arg(QRandomGenerator::global()->generate(), 0, 36);
    const QString server = testing_support::ClonedDatabase::serverConninfo();
    // Opens a new connection for each call, so nothing from one script's session reaches the next.
    // If a script fails between BEGIN and COMMIT, the rest of it is not run and closing the
    // connection rolls it back. An empty text means success.
    auto run = [](const QString& conninfo, const QByteArray& sql) {
        PGconn* conn = PQconnectdb(conninfo.toUtf8().constData());
        PGresult* result = PQexec(conn, sql.constData());
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        const QString outcome = ok ? QString()
                                   : QString::fromUtf8(PQresultErrorField(result, PG_DIAG_SQLSTATE)) + QLatin1Char(' ')
                                         + QString::fromUtf8(PQresultErrorMessage(result));
        PQclear(result);
        PQfinish(conn);
        return outcome.trimmed();
    };
    auto file = [](const QString& path) {
        QFile f(QStringLiteral(WIRAMANI_SOURCE_DIR "/") + path);
        // A file that cannot be read becomes a statement that fails, so the run reports an error
        // instead of passing over an empty script.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("SELECT 'missing file'::int");
    };
    // Sent on its own because CREATE DATABASE cannot run inside a transaction block.
    ASSERT_EQ(run(server, "CREATE DATABASE \"" + name.toUtf8() + "\""), "");
    // A failed ASSERT returns from the test at once, so dropping the database is left to a
    // destructor. FORCE ends connections that are still open to it.
    struct Drop {
        QString server, name;
        ~Drop()
        {
            PGconn* conn = PQconnectdb(server.toUtf8().constData());
            PQclear(PQexec(conn, ("DROP DATABASE IF EXISTS \"" + name + "\" WITH (FORCE)").toUtf8().constData()));
            PQfinish(conn);
        }
    } drop{server, name};
    const QString asAdmin = server + QStringLiteral(" dbname=") + name;
    const QString asPostgres = asAdmin + QStringLiteral(" user=postgres");
    // Sorting by name gives the order in which the scripts are applied. They run with the server's
    // own login, before anything runs as postgres.
    for (const QString& bootstrap : QDir(QStringLiteral(WIRAMANI_SOURCE_DIR "/localbase/sql"))
                                        .entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        ASSERT_EQ(run(asAdmin, file(QStringLiteral("localbase/sql/") + bootstrap)), "") << bootstrap.toStdString();
    // The one difference from the regular setup: without this event trigger the policy right is no
    // longer lent, and the rest of the bootstrap stays in place.
    ASSERT_EQ(run(asAdmin, "DROP EVENT TRIGGER localbase_storage_policy_loan"), "");
    const QString storageMigration = QStringLiteral("20261215001100_storage_realtime_grants.sql");
    for (const QString& migration : QDir(QStringLiteral(WIRAMANI_SOURCE_DIR "/supabase/migrations"))
                                        .entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        // The names begin with a timestamp of fixed width, so comparing them as text follows their
        // order. All earlier migrations are applied and the storage migration itself is left for
        // the run below.
        if (migration >= storageMigration)
            break;
        // Earlier migrations must still pass as postgres, which shows that the missing right
        // affects none of them.
        ASSERT_EQ(run(asPostgres, "BEGIN;" + file(QStringLiteral("supabase/migrations/") + migration) + ";COMMIT"), "")
            << migration.toStdString();
    }
    const QString refused =
        run(asPostgres, "BEGIN;" + file(QStringLiteral("supabase/migrations/") + storageMigration) + ";COMMIT");
    EXPECT_TRUE(refused.startsWith(QLatin1String("42501 ERROR:  must be owner of table objects")))
        << refused.toStdString();
    PGconn* check = PQconnectdb(asAdmin.toUtf8().constData());
    // Joins two counts, the buckets and the published tables, into one text. "0:0" means that
    // nothing of the refused file was left behind, even from statements ahead of the one that
    // failed.
    PGresult* left = PQexec(check, "SELECT (SELECT count(*) FROM storage.buckets) || ':'"
                                   " || (SELECT count(*) FROM pg_publication_tables)");
    EXPECT_EQ(QString::fromUtf8(PQgetvalue(left, 0, 0)), "0:0");
    PQclear(left);
    PQfinish(check);
}
