#include "toolkit/navigator.h"

#include "toolkit/widgets/scaffold.h"

#include <QDebug>
#include <QMouseEvent>
#include <QShortcut>
#include <QTimer>
#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace toolkit {

namespace {

// The page itself and any widget inside it may hold back requests (a guard wraps the page).
QList<BackHandler*> backHandlers(QWidget* page)
{
    QList<BackHandler*> handlers;
    if (auto* handler = dynamic_cast<BackHandler*>(page))
        handlers << handler;
    for (QWidget* child : page->findChildren<QWidget*>())
        if (auto* handler = dynamic_cast<BackHandler*>(child))
            handlers << handler;
    return handlers;
}

} // namespace

Navigator::Navigator(QWidget* parent) : QStackedWidget(parent)
{
    auto* back = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    back->setContext(Qt::WidgetWithChildrenShortcut);
    connect(back, &QShortcut::activated, this, [this] { maybePop(); });
    auto* backKey = new QShortcut(QKeySequence(Qt::Key_Back), this);
    backKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(backKey, &QShortcut::activated, this, [this] { maybePop(); });
}

void Navigator::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::BackButton) {
        maybePop();
        event->accept();
        return;
    }
    QStackedWidget::mouseReleaseEvent(event);
}

Navigator::~Navigator()
{
    // Pages go with the navigator; their futures finish empty so that nobody waits forever.
    auto stack = std::exchange(m_stack, {});
    for (auto& entry : stack)
        entry.promise.complete(QVariant());
}

void Navigator::setRoutes(QHash<QString, RouteFactory> routes)
{
    m_routes = std::move(routes);
    emit routesChanged();
}

void Navigator::addRoute(const QString& name, RouteFactory factory)
{
    m_routes.insert(name, std::move(factory));
    emit routesChanged();
}

bool Navigator::hasRoute(const QString& name) const { return m_routes.contains(name); }

QWidget* Navigator::build(const QString& name, const QVariant& arguments) const
{
    auto it = m_routes.constFind(name);
    if (it == m_routes.constEnd()) {
        qWarning().noquote() << "[Navigator] no route named" << name;
        return nullptr;
    }
    return (*it)(arguments);
}

Future<QVariant> Navigator::pushPage(QWidget* page, const RouteSettings& settings)
{
    Entry entry{page, settings, Promise<QVariant>()};
    auto future = entry.promise.future();
    page->setObjectName(page->objectName().isEmpty() ? settings.name : page->objectName());
    addWidget(page);
    m_stack.append(std::move(entry));
    showTop();
    emit stackChanged();
    return future;
}

Future<QVariant> Navigator::push(QWidget* page, const RouteSettings& settings) { return pushPage(page, settings); }

Future<QVariant> Navigator::pushBelow(QWidget* page, const RouteSettings& settings)
{
    if (m_stack.isEmpty())
        return pushPage(page, settings);
    Entry entry{page, settings, Promise<QVariant>()};
    auto future = entry.promise.future();
    page->setObjectName(page->objectName().isEmpty() ? settings.name : page->objectName());
    insertWidget(0, page);
    m_stack.prepend(std::move(entry));
    emit stackChanged();
    return future;
}

Future<QVariant> Navigator::pushNamed(const QString& name, const QVariant& arguments)
{
    QWidget* page = build(name, arguments);
    if (!page)
        return Future<QVariant>::ready();
    return pushPage(page, {name, arguments});
}

Future<QVariant> Navigator::pushReplacementNamed(const QString& name, const QVariant& arguments, const QVariant& result)
{
    QWidget* page = build(name, arguments);
    if (!page)
        return Future<QVariant>::ready();
    const int replaced = m_stack.size() - 1;
    auto future = pushPage(page, {name, arguments});
    if (replaced >= 0)
        removeEntry(replaced, result);
    return future;
}

Future<QVariant> Navigator::pushNamedAndRemoveUntil(const QString& name, const RoutePredicate& keep,
                                                    const QVariant& arguments)
{
    QWidget* page = build(name, arguments);
    if (!page)
        return Future<QVariant>::ready();
    auto future = pushPage(page, {name, arguments});
    // Remove from just below the new page downwards until a page the predicate keeps.
    for (int i = m_stack.size() - 2; i >= 0; --i) {
        if (keep && keep(m_stack[i].settings))
            break;
        removeEntry(i, QVariant());
    }
    return future;
}

bool Navigator::canPop() const { return m_stack.size() > 1; }

bool Navigator::canGoBack() const
{
    QWidget* page = currentPage();
    if (!page || !canPop())
        return false;
    const QList<BackHandler*> handlers = backHandlers(page);
    return std::none_of(handlers.begin(), handlers.end(),
                        [](const BackHandler* handler) { return handler->keepsPageOnBack(); });
}

bool Navigator::pop(const QVariant& result)
{
    if (!canPop())
        return false;
    removeEntry(m_stack.size() - 1, result);
    return true;
}

bool Navigator::maybePop(const QVariant& result)
{
    QWidget* page = currentPage();
    if (!page)
        return false;
    // An open drawer is the first thing a back action closes; the page and its handlers stay.
    QList<Scaffold*> scaffolds = page->findChildren<Scaffold*>();
    if (auto* own = qobject_cast<Scaffold*>(page))
        scaffolds.prepend(own);
    for (Scaffold* scaffold : scaffolds)
        if (scaffold->isDrawerOpen()) {
            scaffold->closeDrawer();
            return true;
        }
    for (BackHandler* handler : backHandlers(page))
        if (handler->handleBack())
            return true;
    return pop(result);
}

void Navigator::popUntil(const RoutePredicate& keep)
{
    while (canPop() && !(keep && keep(m_stack.last().settings)))
        removeEntry(m_stack.size() - 1, QVariant());
}

void Navigator::removeEntry(int index, const QVariant& result)
{
    Entry entry = m_stack.takeAt(index);
    removeWidget(entry.page);
    entry.page->hide();
    // The page may be the one whose handler asked for this; delete it once that handler returned.
    connect(entry.page, &QObject::destroyed, this, &Navigator::releaseFreedMemory, Qt::QueuedConnection);
    entry.page->deleteLater();
    showTop();
    emit stackChanged();
    // Resume whoever waits for the result after the navigator is consistent again.
    QTimer::singleShot(0, this, [promise = entry.promise, result]() mutable { promise.complete(result); });
}

void Navigator::releaseFreedMemory()
{
    // A closed screen frees many small blocks at once. The C library keeps freed pages in its
    // heap for reuse, and between long-lived blocks they are seldom reused whole, so the process
    // would only grow from screen to screen: the free pages go back to the system.
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void Navigator::showTop()
{
    if (m_stack.isEmpty())
        return;
    QWidget* top = m_stack.last().page;
    if (currentWidget() != top)
        setCurrentWidget(top);
    emit routeChanged(m_stack.last().settings.name);
}

QString Navigator::currentRouteName() const { return m_stack.isEmpty() ? QString() : m_stack.last().settings.name; }

QStringList Navigator::routeNames() const
{
    QStringList names;
    for (const auto& entry : m_stack)
        names << entry.settings.name;
    return names;
}

QList<QWidget*> Navigator::pages() const
{
    QList<QWidget*> pages;
    for (const auto& entry : m_stack)
        pages << entry.page;
    return pages;
}

int Navigator::depth() const { return m_stack.size(); }

QWidget* Navigator::currentPage() const { return m_stack.isEmpty() ? nullptr : m_stack.last().page; }

Navigator* Navigator::of(const QWidget* context)
{
    for (QWidget* w = context ? context->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* navigator = qobject_cast<Navigator*>(w))
            return navigator;
    // A dialog is a child of its window: fall back to the navigator inside that window.
    if (context)
        if (QWidget* window = context->window())
            return window->findChild<Navigator*>();
    return nullptr;
}

RoutePredicate Navigator::withName(const QString& name)
{
    return [name](const RouteSettings& s) { return s.name == name; };
}

RoutePredicate Navigator::none()
{
    return [](const RouteSettings&) { return false; };
}

} // namespace toolkit
