// The grade book's recap figures as tables of cases: column order, rounding, the daily average
// over the labels a student has, the weighted parts and final score, and the class's summary rows.
#include "screens/guru_mapel/grade_summary.h"

#include <gtest/gtest.h>

using namespace grade_summary;

namespace {

GradeModel score(const QString& student, const QString& type, const QString& label, double value)
{
    GradeModel grade;
    grade.studentId = student;
    grade.type = type;
    grade.label = label;
    grade.score = value;
    return grade;
}

StudentModel student(const QString& id, const QString& name, const QString& nis = QStringLiteral("100"))
{
    StudentModel model;
    model.id = id;
    model.fullName = name;
    model.nis = nis;
    return model;
}

QStringList texts(const DisplayRow& row)
{
    QStringList out;
    for (const DisplayCell& cell : row.cells)
        out << cell.text;
    return out;
}

const QMap<QString, int> kDefault = defaultWeights();

} // namespace

TEST(GradeSummaryTest, LabelsOrderByNumberThenKind)
{
    const struct {
        QStringList labels;
        QStringList ordered;
    } cases[] = {
        {{"H1", "H10", "H2", "Uts", "Uas", "Akhir", "Remedial"},
         {"H1", "H2", "H10", "Uts", "Uas", "Akhir", "Remedial"}},
        {{"Akhir", "H10", "Uas", "H2", "Uts"}, {"H2", "H10", "Uts", "Uas", "Akhir"}},
        // "H" followed by letters stands at 0, before H1; the kinds' labels in any case.
        {{"H1", "Hx", "UTS", "uas", "AKHIR"}, {"Hx", "H1", "UTS", "uas", "AKHIR"}},
        // An equal index orders by text.
        {{"Remedial", "Catatan", "h3", "H3"}, {"H3", "h3", "Catatan", "Remedial"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orderedLabels(c.labels), c.ordered) << c.labels.join(',').toStdString();
    EXPECT_EQ(labelIndex("H7"), 7);
    EXPECT_EQ(labelIndex("Uts"), 100);
    EXPECT_EQ(labelIndex("Uas"), 200);
    EXPECT_EQ(labelIndex("akhir"), 300);
    EXPECT_EQ(labelIndex("Hx"), 0);
    EXPECT_EQ(labelIndex("Remedial"), 500);
}

TEST(GradeSummaryTest, RoundsHalfUp)
{
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {83.25, 1, "83.3"}, {77.5, 0, "78"},   {49.96, 1, "50.0"}, {87.5, 0, "88"}, {85.4, 0, "85"},
        {14.05, 1, "14.1"}, {68.5, 1, "68.5"}, {0, 1, "0.0"},      {100, 0, "100"}, {42.44, 1, "42.4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatFixed(c.value, c.decimals), c.text) << c.value;
    EXPECT_EQ(formatFixed(std::optional<double>(), 1), "-");
}

// One class: Ani with H1 80, H3 90 (no H2), Uts 70, Uas 60 and no Akhir; Budi with a Uas score
// only; Citra without any score; Dedi, who has the class's only H2 score; a student outside the
// class with an Akhir score that makes a column but no row.
TEST(GradeSummaryTest, StudentFiguresAndSummaryRows)
{
    const QList<GradeModel> grades{
        score("ani", "harian", "H1", 80),    score("ani", "harian", "H3", 90), score("ani", "uts", "Uts", 70),
        score("ani", "uas", "Uas", 60),      score("budi", "uas", "Uas", 75),  score("dedi", "harian", "H2", 40),
        score("gone", "akhir", "Akhir", 95),
    };
    const QList<StudentModel> students{student("dedi", "Dedi"), student("citra", "Citra"), student("ani", "Ani"),
                                       student("budi", "Budi")};
    const Summary summary = summarize(grades, students, kDefault);
    EXPECT_EQ(summary.labels, QStringList({"H1", "H2", "H3", "Uts", "Uas", "Akhir"}));
    EXPECT_EQ(summary.dailyLabels, QStringList({"H1", "H2", "H3"}));
    EXPECT_EQ(tableHeaders(summary),
              QStringList({"#", "Nama", "H1", "H2", "H3", "Uts", "Uas", "Akhir", "Rata² Harian", "Harian\n×50%",
                           "UTS\n×20%", "UAS\n×20%", "Akhir\n×10%", "Nilai Akhir"}));

    const QList<DisplayRow> rows = tableRows(summary);
    ASSERT_EQ(rows.size(), 6);
    const struct {
        QStringList cells;
    } expected[] = {
        {{"1", "Ani", "80", "-", "90", "70", "60", "-", "85.0", "42.5", "14.0", "12.0", "0.0", "68.5"}},
        // A Uas score only: no daily average, a Harian part of 0.0, the final score is the Uas part.
        {{"2", "Budi", "-", "-", "-", "-", "75", "-", "-", "0.0", "0.0", "15.0", "0.0", "15.0"}},
        // No score at all: every cell after the name is "-".
        {{"3", "Citra", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-"}},
        {{"4", "Dedi", "-", "40", "-", "-", "-", "-", "40.0", "20.0", "0.0", "0.0", "0.0", "20.0"}},
        // Means over the rows that have a value; Citra and the outside student count in none.
        {{"", "RATA-RATA", "80.0", "40.0", "90.0", "70.0", "67.5", "-", "62.5", "20.8", "4.7", "9.0", "0.0", "34.5"}},
        {{"", "TOTAL", "80", "40", "90", "70", "135", "0", "125", "63", "14", "27", "0", "104"}},
    };
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(texts(rows[i]), expected[i].cells) << "row " << i;

    // Below 50 in red, missing faded; the summary rows bold, the final score's in the highlight.
    EXPECT_EQ(rows[3].cells[3].tone, Tone::Low);    // Dedi's H2 40
    EXPECT_EQ(rows[3].cells[13].tone, Tone::Low);   // Dedi's final 20.0
    EXPECT_EQ(rows[0].cells[3].tone, Tone::Faded);  // Ani has no H2
    EXPECT_EQ(rows[0].cells[13].tone, Tone::Plain); // 68.5
    EXPECT_EQ(rows[4].cells[13].tone, Tone::Highlight);
    EXPECT_EQ(rows[5].cells[2].tone, Tone::Strong);
    EXPECT_FALSE(rows[4].student.has_value());

    // The export's figures come from the same lines, in the class list's order.
    ASSERT_EQ(summary.lines.size(), 4);
    EXPECT_EQ(summary.lines[1].student.id, "citra");
    EXPECT_FALSE(summary.lines[1].finalScore.has_value());
    EXPECT_FALSE(summary.lines[1].dailyAverage.has_value());
    EXPECT_DOUBLE_EQ(summary.scoresByStudent.value("gone").value("Akhir"), 95);
}

// A student's scores show as they are stored, as the input field shows them, so that they add up
// to the daily average beside them: H1 80.5 and H2 58.5 read "80.5", "58.5" and "69.5", never
// "81", "59" over 69.5. The class's figures keep their decimals.
TEST(GradeSummaryTest, ScoresShowAsStoredAndAddUpToTheAverage)
{
    const QList<GradeModel> grades{score("ani", "harian", "H1", 80.5), score("ani", "harian", "H2", 58.5),
                                   score("budi", "harian", "H1", 81), score("budi", "harian", "H2", 87.25)};
    const Summary summary = summarize(grades, {student("ani", "Ani"), student("budi", "Budi")}, kDefault);
    const QList<DisplayRow> rows = tableRows(summary);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(texts(rows[0]).mid(2, 3), QStringList({"80.5", "58.5", "69.5"}));
    EXPECT_EQ(texts(rows[1]).mid(2, 3), QStringList({"81", "87.25", "84.1"}));
    EXPECT_EQ(texts(rows[2]).mid(2, 3), QStringList({"80.8", "72.9", "76.8"})) << "RATA-RATA";
    EXPECT_EQ(rows[0].cells[2].tone, Tone::Plain);
    const std::pair<double, const char*> stored[] = {{80.5, "80.5"}, {81, "81"}, {0, "0"}, {99.75, "99.75"}};
    for (const auto& [value, shown] : stored)
        EXPECT_EQ(GradeModel::scoreText(value), shown) << value;
}

TEST(GradeSummaryTest, FinalScoreFollowsTheWeights)
{
    const QList<GradeModel> grades{score("a", "harian", "H1", 80), score("a", "harian", "H2", 85.5),
                                   score("a", "uts", "Uts", 70), score("a", "uas", "Uas", 60),
                                   score("a", "akhir", "Akhir", 90)};
    const QList<StudentModel> students{student("a", "Ani")};
    const struct {
        QMap<QString, int> weights;
        double finalScore;
        const char* shown;
        Tone tone;
        const char* utsHeader;
    } cases[] = {
        {kDefault, 82.75 * 0.5 + 14 + 12 + 9, "76.4", Tone::Plain, "UTS\n×20%"},
        // Weights as typed, before any save: a total of 110, and a kind missing from the map is 0.
        {{{"harian", 50}, {"uts", 30}, {"uas", 20}, {"akhir", 10}},
         41.375 + 21 + 12 + 9,
         "83.4",
         Tone::Plain,
         "UTS\n×30%"},
        {{{"harian", 0}, {"uts", 100}}, 70, "70.0", Tone::Plain, "UTS\n×100%"},
        {{}, 0, "0.0", Tone::Low, "UTS\n×0%"},
    };
    for (const auto& c : cases) {
        const Summary summary = summarize(grades, students, c.weights);
        ASSERT_TRUE(summary.lines[0].finalScore.has_value());
        EXPECT_NEAR(*summary.lines[0].finalScore, c.finalScore, 1e-9);
        const DisplayRow row = tableRows(summary).first();
        EXPECT_EQ(row.cells.last().text, c.shown);
        EXPECT_EQ(row.cells.last().tone, c.tone);
        EXPECT_EQ(tableHeaders(summary)[9], c.utsHeader);
    }

    // 49.96 is below 50: shown "50.0", in red.
    const Summary low = summarize({score("a", "harian", "H1", 49.96)}, students, {{"harian", 100}});
    const DisplayCell finalCell = tableRows(low).first().cells.last();
    EXPECT_EQ(finalCell.text, "50.0");
    EXPECT_EQ(finalCell.tone, Tone::Low);

    // A label's kind is the type of its last score; a later score of a label replaces an earlier one.
    const Summary retyped = summarize({score("a", "harian", "X", 40), score("a", "uts", "X", 90)}, students, kDefault);
    EXPECT_TRUE(retyped.dailyLabels.isEmpty());
    EXPECT_EQ(retyped.utsLabel, QString("X"));
    EXPECT_DOUBLE_EQ(*retyped.lines[0].finalScore, 18);
}
