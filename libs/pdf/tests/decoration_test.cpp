// Decorations checked on the rendered page: underlined spans (under their own glyphs in every
// alignment and direction), boxes with only their top corners
// rounded, and filled boxes written as rectangles.
#include "pdf/document.h"
#include "pdf_objects.h"

#include <QBuffer>
#include <QImage>
#include <QPdfDocument>
#include <gtest/gtest.h>

namespace {

using namespace pdf;

constexpr int kZoom = 3; // rendered pixels per point

struct Rendered {
    QImage image;
    Layout layout;
    QRect pixels(const QString& id) const
    {
        const QRectF r = layout.find(id).first().rect;
        return QRectF(r.topLeft() * kZoom, r.size() * kZoom).toAlignedRect();
    }
};

Rendered render(const Document& document)
{
    QByteArray bytes = document.toPdf();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&buffer);
    const QSizeF page = pdf.pagePointSize(0);
    return {pdf.render(0, (page * kZoom).toSize()).convertToFormat(QImage::Format_ARGB32), document.layout()};
}

bool isDark(QRgb pixel) { return qAlpha(pixel) > 128 && qGray(pixel) < 100; }

// The largest share of dark pixels in any one pixel row of the rectangle's lower half.
double darkestRowShare(const QImage& image, const QRect& rect)
{
    double best = 0;
    for (int y = rect.center().y(); y <= rect.bottom(); ++y) {
        int dark = 0;
        for (int x = rect.left(); x <= rect.right(); ++x)
            dark += isDark(image.pixel(x, y));
        best = std::max(best, double(dark) / rect.width());
    }
    return best;
}

TEST(PdfDecoration, AnUnderlinedSpanHasALineUnderItsWholeWidthAndAPlainOneHasNone)
{
    const TextStyle plain{QStringLiteral("Roboto"), 14, 400, false, Qt::black};
    Document document;
    document.addSection(PageSetup{.margins = Edges::all(36)});
    const Row row{
        .items = {{Width::content(), Block(text(QStringLiteral("KELAS : "), plain)).withId("plain")},
                  {Width::content(), Block(text(QStringLiteral("Mawar"), plain.withUnderline())).withId("under")}}};
    document.add(row);
    const Rendered r = render(document);
    EXPECT_GT(darkestRowShare(r.image, r.pixels("under")), 0.9);
    EXPECT_LT(darkestRowShare(r.image, r.pixels("plain")), 0.5);
}

// Where the dark pixels of `rect` lie: the row of the underline (the lower-half row with the most
// dark pixels) with its left and right ends, and the ends of the ink above it (the glyphs).
struct Ink {
    int underlineRow = -1, underlineLeft = -1, underlineRight = -1, glyphLeft = -1, glyphRight = -1;
};

Ink inkOf(const QImage& image, const QRect& rect)
{
    Ink ink;
    int most = 0;
    for (int y = rect.center().y(); y <= rect.bottom(); ++y) {
        int dark = 0;
        for (int x = rect.left(); x <= rect.right(); ++x)
            dark += isDark(image.pixel(x, y));
        if (dark > most) {
            most = dark;
            ink.underlineRow = y;
        }
    }
    for (int x = rect.left(); ink.underlineRow >= 0 && x <= rect.right(); ++x)
        if (isDark(image.pixel(x, ink.underlineRow))) {
            ink.underlineLeft = ink.underlineLeft < 0 ? x : ink.underlineLeft;
            ink.underlineRight = x;
        }
    // The glyphs: above the underline and clear of it by a point.
    for (int y = rect.top(); y < ink.underlineRow - kZoom; ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (isDark(image.pixel(x, y))) {
                ink.glyphLeft = ink.glyphLeft < 0 ? x : std::min(ink.glyphLeft, x);
                ink.glyphRight = std::max(ink.glyphRight, x);
            }
    return ink;
}

TEST(PdfDecoration, AnUnderlineLiesUnderItsTextInEveryAlignmentAndDirection)
{
    // The report card's signature names (centred, Latin and Arabic), the election list's centred
    // title, a right-aligned and a right-to-left line, each alone in a line of the page's width.
    const TextStyle latin{QStringLiteral("Roboto"), 14, 700, false, Qt::black};
    const TextStyle arabic{QStringLiteral("Amiri"), 16, 700, false, Qt::black};
    const struct {
        const char* id;
        QString words;
        TextStyle style;
        Align align;
        Direction direction;
    } cases[] = {
        {"left", QStringLiteral("Siti Aminah"), latin, Align::Left, Direction::Auto},
        {"centred", QStringLiteral("Siti Aminah"), latin, Align::Center, Direction::Auto},
        {"centred title", QStringLiteral("PEMILIHAN PEKAN RAYA"), latin, Align::Center, Direction::Auto},
        {"right", QStringLiteral("Drs. H. Ahmad Fauzi"), latin, Align::Right, Direction::Auto},
        {"right to left, start", QStringLiteral("Siti Aminah"), latin, Align::Start, Direction::RightToLeft},
        {"Arabic, centred", QStringLiteral("رئيس المدرسة"), arabic, Align::Center, Direction::Auto},
        {"Arabic, start", QStringLiteral("ولي الفصل"), arabic, Align::Start, Direction::Auto},
    };
    Document document;
    document.addSection(PageSetup{.margins = Edges::all(36)});
    for (const auto& c : cases) {
        Text words{.spans = {Span{c.words, c.style.withUnderline()}}, .align = c.align, .direction = c.direction};
        document.add(Block(words).withId(c.id));
        document.add(Spacer{.height = 12});
    }
    const Rendered r = render(document);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const QRect box = r.pixels(QString::fromLatin1(c.id));
        const Ink ink = inkOf(r.image, box);
        ASSERT_GE(ink.underlineRow, 0);
        ASSERT_GE(ink.glyphLeft, 0);
        // Within a point of the glyphs' ends, never from the line's start.
        EXPECT_NEAR(ink.underlineLeft, ink.glyphLeft, kZoom * 1.5)
            << "underline " << ink.underlineLeft << "–" << ink.underlineRight << ", glyphs " << ink.glyphLeft << "–"
            << ink.glyphRight << " in " << box.left() << "–" << box.right();
        EXPECT_NEAR(ink.underlineRight, ink.glyphRight, kZoom * 1.5);
        EXPECT_LT(ink.underlineRight - ink.underlineLeft, box.width() / 2) << "a short line, not the page's width";
        EXPECT_GT(ink.underlineRow, box.top() + box.height() / 2);
    }
}

TEST(PdfDecoration, ASquareBottomBoxRoundsOnlyItsTopCorners)
{
    Document document;
    document.addSection(PageSetup{.margins = Edges::all(36)});
    const auto box = [](bool squareBottom) {
        return Box{.fill = QColor(Qt::red), .radius = 10, .squareBottom = squareBottom, .width = 120, .height = 40};
    };
    document.add(Block(box(true)).withId("tab"));
    document.add(Spacer{.height = 20});
    document.add(Block(box(false)).withId("round"));
    const Rendered r = render(document);
    const auto red = [&](const QPoint& p) { return qRed(r.image.pixel(p)) > 200 && qGreen(r.image.pixel(p)) < 80; };
    const QRect tab = r.pixels("tab").adjusted(1, 1, -1, -1);
    const QRect round = r.pixels("round").adjusted(1, 1, -1, -1);
    EXPECT_FALSE(red(tab.topLeft()));
    EXPECT_FALSE(red(tab.topRight()));
    EXPECT_TRUE(red(tab.bottomLeft()));
    EXPECT_TRUE(red(tab.bottomRight()));
    EXPECT_TRUE(red(tab.center()));
    EXPECT_FALSE(red(round.bottomLeft()));
    EXPECT_FALSE(red(round.bottomRight()));
}

TEST(PdfDecoration, AFilledBoxIsARectangleThatFillsItsWholePlaceAndNothingAround)
{
    Document document;
    document.addSection(PageSetup{.margins = Edges::all(36)});
    document.add(Block(Box{.fill = QColor(Qt::red), .width = 120, .height = 40}).withId("box"));
    // The page's content draws the box as one rectangle, not as its four sides.
    int rectangles = 0;
    for (const QByteArray& object : pdf_test::objectsOf(document.toPdf())) {
        const QByteArray content = object.contains("stream") ? pdf_test::streamData(object) : QByteArray();
        if (content.contains(" re\nf"))
            ++rectangles;
        EXPECT_FALSE(content.contains(" l\nh\nf")) << content.toStdString();
    }
    EXPECT_EQ(rectangles, 1);
    const Rendered r = render(document);
    const auto red = [&](const QPoint& p) { return qRed(r.image.pixel(p)) > 200 && qGreen(r.image.pixel(p)) < 80; };
    const QRect inside = r.pixels("box").adjusted(1, 1, -1, -1), around = r.pixels("box").adjusted(-2, -2, 2, 2);
    for (const QPoint& corner : {inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight()})
        EXPECT_TRUE(red(corner)) << corner.x() << "," << corner.y();
    for (const QPoint& corner : {around.topLeft(), around.topRight(), around.bottomLeft(), around.bottomRight()})
        EXPECT_FALSE(red(corner)) << corner.x() << "," << corner.y();
}

} // namespace
