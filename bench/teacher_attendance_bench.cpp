// What teacher attendance costs against localbase on a school of 60 staff with every day of last
// month recorded (about 1,800 rows), with three approved leaves of 15 days and without: the leave
// application of the month, the month read (in pages) and the staff read, the monthly grid's load
// to its first paint, the duty sheet's load with and without the day's generation, and the
// month's printout (with its page count). Every benchmark reports its requests and rows, counted
// on a first, untimed run.
//
// Needs a PostgreSQL 15 server and a superuser connection string in WIRAMANI_BENCH_PG (or
// WIRAMANI_TEST_PG, as scripts/pg-cluster exports it); each school is its own database.
#include "bench_database.h"
#include "client_traffic.h"
#include "config/theme.h"
#include "localbase/server.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "providers/auth_provider.h"
#include "screens/kurikulum/kurikulum_teacher_attendance_report_screen.h"
#include "screens/kurikulum/teacher_attendance_grid.h"
#include "screens/piket/piket_teacher_attendance_screen.h"
#include "services/kurikulum_service.h"
#include "services/pdf_report_service.h"
#include "services/realtime_service.h"
#include "supabase/auth_client.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/fonts.h"
#include "toolkit/providers.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace bench_db;

const char* const kPassword = "bench-rahasia";

// 60 staff: the coordinator (also a duty officer on the roster every day), 50 subject teachers,
// 8 office staff and one foundation member; every school day (Monday to Saturday) of the month
// `%3`…`%4` recorded, one day in twelve sick; with `%5`, three teachers on approved leave from the
// month's 1st to its 15th.
const char* const kSchool = R"SQL(
    SELECT private.auth_create_account('%1', 'kurikulum@bench.id', crypt('%2', gen_salt('bf', 4)));
    INSERT INTO users (id, email, full_name, role) VALUES ('%1', 'kurikulum@bench.id', 'Nurhayati', 'kurikulum');
    INSERT INTO user_roles (user_id, role) VALUES ('%1', 'kurikulum'), ('%1', 'piket');
    INSERT INTO piket_schedule (user_id, day) SELECT '%1', d FROM generate_series(1, 7) d;
    CREATE TEMP TABLE staff AS SELECT gen_random_uuid() AS id, n FROM generate_series(1, 59) n;
    SELECT private.auth_create_account(id, 'staf' || n || '@bench.id', crypt('%2', gen_salt('bf', 4))) FROM staff;
    INSERT INTO users (id, email, full_name, role)
      SELECT id, 'staf' || n || '@bench.id', 'Staf ' || lpad(n::text, 3, '0'),
             CASE WHEN n = 1 THEN 'yayasan' WHEN n % 7 = 0 THEN 'tata_usaha' ELSE 'guru_mapel' END FROM staff;
    INSERT INTO teacher_attendance (teacher_id, date, status)
      SELECT u.id, d::date, CASE WHEN (extract(day FROM d)::int + length(u.email)) % 12 = 0 THEN 'sakit' ELSE 'hadir' END
        FROM users u CROSS JOIN generate_series('%3'::date, '%4'::date, interval '1 day') d
       WHERE u.role <> 'yayasan' AND extract(isodow FROM d) <= 6;
    INSERT INTO teacher_leave_requests (teacher_id, reason, start_date, end_date, status)
      SELECT id, 'sakit', '%3'::date, '%3'::date + 14, 'disetujui' FROM staff WHERE n IN (2, 3, 4) AND %5;
    ANALYZE;
)SQL";

struct School {
    BenchDatabase database;
    PGconn* db = database.db;
    QTemporaryDir storage;
    std::unique_ptr<localbase::Server> server;
    std::unique_ptr<platform::MemoryCredentialStore> sessions;
    std::unique_ptr<supabase::SupabaseClient> client;
    QString coordinator;
    QDate first; // the first of last month
    QDate day;   // the 15th of last month, the day the screens open on

    explicit School(bool withLeave)
    {
        const QDate today = QDate::fromString(
            scalar(db, QStringLiteral("SELECT (now() AT TIME ZONE 'Asia/Jakarta')::date::text")), Qt::ISODate);
        first = QDate(today.year(), today.month(), 1).addMonths(-1);
        day = first.addDays(14);
        coordinator = scalar(db, QStringLiteral("SELECT gen_random_uuid()"));
        exec(db, QString::fromLatin1(kSchool).arg(coordinator, QLatin1String(kPassword), first.toString(Qt::ISODate),
                                                  first.addMonths(1).addDays(-1).toString(Qt::ISODate),
                                                  withLeave ? QStringLiteral("true") : QStringLiteral("false")));
        server = database.startServer(storage.path());
        sessions = std::make_unique<platform::MemoryCredentialStore>();
        supabase::SupabaseClientOptions options;
        options.sessionStore = sessions.get();
        client = std::make_unique<supabase::SupabaseClient>(server->url().toString(), server->anonKey(), options);
        await(client->auth().ready());
        await(client->auth().signInWithPassword(QStringLiteral("kurikulum@bench.id"), QString::fromLatin1(kPassword)));
    }
    ~School()
    {
        client.reset();
        server.reset();
    }
    QDateTime morning() const { return QDateTime(day, QTime(9, 0), QTimeZone(7 * 3600)); }
};

// The process's client, the signed-in user and the notifier (not started) around a screen, with
// the device clock on the school's day.
struct ScreenSession {
    platform::ScopedOverride<platform::MemorySettingsStore> settings;
    platform::ScopedOverride<platform::ManualClock> clock;
    supabase::SupabaseClient::ScopedInstance instance;
    AuthProvider auth;
    RealtimeService realtime;
    toolkit::Providers providers;

    explicit ScreenSession(School& s) : clock(s.morning()), instance(*s.client), auth(*s.client), realtime(*s.client)
    {
        await(auth.init());
        providers.registerValue<AuthProvider>(&auth);
        providers.registerValue<RealtimeService>(&realtime);
    }
    // Opens a screen, runs the event loop until it has loaded and painted, and closes it.
    template <typename T> static bool openOnce()
    {
        auto* screen = new T();
        screen->resize(420, 860);
        screen->show();
        QElapsedTimer limit;
        limit.start();
        QCoreApplication::processEvents();
        while (screen->isLoading() && limit.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const bool loaded = !screen->isLoading();
        screen->repaint(); // the first paint of the loaded screen
        delete screen;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return loaded;
    }
};

void leaveApplication(benchmark::State& state, School* school)
{
    KurikulumService service(*school->client);
    measured(state, *school->client, [&] {
        await(service.applyApprovedLeavesToMonth(school->first.year(), school->first.month()));
        return true;
    });
}

void monthRead(benchmark::State& state, School* school)
{
    KurikulumService service(*school->client);
    qsizetype rows = 0;
    measured(state, *school->client, [&] {
        rows = await(service.getTeacherAttendanceMonthly(school->first.year(), school->first.month())).size();
        return rows > 0;
    });
    state.counters["records"] = double(rows);
}

void staffRead(benchmark::State& state, School* school)
{
    KurikulumService service(*school->client);
    measured(state, *school->client, [&] { return !await(service.getTeachers()).isEmpty(); });
}

void gridLoad(benchmark::State& state, School* school)
{
    ScreenSession session(*school);
    measured(state, *school->client, [] { return ScreenSession::openOnce<KurikulumTeacherAttendanceReportScreen>(); });
}

// The duty sheet of the school's day; with generation, the day's rows are removed before each
// (untimed) run, so the load creates them again.
void dutySheetLoad(benchmark::State& state, School* school, bool generate)
{
    ScreenSession session(*school);
    const auto clear = [&] {
        exec(school->db,
             QStringLiteral("DELETE FROM teacher_attendance WHERE date = '%1'").arg(school->day.toString(Qt::ISODate)));
    };
    measured(
        state, *school->client, [] { return ScreenSession::openOnce<PiketTeacherAttendanceScreen>(); },
        generate ? std::function<void()>(clear) : std::function<void()>());
}

void printout(benchmark::State& state, School* school)
{
    KurikulumService service(*school->client);
    const int year = school->first.year();
    const int month = school->first.month();
    const int days = teacher_grid::daysInMonth(year, month);
    const QList<teacher_grid::TeacherRow> rows =
        teacher_grid::buildRows(await(service.getTeacherAttendanceMonthly(year, month)), await(service.getTeachers()));
    const QList<QVariantMap> report = teacher_grid::reportRows(rows, days);
    PdfReportService reports;
    QByteArray pdf;
    for (auto _ : state) {
        pdf = await(reports.generateTeacherAttendanceDetailReport(days, month, report, year));
        benchmark::DoNotOptimize(pdf);
    }
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    state.counters["pages"] = document.pageCount();
    state.counters["rows"] = double(report.size());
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
        School withLeave(true);
        School without(false);
        const auto add = [](const char* name, auto fn) {
            benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
        };
        for (auto [suffix, school] : {std::pair{"/3leaves", &withLeave}, std::pair{"/noLeave", &without}}) {
            School* s = school;
            const std::string tail = suffix;
            add(("LeaveApplication" + tail).c_str(), [s](benchmark::State& st) { leaveApplication(st, s); });
            add(("MonthRead" + tail).c_str(), [s](benchmark::State& st) { monthRead(st, s); });
            add(("GridLoad" + tail).c_str(), [s](benchmark::State& st) { gridLoad(st, s); });
        }
        add("StaffRead", [&](benchmark::State& st) { staffRead(st, &without); });
        add("DutySheetLoad/generating", [&](benchmark::State& st) { dutySheetLoad(st, &without, true); });
        add("DutySheetLoad/complete", [&](benchmark::State& st) { dutySheetLoad(st, &without, false); });
        add("Printout", [&](benchmark::State& st) { printout(st, &withLeave); });
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        fprintf(stderr, "teacher_attendance_bench: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
