/*
 * Turns stored scores into the recap's figures and then into display text. summarize() goes over
 * the grades once to collect labels, kinds and scores, sorts the labels into columns, and works
 * out one line per listed student. The column figures are computed from those lines on request, so
 * they cover listed students only. tableHeaders() and tableRows() lay the result out as cells and
 * have to keep the same column order, because a cell belongs to its header by position alone.
 * Figures stay unrounded until formatFixed() makes the text.
 */
#include "screens/guru_mapel/grade_summary.h"

#include <algorithm>
#include <cmath>

namespace grade_summary {

// The four weights add up to 100, which keeps a final score on the same 0 to 100 scale as the
// scores.
QMap<QString, int> defaultWeights() { return {{kKinds[0], 50}, {kKinds[1], 20}, {kKinds[2], 20}, {kKinds[3], 10}}; }

int labelIndex(const QString& label)
{
    // This test comes first, so whatever begins with H is treated as a daily label: "H12" gives
    // 12, while "H" or "Harian" gives 0.
    if (label.startsWith(QLatin1Char('H')) || label.startsWith(QLatin1Char('h'))) {
        bool ok = false;
        const int number = label.mid(1).toInt(&ok);
        return ok ? number : 0;
    }
    const QString upper = label.toUpper();
    if (upper == QLatin1String("UTS"))
        return 100;
    if (upper == QLatin1String("UAS"))
        return 200;
    if (upper == QLatin1String("AKHIR"))
        return 300;
    return 500;
}

QStringList orderedLabels(QStringList labels)
{
    // Comparing numbers puts H2 before H10, which plain text order would reverse. The text decides
    // only between equal indexes, such as two unknown labels at 500.
    std::stable_sort(labels.begin(), labels.end(), [](const QString& a, const QString& b) {
        const int ia = labelIndex(a), ib = labelIndex(b);
        return ia != ib ? ia < ib : a < b;
    });
    return labels;
}

void ColumnFigures::add(double value)
{
    sum += value;
    // The count is raised before the division, so it is at least 1 there. The mean stays none
    // until a first value is added.
    ++count;
    mean = sum / count;
}

QList<StudentLine> Summary::linesByName() const
{
    // Sorts a copy; `lines` itself keeps the class list's order.
    QList<StudentLine> sorted = lines;
    std::stable_sort(sorted.begin(), sorted.end(), [](const StudentLine& a, const StudentLine& b) {
        return a.student.fullName < b.student.fullName;
    });
    return sorted;
}

ColumnFigures Summary::labelFigures(const QString& label) const
{
    // A student without this label is skipped, not counted as 0: scores of 80 and 60 among three
    // students give a mean of 70.
    ColumnFigures figures;
    for (const StudentLine& line : lines)
        if (const auto it = line.scores.constFind(label); it != line.scores.constEnd())
            figures.add(*it);
    return figures;
}

ColumnFigures Summary::dailyAverageFigures() const
{
    ColumnFigures figures;
    for (const StudentLine& line : lines)
        if (line.dailyAverage)
            figures.add(*line.dailyAverage);
    return figures;
}

ColumnFigures Summary::partFigures(int kind) const
{
    ColumnFigures figures;
    // `kind` indexes the array unchecked and must be 0 to 3. A student with some score but none of
    // this kind does count here, with a part of 0.
    for (const StudentLine& line : lines)
        if (line.parts)
            figures.add((*line.parts)[size_t(kind)]);
    return figures;
}

ColumnFigures Summary::finalFigures() const
{
    ColumnFigures figures;
    for (const StudentLine& line : lines)
        if (line.finalScore)
            figures.add(*line.finalScore);
    return figures;
}

Summary summarize(const QList<GradeModel>& grades, const QList<StudentModel>& students,
                  const QMap<QString, int>& weights)
{
    Summary summary;
    for (size_t k = 0; k < summary.weights.size(); ++k)
        summary.weights[k] = weights.value(kKinds[int(k)], 0);

    // Each label's kind is the type of the last score that carries it.
    QHash<QString, QString> kindOf;
    QStringList distinct;
    // A reference into the summary, so filling it below also fills scoresByStudent.
    QHash<QString, QHash<QString, double>>& scoresOf = summary.scoresByStudent;
    for (const GradeModel& grade : grades) {
        // The test has to come before the insert below, which makes the label known; otherwise no
        // label would ever reach `distinct`.
        if (!kindOf.contains(grade.label))
            distinct << grade.label;
        kindOf.insert(grade.label, grade.type);
        scoresOf[grade.studentId].insert(grade.label, grade.score);
    }
    summary.labels = orderedLabels(distinct);
    // The labels are already in column order, so the first match of a kind is its leftmost column.
    // A second label of kind uts, uas or akhir, or one of an unknown kind, still gets a column but
    // adds nothing to the final score.
    for (const QString& label : summary.labels) {
        const QString kind = kindOf.value(label);
        if (kind == kKinds[0])
            summary.dailyLabels << label;
        else if (kind == kKinds[1] && !summary.utsLabel)
            summary.utsLabel = label;
        else if (kind == kKinds[2] && !summary.uasLabel)
            summary.uasLabel = label;
        else if (kind == kKinds[3] && !summary.akhirLabel)
            summary.akhirLabel = label;
    }

    const auto& w = summary.weights;
    for (const StudentModel& student : students) {
        StudentLine line;
        line.student = student;
        line.scores = scoresOf.value(student.id);
        ColumnFigures daily;
        for (const QString& label : summary.dailyLabels)
            if (const auto it = line.scores.constFind(label); it != line.scores.constEnd())
                daily.add(*it);
        line.dailyAverage = daily.mean;
        // Without any score the parts and the final score stay none, which the table shows as "-"
        // and the class averages leave out.
        if (!line.scores.isEmpty()) {
            const auto scoreUnder = [&line](const std::optional<QString>& label) {
                return label ? line.scores.value(*label, 0.0) : 0.0;
            };
            // A kind without a score counts as 0. With weights 50, 20, 20, 10 and scores 80, 70,
            // 90, 100 the parts are 40, 14, 18 and 10, final 82; with the daily average of 80
            // alone the final is 40.
            const std::array<double, 4> parts{
                line.dailyAverage.value_or(0.0) * w[0] / 100.0,
                scoreUnder(summary.utsLabel) * w[1] / 100.0,
                scoreUnder(summary.uasLabel) * w[2] / 100.0,
                scoreUnder(summary.akhirLabel) * w[3] / 100.0,
            };
            line.parts = parts;
            line.finalScore = parts[0] + parts[1] + parts[2] + parts[3];
        }
        summary.lines << line;
    }
    return summary;
}

namespace {

const QStringList kPartTitles{QStringLiteral("Harian"), QStringLiteral("UTS"), QStringLiteral("UAS"),
                              QStringLiteral("Akhir")};

// A score or final score: red below 50, a faded "-" when missing. A label's score shows as stored,
// as its input field does, so that a student's scores and daily average read together; the final
// score with one decimal.
DisplayCell scoreCell(const std::optional<double>& value, std::optional<int> decimals)
{
    if (!value)
        return {QStringLiteral("-"), Tone::Faded};
    // The tone looks at the unrounded value: 49.96 reads "50.0" with one decimal and is still Low.
    return {decimals ? formatFixed(*value, *decimals) : GradeModel::scoreText(*value),
            *value < 50 ? Tone::Low : Tone::Plain};
}

} // namespace

QStringList tableHeaders(const Summary& summary)
{
    QStringList headers{QStringLiteral("#"), QStringLiteral("Nama")};
    // The order here is the order in which tableRows() appends its cells; change both together.
    headers << summary.labels << QStringLiteral("Rata² Harian");
    for (size_t kind = 0; kind < summary.weights.size(); ++kind)
        headers << kPartTitles[int(kind)] + QStringLiteral("\n×") + QString::number(summary.weights[kind])
                       + QStringLiteral("%");
    headers << QStringLiteral("Nilai Akhir");
    return headers;
}

QList<DisplayRow> tableRows(const Summary& summary)
{
    QList<DisplayRow> rows;
    const QList<StudentLine> lines = summary.linesByName();
    for (int i = 0; i < lines.size(); ++i) {
        const StudentLine& line = lines[i];
        // The row starts with its number and name. Numbers follow the name order, not the class
        // list's.
        DisplayRow row{line.student, {{QString::number(i + 1)}, {line.student.fullName}}};
        for (const QString& label : summary.labels) {
            const auto score = line.scores.constFind(label);
            row.cells << scoreCell(score == line.scores.constEnd() ? std::nullopt : std::optional<double>(*score),
                                   std::nullopt);
        }
        row.cells << DisplayCell{formatFixed(line.dailyAverage, 1)};
        for (size_t kind = 0; kind < 4; ++kind)
            row.cells << DisplayCell{line.parts ? formatFixed((*line.parts)[kind], 1) : QStringLiteral("-")};
        row.cells << scoreCell(line.finalScore, 1);
        rows << row;
    }

    // The class's averages and totals over the rows that have a value.
    DisplayRow means{std::nullopt, {{QString()}, {QStringLiteral("RATA-RATA"), Tone::Strong}}};
    DisplayRow totals{std::nullopt, {{QString()}, {QStringLiteral("TOTAL"), Tone::Strong}}};
    // Adds one column to both closing rows at once, which keeps them aligned. Without values the
    // average is "-" in either case, and `dashWhenNone` decides whether the total reads "-" or
    // "0".
    const auto add = [&](const ColumnFigures& figures, bool dashWhenNone, Tone tone) {
        means.cells << DisplayCell{formatFixed(figures.mean, 1), tone};
        totals.cells << DisplayCell{dashWhenNone && !figures.count ? QStringLiteral("-") : formatFixed(figures.sum, 0),
                                    tone};
    };
    // Same column order as the student rows above: labels, daily average, four parts, final score.
    for (const QString& label : summary.labels)
        add(summary.labelFigures(label), false, Tone::Strong);
    add(summary.dailyAverageFigures(), true, Tone::Strong);
    for (int kind = 0; kind < 4; ++kind)
        add(summary.partFigures(kind), false, Tone::Strong);
    add(summary.finalFigures(), true, Tone::Highlight);
    rows << means << totals;
    return rows;
}

QString formatFixed(double value, int decimals)
{
    // Shifts the wanted decimals in front of the point, so floor() can round there: 66.666 with
    // one decimal becomes 666.66, then 667, then 66.7. The allowance below is therefore measured
    // in units of the last shown decimal.
    const double scale = std::pow(10.0, decimals);
    // The small allowance keeps a value that is halfway in decimal (14.05, stored a hair below)
    // rounding up, as the figures on paper do.
    const double rounded = std::floor(value * scale + 0.5 + 1e-7) / scale;
    return QString::number(rounded, 'f', decimals);
}

QString formatFixed(const std::optional<double>& value, int decimals)
{
    return value ? formatFixed(*value, decimals) : QStringLiteral("-");
}

} // namespace grade_summary
