/*
 * Paints a rounded box and a single icon, each resolving its colour at paint time: the tone's
 * colour when that is valid, else the one given to the constructor.
 */
#include "widgets/icon_view.h"

#include "toolkit/widgets/tone.h"

#include <QPainter>
#include <algorithm>

TintedBox::TintedBox(const QColor& fill, qreal radius, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(radius)
{
}

void TintedBox::setBorder(const QColor& color, qreal width)
{
    m_border = color;
    m_borderWidth = width;
    update();
}

QColor TintedBox::fillColor() const
{
    const QColor toned = toolkit::toneColors(toolkit::toneOf(this)).container;
    return toned.isValid() ? toned : m_fill;
}

void TintedBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on the outline, so the rectangle shrinks by half its width to keep the
    // stroke inside: a border of 2 moves each edge in by 1.
    const qreal inset = m_borderWidth / 2;
    if (m_borderWidth > 0)
        p.setPen(QPen(m_border, m_borderWidth));
    else
        p.setPen(Qt::NoPen);
    p.setBrush(fillColor());
    // A radius beyond half the shorter side is cut to it: 999 on a box 100 by 40 gives 20.
    const qreal radius = std::min(m_radius, std::min(width(), height()) / 2.0);
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
}

IconView::IconView(toolkit::Icon icon, int size, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_color(color)
{
    setFixedSize(size, size);
    setProperty("iconName", icon.name());
}

void IconView::setTurns(qreal turns)
{
    m_turns = turns;
    update();
}

QColor IconView::color() const
{
    const QColor toned = toolkit::toneColors(toolkit::toneOf(this)).content;
    return toned.isValid() ? toned : m_color;
}

void IconView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The origin goes to the centre first, so that the turn is about the icon's middle, not its
    // corner; 0.25 turns is 90 degrees.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(360.0 * m_turns);
    toolkit::paintIcon(&p, QRectF(-width() / 2.0, -height() / 2.0, width(), height()), m_icon, color());
}
