#pragma once
// Pictures at the resolution they are drawn at. The PDF writer embeds a picture with all its
// pixels however small it is drawn (a 256-pixel logo a centimetre wide, a background photo behind
// a card), and embeds a picture once however often it is drawn only when it is the same image.
#include "pdf/painting_scope.h"

#include <QHash>
#include <QImage>
#include <QSize>
#include <QSizeF>

class QPainter;

namespace pdf::detail {

class DrawnImages {
public:
    // The most pixels an inch a document's pictures keep, about what an office printer shows of
    // a photo; text and lines stay outlines at any resolution.
    static constexpr qreal kDpi = 150;

    // The collection that the pages painted on this thread use, while a Scope lives.
    using Scope = PaintingScope<DrawnImages>;

    // The picture to draw at `target` (in the painter's coordinates): the picture itself, or a
    // copy scaled down to kDpi (half that for a faint picture, drawn at a quarter of its strength
    // or less) when that leaves at most half its pixels. A copy is made once a document and size,
    // and a picture has three sizes of copies at the most: drawn at more sizes, it is itself.
    static QImage forDrawing(const QImage& image, const QPainter& painter, const QSizeF& target);

private:
    QHash<qint64, QHash<quint64, QImage>> m_scaled; // by the picture's cache key, then the size
};

} // namespace pdf::detail
