// What a document weighs: pictures kept at the resolution they are drawn at, once however often
// they are drawn at a size, and photos compressed lighter than the writer's own; pages whose
// content keeps only what draws.
#include "pdf/document.h"
#include "pdf/pdf_bytes.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using namespace pdf;

// A photo-like picture: a gradient with noise, which compresses as a photo does.
QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 seed = 7;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525 + 1013904223;
            const int noise = int(seed >> 28);
            image.setPixel(x, y, qRgb((x * 255 / width + noise) % 256, (y * 255 / height + noise) % 256, 128));
        }
    return image;
}

struct Embedded {
    int width, height;
    qsizetype bytes;
};

// The pictures of a PDF: their pixel sizes and the bytes of their data.
QList<Embedded> picturesOf(const QByteArray& pdf)
{
    static const QRegularExpression kImage(
        QStringLiteral("/Subtype /Image\\s*/Width (\\d+)\\s*/Height (\\d+)[^>]*?/Length (\\d+)(?!\\s+\\d+\\s+R)"));
    QList<Embedded> found;
    const QString latin = QString::fromLatin1(pdf);
    for (auto it = kImage.globalMatch(latin); it.hasNext();) {
        const auto m = it.next();
        found << Embedded{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toLongLong()};
    }
    return found;
}

QByteArray jpegOf(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

} // namespace

TEST(PdfWeight, PicturesKeepTheResolutionTheyAreDrawnAtOnceASizeAndPhotosAreLighter)
{
    const QImage big = photo(1200, 800);
    const Image picture = Image::fromImage(big);
    Document document;
    for (int i = 0; i < 3; ++i) { // three times at 96 points wide: 200 pixels at 150 dpi
        Image drawn = picture;
        drawn.width = 96;
        document.add(drawn);
    }
    Image large = picture; // wide enough to keep every pixel
    large.width = 560;
    document.add(large);
    const QList<Embedded> pictures = picturesOf(document.toPdf());
    ASSERT_EQ(pictures.size(), 2);
    const int small = pictures[0].width < pictures[1].width ? 0 : 1;
    EXPECT_NEAR(pictures[small].width, 200, 1); // whole pixels covering the drawn size
    EXPECT_NEAR(pictures[small].height, 134, 1);
    EXPECT_EQ(pictures[1 - small].width, 1200);
    // Lighter than the writer's own quality makes it (94), and not above what quality 75 makes.
    const qsizetype writers = jpegOf(big, 94).size();
    EXPECT_LT(pictures[1 - small].bytes, writers * 3 / 4) << pictures[1 - small].bytes << " of " << writers;
    EXPECT_LE(pictures[1 - small].bytes, jpegOf(big, 75).size() * 11 / 10);

    // A faint picture (a watermark) keeps half as many pixels an inch.
    Document faint;
    Image watermark = picture;
    watermark.width = 96;
    watermark.opacity = 0.1;
    faint.add(watermark);
    const QList<Embedded> faintPictures = picturesOf(faint.toPdf());
    ASSERT_EQ(faintPictures.size(), 1);
    EXPECT_NEAR(faintPictures[0].width, 100, 1);
}

TEST(PdfWeight, PageContentKeepsOnlyGroupsThatDraw)
{
    // Nested boxes and text: every frag used to leave a saved and restored state behind.
    Block inner = text(QStringLiteral("Isi"), TextStyle{QStringLiteral("Roboto"), 10});
    for (int i = 0; i < 20; ++i)
        inner = Box{.child = inner, .padding = Edges::all(1)};
    Document document;
    for (int i = 0; i < 10; ++i)
        document.add(inner);
    const QByteArray pdf = document.toPdf();
    static const QRegularExpression kStream(
        QStringLiteral("/Length \\d+\\s*/Filter /FlateDecode\\s*>>\\s*stream\\r?\\n"));
    const QString latin = QString::fromLatin1(pdf);
    // The glyphs a text operator shows ("<0001> Tj", "[<0001>-3<00020003>] TJ"), four hex digits each.
    static const QRegularExpression kShown(QStringLiteral("^(?:<[0-9A-F]+>|\\[[^\\]]*\\]) T[jJ]$"),
                                           QRegularExpression::MultilineOption);
    static const QRegularExpression kGlyphs(QStringLiteral("<([0-9A-F]+)>"));
    int groups = 0, glyphs = 0, operators = 0;
    for (auto it = kStream.globalMatch(latin); it.hasNext();) {
        const auto m = it.next();
        const qsizetype end = pdf.indexOf("endstream", m.capturedEnd(0));
        QByteArray sized(4, '\0');
        qToBigEndian<quint32>(1 << 20, sized.data());
        const QByteArray content = qUncompress(sized + pdf.mid(m.capturedEnd(0), end - m.capturedEnd(0)));
        if (!content.contains("BT\n"))
            continue;
        groups += int(content.count("\nq\n"));
        const QString operations = QString::fromLatin1(content);
        for (auto shown = kShown.globalMatch(operations); shown.hasNext(); ++operators)
            for (auto g = kGlyphs.globalMatch(shown.next().captured(0)); g.hasNext();)
                glyphs += int(g.next().capturedLength(1) / 4);
    }
    EXPECT_EQ(glyphs, 30);
    // A line's glyphs are shown together, not one operator each.
    EXPECT_EQ(operators, 10);
    // A group or two a line of text (its position and its pen), not one for each of the 21 boxes.
    EXPECT_LE(groups, 40) << groups << " groups for " << glyphs << " glyphs";
}

TEST(PdfWeight, StateThatNothingDrawnReadsIsLeftOut)
{
    const struct {
        const char* what;
        QByteArray content, lean; // lean: "" when the content stays as it is
    } cases[] = {
        {"a pen set before a fill", "q\n0 0 0 SCN\n1 w\n2 J\n2 j\n[]0  d\n/CSp cs\n1 0 0 scn\n0 0 9 9 re\nf\nQ\n",
         "q\n/CSp cs\n1 0 0 scn\n0 0 9 9 re\nf\nQ\n"},
        {"a pen that strokes", "q\n/CSp CS\n0 0 1 SCN\n2 w\n0 0 m\n5 5 l\nS\nQ\n", ""},
        {"a width set again before the stroke", "1 w\n2 w\n0 0 m\n1 1 l\nS\n", "2 w\n0 0 m\n1 1 l\nS\n"},
        {"a width read inside a group after it", "0.5 w\nq\n0 0 m\n1 1 l\nS\nQ\n", ""},
        {"a width that ends with its group", "q\n3 w\nQ\n0 0 m\n1 1 l\nS\n", "q\nQ\n0 0 m\n1 1 l\nS\n"},
        {"a width a group sets over, read after the group", "1 w\nq\n2 w\n0 0 m\nS\nQ\n0 0 m\nS\n", ""},
        {"a colour space that the colour after it is read in", "/CSp CS\n0 0 0 SCN\n0 0 m\n1 1 l\nS\n", ""},
        {"a colour and its space set over", "/CSp CS\n1 0 0 SCN\n/CSpg CS\n0.5 SCN\n0 0 m\nS\n",
         "/CSpg CS\n0.5 SCN\n0 0 m\nS\n"},
        {"a picture or form, which may read anything", "2 w\n/CSp cs\n/Im9  Do\n", ""},
        {"text fills", "0 0 0 SCN\n0 0 0 scn\nBT\n/F1 9 Tf\n<0001> Tj\nET\n",
         "0 0 0 scn\nBT\n/F1 9 Tf\n<0001> Tj\nET\n"},
        {"text that may be stroked", "0 0 0 SCN\nBT\n1 Tr\n/F1 9 Tf\n<0001> Tj\nET\n", ""},
        {"a string this does not read", "1 w\nBT\n(a b) Tj\nET\n", ""},
        {"groups that do not close", "1 w\nQ\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detail::withoutUnusedState(c.content), c.lean) << c.what;
}

TEST(PdfWeight, FilledAndClippedBoxesAreWrittenAsRectangles)
{
    const struct {
        const char* what;
        QByteArray content, written; // written: "" when the content stays as it is
    } cases[] = {
        {"a filled box back at its start",
         "q\n166.67 2709.4 m\n3001.42 2709.4 l\n3001.42 2992.73 l\n166.67 2992.73 l\n166.67 2709.4 l\nh\nf*\nQ\n",
         "q\n166.67 2709.4 2834.75 283.33 re\nf*\nQ\n"},
        {"a box closed from its fourth corner", "0 0 m\n10 0 l\n10 5 l\n0 5 l\nh\nf\n", "0 0 10 5 re\nf\n"},
        {"a clip to a box", "0 0 m\n9916.67 0 l\n9916.67 14033.33 l\n0 14033.33 l\n0 0 l\nh\nW*\nn\n",
         "0 0 9916.67 14033.33 re\nW*\nn\n"},
        {"a box drawn right to left and upwards", "10 5 m\n0 5 l\n0 0 l\n10 0 l\n10 5 l\nh\nf\n",
         "10 5 -10 -5 re\nf\n"},
        {"a box and a path after it, filled together", "0 0 m\n4 0 l\n4 4 l\n0 4 l\n0 0 l\nh\n1 1 m\n2 2 l\nh\nf*\n",
         "0 0 4 4 re\n1 1 m\n2 2 l\nh\nf*\n"},
        {"a stroked box, whose closing corner a stroke joins", "0 0 m\n4 0 l\n4 4 l\n0 4 l\n0 0 l\nh\nS\n", ""},
        {"a box filled and stroked", "0 0 m\n4 0 l\n4 4 l\n0 4 l\n0 0 l\nh\nB\n", ""},
        {"a box whose first side goes along y", "0 0 m\n0 4 l\n4 4 l\n4 0 l\n0 0 l\nh\nf\n", ""},
        {"four sides that are not a box", "0 0 m\n4 0 l\n5 4 l\n0 4 l\n0 0 l\nh\nf\n", ""},
        {"a box left open", "0 0 m\n4 0 l\n4 4 l\n0 4 l\n0 0 l\nf\n", ""},
        {"a box whose sides are finer than a hundredth", "0 0 m\n0.001 0 l\n0.001 4 l\n0 4 l\nh\nf\n", ""},
        {"a string this does not read", "BT\n(a) Tj\nET\n0 0 m\n4 0 l\n4 4 l\n0 4 l\nh\nf\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detail::withBoxes(c.content), c.written) << c.what;
}
