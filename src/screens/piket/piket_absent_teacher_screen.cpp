/*
 * Lists the teachers absent on a chosen day, with the lessons each would have taught, for a user
 * who is on that day's duty roster. The date in m_date drives it all: _pickDate changes it and
 * asks for a reload, and _load tests the roster, fetches the day and drops a result whose date is
 * no longer the one held. render() then shows either the off-roster panel or a page from
 * buildPage, which creates the results area that renderResults fills. Typing in the search refills
 * that area alone, from the list already loaded. A realtime change leads to the same reload as a
 * new date.
 */
#include "screens/piket/piket_absent_teacher_screen.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "helpers/format_helpers.h"
#include "models/teacher_status_table.h"
#include "providers/auth_provider.h"
#include "screens/piket/piket_date_row.h"
#include "screens/shared/teacher_attendance/teacher_day_sheet.h"
#include "screens/shared/widgets/no_piket_schedule_panel.h"
#include "services/realtime_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/frame_states.h"
#include "widgets/icon_view.h"
#include "widgets/initial_avatar.h"
#include "widgets/load_cycle.h"
#include "widgets/page_swap.h"
#include "widgets/screen_frame.h"
#include "widgets/search_field.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QLocale>
#include <QSet>
#include <QVBoxLayout>
#include <optional>

namespace {

// The statuses an absent teacher's badge names; any other shows in grey, in capitals, without icon.
const char* const kAbsenceStatuses[] = {"absen", "sakit", "izin", "cuti"};

} // namespace

// m_date starts as the current moment, time of day included, while a picked date is set to
// midnight; _pickDate depends on that difference. m_loads belongs to the frame and can be fetched
// only after setPage has been given the load and render callbacks.
PiketAbsentTeacherScreen::PiketAbsentTeacherScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<PiketService>(supabase::SupabaseClient::instance()))
    , m_date(platform::Services::clock().now())
{
    setObjectName(QStringLiteral("piketAbsentTeacherScreen"));
    // Calendar, then refresh.
    m_frame =
        std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Guru Tidak Hadir"),
                                                             .calendar = ScreenFrameSetup::Calendar::Day,
                                                             .pick = [this] { toolkit::fireAndForget(_pickDate()); }});
    m_states = m_frame->setPage(
        {.noticePrefix = QStringLiteral("Gagal: ")}, [this] { return _load(); }, [this] { render(); });
    m_loads = m_frame->loads();
    // Any notice from the realtime service reloads the chosen day, without looking at what
    // changed.
    RealtimeService::current().addListener(this, [this] { m_loads->reload(); });
    render();
}

PiketAbsentTeacherScreen::~PiketAbsentTeacherScreen() = default;

bool PiketAbsentTeacherScreen::isLoading() const { return m_loads->isPending(); }

// Cuts a time to hours and minutes: "07:30:00" gives "07:30". Text shorter than five characters,
// the empty string included, gives "-"; longer text is cut without checking that it is a time.
QString PiketAbsentTeacherScreen::lessonTime(const QString& time)
{
    return time.size() < 5 ? QStringLiteral("-") : time.left(5);
}

// The loaded teachers whose name contains the search text, in loaded order and regardless of case.
// The text is trimmed, so spaces alone count as no search and give the whole list.
QList<AbsentTeacher> PiketAbsentTeacherScreen::filteredItems() const
{
    const QString needle = m_search.trimmed().toLower();
    if (needle.isEmpty())
        return m_teachers;
    QList<AbsentTeacher> passing;
    for (const AbsentTeacher& t : m_teachers)
        if (t.teacherName.toLower().contains(needle))
            passing << t;
    return passing;
}

// ---- Loading ------------------------------------------------------------------------------------

namespace {

// The chosen day as the officer sees it: the roster test, then the day's lessons and absences.
struct AbsentDay {
    // Stays false when nobody is signed in, so that case is drawn like a day off the roster.
    bool onRoster = false;
    // Read only for a user on the roster; otherwise the default stands and _load does not copy it.
    bool hasSchedules = true;
    QList<AbsentTeacher> teachers;
};

// A free coroutine that takes its arguments by value, so its frame owns the service, the user id
// and the date for as long as the requests run and does not depend on the screen.
QCoro::Task<AbsentDay> readAbsentDay(PiketService service, std::optional<QString> userId, QDateTime date)
{
    AbsentDay day;
    if (!userId)
        co_return day;
    day.onRoster = co_await service.isUserScheduledForPiket(*userId, date);
    // The lessons and absences are requested only after the roster test passes; a user off the
    // roster costs one request, and nobody signed in costs none.
    if (day.onRoster) {
        day.hasSchedules = co_await service.hasSchedulesForDate(date);
        day.teachers = co_await service.getAbsentGuruMapelClasses(date);
    }
    co_return day;
}

} // namespace

// Fetches the day held in m_date and takes over the result if that day is still the chosen one.
QCoro::Task<> PiketAbsentTeacherScreen::_load()
{
    // Kept in a local because m_date can change while the read is awaited; the comparison
    // afterwards shows whether the result is still wanted.
    const QDateTime date = m_date;
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    auto day =
        co_await m_loads->read(readAbsentDay(*m_service, user ? std::optional<QString>(user->id) : std::nullopt, date));
    // A day picked meanwhile has its own load queued.
    if (!day || date != m_date)
        co_return;
    m_onRoster = day->onRoster;
    // Off the roster the previous day's lessons and teachers stay in the members, but render()
    // goes by m_onRoster and shows the panel without using them.
    if (day->onRoster) {
        m_hasSchedules = day->hasSchedules;
        m_teachers = std::move(day->teachers);
    }
    render();
}

// Opened from the app bar's calendar and from the date card. A dismissed picker changes nothing.
QCoro::Task<> PiketAbsentTeacherScreen::_pickDate()
{
    const std::optional<QDate> picked = co_await pickDay(this, m_date.date());
    if (!picked)
        co_return;
    // The date held at opening carries the time of day: picking today then still reloads.
    const QDateTime chosen(*picked, QTime(0, 0));
    // After a first pick m_date lies at midnight, so choosing the same day again stops here.
    // Opened at 09:15, the screen reloads when today is picked once, but not when it is picked a
    // second time.
    if (chosen == m_date)
        co_return;
    // Set before the reload is asked for: the new load reads it, and a load still running finds
    // that its own date no longer matches and drops its result.
    m_date = chosen;
    m_loads->reload();
}

// ---- Drawing ------------------------------------------------------------------------------------

void PiketAbsentTeacherScreen::render()
{
    // While a load runs the frame shows its indicator; after a failure, the failure.
    if (m_loads->isPending() || m_states->showsError())
        return;
    // A day off the roster shows the panel: nothing loaded to keep over a failure.
    if (m_onRoster)
        m_states->showPage(buildPage());
    else
        m_states->showEmpty(noPiketSchedulePanel(NoScheduleDay::ChosenDate));
}

// Builds a fresh page for each render and points m_results at the new results area, so
// renderResults has to run after that area exists and has its layout.
QWidget* PiketAbsentTeacherScreen::buildPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("absentContent"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 12, 0, 24);
    column->setSpacing(8);

    auto* date = new toolkit::Card;
    date->setObjectName(QStringLiteral("dateCard"));
    runOnTap(date, [this] { toolkit::fireAndForget(_pickDate()); });
    auto* dateRow = new QHBoxLayout(date);
    dateRow->setContentsMargins(14, 12, 14, 12);
    const QColor primary = AppTheme::scheme().primary;
    dateRow->addWidget(new IconView(toolkit::Icon("calendar_today"), 20, primary));
    dateRow->addWidget(styledLabel(formatDate(m_date.date(), QStringLiteral("dddd, dd MMMM yyyy")),
                                   toolkit::TextStyle::TitleSmall, QStringLiteral("dateText")),
                       1);
    dateRow->addWidget(new IconView(toolkit::Icon("edit_calendar"), 20, primary));
    column->addWidget(date);

    if (!m_hasSchedules) {
        QLabel* note = styledLabel(QStringLiteral("Tidak ada jadwal pelajaran pada tanggal ini."),
                                   toolkit::TextStyle::BodyMedium, QStringLiteral("noLessonsNote"));
        toolkit::setSecondaryText(note);
        column->addWidget(dashboardPadded(note));
    }
    // Without absent teachers there is nothing to search, so the field is left out. It is given
    // m_search, so a search survives the rebuild of the page after a reload.
    if (!m_teachers.isEmpty()) {
        QWidget* search = teacherSearchField(m_search, this, [this](const QString& text) {
            m_search = text;
            // Refills only the results. Rebuilding the page would replace the field itself while
            // the user is typing in it.
            renderResults();
        });
        column->addWidget(dashboardPadded(search));
    }
    m_results = new QWidget;
    m_results->setObjectName(QStringLiteral("results"));
    auto* results = new QVBoxLayout(m_results);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(8);
    column->addWidget(m_results);
    column->addStretch(1);
    renderResults();
    return page;
}

// Empties the results area and fills it from the loaded teachers and the current search, without a
// request. It runs once for a new page and again whenever the search text changes.
void PiketAbsentTeacherScreen::renderResults()
{
    if (!m_results)
        return;
    // The cast relies on buildPage having given this widget a QVBoxLayout; a change of layout
    // there has to be made here too.
    auto* column = static_cast<QVBoxLayout*>(m_results->layout());
    clearLayoutLater(column);
    const QList<AbsentTeacher> passing = filteredItems();
    // With absences loaded the line also appears for a search without matches, above the empty
    // box; with none loaded the box stands alone.
    if (!m_teachers.isEmpty()) {
        column->addWidget(dashboardPadded(
            styledLabel(passing.isEmpty() ? QStringLiteral("Tidak ada guru yang cocok.")
                                          : QStringLiteral("%1 guru berhalangan hadir").arg(passing.size()),
                        toolkit::TextStyle::LabelLarge, QStringLiteral("countLine"))));
    }
    if (!passing.isEmpty()) {
        // The figures cover the teachers that pass the search, not the whole day. Lessons are
        // added up, while the set counts a class once however many teachers miss it: one teacher
        // with 7A and 7B and another with 7A give Guru 2, Jam 3, Kelas 2.
        int lessons = 0;
        QSet<QString> classes;
        for (const AbsentTeacher& t : passing) {
            lessons += int(t.classes.size());
            for (const TeacherLesson& l : t.classes)
                classes.insert(l.className);
        }
        column->addWidget(
            sheetFiguresCard(QStringLiteral("daySummary"), {{"summaryGuru", "Guru", int(passing.size())},
                                                            {"summaryJam", "Jam", lessons},
                                                            {"summaryKelas", "Kelas", int(classes.size())}}));
        for (const AbsentTeacher& t : passing)
            column->addWidget(buildTeacherCard(t));
        return;
    }
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("emptyResults"));
    auto* box = new QVBoxLayout(empty);
    box->setContentsMargins(16, 32, 16, 16);
    box->addWidget(new IconView(toolkit::Icon("verified_user"), 48, material::kGreen500), 0, Qt::AlignHCenter);
    // An empty result has two meanings: nobody is absent, or the search hides those who are. The
    // loaded list, not the filtered one, tells them apart.
    QLabel* text = styledLabel(m_teachers.isEmpty() ? QStringLiteral("Semua guru mapel hadir.")
                                                    : QStringLiteral("Tidak ada guru yang cocok dengan pencarian."),
                               toolkit::TextStyle::BodyMedium, QStringLiteral("emptyText"));
    text->setAlignment(Qt::AlignHCenter);
    box->addWidget(text);
    column->addWidget(empty);
}

// One teacher's card: avatar, name and status badge, then the note if there is one, then a row for
// each lesson. The status colour is settled first because the avatar and the badge both use it.
QWidget* PiketAbsentTeacherScreen::buildTeacherCard(const AbsentTeacher& teacher)
{
    // These values stand for a status outside the list above. The comparison is exact, so "sakit"
    // gets its own label, colour and icon, while "Sakit" would stay grey and read "SAKIT".
    QString label = teacher.status.toUpper();
    QColor color = material::kGrey500;
    std::optional<toolkit::Icon> icon;
    for (const char* status : kAbsenceStatuses)
        if (teacher.status == QLatin1String(status)) {
            const TeacherStatusLook& look = teacherStatus(teacher.status);
            label = look.label;
            color = look.color;
            icon = look.icon;
        }
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("teacherCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    auto* avatar = new InitialAvatar(teacher.teacherName, 40);
    avatar->setColor(color);
    head->addWidget(avatar);
    // The stretch gives the name the spare width and keeps the badge at the right edge.
    head->addWidget(styledLabel(teacher.teacherName, toolkit::TextStyle::TitleSmall, QStringLiteral("teacherName")), 1);
    auto* badge = new TintedBox(material::withAlpha(color, 30), 10);
    badge->setObjectName(QStringLiteral("statusBadge"));
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(8, 3, 8, 3);
    badgeRow->setSpacing(4);
    if (icon)
        badgeRow->addWidget(new IconView(*icon, 14, color));
    badgeRow->addWidget(styledLabel(label, toolkit::TextStyle::LabelSmall, QStringLiteral("statusLabel"), color));
    head->addWidget(badge);
    column->addLayout(head);
    // The note may be missing or present but empty; both leave the label out, so no blank line
    // appears in the card.
    if (teacher.notes && !teacher.notes->isEmpty()) {
        QLabel* note = styledLabel(*teacher.notes, toolkit::TextStyle::BodySmall, QStringLiteral("teacherNote"));
        note->setWordWrap(true);
        toolkit::setSecondaryText(note);
        column->addWidget(note);
    }
    column->addWidget(sheetRule());
    // Counts the teacher's lesson entries, the same number that goes into the summary's Jam
    // figure.
    column->addWidget(styledLabel(QStringLiteral("Jadwal mengajar hari ini • %1 jam").arg(teacher.classes.size()),
                                  toolkit::TextStyle::LabelMedium, QStringLiteral("lessonCount"),
                                  AppTheme::scheme().primary));
    for (const TeacherLesson& l : teacher.classes) {
        auto* row = new QHBoxLayout;
        QLabel* tag = badgeLabel(QStringLiteral("Jam %1").arg(l.jam), QStringLiteral("lessonTag"), QColor(),
                                 {.ground = material::kDeepPurple50, .padX = 6});
        row->addWidget(tag);
        row->addWidget(styledLabel(l.className + QStringLiteral(" — ") + l.subject, toolkit::TextStyle::BodySmall,
                                   QStringLiteral("lessonText")),
                       1);
        // Each end is shortened on its own, so a lesson without an end time still shows its start,
        // as "07:30–-".
        row->addWidget(styledLabel(lessonTime(l.startTime) + QStringLiteral("–") + lessonTime(l.endTime),
                                   toolkit::TextStyle::BodySmall, QStringLiteral("lessonTime")));
        column->addLayout(row);
    }
    return card;
}
