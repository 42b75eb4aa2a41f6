#pragma once
// Navigation by named routes over a stack of pages: push, pop with a result, replace, remove
// until a route. Every push hands back a Future that finishes with the value the page is popped
// with (an empty QVariant when it is removed any other way).
#include "toolkit/future.h"

#include <QHash>
#include <QStackedWidget>
#include <QString>
#include <QVariant>
#include <functional>

namespace toolkit {

// A page (or a widget inside it) that wants a say when the user asks to go back implements this;
// returning true means it handled the request and the page stays.
class BackHandler {
public:
    virtual ~BackHandler() = default;
    virtual bool handleBack() = 0;
    // True when the handler holds every back action, so that the page never goes back by one
    // (its title bar then shows no back arrow).
    virtual bool keepsPageOnBack() const { return false; }
};

struct RouteSettings {
    QString name;
    QVariant arguments;
};

using RouteFactory = std::function<QWidget*(const QVariant& arguments)>;
using RoutePredicate = std::function<bool(const RouteSettings&)>;

class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    void setRoutes(QHash<QString, RouteFactory> routes);
    void addRoute(const QString& name, RouteFactory factory);
    bool hasRoute(const QString& name) const;

    // Opens the page of route `name`. A name outside the table opens nothing (the future is
    // already finished, with an empty value).
    Future<QVariant> pushNamed(const QString& name, const QVariant& arguments = {});
    // Replaces the current page by the page of `name`; the replaced page's future finishes with
    // `result`.
    Future<QVariant> pushReplacementNamed(const QString& name, const QVariant& arguments = {},
                                          const QVariant& result = {});
    // Opens `name`, then removes the pages below it down to the first one `keep` accepts.
    Future<QVariant> pushNamedAndRemoveUntil(const QString& name, const RoutePredicate& keep,
                                             const QVariant& arguments = {});
    // Opens an already built page under a route name (for pages outside the table).
    Future<QVariant> push(QWidget* page, const RouteSettings& settings);
    // Puts an already built page at the bottom of the stack, beneath the pages there are; the
    // current page stays (on an empty stack the page becomes the current one).
    Future<QVariant> pushBelow(QWidget* page, const RouteSettings& settings);

    // Closes the current page, finishing its future with `result`; refused (false) on the last page.
    bool pop(const QVariant& result = {});
    // A back action of the user (title-bar back button, Alt+Left, the mouse's back button): an open
    // drawer of the current page closes; else the page's BackHandler decides first; otherwise the
    // page is popped when it can be.
    // True when the request was handled either way.
    bool maybePop(const QVariant& result = {});
    bool canPop() const;
    // Whether a back action can leave the current page: a page lies below it and no back handler
    // of the page holds every back action.
    bool canGoBack() const;
    // Pops pages until `keep` accepts the current one (or one page is left).
    void popUntil(const RoutePredicate& keep);

    QString currentRouteName() const;
    QStringList routeNames() const; // bottom first
    QList<QWidget*> pages() const;  // bottom first
    int depth() const;
    QWidget* currentPage() const;

    // The navigator that shows `context` (its nearest Navigator ancestor).
    static Navigator* of(const QWidget* context);
    // Predicate for popUntil / pushNamedAndRemoveUntil: keeps the route called `name`.
    static RoutePredicate withName(const QString& name);
    // Predicate that keeps nothing (removes every other route).
    static RoutePredicate none();

signals:
    void routeChanged(const QString& name);
    // The table of routes was set or grew.
    void routesChanged();
    // A page was opened, removed or put below the others.
    void stackChanged();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Entry {
        QWidget* page;
        RouteSettings settings;
        Promise<QVariant> promise;
    };
    QWidget* build(const QString& name, const QVariant& arguments) const;
    Future<QVariant> pushPage(QWidget* page, const RouteSettings& settings);
    void removeEntry(int index, const QVariant& result);
    void releaseFreedMemory();
    void showTop();

    QHash<QString, RouteFactory> m_routes;
    QList<Entry> m_stack;
};

} // namespace toolkit
