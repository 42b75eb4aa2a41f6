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
    const qreal dpi = painter.opacity() <= 0.25 ? kDpi / 2 : kDpi;
    // Whole pixels, up from a hundredth of one (not from the rounding of the transform).
    const QSize wanted(int(std::ceil(target.width() * xScale / 72 * dpi - 0.01)),
                       int(std::ceil(target.height() * yScale / 72 * dpi - 0.01)));
    const QSize size = image.size().scaled(wanted, Qt::KeepAspectRatioByExpanding).boundedTo(image.size());
    if (wanted.isEmpty() || qint64(size.width()) * size.height() * 2 > qint64(image.width()) * image.height())
        return image;
    QHash<quint64, QImage>& copies = images->m_scaled[image.cacheKey()];
    const quint64 key = quint64(size.width()) << 32 | quint64(size.height());
    auto it = copies.find(key);
    if (it == copies.end()) {
        if (copies.size() >= 3)
            return image;
        it = copies.insert(key, image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return *it;
}

} // namespace pdf::detail
