/*
 * Shows a subject teacher's start page: a greeting, three figures, the teaching assignments and
 * shortcuts to the working screens. The constructor gives a ScreenFrame two callbacks, one that
 * supplies the reads and one that draws. Each read stores its result in a member, and buildPage
 * makes a whole new page from those members and the signed-in user. Widgets on the page therefore
 * hold no state of their own, and anything that must survive a redraw belongs in the dashboard
 * object.
 */
#include "screens/guru_mapel/guru_mapel_dashboard.h"

#include "config/routes.h"
#include "config/theme.h"
#include "providers/auth_provider.h"
#include "services/admin_service.h"
#include "services/guru_mapel_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/elided_label.h"
#include "widgets/icon_view.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_style.h"
#include "toolkit/widgets/tile_grid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <exception>
#include <memory>
#include <optional>

namespace {

// One class-and-subject assignment: the book icon, the subject over the class.
QWidget* assignmentCard(const TeachingAssignmentModel& assignment)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("assignmentCard"));
    // The properties keep both texts on the card itself, so they can be read without going through
    // the labels.
    card->setProperty("subject", assignment.subjectName);
    card->setProperty("className", assignment.className);
    card->setMarginVertical(0);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    // The tile's background is the icon's colour at alpha 0x1F, 31 of 255 or about 12 percent.
    row->addWidget(dashboardIconTile(toolkit::Icon("book"), 20, 36, 8, AppTheme::primary(),
                                     material::withAlpha(AppTheme::primary(), 0x1F)),
                   0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new ElidedLabel(assignment.subjectName, 1);
    title->setObjectName(QStringLiteral("assignmentSubject"));
    toolkit::setTextStyle(title, toolkit::TextStyle::TitleSmall);
    texts->addWidget(title);
    auto* detail = new ElidedLabel(assignment.className, 1);
    detail->setObjectName(QStringLiteral("assignmentClass"));
    toolkit::setTextStyle(detail, toolkit::TextStyle::BodySmall);
    toolkit::setSecondaryText(detail);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    return card;
}

// The four working screens, each opened above the dashboard.
QWidget* quickActions(QWidget* context)
{
    // Static, so the entries are built on the first call and shared by later page builds. They
    // also outlive the tiles made from them.
    static const QuickActionEntry actions[] = {
        {"Nilai / Rapor", toolkit::Icon("grade"), material::kIndigo500, &AppRoutes::guruMapelGrades},
        {"Presensi", toolkit::Icon("fact_check"), material::kTeal500, &AppRoutes::guruMapelAttendance},
        {"Jadwal", toolkit::Icon("schedule"), material::kOrange500, &AppRoutes::guruMapelSchedule},
        {"Jurnal Siswa", toolkit::Icon("note"), material::kPurple500, &AppRoutes::guruMapelJournal},
    };
    return dashboardPadded(quickActionTiles(context, actions, 8));
}

} // namespace

GuruMapelDashboard::GuruMapelDashboard(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<GuruMapelService>())
    , m_admin(std::make_unique<AdminService>())
{
    // The frame is created before the watch and the reads are set up, since both use m_frame.
    setObjectName(QStringLiteral("guruMapelDashboard"));
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Dashboard Guru Mapel"),
                                                                   .refreshName = QStringLiteral("refreshAction")});
    // The greeting names whoever is signed in now.
    toolkit::watch<AuthProvider>(this, [this] {
        // A change of user during a load draws nothing here. The frame's draw callback leads to
        // the same render(), which looks the user up afresh.
        if (!m_frame->isLoading())
            render();
    });
    m_frame->setReads({.reads = [this] { return reads(); },
                       .draw = [this] { render(); },
                       .noticePrefix = QStringLiteral("Gagal memuat data: ")});
}

// Defaulted here, where the service and frame headers are included, because unique_ptr needs the
// complete type to delete its object. This lets the class header get by with forward declarations.
GuruMapelDashboard::~GuruMapelDashboard() = default;

// Counts distinct subject ids, leaving out assignments whose id is missing or empty. Ids m1, m1,
// m2 and one missing give 2.
int GuruMapelDashboard::subjectCount(const QList<TeachingAssignmentModel>& assignments)
{
    QSet<QString> subjects;
    for (const TeachingAssignmentModel& assignment : assignments)
        if (assignment.subjectId && !assignment.subjectId->isEmpty())
            subjects.insert(*assignment.subjectId);
    return int(subjects.size());
}

// Counts a class once however many subjects are taught in it. classId is a plain string, so only
// the empty case needs excluding.
int GuruMapelDashboard::classCount(const QList<TeachingAssignmentModel>& assignments)
{
    QSet<QString> classes;
    for (const TeachingAssignmentModel& assignment : assignments)
        if (!assignment.classId.isEmpty())
            classes.insert(assignment.classId);
    return int(classes.size());
}

bool GuruMapelDashboard::isLoading() const { return m_frame->isLoading(); }

const QStringList& GuruMapelDashboard::loadErrors() const { return m_frame->failures(); }

std::optional<std::vector<DashboardRead>> GuruMapelDashboard::reads()
{
    // Without a signed-in user there is no id to query, and nullopt says so, which differs from an
    // empty list of reads.
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    if (!user)
        return std::nullopt;
    // Each figure that arrived replaces its old value; a failed one keeps it.
    std::vector<DashboardRead> reads;
    // Both service calls are made before this method returns, so neither depends on the other's
    // result. The callbacks only store what arrived and leave drawing to render().
    reads.push_back(
        dashboardRead(QStringLiteral("Tugas mengajar"), m_service->getMyTeachingAssignments(user->id),
                      [this](QList<TeachingAssignmentModel> assignments) { m_assignments = std::move(assignments); }));
    reads.push_back(
        dashboardRead(QStringLiteral("Link"), m_admin->getLinksCount(), [this](int links) { m_linkCount = links; }));
    return reads;
}

void GuruMapelDashboard::render()
{
    // Passes a builder, not a finished page, so the frame decides when buildPage runs.
    m_frame->render([this] { return buildPage(); });
}

QWidget* GuruMapelDashboard::buildPage()
{
    // pageColumn sets page through its argument and returns the column to fill, so it must come
    // before anything is added.
    QWidget* page = nullptr;
    QVBoxLayout* column = m_frame->pageColumn(page);

    // With nobody signed in the greeting gets an empty name and the rest of the page is still
    // built.
    const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user();
    column->addWidget(greetingHeader(user ? user->fullName : QString(), QStringLiteral("Guru Mapel")));

    column->addWidget(dashboardSectionTitle(QStringLiteral("Ringkasan")));
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("statGrid"));
    auto* cells = new toolkit::TileGrid(grid, {.columns = 2, .maxTileWidth = toolkit::kStatTileMaxWidth, .spacing = 8});
    cells->setContentsMargins(16, 0, 16, 0);
    // Unlike the quick actions this table is not static, because its values must be worked out
    // again for each page. Titles are plain char literals, hence the fromUtf8 calls below.
    const struct {
        const char* title;
        int value;
        toolkit::Icon icon;
        QColor color;
    } stats[] = {
        {"Mata Pelajaran", subjectCount(m_assignments), toolkit::Icon("book"), material::kBlue500},
        {"Kelas Diampu", classCount(m_assignments), toolkit::Icon("class"), material::kGreen500},
        {"Link", m_linkCount, toolkit::Icon("link"), material::kBlueGrey500},
    };
    for (const auto& stat : stats) {
        auto* card = new StatCard(QString::fromUtf8(stat.title), QString::number(stat.value), stat.icon, stat.color);
        card->setObjectName(QStringLiteral("statCard"));
        // The card's own margins are cleared because the grid already provides the 8 between cells
        // and the 16 at the sides.
        card->setMarginHorizontal(0);
        card->setMarginVertical(0);
        card->setProperty("title", QString::fromUtf8(stat.title));
        card->setProperty("value", QString::number(stat.value));
        cells->addWidget(card);
    }
    column->addWidget(grid);

    column->addWidget(dashboardSectionTitle(QStringLiteral("Tugas Mengajar")));
    if (m_assignments.isEmpty()) {
        auto* empty = new DashboardEmptyState(toolkit::Icon("book"), QStringLiteral("Anda belum ditugaskan mengajar."));
        empty->setObjectName(QStringLiteral("assignmentsEmpty"));
        column->addWidget(empty);
    } else {
        // One card per assignment, so a class taught in two subjects appears twice here while
        // classCount counts it once.
        for (const TeachingAssignmentModel& assignment : m_assignments)
            column->addWidget(assignmentCard(assignment));
    }

    column->addSpacing(8);
    // Gets the dashboard and not the page as context, since the page is rebuilt on every render.
    column->addWidget(quickActions(this));
    // Takes up the spare height so that the sections stay together at the top.
    column->addStretch(1);
    return page;
}
