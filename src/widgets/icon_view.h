#pragma once
// Two small painted parts that screens build their cards and headers from: a rounded tinted box
// and a single Material icon of a fixed size and colour. Given a tone (toolkit::setTone), each
// takes the theme's colours of that tone instead: the box its light container, the icon its
// content colour.
#include "toolkit/widgets/icons.h"

#include <QColor>
#include <QWidget>

// A rounded box filled with a (usually translucent) colour, with an optional border.
class TintedBox : public QWidget {
    Q_OBJECT
public:
    TintedBox(const QColor& fill, qreal radius, QWidget* parent = nullptr);
    void setBorder(const QColor& color, qreal width);
    // The fill in effect: the tone's container when the box has a tone.
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    qreal m_radius;
    QColor m_border;
    qreal m_borderWidth = 0;
};

// One icon of a fixed size in one colour, optionally turned about its centre.
class IconView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal turns READ turns)
public:
    IconView(toolkit::Icon icon, int size, const QColor& color, QWidget* parent = nullptr);
    toolkit::Icon icon() const { return m_icon; }
    // The colour in effect: the tone's when the icon has a tone.
    QColor color() const;
    // Whole turns (0.5 is upside down).
    void setTurns(qreal turns);
    qreal turns() const { return m_turns; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    toolkit::Icon m_icon;
    QColor m_color;
    qreal m_turns = 0;
};
