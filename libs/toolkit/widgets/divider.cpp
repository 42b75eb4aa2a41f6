#include "toolkit/widgets/divider.h"

#include <QPainter>

namespace toolkit {

Divider::Divider(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), m_orientation(orientation)
{
    resize();
}

void Divider::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void Divider::setThickness(int thickness)
{
    m_thickness = thickness;
    resize();
}

void Divider::setSpace(int space)
{
    m_space = space;
    resize();
}

void Divider::resize()
{
    const int space = std::max(m_space, m_thickness);
    if (m_orientation == Qt::Horizontal) {
        setFixedHeight(space);
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(space);
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    update();
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_orientation == Qt::Horizontal)
        p.fillRect(QRect(0, (height() - m_thickness) / 2, width(), m_thickness), m_color);
    else
        p.fillRect(QRect((width() - m_thickness) / 2, 0, m_thickness, height()), m_color);
}

} // namespace toolkit
