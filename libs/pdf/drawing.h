#pragma once
// The surface of a Drawing block: fill colour, paths of lines and cubic Bézier curves, filled in
// the drawing's own coordinates (origin at the lower left corner, y upwards, in points).
//
//   pdf::Drawing{.width = 74, .height = 74, .draw = [](pdf::Canvas& canvas) {
//       canvas.setFillColor(QColor(0xEE, 0xEE, 0xEE));
//       canvas.moveTo(0, 0);
//       canvas.lineTo(74, 0);
//       canvas.lineTo(0, 74);
//       canvas.closePath();
//       canvas.fillPath();
//   }};
#include "pdf/blocks.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>

class QPainter;

namespace pdf {

class Canvas {
public:
    // Draws with `painter` into a box of `size` whose top left corner is the painter's origin.
    Canvas(QPainter& painter, QSizeF size);

    QSizeF size() const { return m_size; }
    QColor fillColor() const { return m_fill; }

    void setFillColor(const QColor& color) { m_fill = color; }
    void moveTo(qreal x, qreal y);
    void lineTo(qreal x, qreal y);
    void curveTo(qreal x1, qreal y1, qreal x2, qreal y2, qreal x3, qreal y3);
    // A full circle as a closed sub-path of its own.
    void addCircle(qreal cx, qreal cy, qreal radius);
    void closePath();
    // Fills the path built so far in the fill colour (the non-zero rule) and starts a new one.
    void fillPath();

    // The path built so far, in the drawing's coordinates (y upwards).
    const QPainterPath& path() const { return m_path; }

private:
    QPainter& m_painter;
    QSizeF m_size;
    QColor m_fill = Qt::black;
    QPainterPath m_path;
};

} // namespace pdf
