// What the boarding house's Quran views cost through the application's own code, for a room of 24
// boarders with 200 memorisations each (4,800 rows, past the 1,000-row reply cap): the tahfidz
// recap's reads (the room's students, then every memorisation in pages), the coverage it works out
// from them (thirty juz a student), and the Quran room's day (the students, the day's readings and
// every tahfidz mark with today's picked out). Every benchmark reports its requests and the rows
// they brought back, counted on the client.
//
// Needs a PostgreSQL 15 server and a superuser connection string in WIRAMANI_BENCH_PG (or
// WIRAMANI_TEST_PG, as scripts/pg-cluster exports it); the benchmark makes its own database from
// localbase/sql and supabase/migrations, fills it and drops it at the end.
#include "bench_database.h"
#include "client_traffic.h"
#include "data/quran_data.h"
#include "localbase/server.h"
#include "platform/credential_store.h"
#include "screens/shared/quran_room_screen.h"
#include "services/musrif_service.h"
#include "supabase/supabase_client.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <libpq-fe.h>
#include <memory>

namespace {

const char* const kPassword = "bench-rahasia";

using bench_db::await;
using bench_db::BenchDatabase;
using bench_db::exec;
using bench_db::scalar;

// One supervisor, one room of 24; each boarder has 200 short memorised ranges spread over juz 26
// to 30 (so every juz is looked at and none is complete), a reading today for every other boarder
// and a mark of juz 30 for every third, made today.
const char* const kRoom = R"SQL(
    SELECT private.auth_create_account('%1', 'musrif@bench.id', crypt('%2', gen_salt('bf', 4)));
    INSERT INTO users (id, email, full_name, role) VALUES ('%1', 'musrif@bench.id', 'Ahmad Fauzi', 'musrif');
    INSERT INTO classes (name, grade) VALUES ('8A', 8);
    INSERT INTO rooms (name, code, gender, capacity) VALUES ('Kamar Abu Bakar', 'K1', 'L', 24);
    INSERT INTO musrif_room_assignments (user_id, room_id) SELECT '%1', id FROM rooms;
    INSERT INTO students (full_name, nis, gender, class_id)
      SELECT 'Santri ' || lpad(n::text, 2, '0'), 'K1' || lpad(n::text, 2, '0'), 'L', (SELECT id FROM classes)
        FROM generate_series(1, 24) n;
    INSERT INTO student_rooms (student_id, room_id, assigned_by) SELECT s.id, r.id, '%1' FROM students s, rooms r;
    INSERT INTO memorizations (student_id, juz, surah, from_ayat, to_ayat, date, created_by)
      SELECT s.id, 26 + d % 5, 'Al-Ahqaf', 1 + d % 30, 3 + d % 30, current_date - d, '%1'
        FROM students s, generate_series(0, 199) d;
    INSERT INTO tahfidz (student_id, juz, marked_by)
      SELECT id, 30, '%1' FROM students WHERE right(nis, 2)::integer % 3 = 0;
    INSERT INTO quran_readings (student_id, juz, surah, from_ayat, to_ayat, date, created_by)
      SELECT id, 0, 'An-Naba', 1, 10, current_date, '%1' FROM students WHERE right(nis, 2)::integer % 2 = 0;
    ANALYZE;
)SQL";

struct QuranRoom {
    BenchDatabase database;
    PGconn* db = database.db;
    QTemporaryDir storage;
    std::unique_ptr<localbase::Server> server;
    std::unique_ptr<platform::MemoryCredentialStore> sessions;
    std::unique_ptr<supabase::SupabaseClient> client;
    std::unique_ptr<supabase::SupabaseClient::ScopedInstance> instance;
    QString supervisor;
    QString room;

    QuranRoom()
    {
        supervisor = scalar(db, QStringLiteral("SELECT gen_random_uuid()"));
        exec(db, QString::fromLatin1(kRoom).arg(supervisor, QLatin1String(kPassword)));
        room = scalar(db, QStringLiteral("SELECT id FROM rooms"));
        server = database.startServer(storage.path());
        sessions = std::make_unique<platform::MemoryCredentialStore>();
        supabase::SupabaseClientOptions options;
        options.sessionStore = sessions.get();
        client = std::make_unique<supabase::SupabaseClient>(server->url().toString(), server->anonKey(), options);
        instance = std::make_unique<supabase::SupabaseClient::ScopedInstance>(*client);
        await(client->auth().ready());
        await(client->auth().signInWithPassword(QStringLiteral("musrif@bench.id"), QString::fromLatin1(kPassword)));
    }
    ~QuranRoom()
    {
        instance.reset();
        client.reset();
        server.reset();
    }
};

QuranRoom* room = nullptr;

void measured(benchmark::State& state, const std::function<bool()>& once)
{
    bench_db::measured(state, *room->client, once);
}

QStringList idsOf(const QList<StudentModel>& students)
{
    QStringList ids;
    for (const StudentModel& s : students)
        ids << s.id;
    return ids;
}

// The recap's reads: the room's students, then their 4,800 memorisations in pages of 1,000.
void BM_TahfidzRecapReadsOfARoomOf24(benchmark::State& state)
{
    MusrifService service(*room->client);
    measured(state, [&] {
        const QList<StudentModel> students = await(service.getRoomStudents(room->room));
        return students.size() == 24 && await(service.getMemorizations(idsOf(students))).size() == 24 * 200;
    });
}
BENCHMARK(BM_TahfidzRecapReadsOfARoomOf24)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The recap's coverage from those rows: one coverage per student, then the thirty juz of each.
void BM_TahfidzRecapCoverageOf4800Rows(benchmark::State& state)
{
    MusrifService service(*room->client);
    const QList<MemorizationModel> rows =
        await(service.getMemorizations(idsOf(await(service.getRoomStudents(room->room)))));
    int complete = 0;
    for (auto _ : state) {
        QHash<QString, MemorizationCoverage> coverage;
        for (const MemorizationModel& m : rows)
            coverage[m.studentId].add(m);
        complete = 0;
        for (const MemorizationCoverage& c : coverage)
            for (int juz : JuzSurahData::juzList())
                complete += c.isJuzComplete(juz);
        benchmark::DoNotOptimize(complete);
    }
    state.counters["rows"] = double(rows.size());
    state.counters["complete_juz"] = complete;
}
BENCHMARK(BM_TahfidzRecapCoverageOf4800Rows)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The Quran room's day: the room's students, today's readings and every mark, today's picked out.
void BM_QuranRoomDayOfARoomOf24(benchmark::State& state)
{
    MusrifService service(*room->client);
    const QDate today = QDate::fromString(
        scalar(room->db, QStringLiteral("SELECT (now() AT TIME ZONE 'Asia/Jakarta')::date::text")), Qt::ISODate);
    measured(state, [&] {
        const QList<StudentModel> students = await(service.getRoomStudents(room->room));
        const QStringList ids = idsOf(students);
        const QList<QuranReadingModel> readings = await(service.getQuranReadingsByStudentsOnDate(ids, today));
        QList<TahfidzMarkModel> marks;
        for (const QJsonObject& row : await(service.getTahfidzByStudents(ids)))
            marks << TahfidzMarkModel::fromMap(row);
        return readings.size() == 12 && marks.size() == 8 && tahfidzOfDay(marks, today, {}).size() == 8;
    });
}
BENCHMARK(BM_QuranRoomDayOfARoomOf24)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "Asia/Jakarta");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        QuranRoom fixture;
        room = &fixture;
        benchmark::RunSpecifiedBenchmarks();
        room = nullptr;
    } catch (const std::exception& e) {
        fprintf(stderr, "quran_bench: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
