// Drawings (shapes in y-up coordinates) read back from the rendered PDF page, flexible spacers in
// a column that fills a height, and paragraphs limited to a number of lines.
#include "pdf/document.h"
#include "pdf/drawing.h"
#include "pdf/text.h"
#include "toolkit/material_colors.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

using namespace pdf;

// Slack, in points, for comparing laid-out positions and sizes; colours on the rendered page are
// compared with near() instead.
constexpr qreal kTolerance = 0.01;

// The first page rendered at `scale` pixels per point.
QImage renderFirstPage(const QByteArray& bytes, qreal scale)
{
    // QBuffer wants a pointer to a non-const array, which the const parameter cannot give. The
    // copy and the buffer are declared before the document so that they outlive it, since it reads
    // from them.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&buffer);
    // A PDF that does not load gives a null image, so a caller can stop with isNull() before it
    // reads pixels.
    if (pdf.status() != QPdfDocument::Status::Ready)
        return {};
    const QImage page = pdf.render(0, (pdf.pagePointSize(0) * scale).toSize());
    // On white paper: the rendering leaves what is not drawn transparent.
    QImage paper(page.size(), QImage::Format_RGB32);
    // A new QImage of a given size holds undefined pixels, so the white must go in before the page
    // is drawn over it.
    paper.fill(Qt::white);
    // The temporary painter is destroyed at the end of this statement, so painting has ended
    // before the image is returned.
    QPainter(&paper).drawImage(0, 0, page);
    return paper;
}

// Compares channel by channel, with the limit included: at the default, 200 and 224 match but 200
// and 225 do not. The slack takes up small differences from rendering; alpha is not compared.
bool near(const QColor& a, const QColor& b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(Drawing, ShapesAreDrawnInYUpCoordinatesAndFilledInTheirColours)
{
    constexpr qreal kScale = 4; // pixels per point
    // The page is 300 wide and the side margins take 80, which leaves 220: 100 for the drawing and
    // 120 for the flexible spacer beside it.
    constexpr qreal kLeft = 40, kTop = 60, kSide = 100;
    Document document;
    document.addSection(PageSetup{.margins = {kLeft, kTop, kLeft, kTop}, .size = {300, 300}});
    document.add(
        Row{{{Width::fixed(kSide), Block(Drawing{.width = kSide,
                                                 .height = kSide,
                                                 .draw =
                                                     [](Canvas& canvas) {
                                                         // The callback captures nothing. It can still read
                                                         // kSide because that is a constexpr used by value; a
                                                         // variable known only at run time would have to be
                                                         // captured.
                                                         EXPECT_EQ(canvas.size(), QSizeF(kSide, kSide));
                                                         // A triangle in the lower left corner.
                                                         canvas.setFillColor(material::kRed800);
                                                         // The long side is the line x + y = 40, so the point
                                                         // (15, 15) with sum 30 lies inside and (25, 25) with
                                                         // sum 50 outside. Were y to grow downwards, the
                                                         // triangle would show in the upper left corner
                                                         // instead.
                                                         canvas.moveTo(0, 0);
                                                         canvas.lineTo(40, 0);
                                                         canvas.lineTo(0, 40);
                                                         canvas.closePath();
                                                         canvas.fillPath();
                                                         // A quarter disc about the upper right corner, its arc one
                                                         // cubic curve.
                                                         const qreal r = 50, cx = kSide, cy = kSide;
                                                         // The usual handle length for a quarter circle as
                                                         // one cubic: 4/3 · tan(22.5°) is about 0.552, so k
                                                         // is about 27.6 for a radius of 50. The arc then
                                                         // runs from (50, 100) to (100, 50) with control
                                                         // points near (50, 72.4) and (72.4, 50).
                                                         const qreal k = 4.0 / 3 * std::tan(std::numbers::pi / 8) * r;
                                                         canvas.setFillColor(material::kBlue800);
                                                         canvas.moveTo(cx, cy);
                                                         canvas.lineTo(cx - r, cy);
                                                         canvas.curveTo(cx - r, cy - k, cx - k, cy - r, cx, cy - r);
                                                         canvas.closePath();
                                                         // Closing a path keeps it; filling uses it up. If
                                                         // the triangle were still in the path here, this
                                                         // fill would paint it blue as well.
                                                         EXPECT_FALSE(canvas.path().isEmpty());
                                                         canvas.fillPath();
                                                         EXPECT_TRUE(canvas.path().isEmpty())
                                                             << "a filled path starts afresh";
                                                     }})
                                       .withId(QStringLiteral("drawing"))},
             {Width::flex(), Spacer{}}}});
    // Layout rectangles are in page points with y growing downwards, so the drawing's top is the
    // top margin although its own origin is at the bottom.
    const Layout layout = document.layout();
    const QRectF placed = layout.find(QStringLiteral("drawing")).first().rect;
    EXPECT_NEAR(placed.left(), kLeft, kTolerance);
    EXPECT_NEAR(placed.top(), kTop, kTolerance);
    EXPECT_NEAR(placed.width(), kSide, kTolerance);
    EXPECT_NEAR(placed.height(), kSide, kTolerance);

    const QImage page = renderFirstPage(document.toPdf(), kScale);
    ASSERT_FALSE(page.isNull());
    // A point of the drawing (x right, y up from its lower left corner) on the rendered page.
    const auto at = [&](qreal x, qreal y) {
        // Flips y about the drawing's bottom edge, which is at 160 on the page: the point (5, 5)
        // is 45 across and 155 down, which is pixel (180, 620).
        return page.pixelColor(int((kLeft + x) * kScale), int((kTop + kSide - y) * kScale));
    };
    // The two points at 45 degrees test the curve itself. They lie 47.5 and 53 from the disc's
    // centre, either side of the radius of 50. A straight line between the arc's ends would pass
    // only about 35.4 from the centre and leave the first point white.
    const struct {
        qreal x, y;
        QColor expected;
        const char* where;
    } cases[] = {
        {5, 5, material::kRed800, "inside the triangle, near the origin"},
        {15, 15, material::kRed800, "inside the triangle, near its long side"},
        {25, 25, Qt::white, "beyond the triangle's long side"},
        {5, 95, Qt::white, "the upper left corner: y grows upwards"},
        {95, 5, Qt::white, "the lower right corner"},
        {95, 95, material::kBlue800, "the quarter disc's centre corner"},
        {kSide - 50 * 0.95 * std::cos(std::numbers::pi / 4), kSide - 50 * 0.95 * std::sin(std::numbers::pi / 4),
         material::kBlue800, "just inside the arc at 45 degrees"},
        {kSide - 50 * 1.06 * std::cos(std::numbers::pi / 4), kSide - 50 * 1.06 * std::sin(std::numbers::pi / 4),
         Qt::white, "just outside the arc at 45 degrees"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(near(at(c.x, c.y), c.expected)) << c.where << ": " << at(c.x, c.y).name().toStdString();
}

TEST(Drawing, KeepsItsOwnSizeAndACircleFillsTheBox)
{
    Document document;
    document.addSection(PageSetup{.margins = Edges::all(20), .size = {200, 200}});
    // The first drawing has no draw callback and just takes up room. With no gap set, its height
    // puts the circle's top at 20 + 30 = 50.
    document.add(Column{.children = {Block(Drawing{.width = 60, .height = 30}).withId(QStringLiteral("narrow")),
                                     Block(Drawing{.width = 80,
                                                   .height = 80,
                                                   .draw =
                                                       [](Canvas& canvas) {
                                                           canvas.setFillColor(material::kBlue800);
                                                           // Centre and radius are half the side, so the circle
                                                           // touches all four edges of its 80 by 80 box.
                                                           canvas.addCircle(40, 40, 40);
                                                           canvas.fillPath();
                                                       }})
                                         .withId(QStringLiteral("circle"))}});
    const Layout layout = document.layout();
    // Stretched across the column, the drawings keep their sizes.
    EXPECT_NEAR(layout.find(QStringLiteral("narrow")).first().rect.width(), 60, kTolerance);
    EXPECT_NEAR(layout.find(QStringLiteral("narrow")).first().rect.height(), 30, kTolerance);
    const QRectF circle = layout.find(QStringLiteral("circle")).first().rect;
    EXPECT_NEAR(circle.top(), 50, kTolerance);

    const QImage page = renderFirstPage(document.toPdf(), 4);
    // Takes page coordinates as the layout gives them, so y is not flipped here.
    const auto pixel = [&](qreal x, qreal y) { return page.pixelColor(int(x * 4), int(y * 4)); };
    EXPECT_TRUE(near(pixel(circle.center().x(), circle.center().y()), material::kBlue800));
    EXPECT_TRUE(near(pixel(circle.left() + 2, circle.center().y()), material::kBlue800));
    // This point is 36 from the centre both ways, about 50.9 in a straight line and so beyond the
    // radius of 40. A filled square would fail here.
    EXPECT_TRUE(near(pixel(circle.left() + 4, circle.top() + 4), Qt::white)) << "outside the circle, in its box";
}

TEST(FlexibleSpace, AColumnFillingABoxGivesTheHeightLeftToItsFlexibleSpacers)
{
    const TextStyle style{QStringLiteral("Roboto"), 10};
    // Expected positions are built from the measured line height, so they do not depend on the
    // font's exact metrics.
    const qreal line = lineHeight(style);
    Document document;
    document.addSection(PageSetup{.margins = Edges::all(20), .size = {300, 400}});
    const Block top = Block(text(QStringLiteral("Atas"), style)).withId(QStringLiteral("top"));
    const Block middle = Block(text(QStringLiteral("Tengah"), style)).withId(QStringLiteral("middle"));
    const Block bottom = Block(text(QStringLiteral("Bawah"), style)).withId(QStringLiteral("bottom"));
    // A box 200 high: the spacers take what the three lines and the gaps leave, one part and three.
    document.add(Box{
        .child = Column{.children = {top, Spacer{.height = 4, .flex = 1}, middle, Spacer{.flex = 3}, bottom}, .gap = 2},
        .padding = Edges::all(5),
        .height = 200});
    // In a flowing body a flexible spacer is only its own height.
    document.add(Block(text(QStringLiteral("Sesudah"), style)).withId(QStringLiteral("after")));
    // Its flex has nothing to share out here: only the 7 points count, as the position of "end"
    // shows below.
    document.add(Spacer{.height = 7, .flex = 1});
    document.add(Block(text(QStringLiteral("Akhir"), style)).withId(QStringLiteral("end")));

    const Layout layout = document.layout();
    // Rectangles are compared across blocks below, which makes sense only while they are all on
    // the same page.
    ASSERT_EQ(layout.pageCount(), 1);
    // Five children have four gaps, so this is 178 less three lines. With a line of 12, for
    // example, 142 is left: 35.5 for the first spacer, on top of its fixed 4, and 106.5 for the
    // second.
    const qreal left = 200 - 10 - 3 * line - 4 * 2 - 4; // inner height - lines - gaps - the fixed 4
    const QRectF t = layout.find(QStringLiteral("top")).first().rect;
    const QRectF m = layout.find(QStringLiteral("middle")).first().rect;
    const QRectF b = layout.find(QStringLiteral("bottom")).first().rect;
    // The page margin of 20 plus the box's padding of 5.
    EXPECT_NEAR(t.top(), 25, kTolerance);
    EXPECT_NEAR(m.top(), t.bottom() + 2 + 4 + left / 4 + 2, kTolerance);
    EXPECT_NEAR(b.bottom(), 20 + 200 - 5, kTolerance) << "the last line sits at the foot of the box";
    EXPECT_NEAR(b.top(), m.bottom() + 2 + left * 3 / 4 + 2, kTolerance);
    const QRectF after = layout.find(QStringLiteral("after")).first().rect;
    // The box ends at 20 + 200 whatever its column holds, and the body goes on directly below it.
    EXPECT_NEAR(after.top(), 220, kTolerance);
    EXPECT_NEAR(layout.find(QStringLiteral("end")).first().rect.top(), after.bottom() + 7, kTolerance);

    // Without flexible spacers a box taller than its column keeps the column at the top.
    Document plain;
    plain.addSection(PageSetup{.margins = Edges::all(20), .size = {300, 400}});
    // No padding and no gap, so the second line starts exactly one line height below the margin;
    // the spare height stays under it.
    plain.add(Box{.child = Column{.children = {top, bottom}}, .height = 200});
    const Layout plainLayout = plain.layout();
    EXPECT_NEAR(plainLayout.find(QStringLiteral("bottom")).first().rect.top(), 20 + line, kTolerance);
}

TEST(TextLines, AParagraphLimitedToLinesLeavesTheRestOut)
{
    const TextStyle style{QStringLiteral("Roboto"), 8};
    const QString longText = QStringLiteral("• Juara satu lomba tahfidz tingkat kabupaten dengan hafalan tiga juz "
                                            "dan nilai tertinggi dari seluruh peserta (12/03)");
    const MeasuredText wrapped(Text{{Span{longText, style}}}, 120);
    // The limits of one and two lines prove something only if the same text needs more when it is
    // free to wrap.
    ASSERT_GE(wrapped.lineCount(), 3);
    const MeasuredText one(Text{.spans = {Span{longText, style}}, .maxLines = 1}, 120);
    EXPECT_EQ(one.lineCount(), 1);
    EXPECT_NEAR(one.size().height(), wrapped.lineRect(0).height(), kTolerance);
    const MeasuredText two(Text{.spans = {Span{longText, style}}, .maxLines = 2}, 120);
    EXPECT_EQ(two.lineCount(), 2);
    // The limit is a maximum: a text that fits in one line is left as it is.
    const MeasuredText shortOne(Text{.spans = {Span{QStringLiteral("• Pendek"), style}}, .maxLines = 1}, 120);
    EXPECT_EQ(shortOne.lineCount(), 1);

    // On the page only the first line's words are drawn.
    Document document;
    document.addSection(PageSetup{.margins = Edges::all(20), .size = {200, 200}});
    // The same width as measured above, so the line heights in `wrapped` apply to the drawn text
    // too.
    document.add(Box{.child = Text{.spans = {Span{longText, style}}, .maxLines = 1}, .width = 120});
    const QImage page = renderFirstPage(document.toPdf(), 4);
    ASSERT_FALSE(page.isNull());
    // Looks for a single dark pixel between two heights in points, across the box's width from 20
    // to 140. The lower bound is not included.
    const auto inked = [&](qreal fromY, qreal toY) {
        for (int y = int(fromY * 4); y < int(toY * 4); ++y)
            for (int x = 20 * 4; x < 140 * 4; ++x)
                if (page.pixelColor(x, y).lightness() < 160)
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(20, 20 + wrapped.lineRect(0).height()));
    // Starts half a point down so that the first line's edge does not count, and runs 4 points
    // past the unlimited paragraph's end, where any further line would show.
    EXPECT_FALSE(inked(20 + wrapped.lineRect(0).height() + 0.5, 20 + wrapped.size().height() + 4));
}

} // namespace
