// Drawing blocks: a fixed-size surface painted through a Canvas in y-up coordinates.
#include "pdf/drawing.h"

#include "pdf/node.h"

#include <QPainter>
#include <algorithm>

namespace pdf {

Canvas::Canvas(QPainter& painter, QSizeF size) : m_painter(painter), m_size(size)
{
    m_path.setFillRule(Qt::WindingFill);
}

void Canvas::moveTo(qreal x, qreal y) { m_path.moveTo(x, y); }

void Canvas::lineTo(qreal x, qreal y) { m_path.lineTo(x, y); }

void Canvas::curveTo(qreal x1, qreal y1, qreal x2, qreal y2, qreal x3, qreal y3)
{
    m_path.cubicTo(x1, y1, x2, y2, x3, y3);
}

void Canvas::addCircle(qreal cx, qreal cy, qreal radius) { m_path.addEllipse(QPointF(cx, cy), radius, radius); }

void Canvas::closePath() { m_path.closeSubpath(); }

void Canvas::fillPath()
{
    m_painter.save();
    // From y upwards with the origin at the bottom to the page's y downwards.
    m_painter.translate(0, m_size.height());
    m_painter.scale(1, -1);
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(m_fill);
    m_painter.drawPath(m_path);
    m_painter.restore();
    m_path = QPainterPath();
    m_path.setFillRule(Qt::WindingFill);
}

} // namespace pdf

namespace pdf::detail {

namespace {

class DrawingFrag : public Frag {
public:
    explicit DrawingFrag(Drawing drawing, QSizeF box) : m_drawing(std::move(drawing)) { size = box; }
    void paintBelow(QPainter& painter) const override
    {
        if (!m_drawing.draw)
            return;
        painter.save();
        Canvas canvas(painter, size);
        m_drawing.draw(canvas);
        painter.restore();
    }

private:
    Drawing m_drawing;
};

// Always its own size: a drawing is described in absolute lengths and is never scaled.
class DrawingNode : public Node {
public:
    explicit DrawingNode(Drawing drawing) : m_drawing(std::move(drawing)) {}
    qreal naturalWidth(Context&) const override { return std::max<qreal>(m_drawing.width, 0); }
    FragPtr layout(Context&, qreal) const override
    {
        return std::make_shared<DrawingFrag>(
            m_drawing, QSizeF(std::max<qreal>(m_drawing.width, 0), std::max<qreal>(m_drawing.height, 0)));
    }

private:
    Drawing m_drawing;
};

} // namespace

} // namespace pdf::detail

namespace pdf {

Block::Block(const Drawing& drawing) : m_node(std::make_shared<detail::DrawingNode>(drawing)) {}

} // namespace pdf
