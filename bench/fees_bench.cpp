// What the treasurer's fee screens cost against localbase on 15 March 2025: the yearly grid's
// class load and the fee archive's load for 1,000 and 4,000 students (every student with July to
// March paid), a whole year saved with "Simpan & Catat Kas" for a class of 40, and the dashboard's
// and the bank statement's loads after three years of ledger. Every benchmark reports its requests and the rows they
// brought back (counted on a first, untimed run) beside its time until the screen has drawn.
//
// Needs a PostgreSQL 15 server and a superuser connection string in WIRAMANI_BENCH_PG (or
// WIRAMANI_TEST_PG, as scripts/pg-cluster exports it); each school is its own database, made from
// localbase/sql and supabase/migrations and dropped at the end.
#include "bench_database.h"
#include "client_traffic.h"
#include "config/theme.h"
#include "localbase/server.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "providers/auth_provider.h"
#include "providers/class_provider.h"
#include "screens/bendahara/bendahara_dashboard.h"
#include "screens/bendahara/rekening_koran_screen.h"
#include "screens/bendahara/spp_archive_screen.h"
#include "screens/bendahara/spp_payment_year_screen.h"
#include "services/realtime_service.h"
#include "supabase/auth_client.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/fonts.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/drop_down.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

namespace {

using namespace bench_db;

const char* const kPassword = "bench-rahasia";

// `%1` students in classes of 40 (grades 7 to 12 in turn) with July to March of 2024/2025 paid at
// their grade's price, the treasurer `%2`, and `%3` days of ledger before 15 March 2025 with three
// entries a day.
const char* const kFeeSchool = R"SQL(
    SELECT private.auth_create_account('%2', 'bendahara@bench.id', crypt('%4', gen_salt('bf', 4)));
    INSERT INTO users (id, email, full_name, role) VALUES ('%2', 'bendahara@bench.id', 'Sri Wahyuni', 'bendahara');
    INSERT INTO user_roles (user_id, role) VALUES ('%2', 'bendahara');
    INSERT INTO spp_settings (grade, amount) SELECT g, 100000 + g * 10000 FROM generate_series(7, 12) g;
    INSERT INTO classes (name, grade) SELECT 'K' || lpad(k::text, 3, '0'), 7 + k % 6 FROM generate_series(0, (%1 - 1) / 40) k;
    INSERT INTO students (full_name, nis, class_id)
      SELECT 'Siswa ' || c.name || ' ' || lpad(n::text, 2, '0'), c.name || '-' || n, c.id
        FROM classes c, generate_series(1, 40) n
       WHERE (substr(c.name, 2)::int * 40 + n) <= %1;
    INSERT INTO spp_payments (student_id, year, month, amount, paid, locked, paid_at)
      SELECT s.id, 2024, m, 100000 + c.grade * 10000, true, true, now()
        FROM students s JOIN classes c ON c.id = s.class_id, generate_series(1, 9) m;
    INSERT INTO bendahara_transactions (type, category, amount, tx_date, note, created_by)
      SELECT CASE WHEN k = 0 THEN 'masuk' ELSE 'keluar' END, CASE k WHEN 0 THEN 'lainnya' WHEN 1 THEN 'konsumsi' ELSE 'operasional' END,
             10000 * (1 + (d + k) % 50), date '2025-03-14' - d, 'Catatan ' || d || '/' || k, '%2'
        FROM generate_series(0, %3 - 1) d, generate_series(0, 2) k;
    ANALYZE;
)SQL";

const QDateTime kMoment(QDate(2025, 3, 15), QTime(9, 0), QTimeZone(7 * 3600));

struct School {
    BenchDatabase database;
    PGconn* db = database.db;
    QTemporaryDir storage;
    std::unique_ptr<localbase::Server> server;
    std::unique_ptr<platform::MemoryCredentialStore> sessions;
    std::unique_ptr<supabase::SupabaseClient> client;
    QString firstClass;

    School(int students, int ledgerDays)
    {
        const QString treasurer = scalar(db, QStringLiteral("SELECT gen_random_uuid()"));
        exec(
            db,
            QString::fromLatin1(kFeeSchool).arg(students).arg(treasurer).arg(ledgerDays).arg(QLatin1String(kPassword)));
        firstClass = scalar(db, QStringLiteral("SELECT id FROM classes ORDER BY name LIMIT 1"));
        server = database.startServer(storage.path());
        sessions = std::make_unique<platform::MemoryCredentialStore>();
        supabase::SupabaseClientOptions options;
        options.sessionStore = sessions.get();
        client = std::make_unique<supabase::SupabaseClient>(server->url().toString(), server->anonKey(), options);
        await(client->auth().ready());
        await(client->auth().signInWithPassword(QStringLiteral("bendahara@bench.id"), QString::fromLatin1(kPassword)));
    }
    ~School()
    {
        client.reset();
        server.reset();
    }
};

// The requests the client sends while it lives and the rows they bring back.
using bench_db::Traffic;

struct ScreenSession {
    platform::ScopedOverride<platform::MemorySettingsStore> settings;
    platform::ScopedOverride<platform::ManualClock> clock{kMoment};
    supabase::SupabaseClient::ScopedInstance instance;
    AuthProvider auth;
    RealtimeService realtime;
    toolkit::Providers providers;

    explicit ScreenSession(School& s) : instance(*s.client), auth(*s.client), realtime(*s.client)
    {
        await(auth.init());
        providers.registerValue<AuthProvider>(&auth);
        providers.registerValue<RealtimeService>(&realtime);
        providers.registerLazy<ClassProvider>();
    }
};

template <typename T> bool waitLoaded(T* screen)
{
    QElapsedTimer limit;
    limit.start();
    QCoreApplication::processEvents();
    while (screen->isLoading() && limit.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    return !screen->isLoading();
}

template <typename T> T* openScreen()
{
    auto* screen = new T();
    screen->resize(420, 860);
    screen->show();
    return screen;
}

void closeScreen(QWidget* screen)
{
    delete screen;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

using bench_db::measured;

// The grid opened and its first class chosen, until the 40 rows are drawn.
bool gridWithClass(School& school, BendaharaSppPaymentYearScreen** kept = nullptr)
{
    auto* screen = openScreen<BendaharaSppPaymentYearScreen>();
    bool ok = waitLoaded(screen);
    auto* picker = screen->findChild<toolkit::DropDown*>(QStringLiteral("classPicker"));
    picker->setCurrentIndex(picker->findData(school.firstClass));
    ok = ok && waitLoaded(screen) && screen->students().size() == 40;
    if (kept && ok)
        *kept = screen;
    else
        closeScreen(screen);
    return ok;
}

void gridClassLoad(benchmark::State& state, School* school)
{
    ScreenSession session(*school);
    measured(state, *school->client, [&] { return gridWithClass(*school); });
}

// A screen opened until it has drawn its first load.
template <typename Screen> void screenLoad(benchmark::State& state, School* school)
{
    ScreenSession session(*school);
    measured(state, *school->client, [] {
        auto* screen = openScreen<Screen>();
        const bool ok = waitLoaded(screen);
        closeScreen(screen);
        return ok;
    });
}

// "Pilih 1 Tahun" on the class of 40 (April to June newly ticked), saved with "Simpan & Catat
// Kas": one write of 120 cells and the postings of the three months. The grid is opened, and the
// class's April to June and postings reset, untimed, before each run.
void yearSave(benchmark::State& state, School* school)
{
    ScreenSession session(*school);
    BendaharaSppPaymentYearScreen* screen = nullptr;
    const auto prepare = [&] {
        if (screen)
            closeScreen(screen);
        screen = nullptr;
        exec(school->db, QStringLiteral("DELETE FROM spp_payments WHERE month > 9; DELETE FROM bendahara_transactions "
                                        "WHERE category = 'spp'"));
        if (!gridWithClass(*school, &screen))
            throw std::runtime_error("the grid did not load");
        screen->bulkCheck(12);
    };
    const auto save = [&] {
        toolkit::fireAndForget(screen->_save());
        QElapsedTimer limit;
        limit.start();
        bool answered = false;
        while ((screen->isSaving() || screen->isLoading()) && limit.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (answered)
                continue;
            // The dialog opens inside the screen's window.
            for (QDialog* dialog : screen->window()->findChildren<QDialog*>())
                if (auto* post = dialog->findChild<QAbstractButton*>(QStringLiteral("saveAndPostButton"));
                    post && dialog->isVisible()) {
                    post->click();
                    answered = true;
                }
        }
        if (!answered || !screen->pending().isEmpty())
            fprintf(stderr, "save: answered %d, pending %d\n", int(answered), int(screen->pending().size()));
        return answered && screen->pending().isEmpty()
               && scalar(school->db,
                         QStringLiteral("SELECT count(*) FROM bendahara_transactions WHERE category = 'spp'"))
                      == QLatin1String("3");
    };
    prepare();
    {
        Traffic traffic(*school->client);
        if (!save()) {
            state.SkipWithError("the save did not finish");
            return;
        }
        state.counters["requests"] = traffic.requests;
    }
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        if (!save()) {
            state.SkipWithError("the save did not finish");
            break;
        }
    }
    if (screen)
        closeScreen(screen);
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
        School small(1000, 3 * 365);
        School large(4000, 30);
        const auto add = [](const char* name, void (*fn)(benchmark::State&, School*), School* school) {
            benchmark::RegisterBenchmark(name, fn, school)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
        };
        add("GridClassLoad/1000", gridClassLoad, &small);
        add("GridClassLoad/4000", gridClassLoad, &large);
        add("ArchiveLoad/1000", screenLoad<BendaharaSppArchiveScreen>, &small);
        add("ArchiveLoad/4000", screenLoad<BendaharaSppArchiveScreen>, &large);
        add("YearSave/40", yearSave, &small);
        add("DashboardLoad/3years", screenLoad<BendaharaDashboard>, &small);
        add("StatementLoad/3years", screenLoad<BendaharaRekeningKoranScreen>, &small);
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        fprintf(stderr, "fees_bench: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
