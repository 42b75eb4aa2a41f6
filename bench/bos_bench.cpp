// What the school operational fund costs against localbase with 12,000 plan lines in 120 budgets:
// the headmaster's budget screen's first load (seven reads side by side), the totals recap's load
// and its grouping of every line on the client, and the plan PDF of 300 and of 1,200 lines (time and
// pages, to show that it grows in line with the plan). The loads report their requests, rows and
// reply bytes (counted on a first, untimed run) beside their time until the screen has drawn.
//
// Needs a PostgreSQL 15 server and a superuser connection string in WIRAMANI_BENCH_PG (or
// WIRAMANI_TEST_PG, as scripts/pg-cluster exports it); the fund is its own database, made from
// localbase/sql and supabase/migrations and dropped at the end.
#include "bench_database.h"
#include "client_traffic.h"
#include "config/theme.h"
#include "localbase/server.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "providers/auth_provider.h"
#include "screens/kepala_madrasah/kepala_madrasah_bos_screen.h"
#include "screens/shared/bos_rekap_total_screen.h"
#include "services/bos_document_service.h"
#include "services/bos_service.h"
#include "services/realtime_service.h"
#include "supabase/auth_client.h"
#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"
#include "toolkit/fonts.h"
#include "toolkit/providers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace bench_db;

const char* const kPassword = "bench-rahasia";

// The headmaster `%1`, ten categories, six units, 120 budgets over four levels and 30 years, each
// with 100 lines of 40 names (some quantities fractional).
const char* const kFund = R"SQL(
    SELECT private.auth_create_account('%1', 'kepala@bench.id', crypt('%2', gen_salt('bf', 4)));
    INSERT INTO users (id, email, full_name, role) VALUES ('%1', 'kepala@bench.id', 'Kepala', 'kepala_madrasah');
    INSERT INTO user_roles (user_id, role) VALUES ('%1', 'kepala_madrasah');
    INSERT INTO bos_kategori (code, name) SELECT k::text, 'Kategori ' || k FROM generate_series(1, 10) k;
    INSERT INTO bos_satuan (name) SELECT unnest(ARRAY['Buah', 'Rim', 'Pak', 'Unit', 'Bulan', 'Orang']);
    INSERT INTO bos_anggaran (tingkat, tahun, tahap, nominal, kepala_madrasah_id)
      SELECT (ARRAY['RA', 'MI', 'MTs', 'MA'])[1 + b % 4], 1996 + b / 4, 'Tahap ' || (1 + b % 2), 100000000, '%1'
        FROM generate_series(0, 119) b;
    INSERT INTO bos_rencana_pembelanjaan (anggaran_id, nama_item, jumlah, satuan, harga_satuan, kategori_id, created_at)
      SELECT a.id, 'Barang ' || (l % 40), CASE WHEN l % 7 = 0 THEN 2.5 ELSE 1 + l % 5 END, 'Buah', 1000 * (1 + l % 90),
             (SELECT id FROM bos_kategori WHERE code = (1 + l % 10)::text), now() - l * interval '1 minute'
        FROM bos_anggaran a, generate_series(1, 100) l;
    ANALYZE;
)SQL";

struct Fund {
    BenchDatabase database;
    PGconn* db = database.db;
    QTemporaryDir storage;
    std::unique_ptr<localbase::Server> server;
    std::unique_ptr<platform::MemoryCredentialStore> sessions;
    std::unique_ptr<supabase::SupabaseClient> client;

    Fund()
    {
        const QString head = scalar(db, QStringLiteral("SELECT gen_random_uuid()"));
        exec(db, QString::fromLatin1(kFund).arg(head, QLatin1String(kPassword)));
        server = database.startServer(storage.path());
        sessions = std::make_unique<platform::MemoryCredentialStore>();
        supabase::SupabaseClientOptions options;
        options.sessionStore = sessions.get();
        client = std::make_unique<supabase::SupabaseClient>(server->url().toString(), server->anonKey(), options);
        await(client->auth().ready());
        await(client->auth().signInWithPassword(QStringLiteral("kepala@bench.id"), QString::fromLatin1(kPassword)));
    }
    ~Fund()
    {
        client.reset();
        server.reset();
    }
};

struct ScreenSession {
    platform::ScopedOverride<platform::MemorySettingsStore> settings;
    supabase::SupabaseClient::ScopedInstance instance;
    AuthProvider auth;
    RealtimeService realtime;
    toolkit::Providers providers;

    explicit ScreenSession(Fund& f) : instance(*f.client), auth(*f.client), realtime(*f.client)
    {
        await(auth.init());
        providers.registerValue<AuthProvider>(&auth);
        providers.registerValue<RealtimeService>(&realtime);
    }
};

template <typename T> bool openAndLoad()
{
    auto* screen = new T();
    screen->resize(420, 860);
    screen->show();
    QElapsedTimer limit;
    limit.start();
    QCoreApplication::processEvents();
    while (screen->isLoading() && limit.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    const bool ok = !screen->isLoading();
    delete screen;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ok;
}

// Like bench_db::measured, with the reply bytes as well.
template <typename Screen> void screenLoad(benchmark::State& state, Fund* fund)
{
    ScreenSession session(*fund);
    {
        Traffic traffic(*fund->client);
        if (!openAndLoad<Screen>()) {
            state.SkipWithError("the screen did not load");
            return;
        }
        state.counters["requests"] = traffic.requests;
        state.counters["rows"] = double(traffic.rows);
        state.counters["bytes"] = double(traffic.bytes);
    }
    for (auto _ : state)
        if (!openAndLoad<Screen>()) {
            state.SkipWithError("the screen did not load");
            break;
        }
}

// The recap's grouping alone, over the 120 budgets and 12,000 lines as the backend sends them.
void recapGrouping(benchmark::State& state, Fund* fund)
{
    const QJsonArray budgets =
        await(fund->client->from(QStringLiteral("bos_anggaran"))
                  .select(QStringLiteral("id, tingkat, nominal, bos_rencana_pembelanjaan(total)"))
                  .fetchAll());
    const QJsonArray lines =
        await(fund->client->from(QStringLiteral("bos_rencana_pembelanjaan"))
                  .select(QStringLiteral("id, nama_item, satuan, jumlah, harga_satuan, anggaran:bos_anggaran(tingkat)"))
                  .fetchAll());
    state.counters["lines"] = double(lines.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(BosService::rekapTotalOf(budgets));
        benchmark::DoNotOptimize(BosService::rekapItemsOf(lines));
    }
}

// The plan PDF of `state.range(0)` lines in ten categories.
void planPdf(benchmark::State& state, Fund*)
{
    BosAnggaranModel anggaran;
    anggaran.tingkat = QStringLiteral("MTs");
    anggaran.tahun = 2025;
    anggaran.tahap = QStringLiteral("Tahap 1");
    anggaran.nominal = 1e9;
    QList<BosKategoriModel> categories;
    for (int k = 1; k <= 10; ++k) {
        BosKategoriModel c;
        c.id = QString::number(k);
        c.code = QString::number(k);
        c.name = QStringLiteral("Kategori %1").arg(k);
        categories << c;
    }
    QList<BosRencanaModel> lines;
    for (int l = 0; l < state.range(0); ++l) {
        BosRencanaModel line;
        line.id = QString::number(l);
        line.namaItem = QStringLiteral("Barang %1").arg(l % 40);
        line.jumlah = l % 7 == 0 ? 2.5 : 1 + l % 5;
        line.satuan = QStringLiteral("Buah");
        line.hargaSatuan = 1000 * (1 + l % 90);
        line.total = line.jumlah * line.hargaSatuan;
        line.kategoriId = QString::number(1 + l % 10);
        lines << line;
    }
    QByteArray pdf;
    for (auto _ : state)
        pdf = bos::rencanaPdf(anggaran, lines, categories);
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    state.counters["pages"] = double(QString::fromLatin1(pdf).count(page));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    toolkit::registerInterfaceFonts();
    AppTheme::light().applyTo(&app);
    benchmark::Initialize(&argc, argv);
    try {
        Fund fund;
        const auto add = [&](const char* name, void (*fn)(benchmark::State&, Fund*)) {
            return benchmark::RegisterBenchmark(name, fn, &fund)->Unit(benchmark::kMillisecond)->UseRealTime();
        };
        add("HeadmasterFirstLoad/12000", screenLoad<KepalaMadrasahBosScreen>)->MinTime(2.0);
        add("RecapLoad/12000", screenLoad<BosRekapTotalScreen>)->MinTime(2.0);
        add("RecapGrouping/12000", recapGrouping);
        add("PlanPdf", planPdf)->Arg(300)->Arg(1200);
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        fprintf(stderr, "bos_bench: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
