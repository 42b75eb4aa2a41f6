#pragma once
// Material elevation for widgets: soft shadows of rounded shapes, and an effect that gives a
// widget its rounded shape (children clipped to it, anti-aliased), a shadow and a border.
#include <QColor>
#include <QGraphicsEffect>
#include <QMargins>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace toolkit {

struct CornerRadii {
    qreal topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
    static CornerRadii all(qreal r) { return {r, r, r, r}; }
    static CornerRadii top(qreal r) { return {r, r, 0, 0}; }
    static CornerRadii bottom(qreal r) { return {0, 0, r, r}; }
    bool operator==(const CornerRadii&) const = default;
};

// The outline of a rectangle with its own radius at each corner.
QPainterPath roundedPath(const QRectF& rect, const CornerRadii& radii);

// How far a shadow of `elevation` reaches beyond its shape on each side.
QMargins shadowExtent(qreal elevation);
// Paints the shadow that a shape raised by `elevation` casts: the shape in `color`, softened with
// a blur that grows with the elevation and moved down by half the elevation.
void paintShadow(QPainter* painter, const QRectF& shape, const CornerRadii& radii, qreal elevation,
                 const QColor& color);

// Strokes a border of `width` just inside the rounded shape's edge.
void paintBorder(QPainter* painter, const QRectF& shape, const CornerRadii& radii, const QColor& color, qreal width);

// What the shadows kept for reuse take, in kilobytes: never more than kShadowCacheKilobytes (the
// least recently drawn go first), however many sizes of shapes the screens draw.
inline constexpr int kShadowCacheKilobytes = 4 * 1024;
int shadowCacheKilobytes();

// The widget drawn as a rounded surface: its content (children included) clipped to the shape,
// the shape's shadow underneath and an optional border on top. The shape is the widget's rect
// less `inset`, so a widget can keep room for its shadow inside its own geometry.
class ShapeEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit ShapeEffect(QObject* parent = nullptr);

    void setRadii(const CornerRadii& radii);
    void setInset(const QMargins& inset);
    void setElevation(qreal elevation);
    void setShadowColor(const QColor& color);
    void setBorder(const QColor& color, qreal width);

    const CornerRadii& radii() const { return m_radii; }
    qreal elevation() const { return m_elevation; }

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    CornerRadii m_radii;
    QMargins m_inset;
    qreal m_elevation = 0;
    QColor m_shadowColor = QColor(0, 0, 0, 0x33);
    QColor m_borderColor;
    qreal m_borderWidth = 0;
};

} // namespace toolkit
