#include "toolkit/widgets/shadow.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace toolkit {

namespace {

qreal blurRadius(qreal elevation) { return elevation <= 0 ? 0 : 1.5 * elevation + 1.0; }
qreal offsetY(qreal elevation) { return elevation <= 0 ? 0 : std::max<qreal>(1.0, elevation / 2.0); }

// One horizontal or vertical pass of a box blur over a premultiplied image.
void boxBlurPass(QImage& image, int radius, bool horizontal)
{
    const int w = image.width(), h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const int window = 2 * radius + 1;
    std::vector<QRgb> line(length);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> QRgb& {
            return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(l))[i]
                              : reinterpret_cast<QRgb*>(image.scanLine(i))[l];
        };
        for (int i = 0; i < length; ++i)
            line[i] = at(i);
        int sum[4] = {0, 0, 0, 0};
        auto add = [&](int i, int sign) {
            if (i < 0 || i >= length)
                return;
            const QRgb c = line[i];
            sum[0] += sign * qAlpha(c);
            sum[1] += sign * qRed(c);
            sum[2] += sign * qGreen(c);
            sum[3] += sign * qBlue(c);
        };
        for (int i = -radius; i <= radius; ++i)
            add(i, 1);
        for (int i = 0; i < length; ++i) {
            at(i) = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
            add(i - radius, -1);
            add(i + radius + 1, 1);
        }
    }
}

// The blurred shapes drawn lately, their cost in kilobytes.
QCache<QString, QImage>& shadowCache()
{
    static QCache<QString, QImage> cache(kShadowCacheKilobytes);
    return cache;
}

// The blurred shape, padded by the blur on every side; cached because dialogs and cards repaint
// the same shadow many times.
QImage shadowImage(const QSizeF& size, const CornerRadii& radii, qreal blur, const QColor& color, qreal dpr)
{
    QCache<QString, QImage>& cache = shadowCache();
    const QString key = QStringLiteral("%1x%2|%3,%4,%5,%6|%7|%8|%9")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radii.topLeft)
                            .arg(radii.topRight)
                            .arg(radii.bottomRight)
                            .arg(radii.bottomLeft)
                            .arg(blur)
                            .arg(color.rgba())
                            .arg(dpr);
    if (QImage* cached = cache.object(key))
        return *cached;
    const int pad = int(std::ceil(blur * 2));
    const QSize pixels = (QSizeF(size.width() + 2 * pad, size.height() + 2 * pad) * dpr).toSize();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.fillPath(roundedPath(QRectF(pad, pad, size.width(), size.height()), radii), color);
    }
    // Three box passes each way approximate a Gaussian whose spread is the blur radius.
    const int box = std::max(1, int(std::lround(blur * dpr / 2.0)));
    for (int i = 0; i < 3; ++i) {
        boxBlurPass(image, box, true);
        boxBlurPass(image, box, false);
    }
    image.setDevicePixelRatio(dpr);
    cache.insert(key, new QImage(image), int(std::max<qsizetype>(1, (image.sizeInBytes() + 1023) / 1024)));
    return image;
}

} // namespace

int shadowCacheKilobytes() { return int(shadowCache().totalCost()); }

QPainterPath roundedPath(const QRectF& r, const CornerRadii& radii)
{
    const qreal limit = std::min(r.width(), r.height()) / 2.0;
    const qreal tl = std::min(radii.topLeft, limit), tr = std::min(radii.topRight, limit);
    const qreal br = std::min(radii.bottomRight, limit), bl = std::min(radii.bottomLeft, limit);
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    if (tr > 0)
        path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    if (br > 0)
        path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    if (bl > 0)
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    if (tl > 0)
        path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

QMargins shadowExtent(qreal elevation)
{
    if (elevation <= 0)
        return {};
    const int spread = int(std::ceil(blurRadius(elevation) * 2));
    const int dy = int(std::ceil(offsetY(elevation)));
    return QMargins(spread, std::max(0, spread - dy), spread, spread + dy);
}

void paintShadow(QPainter* painter, const QRectF& shape, const CornerRadii& radii, qreal elevation, const QColor& color)
{
    if (elevation <= 0 || shape.isEmpty() || color.alpha() == 0)
        return;
    const qreal blur = blurRadius(elevation);
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const int pad = int(std::ceil(blur * 2));
    const QRectF target = shape.adjusted(-pad, -pad, pad, pad).translated(0, offsetY(elevation));

    // The blur reaches less than `pad` from any point, so beyond the corners a shadow is the same
    // along each edge: a large shape's shadow is the shadow of a small square of the same corners
    // with its middle row and column stretched. Every card then shares one small image, made
    // once, instead of blurring a full image for each size of card.
    const qreal corner = std::max({radii.topLeft, radii.topRight, radii.bottomRight, radii.bottomLeft});
    const int slice = int(std::ceil((corner + 2 * pad) * dpr)); // device pixels of a corner piece
    const int side = 2 * slice + 1;
    const int left = qRound(target.left() * dpr), top = qRound(target.top() * dpr);
    const int right = qRound(target.right() * dpr), bottom = qRound(target.bottom() * dpr);
    if (right - left < side || bottom - top < side) {
        const QImage image = shadowImage(shape.size(), radii, blur, color, dpr);
        painter->drawImage(QPointF(shape.left() - pad, shape.top() - pad + offsetY(elevation)), image);
        return;
    }
    const qreal small = side / dpr - 2 * pad;
    const QImage image = shadowImage(QSizeF(small, small), radii, blur, color, dpr);
    // Pieces on whole device pixels, drawn without smoothing: no seams and no bleeding between them.
    const int columns[] = {left, left + slice, right - slice, right};
    const int rows[] = {top, top + slice, bottom - slice, bottom};
    const int sources[] = {0, slice, slice + 1, side};
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const QRectF to(QPointF(columns[column] / dpr, rows[row] / dpr),
                            QPointF(columns[column + 1] / dpr, rows[row + 1] / dpr));
            const QRectF from(QPointF(sources[column], sources[row]), QPointF(sources[column + 1], sources[row + 1]));
            painter->drawImage(to, image, from);
        }
    painter->restore();
}

void paintBorder(QPainter* painter, const QRectF& shape, const CornerRadii& radii, const QColor& color, qreal width)
{
    if (width <= 0 || color.alpha() == 0)
        return;
    const qreal half = width / 2.0;
    CornerRadii inner = radii;
    for (qreal* r : {&inner.topLeft, &inner.topRight, &inner.bottomRight, &inner.bottomLeft})
        *r = std::max<qreal>(0, *r - half);
    painter->save();
    painter->setPen(QPen(color, width));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(roundedPath(shape.adjusted(half, half, -half, -half), inner));
    painter->restore();
}

ShapeEffect::ShapeEffect(QObject* parent) : QGraphicsEffect(parent) {}

void ShapeEffect::setRadii(const CornerRadii& radii)
{
    if (radii == m_radii)
        return;
    m_radii = radii;
    update();
}

void ShapeEffect::setInset(const QMargins& inset)
{
    if (inset == m_inset)
        return;
    m_inset = inset;
    updateBoundingRect();
    update();
}

void ShapeEffect::setElevation(qreal elevation)
{
    if (qFuzzyCompare(elevation + 1, m_elevation + 1))
        return;
    m_elevation = elevation;
    updateBoundingRect();
    update();
}

void ShapeEffect::setShadowColor(const QColor& color)
{
    if (color == m_shadowColor)
        return;
    m_shadowColor = color;
    update();
}

void ShapeEffect::setBorder(const QColor& color, qreal width)
{
    if (color == m_borderColor && qFuzzyCompare(width + 1, m_borderWidth + 1))
        return;
    m_borderColor = color;
    m_borderWidth = width;
    update();
}

QRectF ShapeEffect::boundingRectFor(const QRectF& rect) const
{
    const QRectF shape = rect.marginsRemoved(m_inset.toMarginsF());
    return rect.united(shape.marginsAdded(shadowExtent(m_elevation).toMarginsF()));
}

void ShapeEffect::draw(QPainter* painter)
{
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull())
        return;
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    const QRectF shape = bounds.marginsRemoved(m_inset.toMarginsF());
    const QPainterPath outline = roundedPath(shape, m_radii);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintShadow(painter, shape, m_radii, m_elevation, m_shadowColor);

    // Cut the rendered content down to the shape, with soft edges.
    QPixmap clipped(source.size());
    clipped.setDevicePixelRatio(source.devicePixelRatio());
    clipped.fill(Qt::transparent);
    {
        QPainter p(&clipped);
        p.setRenderHint(QPainter::Antialiasing);
        p.drawPixmap(0, 0, source);
        // Erase everything outside the shape (a composition only touches what a fill covers).
        QPainterPath outside;
        outside.addRect(QRectF(QPointF(0, 0), QSizeF(source.size()) / source.devicePixelRatio()));
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        p.fillPath(outside.subtracted(outline.translated(-QPointF(offset))), Qt::black);
    }
    painter->drawPixmap(offset, clipped);

    paintBorder(painter, shape, m_radii, m_borderColor, m_borderWidth);
    painter->restore();
}

} // namespace toolkit
