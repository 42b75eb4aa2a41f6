#include "toolkit/widgets/circular_progress.h"

#include <QPainter>

namespace toolkit {

namespace {
constexpr int kCycleMs = 1333;         // one grow-and-shrink of the arc
constexpr qreal kMaxSweep = 270.0;     // degrees the arc grows to
constexpr qreal kMinSweep = 10.0;      // the arc never vanishes
constexpr qreal kSpinPerCycle = 306.0; // constant rotation added per cycle
} // namespace

CircularProgress::CircularProgress(QWidget* parent) : ProgressIndicator(kCycleMs, Qt::transparent, parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CircularProgress::setStrokeWidth(qreal width)
{
    m_strokeWidth = width;
    update();
}
void CircularProgress::setDiameter(int diameter)
{
    m_diameter = diameter;
    updateGeometry();
}

void CircularProgress::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    const QRectF circle(QPointF((width() - side) / 2 + m_strokeWidth / 2, (height() - side) / 2 + m_strokeWidth / 2),
                        QSizeF(side - m_strokeWidth, side - m_strokeWidth));
    if (m_trackColor.alpha() > 0) {
        p.setPen(QPen(m_trackColor, m_strokeWidth));
        p.drawEllipse(circle);
    }
    QPen pen(m_color, m_strokeWidth);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    // QPainter angles: sixteenths of a degree, counter-clockwise from three o'clock.
    if (!isIndeterminate()) {
        p.drawArc(circle, 90 * 16, int(-value() * 360.0 * 16));
        return;
    }
    static const QEasingCurve ease(QEasingCurve::InOutCubic);
    const qreal u = phase();
    const qreal head = ease.valueForProgress(std::min<qreal>(1, u * 2)) * kMaxSweep;
    const qreal tail = ease.valueForProgress(std::max<qreal>(0, u * 2 - 1)) * kMaxSweep;
    const qreal rotation = (loop() + u) * kSpinPerCycle + loop() * kMaxSweep;
    const qreal start = rotation + tail;
    const qreal sweep = std::max(kMinSweep, head - tail);
    p.drawArc(circle, int((90 - start) * 16), int(-sweep * 16));
}

} // namespace toolkit
