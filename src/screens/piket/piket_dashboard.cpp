/*
 * Draws the duty teacher's home from members that the frame's loads fill. The constructor hands
 * ScreenFrame two callbacks: reads(), which settles m_onRoster and then returns the day's reads
 * with the setters that store their results, and render(), which draws from those members. So the
 * roster check has to end before a read of figures begins. The free coroutines boil attendance
 * rows and per-class maps down to pairs of present and absent, and two tables give the cards and
 * tiles, whose keys and order the class relies on.
 */
#include "screens/piket/piket_dashboard.h"

#include "config/routes.h"
#include "helpers/failure_text.h"
#include "providers/auth_provider.h"
#include "screens/shared/widgets/no_piket_schedule_panel.h"
#include "services/piket_service.h"
#include "services/realtime_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/icon_view.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The second field is the key of the figure in m_counts; it has to match the keys that the setters
// in reads() insert, since countCardGrid() gets just this table and that map.
const CountCardEntry kPiketCounts[] = {
    {"Guru Hadir", "guruHadir", toolkit::Icon("how_to_reg"), material::kGreen500},
    {"Guru Tdk Hadir", "guruTidakHadir", toolkit::Icon("person_off"), material::kRed500},
    {"Siswa Hadir", "siswaHadir", toolkit::Icon("groups"), material::kIndigo500},
    {"Siswa Tdk Hadir", "siswaTidakHadir", toolkit::Icon("group_remove"), material::kOrange500},
};

// "Absensi Guru" first: it shows only on a day with a roster or lessons.
const QuickActionEntry kPiketActions[] = {
    {"Absensi Guru", toolkit::Icon("badge"), material::kGreen500, &AppRoutes::piketTeacherAttendance},
    {"Monitoring Siswa", toolkit::Icon("fact_check"), material::kIndigo500, &AppRoutes::piketStudentAttendance},
    {"Guru Tidak Hadir", toolkit::Icon("person_off"), material::kRed500, &AppRoutes::piketTeacherAbsent},
};

// Teachers present ("hadir") and not present (any other status) today.
QCoro::Task<std::pair<int, int>> teacherCounts(PiketService service, QDateTime now)
{
    int present = 0;
    int absent = 0;
    // The conditional picks which counter is raised: rows "hadir", "izin", "hadir" give {2, 1}. A
    // teacher without a row is in neither figure.
    for (const TeacherAttendanceModel& row : co_await service.getTeacherAttendance(now))
        ++(row.status == QLatin1String("hadir") ? present : absent);
    co_return std::pair{present, absent};
}

// Students present ("hadir", "hadir_mulai") and not present ("absen", "sakit", "izin") today over
// every class; the classes' counts are read side by side.
QCoro::Task<std::pair<int, int>> studentCounts(PiketService service, QDateTime now)
{
    std::vector<QCoro::Task<QMap<QString, int>>> reads;
    // A QCoro task starts when it is called, so this loop puts the classes' reads in flight
    // together; awaiting each one here would run them one after the other.
    for (const ClassModel& c : co_await service.getClasses())
        reads.push_back(service.getStudentAttendanceSummary(c.id, now));
    int present = 0;
    int absent = 0;
    for (const QMap<QString, int>& counts : co_await toolkit::whenAll(std::move(reads))) {
        // value() gives 0 for a status the class has no entry for, so a map of "hadir" 28 and
        // "sakit" 2 adds 28 and 2.
        present += counts.value(QStringLiteral("hadir"));
        absent += counts.value(QStringLiteral("absen")) + counts.value(QStringLiteral("sakit"))
                  + counts.value(QStringLiteral("izin"));
    }
    co_return std::pair{present, absent};
}

} // namespace

PiketDashboard::PiketDashboard(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<PiketService>(supabase::SupabaseClient::instance()))
{
    setObjectName(QStringLiteral("piketDashboard"));
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Dashboard Piket")});
    // A change of the signed-in user redraws without reading again, as the greeting takes the name
    // from the provider. It is left out while a load runs.
    toolkit::watch<AuthProvider>(this, [this] {
        if (!m_frame->isLoading())
            render();
    });
    RealtimeService::current().addListener(this, [this] { m_frame->reload(); });
    m_frame->setReads({.readsAfterCheck = [this] { return reads(); },
                       .draw = [this] { render(); },
                       .noticePrefix = QStringLiteral("Gagal: ")});
}

PiketDashboard::~PiketDashboard() = default;

bool PiketDashboard::isLoading() const { return m_frame->isLoading(); }

const QStringList& PiketDashboard::loadErrors() const { return m_frame->failures(); }

// ---- Loading ------------------------------------------------------------------------------------

QCoro::Task<std::optional<std::vector<DashboardRead>>> PiketDashboard::reads()
{
    // Turns null when the screen is destroyed during the roster check; after that await it is
    // tested before a member is touched.
    QPointer<PiketDashboard> self(this);
    std::vector<DashboardRead> reads;
    // A copy, not a reference: the id is still needed while the roster check is suspended, and the
    // provider's user may change meanwhile.
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    if (!user) {
        m_onRoster = false;
        co_return reads;
    }
    // The service works on in this frame should the screen close meanwhile.
    PiketService service = *m_service;
    // One instant serves the roster check, both attendance reads and the officers' weekday, so a
    // load begun at 23:59:59 doesn't mix two days among them.
    const QDateTime now = platform::Services::clock().now();
    bool onRoster = false;
    try {
        onRoster = co_await service.isUserScheduledForPiket(user->id, now);
    } catch (const std::exception& e) {
        // A failed check is treated like a day off the roster: the flag is cleared, the reason
        // goes out as a notice, and the empty list returned below starts no read of figures. With
        // the screen gone there is nobody to tell.
        if (self) {
            m_onRoster = false;
            SnackBarHelper::error(this, QStringLiteral("Gagal: ") + failureText(e));
        }
        co_return reads;
    }
    if (!self)
        co_return reads;
    m_onRoster = onRoster;
    // Off the roster, figures of an earlier load stay in their members, but render() chooses the
    // panel and doesn't show them.
    if (!onRoster)
        co_return reads;
    // All four are in flight together; what arrived replaces its old value, what failed keeps it.
    reads.push_back(dashboardRead(QStringLiteral("Jadwal hari ini"), service.hasSchedulesToday(),
                                  [this](bool lessons) { m_lessonsToday = lessons; }));
    reads.push_back(dashboardRead(QStringLiteral("Kehadiran guru"), teacherCounts(service, now),
                                  [this](std::pair<int, int> figures) {
                                      // Both figures come from one read, so the two keys change
                                      // together or, when it fails, not at all.
                                      m_counts.insert(QStringLiteral("guruHadir"), figures.first);
                                      m_counts.insert(QStringLiteral("guruTidakHadir"), figures.second);
                                  }));
    reads.push_back(dashboardRead(QStringLiteral("Kehadiran siswa"), studentCounts(service, now),
                                  [this](std::pair<int, int> figures) {
                                      m_counts.insert(QStringLiteral("siswaHadir"), figures.first);
                                      m_counts.insert(QStringLiteral("siswaTidakHadir"), figures.second);
                                  }));
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday.
    reads.push_back(dashboardRead(QStringLiteral("Petugas piket"), service.getPiketSchedule(now.date().dayOfWeek()),
                                  [this](QList<PiketScheduleModel> officers) { m_officers = std::move(officers); }));
    co_return reads;
}

// ---- Drawing ------------------------------------------------------------------------------------

void PiketDashboard::render()
{
    m_frame->render([this] { return m_onRoster ? buildPage() : buildNotOnRoster(); });
}

QWidget* PiketDashboard::buildPage()
{
    QWidget* page = nullptr;
    QVBoxLayout* column = m_frame->pageColumn(page);

    const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user();
    column->addWidget(greetingHeader(user ? user->fullName : QString(), QStringLiteral("Piket")));

    column->addWidget(dashboardSectionTitle(QStringLiteral("Petugas Piket Hari Ini")));
    column->addWidget(dashboardPadded(buildOfficers()));

    column->addWidget(dashboardSectionTitle(QStringLiteral("Kehadiran Hari Ini")));
    column->addWidget(countCardGrid(kPiketCounts, m_counts));

    column->addWidget(dashboardSectionTitle(QStringLiteral("Menu Cepat")));
    // m_lessonsToday starts true and changes only when its read arrives, so all three tiles show
    // until a read says there are no lessons. Then subspan(1) drops the first entry by its
    // position and two are left.
    const std::span<const QuickActionEntry> actions(kPiketActions);
    column->addWidget(dashboardPadded(quickActionTiles(this, m_lessonsToday ? actions : actions.subspan(1), 8)));
    column->addStretch(1);
    return page;
}

QWidget* PiketDashboard::buildOfficers()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("officers"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (m_officers.isEmpty()) {
        column->addWidget(styledLabel(QStringLiteral("Belum ada petugas piket yang ditugaskan hari ini."),
                                      toolkit::TextStyle::BodyMedium, QStringLiteral("noOfficers")));
        return box;
    }
    column->addWidget(styledLabel(QStringLiteral("Ditugaskan (%1)").arg(m_officers.size()),
                                  toolkit::TextStyle::LabelLarge, QStringLiteral("officerCount")));
    auto* chips = new QWidget;
    auto* flow = new toolkit::FlowLayout(chips, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const PiketScheduleModel& officer : m_officers) {
        auto* chip = new TintedBox(material::withAlpha(material::kGreen500, 26), 16);
        chip->setObjectName(QStringLiteral("officerChip"));
        chip->setBorder(material::withAlpha(material::kGreen500, 89), 1);
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(10, 6, 12, 6);
        row->setSpacing(6);
        row->addWidget(new IconView(toolkit::Icon("badge"), 16, material::kGreen700));
        // An officer without a name still gets a chip, so the chips match the number in the count
        // above.
        const QString name = officer.fullName.value_or(QStringLiteral("-"));
        row->addWidget(styledLabel(name, toolkit::TextStyle::LabelMedium, QStringLiteral("officerName")));
        chip->setProperty("name", name);
        flow->addWidget(chip);
    }
    column->addWidget(chips);
    return box;
}

QWidget* PiketDashboard::buildNotOnRoster()
{
    QWidget* panel = noPiketSchedulePanel();
    panel->setObjectName(QStringLiteral("notOnRoster"));
    return panel;
}
