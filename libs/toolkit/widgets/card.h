#pragma once
// A white rounded card with a thin border and a soft shadow. Its margin (16 at the sides, 6 above
// and below) is part of the card, so cards stacked in a column are spaced as Material spaces
// them; put the content in a layout on the card. Content is clipped to the rounded shape.
#include <QColor>
#include <QWidget>

namespace toolkit {

class ShapeEffect;

class Card : public QWidget {
    Q_OBJECT
    // The properties are the theme's: a style sheet's qproperty-… sets them when the card is polished,
    // and a value the code gave through its setter (before or after) stays.
    Q_PROPERTY(QColor surfaceColor MEMBER m_surfaceColor WRITE setThemeSurfaceColor)
    Q_PROPERTY(int cornerRadius MEMBER m_cornerRadius WRITE setThemeCornerRadius)
    Q_PROPERTY(QColor borderColor MEMBER m_borderColor WRITE setThemeBorderColor)
    Q_PROPERTY(qreal borderWidth MEMBER m_borderWidth WRITE setThemeBorderWidth)
    Q_PROPERTY(qreal elevation MEMBER m_elevation WRITE setThemeElevation)
    Q_PROPERTY(QColor shadowColor MEMBER m_shadowColor WRITE setThemeShadowColor)
    Q_PROPERTY(int marginHorizontal MEMBER m_marginH WRITE setThemeMarginHorizontal)
    Q_PROPERTY(int marginVertical MEMBER m_marginV WRITE setThemeMarginVertical)
    Q_PROPERTY(bool clickable READ isClickable WRITE setClickable)
public:
    explicit Card(QWidget* parent = nullptr);

    // The rounded surface inside the card's margin.
    QRect surfaceRect() const;

    bool isClickable() const { return m_clickable; }
    // A clickable card shows a pointing cursor and emits clicked() when pressed and released on it.
    void setClickable(bool clickable);

    void setSurfaceColor(const QColor& color);
    // A colour laid over the surface (use a translucent one), for cards that carry a colour of
    // their own such as a role's; the theme's surface stays underneath.
    void setTintColor(const QColor& color);
    void setCornerRadius(int radius);
    void setBorderColor(const QColor& color);
    void setBorderWidth(qreal width);
    void setElevation(qreal elevation);
    void setShadowColor(const QColor& color);
    void setMarginHorizontal(int margin);
    void setMarginVertical(int margin);
    // The card paints its shadow, rounded surface and border itself instead of through a shape
    // effect, which paints all the card holds into a picture again on every paint of the card (a
    // list of many cards held the interface on each). The content is then not clipped to the
    // corners: for cards whose content keeps clear of them. The shadow stays within the card's margin.
    void setSelfPainted(bool selfPainted);
    bool isSelfPainted() const { return m_shape == nullptr; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum Own : unsigned {
        OwnSurface = 1,
        OwnRadius = 2,
        OwnBorderColor = 4,
        OwnBorderWidth = 8,
        OwnElevation = 16,
        OwnShadow = 32,
        OwnMarginH = 64,
        OwnMarginV = 128
    };
    void setThemeSurfaceColor(const QColor& value);
    void setThemeCornerRadius(int value);
    void setThemeBorderColor(const QColor& value);
    void setThemeBorderWidth(qreal value);
    void setThemeElevation(qreal value);
    void setThemeShadowColor(const QColor& value);
    void setThemeMarginHorizontal(int value);
    void setThemeMarginVertical(int value);

    // Sets one property, from the code (which marks it as the code's) or from the theme (which
    // leaves a property the code set alone).
    template <typename T> void put(T& field, const T& value, unsigned bit, bool byTheme);
    void updateShape();

    ShapeEffect* m_shape; // none when the card paints itself
    QColor m_surfaceColor = Qt::white;
    QColor m_tintColor = Qt::transparent;
    int m_cornerRadius = 16;
    QColor m_borderColor = QColor(0xEE, 0xEE, 0xEE);
    qreal m_borderWidth = 1;
    qreal m_elevation = 2;
    QColor m_shadowColor = QColor(0, 0, 0, 0x14);
    int m_marginH = 16;
    int m_marginV = 6;
    unsigned m_own = 0; // the properties the code set, which the theme leaves alone
    bool m_clickable = false;
    bool m_pressed = false;
    bool m_hovered = false;
};

} // namespace toolkit
