// The compact file read back: small objects packed in object streams behind a cross-reference
// stream, each stream's length in its dictionary, width tables with ranges, lines of text shown as
// arrays; poppler and PDFium read the text, the fonts and the pages from it.
#include "pdf/document.h"
#include "pdf_objects.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Named: the tests share build units.
namespace file_structure_test {

using namespace pdf;

struct Ran {
    int exitCode = -1;
    QString out, err;
};

Ran runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

const QString kTitle = QStringLiteral("Rapor Hasil Belajar Semester Genap 2024/2025");
const QString kArabic = QStringLiteral("كشف الدرجات اسم الطالب");
const QString kWord = QStringLiteral("Nilai");

Document sample()
{
    Document document;
    document.setTitle(QStringLiteral("Rapor (contoh) 1 0 R"));
    document.add(text(kTitle, TextStyle{QStringLiteral("Roboto"), 14, 700}));
    document.add(text(QStringLiteral("Nomor 0123456789 dan 9876543210"), TextStyle{QStringLiteral("Roboto"), 10}));
    document.add(Text{{{kArabic, TextStyle{QStringLiteral("Amiri"), 16}}}, Align::Start, Direction::RightToLeft});
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(QColor(0x1B, 0x5E, 0x20));
    Image image = Image::fromImage(picture);
    image.width = 60;
    document.add(image);
    document.add(PageBreak{});
    QStringList words;
    for (int i = 0; i < 8; ++i)
        words << kWord;
    document.add(text(words.join(QLatin1Char(' ')), TextStyle{.family = QStringLiteral("Liberation Sans"),
                                                              .size = 12,
                                                              .color = Qt::black,
                                                              .letterSpacing = 1.5})
                     .withId(QStringLiteral("line")));
    return document;
}

// The numbers that an object's dictionary refers to ("12 0 R"); a stream's data is not looked at.
QList<int> referencesOf(const QByteArray& object)
{
    static const QRegularExpression kReference(QStringLiteral("(\\d+)\\s+0\\s+R\\b"));
    const qsizetype stream = object.indexOf("stream");
    const QString dictionary = QString::fromLatin1(stream < 0 ? object : object.left(stream));
    // Strings (the title) may read like a reference: they are not.
    static const QRegularExpression kString(QStringLiteral("\\((?:\\\\.|[^()\\\\])*\\)"));
    const QString bare = QString(dictionary).remove(kString);
    QList<int> found;
    for (auto it = kReference.globalMatch(bare); it.hasNext();)
        found << it.next().captured(1).toInt();
    return found;
}

class PdfFileStructure : public ::testing::Test {
protected:
    void SetUp() override
    {
        bytes = sample().toPdf();
        path = dir.filePath(QStringLiteral("sample.pdf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray bytes;
    QTemporaryDir dir;
    QString path;
};

TEST_F(PdfFileStructure, SmallObjectsArePackedBehindACrossReferenceStream)
{
    EXPECT_TRUE(bytes.startsWith("%PDF-1.5\n"));
    EXPECT_FALSE(bytes.contains("\nxref\n")) << "no cross-reference table";
    EXPECT_FALSE(bytes.contains("trailer"));
    const QMap<int, QByteArray> objects = pdf_test::objectsOf(bytes);
    ASSERT_FALSE(objects.isEmpty()) << "every entry of the cross-reference stream leads to its object";
    int packed = 0, streams = 0;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        SCOPED_TRACE(it.key());
        const QByteArray object = it.value().trimmed();
        // Every reference leads to an object; no length stands in an object of its own.
        for (int number : referencesOf(object))
            EXPECT_TRUE(objects.contains(number)) << number << " in " << object.left(200).toStdString();
        EXPECT_FALSE(QRegularExpression(QStringLiteral("^\\d+$")).match(QString::fromLatin1(object)).hasMatch());
        EXPECT_FALSE(QRegularExpression(QStringLiteral("/Length\\s+\\d+\\s+0\\s+R"))
                         .match(QString::fromLatin1(object.left(object.indexOf("stream"))))
                         .hasMatch());
        const bool isStream = object.contains("stream");
        streams += isStream;
        // An object stands in the file itself only when it is a stream.
        const bool inFile = bytes.contains(QByteArray("\n" + QByteArray::number(it.key()) + " 0 obj\n"));
        EXPECT_EQ(inFile, isStream);
        packed += !inFile;
    }
    EXPECT_GE(packed, 15); // the pages, the fonts and their descriptors, the resources, the catalogue
    EXPECT_GE(streams, 8);
    EXPECT_GE(QString::fromLatin1(bytes).count(QStringLiteral("/Type/ObjStm")), 1);

    // The fonts are in the packed objects: four subsets, each with its width table; the digits
    // of the number line, one width each, are one range.
    const QByteArray all = pdf_test::unpacked(bytes);
    EXPECT_EQ(QString::fromLatin1(all).count(QStringLiteral("/Subtype /Type0")), 4);
    // Their descriptors name the font file, not the glyph set that only archival files carry.
    EXPECT_EQ(QString::fromLatin1(all).count(QStringLiteral("/FontFile2 ")), 4);
    EXPECT_FALSE(all.contains("/CIDSet"));
    static const QRegularExpression kRoboto(
        QStringLiteral(
            "/Subtype /CIDFontType2\\s*/BaseFont /[A-Z]{6}\\+Roboto-Regular(?:(?!endobj).)*?/W (\\[.*?\\] ?\\])"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto widths = kRoboto.match(QString::fromLatin1(all));
    ASSERT_TRUE(widths.hasMatch());
    static const QRegularExpression kList(QStringLiteral("\\[[^\\[\\]]*\\]"));
    QString ranges = widths.captured(1).mid(1);
    ranges.chop(1);
    ranges.remove(kList); // what is left: the first number of each list, and the ranges
    const QStringList numbers = ranges.simplified().split(QLatin1Char(' '));
    bool digits = false;
    for (qsizetype k = 0; k + 2 < numbers.size(); ++k)
        digits = digits || numbers[k + 1].toInt() - numbers[k].toInt() >= 9;
    EXPECT_TRUE(digits) << widths.captured(1).toStdString();
}

TEST_F(PdfFileStructure, ReadersFindTheTextTheFontsAndThePages)
{
    const Ran text = runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    ASSERT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.err, QString()) << text.err.toStdString();
    for (const QString& expected : {kTitle, QStringLiteral("Nomor 0123456789 dan 9876543210"), kArabic})
        EXPECT_TRUE(text.out.contains(expected)) << expected.toStdString() << "\n" << text.out.toStdString();
    EXPECT_EQ(text.out.count(kWord), 8);

    const Ran info = runTool(QStringLiteral("pdfinfo"), {path});
    EXPECT_EQ(info.err, QString()) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains(QStringLiteral("Rapor (contoh) 1 0 R"))) << info.out.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")).match(info.out).hasMatch());

    const Ran fonts = runTool(QStringLiteral("pdffonts"), {path});
    EXPECT_EQ(fonts.err, QString()) << fonts.err.toStdString();
    const QStringList lines = fonts.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    EXPECT_EQ(lines.size(), 4);
    for (const QString& line : lines) { // name type encoding emb sub uni object ID
        const QStringList columns = line.simplified().split(QLatin1Char(' '));
        ASSERT_GE(columns.size(), 7) << line.toStdString();
        EXPECT_EQ(columns[columns.size() - 5], QStringLiteral("yes")) << line.toStdString();
        EXPECT_EQ(columns[columns.size() - 4], QStringLiteral("yes")) << line.toStdString();
    }

    // Poppler draws every page without a complaint, the text's glyphs among what it draws.
    const Ran drawn =
        runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-gray"), path,
                                             dir.filePath(QStringLiteral("page"))});
    EXPECT_EQ(drawn.exitCode, 0);
    EXPECT_EQ(drawn.err, QString()) << drawn.err.toStdString();

    // PDFium (Qt PDF) reads the same.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&buffer);
    ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready);
    ASSERT_EQ(pdf.pageCount(), 2);
    const QString first = pdf.getAllText(0).text();
    EXPECT_TRUE(first.contains(kTitle)) << first.toStdString();
    EXPECT_TRUE(first.contains(kArabic)) << first.toStdString();
    const QImage page = pdf.render(0, QSize(298, 421));
    int dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128 && qAlpha(page.pixel(x, y)) > 128;
    EXPECT_GT(dark, 200);
}

TEST_F(PdfFileStructure, GlyphsShownInArraysStandWhereTheFontPlacesThem)
{
    // The second page's line: the same letter-spaced word eight times, one array of glyphs.
    const Ran boxes = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"),
                                                            QStringLiteral("2"), path, QStringLiteral("-")});
    static const QRegularExpression kWordBox(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">Nilai</word>"));
    QList<std::pair<double, double>> found;
    for (auto it = kWordBox.globalMatch(boxes.out); it.hasNext();) {
        const auto m = it.next();
        found.push_back({m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    ASSERT_EQ(found.size(), 8) << boxes.out.toStdString();
    // Rounded adjustments carry their rounding on: the same word spans the same width and comes
    // at the same pitch all along the line, the first where the line starts.
    const QList<Placement> line = sample().layout().find(QStringLiteral("line"));
    ASSERT_EQ(line.size(), 1);
    EXPECT_NEAR(found.first().first, line.first().rect.left(), 0.5);
    EXPECT_LE(found.last().second, line.first().rect.right() + 0.5);
    const double width = found.first().second - found.first().first;
    const double pitch = found[1].first - found[0].first;
    EXPECT_GT(pitch, width + 3); // a space and the letter spacing between the words
    for (qsizetype k = 1; k < found.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(found[k].second - found[k].first, width, 0.02);
        EXPECT_NEAR(found[k].first - found[k - 1].first, pitch, 0.02);
    }
}

} // namespace file_structure_test
