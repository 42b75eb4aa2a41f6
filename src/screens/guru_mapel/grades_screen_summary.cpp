// The grade book's recap tab: the weight editor above every student's scores, daily average,
// weighted parts and final score with the class's averages and totals, and the recap's export.
#include "screens/guru_mapel/grades_screen.h"

#include "config/theme.h"
#include "screens/guru_mapel/grade_summary.h"
#include "services/excel_service.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/report_table.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <exception>

namespace {

// Colour for the Faded tone in cellOf. kEmptyIcon has the same value but a separate name, so
// either can change without the other.
const QColor kFaded = material::kGrey400;
const QColor kEmptyIcon = material::kGrey400;

using Cell = ReportTable::Cell;

// A student's name with the NISN (or the NIS) under it in small faded type.
QWidget* nameCell(const StudentModel& student)
{
    // Built without a parent, so the caller must pass it on to an owner. buildGradeTable does this
    // by wrapping it in a table Cell.
    auto* cell = new QWidget;
    cell->setObjectName(QStringLiteral("nameCell"));
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(6, 3, 6, 3);
    column->setSpacing(0);
    auto* name = new QLabel(student.fullName);
    name->setObjectName(QStringLiteral("studentName"));
    column->addWidget(name);
    auto* identifier =
        styledLabel(student.identifier(), toolkit::TextStyle::LabelSmall, QStringLiteral("studentIdentifier"));
    toolkit::setSecondaryText(identifier);
    column->addWidget(identifier);
    return cell;
}

// A recap cell drawn as its tone says.
Cell cellOf(const grade_summary::DisplayCell& cell)
{
    // There is no default branch, so a compiler that warns about unhandled enum values can point
    // here when a tone is added. Plain leaves the switch and gets the unstyled cell at the end.
    switch (cell.tone) {
    case grade_summary::Tone::Faded:
        return Cell::styled(cell.text, false, kFaded);
    case grade_summary::Tone::Low:
        return Cell::styled(cell.text, false, material::kRed700);
    case grade_summary::Tone::Strong:
        return Cell::styled(cell.text, true);
    case grade_summary::Tone::Highlight:
        return Cell::styled(cell.text, true, AppTheme::primary());
    case grade_summary::Tone::Plain:
        break;
    }
    return Cell(cell.text);
}

} // namespace

// ---- building ------------------------------------------------------------------------------------

QWidget* GuruMapelGradesScreen::buildSummaryTab()
{
    // Sets m_summaryCounts, m_tableHolder and m_summaryPage, which the render methods use without
    // a null check, so the tab has to be built before renderSummaryTab or renderSummaryState runs.
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("summaryTab"));
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(4);
    column->addWidget(buildWeightEditor());

    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("summaryEmpty"));
    {
        auto* box = new QVBoxLayout(empty);
        box->addStretch(1);
        box->addWidget(new IconView(toolkit::Icon("table_chart"), 64, kEmptyIcon), 0, Qt::AlignHCenter);
        auto* text = new QLabel(QStringLiteral("Belum ada nilai"));
        text->setObjectName(QStringLiteral("summaryEmptyText"));
        text->setAlignment(Qt::AlignCenter);
        toolkit::setSecondaryText(text);
        box->addWidget(text);
        auto* load =
            new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("refresh"), QStringLiteral("Muat"));
        load->setObjectName(QStringLiteral("summaryLoadButton"));
        // m_summaryLoads is looked up at the click and not while building, so it may be created
        // after this tab but must exist once the button can be pressed.
        connect(load, &QPushButton::clicked, this, [this] { m_summaryLoads->reload(); });
        box->addWidget(load, 0, Qt::AlignHCenter);
        box->addStretch(1);
    }
    auto* filled = new QWidget;
    filled->setObjectName(QStringLiteral("summaryFilled"));
    {
        auto* box = new QVBoxLayout(filled);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        auto* line = new QHBoxLayout;
        line->setContentsMargins(16, 0, 8, 0);
        line->setSpacing(6);
        line->addWidget(new IconView(toolkit::Icon("table_chart"), 16, AppTheme::secondaryText()));
        m_summaryCounts = styledLabel(QString(), toolkit::TextStyle::BodySmall, QStringLiteral("summaryCounts"));
        toolkit::setSecondaryText(m_summaryCounts);
        line->addWidget(m_summaryCounts, 1);
        auto* reload = new toolkit::IconButton(toolkit::Icon("refresh"), QStringLiteral("Muat ulang"));
        reload->setObjectName(QStringLiteral("summaryReloadButton"));
        connect(reload, &QAbstractButton::clicked, this, [this] { m_summaryLoads->reload(); });
        line->addWidget(reload);
        box->addLayout(line);
        // Left empty here. renderSummaryTab puts the table in and replaces it later, while the
        // line of counts above it stays the same widget.
        m_tableHolder = new QVBoxLayout;
        m_tableHolder->setContentsMargins(0, 0, 0, 0);
        box->addLayout(m_tableHolder, 1);
    }
    m_summaryPage = new PageStates(filled, empty);
    m_summaryPage->setObjectName(QStringLiteral("summaryStates"));
    column->addWidget(m_summaryPage, 1);
    return tab;
}

void GuruMapelGradesScreen::renderSummaryTab()
{
    // Comes before the check for scores because the editor sits above both page states and must
    // show current weights even when there is nothing to tabulate.
    renderWeightEditor();
    if (m_summaryGrades.isEmpty())
        return;
    // With no scores the method has already returned, leaving the old counts and table as they
    // were. Which page is visible is decided separately in renderSummaryState.
    const grade_summary::Summary summary = grade_summary::summarize(m_summaryGrades, m_students, m_weights);
    // The first number is the size of the class, not the number of students with scores. A class
    // of 30 with 5 score labels reads "30 siswa • 5 kolom nilai".
    m_summaryCounts->setText(QString::number(m_students.size()) + QStringLiteral(" siswa • ")
                             + QString::number(summary.labels.size()) + QStringLiteral(" kolom nilai"));
    // The table follows the scores, the class and the weights on screen; it is drawn again only
    // when one of them changed.
    QStringList signature{QString::number(m_summaryVersion)};
    // Version 3, students a and b and weights 40 and 60 give the list 3, a, b, 40, 60. The order
    // of students counts too, so a resorted class is redrawn. Scores are not compared themselves:
    // code that replaces m_summaryGrades must also change m_summaryVersion, or the old table
    // stays.
    for (const StudentModel& student : m_students)
        signature << student.id;
    for (int weight : summary.weights)
        signature << QString::number(weight);
    if (m_gradeTable && signature == m_tableSignature)
        return;
    m_tableSignature = signature;
    // Deleting a widget also takes it out of its layout, so the holder never has two tables at
    // once. On the first draw the pointer is null and the delete does nothing.
    delete m_gradeTable;
    m_gradeTable = buildGradeTable();
    m_tableHolder->addWidget(m_gradeTable);
}

void GuruMapelGradesScreen::renderSummaryState() { m_summaryPage->showContentOr(!m_summaryGrades.isEmpty()); }

// Headers and rows come from one summary, which keeps their columns in step. It is computed from
// the same members as in renderSummaryTab, with no change to them in between.
QWidget* GuruMapelGradesScreen::buildGradeTable()
{
    const grade_summary::Summary summary = grade_summary::summarize(m_summaryGrades, m_students, m_weights);
    const QStringList headers = grade_summary::tableHeaders(summary);
    QList<ReportTable::Row> rows;
    for (const grade_summary::DisplayRow& shown : grade_summary::tableRows(summary)) {
        ReportTable::Row row;
        for (int column = 0; column < shown.cells.size(); ++column) {
            // Column 1 of a student's row becomes a widget with name and identifier, and the text
            // prepared for that cell is not used. Rows without a student, such as averages, keep
            // their text in this column.
            if (column == 1 && shown.student) {
                row << Cell(nameCell(*shown.student));
                continue;
            }
            row << cellOf(shown.cells[column]);
        }
        rows << row;
    }
    // Column 1 gets no entry and so keeps the table's own alignment for names. With 6 headers,
    // columns 0, 2, 3, 4 and 5 are centred.
    QHash<int, Qt::Alignment> alignments{{0, Qt::AlignHCenter}};
    for (int column = 2; column < headers.size(); ++column)
        alignments.insert(column, Qt::AlignHCenter);
    auto* table = new ReportTable(headers, rows, {}, 12, alignments);
    table->setObjectName(QStringLiteral("gradeTable"));
    return table;
}

// ---- export --------------------------------------------------------------------------------------

QCoro::Task<> GuruMapelGradesScreen::exportExcel()
{
    // Nothing to export before the recap was loaded (or when it holds no scores).
    if (!m_selectedAssignment || m_summaryGrades.isEmpty())
        co_return;
    // The screen can be closed while the export is suspended. This pointer then turns null, which
    // a captured this would not.
    QPointer<GuruMapelGradesScreen> self(this);
    // Held by value in the coroutine, so later edits to scores or weights don't reach an export
    // that has begun, and the lambda below can refer to it across its awaits.
    const grade_summary::Summary summary = grade_summary::summarize(m_summaryGrades, m_students, m_weights);

    // Every student of the class in the class list's order; a student without a daily score has a
    // daily average of 0, one without any score a final score of 0.
    QMap<QString, double> dailyAverages;
    QMap<QString, double> finalScores;
    // The two maps sort by student id, so this list is what carries the class order. Its id field
    // matches the keys of the maps.
    QList<QJsonObject> students;
    for (const grade_summary::StudentLine& line : summary.lines) {
        dailyAverages.insert(line.student.id, line.dailyAverage.value_or(0.0));
        finalScores.insert(line.student.id, line.finalScore.value_or(0.0));
        students << QJsonObject{{QStringLiteral("id"), line.student.id},
                                {QStringLiteral("nisn"), line.student.nisn.value_or(QString())},
                                {QStringLiteral("full_name"), line.student.fullName}};
    }
    // Copies the scores into nested sorted maps. An inner map is created by its first score, so a
    // student without scores has no entry here, although both averages above hold a 0 for them.
    QMap<QString, QMap<QString, double>> scores;
    for (auto it = summary.scoresByStudent.constBegin(); it != summary.scoresByStudent.constEnd(); ++it)
        for (auto score = it->constBegin(); score != it->constEnd(); ++score)
            scores[it.key()].insert(score.key(), score.value());
    // Both names are copied before the first await, so choosing another assignment during the
    // export can't mix its names with these scores.
    const QString className = m_selectedAssignment->className;
    const QString subjectName = m_selectedAssignment->subjectName;
    QString path;
    // path is still empty when the success message is set up, so that callback holds a reference
    // and reads the value the body assigns. The variable stays alive because this coroutine waits
    // for the flow to end.
    co_await writeFlow(
        this,
        {.failurePrefix = QStringLiteral("Gagal export: "),
         .then = [this, &path] { SnackBarHelper::success(this, QStringLiteral("File Excel tersimpan: ") + path); }},
        [&]() -> QCoro::Task<> {
            // Lives in the body's coroutine frame and so outlasts both awaits that use it.
            ExcelService excel;
            path = co_await excel.exportGradesToExcel(academicYear(), className, finalScores, dailyAverages,
                                                      summary.labels, m_semesterCtl->text(), scores, students,
                                                      subjectName);
            // If the screen was closed meanwhile, the exported file is kept but not opened.
            if (self)
                co_await excel.openFile(path);
        });
}
