#pragma once
// The title bar of a screen: optional leading buttons (back, drawer menu), a left-aligned title,
// action buttons at the end and an optional widget underneath (usually a TabBar). Its
// lower corners are rounded and it casts a shadow once content has scrolled under it; colours,
// sizes and radii come from the theme's sheet.
#include "toolkit/widgets/icons.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace toolkit {

class IconButton;
class Navigator;
class ShapeEffect;

class AppBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int cornerRadius READ cornerRadius WRITE setCornerRadius)
    Q_PROPERTY(qreal elevation MEMBER m_elevation WRITE setElevation)
    Q_PROPERTY(qreal scrolledUnderElevation MEMBER m_scrolledUnderElevation WRITE setScrolledUnderElevation)
    Q_PROPERTY(QColor shadowColor MEMBER m_shadowColor WRITE setShadowColor)
    Q_PROPERTY(int toolbarHeight MEMBER m_toolbarHeight WRITE setToolbarHeight)
    Q_PROPERTY(bool scrolledUnder READ isScrolledUnder WRITE setScrolledUnder)
public:
    enum class Leading {
        // The back arrow while a back action leaves the page (another page lies below it and the
        // page does not keep itself on back), and the drawer's menu button beside it when the
        // scaffold has a drawer.
        Automatic,
        Back,
        Menu,
        None,
    };

    explicit AppBar(const QString& title = {}, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    QLabel* titleLabel() const { return m_title; }

    void setLeading(Leading leading);
    Leading leading() const { return m_leading; }
    // The first leading button (back, else menu), or null when none is shown.
    IconButton* leadingButton() const;
    // The back arrow and the drawer's menu button, each null while it is not shown.
    IconButton* backButton() const;
    IconButton* menuButton() const;

    IconButton* addAction(Icon icon, const QString& toolTip);
    void addActionWidget(QWidget* widget);
    // An action placed before `before` (an action of this bar), so that a screen whose frame
    // added its refresh first still shows its actions in its own order; at the end when
    // `before` is not among the actions.
    IconButton* insertAction(QWidget* before, Icon icon, const QString& toolTip);
    // The action widgets from the start edge to the end.
    QList<QWidget*> actionWidgets() const;
    // A widget under the title row, inside the bar (a TabBar); the bar takes ownership.
    void setBottom(QWidget* bottom);
    QWidget* bottom() const { return m_bottom; }

    bool isScrolledUnder() const { return m_scrolledUnder; }
    void setScrolledUnder(bool scrolledUnder);
    // The elevation in effect now.
    qreal currentElevation() const;

    int cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(int radius);
    void setElevation(qreal elevation);
    void setScrolledUnderElevation(qreal elevation);
    void setShadowColor(const QColor& color);
    void setToolbarHeight(int height);

signals:
    // The back button was pressed. When nothing is connected, the page's navigator goes back
    // (through the page's back handler, as every back action of the user does).
    void backRequested();
    // The menu button was pressed (the scaffold's drawer opens as well).
    void menuRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void resolveLeading();
    void backPressed();
    void menuPressed();
    void updateShape();

    QVBoxLayout* m_column;
    QWidget* m_toolbar;
    QHBoxLayout* m_row;
    IconButton* m_backButton;
    IconButton* m_menuButton;
    QLabel* m_title;
    QHBoxLayout* m_actions;
    QWidget* m_bottom = nullptr;
    ShapeEffect* m_shape;
    Leading m_leading = Leading::Automatic;
    bool m_showsBack = false;
    bool m_showsMenu = false;
    QPointer<Navigator> m_navigator; // followed for changes of the route stack
    bool m_scrolledUnder = false;
    int m_cornerRadius = 20;
    qreal m_elevation = 0;
    qreal m_scrolledUnderElevation = 2;
    QColor m_shadowColor = QColor(0, 0, 0, 0x33);
    int m_toolbarHeight = 64;
};

} // namespace toolkit
