/*
 * Lets a teacher choose an assignment, a date and a lesson, and shows how each student of the
 * class stands in that lesson. A choice sets its member and the flag that marks lessons or rows as
 * outdated, then calls m_loads->reload(), which runs _load(). That takes copies of the choice,
 * awaits readMonitor(), drops a result the choice has overtaken, and otherwise fills the members
 * that render() draws from. Missed lessons picked under a student stay in memory in
 * m_missedPeriods, and a new read of the rows replaces them.
 */
#include "screens/guru_mapel/attendance_monitor_screen.h"

#include "helpers/app_exception.h"
#include "helpers/format_helpers.h"
#include "models/user_model.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "providers/auth_provider.h"
#include "screens/guru_mapel/attendance_monitor_parts.h"
#include "screens/shared/widgets/attendance_screen_parts.h"
#include "services/realtime_service.h"
#include "widgets/card_list.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "helpers/failure_text.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/text_style.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <exception>
#include <functional>

using namespace period_monitor;
namespace rules = period_attendance;

namespace {

// The status that brings the notes and the chooser of missed lessons into a card;
// StudentAttendanceTile tests for the same key.
const QString kMonitorHt = QStringLiteral("hadir_tidak_lengkap");

// A centred icon over a text, for the states of the student list.
QWidget* messagePage(std::optional<toolkit::Icon> icon, QLabel* text, const char* name)
{
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(32, 24, 32, 24);
    column->addStretch(1);
    if (icon) {
        column->addWidget(new IconView(*icon, 56, material::kGrey500), 0, Qt::AlignHCenter);
        column->addSpacing(8);
    }
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    toolkit::setSecondaryText(text);
    column->addWidget(text);
    column->addStretch(1);
    return page;
}

QDate monitorToday() { return platform::Services::clock().currentDate(); }

// What one load of the monitor reads: the assignments, the lessons of the chosen assignment on the
// date, the chosen lesson's rows, each only when asked for (or when an earlier step chose anew).
struct MonitorRead {
    // Unset means the step did not run, an empty list that it ran and found nothing.
    std::optional<QList<TeachingAssignmentModel>> assignments;
    // Needed beside the teacher's own lessons because rules::numberClassDay() numbers the lessons
    // from the class's full day.
    std::optional<QList<ScheduleModel>> classDay;
    std::optional<QList<ScheduleModel>> teacherLessons;
    struct Rows {
        QList<rules::LessonRow> rows;
        QList<PermissionRequestModel> permissions;
        QList<AttendanceModel> daily;
    };
    std::optional<Rows> rows;
};

// Awaits `step`; its failure is rethrown as `prefix` and the failure's text, which the screen shows
// as it stands.
template <typename T> QCoro::Task<T> monitorStep(QCoro::Task<T> step, QString prefix)
{
    try {
        co_return co_await std::move(step);
    } catch (const std::exception& e) {
        // failureText() is called while the exception is still alive. A failure that is not a
        // std::exception passes through without the prefix.
        throw AppException(prefix, failureText(e));
    }
}

// Three steps, each feeding the next: assignments, lessons, rows. Reading the assignments anew
// picks the first one and forces the lessons to be read, which in turn picks the first lesson. The
// parameters are taken by value because the coroutine can outlive the call that started it, and
// references could dangle across a co_await. The screen's members are not touched; _load() stores
// the result.
QCoro::Task<MonitorRead> readMonitor(GuruMapelService service, QString userId, bool readAssignments, bool readLessons,
                                     std::optional<TeachingAssignmentModel> assignment,
                                     std::optional<ScheduleModel> lesson, QDateTime date,
                                     std::function<void()> rowsBegin)
{
    MonitorRead read;
    if (readAssignments) {
        read.assignments =
            co_await monitorStep(service.getMyTeachingAssignments(userId), QStringLiteral("Gagal memuat penugasan: "));
        assignment = read.assignments->isEmpty() ? std::nullopt : std::optional(read.assignments->first());
        readLessons = true;
    }
    if (readLessons) {
        // The old lesson may belong to another assignment or weekday. If no lesson is found, it
        // stays unset and the rows are not asked for.
        lesson.reset();
        if (assignment) {
            const QString prefix = QStringLiteral("Gagal memuat jadwal: ");
            // The teacher's lessons are looked up by class and subject, and subjectId is
            // dereferenced below.
            if (!assignment->subjectId)
                throw AppException(prefix, QStringLiteral("Penugasan tanpa kelas atau mata pelajaran"));
            const int weekday = date.date().dayOfWeek();
            read.classDay = co_await monitorStep(service.getClassSchedulesForDay(assignment->classId, weekday), prefix);
            // The service is asked for the assignment's schedules without a day, so they are
            // narrowed to the weekday here.
            read.teacherLessons = rules::teacherLessonsOn(
                co_await monitorStep(service.getSchedulesForAssignment(assignment->classId, *assignment->subjectId),
                                     prefix),
                weekday);
            // _load() chooses the first lesson in the same way; if the two differed, the rows
            // would belong to another lesson than the one marked as chosen.
            if (!read.teacherLessons->isEmpty())
                lesson = read.teacherLessons->first();
        }
    }
    if (assignment && lesson) {
        // Called just before the requests are made, so a read of the rows that fails later counts
        // as begun too.
        rowsBegin();
        const QString classId = assignment->classId;
        // The three reads are awaited together and fail under one prefix, so read.rows is set only
        // when all three have come.
        auto [rows, permissions, daily] = co_await monitorStep(
            toolkit::whenAll(service.getPeriodAttendance(classId, date.date(), lesson->id),
                             service.getActivePermissionsByClass(classId),
                             service.getDailyAttendance(classId, date.toString(QStringLiteral("yyyy-MM-dd")))),
            QStringLiteral("Gagal memuat presensi: "));
        read.rows = MonitorRead::Rows{std::move(rows), std::move(permissions), std::move(daily)};
    }
    co_return read;
}

} // namespace

GuruMapelAttendanceScreen::GuruMapelAttendanceScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_selectedDate(platform::Services::clock().now())
{
    setObjectName(QStringLiteral("guruMapelAttendanceScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Presensi per Jam"), .refreshName = QString()});

    auto* none = styledLabel(QStringLiteral("Anda belum ditugaskan mengajar."), toolkit::TextStyle::BodyLarge,
                             "noAssignmentText");
    m_noAssignmentPage = messagePage(std::nullopt, none, "noAssignmentPage");
    m_monitorPage = buildMonitorPage();
    m_pages = new PageStates(m_monitorPage, m_noAssignmentPage);
    m_pages->setObjectName(QStringLiteral("monitorPages"));
    m_frame->setBody(m_pages);
    setScrollTarget(m_list->scrollArea());

    // Every load shows the loading page until it ends; the failure's text carries its own prefix.
    m_loads = m_frame->setLoads(
        m_pages, [this] { return _load(); }, [this] { render(); });
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QString());
    m_loads->setRetryWhenNothingShown(true);
    m_loads->setLoadingHidesCards(true);
    RealtimeService::current().addListener(this, [this] { _onMasterDataChanged(); });
}

// Defined here, where ScreenFrame is a complete type, because the unique_ptr in m_frame needs that
// to delete it.
GuruMapelAttendanceScreen::~GuruMapelAttendanceScreen() = default;

bool GuruMapelAttendanceScreen::isLoading() const { return m_loads->isPending(); }

// ---- building ----------------------------------------------------------------------------------------

QWidget* GuruMapelAttendanceScreen::buildMonitorPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("monitorPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(4);

    m_assignmentBox = new toolkit::DropDown(QStringLiteral("Kelas • Mata Pelajaran"));
    m_assignmentBox->setObjectName(QStringLiteral("assignmentDropDown"));
    connect(m_assignmentBox, &toolkit::DropDown::activated, this, [this](int index) { chooseAssignment(index); });
    auto* boxRow = new QHBoxLayout;
    boxRow->setContentsMargins(16, 0, 16, 4);
    boxRow->addWidget(m_assignmentBox);
    column->addLayout(boxRow);

    auto* periods = new QVBoxLayout;
    periods->setContentsMargins(18, 2, 18, 2);
    periods->setSpacing(4);
    m_periodHeading = styledLabel(QString(), toolkit::TextStyle::LabelSmall, "periodHeading");
    toolkit::setSecondaryText(m_periodHeading);
    periods->addWidget(m_periodHeading);
    m_lessonChipRow = new QWidget;
    m_lessonChipRow->setObjectName(QStringLiteral("lessonChips"));
    new toolkit::FlowLayout(m_lessonChipRow, 6, 6);
    periods->addWidget(m_lessonChipRow);
    m_noLessonText = styledLabel(QString(), toolkit::TextStyle::BodySmall, "noLessonText");
    m_noLessonText->setWordWrap(true);
    toolkit::setSecondaryText(m_noLessonText);
    periods->addWidget(m_noLessonText);
    column->addLayout(periods);

    m_dateSelector = new attendance_sheet::DateSelector;
    connect(m_dateSelector, &toolkit::Card::clicked, this, [this] { toolkit::fireAndForget(_pickDate()); });
    column->addWidget(m_dateSelector);

    m_summary = new period_monitor::SummaryBar;
    column->addWidget(m_summary);

    m_countRow = new QWidget;
    auto* counts = new QHBoxLayout(m_countRow);
    counts->setContentsMargins(20, 2, 20, 2);
    m_rowCount = styledLabel(QString(), toolkit::TextStyle::BodySmall, "rowCount");
    toolkit::setSecondaryText(m_rowCount);
    counts->addWidget(m_rowCount);
    counts->addStretch(1);
    m_filledCount = styledLabel(QString(), toolkit::TextStyle::LabelMedium, "filledCount");
    counts->addWidget(m_filledCount);
    column->addWidget(m_countRow);

    QColor lateTint = material::kYellow800;
    lateTint.setAlpha(36);
    auto* lateBox = new TintedBox(lateTint, 10);
    QColor lateBorder = material::kYellow800;
    lateBorder.setAlpha(150);
    lateBox->setBorder(lateBorder, 1);
    lateBox->setObjectName(QStringLiteral("lateArrivals"));
    auto* late = new QVBoxLayout(lateBox);
    late->setContentsMargins(12, 8, 12, 8);
    late->setSpacing(4);
    auto* lateHead = new QHBoxLayout;
    lateHead->setSpacing(6);
    lateHead->addWidget(new IconView(toolkit::Icon("login"), 16, material::kYellow800));
    m_lateTitle = styledLabel(QString(), toolkit::TextStyle::LabelMedium, "lateTitle");
    m_lateTitle->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(material::kYellow800.name()));
    lateHead->addWidget(m_lateTitle, 1);
    late->addLayout(lateHead);
    m_lateLines = styledLabel(QString(), toolkit::TextStyle::BodySmall, "lateLines");
    m_lateLines->setWordWrap(true);
    m_lateLines->setStyleSheet(QStringLiteral("color: %1;").arg(kMonitorDarkAmber.name()));
    late->addWidget(m_lateLines);
    auto* lateRow = new QHBoxLayout;
    lateRow->setContentsMargins(16, 2, 16, 2);
    lateRow->addWidget(lateBox);
    // The box is wrapped so that hiding m_lateBox takes the outer margins away too and leaves no
    // gap.
    m_lateBox = new QWidget;
    m_lateBox->setLayout(lateRow);
    column->addWidget(m_lateBox);

    // The list of students (loading, none, or their cards), or the page of an assignment without
    // lessons that day.
    m_listStates = new QStackedWidget;
    m_listStates->setObjectName(QStringLiteral("listStates"));
    m_list = new CardList(
        messagePage(toolkit::Icon("people"),
                    styledLabel(QStringLiteral("Belum ada siswa"), toolkit::TextStyle::BodyLarge, "noStudentsText"),
                    "noStudentsView"),
        QStringLiteral("studentList"));
    // Pull-down (or F5) reads the rows again.
    m_list->setRefreshKey([this] {
        if (m_chosenLesson)
            m_loads->reload();
    });
    // Added first, so it has index 0; renderRows() shows the page added next by its index, 1.
    m_listStates->addWidget(m_list);
    m_noScheduleText = styledLabel(QString(), toolkit::TextStyle::BodyLarge, "noScheduleText");
    m_listStates->addWidget(messagePage(toolkit::Icon("event_busy"), m_noScheduleText, "noScheduleView"));
    column->addWidget(m_listStates, 1);
    return page;
}

// ---- loads -------------------------------------------------------------------------------------------

QCoro::Task<> GuruMapelAttendanceScreen::_load()
{
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    if (!user)
        co_return; // nobody signed in: the screen stays in its loading state
    // The assignments are read until one load has stored them; after that a load rereads the
    // lessons only when m_lessonsStale is set, and otherwise just the rows of the chosen lesson.
    const bool readAssignments = !m_assignmentsKnown;
    const bool readLessons = readAssignments || m_lessonsStale;
    // Copies of the choice as it is now. The members can change while the read is awaited, and the
    // comparison further down needs the state the request was made with.
    const std::optional<int> chosen = m_chosenAssignment;
    const std::optional<TeachingAssignmentModel> assignment =
        chosen ? std::optional(m_assignments.value(*chosen)) : std::nullopt;
    const std::optional<ScheduleModel> lesson = m_chosenLesson;
    const QDateTime date = m_selectedDate;
    // The callback may run after the screen is gone, and the guarded pointer is then null.
    QPointer<GuruMapelAttendanceScreen> self(this);
    auto read = co_await m_loads->read(
        readMonitor(m_service, user->id, readAssignments, readLessons, assignment, lesson, date, [self] {
            if (self)
                ++self->m_rowReadsBegun;
        }));
    if (!read)
        co_return;
    // A choice made meanwhile has its own load queued.
    const auto lessonId = [](const std::optional<ScheduleModel>& l) { return l ? l->id : QString(); };
    // After a first read of the assignments the choice is made below, so there is nothing to
    // compare. The lesson is compared only if it was kept, because a reread of the lessons picks
    // one anew. If the teacher moves from Monday to Tuesday while Monday's rows are on their way,
    // the dates differ and Monday's rows are dropped.
    if (!readAssignments
        && (chosen != m_chosenAssignment || date != m_selectedDate
            || (!readLessons && lessonId(lesson) != lessonId(m_chosenLesson))))
        co_return;
    if (read->assignments) {
        m_assignments = std::move(*read->assignments);
        // Index 0 matches the assignment whose lessons readMonitor() went on to read. readLessons
        // is also true here, so the next block replaces the lessons of the old choice.
        m_chosenAssignment = m_assignments.isEmpty() ? std::nullopt : std::optional<int>(0);
        m_assignmentsKnown = true;
        m_lessonsKnown = false;
    }
    if (readLessons) {
        m_classDay = rules::numberClassDay(read->classDay.value_or(QList<ScheduleModel>()));
        m_teacherLessons = read->teacherLessons.value_or(QList<ScheduleModel>());
        m_chosenLesson = m_teacherLessons.isEmpty() ? std::nullopt : std::optional(m_teacherLessons.first());
        // No assignment means no lessons were looked up, so an empty m_teacherLessons must not be
        // taken for a day without lessons.
        m_lessonsKnown = m_chosenAssignment.has_value();
        m_lessonsStale = false;
        m_rowsLoaded = false;
    }
    if (read->rows) {
        // Runs after the numbering above because it works with m_classDay.periods, which a new
        // weekday may have changed.
        rules::LessonOutcome outcome =
            rules::workOutLesson(read->rows->rows, read->rows->permissions, read->rows->daily, m_classDay.periods);
        m_rows = read->rows->rows;
        m_overrides = outcome.overrides;
        m_locked = outcome.locked;
        m_lockReasons = outcome.lockReasons;
        m_dailyNotes = outcome.dailyNotes;
        m_missedPeriods = outcome.missedPeriods;
        m_lateArrivals = outcome.lateArrivals;
        // The choices of missed lessons have just been overwritten, so no student counts as
        // changed and _onMasterDataChanged() may reload again.
        m_changedStudents.clear();
        ++m_rowsVersion;
        m_rowsLoaded = true;
    }
    render();
}

QCoro::Task<> GuruMapelAttendanceScreen::_pickDate()
{
    // The screen can be destroyed while the picker is open, so `self` is checked before a member
    // is touched.
    QPointer<GuruMapelAttendanceScreen> self(this);
    const std::optional<QDate> picked = co_await toolkit::showDatePicker(
        this, {.initialDate = m_selectedDate.date(), .firstDate = QDate(2020, 1, 1), .lastDate = monitorToday()});
    if (!self || !picked)
        co_return;
    const QDateTime chosen(*picked, QTime(0, 0));
    if (chosen == m_selectedDate)
        co_return;
    // The flags go before the redraw: with m_lessonsStale set, render() does not draw the old
    // day's lessons under the new date.
    m_selectedDate = chosen;
    m_lessonsStale = true;
    m_rowsLoaded = false;
    render();
    m_loads->reload();
}

// Once a missed lesson has been picked, changes from elsewhere start no load until new rows are
// stored, since that is where m_changedStudents is cleared. With a lesson chosen its rows are read
// again; with an assignment but no lesson, the lessons are read first.
void GuruMapelAttendanceScreen::_onMasterDataChanged()
{
    if (!m_changedStudents.isEmpty())
        return; // missed lessons chosen here would be lost
    if (!m_chosenLesson && m_chosenAssignment)
        m_lessonsStale = true; // the assignment's lessons may have come meanwhile
    if (m_chosenLesson || m_chosenAssignment)
        m_loads->reload();
}

// Kept in memory only: the list replaces the student's earlier one, and a card made again reads it
// back from m_missedPeriods. The mark in m_changedStudents holds off reloads from
// _onMasterDataChanged().
void GuruMapelAttendanceScreen::_onMissedPeriodsChanged(const QString& studentId, const QStringList& labels)
{
    m_missedPeriods.insert(studentId, labels);
    m_changedStudents.insert(studentId);
}

void GuruMapelAttendanceScreen::chooseAssignment(int index)
{
    // An index outside the list, such as -1, leaves the choice as it is.
    if (index < 0 || index >= m_assignments.size())
        return;
    m_chosenAssignment = index;
    // The lesson still chosen belongs to the previous assignment; the stale flag makes the load
    // pick a new one.
    m_lessonsStale = true;
    m_rowsLoaded = false;
    render();
    m_loads->reload();
}

void GuruMapelAttendanceScreen::chooseLesson(const ScheduleModel& lesson)
{
    // m_lessonsStale is not set here, because another lesson of the same day needs new rows but
    // neither new lessons nor new numbers.
    m_chosenLesson = lesson;
    m_rowsLoaded = false;
    render();
    m_loads->reload();
}

// ---- the rules on the rows -----------------------------------------------------------------------------

QString GuruMapelAttendanceScreen::_effective(const rules::LessonRow& row) const
{
    return rules::effectiveStatus(row, m_overrides);
}

rules::Counts GuruMapelAttendanceScreen::counts() const { return rules::countRows(m_rows, m_overrides); }

// ---- drawing -------------------------------------------------------------------------------------------

QString GuruMapelAttendanceScreen::assignmentText(const TeachingAssignmentModel& assignment) const
{
    return assignment.className + QStringLiteral(" • ") + assignment.subjectName;
}

void GuruMapelAttendanceScreen::render()
{
    // While a load runs the page shows its loading state; after a failure, the failure.
    if (m_loads->isPending() || m_pages->state() == PageStates::State::Error)
        return;
    if (m_assignments.isEmpty()) {
        m_pages->showEmpty();
        return;
    }
    // Nothing read for the choice made yet: a failure shows in its place.
    if (m_lessonsStale || (m_chosenLesson && !m_rowsLoaded))
        return;
    m_pages->showContent();
    renderChoosers();
    renderRows();
}

void GuruMapelAttendanceScreen::renderChoosers()
{
    QStringList texts;
    for (const TeachingAssignmentModel& assignment : m_assignments)
        texts << assignmentText(assignment);
    if (texts != m_assignmentTexts) {
        // Without the block, filling the box could reach chooseAssignment() through the
        // drop-down's signal and start a load.
        const QSignalBlocker block(m_assignmentBox);
        m_assignmentBox->clear();
        m_assignmentBox->addItems(texts);
        m_assignmentTexts = texts;
    }
    if (m_chosenAssignment && m_assignmentBox->currentIndex() != *m_chosenAssignment) {
        const QSignalBlocker block(m_assignmentBox);
        m_assignmentBox->setCurrentIndex(*m_chosenAssignment);
    }

    // The lesson chips, one per lesson of the teacher that day; made anew only when the lessons
    // change (a chip's own tap redraws the screen while the chip is still reporting it).
    const bool hasLessons = !m_teacherLessons.isEmpty();
    // Joins each lesson's id and number, so a lesson that keeps its id but moves within the day
    // still renews the chips: "a7#3" becomes "a7#4". A lesson without a number counts as 0.
    QStringList signature;
    for (const ScheduleModel& lesson : m_teacherLessons)
        signature << lesson.id + QLatin1Char('#') + QString::number(m_classDay.numberById.value(lesson.id, 0));
    if (signature != m_lessonChipSignature) {
        m_lessonChipSignature = signature;
        qDeleteAll(m_lessonChips);
        m_lessonChips.clear();
        for (const ScheduleModel& lesson : m_teacherLessons) {
            auto* chip = new toolkit::Chip(QStringLiteral("Jam %1").arg(m_classDay.numberById.value(lesson.id, 0)));
            chip->setObjectName(QStringLiteral("lessonChip"));
            chip->setProperty("scheduleId", lesson.id);
            chip->setFocusPolicy(Qt::NoFocus);
            // The lesson is captured by value, since m_teacherLessons is replaced by later loads
            // while the chip may live on.
            connect(chip, &QAbstractButton::clicked, this, [this, lesson] { chooseLesson(lesson); });
            m_lessonChipRow->layout()->addWidget(chip);
            m_lessonChips << chip;
        }
    }
    // Set on all chips at each redraw, so the mark follows m_chosenLesson rather than a chip's own
    // toggling; with no lesson chosen none is marked.
    for (toolkit::Chip* chip : m_lessonChips)
        chip->setChecked(m_chosenLesson && m_chosenLesson->id == chip->property("scheduleId").toString());
    const int weekday = m_selectedDate.date().dayOfWeek();
    m_periodHeading->setText(hasLessons || !m_lessonsKnown ? QStringLiteral("Jam Pelajaran (diambil dari jadwal)")
                                                           : QStringLiteral("Jam Pelajaran"));
    m_lessonChipRow->setVisible(hasLessons);
    m_noLessonText->setText(QStringLiteral("Tidak ada jam mengajar di hari ini (") + rules::dayName(weekday)
                            + QStringLiteral(")."));
    // Shown only when the lessons were looked up and there were none, not while they are unknown.
    m_noLessonText->setVisible(!hasLessons && m_lessonsKnown);

    const QDate date = m_selectedDate.date();
    m_dateSelector->setDate(date, formatDate(date, QStringLiteral("dddd, d MMMM yyyy")),
                            date.toString(QStringLiteral("yyyy-MM-dd"))
                                == monitorToday().toString(QStringLiteral("yyyy-MM-dd")));
}

void GuruMapelAttendanceScreen::renderRows()
{
    const bool showLesson = !m_teacherLessons.isEmpty();
    m_summary->setVisible(showLesson);
    m_countRow->setVisible(showLesson);
    // The box needs both a lesson and someone who came late; a list left over from an earlier
    // lesson stays hidden when the day has none.
    m_lateBox->setVisible(showLesson && !m_lateArrivals.isEmpty());
    if (!m_lessonsKnown) {
        m_listStates->setCurrentWidget(m_list);
        m_list->showLoading();
        return;
    }
    if (!showLesson) {
        const TeachingAssignmentModel assignment = m_assignments.value(m_chosenAssignment.value_or(0));
        m_noScheduleText->setText(QStringLiteral("Belum ada jadwal untuk ") + assignmentText(assignment)
                                  + QStringLiteral("."));
        m_listStates->setCurrentIndex(1);
        return;
    }

    const rules::Counts c = counts();
    m_summary->setCounts(c.total, c.hadir, c.ht, c.absen, c.sakit, c.izin, c.pulangIzin, c.pulangSakit);
    m_rowCount->setText(QString::number(c.total) + QStringLiteral(" siswa"));
    m_filledCount->setText(QString::number(c.filled) + QStringLiteral(" sudah dioverride"));
    m_lateTitle->setText(QStringLiteral("Hadir mulai tengah: ") + QString::number(m_lateArrivals.size())
                         + QStringLiteral(" siswa"));
    QStringList lines;
    for (const rules::LateArrival& late : m_lateArrivals)
        lines << QStringLiteral("• ") + late.name + QStringLiteral(" — ") + late.notes;
    m_lateLines->setText(lines.join(QLatin1Char('\n')));

    // The cards are made afresh when new rows have come; a chip toggled since has already drawn
    // itself, and a card made again later takes the choice from m_missedPeriods.
    m_listStates->setCurrentWidget(m_list);
    // A list still in its loading state is filled even if the version matches, or it would keep
    // loading. Otherwise cards of the same version stay, and with them the chips the teacher has
    // toggled.
    if (m_drawnVersion == m_rowsVersion && m_list->state() != CardList::State::Loading)
        return;
    m_drawnVersion = m_rowsVersion;
    // The cards are built by index from m_rows, so each change of m_rows has to raise
    // m_rowsVersion, as _load() does.
    m_list->setRecords(int(m_rows.size()), [this](int index) { return makeRowCard(index); });
}

QWidget* GuruMapelAttendanceScreen::makeRowCard(int index)
{
    const rules::LessonRow& row = m_rows.at(index);
    const QString& id = row.student.id;
    period_monitor::StudentAttendanceTile::Data data;
    data.student = row.student;
    data.effectiveStatus = _effective(row);
    // A missing daily status counts as present, so the tile reads "Otomatis (harian: Hadir)" if
    // there is neither a lock nor an override.
    data.baseStatus = row.baseStatus.isEmpty() ? QStringLiteral("hadir") : row.baseStatus;
    data.hasOverride = m_overrides.contains(id);
    data.locked = m_locked.contains(id);
    if (m_lockReasons.contains(id))
        data.lockReason = m_lockReasons.value(id);
    if (data.effectiveStatus == kMonitorHt && m_dailyNotes.contains(id))
        data.notes = m_dailyNotes.value(id);

    // The student's tile, and under it the chooser of missed lessons for a partly present one.
    auto* card = new QWidget;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new period_monitor::StudentAttendanceTile(data));
    if (data.effectiveStatus == kMonitorHt) {
        auto* selector =
            new attendance_sheet::MissingPeriodSelector(attendance_sheet::MissingPeriodSelector::Look::Monitor);
        selector->setProperty("studentId", id);
        // Filled before the signal is connected, so a signal sent by the filling cannot mark the
        // student as changed and hold off later reloads.
        selector->setLessons(rules::periodLabels(m_classDay.periods), m_missedPeriods.value(id));
        // `id` refers into m_rows, but the capture copies the string, so the handler stays valid
        // after m_rows is replaced.
        connect(selector, &attendance_sheet::MissingPeriodSelector::selectionChanged, this,
                [this, id](const QStringList& labels) { _onMissedPeriodsChanged(id, labels); });
        column->addWidget(selector);
    }
    return card;
}
