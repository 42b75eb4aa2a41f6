#include "pdf/drawn_images.h"

#include "pdf/font_catalog.h"

#include <QPainter>
#include <QSize>
#include <QTransform>
#include <cmath>

namespace pdf::detail {

QImage DrawnImages::forDrawing(const QImage& image, const QPainter& painter, const QSizeF& target)
{
    DrawnImages* images = Scope::current();
    if (!images || image.isNull())
        return image;
    // The drawn size in points: the painter's transform is in device pixels (kScale a point).
    const QTransform t = painter.transform();
    const qreal xScale = std::hypot(t.m11(), t.m12()) / kScale, yScale = std::hypot(t.m21(), t.m22()) / kScale;
    const QSize wanted(int(std::ceil(target.width() * xScale / 72 * kDpi)),
                       int(std::ceil(target.height() * yScale / 72 * kDpi)));
    // A little more than needed is kept as it is: scaling costs a picture some sharpness.
    if (wanted.isEmpty() || (image.width() <= wanted.width() * 5 / 4 && image.height() <= wanted.height() * 5 / 4))
        return image;
    auto it = images->m_scaled.find(image.cacheKey());
    if (it == images->m_scaled.end()) {
        const QSize size = image.size().scaled(wanted, Qt::KeepAspectRatioByExpanding).boundedTo(image.size());
        it = images->m_scaled.insert(image.cacheKey(),
                                     image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    const QImage& scaled = *it;
    return scaled.width() * 5 / 4 >= wanted.width() && scaled.height() * 5 / 4 >= wanted.height() ? scaled : image;
}

} // namespace pdf::detail
