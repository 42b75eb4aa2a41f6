/*
 * Paints a card's surface, tint, hover and press layers, and turns a left click on the surface
 * into clicked(). The rounding, shadow and border come from a ShapeEffect, or from paintEvent
 * itself when the card is self-painted; a null m_shape is what marks that second mode. The code's
 * setters and the theme's both go through put, which decides whose value holds and then has
 * updateShape pass the values on.
 */
#include "toolkit/widgets/card.h"

#include "toolkit/widgets/shadow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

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

void Card::setTintColor(const QColor& color)
{
    m_tintColor = color;
    update();
}

// Each property has one bit in m_own. After setElevation(0) sets bit 16, a later
// setThemeElevation(2) finds it and returns, while setThemeCornerRadius tests bit 2 and still
// takes effect. The code's setter never tests the bit, so it can change its own value again.
template <typename T> void Card::put(T& field, const T& value, unsigned bit, bool byTheme)
{
    if (byTheme && (m_own & bit))
        return; // the code's own value stays
    if (!byTheme)
        m_own |= bit;
    field = value;
    updateShape();
    update();
}

void Card::setSurfaceColor(const QColor& value) { put(m_surfaceColor, value, OwnSurface, false); }
void Card::setCornerRadius(int value) { put(m_cornerRadius, value, OwnRadius, false); }
void Card::setBorderColor(const QColor& value) { put(m_borderColor, value, OwnBorderColor, false); }
void Card::setBorderWidth(qreal value) { put(m_borderWidth, value, OwnBorderWidth, false); }
void Card::setElevation(qreal value) { put(m_elevation, value, OwnElevation, false); }
void Card::setShadowColor(const QColor& value) { put(m_shadowColor, value, OwnShadow, false); }
void Card::setMarginHorizontal(int value) { put(m_marginH, value, OwnMarginH, false); }
void Card::setMarginVertical(int value) { put(m_marginV, value, OwnMarginV, false); }

void Card::setThemeSurfaceColor(const QColor& value) { put(m_surfaceColor, value, OwnSurface, true); }
void Card::setThemeCornerRadius(int value) { put(m_cornerRadius, value, OwnRadius, true); }
void Card::setThemeBorderColor(const QColor& value) { put(m_borderColor, value, OwnBorderColor, true); }
void Card::setThemeBorderWidth(qreal value) { put(m_borderWidth, value, OwnBorderWidth, true); }
void Card::setThemeElevation(qreal value) { put(m_elevation, value, OwnElevation, true); }
void Card::setThemeShadowColor(const QColor& value) { put(m_shadowColor, value, OwnShadow, true); }
void Card::setThemeMarginHorizontal(int value) { put(m_marginH, value, OwnMarginH, true); }
void Card::setThemeMarginVertical(int value) { put(m_marginV, value, OwnMarginV, true); }

void Card::setSelfPainted(bool selfPainted)
{
    // Without this check, a second call with false would build another effect for a card that
    // already has one.
    if (selfPainted == isSelfPainted())
        return;
    if (selfPainted) {
        setGraphicsEffect(nullptr); // deletes the effect
        // The pointer must be cleared along with the effect: updateShape and paintEvent test it,
        // and it would otherwise point at a deleted object.
        m_shape = nullptr;
    } else {
        m_shape = new ShapeEffect(this);
        setGraphicsEffect(m_shape);
    }
    // A newly made effect knows none of the card's values until they are passed to it here.
    updateShape();
    update();
}

void Card::updateShape()
{
    // Done in both modes, since surfaceRect is the contents rectangle: with margins of 16 and 6, a
    // 300 by 100 card has a 268 by 88 surface at (16, 6).
    setContentsMargins(m_marginH, m_marginV, m_marginH, m_marginV);
    if (!m_shape)
        return;
    m_shape->setInset(QMargins(m_marginH, m_marginV, m_marginH, m_marginV));
    m_shape->setRadii(CornerRadii::all(m_cornerRadius));
    m_shape->setElevation(m_elevation);
    m_shape->setShadowColor(m_shadowColor);
    m_shape->setBorder(m_borderColor, m_borderWidth);
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF surface = surfaceRect();
    const CornerRadii radii = CornerRadii::all(m_cornerRadius);
    QPainterPath outline;
    if (m_shape) {
        outline.addRect(surface); // the effect rounds the corners
    } else {
        p.setRenderHint(QPainter::Antialiasing);
        // The shadow goes first, so that the surface covers its inner part; the border goes last,
        // so that neither tint nor state layer covers it.
        paintShadow(&p, surface, radii, m_elevation, m_shadowColor);
        outline = roundedPath(surface, radii);
    }
    p.fillPath(outline, m_surfaceColor);
    if (m_tintColor.alpha() > 0)
        p.fillPath(outline, m_tintColor);
    if (m_clickable && (m_hovered || m_pressed)) {
        // Material's state layer: the ink colour at 4 % on hover, 10 % while pressed.
        QColor ink = palette().color(QPalette::WindowText);
        ink.setAlphaF(m_pressed ? 0.10 : 0.04);
        p.fillPath(outline, ink);
    }
    if (!m_shape)
        paintBorder(&p, surface, radii, m_borderColor, m_borderWidth);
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
        // Cleared wherever the button is released, so that a press dragged off the surface ends
        // without clicked().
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
    // Recorded for a card that is not clickable too, so that the state is right if it becomes
    // clickable under the pointer.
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
