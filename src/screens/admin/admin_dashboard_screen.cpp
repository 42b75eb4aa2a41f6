/*
 * Builds the administrator's start page: a summary with greeting and counts, a grid of shortcuts,
 * a reset card and the student demographics. The frame runs the reads listed by reads(), whose
 * callbacks store the results in members, and has render() draw them. render() builds the page
 * once through buildContent() and afterwards refills only the summary. Changes in the sign-in or
 * class state lead straight to a redraw, while a change in the student state first goes through
 * _recountStudents().
 */
#include "screens/admin/admin_dashboard_screen.h"

#include "config/routes.h"
#include "config/theme.h"
#include "helpers/app_exception.h"
#include "helpers/log_categories.h"
#include "models/student_model.h"
#include "providers/auth_provider.h"
#include "providers/class_provider.h"
#include "providers/student_provider.h"
#include "services/admin_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/page_swap.h"
#include "widgets/screen_frame.h"
#include "widgets/student_demographics_widget.h"
#include "widgets/styled_label.h"

#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/tile_grid.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>

namespace {

// A shared state's load as a read that fails with the state's error, so that the frame names it
// like any other read; the state itself keeps its old list. A sign-out discards the school's
// states once the dashboard has closed, so the state is looked at only while it still exists.
template <typename State> QCoro::Task<bool> adminStateRead(State& state, QCoro::Task<> load)
{
    // The weak pointer must be taken before the wait, as the reference cannot be tested
    // afterwards. A state that has vanished yields false without an error, so closing the school's
    // states is not reported as a failed read.
    QPointer<State> alive(&state);
    co_await load;
    if (!alive)
        co_return false;
    if (state.error())
        throw *state.failure();
    co_return true;
}

// The icon centred on a rounded square filled with its colour at alpha 25.
QWidget* adminIconSquare(toolkit::Icon icon, const QColor& color, int size, int iconSize)
{
    // The corner radius is fixed at 12 for both callers, the 48 pixel menu squares and the 44
    // pixel reset square.
    return dashboardIconTile(icon, iconSize, size, 12, color, material::withAlpha(color, 25));
}

// The title is UTF-8 text and is decoded with fromUtf8() when the card is built. The route is held
// by address, so the string it points to must outlive the entry; the table below points at the
// AppRoutes constants.
struct MenuEntry {
    const char* title;
    toolkit::Icon icon;
    QColor accent;
    const QString* route;
};

// The card's own corner radius; its content and a veil over it are cut to it.
constexpr qreal kMenuCardRadius = 16;

// A shortcut tile: the whole card reacts to a tap; the icon on its tinted square above the title;
// dimmed and inert while its screen is not built (followRouteTable).
toolkit::Card* menuCard(const MenuEntry& entry, QWidget* context)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("menuCard"));
    // Route and title are also kept as properties, so a tile can be told from the others, which
    // all share the object name "menuCard".
    card->setProperty("route", *entry.route);
    card->setProperty("title", QString::fromUtf8(entry.title));
    card->setClickable(true);
    // The card's own margins are cleared so that the grid's spacing of 10 alone sets the gaps.
    card->setMarginHorizontal(0);
    card->setMarginVertical(0);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(8, 14, 8, 14);
    column->setSpacing(8);
    column->addWidget(adminIconSquare(entry.icon, entry.accent, 48, 26), 0, Qt::AlignHCenter);
    auto* title =
        styledLabel(QString::fromUtf8(entry.title), toolkit::TextStyle::TitleSmall, QStringLiteral("menuCardTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    // The click handler keeps its own copy of the route and a weak pointer to the context, so it
    // depends neither on the entry reference nor on the context still existing.
    const QString route = *entry.route;
    QPointer<QWidget> guard(context);
    QObject::connect(card, &toolkit::Card::clicked, card, [guard, route] {
        // The navigator is looked up at the tap, through the context widget. If the context is
        // gone or has no navigator, the tap does nothing.
        if (toolkit::Navigator* navigator = guard ? toolkit::Navigator::of(guard) : nullptr)
            navigator->pushNamed(route);
    });
    followRouteTable(card, route, kMenuCardRadius);
    return card;
}

} // namespace

AdminDashboard::AdminDashboard(QWidget* parent) : toolkit::Scaffold(parent), m_service(std::make_unique<AdminService>())
{
    setObjectName(QStringLiteral("adminDashboard"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Dashboard Admin"), .refreshName = QString()});
    // The frame gets a function, not a finished list, because each load needs fresh tasks: a task
    // stands for one run of a request.
    m_frame->setReads({.reads = [this] { return std::optional(reads()); },
                       .draw = [this] { render(); },
                       .noticePrefix = QStringLiteral("Gagal memuat data: ")});

    // The greeting takes the user's name from this state, so a change there needs a redraw but no
    // new read.
    toolkit::watch<AuthProvider>(this, [this] { render(); });
    toolkit::watch<ClassProvider>(this, [this] { render(); });
    toolkit::watch<StudentProvider>(this, [this] {
        // Until a first count has arrived nothing is recounted here; the count then comes from the
        // frame's own load. After that, each change of the student state asks for a new one.
        if (m_studentCount)
            toolkit::fireAndForget(_recountStudents());
    });
    render();
}

AdminDashboard::~AdminDashboard() = default;

// Loading progress and failures are kept by the frame alone; these four pass its answers on, so
// there is no second copy to keep in step.
bool AdminDashboard::isContentShown() const { return m_frame->isPageShown(); }
const QStringList& AdminDashboard::loadErrors() const { return m_frame->failures(); }
bool AdminDashboard::isLoading() const { return m_frame->isLoading(); }
int AdminDashboard::loadsBegun() const { return m_frame->loadsBegun(); }

// Starts one load's reads and pairs each with its label and the callback that stores its result.
// The three calls are made while the vector is filled, none waiting for another, so a slow or
// failed one does not hold back the rest.
std::vector<DashboardRead> AdminDashboard::reads()
{
    ClassProvider& classes = toolkit::read<ClassProvider>();
    std::vector<DashboardRead> reads;
    // The class state keeps its own list; the count is drawn from it.
    reads.push_back(
        dashboardRead(QStringLiteral("Kelas"), adminStateRead(classes, classes.loadClasses()), [](bool) {}));
    // A count or list that fails keeps its previous value.
    reads.push_back(dashboardRead(QStringLiteral("Siswa"), m_service->countStudents(),
                                  [this](int count) { m_studentCount = count; }));
    reads.push_back(dashboardRead(QStringLiteral("Wali Kelas"), m_service->getUsersByRole(QStringLiteral("wali_kelas")),
                                  [this](QList<UserModel> teachers) {
                                      // The flag is set apart from the list because a successful
                                      // answer may be empty, and an empty list alone could not be
                                      // told from one that never arrived.
                                      m_waliKelas = std::move(teachers);
                                      m_usersLoaded = true;
                                  }));
    return reads;
}

// Counts the students again with at most one of these recounts running. A call during a running
// count only leaves a mark and returns, and the loop then goes round once more. Three changes
// during one count thus cost one further count, not three, and the last count begins after the
// last change.
QCoro::Task<> AdminDashboard::_recountStudents()
{
    if (m_counting) {
        m_countAgain = true;
        co_return;
    }
    QPointer<AdminDashboard> self(this);
    // The copy belongs to the coroutine, so the request does not rely on m_service if the
    // dashboard closes meanwhile.
    AdminService service = *m_service;
    m_counting = true;
    do {
        // The mark is cleared before the wait, not after it; otherwise a change arriving during
        // the count would be wiped out and its recount lost.
        m_countAgain = false;
        std::optional<int> count;
        try {
            count = co_await service.countStudents();
        } catch (const std::exception& e) {
            // A failure is only logged, leaving count empty. Catching it here also keeps the loop
            // going, so m_counting is reset at the end and later recounts are not blocked.
            qCDebug(lcData) << "[AdminDashboard] student count failed:" << e.what();
        }
        // After the dashboard is gone no member may be touched, not even m_counting, so the
        // coroutine leaves at once.
        if (!self)
            co_return;
        // A failed count keeps the one shown; the next change or a refresh counts again.
        if (count && count != m_studentCount) {
            // Reached only when the number differs: going from 120 to 121 redraws the summary, a
            // second 120 leaves it alone.
            m_studentCount = count;
            render();
        }
    } while (m_countAgain);
    m_counting = false;
}

void AdminDashboard::render()
{
    // Until the first load has ended the loading indicator stays; later redraws keep the page.
    if (!m_summary && m_frame->isLoading()) {
        // The state watchers can call render() during the first load as well; they end here, so no
        // page with zero counts appears early.
        m_frame->showLoading();
        return;
    }
    // m_summary doubles as the mark that the page exists. buildContent() sets it together with
    // m_summaryLayout, which the lines below need.
    if (!m_summary)
        buildContent();

    // The greeting and the three counts, drawn afresh from the states.
    clearLayoutLater(m_summaryLayout);
    // What failed, and a retry; the counts that arrived show below.
    if (QWidget* failures = m_frame->loadErrorCardOrNull())
        m_summaryLayout->addWidget(failures);
    // Without a signed-in user the header is drawn with an empty name instead of being left out.
    const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user();
    auto* header = new DashboardHeader(QStringLiteral("Selamat datang,"), user ? user->fullName : QString(),
                                       std::nullopt, QStringLiteral("Admin"));
    header->setObjectName(QStringLiteral("dashboardHeader"));
    m_summaryLayout->addWidget(header);
    m_summaryLayout->addWidget(dashboardSectionTitle(QStringLiteral("Ringkasan")));
    auto* pair = new QWidget;
    auto* row = new QHBoxLayout(pair);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* classes =
        new StatCard(QStringLiteral("Total Kelas"), QString::number(toolkit::read<ClassProvider>().classes().size()),
                     toolkit::Icon("class"));
    classes->setObjectName(QStringLiteral("statTotalKelas"));
    row->addWidget(classes, 1);
    // A count that has not arrived, or whose first read failed, shows as 0; in the latter case the
    // error card above tells the reader why.
    auto* students = new StatCard(QStringLiteral("Total Siswa"), QString::number(m_studentCount.value_or(0)),
                                  toolkit::Icon("people"), material::kGreen500);
    students->setObjectName(QStringLiteral("statTotalSiswa"));
    row->addWidget(students, 1);
    m_summaryLayout->addWidget(pair);
    auto* teachers = new StatCard(QStringLiteral("Wali Kelas"), QString::number(m_waliKelas.size()),
                                  toolkit::Icon("verified_user"), material::kBlue500);
    teachers->setObjectName(QStringLiteral("statWaliKelas"));
    m_summaryLayout->addWidget(teachers);
    // Called without a widget, this shows the page that buildContent() has already handed to the
    // frame.
    m_frame->showPage();
}

// Builds the parts that stay for the life of the page and gives the whole to the frame. It must
// run once only: a second run would replace m_summary and start a new demographics widget.
void AdminDashboard::buildContent()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("dashboardContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 12, 0, 24);
    column->setSpacing(8);

    // The summary has a container of its own so that render() can empty it without touching the
    // menu, the reset card or the demographics, which would otherwise be rebuilt at every state
    // change.
    m_summary = new QWidget;
    m_summaryLayout = new QVBoxLayout(m_summary);
    m_summaryLayout->setContentsMargins(0, 0, 0, 0);
    m_summaryLayout->setSpacing(8);
    column->addWidget(m_summary);

    column->addWidget(dashboardSectionTitle(QStringLiteral("Menu Cepat")));
    column->addWidget(_buildMenuGrid());
    column->addWidget(_buildResetButton());
    column->addWidget(dashboardSectionTitle(QStringLiteral("Demografi Siswa")));
    // The demographics widget fetches its students through its own service, separately from
    // reads(). The shared pointer in the lambda keeps that service alive for as long as the widget
    // holds the function.
    auto service = std::make_shared<AdminService>();
    m_demographics = new StudentDemographicsWidget(
        [service]() -> QCoro::Task<QList<StudentModel>> { return service->getStudents(); },
        QStringLiteral("Demografi Siswa"));
    auto* demographicsBox = new QWidget;
    auto* box = new QVBoxLayout(demographicsBox);
    box->setContentsMargins(16, 0, 16, 0);
    box->addWidget(m_demographics);
    column->addWidget(demographicsBox);
    column->addStretch(1);
    m_frame->showPage(content);
}

QWidget* AdminDashboard::_buildMenuGrid()
{
    // The order here is the order of the tiles; with three columns the nine entries make three
    // full rows. A new shortcut needs only a line here, as menuCard() derives the rest from it.
    static const MenuEntry entries[] = {
        {"Users", toolkit::Icon("people"), material::kIndigo500, &AppRoutes::adminUsers},
        {"Kelas", toolkit::Icon("class"), material::kTeal500, &AppRoutes::adminClasses},
        {"Siswa", toolkit::Icon("person"), material::kOrange500, &AppRoutes::adminStudents},
        {"Buku", toolkit::Icon("book"), material::kPurple500, &AppRoutes::adminBooks},
        {"Link", toolkit::Icon("link"), material::kBlue500, &AppRoutes::adminLinks},
        {"Kartu Siswa", toolkit::Icon("credit_card"), material::kDeepPurple500, &AppRoutes::adminManualCard},
        {"Pengaturan", toolkit::Icon("settings"), material::kGrey500, &AppRoutes::adminSettings},
        {"Pemilu", toolkit::Icon("how_to_vote"), material::kDeepOrange500, &AppRoutes::adminPemilu},
        {"SK TPM", toolkit::Icon("verified"), material::kGreen500, &AppRoutes::adminSkTpm},
    };
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("menuGrid"));
    auto* layout = new toolkit::TileGrid(grid, {.columns = 3, .maxTileWidth = 200, .spacing = 10});
    layout->setContentsMargins(16, 0, 16, 0);
    // The dashboard is passed as the context from which a tapped tile finds its navigator.
    for (const MenuEntry& entry : entries)
        layout->addWidget(menuCard(entry, this));
    return grid;
}

QWidget* AdminDashboard::_buildResetButton()
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("resetDataCard"));
    // The route is set as a property just as on the menu tiles, so this card can be identified in
    // the same way although it is laid out as a row.
    card->setProperty("route", AppRoutes::adminResetData);
    card->setClickable(true);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(14);
    row->addWidget(adminIconSquare(toolkit::Icon("delete_sweep"), AppTheme::error(), 44, 24), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = styledLabel(QStringLiteral("Reset Data"), toolkit::TextStyle::TitleSmall);
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    texts->addWidget(title);
    texts->addWidget(styledLabel(QStringLiteral("Hapus data lama untuk semester baru"), toolkit::TextStyle::BodySmall));
    row->addLayout(texts, 1);
    auto* chevron = new QLabel;
    chevron->setPixmap(toolkit::iconPixmap(toolkit::Icon("chevron_right"), AppTheme::secondaryText(), 24));
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    // As with the tiles, the navigator is searched for at the tap, since the dashboard need not be
    // inside one yet while the page is being built.
    connect(card, &toolkit::Card::clicked, this, [this] {
        if (toolkit::Navigator* navigator = toolkit::Navigator::of(this))
            navigator->pushNamed(AppRoutes::adminResetData);
    });
    // The card follows the route table like the menu tiles: it is dimmed and inert while the reset
    // screen is not built, with the same corner radius for the veil.
    followRouteTable(card, AppRoutes::adminResetData, kMenuCardRadius);
    return card;
}
