/*
 * Shows today's students who are not fully present as a summary card with count chips and one card
 * per status group. Control runs from the load cycle into _load(), which awaits readAbsentToday(),
 * replaces m_rows as a whole and calls render(); render() then has buildPage() make a new widget
 * tree out of m_rows. These steps share m_rows, and a read that yields nothing leaves it as it
 * was. The constructor has to create the frame first, since m_states and m_loads are pointers
 * obtained from it, and it ends by hooking realtime changes to a reload.
 */
#include "screens/shared/attendance_monitoring_screen.h"

#include "helpers/failure_text.h"
#include "models/attendance_status.h"
#include "providers/auth_provider.h"
#include "services/kurikulum_service.h"
#include "services/realtime_service.h"
#include "services/wali_kelas_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/frame_states.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"

#include <QHBoxLayout>
#include <QHash>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace {

// The summary's count chips: the count in its colour on a light tint of it.
const BadgeLook kSummaryChip{
    .groundAlpha = 31, .radius = 10, .padX = 10, .padY = 3, .style = toolkit::TextStyle::LabelMedium};

// The chips and the cards both walk the table of these entries, so a new status needs an entry
// there to get a chip and a card; a row without one still counts in the total.
struct StatusGroup {
    // Compared with a record's status as Latin-1 text, so it has to match character for character,
    // case included.
    const char* status;
    // Read as UTF-8, unlike the key, so a heading may hold letters outside ASCII.
    const char* label;
    QColor color;
    toolkit::Icon icon;
};

// In the order the cards are shown.
const StatusGroup kStatusGroups[] = {
    {"absen", "Alpha / Tidak Hadir", material::kRed500, toolkit::Icon("cancel")},
    {"izin", "Izin", material::kBlue500, toolkit::Icon("info")},
    {"sakit", "Sakit", material::kOrange500, toolkit::Icon("local_hospital")},
    {"cuti", "Cuti", material::kPurple500, toolkit::Icon("event_busy")},
    {"hadir_tidak_lengkap", "Hadir Tidak Lengkap", material::kAmber500, toolkit::Icon("timelapse")},
    {"pulang_izin", "Pulang Izin", attendanceStatus(QStringLiteral("pulang_izin"))->color, toolkit::Icon("logout")},
    {"pulang_sakit", "Pulang Sakit", attendanceStatus(QStringLiteral("pulang_sakit"))->color,
     toolkit::Icon("local_hospital")},
    {"skor", "Skorsing", attendanceStatus(QStringLiteral("skor"))->color, toolkit::Icon("gavel")},
};

} // namespace

AttendanceMonitoringScreen::AttendanceMonitoringScreen(std::optional<QString> classId, const QString& title,
                                                       QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_classId(std::move(classId))
{
    Q_UNUSED(title); // both routes give the same title, which the bar shows
    setObjectName(QStringLiteral("attendanceMonitoringScreen"));
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Monitoring Kehadiran")});
    // The first callback fetches, the second redraws what is already in m_rows; setPage() has to
    // come before loads(), which hands out the cycle that isLoading() and _onRealtimeChanged() use
    // without a null check.
    m_states = m_frame->setPage(
        {.noticePrefix = QStringLiteral("Gagal: "), .reloadKeepsPage = true}, [this] { return _load(); },
        [this] { render(); });
    m_loads = m_frame->loads();
    RealtimeService::current().addListener(this, [this] { _onRealtimeChanged(); });
}

// Defined here because the header only forward-declares ScreenFrame, and the unique_ptr needs the
// complete type to delete it.
AttendanceMonitoringScreen::~AttendanceMonitoringScreen() = default;

bool AttendanceMonitoringScreen::isLoading() const { return m_loads->isPending(); }

int AttendanceMonitoringScreen::loadsBegun() const { return m_loads->loadsBegun(); }

void AttendanceMonitoringScreen::_onRealtimeChanged() { m_loads->reload(); }

namespace {

// Today's students not fully present: of the given class, of the class a homeroom teacher leads
// (none: nobody), or of every class.
QCoro::Task<QList<QJsonObject>> readAbsentRows(std::optional<QString> classId, std::optional<UserModel> user,
                                               QString role)
{
    // Both services are locals of the coroutine, so they stay alive across each co_await below,
    // whatever happens to the screen meanwhile.
    WaliKelasService homeroom(supabase::SupabaseClient::instance());
    KurikulumService coordinator(supabase::SupabaseClient::instance());
    // A given class wins over the role: the role and the user are looked at when no class was
    // passed.
    if (classId)
        co_return co_await homeroom.getAbsentStudentsWithSubject(*classId);
    if (role == QStringLiteral("wali_kelas") && user) {
        const std::optional<ClassModel> own = co_await homeroom.getMyClass(user->id);
        // The empty list is a normal result and not a failure, so the page then goes the way of an
        // empty day.
        if (!own)
            co_return QList<QJsonObject>();
        co_return co_await homeroom.getAbsentStudentsWithSubject(own->id);
    }
    co_return co_await coordinator.getAllAbsentStudentsWithSubject();
}

// The same rows read into records: a row of another shape fails the load.
QCoro::Task<QList<AbsentStudentModel>> readAbsentToday(std::optional<QString> classId, std::optional<UserModel> user,
                                                       QString role)
{
    // The arguments were taken by value, so they live in this coroutine's frame while it waits,
    // and moving them on from there costs no second copy.
    const QList<QJsonObject> rows = co_await readAbsentRows(std::move(classId), std::move(user), std::move(role));
    QList<AbsentStudentModel> absent;
    for (const QJsonObject& row : rows)
        absent << AbsentStudentModel::fromMap(row);
    co_return absent;
}

} // namespace

QCoro::Task<> AttendanceMonitoringScreen::_load()
{
    const AuthProvider& auth = toolkit::read<AuthProvider>();
    // The user and the role are read before the first suspension and handed over by value; a
    // change of login during the read does not alter the running request.
    auto rows = co_await m_loads->read(readAbsentToday(m_classId, auth.user(), auth.effectiveRole()));
    // No value means there is nothing to take over, so the rows drawn before stay in place and no
    // redraw happens here.
    if (!rows)
        co_return;
    m_rows = std::move(*rows);
    render();
}

void AttendanceMonitoringScreen::render()
{
    // Nobody listed stands for nothing loaded: a failed load does not leave it standing.
    if (m_rows.isEmpty())
        m_states->showEmpty(buildPage());
    else
        m_states->showPage(buildPage());
}

// Reads m_rows and changes no member. The tree is built anew on each call and returned without a
// parent; render() passes it straight to the frame's states. The object names and dynamic
// properties carry the raw values (status, count, name) beside the worded labels, so renaming one
// breaks whoever looks a widget up by it.
QWidget* AttendanceMonitoringScreen::buildPage() const
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("monitoringContent"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 8, 0, 24);
    column->setSpacing(8);
    // With no rows the page is a single message and returns early, so the summary and the cards
    // below can count on at least one row.
    if (m_rows.isEmpty()) {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("allPresent"));
        auto* box = new QVBoxLayout(empty);
        box->setContentsMargins(16, 80, 16, 16);
        box->addWidget(new IconView(toolkit::Icon("check_circle"), 72, material::kGreen400), 0, Qt::AlignHCenter);
        auto* title = styledLabel(QStringLiteral("Semua siswa hadir"), toolkit::TextStyle::TitleMedium,
                                  QStringLiteral("allPresentTitle"));
        title->setAlignment(Qt::AlignCenter);
        box->addWidget(title);
        auto* text = styledLabel(QStringLiteral("Tidak ada siswa yang tidak hadir hari ini."),
                                 toolkit::TextStyle::BodySmall, QStringLiteral("allPresentText"));
        toolkit::setSecondaryText(text);
        text->setAlignment(Qt::AlignCenter);
        box->addWidget(text);
        column->addWidget(empty);
        column->addStretch(1);
        return page;
    }

    // The cards group by shownStatus(), while the chips further down compare the stored status; a
    // row for which the two differ is counted under one and listed under the other.
    QHash<QString, QList<AbsentStudentModel>> groups;
    for (const AbsentStudentModel& row : m_rows)
        groups[row.shownStatus()] << row;

    // The summary: every row, and the four counts by exact status.
    auto* summary = new toolkit::Card;
    summary->setObjectName(QStringLiteral("monitoringSummary"));
    summary->setProperty("total", int(m_rows.size()));
    auto* summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(28, 14, 28, 14);
    auto* head = new QHBoxLayout;
    head->addWidget(new IconView(toolkit::Icon("groups"), 22, material::kRed500));
    // Every row is counted, a partly present student as well: the total says "not fully present",
    // and a chip for each status on the list makes the chips add up to it.
    auto* total = styledLabel(QStringLiteral("Total Tidak Hadir Penuh: ") + QString::number(m_rows.size()),
                              toolkit::TextStyle::TitleSmall, QStringLiteral("totalText"));
    total->setStyleSheet(QStringLiteral("font-weight: bold;"));
    head->addWidget(total, 1);
    summaryColumn->addLayout(head);
    auto* chips = new QWidget;
    auto* flow = new toolkit::FlowLayout(chips, 6, 6);
    flow->setContentsMargins(0, 6, 0, 0);
    // Scans the whole list on each call, once per status; it returns int because QList sizes are
    // wider and the result goes into text and a comparison with zero.
    auto count = [this](const char* status) {
        return int(std::count_if(m_rows.begin(), m_rows.end(),
                                 [status](const AbsentStudentModel& r) { return r.status == QLatin1String(status); }));
    };
    flow->addWidget(badgeLabel(QStringLiteral("Absen: %1").arg(count("absen")), QStringLiteral("summaryChip"),
                               material::kRed500, kSummaryChip));
    flow->addWidget(badgeLabel(QStringLiteral("Izin: %1").arg(count("izin")), QStringLiteral("summaryChip"),
                               material::kBlue500, kSummaryChip));
    flow->addWidget(badgeLabel(QStringLiteral("Sakit: %1").arg(count("sakit")), QStringLiteral("summaryChip"),
                               material::kOrange500, kSummaryChip));
    // The three chips above appear even at zero; the remaining statuses get one when they occur.
    // Two rows "absen" and one "cuti" give "Absen: 2", "Izin: 0", "Sakit: 0" and "Cuti: 1", which
    // add up to the total of 3.
    for (const StatusGroup& group : kStatusGroups) {
        const QLatin1String status(group.status);
        // These three already have their chips; without the skip they would be drawn twice.
        if (status == QLatin1String("absen") || status == QLatin1String("izin") || status == QLatin1String("sakit"))
            continue;
        if (const int n = count(group.status); n > 0)
            flow->addWidget(badgeLabel(QString::fromUtf8(group.label) + QStringLiteral(": ") + QString::number(n),
                                       QStringLiteral("summaryChip"), group.color, kSummaryChip));
    }
    summaryColumn->addWidget(chips);
    column->addWidget(summary);

    for (const StatusGroup& group : kStatusGroups) {
        // value() returns an empty list for a status nobody has and does not insert a key; the
        // result is the loop's own list, so sorting it leaves the map alone.
        QList<AbsentStudentModel> rows = groups.value(QString::fromLatin1(group.status));
        if (rows.isEmpty())
            continue;
        // Sorts by lower-case name, so "budi" comes after "Ani" although capitals sort first in
        // plain order. A missing name counts as empty and goes to the top, and the stable sort
        // keeps equal names in the order they were read.
        std::stable_sort(rows.begin(), rows.end(), [](const AbsentStudentModel& a, const AbsentStudentModel& b) {
            return a.studentName.value_or(QString()).toLower() < b.studentName.value_or(QString()).toLower();
        });
        // A copy of the group's colour at 12 percent opacity for the ground of the icon tile; the
        // icon itself keeps the full colour.
        QColor tint = group.color;
        tint.setAlphaF(0.12);
        auto* card = new toolkit::Card;
        card->setObjectName(QStringLiteral("statusGroup"));
        card->setProperty("status", QString::fromLatin1(group.status));
        card->setProperty("label", QString::fromUtf8(group.label));
        card->setProperty("count", int(rows.size()));
        auto* cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(28, 12, 28, 12);
        cardColumn->setSpacing(6);
        auto* header = new QHBoxLayout;
        header->setSpacing(10);
        header->addWidget(dashboardIconTile(group.icon, 18, 32, 8, group.color, tint));
        auto* label = styledLabel(QString::fromUtf8(group.label), toolkit::TextStyle::TitleSmall);
        label->setStyleSheet(QStringLiteral("font-weight: bold;"));
        header->addWidget(label, 1);
        header->addWidget(badgeLabel(QString::number(rows.size()) + QStringLiteral(" siswa"),
                                     QStringLiteral("summaryChip"), group.color, kSummaryChip));
        cardColumn->addLayout(header);
        cardColumn->addWidget(new toolkit::Divider);
        for (const AbsentStudentModel& row : rows) {
            auto* line = new QWidget;
            line->setObjectName(QStringLiteral("studentLine"));
            const QString name = row.nameText();
            line->setProperty("name", name);
            auto* lineRow = new QHBoxLayout(line);
            lineRow->setContentsMargins(0, 2, 0, 2);
            lineRow->setSpacing(10);
            auto* bar = new QWidget;
            // Only the width is fixed: the row's layout stretches the bar to the height of the
            // texts, so it grows when a name or note wraps.
            bar->setFixedWidth(3);
            bar->setAttribute(Qt::WA_StyledBackground);
            bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;").arg(group.color.name()));
            lineRow->addWidget(bar);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(0);
            // A long name or note wraps within the card rather than widening the page.
            QLabel* nameLabel = styledLabel(name, toolkit::TextStyle::BodyMedium);
            nameLabel->setWordWrap(true);
            texts->addWidget(nameLabel);
            // Absent and empty parts are left out before joining, so no separator is left
            // dangling: "7A" with the note "demam" gives "7A · demam", the class alone gives "7A",
            // and with neither the second label is not created.
            QStringList detail;
            if (row.className && !row.className->isEmpty())
                detail << *row.className;
            if (row.notes && !row.notes->isEmpty())
                detail << *row.notes;
            if (!detail.isEmpty()) {
                auto* sub = styledLabel(detail.join(QStringLiteral(" · ")), toolkit::TextStyle::BodySmall,
                                        QStringLiteral("studentDetail"));
                sub->setWordWrap(true);
                toolkit::setSecondaryText(sub);
                texts->addWidget(sub);
            }
            lineRow->addLayout(texts, 1);
            cardColumn->addWidget(line);
        }
        column->addWidget(card);
    }
    // Takes up the spare height, so a few cards stay at the top instead of spreading over the
    // page.
    column->addStretch(1);
    return page;
}
