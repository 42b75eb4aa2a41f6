/*
 * Computes one month's figures from its entries and lays them out as a PDF. rekeningKoranPdf()
 * loads the fonts, registers the header and footer, then adds the cards, the table and the
 * signature in reading order. The table is made in two passes: the rows are first collected as
 * plain texts, then coloured by their position and content. Sums are worked out from the opening
 * balance and the entries on each call, so no stored total can fall out of step.
 */
#include "screens/bendahara/rekening_koran_pdf.h"

#include "helpers/format_helpers.h"
#include "screens/bendahara/fee_pdf_parts.h"
#include "services/pdf_palette.h"
#include "services/pdf_report_service.h"

#include "pdf/blocks.h"
#include "pdf/document.h"
#include "toolkit/material_colors.h"

#include <QColor>
#include <QStringList>

namespace {

const QColor kStatementIn(0x2E, 0x7D, 0x32);
const QColor kStatementOut(0xC6, 0x28, 0x28);
const QColor kStatementAccent(0x1A, 0x23, 0x7E);
const QColor kStatementHeader(0x39, 0x49, 0xAB);
const QColor kStatementLight(0xF5, 0xF5, 0xF5);
const QColor kStatementGrey(0x9E, 0x9E, 0x9E);

// The faces of one statement: regular, bold and italic in a size and colour.
struct StatementFaces {
    // Only a reference: the service must outlive this struct, and its fonts must be loaded before
    // a face is asked for.
    const PdfReportService& fonts;
    pdf::TextStyle r(qreal s = 9, QColor c = pdf_palette::kInk) const { return fonts.tsRegular(s, c); }
    pdf::TextStyle b(qreal s = 9, QColor c = pdf_palette::kInk) const { return fonts.tsBold(s, c); }
    pdf::TextStyle i(qreal s = 9, QColor c = kStatementGrey) const { return fonts.tsItalic(s, c); }
};

// The value stands above its smaller label, and the accent colours the value alone.
pdf::Block statementCard(const StatementFaces& ts, const QString& label, const QString& value, const QColor& fill,
                         const QColor& accent)
{
    return pdf::Box{.child = pdf::Column{{pdf::text(value, ts.b(11, accent), pdf::Align::Center),
                                          pdf::text(label, ts.r(7), pdf::Align::Center)},
                                         2},
                    .fill = fill,
                    .radius = 6,
                    .padding = pdf::Edges::symmetric(8, 6)};
}

} // namespace

// Anything that is not money in counts as money out here, while totalOut() adds only rows of type
// "keluar". The last running balance therefore equals closing() as long as each entry is one of
// the two.
double signedAmount(const BendaharaTransactionModel& entry) { return entry.isMasuk() ? entry.amount : -entry.amount; }

QString statementDescription(const BendaharaTransactionModel& entry)
{
    QString text = entry.withWho.value_or(QString());
    // A note that is present but empty is skipped, so the text never ends in a stray line break;
    // without a name the note stands alone.
    if (entry.note && !entry.note->isEmpty())
        text = text.isEmpty() ? *entry.note : text + QLatin1Char('\n') + *entry.note;
    return text;
}

double StatementMonth::totalIn() const
{
    double sum = 0;
    for (const BendaharaTransactionModel& e : entries)
        if (e.isMasuk())
            sum += e.amount;
    return sum;
}

double StatementMonth::totalOut() const
{
    double sum = 0;
    for (const BendaharaTransactionModel& e : entries)
        if (e.type == QStringLiteral("keluar"))
            sum += e.amount;
    return sum;
}

// Starts from the opening balance each time. With an opening of 100, then 50 in and 30 out, index
// 0 gives 150 and index 1 gives 120. An index past the end stops at the last entry, and a negative
// one returns the opening balance.
double StatementMonth::runningBalance(int index) const
{
    double balance = opening;
    for (int k = 0; k <= index && k < entries.size(); ++k)
        balance += signedAmount(entries.at(k));
    return balance;
}

QString StatementMonth::monthLabel() const { return formatDate(month, QStringLiteral("MMMM yyyy")); }

QString StatementMonth::fileName() const
{
    // The month is padded to two digits, so March gives "03" and the files of one year sort by
    // month.
    return QStringLiteral("rekening_koran_%1_%2.pdf").arg(month.year()).arg(month.month(), 2, 10, QLatin1Char('0'));
}

QCoro::Task<QByteArray> rekeningKoranPdf(StatementMonth statement, QString signer, QString fontFolder)
{
    PdfReportService fonts;
    fonts.fontFolder = fontFolder;
    // Has to finish before the first text style is requested, and so before any block is built.
    co_await fonts.initFonts();
    const StatementFaces ts{fonts};
    const QString label = statement.monthLabel();

    pdf::Document document;
    document.setTitle(QStringLiteral("Rekening Koran ") + label);
    document.addSection(pdf::PageSetup{.margins = {20, 16, 20, 16}, .footerGap = 6});
    // The header and footer callbacks hold the font service by reference. That works because it
    // lives in this coroutine's frame until toPdf() has returned at the end; the label is copied.
    document.setHeader([&fonts, label](const pdf::PageInfo&) -> pdf::Block {
        return feePdfBanner(fonts, {.title = QStringLiteral("REKENING KORAN"),
                                    .titleSize = 14,
                                    .note = label,
                                    .noteSize = 8,
                                    .fill = kStatementAccent,
                                    .radius = 6,
                                    .padding = pdf::Edges::symmetric(16, 10)});
    });
    document.setFooter([&fonts](const pdf::PageInfo& page) -> pdf::Block {
        return feePdfFooter(
            fonts,
            {.text = QStringLiteral("Wiramani Mobile v24.04.27"), .size = 6, .padding = pdf::Edges::symmetric(12, 4)},
            page.number);
    });

    document.add(pdf::Spacer{.height = 8});
    // Three flexible columns with equal shares, so the cards fill the width whatever the length of
    // the amounts.
    document.add(pdf::Row{{{pdf::Width::flex(), statementCard(ts, QStringLiteral("Pemasukan"),
                                                              formatMoney(statement.totalIn(), MoneyForm::Dotted),
                                                              material::kGreen50, kStatementIn)},
                           {pdf::Width::flex(), statementCard(ts, QStringLiteral("Pengeluaran"),
                                                              formatMoney(statement.totalOut(), MoneyForm::Dotted),
                                                              material::kRed50, kStatementOut)},
                           {pdf::Width::flex(), statementCard(ts, QStringLiteral("Saldo Akhir"),
                                                              formatMoney(statement.closing(), MoneyForm::Dotted),
                                                              material::kIndigo50, kStatementAccent)}},
                          6});
    document.add(pdf::Spacer{.height = 16});

    // The body rows as texts, then their styles by the first rule that fits.
    struct Line {
        // Seven texts in the order of the table's columns, blank where a column does not apply.
        QStringList cells;
        std::optional<double> balance; // the balance column's value, for its colour
        bool opening = false;
    };
    QList<Line> lines;
    // An opening balance of exactly 0 gets no row; a negative one does. The row carries no number,
    // so the first entry is number 1 either way.
    const bool hasOpening = statement.opening != 0;
    if (hasOpening)
        lines << Line{{QString(), statement.month.toString(QStringLiteral("dd/MM/yy")), QString(),
                       QStringLiteral("Saldo Awal"), QString(), QString(),
                       formatMoney(statement.opening, MoneyForm::Dotted)},
                      statement.opening,
                      true};
    for (int k = 0; k < statement.entries.size(); ++k) {
        const BendaharaTransactionModel& e = statement.entries.at(k);
        const double balance = statement.runningBalance(k);
        // The amount goes into just one of the two money columns. The other stays an empty string,
        // which the colouring below tests for.
        lines << Line{{QString::number(k + 1), e.txDate.date().toString(QStringLiteral("dd/MM/yy")),
                       ledgerCategoryLabel(e.category), statementDescription(e),
                       e.isMasuk() ? formatMoney(e.amount, MoneyForm::Dotted) : QString(),
                       e.isMasuk() ? QString() : formatMoney(e.amount, MoneyForm::Dotted),
                       formatMoney(balance, MoneyForm::Dotted)},
                      balance};
    }
    // Covers this month's entries alone, without the opening balance, which comes in only with the
    // closing row. With an opening of 100, 50 in and 30 out, this row shows 50 and 30 and the next
    // one 120.
    lines << Line{{QString(), QString(), QString(), QStringLiteral("TOTAL"),
                   formatMoney(statement.totalIn(), MoneyForm::Dotted),
                   formatMoney(statement.totalOut(), MoneyForm::Dotted), QString()}};
    lines << Line{{QString(), QString(), QString(), QStringLiteral("SALDO AKHIR"), QString(), QString(),
                   formatMoney(statement.closing(), MoneyForm::Dotted)},
                  statement.closing()};

    // A month without entries still gets both closing rows, but its last row is then not
    // highlighted.
    const bool hasEntries = !statement.entries.isEmpty();
    using A = pdf::Align;
    // The seven widths follow the order of the cells in Line, and the style rules below address
    // the columns by index: 3 is the description, 4 money in, 5 money out and 6 the balance.
    pdf::Table table = feePdfTable(fonts,
                                   {{0.4, A::Left},
                                    {0.8, A::Left},
                                    {1.0, A::Left},
                                    {1.8, A::Left},
                                    {1.2, A::Right},
                                    {1.2, A::Right},
                                    {1.3, A::Right}},
                                   kStatementHeader, 7.5);
    // An entry whose note lists a whole class flows on over the page's end instead of leaving the
    // rest of the page empty.
    table.splitRows = true;
    pdf::TableRow head;
    for (const char* h : {"No", "Tanggal", "Kategori", "Keterangan", "Pemasukan", "Pengeluaran", "Saldo"}) {
        pdf::Cell cell(h);
        cell.align = pdf::Align::Center;
        head.cells << cell;
    }
    table.header << head;
    for (int r = 0; r < lines.size(); ++r) {
        const Line& line = lines.at(r);
        const bool last = r == lines.size() - 1;
        pdf::TableRow row;
        // The order of the tests matters: the closing row and the opening row take their tints
        // before the stripes are considered. Stripes count all rows, so the first entry is grey
        // without an opening row and plain below one.
        row.fill = last && hasEntries ? material::kIndigo50
                   : line.opening     ? material::kBlue50
                   : r % 2 == 0       ? kStatementLight
                                      : pdf_palette::kPaper;
        for (int c = 0; c < line.cells.size(); ++c) {
            pdf::Cell cell(line.cells.at(c));
            const QString& text = line.cells.at(c);
            // The first rule that fits wins, and a cell that fits none keeps the table's own
            // style. The balance column is always bold and turns red only below zero; the TOTAL
            // row has no balance value and stays in ink. Its two sums pass the same tests as the
            // entries' amounts and so come out green and red.
            if (c == 3 && last && hasEntries)
                cell.style = ts.b(8, kStatementAccent);
            else if (c == 3 && line.opening)
                cell.style = ts.i(7.5);
            else if (c == 6)
                cell.style = ts.b(7.5, line.balance && *line.balance < 0 ? kStatementOut : pdf_palette::kInk);
            else if (c == 4 && !text.isEmpty())
                cell.style = ts.b(7.5, kStatementIn);
            else if (c == 5 && !text.isEmpty())
                cell.style = ts.b(7.5, kStatementOut);
            row.cells << cell;
        }
        table.rows << row;
    }
    document.add(table);
    document.add(pdf::Spacer{.height = 30});
    // Added after the table, so the signature follows the last row and does not stand at a fixed
    // place on the page.
    document.add(feePdfSignature(fonts, signer));
    co_return document.toPdf();
}
