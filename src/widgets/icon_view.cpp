#include "widgets/icon_view.h"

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

void TintedBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal inset = m_borderWidth / 2;
    if (m_borderWidth > 0)
        p.setPen(QPen(m_border, m_borderWidth));
    else
        p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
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

void IconView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(360.0 * m_turns);
    toolkit::paintIcon(&p, QRectF(-width() / 2.0, -height() / 2.0, width(), height()), m_icon, m_color);
}
