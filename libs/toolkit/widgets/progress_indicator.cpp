#include "toolkit/widgets/progress_indicator.h"

namespace toolkit {

ProgressIndicator::ProgressIndicator(int cycleMs, QColor trackColor, QWidget* parent)
    : QWidget(parent)
    , m_trackColor(trackColor)
{
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(cycleMs);
    m_animation.setLoopCount(-1);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ProgressIndicator::setValue(qreal value)
{
    m_value = value < 0 ? -1 : std::min<qreal>(value, 1);
    updateAnimation();
    update();
}

void ProgressIndicator::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void ProgressIndicator::setTrackColor(const QColor& color)
{
    m_trackColor = color;
    update();
}

void ProgressIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateAnimation();
}

void ProgressIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateAnimation();
}

void ProgressIndicator::updateAnimation()
{
    if (isIndeterminate() && isVisible()) {
        if (m_animation.state() != QAbstractAnimation::Running)
            m_animation.start();
    } else {
        m_animation.stop();
    }
}

} // namespace toolkit
