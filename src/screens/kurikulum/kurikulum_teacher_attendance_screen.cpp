/*
 * Shows one day's teacher attendance as an editable page and writes the coordinator's changes back
 * through `KurikulumService`. A load runs through `_load` and `readCoordinatorDay` into `m_sheet`,
 * and `render` then builds the page anew from `m_sheet`, `m_partialSet` and `m_busy`, so a change
 * to one of these shows only after a render. The handlers in that page hold copies of their row,
 * which is why the status and class writes first ask `isShownRow` whether the row still counts.
 * Status changes, class saves and the reset go through `writeThenLoad`, which ends in a reload
 * instead of editing the rows in place. Choosing "hadir_tidak_lengkap" takes two steps: it opens
 * the class selector, and nothing is written until `_saveHt`.
 */
#include "screens/kurikulum/kurikulum_teacher_attendance_screen.h"

#include "config/roles.h"
#include "config/theme.h"
#include "helpers/format_helpers.h"
#include "models/teacher_leave_model.h"
#include "models/teacher_status_table.h"
#include "providers/auth_provider.h"
#include "screens/shared/widgets/teacher_section_header.h"
#include "widgets/beside_or_under.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/elided_label.h"
#include "widgets/frame_states.h"
#include "widgets/icon_view.h"
#include "widgets/initial_avatar.h"
#include "widgets/load_cycle.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <map>

namespace {

QColor leaveColor() { return teacherStatus(QStringLiteral("cuti")).color; }
QColor partialColor() { return teacherStatus(QStringLiteral("hadir_tidak_lengkap")).color; }

// The statuses the drop-down offers, in its order, each shown as the key with a capital.
const QStringList& coordinatorSheetStatuses()
{
    // "cuti" is left out on purpose of the list's use: it comes from approved leave in
    // `readCoordinatorDay`, not from a choice in the drop-down.
    static const QStringList keys{QStringLiteral("hadir"), QStringLiteral("hadir_tidak_lengkap"),
                                  QStringLiteral("izin"), QStringLiteral("sakit"), QStringLiteral("absen")};
    return keys;
}

// Changes the first letter only, so "hadir_tidak_lengkap" becomes "Hadir_tidak_lengkap" with its
// underscores kept. An empty key stays empty.
QString capitalisedKey(const QString& key) { return key.left(1).toUpper() + key.mid(1); }

// What the rows' colours mean: an initial and a shown status take the colour of the teacher's
// role, not of the status, so the legend names each role of the sheet beside its colour.
QWidget* roleColourLegend(const QStringList& roles)
{
    auto* legend = new QWidget;
    legend->setObjectName(QStringLiteral("roleLegend"));
    auto* column = new QVBoxLayout(legend);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel* intro = styledLabel(QStringLiteral("Warna menunjukkan peran guru, bukan status kehadiran:"),
                                toolkit::TextStyle::BodySmall, QStringLiteral("roleLegendText"));
    intro->setWordWrap(true);
    toolkit::setSecondaryText(intro);
    column->addWidget(intro);
    auto* entries = new QWidget;
    auto* flow = new toolkit::FlowLayout(entries, 12, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(entries);
    // One entry per element, with no check for repeats: the caller passes each role once.
    for (const QString& role : roles) {
        auto* entry = new QWidget;
        entry->setObjectName(QStringLiteral("roleLegendEntry"));
        entry->setProperty("role", role);
        auto* line = new QHBoxLayout(entry);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        line->addWidget(new IconView(toolkit::Icon("circle"), 10, Roles::color(role)));
        line->addWidget(styledLabel(Roles::label(role), toolkit::TextStyle::LabelMedium,
                                    QStringLiteral("roleLegendLabel"), Roles::color(role)));
        flow->addWidget(entry);
    }
    return legend;
}

// The day as the coordinator's sheet reads it: the rows (today's created when there are none),
// the timetable, the duty role's holders and the roster side by side, then the approved leave (the
// day goes on without it when it cannot be read). The rows of teachers on leave are shown "cuti"
// with the reason's label; the write of it is started, not awaited and its failure not reported
// (the next load tries again), and not started at all for a date no longer shown.
QCoro::Task<TeacherDaySheet> readCoordinatorDay(KurikulumService service, PiketService piket, QDateTime date,
                                                std::function<bool()> current)
{
    TeacherDaySheet day;
    auto [rows, timetable, dutyRole, roster] = co_await toolkit::whenAll(
        service.getTeacherAttendance(date), service.getSchedulesForDay(date.date().dayOfWeek()),
        service.getUserIdsWithRole(), piket.getPiketDutyIdsForDate(date));
    // The reads took time, and the screen may be gone or show another day by now. Stopping here
    // keeps rows from being created for a day already left; the empty sheet returned is dropped by
    // `_load`, which asks the same `current`.
    if (!current())
        co_return day;
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    // Only today is filled in automatically, and only with a signed-in user to record. Today with
    // 0 rows is generated and read again, because generating yields a count and not the rows;
    // yesterday with 0 rows stays empty until "Generate" is used.
    if (rows.isEmpty() && date.date() == platform::Services::clock().currentDate() && user) {
        co_await service.generateTeacherAttendance(date, user->id);
        rows = co_await service.getTeacherAttendance(date);
    }
    // Declared outside the try so that a failed read leaves it empty. No row is then turned to
    // "cuti" below, and `onLeave` stays empty too.
    TeacherDayLeave leave;
    try {
        leave = co_await readTeacherDayLeave(service, date);
    } catch (const std::exception&) {
    }
    if (!current())
        co_return day;
    // Taken by reference because the loop changes the rows that are shown. A row already stored as
    // "cuti" is skipped, so repeated loads neither write it again nor replace its notes.
    for (TeacherAttendanceModel& row : rows) {
        if (!leave.teachers.contains(row.teacherId) || row.status == QLatin1String("cuti"))
            continue;
        // A reason without a known label is shown and stored as its raw key.
        const QString reason = leave.reasons.value(row.teacherId);
        const QString label = TeacherLeaveModel::reasonLabel(reason).value_or(reason);
        // The values are passed as parameters, not captured: parameters are kept in the
        // coroutine's own frame, while captures would die with the temporary lambda at the end of
        // this statement, before the write has finished. The catch inside keeps a failure from
        // leaving a task nobody awaits.
        toolkit::fireAndForget([](KurikulumService s, QString id, QString notes) -> QCoro::Task<> {
            try {
                co_await s.updateTeacherAttendanceStatus(id, QStringLiteral("cuti"), notes);
            } catch (const std::exception&) {
            }
        }(service, row.id, label));
        // Set on the copy in memory without waiting for the write, so the page shows the leave at
        // once and even if the write fails.
        row.status = QStringLiteral("cuti");
        row.notes = label;
    }
    // Must come before the move in the next statement, which empties `rows`, and after the loop
    // above, so that it sees the "cuti" rows with their new status and notes.
    day.classHolders = MissedClassHolders::fromRows(rows);
    day.rows = std::move(rows);
    QList<ScheduleModel> lessons;
    for (const QJsonObject& entry : timetable)
        lessons << ScheduleModel::fromMap(entry);
    day.lessons = TeacherDaySheet::lessonsOfTimetable(lessons);
    day.dutyRoleHolders = std::move(dutyRole);
    day.roster = std::move(roster);
    day.onLeave = std::move(leave.teachers);
    co_return day;
}

} // namespace

// The date starts as the current moment, time of day included, whereas `_pickDate` later sets
// midnight. Code that means the day therefore compares `m_date.date()`.
KurikulumTeacherAttendanceScreen::KurikulumTeacherAttendanceScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<KurikulumService>(supabase::SupabaseClient::instance()))
    , m_piketService(std::make_unique<PiketService>(supabase::SupabaseClient::instance()))
    , m_date(platform::Services::clock().now())
{
    setObjectName(QStringLiteral("kurikulumTeacherAttendanceScreen"));
    // Calendar, refresh, reset.
    m_frame =
        std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Absensi Guru"),
                                                             .calendar = ScreenFrameSetup::Calendar::Day,
                                                             .pick = [this] { toolkit::fireAndForget(_pickDate()); }});
    // Both callbacks use `m_loads` and `m_states`, which are assigned from the frame here and just
    // below, so they must not run before these assignments are done.
    m_states = m_frame->setPage(
        {.noticePrefix = QStringLiteral("Gagal: ")}, [this] { return _load(); }, [this] { render(); });
    m_loads = m_frame->loads();
    m_resetAction = m_frame->addAction(toolkit::Icon("restart_alt"), QStringLiteral("Reset Kehadiran"),
                                       QStringLiteral("resetButton"), [this] { toolkit::fireAndForget(_resetAll()); });
    m_generateButton = m_frame->addLabelledFloatingAction(
        toolkit::Icon("playlist_add"), QStringLiteral("Generate"), QStringLiteral("generateButton"),
        [this] { toolkit::fireAndForget(_generate()); }, true);
    // Has to be last: it uses `m_resetAction`, `m_loads` and `m_states`.
    render();
}

// Defined here and not in the header, because the header only forward-declares `ScreenFrame` and a
// `unique_ptr` needs the complete type to delete it.
KurikulumTeacherAttendanceScreen::~KurikulumTeacherAttendanceScreen() = default;

bool KurikulumTeacherAttendanceScreen::isLoading() const { return m_loads->isPending(); }

// ---- Loading ------------------------------------------------------------------------------------

QCoro::Task<> KurikulumTeacherAttendanceScreen::_load()
{
    // The screen can be destroyed while the load is suspended. The pointer turns null then, and
    // `current` tests it before touching `m_date`.
    QPointer<KurikulumTeacherAttendanceScreen> self(this);
    // A copy of the date as the load began, compared in full with `m_date` later. If the first
    // load began today at 09:30 and the user picks tomorrow and then today, `m_date` is today at
    // 00:00 and the 09:30 result is dropped in favour of the queued load.
    const QDateTime date = m_date;
    // A day picked meanwhile has its own load queued: this one writes no "cuti" and is dropped.
    const std::function<bool()> current = [self, date] { return self && self->m_date == date; };
    // The services are handed over by value, so the read works on its own copies and does not
    // depend on the screen's members while it is suspended.
    auto day = co_await m_loads->read(readCoordinatorDay(*m_service, *m_piketService, date, current));
    if (!day || !current())
        co_return;
    m_sheet = std::move(*day);
    // Rebuilt from the stored statuses alone, so a selector that was opened but not saved closes
    // with each completed load. Rows just turned to "cuti" are not "hadir_tidak_lengkap" any more
    // and get no selector.
    m_partialSet.clear();
    for (const TeacherAttendanceModel& row : m_sheet.rows)
        if (row.status == QLatin1String("hadir_tidak_lengkap"))
            m_partialSet.insert(row.teacherId);
    render();
}

QCoro::Task<> KurikulumTeacherAttendanceScreen::_pickDate()
{
    const std::optional<QDate> picked = co_await pickDay(this, m_date.date());
    // A cancelled picker, or the same day picked again, changes nothing and starts no load.
    if (!picked || *picked == m_date.date())
        co_return;
    // Changed before the reload is asked for: from here on `current` is false for a load still
    // running, and the next one reads the new day.
    m_date = QDateTime(*picked, QTime(0, 0));
    // The rows of the day before are gone at once: nothing may write them any more.
    m_sheet = TeacherDaySheet();
    m_partialSet.clear();
    m_loads->reload();
}

// ---- Changes by the user ------------------------------------------------------------------------

bool KurikulumTeacherAttendanceScreen::isShownRow(const TeacherAttendanceModel& row) const
{
    // `row` is usually a copy held by a button or drop-down of an earlier drawing. It counts only
    // if no load is about to replace the rows, it belongs to the day shown, and its id is still in
    // the sheet; its other fields are not compared, and an empty sheet accepts no row.
    return !m_loads->isLoading() && row.date.date() == m_date.date()
           && std::any_of(m_sheet.rows.begin(), m_sheet.rows.end(), [&](const auto& r) { return r.id == row.id; });
}

void KurikulumTeacherAttendanceScreen::selectClasses(const QString& teacherId, const QStringList& classes)
{
    // Dropping first and giving back in the order of `classes` makes the result exactly that list,
    // in that order. If one teacher holds 7A and 7B and another is now given 7B, the first keeps
    // only 7A. This changes the sheet in memory alone; `_saveHt` writes it.
    m_sheet.classHolders.dropTeacher(teacherId);
    for (const QString& name : classes)
        m_sheet.classHolders.give(name, teacherId);
    render();
}

QString KurikulumTeacherAttendanceScreen::_buildHtNotes(const QString& teacherId) const
{
    return TeacherAttendanceModel::missedClassesNotes(m_sheet.classHolders.classesOf(teacherId));
}

QStringList KurikulumTeacherAttendanceScreen::_getTeacherClasses(const QString& teacherId) const
{
    return m_sheet.classesOf(teacherId, true);
}

// Takes `row` and `status` by value: the drawing that started it can be replaced by `render` or a
// reload while the coroutine is still at work.
QCoro::Task<> KurikulumTeacherAttendanceScreen::_updateStatus(TeacherAttendanceModel row, QString status)
{
    // Rows on leave have no drop-down, but the method is public, so the rule is kept here as well.
    // A call while another write is running is dropped, not queued.
    if (m_busy || m_sheet.onLeave.contains(row.teacherId) || !isShownRow(row))
        co_return;
    // Nothing is stored yet, because the row still needs its missed classes. The set opens the
    // selector under the row, and its "Simpan" leads to `_saveHt`.
    if (status == QLatin1String("hadir_tidak_lengkap")) {
        m_partialSet.insert(row.teacherId);
        render();
        co_return;
    }
    // Covers both a selector merely opened and a status already stored. The classes are released
    // so that the teacher no longer counts as their holder, for instance when `_saveHt` looks for
    // rows without a class.
    if (m_partialSet.contains(row.teacherId) || row.status == QLatin1String("hadir_tidak_lengkap")) {
        m_partialSet.remove(row.teacherId);
        m_sheet.classHolders.dropTeacher(row.teacherId);
    }
    co_await writeThenLoad(m_service->updateTeacherAttendanceStatus(
        row.id, status, TeacherAttendanceModel::notesKeptFor(status, row.notes)));
}

QCoro::Task<> KurikulumTeacherAttendanceScreen::writeThenLoad(QCoro::Task<> write, QString success)
{
    // The lambda refers to `write` in this coroutine's frame, which stays alive because the flow
    // is awaited here. Only switching busy on redraws at once, to disable the controls; after it
    // is switched off the drawing comes from the reload on success or from `.failed`.
    co_await writeFlow(this,
                       {.busy =
                            [this](bool on) {
                                m_busy = on;
                                if (on)
                                    render();
                            },
                        .success = success,
                        .then = [this] { m_loads->reload(); },
                        .failed = [this] { render(); }},
                       [&]() -> QCoro::Task<> { co_await std::move(write); });
}

QCoro::Task<> KurikulumTeacherAttendanceScreen::_saveHt(TeacherAttendanceModel row)
{
    if (m_busy || !isShownRow(row))
        co_return;
    KurikulumService service = *m_service;
    // The other partial rows left without a class go back to "hadir".
    QList<QString> emptied;
    // Looks at stored statuses only, since a selector that was opened but not saved has nothing to
    // undo. If a row is stored with 7A alone and 7A is then chosen for this teacher, saving writes
    // this row with its class and the other back to "hadir" with empty notes.
    for (const TeacherAttendanceModel& other : m_sheet.rows)
        if (other.id != row.id && other.status == QLatin1String("hadir_tidak_lengkap")
            && m_sheet.classHolders.classesOf(other.teacherId).isEmpty())
            emptied << other.id;
    co_await writeThenLoad(
        [](KurikulumService service, QString id, QString notes, QList<QString> emptied) -> QCoro::Task<> {
            // The teacher's own row goes first and the others follow one by one. An exception here
            // ends the coroutine before any other row has been set back.
            co_await service.updateTeacherAttendanceStatus(id, QStringLiteral("hadir_tidak_lengkap"), notes);
            for (const QString& other : emptied)
                co_await service.updateTeacherAttendanceStatus(other, QStringLiteral("hadir"), QString());
        }(service, row.id, _buildHtNotes(row.teacherId), emptied));
}

QCoro::Task<> KurikulumTeacherAttendanceScreen::_generate()
{
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    // A running load may itself be creating today's rows, so "Generate" does nothing until it is
    // over.
    if (!user || m_loads->isLoading())
        co_return;
    int created = 0;
    // The notice is built here and not given as a fixed success text because the count is known
    // only once the write is done. `created` may be held by reference, as this coroutine stays
    // suspended on `writeFlow` meanwhile.
    const auto made = [this, &created] {
        SnackBarHelper::success(this,
                                QString::number(created) + QStringLiteral(" lembar absensi dibuat (default Hadir)"));
        m_loads->reload();
    };
    co_await writeFlow(this, {.then = made}, [&]() -> QCoro::Task<> {
        created = co_await m_service->generateTeacherAttendance(m_date, user->id);
    });
}

QCoro::Task<> KurikulumTeacherAttendanceScreen::_resetAll()
{
    QPointer<KurikulumTeacherAttendanceScreen> self(this);
    const bool yes =
        co_await toolkit::confirm(this, {.title = QStringLiteral("Reset Kehadiran Guru"),
                                         .message = QStringLiteral("Semua status kehadiran guru akan direset ke "
                                                                   "Hadir. Lanjutkan?"),
                                         .confirmText = QStringLiteral("Reset"),
                                         .destructive = true});
    // Checked after the dialog because the screen may have closed, or a write or load begun, while
    // it was open. `self` is tested first, before any member is read.
    if (!self || !yes || m_busy || m_loads->isLoading())
        co_return;
    // Every row but "cuti" is written, even one already "hadir", and the empty notes clear what
    // was noted before. With the rows "hadir", "sakit" and "cuti" that is two writes, joined into
    // one task so that there is one notice and one reload.
    std::vector<QCoro::Task<>> writes;
    for (const TeacherAttendanceModel& row : m_sheet.rows)
        if (row.status != QLatin1String("cuti"))
            writes.push_back(m_service->updateTeacherAttendanceStatus(row.id, QStringLiteral("hadir"), QString()));
    co_await writeThenLoad(toolkit::whenAll(std::move(writes)), QStringLiteral("Semua kehadiran direset ke Hadir"));
}

// ---- Drawing ------------------------------------------------------------------------------------

void KurikulumTeacherAttendanceScreen::render()
{
    // Done before the early return, so the action matches the sheet and the busy flag during a
    // load or after a failure too.
    m_resetAction->setVisible(!m_sheet.rows.isEmpty());
    m_resetAction->setEnabled(!m_busy);
    // While a load runs the frame shows its indicator; after a failure, the failure.
    if (m_loads->isPending() || m_states->showsError())
        return;
    // A day without rows has nothing loaded to keep over a failure.
    if (m_sheet.rows.isEmpty())
        m_states->showEmpty(buildPage());
    else
        m_states->showPage(buildPage());
}

QWidget* KurikulumTeacherAttendanceScreen::buildPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("teacherAttendancePage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(12, 12, 12, 88);
    column->setSpacing(8);

    column->addLayout(sheetDateLine(m_date.date(), toolkit::Icon("calendar_today")));
    QLabel* hint = styledLabel(QStringLiteral("Gunakan Generate untuk membuat lembar hadir harian, lalu Piket yang "
                                              "mencatat ketidakhadiran."),
                               toolkit::TextStyle::BodySmall, QStringLiteral("hintText"));
    hint->setWordWrap(true);
    toolkit::setSecondaryText(hint);
    column->addWidget(hint);
    column->addWidget(sheetRule());

    // Rows by section, in the order read.
    const QList<TeacherDaySheet::Section> sections = m_sheet.sections(m_sheet.rows);
    if (sections.isEmpty()) {
        QLabel* empty =
            styledLabel(m_sheet.rows.isEmpty() ? QStringLiteral("Belum ada absensi. Klik Generate.")
                                               : QStringLiteral("Tidak ada guru yang perlu diabsensi hari ini."),
                        toolkit::TextStyle::BodyMedium, QStringLiteral("emptyText"));
        empty->setAlignment(Qt::AlignHCenter);
        toolkit::setSecondaryText(empty);
        column->addSpacing(24);
        column->addWidget(empty);
    }
    // Collected from the sections and not from all rows, so the legend names only roles that are
    // on the page, each once and in the order they first appear. Rows without a role add nothing.
    QStringList roles;
    for (const TeacherDaySheet::Section& section : sections)
        for (const TeacherAttendanceModel& row : section.rows)
            if (const QString role = row.teacherRole.value_or(QString()); !role.isEmpty() && !roles.contains(role))
                roles << role;
    if (!roles.isEmpty())
        column->addWidget(roleColourLegend(roles));
    addSheetSections(column, sections, [&](const TeacherAttendanceModel& row, int number) {
        column->addWidget(_buildTeacherRow(row, number));
        if (m_partialSet.contains(row.teacherId))
            column->addWidget(buildClassSelector(row));
    });
    column->addStretch(1);
    return page;
}

// Builds the lead, the texts and then either a leave badge or the status drop-down, leaving the
// final arrangement to `placeTrailing`. The subtitle is the leave note, the partial note or the
// role, in that order of preference.
QWidget* KurikulumTeacherAttendanceScreen::_buildTeacherRow(const TeacherAttendanceModel& row, int number)
{
    const QString role = row.teacherRole.value_or(QString());
    const QColor roleColor = Roles::color(role);
    const bool onLeave = m_sheet.onLeave.contains(row.teacherId);
    const bool partial = m_partialSet.contains(row.teacherId) || row.status == QLatin1String("hadir_tidak_lengkap");

    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("teacherRow"));
    card->setProperty("teacherId", row.teacherId);
    // As wide as the section headers above it, and the number, avatar, name and whole status close
    // enough together that a row with a subtitle as long as "Musrif/Musrifah" fits a phone's width.
    card->setMarginHorizontal(0);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    addTeacherLead(line, row, number, 36);
    // Counted before the texts join the line, so that the width check below adds up only the items
    // in front of them.
    const int leadItems = line->count();

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    // The name takes two lines at most, a word too long for the row cut with "…" (the whole name
    // in the tooltip), so no name widens the row beyond the window.
    QList<ElidedLabel*> whole;
    whole << styledElidedLabel(row.teacherName.value_or(QStringLiteral("-")), toolkit::TextStyle::TitleSmall,
                               QStringLiteral("teacherName"), 2);
    text->addWidget(whole.last());
    if (onLeave) {
        auto* sub = new QHBoxLayout;
        sub->setSpacing(4);
        // The icon's 14 and the spacing of 4 above are added again as `iconRoom` below; change
        // them together.
        sub->addWidget(new IconView(toolkit::Icon("event_busy"), 14, leaveColor()));
        // One line that ends in "…" where the row is narrow (the whole note in its tooltip), so
        // the row never needs more than a phone's width.
        ElidedLabel* notes =
            styledElidedLabel(row.notes.value_or(QStringLiteral("Cuti disetujui")), toolkit::TextStyle::LabelMedium,
                              QStringLiteral("teacherSubtitle"), 1, leaveColor());
        whole << notes;
        notes->setStyleSheet(notes->styleSheet() + QStringLiteral("font-weight: 600;"));
        sub->addWidget(notes, 1);
        text->addLayout(sub);
    } else if (partial) {
        QLabel* notes = styledLabel(row.notes.value_or(QStringLiteral("Hadir tidak lengkap")),
                                    toolkit::TextStyle::LabelSmall, QStringLiteral("teacherSubtitle"), partialColor());
        notes->setWordWrap(true);
        text->addWidget(notes);
    } else if (!role.isEmpty()) {
        ElidedLabel* roleLabel =
            styledElidedLabel(Roles::label(role), toolkit::TextStyle::BodySmall, QStringLiteral("teacherSubtitle"));
        whole << roleLabel;
        toolkit::setSecondaryText(roleLabel);
        text->addWidget(roleLabel);
    }
    line->addLayout(text, 1);
    // The status beside the texts, or under them where a name or subtitle would be cut beside it
    // (the leave note's icon takes its place in the line).
    const int iconRoom = onLeave ? 14 + 4 : 0;
    // The inner lambda tells whether the status fits beside the texts. It runs during later
    // layouts, so it captures by value. With two lead items 20 and 36 wide and the spacing of 6,
    // `lead` is 68: at a width of 300 the name gets 232 and a one-line leave note 214. Being one
    // line is what marks the note here, so the name must keep its two. The wrapping partial note
    // is not in `whole` and counts only through the minimum width.
    const auto placeTrailing = [&](QWidget* trailing) {
        auto* layout = new BesideOrUnder(
            line, trailing,
            [line, leadItems, whole, text, iconRoom](int width) {
                int lead = 0;
                for (int i = 0; i < leadItems; ++i)
                    lead += line->itemAt(i)->sizeHint().width() + line->spacing();
                for (const ElidedLabel* label : whole)
                    if (label->isElidedAt(width - lead - (label->maxLines() == 1 ? iconRoom : 0)))
                        return false;
                return text->minimumSize().width() <= width - lead;
            },
            6);
        layout->setContentsMargins(10, 8, 10, 8);
        card->setLayout(layout);
    };

    if (onLeave) {
        placeTrailing(iconBadge(teacherLeaveLook(false)));
        return card;
    }
    auto* status = new toolkit::DropDown;
    status->setObjectName(QStringLiteral("statusDropDown"));
    for (const QString& key : coordinatorSheetStatuses())
        status->addItem(capitalisedKey(key), key);
    // An open selector outranks the stored status, so a row stored as "izin" reads
    // "Hadir_tidak_lengkap" until it is saved or changed. A stored status the list lacks is
    // displayed as "hadir" without being changed.
    const QString shown = m_partialSet.contains(row.teacherId)              ? QStringLiteral("hadir_tidak_lengkap")
                          : coordinatorSheetStatuses().contains(row.status) ? row.status
                                                                            : QStringLiteral("hadir");
    status->setCurrentIndex(status->findData(shown));
    status->comboBox()->setStyleSheet(QStringLiteral("color: %1;").arg(roleColor.name()));
    // As wide as its longest entry ("Hadir_tidak_lengkap"), so the shown status reads whole.
    status->comboBox()->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    status->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    status->setEnabled(!m_busy);
    // Compares with the open selector or the stored status, so choosing the same entry again
    // writes nothing. With the selector open on a row stored as "hadir", choosing "Hadir" does
    // count as a change, and that is how the selector is closed again.
    connect(status, &toolkit::DropDown::activated, this, [this, status, row](int index) {
        const QString key = status->comboBox()->itemData(index).toString();
        if (key != (m_partialSet.contains(row.teacherId) ? QStringLiteral("hadir_tidak_lengkap") : row.status))
            toolkit::fireAndForget(_updateStatus(row, key));
    });
    placeTrailing(status);
    return card;
}

QWidget* KurikulumTeacherAttendanceScreen::buildClassSelector(const TeacherAttendanceModel& row)
{
    auto* panel = new TintedBox(teacherStatus(QStringLiteral("hadir_tidak_lengkap")).pale, 8);
    panel->setObjectName(QStringLiteral("classSelector"));
    panel->setProperty("teacherId", row.teacherId);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 8, 12, 10);
    column->setSpacing(6);
    const QStringList classes = _getTeacherClasses(row.teacherId);
    // Without lessons that day there is nothing to choose, so the panel ends with the text and
    // offers no "Simpan".
    if (classes.isEmpty()) {
        QLabel* none = styledLabel(QStringLiteral("Tidak ada jadwal hari ini."), toolkit::TextStyle::BodySmall,
                                   QStringLiteral("noClassesText"));
        none->setStyleSheet(none->styleSheet() + QStringLiteral("font-style: italic;"));
        column->addWidget(none);
        return panel;
    }
    // The selection as of this drawing, copied into each chip's handler. Every click redraws
    // through `selectClasses`, so the next click starts from the new list.
    const QStringList selected = m_sheet.classHolders.classesOf(row.teacherId);
    auto* head = new QHBoxLayout;
    head->addWidget(new IconView(toolkit::Icon("warning_amber"), 16, partialColor()));
    head->addWidget(styledLabel(QStringLiteral("Pilih kelas yang TIDAK hadir"), toolkit::TextStyle::LabelMedium), 1);
    if (m_busy) {
        auto* spinner = new toolkit::CircularProgress;
        spinner->setDiameter(18);
        head->addWidget(spinner);
    } else {
        auto* save = new QPushButton(QStringLiteral("Simpan"));
        save->setObjectName(QStringLiteral("saveHtButton"));
        save->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; "
                                           "padding: 4px 12px; } QPushButton:disabled { background: %2; }")
                                .arg(partialColor().name(), material::kGrey300.name()));
        // At least one class must be chosen, since a partial attendance is stored together with
        // the classes missed.
        save->setEnabled(!selected.isEmpty());
        connect(save, &QPushButton::clicked, this, [this, row] { toolkit::fireAndForget(_saveHt(row)); });
        head->addWidget(save);
    }
    column->addLayout(head);
    auto* chips = new QWidget;
    auto* flow = new toolkit::FlowLayout(chips, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString& name : classes) {
        auto* chip = new toolkit::Chip(name);
        chip->setObjectName(QStringLiteral("classChip"));
        chip->setCheckable(true);
        chip->setSelected(selected.contains(name));
        // A selected chip stands for a class that was missed, so it carries a cross and not a
        // tick.
        chip->setCheckIcon(toolkit::Icon("close"));
        chip->setSelectedColor(partialColor());
        chip->setSelectedLabelWeight(QFont::Bold);
        connect(chip, &QAbstractButton::clicked, this, [this, row, name, selected] {
            // Toggles one class: with 7A selected, a click on 7B gives 7A, 7B, and a click on 7A
            // after that leaves 7B. A newly chosen class goes to the end, which sets the order in
            // the notes.
            QStringList next = selected;
            if (next.contains(name))
                next.removeAll(name);
            else
                next << name;
            selectClasses(row.teacherId, next);
        });
        flow->addWidget(chip);
    }
    column->addWidget(chips);
    return panel;
}
