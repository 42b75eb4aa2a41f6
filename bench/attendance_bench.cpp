// What loading the homeroom attendance sheet costs for a class of 40 through the application's
// own code (WaliKelasService::getMyClass, then AttendanceProvider::loadAttendance: the students,
// the day's rows, and the open permissions and running suspensions in parallel), next to the same
// five requests sent bare over HTTP, and the same reads as plain SQL on the database.
//
// Needs a PostgreSQL 15 server and a superuser connection string in WIRAMANI_BENCH_PG (or
// WIRAMANI_TEST_PG, as scripts/pg-cluster exports it); the benchmark makes its own database from
// localbase/sql and supabase/migrations, fills it with a school of twelve classes and drops it at
// the end.
#include "bench_database.h"
#include "config/theme.h"
#include "localbase/server.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "providers/attendance_provider.h"
#include "providers/auth_provider.h"
#include "screens/shared/widgets/attendance_screen_parts.h"
#include "screens/wali_kelas/attendance_screen.h"
#include "services/realtime_service.h"
#include "services/wali_kelas_service.h"
#include "supabase/auth_client.h"
#include "supabase/supabase_client.h"
#include "toolkit/fonts.h"
#include "toolkit/providers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

using namespace bench_db;

// One seeded database, with a server and a signed-in client over it, serves four ways of timing
// the same sheet reads, plus taps on an open sheet. main builds the fixture, publishes it through
// a global pointer for the registered functions and clears the pointer before the fixture goes.
// Loads through the client and the widgets run on the Qt event loop, the bare requests wait in a
// loop of their own, and the SQL reads block on the fixture's libpq connection. Because all of
// them read the same seeded rows, their times can be set side by side; the request and round trip
// counters are written by hand, not measured.
const char* const kPassword = "bench-rahasia";

// Member order carries the lifetimes: the database comes first and so is dropped last, after the
// server and client that use it. The sessions store is declared before the client, which is given
// only a raw pointer to it.
struct School {
    BenchDatabase database;
    // A copy of the pointer, not a second connection: BenchDatabase closes it, so School must not.
    PGconn* db = database.db;
    QTemporaryDir storage;
    std::unique_ptr<localbase::Server> server;
    std::unique_ptr<platform::MemoryCredentialStore> sessions;
    std::unique_ptr<supabase::SupabaseClient> client;
    QNetworkAccessManager network;
    QByteArray token;
    QString homeroom, classId, today;

    School()
    {
        // The account's id is made first because the seed script uses it as the user, the homeroom
        // teacher, the author of the marks and the teacher of the lessons.
        homeroom = scalar(db, QStringLiteral("SELECT gen_random_uuid()"));
        // Seeds 7A with 40 students and eleven other classes with 30 each, 370 in all, and 20 days
        // of marks up to today, 7,400 rows. 7A also gets three permissions from the low end of nis
        // and one suspension from the high end, so they fall on four students, and eight lessons
        // on each of days 1 to 7, so the weekday of the run does not matter. The modulo signs need
        // the space after them: "%2" without it would be taken as a placeholder by arg().
        exec(db, QStringLiteral(R"SQL(
            SELECT private.auth_create_account('%1', 'walikelas@bench.id', crypt('%2', gen_salt('bf', 4)));
            INSERT INTO users (id, email, full_name, role) VALUES ('%1', 'walikelas@bench.id', 'Siti Aminah', 'wali_kelas');
            INSERT INTO classes (name, grade, wali_kelas_id) VALUES ('7A', 7, '%1');
            INSERT INTO classes (name, grade) SELECT g || chr(65 + k), g FROM generate_series(7, 12) g, generate_series(0, 1) k
              WHERE NOT (g = 7 AND k = 0);
            INSERT INTO students (full_name, nis, nisn, gender, class_id)
              SELECT 'Siswa ' || c.name || ' ' || n, c.name || n, lpad((c.grade * 1000 + n + ascii(right(c.name, 1)) * 100)::text, 10, '0'),
                     CASE WHEN n % 2 = 0 THEN 'L' ELSE 'P' END, c.id
                FROM classes c, generate_series(1, 40) n WHERE c.name = '7A' OR n <= 30;
            INSERT INTO attendance (student_id, class_id, date, status, is_manual, updated_by)
              SELECT s.id, s.class_id, current_date - d, CASE WHEN (d + ascii(s.nis)) % 17 = 0 THEN 'sakit' ELSE 'hadir' END, true, '%1'
                FROM students s, generate_series(0, 19) d;
            INSERT INTO permission_requests (student_id, reason, departure_time, expected_return_time)
              SELECT s.id, 'pangkas', now() - interval '1 day', now() + interval '1 day'
                FROM students s JOIN classes c ON c.id = s.class_id WHERE c.name = '7A' ORDER BY s.nis LIMIT 3;
            INSERT INTO bk_skorsing (student_id, class_id, tanggal_mulai, tanggal_selesai, status)
              SELECT s.id, s.class_id, current_date - 1, current_date + 1, 'aktif'
                FROM students s JOIN classes c ON c.id = s.class_id WHERE c.name = '7A' ORDER BY s.nis DESC LIMIT 1;
            INSERT INTO subjects (name) SELECT 'Mapel ' || k FROM generate_series(1, 8) k;
            INSERT INTO schedules (class_id, subject_id, teacher_id, day, start_time, end_time)
              SELECT c.id, j.id, '%1', d, time '07:00' + (k - 1) * interval '40 minutes',
                     time '07:40' + (k - 1) * interval '40 minutes'
                FROM classes c, generate_series(1, 7) d, generate_series(1, 8) k
                JOIN subjects j ON j.name = 'Mapel ' || k WHERE c.name = '7A';
            ANALYZE;
        )SQL")
                     .arg(homeroom, QLatin1String(kPassword)));
        classId = scalar(db, QStringLiteral("SELECT id FROM classes WHERE name = '7A'"));
        // Read in the same session that dated the marks, so the day matches theirs even where the
        // machine's own time zone differs from the session's.
        today = scalar(db, QStringLiteral("SELECT current_date::text"));

        server = database.startServer(storage.path());
        // Used by send() alone; the client gets a session of its own by signing in below.
        token = server->accessTokenFor(homeroom, QStringLiteral("walikelas@bench.id"), 3600);

        sessions = std::make_unique<platform::MemoryCredentialStore>();
        supabase::SupabaseClientOptions options;
        options.sessionStore = sessions.get();
        client = std::make_unique<supabase::SupabaseClient>(server->url().toString(), server->anonKey(), options);
        // The client's auth has to be ready before the sign-in starts; both are awaited, so a
        // failure of either throws here and no benchmark runs.
        await(client->auth().ready());
        await(client->auth().signInWithPassword(QStringLiteral("walikelas@bench.id"), QString::fromLatin1(kPassword)));
    }

    ~School()
    {
        // The client goes while its server still runs, and the server goes before the database
        // member drops the database beneath it.
        client.reset();
        server.reset();
    }

    // Starts the request and returns at once; the caller passes the reply to finish(), which waits
    // for it and releases it. Several replies started before one finish() are therefore in flight
    // together.
    QNetworkReply* send(const QByteArray& method, const QString& path, const QByteArray& body = {})
    {
        QNetworkRequest request(QUrl(server->url().toString() + path));
        request.setRawHeader("apikey", server->anonKey());
        request.setRawHeader("Authorization", "Bearer " + token);
        // A request without a body, such as the GETs here, carries no content type.
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        return network.sendCustomRequest(request, method, body);
    }

    // Waits for all the replies and gives their bodies in the order of the list, whichever came
    // back first. The replies are scheduled for deletion here, so callers must not use them
    // afterwards.
    QList<QByteArray> finish(const QList<QNetworkReply*>& replies)
    {
        QEventLoop loop;
        int open = int(replies.size());
        for (QNetworkReply* reply : replies)
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
                if (--open == 0)
                    loop.quit();
            });
        // With no reply still open, as for an empty list, nothing would be left to quit the loop,
        // so it is entered only if one is pending.
        bool pending = false;
        for (QNetworkReply* reply : replies)
            pending = pending || !reply->isFinished();
        if (pending)
            loop.exec();
        QList<QByteArray> bodies;
        for (QNetworkReply* reply : replies) {
            // A request that got no HTTP answer has no status attribute, which reads as 0 and so
            // fails the check below just as a 404 does (404 / 100 = 4), while 200 and 204 both
            // give 2.
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray body = reply->readAll();
            reply->deleteLater();
            if (status / 100 != 2)
                throw std::runtime_error("HTTP " + std::to_string(status) + ": " + body.toStdString());
            bodies << body;
        }
        return bodies;
    }
};

// The registered functions take only a State, so the fixture reaches them through this pointer; it
// is set only while main runs the benchmarks.
School* school = nullptr;

// The sheet's load as the application runs it: the class, then the state's load of the day.
void BM_SheetLoadThroughTheState(benchmark::State& state)
{
    School& s = *school;
    WaliKelasService service(*s.client);
    AttendanceProvider provider(*s.client);
    qint64 rows = 0;
    for (auto _ : state) {
        // The fixture gives this teacher exactly one class, 7A, which the dereference below relies
        // on.
        const std::optional<ClassModel> klass = await(service.getMyClass(s.homeroom));
        await(provider.loadAttendance(klass->id));
        // A failed or partial load could look fast, so its time is thrown away instead of
        // reported.
        if (provider.error() || provider.students().size() != 40 || provider.records().size() != 40) {
            state.SkipWithError("the class of 40 did not come back whole");
            break;
        }
        // The 4 stands for the three permissions and the one suspension seeded for 7A, so a round
        // adds 40 + 40 + 4 = 84; the class row is not counted.
        rows += provider.students().size() + provider.records().size() + 4;
    }
    state.counters["requests"] = 5;
    // The permissions and the suspensions travel together, so five requests take four trips.
    state.counters["round_trips"] = 4;
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}
// Wall time is what counts here: much of a load is spent waiting, which the thread's CPU time
// would leave out.
BENCHMARK(BM_SheetLoadThroughTheState)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// What the sheet needs around it: the process's client, the signed-in user, the notifier (not
// started) and the sheet's shared state, as the root view registers them.
struct SheetSession {
    platform::ScopedOverride<platform::MemorySettingsStore> settings;
    supabase::SupabaseClient::ScopedInstance instance;
    AuthProvider auth;
    RealtimeService realtime;
    // Declared last and so destroyed first, since it holds the bare addresses of auth and
    // realtime.
    toolkit::Providers providers;

    explicit SheetSession(School& s) : instance(*s.client), auth(*s.client), realtime(*s.client)
    {
        // Finished before the registration, so a sheet never finds the auth state half
        // initialised.
        await(auth.init());
        providers.registerValue<AuthProvider>(&auth);
        providers.registerValue<RealtimeService>(&realtime);
        providers.registerLazy<AttendanceProvider>();
    }

    // Whether `sheet` shows its 40 rows with nothing left to load.
    static bool drawn(AttendanceScreen& sheet)
    {
        // Idle flags alone would not prove that a load took place; the 40 visible rows do.
        return !sheet.isLoadingClass() && !sheet.isLoadingLessons() && !toolkit::read<AttendanceProvider>().isLoading()
               && sheet.visibleStudentIds().size() == 40;
    }
    // Runs the event loop until the sheet is drawn (false after 20 s).
    static bool waitDrawn(AttendanceScreen& sheet)
    {
        QElapsedTimer limit;
        limit.start();
        // Each turn handles events for about 5 ms at most before the state is looked at again,
        // which keeps the overshoot in the measured time small.
        while (!drawn(sheet) && limit.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Asked again because the loop may have ended by the time limit.
        return drawn(sheet);
    }
};

// Opening the homeroom sheet as the user does, offscreen: the screen finds the class, the state
// loads the day, the lessons come, and 40 rows are drawn. Six requests in five round trips (the
// class, the students, the day's rows, the permissions beside the suspensions, the lessons).
void BM_SheetOpenOffscreen(benchmark::State& state)
{
    SheetSession session(*school);
    for (auto _ : state) {
        // Made on the heap so that its destruction can be placed in the untimed part of the round.
        auto* sheet = new AttendanceScreen(false);
        sheet->resize(420, 860);
        sheet->show();
        const bool ok = SheetSession::waitDrawn(*sheet);
        state.PauseTiming();
        delete sheet;
        // processEvents() does not deliver deferred deletions, so without this call objects
        // released with deleteLater() would pile up from round to round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
        // Checked only after the teardown, so a failed round also frees its sheet and leaves the
        // timer running.
        if (!ok) {
            state.SkipWithError("the sheet of 40 did not open");
            break;
        }
    }
    state.counters["requests"] = 6;
    state.counters["round_trips"] = 5;
}
BENCHMARK(BM_SheetOpenOffscreen)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// One status tap on an open sheet of 40 until the change is drawn: the row updates in place.
void BM_SheetStatusTap(benchmark::State& state)
{
    SheetSession session(*school);
    AttendanceScreen sheet(false);
    sheet.resize(420, 860);
    sheet.show();
    // The opening happens before the loop and is not part of the tap's time.
    if (!SheetSession::waitDrawn(sheet)) {
        state.SkipWithError("the sheet of 40 did not open");
        return;
    }
    // Rows that are not locked, each switched between "sakit" and "hadir".
    QList<attendance_sheet::StudentAttendanceTile*> tiles;
    // The loop below indexes the first 20 tiles kept here, so at least 20 of the 40 must be
    // unlocked.
    for (auto* tile : sheet.findChildren<attendance_sheet::StudentAttendanceTile*>(QStringLiteral("studentTile")))
        if (!tile->state().locked)
            tiles << tile;
    int i = 0;
    for (auto _ : state) {
        attendance_sheet::StudentAttendanceTile* tile = tiles[i % 20];
        // Button 3 is pressed on all 20 tiles, then button 0 on all 20, and so on: i = 25 takes
        // tile 5 and, as 25 / 20 = 1, button 0. No tile gets the same button twice running, so
        // taps keep changing something. The first pass does too, because 7A starts today wholly as
        // "hadir": (0 + ascii('7')) % 17 = 55 % 17 = 4, not 0.
        tile->buttons()[(i / 20) % 2 == 0 ? 3 : 0]->click();
        QCoreApplication::processEvents(); // the coalesced redraw
        benchmark::DoNotOptimize(tile->state().status);
        ++i;
    }
}
BENCHMARK(BM_SheetStatusTap)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

// The same five requests, sent bare and read only as JSON.
void BM_SheetBareRequests(benchmark::State& state)
{
    // An answer outside 2xx throws out of finish() and ends the whole run, rather than skipping
    // this benchmark alone.
    School& s = *school;
    for (auto _ : state) {
        const QByteArray myClass =
            s.finish({s.send("GET", "/rest/v1/classes?select=*&wali_kelas_id=eq." + s.homeroom)}).first();
        // The steps are chained: the class id filters the students, and their ids go into the
        // suspension query's in.(...) list.
        const QString classId = QJsonDocument::fromJson(myClass).array().at(0)["id"].toString();
        const QByteArray students = s.finish({s.send("GET", "/rest/v1/students?select=*&class_id=eq." + classId
                                                                + "&order=full_name.desc.nullslast,id.asc")})
                                        .first();
        QStringList ids;
        for (const QJsonValue& student : QJsonDocument::fromJson(students).array())
            ids << student["id"].toString();
        s.finish({s.send(
            "POST", "/rest/v1/rpc/get_attendance_for_class",
            QJsonDocument(QJsonObject{{"p_class_id", classId}, {"p_date", s.today}}).toJson(QJsonDocument::Compact))});
        // Both requests are started while the list is being built, before finish() begins to wait,
        // so they share one round trip.
        s.finish(
            {s.send("GET", "/rest/v1/permission_requests?select=*,students!inner(full_name,nis,nisn,classes(name))"
                           "&students.class_id=eq."
                               + classId
                               + "&actual_return_time=is.null&status=neq.ditolak"
                                 "&order=departure_time.desc.nullslast,id.asc"),
             s.send("GET", "/rest/v1/bk_skorsing?select=*,students(full_name,nis,nisn,classes(name))&status=eq.aktif"
                           "&student_id=in.("
                               + ids.join(',') + ")&order=tanggal_mulai.desc.nullslast,id.asc")});
    }
    state.counters["requests"] = 5;
    state.counters["round_trips"] = 4;
}
BENCHMARK(BM_SheetBareRequests)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// The same reads as SQL on one connection, without HTTP or row-level security.
void BM_SheetPlainSql(benchmark::State& state)
{
    School& s = *school;
    for (auto _ : state) {
        const QString classId =
            scalar(s.db, QStringLiteral("SELECT id FROM classes WHERE wali_kelas_id = '%1'").arg(s.homeroom));
        // rowCount() brings the whole result to the client before counting, so the transfer of the
        // rows is in the time too.
        int rows = rowCount(
            s.db, QStringLiteral("SELECT * FROM students WHERE class_id = '%1' ORDER BY full_name DESC").arg(classId));
        rows += rowCount(s.db, QStringLiteral("SELECT a.*, st.full_name, st.nis, st.nisn FROM attendance a"
                                              " JOIN students st ON st.id = a.student_id AND st.class_id = '%1'"
                                              " WHERE a.date = '%2' ORDER BY st.full_name, a.id")
                                   .arg(classId, s.today));
        rows += rowCount(s.db,
                         QStringLiteral("SELECT p.* FROM permission_requests p JOIN students st ON st.id = p.student_id"
                                        " WHERE st.class_id = '%1' AND p.actual_return_time IS NULL"
                                        " AND p.status <> 'ditolak' ORDER BY p.departure_time DESC")
                             .arg(classId));
        // The join picks the class's students here, where the HTTP request has to list their ids.
        rows += rowCount(s.db, QStringLiteral("SELECT k.* FROM bk_skorsing k JOIN students st ON st.id = k.student_id"
                                              " WHERE st.class_id = '%1' AND k.status = 'aktif'"
                                              " ORDER BY k.tanggal_mulai DESC")
                                   .arg(classId));
        benchmark::DoNotOptimize(rows);
    }
    // One scalar() and four rowCount() calls, run strictly one after another as each blocks until
    // its result is in.
    state.counters["queries"] = 5;
}
BENCHMARK(BM_SheetPlainSql)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace

// The platform is chosen when QApplication is constructed, so the variable is set before it. The
// application must also exist before the fixture, whose set-up waits on the event loop, and must
// outlive it.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    toolkit::registerInterfaceFonts();
    AppTheme::light().applyTo(&app);
    benchmark::Initialize(&argc, argv);
    try {
        // Scoped to the try block, so the database is dropped before main returns, also when a
        // benchmark throws.
        School fixture;
        school = &fixture;
        benchmark::RunSpecifiedBenchmarks();
        school = nullptr;
    } catch (const std::exception& e) {
        // Set-up failures arrive here as well, such as a missing connection string or a migration
        // that does not apply.
        fprintf(stderr, "attendance_bench: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
