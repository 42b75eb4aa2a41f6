// The student attendance reports: the recap of a class over a period and the month grid of a class
// with one status letter per day. Both lay out rows the caller has already counted.
#include "helpers/app_exception.h"
#include "models/attendance_status.h"
#include "services/pdf_month_grid.h"
#include "services/pdf_palette.h"
#include "services/pdf_report_rows.h"
#include "services/pdf_report_service.h"

#include "pdf/document.h"
#include "toolkit/material_colors.h"

#include <QHash>

namespace {

using namespace report_rows;

using namespace pdf_palette;

// The four colours are passed by position, so two swapped values still compile and only show up in
// the printed page. The recap is blue and the month grid purple; titles, cards and table headers
// take their shades from here.
const ReportTheme kRecapTheme{material::kBlue800, material::rgb(0x1976D2), material::kBlue50, material::rgb(0x1E88E5)};
const ReportTheme kDetailTheme{material::rgb(0x6A1B9A), material::rgb(0x8E24AA), material::rgb(0xF3E5F5),
                               material::rgb(0x9C27B0)};

// The letters stored student statuses print as in the month grid: those students and teachers
// share ("hadir_mulai" HM among them), then every student status by its letter in the table.
const QHash<QString, QString>& studentLetters()
{
    // Built on the first call and shared by later ones, so the status table is walked once however
    // many rows a report has.
    static const QHash<QString, QString> kLetters = [] {
        QHash<QString, QString> letters = month_grid::presenceLetters();
        // The order matters: insert() replaces the value of a key already present, so where both
        // sources hold a status, the student's own letter wins over the shared one.
        for (const AttendanceStatus& status : attendanceStatuses())
            letters.insert(status.key, status.letter);
        return letters;
    }();
    return kLetters;
}

// One input row after reading. It is filled by position, and the counts share one type, so a
// change of order here must be repeated in generateAttendanceReport; the compiler would not notice
// a swap.
struct RecapRow {
    QString name;
    qint64 hadir, hadirTidakLengkap, absen, sakit, izin;
    QStringList details;
};

// One student of the month grid, filled by position like RecapRow. `letters` holds the day cells
// and the counts feed both the cards and the columns at the right. `ht` is the exception: it
// reaches a card but has no column. A missing `nis` prints as "-".
struct DetailRow {
    QString name;
    std::optional<QString> nis;
    qint64 hadir, ht, absen, sakit, izin, pi, ps, bo;
    QStringList letters;
};

} // namespace

// Looks a colour up by the printed letter, not by the stored status key, and case matters: "H"
// gives green, while "h" or an unlisted letter falls back to grey 0x9E9E9E. The values carry no
// alpha byte, which is fine because QColor::fromRgb ignores alpha and returns an opaque colour.
QColor PdfReportService::statusColor(const QString& letter)
{
    static const QHash<QString, QRgb> kColors = {
        {QStringLiteral("H"), 0x2E7D32},  {QStringLiteral("HM"), 0x00897B}, {QStringLiteral("HT"), 0xF9A825},
        {QStringLiteral("A"), 0xC62828},  {QStringLiteral("S"), 0xE65100},  {QStringLiteral("I"), 0x1565C0},
        {QStringLiteral("PI"), 0x0277BD}, {QStringLiteral("PS"), 0xBF360C}, {QStringLiteral("BO"), 0x880E4F},
        {QStringLiteral("C"), 0x6A1B9A},  {QStringLiteral("L"), 0x607D8B},
    };
    return QColor::fromRgb(kColors.value(letter, 0x9E9E9E));
}

// The five cards both reports have in common, in a fixed order. Each caller joins its own cards
// before or after this list. The parameters are int while the callers sum in qint64, so the sums
// have to fit in an int.
QList<pdf::RowItem> PdfReportService::attendanceStatusCards(int hadir, int hadirTidakLengkap, int absen, int sakit,
                                                            int izin) const
{
    return {
        summaryCard(QStringLiteral("Hadir"), QString::number(hadir), material::kGreen50, material::kGreen800),
        summaryCard(QStringLiteral("Hadir Tdk Lengkap"), QString::number(hadirTidakLengkap), material::rgb(0xFFF8E1),
                    material::kYellow800),
        summaryCard(QStringLiteral("Absen"), QString::number(absen), material::kRed50, material::kRed800),
        summaryCard(QStringLiteral("Sakit"), QString::number(sakit), material::kOrange50, material::kOrange900),
        summaryCard(QStringLiteral("Izin"), QString::number(izin), material::kBlue50, material::kBlue800),
    };
}

// Only the month of the first day enters the name: a period starting on 10 March 2025 gives
// laporan_presensi_202503.pdf, and so does any other period that starts in that month.
QString PdfReportService::attendanceReportFileName(const QDate& firstDay)
{
    return QStringLiteral("laporan_presensi_%1.pdf").arg(firstDay.toString(QStringLiteral("yyyyMM")));
}

// Class "VII A" with month 3 of 2025 gives laporan_absensi_siswa_VII_A_202503.pdf. Spaces become
// underscores and other characters stay. Both values go into a single arg() call, so a "%2" inside
// a class name is not taken for the second placeholder.
QString PdfReportService::studentAttendanceDetailFileName(const QString& className, int month, int year)
{
    QString name = className;
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return QStringLiteral("laporan_absensi_siswa_%1_%2.pdf")
        .arg(name, QDate(year, month, 1).toString(QStringLiteral("yyyyMM")));
}

// ---- The recap of a period ----------------------------------------------------------------------

QCoro::Task<QByteArray> PdfReportService::generateAttendanceReport(QList<QVariantMap> rows, QDateTime firstDay,
                                                                   QDateTime lastDay)
{
    // Every row is read before anything is loaded or laid out.
    QList<RecapRow> recap;
    recap.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The values must come in the order of RecapRow's fields. The incomplete-attendance count
        // and its details are read as optional; the name and the other counts are required.
        const QVariantMap& row = rows[i];
        recap.push_back(
            {requiredText(row, i, QStringLiteral("student_name")), requiredCount(row, i, QStringLiteral("hadir")),
             optionalCount(row, i, QStringLiteral("hadir_tidak_lengkap")),
             requiredCount(row, i, QStringLiteral("absen")), requiredCount(row, i, QStringLiteral("sakit")),
             requiredCount(row, i, QStringLiteral("izin")), optionalTexts(row, i, QStringLiteral("ht_details"))});
    }

    // The fonts are awaited before the first text style is made. The parameters are taken by
    // value, so they live in the coroutine frame and outlast this suspension; references to the
    // caller's objects might not.
    co_await initFonts();

    qint64 hadir = 0, hadirTidakLengkap = 0, absen = 0, sakit = 0, izin = 0;
    QList<QStringList> cells;
    for (const RecapRow& r : recap) {
        hadir += r.hadir;
        hadirTidakLengkap += r.hadirTidakLengkap;
        absen += r.absen;
        sakit += r.sakit;
        izin += r.izin;
        // One cell per table column, in the order of the headings below. A student without details
        // gets "-" instead of an empty last cell.
        cells.push_back({r.name, QString::number(r.hadir), QString::number(r.hadirTidakLengkap),
                         QString::number(r.absen), QString::number(r.sakit), QString::number(r.izin),
                         r.details.isEmpty() ? QStringLiteral("-") : r.details.join(QStringLiteral("; "))});
    }
    // The total counts attendance records, not students: sums of 18, 1, 1, 2 and 0 make 21,
    // whether they come from one student or several.
    const qint64 total = hadir + hadirTidakLengkap + absen + sakit + izin;
    // daysTo() leaves out the starting day, so 1 is added to count both ends: 1 to 31 March is 30
    // + 1 = 31 days, and a single day is 1. The time of day plays no part.
    const qint64 days = firstDay.date().daysTo(lastDay.date()) + 1;

    pdf::Document document = reportDocument(QStringLiteral("LAPORAN PRESENSI SISWA"), kRecapTheme,
                                            {.landscape = true, .margins = {20, 16, 20, 16}});
    const QString format = QStringLiteral("dd/MM/yyyy");
    document.add(pdf::Spacer{.height = 10});
    document.add(pdf::text(QStringLiteral("Periode: %1 — %2 (%3 hari)")
                               .arg(firstDay.date().toString(format), lastDay.date().toString(format))
                               .arg(days),
                           tsRegular(9, kTextSecondary)));
    document.add(pdf::Spacer{.height = 14});
    // The total card goes first, then the shared five, whose sum it shows. With no rows they are
    // still printed, with zeros.
    document.add(summaryRow(QList<pdf::RowItem>{summaryCard(QStringLiteral("Total Presensi"), QString::number(total),
                                                            kRecapTheme.light, kRecapTheme.primary)}
                            + attendanceStatusCards(hadir, hadirTidakLengkap, absen, sakit, izin)));
    document.add(pdf::Spacer{.height = 20});
    document.add(sectionTitle(QStringLiteral("REKAP PRESENSI PER SISWA"), kRecapTheme));
    if (cells.isEmpty()) {
        document.add(emptyNotice(QStringLiteral("Belum ada data presensi.")));
    } else {
        // The widths, headings, row cells and total row each have seven entries and must stay in
        // step. The last total cell is left empty because the remarks column has nothing to add
        // up.
        document.add(styledTableMerged(
            {2.0, 0.5, 0.7, 0.5, 0.5, 0.5, 2.0}, cells, kRecapTheme.accent,
            {QStringLiteral("Nama Siswa"), QStringLiteral("Hadir"), QStringLiteral("Hadir Tdk Lengkap"),
             QStringLiteral("Absen"), QStringLiteral("Sakit"), QStringLiteral("Izin"), QStringLiteral("Keterangan")},
            {QStringLiteral("TOTAL"), QString::number(hadir), QString::number(hadirTidakLengkap),
             QString::number(absen), QString::number(sakit), QString::number(izin), QString()}));
    }
    co_return document.toPdf();
}

// ---- The month grid ------------------------------------------------------------------------------

QCoro::Task<QByteArray> PdfReportService::generateStudentAttendanceDetailReport(QString className, int daysInMonth,
                                                                                int month, QList<QVariantMap> rows,
                                                                                int year)
{
    // Only the range is tested, not whether the number fits the month: 31 passes together with
    // month 2. The caller has to supply the right length, since it decides how many days the
    // letters and the grid cover.
    if (daysInMonth < 28 || daysInMonth > 31)
        throw AppException(QStringLiteral("Jumlah hari dalam bulan tidak valid: %1").arg(daysInMonth));
    if (month < 1 || month > 12)
        throw AppException(QStringLiteral("Bulan tidak valid: %1").arg(month));

    QList<DetailRow> grid;
    grid.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariantMap& row = rows[i];
        // Filled in the field order of DetailRow. The day letters come from the same row,
        // translated through studentLetters() for `daysInMonth` days, the same number the grid is
        // built with below.
        DetailRow r{requiredText(row, i, QStringLiteral("name")),
                    optionalText(row, i, QStringLiteral("nis")),
                    requiredCount(row, i, QStringLiteral("hadir")),
                    optionalCount(row, i, QStringLiteral("ht")),
                    requiredCount(row, i, QStringLiteral("absen")),
                    requiredCount(row, i, QStringLiteral("sakit")),
                    requiredCount(row, i, QStringLiteral("izin")),
                    optionalCount(row, i, QStringLiteral("pi")),
                    optionalCount(row, i, QStringLiteral("ps")),
                    optionalCount(row, i, QStringLiteral("bo")),
                    month_grid::dayLetters(studentLetters(), row, i, daysInMonth)};
        grid.push_back(std::move(r));
    }

    co_await initFonts();

    const QString monthLabel = month_grid::monthLabel(month, year);

    // Sums over the whole class, used for the cards only; the grid prints each student's own
    // counts.
    qint64 hadir = 0, ht = 0, absen = 0, sakit = 0, izin = 0, pi = 0, ps = 0, bo = 0;
    for (const DetailRow& r : grid) {
        hadir += r.hadir;
        ht += r.ht;
        absen += r.absen;
        sakit += r.sakit;
        izin += r.izin;
        pi += r.pi;
        ps += r.ps;
        bo += r.bo;
    }

    pdf::Document document = reportDocument(QStringLiteral("LAPORAN ABSENSI SISWA"), kDetailTheme,
                                            {.landscape = true, .margins = pdf::Edges::all(14)});
    const pdf::TextStyle secondary = tsRegular(9, kTextSecondary);
    document.add(pdf::Spacer{.height = 6});
    document.add(
        pdf::Row{.items = {{pdf::Width::content(), pdf::text(QStringLiteral("Kelas: ") + className, secondary)},
                           summaryGap(16),
                           {pdf::Width::content(), pdf::text(QStringLiteral("Bulan: ") + monthLabel, secondary)}},
                 .align = pdf::CrossAlign::Center});
    document.add(pdf::Spacer{.height = 8});
    // The first card counts the rows, one per student, while the others add up statuses, so they
    // need not sum to it.
    document.add(summaryRow(QList<pdf::RowItem>{summaryCard(QStringLiteral("Total Siswa"), QString::number(grid.size()),
                                                            kDetailTheme.light, kDetailTheme.primary)}
                            + attendanceStatusCards(hadir, ht, absen, sakit, izin)
                            + QList<pdf::RowItem>{summaryCard(QStringLiteral("Pulang Izin"), QString::number(pi),
                                                              material::rgb(0xE1F5FE), material::rgb(0x0277BD)),
                                                  summaryCard(QStringLiteral("Pulang Sakit"), QString::number(ps),
                                                              material::rgb(0xFBE9E7), material::rgb(0xBF360C)),
                                                  summaryCard(QStringLiteral("Skor"), QString::number(bo),
                                                              material::rgb(0xFCE4EC), material::rgb(0x880E4F))}));
    document.add(pdf::Spacer{.height = 14});
    document.add(sectionTitle(QStringLiteral("DETAIL ABSENSI PER HARI"), kDetailTheme));

    // An empty class ends here with the title, the cards and a notice, before any grid is built.
    if (grid.isEmpty()) {
        document.add(month_grid::emptyNotice(*this));
        co_return document.toPdf();
    }

    // These headings fix the order of the counts added to each row below. HT is left out here,
    // although it has a card above.
    QList<month_grid::Column> totals;
    for (const char* heading : {"H", "A", "S", "I", "PI", "PS", "BO"})
        totals << month_grid::Column{QString::fromLatin1(heading), 0.28, pdf::Align::Center};
    month_grid::Grid table(*this, daysInMonth, kDetailTheme.accent,
                           {{QStringLiteral("No"), 0.35, pdf::Align::Center},
                            {QStringLiteral("Nama Siswa"), 1.2, pdf::Align::Left},
                            {QStringLiteral("NISN"), 0.6, pdf::Align::Left}},
                           totals);
    for (qsizetype i = 0; i < grid.size(); ++i) {
        // Rows keep the order in which the caller passed them and are numbered from 1. The three
        // leading cells match the three leading columns given to the grid.
        const DetailRow& r = grid[i];
        QList<pdf::Cell> counts;
        // Must follow the headings H, A, S, I, PI, PS, BO. The order differs from the fields of
        // DetailRow, where `ht` stands between the first two.
        for (qint64 v : {r.hadir, r.absen, r.sakit, r.izin, r.pi, r.ps, r.bo})
            counts << pdf::Cell(QString::number(v));
        table.addRow({QString::number(i + 1), r.name, r.nis.value_or(QStringLiteral("-"))}, r.letters, counts);
    }
    // The table is taken from the grid once the last row is in.
    document.add(table.table());
    co_return document.toPdf();
}
