/*
 * Builds the month table in two stages: the Grid constructor fixes the columns, the header and the
 * styling, then addRow appends body rows to the same table. A row must bring as many cells before,
 * letters and cells after as the constructor was given columns and days. dayLetters returns
 * exactly one letter per day, so its result fits when both get the same day count.
 */
#include "services/pdf_month_grid.h"

#include "helpers/format_helpers.h"
#include "services/pdf_report_rows.h"
#include "services/pdf_report_service.h"

#include <QDate>
#include <QLocale>

namespace month_grid {

namespace {

const pdf::Edges kDayPadding = pdf::Edges::all(3);

// Narrower day columns for longer months.
qreal dayFlex(int days) { return days <= 28 ? 0.26 : days <= 30 ? 0.24 : 0.22; }

} // namespace

QHash<QString, QString> presenceLetters()
{
    return {
        {QStringLiteral("hadir"), QStringLiteral("H")},
        {QStringLiteral("hadir_mulai"), QStringLiteral("HM")},
        {QStringLiteral("hadir_tidak_lengkap"), QStringLiteral("HT")},
        {QStringLiteral("absen"), QStringLiteral("A")},
        {QStringLiteral("sakit"), QStringLiteral("S")},
        {QStringLiteral("izin"), QStringLiteral("I")},
    };
}

QStringList dayLetters(const QHash<QString, QString>& letters, const QVariantMap& row, qsizetype index, int days)
{
    QStringList result;
    // Days count from 1 but the list from 0, so "status_1" ends up at index 0.
    for (int d = 1; d <= days; ++d) {
        const std::optional<QString> status = report_rows::optionalText(row, index, QStringLiteral("status_%1").arg(d));
        result << (status && !status->isEmpty() ? letters.value(*status, QStringLiteral("-")) : QStringLiteral("-"));
    }
    return result;
}

QString monthLabel(int month, int year) { return formatDate(QDate(year, month, 1), QStringLiteral("MMMM yyyy")); }

pdf::Block emptyNotice(const PdfReportService& service)
{
    return pdf::Box{
        .child = pdf::text(QStringLiteral("Tidak ada data absensi."), service.tsRegular(9, QColor::fromRgb(0x616161))),
        .fill = QColor::fromRgb(0xF5F5F5),
        .radius = 6,
        .padding = pdf::Edges::all(16)};
}

// Widths, alignments and heading cells grow together, so one index means the same column in each.
// With 2 columns before and 30 days, day 1 sits at index 2 and the first column after the days at
// index 32.
Grid::Grid(const PdfReportService& service, int days, const QColor& headerFill, const QList<Column>& before,
           const QList<Column>& after)
    : m_service(service)
{
    pdf::TableRow head;
    const auto addColumn = [&](const Column& column) {
        m_table.columns << pdf::Width::flex(column.flex);
        m_table.columnAlign << column.align;
        head.cells << pdf::Cell(column.heading);
    };
    for (const Column& column : before)
        addColumn(column);
    const pdf::TextStyle dayHeading = service.tsBold(6, Qt::white);
    for (int d = 1; d <= days; ++d) {
        // The shares shrink as the month grows: 28 days take 28 × 0.26 = 7.28 in all, 31 days 31 ×
        // 0.22 = 6.82, so a longer month does not squeeze the other columns.
        m_table.columns << pdf::Width::flex(dayFlex(days));
        m_table.columnAlign << pdf::Align::Center;
        pdf::Cell cell(QString::number(d));
        cell.style = dayHeading;
        cell.padding = kDayPadding;
        head.cells << cell;
    }
    for (const Column& column : after)
        addColumn(column);
    m_table.header = {head};
    m_table.cellPadding = pdf::Edges::all(4);
    m_table.grid = {0.5, QColor::fromRgb(0xE0E0E0)};
    m_table.repeatHeader = false;
    m_table.headerFill = headerFill;
    m_table.headerStyle = service.tsBold(7, Qt::white);
    m_table.bodyStyle = service.tsRegular(7, PdfReportService::themeTextDark());
    m_table.bodyFills = {QColor::fromRgb(0xF5F5F5), QColor(Qt::white)};
}

// Reads its styles from the service held by reference since construction, so the service must
// outlive the last call. The letter itself picks its colour.
void Grid::addRow(const QList<pdf::Cell>& before, const QStringList& letters, const QList<pdf::Cell>& after)
{
    pdf::TableRow row;
    row.cells << before;
    for (const QString& letter : letters) {
        pdf::Cell cell(letter);
        cell.style = m_service.tsRegular(6, PdfReportService::statusColor(letter));
        cell.padding = kDayPadding;
        row.cells << cell;
    }
    row.cells << after;
    m_table.rows << row;
}

} // namespace month_grid
