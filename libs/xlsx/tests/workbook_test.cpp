// Workbooks through the writer and back through the reader, workbooks saved by LibreOffice and
// openpyxl, hand-made parts in the shapes other programs write (inline strings, rich text, the 1904
// date system, cells without references, empty values, every form of well-formed XML), and date
// serial numbers.
#include "package_builder.h"

#include "xlsx/reader.h"
#include "xlsx/writer.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace xlsx;
using xlsx_test::partOf;
using xlsx_test::workbookParts;
using xlsx_test::zipOf;

// Writes one cell of each kind, reads the package back from memory and compares values, types and
// the size of the sheet. Positions are zero-based, so row 2, column 1 is B3.
TEST(WorkbookRoundTrip, EveryCellKindComesBackAsWritten)
{
    WorkbookWriter book;
    SheetWriter& sheet = book.addSheet(QStringLiteral("Data Siswa"));
    const Format header{.bold = true, .fill = QStringLiteral("FFEEEEEE"), .wrap = true, .border = Format::Border::Thin};
    // appendRow returns the index of the row it filled, so the two calls give 0 and 1 and the
    // explicit writes go on at row 2.
    EXPECT_EQ(sheet.appendRow({QStringLiteral("NIS"), QStringLiteral("Nama"), QStringLiteral("Nilai")}, &header), 0);
    EXPECT_EQ(sheet.appendRow({QStringLiteral("0012"), QStringLiteral("Ahmad \"Fauzi\" <&>"), QStringLiteral("1.5E2")}),
              1);
    sheet.writeText(2, 0, QStringLiteral("مدرسة ✓ Ünïcödé"));
    sheet.writeNumber(2, 1, 123);
    sheet.writeNumber(2, 2, 12.5);
    sheet.writeBoolean(3, 0, true);
    sheet.writeBoolean(3, 1, false);
    sheet.writeDate(4, 0, QDate(2025, 3, 14));
    sheet.writeDateTime(4, 1, QDateTime(QDate(2024, 2, 29), QTime(7, 30, 15)));
    // The writer stores the result it is given, so the test supplies the right one: B3 + C3 is 123
    // + 12.5 = 135.5.
    sheet.writeFormula(5, 0, QStringLiteral("=B3+C3"), 135.5);
    sheet.writeFormula(5, 1, QStringLiteral("=A2&\"x\""), QStringLiteral("0012x"));
    sheet.writeText(9, 7, QStringLiteral("jauh")); // sparse: rows 6 to 8 and columns up to G are empty
    SheetWriter& second = book.addSheet(QStringLiteral("Kedua"));
    second.appendRow({QStringLiteral("hanya satu")});

    WorkbookReader reader(book.toBytes());
    EXPECT_EQ(reader.sheetNames(), QStringList({"Data Siswa", "Kedua"}));
    EXPECT_EQ(reader.dateSystem(), DateSystem::Date1900);
    const Sheet read = reader.sheet(0);
    // The farthest cell is row 9, column 7, so the sheet counts 10 rows and 8 columns although
    // most of them are empty.
    EXPECT_EQ(read.rowCount(), 10);
    EXPECT_EQ(read.columnCount(), 8);
    EXPECT_EQ(read.cell(0, 0), Cell::text(QStringLiteral("NIS")));
    EXPECT_EQ(read.cell(1, 0), Cell::text(QStringLiteral("0012"))); // text stays text
    EXPECT_EQ(read.cell(1, 1), Cell::text(QStringLiteral("Ahmad \"Fauzi\" <&>")));
    // The text looks like a number in exponent form; it must not come back as 150.
    EXPECT_EQ(read.cell(1, 2), Cell::text(QStringLiteral("1.5E2")));
    EXPECT_EQ(read.cell(2, 0), Cell::text(QStringLiteral("مدرسة ✓ Ünïcödé")));
    EXPECT_EQ(read.cell(2, 1), Cell::number(123));
    EXPECT_EQ(read.cell(2, 2), Cell::number(12.5));
    EXPECT_EQ(read.cell(3, 0), Cell::boolean(true));
    EXPECT_EQ(read.cell(3, 1), Cell::boolean(false));
    // A date is stored as a plain number, so it is recognised by the number format the writer gave
    // the cell.
    EXPECT_TRUE(read.cell(4, 0).isDate());
    EXPECT_EQ(read.cell(4, 0).dateTimeValue(DateSystem::Date1900), QDateTime(QDate(2025, 3, 14), QTime(0, 0)));
    EXPECT_EQ(read.cell(4, 1).dateTimeValue(DateSystem::Date1900), QDateTime(QDate(2024, 2, 29), QTime(7, 30, 15)));
    // The number 123 would be a valid serial, but without a date format it stays a number.
    EXPECT_FALSE(read.cell(2, 1).isDate());
    // The last argument marks the value as the result of a formula, here and in the text below.
    EXPECT_EQ(read.cell(5, 0), Cell::number(135.5, false, true));
    EXPECT_EQ(read.cell(5, 1), Cell::text(QStringLiteral("0012x"), true));
    EXPECT_TRUE(read.cell(7, 3).isEmpty());
    // A row in which nothing was written is still filled up to the width of the sheet.
    EXPECT_EQ(read.row(7).size(), 8);
    EXPECT_EQ(read.cell(9, 7), Cell::text(QStringLiteral("jauh")));
    // A position outside the sheet reads as an empty cell and is no error.
    EXPECT_TRUE(read.cell(99, 99).isEmpty());
    EXPECT_EQ(read.displayText(2, 2), "12.5");
    EXPECT_EQ(read.displayText(3, 0), "TRUE");

    const std::optional<Sheet> byName = reader.sheet(u"Kedua");
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->cell(0, 0).textValue(), "hanya satu");
    // The lookup is stricter than the writer, which refuses a second sheet whose name differs only
    // in case.
    EXPECT_EQ(reader.sheetIndex(u"kedua"), -1); // names match exactly
    EXPECT_FALSE(reader.sheet(u"Tidak Ada"));
    // The book has two sheets, so index 2 is the first one out of range. An unknown name gives no
    // value, whereas a wrong index throws.
    EXPECT_THROW(reader.sheet(2), std::out_of_range);
}

// Checks the XML in the package itself for layout: merges, widths, frozen panes, validation lists
// and styles. The substrings are matched exactly, so the order of attributes counts too.
TEST(WorkbookRoundTrip, LayoutReachesThePackage)
{
    WorkbookWriter book;
    SheetWriter& sheet = book.addSheet(QStringLiteral("Template Siswa"));
    const Format box{.bold = true, .fill = QStringLiteral("FFFFF8E1"), .wrap = true, .border = Format::Border::Thin};
    // The merge covers A1:D1 and touches row 0, so the two appended rows land in rows 1 and 2.
    sheet.mergeRange(0, 0, 0, 3, QStringLiteral("Judul"), &box);
    sheet.appendRow({QStringLiteral("No"), QStringLiteral("Nama"), QStringLiteral("L/P"), QString()});
    sheet.appendRow({QStringLiteral("1"), QStringLiteral("abcdefghij"), QStringLiteral("L")});
    sheet.setColumnWidth(0, 6);
    sheet.setAutoFit(1);
    sheet.setAutoFit(2);
    sheet.setColumnWidth(2, 50); // an explicit width wins over auto-fit
    sheet.freezePanes(2, 0);
    // The list covers C3:C201, the rows below the title and the header.
    sheet.setValidationList(2, 2, 200, 2, {.values = {QStringLiteral("L"), QStringLiteral("P")}});
    sheet.setValidationList(2, 3, 200, 3, {.sourceRange = QStringLiteral("=Kelas!$A$1:$A$40")});
    // One value of 300 characters is over the limit of 255 for a list. The call throws before it
    // records the list, so the package made below is not affected.
    EXPECT_THROW(sheet.setValidationList(0, 0, 1, 0, {.values = {QString(300, u'x')}}), WriteError);
    EXPECT_THROW(sheet.mergeRange(0, 1, 1, 1), WriteError); // overlaps the title
    // The earlier reference to the first sheet stays usable after this call, as each sheet is
    // allocated on its own.
    book.addSheet(QStringLiteral("Kelas")).appendRow({QStringLiteral("VII A")});
    // Ten characters of 7 pixels and 9 pixels of extra space are 79 pixels, or 79 / 7 = 11.2857
    // characters. Rounded down to a 256th that is 2889 / 256 = 11.28515625, the width expected in
    // the XML below.
    EXPECT_EQ(*sheet.autoFitWidth(1), 2889.0 / 256); // the longest text has 10 characters
    const QByteArray bytes = book.toBytes();

    const QByteArray xml = partOf(bytes, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(xml.contains(R"(<mergeCell ref="A1:D1"/>)")) << xml.toStdString();
    // Two frozen rows make the third row the first that scrolls, hence A3.
    EXPECT_TRUE(xml.contains(R"(<pane ySplit="2" topLeftCell="A3" activePane="bottomLeft" state="frozen"/>)"));
    // Fixed values are stored as one quoted string joined by commas, while a source range is
    // stored as a formula without its leading equals sign.
    EXPECT_TRUE(xml.contains(R"(<formula1>"L,P"</formula1>)"));
    EXPECT_TRUE(xml.contains(R"(<formula1>Kelas!$A$1:$A$40</formula1>)"));
    EXPECT_TRUE(
        QRegularExpression(R"(<col min="2" max="2" width="11.28515625")").match(QString::fromUtf8(xml)).hasMatch());
    // The explicit 50 gains 5 pixels of padding: 355 / 7 = 50.714, rounded down to a 256th is
    // 50.7109375. Without the padding the auto-fit column would differ from this one in the same
    // way, so both are checked.
    EXPECT_TRUE(
        QRegularExpression(R"(<col min="3" max="3" width="50.7109375")").match(QString::fromUtf8(xml)).hasMatch());
    const QByteArray styles = partOf(bytes, QStringLiteral("xl/styles.xml"));
    EXPECT_TRUE(styles.contains(R"(<fgColor rgb="FFFFF8E1"/>)")) << styles.toStdString();
    EXPECT_TRUE(styles.contains(R"(<left style="thin">)"));
    EXPECT_TRUE(styles.contains("wrapText=\"1\""));

    const Sheet read = WorkbookReader(bytes).sheet(0);
    EXPECT_EQ(read.cell(0, 0).textValue(), "Judul");
    EXPECT_EQ(read.cell(2, 1).textValue(), "abcdefghij");
}

// Each call breaks one rule and must throw at once, before any package is made.
TEST(WorkbookRoundTrip, WritingRefusesWhatTheFormatCannotHold)
{
    WorkbookWriter book;
    EXPECT_THROW(book.addSheet(QString()), WriteError);
    EXPECT_THROW(book.addSheet(QStringLiteral("a/b")), WriteError);
    // A sheet name may have 31 characters, so 32 is the shortest name that is too long.
    EXPECT_THROW(book.addSheet(QString(32, u'x')), WriteError);
    SheetWriter& sheet = book.addSheet(QStringLiteral("Satu"));
    // Sheet names are compared without regard to case.
    EXPECT_THROW(book.addSheet(QStringLiteral("SATU")), WriteError);
    // Indexes start at 0, so kMaxRows and kMaxColumns themselves are the first positions outside
    // the sheet.
    EXPECT_THROW(sheet.writeText(kMaxRows, 0, QStringLiteral("x")), WriteError);
    EXPECT_THROW(sheet.writeText(0, kMaxColumns, QStringLiteral("x")), WriteError);
    // A cell holds at most 32767 characters.
    EXPECT_THROW(sheet.writeText(0, 0, QString(40000, u'x')), WriteError);
    EXPECT_THROW(sheet.writeNumber(0, 0, std::numeric_limits<double>::infinity()), WriteError);

    // A workbook without sheets still opens with its one empty sheet.
    WorkbookWriter empty;
    WorkbookReader reader(empty.toBytes());
    EXPECT_EQ(reader.sheetNames(), QStringList({"Sheet1"}));
    EXPECT_EQ(reader.sheet(0).rowCount(), 0);
}

// Reads a stored file, so the expected values below are tied to the contents of that fixture.
TEST(WorkbookFixture, AWorkbookSavedByLibreOfficeReadsAsShown)
{
    QFile file(QStringLiteral(XLSX_FIXTURES "/office_students.xlsx"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    WorkbookReader reader(file.readAll());
    EXPECT_EQ(reader.sheetNames(), QStringList({"Template Siswa", "Catatan"}));
    const Sheet sheet = *reader.sheet(u"Template Siswa");
    // The empty first row counts, so that row indexes keep matching the row numbers in the file.
    EXPECT_EQ(sheet.rowCount(), 5);
    EXPECT_EQ(sheet.columnCount(), 6);
    for (int c = 0; c < 6; ++c)
        EXPECT_TRUE(sheet.cell(0, c).isEmpty()) << c; // the empty first row
    EXPECT_EQ(sheet.cell(1, 2).textValue(), "Nama Lengkap*");
    EXPECT_EQ(sheet.cell(2, 0), Cell::number(1001));
    EXPECT_EQ(sheet.cell(2, 1), Cell::text(QStringLiteral("0012345678")));
    EXPECT_EQ(sheet.cell(2, 2), Cell::text(QStringLiteral("Siti Nurhaliza")));
    EXPECT_TRUE(sheet.cell(2, 3).isDate());
    // The date is worked out with the date system the file declares, as the same serial means
    // another day in the other system.
    EXPECT_EQ(sheet.cell(2, 3).dateTimeValue(reader.dateSystem())->date(), QDate(2010, 3, 14));
    EXPECT_EQ(sheet.cell(3, 3).dateTimeValue(reader.dateSystem())->date(), QDate(2009, 12, 1));
    EXPECT_EQ(sheet.cell(2, 4), Cell::number(87.5));
    // A gap inside a row reads as an empty cell and does not shift the cells after it.
    EXPECT_TRUE(sheet.cell(3, 1).isEmpty());
    EXPECT_EQ(sheet.cell(3, 4), Cell::number(90, false, true)); // formula, its cached value
    EXPECT_EQ(sheet.cell(4, 0).textValue(), "Siti Nurhaliza");  // the same shared string again
    EXPECT_EQ(sheet.cell(4, 4), Cell::text(QStringLiteral("Rata: 88.75"), true));
    EXPECT_EQ(reader.sheet(1).cell(0, 0).textValue(), "Baris kedua ada di lembar kedua");
}

// The same student list as openpyxl writes it (every string inline, no formula calculated) and as
// LibreOffice saves it after calculating it (shared strings, cached values, an empty text result
// as an empty value): both read cell for cell alike, save for what only LibreOffice calculated.
TEST(WorkbookFixture, TheStudentListOfTwoWritersReads)
{
    // One cell of the list: its reference, the value in the openpyxl file and, where it differs,
    // the value in the LibreOffice file.
    struct Expected {
        const char* ref;
        Cell openpyxl;
        std::optional<Cell> libreOffice; // none: as openpyxl's
    };
    const Cell siti = Cell::text(QStringLiteral("Siti Nurhaliza"));
    const QList<Expected> cells = {
        {"A2", Cell::text(QStringLiteral("NIS*")), {}},
        {"G2", Cell::text(QStringLiteral("Catatan")), {}},
        {"ZZ2", Cell::text(QStringLiteral("Kolom jauh")), {}},
        {"A3", Cell::number(1001), {}},
        {"B3", Cell::text(QStringLiteral("0012345678")), {}},
        {"C3", siti, {}},
        {"E3", Cell::number(87.5), {}},
        {"F3", Cell(), Cell::number(88.75, false, true)},
        {"G3", Cell::text(QStringLiteral("A & B <c>")), {}},
        {"B4", Cell(), {}},
        {"F4", Cell(), Cell::number(180, false, true)},
        {"G4", Cell::text(QStringLiteral("مدرسة ✓")), {}},
        {"A5", siti, {}},
        {"B5", Cell::text(QStringLiteral("  spasi  ")), {}},
        {"F5", Cell(), {}}, // an empty text result
        {"G5", Cell(), Cell::text(QStringLiteral("Siti Nurhaliza ok"), true)},
        {"ZZ5", Cell::text(QStringLiteral("jauh")), {}},
    };
    for (const QString& file :
         {QStringLiteral("openpyxl_students.xlsx"), QStringLiteral("libreoffice_students.xlsx")}) {
        SCOPED_TRACE(file.toStdString());
        QFile fixture(QStringLiteral(XLSX_FIXTURES "/") + file);
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        // The reader gets the bytes of the whole file; the fixture itself is not needed
        // afterwards.
        const WorkbookReader reader(fixture.readAll());
        EXPECT_EQ(reader.sheetNames(), QStringList({"Template Siswa", "Catatan"}));
        const Sheet sheet = reader.sheet(0);
        EXPECT_EQ(sheet.rowCount(), 5);
        // ZZ is column 26 * 26 + 26 = 702, with index 701. The far cells at ZZ2 and ZZ5 set the
        // width of the sheet.
        EXPECT_EQ(sheet.columnCount(), columnIndex(u"ZZ") + 1);
        const QList<Cell> first = sheet.row(0);
        // Row 1 of the file holds nothing, yet it comes back as a row of empty cells.
        EXPECT_TRUE(std::all_of(first.cbegin(), first.cend(), [](const Cell& c) { return c.isEmpty(); }));
        const bool libreOffice = file.startsWith(u"libreoffice");
        for (const Expected& e : cells) {
            const CellRef at = *parseCellRef(QString::fromLatin1(e.ref));
            // The reference is turned into zero-based indexes first: G3 becomes row 2, column 6.
            // Where no separate LibreOffice value is given, the openpyxl value must hold for both
            // files.
            EXPECT_EQ(sheet.cell(at.row, at.column), libreOffice ? e.libreOffice.value_or(e.openpyxl) : e.openpyxl)
                << e.ref;
        }
        // The dates are checked apart from the list, by the moment they stand for. The second one
        // has a time of day, so the fraction of the serial is tested too.
        EXPECT_TRUE(sheet.cell(2, 3).isDate());
        EXPECT_EQ(sheet.cell(2, 3).dateTimeValue(reader.dateSystem()), QDateTime(QDate(2010, 3, 14), QTime(0, 0)));
        EXPECT_EQ(sheet.cell(3, 3).dateTimeValue(reader.dateSystem()), QDateTime(QDate(2009, 12, 1), QTime(6, 30)));
        EXPECT_EQ(reader.sheet(1).cell(0, 0), Cell::text(QStringLiteral("Lembar kedua")));
    }
}

// A cell whose value is empty is an empty cell whatever its type: a formula its writer did not
// calculate (<f>…</f><v/>), a bare <v></v>, an empty inline string.
TEST(WorkbookFixture, CellsWithAnEmptyValueAreEmpty)
{
    // The list goes through the cell types with an empty or blank value, most of them with a
    // formula that has no stored result.
    const QList<QByteArray> cells = {
        R"(<c r="B1"><f>A1*2</f><v></v></c>)",
        R"(<c r="B1" t="n"><f>A1*2</f><v/></c>)",
        R"(<c r="B1" t="s"><f>A1</f><v/></c>)",
        R"(<c r="B1" t="b"><f>A1&gt;1</f><v></v></c>)",
        R"(<c r="B1" t="e"><f>1/0</f><v/></c>)",
        R"(<c r="B1" t="d"><v> </v></c>)",
        R"(<c r="B1" t="str"><f>""</f><v></v></c>)",
        R"(<c r="B1" t="inlineStr"><is><t></t></is></c>)",
        R"(<c r="B1" s="1"><v/></c>)",
    };
    for (const QByteArray& cell : cells) {
        // A1 holds a real value and B1 the cell under test, so a B1 that was wrongly kept would
        // make the sheet two columns wide.
        const QByteArray data = R"(<row r="1"><c r="A1"><v>3</v></c>)" + cell + "</row>";
        // The shared string table has an entry at index 0. If an empty index were read as 0, the
        // cell would show "x" instead of being empty.
        const Sheet sheet =
            WorkbookReader(zipOf(workbookParts({{QStringLiteral("S"), data}}, "<si><t>x</t></si>"))).sheet(0);
        EXPECT_EQ(sheet.columnCount(), 1) << cell.toStdString();
        EXPECT_EQ(sheet.cell(0, 0), Cell::number(3)) << cell.toStdString();
    }
}

// The forms of XML other writers use: prefixed elements, an XML declaration and a byte order mark,
// comments and processing instructions, CDATA, character references, single quotes, line ends, and
// a text longer than the chunks a part is inflated in.
TEST(WorkbookFixture, EveryFormOfWellFormedXmlReads)
{
    // One way of writing a cell and the text it must give.
    struct Case {
        const char* name;
        QByteArray sheetData;
        QString text;
        const char* ref = "A1"; // where the text is
    };
    // The text has 200005 characters. Its different ending shows whether the last chunk arrived.
    const QString longText = QString(200'000, u'x') + QStringLiteral("akhir");
    // All but one case put the text in A1. In the case with references in attributes, &#x42;1
    // spells B1 and inline&#83;tr spells inlineStr, so both position and type depend on decoding
    // attributes. For line ends, XML turns a carriage return, alone or before a line feed, into
    // one line feed.
    const QList<Case> cases = {
        {"plain", R"(<row><c t="inlineStr"><is><t>teks</t></is></c></row>)", QStringLiteral("teks")},
        {"comments and instructions",
         R"(<!-- a --><row><?pi data?><c t="inlineStr"><!--b--><is><t>te<!-- c -->ks</t></is></c></row>)",
         QStringLiteral("teks")},
        {"CDATA", R"(<row><c t="inlineStr"><is><t>a<![CDATA[<&>]]>b</t></is></c></row>)", QStringLiteral("a<&>b")},
        {"references",
         R"(<row><c t="inlineStr"><is><t>&#65;&#x42;&lt;&amp;&gt;&quot;&apos;&#x1F600;</t></is></c></row>)",
         QStringLiteral("AB<&>\"'😀")},
        {"references in attributes", R"(<row><c r="&#x42;1" t="inline&#83;tr"><is><t>b</t></is></c></row>)",
         QStringLiteral("b"), "B1"},
        {"single quotes and spaces around =", R"(<row r = '1' ><c r='A1' t = 'inlineStr' ><is><t>q</t></is></c></row>)",
         QStringLiteral("q")},
        {"line ends", "<row><c t=\"inlineStr\"><is><t>a\r\nb\rc\nd</t></is></c></row>", QStringLiteral("a\nb\nc\nd")},
        {"a long text", R"(<row><c t="inlineStr"><is><t>)" + longText.toUtf8() + "</t></is></c></row>", longText},
    };
    for (const Case& c : cases) {
        QList<xlsx_test::Part> parts = workbookParts({{QStringLiteral("S"), c.sheetData}});
        const Sheet sheet = WorkbookReader(zipOf(parts)).sheet(0);
        const CellRef at = *parseCellRef(QString::fromLatin1(c.ref));
        EXPECT_EQ(sheet.cell(at.row, at.column), Cell::text(c.text)) << c.name;
    }

    // A writer's own prefix for the main namespace, a byte order mark and the XML declaration.
    const QByteArray prefixed =
        "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?>\r\n<x:worksheet "
        "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData><x:row r=\"2\"><x:c "
        "r=\"C2\"><x:v>4.5e1</x:v></x:c></x:row></x:sheetData></x:worksheet>\n";
    // The helper wraps sheet data in unprefixed elements, so the sheet is made empty here and its
    // whole part is replaced below.
    QList<xlsx_test::Part> parts = workbookParts({{QStringLiteral("S"), QByteArray()}});
    for (xlsx_test::Part& p : parts)
        if (p.name == QStringLiteral("xl/worksheets/sheet1.xml"))
            p.data = prefixed;
    const Sheet sheet = WorkbookReader(zipOf(parts)).sheet(0);
    // The cell C2 is row 1, column 2, and 4.5e1 is 45.
    EXPECT_EQ(sheet.cell(1, 2), Cell::number(45));
}

TEST(WorkbookFixture, PartsAsOtherProgramsWriteThem)
{
    // Inline strings, rich-text runs with a phonetic run, cells and rows without references, an
    // error cell, an ISO date cell, booleans, a custom date format and the 1904 date system.
    const QByteArray styles =
        R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="2"><numFmt numFmtId="170" formatCode="[$-421]d mmmm yyyy;@"/><numFmt numFmtId="171" formatCode="&quot;Rp&quot; #,##0"/></numFmts><cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="170"/><xf numFmtId="171"/><xf numFmtId="14"/></cellXfs></styleSheet>)";
    // The first row has no number and becomes row 1; its cells follow each other from A. In row 3
    // the two cells after B3 have no reference and become C3 and D3. Row 2 is left out on purpose.
    const QByteArray sheet1 =
        R"(<row><c t="inlineStr"><is><t>Inline</t></is></c><c t="s"><v>0</v></c><c t="b"><v>1</v></c></row>)"
        R"(<row r="3"><c r="B3" s="1"><v>0</v></c><c s="2"><v>150000</v></c><c s="3"><v>1.5</v></c></row>)"
        R"(<row r="4"><c r="A4" t="e"><v>#DIV/0!</v></c><c r="B4" t="d"><v>2024-07-01T06:00:00</v></c><c r="C4" t="str"><f>A1</f><v>Inline</v></c></row>)"
        R"(<row r="5"><c r="A5" s="2"/></row>)"; // a styled cell without a value is no cell
    // The two runs make up one string, "Kaya teks". The phonetic run is a reading aid and must not
    // be added to it.
    const QByteArray strings =
        R"(<si><r><t>Kaya </t></r><r><rPr><b/></rPr><t xml:space="preserve">teks</t></r><rPh><t>ふりがな</t></rPh></si>)";
    WorkbookReader reader(zipOf(workbookParts({{QStringLiteral("Lembar"), sheet1}}, strings, styles, true)));
    EXPECT_EQ(reader.dateSystem(), DateSystem::Date1904);
    const Sheet sheet = reader.sheet(0);
    // Row 5 holds only a styled cell without a value, so the sheet ends at row 4.
    EXPECT_EQ(sheet.rowCount(), 4);
    EXPECT_EQ(sheet.cell(0, 0), Cell::text(QStringLiteral("Inline")));
    EXPECT_EQ(sheet.cell(0, 1), Cell::text(QStringLiteral("Kaya teks")));
    EXPECT_EQ(sheet.cell(0, 2), Cell::boolean(true));
    // The missing row 2 is filled in as empty cells when the whole sheet is read.
    EXPECT_TRUE(sheet.row(1).front().isEmpty());
    // In the 1904 system day 0 is 1904-01-01, so the serial 0 is a valid date; 1.5 in D3 is noon
    // on the next day.
    EXPECT_EQ(sheet.cell(2, 1).dateTimeValue(DateSystem::Date1904)->date(), QDate(1904, 1, 1));
    EXPECT_EQ(sheet.cell(2, 2), Cell::number(150000)); // a money format is no date
    EXPECT_TRUE(sheet.cell(2, 3).isDate());
    EXPECT_EQ(sheet.cell(2, 3).dateTimeValue(DateSystem::Date1904), QDateTime(QDate(1904, 1, 2), QTime(12, 0)));
    EXPECT_EQ(sheet.cell(3, 0), Cell::error(QStringLiteral("#DIV/0!")));
    // An ISO date names its day in full, so the 1904 system must not move it.
    EXPECT_EQ(sheet.cell(3, 1).dateTimeValue(DateSystem::Date1904), QDateTime(QDate(2024, 7, 1), QTime(6, 0)));
    EXPECT_EQ(sheet.cell(3, 2), Cell::text(QStringLiteral("Inline"), true));

    // Streaming gives the rows one at a time and stops when asked.
    QList<int> rows;
    reader.readRows(0, [&](const RowCells& row) {
        rows << row.row;
        // The callback returns true after the first row and false after the second, which stops
        // the reading.
        return rows.size() < 2;
    });
    // Row 2 of the file, index 1, is not reported: streaming gives the rows that are present,
    // while a whole sheet fills the gap.
    EXPECT_EQ(rows, QList<int>({0, 2}));
}

// Checks the conversion between serials and dates, then cell references and column names at the
// limits of a sheet.
TEST(DateSerials, BothSystemsAndTheirEdges)
{
    struct Case {
        double serial;
        DateSystem system;
        std::optional<QDateTime> expected;
    };
    // The 1900 system counts a 29 February 1900 that never existed as 60, so serials from 61 on
    // are one day ahead of a true count. The 1904 serial of a day is 1462 lower: 45730 - 1462 =
    // 44268. The serial ending in .999999999 is less than a tenth of a millisecond before midnight
    // and rounds up to the next day. A negative serial and one beyond the year 9999 give no date.
    const QList<Case> cases = {
        {1, DateSystem::Date1900, QDateTime(QDate(1900, 1, 1), QTime(0, 0))},
        {59, DateSystem::Date1900, QDateTime(QDate(1900, 2, 28), QTime(0, 0))},
        {60, DateSystem::Date1900, std::nullopt}, // the spreadsheet's 1900-02-29
        {61, DateSystem::Date1900, QDateTime(QDate(1900, 3, 1), QTime(0, 0))},
        {45730.75, DateSystem::Date1900, QDateTime(QDate(2025, 3, 14), QTime(18, 0))},
        {45730.999999999, DateSystem::Date1900, QDateTime(QDate(2025, 3, 15), QTime(0, 0))}, // rounds to the ms
        {0, DateSystem::Date1904, QDateTime(QDate(1904, 1, 1), QTime(0, 0))},
        {44268, DateSystem::Date1904, QDateTime(QDate(2025, 3, 14), QTime(0, 0))},
        {-1, DateSystem::Date1900, std::nullopt},
        {3e6, DateSystem::Date1900, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(serialToDateTime(c.serial, c.system), c.expected) << c.serial;
    // Converts each date to a serial and back. The dates of 1900 are skipped for the 1904 system,
    // which starts after them.
    for (const QDate date : {QDate(1900, 1, 1), QDate(1900, 2, 28), QDate(1900, 3, 1), QDate(2025, 3, 14)})
        for (const DateSystem system : {DateSystem::Date1900, DateSystem::Date1904})
            if (date.year() > 1904 || system == DateSystem::Date1900)
                EXPECT_EQ(serialToDateTime(dateToSerial(date, system), system)->date(), date);

    EXPECT_EQ(parseCellRef(u"B7"), (CellRef{6, 1}));
    // XFD is 24 * 676 + 6 * 26 + 4 = 16384, the last column, and 1048576 is the last row. One step
    // further in either direction must be refused.
    EXPECT_EQ(parseCellRef(u"XFD1048576"), (CellRef{kMaxRows - 1, kMaxColumns - 1}));
    EXPECT_FALSE(parseCellRef(u"XFE1"));
    EXPECT_FALSE(parseCellRef(u"A1048577"));
    // Row numbers in a reference start at 1, and the letters must come before the digits.
    EXPECT_FALSE(parseCellRef(u"A0"));
    EXPECT_FALSE(parseCellRef(u"1A"));
    EXPECT_EQ(columnName(16383), "XFD");
    // Index 26 is AA, so 27 is AB.
    EXPECT_EQ(cellRefName(0, 27), "AB1");
}

} // namespace
