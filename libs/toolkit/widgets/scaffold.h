#pragma once
// The frame of one screen: a title bar, the body, an optional floating action button at the
// bottom end, an optional bottom navigation bar and an optional navigation drawer that slides in
// from the start edge over a scrim. The title bar is raised once the body's list has scrolled.
// While floating buttons show, every list of the body (its outermost vertical scroll areas) ends
// with room under its last row for them, so they never cover that row.
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QAbstractScrollArea;
class QVBoxLayout;

namespace toolkit {

class AppBar;
class FloatingActionButton;
class NavigationBar;

class Scaffold : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int drawerWidth MEMBER m_drawerWidth)
    Q_PROPERTY(QColor scrimColor MEMBER m_scrimColor)
public:
    explicit Scaffold(QWidget* parent = nullptr);
    ~Scaffold() override;

    // Each setter takes ownership and replaces what was there.
    void setAppBar(AppBar* appBar);
    AppBar* appBar() const { return m_appBar; }
    void setBody(QWidget* body);
    QWidget* body() const { return m_body; }
    void setFloatingActionButton(FloatingActionButton* button);
    FloatingActionButton* floatingActionButton() const { return m_fab; }
    // Several floating buttons at once: a widget (usually a column of them) placed at the bottom
    // end like the single button, at its size hint, and placed again when that hint changes.
    void setFloatingActions(QWidget* actions);
    QWidget* floatingActions() const { return m_floatingActions; }
    void setBottomNavigationBar(NavigationBar* bar);
    NavigationBar* bottomNavigationBar() const { return m_bottomBar; }
    void setDrawer(QWidget* drawer);
    QWidget* drawer() const { return m_drawer; }
    // The list whose scrolling raises the title bar; by default the first scroll area in the body.
    void setScrollTarget(QAbstractScrollArea* target);
    // That list, none while the body has none.
    QAbstractScrollArea* scrollTarget() const;

    void openDrawer();
    void closeDrawer();
    bool isDrawerOpen() const { return m_drawerOpen; }

    // The height the shown floating buttons take at the bottom, with their margins; 0 without.
    int floatingRoom() const;

    // The scaffold that shows `context`.
    static Scaffold* of(const QWidget* context);

signals:
    void drawerOpened();
    void drawerClosed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class DrawerLayer;
    void placeOverlays();
    void restack();
    void watchScrolling();
    void makeFloatingRoom();
    void askFloatingRoom();

    QVBoxLayout* m_layout;
    AppBar* m_appBar = nullptr;
    QWidget* m_body = nullptr;
    FloatingActionButton* m_fab = nullptr;
    QWidget* m_floatingActions = nullptr;
    NavigationBar* m_bottomBar = nullptr;
    QWidget* m_drawer = nullptr;
    DrawerLayer* m_drawerLayer = nullptr;
    QPointer<QAbstractScrollArea> m_scrollTarget;
    QMetaObject::Connection m_scrollConnection;
    bool m_explicitScrollTarget = false;
    bool m_drawerOpen = false;
    bool m_roomAsked = false;
    int m_drawerWidth = 304;
    QColor m_scrimColor = QColor(0, 0, 0, 0x8A);
    QVariantAnimation m_drawerAnimation;
};

} // namespace toolkit
