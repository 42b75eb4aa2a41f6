#include "toolkit/widgets/shadow.h"

#include "toolkit/widgets/card.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Shapes too narrow to be cut into pieces (see below), of many heights, as bars and lists that a
// resized window draws: the shadows kept for reuse stay within their bound, and a shadow drawn
// again comes from what was kept.
TEST(ShadowTest, TheShadowsKeptForReuseStayWithinTheirBoundWhateverTheSizes)
{
    QImage canvas(100, 1400, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    // Each about 300 KB: more than the bound in all.
    for (int height = 1000; height < 1400; height += 20)
        toolkit::paintShadow(&painter, QRectF(16, 16, 40, height), toolkit::CornerRadii::all(12), 2,
                             QColor(0, 0, 0, 0x33));
    EXPECT_GT(toolkit::shadowCacheKilobytes(), 0);
    EXPECT_LE(toolkit::shadowCacheKilobytes(), toolkit::kShadowCacheKilobytes);

    // One shadow at one size again and again adds nothing.
    const int kept = toolkit::shadowCacheKilobytes();
    for (int i = 0; i < 20; ++i)
        toolkit::paintShadow(&painter, QRectF(16, 16, 40, 1380), toolkit::CornerRadii::all(12), 2,
                             QColor(0, 0, 0, 0x33));
    EXPECT_EQ(toolkit::shadowCacheKilobytes(), kept);
}

QImage shadowOn(QSize canvasSize, const QRectF& shape)
{
    QImage canvas(canvasSize, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    toolkit::paintShadow(&painter, shape, toolkit::CornerRadii::all(12), 2, QColor(0, 0, 0, 0x33));
    return canvas;
}

// The shadow of a card of any size comes from one small image: drawing cards of many sizes adds
// nothing to what is kept, and the shadow drawn is the blur of the whole shape: the left and
// right ends of a wide card's shadow are those of a card just too narrow to be drawn that way,
// blurred whole (elevation 2 and corners of 12 cut a shadow into pieces from 41 px up).
TEST(ShadowTest, ACardsShadowOfAnySizeIsTheBlurOfTheWholeShapeFromOneSmallImage)
{
    shadowOn(QSize(200, 200), QRectF(20, 20, 120, 120));
    const int kept = toolkit::shadowCacheKilobytes();
    for (int width = 300; width <= 1350; width += 75)
        for (int height : {60, 76, 300})
            shadowOn(QSize(1400, 360), QRectF(16, 16, width, height));
    EXPECT_EQ(toolkit::shadowCacheKilobytes(), kept) << "a new size of card blurs a new image";

    const QImage whole = shadowOn(QSize(120, 200), QRectF(20, 20, 40, 150));
    const QImage pieces = shadowOn(QSize(120, 200), QRectF(20, 20, 44, 150));
    int worst = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 40; ++x) {
            // The left end as it stands, the right end moved by the 4 px the widths differ by.
            worst = std::max(worst, std::abs(qAlpha(whole.pixel(x, y)) - qAlpha(pieces.pixel(x, y))));
            worst = std::max(worst, std::abs(qAlpha(whole.pixel(119 - x - 4, y)) - qAlpha(pieces.pixel(119 - x, y))));
        }
    EXPECT_LE(worst, 1);
    EXPECT_GT(qAlpha(pieces.pixel(42, 100)), 0x30) << "the shape's middle is shaded";
    EXPECT_EQ(qAlpha(pieces.pixel(42, 199)), 0) << "nothing beyond the shadow's reach";
}

// A card holding a dark bar (its content; no text, which would register the fonts that another
// case expects unregistered) on a grey ground, as a list shows it; the ground is grabbed so that
// the card's shadow and corners are drawn as in a window.
struct CardOnGround {
    QWidget ground;
    toolkit::Card* card = new toolkit::Card(&ground);

    explicit CardOnGround(bool selfPainted)
    {
        ground.setAutoFillBackground(true);
        QPalette palette = ground.palette();
        palette.setColor(QPalette::Window, QColor(0xF3, 0xF1, 0xF6));
        ground.setPalette(palette);
        ground.resize(360, 140);
        card->setGeometry(10, 10, 340, 110);
        card->setTintColor(QColor(0x6A, 0x1B, 0x9A, 0x10));
        card->setBorderColor(QColor(0xBD, 0xBD, 0xBD));
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(24, 12, 24, 12);
        auto* bar = new QWidget;
        bar->setAutoFillBackground(true);
        QPalette dark = bar->palette();
        dark.setColor(QPalette::Window, QColor(0x21, 0x21, 0x21));
        bar->setPalette(dark);
        bar->setFixedHeight(14);
        column->addWidget(bar);
        card->setSelfPainted(selfPainted);
    }
};

// The largest difference of one colour channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max(
                {largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

// A card that paints itself carries no effect and looks as the card drawn through its effect:
// surface, tint, rounded corners, border, shadow and content alike within the card. Made an effect
// card again, it draws through its effect once more.
TEST(CardTest, ACardThatPaintsItselfLooksAsOneDrawnThroughItsEffect)
{
    CardOnGround effect(false), self(true);
    EXPECT_NE(effect.card->graphicsEffect(), nullptr);
    EXPECT_EQ(self.card->graphicsEffect(), nullptr);
    EXPECT_TRUE(self.card->isSelfPainted());

    const QRect within = effect.card->geometry();
    const QImage drawn = effect.ground.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(within);
    const QImage painted = self.ground.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(within);
    ASSERT_EQ(drawn.size(), painted.size());
    EXPECT_LE(largestDifference(drawn, painted), 12);
    // The surface is not the ground: the card is there at all.
    const QPoint middle = effect.card->surfaceRect().center() + QPoint(0, 30);
    EXPECT_NE(painted.pixel(middle), self.ground.palette().color(QPalette::Window).rgb());

    self.card->setSelfPainted(false);
    EXPECT_NE(self.card->graphicsEffect(), nullptr);
    EXPECT_FALSE(self.card->isSelfPainted());
    const QImage again = self.ground.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(within);
    EXPECT_EQ(largestDifference(drawn, again), 0);
}

} // namespace
