// What reading the accounts archive costs: AppCredentialService::fetchCredentials of 500 entries
// as the administrator, through localbase (every password decrypted by the backend on the way),
// and the same decryption as bare SQL over the store, each with the time per decrypted row.
//
// Needs a PostgreSQL 15 server and a superuser connection string in WIRAMANI_BENCH_PG (or
// WIRAMANI_TEST_PG, as scripts/pg-cluster exports it); the archive is a database of its own, made
// from localbase/sql and supabase/migrations and dropped at the end.
#include "bench_database.h"
#include "client_traffic.h"
#include "localbase/server.h"
#include "platform/credential_store.h"
#include "services/app_credential_service.h"
#include "supabase/auth_client.h"
#include "supabase/supabase_client.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace bench_db;

constexpr int kEntries = 500;
const char* const kPassword = "bench-rahasia";

// The administrator %1 and 500 encrypted entries with passwords of 8 to 40 characters.
const char* const kArchive = R"SQL(
    SELECT private.auth_create_account('%1', 'admin@bench.id', crypt('%2', gen_salt('bf', 4)));
    INSERT INTO users (id, email, full_name, role) VALUES ('%1', 'admin@bench.id', 'Admin', 'admin');
    INSERT INTO user_roles (user_id, role) VALUES ('%1', 'admin');
    INSERT INTO private.app_credentials_store (app_name, username, password_enc, description, created_by)
      SELECT 'Aplikasi ' || lpad(n::text, 3, '0'), 'operator' || n || '@bench.id',
             private.encrypt_credential(left(md5(n::text) || md5((n * 7)::text), 8 + n % 33)),
             CASE WHEN n % 3 = 0 THEN 'Catatan akun ' || n END, '%1'
        FROM generate_series(1, %3) n;
    ANALYZE;
)SQL";

// Per decrypted row: the inverted rate of rows over the iterations.
benchmark::Counter perRow(int rows)
{
    return benchmark::Counter(double(rows),
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

struct Archive {
    BenchDatabase database;
    QTemporaryDir storage;
    std::unique_ptr<localbase::Server> server;
    platform::MemoryCredentialStore sessions;
    std::unique_ptr<supabase::SupabaseClient> admin;

    Archive()
    {
        exec(database.db,
             QString::fromLatin1(kArchive).arg(scalar(database.db, QStringLiteral("SELECT gen_random_uuid()")),
                                               QLatin1String(kPassword), QString::number(kEntries)));
        server = database.startServer(storage.path());
        supabase::SupabaseClientOptions options;
        options.sessionStore = &sessions;
        options.persistSession = false;
        admin = std::make_unique<supabase::SupabaseClient>(server->url().toString(), server->anonKey(), options);
        await(admin->auth().ready());
        await(admin->auth().signInWithPassword(QStringLiteral("admin@bench.id"), QString::fromLatin1(kPassword)));
    }
    ~Archive()
    {
        admin.reset();
        server.reset();
    }
};

void fetchCredentials(benchmark::State& state, Archive* archive)
{
    AppCredentialService service(*archive->admin);
    int rows = 0;
    measured(state, *archive->admin, [&] {
        rows = int(await(service.fetchCredentials()).size());
        return rows == kEntries;
    });
    state.counters["entries"] = rows;
    state.counters["per row"] = perRow(rows);
}

void decryptInSql(benchmark::State& state, Archive* archive)
{
    int rows = 0;
    for (auto _ : state)
        rows = rowCount(
            archive->database.db,
            QStringLiteral("SELECT private.decrypt_credential(password_enc) FROM private.app_credentials_store"));
    state.counters["entries"] = rows;
    state.counters["per row"] = perRow(rows);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        Archive archive;
        const auto add = [](const char* name, void (*fn)(benchmark::State&, Archive*), Archive* a) {
            benchmark::RegisterBenchmark(name, fn, a)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
        };
        add("FetchCredentials/500", fetchCredentials, &archive);
        add("DecryptInSql/500", decryptInSql, &archive);
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        fprintf(stderr, "credentials_bench: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
