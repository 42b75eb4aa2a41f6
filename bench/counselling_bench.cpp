// What the counsellor's heavier reads cost through the application's own code: the classical
// guidance recap of a class of 40 with 36 meetings (the students, the record, then one attendance
// read per meeting, one after another) and its PDF; the dashboard's whole-table reads over 2,000
// counselling services with their students, counted on the client; the services list opened over
// those 2,000 services and a class chosen (requests, reply bytes); and the programme map of 12
// classes with 3 programmes of 30 entries each (pages).
//
// Needs a PostgreSQL 15 server and a superuser connection string in WIRAMANI_BENCH_PG (or
// WIRAMANI_TEST_PG, as scripts/pg-cluster exports it); the benchmark makes its own database from
// localbase/sql and supabase/migrations, fills it and drops it at the end.
#include "bench_database.h"
#include "client_traffic.h"
#include "config/theme.h"
#include "localbase/server.h"
#include "platform/credential_store.h"
#include "providers/auth_provider.h"
#include "screens/bk/bk_dashboard.h"
#include "screens/bk/bk_layanan_screen.h"
#include "services/admin_service.h"
#include "services/bk_service.h"
#include "services/pdf_report_service.h"
#include "services/realtime_service.h"
#include "supabase/auth_client.h"
#include "supabase/supabase_client.h"
#include "toolkit/fonts.h"
#include "toolkit/providers.h"
#include "widgets/load_cycle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

const char* const kPassword = "bench-rahasia";

using bench_db::await;
using bench_db::connect;
using bench_db::exec;
using bench_db::scalar;

struct Counselling {
    QString serverConninfo;
    QString name;
    QString conninfo;
    QTemporaryDir storage;
    std::unique_ptr<localbase::Server> server;
    std::unique_ptr<platform::MemoryCredentialStore> sessions;
    std::unique_ptr<supabase::SupabaseClient> client;
    std::unique_ptr<supabase::SupabaseClient::ScopedInstance> instance;
    QString counsellor, classId;
    PGconn* db = nullptr;

    Counselling()
    {
        serverConninfo = qEnvironmentVariable("WIRAMANI_BENCH_PG", qEnvironmentVariable("WIRAMANI_TEST_PG"));
        if (serverConninfo.isEmpty())
            throw std::runtime_error(
                "set WIRAMANI_BENCH_PG (or WIRAMANI_TEST_PG) to a PostgreSQL superuser connection");
        name = QStringLiteral("bench_%1").arg(QRandomGenerator::global()->generate(), 0, 36);
        PGconn* admin = connect(serverConninfo + QStringLiteral(" dbname=postgres"));
        exec(admin, QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
        PQfinish(admin);
        conninfo = serverConninfo + QStringLiteral(" dbname=") + name;

        db = connect(conninfo);
        bench_db::applySchema(db, QStringLiteral(WIRAMANI_SOURCE_DIR));
        exec(db, QStringLiteral("SET timezone TO 'Asia/Jakarta'"));
        counsellor = scalar(db, QStringLiteral("SELECT gen_random_uuid()"));
        exec(db, QStringLiteral(R"SQL(
            SELECT private.auth_create_account('%1', 'bk@bench.id', crypt('%2', gen_salt('bf', 4)));
            INSERT INTO users (id, email, full_name, role) VALUES ('%1', 'bk@bench.id', 'Rina Marlina', 'bk');
            INSERT INTO classes (name, grade) SELECT g || chr(65 + k), g FROM generate_series(7, 12) g, generate_series(0, 1) k;
            INSERT INTO students (full_name, nis, gender, class_id)
              SELECT 'Siswa ' || c.name || ' ' || n, c.name || n, CASE WHEN n % 2 = 0 THEN 'L' ELSE 'P' END, c.id
                FROM classes c, generate_series(1, 40) n;
            INSERT INTO bk_klasikal (bk_id, class_id) SELECT '%1', id FROM classes WHERE name = '7A';
            INSERT INTO bk_klasikal_materi (klasikal_id, tanggal, materi, jam_mulai, jam_selesai)
              SELECT k.id, current_date - 7 * m, 'Materi ' || m, '08:00', '08:40' FROM bk_klasikal k, generate_series(1, 36) m;
            INSERT INTO bk_klasikal_absensi (materi_id, student_id, status, keterangan)
              SELECT m.id, s.id, (ARRAY['hadir', 'hadir', 'hadir', 'izin', 'sakit', 'alpa'])[1 + (ascii(right(s.nis, 1)) + length(m.materi)) % 6],
                     CASE WHEN length(s.nis) % 3 = 0 THEN 'Catatan' END
                FROM bk_klasikal_materi m, students s JOIN classes c ON c.id = s.class_id WHERE c.name = '7A';
            INSERT INTO bk_layanan (bk_id, jenis_layanan, bentuk, judul, tahap, pihak_terlibat)
              SELECT '%1', (ARRAY['perorangan', 'kelompok', 'konsultasi', 'rujukan'])[1 + n % 4], 'individu', 'Layanan ' || n,
                     1 + n % 3, ARRAY['wali_kelas'] FROM generate_series(1, 2000) n;
            INSERT INTO bk_layanan_siswa (layanan_id, student_id)
              SELECT l.id, s.id FROM (SELECT id, row_number() OVER (ORDER BY judul) AS n FROM bk_layanan) l
                JOIN LATERAL (SELECT id FROM students ORDER BY nis OFFSET (l.n * 7) % 470 LIMIT 1 + l.n % 3) s ON true;
            INSERT INTO bk_program (bk_id, class_id, kategori)
              SELECT '%1', c.id, k FROM classes c, unnest(ARRAY['peminatan', 'studi', 'karier']) k;
            INSERT INTO bk_program_siswa (program_id, student_id, minat, test_dilakukan, hasil_test, prodi_pilihan,
                                          jurusan, jalur, bidang_karir, saran_jurusan)
              SELECT p.id, s.id, 'ipa', ARRAY['iq', 'psikologi'], 'Cenderung analitis', 'Teknik Informatika',
                     'Teknik', 'snbt', 'teknologi', 'Ilmu Komputer'
                FROM bk_program p JOIN LATERAL (SELECT id FROM students WHERE class_id = p.class_id ORDER BY nis
                                                LIMIT 30) s ON true;
            ANALYZE;
        )SQL")
                     .arg(counsellor, QLatin1String(kPassword)));
        classId = scalar(db, QStringLiteral("SELECT id FROM classes WHERE name = '7A'"));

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
        instance = std::make_unique<supabase::SupabaseClient::ScopedInstance>(*client);
        await(client->auth().ready());
        await(client->auth().signInWithPassword(QStringLiteral("bk@bench.id"), QString::fromLatin1(kPassword)));
    }

    ~Counselling()
    {
        instance.reset();
        client.reset();
        server.reset();
        PQfinish(db);
        PGconn* admin = connect(serverConninfo + QStringLiteral(" dbname=postgres"));
        exec(admin, QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
        PQfinish(admin);
    }
};

Counselling* counselling = nullptr;

// The recap as the recap screen and the report menu read it: the students, the record with its
// 36 meetings, then one attendance read per meeting in turn (38 requests).
void BM_KlasikalRecapOfAClassOf40With36Meetings(benchmark::State& state)
{
    BkService service(*counselling->client);
    qint64 rows = 0;
    for (auto _ : state) {
        const BkKlasikalRekap rekap = await(service.getKlasikalRekap(counselling->classId));
        if (rekap.students.size() != 40 || rekap.materi.size() != 36 || rekap.absensi.size() != 40 * 36) {
            state.SkipWithError("the recap did not come back whole");
            break;
        }
        benchmark::DoNotOptimize(rekap.kehadiranKelas());
        rows += rekap.students.size() + rekap.materi.size() + rekap.absensi.size();
    }
    state.counters["requests"] = 2 + 36;
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_KlasikalRecapOfAClassOf40With36Meetings)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// The recap's PDF (40 rows, 36 meetings), rendered by one report service as the screen keeps it.
void BM_KlasikalRecapPdf(benchmark::State& state)
{
    BkService service(*counselling->client);
    const BkKlasikalRekap rekap = await(service.getKlasikalRekap(counselling->classId));
    PdfReportService pdf(*counselling->client);
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray document = await(pdf.generateBkKlasikalRekapReport(rekap, QStringLiteral("7A")));
        bytes += document.size();
    }
    state.counters["bytes"] = benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_KlasikalRecapPdf)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// The dashboard's reads and counts over 2,000 services: every service with its students, every
// programme with its entries and the link count, side by side as the dashboard runs them.
void BM_DashboardOver2000Services(benchmark::State& state)
{
    BkService service(*counselling->client);
    AdminService admin(*counselling->client);
    qint64 rows = 0;
    for (auto _ : state) {
        auto layanan = service.getLayanan();
        auto programs = service.getPrograms();
        auto links = admin.getLinksCount();
        const QList<BkLayananModel> services = await(std::move(layanan));
        const QList<BkProgramModel> programList = await(std::move(programs));
        const int linkCount = await(std::move(links));
        const BkServiceCounts counts = BkServiceCounts::of(services);
        if (counts.layanan != 2000) {
            state.SkipWithError("the services did not come back whole");
            break;
        }
        benchmark::DoNotOptimize(bkDistributionRows(counts));
        rows += counts.layanan + counts.siswa + programList.size() + linkCount;
    }
    state.counters["services"] = 2000; // read in pages of 1,000 beside the programmes and the links
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DashboardOver2000Services)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// The services list of "/bk/siswa-bermasalah" opened over the 2,000 services (every service with
// its students, every student and class, side by side), then 7A chosen with its problem panel's
// records, until the list shows its services; the screen as the route makes it.
void BM_LayananScreenLoadOver2000Services(benchmark::State& state)
{
    AuthProvider auth(*counselling->client);
    await(auth.init());
    RealtimeService realtime(*counselling->client);
    toolkit::Providers providers;
    providers.registerValue<AuthProvider>(&auth);
    providers.registerValue<RealtimeService>(&realtime);
    const auto once = [] {
        auto* screen = new BkLayananScreen(BkLayananRoute::siswaBermasalah());
        screen->resize(420, 860);
        screen->show();
        QElapsedTimer limit;
        limit.start();
        const auto idle = [&] { return screen->loads()->loadsBegun() > 0 && !screen->loads()->isLoading(); };
        while (!idle() && limit.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        screen->selectClass(counselling->classId);
        QCoreApplication::processEvents();
        const bool ok = idle() && !screen->_filtered().isEmpty();
        delete screen;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ok;
    };
    bench_db::measured(state, *counselling->client, once);
}
BENCHMARK(BM_LayananScreenLoadOver2000Services)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// The programme map the programme screen exports: every programme of the 12 classes with its 30
// entries read, then rendered.
void BM_ProgramMapOf12ClassesWith3ProgrammesOf30(benchmark::State& state)
{
    BkService service(*counselling->client);
    PdfReportService pdf(*counselling->client);
    int pages = 0;
    for (auto _ : state) {
        const QList<BkProgramModel> programs = await(service.getPrograms());
        if (programs.size() != 36 || programs.first().siswa.size() != 30) {
            state.SkipWithError("the programmes did not come back whole");
            break;
        }
        const QByteArray document = await(pdf.generateBkProgramReport(programs));
        pages = int(QString::fromLatin1(document).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_ProgramMapOf12ClassesWith3ProgrammesOf30)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    toolkit::registerInterfaceFonts();
    AppTheme::light().applyTo(&app);
    benchmark::Initialize(&argc, argv);
    try {
        Counselling fixture;
        counselling = &fixture;
        benchmark::RunSpecifiedBenchmarks();
        counselling = nullptr;
    } catch (const std::exception& e) {
        fprintf(stderr, "counselling_bench: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
