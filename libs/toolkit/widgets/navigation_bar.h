/*
 * Declares a widget that holds a list of icon and label pairs and the index of the current one.
 * Callers fill it with addDestination() and listen to currentChanged(), which fires for clicks,
 * arrow keys and calls to setCurrentIndex() alike. Each property is read straight from its member
 * but written through its setter, so that a new style value also repaints the bar or reaches its
 * shadow effect.
 */
#pragma once
// The bottom navigation bar: destinations with a Material icon and a label; the selected one sits on a
// pill-shaped indicator. White, slightly raised; colours from the theme's sheet.
#include "toolkit/widgets/icons.h"

#include <QColor>
#include <QWidget>

namespace toolkit {

class ShapeEffect;

class NavigationBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor surfaceColor MEMBER m_surfaceColor WRITE setSurfaceColor)
    Q_PROPERTY(QColor indicatorColor MEMBER m_indicatorColor WRITE setIndicatorColor)
    Q_PROPERTY(QColor iconColor MEMBER m_iconColor WRITE setIconColor)
    Q_PROPERTY(QColor selectedIconColor MEMBER m_selectedIconColor WRITE setSelectedIconColor)
    Q_PROPERTY(QColor labelColor MEMBER m_labelColor WRITE setLabelColor)
    Q_PROPERTY(QColor selectedLabelColor MEMBER m_selectedLabelColor WRITE setSelectedLabelColor)
    Q_PROPERTY(qreal elevation MEMBER m_elevation WRITE setElevation)
    Q_PROPERTY(QColor shadowColor MEMBER m_shadowColor WRITE setShadowColor)
public:
    explicit NavigationBar(QWidget* parent = nullptr);

    // Returns the new destination's index, which is the number that currentChanged() later
    // reports.
    int addDestination(Icon icon, const QString& label);
    int count() const { return int(m_items.size()); }
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    // The area of one destination, for tests and hit checks.
    QRect destinationRect(int index) const;

    void setSurfaceColor(const QColor& c);
    void setIndicatorColor(const QColor& c);
    void setIconColor(const QColor& c);
    void setSelectedIconColor(const QColor& c);
    void setLabelColor(const QColor& c);
    void setSelectedLabelColor(const QColor& c);
    void setElevation(qreal e);
    void setShadowColor(const QColor& c);

    QSize sizeHint() const override { return QSize(360, 80); }

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Item {
        Icon icon;
        QString label;
    };
    QList<Item> m_items;
    // -1 only while there are no destinations; afterwards a valid index, since destinations are
    // never removed.
    int m_current = -1;
    ShapeEffect* m_shape;
    QColor m_surfaceColor = Qt::white;
    // The alpha of 0x19 (25 of 255, about 10 %) lets the surface colour show through the
    // indicator.
    QColor m_indicatorColor = QColor(0x6A, 0x1B, 0x9A, 0x19);
    QColor m_iconColor = QColor(0x4B, 0x45, 0x4D);
    QColor m_selectedIconColor = QColor(0x6A, 0x1B, 0x9A);
    QColor m_labelColor = QColor(0x4B, 0x45, 0x4D);
    QColor m_selectedLabelColor = QColor(0x1E, 0x1A, 0x20);
    qreal m_elevation = 2;
    QColor m_shadowColor = QColor(0, 0, 0, 0x33);
};

} // namespace toolkit
