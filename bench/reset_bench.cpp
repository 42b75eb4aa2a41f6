// What the data reset costs on a school with a year of data: 600 students in 20 classes of 30, 60
// staff, 200 school days of daily, per-period, prayer and teacher attendance, Quran records, grades,
// counselling, journals, cash books, textbooks and rankings. Each reset key is called alone through
// admin_reset_data as the administrator, then all 20 at once (what "Pilih Semua" sends), then the
// two finance deletes with the filters of the treasurer's service; each as localbase runs it with
// nobody subscribed ("localbase": its capture skips tables no realtime client watches), with a
// realtime server's subscription to every table stored ("subscribed": the capture of every removed
// row) and as the hosted service does ("hosted": no capture trigger; its realtime reads the
// write-ahead log). Those calls run in a transaction that is rolled back afterwards, so each round
// starts from the whole year; the commit is not timed. Each benchmark reports the count the
// procedure answers ("rows") and the rows that went from every table, cascades and triggers
// included ("rows_all"), counted on an untimed run.
//
// "joined" calls the reset as the administrator's client does, through localbase's REST service
// (under its statement time limit) and committed, on a copy of the school made for the round, with
// realtime clients joined to the administrator's channel of twelve tables: the administrator's own
// and two homeroom teachers'. Its time is the call's; "delivered_ms" is the time until every client
// has received every change (or been closed for not keeping up), "changes" the row changes the
// clients received in all and "closed" the clients closed.
//
// Needs a PostgreSQL 15 server and a superuser connection string in WIRAMANI_BENCH_PG (or
// WIRAMANI_TEST_PG, as scripts/pg-cluster exports it); the school is its own database, made from
// localbase/sql and supabase/migrations and dropped at the end.
#include "bench_database.h"
#include "realtime_subscribers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <utility>

namespace {

using namespace bench_db;

// The school and its year. Written with the triggers off (replica mode): the rows are consistent by
// construction, and the year loads in seconds instead of minutes.
const char* const kYear = R"SQL(
SET session_replication_role = replica;
CREATE TEMP TABLE school_days AS
  SELECT d::date AS day FROM generate_series(current_date - 280, current_date - 1, interval '1 day') d
   WHERE extract(isodow FROM d) < 6 ORDER BY 1 LIMIT 200;
INSERT INTO auth.users (id, email, encrypted_password, email_confirmed_at)
  SELECT ('00000000-0000-4000-8000-' || lpad(n::text, 12, '0'))::uuid, 'staff' || n || '@bench.id', '-', now()
    FROM generate_series(1, 60) n;
INSERT INTO users (id, email, full_name, role)
  SELECT ('00000000-0000-4000-8000-' || lpad(n::text, 12, '0'))::uuid, 'staff' || n || '@bench.id', 'Guru ' || n,
         CASE WHEN n = 1 THEN 'admin' WHEN n <= 21 THEN 'wali_kelas' ELSE 'guru_mapel' END
    FROM generate_series(1, 60) n;
INSERT INTO user_roles (user_id, role) SELECT id, role FROM users;
INSERT INTO classes (name, code, grade, wali_kelas_id)
  SELECT (7 + k % 6) || chr(65 + k / 6), (7 + k % 6) || chr(65 + k / 6), 7 + k % 6,
         ('00000000-0000-4000-8000-' || lpad((k + 2)::text, 12, '0'))::uuid
    FROM generate_series(0, 19) k;
INSERT INTO students (full_name, nis, class_id, gender)
  SELECT 'Siswa ' || c.name || ' ' || n, c.name || '-' || n, c.id, CASE WHEN n % 2 = 0 THEN 'L' ELSE 'P' END
    FROM classes c, generate_series(1, 30) n;
INSERT INTO student_cards (nis, full_name, class_id, academic_year) SELECT nis, full_name, class_id, '2025/2026' FROM students;
INSERT INTO student_verifications (student_id, wali_kelas_id, is_verified)
  SELECT s.id, c.wali_kelas_id, true FROM students s JOIN classes c ON c.id = s.class_id;
INSERT INTO subjects (name) SELECT 'Mapel ' || n FROM generate_series(1, 12) n;
INSERT INTO teacher_assignments (user_id, class_id, subject_id)
  SELECT ('00000000-0000-4000-8000-' || lpad((22 + (row_number() OVER ()) % 39)::text, 12, '0'))::uuid, c.id, s.id
    FROM classes c, subjects s;
INSERT INTO schedules (class_id, subject_id, teacher_id, day, start_time, end_time)
  SELECT t.class_id, t.subject_id, t.user_id, 1 + (row_number() OVER (PARTITION BY t.class_id)) % 6,
         time '07:00' + ((row_number() OVER (PARTITION BY t.class_id)) % 7) * interval '45 minutes',
         time '07:40' + ((row_number() OVER (PARTITION BY t.class_id)) % 7) * interval '45 minutes'
    FROM teacher_assignments t;
INSERT INTO attendance (student_id, class_id, date, status)
  SELECT s.id, s.class_id, d.day, CASE WHEN (hashtext(s.id::text || d.day) & 31) = 0 THEN 'sakit' ELSE 'hadir' END
    FROM students s, school_days d;
INSERT INTO student_period_attendance (student_id, schedule_id, date, status)
  SELECT s.id, sc.id, d.day, 'hadir'
    FROM students s JOIN LATERAL (SELECT id FROM schedules WHERE class_id = s.class_id ORDER BY id LIMIT 2) sc ON true,
         school_days d;
INSERT INTO teacher_attendance (teacher_id, date, status) SELECT u.id, d.day, 'hadir' FROM users u, school_days d;
INSERT INTO prayer_attendance (student_id, prayer_type, date, status)
  SELECT s.id, p, d.day, 'hadir'
    FROM (SELECT id FROM students ORDER BY id LIMIT 300) s, unnest(ARRAY['subuh', 'dzuhur', 'ashar', 'maghrib', 'isya']) p,
         school_days d;
INSERT INTO quran_readings (student_id, juz, from_ayat, to_ayat, date)
  SELECT s.id, 1, 1, 10, d.day FROM students s, school_days d WHERE extract(isodow FROM d.day) IN (1, 3);
INSERT INTO memorizations (student_id, juz, from_ayat, to_ayat, date, source)
  SELECT s.id, 30, 1, 5, d.day, 'tahfidz' FROM students s, school_days d WHERE extract(isodow FROM d.day) = 2;
INSERT INTO tahfidz (student_id, juz) SELECT s.id, j FROM students s, generate_series(28, 30) j;
INSERT INTO doa_items (name) SELECT 'Doa ' || n FROM generate_series(1, 20) n;
INSERT INTO doa_memorizations (student_id, doa_item_id, status) SELECT s.id, i.id, 'lengkap' FROM students s, doa_items i;
INSERT INTO permission_requests (student_id, reason, departure_time, expected_return_time, actual_return_time, status)
  SELECT s.id, 'keperluan', d.day + time '08:00', d.day + time '15:00', d.day + time '14:00', 'tepat_waktu'
    FROM students s, school_days d WHERE (hashtext(s.id::text || d.day) & 63) = 0;
INSERT INTO student_records (student_id, type, title, date)
  SELECT s.id, CASE WHEN k % 2 = 0 THEN 'prestasi' ELSE 'pelanggaran' END, 'Catatan ' || k, current_date - 10 * k
    FROM students s, generate_series(1, 5) k;
INSERT INTO bk_layanan (bk_id, jenis_layanan, judul)
  SELECT ('00000000-0000-4000-8000-' || lpad((22 + n % 39)::text, 12, '0'))::uuid, 'perorangan', 'Layanan ' || n
    FROM generate_series(1, 500) n;
INSERT INTO bk_layanan_siswa (layanan_id, student_id)
  SELECT l.id, (SELECT id FROM students ORDER BY id OFFSET (hashtext(l.id::text) & 511) LIMIT 1) FROM bk_layanan l;
INSERT INTO bk_program (bk_id, class_id, kategori) SELECT c.wali_kelas_id, c.id, 'studi' FROM classes c;
INSERT INTO bk_program_siswa (program_id, student_id)
  SELECT p.id, s.id FROM bk_program p JOIN students s ON s.class_id = p.class_id;
INSERT INTO bk_klasikal (bk_id, class_id) SELECT c.wali_kelas_id, c.id FROM classes c;
INSERT INTO bk_klasikal_materi (klasikal_id, tanggal, materi)
  SELECT k.id, d.day, 'Materi' FROM bk_klasikal k, school_days d WHERE extract(isodow FROM d.day) = 4;
INSERT INTO bk_klasikal_absensi (materi_id, student_id, status)
  SELECT m.id, s.id, 'hadir' FROM bk_klasikal_materi m JOIN bk_klasikal k ON k.id = m.klasikal_id
    JOIN students s ON s.class_id = k.class_id;
INSERT INTO bk_skorsing (student_id, class_id, tanggal_mulai, tanggal_selesai, status)
  SELECT id, class_id, current_date - 30, current_date - 27, 'selesai' FROM students ORDER BY id LIMIT 40;
INSERT INTO grades (student_id, subject_id, class_id, type, label, score, semester, academic_year, date)
  SELECT s.id, sb.id, s.class_id, 'harian', 'UH' || k, 70 + k, 1, '2025/2026', current_date - 7 * k
    FROM students s, subjects sb, generate_series(1, 8) k;
INSERT INTO grade_contracts (class_id, subject_id, semester, academic_year)
  SELECT c.id, s.id, 1, '2025/2026' FROM classes c, subjects s;
INSERT INTO student_journals (student_id, class_id, subject_id, teacher_id, date, note)
  SELECT s.id, s.class_id, t.subject_id, t.user_id, current_date - k, 'Catatan'
    FROM students s JOIN LATERAL (SELECT * FROM teacher_assignments WHERE class_id = s.class_id LIMIT 1) t ON true,
         generate_series(1, 8) k;
INSERT INTO km_guru_journals (kepala_madrasah_id, teacher_id, notes)
  SELECT '00000000-0000-4000-8000-000000000001', u.id, 'Catatan ' || k FROM users u, generate_series(1, 8) k;
INSERT INTO rapor_configs (class_id, semester, academic_year, subjects, activities)
  SELECT id, 1, '2025/2026', '[]', '[]' FROM classes;
INSERT INTO rapor_extras (rapor_config_id, student_id)
  SELECT r.id, s.id FROM rapor_configs r JOIN students s ON s.class_id = r.class_id;
INSERT INTO ranking_configs (class_id, semester, academic_year) SELECT id, 1, '2025/2026' FROM classes;
INSERT INTO ranking_categories (config_id, name, weight) SELECT r.id, 'Kategori ' || k, 25 FROM ranking_configs r, generate_series(1, 4) k;
INSERT INTO ranking_scores (category_id, student_id, score)
  SELECT k.id, s.id, 80 FROM ranking_categories k JOIN ranking_configs r ON r.id = k.config_id JOIN students s ON s.class_id = r.class_id;
INSERT INTO class_cash (class_id, date, type, amount)
  SELECT c.id, d.day, 'pemasukan', 5000 FROM classes c, school_days d WHERE extract(isodow FROM d.day) = 1;
INSERT INTO class_assets (class_id, asset_name, qty_baik) SELECT c.id, 'Aset ' || k, 10 FROM classes c, generate_series(1, 20) k;
INSERT INTO books (name, type) SELECT 'Buku ' || n, 'wajib' FROM generate_series(1, 60) n;
INSERT INTO book_class_assignments (book_id, class_id)
  SELECT b.id, c.id FROM books b, classes c WHERE (hashtext(b.id::text || c.id::text) & 3) = 0;
INSERT INTO book_assignments (book_id, student_id, class_id)
  SELECT bc.book_id, s.id, s.class_id FROM book_class_assignments bc JOIN students s ON s.class_id = bc.class_id;
INSERT INTO link_modules (name) SELECT 'Modul ' || n FROM generate_series(1, 6) n;
INSERT INTO links (module_id, title, url) SELECT m.id, 'Link ' || k, 'contoh.id/' || k FROM link_modules m, generate_series(1, 10) k;
INSERT INTO app_config (key, value) SELECT 'kunci_' || n, 'nilai' FROM generate_series(1, 10) n;
INSERT INTO spp_payments (student_id, year, month, amount, paid)
  SELECT s.id, 2025, m, 150000, true FROM students s, generate_series(1, 12) m;
INSERT INTO bendahara_transactions (type, category, amount, tx_date)
  SELECT CASE WHEN k = 0 THEN 'masuk' ELSE 'keluar' END, 'operasional', 10000, d.day FROM school_days d, generate_series(0, 4) k;
SET session_replication_role = origin;
ANALYZE;
)SQL";

const QStringList kKeys = {"students",
                           "classes",
                           "books",
                           "book_assignments",
                           "presensi_siswa",
                           "presensi_guru",
                           "ibadah",
                           "ngaji_tahfidz",
                           "hafalan",
                           "perizinan",
                           "prestasi_pelanggaran",
                           "bk",
                           "verifikasi",
                           "kartu",
                           "nilai",
                           "jurnal",
                           "kas_aset",
                           "link_modules",
                           "app_config",
                           "ranking"};

const char* const kAdmin = "00000000-0000-4000-8000-000000000001";

struct School {
    BenchDatabase database;
    PGconn*& db = database.db; // a copy of the school reconnects it
    bool vacuumed = false;
    School() { exec(db, QString::fromUtf8(kYear)); }

    // The rows of every public table, summed.
    qint64 allRows() const
    {
        return scalar(db, QStringLiteral("SELECT sum((xpath('/row/c/text()', query_to_xml("
                                         "format('SELECT count(*) AS c FROM %I.%I', schemaname, tablename),"
                                         " false, true, '')))[1]::text::bigint)"
                                         " FROM pg_tables WHERE schemaname IN ('public', 'auth')"))
            .toLongLong();
    }
    // Opens the round's transaction as the administrator. Hosted: localbase's change triggers are
    // off in it, as on the hosted service, whose realtime reads the write-ahead log instead.
    // Subscribed: a realtime server watches every table, so every change is captured.
    enum class Capture { Localbase, Subscribed, Hosted };
    void begin(Capture capture) const
    {
        exec(db, QStringLiteral("BEGIN"));
        if (capture == Capture::Subscribed)
            exec(db, QStringLiteral("SELECT localbase.watch_changes(gen_random_uuid(), '{*}')"));
        if (capture == Capture::Hosted)
            exec(db, QStringLiteral("DO $$ DECLARE r record; BEGIN FOR r IN SELECT tgrelid::regclass AS t, tgname"
                                    " FROM pg_trigger WHERE tgname LIKE 'localbase_capture%' LOOP EXECUTE format("
                                    "'ALTER TABLE %s DISABLE TRIGGER %I', r.t, r.tgname); END LOOP; END $$"));
        exec(db, QStringLiteral("SELECT set_config('request.jwt.claims', '{\"sub\": \"%1\", \"role\": "
                                "\"authenticated\"}', true), set_config('request.jwt.claim.sub', '%1', true)")
                     .arg(QLatin1String(kAdmin)));
        exec(db, QStringLiteral("SET LOCAL ROLE authenticated"));
    }
    void rollback() const { exec(db, QStringLiteral("ROLLBACK")); }
};

// The sum of the counts in the procedure's answer.
qint64 answeredRows(const QString& answer)
{
    qint64 rows = 0;
    const QJsonObject details = QJsonDocument::fromJson(answer.toUtf8()).object().value("details").toObject();
    for (const QJsonValue& v : details)
        rows += v.toInteger();
    return rows;
}

void measure(benchmark::State& state, School* school, const QString& call, School::Capture changeCapture)
{
    // Untimed: what the call removes, counted outside the statement.
    const qint64 before = school->allRows();
    school->begin(changeCapture);
    const QString answer = scalar(school->db, call);
    exec(school->db, QStringLiteral("RESET ROLE"));
    const qint64 after = school->allRows();
    school->rollback();
    for (auto _ : state) {
        state.PauseTiming();
        school->begin(changeCapture);
        state.ResumeTiming();
        exec(school->db, call);
        state.PauseTiming();
        school->rollback();
        state.ResumeTiming();
    }
    // A plain delete answers nothing; its rows are the table's.
    state.counters["rows"] = double(answer.startsWith(QLatin1Char('{')) ? answeredRows(answer) : before - after);
    state.counters["rows_all"] = double(before - after);
}

// The staff whose clients are joined: the administrator and two homeroom teachers.
const char* const kSubscribedStaff[] = {"00000000-0000-4000-8000-000000000001", "00000000-0000-4000-8000-000000000002",
                                        "00000000-0000-4000-8000-000000000003"};

// One round: a copy of the school, localbase on it with the clients joined (untimed), the call
// (timed), the wait for the last change (reported as delivered_ms), and the copy dropped (untimed).
// False when the call failed.
bool joinedRound(benchmark::State& state, School* school, const QStringList& keys, double& deliveredMs, qint64& changes,
                 int& closed)
{
    // A school's year of rows has long been vacuumed: a copy of a freshly loaded one would pay for
    // setting every row's hint bits within the timed call.
    if (!school->vacuumed) {
        exec(school->db, QStringLiteral("VACUUM (FREEZE, ANALYZE)"));
        school->vacuumed = true;
    }
    const std::unique_ptr<BenchDatabase> round = school->database.copy();
    QTemporaryDir storage;
    const std::unique_ptr<localbase::Server> server = round->startServer(storage.path());
    std::vector<std::unique_ptr<Subscribers>> clients;
    QByteArray adminToken;
    for (const char* staff : kSubscribedStaff) {
        const QString id = QString::fromLatin1(staff);
        const QByteArray token =
            server->accessTokenFor(id, QStringLiteral("staff%1@bench.id").arg(id.right(12).toInt()), 3600);
        if (adminToken.isEmpty())
            adminToken = token;
        clients.push_back(std::make_unique<Subscribers>(server->url(), server->anonKey(), token, 1));
    }
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(server->url().toString() + QStringLiteral("/rest/v1/rpc/admin_reset_data")));
    request.setRawHeader("apikey", server->anonKey());
    request.setRawHeader("Authorization", "Bearer " + adminToken);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QByteArray body =
        QJsonDocument(QJsonObject{{"p_tables", QJsonArray::fromStringList(keys)}}).toJson(QJsonDocument::Compact);
    QElapsedTimer clock;

    state.ResumeTiming();
    clock.start();
    QNetworkReply* reply = network.post(request, body);
    pumpUntil([reply] { return reply->isFinished(); }, 600000, "the reset's answer");
    state.PauseTiming();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    if (status != 200) {
        const QByteArray why = "the reset answered " + QByteArray::number(status) + ": " + answer.left(300);
        state.SkipWithError(why.constData());
        return false;
    }
    // The last change: after it has arrived, every change of the reset has.
    const QString mark = QStringLiteral("mark-%1").arg(clock.elapsed());
    for (const auto& c : clients)
        c->expectMark(mark);
    exec(round->db, QStringLiteral("UPDATE users SET phone = '%1' WHERE id = '%2'").arg(mark, QLatin1String(kAdmin)));
    pumpUntil([&] { return std::all_of(clients.begin(), clients.end(), [](const auto& c) { return c->allMarked(); }); },
              600000, "the clients to receive every change");
    deliveredMs += double(clock.elapsed());
    for (const auto& c : clients) {
        changes += c->changes() - (c->allMarked() && !c->closed() ? 1 : 0); // but the mark's
        closed += c->closed();
    }
    return true;
}

void measureJoined(benchmark::State& state, School* school, const QStringList& keys)
{
    double deliveredMs = 0;
    qint64 changes = 0;
    int closed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!joinedRound(state, school, keys, deliveredMs, changes, closed))
            break;
        state.ResumeTiming();
    }
    state.counters["delivered_ms"] = benchmark::Counter(deliveredMs, benchmark::Counter::kAvgIterations);
    state.counters["changes"] = benchmark::Counter(double(changes), benchmark::Counter::kAvgIterations);
    state.counters["closed"] = benchmark::Counter(double(closed), benchmark::Counter::kAvgIterations);
}

QString resetCall(const QStringList& keys)
{
    return QStringLiteral("SELECT admin_reset_data('{%1}'::text[])::text").arg(keys.join(QLatin1Char(',')));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        School school;
        QList<QPair<QString, QString>> calls;
        for (const QString& key : kKeys)
            calls.append({key, resetCall({key})});
        calls.append({QStringLiteral("all_20"), resetCall(kKeys)});
        calls.append({QStringLiteral("spp_payments"), QStringLiteral("DELETE FROM spp_payments WHERE year >= 0")});
        calls.append({QStringLiteral("bendahara_transactions"),
                      QStringLiteral("DELETE FROM bendahara_transactions WHERE tx_date >= '2000-01-01'")});
        using Capture = School::Capture;
        for (const auto& [capture, label] :
             {std::pair{Capture::Localbase, "localbase"}, std::pair{Capture::Subscribed, "subscribed"},
              std::pair{Capture::Hosted, "hosted"}})
            for (const auto& [name, call] : calls) {
                const QString title = QStringLiteral("Reset/%1/%2").arg(name, QLatin1String(label));
                benchmark::RegisterBenchmark(title.toStdString().c_str(),
                                             [&school, call, capture = capture](benchmark::State& state) {
                                                 measure(state, &school, call, capture);
                                             })
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(2)
                    ->UseRealTime();
            }
        for (const QString& name : {QStringLiteral("students"), QStringLiteral("presensi_siswa"),
                                    QStringLiteral("ibadah"), QStringLiteral("all_20")}) {
            const QStringList keys = name == QLatin1String("all_20") ? kKeys : QStringList{name};
            benchmark::RegisterBenchmark(
                QStringLiteral("Reset/%1/joined").arg(name).toStdString().c_str(),
                [&school, keys](benchmark::State& state) { measureJoined(state, &school, keys); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->UseRealTime();
        }
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        fprintf(stderr, "reset_bench: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
