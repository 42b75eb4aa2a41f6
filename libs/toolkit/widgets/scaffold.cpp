#include "toolkit/widgets/scaffold.h"

#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/navigation_bar.h"
#include "toolkit/widgets/shadow.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace toolkit {

namespace {
constexpr int kFabMargin = 16;
// Material's drawer leaves at least this much of the screen visible beside it.
constexpr int kDrawerGap = 56;
} // namespace

// Covers the scaffold while the drawer is open: the scrim, and the panel that holds the drawer.
class Scaffold::DrawerLayer : public QWidget {
public:
    explicit DrawerLayer(Scaffold* scaffold) : QWidget(scaffold), m_scaffold(scaffold)
    {
        setObjectName(QStringLiteral("scaffoldDrawerLayer"));
        panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("scaffoldDrawer"));
        panel->setAttribute(Qt::WA_StyledBackground);
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        shape = new ShapeEffect(panel);
        shape->setRadii({0, 16, 16, 0});
        shape->setElevation(1);
        panel->setGraphicsEffect(shape);
        hide();
    }

    void setProgress(qreal progress)
    {
        m_progress = progress;
        place();
        update();
    }

    void place()
    {
        const int width = std::min(m_scaffold->m_drawerWidth, std::max(0, this->width() - kDrawerGap));
        panel->setGeometry(int(std::lround(-width * (1.0 - m_progress))), 0, width, height());
    }

    QWidget* panel;
    ShapeEffect* shape;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor scrim = m_scaffold->m_scrimColor;
        scrim.setAlphaF(scrim.alphaF() * m_progress);
        p.fillRect(rect(), scrim);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // A tap on the scrim closes the drawer, and so does the mouse's back button anywhere on it.
        if (event->button() == Qt::BackButton || !panel->geometry().contains(event->pos()))
            m_scaffold->closeDrawer();
        event->accept();
    }
    // The press ended here: its release is no back action for the page behind.
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            m_scaffold->closeDrawer();
        else
            QWidget::keyPressEvent(event);
    }
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    Scaffold* m_scaffold;
    qreal m_progress = 0;
};

Scaffold::Scaffold(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_drawerAnimation.setDuration(250);
    m_drawerAnimation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_drawerAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (m_drawerLayer)
            m_drawerLayer->setProgress(value.toReal());
    });
    connect(&m_drawerAnimation, &QVariantAnimation::finished, this, [this] {
        if (!m_drawerOpen && m_drawerLayer)
            m_drawerLayer->hide();
    });
}

Scaffold::~Scaffold() { m_drawerAnimation.stop(); }

void Scaffold::setAppBar(AppBar* appBar)
{
    delete m_appBar;
    m_appBar = appBar;
    if (appBar) {
        m_layout->insertWidget(0, appBar);
        watchScrolling();
    }
    placeOverlays();
}

void Scaffold::setBody(QWidget* body)
{
    delete m_body;
    m_body = body;
    if (body) {
        m_layout->insertWidget(m_appBar ? 1 : 0, body, 1);
        body->installEventFilter(this);
    }
    if (!m_explicitScrollTarget)
        m_scrollTarget = nullptr;
    watchScrolling();
    placeOverlays();
}

void Scaffold::restack()
{
    // The title bar above the body (its shadow falls on the body), the floating button and the
    // drawer above both.
    if (m_appBar)
        m_appBar->raise();
    if (m_fab)
        m_fab->raise();
    if (m_floatingActions)
        m_floatingActions->raise();
    if (m_drawerLayer)
        m_drawerLayer->raise();
}

void Scaffold::setFloatingActionButton(FloatingActionButton* button)
{
    delete m_fab;
    m_fab = button;
    if (button) {
        button->setParent(this);
        button->installEventFilter(this);
        button->show();
    }
    placeOverlays();
}

void Scaffold::setFloatingActions(QWidget* actions)
{
    delete m_floatingActions;
    m_floatingActions = actions;
    if (actions) {
        actions->setParent(this);
        actions->installEventFilter(this);
        actions->show();
    }
    placeOverlays();
}

void Scaffold::setBottomNavigationBar(NavigationBar* bar)
{
    delete m_bottomBar;
    m_bottomBar = bar;
    if (bar)
        m_layout->addWidget(bar);
    placeOverlays();
}

void Scaffold::setDrawer(QWidget* drawer)
{
    if (!m_drawerLayer)
        m_drawerLayer = new DrawerLayer(this);
    delete m_drawer;
    m_drawer = drawer;
    if (drawer)
        m_drawerLayer->panel->layout()->addWidget(drawer);
    if (m_appBar && m_appBar->leading() == AppBar::Leading::Automatic)
        m_appBar->setLeading(AppBar::Leading::Automatic);
}

void Scaffold::setScrollTarget(QAbstractScrollArea* target)
{
    m_explicitScrollTarget = target != nullptr;
    m_scrollTarget = target;
    watchScrolling();
}

QAbstractScrollArea* Scaffold::scrollTarget() const { return m_scrollTarget; }

void Scaffold::openDrawer()
{
    if (!m_drawer || m_drawerOpen)
        return;
    m_drawerOpen = true;
    m_drawerLayer->setGeometry(rect());
    m_drawerLayer->show();
    m_drawerLayer->raise();
    m_drawerLayer->setFocus(Qt::PopupFocusReason);
    m_drawerAnimation.stop();
    m_drawerAnimation.setStartValue(0.0);
    m_drawerAnimation.setEndValue(1.0);
    m_drawerAnimation.start();
    emit drawerOpened();
}

void Scaffold::closeDrawer()
{
    if (!m_drawerOpen)
        return;
    m_drawerOpen = false;
    const qreal from =
        m_drawerAnimation.state() == QAbstractAnimation::Running ? m_drawerAnimation.currentValue().toReal() : 1.0;
    m_drawerAnimation.stop();
    m_drawerAnimation.setStartValue(from);
    m_drawerAnimation.setEndValue(0.0);
    m_drawerAnimation.start();
    emit drawerClosed();
}

Scaffold* Scaffold::of(const QWidget* context)
{
    for (QWidget* w = context ? context->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* scaffold = qobject_cast<Scaffold*>(w))
            return scaffold;
    return nullptr;
}

void Scaffold::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void Scaffold::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watchScrolling();
    placeOverlays();
}

bool Scaffold::eventFilter(QObject* watched, QEvent* event)
{
    // A list added to the body later becomes the scroll target.
    if (watched == m_body && event->type() == QEvent::ChildAdded && !m_scrollTarget)
        QMetaObject::invokeMethod(this, &Scaffold::watchScrolling, Qt::QueuedConnection);
    // A page added to the body, or put into one of its lists, gets the room under its last row;
    // so does every list when a floating button shows, hides or changes its size.
    if ((watched == m_body || watched->property("toolkit_floatingRoomList").toBool())
        && event->type() == QEvent::ChildAdded)
        askFloatingRoom();
    if ((watched == m_fab || watched == m_floatingActions)
        && (event->type() == QEvent::Show || event->type() == QEvent::Hide || event->type() == QEvent::Resize))
        askFloatingRoom();
    // The floating buttons changed (one shown or hidden, a label changed): place them again.
    if (watched == m_floatingActions && event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(this, &Scaffold::placeOverlays, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void Scaffold::placeOverlays()
{
    restack();
    if (m_fab) {
        const QSize size = m_fab->sizeHint();
        const int bottom = height() - (m_bottomBar ? m_bottomBar->height() : 0) - kFabMargin;
        m_fab->setGeometry(width() - kFabMargin - size.width(), bottom - size.height(), size.width(), size.height());
    }
    if (m_floatingActions) {
        const QSize size = m_floatingActions->sizeHint();
        const int bottom = height() - (m_bottomBar ? m_bottomBar->height() : 0) - kFabMargin;
        m_floatingActions->setGeometry(width() - kFabMargin - size.width(), bottom - size.height(), size.width(),
                                       size.height());
    }
    if (m_drawerLayer)
        m_drawerLayer->setGeometry(rect());
    makeFloatingRoom();
}

int Scaffold::floatingRoom() const
{
    int room = 0;
    for (const QWidget* floating : {static_cast<QWidget*>(m_fab), m_floatingActions})
        if (floating && !floating->isHidden())
            room = std::max(room, floating->sizeHint().height() + 2 * kFabMargin);
    return room;
}

void Scaffold::askFloatingRoom()
{
    if (m_roomAsked)
        return;
    m_roomAsked = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_roomAsked = false;
            makeFloatingRoom();
        },
        Qt::QueuedConnection);
}

void Scaffold::makeFloatingRoom()
{
    if (!m_body)
        return;
    QList<QScrollArea*> lists;
    if (auto* self = qobject_cast<QScrollArea*>(m_body))
        lists << self;
    lists << m_body->findChildren<QScrollArea*>();
    const auto isList = [](const QScrollArea* area) {
        return area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    };
    const int room = floatingRoom();
    for (QScrollArea* area : lists) {
        if (!isList(area))
            continue;
        // Only the outermost lists: one inside another scrolls with it.
        bool inner = false;
        for (QWidget* up = area->parentWidget(); up && up != m_body->parentWidget(); up = up->parentWidget())
            if (auto* outer = qobject_cast<QScrollArea*>(up); outer && isList(outer))
                inner = true;
        if (inner)
            continue;
        if (!area->viewport()->property("toolkit_floatingRoomList").toBool()) {
            area->viewport()->setProperty("toolkit_floatingRoomList", true);
            area->viewport()->installEventFilter(this);
        }
        QWidget* content = area->widget();
        QLayout* layout = content ? content->layout() : nullptr;
        if (!layout)
            continue;
        // The room the page asked for itself stays when it is more.
        QVariant own = content->property("toolkit_ownBottomMargin");
        if (!own.isValid()) {
            own = layout->contentsMargins().bottom();
            content->setProperty("toolkit_ownBottomMargin", own);
        }
        QMargins margins = layout->contentsMargins();
        const int bottom = std::max(own.toInt(), room);
        if (margins.bottom() != bottom) {
            margins.setBottom(bottom);
            layout->setContentsMargins(margins);
        }
    }
}

void Scaffold::watchScrolling()
{
    if (!m_scrollTarget && m_body) {
        m_scrollTarget = qobject_cast<QAbstractScrollArea*>(m_body);
        if (!m_scrollTarget)
            m_scrollTarget = m_body->findChild<QAbstractScrollArea*>();
    }
    disconnect(m_scrollConnection);
    if (!m_scrollTarget || !m_appBar)
        return;
    QScrollBar* bar = m_scrollTarget->verticalScrollBar();
    m_scrollConnection = connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
        if (m_appBar)
            m_appBar->setScrolledUnder(value > 0);
    });
    m_appBar->setScrolledUnder(bar->value() > 0);
}

} // namespace toolkit
