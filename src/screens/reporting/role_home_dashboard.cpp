/*
 * Builds the common frame of several home screens: a titled bar and one vertical list headed by a
 * greeting. The constructor puts the greeting in first, and a subclass then appends its sections
 * from top to bottom with addSectionTitle() and addTiles(), closing with finish(). When the
 * signed-in user's data changes, the greeting alone is rebuilt and swapped, so the sections keep
 * their widgets and whatever they have loaded.
 */
#include "screens/reporting/role_home_dashboard.h"

#include "config/roles.h"
#include "config/routes.h"
#include "config/theme.h"
#include "providers/auth_provider.h"
#include "widgets/reporting_infographic.h"
#include "widgets/screen_frame.h"

#include "toolkit/providers.h"
#include "toolkit/widgets/icons.h"

#include <QVBoxLayout>

RoleHomeDashboard::RoleHomeDashboard(const QString& objectName, const QString& title, QWidget* parent)
    : toolkit::Scaffold(parent)
{
    setObjectName(objectName);
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = title, .refreshName = QString()});
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("dashboardContent"));
    m_sections = new QVBoxLayout(page);
    m_sections->setContentsMargins(0, 6, 0, 0);
    m_sections->setSpacing(0);
    m_header = buildHeader();
    m_sections->addWidget(m_header);
    m_frame->showPage(page);
    toolkit::watch<AuthProvider>(this, [this] {
        QWidget* header = buildHeader();
        // The new header takes the old one's slot first, so the greeting stays above the sections;
        // m_header must then point at the new widget for the next swap.
        m_sections->replaceWidget(m_header, header);
        delete m_header;
        m_header = header;
    });
}

RoleHomeDashboard::~RoleHomeDashboard() = default;

QWidget* RoleHomeDashboard::buildHeader() const
{
    const AuthProvider& auth = toolkit::read<AuthProvider>();
    const QString name = auth.user() ? auth.user()->fullName : QString();
    const QString badge = Roles::label(auth.effectiveRole());
    return greetingHeader(name, badge);
}

void RoleHomeDashboard::addSectionTitle(const QString& title, int spaceAbove)
{
    m_sections->addSpacing(spaceAbove);
    m_sections->addWidget(dashboardSectionTitle(title));
}

void RoleHomeDashboard::addTiles(std::span<const QuickActionEntry> tiles)
{
    m_sections->addWidget(dashboardPadded(quickActionTiles(this, tiles, 12)));
}

void RoleHomeDashboard::finish(int spaceBelow)
{
    m_sections->addSpacing(spaceBelow);
    // The stretch takes up the spare height, so the sections stay packed at the top; anything
    // added later would land below it.
    m_sections->addStretch(1);
}

void RoleHomeDashboard::addWatchingSections(const QString& role, std::span<const QuickActionEntry> tiles)
{
    addSectionTitle(QStringLiteral("Ringkasan"), 16);
    m_sections->addSpacing(4);
    m_sections->addWidget(new ReportingInfographic(role));
    addSectionTitle(QStringLiteral("Rekap & Monitoring"), 8);
    addTiles(tiles);
    finish(32);
}

std::span<const QuickActionEntry> RoleHomeDashboard::recapTiles()
{
    // Static, because the returned span only points at the array and must stay valid after the
    // call.
    static const QuickActionEntry tiles[] = {
        {"Ngaji & Tahfidz", toolkit::Icon("workspace_premium"), AppTheme::primary(), &AppRoutes::quranRoom},
        {"Perizinan", toolkit::Icon("fact_check"), AppTheme::primary(), &AppRoutes::kepalaMadrasahPermission},
        {"Siswa Bermasalah", toolkit::Icon("warning_amber"), AppTheme::primary(), &AppRoutes::reportingSiswaBermasalah},
        {"Absen Ibadah", toolkit::Icon("volunteer_activism"), AppTheme::primary(), &AppRoutes::reportingPrayer},
    };
    return tiles;
}
