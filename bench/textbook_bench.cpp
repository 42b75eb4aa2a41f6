// What the textbook shortage report and the copies' save cost through the application's own code:
// AdminService::getBookShortageReport on the demo school and on 40 classes of 40 students with 12
// mandatory books (most copies recorded), its PDF for the large school (pages per second), and a
// homeroom teacher saving the copy numbers of a class of 40. Each reports its requests, the rows
// they brought back and the round trips (the report reads each class one after another, so its
// chain grows with the classes).
//
// Needs a PostgreSQL 15 server and a superuser connection string in WIRAMANI_BENCH_PG (or
// WIRAMANI_TEST_PG, as scripts/pg-cluster exports it); each school is its own database, made from
// localbase/sql and supabase/migrations (and supabase/seed.sql for the demo) and dropped at the end.
#include "bench_database.h"
#include "client_traffic.h"
#include "localbase/server.h"
#include "platform/credential_store.h"
#include "screens/kurikulum/book_shortage_document.h"
#include "services/admin_service.h"
#include "services/wali_kelas_service.h"
#include "supabase/auth_client.h"
#include "supabase/supabase_client.h"
#include "toolkit/fonts.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace bench_db;

const char* const kPassword = "bench-rahasia";

// 40 classes of 40, the administrator %1 and the homeroom teacher %2 of the first class, 12
// mandatory books for every class in 10 subjects (two of them with two books), and a copy of every
// book for each student but every 9th.
const char* const kBookSchool = R"SQL(
    SELECT private.auth_create_account('%1', 'admin@bench.id', crypt('%3', gen_salt('bf', 4)));
    INSERT INTO users (id, email, full_name, role) VALUES ('%1', 'admin@bench.id', 'Admin', 'admin');
    INSERT INTO user_roles (user_id, role) VALUES ('%1', 'admin');
    SELECT private.auth_create_account('%2', 'wali@bench.id', crypt('%3', gen_salt('bf', 4)));
    INSERT INTO users (id, email, full_name, role) VALUES ('%2', 'wali@bench.id', 'Wali', 'wali_kelas');
    INSERT INTO user_roles (user_id, role) VALUES ('%2', 'wali_kelas');
    INSERT INTO classes (name, grade, wali_kelas_id)
      SELECT 'K' || lpad(k::text, 2, '0'), 7 + k % 6, CASE WHEN k = 0 THEN '%2'::uuid END FROM generate_series(0, 39) k;
    INSERT INTO students (full_name, nis, nisn, class_id)
      SELECT 'Siswa ' || c.name || ' ' || lpad(n::text, 2, '0'), c.name || '-' || n, '00' || c.name || n, c.id
        FROM classes c, generate_series(1, 40) n;
    INSERT INTO books (name, subject, type, abbreviation)
      SELECT 'Buku ' || lpad(b::text, 2, '0'), 'Mapel ' || least(b, 10), 'wajib', 'M' || b FROM generate_series(1, 12) b;
    INSERT INTO book_assignments (book_id, student_id, class_id, book_number)
      SELECT b.id, s.id, s.class_id, b.abbreviation || '-' || s.nis
        FROM books b, (SELECT *, row_number() OVER (ORDER BY nis) AS k FROM students) s WHERE s.k % 9 <> 0;
    ANALYZE;
)SQL";

struct School {
    BenchDatabase database;
    PGconn* db = database.db;
    QTemporaryDir storage;
    std::unique_ptr<localbase::Server> server;
    platform::MemoryCredentialStore sessions;
    std::unique_ptr<supabase::SupabaseClient> admin;
    std::unique_ptr<supabase::SupabaseClient> homeroom;
    QString firstClass;

    explicit School(bool demo)
    {
        QString adminEmail = QStringLiteral("admin@bench.id");
        QString homeroomEmail = QStringLiteral("wali@bench.id");
        if (demo) {
            exec(db, QStringLiteral("SET wiramani.demo_password = '%1'").arg(QLatin1String(kPassword)));
            exec(db, readFile(QStringLiteral(WIRAMANI_SOURCE_DIR "/supabase/seed.sql")));
            adminEmail = QStringLiteral("admin@demo.wiramani.id");
            homeroomEmail = QStringLiteral("walikelas@demo.wiramani.id");
        } else {
            exec(db, QString::fromLatin1(kBookSchool)
                         .arg(scalar(db, QStringLiteral("SELECT gen_random_uuid()")),
                              scalar(db, QStringLiteral("SELECT gen_random_uuid()")), QLatin1String(kPassword)));
        }
        firstClass = scalar(db, QStringLiteral("SELECT c.id FROM classes c JOIN users u ON u.id = c.wali_kelas_id"
                                               " WHERE u.email = '%1'")
                                    .arg(homeroomEmail));
        server = database.startServer(storage.path());
        admin = signedIn(adminEmail);
        homeroom = signedIn(homeroomEmail);
    }
    std::unique_ptr<supabase::SupabaseClient> signedIn(QString email)
    {
        supabase::SupabaseClientOptions options;
        options.sessionStore = &sessions;
        options.persistSession = false;
        auto client = std::make_unique<supabase::SupabaseClient>(server->url().toString(), server->anonKey(), options);
        await(client->auth().ready());
        await(client->auth().signInWithPassword(std::move(email), QString::fromLatin1(kPassword)));
        return client;
    }
    ~School()
    {
        admin.reset();
        homeroom.reset();
        server.reset();
    }
};

void shortageReport(benchmark::State& state, School* school)
{
    AdminService service(*school->admin);
    int classes = 0;
    measured(state, *school->admin, [&] {
        classes = int(await(service.getBookShortageReport()).size());
        return classes > 0;
    });
    state.counters["classes"] = classes;
}

void shortagePdf(benchmark::State& state, School* school)
{
    const QList<BookShortageClass> report =
        BookShortageClass::listFromMaps(await(AdminService(*school->admin).getBookShortageReport()));
    const QDateTime at = QDateTime::currentDateTime();
    int pages = 0;
    for (auto _ : state) {
        const QByteArray pdf = book_shortage::renderPdf(report, at);
        benchmark::DoNotOptimize(pdf.data());
        pages = int(pdf.count("/Type /Page\n")) + int(pdf.count("/Type/Page"));
    }
    state.counters["classes"] = double(report.size());
    state.counters["pages/s"] =
        benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void saveClassCopies(benchmark::State& state, School* school)
{
    WaliKelasService service(*school->homeroom);
    const QString book = scalar(school->db, QStringLiteral("SELECT id FROM books ORDER BY name LIMIT 1"));
    const QList<StudentModel> students = await(service.getStudentsByClass(school->firstClass));
    int round = 0;
    measured(state, *school->homeroom, [&] {
        QList<QJsonObject> rows;
        ++round;
        for (const StudentModel& s : students)
            rows << QJsonObject{{QStringLiteral("book_id"), book},
                                {QStringLiteral("student_id"), s.id},
                                {QStringLiteral("class_id"), school->firstClass},
                                {QStringLiteral("book_number"), QStringLiteral("R%1-%2").arg(round).arg(s.nis)}};
        await(service.saveAssignments(rows));
        return students.size() == 40;
    });
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    toolkit::ensureDocumentFonts();
    benchmark::Initialize(&argc, argv);
    try {
        School demo(true);
        School large(false);
        const auto add = [](const char* name, void (*fn)(benchmark::State&, School*), School* school) {
            benchmark::RegisterBenchmark(name, fn, school)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
        };
        add("ShortageReport/demo", shortageReport, &demo);
        add("ShortageReport/40x40x12", shortageReport, &large);
        add("ShortagePdf/40x40x12", shortagePdf, &large);
        add("SaveClassCopies/40", saveClassCopies, &large);
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        fprintf(stderr, "textbook_bench: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
