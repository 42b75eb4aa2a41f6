#include "toolkit/widgets/shadow.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Cards of many widths, as a window that is resized draws them: the shadows kept for reuse stay
// within their bound, and a shadow drawn again comes from what was kept.
TEST(ShadowTest, TheShadowsKeptForReuseStayWithinTheirBoundWhateverTheSizes)
{
    QImage canvas(1400, 360, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    // Each about 1.3 MB: more than the bound in all.
    for (int width = 1000; width <= 1350; width += 70)
        toolkit::paintShadow(&painter, QRectF(16, 16, width, 300), toolkit::CornerRadii::all(12), 2,
                             QColor(0, 0, 0, 0x33));
    EXPECT_GT(toolkit::shadowCacheKilobytes(), 0);
    EXPECT_LE(toolkit::shadowCacheKilobytes(), toolkit::kShadowCacheKilobytes);

    // One shadow at one size again and again adds nothing.
    const int kept = toolkit::shadowCacheKilobytes();
    for (int i = 0; i < 20; ++i)
        toolkit::paintShadow(&painter, QRectF(16, 16, 1350, 300), toolkit::CornerRadii::all(12), 2,
                             QColor(0, 0, 0, 0x33));
    EXPECT_EQ(toolkit::shadowCacheKilobytes(), kept);
}

} // namespace
