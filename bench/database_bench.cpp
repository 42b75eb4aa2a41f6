// What the homeroom teacher's daily attendance sheet costs through localbase: the reads of one
// day for a class of 40 (the class, its students, the day's rows, the open permissions and the
// active suspensions, the last two in parallel), and the save of the whole sheet in one call.
//
// Needs a PostgreSQL 15 server and a superuser connection string in WIRAMANI_BENCH_PG (or
// WIRAMANI_TEST_PG, as scripts/pg-cluster exports it); the benchmark makes its own database from
// localbase/sql and supabase/migrations, fills it with a school of thirteen classes and drops it
// at the end.
#include "bench_database.h"
#include "localbase/server.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <memory>
#include <stdexcept>

namespace {

using namespace bench_db;

// The database, the school in it and the server over it, for the whole run.
struct School {
    // Members are destroyed in reverse order of declaration, so the database, declared first,
    // outlives the storage directory and the server that work on it.
    BenchDatabase database;
    QTemporaryDir storage;
    std::unique_ptr<localbase::Server> server;
    QNetworkAccessManager network;
    QByteArray token;
    QString homeroom, classId, today, classStudentIds;

    School()
    {
        // Borrowed from `database`, which is declared first and so already built here.
        PGconn* db = database.db;
        // Drawn before the inserts because the account, the user row, the role, class 7A and the
        // access token must all carry the same id.
        homeroom = scalar(db, QStringLiteral("SELECT gen_random_uuid()"));
        // 7A gets 40 students and the other 11 classes 30 each: 370 students, and with days 0 to
        // 19 that is 7,400 attendance rows. The nisn stays distinct because letters are 100 apart
        // and grades 1,000: 7A's first student is 7000 + 1 + 65 * 100 = 13501, 7B's is 13601.
        // `ascii(s.nis)` sees only the first character, so a class shares its status on a given
        // day. ANALYZE comes last, giving the planner statistics on the filled tables.
        exec(db, QStringLiteral(R"SQL(
            SELECT private.auth_create_account('%1', 'walikelas@bench.id', '$2a$10$' || repeat('b', 53));
            INSERT INTO users (id, email, full_name, role) VALUES ('%1', 'walikelas@bench.id', 'Siti Aminah', 'wali_kelas');
            INSERT INTO user_roles (user_id, role) VALUES ('%1', 'wali_kelas');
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
            ANALYZE;
        )SQL")
                     .arg(homeroom));
        classId = scalar(db, QStringLiteral("SELECT id FROM classes WHERE name = '7A'"));
        // Asked of the database, not the local clock, so it matches the seeded rows of day 0. It
        // is read once, so a run that passes midnight keeps asking for the seeded day.
        today = scalar(db, QStringLiteral("SELECT current_date::text"));
        // Joined into one string because `scalar` hands back a single value; the save splits it at
        // the commas again. The order of the ids is unspecified and nothing depends on it.
        classStudentIds = scalar(
            db, QStringLiteral("SELECT string_agg(id::text, ',') FROM students WHERE class_id = '%1'").arg(classId));

        server = database.startServer(storage.path());
        // Issued for the homeroom teacher directly, with no password sign-in, and reused by every
        // request of the run.
        token = server->accessTokenFor(homeroom, QStringLiteral("walikelas@bench.id"), 3600);
    }

    // Stops the server while the network manager, the storage and the database still exist. Left
    // to member order, the network manager would go before it.
    ~School() { server.reset(); }

    // Returns at once with the reply still under way, so several can overlap. `path` must start
    // with a slash, and the reply must be passed to `finish`, which releases it.
    QNetworkReply* send(const QByteArray& method, const QString& path, const QByteArray& body = {})
    {
        QNetworkRequest request(QUrl(server->url().toString() + path));
        request.setRawHeader("apikey", server->anonKey());
        // The key header carries the anonymous key, while this one says which user the request
        // acts for.
        request.setRawHeader("Authorization", "Bearer " + token);
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // The custom form takes the verb as data, so GET and POST share this one function.
        return network.sendCustomRequest(request, method, body);
    }

    // Waits for the replies, checks them and returns their bodies.
    QList<QByteArray> finish(const QList<QNetworkReply*>& replies)
    {
        QEventLoop loop;
        // Counts down as replies finish. This relies on the callers passing the replies straight
        // from `send`, with no event processing in between, so that no finished signal has passed
        // before the handlers are connected.
        int open = int(replies.size());
        for (QNetworkReply* reply : replies)
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
                if (--open == 0)
                    loop.quit();
            });
        bool pending = false;
        for (QNetworkReply* reply : replies)
            pending = pending || !reply->isFinished();
        // An empty list, or one whose replies have all finished, skips the loop, since no signal
        // would be left to end it.
        if (pending)
            loop.exec();
        QList<QByteArray> bodies;
        // Bodies follow the order of the argument, not of arrival, so callers can index them.
        for (QNetworkReply* reply : replies) {
            // A request that got no HTTP answer has no status attribute, which reads as 0 and
            // fails the check below like a 404 would; 200, 201 and 204 all divide to 2.
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray body = reply->readAll();
            // Scheduled before the check so that a failing reply is released too. Its body has
            // already been copied out.
            reply->deleteLater();
            if (status / 100 != 2)
                throw std::runtime_error("HTTP " + std::to_string(status) + ": " + body.toStdString());
            bodies << body;
        }
        return bodies;
    }
};

// Registered benchmarks receive only the state, so they reach the fixture through this pointer,
// which is set only while `main` runs them.
School* school = nullptr;

// One load of the sheet for one day: four round trips, five requests.
void BM_HomeroomAttendanceDayReads(benchmark::State& state)
{
    School& s = *school;
    qint64 rows = 0;
    for (auto _ : state) {
        const QByteArray myClass =
            s.finish({s.send("GET", "/rest/v1/classes?select=*&wali_kelas_id=eq." + s.homeroom)}).first();
        // An empty array gives an undefined element and so an empty id.
        const QString classId = QJsonDocument::fromJson(myClass).array().at(0)["id"].toString();
        const QByteArray students = s.finish({s.send("GET", "/rest/v1/students?select=*&class_id=eq." + classId
                                                                + "&order=full_name.desc.nullslast")})
                                        .first();
        // The suspension read filters by student, so it can't be sent until these ids are known.
        // Decoding the replies counts in the measured time.
        QStringList ids;
        for (const QJsonValue& student : QJsonDocument::fromJson(students).array())
            ids << student["id"].toString();
        const QByteArray day = s.finish({s.send("POST", "/rest/v1/rpc/get_attendance_for_class",
                                                QJsonDocument(QJsonObject{{"p_class_id", classId}, {"p_date", s.today}})
                                                    .toJson(QJsonDocument::Compact))})
                                   .first();
        // Both requests are sent before `finish` starts waiting, so they share one round trip:
        // five requests in four waits.
        const QList<QByteArray> locks = s.finish(
            {s.send("GET", "/rest/v1/permission_requests?select=*,students!inner(full_name,nis,nisn,classes(name))"
                           "&students.class_id=eq."
                               + classId
                               + "&actual_return_time=is.null&status=neq.ditolak&order=departure_time.desc.nullslast"),
             s.send("GET", "/rest/v1/bk_skorsing?select=*,students(full_name,nis,nisn,classes(name))&status=eq.aktif"
                           "&student_id=in.("
                               + ids.join(',') + ")&order=tanggal_mulai.desc.nullslast")});
        // The class row itself is left out of this sum.
        rows += ids.size() + QJsonDocument::fromJson(day).array().size()
                + QJsonDocument::fromJson(locks[0]).array().size() + QJsonDocument::fromJson(locks[1]).array().size();
        if (ids.size() != 40 || QJsonDocument::fromJson(day).array().size() != 40)
            state.SkipWithError("the class of 40 did not come back whole");
    }
    // Written by hand, as is the next counter; change them along with the `send` and `finish`
    // calls above.
    state.counters["requests"] = 5;
    state.counters["round_trips"] = 4;
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}
// Wall-clock time is used because the loop mostly waits for replies, which this thread's CPU time
// would miss.
BENCHMARK(BM_HomeroomAttendanceDayReads)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// The sheet's save: all 40 rows in one call of upsert_attendance_batch.
void BM_HomeroomAttendanceSave(benchmark::State& state)
{
    School& s = *school;
    const QStringList ids = s.classStudentIds.split(',');
    int round = 0;
    for (auto _ : state) {
        // Building the records is timed with the call. Each student already has a seeded row for
        // this date.
        QJsonArray records;
        for (const QString& id : ids)
            records.append(QJsonObject{{"student_id", id},
                                       {"class_id", s.classId},
                                       {"date", s.today},
                                       {"status", (round++ % 2) ? "hadir" : "izin"},
                                       {"notes", QJsonValue::Null},
                                       {"is_manual", true},
                                       {"ht_jams", QJsonValue::Null}});
        // The body is dropped; a status outside 2xx still throws.
        s.finish({s.send("POST", "/rest/v1/rpc/upsert_attendance_batch",
                         QJsonDocument(QJsonObject{{"p_records", records}}).toJson(QJsonDocument::Compact))});
    }
    state.counters["requests"] = 1;
    // The number of records sent per call, not a figure taken from the reply.
    state.counters["rows_written"] = double(ids.size());
}
// Benchmarks run in the order of registration by default, so the day reads come before this one
// changes today's rows.
BENCHMARK(BM_HomeroomAttendanceSave)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Must exist before the fixture, whose network manager and event loops need an application
    // object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        // Built inside the try so that a failed setup is reported below, and destroyed at the
        // block's end while the application object still lives.
        School fixture;
        school = &fixture;
        benchmark::RunSpecifiedBenchmarks();
        // Cleared before the fixture goes out of scope, so the pointer does not outlast it.
        school = nullptr;
    } catch (const std::exception& e) {
        fprintf(stderr, "database_bench: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
