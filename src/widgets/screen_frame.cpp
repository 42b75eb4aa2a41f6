/*
 * Puts the common parts of a screen on a Scaffold and points the refresh action and F5 at one
 * reload(). The constructor makes the bar, the drawer and the calendar; the screen then sets one
 * body, and that choice decides what reload() and isLoading() act on: the cycle in m_loads when
 * there is one, else the page in m_page. The body also decides who answers F5, so the body setters
 * fill m_cards or m_page before wireRefresh() looks at them. Two coroutines at the end ask for a
 * day or a month.
 */
#include "widgets/screen_frame.h"

#include "widgets/app_drawer.h"
#include "widgets/card_list.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/frame_states.h"
#include "widgets/list_screen.h"
#include "widgets/load_cycle.h"
#include "widgets/loading_widget.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/first_frame.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/scaffold.h"

#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <utility>

namespace {

// The bar titled `title` with the screen's first actions, then the refresh action named `refreshName`
// (none, and null returned, when the name is empty), and the role's drawer.
toolkit::IconButton* setUpTitleBar(toolkit::Scaffold* screen, const ScreenFrameSetup& setup)
{
    auto* bar = new toolkit::AppBar(setup.title);
    // Runs before the refresh is added, which puts the screen's actions ahead of it. The frame's
    // constructor is still running here, so a screen that holds the frame by pointer cannot reach
    // it yet.
    if (setup.actionsFirst)
        setup.actionsFirst(bar);
    toolkit::IconButton* refresh = nullptr;
    if (!setup.refreshName.isEmpty()) {
        refresh = bar->addAction(toolkit::Icon("refresh"), setup.refreshToolTip);
        refresh->setObjectName(setup.refreshName);
    }
    screen->setAppBar(bar);
    if (setup.drawer)
        screen->setDrawer(new AppDrawer);
    return refresh;
}

} // namespace

ScreenFrame::ScreenFrame(toolkit::Scaffold* screen, ScreenFrameSetup setup)
    : m_screen(screen)
    , m_ownRefresh(std::move(setup.refresh))
    , m_refreshOffWhileLoading(setup.refreshOffWhileLoading)
    , m_refreshKey(setup.refreshKey)
{
    m_refresh = setUpTitleBar(screen, setup);
    if (m_refresh)
        QObject::connect(m_refresh, &QAbstractButton::clicked, screen, [this] { reload(); });
    // With a refresh action, F5 waits for wireRefresh(), when the body is known; without one it is
    // bound now, and a body that handles F5 itself deletes this shortcut. Two enabled shortcuts on
    // the same key would be ambiguous, and Qt then activates neither.
    if (m_refreshKey && !m_refresh) {
        m_refreshKeyWithoutAction = new QShortcut(QKeySequence::Refresh, screen);
        QObject::connect(m_refreshKeyWithoutAction, &QShortcut::activated, screen, [this] { reload(); });
    }
    if (setup.calendar != ScreenFrameSetup::Calendar::None) {
        // Two kinds remain once None is ruled out, so anything but Day is a month. `pick` is
        // connected only in this branch.
        const bool day = setup.calendar == ScreenFrameSetup::Calendar::Day;
        m_calendar = bar()->insertAction(m_refresh, toolkit::Icon("calendar_month"),
                                         day ? QStringLiteral("Pilih Tanggal") : QStringLiteral("Pilih bulan"));
        m_calendar->setObjectName(day ? QStringLiteral("calendarButton") : QStringLiteral("monthButton"));
        QObject::connect(m_calendar, &QAbstractButton::clicked, screen, std::move(setup.pick));
    }
}

// Defined here because the unique_ptr members need the complete DashboardFrame and FrameStates to
// delete them. m_states is declared after m_page, so the states go before the page they were built
// over.
ScreenFrame::~ScreenFrame() = default;

toolkit::AppBar* ScreenFrame::bar() const { return m_screen->appBar(); }

toolkit::IconButton* ScreenFrame::addAction(toolkit::Icon icon, const QString& toolTip, const QString& name,
                                            std::function<void()> onClick, bool beforeFrameActions)
{
    // The calendar stands before the refresh, so it is the first of the frame's actions when both
    // exist. With neither there is nothing to insert before, and the action is appended whatever
    // `beforeFrameActions` says.
    QWidget* first = m_calendar ? m_calendar : m_refresh;
    toolkit::IconButton* action =
        beforeFrameActions && first ? bar()->insertAction(first, icon, toolTip) : bar()->addAction(icon, toolTip);
    action->setObjectName(name);
    QObject::connect(action, &QAbstractButton::clicked, m_screen, std::move(onClick));
    return action;
}

toolkit::FloatingActionButton* ScreenFrame::addFloatingAction(toolkit::Icon icon, const QString& toolTip,
                                                              const QString& name, std::function<void()> onClick,
                                                              bool offWhileLoading)
{
    return placeFloatingAction(new toolkit::FloatingActionButton(icon, toolTip), name, std::move(onClick),
                               offWhileLoading);
}

toolkit::FloatingActionButton* ScreenFrame::addLabelledFloatingAction(toolkit::Icon icon, const QString& label,
                                                                      const QString& name,
                                                                      std::function<void()> onClick,
                                                                      bool offWhileLoading)
{
    return placeFloatingAction(new toolkit::FloatingActionButton(icon, label, true), name, std::move(onClick),
                               offWhileLoading);
}

toolkit::FloatingActionButton* ScreenFrame::placeFloatingAction(toolkit::FloatingActionButton* button,
                                                                const QString& name, std::function<void()> onClick,
                                                                bool offWhileLoading)
{
    button->setObjectName(name);
    // An empty std::function throws when called, so without a handler nothing is connected.
    if (onClick)
        QObject::connect(button, &QPushButton::clicked, m_screen, std::move(onClick));
    m_screen->setFloatingActionButton(button);
    // The cycle must exist by now: `offWhileLoading` takes effect only on a button added after
    // setCards(), setPage() or setLoads().
    if (offWhileLoading && m_loads)
        m_loads->disableWhileLoading(button);
    return button;
}

// ---- Bodies -----------------------------------------------------------------------------------------

void ScreenFrame::startLoads(LoadView* view, std::function<QCoro::Task<>()> load, std::function<void()> render,
                             bool loadAfterFirstFrame)
{
    // m_loads has to be set before wireRefresh(), which uses it without a check.
    m_loads = new LoadCycle(m_screen, view, std::move(load), std::move(render));
    wireRefresh();
    if (loadAfterFirstFrame)
        m_loads->loadAfterFirstFrame();
}

void ScreenFrame::wireRefresh()
{
    if (!m_refresh)
        return;
    // F5 follows this setting too, since the shortcut below presses the action only while it is
    // enabled.
    if (m_refreshOffWhileLoading)
        m_loads->disableWhileLoading(m_refresh);
    // A list of cards and a page's scroller take F5 themselves.
    if (m_refreshKey && !m_cards && !m_page) {
        // Wherever the focus stands (a tile of the screen below that opened this one, say).
        auto* f5 = new QShortcut(QKeySequence::Refresh, m_screen);
        // The lambda holds the button rather than the frame, and the button is also the
        // connection's context, so the connection ends with it.
        toolkit::IconButton* refresh = m_refresh;
        QObject::connect(f5, &QShortcut::activated, refresh, [refresh] {
            if (refresh->isEnabled())
                refresh->click();
        });
    }
}

CardList* ScreenFrame::setCards(const CardsBody& body, std::function<QCoro::Task<>()> load,
                                std::function<void()> render)
{
    // The list takes F5 while it has the focus.
    delete std::exchange(m_refreshKeyWithoutAction, nullptr);
    // Set before startLoads(), because wireRefresh() reads m_cards to leave out the screen-wide F5
    // shortcut.
    m_cards = new CardList(body.emptyView ? body.emptyView : emptyListText(body.emptyText), body.listName);
    auto* column = new QWidget;
    m_cardsColumn = new QVBoxLayout(column);
    m_cardsColumn->setContentsMargins(0, 0, 0, 0);
    m_cardsColumn->setSpacing(0);
    m_cardsColumn->addWidget(m_cards, 1);
    // While a screen hides its list (nothing chosen yet), the free room stays below the header
    // instead of spreading the header's parts apart.
    m_cardsColumn->addStretch(0);
    m_screen->setBody(column);
    m_screen->setScrollTarget(m_cards->scrollArea());
    // The list shows its loading view from the start, as the first load begins only after the
    // first frame.
    m_cards->showLoading();
    startLoads(m_cards, std::move(load), std::move(render));
    // Without a refresh action the bar offers no way to load again after a failure, so the list
    // has to.
    if (!m_refresh)
        m_loads->setRetryWhenNothingShown(true);
    if (m_refreshKey)
        m_cards->setRefreshKey([this] { reload(); });
    return m_cards;
}

// Call after setCards(), which makes the column. Index 0 is the top, so a second header would land
// above the first.
void ScreenFrame::setCardsHeader(QWidget* header) { m_cardsColumn->insertWidget(0, header); }

DashboardFrame* ScreenFrame::page()
{
    // The callback goes through reload(), which picks its target when called: the screen's own
    // refresh if given, else m_loads after setPage() or the page itself after setReads().
    if (!m_page) {
        // The page's scroller takes F5.
        delete std::exchange(m_refreshKeyWithoutAction, nullptr);
        m_page = std::make_unique<DashboardFrame>(m_screen, m_refresh, [this] { reload(); });
    }
    return m_page.get();
}

FrameStates* ScreenFrame::setPage(const PageBody& body, std::function<QCoro::Task<>()> load,
                                  std::function<void()> render)
{
    // page() runs first, so m_page is already set when wireRefresh() decides about F5. m_states
    // takes ownership of what `body.states` returns.
    m_states.reset(body.states ? body.states(page()) : new FrameStates(page()));
    m_loads = startFrameLoads(m_screen, m_states.get(), std::move(load), std::move(render), body.noticePrefix);
    // The two flags are opposites: reloadKeepsPage = false, the default, makes each load hide the
    // page.
    m_loads->setLoadingHidesCards(!body.reloadKeepsPage);
    wireRefresh();
    return m_states.get();
}

// Makes no LoadCycle: m_loads stays null, so reload(), isLoading() and loadsBegun() fall through
// to the page.
void ScreenFrame::setReads(DashboardReads reads) { page()->setReads(std::move(reads)); }

const QStringList& ScreenFrame::failures() { return page()->failures(); }

QWidget* ScreenFrame::loadErrorCardOrNull() { return page()->loadErrorCardOrNull(); }

// Without a cycle this goes through page(), which makes the page if there is none yet; isLoading()
// tests m_page instead and creates nothing.
int ScreenFrame::loadsBegun() { return m_loads ? m_loads->loadsBegun() : page()->loadsBegun(); }

bool ScreenFrame::isPageShown() { return page()->isPageShown(); }

void ScreenFrame::showLoading() { page()->showLoading(); }

void ScreenFrame::showPage(QWidget* shown) { page()->showPage(shown); }

void ScreenFrame::showPage() { page()->showPage(); }

void ScreenFrame::render(const std::function<QWidget*()>& build) { page()->render(build); }

QVBoxLayout* ScreenFrame::pageColumn(QWidget*& shown, const QMargins& margins, int spacing)
{
    return page()->pageColumn(shown, margins, spacing);
}

void ScreenFrame::setBody(QWidget* body) { m_screen->setBody(body); }

QStackedLayout* ScreenFrame::setStackedBody()
{
    auto* body = new QWidget;
    auto* states = new QStackedLayout(body);
    // A QStackedLayout makes the first widget added its current one, so the loading indicator
    // shows without a further call.
    states->addWidget(new LoadingWidget);
    m_screen->setBody(body);
    return states;
}

LoadCycle* ScreenFrame::setLoads(LoadView* view, std::function<QCoro::Task<>()> load, std::function<void()> render,
                                 bool loadAfterFirstFrame)
{
    // Only the cycle is set up here; the widget itself goes in through setBody() or
    // setStackedBody().
    startLoads(view, std::move(load), std::move(render), loadAfterFirstFrame);
    return m_loads;
}

bool ScreenFrame::isLoading() const
{
    // The cycle comes first because setPage() leaves both m_loads and m_page set, and there the
    // cycle runs the loads.
    if (m_loads)
        return m_loads->isPending();
    return m_page && m_page->isLoading();
}

void ScreenFrame::reload()
{
    // A refresh given by the screen replaces the body's reload entirely. With no refresh, cycle or
    // page, the call does nothing.
    if (m_ownRefresh)
        m_ownRefresh();
    else if (m_loads)
        m_loads->reload();
    else if (m_page)
        m_page->reload();
}

// ---- The calendar's pickers ------------------------------------------------------------------------

QCoro::Task<std::optional<QDate>> pickDay(QWidget* screen, QDate shown)
{
    // The screen can be destroyed while the coroutine waits for the picker; the QPointer then
    // turns null, where the raw pointer would dangle.
    QPointer<QWidget> self(screen);
    const std::optional<QDate> picked = co_await toolkit::showDatePicker(
        screen,
        {.initialDate = shown, .firstDate = QDate(2020, 1, 1), .lastDate = platform::Services::clock().currentDate()});
    // A caller that gets a date knows the screen was still there when the picker returned; with
    // none it should not touch the screen.
    if (!self || !picked)
        co_return std::nullopt;
    co_return picked;
}

QCoro::Task<std::optional<QDate>> pickMonth(QWidget* screen, QDate month)
{
    // Needs no QPointer of its own: pickDay() gives none for a closed screen, and `screen` is not
    // used afterwards. Picking 17 March 2024 gives 1 March 2024.
    const std::optional<QDate> picked = co_await pickDay(screen, month);
    if (!picked)
        co_return std::nullopt;
    co_return QDate(picked->year(), picked->month(), 1);
}
