/*
 * Turns a BOS spending plan, or the recap of all spending, into the bytes of a PDF or a workbook,
 * and writes such bytes into the user's documents folder. The builders share no state: each gets
 * its records as arguments, adds up its own totals and lays the content out from top to bottom.
 * The PDF builders check the fonts first, open one landscape section and fill a table before
 * adding it to the document; the workbook builders append rows in reading order. Saving is a
 * separate step, so bytes are complete before a file is touched. A missing font and a failed write
 * both surface as std::runtime_error.
 */
#include "services/bos_document_service.h"

#include "helpers/bos_format.h"

#include "pdf/blocks.h"
#include "pdf/document.h"
#include "platform/folders.h"
#include "platform/safe_file_name.h"
#include "platform/services.h"
#include "xlsx/writer.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <algorithm>
#include <stdexcept>

namespace bos {

namespace {

constexpr qreal kMm = 72.0 / 25.4;

// The two Nunito faces, checked once per document.
struct NunitoFaces {
    // Throws on the first missing face. Both PDF builders create this object before anything else,
    // so a missing font ends the export before any layout begins.
    NunitoFaces()
    {
        for (const char* path : {":/fonts/Nunito-Regular.ttf", ":/fonts/Nunito-Bold.ttf"})
            if (!QFile::exists(QString::fromLatin1(path)))
                throw std::runtime_error(std::string("Font tidak tersedia: ") + path);
    }
    pdf::TextStyle regular(qreal size, QColor color = Qt::black) const
    {
        return pdf::TextStyle{.family = QStringLiteral("Nunito"), .size = size, .weight = 400, .color = color};
    }
    // Goes through regular() and changes the weight alone, so family, size and colour handling
    // stay in one place.
    pdf::TextStyle bold(qreal size, QColor color = Qt::black) const { return regular(size, color).withWeight(700); }
};

pdf::Document landscapeDocument()
{
    pdf::Document document;
    document.addSection(
        pdf::PageSetup{.orientation = pdf::Orientation::Landscape, .margins = pdf::Edges::all(20 * kMm)});
    return document;
}

// A heading with its black rule under it.
void addHeading(pdf::Document& document, const QString& text, const pdf::TextStyle& style, qreal rule, qreal gap)
{
    document.add(pdf::text(text, style));
    // `rule` and `gap` are in points, which is why callers pass millimetres already multiplied by
    // kMm. The space below is the same for every heading.
    document.add(pdf::Divider{.thickness = rule, .color = Qt::black, .spaceAbove = gap, .spaceBelow = 5 * kMm});
}

// The cell carries its own style, for rows such as titles and subtotals that must differ from the
// table's bodyStyle.
pdf::Cell styledCell(const QString& text, const pdf::TextStyle& style)
{
    pdf::Cell cell(text);
    cell.style = style;
    return cell;
}

// The recap's text tables: the header on E8EAF6 repeated on every page, black lines, 5 points
// inside every cell, columns as wide as their contents.
pdf::Table textTable(const QStringList& headers, const QList<pdf::Align>& align, const pdf::TextStyle& head,
                     const pdf::TextStyle& body)
{
    // Comes back with its header but without body rows or column widths. The caller appends the
    // rows and then passes the table through spanned(), which sets the widths.
    pdf::Table table;
    table.columnAlign = align;
    table.grid = {1, Qt::black};
    table.cellPadding = pdf::Edges::all(5);
    table.valign = pdf::VAlign::Middle;
    // QColor ignores the alpha part of a plain number and makes the colour opaque, so six hex
    // digits are enough.
    table.headerFill = QColor(0xE8EAF6);
    table.headerStyle = head;
    table.bodyStyle = body;
    table.repeatHeader = true;
    pdf::TableRow header;
    for (const QString& h : headers)
        header.cells << pdf::Cell(h);
    table.header << header;
    return table;
}

// The columns share the content width by the widths of their texts (the longest of each).
pdf::Table spanned(pdf::Table table)
{
    // Needs a header row, whose cell count fixes the number of columns; surplus cells in a longer
    // row are not measured. Starting at 1 keeps a column with only empty texts from getting a zero
    // share. The measure is the character count, not the drawn width: a "Satuan" column with cells
    // like "pcs" gets 6 from its header, and a "Nama Barang" column whose longest item has 24
    // characters gets 24, four times as much.
    QList<qsizetype> longest(table.header.first().cells.size(), 1);
    for (const QList<pdf::TableRow>* rows : {&table.header, &table.rows})
        for (const pdf::TableRow& row : *rows)
            for (qsizetype c = 0; c < row.cells.size() && c < longest.size(); ++c)
                longest[c] = std::max(longest[c], row.cells.at(c).text.size());
    // Any widths set earlier are dropped. Rows added after this call would not count, so it has to
    // come after the last row.
    table.columns.clear();
    for (qsizetype width : longest)
        table.columns << pdf::Width::flex(qreal(width));
    return table;
}

pdf::TableRow textRow(const QStringList& cells)
{
    pdf::TableRow row;
    for (const QString& c : cells)
        row.cells << pdf::Cell(c);
    return row;
}

// The same fill as the header of the PDF recap tables, here as a hex string because the workbook
// format takes text.
xlsx::Format headerFormat()
{
    xlsx::Format format;
    format.bold = true;
    format.fill = QStringLiteral("E8EAF6");
    return format;
}

} // namespace

QList<DocumentGroup> groupsByCode(const QList<BosRencanaModel>& lines, const QList<BosKategoriModel>& categories)
{
    // Holds pointers into `categories`, so that list must stay unchanged while the map is in use.
    // The groups returned hold copies and do not depend on it.
    QHash<QString, const BosKategoriModel*> byId;
    for (const BosKategoriModel& k : categories)
        byId.insert(k.id, &k);
    QList<QString> keys;
    QHash<QString, QList<BosRencanaModel>> grouped;
    for (const BosRencanaModel& line : lines) {
        // A line without a category gets the empty key, so all such lines fall into one group.
        const QString key = line.kategoriId.value_or(QString());
        // `keys` records each key once, in order of first appearance, because QHash has no
        // dependable order. Within a group the lines keep the order they came in.
        if (!grouped.contains(key))
            keys << key;
        grouped[key] << line;
    }
    // Stable, so categories with equal codes stay in the order in which their first lines
    // appeared.
    std::stable_sort(keys.begin(), keys.end(), [&](const QString& a, const QString& b) {
        // When exactly one key is empty, that one goes last: with a = "" and b = "x" this gives
        // false, and with the two swapped it gives true.
        if (a.isEmpty() != b.isEmpty())
            return b.isEmpty();
        // The contains() test guards the dereference, since value() gives a null pointer for an
        // unknown id. Codes compare as text, character by character, so "10" comes before "2".
        const QString codeA = byId.contains(a) ? byId.value(a)->code : QString();
        const QString codeB = byId.contains(b) ? byId.value(b)->code : QString();
        return codeA.compare(codeB) < 0;
    });
    QList<DocumentGroup> groups;
    for (const QString& key : keys) {
        const BosKategoriModel* k = byId.value(key, nullptr);
        // A known category is titled like "5.1 - Buku" from its code and name; a key that matches
        // no category is titled "Lainnya".
        groups << DocumentGroup{k ? k->code + QStringLiteral(" - ") + k->name : QStringLiteral("Lainnya"),
                                grouped.value(key)};
    }
    return groups;
}

// `extension` is appended as given, so the caller includes the dot. For tingkat "MTs", tahun 2025,
// tahap " Tahap  1 " and ".pdf" the result is "rencana_bos_MTs_2025_Tahap_1.pdf".
QString rencanaFileName(const BosAnggaranModel& anggaran, const QString& extension)
{
    // The stage is part of the name: the stages of one year are separate plans, and the export
    // of one must not replace the file of another.
    QString name = QStringLiteral("rencana_bos_%1_%2").arg(anggaran.tingkat).arg(anggaran.tahun);
    // simplified() trims the ends and shrinks inner whitespace to single spaces, so each gap
    // becomes one underscore, and a stage of blanks alone adds nothing to the name.
    const QString stage = anggaran.tahap.simplified();
    if (!stage.isEmpty())
        name += QLatin1Char('_') + QString(stage).replace(QLatin1Char(' '), QLatin1Char('_'));
    return name + extension;
}

// ---- The plan -----------------------------------------------------------------------------------------

QByteArray rencanaPdf(const BosAnggaranModel& anggaran, const QList<BosRencanaModel>& lines,
                      const QList<BosKategoriModel>& categories)
{
    const NunitoFaces ts;
    pdf::Document document = landscapeDocument();
    addHeading(document, QStringLiteral("Rencana Pembelanjaan BOS"), ts.bold(18), 1, 1 * kMm);
    // The two-string arg() fills %1 and %2 in one pass, which leaves %3 for the year.
    document.add(pdf::text(QStringLiteral("%1 - %2 (%3)").arg(anggaran.tingkat, anggaran.tahap).arg(anggaran.tahun),
                           ts.regular(12)));
    document.add(pdf::Spacer{.height = 12});

    pdf::Table table;
    // Shares of the content width, 7.1 in total: the item name takes 3.0 of them, about 42
    // percent. The order must match the header, the alignments and the cell indexes used below.
    for (qreal w : {0.4, 3.0, 0.6, 0.7, 1.2, 1.2})
        table.columns << pdf::Width::flex(w);
    table.columnAlign = {pdf::Align::Center, pdf::Align::Left,  pdf::Align::Right,
                         pdf::Align::Right,  pdf::Align::Right, pdf::Align::Right};
    table.grid = {0.5, QColor(0xBDBDBD)};
    table.cellPadding = pdf::Edges::symmetric(6, 4);
    table.headerStyle = ts.bold(9);
    table.bodyStyle = ts.regular(8);
    // Unlike the recap tables, this header appears only once, at the top of the table.
    table.repeatHeader = false;
    table.header << textRow({QStringLiteral("No"), QStringLiteral("Nama Item"), QStringLiteral("Jumlah"),
                             QStringLiteral("Satuan"), QStringLiteral("Harga Satuan"), QStringLiteral("Total")});
    // Declared outside the group loop so that numbering runs on: groups of 3 and 2 lines are
    // numbered 1 to 3 and 4 to 5.
    int number = 0;
    double spent = 0;
    for (const DocumentGroup& group : groupsByCode(lines, categories)) {
        // All six cells are created, although just one has text, so the row fills every column and
        // index 1 lands in the wide name column.
        pdf::TableRow title = textRow({QString(), QString(), QString(), QString(), QString(), QString()});
        title.cells[1] = styledCell(group.title, ts.bold(9));
        table.rows << title;
        double subtotal = 0;
        for (const BosRencanaModel& line : group.lines) {
            // The total is the record's own field, not jumlah times hargaSatuan worked out again,
            // and the subtotal adds up the same field, so the printed column always agrees with
            // its sum.
            table.rows << textRow({QString::number(++number), line.namaItem, fmtNum(line.jumlah), line.satuan,
                                   fmt(line.hargaSatuan), fmt(line.total)});
            subtotal += line.total;
        }
        spent += subtotal;
        pdf::TableRow sub = textRow({QString(), QString(), QString(), QString(), QString(), QString()});
        sub.cells[4] = styledCell(QStringLiteral("Subtotal"), ts.bold(8));
        sub.cells[5] = styledCell(fmt(subtotal), ts.bold(8));
        table.rows << sub;
    }
    // Added even for a plan without lines, whose table is then the header and a TOTAL of zero.
    pdf::TableRow total = textRow({QString(), QString(), QString(), QString(), QString(), QString()});
    total.cells[4] = styledCell(QStringLiteral("TOTAL"), ts.bold(9));
    total.cells[5] = styledCell(fmt(spent), ts.bold(9));
    table.rows << total;
    document.add(table);
    return document.toPdf();
}

QByteArray rencanaWorkbook(const BosAnggaranModel& anggaran, const QList<BosRencanaModel>& lines)
{
    // Summed before any row is written, because "Direalisasi" and "Sisa" stand above the lines.
    // The lines stay in the order given, without groups, so an item's number here can differ from
    // its number in the PDF.
    double spent = 0;
    for (const BosRencanaModel& line : lines)
        spent += line.total;
    xlsx::WorkbookWriter book;
    xlsx::SheetWriter& sheet = book.addSheet(QStringLiteral("Rencana BOS"));
    sheet.appendRow({QStringLiteral("Tingkat"), anggaran.tingkat});
    sheet.appendRow({QStringLiteral("Tahap"), anggaran.tahap});
    sheet.appendRow({QStringLiteral("Tahun"), QString::number(anggaran.tahun)});
    sheet.appendRow({QStringLiteral("Anggaran"), fmt(anggaran.nominal)});
    sheet.appendRow({QStringLiteral("Direalisasi"), fmt(spent)});
    // Goes negative when the lines add up to more than the budget.
    sheet.appendRow({QStringLiteral("Sisa"), fmt(anggaran.nominal - spent)});
    // An empty row that sets the summary apart from the item table.
    sheet.appendRow({QString()});
    const xlsx::Format header = headerFormat();
    sheet.appendRow({QStringLiteral("No"), QStringLiteral("Nama Item"), QStringLiteral("Jumlah"),
                     QStringLiteral("Satuan"), QStringLiteral("Harga Satuan"), QStringLiteral("Total")},
                    &header);
    int number = 0;
    for (const BosRencanaModel& line : lines)
        sheet.appendRow({QString::number(++number), line.namaItem, fmtNum(line.jumlah), line.satuan,
                         fmt(line.hargaSatuan), fmt(line.total)});
    sheet.appendRow({QString(), QString(), QString(), QString(), QStringLiteral("TOTAL"), fmt(spent)});
    return book.toBytes();
}

// ---- The recap ----------------------------------------------------------------------------------------

QByteArray rekapPdf(const QList<BosRekapTotal>& totals, const QList<BosRekapTingkat>& items)
{
    const NunitoFaces ts;
    // Summed ahead of the layout because the three summary boxes come before the table that lists
    // the levels.
    double budget = 0;
    double spent = 0;
    for (const BosRekapTotal& t : totals) {
        budget += t.totalAnggaran;
        spent += t.totalBelanja;
    }
    const double remainder = budget - spent;
    pdf::Document document = landscapeDocument();
    addHeading(document, QStringLiteral("Rekap Total Pembelanjaan BOS"), ts.bold(18), 1, 1 * kMm);
    document.add(pdf::text(QStringLiteral("Dari awal sampai sekarang"), ts.regular(10, QColor(0x757575))));
    document.add(pdf::Spacer{.height = 16});

    // Builds one box, label above amount. Its width of 180 must match the fixed columns of the row
    // below.
    const auto summary = [&](const QString& label, double value, const QColor& color) {
        return pdf::Box{.child = pdf::Column{{pdf::text(label, ts.regular(9, QColor(0x757575)), pdf::Align::Center),
                                              pdf::Spacer{.height = 4},
                                              pdf::text(fmt(value), ts.bold(13, color), pdf::Align::Center)}},
                        .border = pdf::Borders::all(1, QColor(0xE0E0E0)),
                        .radius = 6,
                        .padding = pdf::Edges::all(10),
                        .width = 180};
    };
    // The boxes take 540 points, and the empty blocks share the rest as 1:2:2:1. With 180 points
    // left over, that is 30 at each edge and 60 between boxes. The remainder turns red only below
    // zero; exactly zero is still green.
    document.add(
        pdf::Row{{{pdf::Width::flex(), pdf::Block()},
                  {pdf::Width::fixed(180), summary(QStringLiteral("Total Anggaran"), budget, QColor(0x2196F3))},
                  {pdf::Width::flex(2), pdf::Block()},
                  {pdf::Width::fixed(180), summary(QStringLiteral("Total Belanja"), spent, QColor(0xFF9800))},
                  {pdf::Width::flex(2), pdf::Block()},
                  {pdf::Width::fixed(180),
                   summary(QStringLiteral("Sisa"), remainder, remainder < 0 ? QColor(0xF44336) : QColor(0x4CAF50))},
                  {pdf::Width::flex(), pdf::Block()}}});
    document.add(pdf::Spacer{.height = 20});

    pdf::Table levels = textTable(
        {QStringLiteral("Tingkat"), QStringLiteral("Anggaran"), QStringLiteral("Belanja"), QStringLiteral("Sisa")},
        {pdf::Align::Left, pdf::Align::Right, pdf::Align::Right, pdf::Align::Right}, ts.bold(10), ts.regular(9));
    // Each level shows the `sisa` of its record, while the TOTAL row shows the difference of the
    // two sums.
    for (const BosRekapTotal& t : totals)
        levels.rows << textRow({t.tingkat, fmt(t.totalAnggaran), fmt(t.totalBelanja), fmt(t.sisa)});
    levels.rows << textRow({QStringLiteral("TOTAL"), fmt(budget), fmt(spent), fmt(remainder)});
    // Widths are set after the TOTAL row is in, as its amounts are often the longest texts of
    // their columns.
    document.add(spanned(levels));

    // Without items the document ends after the levels table, with no empty heading.
    if (!items.isEmpty()) {
        document.add(pdf::Spacer{.height = 24 + 3 * kMm});
        addHeading(document, QStringLiteral("Rekap Barang per Tingkat"), ts.bold(14), 0.2, 0);
        for (const BosRekapTingkat& level : items) {
            document.add(pdf::Spacer{.height = 12});
            document.add(pdf::text(level.tingkat, ts.bold(12)));
            document.add(pdf::Spacer{.height = 4});
            pdf::Table table = textTable({QStringLiteral("Nama Barang"), QStringLiteral("Satuan"),
                                          QStringLiteral("Total Qty"), QStringLiteral("Total Harga")},
                                         {pdf::Align::Left, pdf::Align::Left, pdf::Align::Right, pdf::Align::Right},
                                         ts.bold(9), ts.regular(8));
            // Both sums start again for each level, so a TOTAL row covers its own table alone.
            double quantity = 0;
            double price = 0;
            for (const BosRekapItem& item : level.items) {
                table.rows << textRow({item.namaItem, item.satuan, fmtNum(item.totalJumlah), fmt(item.totalHarga)});
                quantity += item.totalJumlah;
                price += item.totalHarga;
            }
            table.rows << textRow({QStringLiteral("TOTAL"), QString(), fmtNum(quantity), fmt(price)});
            document.add(spanned(table));
        }
    }
    return document.toPdf();
}

QByteArray rekapWorkbook(const QList<BosRekapTotal>& totals, const QList<BosRekapTingkat>& items)
{
    double budget = 0;
    double spent = 0;
    for (const BosRekapTotal& t : totals) {
        budget += t.totalAnggaran;
        spent += t.totalBelanja;
    }
    xlsx::WorkbookWriter book;
    xlsx::SheetWriter& sheet = book.addSheet(QStringLiteral("Rekap BOS"));
    const xlsx::Format header = headerFormat();
    sheet.appendRow(
        {QStringLiteral("Tingkat"), QStringLiteral("Anggaran"), QStringLiteral("Belanja"), QStringLiteral("Sisa")},
        &header);
    for (const BosRekapTotal& t : totals)
        sheet.appendRow({t.tingkat, fmt(t.totalAnggaran), fmt(t.totalBelanja), fmt(t.sisa)});
    sheet.appendRow({QStringLiteral("TOTAL"), fmt(budget), fmt(spent), fmt(budget - spent)});
    // Same condition as in the PDF: no items, no second part. Everything goes on the one sheet,
    // with blank rows between the blocks.
    if (!items.isEmpty()) {
        sheet.appendRow({QString()});
        xlsx::Format title;
        title.bold = true;
        title.fontSize = 12;
        sheet.appendRow({QStringLiteral("Rekap Barang per Tingkat")}, &title);
        for (const BosRekapTingkat& level : items) {
            sheet.appendRow({QString()});
            // The level's name stands in the first header cell, where the PDF has "Nama Barang"
            // and prints the level above the table.
            sheet.appendRow(
                {level.tingkat, QStringLiteral("Satuan"), QStringLiteral("Total Qty"), QStringLiteral("Total Harga")},
                &header);
            double quantity = 0;
            double price = 0;
            for (const BosRekapItem& item : level.items) {
                sheet.appendRow({item.namaItem, item.satuan, fmtNum(item.totalJumlah), fmt(item.totalHarga)});
                quantity += item.totalJumlah;
                price += item.totalHarga;
            }
            sheet.appendRow({QStringLiteral("TOTAL"), QString(), fmtNum(quantity), fmt(price)});
        }
    }
    return book.toBytes();
}

// ---- Saving ---------------------------------------------------------------------------------------------

QString saveToDocuments(const QByteArray& bytes, const QString& fileName)
{
    const QString folder = platform::Services::folders().documents();
    // Also succeeds when the folder exists. The result is not tested here: if the folder could not
    // be made, opening the file below fails and reports it.
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(platform::safeFileName(fileName));
    // QSaveFile writes to a temporary file and puts it in place only on commit(), so a failed
    // export leaves an earlier file of the same name as it was.
    QSaveFile file(path);
    // The order matters: a short write stops the chain before commit(), and the destructor then
    // discards the temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("Tidak dapat menulis %1: %2").arg(path, file.errorString()).toStdString());
    // The path really written, whose name can differ from `fileName` after safeFileName(); callers
    // should show or open this one.
    return path;
}

} // namespace bos
