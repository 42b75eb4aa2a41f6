#pragma once
// The floating action button: a raised rounded square with one Material icon, or, extended, an
// icon and a label. The scaffold floats it over the bottom end of the body.
#include "toolkit/widgets/icons.h"

#include <QColor>
#include <QPushButton>

namespace toolkit {

class ShapeEffect;

class FloatingActionButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(qreal elevation MEMBER m_elevation WRITE setElevation)
    Q_PROPERTY(QColor shadowColor MEMBER m_shadowColor WRITE setShadowColor)
    Q_PROPERTY(int cornerRadius MEMBER m_cornerRadius WRITE setCornerRadius)
    Q_PROPERTY(bool extended READ isExtended)
    Q_PROPERTY(bool small READ isSmall WRITE setSmall)
public:
    explicit FloatingActionButton(Icon icon = "add", const QString& toolTip = {}, QWidget* parent = nullptr);
    // The extended button: icon and label.
    FloatingActionButton(Icon icon, const QString& label, bool extended, QWidget* parent = nullptr);

    bool isExtended() const { return !text().isEmpty(); }
    // The small button (40 × 40, a smaller corner radius) of secondary actions beside the main one.
    bool isSmall() const { return m_small; }
    void setSmall(bool small);
    Icon materialIcon() const { return m_icon; }
    void setMaterialIcon(Icon icon);

    void setElevation(qreal elevation);
    void setShadowColor(const QColor& color);
    void setCornerRadius(int radius);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshIcon();
    void updateShape();

    Icon m_icon;
    ShapeEffect* m_shape;
    qreal m_elevation = 4;
    QColor m_shadowColor = QColor(0, 0, 0, 0x40);
    int m_cornerRadius = 16;
    bool m_small = false;
};

} // namespace toolkit
