/*
 * Turns a role into a fixed, ordered list of tiles and fills them with backend counts. A load goes
 * from _load() through readCounts() into m_counts, and buildLoaded() later reads those figures
 * through each tile's member pointer. The load state itself (number, error, rendering) is kept by
 * SummaryBlock, so _load() brackets its work with beginLoad() and endLoad(). Resizing only changes
 * the column count and redraws from the figures already held, without asking the backend again.
 */
#include "widgets/reporting_infographic.h"

#include "config/routes.h"
#include "helpers/failure_text.h"
#include "services/reporting_service.h"
#include "widgets/dashboard_widgets.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/tile_grid.h"

#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <exception>
#include <vector>

namespace {

// `count` names a field of Counts, not a figure, so these tiles can be constants shared by every
// instance; the figure is looked up when the cards are built. `route` is a pointer because the
// tiles are built during static initialisation, when a route string of another source file may not
// be constructed yet: taking its address then is fine, copying it would not be.
struct InfographicTile {
    const char* label;
    qint64 ReportingInfographic::Counts::*count;
    QColor color;
    toolkit::Icon icon;
    const QString* route;
};

const InfographicTile kTotalSantri{"Total Santri", &ReportingInfographic::Counts::students, material::kIndigo500,
                                   toolkit::Icon("groups"), &AppRoutes::reportingSiswaBermasalah};
const InfographicTile kPerizinan{"Perizinan Bln Ini", &ReportingInfographic::Counts::permissions, material::kTeal500,
                                 toolkit::Icon("fact_check"), &AppRoutes::kepalaMadrasahPermission};
const InfographicTile kBermasalah{"Siswa Bermasalah Bln Ini", &ReportingInfographic::Counts::misconduct,
                                  material::kDeepOrange500, toolkit::Icon("warning_amber"),
                                  &AppRoutes::reportingSiswaBermasalah};
const InfographicTile kIbadah{"Ibadah Hari Ini", &ReportingInfographic::Counts::prayer, material::kGreen500,
                              toolkit::Icon("volunteer_activism"), &AppRoutes::reportingPrayer};
const InfographicTile kNgaji{"Ngaji Hari Ini", &ReportingInfographic::Counts::readings, material::kBlue500,
                             toolkit::Icon("auto_stories"), &AppRoutes::quranRoom};
const InfographicTile kTahfidz{"Tahfidz (penanda)", &ReportingInfographic::Counts::tahfidz, material::kPurple500,
                               toolkit::Icon("workspace_premium"), &AppRoutes::quranRoom};
const InfographicTile kAbsen{"Ketidakhadiran Bln Ini", &ReportingInfographic::Counts::absences, material::kRed500,
                             toolkit::Icon("person_off"), &AppRoutes::kurikulumStudentAttendanceReport};

// The tiles of a role, in order; any role the table does not name gets the foundation's.
QList<const InfographicTile*> infographicTilesOf(const QString& role)
{
    // Role names are compared exactly, case included, so a differently spelled role falls through
    // to the last list.
    if (role == QStringLiteral("kepala_asrama"))
        return {&kNgaji, &kTahfidz, &kIbadah, &kPerizinan, &kBermasalah};
    if (role == QStringLiteral("kesiswaan"))
        return {&kBermasalah, &kPerizinan, &kAbsen, &kIbadah, &kNgaji, &kTahfidz};
    return {&kTotalSantri, &kPerizinan, &kBermasalah, &kIbadah, &kNgaji, &kTahfidz};
}

} // namespace

ReportingInfographic::ReportingInfographic(const QString& role, QWidget* parent)
    : SummaryBlock(QStringLiteral("reportingInfographic"), QStringLiteral("Gagal memuat ringkasan"), parent)
    , m_role(role)
{
    toolkit::fireAndForget(_load());
}

void ReportingInfographic::reload() { toolkit::fireAndForget(_load()); }

ReportingInfographic::~ReportingInfographic() = default;

QStringList ReportingInfographic::tileLabels(const QString& role)
{
    QStringList labels;
    for (const InfographicTile* tile : infographicTilesOf(role))
        labels << QString::fromUtf8(tile->label);
    return labels;
}

// All seven counts are read whatever the role shows. `service` is taken by value so that it lives
// in the coroutine's frame while the reads are pending.
QCoro::Task<ReportingInfographic::Counts> ReportingInfographic::readCounts(ReportingService service, QDate today)
{
    std::vector<QCoro::Task<qint64>> reads;
    reads.push_back(service.countStudents());
    reads.push_back(service.countPermissionsMonthly(today.year(), today.month()));
    reads.push_back(service.countStudentRecordsMonthly(QStringLiteral("pelanggaran"), today.year(), today.month()));
    reads.push_back(service.countQuranReadingsOn(today));
    reads.push_back(service.countTahfidz());
    reads.push_back(service.countPrayerAttendanceOn(today));
    reads.push_back(service.countStudentAbsentMonthly(today.year(), today.month()));
    const std::vector<qint64> n = co_await toolkit::whenAll(std::move(reads));
    // Counts is filled by position, so three orders must agree: the pushes above, these indices
    // and the fields' declaration. Prayer comes after tahfidz in all three, at n[5]; moving one
    // alone would put a figure under the wrong label without a compile error.
    co_return Counts{n[0], n[1], n[2], n[3], n[4], n[5], n[6]};
}

QCoro::Task<> ReportingInfographic::_load()
{
    QPointer<ReportingInfographic> self(this);
    const int number = beginLoad();
    const QDate today = platform::Services::clock().currentDate();
    try {
        Counts counts = co_await readCounts(ReportingService(supabase::SupabaseClient::instance()), today);
        // `self` is tested first because isCurrent() is a member call and the widget may have been
        // deleted during the wait.
        if (!self || !isCurrent(number))
            co_return;
        // The figures are stored before the load is ended, so a buildLoaded() that follows finds
        // the new ones.
        m_counts = counts;
        endLoad(std::nullopt);
    } catch (const std::exception& e) {
        // A failure of an overtaken load is dropped too, or it would replace the newer load's
        // state.
        if (self && isCurrent(number))
            endLoad(failureText(e));
    }
}

void ReportingInfographic::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The window's width decides, not the block's own: 600 gives 2 columns, 601 gives 3.
    const int columns = window()->width() > 600 ? 3 : 2;
    if (columns == m_columns)
        return;
    m_columns = columns;
    // While loading or after an error there are no tiles to redraw; the stored column count is
    // used by the next buildLoaded().
    if (!isLoading() && !error())
        render();
}

QWidget* ReportingInfographic::buildLoaded()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("infographicTiles"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 0, 16, 0);
    auto* grid = new toolkit::TileGrid(
        nullptr, {.columns = m_columns, .maxTileWidth = toolkit::kStatTileMaxWidth, .spacing = 12});
    QPointer<QWidget> guard(this);
    for (const InfographicTile* tile : infographicTilesOf(m_role)) {
        const QString route = *tile->route;
        const QString value = QString::number(m_counts.*(tile->count));
        auto* card =
            new DashboardStatCard(tile->icon, value, QString::fromUtf8(tile->label), tile->color, [guard, route] {
                // The guard covers a tap that arrives once the block is gone: the navigator is
                // then null and nothing opens.
                if (toolkit::Navigator* navigator = guard ? toolkit::Navigator::of(guard) : nullptr)
                    navigator->pushNamed(route);
            });
        card->setObjectName(QStringLiteral("infographicTile"));
        card->setProperty("label", QString::fromUtf8(tile->label));
        card->setProperty("value", value);
        card->setProperty("route", route);
        followRouteTable(card, route);
        grid->addWidget(card);
    }
    column->addLayout(grid);
    return content;
}
