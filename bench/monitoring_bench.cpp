// What the headmaster's and the watching roles' monitoring costs through the application's own
// services: the headmaster dashboard's load (the nine counts and the cash sum, the recent lists,
// the staff, the links count and the demographics card's students, side by side as the dashboard
// runs them) and the infographic's seven exact counts, each on the demo school and on the demo
// school grown to 1,500 students with a year of attendance; and the attendance grid of a class of
// 40 for a month, read and built, and its PDF.
//
// Each benchmark reports the requests sent, the round trips (the longest chain of requests each
// sent only after the one before it had answered), the rows and the reply bytes of one load.
//
// Needs a PostgreSQL 15 server and a superuser connection string in WIRAMANI_BENCH_PG (or
// WIRAMANI_TEST_PG, as scripts/pg-cluster exports it); the benchmark makes its own two databases
// from localbase/sql, supabase/migrations and supabase/seed.sql and drops them at the end.
#include "bench_database.h"
#include "config/theme.h"
#include "localbase/server.h"
#include "platform/credential_store.h"
#include "screens/kepala_madrasah/keputra_madrasah_student_absent_screen.h"
#include "services/admin_service.h"
#include "services/kepala_madrasah_service.h"
#include "services/pdf_report_service.h"
#include "services/reporting_service.h"
#include "supabase/auth_client.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/fonts.h"
#include "widgets/reporting_infographic.h"

#include <QApplication>
#include <QChildEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

const char* const kPassword = "bench-rahasia";

using bench_db::await;
using bench_db::connect;
using bench_db::exec;
using bench_db::readFile;
using bench_db::scalar;

// Counts the requests of a client's network manager, their reply bytes and their round trips.
class NetMeter : public QObject {
public:
    explicit NetMeter(supabase::SupabaseClient& client) : m_manager(client.findChild<QNetworkAccessManager*>())
    {
        if (!m_manager)
            throw std::runtime_error("the client has no network manager");
        m_manager->installEventFilter(this);
        connect(m_manager, &QNetworkAccessManager::finished, this, [this](QNetworkReply* reply) {
            const auto started = m_depthAtStart.constFind(reply);
            const int depth = started == m_depthAtStart.constEnd() ? 1 : *started;
            m_doneDepth = std::max(m_doneDepth, depth);
            m_roundTrips = std::max(m_roundTrips, depth);
            m_bytes += reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            m_depthAtStart.remove(reply);
        });
    }
    void reset()
    {
        m_requests = 0;
        m_bytes = 0;
        m_roundTrips = 0;
        m_doneDepth = 0;
        m_depthAtStart.clear();
    }
    int requests() const { return m_requests; }
    int roundTrips() const { return m_roundTrips; }
    qint64 bytes() const { return m_bytes; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_manager && event->type() == QEvent::ChildAdded) {
            // A reply made now waits for the deepest chain that has answered so far.
            ++m_requests;
            m_depthAtStart.insert(static_cast<QChildEvent*>(event)->child(), m_doneDepth + 1);
        }
        return false;
    }

private:
    QNetworkAccessManager* m_manager;
    QHash<QObject*, int> m_depthAtStart;
    int m_requests = 0;
    int m_roundTrips = 0;
    int m_doneDepth = 0;
    qint64 m_bytes = 0;
};

// One school: its database, its local backend and the headmaster signed in.
struct School {
    QString serverConninfo;
    QString name;
    QTemporaryDir storage;
    std::unique_ptr<localbase::Server> server;
    std::unique_ptr<platform::MemoryCredentialStore> sessions;
    std::unique_ptr<supabase::SupabaseClient> client;
    std::unique_ptr<NetMeter> meter;
    PGconn* db = nullptr;
    int students = 0;
    int attendanceRows = 0;

    School(const QString& conninfoOfServer, const QString& growth) : serverConninfo(conninfoOfServer)
    {
        name = QStringLiteral("bench_%1").arg(QRandomGenerator::global()->generate(), 0, 36);
        PGconn* admin = connect(serverConninfo + QStringLiteral(" dbname=postgres"));
        exec(admin, QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
        PQfinish(admin);
        const QString conninfo = serverConninfo + QStringLiteral(" dbname=") + name;
        db = connect(conninfo);
        bench_db::applySchema(db, QStringLiteral(WIRAMANI_SOURCE_DIR));
        exec(db, QStringLiteral("SET wiramani.demo_password = '%1'").arg(QLatin1String(kPassword)));
        exec(db, readFile(QStringLiteral(WIRAMANI_SOURCE_DIR "/supabase/seed.sql")));
        if (!growth.isEmpty())
            exec(db, growth);
        exec(db, QStringLiteral("ANALYZE"));
        students = scalar(db, QStringLiteral("SELECT count(*) FROM students")).toInt();
        attendanceRows = scalar(db, QStringLiteral("SELECT count(*) FROM attendance")).toInt();

        localbase::ServerConfig config;
        config.conninfo = conninfo.toUtf8();
        config.port = 0;
        config.jwtSecret = QByteArray("bench-secret-")
                               .append(QByteArray::number(QRandomGenerator::global()->generate64()))
                               .repeated(2);
        config.storageDir = storage.path();
        server = std::make_unique<localbase::Server>(config);
        await(server->start());
        sessions = std::make_unique<platform::MemoryCredentialStore>();
        supabase::SupabaseClientOptions options;
        options.sessionStore = sessions.get();
        client = std::make_unique<supabase::SupabaseClient>(server->url().toString(), server->anonKey(), options);
        await(client->auth().ready());
        await(client->auth().signInWithPassword(QStringLiteral("kepalamadrasah@demo.wiramani.id"),
                                                QString::fromLatin1(kPassword)));
        meter = std::make_unique<NetMeter>(*client);
    }

    ~School()
    {
        meter.reset();
        client.reset();
        server.reset();
        PQfinish(db);
        PGconn* admin = connect(serverConninfo + QStringLiteral(" dbname=postgres"));
        exec(admin, QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
        PQfinish(admin);
    }
};

// The demo school grown to 1,500 students in classes of 40 (six more classes per grade), each with
// a year of attendance on every day but Friday, mostly present; this month's misconduct and
// permissions and today's readings and prayers in proportion.
const char* const kGrowth = R"SQL(
    INSERT INTO classes (name, grade)
      SELECT g || chr(67 + k), g FROM generate_series(7, 12) g, generate_series(0, 5) k
      ON CONFLICT DO NOTHING;
    INSERT INTO students (full_name, nis, gender, class_id)
      SELECT 'Santri ' || c.name || ' ' || n, 'B' || c.name || lpad(n::text, 2, '0'),
             CASE WHEN n % 2 = 0 THEN 'L' ELSE 'P' END, c.id
        FROM (SELECT c.*, row_number() OVER (ORDER BY c.grade, c.name) AS k FROM classes c
               WHERE NOT EXISTS (SELECT 1 FROM students s WHERE s.class_id = c.id)) c,
             generate_series(1, 40) n
       ORDER BY c.k, n
       LIMIT greatest(0, 1500 - (SELECT count(*) FROM students));
    INSERT INTO attendance (student_id, class_id, date, status, is_manual)
      SELECT s.id, s.class_id, d::date,
             (ARRAY['hadir', 'hadir', 'hadir', 'hadir', 'hadir', 'hadir', 'hadir', 'hadir', 'hadir', 'hadir', 'hadir',
                    'hadir', 'hadir', 'hadir', 'hadir', 'hadir', 'sakit', 'izin', 'absen', 'hadir_mulai'])
               [1 + (hashtext(s.id::text || d::date::text) & 2147483647) % 20],
             true
        FROM students s, generate_series(current_date - 365, current_date, interval '1 day') d
       WHERE s.class_id IS NOT NULL AND extract(isodow FROM d) <> 5
      ON CONFLICT (student_id, date) DO NOTHING;
    INSERT INTO student_records (student_id, type, title, date)
      SELECT s.id, 'pelanggaran', 'Terlambat', date_trunc('month', current_date)::date
        FROM students s WHERE s.nis LIKE 'B%' AND right(s.nis, 1) IN ('3', '7');
    INSERT INTO quran_readings (student_id, juz, surah, from_ayat, to_ayat, date)
      SELECT s.id, 30, 'An-Naba', 1, 10, current_date FROM students s WHERE s.nis LIKE 'B%' AND right(s.nis, 1) = '1';
)SQL";

School* schools[2] = {nullptr, nullptr};

void report(benchmark::State& state, const School& school, qint64 rows)
{
    state.counters["students"] = school.students;
    state.counters["attendance_rows"] = school.attendanceRows;
    state.counters["requests"] = school.meter->requests();
    state.counters["round_trips"] = school.meter->roundTrips();
    state.counters["rows"] = double(rows);
    state.counters["bytes"] = double(school.meter->bytes());
}

// The headmaster dashboard's load as the dashboard runs it, with the demographics card's students.
void BM_HeadmasterDashboardLoad(benchmark::State& state)
{
    School& school = *schools[state.range(0)];
    KepalaMadrasahService service(*school.client);
    AdminService admin(*school.client);
    ReportingService reporting(*school.client);
    qint64 rows = 0;
    for (auto _ : state) {
        school.meter->reset();
        auto stats = service.getDashboardStats();
        auto memorizations = service.getRecentMemorizations();
        auto achievements = service.getRecentAchievements();
        auto teachers = service.getTeachers();
        auto links = admin.getLinksCount();
        auto students = reporting.getStudents();
        const KmDashboardStats s = await(std::move(stats));
        rows = await(std::move(memorizations)).size() + await(std::move(achievements)).size()
               + await(std::move(teachers)).size() + await(std::move(students)).size();
        benchmark::DoNotOptimize(await(std::move(links)));
        if (s.totalStudents != school.students) {
            state.SkipWithError("the dashboard's count of students is not the school's");
            break;
        }
    }
    report(state, school, rows);
}
BENCHMARK(BM_HeadmasterDashboardLoad)->ArgName("grown")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The infographic's seven exact counts, side by side, as the infographic reads them.
void BM_InfographicReads(benchmark::State& state)
{
    School& school = *schools[state.range(0)];
    const QDate today = QDate::currentDate();
    for (auto _ : state) {
        school.meter->reset();
        const ReportingInfographic::Counts counts =
            await(ReportingInfographic::readCounts(ReportingService(*school.client), today));
        if (counts.students != school.students) {
            state.SkipWithError("the count of students is not the school's");
            break;
        }
    }
    report(state, school, 0);
}
BENCHMARK(BM_InfographicReads)->ArgName("grown")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The grid of a class of 40 for last month: the read and the rows as the screen builds them.
QString gridClass(const School& school)
{
    return scalar(school.db, QStringLiteral("SELECT c.id FROM classes c JOIN students s ON s.class_id = c.id"
                                            " GROUP BY c.id, c.name HAVING count(*) = 40 ORDER BY c.name LIMIT 1"));
}

QDate lastMonth()
{
    const QDate day = QDate::currentDate().addMonths(-1);
    return QDate(day.year(), day.month(), 1);
}

void BM_MonthGridOf40(benchmark::State& state)
{
    School& school = *schools[1];
    KepalaMadrasahService service(*school.client);
    const QString classId = gridClass(school);
    const QDate month = lastMonth();
    qint64 rows = 0;
    for (auto _ : state) {
        school.meter->reset();
        const QList<AttendanceModel> attendance =
            await(service.getStudentAttendanceByClassMonthly(classId, month.year(), month.month()));
        const auto grid = KeputraMadrasahStudentAbsentScreen::_buildRows(attendance);
        if (grid.size() != 40) {
            state.SkipWithError("the grid does not hold the class's 40 students");
            break;
        }
        rows = attendance.size();
    }
    report(state, school, rows);
}
BENCHMARK(BM_MonthGridOf40)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MonthGridOf40Pdf(benchmark::State& state)
{
    School& school = *schools[1];
    KepalaMadrasahService service(*school.client);
    const QDate month = lastMonth();
    const auto grid = KeputraMadrasahStudentAbsentScreen::_buildRows(
        await(service.getStudentAttendanceByClassMonthly(gridClass(school), month.year(), month.month())));
    const int days = KeputraMadrasahStudentAbsentScreen::_daysInMonth(month.year(), month.month());
    const QList<QVariantMap> pdfRows = KeputraMadrasahStudentAbsentScreen::pdfRows(grid, days);
    PdfReportService pdf(*school.client);
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray document = await(pdf.generateStudentAttendanceDetailReport(
            QStringLiteral("7C"), days, month.month(), pdfRows, month.year()));
        bytes = document.size();
    }
    state.counters["students"] = double(grid.size());
    state.counters["pdf_bytes"] = double(bytes);
}
BENCHMARK(BM_MonthGridOf40Pdf)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    toolkit::registerInterfaceFonts();
    AppTheme::light().applyTo(&app);
    benchmark::Initialize(&argc, argv);
    const QString conninfo = qEnvironmentVariable("WIRAMANI_BENCH_PG", qEnvironmentVariable("WIRAMANI_TEST_PG"));
    if (conninfo.isEmpty()) {
        fprintf(stderr, "monitoring_bench: set WIRAMANI_BENCH_PG (or WIRAMANI_TEST_PG) to a PostgreSQL superuser "
                        "connection\n");
        return 1;
    }
    try {
        School demo(conninfo, QString());
        School grown(conninfo, QString::fromUtf8(kGrowth));
        schools[0] = &demo;
        schools[1] = &grown;
        benchmark::RunSpecifiedBenchmarks();
        schools[0] = schools[1] = nullptr;
    } catch (const std::exception& e) {
        fprintf(stderr, "monitoring_bench: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
