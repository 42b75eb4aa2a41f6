#include "toolkit/widgets/circular_progress.h"

#include <QPainter>

namespace toolkit {

namespace {
constexpr int kCycleMs = 1333;        // one grow-and-shrink of the arc
constexpr qreal kMaxSweep = 270.0;    // degrees the arc grows to
constexpr qreal kMinSweep = 10.0;     // the arc never vanishes
constexpr qreal kSpinPerCycle = 306.0; // constant rotation added per cycle
} // namespace

CircularProgress::CircularProgress(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(kCycleMs);
    m_animation.setLoopCount(-1);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void CircularProgress::setValue(qreal value)
{
    m_value = value < 0 ? -1 : std::min<qreal>(value, 1);
    updateAnimation();
    update();
}

void CircularProgress::setColor(const QColor& color)
{
    m_color = color;
    update();
}
void CircularProgress::setTrackColor(const QColor& color)
{
    m_trackColor = color;
    update();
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

void CircularProgress::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateAnimation();
}

void CircularProgress::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateAnimation();
}

void CircularProgress::updateAnimation()
{
    if (isIndeterminate() && isVisible()) {
        if (m_animation.state() != QAbstractAnimation::Running)
            m_animation.start();
    } else {
        m_animation.stop();
    }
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
        p.drawArc(circle, 90 * 16, int(-m_value * 360.0 * 16));
        return;
    }
    static const QEasingCurve ease(QEasingCurve::InOutCubic);
    const qreal u = m_animation.currentValue().toReal();
    const qreal head = ease.valueForProgress(std::min<qreal>(1, u * 2)) * kMaxSweep;
    const qreal tail = ease.valueForProgress(std::max<qreal>(0, u * 2 - 1)) * kMaxSweep;
    const qreal rotation = (m_animation.currentLoop() + u) * kSpinPerCycle + m_animation.currentLoop() * kMaxSweep;
    const qreal start = rotation + tail;
    const qreal sweep = std::max(kMinSweep, head - tail);
    p.drawArc(circle, int((90 - start) * 16), int(-sweep * 16));
}

} // namespace toolkit
