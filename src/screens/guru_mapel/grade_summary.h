#pragma once
// The grade book's recap figures, worked out from the stored scores of one class, subject,
// semester and year: the score columns in their order, every student's daily average, the
// weighted part of each score kind and the final score, and the class's averages and totals.
// The recap tab draws them and the spreadsheet export writes them; nothing here touches a widget.
#include "models/grade_model.h"
#include "models/student_model.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace grade_summary {

// The four score kinds in their fixed order, and the weights used when no contract is stored.
inline const QStringList kKinds{QStringLiteral("harian"), QStringLiteral("uts"), QStringLiteral("uas"),
                                QStringLiteral("akhir")};
QMap<QString, int> defaultWeights();

// Where a label stands among the score columns: a daily label "H<n>" (or "h<n>") at n (0 when
// the rest is not a number), Uts at 100, Uas at 200, Akhir at 300 (any case), anything else 500.
int labelIndex(const QString& label);
// `labels` in column order: by labelIndex, equal indexes by their text.
QStringList orderedLabels(QStringList labels);

// One student's line of the recap.
struct StudentLine {
    StudentModel student;
    // The student's scores by label (a later score of the same label replaces an earlier one).
    QHash<QString, double> scores;
    // The mean of the daily scores the student has; none without one.
    std::optional<double> dailyAverage;
    // The weighted parts harian, uts, uas, akhir; none for a student without any score.
    std::optional<std::array<double, 4>> parts;
    // The sum of the parts; none for a student without any score.
    std::optional<double> finalScore;
};

// A column's figures over the students' lines: the mean of the values that exist (none when
// none does) and their sum (0 when none does), with the count of values.
struct ColumnFigures {
    std::optional<double> mean;
    double sum = 0;
    int count = 0;
    void add(double value);
};

struct Summary {
    // The distinct labels of the scores, in column order.
    QStringList labels;
    // The labels whose kind is "harian", in column order.
    QStringList dailyLabels;
    // The first label of each other kind in column order, none when the scores have none.
    std::optional<QString> utsLabel;
    std::optional<QString> uasLabel;
    std::optional<QString> akhirLabel;
    // The weights harian, uts, uas, akhir in whole percent (a kind missing from the map counts 0).
    std::array<int, 4> weights{};
    // Every student's scores by label, of listed students and others alike.
    QHash<QString, QHash<QString, double>> scoresByStudent;
    // One line per student of the class, in the class list's order.
    QList<StudentLine> lines;

    // The lines ordered by full name (code-unit order, a missing name as "").
    QList<StudentLine> linesByName() const;
    // The figures of one label's scores, of the daily averages, of part `kind` (0 to 3) and of
    // the final scores, over the students' lines.
    ColumnFigures labelFigures(const QString& label) const;
    ColumnFigures dailyAverageFigures() const;
    ColumnFigures partFigures(int kind) const;
    ColumnFigures finalFigures() const;
};

// The recap of `grades` for the students of `students`. Scores of students outside the list make
// columns but no line. `weights` maps kinds to whole percents.
Summary summarize(const QList<GradeModel>& grades, const QList<StudentModel>& students,
                  const QMap<QString, int>& weights);

// The recap table as shown: its headers and its rows, each cell a text and how it is drawn.
enum class Tone {
    Plain,
    Faded,     // a missing score
    Low,       // a score or final score below 50 (judged unrounded), in red
    Strong,    // the labels and figures of the summary rows, in bold
    Highlight, // the final score's average and total, bold in the primary colour
};
struct DisplayCell {
    QString text;
    Tone tone = Tone::Plain;
    bool operator==(const DisplayCell&) const = default;
};
struct DisplayRow {
    // The student of a student's row; none for "RATA-RATA" and "TOTAL".
    std::optional<StudentModel> student;
    // One cell per header: "#", "Nama", the labels, "Rata² Harian", the four parts, "Nilai Akhir".
    QList<DisplayCell> cells;
};
// "#", "Nama", the labels, "Rata² Harian", each part's kind with its weight on a second line
// ("UTS\n×20%"), "Nilai Akhir".
QStringList tableHeaders(const Summary& summary);
// One row per student ordered by name, then "RATA-RATA" and "TOTAL".
QList<DisplayRow> tableRows(const Summary& summary);

// `value` with `decimals` decimals, a value exactly halfway rounded up (83.25 gives "83.3",
// 77.5 with no decimals "78").
QString formatFixed(double value, int decimals);
// The same, "-" for none.
QString formatFixed(const std::optional<double>& value, int decimals);

} // namespace grade_summary
