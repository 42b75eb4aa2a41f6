#include "toolkit/widgets/card.h"

#include "toolkit/widgets/shadow.h"

#include <QMouseEvent>
#include <QPainter>

namespace toolkit {

Card::Card(QWidget* parent) : QWidget(parent)
{
    m_shape = new ShapeEffect(this);
    setGraphicsEffect(m_shape);
    updateShape();
}

QRect Card::surfaceRect() const { return contentsRect(); }

void Card::setClickable(bool clickable)
{
    m_clickable = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void Card::setSurfaceColor(const QColor& color)
{
    m_own |= OwnSurface;
    m_surfaceColor = color;
    update();
}

void Card::setTintColor(const QColor& color)
{
    m_tintColor = color;
    update();
}

void Card::setCornerRadius(int radius)
{
    m_own |= OwnRadius;
    m_cornerRadius = radius;
    updateShape();
}
void Card::setBorderColor(const QColor& color)
{
    m_own |= OwnBorderColor;
    m_borderColor = color;
    updateShape();
}
void Card::setBorderWidth(qreal width)
{
    m_own |= OwnBorderWidth;
    m_borderWidth = width;
    updateShape();
}
void Card::setElevation(qreal elevation)
{
    m_own |= OwnElevation;
    m_elevation = elevation;
    updateShape();
}
void Card::setShadowColor(const QColor& color)
{
    m_own |= OwnShadow;
    m_shadowColor = color;
    updateShape();
}
void Card::setMarginHorizontal(int margin)
{
    m_own |= OwnMarginH;
    m_marginH = margin;
    updateShape();
}
void Card::setMarginVertical(int margin)
{
    m_own |= OwnMarginV;
    m_marginV = margin;
    updateShape();
}

void Card::setThemeSurfaceColor(const QColor& value)
{
    if (m_own & OwnSurface)
        return;
    m_surfaceColor = value;
    update();
}
void Card::setThemeCornerRadius(int value)
{
    if (m_own & OwnRadius)
        return;
    m_cornerRadius = value;
    updateShape();
}
void Card::setThemeBorderColor(const QColor& value)
{
    if (m_own & OwnBorderColor)
        return;
    m_borderColor = value;
    updateShape();
}
void Card::setThemeBorderWidth(qreal value)
{
    if (m_own & OwnBorderWidth)
        return;
    m_borderWidth = value;
    updateShape();
}
void Card::setThemeElevation(qreal value)
{
    if (m_own & OwnElevation)
        return;
    m_elevation = value;
    updateShape();
}
void Card::setThemeShadowColor(const QColor& value)
{
    if (m_own & OwnShadow)
        return;
    m_shadowColor = value;
    updateShape();
}
void Card::setThemeMarginHorizontal(int value)
{
    if (m_own & OwnMarginH)
        return;
    m_marginH = value;
    updateShape();
}
void Card::setThemeMarginVertical(int value)
{
    if (m_own & OwnMarginV)
        return;
    m_marginV = value;
    updateShape();
}

void Card::updateShape()
{
    setContentsMargins(m_marginH, m_marginV, m_marginH, m_marginV);
    m_shape->setInset(QMargins(m_marginH, m_marginV, m_marginH, m_marginV));
    m_shape->setRadii(CornerRadii::all(m_cornerRadius));
    m_shape->setElevation(m_elevation);
    m_shape->setShadowColor(m_shadowColor);
    m_shape->setBorder(m_borderColor, m_borderWidth);
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(surfaceRect(), m_surfaceColor);
    if (m_tintColor.alpha() > 0)
        p.fillRect(surfaceRect(), m_tintColor);
    if (m_clickable && (m_hovered || m_pressed)) {
        // Material's state layer: the ink colour at 4 % on hover, 10 % while pressed.
        QColor ink = palette().color(QPalette::WindowText);
        ink.setAlphaF(m_pressed ? 0.10 : 0.04);
        p.fillRect(surfaceRect(), ink);
    }
}

void Card::mousePressEvent(QMouseEvent* event)
{
    if (m_clickable && event->button() == Qt::LeftButton && surfaceRect().contains(event->pos())) {
        m_pressed = true;
        update();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void Card::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressed && event->button() == Qt::LeftButton) {
        m_pressed = false;
        update();
        if (surfaceRect().contains(event->pos()))
            emit clicked();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void Card::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    if (m_clickable)
        update();
    QWidget::enterEvent(event);
}

void Card::leaveEvent(QEvent* event)
{
    m_hovered = false;
    m_pressed = false;
    if (m_clickable)
        update();
    QWidget::leaveEvent(event);
}

} // namespace toolkit
