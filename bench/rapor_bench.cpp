// What report cards cost: a class of 40 with 12 graded and 6 manual lines assembled against
// localbase, card after card as buildRapor reads them and as buildRoster reads them (each line's
// grades and contract once for the class), beside the bare reads the cards need; the class PDF of
// 40 and of 400 cards, in pages per second and kilobytes per page, to show that it grows linearly;
// and the coordinator's top three of a semester of 12 classes of 30 (8 graded and 4 manual lines),
// card after card, and with each class read as a roster as the screen assembles them.
//
// Needs a PostgreSQL 15 server and a superuser connection string in WIRAMANI_BENCH_PG (or
// WIRAMANI_TEST_PG, as scripts/pg-cluster exports it); the benchmark makes its own database and
// drops it at the end.
#include "bench_database.h"
#include "client_traffic.h"
#include "platform/credential_store.h"
#include "screens/kurikulum/kurikulum_rapor_screen.h"
#include "services/guru_mapel_service.h"
#include "services/rapor_pdf_page.h"
#include "services/rapor_service.h"
#include "supabase/auth_client.h"
#include "supabase/supabase_client.h"
#include "toolkit/fonts.h"

#include <QApplication>
#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

const char* const kPassword = "bench-rahasia";
using bench_db::await;
using bench_db::exec;
using bench_db::scalar;

struct School {
    bench_db::BenchDatabase database;
    QTemporaryDir storage;
    std::unique_ptr<localbase::Server> server;
    std::unique_ptr<platform::MemoryCredentialStore> sessions;
    std::unique_ptr<supabase::SupabaseClient> client;
    RaporConfig config;
    QList<StudentModel> roster;
    QMap<QString, RaporExtra> extras;
    QList<RaporData> cards;

    School()
    {
        PGconn* db = database.db;
        const QString coordinator = scalar(db, QStringLiteral("SELECT gen_random_uuid()"));
        exec(db, QStringLiteral(R"SQL(
            SELECT private.auth_create_account('%1', 'kur@bench.id', crypt('%2', gen_salt('bf', 4)));
            INSERT INTO users (id, email, full_name, role) VALUES ('%1', 'kur@bench.id', 'Nur Hayati', 'kurikulum');
            INSERT INTO classes (name, grade) VALUES ('X.2', 10);
            INSERT INTO students (full_name, nis, gender, class_id)
              SELECT 'Siswa ' || n, 'N' || n, CASE WHEN n % 2 = 0 THEN 'L' ELSE 'P' END, c.id
                FROM classes c, generate_series(1, 40) n;
            INSERT INTO subjects (name, code) SELECT 'Mapel ' || n, 'M' || n FROM generate_series(1, 12) n;
            INSERT INTO grade_contracts (class_id, subject_id, semester, academic_year, weight_harian, weight_uts,
                                         weight_uas, weight_akhir)
              SELECT c.id, s.id, 1, '2024/2025', 40, 20, 30, 10 FROM classes c, subjects s WHERE s.code <> 'M12';
            INSERT INTO grades (student_id, subject_id, class_id, type, label, score, semester, academic_year, date)
              SELECT st.id, s.id, st.class_id, k.type, k.label, 60 + (length(st.nis) * 7 + length(s.name) * 3 + k.n) % 40,
                     1, '2024/2025', date '2024-09-02'
                FROM students st, subjects s,
                     (VALUES ('harian', 'H1', 1), ('harian', 'H2', 2), ('harian', 'H3', 3), ('harian', 'H4', 4),
                             ('uts', 'Uts', 5), ('uas', 'Uas', 6), ('akhir', 'Akhir', 7)) AS k(type, label, n);
            INSERT INTO attendance (student_id, class_id, date, status)
              SELECT st.id, st.class_id, d::date,
                     (ARRAY['hadir', 'hadir', 'hadir', 'hadir', 'sakit', 'izin', 'absen', 'cuti'])[1 + (extract(doy FROM d)::int + length(st.nis)) % 8]
                FROM students st, generate_series(date '2024-07-15', date '2024-12-14', interval '1 day') d
               WHERE extract(isodow FROM d) < 6;
            ANALYZE;
        )SQL")
                     .arg(coordinator, QLatin1String(kPassword)));
        server = database.startServer(storage.path());
        sessions = std::make_unique<platform::MemoryCredentialStore>();
        supabase::SupabaseClientOptions options;
        options.sessionStore = sessions.get();
        client = std::make_unique<supabase::SupabaseClient>(server->url().toString(), server->anonKey(), options);
        await(client->auth().ready());
        await(client->auth().signInWithPassword(QStringLiteral("kur@bench.id"), QString::fromLatin1(kPassword)));

        RaporService service(*client);
        RaporConfig draft;
        draft.classId = scalar(db, QStringLiteral("SELECT id FROM classes"));
        draft.academicYear = QStringLiteral("2024/2025");
        for (int i = 1; i <= 12; ++i)
            draft.subjects << RaporSubjectRow{
                QStringLiteral("g%1").arg(i),
                scalar(db, QStringLiteral("SELECT id FROM subjects WHERE code = 'M%1'").arg(i)),
                QStringLiteral("Mapel %1").arg(i)};
        const QStringList manual = {"Tahsin", "Tahfidz", "Imla'", "Insha'", "Khat", "Pramuka"};
        for (int i = 0; i < manual.size(); ++i)
            draft.subjects << RaporSubjectRow{QStringLiteral("m%1").arg(i), std::nullopt, manual.at(i)};
        config = await(service.saveConfig(draft, QString()));
        roster = await(service.getRoster(config.classId));
        for (int k = 0; k < roster.size(); ++k) {
            RaporExtra e = RaporExtra::empty(config.id, roster.at(k).id);
            for (int i = 0; i < manual.size(); ++i)
                e.extraScores.insert(QStringLiteral("m%1").arg(i), 70 + (k + i) % 25);
            e.catatan = QStringLiteral("Rajin belajar. Perlu meningkatkan hafalan.");
            e.sikap1 = e.sikap2 = e.sikap3 = QStringLiteral("ب");
            e.activities = {{{"name", "Tilawah"}, {"nilai", "أ"}}, {{"name", "Khat"}, {"nilai", "ب"}}};
            await(service.saveExtra(e));
        }
        extras = await(service.getExtrasMap(config.id));
        cards = await(service.buildRoster(extras, config, roster, QStringLiteral("Ani Rahmawati")));
    }
};

School* school = nullptr;

// A semester of 12 classes of 30 (grades 7 to 12, two classes each) beside the class above, each
// with its configuration of 8 graded and 4 manual lines, a contract per graded line, seven grades
// per student and line, the semester's school days of attendance and a full manual part.
struct Semester {
    static constexpr int kClasses = 12;
    QList<RaporConfig> configs; // as the coordinator's screen holds them: the term's, in its order

    explicit Semester(School& s)
    {
        PGconn* db = s.database.db;
        exec(db, QStringLiteral(R"SQL(
            INSERT INTO classes (name, grade)
              SELECT g || chr(64 + p), g FROM generate_series(7, 12) g, generate_series(1, 2) p;
            INSERT INTO students (full_name, nis, gender, class_id)
              SELECT 'Santri ' || c.name || ' ' || n, c.name || '-' || n, CASE WHEN n % 2 = 0 THEN 'L' ELSE 'P' END, c.id
                FROM classes c, generate_series(1, 30) n WHERE c.name <> 'X.2';
            INSERT INTO grade_contracts (class_id, subject_id, semester, academic_year, weight_harian, weight_uts,
                                         weight_uas, weight_akhir)
              SELECT c.id, s.id, 1, '2025/2026', 40, 20, 30, 10
                FROM classes c, subjects s WHERE c.name <> 'X.2' AND s.code IN ('M1','M2','M3','M4','M5','M6','M7','M8');
            INSERT INTO grades (student_id, subject_id, class_id, type, label, score, semester, academic_year, date)
              SELECT st.id, s.id, st.class_id, k.type, k.label, 55 + (length(st.full_name) * 7 + length(s.name) * 3 + k.n) % 45,
                     1, '2025/2026', date '2025-09-01'
                FROM students st JOIN classes c ON c.id = st.class_id AND c.name <> 'X.2', subjects s,
                     (VALUES ('harian', 'H1', 1), ('harian', 'H2', 2), ('harian', 'H3', 3), ('harian', 'H4', 4),
                             ('uts', 'Uts', 5), ('uas', 'Uas', 6), ('akhir', 'Akhir', 7)) AS k(type, label, n)
               WHERE s.code IN ('M1','M2','M3','M4','M5','M6','M7','M8');
            INSERT INTO attendance (student_id, class_id, date, status)
              SELECT st.id, st.class_id, d::date,
                     (ARRAY['hadir', 'hadir', 'hadir', 'hadir', 'hadir', 'sakit', 'izin', 'absen'])[1 + (extract(doy FROM d)::int + length(st.nis)) % 8]
                FROM students st JOIN classes c ON c.id = st.class_id AND c.name <> 'X.2',
                     generate_series(date '2025-07-14', date '2025-12-13', interval '1 day') d
               WHERE extract(isodow FROM d) < 6;
        )SQL"));
        RaporService service(*s.client);
        const QStringList manual = {"Tahsin", "Tahfidz", "Imla'", "Khat"};
        for (const ClassModel& c : await(service.getClasses())) {
            if (c.name == QStringLiteral("X.2"))
                continue;
            RaporConfig draft;
            draft.classId = c.id;
            draft.academicYear = QStringLiteral("2025/2026");
            for (int i = 1; i <= 8; ++i)
                draft.subjects << RaporSubjectRow{
                    QStringLiteral("g%1").arg(i),
                    scalar(db, QStringLiteral("SELECT id FROM subjects WHERE code = 'M%1'").arg(i)),
                    QStringLiteral("Mapel %1").arg(i)};
            for (int i = 0; i < manual.size(); ++i)
                draft.subjects << RaporSubjectRow{QStringLiteral("m%1").arg(i), std::nullopt, manual.at(i)};
            await(service.saveConfig(draft, QString()));
        }
        // Manual scores that differ by student (some equal, for the ties of the ranking).
        exec(db, QStringLiteral(R"SQL(
            INSERT INTO rapor_extras (rapor_config_id, student_id, extra_scores, sikap_1, sikap_2, sikap_3, catatan,
                                      sakit_manual, izin_manual, alpa_manual)
              SELECT rc.id, st.id,
                     jsonb_build_object('m0', 70 + length(st.nis) % 20, 'm1', 75 + (length(st.full_name) * 3) % 20,
                                        'm2', 80, 'm3', 65 + length(st.nis) % 30),
                     'ب', 'أ', 'ب', 'Rajin belajar.', 1, 0, 0
                FROM rapor_configs rc JOIN students st ON st.class_id = rc.class_id
               WHERE rc.academic_year = '2025/2026';
            ANALYZE;
        )SQL"));
        for (const RaporConfig& c : await(service.getConfigs()))
            if (c.academicYear == QStringLiteral("2025/2026") && c.semester == 1)
                configs << c;
        if (configs.size() != kClasses)
            throw std::runtime_error("the semester's configurations are not all there");
    }
};

Semester* semester = nullptr;

// The top three of the semester: every configuration's class assembled (`assemble`), the cards
// grouped by class, the classes by grade and name, and each class's first three in ranking order.
int topThreeOfTheSemester(const std::function<QList<RaporData>(const RaporConfig&)>& assemble)
{
    QHash<QString, QList<RaporData>> byClass;
    for (const RaporConfig& config : semester->configs)
        byClass[config.classId] << assemble(config);
    QList<RaporConfig> shown = semester->configs;
    std::stable_sort(shown.begin(), shown.end(), [](const RaporConfig& a, const RaporConfig& b) {
        const int ga = a.grade.value_or(0), gb = b.grade.value_or(0);
        return ga != gb ? ga < gb : a.className.value_or(QString()) < b.className.value_or(QString());
    });
    int listed = 0;
    for (const RaporConfig& config : shown)
        listed += int(KurikulumRaporScreen::ranked(byClass.value(config.classId)).mid(0, 3).size());
    return listed;
}

// Per class the roster and the manual parts, then card after card (as both report-card screens once did).
void BM_TopThreeOfASemesterCardByCard(benchmark::State& state)
{
    RaporService service(*school->client);
    const auto once = [&] {
        return topThreeOfTheSemester([&](const RaporConfig& config) {
                   const QList<StudentModel> roster = await(service.getRoster(config.classId));
                   const QMap<QString, RaporExtra> extras = await(service.getExtrasMap(config.id));
                   QList<RaporData> cards;
                   for (const StudentModel& s : roster)
                       cards << await(service.buildRapor(extras, config, extras.value(s.id), s, {}));
                   return cards;
               })
               == Semester::kClasses * 3;
    };
    bench_db::measured(state, *school->client, once);
}
BENCHMARK(BM_TopThreeOfASemesterCardByCard)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The same top three with each class read as a roster (each graded line's grades and contract once), as
// the coordinator's screen and the homeroom teacher's class outputs do it.
void BM_TopThreeOfASemesterAsRosters(benchmark::State& state)
{
    RaporService service(*school->client);
    const auto once = [&] {
        return topThreeOfTheSemester([&](const RaporConfig& config) {
                   const QList<StudentModel> roster = await(service.getRoster(config.classId));
                   const QMap<QString, RaporExtra> extras = await(service.getExtrasMap(config.id));
                   return await(service.buildRoster(extras, config, roster, {}));
               })
               == Semester::kClasses * 3;
    };
    bench_db::measured(state, *school->client, once);
}
BENCHMARK(BM_TopThreeOfASemesterAsRosters)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The reads a class's cards need, each once: the roster, the manual parts, each graded line's grades
// and contract, and every student's attendance.
void BM_BareReadsOfAClassOf40(benchmark::State& state)
{
    RaporService service(*school->client);
    GuruMapelService guruMapel(*school->client);
    const auto once = [&] {
        const auto roster = await(service.getRoster(school->config.classId));
        const auto extras = await(service.getExtrasMap(school->config.id));
        int rows = int(roster.size() + extras.size());
        for (const RaporSubjectRow& line : school->config.subjects)
            if (!line.isManual()) {
                rows += int(await(guruMapel.getAllGradesForSummary(school->config.academicYear, school->config.classId,
                                                                   1, *line.ref))
                                .size());
                await(guruMapel.getGradeContract(school->config.academicYear, school->config.classId, 1, *line.ref));
            }
        for (const StudentModel& s : roster)
            rows += await(service._loadAttendance(school->config, s)).sakit >= 0;
        return rows > 0;
    };
    bench_db::measured(state, *school->client, once);
}
BENCHMARK(BM_BareReadsOfAClassOf40)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Card after card as a lone assembly reads it: N × G grade reads, each contract once per card.
void BM_AssembleClassCardByCard(benchmark::State& state)
{
    RaporService service(*school->client);
    const auto once = [&] {
        int n = 0;
        for (const StudentModel& s : school->roster)
            n += int(await(service.buildRapor(school->extras, school->config, school->extras.value(s.id), s, {}))
                         .rows.size());
        return n == 40 * 18;
    };
    bench_db::measured(state, *school->client, once);
}
BENCHMARK(BM_AssembleClassCardByCard)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The same cards with each graded line's grades and contract read once for the class.
void BM_AssembleClassAsRoster(benchmark::State& state)
{
    RaporService service(*school->client);
    const auto once = [&] {
        return await(service.buildRoster(school->extras, school->config, school->roster, {})).size() == 40;
    };
    bench_db::measured(state, *school->client, once);
}
BENCHMARK(BM_AssembleClassAsRoster)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The class PDF of `range(0)` cards (the class repeated), with pages per second and KB per page.
void BM_CombinedPdf(benchmark::State& state)
{
    QList<RaporData> cards;
    while (cards.size() < state.range(0))
        cards << school->cards.at(int(cards.size() % school->cards.size()));
    qint64 bytes = 0;
    for (auto _ : state)
        bytes += await(RaporPdfRenderer::renderCombinedPdf(cards, std::nullopt)).size();
    state.counters["pages/s"] =
        benchmark::Counter(double(state.iterations() * cards.size()), benchmark::Counter::kIsRate);
    state.counters["KB/page"] = double(bytes) / 1024.0 / double(state.iterations() * cards.size());
}
BENCHMARK(BM_CombinedPdf)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    toolkit::ensureDocumentFonts();
    benchmark::Initialize(&argc, argv);
    try {
        School fixture;
        school = &fixture;
        Semester term(fixture);
        semester = &term;
        benchmark::RunSpecifiedBenchmarks();
        semester = nullptr;
        school = nullptr;
    } catch (const std::exception& e) {
        fprintf(stderr, "rapor_bench: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
