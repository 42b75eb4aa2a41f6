// What the room supervisor's heavier work costs through the application's own code: opening the
// prayer sheet for his three rooms of 24 (the students, the stored marks, the lock queries and the
// "mm" flags), saving a whole sheet in one call, and the year's memorisation report of those 72
// students over about 10,000 rows, read in pages (alone, then laid out as a PDF). Every benchmark reports its
// requests and the rows they brought back, counted on the client.
//
// Needs a PostgreSQL 15 server and a superuser connection string in WIRAMANI_BENCH_PG (or
// WIRAMANI_TEST_PG, as scripts/pg-cluster exports it); the benchmark makes its own database from
// localbase/sql and supabase/migrations, fills it and drops it at the end.
#include "bench_database.h"
#include "client_traffic.h"
#include "config/theme.h"
#include "localbase/server.h"
#include "platform/credential_store.h"
#include "providers/prayer_attendance_provider.h"
#include "services/musrif_service.h"
#include "services/pdf_report_service.h"
#include "supabase/supabase_client.h"
#include "toolkit/fonts.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <stdexcept>

namespace {

const char* const kPassword = "bench-rahasia";

using bench_db::await;
using bench_db::BenchDatabase;
using bench_db::exec;
using bench_db::scalar;

// One supervisor with three rooms of 24 boarders; a year of memorisations (about 139 a student),
// two suspensions so the lock queries bring rows back, and a month of
// Subuh marks.
const char* const kBoardingHouse = R"SQL(
    SELECT private.auth_create_account('%1', 'musrif@bench.id', crypt('%2', gen_salt('bf', 4)));
    INSERT INTO users (id, email, full_name, role) VALUES ('%1', 'musrif@bench.id', 'Ahmad Fauzi', 'musrif');
    INSERT INTO classes (name, grade) SELECT g || 'A', g FROM generate_series(7, 9) g;
    INSERT INTO rooms (name, code, gender, capacity) SELECT 'Kamar ' || k, 'K' || k, 'L', 24 FROM generate_series(1, 3) k;
    INSERT INTO musrif_room_assignments (user_id, room_id) SELECT '%1', id FROM rooms;
    INSERT INTO students (full_name, nis, gender, class_id)
      SELECT 'Santri ' || r.code || ' ' || lpad(n::text, 2, '0'), r.code || lpad(n::text, 2, '0'), 'L',
             (SELECT id FROM classes ORDER BY name OFFSET n % 3 LIMIT 1)
        FROM rooms r, generate_series(1, 24) n;
    INSERT INTO student_rooms (student_id, room_id, assigned_by)
      SELECT s.id, r.id, '%1' FROM students s JOIN rooms r ON r.code = left(s.nis, 2);
    INSERT INTO memorizations (student_id, juz, surah, from_ayat, to_ayat, date, created_by)
      SELECT s.id, 1 + d % 30, 'Al-Baqarah', 1 + d % 200, 6 + d % 200, current_date - (d * 365 / 139), '%1'
        FROM students s, generate_series(0, 138) d;
    INSERT INTO prayer_attendance (student_id, prayer_type, date, status, created_by)
      SELECT s.id, 'Subuh', current_date - d, 'hadir', '%1' FROM students s, generate_series(1, 30) d;
    INSERT INTO bk_skorsing (student_id, class_id, tanggal_mulai, tanggal_selesai, alasan, status)
      SELECT id, class_id, current_date - 1, current_date + 2, 'Pelanggaran', 'aktif' FROM students ORDER BY nis LIMIT 2;
    ANALYZE;
)SQL";

// The boarding house in a database of its own, signed in as its supervisor.
struct BoardingHouse {
    BenchDatabase database;
    PGconn* db = database.db;
    QTemporaryDir storage;
    std::unique_ptr<localbase::Server> server;
    std::unique_ptr<platform::MemoryCredentialStore> sessions;
    std::unique_ptr<supabase::SupabaseClient> client;
    std::unique_ptr<supabase::SupabaseClient::ScopedInstance> instance;
    QString supervisor;

    BoardingHouse()
    {
        supervisor = scalar(db, QStringLiteral("SELECT gen_random_uuid()"));
        exec(db, QString::fromLatin1(kBoardingHouse).arg(supervisor, QLatin1String(kPassword)));
        server = database.startServer(storage.path());
        sessions = std::make_unique<platform::MemoryCredentialStore>();
        supabase::SupabaseClientOptions options;
        options.sessionStore = sessions.get();
        client = std::make_unique<supabase::SupabaseClient>(server->url().toString(), server->anonKey(), options);
        instance = std::make_unique<supabase::SupabaseClient::ScopedInstance>(*client);
        await(client->auth().ready());
        await(client->auth().signInWithPassword(QStringLiteral("musrif@bench.id"), QString::fromLatin1(kPassword)));
    }
    ~BoardingHouse()
    {
        instance.reset();
        client.reset();
        server.reset();
    }

    // Today in Western Indonesian Time, at the hour of Subuh.
    QDateTime subuh() const
    {
        const QDate today = QDate::fromString(
            scalar(db, QStringLiteral("SELECT (now() AT TIME ZONE 'Asia/Jakarta')::date::text")), Qt::ISODate);
        return QDateTime(today, QTime(4, 30), QTimeZone("Asia/Jakarta"));
    }
};

BoardingHouse* house = nullptr;

using bench_db::Traffic;

// The loop over the boarding house's client.
void measured(benchmark::State& state, const std::function<bool()>& once, const std::function<void()>& between = {})
{
    bench_db::measured(state, *house->client, once, between);
}

// The sheet as the screen opens it: the supervisor's students, then the sheet of today's Subuh.
void BM_OpenPrayerSheetOfThreeRoomsOf24(benchmark::State& state)
{
    MusrifService service(*house->client);
    PrayerAttendanceProvider provider(*house->client);
    const QDateTime date = house->subuh();
    measured(state, [&] {
        const QList<StudentModel> students = await(service.getMyStudents(house->supervisor));
        await(provider.loadPrayerAttendance(students, date, QStringLiteral("Subuh")));
        return students.size() == 72 && provider.locksLoaded()
               && provider.isLocked(students.first().id) != provider.isLocked(students.last().id);
    });
}
BENCHMARK(BM_OpenPrayerSheetOfThreeRoomsOf24)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// A whole sheet marked and saved: 72 rows (70 marked, two suspended with their automatic status)
// in one call. The stored
// marks are removed untimed before each round, so every round writes them afresh.
void BM_SavePrayerSheetOfThreeRoomsOf24(benchmark::State& state)
{
    MusrifService service(*house->client);
    PrayerAttendanceProvider provider(*house->client);
    const QDateTime date = house->subuh();
    const QList<StudentModel> students = await(service.getMyStudents(house->supervisor));
    int sent = 0;
    measured(
        state,
        [&] {
            sent = await(provider.saveAll());
            return sent == 72;
        },
        [&] {
            exec(house->db, QStringLiteral("DELETE FROM prayer_attendance WHERE date = '%1' AND prayer_type = 'Subuh'")
                                .arg(date.date().toString(Qt::ISODate)));
            await(provider.loadPrayerAttendance(students, date, QStringLiteral("Subuh")));
            provider.markAllHadir();
        });
    state.counters["rows_saved"] = sent;
}
BENCHMARK(BM_SavePrayerSheetOfThreeRoomsOf24)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The report's reads alone: the students' ids and every memorisation in pages of 1,000.
void BM_YearMemorisationReadsOf72Students(benchmark::State& state)
{
    MusrifService service(*house->client);
    measured(state, [&] {
        const QStringList ids = await(service.getMyStudentIds(house->supervisor));
        return await(service.getMemorizations(ids)).size() == 72 * 139;
    });
}
BENCHMARK(BM_YearMemorisationReadsOf72Students)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The year's memorisation report of the 72 students as the report menu makes it: the students'
// ids, every memorisation in pages of 1,000, then the PDF of them all.
void BM_YearMemorisationReportOf72Students(benchmark::State& state)
{
    MusrifService service(*house->client);
    PdfReportService pdf(*house->client);
    int records = 0;
    qint64 bytes = 0;
    int pages = 0;
    static const QRegularExpression pageObject(QStringLiteral("/Type\\s*/Page[^s]"));
    measured(state, [&] {
        const QStringList ids = await(service.getMyStudentIds(house->supervisor));
        const QList<MemorizationModel> all = await(service.getMemorizations(ids));
        const QByteArray document = await(pdf.generateMemorizationReportFromData(all, QStringLiteral("Tahun ini")));
        records = int(all.size());
        bytes = document.size();
        pages = int(QString::fromLatin1(document).count(pageObject));
        return ids.size() == 72 && records == 72 * 139;
    });
    state.counters["records"] = records;
    state.counters["pages"] = pages;
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_YearMemorisationReportOf72Students)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    toolkit::registerInterfaceFonts();
    AppTheme::light().applyTo(&app);
    benchmark::Initialize(&argc, argv);
    try {
        BoardingHouse fixture;
        house = &fixture;
        benchmark::RunSpecifiedBenchmarks();
        house = nullptr;
    } catch (const std::exception& e) {
        fprintf(stderr, "boarding_bench: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
