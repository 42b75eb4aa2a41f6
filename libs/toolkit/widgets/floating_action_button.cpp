#include "toolkit/widgets/floating_action_button.h"

#include "toolkit/widgets/shadow.h"

#include <QEvent>
#include <QStyle>

namespace toolkit {

FloatingActionButton::FloatingActionButton(Icon icon, const QString& toolTip, QWidget* parent)
    : QPushButton(parent)
    , m_icon(icon)
{
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(24, 24));
    m_shape = new ShapeEffect(this);
    setGraphicsEffect(m_shape);
    updateShape();
    refreshIcon();
}

FloatingActionButton::FloatingActionButton(Icon icon, const QString& label, bool extended, QWidget* parent)
    : FloatingActionButton(icon, label, parent)
{
    if (extended)
        setText(label);
}

void FloatingActionButton::setMaterialIcon(Icon icon)
{
    m_icon = icon;
    refreshIcon();
}

void FloatingActionButton::setSmall(bool small)
{
    if (m_small == small)
        return;
    m_small = small;
    // The theme's sheet sizes the button by this property: polish it again.
    style()->unpolish(this);
    style()->polish(this);
    updateGeometry();
}

void FloatingActionButton::setElevation(qreal elevation)
{
    m_elevation = elevation;
    updateShape();
}
void FloatingActionButton::setShadowColor(const QColor& color)
{
    m_shadowColor = color;
    updateShape();
}
void FloatingActionButton::setCornerRadius(int radius)
{
    m_cornerRadius = radius;
    updateShape();
}

void FloatingActionButton::updateShape()
{
    m_shape->setRadii(CornerRadii::all(m_cornerRadius));
    m_shape->setElevation(isEnabled() ? m_elevation : 0);
    m_shape->setShadowColor(m_shadowColor);
}

void FloatingActionButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        refreshIcon();
    if (event->type() == QEvent::EnabledChange)
        updateShape();
    QPushButton::changeEvent(event);
}

void FloatingActionButton::refreshIcon()
{
    setIcon(iconIcon(m_icon, palette().color(QPalette::Active, QPalette::ButtonText),
                     palette().color(QPalette::Disabled, QPalette::ButtonText), iconSize().width()));
}

} // namespace toolkit
