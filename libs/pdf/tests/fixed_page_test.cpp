// Fixed pages of absolutely placed blocks, scaled about the middle of the top edge with an unscaled layer and
// cut at the bottom, and boxes that shrink their content to fit, read back from the layout and from
// the rendered page; text on a scaled page stays text.
#include "pdf/document.h"

#include <QBuffer>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>
#include <gtest/gtest.h>

namespace {

using namespace pdf;

// At 2, one pixel covers half a point: the 595 × 842 page renders as 1190 × 1684 pixels, and every
// probe below is rounded down to that grid.
constexpr int kZoomFixed = 2; // rendered pixels per point
const QSizeF kPage(595, 842);

// Only `pages` speaks for the whole document; the image, text and size come from the first page.
struct Read {
    QImage image;
    QString text;
    int pages = 0;
    QSizeF size;
};

Read read(const Document& document)
{
    QByteArray bytes = document.toPdf();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&buffer);
    Read r;
    r.pages = pdf.pageCount();
    r.size = pdf.pagePointSize(0);
    r.image = pdf.render(0, (r.size * kZoomFixed).toSize()).convertToFormat(QImage::Format_ARGB32);
    r.text = pdf.getAllText(0).text();
    return r;
}

// Takes points from the page's top left corner, y downwards, and needs a place inside the page, as
// the pixel is read without a bounds check. The alpha test matters because a fully transparent
// pixel can have grey 0 and would otherwise pass for black.
bool dark(const QImage& image, qreal x, qreal y)
{
    const QRgb p = image.pixel(int(x * kZoomFixed), int(y * kZoomFixed));
    return qAlpha(p) > 128 && qGray(p) < 100;
}

Block filled(qreal w, qreal h) { return Box{.fill = Qt::black, .width = w, .height = h}; }

} // namespace

TEST(FixedPage, BlocksArePlacedAbsolutelyAndScaledAboutTheTopEdgeButTheUnscaledLayer)
{
    struct Case {
        qreal scale;
        QRectF expected;
    };
    // A left edge x lands at 297.5 + (x - 297.5) * scale, while y is just multiplied, the top edge
    // being fixed. At 0.5, x = 100 gives 297.5 - 98.75 = 198.75 and y = 100 gives 50.
    const Case cases[] = {{1, {100, 100, 200, 50}}, {0.5, {198.75, 50, 100, 25}}, {0.35, {228.375, 35, 70, 17.5}}};
    for (const Case& c : cases) {
        Document document;
        FixedPage page{.size = kPage, .scale = c.scale};
        page.blocks << PlacedBlock{{100, 100, 200, 50}, filled(200, 50).withId(QStringLiteral("box"))};
        page.unscaled << PlacedBlock{
            {6, 6, 583, 830},
            Block(Box{.border = Borders::all(1.2, Qt::black), .height = 830}).withId(QStringLiteral("border"))};
        document.addFixedPage(page);
        const Layout layout = document.layout();
        ASSERT_EQ(layout.pageCount(), 1);
        EXPECT_EQ(layout.pageSizes.first(), kPage);
        const QRectF box = layout.find(QStringLiteral("box")).first().rect;
        EXPECT_NEAR(box.x(), c.expected.x(), 1e-6) << c.scale;
        EXPECT_NEAR(box.y(), c.expected.y(), 1e-6) << c.scale;
        EXPECT_NEAR(box.width(), c.expected.width(), 1e-6) << c.scale;
        EXPECT_NEAR(box.height(), c.expected.height(), 1e-6) << c.scale;
        EXPECT_EQ(layout.find(QStringLiteral("border")).first().rect, QRectF(6, 6, 583, 830)) << c.scale;

        const Read r = read(document);
        EXPECT_EQ(r.pages, 1);
        EXPECT_NEAR(r.size.width(), 595, 0.01);
        EXPECT_NEAR(r.size.height(), 842, 0.01);
        EXPECT_TRUE(dark(r.image, c.expected.center().x(), c.expected.center().y())) << c.scale;
        EXPECT_FALSE(dark(r.image, c.expected.right() + 3, c.expected.center().y())) << c.scale;
        // 6.3 falls in the pixel from 6 to 6.5 points, within the 1.2 point line. Had the border
        // been scaled by 0.35, its left edge would be near 195 and this place blank.
        EXPECT_TRUE(dark(r.image, 6.3, 400)) << c.scale; // the border stays at the page's edge
    }
}

TEST(FixedPage, OverflowIsCutAtTheBottomAndTextStaysText)
{
    Document document;
    FixedPage page{.size = kPage, .scale = 0.8};
    // Starts below the 842 point page until the scale brings it up to 720; its lower end, 880,
    // still passes the bottom edge.
    page.blocks << PlacedBlock{{0, 900, 595, 200}, filled(595, 200)};
    page.blocks << PlacedBlock{
        {10, 100, 575, 40},
        text(QStringLiteral("كشف الدرجات"), TextStyle{.family = QStringLiteral("Amiri"), .size = 16}, Align::Center)};
    // The child is 300 wide in a rectangle of 100. Unclipped it would reach 67.5 + 240 = 307.5, so
    // the probe at 160 tells whether the cut was made.
    page.blocks << PlacedBlock{{10, 200, 100, 20}, filled(300, 20), true};
    document.addFixedPage(page);
    document.addFixedPage(FixedPage{.size = kPage});
    const Read r = read(document);
    // Just the two pages added: the block running past the bottom starts no page of its own.
    EXPECT_EQ(r.pages, 2);
    EXPECT_TRUE(r.text.contains(QStringLiteral("كشف الدرجات"))) << r.text.toStdString();
    // 900 scaled by 0.8 about the top edge is 720: dark from there to the bottom edge.
    EXPECT_FALSE(dark(r.image, 300, 715));
    EXPECT_TRUE(dark(r.image, 300, 725));
    EXPECT_TRUE(dark(r.image, 300, 841));
    // The clipped block stops at its rectangle (10 + 100 wide, scaled: 67.5 to 147.5, at 160 to 176).
    EXPECT_TRUE(dark(r.image, 140, 168));
    EXPECT_FALSE(dark(r.image, 160, 168));
}

TEST(FitBox, ContentLargerThanTheBoxShrinksAsAWholeAndSmallerContentKeepsItsSize)
{
    struct Case {
        const char* what;
        qreal childW, childH;
        QRectF drawn; // inside a 50 × 50 box at (100, 100)
    };
    // One factor serves both directions, the smaller of 50 / width and 50 / height but at most 1,
    // and the result is centred. For 100 × 200 it is 0.25: 25 × 50, with 12.5 left free on either
    // side.
    const Case cases[] = {
        {"too tall", 100, 200, {112.5, 100, 25, 50}},
        {"too wide", 200, 20, {100, 122.5, 50, 5}},
        {"smaller", 20, 20, {115, 115, 20, 20}},
    };
    for (const Case& c : cases) {
        Document document;
        FixedPage page{.size = kPage};
        page.blocks << PlacedBlock{
            {100, 100, 50, 50},
            Fit{.child = filled(c.childW, c.childH), .width = 50, .height = 50, .layoutWidth = c.childW}};
        document.addFixedPage(page);
        const Read r = read(document);
        EXPECT_TRUE(dark(r.image, c.drawn.center().x(), c.drawn.center().y())) << c.what;
        // Opposite corners, probed just inside, show that the content is not drawn too small; the
        // two probes outside show that it is not drawn too large.
        EXPECT_TRUE(dark(r.image, c.drawn.left() + 0.6, c.drawn.top() + 0.6)) << c.what;
        EXPECT_TRUE(dark(r.image, c.drawn.right() - 0.6, c.drawn.bottom() - 0.6)) << c.what;
        EXPECT_FALSE(dark(r.image, c.drawn.left() - 1.5, c.drawn.center().y())) << c.what;
        EXPECT_FALSE(dark(r.image, c.drawn.center().x(), c.drawn.bottom() + 1.5)) << c.what;
    }
}
