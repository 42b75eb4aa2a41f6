// The teacher reports: the staff's month grid, the month's absence totals and recap per teacher
// (rows the calling screen has already counted), a teacher's paper sign-in sheet for a month, and
// the duty teacher's daily report.
#include "helpers/app_exception.h"
#include "helpers/format_helpers.h"
#include "helpers/timezone_helper.h"
#include "models/institution_profile.h"
#include "models/teacher_attendance_sheet_day.h"
#include "models/teacher_status_table.h"
#include "services/pdf_month_grid.h"
#include "services/pdf_palette.h"
#include "services/pdf_report_rows.h"
#include "services/pdf_report_service.h"

#include "pdf/document.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/material_colors.h"

#include <QHash>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {

using namespace report_rows;

using namespace pdf_palette;
// Text colour of the Keterangan cells in the month grid and in the recap. Both reports build a
// size 6 style from it and pass that style to remarkCell.
const QColor kRemark = material::kYellow800;

// Theme of the landscape month grid. It colours the page frame and the section title, and its
// accent also goes to the grid itself.
const ReportTheme kTeacherDetailTheme{material::kBlue800, material::rgb(0x1976D2), material::kBlue50,
                                      material::rgb(0x1E88E5)};
const ReportTheme kSummaryTheme{material::kPurple800, material::rgb(0x7B1FA2), material::kPurple50,
                                material::kPurple600};
// Theme of the recap per teacher. Besides the frame and the section title, its light shade fills
// the TOTAL row, which sets that row apart from the body rows.
const ReportTheme kTeacherRecapTheme{material::kGreen800, material::rgb(0x388E3C), material::kGreen50,
                                     material::rgb(0x43A047)};

// Each report that takes a month calls this before it loads fonts or does date arithmetic, so 0 or
// 13 fails with a message instead of reaching a month label or an invalid QDate. Thrown inside a
// coroutine, the exception is kept in the task and reaches the caller when it awaits the result.
void checkMonth(int month)
{
    if (month < 1 || month > 12)
        throw AppException(QStringLiteral("Bulan tidak valid: %1").arg(month));
}

// The letters stored teacher statuses print as in the month grid.
const QHash<QString, QString>& teacherLetters()
{
    // Built once, on the first call, and shared afterwards. It starts from the common presence
    // letters and then inserts the teacher statuses. QHash::insert replaces an existing value, so
    // a key found in both ends up with the teacher letter.
    static const QHash<QString, QString> kLetters = [] {
        QHash<QString, QString> letters = month_grid::presenceLetters();
        for (const TeacherStatusLook& status : teacherStatuses())
            letters.insert(status.key, status.letter);
        return letters;
    }();
    return kLetters;
}

pdf::Cell remarkCell(const QString& text, const pdf::TextStyle& style)
{
    // Alignment and style are set on the cell itself, so a remark stays left-aligned and small
    // whatever the cells beside it use.
    pdf::Cell c(text);
    c.align = pdf::Align::Left;
    c.style = style;
    return c;
}

// Plain digits without a grouping separator: 1250 prints as "1250".
QString teacherCountText(qint64 value) { return QString::number(value); }

// A count card in the colours of a teacher attendance status.
pdf::RowItem statusCard(const PdfReportService& service, const QString& label, const QString& count, const char* status)
{
    // The status argument is a key of the teacher status table, not a label. The pale shade goes
    // in as the card's background and the strong one as its colour, the same order as the kBlue50
    // and kBlue800 pair of the "Total Guru" card.
    const TeacherStatusLook& look = teacherStatus(QString::fromLatin1(status));
    return service.summaryCard(label, count, look.pale, look.color);
}

// One teacher's line in the month grid. The row is filled by position and the seven counts share a
// type, so a change of field order still compiles but puts counts under the wrong heads. Change
// the initialiser in the detail report together with this list.
struct GridRow {
    QString name;
    qint64 hadir, ht, libur, absen, sakit, izin, cuti;
    // The day letters, read by month_grid::dayLetters for daysInMonth days and handed unchanged to
    // the grid.
    QStringList letters;
    QString keterangan;
};

// One teacher's line in the absence totals, filled by position like GridRow. It holds no total:
// the report works that out from the four counts.
struct SummaryRow {
    QString name;
    qint64 absen, sakit, izin, ht;
};

// One teacher's line in the recap, filled by position, so the field order must match the
// initialiser in generateTeacherRecapReport. The total is read from the caller's row and not added
// up from the other counts, and it is the divisor of the attendance rate.
struct TeacherRecapRow {
    QString name, role;
    qint64 hadir, absen, sakit, izin, ht, cuti, total;
    QString keterangan;
};

} // namespace

// ---- The three monthly reports share their frame ---------------------------------------------------

namespace {

// The page of a monthly teacher report: the header with "Bulan: <month>" under the title on every
// page, the footer, and the body's opening line.
pdf::Document monthlyDocument(const PdfReportService& service, const QString& title, const ReportTheme& theme,
                              const QString& month, bool landscape, const pdf::Edges& margins)
{
    const QString line = QStringLiteral("Bulan: ") + month;
    pdf::Document document =
        service.reportDocument(title, theme, {.landscape = landscape, .margins = margins, .subtitle = line});
    document.add(pdf::Spacer{.height = 6});
    document.add(pdf::text(line, service.tsRegular(9, kTextSecondary)));
    return document;
}

} // namespace

// Checks the arguments, reads the rows, waits for the fonts, adds up the staff totals, then lays
// out cards and grid. The arguments are held by value: the coroutine can suspend at initFonts, and
// a reference to something of the caller's might no longer be valid when it resumes.
QCoro::Task<QByteArray> PdfReportService::generateTeacherAttendanceDetailReport(int daysInMonth, int month,
                                                                                QList<QVariantMap> rows, int year)
{
    // Only the range is tested here. The day count is not compared with month and year, so the
    // caller must pass the one that belongs to them.
    if (daysInMonth < 28 || daysInMonth > 31)
        throw AppException(QStringLiteral("Jumlah hari dalam bulan tidak valid: %1").arg(daysInMonth));
    checkMonth(month);

    // Every row is read before anything is loaded or laid out; missing counts are 0.
    QList<GridRow> grid;
    grid.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariantMap& row = rows[i];
        // A row without a name is kept and shown as "-", whereas the summary and the recap read
        // the name as required. The values follow the field order of GridRow.
        GridRow r{optionalText(row, i, QStringLiteral("name")).value_or(QStringLiteral("-")),
                  optionalCount(row, i, QStringLiteral("hadir")),
                  optionalCount(row, i, QStringLiteral("ht")),
                  optionalCount(row, i, QStringLiteral("libur")),
                  optionalCount(row, i, QStringLiteral("absen")),
                  optionalCount(row, i, QStringLiteral("sakit")),
                  optionalCount(row, i, QStringLiteral("izin")),
                  optionalCount(row, i, QStringLiteral("cuti")),
                  month_grid::dayLetters(teacherLetters(), row, i, daysInMonth),
                  optionalText(row, i, QStringLiteral("keterangan")).value_or(QString())};
        grid.push_back(std::move(r));
    }

    // Comes before the first text style is built, as in the other reports, and after the rows are
    // read, so a bad row ends the report before any font work.
    co_await initFonts();

    // Totals over the whole staff for the cards. With no rows they stay 0, and the cards are still
    // printed.
    qint64 hadir = 0, ht = 0, libur = 0, absen = 0, sakit = 0, izin = 0, cuti = 0;
    for (const GridRow& r : grid) {
        hadir += r.hadir;
        ht += r.ht;
        libur += r.libur;
        absen += r.absen;
        sakit += r.sakit;
        izin += r.izin;
        cuti += r.cuti;
    }

    // Landscape with narrow margins of 14, because the table carries up to 31 day columns besides
    // the names, the counts and the remark.
    pdf::Document document = monthlyDocument(*this, QStringLiteral("LAPORAN ABSENSI GURU"), kTeacherDetailTheme,
                                             month_grid::monthLabel(month, year), true, pdf::Edges::all(14));
    document.add(pdf::Spacer{.height = 8});
    document.add(summaryRow({
        summaryCard(QStringLiteral("Total Guru"), teacherCountText(grid.size()), material::kBlue50, material::kBlue800),
        statusCard(*this, QStringLiteral("Hadir"), teacherCountText(hadir), "hadir"),
        statusCard(*this, QStringLiteral("Hadir Tdk Lengkap"), teacherCountText(ht), "hadir_tidak_lengkap"),
        statusCard(*this, QStringLiteral("Absen"), teacherCountText(absen), "absen"),
        statusCard(*this, QStringLiteral("Sakit"), teacherCountText(sakit), "sakit"),
        statusCard(*this, QStringLiteral("Izin"), teacherCountText(izin), "izin"),
        statusCard(*this, QStringLiteral("Cuti"), teacherCountText(cuti), "cuti"),
        statusCard(*this, QStringLiteral("Libur"), teacherCountText(libur), "libur"),
    }));
    document.add(pdf::Spacer{.height = 14});
    document.add(sectionTitle(QStringLiteral("DETAIL ABSENSI PER HARI"), kTeacherDetailTheme));
    // An empty month still gives a full page with header and zero cards, and a notice in place of
    // the grid. Returning here keeps a table without rows from being laid out.
    if (grid.isEmpty()) {
        document.add(month_grid::emptyNotice(*this));
        co_return document.toPdf();
    }

    // The heads of the count columns follow the order of teacherStatuses(), while the counts below
    // are listed by hand as hadir, ht, libur, absen, sakit, izin, cuti. The two orders and lengths
    // must agree. Adding or moving a status therefore means changing that list, and for a new
    // status also GridRow and its reader.
    QList<month_grid::Column> after;
    for (const TeacherStatusLook& status : teacherStatuses())
        after << month_grid::Column{status.letter, 0.28, pdf::Align::Center};
    after << month_grid::Column{QStringLiteral("Keterangan"), 1.8, pdf::Align::Left};
    month_grid::Grid table(
        *this, daysInMonth, kTeacherDetailTheme.accent,
        {{QStringLiteral("No"), 0.35, pdf::Align::Center}, {QStringLiteral("Nama Guru"), 1.2, pdf::Align::Left}},
        after);
    const pdf::TextStyle remark = tsRegular(6, kRemark);
    for (qsizetype i = 0; i < grid.size(); ++i) {
        const GridRow& r = grid[i];
        QList<pdf::Cell> cells;
        // One cell per status column, in the order of the heads in `after`. The remark follows as
        // the last cell, under "Keterangan".
        for (qint64 v : {r.hadir, r.ht, r.libur, r.absen, r.sakit, r.izin, r.cuti})
            cells << pdf::Cell(teacherCountText(v));
        cells << remarkCell(r.keterangan, remark);
        // The three parts match the three groups of columns: number and name, the days, then the
        // counts with the remark. Numbering starts at 1 and follows the caller's row order, since
        // nothing is sorted here.
        table.addRow({QString::number(i + 1), r.name}, r.letters, cells);
    }
    document.add(table.table());
    co_return document.toPdf();
}

// Portrait report of absences only: presence and leave have no column. It reads the rows first,
// then adds up the totals and builds the table texts in a single pass.
QCoro::Task<QByteArray> PdfReportService::generateTeacherAttendanceSummaryReport(int month, QList<QVariantMap> rows,
                                                                                 int year)
{
    checkMonth(month);
    QList<SummaryRow> summary;
    summary.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariantMap& row = rows[i];
        // The name, absen, sakit and izin are read as required, and only ht may be missing, in
        // which case it counts as 0. The values follow the field order of SummaryRow.
        summary.push_back({requiredText(row, i, QStringLiteral("name")), requiredCount(row, i, QStringLiteral("absen")),
                           requiredCount(row, i, QStringLiteral("sakit")),
                           requiredCount(row, i, QStringLiteral("izin")), optionalCount(row, i, QStringLiteral("ht"))});
    }

    co_await initFonts();

    qint64 absen = 0, sakit = 0, izin = 0, ht = 0;
    QList<QStringList> cells;
    for (const SummaryRow& r : summary) {
        absen += r.absen;
        sakit += r.sakit;
        izin += r.izin;
        ht += r.ht;
        // The last cell is the teacher's own total. Absen 2, sakit 1, izin 0 and ht 3 give 6.
        cells.push_back({r.name, teacherCountText(r.absen), teacherCountText(r.sakit), teacherCountText(r.izin),
                         teacherCountText(r.ht), teacherCountText(r.absen + r.sakit + r.izin + r.ht)});
    }

    pdf::Document document = monthlyDocument(*this, QStringLiteral("REKAP ABSENSI GURU"), kSummaryTheme,
                                             month_grid::monthLabel(month, year), false, {20, 16, 20, 16});
    document.add(pdf::Spacer{.height = 8});
    document.add(summaryRow({
        summaryCard(QStringLiteral("Total Guru"), teacherCountText(summary.size()), material::kPurple50,
                    material::kPurple800),
        statusCard(*this, QStringLiteral("Total Absen"), teacherCountText(absen), "absen"),
        statusCard(*this, QStringLiteral("Total Sakit"), teacherCountText(sakit), "sakit"),
        statusCard(*this, QStringLiteral("Total Izin"), teacherCountText(izin), "izin"),
        statusCard(*this, QStringLiteral("Total HT"), teacherCountText(ht), "hadir_tidak_lengkap"),
    }));
    document.add(pdf::Spacer{.height = 14});
    document.add(sectionTitle(QStringLiteral("REKAP ABSENSI PER GURU"), kSummaryTheme));
    // There is one entry in `cells` per teacher, so an empty list means the caller sent no rows.
    if (cells.isEmpty()) {
        document.add(month_grid::emptyNotice(*this));
        co_return document.toPdf();
    }
    // Widths, heads, body rows and the TOTAL row each have six entries in the same column order,
    // so a new column has to be added to all four. The grand total comes from the column sums and
    // equals the sum of the row totals: rows of 2, 1, 0, 3 and 1, 0, 2, 0 give 6 + 3, and the
    // columns give 3 + 1 + 2 + 3, both 9.
    document.add(
        styledTableMerged({3, 1, 1, 1, 1, 1}, cells, material::kPurple600,
                          {QStringLiteral("Nama Guru"), QStringLiteral("Absen"), QStringLiteral("Sakit"),
                           QStringLiteral("Izin"), QStringLiteral("HT"), QStringLiteral("Total")},
                          {QStringLiteral("TOTAL"), teacherCountText(absen), teacherCountText(sakit),
                           teacherCountText(izin), teacherCountText(ht), teacherCountText(absen + sakit + izin + ht)}));
    co_return document.toPdf();
}

// Like the absence totals, but with the role, presence, leave and a remark per teacher, and with
// an attendance rate for the whole staff taken from the summed counts, not averaged over the
// teachers. A teacher with many records therefore weighs more than one with few.
QCoro::Task<QByteArray> PdfReportService::generateTeacherRecapReport(int month, QList<QVariantMap> rows, int year)
{
    checkMonth(month);
    QList<TeacherRecapRow> recap;
    recap.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariantMap& row = rows[i];
        // The values follow the field order of TeacherRecapRow. Here ht may be missing and counts
        // as 0, and a missing remark becomes an empty text, while the other values are read as
        // required.
        recap.push_back({requiredText(row, i, QStringLiteral("name")), requiredText(row, i, QStringLiteral("role")),
                         requiredCount(row, i, QStringLiteral("hadir")), requiredCount(row, i, QStringLiteral("absen")),
                         requiredCount(row, i, QStringLiteral("sakit")), requiredCount(row, i, QStringLiteral("izin")),
                         optionalCount(row, i, QStringLiteral("ht")), requiredCount(row, i, QStringLiteral("cuti")),
                         requiredCount(row, i, QStringLiteral("total")),
                         optionalText(row, i, QStringLiteral("keterangan")).value_or(QString())});
    }

    co_await initFonts();

    qint64 hadir = 0, absen = 0, sakit = 0, izin = 0, ht = 0, cuti = 0, total = 0;
    for (const TeacherRecapRow& r : recap) {
        hadir += r.hadir;
        absen += r.absen;
        sakit += r.sakit;
        izin += r.izin;
        ht += r.ht;
        cuti += r.cuti;
        total += r.total;
    }
    // The staff's attendance rate, rounded half away from zero.
    const qint64 rate = total < 1 ? 0 : qint64(std::round(double(hadir) * 100.0 / double(total)));

    pdf::Document document = monthlyDocument(*this, QStringLiteral("REKAP ABSENSI GURU"), kTeacherRecapTheme,
                                             month_grid::monthLabel(month, year), false, {16, 14, 16, 14});
    document.add(pdf::Spacer{.height = 10});
    document.add(summaryRow({
        summaryCard(QStringLiteral("Total Guru"), teacherCountText(recap.size()), material::kGreen50,
                    material::kGreen800),
        statusCard(*this, QStringLiteral("Hadir"), teacherCountText(hadir), "hadir"),
        statusCard(*this, QStringLiteral("Absen"), teacherCountText(absen), "absen"),
        statusCard(*this, QStringLiteral("Sakit"), teacherCountText(sakit), "sakit"),
        statusCard(*this, QStringLiteral("Izin"), teacherCountText(izin), "izin"),
        statusCard(*this, QStringLiteral("HT"), teacherCountText(ht), "hadir_tidak_lengkap"),
        statusCard(*this, QStringLiteral("Cuti"), teacherCountText(cuti), "cuti"),
    }));
    document.add(pdf::Spacer{.height = 6});
    // The limit is applied to the rounded rate: 159 of 200 is 79.5, rounds to 80 and shows green,
    // while 158 of 200 is 79 and shows red. Without any records the rate is set to 0 without
    // dividing, so the box is red and reads 0%.
    const bool low = rate < 80;
    // Each arg() fills the lowest marker still open, and as the inserted values are numbers they
    // cannot bring in new markers. The "%" after %1 has no digit behind it and prints as it is:
    // 160 of 200 gives "Kehadiran: 80% (160 dari 200 catatan)".
    const pdf::Block rateBox = pdf::Box{
        .child = pdf::text(QStringLiteral("Kehadiran: %1% (%2 dari %3 catatan)").arg(rate).arg(hadir).arg(total),
                           tsBold(9, low ? material::kRed800 : material::kGreen800)),
        .fill = low ? material::kRed50 : material::kGreen50,
        .radius = 4,
        .padding = pdf::Edges::symmetric(10, 4)};
    // A row with a single item of content width keeps the coloured box as wide as its text instead
    // of stretching it across the page.
    document.add(pdf::Row{.items = {{pdf::Width::content(), rateBox}}});
    document.add(pdf::Spacer{.height = 12});
    document.add(sectionTitle(QStringLiteral("DAFTAR GURU"), kTeacherRecapTheme));
    if (recap.isEmpty()) {
        document.add(month_grid::emptyNotice(*this));
        co_return document.toPdf();
    }

    // The table has eleven columns. The widths, the alignments, the heads, the teacher rows and
    // the totals row are written out separately and must keep the same count and order.
    pdf::Table table;
    for (qreal flex : {0.4, 2.2, 1.2, 0.5, 0.5, 0.5, 0.5, 0.5, 0.6, 0.6, 1.8})
        table.columns << pdf::Width::flex(flex);
    // Ten centred columns followed by one left-aligned column for the remark.
    table.columnAlign = QList<pdf::Align>(10, pdf::Align::Center) << pdf::Align::Left;
    table.cellPadding = pdf::Edges::all(4);
    table.grid = {0.5, kGrid};
    table.repeatHeader = false;
    table.headerFill = kZebra;
    table.headerStyle = tsBold(7, kTextDark);
    table.bodyStyle = tsRegular(7, kTextDark);
    table.bodyFills = {QColor(Qt::white), kZebra};
    pdf::TableRow head(QStringList{"No", "Nama Guru", "Peran", "H", "A", "S", "I", "HT", "C", "Total", "Keterangan"});
    // The column is left-aligned for the remarks, so its head needs a centre setting of its own to
    // match the other heads.
    head.cells.last().align = pdf::Align::Center;
    table.header = {head};

    const pdf::TextStyle remark = tsRegular(6, kRemark);
    for (qsizetype i = 0; i < recap.size(); ++i) {
        const TeacherRecapRow& r = recap[i];
        pdf::TableRow row(QStringList{QString::number(i + 1), r.name, r.role, teacherCountText(r.hadir),
                                      teacherCountText(r.absen), teacherCountText(r.sakit), teacherCountText(r.izin),
                                      teacherCountText(r.ht), teacherCountText(r.cuti), teacherCountText(r.total)});
        // Added after the ten plain texts because the remark needs its own style and alignment,
        // which a list of strings cannot carry.
        row.cells << remarkCell(r.keterangan, remark);
        table.rows << row;
    }
    // The totals are an ordinary body row put last, with their own fill and bold style. The empty
    // texts under No, Peran and Keterangan keep the sums below their columns.
    pdf::TableRow totals(QStringList{QString(), QStringLiteral("TOTAL"), QString(), teacherCountText(hadir),
                                     teacherCountText(absen), teacherCountText(sakit), teacherCountText(izin),
                                     teacherCountText(ht), teacherCountText(cuti), teacherCountText(total), QString()});
    totals.cells.last().align = pdf::Align::Center;
    totals.fill = kTeacherRecapTheme.light;
    totals.style = tsBold(7, kTextDark);
    table.rows << totals;
    document.add(table);
    co_return document.toPdf();
}

// ---- The sign-in sheet --------------------------------------------------------------------------------

QCoro::Task<QByteArray> PdfReportService::generateTeacherAttendanceSheet(QList<TeacherAttendanceSheetDay> days,
                                                                         std::optional<QByteArray> logo, int month,
                                                                         InstitutionProfile profile,
                                                                         QString teacherName, int year)
{
    // The month must be valid before it goes into the QDate below, from which the signing date is
    // worked out.
    checkMonth(month);
    co_await initFonts();

    const QDate first(year, month, 1);
    const QString label = month_grid::monthLabel(month, year);
    // The sheet is dated on the last day of its month, not on the day it is made. One month on and
    // one day back handles every month length: 1 February 2024 becomes 1 March, then 29 February,
    // and 1 December 2024 becomes 1 January 2025, then 31 December.
    const QString signingDate = formatDate(first.addMonths(1).addDays(-1), QStringLiteral("dd MMMM yyyy"));

    // The given logo, else the packaged one; without either the letterhead is its text alone.
    pdf::Image picture;
    if (logo)
        picture = pdf::Image::fromData(*logo);
    // This covers both a call without a logo and a logo whose data gives no image, so unreadable
    // data also falls back to the packaged one.
    if ((!picture.image || picture.image->isNull()) && !m_logo.isEmpty())
        picture = pdf::Image::fromData(m_logo);
    // Tested only after both attempts. It decides on the picture and on the gap that balances it,
    // which have to appear together.
    const bool hasPicture = picture.image && !picture.image->isNull();

    // The letterhead and the title in the standard faces: Times (Liberation Serif) and Helvetica
    // (Liberation Sans), metric-compatible and bundled.
    const pdf::TextStyle timesBold{
        .family = QStringLiteral("Liberation Serif"), .size = 14, .weight = 700, .color = Qt::black};
    const pdf::TextStyle timesRoman{.family = QStringLiteral("Liberation Serif"), .size = 9.5, .color = Qt::black};
    const pdf::TextStyle helveticaBold{
        .family = QStringLiteral("Liberation Sans"), .size = 12, .weight = 700, .color = Qt::black};

    // The upper-case name is used in the letterhead and in the title. The address and the
    // headmaster's name print as they are stored.
    const QString institution = profile.name.toUpper();
    const pdf::Column letterText{
        .children = {pdf::text(QStringLiteral("YAYASAN PENDIDIKAN LESTARA WIRAMANI"), timesBold, pdf::Align::Center),
                     pdf::Spacer{.height = 2}, pdf::text(institution, timesBold, pdf::Align::Center),
                     pdf::Spacer{.height = 2}, pdf::text(profile.address, timesRoman, pdf::Align::Center)}};
    QList<pdf::RowItem> letterItems;
    if (hasPicture) {
        picture.width = 45;
        picture.height = 45;
        letterItems << pdf::RowItem{pdf::Width::fixed(45), picture} << summaryGap(10);
    }
    letterItems << pdf::RowItem{pdf::Width::flex(1), letterText};
    // Balances the picture so that the centred text stays near the middle of the page: picture and
    // gap take 55 at the left, this takes 45 at the right. Without a picture neither is added and
    // the text has the full width.
    if (hasPicture)
        letterItems << summaryGap(45);
    // Of the four border sides only the last, the bottom, is set: a thick rule that closes the
    // letterhead.
    const pdf::Block letterhead = pdf::Box{.child = pdf::Row{.items = letterItems, .align = pdf::CrossAlign::Start},
                                           .border = {{}, {}, {}, {2.5, Qt::black}},
                                           .padding = {0, 0, 0, 2}};

    // The underlined title: a rule under the text, as wide as the text.
    const pdf::Block title = pdf::Column{
        .children = {pdf::Box{.child = pdf::text(QStringLiteral("DAFTAR ABSEN GURU ") + institution, helveticaBold),
                              .border = {{}, {}, {}, {0.9, Qt::black}}}},
        .align = pdf::CrossAlign::Center};

    // A table without grid lines or padding, used only to line things up. The colon belongs to the
    // second column, so both values start at the same place although "Bulan" and "Nama" differ in
    // width.
    pdf::Table identity;
    identity.columns = {pdf::Width::flex(1), pdf::Width::flex(5)};
    identity.grid = {};
    identity.cellPadding = {};
    identity.repeatHeader = false;
    identity.bodyStyle = tsBold(10);
    identity.rows = {pdf::TableRow(QStringList{QStringLiteral("Bulan"), QStringLiteral(": ") + label}),
                     pdf::TableRow(QStringList{QStringLiteral("Nama"), QStringLiteral(": ") + teacherName})};

    pdf::Table table;
    // The eight shares add up to 100, so each can be read as a percentage of the table's width.
    // Keep that sum when changing one.
    for (qreal flex : {5, 9, 11, 15, 11, 15, 20, 14})
        table.columns << pdf::Width::flex(flex);
    table.columnAlign = QList<pdf::Align>(8, pdf::Align::Center);
    table.grid = {1, Qt::black};
    table.repeatHeader = false;
    table.headerStyle = tsBold(8.5);
    table.headerPadding = pdf::Edges::symmetric(4, 3);
    table.bodyStyle = tsRegular(8.5);
    table.cellPadding = pdf::Edges::symmetric(4, 2);
    table.header = {pdf::TableRow(
        QStringList{"Tgl", "Hari", "Jam Datang", "TTD", "Jam Pulang", "TTD", "Alasan Tidak Hadir", "Deskripsi"})};
    // One row per day given, in the given order: days are neither filled in nor sorted here, so
    // the caller must supply the whole month.
    for (const TeacherAttendanceSheetDay& day : days) {
        const bool holiday = day.isHoliday;
        // The cells follow the heads above. Both TTD cells and "Deskripsi" stay empty on the
        // printed sheet. On a holiday the times are left out even if the day holds them, and
        // absenceReason is printed instead. On other days a missing time becomes an empty cell.
        pdf::TableRow row(QStringList{QString::number(day.dayOfMonth), day.weekdayName,
                                      holiday ? QString() : day.timeIn.value_or(QString()), QString(),
                                      holiday ? QString() : day.timeOut.value_or(QString()), QString(),
                                      holiday ? day.absenceReason : QString(), QString()});
        if (holiday)
            row.fill = material::rgb(0x0080FF);
        table.rows << row;
    }

    // The space of 60 between the office and the headmaster's name leaves room for a handwritten
    // signature.
    const pdf::Column signature{
        .children = {pdf::text(QStringLiteral("Marunggi, ") + signingDate, tsRegular(10), pdf::Align::Center),
                     pdf::text(QStringLiteral("Kepala Madrasah"), tsRegular(10), pdf::Align::Center),
                     pdf::Spacer{.height = 60}, pdf::text(profile.headmasterName, tsBold(10), pdf::Align::Center)}};
    // The signature block sits at the foot of the page, at its right edge: the day table takes the
    // height the other parts leave.
    const pdf::Block foot = pdf::Column{
        .children = {pdf::Spacer{.height = 24},
                     pdf::Row{.items = {{pdf::Width::flex(1), pdf::Block()}, {pdf::Width::fixed(187.5), signature}}}}};

    // Built directly and not through reportDocument, so the sheet has its own letterhead in place
    // of the coloured report header.
    pdf::Document document;
    document.setTitle(QStringLiteral("DAFTAR ABSEN GURU"));
    document.addSection(pdf::PageSetup{.margins = {40, 18, 40, 40}});
    // The signature block is captured by copy, so the footer function holds its own and does not
    // depend on this function's locals.
    document.setFooter([foot](const pdf::PageInfo&) { return foot; });
    document.add({letterhead, pdf::Spacer{.height = 16}, title, pdf::Spacer{.height = 16}, identity,
                  pdf::Spacer{.height = 8}, table});
    // The sheet has to fit one page, as the signature block is a page footer and would be repeated
    // on a second one. The page count is known only from a layout of the finished content, so this
    // check has to follow the last add. The error names the number of day rows.
    if (document.layout().pageCount() > 1)
        throw AppException(QStringLiteral("Daftar absen tidak muat dalam satu halaman (%1 baris)").arg(days.size()));
    co_return document.toPdf();
}

// ---- The duty report ------------------------------------------------------------------------------------

QString PdfReportService::indonesianLongDate(const QDate& date)
{
    return formatDate(date, QStringLiteral("dddd, d MMMM yyyy"));
}

namespace {

// A line of the chat message: its text without the chat's bold marks, and its pieces, those the
// marks enclose ("*SAKIT*") in bold. A mark opens before a character that is not a blank and
// closes after one; a lone "*" is text.
struct MarkedLine {
    // The texts of the pieces joined in order, so a position found in this text can be traced back
    // to its piece, which markedText relies on.
    QString plain;
    // Each piece with true for bold. None is empty, and neighbours differ in boldness, because
    // equal ones are merged as they are added.
    QList<std::pair<QString, bool>> pieces;
};

// Goes through the line from one "*" to the next and tests each pair. "*SAKIT*: 2" gives the bold
// piece "SAKIT", the regular piece ": 2" and the plain text "SAKIT: 2".
MarkedLine unmarked(const QString& line)
{
    MarkedLine out;
    // The only place that writes to the result, which keeps the plain text and the pieces in step.
    // Text of the same boldness as the last piece is appended to it.
    const auto add = [&](const QString& text, bool bold) {
        if (text.isEmpty())
            return;
        out.plain += text;
        if (!out.pieces.isEmpty() && out.pieces.last().second == bold)
            out.pieces.last().first += text;
        else
            out.pieces.push_back({text, bold});
    };
    qsizetype i = 0;
    while (i < line.size()) {
        const qsizetype open = line.indexOf(QLatin1Char('*'), i);
        // No mark is left, so the rest of the line is regular text.
        if (open < 0) {
            add(line.mid(i), false);
            break;
        }
        const qsizetype close = line.indexOf(QLatin1Char('*'), open + 1);
        // The pair fails if there is no second mark, nothing between the two, or a blank just
        // inside either one. The first two tests must stay in front, since they keep the index
        // close - 1 from being negative. Only the first "*" is then taken as text, and the search
        // goes on right behind it, so the second may still open a pair: "2 * 3 *A*" gives "2 * 3 "
        // regular and "A" bold.
        if (close < 0 || close == open + 1 || line[open + 1].isSpace() || line[close - 1].isSpace()) {
            add(line.mid(i, open + 1 - i), false);
            i = open + 1;
            continue;
        }
        // The text before the mark is regular and the enclosed text bold. The two marks themselves
        // go into neither.
        add(line.mid(i, open - i), false);
        add(line.mid(open + 1, close - open - 1), true);
        i = close + 1;
    }
    return out;
}

// The pieces of [from, from + length) of the plain text, in `style` or its bold where marked.
pdf::Block markedText(const MarkedLine& line, qsizetype from, qsizetype length, const pdf::TextStyle& style,
                      const pdf::TextStyle& bold)
{
    pdf::Text text{.align = pdf::Align::Start};
    // Where the current piece begins in the plain text. It moves on by the full piece length even
    // when the piece lies outside the range.
    qsizetype at = 0;
    // A negative length means up to the end of the line.
    const qsizetype end = length < 0 ? line.plain.size() : from + length;
    for (const auto& [piece, isBold] : line.pieces) {
        // The overlap of the piece with the range, in positions of the plain text. For "*Guru
        // piket* : Ani" and a range from 13 to the end at 16, the bold piece covers 0 to 10 and is
        // skipped, and " : Ani" covers 10 to 16 and gives its last three characters, "Ani".
        const qsizetype a = std::max(at, from), b = std::min(at + piece.size(), end);
        if (a < b)
            text.spans << pdf::Span{piece.mid(a - at, b - a), isBold ? bold : style};
        at += piece.size();
    }
    // An empty range, such as a label with nothing after its separator, still gets one empty span,
    // so the block keeps a text style.
    if (text.spans.isEmpty())
        text.spans << pdf::Span{QString(), style};
    return text;
}

} // namespace

// Turns the duty teacher's chat message into a page, line by line: the start of each line, read
// without its bold marks, decides how it is laid out. A line that fits no pattern is printed as
// ordinary text, so unexpected wording is kept.
QCoro::Task<QByteArray> PdfReportService::generatePiketReportPdf(QString text, QDateTime date)
{
    co_await initFonts();

    const QColor indigo = material::rgb(0x1A237E);
    QList<pdf::Block> column{pdf::text(QStringLiteral("LAPORAN PIKET"), tsBold(16, Qt::white))};
    // The name line is added only when there is a name. The first byte of the colour is the alpha,
    // so this is white at about 69 per cent opacity, quieter than the title on the dark banner.
    if (!m_institutionName.isEmpty())
        column << pdf::text(m_institutionName, tsRegular(8, QColor::fromRgba(0xB0FFFFFF)));
    QList<pdf::RowItem> items;
    // Without a logo neither the picture nor its gap is added, and the title starts at the
    // banner's left edge.
    if (!m_logoImage.isNull())
        items << pdf::RowItem{pdf::Width::fixed(28), m_logoImage} << summaryGap(12);
    // The title takes the remaining width and the date only what its text needs, which pushes the
    // date to the right edge.
    items << pdf::RowItem{pdf::Width::flex(1), pdf::Column{.children = column}}
          << pdf::RowItem{pdf::Width::content(), pdf::text(indonesianLongDate(date.date()), tsRegular(9, Qt::white))};
    const pdf::Block banner = pdf::Box{.child = pdf::Row{.items = items, .align = pdf::CrossAlign::Center},
                                       .fill = indigo,
                                       .radius = 6,
                                       .padding = pdf::Edges::symmetric(20, 14)};
    // Read once, before the layout, so a report of several pages shows the same time in each
    // footer.
    const QString printed = formatDateTime(wibCurrentDateTime(), QStringLiteral("dd/MM/yyyy HH:mm"));
    const pdf::Block footer = pdf::Box{
        .child = pdf::text(QStringLiteral("Dicetak: ") + printed, tsRegular(8, kTextSecondary), pdf::Align::End),
        .margin = {0, 8, 0, 0}};

    pdf::Document document;
    document.setTitle(QStringLiteral("LAPORAN PIKET"));
    document.addSection(pdf::PageSetup{.margins = {24, 20, 24, 20}});
    // Banner and footer are captured by copy, so these functions hold their own and can be called
    // for each page.
    document.setHeader([banner](const pdf::PageInfo&) { return banner; });
    document.setFooter([footer](const pdf::PageInfo&) { return footer; });
    document.add(pdf::Spacer{.height = 12});

    // Digits and a full stop at the very start of the line: "12. Ani" is a list item, "1) Ani" is
    // not.
    static const QRegularExpression kNumbered(QStringLiteral("^\\d+\\."));
    // The section letters recognised as headings. A line starting with "G." would not become one
    // until it is added here.
    static const QStringList kSections = {"A.", "B.", "C.", "D.", "E.", "F."};
    const pdf::TextStyle regular = tsRegular(10);
    const pdf::TextStyle bold = tsBold(10);
    // The blanks are part of the separator, so a time such as "07:30" does not split a line into
    // label and value.
    const QString separator = QStringLiteral(" : ");
    // The text is the chat message: its bold marks are shown as bold, not as asterisks, and a line
    // is told by what it says without them ("*A. ...*" is a section heading).
    for (QString raw : text.split(QLatin1Char('\n'))) {
        // The symbol font draws the clipboard (U+1F4CB) as a bare rectangle, which reads as a
        // character the font lacks; the memo (U+1F4DD), a written page, says the same.
        raw.replace(QStringLiteral("\U0001F4CB"), QStringLiteral("\U0001F4DD"));
        // The marks are taken off before the tests below, so "*1.* Ani" is still recognised as a
        // numbered item. The pieces are kept for the lines that show their bold parts.
        const MarkedLine marked = unmarked(raw);
        const QString& line = marked.plain;
        // The first test that fits decides, so the order matters: "A. Guru : Ani" is a heading and
        // "1. Ani : sakit" a list item, although both also contain the label separator. A line
        // that starts with the heavy box-drawing dash becomes a drawn divider, and its text is not
        // printed.
        if (line.startsWith(QChar(0x2501))) {
            document.add(pdf::Divider{.thickness = 1, .color = kTextSecondary, .spaceAbove = 8, .spaceBelow = 8});
        } else if (std::any_of(kSections.begin(), kSections.end(),
                               [&](const QString& s) { return line.startsWith(s); })) {
            // Headings are bold throughout, so the plain text is enough and the pieces are not
            // needed.
            document.add(pdf::Box{.child = pdf::text(line, tsBold(11)), .margin = {0, 12, 0, 6}});
        } else if (line.startsWith(QStringLiteral("---"))) {
            // The dashes are removed wherever they stand, so "--- Guru ---" prints as "Guru".
            // `line` is const and remove() edits in place, hence the copy.
            document.add(
                pdf::Box{.child = pdf::text(QString(line).remove(QStringLiteral("---")).trimmed(), tsBold(10, indigo)),
                         .margin = {0, 8, 0, 4}});
        } else if (line.startsWith(QChar(0x2022)) || kNumbered.match(line).hasMatch()) {
            // The bullet or number stays in the text, and the item is set in by 12 at the left.
            document.add(pdf::Box{
                .child = markedText(marked, 0, -1, regular, bold), .padding = {12, 0, 0, 0}, .margin = {0, 0, 0, 3}});
        } else if (line.contains(separator) && !line.startsWith(QLatin1Char(' '))) {
            // Only the first separator splits the line, and later ones stay in the value. A line
            // that starts with a blank does not count as a label and is printed as ordinary text.
            const qsizetype at = line.indexOf(separator);
            // The label is bold with or without marks, as bold is passed for both styles. The
            // value shows its own marks. Label and separator have columns of their own, so the
            // values of consecutive lines start at the same place.
            const pdf::Row row{
                .items = {{pdf::Width::fixed(50), markedText(marked, 0, at, bold, bold)},
                          {pdf::Width::content(), pdf::text(separator, regular)},
                          {pdf::Width::flex(1), markedText(marked, at + separator.size(), -1, regular, bold)}},
                .align = pdf::CrossAlign::Start};
            document.add(pdf::Box{.child = row, .margin = {0, 0, 0, 3}});
        } else if (!line.trimmed().isEmpty()) {
            document.add(markedText(marked, 0, -1, regular, bold));
        } else {
            // A line that is empty or holds only blanks becomes a small gap, which keeps the
            // message's paragraphs apart.
            document.add(pdf::Spacer{.height = 6});
        }
    }
    co_return document.toPdf();
}
