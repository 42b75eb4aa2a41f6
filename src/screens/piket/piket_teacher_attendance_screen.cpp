/*
 * Runs the duty teacher's attendance sheet for one day: loads it, keeps edits in memory and writes
 * them on request. readDutyDay gathers the day and may create rows or write leave; _load takes the
 * result into m_sheet and m_current if that date is still chosen. Taps and notes change this state
 * and m_changed, then redraw the list and the floating buttons without a load. _save writes the
 * teachers in m_changed, whereas a completed load for an officer on duty discards them. m_rowsDate
 * ties the rows and edits to their day and has to agree with m_date before the sheet is drawn.
 */
#include "screens/piket/piket_teacher_attendance_screen.h"

#include "config/roles.h"
#include "config/theme.h"
#include "helpers/format_helpers.h"
#include "models/teacher_leave_model.h"
#include "providers/auth_provider.h"
#include "screens/piket/piket_teacher_attendance_parts.h"
#include "screens/shared/widgets/no_piket_schedule_panel.h"
#include "screens/shared/widgets/teacher_section_header.h"
#include "services/realtime_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/frame_states.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/page_swap.h"
#include "widgets/screen_frame.h"
#include "widgets/search_field.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/dialogs.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <map>

namespace {

QLabel* dutyCentredGrey(const QString& text, const QString& name)
{
    QLabel* label = styledLabel(text, toolkit::TextStyle::BodyMedium, name);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    toolkit::setSecondaryText(label);
    return label;
}

// The day as the duty sheet reads it, for an officer on the roster of the date's weekday (nobody
// signed in is on none): the holders of the duty role, the roster, whether the weekday has a
// roster or lessons, the lessons, the rows (the missing ones created first on a day with
// schedules) and the approved leave. The rows of teachers on leave are written "cuti" ("Otomatis:
// <reason>") and read again, as is today's sheet; a load for a date no longer chosen writes
// nothing.
QCoro::Task<PiketTeacherAttendanceScreen::DutyDay> readDutyDay(PiketService service, KurikulumService kurikulum,
                                                               std::optional<QString> userId, QDateTime date,
                                                               std::function<bool()> current,
                                                               std::function<void()> onDuty)
{
    // The parameters are taken by value because this coroutine goes on after the call that started
    // it has returned; references could dangle after the first suspension.
    const bool today = date.date() == platform::Services::clock().currentDate();
    PiketTeacherAttendanceScreen::DutyDay day;
    if (!userId)
        co_return day;
    // The roster check precedes the other reads and the writes, so someone who is not on duty
    // changes nothing. `current` is asked again ahead of each group of writes, as the date may
    // change during any wait.
    day.onDuty = co_await service.isUserScheduledForPiket(*userId, date);
    if (!day.onDuty || !current())
        co_return day;
    onDuty();
    TeacherDaySheet& sheet = day.sheet;
    sheet.dutyRoleHolders = co_await service.getUserIdsWithRole();
    sheet.roster = co_await service.getPiketDutyIdsForDate(date);
    day.hasSchedules = co_await service.hasSchedulesForDate(date);
    sheet.lessons = TeacherDaySheet::lessonsByTeacher(co_await service.getTeacherSchedulesForDate(date));
    sheet.rows = co_await service.getTeacherAttendance(date);
    if (!current())
        co_return day;
    // The rows are read again because the first list predates the ones just created. The signed-in
    // user is looked up again as well, since a sign-out may have happened during the reads.
    if (day.hasSchedules && toolkit::read<AuthProvider>().user()) {
        co_await service.generateTeacherAttendance(date, *userId);
        sheet.rows = co_await service.getTeacherAttendance(date);
    }
    TeacherDayLeave leave = co_await readTeacherDayLeave(kurikulum, date);
    if (!current())
        co_return day;
    // A row already marked "cuti" is skipped, so loading the same day again does not rewrite it. A
    // leave without a reason label falls back to "Cuti", which gives "Otomatis: Cuti".
    std::vector<QCoro::Task<>> leaveWrites;
    for (const TeacherAttendanceModel& row : sheet.rows)
        if (leave.teachers.contains(row.teacherId) && row.status != QLatin1String("cuti"))
            leaveWrites.push_back(
                service.upsertTeacherAttendance(date,
                                                QStringLiteral("Otomatis: ")
                                                    + TeacherLeaveModel::reasonLabel(leave.reasons.value(row.teacherId))
                                                          .value_or(QStringLiteral("Cuti")),
                                                QStringLiteral("cuti"), row.teacherId, *userId));
    // Noted before the move below, after which the vector no longer tells whether anything was
    // written.
    const bool wrote = !leaveWrites.empty();
    co_await toolkit::whenAll(std::move(leaveWrites));
    // On a past date with no new leave the list in hand is kept and this read is saved. One row
    // turned to "cuti" is enough to require it, as the list would still show the old status.
    if ((today && day.hasSchedules) || wrote)
        sheet.rows = co_await service.getTeacherAttendance(date);
    sheet.onLeave = std::move(leave.teachers);
    day.leaveReasons = std::move(leave.reasons);
    // Built last, from the final rows, so the classes held agree with the rows the sheet will
    // show.
    sheet.classHolders = MissedClassHolders::fromRows(sheet.rows);
    co_return day;
}

} // namespace

PiketTeacherAttendanceScreen::PiketTeacherAttendanceScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<PiketService>(supabase::SupabaseClient::instance()))
    , m_kurikulum(std::make_unique<KurikulumService>(supabase::SupabaseClient::instance()))
    , m_date(platform::Services::clock().now())
{
    setObjectName(QStringLiteral("piketTeacherAttendanceScreen"));
    // Calendar, regenerate, refresh: the frame's refresh stays last.
    m_frame =
        std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Absensi Guru"),
                                                             .calendar = ScreenFrameSetup::Calendar::Day,
                                                             .pick = [this] { toolkit::fireAndForget(_pickDate()); }});
    m_states = m_frame->setPage(
        {.noticePrefix = QStringLiteral("Gagal: ")}, [this] { return _load(); }, [this] { render(); });
    m_loads = m_frame->loads();
    m_regenerate = m_frame->bar()->insertAction(m_frame->refreshAction(), toolkit::Icon("playlist_add_check"),
                                                QStringLiteral("Generate ulang (lengkapi baris yang kurang)"));
    m_regenerate->setObjectName(QStringLiteral("regenerateButton"));
    connect(m_regenerate, &QToolButton::clicked, this, [this] { toolkit::fireAndForget(_regenerate()); });
    // A load that begins or ends turns the regenerate button and the floating actions on or off.
    connect(m_loads, &LoadCycle::loadingChanged, this, [this] { renderActions(); });
    RealtimeService::current().addListener(this, [this] { _onMasterDataChanged(); });
    // Has to come last: render reaches renderActions, which uses m_regenerate and m_loads, and
    // both are set above.
    render();
}

PiketTeacherAttendanceScreen::~PiketTeacherAttendanceScreen() = default;

// Generation counts as loading too, because it is a write of its own ahead of the load that shows
// its rows.
bool PiketTeacherAttendanceScreen::isLoading() const { return m_loads->isPending() || m_generating; }

int PiketTeacherAttendanceScreen::loadsBegun() const { return m_loads->loadsBegun(); }

// The chosen date and the date of the rows in memory differ between a pick and the end of its
// load. With rows of the 3rd in memory and the 4th picked this is false, which keeps the old rows
// from being drawn under the new date.
bool PiketTeacherAttendanceScreen::sheetShown() const
{
    return m_onDuty && m_rowsDate.isValid() && m_rowsDate == m_date.date();
}

// The status in memory wins over the one in the loaded row, so an unsaved tap shows at once in the
// list and counters. A teacher without a row or entry gives an empty string, which _save turns
// into "hadir".
QString PiketTeacherAttendanceScreen::currentStatus(const QString& teacherId) const
{
    if (m_current.contains(teacherId))
        return m_current.value(teacherId);
    const TeacherAttendanceModel* row = m_sheet.rowOf(teacherId);
    return row ? row->status : QString();
}

// ---- Loading ------------------------------------------------------------------------------------

QCoro::Task<> PiketTeacherAttendanceScreen::_load()
{
    // The screen may be closed while the read is under way. `current` tests this pointer before it
    // touches m_date, so asking it after a wait covers both a closed screen and a changed date.
    QPointer<PiketTeacherAttendanceScreen> self(this);
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    const QDateTime date = m_date;
    const bool today = date.date() == platform::Services::clock().currentDate();
    // A day picked meanwhile has its own load queued: this one writes nothing more.
    const std::function<bool()> current = [self, date] { return self && self->m_date == date; };
    // Passing the duty check counts even when a later step of the load fails.
    const std::function<void()> onDuty = [self, current] {
        if (current())
            self->m_onDuty = true;
    };
    auto day = co_await m_loads->read(readDutyDay(
        *m_service, *m_kurikulum, user ? std::optional<QString>(user->id) : std::nullopt, date, current, onDuty));
    // Without a result, or for a date no longer chosen, nothing is assigned: the earlier rows,
    // their changes and m_rowsDate stay together.
    if (!day || !current())
        co_return;
    m_onDuty = day->onDuty;
    // Off duty, older rows may stay in memory, but sheetShown is false as soon as m_onDuty is, so
    // they are not drawn.
    if (day->onDuty) {
        m_sheet = std::move(day->sheet);
        m_leaveReasons = std::move(day->leaveReasons);
        m_hasSchedules = day->hasSchedules;
        m_rowsDate = date.date();
        // Refilled from the rows just loaded, and the change list is emptied with it. This is how
        // unsaved edits are thrown away, and _confirmReset relies on it; a caller that must keep
        // edits has to avoid loading, as _onMasterDataChanged does.
        m_current.clear();
        for (const TeacherAttendanceModel& r : m_sheet.rows)
            m_current.insert(r.teacherId, r.status);
        m_changed.clear();
        // Outside today's scheduled sheet the rows decide whether "Semua Hadir" is offered: a past
        // day with every listed teacher "hadir" still offers it, a single "sakit" hides it. For
        // today with schedules the flag is left alone, so a press of that button is remembered
        // across reloads until a reset.
        if (!(today && day->hasSchedules)) {
            const QList<TeacherAttendanceModel> shown = _displayItems();
            m_markAllUsed = std::any_of(shown.begin(), shown.end(),
                                        [](const auto& r) { return r.status != QLatin1String("hadir"); });
        }
    }
    render();
}

// A load empties m_changed, so a notification is passed over while there are unsaved edits or a
// save is running; otherwise a change elsewhere would wipe the officer's work.
void PiketTeacherAttendanceScreen::_onMasterDataChanged()
{
    if (!m_saving && m_changed.isEmpty())
        m_loads->reload();
}

QCoro::Task<> PiketTeacherAttendanceScreen::_pickDate()
{
    const std::optional<QDate> picked = co_await pickDay(this, m_date.date());
    // Cancelling, or picking the day already chosen, ends here, so neither costs the unsaved
    // changes.
    if (!picked || *picked == m_date.date())
        co_return;
    // Midnight of the picked day replaces the clock time the screen started with. From here on,
    // `current` is false in a load still running for the earlier date.
    m_date = QDateTime(*picked, QTime(0, 0));
    // The changes of the day before are dropped now: no save may write them to another day.
    m_changed.clear();
    m_loads->reload();
}

QCoro::Task<> PiketTeacherAttendanceScreen::_generate() { co_await generateThenLoad(true); }

QCoro::Task<> PiketTeacherAttendanceScreen::_regenerate() { co_await generateThenLoad(false); }

// Serves both buttons with the same service call. A new sheet puts the loading view over the page
// and reports the number of teachers; completing a sheet leaves the page in view and reports the
// rows added.
QCoro::Task<> PiketTeacherAttendanceScreen::generateThenLoad(bool newSheet)
{
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    // m_generating stops a second press from starting another run before the first has ended.
    if (m_generating || !user)
        co_return;
    // Lives in this coroutine's frame, where the write fills it and the success step reads it. The
    // lambdas refer to it by reference, so writeFlow must be awaited here and not started and
    // left.
    int created = 0;
    const auto busy = [this, newSheet](bool on) {
        m_generating = on;
        // Switching off draws nothing: after a success the load started below ends in render, and
        // after a failure the failed step calls render itself.
        if (!on)
            return;
        // A sheet being made: the loading view stands until the load after it has drawn the rows.
        if (newSheet)
            m_states->showLoading();
        renderActions();
    };
    const auto made = [this, newSheet, &created] {
        // Creating no rows is a normal outcome when a sheet is completed: 0 reports that it was
        // already complete, 3 reports "(3 baris baru)".
        if (newSheet)
            SnackBarHelper::success(this, QStringLiteral("Lembar absensi dibuat (%1 guru).").arg(created));
        else
            SnackBarHelper::success(this, created < 1
                                              ? QStringLiteral("Absensi sudah lengkap, tidak ada yang ditambah.")
                                              : QStringLiteral("Absensi dilengkapi (%1 baris baru).").arg(created));
        // The write yields only a count, so the new rows have to be fetched by a load.
        m_loads->reload();
    };
    co_await writeFlow(this, {.busy = busy, .then = made, .failed = [this] { render(); }}, [&]() -> QCoro::Task<> {
        created = co_await m_service->generateTeacherAttendance(m_date, user->id);
    });
}

// ---- Sections and counts ------------------------------------------------------------------------

QList<TeacherAttendanceModel> PiketTeacherAttendanceScreen::_displayItems() const { return m_sheet.listedRows(); }

// Spaces alone do not count as a search.
bool PiketTeacherAttendanceScreen::_isFiltering() const { return !m_search.trimmed().isEmpty() || m_statusFilter; }

QList<TeacherAttendanceModel> PiketTeacherAttendanceScreen::_filteredItems() const
{
    // Passes the status in memory and not the loaded one: with the filter at "sakit", a teacher
    // just switched to "hadir" is judged as "hadir" before anything is saved.
    return m_sheet.matching(m_search, m_statusFilter, [this](const QString& id) { return currentStatus(id); });
}

// ---- Changes by the user ------------------------------------------------------------------------

void PiketTeacherAttendanceScreen::markChanged(const QString& teacherId)
{
    // One entry per teacher however often the status changes, since the list's size is the number
    // on the save button and _save makes one write per entry. The entry stays even when the status
    // returns to its loaded value.
    if (!m_changed.contains(teacherId))
        m_changed << teacherId;
}

QStringList PiketTeacherAttendanceScreen::_getTeacherClasses(const QString& teacherId) const
{
    return m_sheet.classesOf(teacherId, false);
}

QCoro::Task<> PiketTeacherAttendanceScreen::_onStatusChanged(QString teacherId, QString status)
{
    // Taps are ignored for a teacher on leave, for the status already set, and during a load,
    // whose result would overwrite the edit.
    if (m_sheet.onLeave.contains(teacherId) || status == currentStatus(teacherId) || m_loads->isLoading())
        co_return;
    // Partial attendance needs to know which classes were missed, so nothing changes until the
    // picker has been accepted.
    if (status == QLatin1String("hadir_tidak_lengkap")) {
        co_await _showClassHTSelector(teacherId);
        co_return;
    }
    m_current.insert(teacherId, status);
    markChanged(teacherId);
    // The new status records no single class as missed, so the teacher's classes are released and
    // can be picked for others again.
    m_sheet.classHolders.dropTeacher(teacherId);
    renderResults();
    renderFloating();
}

QCoro::Task<> PiketTeacherAttendanceScreen::_showClassHTSelector(QString teacherId)
{
    const QStringList classes = _getTeacherClasses(teacherId);
    if (classes.isEmpty()) {
        SnackBarHelper::warning(this, QStringLiteral("Tidak ada jadwal untuk guru ini"));
        co_return;
    }
    QPointer<PiketTeacherAttendanceScreen> self(this);
    // Remembered because the sheet can be loaded anew while the dialog is open. If the rows then
    // belong to another day, the choice is discarded and not applied to the wrong date.
    const QDate day = m_rowsDate;
    auto* dialog = new piket_teacher_sheet::ClassHtDialog(classes, m_sheet.lessons.value(teacherId),
                                                          m_sheet.classHolders.classesOf(teacherId),
                                                          m_sheet.classHolders, teacherId);
    const int result = co_await toolkit::showDialog(this, dialog);
    if (!self || result != QDialog::Accepted || day != m_rowsDate || m_loads->isLoading())
        co_return;
    const QStringList chosen = dialog->selected();
    // Dropped before the chosen classes are given, so an unticked one is released: going from A
    // and B to B alone leaves A free.
    m_sheet.classHolders.dropTeacher(teacherId);
    for (const QString& c : chosen)
        m_sheet.classHolders.give(c, teacherId);
    m_current.insert(teacherId, QStringLiteral("hadir_tidak_lengkap"));
    markChanged(teacherId);
    for (const TeacherAttendanceModel& r : m_sheet.rows) {
        if (r.teacherId == teacherId)
            continue;
        const bool partial = r.status == QLatin1String("hadir_tidak_lengkap")
                             || currentStatus(r.teacherId) == QLatin1String("hadir_tidak_lengkap");
        if (partial && m_sheet.classHolders.classesOf(r.teacherId).isEmpty()) {
            m_current.insert(r.teacherId, QStringLiteral("hadir"));
            markChanged(r.teacherId);
        }
    }
    // Accepting with no class chosen means none was missed, so the partial status set above
    // becomes "hadir". The teacher stays marked as changed.
    if (chosen.isEmpty())
        m_current.insert(teacherId, QStringLiteral("hadir"));
    renderResults();
    renderFloating();
}

QCoro::Task<> PiketTeacherAttendanceScreen::_showNotesDialog(QString teacherId, QString status)
{
    // `status` decides whether notes apply at all and titles the dialog; accepting changes the
    // notes and leaves the status as it is.
    if (status == QLatin1String("hadir") || m_sheet.onLeave.contains(teacherId))
        co_return;
    // Used only until the dialog opens. A load may replace m_sheet.rows meanwhile and leave this
    // pointer dangling, so the row is searched for again afterwards.
    const TeacherAttendanceModel* row = m_sheet.rowOf(teacherId);
    if (!row)
        co_return;
    QPointer<PiketTeacherAttendanceScreen> self(this);
    const QDate day = m_rowsDate;
    auto* dialog = new piket_teacher_sheet::NotesDialog(status, row->notes.value_or(QString()));
    const int result = co_await toolkit::showDialog(this, dialog);
    if (!self || result != QDialog::Accepted || day != m_rowsDate || m_loads->isLoading())
        co_return;
    const QString text = dialog->text();
    for (TeacherAttendanceModel& r : m_sheet.rows)
        if (r.teacherId == teacherId) {
            r.notes = text;
            break;
        }
    // The notes are a change of the row: the next save writes them.
    markChanged(teacherId);
    renderResults();
    renderFloating();
}

void PiketTeacherAttendanceScreen::_markAllHadir()
{
    if (!toolkit::read<AuthProvider>().user() || m_loads->isLoading())
        return;
    // Goes over the listed rows and not the filtered ones, so an active search does not limit it.
    // With "hadir", "sakit" and "libur" listed and nobody on leave, only the "sakit" row is
    // changed and marked for saving.
    for (const TeacherAttendanceModel& r : _displayItems()) {
        const QString status = currentStatus(r.teacherId);
        if (status != QLatin1String("hadir") && status != QLatin1String("libur")
            && !m_sheet.onLeave.contains(r.teacherId)) {
            m_current.insert(r.teacherId, QStringLiteral("hadir"));
            markChanged(r.teacherId);
        }
    }
    // Classes are held for partial attendance, which this button has just ended, so they are
    // released in one go.
    m_sheet.classHolders.clear();
    m_markAllUsed = true;
    renderResults();
    renderFloating();
}

QCoro::Task<> PiketTeacherAttendanceScreen::_confirmReset()
{
    QPointer<PiketTeacherAttendanceScreen> self(this);
    const bool yes = co_await toolkit::confirm(
        this, {.title = QStringLiteral("Reset Presensi"),
               .message = QStringLiteral("Semua perubahan presensi yang belum disimpan akan dibatalkan. Lanjutkan?"),
               .confirmText = QStringLiteral("Reset"),
               .destructive = true});
    if (!self || !yes)
        co_return;
    // Set here because the load leaves the flag alone for today's scheduled sheet, and "Semua
    // Hadir" would stay hidden. The load does the actual reset by rebuilding the statuses from the
    // stored rows.
    m_markAllUsed = false;
    m_loads->reload();
}

QCoro::Task<> PiketTeacherAttendanceScreen::_save()
{
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    // m_saving blocks a second save of the same entries while the first is still writing.
    if (!user || m_changed.isEmpty() || m_saving || m_loads->isLoading())
        co_return;
    QPointer<PiketTeacherAttendanceScreen> self(this);
    // The day the changes were made on, whatever is picked meanwhile.
    const QDateTime day(m_rowsDate, QTime(0, 0));
    // Statuses and notes are worked out here, before writeFlow is awaited, so the writes carry the
    // state at the moment save was pressed.
    std::vector<QCoro::Task<>> writes;
    for (const QString& teacherId : m_changed) {
        const QString status = currentStatus(teacherId).isEmpty() ? QStringLiteral("hadir") : currentStatus(teacherId);
        std::optional<QString> notes;
        // For partial attendance the notes are made from the classes held, since the row's
        // subtitle reads the class names back from them; with none held a fixed text is used. For
        // other statuses notesKeptFor decides what remains, and without a row the notes stay
        // unset.
        if (status == QLatin1String("hadir_tidak_lengkap")) {
            const QStringList held = m_sheet.classHolders.classesOf(teacherId);
            notes = held.isEmpty() ? QStringLiteral("Tidak lengkap") : TeacherAttendanceModel::missedClassesNotes(held);
        } else {
            if (const TeacherAttendanceModel* row = m_sheet.rowOf(teacherId))
                notes = TeacherAttendanceModel::notesKeptFor(status, row->notes);
        }
        writes.push_back(m_service->upsertTeacherAttendance(day, notes, status, teacherId, user->id));
    }
    // Only the floating buttons change when a save starts, to show "Menyimpan..."; the list is
    // redrawn as well when it ends.
    const auto busy = [this](bool on) {
        m_saving = on;
        if (!on)
            renderResults();
        renderFloating();
    };
    co_await writeFlow(this,
                       {.busy = busy,
                        .failurePrefix = QStringLiteral("Gagal menyimpan: "),
                        .success = QStringLiteral("Presensi guru tersimpan")},
                       [&]() -> QCoro::Task<> {
                           // The marks are cleared only after the wait for the writes. An error
                           // thrown there skips the clearing, so the entries stay listed and can
                           // be saved again; `self` covers a screen closed meanwhile.
                           co_await toolkit::whenAll(std::move(writes));
                           if (self)
                               m_changed.clear();
                       });
}

// ---- Drawing ------------------------------------------------------------------------------------

void PiketTeacherAttendanceScreen::render()
{
    // Comes before the early return, so the buttons follow the load state even when the page
    // itself is left alone.
    renderActions();
    // While a load runs the frame shows its indicator; after a failure, the failure.
    if (m_loads->isPending() || m_states->showsError())
        return;
    // m_onDuty can be true with no rows for the date, when the duty check passed and a later read
    // failed. The "no schedule" panel would be untrue then, so an empty widget takes its place.
    if (sheetShown())
        m_states->showPage(buildPage());
    else // nothing loaded for the chosen date to keep over a failure
        m_states->showEmpty(m_onDuty ? new QWidget : noPiketSchedulePanel(NoScheduleDay::Today));
}

void PiketTeacherAttendanceScreen::renderActions()
{
    m_regenerate->setEnabled(!m_loads->isLoading() && m_onDuty && m_hasSchedules && !m_generating);
    renderFloating();
}

void PiketTeacherAttendanceScreen::renderFloating()
{
    // Without rows of the chosen date there is nothing to save, mark or reset, so buttons from an
    // earlier state are taken away.
    if (m_loads->isLoading() || !sheetShown() || m_sheet.rows.isEmpty()) {
        setFloatingActions(nullptr);
        return;
    }
    // Built anew each time, because the labels and the set of buttons depend on the state: two
    // changed teachers give "Simpan (2)", and with none the save button is absent.
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("floatingActions"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (!m_changed.isEmpty()) {
        auto* save = new toolkit::FloatingActionButton(
            toolkit::Icon("save"),
            m_saving ? QStringLiteral("Menyimpan...") : QStringLiteral("Simpan (%1)").arg(m_changed.size()), true);
        save->setObjectName(QStringLiteral("saveButton"));
        save->setEnabled(!m_saving);
        connect(save, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_save()); });
        column->addWidget(save, 0, Qt::AlignRight);
    }
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    if (!m_markAllUsed) {
        auto* all = new toolkit::FloatingActionButton(toolkit::Icon("check_circle"), QStringLiteral("Semua Hadir"));
        all->setObjectName(QStringLiteral("markAllButton"));
        all->setSmall(true);
        all->setEnabled(!m_saving);
        connect(all, &QPushButton::clicked, this, [this] { _markAllHadir(); });
        row->addWidget(all);
    }
    auto* reset = new toolkit::FloatingActionButton(toolkit::Icon("restart_alt"), QStringLiteral("Reset"));
    reset->setObjectName(QStringLiteral("resetButton"));
    reset->setSmall(true);
    const toolkit::ColorScheme& scheme = AppTheme::scheme();
    reset->setStyleSheet(
        QStringLiteral("background: %1; color: %2;").arg(scheme.errorContainer.name(), scheme.onErrorContainer.name()));
    connect(reset, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_confirmReset()); });
    row->addWidget(reset);
    column->addLayout(row);
    setFloatingActions(box);
}

QWidget* PiketTeacherAttendanceScreen::buildPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("dutySheetPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(8, 12, 8, 120);
    column->setSpacing(8);
    column->addLayout(sheetDateLine(m_date.date(), toolkit::Icon("event")));
    // No rows can mean two things: with schedules the sheet can still be made from here, without
    // them only a text is shown. Both cases return before the search and the list are built.
    if (m_sheet.rows.isEmpty()) {
        column->addSpacing(16);
        if (m_hasSchedules) {
            column->addWidget(dutyCentredGrey(QStringLiteral("Lembar absensi belum dibuat untuk tanggal ini."),
                                              QStringLiteral("emptyText")));
            auto* make = new QPushButton(QStringLiteral("Buat Lembar Absensi"));
            make->setObjectName(QStringLiteral("generateButton"));
            make->setProperty("filled", true);
            make->setEnabled(!m_generating);
            connect(make, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_generate()); });
            column->addWidget(make, 0, Qt::AlignHCenter);
        } else {
            column->addWidget(
                dutyCentredGrey(QStringLiteral("Tidak ada jadwal pelajaran hari ini.\nAbsensi guru tidak tersedia."),
                                QStringLiteral("emptyText")));
        }
        column->addStretch(1);
        return page;
    }
    if (!_displayItems().isEmpty()) {
        // Typing redraws only the counters and the results, so the field itself survives each
        // keystroke with its focus and cursor.
        QWidget* search = teacherSearchField(m_search, this, [this](const QString& text) {
            m_search = text;
            renderResults();
        });
        QWidget* chipScroll = sheetStatusFilter(m_statusFilter, this, [this](const std::optional<QString>& status) {
            m_statusFilter = status;
            renderResults();
        });
        m_results = new QWidget;
        m_results->setObjectName(QStringLiteral("results"));
        auto* results = new QVBoxLayout(m_results);
        results->setContentsMargins(0, 0, 0, 0);
        results->setSpacing(6);
        // The counters stand above the search; they are redrawn with the list.
        column->addWidget(m_results);
        // Each insert goes directly above m_results: date, results becomes date, search, results
        // and then date, search, chips, results. renderResults then puts the counters at index 1,
        // above the search.
        column->insertWidget(column->indexOf(m_results), search);
        column->insertWidget(column->indexOf(m_results), chipScroll);
        // Must follow the addWidget above, because renderResults reaches the page and its layout
        // through the parent of m_results.
        renderResults();
    } else {
        column->addSpacing(16);
        column->addWidget(dutyCentredGrey(QStringLiteral("Tidak ada guru yang perlu diabsensi hari ini."),
                                          QStringLiteral("emptyText")));
    }
    column->addStretch(1);
    return page;
}

void PiketTeacherAttendanceScreen::renderResults()
{
    if (!m_results)
        return;
    auto* column = static_cast<QVBoxLayout*>(m_results->layout());
    // This can run inside the click of a button in the list, as a tap arrives here through
    // statusTapped and _onStatusChanged. The old tiles therefore have to outlive the call.
    clearLayoutLater(column);
    // The counters belong above the search field: they go in the page's own summary holder.
    QWidget* page = m_results->parentWidget();
    // deleteLater waits for the event loop, so the old counters are hidden at once; otherwise both
    // bars could show together.
    if (m_summaryBar) {
        m_summaryBar->hide();
        m_summaryBar->deleteLater();
    }
    // Receives the whole sheet and the statuses in memory, so unsaved edits count and the search
    // or filter plays no part.
    QWidget* bar = sheetCounters(m_sheet, [this](const QString& id) { return currentStatus(id); });
    bar->setParent(page);
    m_summaryBar = bar;
    // Index 0 is the date line, so the counters come right below it on each redraw.
    static_cast<QVBoxLayout*>(page->layout())->insertWidget(1, bar);

    const QList<TeacherDaySheet::Section> sections = m_sheet.sections(_filteredItems());
    if (sections.isEmpty()) {
        column->addSpacing(12);
        column->addWidget(dutyCentredGrey(_isFiltering()
                                              ? QStringLiteral("Tidak ada guru yang cocok dengan pencarian/filter.")
                                              : QStringLiteral("Tidak ada guru yang perlu diabsensi hari ini."),
                                          QStringLiteral("noMatchText")));
        return;
    }
    addSheetSections(column, sections, [&](const TeacherAttendanceModel& r, int number) {
        const QString role = r.teacherRole.value_or(QString());
        // The tile gets the status in memory and not r.status, so it highlights an unsaved tap. It
        // keeps that status for its lifetime, which is why a change needs new tiles.
        auto* tile = new piket_teacher_sheet::TeacherAttendanceTile(
            r, number, currentStatus(r.teacherId), role.isEmpty() ? QString() : Roles::label(role),
            m_sheet.onLeave.contains(r.teacherId), m_sheet.lessons.value(r.teacherId));
        // Copied because the handlers run after this pass, when the row behind the reference may
        // have been replaced by a load.
        const QString teacherId = r.teacherId;
        connect(
            tile, &piket_teacher_sheet::TeacherAttendanceTile::statusTapped, this,
            [this, teacherId](const QString& status) { toolkit::fireAndForget(_onStatusChanged(teacherId, status)); });
        connect(
            tile, &piket_teacher_sheet::TeacherAttendanceTile::notesRequested, this,
            [this, teacherId](const QString& status) { toolkit::fireAndForget(_showNotesDialog(teacherId, status)); });
        column->addWidget(tile);
    });
}
