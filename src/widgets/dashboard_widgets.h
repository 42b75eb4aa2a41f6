#pragma once
// The parts dashboards are built from: the greeting header, section titles, statistic cards and
// tiles, quick-action tiles, the empty-state block, and the one way a dashboard fails: its reads
// go through attempt(), so what arrived is kept and what failed is named, and the failures show
// on the load error card with its retry. The parts show what they were constructed with and hold
// no state; colours not given are the theme's.
#include "helpers/failure_text.h"

#include "toolkit/widgets/card.h"
#include "toolkit/widgets/icons.h"

#include <QColor>
#include <QCoroTask>
#include <QLabel>
#include <QMap>
#include <QMargins>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class ElidedLabel;
class QBoxLayout;
class QVBoxLayout;

// A card filled with a purple gradient (the theme's primary top left to purple 400 bottom right): a round
// avatar with the name's first character upper-cased ("?" for an empty name), the greeting, the
// name and the optional subtitle, and the optional badge in a pill at the right end.
class DashboardHeader : public toolkit::Card {
    Q_OBJECT
public:
    DashboardHeader(const QString& greeting, const QString& name, const std::optional<QString>& subtitle = std::nullopt,
                    const std::optional<QString>& badge = std::nullopt, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A section's title in the medium title style, bold, across the full width.
class DashboardSectionTitle : public QLabel {
    Q_OBJECT
public:
    explicit DashboardSectionTitle(const QString& title, QWidget* parent = nullptr);
};

// A tappable card: the icon on a tinted square, the value in the small headline style in the
// colour, and the label dimmed in at most two lines.
class DashboardStatCard : public toolkit::Card {
    Q_OBJECT
public:
    DashboardStatCard(toolkit::Icon icon, const QString& value, const QString& label, const QColor& color,
                      std::function<void()> onTap, QWidget* parent = nullptr);
};

// A tappable tile 140 wide with a thin tinted border: the icon on a tinted square, then the label
// in 12-pixel semi-bold in at most two lines. The colour is the theme's primary when not given.
class DashboardQuickAction : public QWidget {
    Q_OBJECT
public:
    DashboardQuickAction(toolkit::Icon icon, const QString& label, std::function<void()> onTap,
                         const std::optional<QColor>& color = std::nullopt, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor m_color;
    bool m_pressed = false;
    bool m_hovered = false;
};

// Centred: the icon in the primary colour, dimmed, in a tinted circle; the title; the optional
// message, dimmed.
class DashboardEmptyState : public QWidget {
    Q_OBJECT
public:
    DashboardEmptyState(toolkit::Icon icon, const QString& title, const std::optional<QString>& message = std::nullopt,
                        QWidget* parent = nullptr);
};

// A flat card with a thin tinted border: the icon on a tinted square, then the title (10, dimmed)
// over the value (13, bold, in the colour), each on one line. The colour is the theme's primary
// when not given. The texts stand beside the icon while the card is wide enough for them there;
// in a card too narrow for that (three to a row on a phone) the icon stands above them, so a title
// or a value is never cut. The stat cards of one parent (a grid, a row) take one form together,
// the stacked one as soon as one of them needs it.
class StatCard : public toolkit::Card {
    Q_OBJECT
public:
    StatCard(const QString& title, const QString& value, toolkit::Icon icon,
             const std::optional<QColor>& color = std::nullopt, QWidget* parent = nullptr);

    // Whether the icon stands above the texts (else beside them).
    bool isStacked() const { return m_stacked; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Whether the title and the value fit whole beside the icon in a card `width` wide.
    bool fitsBeside(int width) const;
    // Whether the cards of this card's parent, each `width` wide, stand stacked.
    bool stackedAt(int width) const;
    int heightIn(bool stacked) const;
    void arrange(bool stacked);

    QBoxLayout* m_row = nullptr;
    QWidget* m_tile = nullptr;
    ElidedLabel* m_title = nullptr;
    ElidedLabel* m_value = nullptr;
    bool m_stacked = false;
};

// `color` as a style sheet writes it, alpha included ("rgba(r, g, b, a)").
QString dashboardCssColor(const QColor& color);

// The icon on a rounded square `side` wide (corner `radius`) filled with `tint`, as the cards
// above draw it, for dashboard parts of their own.
QWidget* dashboardIconTile(toolkit::Icon icon, int iconSize, int side, int radius, const QColor& iconColor,
                           const QColor& tint);

// ---- Entries whose screen is not built yet ----------------------------------------------------
//
// The drawer's items, the dashboards' tiles and the guide's buttons all ask routeAvailable(), so an
// entry whose screen is not in the route table yet is dimmed and does nothing wherever it is
// offered, and comes alive by itself once its route is registered.

// Whether the screen of `route` can be opened from `context`: the route table of the navigator that
// shows `context` holds it. False while `context` stands in no navigator.
bool routeAvailable(const QWidget* context, const QString& route);

// How opaque an unavailable entry is drawn (its content at 45 % on its white ground).
inline constexpr qreal kUnavailableOpacity = 0.45;

// Keeps `control` enabled only while routeAvailable(control, route), asked again each time the
// control is shown and whenever its navigator's table changes; the control's "available" property
// says which. With `veilRadius`, an unavailable control is dimmed as the drawer dims its items (a
// white veil with corners of that radius over it); without, it shows its own disabled look.
void followRouteTable(QWidget* control, const QString& route, std::optional<qreal> veilRadius = std::nullopt);

// One tile of a home screen's quick actions: it opens `route` above the home screen.
struct QuickActionEntry {
    const char* label; // UTF-8
    toolkit::Icon icon;
    QColor color; // none: the theme's primary colour
    const QString* route;
};

// The quick-action tiles in a wrapping flow, `spacing` apart both ways (object name
// "quickActions"); each tile carries its "label" and "route" as properties. A tap pushes the route
// on the navigator of `context`; a tile whose route is not available is dimmed and does nothing
// (followRouteTable).
// `child` inside the given margins; by default the page's side margins, in line with the cards.
QWidget* dashboardPadded(QWidget* child, const QMargins& margins = QMargins(16, 0, 16, 0));

// A staff dashboard's greeting: "Assalamu’alaikum," over `name`, with the role's `badge`; named
// "dashboardHeader", with the name (and the badge) as properties for what reads it.
DashboardHeader* greetingHeader(const QString& name, const QString& badge);
// A section title in line with the cards' edges.
DashboardSectionTitle* dashboardSectionTitle(const QString& title);

QWidget* quickActionTiles(QWidget* context, std::span<const QuickActionEntry> actions, int spacing);

// One count of a dashboard's grid of statistic cards, found in the counts by `key`.
struct CountCardEntry {
    const char* title; // UTF-8
    const char* key;
    toolkit::Icon icon;
    QColor color; // none: the theme's primary colour
};

// The counts as StatCards in a tile grid of `columns` columns at phone width (object name
// "countsGrid"), a missing count as 0; each card carries its "countKey" and shown "value" as
// properties.
QWidget* countCardGrid(std::span<const CountCardEntry> entries, const QMap<QString, int>& counts, int columns = 2);

// Waits for one read of a dashboard and gives its result; when the read fails, gives nothing and
// names it among `failures` as "<what>: <error>". Reads started through it one after another run
// side by side, and one that fails leaves the others' results to show; the screen keeps the old
// value of what gave nothing.
template <typename T>
QCoro::Task<std::optional<T>> attempt(QCoro::Task<T> task, QString what, std::shared_ptr<QStringList> failures)
{
    try {
        co_return co_await task;
    } catch (const std::exception& e) {
        failures->append(what + QStringLiteral(": ") + failureText(e));
    }
    co_return std::nullopt;
}

// What failed, and a retry, for the top of a dashboard whose other figures still show (object
// name "loadErrorCard"): the error icon, "Sebagian data gagal dimuat:" over one line per failure
// ("loadErrorText"), and "Coba Lagi" ("retryButton"), which runs `retry`.
QWidget* loadErrorCard(const QStringList& failures, std::function<void()> retry);

// A summary block's or section's failed load (object name `name`): `text` (a "Gagal memuat …"
// line, "<name>Text") in the small body style and under it "Coba lagi" ("<name>Retry"), which
// runs `retry`. What failed is never shown as figures or as an empty list.
QWidget* summaryLoadFailure(const QString& text, const QString& name, std::function<void()> retry);

class QScrollArea;
class QStackedLayout;
namespace toolkit {
class IconButton;
class Scaffold;
} // namespace toolkit

// One read of a dashboard's table of reads: its name among the failures ("Daftar Kamar") and the
// read under way, which gives the step that puts what it read on the screen.
struct DashboardRead {
    QString what;
    QCoro::Task<std::function<void()>> read;
};

namespace dashboard_detail {
template <typename T, typename Keep> QCoro::Task<std::function<void()>> keptRead(QCoro::Task<T> task, Keep keep)
{
    T value = co_await std::move(task);
    co_return [keep = std::move(keep), value = std::move(value)]() mutable { keep(std::move(value)); };
}
} // namespace dashboard_detail

// The read of `task` (started now), whose result `keep` takes when the load it belongs to is
// still the newest one and the screen is still there.
template <typename T, typename Keep> DashboardRead dashboardRead(QString what, QCoro::Task<T> task, Keep keep)
{
    return {std::move(what), dashboard_detail::keptRead(std::move(task), std::move(keep))};
}

// How a dashboard loads: the table of reads of one load, and how the page is drawn after it.
struct DashboardReads {
    // The reads of one load, made (and so started side by side) when the load begins; an empty
    // table draws the page as it is; none (nobody signed in, say) reads and draws nothing, and a
    // first load's progress indicator stays.
    std::function<std::optional<std::vector<DashboardRead>>()> reads;
    // In place of `reads`, for a dashboard whose table depends on a read of its own (the duty
    // roster, the homeroom class): the table once that read has ended. The screen may close
    // while it runs: the coroutine guards itself.
    std::function<QCoro::Task<std::optional<std::vector<DashboardRead>>>()> readsAfterCheck;
    // Draws the page once a load has ended (the failures, if any, are the frame's failures()).
    std::function<void()> draw;
    // The notice after a load where reads failed: this prefix and the first failure, as an error
    // notice or a plain one.
    enum class Notice { Error, Plain };
    QString noticePrefix = QStringLiteral("Gagal memuat: ");
    Notice notice = Notice::Error;
    // Whether a reload shows the loading indicator in place of the page (by default the page
    // stays until the new one is drawn).
    bool reloadHidesPage = false;
};

// The page or dashboard body of a screen's `ScreenFrame` (which builds the bar and holds this
// body): a body that shows the loading indicator until the first page is drawn, then the page in a
// scroller ("dashboardList") that runs `refresh` on F5 (never on a wheel turn). A page drawn anew
// keeps the scroll position; the page before is deleted only after the handler that asked for the
// new one has returned.
class DashboardFrame {
public:
    // `refreshAction` (none when the bar has none) is off while the dashboard's loads run.
    DashboardFrame(toolkit::Scaffold* screen, toolkit::IconButton* refreshAction, std::function<void()> refresh);
    ~DashboardFrame();

    // The dashboard's table of reads; the first load starts once the screen's first frame is
    // drawn. Every read of a load runs side by side; one that fails leaves the others' results
    // to show and is named among failures() (as "<what>: <error>"), which the page draws on its
    // load error card; the screen keeps the old value of what gave nothing. A result comes only
    // to the newest load of a screen still there.
    void setReads(DashboardReads reads);
    // Runs a load now unless one is running; then it runs once more after that one has ended.
    // The refresh action, F5, the error card's retry and change feeds come here.
    void reload();
    bool isLoading() const { return m_loading; }
    // How many loads have begun, for tests and benchmarks.
    int loadsBegun() const { return m_ticket; }
    // The reads of the last load that failed, as the load error card lists them.
    const QStringList& failures() const { return m_failures; }
    // The load error card of failures() with its retry, or null when nothing failed.
    QWidget* loadErrorCardOrNull();

    toolkit::IconButton* refreshAction() const { return m_refreshAction; }
    QScrollArea* scroll() const { return m_scroll; }
    bool isPageShown() const;

    void showLoading();
    // Shows `page` (taken over) in place of the one before.
    void showPage(QWidget* page);
    // Shows the page given last, for a dashboard that updates parts of it in place.
    void showPage();
    // Draws the frame's state: the loading view until a load has drawn the page and while it runs
    // again, else the page `build` makes.
    void render(const std::function<QWidget*()>& build);
    // The column of a new page (`page`, named "dashboardContent"), with the dashboards' margins and
    // spacing unless given, headed by the load's error card when a read failed.
    QVBoxLayout* pageColumn(QWidget*& page, const QMargins& margins = QMargins(0, 12, 0, 24), int spacing = 8);

private:
    void buildBody(std::function<void()> refresh);
    QCoro::Task<> runLoad();
    void reloadIfAsked();
    void setLoading(bool loading);

    toolkit::Scaffold* m_screen;
    DashboardReads m_reads;
    QStringList m_failures;
    int m_ticket = 0;
    bool m_loading = false; // until a load has drawn the page, and while one runs
    bool m_running = false;
    bool m_again = false;
    toolkit::IconButton* m_refreshAction = nullptr;
    QStackedLayout* m_states;
    QWidget* m_loadingView;
    QScrollArea* m_scroll;
};
