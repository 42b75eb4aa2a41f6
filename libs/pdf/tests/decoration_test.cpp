// Decorations checked on the rendered page: underlined spans, boxes with only their top corners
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
