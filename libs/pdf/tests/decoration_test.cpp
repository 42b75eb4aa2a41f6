// Decorations checked on the rendered page: underlined spans and boxes with only their top
// corners rounded.
#include "pdf/document.h"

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

} // namespace
