// Files no spreadsheet program wrote: each is refused with a ReadError, quickly and without
// holding what it claims to hold. The time each takes is printed; the memory it leaves the
// process with is bounded.
#include "package_builder.h"

#include "xlsx/reader.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

namespace {

using namespace xlsx;
using xlsx_test::Part;
using xlsx_test::workbookParts;
using xlsx_test::zipOf;

// The process's peak resident memory in MiB (0 where the system does not say).
long peakMiB()
{
#ifdef Q_OS_LINUX
    // Linux reports ru_maxrss in KiB, hence the division. It is a high-water mark that never
    // falls, so two calls differ only by what was needed beyond the highest level reached before
    // the first.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
#else
    return 0;
#endif
}

// Reads every sheet of `bytes`; the failure's message, or "" when it read.
QString readFailure(const QByteArray& bytes, const ReadLimits& limits = {})
{
    try {
        // Both the constructor and sheet() may throw, so a bad package part and a bad sheet end in
        // the same catch. An exception other than ReadError is not caught here and fails the
        // calling test.
        WorkbookReader reader(bytes, limits);
        for (int i = 0; i < reader.sheetCount(); ++i)
            reader.sheet(i);
    } catch (const ReadError& e) {
        return e.message();
    }
    return QString();
}

// Both arguments are XML fragments (rows, and the `<si>` items those rows index), not whole parts.
// A case that needs control over a part's prolog or root goes through withPart instead.
QByteArray oneSheet(const QByteArray& sheetData, const QByteArray& strings = {})
{
    return zipOf(workbookParts({{QStringLiteral("Sheet1"), sheetData}}, strings));
}

// Replaces the part `name` of the workbook parts.
QList<Part> withPart(QList<Part> parts, const QString& name, const QByteArray& data)
{
    // The list is taken by value, so the caller's copy stays as it was. A name that matches no
    // part changes nothing and adds nothing: the part must already be in the list.
    for (Part& p : parts)
        if (p.name == name)
            p.data = data;
    return parts;
}

// `make` is a function so that a package is built only when its case runs, and is not held while
// the others do.
struct Hostile {
    const char* name;
    std::function<QByteArray()> make;
    const char* reason; // a piece of the failure's message
};

TEST(HostileWorkbooks, EachIsRefusedQuicklyWithinBoundedMemory)
{
    // Each entity from b to j is ten references to the one before it, so &j; stands for 10^9
    // copies of a's text though the DTD itself stays tiny. The one reference in `<t>` would set
    // off the whole expansion.
    const QByteArray laughs = []() -> QByteArray {
        QByteArray dtd = R"(<?xml version="1.0"?><!DOCTYPE sst [<!ENTITY a "hahahahahahahahahaha">)";
        for (int i = 1; i < 10; ++i) {
            const QByteArray previous = "&" + QByteArray(1, char('a' + i - 1)) + ";";
            dtd += "<!ENTITY " + QByteArray(1, char('a' + i)) + " \"" + previous.repeated(10) + "\">";
        }
        return dtd
               + R"(]><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>&j;</t></si></sst>)";
    }();
    const QList<Hostile> cases = {
        {"not a zip", [] { return QByteArray("PK\x03\x04 but nothing after it, or a .xls file"); }, "not a zip"},
        {"empty bytes", [] { return QByteArray(); }, "not a zip"},
        {"a zip without a workbook",
         [] {
             return zipOf({Part{QStringLiteral("readme.txt"), "halo"}});
         },
         "no workbook"},
        {"a zip whose document is no workbook",
         [] {
             // The XML is well formed and sits where the workbook belongs; only its root element
             // is wrong.
             return zipOf(withPart(workbookParts({{QStringLiteral("S"), QByteArray()}}),
                                   QStringLiteral("xl/workbook.xml"), R"(<?xml version="1.0"?><document/>)"));
         },
         "no workbook"},
        {"a zip bomb (one part of 300 MiB)",
         [] {
             QList<Part> parts = workbookParts({{QStringLiteral("S"), QByteArray()}});
             // 300 MiB crosses both default bounds, 128 MiB for one part and 256 MiB for the
             // package.
             parts << Part{QStringLiteral("xl/media/bomb.bin"), QByteArray(4096, '\0'), qint64(300) << 20};
             return zipOf(parts);
         },
         "larger than"},
        {"a sheet claiming cell XFD1048576",
         [] {
             // Both cells lie within the format's bounds, so the grid bound has to refuse them:
             // 1,048,576 rows × 16,384 columns is about 17 billion cells against the default 20
             // million, for two cells held.
             return oneSheet(
                 R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="1048576"><c r="XFD1048576"><v>1</v></c></row>)");
         },
         "spans more than"},
        {"a cell beyond the last column", [] { return oneSheet(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)"); },
         "not valid"},
        {"a row beyond the last row", [] { return oneSheet(R"(<row r="1048577"><c><v>1</v></c></row>)"); },
         "beyond the format's bounds"},
        {"an XML entity bomb",
         [laughs] {
             // withPart can only replace, so the workbook is first built with one shared string,
             // whose part then gives way to the DTD. The sheet's cell refers to string 0, the one
             // that holds &j;.
             return zipOf(
                 withPart(workbookParts({{QStringLiteral("S"), R"(<row><c t="s"><v>0</v></c></row>)"}}, "<si/>"),
                          QStringLiteral("xl/sharedStrings.xml"), laughs));
         },
         "DTD"},
        {"an external entity",
         [] {
             return zipOf(withPart(
                 workbookParts({{QStringLiteral("S"), QByteArray()}}), QStringLiteral("xl/workbook.xml"),
                 R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY x SYSTEM "file:///etc/passwd">]><workbook>&x;</workbook>)"));
         },
         "DTD"},
        {"invalid UTF-8",
         [] { return oneSheet(R"(<row><c t="s"><v>0</v></c></row>)", "<si><t>Bud\xC3\x28i</t></si>"); }, "UTF-8"},
        {"an overlong UTF-8 slash",
         [] {
             // The literal is split after \xAF because a hex escape takes in every hex digit that
             // follows, and the b would become part of it. C0 AF is a two-byte spelling of "/",
             // which UTF-8 allows only as the single byte 2F.
             return oneSheet("<row><c t=\"inlineStr\"><is><t>a\xC0\xAF"
                             "b</t></is></c></row>");
         },
         "UTF-8"},
        {"a shared string that does not exist",
         [] { return oneSheet(R"(<row><c t="s"><v>7</v></c></row>)", "<si><t>x</t></si>"); }, "shared string"},
        {"a number that is none", [] { return oneSheet(R"(<row><c><v>12abc</v></c></row>)"); }, "not one"},
        {"XML cut short", [] { return oneSheet(R"(<row><c><v>1</v></c>)"); }, "XML"},
        {"an end tag that closes another element", [] { return oneSheet(R"(<row><c><v>1</c></v></row>)"); },
         "closes no open element"},
        {"an attribute without quotes", [] { return oneSheet(R"(<row r=1><c><v>1</v></c></row>)"); }, "without quotes"},
        {"an attribute given twice", [] { return oneSheet(R"(<row r="1" r="2"><c><v>1</v></c></row>)"); }, "twice"},
        {"an entity never declared",
         [] { return oneSheet(R"(<row><c t="inlineStr"><is><t>&nbsp;</t></is></c></row>)"); }, "entity"},
        {"a reference to no character",
         [] { return oneSheet(R"(<row><c t="inlineStr"><is><t>&#0;</t></is></c></row>)"); }, "not one"},
        {"a control character", [] { return oneSheet("<row><c t=\"inlineStr\"><is><t>a\x01</t></is></c></row>"); },
         "control character"},
        {"a second root element",
         [] {
             return zipOf(withPart(workbookParts({{QStringLiteral("S"), QByteArray()}}),
                                   QStringLiteral("xl/worksheets/sheet1.xml"), "<worksheet/><worksheet/>"));
         },
         "second root"},
        {"an encoding other than UTF-8",
         [] {
             // The content is plain ASCII and so valid UTF-8 too; only the declared encoding gives
             // a reason to refuse it.
             return zipOf(withPart(workbookParts({{QStringLiteral("S"), QByteArray()}}),
                                   QStringLiteral("xl/worksheets/sheet1.xml"),
                                   R"(<?xml version="1.0" encoding="ISO-8859-1"?><worksheet/>)"));
         },
         "not UTF-8"},
    };
    for (const Hostile& c : cases) {
        // Built before the peak is read and the timer started, so the cost of making the package
        // is not charged to the reader.
        const QByteArray bytes = c.make();
        const long before = peakMiB();
        QElapsedTimer timer;
        timer.start();
        const QString failure = readFailure(bytes);
        const qint64 ms = timer.elapsed();
        std::printf("  %-40s %6lld ms  %s\n", c.name, static_cast<long long>(ms), qPrintable(failure));
        // A workbook that reads without failure gives "", which contains none of the reasons, so
        // this one check covers both that the file is refused and that it is refused for the
        // intended cause.
        EXPECT_TRUE(failure.contains(QLatin1String(c.reason))) << c.name << ": " << failure.toStdString();
        // Where peakMiB() returns 0 the difference is 0 and this holds trivially; the bound has
        // effect on Linux only.
        EXPECT_LT(peakMiB() - before, 64) << c.name;
    }
}

TEST(HostileWorkbooks, ALyingDirectoryIsCaughtWhileInflating)
{
    // Small bounds stand for the real ones: what is inflated counts, not what the directory says.
    QList<Part> parts = workbookParts({{QStringLiteral("S"), R"(<row><c><v>1</v></c></row>)"}});
    const QByteArray padding(1024, ' ');
    // The blanks go before `<sheetData>`, where they are mere whitespace between elements: the
    // sheet grows past 64 KiB with its meaning unchanged.
    for (Part& p : parts)
        if (p.name == QStringLiteral("xl/worksheets/sheet1.xml"))
            p.data.insert(p.data.indexOf("<sheetData>"), padding.repeated(64)); // 64 KiB of blanks
    const QByteArray bytes = zipOf(parts);
    // The baseline: the padded workbook reads under the default limits, so the refusals below come
    // from the altered sizes or the tightened bounds and not from the padding.
    EXPECT_EQ(readFailure(bytes), QString());
    // The directory and the local headers claim 100 bytes for every part.
    QByteArray lying = bytes;
    // `offset` counts from the signature to the header's uncompressed-size field, which is at 22
    // in a local header and 24 in a directory entry. The compressed sizes are left alone.
    const auto setSize = [&](const QByteArray& signature, int offset) {
        for (qsizetype at = lying.indexOf(signature); at >= 0; at = lying.indexOf(signature, at + 4)) {
            // Zip fields are little-endian, so these four bytes read as 100. They replace exactly
            // four, which keeps the length and so the offsets the directory records.
            const char size[4] = {100, 0, 0, 0};
            lying.replace(at + offset, 4, size, 4);
        }
    };
    setSize(QByteArray("PK\x03\x04", 4), 22);
    setSize(QByteArray("PK\x01\x02", 4), 24);
    // The claimed 100 bytes would pass the 32 KiB bound, while the sheet inflates to more than 64
    // KiB. Either message will do: the bound crossed, or the data found not to match its headers.
    const QString lie = readFailure(lying, {.maxPartSize = 32 * 1024});
    EXPECT_TRUE(lie.contains("larger than") || lie.contains("damaged")) << lie.toStdString();
    EXPECT_TRUE(readFailure(bytes, {.maxPartSize = 32 * 1024}).contains("larger than"));
    // The part bound keeps its default here, so the padded sheet can only cross the total.
    EXPECT_TRUE(readFailure(bytes, {.maxTotalUncompressed = 48 * 1024}).contains("larger than"));
    EXPECT_TRUE(readFailure(bytes, {.maxParts = 3}).contains("more than 3 parts"));
    // The grid reaches row 3 and column D, so it counts 3 × 4 = 12 cells, one over the bound,
    // though the file holds two and has no row 2.
    EXPECT_TRUE(
        readFailure(oneSheet(R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="3"><c r="D3"><v>1</v></c></row>)"),
                    {.maxGridCells = 11})
            .contains("spans more than"));
}

} // namespace
