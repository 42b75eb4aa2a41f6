// The assembly of report cards against a local backend: graded lines weighted by the contract (or
// the defaults), exam averages, manual lines and class averages, the semester's absences with the
// typed counts replacing them one by one, the contract read once per line (counted requests), and
// a roster read once per line giving the same cards as lone assemblies.
#include "rapor/rapor_fixture.h"

#include "platform/clock.h"
#include "platform/services.h"

#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>

namespace ts = testing_support;
using namespace rapor_tests;

namespace {

// Sets just the two fields that _weightedFinal is tested on here; the rest of the model keeps its
// defaults.
GradeModel graded(const QString& type, double score)
{
    GradeModel g;
    g.type = type;
    g.score = score;
    return g;
}

StudentModel studentOf(const QString& id, const QString& name)
{
    StudentModel s;
    s.id = id;
    s.fullName = name;
    return s;
}

// A nullopt means either that no row has the key or that its row has no score. Comparing the
// result with a number therefore fails in both cases, so a missing line cannot pass for a scored
// one.
std::optional<double> rowScore(const RaporData& card, const QString& key)
{
    for (const RaporRow& row : card.rows)
        if (row.subject.key == key)
            return row.finalScore;
    return std::nullopt;
}

} // namespace

// Calls the two static steps directly, without a backend. The final score is the mean of each type
// times its weight over 100, then summed: harian 70 and 80 give 75 × 40 / 100 = 30, uts 90 gives
// 27, together 57.
TEST(RaporAssemblySteps, WeightedFinalAndSemesterRange)
{
    using G = QList<GradeModel>;
    struct Case {
        const char* what;
        // The weights stand in the order harian, uts, uas, akhir. They are not brought to a sum of
        // 100: two means of 50 under 100/100/0/0 give 50 + 50 = 100.
        int h, t, a, k;
        G grades;
        // A nullopt says that no grade is of a weighted type, which is not the same as 0: the
        // akhir grade of 95 under weight 0 counts as graded and gives 0.
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"uas only, default weights", 50, 20, 20, 10, {graded("uas", 80), graded("uas", 90)}, 17},
        {"40/30/30/0", 40, 30, 30, 0, {graded("harian", 70), graded("harian", 80), graded("uts", 90)}, 57},
        {"weights not normalised", 100, 100, 0, 0, {graded("harian", 50), graded("uts", 50)}, 100},
        {"another type only", 50, 20, 20, 10, {graded("praktik", 90)}, std::nullopt},
        {"no grades", 50, 20, 20, 10, {}, std::nullopt},
        {"akhir without weight", 0, 0, 0, 0, {graded("akhir", 95)}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaporService::_weightedFinal(c.h, c.t, c.a, c.k, c.grades), c.expected) << c.what;
    // A contract row without weight_akhir reads it as 0.
    const GradeContractModel contract = GradeContractModel::fromMap({{"class_id", "c"},
                                                                     {"subject_id", "s"},
                                                                     {"semester", 1},
                                                                     {"academic_year", "2024/2025"},
                                                                     {"weight_harian", 40},
                                                                     {"weight_uts", 30},
                                                                     {"weight_uas", 30}});
    EXPECT_EQ(contract.weightAkhir, 0);

    // Fixes the day because a year that does not parse falls back to the clock's calendar year.
    // "abc/2025" then starts in July 2027, and an empty year in semester 2 falls in 2027 + 1 =
    // 2028.
    platform::ScopedOverride<platform::ManualClock> clock(QDateTime(QDate(2027, 3, 1), QTime(8, 0)));
    struct Range {
        const char* year;
        int semester;
        QDate first, last;
    };
    // The year is read from the part before the slash, with spaces around it ignored. Semester 1
    // is July to December of that year, and another number, 3 included, gives January to June of
    // the next.
    const Range ranges[] = {
        {"2024/2025", 1, QDate(2024, 7, 1), QDate(2024, 12, 31)},
        {"2024/2025", 2, QDate(2025, 1, 1), QDate(2025, 6, 30)},
        {" 2023 / 2024 ", 1, QDate(2023, 7, 1), QDate(2023, 12, 31)},
        {"abc/2025", 1, QDate(2027, 7, 1), QDate(2027, 12, 31)},
        {"", 2, QDate(2028, 1, 1), QDate(2028, 6, 30)},
        {"2024/2025", 3, QDate(2025, 1, 1), QDate(2025, 6, 30)},
    };
    for (const Range& r : ranges)
        EXPECT_EQ(RaporService::semesterRange(QString::fromUtf8(r.year), r.semester), std::make_pair(r.first, r.last))
            << r.year << " " << r.semester;
}

// Ahmad's card is the one under test. Siti and Rina are there so that class averages differ from
// his own scores, and so that a line he has no grade in can still have an average.
TEST_F(RaporTest, ACardTakesGradeBookManualPartsAndTheSemestersAbsences)
{
    const QString ahmad = addStudent(QStringLiteral("Ahmad"), kelas10a);
    const QString siti = addStudent(QStringLiteral("Siti"), kelas10a, QStringLiteral("P"));
    const QString rina = addStudent(QStringLiteral("Rina"), kelas10a, QStringLiteral("P"));
    // Fikih without contract: Ahmad's uas 80 and 90; Siti's harian 100.
    grade(ahmad, fikih, QStringLiteral("uas"), QStringLiteral("Uas"), 80);
    grade(ahmad, fikih, QStringLiteral("uas"), QStringLiteral("Uas2"), 90);
    grade(siti, fikih, QStringLiteral("harian"), QStringLiteral("H1"), 100);
    // Matematika under 40/30/30/0 (a draft counts): Ahmad's harian 70, 80 and uts 90.
    sql(QStringLiteral("INSERT INTO grade_contracts (class_id, subject_id, semester, academic_year, weight_harian,"
                       " weight_uts, weight_uas, weight_akhir) VALUES ('%1', '%2', 1, '2024/2025', 40, 30, 30, 0)")
            .arg(kelas10a, matematika));
    grade(ahmad, matematika, QStringLiteral("harian"), QStringLiteral("H1"), 70);
    grade(ahmad, matematika, QStringLiteral("harian"), QStringLiteral("H2"), 80);
    grade(ahmad, matematika, QStringLiteral("uts"), QStringLiteral("Uts"), 90);
    // Biologi: only Siti has grades.
    grade(siti, biologi, QStringLiteral("uts"), QStringLiteral("Uts"), 50);

    // The semester is left at its default, and the expectations below need that to be 1: the
    // contract and the counted attendance belong to it. A line with a subject id is graded; an
    // empty or absent id makes it manual.
    RaporConfig draft;
    draft.classId = kelas10a;
    draft.academicYear = QStringLiteral("2024/2025");
    draft.subjects = {RaporSubjectRow{QStringLiteral("fik"), fikih, QStringLiteral("Fiqih")},
                      RaporSubjectRow{QStringLiteral("mtk"), matematika, QStringLiteral("Matematika")},
                      RaporSubjectRow{QStringLiteral("bio"), biologi, QStringLiteral("Biologi")},
                      RaporSubjectRow{QStringLiteral("tah"), QString(), QStringLiteral("Tahsin")},
                      RaporSubjectRow{QStringLiteral("imla"), std::nullopt, QStringLiteral("Imla'")}};
    RaporService coordinator = service(kNur);
    // The saved configuration is used from here on instead of the draft, since its id ties the
    // students' parts to it.
    const RaporConfig cfg = ts::waitFor(coordinator.saveConfig(draft, nur));
    const auto stored = [&](const QString& student, double tahsin) {
        RaporExtra e = RaporExtra::empty(cfg.id, student);
        e.extraScores.insert(QStringLiteral("tah"), tahsin);
        return ts::waitFor(coordinator.saveExtra(e));
    };
    // The count and the later 88 are set on this local copy after the save, so the database keeps
    // 70 and no typed count. The difference shows which source each card was built from.
    RaporExtra own = stored(ahmad, 70);
    own.sakitManual = 0;
    stored(siti, 80);
    stored(rina, 90);
    own.extraScores[QStringLiteral("tah")] = 88; // the editor's unsaved state

    // Ahmad's semester-1 attendance, rows of another class included; one row of semester 2.
    const std::pair<const char*, const char*> days[] = {
        {"2024-07-15", "sakit"}, {"2024-07-16", "pulang_sakit"}, {"2024-08-01", "izin"},  {"2024-08-02", "cuti"},
        {"2024-09-03", "absen"}, {"2024-09-04", "skor"},         {"2024-09-05", "hadir"}, {"2025-01-06", "absen"}};
    // The row of 1 August is put in 10B. It must still count, so the absences follow the student
    // and the semester's dates and not the class.
    for (const auto& [day, status] : days)
        sql(QStringLiteral(
                "INSERT INTO attendance (student_id, class_id, date, status) VALUES ('%1', '%2', '%3', '%4')")
                .arg(ahmad, QLatin1String(day) == QLatin1String("2024-08-01") ? kelas10b : kelas10a, QLatin1String(day),
                     QLatin1String(status)));

    const QMap<QString, RaporExtra> extras = ts::waitFor(coordinator.getExtrasMap(cfg.id));
    // Started after the parts have been read, so the counts below cover the assembly alone.
    RequestLog log(as(kNur));
    const RaporData card = ts::waitFor(
        coordinator.buildRapor(extras, cfg, own, studentOf(ahmad, QStringLiteral("Ahmad")), QStringLiteral("Ani")));
    ASSERT_EQ(card.rows.size(), 5);
    EXPECT_EQ(card.rows.at(0).uasAvg, 85);
    EXPECT_EQ(card.rows.at(0).finalScore, 17);
    // The contract was used: the default weights would give 75 × 50 / 100 + 90 × 20 / 100 = 55.5
    // instead of 57.
    EXPECT_EQ(card.rows.at(1).finalScore, 57);
    EXPECT_EQ(card.rows.at(1).uasAvg, std::nullopt);
    // Ahmad has no Biologi grade, so his score is absent and not 0, while the line's class average
    // below still exists.
    EXPECT_EQ(card.rows.at(2).finalScore, std::nullopt);
    EXPECT_EQ(card.rows.at(3).finalScore, 88);
    EXPECT_EQ(card.rows.at(3).uasAvg, std::nullopt);
    EXPECT_EQ(card.rows.at(4).finalScore, std::nullopt);
    // Class averages: Fikih (17 + 50) / 2, Biologi from Siti alone (50 × 20 / 100), Tahsin (80 + 90 + 88) / 3.
    EXPECT_DOUBLE_EQ(card.classAverages.value(QStringLiteral("fik")), 33.5);
    EXPECT_DOUBLE_EQ(card.classAverages.value(QStringLiteral("bio")), 10);
    // The part passed in replaces Ahmad's entry in the map. With his stored 70 the average would
    // be 80, and counting both would give 82.
    EXPECT_DOUBLE_EQ(card.classAverages.value(QStringLiteral("tah")), 86);
    EXPECT_FALSE(card.classAverages.contains(QStringLiteral("imla")));
    EXPECT_EQ(card.attendance.sakit, 0); // typed 0 replaces the two sick days
    EXPECT_EQ(card.attendance.izin, 2);  // izin in another class and cuti
    EXPECT_EQ(card.attendance.alpa, 1);  // skor and hadir not counted; January is semester 2
    // Lines without a score are left out of the total, so Biologi and Imla' add nothing.
    EXPECT_DOUBLE_EQ(*card.totalFinal(), 17 + 57 + 88);
    EXPECT_EQ(card.waliKelasName, QStringLiteral("Ani"));
    EXPECT_EQ(card.profile.has_value(), false);
    // Each graded line read its grades once and its contract at most once.
    EXPECT_EQ(log.count(QStringLiteral("/rest/v1/grades")), 3);
    // Fikih and Biologi have no contract, and finding that out costs a request too.
    EXPECT_EQ(log.count(QStringLiteral("/rest/v1/grade_contracts")), 3);
    EXPECT_EQ(log.count(QStringLiteral("/rest/v1/attendance")), 1);
    // Without typed counts the rows count.
    own.sakitManual.reset();
    const RaporAttendance automatic =
        ts::waitFor(coordinator._loadAttendance(cfg, studentOf(ahmad, QStringLiteral("Ahmad"))));
    // The sakit and the pulang_sakit rows both count as sick days.
    EXPECT_EQ(automatic.sakit, 2);

    // A roster reads each line once for all its students and gives the cards of lone assemblies.
    const QList<StudentModel> roster = {studentOf(ahmad, "Ahmad"), studentOf(siti, "Siti"), studentOf(rina, "Rina")};
    // Forgets the requests of the single card, so that the counts below belong to the roster.
    log.paths.clear();
    const QList<RaporData> cards = ts::waitFor(coordinator.buildRoster(extras, cfg, roster, QStringLiteral("Ani")));
    EXPECT_EQ(log.count(QStringLiteral("/rest/v1/grades")), 3);
    EXPECT_EQ(log.count(QStringLiteral("/rest/v1/grade_contracts")), 3);
    ASSERT_EQ(cards.size(), 3);
    for (int i = 0; i < roster.size(); ++i) {
        // Built after the request counts were checked, so these reads do not disturb them. Each
        // student's stored part is passed, which is what the roster takes from the map.
        const RaporData lone = ts::waitFor(
            coordinator.buildRapor(extras, cfg, extras.value(roster.at(i).id), roster.at(i), QStringLiteral("Ani")));
        ASSERT_EQ(cards.at(i).rows.size(), lone.rows.size());
        for (int r = 0; r < lone.rows.size(); ++r) {
            EXPECT_EQ(cards.at(i).rows.at(r).finalScore, lone.rows.at(r).finalScore) << i << "/" << r;
            EXPECT_EQ(cards.at(i).rows.at(r).uasAvg, lone.rows.at(r).uasAvg) << i << "/" << r;
        }
        EXPECT_EQ(cards.at(i).classAverages, lone.classAverages) << i;
        EXPECT_EQ(cards.at(i).attendance.sakit, lone.attendance.sakit) << i;
        EXPECT_EQ(cards.at(i).student.id, roster.at(i).id);
    }
    EXPECT_EQ(rowScore(cards.at(0), QStringLiteral("tah")), 70); // the stored part, not the unsaved one
}
