#include "screens/guru_mapel/guru_mapel_dashboard.h"

#include "config/routes.h"
#include "config/theme.h"
#include "helpers/snackbar_helper.h"
#include "providers/auth_provider.h"
#include "services/admin_service.h"
#include "services/guru_mapel_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/elided_label.h"
#include "widgets/refreshable_scroll_area.h"
#include "widgets/screen_frame.h"

#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <exception>

namespace {

// One class-and-subject assignment: the book icon, the subject over the class.
QWidget* assignmentCard(const QJsonObject& assignment)
{
    const QString subject = assignment.value(QStringLiteral("subject_name")).toString(QStringLiteral("-"));
    const QString className = assignment.value(QStringLiteral("class_name")).toString(QStringLiteral("-"));
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("assignmentCard"));
    card->setProperty("subject", subject);
    card->setProperty("className", className);
    card->setMarginVertical(0);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(dashboardIconTile(toolkit::Icon("book"), 20, 36, 8, AppTheme::primary(),
                                     material::withAlpha(AppTheme::primary(), 0x1F)),
                   0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new ElidedLabel(subject, 1);
    title->setObjectName(QStringLiteral("assignmentSubject"));
    toolkit::setTextStyle(title, toolkit::TextStyle::TitleSmall);
    texts->addWidget(title);
    auto* detail = new ElidedLabel(className, 1);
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
    static const QuickActionEntry actions[] = {
        {"Nilai / Rapor", toolkit::Icon("grade"), 0x3F51B5, &AppRoutes::guruMapelGrades},
        {"Presensi", toolkit::Icon("fact_check"), 0x009688, &AppRoutes::guruMapelAttendance},
        {"Jadwal", toolkit::Icon("schedule"), 0xFF9800, &AppRoutes::guruMapelSchedule},
        {"Jurnal Siswa", toolkit::Icon("note"), 0x9C27B0, &AppRoutes::guruMapelJournal},
    };
    return dashboardPadded(quickActionTiles(context, actions, 8));
}

} // namespace

GuruMapelDashboard::GuruMapelDashboard(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<GuruMapelService>())
    , m_admin(std::make_unique<AdminService>())
{
    setObjectName(QStringLiteral("guruMapelDashboard"));
    m_frame =
        setUpScreenFrame(this, QStringLiteral("Dashboard Guru Mapel"), [this] { toolkit::fireAndForget(_load()); });
    m_scroll = new RefreshableScrollArea([this] { toolkit::fireAndForget(_load()); });
    m_scroll->setObjectName(QStringLiteral("dashboardList"));
    m_frame.states->addWidget(m_scroll);
    setScrollTarget(m_scroll);

    // The greeting names whoever is signed in now.
    toolkit::watch<AuthProvider>(this, [this] {
        if (!m_loading)
            redraw();
    });
    redraw();
}

GuruMapelDashboard::~GuruMapelDashboard() = default;

int GuruMapelDashboard::_unique(const QList<QJsonObject>& assignments, const QString& key)
{
    QSet<QString> values;
    for (const QJsonObject& assignment : assignments) {
        const QString value = assignment.value(key).toString();
        if (!value.isEmpty())
            values.insert(value);
    }
    return int(values.size());
}

QCoro::Task<> GuruMapelDashboard::_load()
{
    QPointer<GuruMapelDashboard> self(this);
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    if (!user)
        co_return;
    // The services are copied into this frame: the screen may close while a read is out.
    GuruMapelService service = *m_service;
    AdminService admin = *m_admin;
    try {
        QList<QJsonObject> assignments = co_await service.getMyAssignments(user->id);
        if (!self)
            co_return;
        const int links = co_await admin.getLinksCount();
        if (!self)
            co_return;
        m_assignments = std::move(assignments);
        m_linkCount = links;
        m_loading = false;
        redraw();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        m_loading = false;
        redraw();
        SnackBarHelper::error(this, QStringLiteral("Gagal: ") + QString::fromUtf8(e.what()));
    }
}

void GuruMapelDashboard::redraw()
{
    m_frame.refreshAction->setEnabled(!m_loading);
    if (m_loading) {
        m_frame.states->setCurrentWidget(m_frame.loadingView);
        return;
    }
    const int position = m_scroll->verticalScrollBar()->value();
    m_scroll->setWidget(buildPage());
    m_scroll->verticalScrollBar()->setValue(position);
    m_frame.states->setCurrentWidget(m_scroll);
}

QWidget* GuruMapelDashboard::buildPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("dashboardContent"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 12, 0, 24);
    column->setSpacing(8);

    const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user();
    const QString name = user ? user->fullName : QString();
    auto* header =
        new DashboardHeader(QStringLiteral("Assalamu\u2019alaikum,"), name, std::nullopt, QStringLiteral("Guru Mapel"));
    header->setObjectName(QStringLiteral("dashboardHeader"));
    header->setProperty("name", name);
    column->addWidget(header);

    column->addWidget(dashboardSectionTitle(QStringLiteral("Ringkasan")));
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("statGrid"));
    auto* cells = new QGridLayout(grid);
    cells->setContentsMargins(16, 0, 16, 0);
    cells->setSpacing(8);
    const struct {
        const char* title;
        int value;
        toolkit::Icon icon;
        QRgb color;
    } stats[] = {
        {"Mata Pelajaran", _unique(m_assignments, QStringLiteral("subject_id")), toolkit::Icon("book"), 0x2196F3},
        {"Kelas Diampu", _unique(m_assignments, QStringLiteral("class_id")), toolkit::Icon("class"), 0x4CAF50},
        {"Link", m_linkCount, toolkit::Icon("link"), 0x607D8B},
    };
    int index = 0;
    for (const auto& stat : stats) {
        auto* card = new StatCard(QString::fromUtf8(stat.title), QString::number(stat.value), stat.icon,
                                  material::rgb(stat.color));
        card->setObjectName(QStringLiteral("statCard"));
        card->setMarginHorizontal(0);
        card->setMarginVertical(0);
        card->setProperty("title", QString::fromUtf8(stat.title));
        card->setProperty("value", QString::number(stat.value));
        cells->addWidget(card, index / 2, index % 2);
        ++index;
    }
    cells->setColumnStretch(0, 1);
    cells->setColumnStretch(1, 1);
    column->addWidget(grid);

    column->addWidget(dashboardSectionTitle(QStringLiteral("Tugas Mengajar")));
    if (m_assignments.isEmpty()) {
        auto* empty = new DashboardEmptyState(toolkit::Icon("book"), QStringLiteral("Anda belum ditugaskan mengajar."));
        empty->setObjectName(QStringLiteral("assignmentsEmpty"));
        column->addWidget(empty);
    } else {
        for (const QJsonObject& assignment : m_assignments)
            column->addWidget(assignmentCard(assignment));
    }

    column->addSpacing(8);
    column->addWidget(quickActions(this));
    column->addStretch(1);
    return page;
}
