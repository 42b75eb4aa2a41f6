#pragma once
// The frame every screen starts from, held by the screen as one member: the title bar, the role's
// drawer, and the body with its load cycle.
//
// The bar shows the title; before it the back arrow while a page lies below (the arrow and
// Alt+Left go back through the page's back handler, so a screen's exit guard holds) and the
// drawer's menu button; after it the actions: the calendar, which picks a day ("calendarButton",
// "Pilih Tanggal") or a month ("monthButton", "Pilih bulan") and stays usable while a load runs;
// the refresh ("Muat ulang", named as the screen's tests know it), off while a load runs; and the
// screen's own actions, before the calendar or after the refresh.
//
// The body is one of: a list of cards (`CardList`) under an optional header; a page in a scroller
// ("dashboardList") shown through `FrameStates` (the loading view, the page the screen drew, its
// empty page, or the failure with "Coba Lagi"); a dashboard's table of reads (`DashboardReads`);
// or a body of the screen's own, with or without the frame's load cycle. The refresh, the retry
// and the first frame run the screen's load through the cycle (`LoadCycle`):
//
//     m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Catatan Piket")});
//     m_frame->setPage({.noticePrefix = QStringLiteral("Gagal memuat catatan: ")}, [this] { return _load(); },
//                      [this] { render(); });
//
// The first load starts once the screen's first frame is drawn.
#include "toolkit/widgets/icons.h"

#include <QCoroTask>
#include <QDate>
#include <QMargins>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class CardList;
class DashboardFrame;
class FrameStates;
class LoadCycle;
class LoadView;
class QShortcut;
class QStackedLayout;
class QVBoxLayout;
class QWidget;
struct DashboardReads;

namespace toolkit {
class AppBar;
class FloatingActionButton;
class IconButton;
class Scaffold;
} // namespace toolkit

struct ScreenFrameSetup {
    QString title;
    // The calendar action before the refresh, which runs `pick`.
    enum class Calendar { None, Day, Month };
    Calendar calendar = Calendar::None;
    std::function<void()> pick;
    // The refresh action's name; none on the bar when empty.
    QString refreshName = QStringLiteral("refreshButton");
    // Whether the refresh action is off while a load of the frame's cycle runs.
    bool refreshOffWhileLoading = true;
    // F5 (with the desktop's other refresh keys: Ctrl+R on GNOME) presses the refresh action
    // wherever the focus stands on the screen, and does nothing while the action is off; a list
    // of cards takes it while the list has the focus. A page or dashboard body reloads on F5 in
    // any case. Without a refresh action on the bar, F5 runs
    // what the refresh would (reload()) wherever the focus stands, but for a list of cards or a
    // page, which take it as above.
    bool refreshKey = false;
    // What the refresh (and F5) runs, where the screen reloads otherwise than through the frame's
    // body (none: the body's reload).
    std::function<void()> refresh;
    bool drawer = true;
    // The refresh action's tool tip.
    QString refreshToolTip = QStringLiteral("Muat ulang");
    // Puts the screen's own actions on the bar before the frame's (a PDF action with the progress
    // ring that stands in for it while it works, say), as the bar is made.
    std::function<void(toolkit::AppBar* bar)> actionsFirst;
};

// A body of cards: the scroller's name (tests find the list by it) and the empty list's page, the
// centred secondary `emptyText` unless `emptyView` is given.
struct CardsBody {
    QString listName;
    QString emptyText;
    QWidget* emptyView = nullptr;
};

// A body that is one page in a scroller: a failure is the notice `noticePrefix` and its reason
// over the page shown or, with nothing shown, the reason with "Coba Lagi"; every load shows the
// loading view unless `reloadKeepsPage`. `states` makes the page's states of the screen's own kind
// over the page (none: `FrameStates`).
struct PageBody {
    QString noticePrefix = QStringLiteral("Gagal memuat: ");
    bool reloadKeepsPage = false;
    std::function<FrameStates*(DashboardFrame* page)> states;
};

class ScreenFrame {
public:
    ScreenFrame(toolkit::Scaffold* screen, ScreenFrameSetup setup);
    ~ScreenFrame();
    ScreenFrame(const ScreenFrame&) = delete;
    ScreenFrame& operator=(const ScreenFrame&) = delete;

    toolkit::AppBar* bar() const;
    toolkit::IconButton* refreshAction() const { return m_refresh; }
    toolkit::IconButton* calendarAction() const { return m_calendar; }
    // An action of the screen's own named `name`: after the frame's actions, or before the first
    // of them (the calendar, else the refresh) when `beforeFrameActions`.
    toolkit::IconButton* addAction(toolkit::Icon icon, const QString& toolTip, const QString& name,
                                   std::function<void()> onClick, bool beforeFrameActions = false);
    // The floating action button; off while a load runs when `offWhileLoading`.
    toolkit::FloatingActionButton* addFloatingAction(toolkit::Icon icon, const QString& toolTip, const QString& name,
                                                     std::function<void()> onClick, bool offWhileLoading = false);
    // The floating action button drawn with `label` beside its icon (the label is its tool tip
    // too); off while a load runs when `offWhileLoading`. Without `onClick` the screen connects it.
    toolkit::FloatingActionButton* addLabelledFloatingAction(toolkit::Icon icon, const QString& label,
                                                             const QString& name, std::function<void()> onClick = {},
                                                             bool offWhileLoading = false);

    // ---- The body: one of these, once -------------------------------------------------------------

    // Cards, drawn by `render` from what `load` read through loads()->read(); without a refresh
    // action a failed load that leaves nothing to show offers "Coba Lagi" in the list.
    CardList* setCards(const CardsBody& body, std::function<QCoro::Task<>()> load, std::function<void()> render);
    // A widget above the cards (a search field, a filter row).
    void setCardsHeader(QWidget* header);
    // A page in a scroller, drawn by `render` through states().
    FrameStates* setPage(const PageBody& body, std::function<QCoro::Task<>()> load, std::function<void()> render);
    // A dashboard: its reads side by side on every load, each failure named on its error card.
    void setReads(DashboardReads reads);
    // A body of the screen's own (the frame's loading indicator stays the screen's to show).
    void setBody(QWidget* body);
    // A body of stacked views, the loading indicator first (shown until the screen shows another
    // of the views it adds).
    QStackedLayout* setStackedBody();
    // The cycle of a body of the screen's own, shown through `view` (none: the screen shows its
    // loads through its controls); by default a failure is the view's error with "Coba Lagi".
    // Without `loadAfterFirstFrame` the first load waits until the screen asks for it (a class
    // chosen, say).
    LoadCycle* setLoads(LoadView* view, std::function<QCoro::Task<>()> load, std::function<void()> render,
                        bool loadAfterFirstFrame = true);

    LoadCycle* loads() const { return m_loads; }
    CardList* cards() const { return m_cards; }
    FrameStates* states() const { return m_states.get(); }
    // The scroller and loading view of a page or dashboard body, made on first use.
    DashboardFrame* page();

    // ---- A page or dashboard body, as `DashboardFrame` draws it -------------------------------------

    // The reads of the last dashboard load that failed, as its load error card lists them.
    const QStringList& failures();
    // The load error card of failures() with its retry, or null when nothing failed.
    QWidget* loadErrorCardOrNull();
    // How many loads have begun, for tests and benchmarks.
    int loadsBegun();
    bool isPageShown();
    void showLoading();
    // Shows `page` (taken over) in place of the one before; without one, the page given last.
    void showPage(QWidget* page);
    void showPage();
    // The loading view until a load has drawn the page and while it runs again, else the page
    // `build` makes.
    void render(const std::function<QWidget*()>& build);
    // The column of a new dashboard page (`page`, named "dashboardContent"), headed by the load's
    // error card when a read failed.
    QVBoxLayout* pageColumn(QWidget*& page, const QMargins& margins = QMargins(0, 12, 0, 24), int spacing = 8);

    // Whether a load runs or none has ended yet: what a screen reports as loading from its creation
    // on.
    bool isLoading() const;
    // What the refresh runs: the screen's own refresh, else a reload of the body.
    void reload();

private:
    toolkit::FloatingActionButton* placeFloatingAction(toolkit::FloatingActionButton* button, const QString& name,
                                                       std::function<void()> onClick, bool offWhileLoading);
    void startLoads(LoadView* view, std::function<QCoro::Task<>()> load, std::function<void()> render,
                    bool loadAfterFirstFrame = true);
    // The refresh action off while a load runs, and F5.
    void wireRefresh();

    toolkit::Scaffold* m_screen;
    std::function<void()> m_ownRefresh;
    bool m_refreshOffWhileLoading;
    bool m_refreshKey;
    toolkit::IconButton* m_calendar = nullptr;
    toolkit::IconButton* m_refresh = nullptr;
    // F5 on a screen without a refresh action, until a body that takes F5 itself is set.
    QShortcut* m_refreshKeyWithoutAction = nullptr;
    LoadCycle* m_loads = nullptr;
    CardList* m_cards = nullptr;
    QVBoxLayout* m_cardsColumn = nullptr;
    std::unique_ptr<DashboardFrame> m_page;
    std::unique_ptr<FrameStates> m_states;
};

// Asks for a day from 1 January 2020 to today, opening on `shown`; none when cancelled or when
// `screen` closed meanwhile.
QCoro::Task<std::optional<QDate>> pickDay(QWidget* screen, QDate shown);
// The same for a month: the first day of the chosen day's month.
QCoro::Task<std::optional<QDate>> pickMonth(QWidget* screen, QDate month);
