// What the homeroom teacher's class records cost against localbase: the data check's load of a
// class of 40 (the students, then one verification row after another, as the screen reads them),
// and the fee archive's reads (the class, every student with the class, the year's payments and
// the active scholarships) for a school of 1,200 students. Each reports its requests and the rows
// they brought back beside its time.
//
// Needs a PostgreSQL 15 server and a superuser connection string in WIRAMANI_BENCH_PG (or
// WIRAMANI_TEST_PG, as scripts/pg-cluster exports it); the school is a database of its own, made
// from localbase/sql and supabase/migrations and dropped at the end.
#include "bench_database.h"
#include "client_traffic.h"
#include "localbase/server.h"
#include "platform/credential_store.h"
#include "services/bendahara_service.h"
#include "services/wali_kelas_service.h"
#include "supabase/auth_client.h"
#include "supabase/supabase_client.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace bench_db;

const char* const kPassword = "bench-rahasia";

struct School {
    BenchDatabase database;
    PGconn* db = database.db;
    QTemporaryDir storage;
    std::unique_ptr<localbase::Server> server;
    std::unique_ptr<platform::MemoryCredentialStore> sessions;
    std::unique_ptr<supabase::SupabaseClient> client;
    QString homeroom, classId;

    School()
    {
        homeroom = scalar(db, QStringLiteral("SELECT gen_random_uuid()"));
        // 30 classes of 40 with July to March of 2025/2026 paid, a scholarship in every class, and
        // the verification rows of half of 7A.
        exec(db, QStringLiteral(R"SQL(
            SELECT private.auth_create_account('%1', 'walikelas@bench.id', crypt('%2', gen_salt('bf', 4)));
            INSERT INTO users (id, email, full_name, role) VALUES ('%1', 'walikelas@bench.id', 'Siti Aminah', 'wali_kelas');
            INSERT INTO user_roles (user_id, role) VALUES ('%1', 'wali_kelas');
            INSERT INTO classes (name, grade, wali_kelas_id) VALUES ('7A', 7, '%1');
            INSERT INTO classes (name, grade) SELECT 'K' || lpad(k::text, 2, '0'), 7 + k % 6 FROM generate_series(1, 29) k;
            INSERT INTO students (full_name, nis, class_id)
              SELECT 'Siswa ' || c.name || ' ' || lpad(n::text, 2, '0'), c.name || '-' || n, c.id
                FROM classes c, generate_series(1, 40) n;
            INSERT INTO spp_payments (student_id, year, month, amount, paid, locked, paid_at)
              SELECT s.id, 2025, m, 150000, true, true, now() FROM students s, generate_series(1, 9) m;
            INSERT INTO spp_scholarships (student_id, type, value)
              SELECT DISTINCT ON (s.class_id) s.id, 'persen', 50 FROM students s ORDER BY s.class_id, s.nis;
            INSERT INTO student_verifications (student_id, wali_kelas_id, is_verified)
              SELECT s.id, '%1', true FROM students s JOIN classes c ON c.id = s.class_id
               WHERE c.name = '7A' AND right(s.nis, 1) IN ('0', '2', '4', '6', '8');
            ANALYZE;
        )SQL")
                     .arg(homeroom, QLatin1String(kPassword)));
        classId = scalar(db, QStringLiteral("SELECT id FROM classes WHERE name = '7A'"));
        server = database.startServer(storage.path());
        sessions = std::make_unique<platform::MemoryCredentialStore>();
        supabase::SupabaseClientOptions options;
        options.sessionStore = sessions.get();
        client = std::make_unique<supabase::SupabaseClient>(server->url().toString(), server->anonKey(), options);
        await(client->auth().ready());
        await(client->auth().signInWithPassword(QStringLiteral("walikelas@bench.id"), QString::fromLatin1(kPassword)));
    }
    ~School()
    {
        client.reset();
        server.reset();
    }
};

School* school = nullptr;

// The data check's load: the class's students, then each student's row in turn.
void BM_VerificationLoadOfAClassOf40(benchmark::State& state)
{
    School& s = *school;
    WaliKelasService service(*s.client);
    measured(state, *s.client, [&] {
        const QList<StudentModel> students = await(service.getStudentsByClass(s.classId));
        int rows = 0;
        for (const StudentModel& student : students)
            rows += await(service.getVerification(student.id)) ? 1 : 0;
        return students.size() == 40 && rows == 20;
    });
}
BENCHMARK(BM_VerificationLoadOfAClassOf40)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// The fee archive's reads, one after the other, for a school of 1,200 students.
void BM_FeeArchiveReadsOfASchoolOf1200(benchmark::State& state)
{
    School& s = *school;
    WaliKelasService service(*s.client);
    BendaharaService fees(*s.client);
    measured(state, *s.client, [&] {
        const std::optional<ClassModel> klass = await(service.getMyClass(s.homeroom));
        const QList<StudentModel> students = await(fees.getStudentsWithClass());
        const QList<SppPaymentModel> payments = await(fees.getPayments(2025));
        const QList<SppScholarshipModel> scholarships = await(fees.getScholarships(true));
        // The backend gives a homeroom teacher the payments of the class's students only.
        return klass && students.size() == 1200 && payments.size() == 40 * 9 && scholarships.size() == 30;
    });
}
BENCHMARK(BM_FeeArchiveReadsOfASchoolOf1200)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        School fixture;
        school = &fixture;
        benchmark::RunSpecifiedBenchmarks();
        school = nullptr;
    } catch (const std::exception& e) {
        fprintf(stderr, "records_bench: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
