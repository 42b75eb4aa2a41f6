/*
 * Draws the curriculum dashboard from a map of counts held by key. A load calls reads(), which
 * starts five service reads and pairs each with a step that stores its number in m_counts;
 * render() and buildPage() then draw the page anew from that map and the signed-in user. One key
 * ties together a card in kCounts, its value in m_counts and the title its failure goes by, so it
 * has to be spelled alike in kCounts and in reads().
 */
#include "screens/kurikulum/kurikulum_dashboard.h"

#include "config/routes.h"
#include "providers/auth_provider.h"
#include "services/admin_service.h"
#include "services/kurikulum_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"

#include <QPointer>
#include <QVBoxLayout>
#include <iterator>
#include <memory>
#include <optional>

namespace {

// In the order the load reads them; the subjects' count in the theme's primary colour.
const CountCardEntry kCounts[] = {
    {"Mata Pelajaran", "subjects", toolkit::Icon("menu_book"), QColor()},
    {"Jadwal", "schedules", toolkit::Icon("schedule"), material::kOrange500},
    {"Tenaga Pendidik", "teachers", toolkit::Icon("people"), material::kTeal500},
    {"Absensi Guru Hari Ini", "attendance", toolkit::Icon("how_to_reg"), material::kGreen500},
    {"Link", "links", toolkit::Icon("link"), material::kBlueGrey500},
};

const QuickActionEntry kActions[] = {
    {"Mata Pelajaran", toolkit::Icon("menu_book"), material::kIndigo500, &AppRoutes::kurikulumSubjects},
    {"Jadwal", toolkit::Icon("schedule"), material::kOrange500, &AppRoutes::kurikulumSchedule},
    {"Absensi Guru", toolkit::Icon("how_to_reg"), material::kGreen500, &AppRoutes::kurikulumTeacherAttendance},
    {"Jam Pelajaran", toolkit::Icon("access_time"), material::kTeal500, &AppRoutes::kurikulumPeriodSettings},
};

// A failed count is named by its card's title.
QString kurikulumCountTitle(const char* key)
{
    // A key without a card falls through to the key itself, so a failed read still has a name to
    // be shown under.
    for (const CountCardEntry& count : kCounts)
        if (qstrcmp(count.key, key) == 0)
            return QString::fromUtf8(count.title);
    return QString::fromLatin1(key);
}

// The number of rows a read gives.
template <typename Row> QCoro::Task<int> kurikulumRowCount(QCoro::Task<QList<Row>> rows)
{
    // The rows are fetched whole and only their number is kept; an empty list gives 0, which is
    // stored like any other count.
    co_return int((co_await rows).size());
}

} // namespace

KurikulumDashboard::KurikulumDashboard(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<KurikulumService>(supabase::SupabaseClient::instance()))
    , m_admin(std::make_unique<AdminService>(supabase::SupabaseClient::instance()))
{
    setObjectName(QStringLiteral("kurikulumDashboard"));
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Dashboard Kurikulum")});
    // The greeting follows the signed-in user.
    toolkit::watch<AuthProvider>(this, [this] {
        // The callback uses m_frame, so the frame is made before the watch is set. While a load is
        // running a change of user draws nothing here.
        if (!m_frame->isLoading())
            render();
    });
    m_frame->setReads(
        {.reads = [this] { return reads(); }, .draw = [this] { render(); }, .noticePrefix = QStringLiteral("Gagal: ")});
}

// The header only forward-declares the services and the frame; unique_ptr needs their full types
// to delete them, so the destructor is defined where they are included.
KurikulumDashboard::~KurikulumDashboard() = default;

bool KurikulumDashboard::isLoading() const { return m_frame->isLoading(); }

const QStringList& KurikulumDashboard::loadErrors() const { return m_frame->failures(); }

std::optional<std::vector<DashboardRead>> KurikulumDashboard::reads()
{
    std::vector<DashboardRead> reads;
    if (!toolkit::read<AuthProvider>().user())
        return reads; // nobody is signed in: nothing to read
    // Every count that arrived replaces its old value; a failed one keeps it.
    auto count = [this](const char* key, QCoro::Task<int> read) {
        return dashboardRead(kurikulumCountTitle(key), std::move(read),
                             [this, key](int value) { m_counts.insert(QString::fromLatin1(key), value); });
    };
    // QCoro tasks start when they are called, so each read is under way as soon as it is in the
    // list and none waits for the one before it.
    reads.push_back(count("subjects", kurikulumRowCount(m_service->getSubjects())));
    reads.push_back(count("schedules", kurikulumRowCount(m_service->getSchedules())));
    reads.push_back(count("teachers", kurikulumRowCount(m_service->getTeachers())));
    // The day is taken from the clock at each load, so a refresh after midnight asks for the new
    // day's rows.
    reads.push_back(
        count("attendance", kurikulumRowCount(m_service->getTeacherAttendance(platform::Services::clock().now()))));
    reads.push_back(count("links", m_admin->getLinksCount()));
    return reads;
}

void KurikulumDashboard::render()
{
    m_frame->render([this] { return buildPage(); });
}

QWidget* KurikulumDashboard::buildPage()
{
    // pageColumn() fills in this pointer by reference; the column it gives back belongs to that
    // page.
    QWidget* page = nullptr;
    QVBoxLayout* column = m_frame->pageColumn(page);

    const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user();
    column->addWidget(greetingHeader(user ? user->fullName : QString(), QStringLiteral("Kurikulum")));

    column->addWidget(dashboardSectionTitle(QStringLiteral("Ringkasan")));
    column->addWidget(countCardGrid(kCounts, m_counts));

    // The quick actions follow the counts directly, under no heading of their own.
    column->addWidget(dashboardPadded(quickActionTiles(this, kActions, 8)));
    column->addStretch(1);
    return page;
}
