// What the duty teacher's screens cost against localbase: the report screen's five reads side by
// side, the live board's and the dashboard's loads as the screens run them offscreen, and the
// generation of the day's teacher attendance. Each runs on the demo school (supabase/seed.sql) and
// on a large school of 48 classes of 32 students with eight lessons a day; generation also on 60
// and 240 staff. Every benchmark reports its requests and the rows they brought back (counted on a
// first, untimed run) beside its time.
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
#include "screens/piket/piket_dashboard.h"
#include "screens/piket/piket_live_schedule_screen.h"
#include "services/piket_service.h"
#include "services/realtime_service.h"
#include "supabase/auth_client.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/fonts.h"
#include "toolkit/providers.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

namespace {

using namespace bench_db;

const char* const kPassword = "bench-rahasia";

// The synthetic school: 48 classes (grades 7 to 12, A to H) of 32 students, eight 40-minute
// lessons from 07:00 every day of the week, `%1` staff (one in eight outside the timetable in an
// always-expected role, one "yayasan"), the day's attendance with one student in eight away and
// each lesson's period rows (all of day `%4`), and a duty officer on the roster every day.
const char* const kLargeSchool = R"SQL(
    SELECT private.auth_create_account('%2', 'piket@bench.id', crypt('%3', gen_salt('bf', 4)));
    INSERT INTO users (id, email, full_name, role) VALUES ('%2', 'piket@bench.id', 'Agus Salim', 'piket');
    INSERT INTO user_roles (user_id, role) VALUES ('%2', 'piket'), ('%2', 'guru_mapel');
    INSERT INTO piket_schedule (user_id, day) SELECT '%2', d FROM generate_series(1, 7) d;
    CREATE TEMP TABLE staff AS SELECT gen_random_uuid() AS id, n FROM generate_series(1, %1 - 1) n;
    SELECT private.auth_create_account(id, 'staf' || n || '@bench.id', crypt('%3', gen_salt('bf', 4))) FROM staff;
    INSERT INTO users (id, email, full_name, role)
      SELECT id, 'staf' || n || '@bench.id', 'Staf ' || lpad(n::text, 3, '0'),
             CASE WHEN n = 1 THEN 'yayasan' WHEN n % 8 = 0 THEN 'tata_usaha' ELSE 'guru_mapel' END
        FROM staff;
    INSERT INTO user_roles (user_id, role) SELECT id, role FROM users WHERE email LIKE 'staf%@bench.id';
    INSERT INTO classes (name, grade) SELECT g || chr(65 + k), g FROM generate_series(7, 12) g, generate_series(0, 7) k;
    INSERT INTO students (full_name, nis, nisn, gender, class_id)
      SELECT 'Siswa ' || c.name || ' ' || n, c.name || '-' || n, lpad((c.grade * 100000 + ascii(right(c.name, 1)) * 100 + n)::text, 10, '0'),
             CASE WHEN n % 2 = 0 THEN 'L' ELSE 'P' END, c.id
        FROM classes c, generate_series(1, 32) n;
    INSERT INTO subjects (name) SELECT 'Mapel ' || k FROM generate_series(1, 8) k;
    WITH teachers AS (SELECT id, row_number() OVER (ORDER BY email) - 1 AS i, count(*) OVER () AS n
                        FROM users WHERE role = 'guru_mapel'),
         slots AS (SELECT c.id AS class_id, row_number() OVER (ORDER BY c.name) - 1 AS ci, d, k
                     FROM classes c, generate_series(1, 7) d, generate_series(1, 8) k)
    INSERT INTO schedules (class_id, subject_id, teacher_id, day, start_time, end_time)
      SELECT s.class_id, j.id, t.id, s.d, time '07:00' + (s.k - 1) * interval '40 minutes',
             time '07:40' + (s.k - 1) * interval '40 minutes'
        FROM slots s JOIN subjects j ON j.name = 'Mapel ' || s.k
        JOIN teachers t ON t.i = (s.ci * 8 + s.k) % t.n;
    INSERT INTO attendance (student_id, class_id, date, status, is_manual, updated_by, ht_jams)
      SELECT s.id, s.class_id, '%4'::date,
             CASE ascii(right(s.nis, 1)) % 8 WHEN 1 THEN 'absen' WHEN 2 THEN 'hadir_tidak_lengkap' ELSE 'hadir' END,
             true, '%2', CASE WHEN ascii(right(s.nis, 1)) % 8 = 2 THEN ARRAY[3, 4] END
        FROM students s;
    INSERT INTO student_period_attendance (student_id, schedule_id, date, status)
      SELECT a.student_id, sc.id, a.date, CASE a.status WHEN 'absen' THEN 'absen' ELSE 'hadir' END
        FROM attendance a JOIN schedules sc ON sc.class_id = a.class_id
                                           AND sc.day = extract(isodow FROM '%4'::date)::int;
    INSERT INTO teacher_attendance (teacher_id, date, status)
      SELECT id, '%4'::date, CASE WHEN row_number() OVER (ORDER BY email) % 10 = 0 THEN 'sakit' ELSE 'hadir' END
        FROM users WHERE role <> 'yayasan';
    ANALYZE;
)SQL";

// A school in a database of its own, signed in as its duty officer.
struct School {
    BenchDatabase database;
    PGconn* db = database.db;
    QTemporaryDir storage;
    std::unique_ptr<localbase::Server> server;
    std::unique_ptr<platform::MemoryCredentialStore> sessions;
    std::unique_ptr<supabase::SupabaseClient> client;
    QString officer;
    QDate today;

    // The demo school when `staff` is 0, else the large school with that many staff.
    explicit School(int staff)
    {
        // The day of the loads: its 09:00 lies in the past, so the pinned clock leaves the
        // session's token valid.
        today = QDate::fromString(
            scalar(db,
                   QStringLiteral("SELECT ((now() - interval '12 hours') AT TIME ZONE 'Asia/Jakarta')::date::text")),
            Qt::ISODate);
        QString email;
        if (staff == 0) {
            exec(db, QStringLiteral("SET wiramani.demo_password TO '%1'").arg(QLatin1String(kPassword)));
            exec(db, readFile(QStringLiteral(WIRAMANI_SOURCE_DIR "/supabase/seed.sql")));
            exec(db, QStringLiteral("ANALYZE"));
            email = QStringLiteral("piket@demo.wiramani.id");
            officer = scalar(db, QStringLiteral("SELECT id FROM users WHERE email = '%1'").arg(email));
        } else {
            officer = scalar(db, QStringLiteral("SELECT gen_random_uuid()"));
            email = QStringLiteral("piket@bench.id");
            exec(db, QString::fromLatin1(kLargeSchool)
                         .arg(staff)
                         .arg(officer, QLatin1String(kPassword), today.toString(Qt::ISODate)));
        }

        server = database.startServer(storage.path());

        sessions = std::make_unique<platform::MemoryCredentialStore>();
        supabase::SupabaseClientOptions options;
        options.sessionStore = sessions.get();
        client = std::make_unique<supabase::SupabaseClient>(server->url().toString(), server->anonKey(), options);
        await(client->auth().ready());
        await(client->auth().signInWithPassword(email, QString::fromLatin1(kPassword)));
    }

    ~School()
    {
        client.reset();
        server.reset();
    }

    // The day's 09:00 in Western Indonesian Time: the third lesson of every class is running.
    QDateTime lessonTime() const { return QDateTime(today, QTime(9, 0), QTimeZone(7 * 3600)); }
};

using bench_db::Traffic;

using bench_db::measured;

// What the screens need around them: the process's client, the signed-in user, the notifier (not
// started) and the device clock pinned to a lesson.
struct ScreenSession {
    platform::ScopedOverride<platform::MemorySettingsStore> settings;
    platform::ScopedOverride<platform::ManualClock> clock;
    supabase::SupabaseClient::ScopedInstance instance;
    AuthProvider auth;
    RealtimeService realtime;
    toolkit::Providers providers;

    explicit ScreenSession(School& s) : clock(s.lessonTime()), instance(*s.client), auth(*s.client), realtime(*s.client)
    {
        await(auth.init());
        providers.registerValue<AuthProvider>(&auth);
        providers.registerValue<RealtimeService>(&realtime);
    }

    // Opens a screen of type T, runs the event loop until it has loaded (false after 30 s) and
    // closes it again.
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
        delete screen;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return loaded;
    }
};

// The report screen's five reads of a date, side by side as the screen sends them.
void reportReads(benchmark::State& state, School* school)
{
    platform::ScopedOverride<platform::ManualClock> clock(school->lessonTime());
    PiketService service(*school->client);
    const QDateTime date = school->lessonTime();
    qint64 shown = 0;
    measured(state, *school->client, [&] {
        auto [teachers, classes, officers, draft, missed] = await(toolkit::whenAll(
            service.getTeacherAttendanceForReport(date), service.getStudentAttendanceForReport(date),
            service.getPiketOfficerNames(date), service.getDraftByDate(date), service.getMissingTimesByStudent(date)));
        shown = teachers.size() + classes.size() + officers.size() + missed.size() + (draft ? 1 : 0);
        return shown > 0;
    });
    state.counters["records"] = double(shown);
}

// The live board's load: the current period, then every class's running lesson with its
// teacher's status, until the cards are drawn.
void liveBoardLoad(benchmark::State& state, School* school)
{
    ScreenSession session(*school);
    measured(state, *school->client, [] { return ScreenSession::openOnce<PiketLiveScheduleScreen>(); });
}

// The dashboard's load as the duty officer on today's roster: the roster check, then the lessons,
// the teacher and student counts of every class, and today's officers.
void dashboardLoad(benchmark::State& state, School* school)
{
    ScreenSession session(*school);
    measured(state, *school->client, [] { return ScreenSession::openOnce<PiketDashboard>(); });
}

// Generating the day's teacher attendance when none exists yet: the existing rows, the staff, the
// day's teachers and the duty role's holders, then one insert of every missing row. The day's
// rows are removed, untimed, before each run.
void generation(benchmark::State& state, School* school)
{
    platform::ScopedOverride<platform::ManualClock> clock(school->lessonTime());
    PiketService service(*school->client);
    int created = 0;
    const auto clear = [&] {
        exec(school->db, QStringLiteral("DELETE FROM teacher_attendance WHERE date = '%1'")
                             .arg(school->today.toString(Qt::ISODate)));
    };
    clear();
    measured(
        state, *school->client,
        [&] {
            created = await(service.generateTeacherAttendance(school->lessonTime(), school->officer));
            return created > 0;
        },
        clear);
    state.counters["created"] = created;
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
        School demo(0);
        School large(60);
        School largeStaff(240);
        const auto add = [](const char* name, void (*fn)(benchmark::State&, School*), School* school) {
            benchmark::RegisterBenchmark(name, fn, school)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
        };
        add("ReportReads/demo", reportReads, &demo);
        add("ReportReads/48x32", reportReads, &large);
        add("LiveBoardLoad/demo", liveBoardLoad, &demo);
        add("LiveBoardLoad/48x32", liveBoardLoad, &large);
        add("DashboardLoad/demo", dashboardLoad, &demo);
        add("DashboardLoad/48x32", dashboardLoad, &large);
        add("Generation/60staff", generation, &large);
        add("Generation/240staff", generation, &largeStaff);
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        fprintf(stderr, "piket_bench: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
