// What the card documents cost through the application's own service: a level's 180 identity cards
// with a photo each (the photos fetched from bucket "cards" four at a time, then laid out and
// written), the same at 1,800 cards to show the growth is linear, the layout and write alone, and
// the exam cards and participant list of a class of 40.
//
// Needs a PostgreSQL 15 server and a superuser connection string in WIRAMANI_BENCH_PG (or
// WIRAMANI_TEST_PG, as scripts/pg-cluster exports it); the benchmark makes its own database from
// localbase/sql and supabase/migrations, fills it and drops it at the end.
#include "bench_database.h"
#include "localbase/server.h"
#include "platform/credential_store.h"
#include "services/storage_service.h"
#include "services/student_card_service.h"
#include "supabase/auth_client.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/fonts.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <memory>
#include <stdexcept>

namespace {

// The constructor stores this as the account's password and then signs in with it, so both uses
// must stay the same. It is pasted between single quotes in SQL and must hold no quote itself.
const char* const kPassword = "bench-rahasia";

using bench_db::await;
using bench_db::connect;
using bench_db::exec;
using bench_db::scalar;

// A 512 x 683 JPEG of a face-like picture, about what the card screens upload.
QByteArray photoJpeg(int seed)
{
    QImage image(512, 683, QImage::Format_RGB32);
    // The hue steps by 37 degrees a seed and wraps at 360, so seed 1 gives 37 and seed 10 gives
    // 370 % 360 = 10. As 37 shares no factor with 360, the 180 photos all get different
    // backgrounds and none is a copy of another.
    image.fill(QColor::fromHsv(seed * 37 % 360, 60, 230));
    QPainter painter(&image);
    painter.setBrush(QColor::fromHsv(seed * 53 % 360, 120, 160));
    painter.drawEllipse(QRectF(136, 120, 240, 300));
    painter.drawRect(QRectF(96, 460, 320, 223));
    // Painting has to be finished before the image is encoded below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 75);
    return bytes;
}

// The constructor builds the whole set-up in order of dependence: database, schema, account,
// server, signed-in client, then the test data. The destructor takes it down in reverse.
struct Cards {
    QString serverConninfo;
    QString name;
    QString conninfo;
    QTemporaryDir storage;
    std::unique_ptr<localbase::Server> server;
    // The client gets a plain pointer to this store through its options, so the store is declared
    // before the client and outlives it.
    std::unique_ptr<platform::MemoryCredentialStore> sessions;
    std::unique_ptr<supabase::SupabaseClient> client;
    std::unique_ptr<supabase::SupabaseClient::ScopedInstance> instance;
    PGconn* db = nullptr;
    QList<StudentCardRecord> level;   // 180 records, each with its own photo
    QList<StudentCardRecord> tenfold; // 1,800 records over the same photos
    // Faces carry their JPEG bytes with them, while the records above carry the storage path of
    // the same picture.
    QList<CardFace> faces180, faces1800;
    QList<StudentModel> forty;

    Cards()
    {
        // The second variable is read as the default when the first is not set. A first variable
        // that is set but empty does not fall back, and ends in the error below.
        serverConninfo = qEnvironmentVariable("WIRAMANI_BENCH_PG", qEnvironmentVariable("WIRAMANI_TEST_PG"));
        if (serverConninfo.isEmpty())
            throw std::runtime_error(
                "set WIRAMANI_BENCH_PG (or WIRAMANI_TEST_PG) to a PostgreSQL superuser connection");
        // A random 32-bit number in base 36, at most seven characters, gives each run its own
        // database name on a shared server.
        name = QStringLiteral("bench_%1").arg(QRandomGenerator::global()->generate(), 0, 36);
        // A database can't be created from within itself, so this connects to the maintenance
        // database first. The name is appended as a key=value pair, which needs a connection
        // string in that form and not a URI; a later dbname replaces an earlier one.
        PGconn* admin = connect(serverConninfo + QStringLiteral(" dbname=postgres"));
        exec(admin, QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
        PQfinish(admin);
        conninfo = serverConninfo + QStringLiteral(" dbname=") + name;
        db = connect(conninfo);
        bench_db::applySchema(db, QStringLiteral(WIRAMANI_SOURCE_DIR));
        const QString office = scalar(db, QStringLiteral("SELECT gen_random_uuid()"));
        // One id goes into all three rows, so the login, the user and the role belong together.
        // Cost 4 is the lowest that bcrypt salts take here, which keeps the password check at
        // sign-in short.
        exec(db, QStringLiteral(R"SQL(
            SELECT private.auth_create_account('%1', 'tu@bench.id', crypt('%2', gen_salt('bf', 4)));
            INSERT INTO users (id, email, full_name, role) VALUES ('%1', 'tu@bench.id', 'Bu Tata', 'tata_usaha');
            INSERT INTO user_roles (user_id, role) VALUES ('%1', 'tata_usaha');
        )SQL")
                     .arg(office, QLatin1String(kPassword)));

        localbase::ServerConfig config;
        config.conninfo = conninfo.toUtf8();
        // Port 0 lets the system choose a free port, so the address is read from the server after
        // start() has finished.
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
        await(client->auth().signInWithPassword(QStringLiteral("tu@bench.id"), QString::fromLatin1(kPassword)));

        StorageService photos(*client);
        for (int i = 0; i < 180; ++i) {
            // The number in the path is the record's NIS: i = 5 gives student_cards/70005_1.jpg
            // and NIS 70005. The same path goes into the record's photo field, where the fetch
            // benchmark finds it.
            const QString path = QStringLiteral("student_cards/%1_1.jpg").arg(70000 + i);
            const QByteArray jpeg = photoJpeg(i);
            await(photos.uploadImage(QStringLiteral("cards"), path, jpeg));
            level << StudentCardRecord::fromMap({{"id", QString::number(i)},
                                                 {"nis", QString::number(70000 + i)},
                                                 {"nisn", QString::number(10000000 + i)},
                                                 {"full_name", QStringLiteral("Siswa Nomor %1").arg(i)},
                                                 {"gender", i % 2 ? "L" : "P"},
                                                 {"tempat_tanggal_lahir", "marunggi, 5 mei 2012"},
                                                 {"academic_year", "2025/2026"},
                                                 {"photo", path}});
            // The texts are taken from the parsed record rather than typed again, so the layout
            // benchmark draws what fromMap made of them.
            faces180 << CardFace{.academicYear = "2025/2026",
                                 .className = "VII A",
                                 .name = level.last().fullName,
                                 .nis = level.last().nis,
                                 .nisn = level.last().nisn,
                                 .gender = level.last().gender,
                                 .tempatTanggalLahir = level.last().tempatTanggalLahir,
                                 .photoBytes = jpeg};
        }
        for (int k = 0; k < 10; ++k)
            for (int i = 0; i < 180; ++i) {
                StudentCardRecord r = level[i];
                // Ids stay unique over the ten rounds: k = 2, i = 5 gives 365, and the last is
                // 1799. The photo path is kept, so ten records share each stored picture.
                r.id = QString::number(k * 180 + i);
                tenfold << r;
                faces1800 << faces180[i];
            }
        for (int i = 0; i < 40; ++i) {
            StudentModel s;
            s.id = QString::number(i);
            s.nis = QString::number(9000 + i);
            s.nisn = QString::number(20000000 + i);
            s.fullName = QStringLiteral("Peserta Ujian %1").arg(i);
            s.tempatTanggalLahir = QStringLiteral("Marunggi, 1 Juni 2011");
            forty << s;
        }
    }

    ~Cards()
    {
        // The scoped instance refers to the client and the client talks to the server, hence this
        // order before the database goes.
        instance.reset();
        client.reset();
        server.reset();
        PQfinish(db);
        PGconn* admin = connect(serverConninfo + QStringLiteral(" dbname=postgres"));
        // FORCE ends sessions still open on the database, which would otherwise make the drop
        // fail.
        exec(admin, QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
        PQfinish(admin);
    }
};

// Benchmarks are registered before main runs and take no fixture argument, so they reach it
// through this pointer. It is set just while main runs them.
Cards* cards = nullptr;

// Both totals cover all iterations. The rate is divided by the measured time, so 450 pages in 2
// seconds show as 225 pages/s.
void pageCounters(benchmark::State& state, qint64 pages, qint64 bytes)
{
    state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
    state.counters["bytes/page"] = pages > 0 ? double(bytes) / double(pages) : 0;
}

// The photos of 180 records as the card service fetches them: four downloads at a time.
void BM_PhotoFetch180(benchmark::State& state)
{
    StorageService storage(*cards->client);
    qint64 bytes = 0;
    for (auto _ : state) {
        // A batch is awaited whole before the next begins, so its slowest download sets the pace.
        // The 180 records make 45 batches.
        for (qsizetype first = 0; first < cards->level.size(); first += 4) {
            std::vector<QCoro::Task<std::optional<QByteArray>>> batch;
            for (const StudentCardRecord& r : cards->level.mid(first, 4))
                batch.push_back(storage.download(QStringLiteral("cards"), *r.photo));
            // A download that yields nothing adds 0, so it shows as a lower byte count and does
            // not stop the run.
            for (const std::optional<QByteArray>& b : await(toolkit::whenAll(std::move(batch))))
                bytes += b ? b->size() : 0;
        }
    }
    // Averaged over the iterations, this is the size of one pass over the photos.
    state.counters["photo bytes"] = benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
}
// Real time is used because much of the work is waiting on the server and database, which this
// thread's CPU time would not show.
BENCHMARK(BM_PhotoFetch180)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The whole print of the records: set-up, photos, layout and write.
void BM_CardsFromRecords(benchmark::State& state)
{
    // Every argument other than 180 selects the 1,800 records, so a new size needs its own list
    // here.
    const QList<StudentCardRecord>& records = state.range(0) == 180 ? cards->level : cards->tenfold;
    qint64 pages = 0, bytes = 0;
    for (auto _ : state) {
        StudentCardService service(*cards->client);
        const QByteArray pdf =
            await(service.generateCardPdfFromRecords("VII A", "H. Mahmud", "1970", "Jl. Pesantren 1", "MTs", records));
        bytes += pdf.size();
        // Four cards fill a page, rounded up: (180 + 3) / 4 = 45 and (1800 + 3) / 4 = 450. The
        // count is calculated, not read from the PDF, and must follow a change of layout.
        pages += (records.size() + 3) / 4;
    }
    pageCounters(state, pages, bytes);
}
BENCHMARK(BM_CardsFromRecords)->Arg(180)->Arg(1800)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Layout and write alone, the photos already in memory.
void BM_CardLayoutAndWrite(benchmark::State& state)
{
    const QList<CardFace>& faces = state.range(0) == 180 ? cards->faces180 : cards->faces1800;
    const CardInstitution institution{"H. Mahmud", "1970", "Jl. Pesantren 1", "MTs Wiramani"};
    qint64 pages = 0, bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = StudentCardService::cardDocument(faces, institution, {}).toPdf();
        bytes += pdf.size();
        pages += (faces.size() + 3) / 4;
    }
    pageCounters(state, pages, bytes);
}
BENCHMARK(BM_CardLayoutAndWrite)->Arg(180)->Arg(1800)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The exam cards (QR signatures) and the participant list of a class of 40.
void BM_ExamDocumentsOf40(benchmark::State& state)
{
    QMap<QString, QString> numbers;
    // Exam numbers are looked up by NISN, so each of the forty needs one that is set and unique;
    // id 12 gets 09-12.
    for (const StudentModel& s : cards->forty)
        numbers.insert(*s.nisn, QStringLiteral("09-%1").arg(s.id));
    qint64 pages = 0, bytes = 0;
    for (auto _ : state) {
        StudentCardService service(*cards->client);
        const QByteArray pdf =
            state.range(0) == 0
                ? await(service.generateExamCardPdf("2025/2026", "1 Desember 2025", numbers, "H. Mahmud", "MTs",
                                                    "ganjil", cards->forty, "qr"))
                : await(service.generateExamListPdf("2025/2026", "IX A", "1 Desember 2025", numbers, "H. Mahmud",
                                                    "Jl. 1", "MTs", "ganjil", cards->forty));
        bytes += pdf.size();
        // Fixed page counts for forty participants: five for the cards, two for the list. They
        // need changing along with the class size or either layout.
        pages += state.range(0) == 0 ? 5 : 2;
    }
    pageCounters(state, pages, bytes);
}
// The argument shows in the results as list:0 for the exam cards and list:1 for the participant
// list.
BENCHMARK(BM_ExamDocumentsOf40)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"list"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform when the application object is made, so this must come first; it lets
    // the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    toolkit::registerBundledFonts();
    benchmark::Initialize(&argc, argv);
    try {
        // Living inside the try block, the fixture drops its database before Shutdown, and an
        // error in its set-up ends in the message and exit code 1 below.
        Cards fixture;
        cards = &fixture;
        benchmark::RunSpecifiedBenchmarks();
        cards = nullptr;
    } catch (const std::exception& e) {
        fprintf(stderr, "cards_bench: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
