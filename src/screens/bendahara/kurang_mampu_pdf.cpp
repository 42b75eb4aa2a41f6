/*
 * Prints the yearly register of low-income students as a PDF and holds the small lookups it needs.
 * lowIncomeRows picks and sorts the students, a LowIncomeRegister joins them with their
 * scholarships by student id, and kurangMampuPdf lays out banner, summary cards, table, total and
 * signature. The table and the count of scholarship holders both go through beasiswaFor, so they
 * agree on who has one.
 */
#include "screens/bendahara/kurang_mampu_pdf.h"

#include "helpers/decimal_text.h"
#include "helpers/format_helpers.h"
#include "helpers/timezone_helper.h"
#include "screens/bendahara/fee_pdf_parts.h"
#include "services/pdf_palette.h"
#include "services/pdf_report_service.h"

#include "pdf/blocks.h"
#include "pdf/document.h"
#include "toolkit/material_colors.h"

#include <QColor>
#include <QDate>
#include <algorithm>
#include <cmath>

namespace {

const QColor kRegisterHeader(0x39, 0x49, 0xAB);
const QColor kRegisterAccent(0x1A, 0x23, 0x7E);
const QColor kRegisterGreen(0x2E, 0x7D, 0x32);
const QColor kRegisterBlue(0x15, 0x65, 0xC0);
const QColor kRegisterLight = pdf_palette::kZebra;

// The value stands above its label, and one colour serves both the value and the border.
pdf::Block registerCard(const PdfReportService& ts, const QString& label, const QString& value, const QColor& color)
{
    return pdf::Box{.child = pdf::Column{{pdf::text(value, ts.tsBold(12, color), pdf::Align::Center),
                                          pdf::text(label, ts.tsRegular(7, pdf_palette::kInk), pdf::Align::Center)},
                                         2},
                    .fill = kRegisterLight,
                    .border = pdf::Borders::all(1, color),
                    .radius = 4,
                    .padding = pdf::Edges::symmetric(10, 8)};
}

} // namespace

// The school year is named by its starting year: 2024 gives "2024/2025".
QString LowIncomeRegister::yearLabel() const { return QStringLiteral("%1/%2").arg(year).arg(year + 1); }

// Scans the list from the start, so if a student has several entries the first one counts. The
// result is a copy, empty when there is none.
std::optional<SppScholarshipModel> LowIncomeRegister::beasiswaFor(const QString& studentId) const
{
    for (const SppScholarshipModel& b : scholarships)
        if (b.studentId == studentId)
            return b;
    return std::nullopt;
}

QString LowIncomeRegister::beasiswaText(const QString& studentId) const
{
    const std::optional<SppScholarshipModel> b = beasiswaFor(studentId);
    // The dash marks a student without a scholarship; kurangMampuPdf compares against this same
    // character to choose the colour, so change both together.
    if (!b)
        return QStringLiteral("—");
    if (b->isPercent())
        return decimalText(b->value, 2) + QLatin1Char('%');
    return formatMoney(b->value, MoneyForm::Dotted);
}

// Counts students, not entries: two scholarships of one student count once, and those of students
// outside the list are ignored.
int LowIncomeRegister::withScholarship() const
{
    return int(std::count_if(students.cbegin(), students.cend(),
                             [this](const StudentModel& s) { return beasiswaFor(s.id).has_value(); }));
}

QString LowIncomeRegister::fileName() const { return QStringLiteral("arsip_kurang_mampu_%1.pdf").arg(year); }

// Without a classId the students of all classes are taken; the low-income condition applies either
// way.
QList<StudentModel> lowIncomeRows(const QList<StudentModel>& students, const std::optional<QString>& classId)
{
    QList<StudentModel> rows;
    for (const StudentModel& s : students)
        if (s.isKurangMampu() && (!classId || s.classId == *classId))
            rows << s;
    // Sorts by class name, then by name regardless of case. A student without a class name
    // compares as an empty text and so comes first; full ties keep their incoming order.
    std::stable_sort(rows.begin(), rows.end(), [](const StudentModel& a, const StudentModel& b) {
        const QString ca = a.className.value_or(QString());
        const QString cb = b.className.value_or(QString());
        if (ca != cb)
            return ca < cb;
        return a.fullName.toLower() < b.fullName.toLower();
    });
    return rows;
}

// The arguments are taken by value because this coroutine suspends while the fonts load, and the
// caller's objects might be gone by then.
QCoro::Task<QByteArray> kurangMampuPdf(LowIncomeRegister list, QString signer, QDate printed, QString fontFolder)
{
    PdfReportService ts;
    // The folder has to be set before initFonts, and the fonts loaded before any style is asked of
    // `ts`.
    ts.fontFolder = fontFolder;
    co_await ts.initFonts();
    const QString yearLabel = list.yearLabel();

    pdf::Document document;
    document.setTitle(QStringLiteral("Arsip Siswa Kurang Mampu ") + yearLabel);
    document.addSection(pdf::PageSetup{.margins = pdf::Edges::all(20), .footerGap = 4});
    // The header and footer callbacks refer to `ts`, so it has to live until toPdf has run; both
    // stay in this coroutine's frame until then. The label is captured as a copy.
    document.setHeader([&ts, yearLabel](const pdf::PageInfo&) -> pdf::Block {
        return feePdfBanner(ts, {.title = QStringLiteral("ARSIP SISWA KURANG MAMPU"),
                                 .titleSize = 13,
                                 .note = QStringLiteral("Tahun Ajaran ") + yearLabel,
                                 .noteSize = 9,
                                 .fill = kRegisterHeader,
                                 .radius = 4,
                                 .padding = pdf::Edges::symmetric(14, 8)});
    });
    const QString printedText =
        QStringLiteral("Arsip hanya-baca — Dicetak ") + printed.toString(QStringLiteral("dd/MM/yyyy"));
    document.setFooter([&ts, printedText](const pdf::PageInfo& page) -> pdf::Block {
        return feePdfFooter(ts, {.text = printedText, .size = 7, .padding = pdf::Edges::symmetric(8, 3)}, page.number);
    });

    const int n = int(list.students.size());
    const int withScholarship = list.withScholarship();
    document.add(pdf::Spacer{.height = 8});
    document.add(pdf::Row{
        {{pdf::Width::flex(), registerCard(ts, QStringLiteral("Total Siswa KM"), QString::number(n), kRegisterAccent)},
         {pdf::Width::flex(), registerCard(ts, QStringLiteral("Tahun Ajaran"), yearLabel, kRegisterGreen)}},
        8});
    document.add(pdf::Spacer{.height = 14});

    using A = pdf::Align;
    // Seven columns: the heading, each student row and the total row must supply seven cells in
    // this order.
    pdf::Table table = feePdfTable(ts,
                                   {{0.3, A::Center},
                                    {0.7, A::Left},
                                    {1.5, A::Left},
                                    {0.7, A::Left},
                                    {0.35, A::Center},
                                    {0.35, A::Center},
                                    {0.7, A::Center}},
                                   kRegisterHeader, 9);
    // The column headings are printed once, at the start of the table, and not again on later
    // pages.
    table.repeatHeader = false;
    pdf::TableRow head;
    for (const char* h : {"No", "NISN", "Nama", "Kelas", "KM", "Beasiswa", "Besaran"}) {
        pdf::Cell cell(h);
        cell.align = pdf::Align::Center;
        head.cells << cell;
    }
    table.header << head;
    // Uses size 9 like the table itself, so coloured cells differ from plain ones only in weight
    // and colour.
    const auto styled = [&ts](const QString& text, const QColor& color, bool bold) {
        pdf::Cell cell(text);
        cell.style = bold ? ts.tsBold(9, color) : ts.tsRegular(9, color);
        return cell;
    };
    for (int i = 0; i < n; ++i) {
        const StudentModel& s = list.students.at(i);
        const bool has = list.beasiswaFor(s.id).has_value();
        const QString amount = list.beasiswaText(s.id);
        pdf::TableRow row;
        // Index 0 gets the light fill and index 1 the paper colour, alternating from there, while
        // the printed number is i + 1.
        row.fill = i % 2 == 0 ? kRegisterLight : pdf_palette::kPaper;
        // The "KM" cell is a fixed "Ya" and is not read from the student, so the list must hold
        // low-income students only, as lowIncomeRows returns them.
        row.cells << pdf::Cell(QString::number(i + 1)) << pdf::Cell(s.identifier()) << pdf::Cell(s.fullName)
                  << pdf::Cell(s.className.value_or(QStringLiteral("-")))
                  << styled(QStringLiteral("Ya"), kRegisterGreen, true)
                  << styled(has ? QStringLiteral("Ya") : QStringLiteral("Tidak"),
                            has ? kRegisterGreen : pdf_palette::kInk, true)
                  << styled(amount,
                            amount == QStringLiteral("—") || amount == QStringLiteral("-") ? pdf_palette::kInk
                                                                                           : kRegisterBlue,
                            true);
        table.rows << row;
    }
    // The total stands under the columns it sums up: n under "KM", since each row says "Ya" there,
    // and the number of holders under "Beasiswa". The amount stays blank because that column mixes
    // percentages with money. An empty list still prints this row, as "Total 0 siswa".
    pdf::TableRow total;
    total.fill = material::kIndigo50;
    total.cells << pdf::Cell() << pdf::Cell() << styled(QStringLiteral("Total %1 siswa").arg(n), kRegisterAccent, true)
                << pdf::Cell() << styled(QString::number(n), pdf_palette::kInk, true)
                << styled(QString::number(withScholarship), pdf_palette::kInk, true)
                << styled(QString(), pdf_palette::kInk, true);
    table.rows << total;
    document.add(table);
    document.add(pdf::Spacer{.height = 30});
    document.add(feePdfSignature(ts, signer));
    co_return document.toPdf();
}
