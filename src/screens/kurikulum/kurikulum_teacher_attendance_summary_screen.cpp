/*
 * Draws one month of staff attendance as a zoomable table of status counts, with a footer of month
 * totals and an attendance percentage, and prints the month as a PDF. render() shows either the
 * loading view or a page built anew from the rows _buildRows() derives from the records and
 * teachers held by the base class. _printPdf() rereads the month and then uses the same
 * _buildRows(), so table and report share one source. Header, body and footer walk one column
 * list, which keeps them in step.
 */
#include "screens/kurikulum/kurikulum_teacher_attendance_summary_screen.h"

#include "config/roles.h"
#include "config/theme.h"
#include "helpers/failure_text.h"
#include "helpers/format_helpers.h"
#include "models/teacher_status_table.h"
#include "screens/kurikulum/teacher_month_report.h"
#include "screens/shared/teacher_attendance/teacher_day_sheet.h"
#include "services/pdf_report_service.h"
#include "widgets/icon_view.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/zoomable_scroll_view.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The hairline round every cell: the theme's outline variant.
QString summaryBorder()
{
    return QStringLiteral("border: 0.5px solid %1;").arg(AppTheme::scheme().outlineVariant.name());
}

// The summary's columns after "No" and "Nama Guru": a status's count, then the row's total.
const char* const kSummaryColumns[] = {"absen", "sakit", "izin", "hadir_tidak_lengkap", "cuti", nullptr};

struct SummaryColumn {
    QString header;
    QColor color; // none: the theme's primary
    // Null marks the total column, whose number is computed and not looked up.
    const char* key;
};

// Maps an entry of kSummaryColumns to what is drawn for it. The null at the end of that list is no
// end marker: the range loops visit it too, and it becomes "Total", with an invalid colour that
// callers replace with the primary.
SummaryColumn summaryColumn(const char* key)
{
    if (!key)
        return {QStringLiteral("Total"), QColor(), nullptr};
    const TeacherStatusLook& s = teacherStatus(QString::fromLatin1(key));
    return {s.label, s.color, key};
}

// A row's total: absent, sick, excused and partly present; leave is not part of it.
int summaryRowTotal(const teacher_grid::TeacherRow& r)
{
    // With 2 absent, 1 sick, 0 excused, 1 partly present and 3 on leave the row shows 2 + 1 + 0 +
    // 1 = 4.
    return r.count(QStringLiteral("absen")) + r.count(QStringLiteral("sakit")) + r.count(QStringLiteral("izin"))
           + r.count(QStringLiteral("hadir_tidak_lengkap"));
}

// Makes one cell, 42 high, with the width the caller gives. A column lines up only while its
// header and body pass the same width: 36 for the number, 200 for the name and 48 for each of the
// six counts.
QLabel* summaryCell(const QString& text, int width, const QColor& color = QColor(), bool bold = false)
{
    QLabel* l = color.isValid() ? styledLabel(text, toolkit::TextStyle::BodySmall, QString(), color)
                                : styledLabel(text, toolkit::TextStyle::BodySmall);
    l->setFixedSize(width, 42);
    l->setAlignment(Qt::AlignCenter);
    // setStyleSheet() replaces the whole sheet, so the label's own style is read back and
    // extended.
    l->setStyleSheet(l->styleSheet() + summaryBorder() + (bold ? QStringLiteral("font-weight: bold;") : QString()));
    return l;
}

} // namespace

KurikulumTeacherAttendanceSummaryScreen::KurikulumTeacherAttendanceSummaryScreen(QWidget* parent)
    : TeacherMonthScreen(parent)
{
    setObjectName(QStringLiteral("kurikulumTeacherAttendanceSummaryScreen"));
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Rekap Absensi Guru"),
                                                                   .refreshName = QStringLiteral("refreshAction")});
    m_states = m_frame->setStackedBody();
    m_refresh = m_frame->refreshAction();
    // Calendar, then refresh.
    addMonthAction(m_refresh);
    addPrintButton();
    startMonthLoads(m_states);
    // Drawn last, because buildPage() dereferences m_print and the page goes into the stacked body
    // set up above.
    render();
}

KurikulumTeacherAttendanceSummaryScreen::~KurikulumTeacherAttendanceSummaryScreen() = default;

QList<teacher_grid::TeacherRow> KurikulumTeacherAttendanceSummaryScreen::_buildRows() const
{
    // No rows while a load runs, so neither page nor report is built from records that are being
    // replaced.
    return isLoading() ? QList<teacher_grid::TeacherRow>{} : teacher_grid::buildRows(m_records, m_teachers, false);
}

// Present days and "libur" go into the report although the table has no column for them, and
// "hadir_tidak_lengkap" travels under the short key "ht". The keys are shared with the report
// generator, so change them on both sides.
QList<QVariantMap> KurikulumTeacherAttendanceSummaryScreen::_buildPdfData(const QList<teacher_grid::TeacherRow>& rows)
{
    QList<QVariantMap> data;
    for (const teacher_grid::TeacherRow& r : rows)
        data << QVariantMap{{QStringLiteral("name"), r.fullName},
                            {QStringLiteral("hadir"), r.count(QStringLiteral("hadir"))},
                            {QStringLiteral("ht"), r.count(QStringLiteral("hadir_tidak_lengkap"))},
                            {QStringLiteral("libur"), r.count(QStringLiteral("libur"))},
                            {QStringLiteral("absen"), r.count(QStringLiteral("absen"))},
                            {QStringLiteral("sakit"), r.count(QStringLiteral("sakit"))},
                            {QStringLiteral("izin"), r.count(QStringLiteral("izin"))},
                            {QStringLiteral("cuti"), r.count(QStringLiteral("cuti"))}};
    return data;
}

QCoro::Task<> KurikulumTeacherAttendanceSummaryScreen::_printPdf()
{
    // Copied before the first await, so the report keeps the month that was chosen when printing
    // began even if m_month changes meanwhile.
    const QDate month = m_month;
    if (!co_await rereadForPrint())
        co_return;
    const QList<teacher_grid::TeacherRow> rows = _buildRows();
    if (rows.isEmpty())
        co_return;
    // Lives in this coroutine's frame and so outlasts the awaited report.
    PdfReportService reports;
    co_await printMonthReport(
        this, QStringLiteral("Rekap Absensi Guru"), QStringLiteral("rekap_absensi_guru"), month,
        reports.generateTeacherAttendanceSummaryReport(month.month(), _buildPdfData(rows), month.year()));
}

void KurikulumTeacherAttendanceSummaryScreen::render()
{
    if (isLoading()) {
        showLoadingView();
        return;
    }
    showPageView(buildPage());
}

QWidget* KurikulumTeacherAttendanceSummaryScreen::buildPage()
{
    const QList<teacher_grid::TeacherRow> rows = _buildRows();
    // The same condition under which _printPdf() goes on to print.
    m_print->setVisible(!rows.isEmpty());
    const QColor primary = AppTheme::scheme().primary;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("summaryPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(12, 10, 12, 80);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->addWidget(new IconView(toolkit::Icon("event_note"), 20, primary));
    header->addWidget(monthTitle(m_month), 1);
    header->addWidget(styledLabel(QStringLiteral("%1 guru").arg(rows.size()), toolkit::TextStyle::LabelSmall,
                                  QStringLiteral("countBadge")));
    column->addLayout(header);
    column->addWidget(sheetRule());
    if (rows.isEmpty()) {
        addNoMonthData(column);
        return page;
    }

    auto* table = new QWidget;
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    const QString headerSheet =
        QStringLiteral("background: %1;").arg(AppTheme::scheme().surfaceContainerHighest.name());
    auto headerCell = [&](const QString& text, int width, int col, const QColor& color = QColor()) {
        QLabel* h = summaryCell(text, width, color, true);
        h->setStyleSheet(h->styleSheet() + headerSheet);
        grid->addWidget(h, 0, col);
    };
    headerCell(QStringLiteral("No"), 36, 0);
    headerCell(QStringLiteral("Nama Guru"), 200, 1);
    int col = 2;
    for (const char* key : kSummaryColumns) {
        const SummaryColumn c = summaryColumn(key);
        headerCell(c.header, 48, col++, c.color.isValid() ? c.color : primary);
    }
    for (int i = 0; i < rows.size(); ++i) {
        const teacher_grid::TeacherRow& r = rows.at(i);
        // Grid row 0 is the header, so teacher i stands in row i + 1, which is also the number
        // shown.
        grid->addWidget(summaryCell(QString::number(i + 1), 36), i + 1, 0);
        auto* name = new QWidget;
        name->setObjectName(QStringLiteral("nameCell"));
        // A plain QWidget needs this attribute to paint the box its style sheet describes, here
        // the border.
        name->setAttribute(Qt::WA_StyledBackground);
        // The selector limits the border to the cell itself; without it the name and role labels
        // inside would inherit it.
        name->setStyleSheet(QStringLiteral("#nameCell { %1 }").arg(summaryBorder()));
        name->setFixedSize(200, 42);
        auto* nameColumn = new QVBoxLayout(name);
        nameColumn->setContentsMargins(6, 2, 4, 2);
        nameColumn->setSpacing(0);
        nameColumn->addWidget(styledLabel(r.fullName, toolkit::TextStyle::LabelMedium, QStringLiteral("teacherName")));
        QLabel* role = styledLabel(Roles::label(r.role), toolkit::TextStyle::LabelSmall);
        toolkit::setSecondaryText(role);
        nameColumn->addWidget(role);
        grid->addWidget(name, i + 1, 1);
        col = 2;
        for (const char* key : kSummaryColumns) {
            const SummaryColumn c = summaryColumn(key);
            const int value = c.key ? r.count(QString::fromLatin1(c.key)) : summaryRowTotal(r);
            // A zero is greyed so that the days that matter stand out; the total, which has no
            // key, is bold.
            QLabel* cell =
                summaryCell(QString::number(value), 48,
                            value == 0 ? material::kGrey400 : (c.color.isValid() ? c.color : primary), !c.key);
            cell->setObjectName(QStringLiteral("cell_") + c.header);
            grid->addWidget(cell, i + 1, col++);
        }
    }
    // The stretch gives the table the spare height and keeps the footer at the bottom.
    column->addWidget(new ZoomableScrollView(table, 0.5, 4.0, 0.25), 1);

    // The footer's total includes leave; each row's does not.
    const QHash<QString, int> totals = teacher_grid::totalsOf(rows);
    const int hadir = totals.value(QStringLiteral("hadir"));
    int total = 0;
    QList<QWidget*> chips;
    for (const char* key : kSummaryColumns) {
        const SummaryColumn c = summaryColumn(key);
        int value = 0;
        if (c.key) {
            value = totals.value(QString::fromLatin1(c.key));
            total += value;
        } else {
            // Right only because the null entry is the last one: by now the five statuses have
            // been added. Counts of 2, 1, 0, 1 and 3 give 7 here.
            value = total;
        }
        chips << badgeLabel(QStringLiteral("%1 %2").arg(c.header).arg(value), QStringLiteral("footer_") + c.header,
                            c.color.isValid() ? c.color : primary, kMonthChip);
    }
    // With 13 present days and a total of 7 the call is attendancePercent(13, 20). Partly present
    // and leave days stand in the second number only; "libur" enters neither.
    const int percent = teacher_grid::attendancePercent(hadir, hadir + total);
    const QColor color = attendancePercentColor(percent);
    QLabel* badge = badgeLabel(attendancePercentText(percent), QStringLiteral("percentText"), color,
                               {.groundAlpha = 25, .radius = 8, .padY = 3, .style = toolkit::TextStyle::LabelMedium});
    chips << badge;
    column->addWidget(monthFooter(QStringLiteral("summaryFooter"), int(rows.size()), chips));
    return page;
}
