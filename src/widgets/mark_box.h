#pragma once
// One mark of a large grid (a paid month, a memorised juz): a small rounded box with an optional
// fill and border and an icon centred in it, all drawn by the box itself. A grid of hundreds of
// these opens fast only when each is one plain widget, without a sheet or a child of its own.
#include "toolkit/widgets/icons.h"

#include <QColor>
#include <QPainter>
#include <QWidget>
#include <algorithm>

class MarkBox : public QWidget {
public:
    struct Look {
        QColor fill;   // none for no fill
        QColor border; // none for no border
        qreal radius = 4;
        toolkit::Icon icon;
        int iconSize = 16;
        QColor iconColor;
    };

    MarkBox(const Look& look, int size, QWidget* parent = nullptr) : QWidget(parent), m_look(look)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal inset = m_look.border.isValid() ? 0.5 : 0;
        p.setPen(m_look.border.isValid() ? QPen(m_look.border, 1) : QPen(Qt::NoPen));
        p.setBrush(m_look.fill.isValid() ? QBrush(m_look.fill) : QBrush(Qt::NoBrush));
        const qreal radius = std::min(m_look.radius, std::min(width(), height()) / 2.0);
        p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
        const QRectF icon((width() - m_look.iconSize) / 2.0, (height() - m_look.iconSize) / 2.0, m_look.iconSize,
                          m_look.iconSize);
        toolkit::paintIcon(&p, icon, m_look.icon, m_look.iconColor);
    }

private:
    Look m_look;
};
