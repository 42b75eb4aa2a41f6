// The timetable editor's frame, loading, title-bar actions, class tabs and pickers.
#include "screens/kurikulum/schedule_screen.h"

#include "config/routes.h"
#include "config/theme.h"
#include "models/period_setting_model.h"
#include "models/schedule_model.h"
#include "providers/auth_provider.h"
#include "screens/kurikulum/schedule_screen_parts.h"
#include "widgets/elided_label.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"

#include "helpers/failure_text.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/tab_bar.h"
#include "toolkit/widgets/text_style.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Stands for "no level chosen": m_selectedLevel holds nothing for it, and _levelName turns that
// back into this text for the service.
const QString kDefaultLevel = QStringLiteral("Default");
const QString kScheduleTitle = QStringLiteral("Jadwal Pelajaran");

// Whether the signed-in user may change the timetable: the curriculum coordinator or the
// administrator, by any of the user's roles (the database applies the same test).
bool userMayEdit()
{
    // Without registered providers or an AuthProvider the answer is no, so the screen then opens
    // for reading only.
    toolkit::Providers* providers = toolkit::Providers::current();
    if (!providers || !providers->isRegistered<AuthProvider>())
        return false;
    const QStringList roles = providers->read<AuthProvider>().roles();
    return roles.contains(QStringLiteral("kurikulum")) || roles.contains(QStringLiteral("admin"));
}

} // namespace

const QStringList& KurikulumScheduleScreen::presetActivities()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const QStringList activities{
        QStringLiteral("Upacara"),      QStringLiteral("Istirahat"),        QStringLiteral("Senam"),
        QStringLiteral("Kegiatan BK"),  QStringLiteral("English Activity"), QStringLiteral("Bilingual"),
        QStringLiteral("Gotong Royong")};
    return activities;
}

// The right to edit is read once, here; roles that change while the screen is open do not alter
// m_canEdit.
KurikulumScheduleScreen::KurikulumScheduleScreen(QWidget* parent) : toolkit::Scaffold(parent), m_canEdit(userMayEdit())
{
    setObjectName(QStringLiteral("kurikulumScheduleScreen"));
    // Has to run first: it creates m_frame, m_page, m_tabs and the buttons that the load cycle,
    // the connection and render() below use without a null check.
    _buildFrame();
    m_loads = m_frame->setLoads(
        m_page, [this] { return _load(); }, [this] { render(); });
    m_loads->setLoadingHidesCards(true);
    // Moving between progress, error, empty state and content changes which tabs and actions may
    // show, but the grid need not be rebuilt for that, so only the chrome follows this signal.
    connect(m_page, &PageStates::stateChanged, this, [this] { _renderChrome(); });
    render();
}

KurikulumScheduleScreen::~KurikulumScheduleScreen() = default;

bool KurikulumScheduleScreen::isLoading() const { return m_loads->isPending(); }

// Copies a stored row into an editable cell. The id is the row's own, while the uid is new on
// every call, so the same row read twice gives two cells with equal ids and different uids.
KurikulumScheduleScreen::Cell KurikulumScheduleScreen::_cellOf(const ScheduleModel& row)
{
    Cell cell;
    cell.id = row.id;
    cell.classId = row.classId;
    cell.subjectId = row.subjectId;
    cell.teacherId = row.teacherId;
    cell.day = row.day;
    cell.startTime = row.startTime;
    cell.endTime = row.endTime;
    cell.activity = row.activity;
    cell.className = row.className;
    cell.subjectName = row.subjectName;
    cell.teacherName = row.teacherName;
    cell.uid = _newUid();
    return cell;
}

// Makes the current cells the baseline that _hasChanges compares with. Cells without an id have no
// stored row and are left out, so their presence alone makes the two sizes differ. Each copy gets
// a uid of its own, so a uid never names both a cell and its saved copy. Call it after m_cells has
// been replaced, not before.
void KurikulumScheduleScreen::_keepSavedCopy()
{
    m_saved.clear();
    for (const Cell& cell : std::as_const(m_cells))
        if (cell.id) {
            Cell copy = cell;
            copy.uid = _newUid();
            m_saved.insert(*cell.id, copy);
        }
}

QString KurikulumScheduleScreen::_newUid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// ---- Loading ------------------------------------------------------------------------------

namespace {

// One load: the five lists side by side, then the rows of the level that stays chosen. A failure
// is told, not thrown: a failed read of the lists replaces nothing, a failed read of the rows
// keeps the rows shown while the lists are replaced.
struct TimetableRead {
    QList<ScheduleModel> schedules;
    QList<ClassModel> classes;
    QList<SubjectModel> subjects;
    QList<UserModel> teachers;
    QStringList levels;
    // Unset means the rows were not read. An empty list is a real answer and makes _setTimeSlots
    // use the built-in rows, so the two must not be mixed up.
    std::optional<QList<PeriodSettingModel>> periods;
    // At most one of the two failures is set, because a failed read of the lists returns before
    // the rows are asked for.
    std::optional<QString> listsFailure;
    std::optional<QString> rowsFailure;
};

QCoro::Task<TimetableRead> readTimetable(KurikulumService service, std::optional<QString> selectedLevel)
{
    // The lists are assigned only once the joint wait has delivered all five; an exception from it
    // leaves them all empty, and the caller must look at listsFailure before using any of them.
    TimetableRead read;
    try {
        std::tie(read.schedules, read.classes, read.subjects, read.teachers, read.levels) =
            co_await toolkit::whenAll(service.getSchedules(), service.getClasses(), service.getSubjects(),
                                      service.getTeachers(), service.getPeriodLevels());
    } catch (const std::exception& e) {
        read.listsFailure = failureText(e);
        co_return read;
    }
    // This is why the rows wait for the lists: only the fresh levels tell whether the chosen one
    // still exists. With "SMA" chosen and only "SD" and "SMP" read, the rows of "Default" are
    // asked for.
    const QString level = selectedLevel && read.levels.contains(*selectedLevel) ? *selectedLevel : kDefaultLevel;
    try {
        read.periods = co_await service.getPeriodSettings(level);
    } catch (const std::exception& e) {
        read.rowsFailure = failureText(e);
    }
    co_return read;
}

} // namespace

QCoro::Task<> KurikulumScheduleScreen::_load()
{
    // The reads run on a copy of the service, so closing the screen meanwhile leaves them whole.
    std::optional<TimetableRead> read = co_await m_loads->read(readTimetable(m_service, m_selectedLevel));
    // An empty result ends the load here, before any member is touched.
    if (!read)
        co_return;
    if (read->listsFailure) {
        const QString text = QStringLiteral("Gagal memuat: ") + *read->listsFailure;
        // Nothing read yet: the reason with "Coba Lagi" in place of a timetable without classes.
        if (!m_listsRead) {
            m_page->showError(text);
            co_return;
        }
        // A failed reload keeps the earlier lists and cells, so the page returns to them and the
        // reason appears only as a passing message.
        m_page->showContentOr(!m_classes.isEmpty());
        render();
        SnackBarHelper::plain(this, text);
        co_return;
    }
    auto& classes = read->classes;
    // The sorted order becomes the order of the tabs, and _classId relies on both being the same.
    // Classes without a grade count as 9999 and so come last: 8 "8B", no grade "Tahfiz" and 7 "7A"
    // become 7A, 8B, Tahfiz. Equal grades go by name.
    std::stable_sort(classes.begin(), classes.end(), [](const ClassModel& a, const ClassModel& b) {
        const int ga = a.grade.value_or(9999);
        const int gb = b.grade.value_or(9999);
        return ga != gb ? ga < gb : a.name < b.name;
    });
    QList<Cell> cells;
    cells.reserve(read->schedules.size());
    for (const ScheduleModel& row : std::as_const(read->schedules))
        cells.append(_cellOf(row));

    // Same test as in readTimetable, so the picker falls back to "Default" together with the rows
    // that were read for it.
    if (m_selectedLevel && !read->levels.contains(*m_selectedLevel))
        m_selectedLevel.reset();
    // Picks are matched by id, so a renamed teacher or subject stays picked and only one that is
    // gone from the new list is dropped. These checks must stay above the moves below, which empty
    // the lists they search.
    if (m_pickedTeacher && std::none_of(read->teachers.begin(), read->teachers.end(), [&](const UserModel& t) {
            return t.id == m_pickedTeacher->id;
        }))
        m_pickedTeacher.reset();
    if (m_pickedSubject && std::none_of(read->subjects.begin(), read->subjects.end(), [&](const SubjectModel& s) {
            return s.id == m_pickedSubject->id;
        }))
        m_pickedSubject.reset();

    // From now on a failed reload keeps the timetable on screen instead of replacing it with the
    // error page.
    m_listsRead = true;
    m_classes = std::move(classes);
    m_subjects = std::move(read->subjects);
    m_teachers = std::move(read->teachers);
    m_levels = std::move(read->levels);
    m_cells = std::move(cells);
    // Follows the new cells directly, so that the rows just read count as saved and not as
    // changes.
    _keepSavedCopy();
    m_slotLoads.begin(); // these rows win over a level's rows asked for before
    // Unset after a failed read of the rows: the slots already held then stay, and the message at
    // the end tells why.
    if (read->periods)
        _setTimeSlots(std::move(*read->periods));
    // Reads m_classes, so it comes after that list is replaced. It sends no tab signal when it
    // rebuilds the bar, which leaves drawing the grid to render() below.
    _replaceTabs();
    m_page->showContentOr(!m_classes.isEmpty());
    render();
    if (read->rowsFailure)
        SnackBarHelper::plain(this, QStringLiteral("Gagal memuat: ") + *read->rowsFailure);
}

// Reads the rows of the chosen level without touching the lists or cells. A failed read throws to
// the caller and changes no slots. The caller redraws the grid afterwards, as nothing here does.
QCoro::Task<> KurikulumScheduleScreen::_loadTimeSlots()
{
    QPointer<KurikulumScheduleScreen> self(this);
    // Each start takes a new ticket and makes the earlier ones stale. If level A takes ticket 1
    // and level B ticket 2, a late answer for A finds ticket 1 no longer current and is dropped,
    // whichever answer arrives first.
    const int ticket = m_slotLoads.begin();
    // A local copy lives in the coroutine's own frame, so the call does not depend on the screen
    // still existing when it resumes. For the same reason `self` is tested below before any member
    // is read.
    KurikulumService service = m_service;
    QList<PeriodSettingModel> periods = co_await service.getPeriodSettings(_levelName());
    // A level chosen again meanwhile wins: its own answer sets the rows.
    if (!self || !m_slotLoads.isCurrent(ticket))
        co_return;
    _setTimeSlots(std::move(periods));
}

// Replaces m_timeSlots and m_breakIndexes together, since the breaks are positions in the slots
// and mean nothing beside another list.
void KurikulumScheduleScreen::_setTimeSlots(QList<PeriodSettingModel> periods)
{
    if (periods.isEmpty()) {
        m_timeSlots = schedule_parts::builtInSlots();
        m_breakIndexes = schedule_parts::builtInBreaks();
        return;
    }
    // Sorting comes before the loop because the break indexes count in the sorted order. Periods
    // at 07:00, 09:00 (a break) and 08:00 become 07:00, 08:00, 09:00 with the break at index 2,
    // not 1.
    std::stable_sort(periods.begin(), periods.end(), [](const PeriodSettingModel& a, const PeriodSettingModel& b) {
        return a.startTime < b.startTime;
    });
    QList<TimeSlot> rowsOfLevel;
    QSet<int> breaks;
    for (int i = 0; i < periods.size(); ++i) {
        rowsOfLevel.append({periods.at(i).startTimeShort(), periods.at(i).endTimeShort()});
        if (periods.at(i).isBreak)
            breaks.insert(i);
    }
    m_timeSlots = std::move(rowsOfLevel);
    m_breakIndexes = std::move(breaks);
}

QString KurikulumScheduleScreen::_levelName() const { return m_selectedLevel.value_or(kDefaultLevel); }

// ---- Reading the state --------------------------------------------------------------------

QString KurikulumScheduleScreen::_classId() const
{
    // Empty when there is no tab bar yet, no tab is chosen or the index lies beyond the classes.
    // Tabs carry only names, so the class is found by position, which holds as long as tabs and
    // m_classes are replaced together.
    const int index = m_tabs ? m_tabs->currentIndex() : -1;
    if (index < 0 || index >= m_classes.size())
        return {};
    return m_classes.at(index).id;
}

QList<KurikulumScheduleScreen::Cell> KurikulumScheduleScreen::_filtered() const
{
    // The result holds copies: changing them does not change m_cells.
    const QString classId = _classId();
    QList<Cell> entries;
    for (const Cell& cell : m_cells)
        if (cell.classId == classId)
            entries.append(cell);
    return entries;
}

std::optional<KurikulumScheduleScreen::Cell> KurikulumScheduleScreen::_slotAt(int day, const QString& start) const
{
    const QString classId = _classId();
    // Stored times may carry seconds, so the start is matched as a prefix: "07:30" finds
    // "07:30:00". If several cells fit, the first in m_cells is returned, as a copy.
    for (const Cell& cell : m_cells)
        if (cell.classId == classId && cell.day == day && cell.startTime.startsWith(start))
            return cell;
    return std::nullopt;
}

// Compares ids, not contents. A different number of cells shows an addition or a removal; with
// equal numbers, a cell without an id or with one missing from m_saved shows a replacement. A
// changed lesson therefore has to lose or change its id to be noticed, as one altered under its
// saved id does not count.
bool KurikulumScheduleScreen::_hasChanges() const
{
    if (m_cells.size() != m_saved.size())
        return true;
    return std::any_of(m_cells.begin(), m_cells.end(),
                       [this](const Cell& cell) { return !cell.id || !m_saved.contains(*cell.id); });
}

// ---- The page -----------------------------------------------------------------------------

void KurikulumScheduleScreen::_buildFrame()
{
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = kScheduleTitle, .refreshName = QString()});
    toolkit::AppBar* bar = m_frame->bar();

    // Title-bar actions, in their order; _renderActions shows and enables them.
    m_badge = new TintedBox(material::kOrange600, 12);
    m_badge->setObjectName(QStringLiteral("unsavedBadge"));
    auto* badgeRow = new QHBoxLayout(m_badge);
    badgeRow->setContentsMargins(10, 4, 10, 4);
    auto* badgeText = new QLabel(QStringLiteral("Belum disimpan"));
    badgeText->setObjectName(QStringLiteral("unsavedBadgeText"));
    toolkit::setTextStyle(badgeText, toolkit::TextStyle::LabelSmall);
    QPalette badgePalette = badgeText->palette();
    badgePalette.setColor(QPalette::WindowText, AppTheme::scheme().onPrimary);
    badgeText->setPalette(badgePalette);
    badgeRow->addWidget(badgeText);
    // The holder carries the gap to the next action, and _renderActions hides the holder rather
    // than the badge, so the gap goes too.
    m_badgeHolder = new QWidget;
    auto* badgeHolderRow = new QHBoxLayout(m_badgeHolder);
    badgeHolderRow->setContentsMargins(0, 0, 4, 0);
    badgeHolderRow->addWidget(m_badge, 0, Qt::AlignVCenter);
    bar->addActionWidget(m_badgeHolder);

    m_periodsButton =
        m_frame->addAction(toolkit::Icon("access_time"), QStringLiteral("Kelola Model Jam"),
                           QStringLiteral("periodSettingsButton"), [this] {
                               // The screen is passed as a parameter, not captured: the lambda
                               // object is gone after this statement, while parameters live in the
                               // coroutine's frame until it ends. The QPointer turns null if the
                               // screen is destroyed while the other page is open.
                               toolkit::fireAndForget([](QPointer<KurikulumScheduleScreen> self) -> QCoro::Task<> {
                                   toolkit::Navigator* navigator = toolkit::Navigator::of(self);
                                   if (!navigator)
                                       co_return;
                                   // Resumes when the period page is left. Levels and periods may
                                   // have changed there, so the whole timetable is read again.
                                   co_await navigator->pushNamed(AppRoutes::kurikulumPeriodSettings);
                                   if (self)
                                       self->m_loads->reload();
                               }(this));
                           });

    // The save button, or a small progress ring in its place while a save runs.
    m_saveStack = new QStackedWidget;
    m_saveButton = new toolkit::IconButton(toolkit::Icon("save"), QStringLiteral("Simpan Jadwal"));
    m_saveButton->setObjectName(QStringLiteral("saveScheduleButton"));
    connect(m_saveButton, &QToolButton::clicked, this, [this] { toolkit::fireAndForget(_saveAll()); });
    // Added first, so it is page 0 and the progress ring page 1; _renderActions chooses between
    // them by these numbers.
    m_saveStack->addWidget(m_saveButton);
    auto* progressHolder = new QWidget;
    auto* progressRow = new QHBoxLayout(progressHolder);
    progressRow->setContentsMargins(0, 0, 0, 0);
    m_saveProgress = new toolkit::CircularProgress;
    m_saveProgress->setObjectName(QStringLiteral("saveProgress"));
    m_saveProgress->setDiameter(20);
    m_saveProgress->setStrokeWidth(2);
    progressRow->addWidget(m_saveProgress, 0, Qt::AlignCenter);
    m_saveStack->addWidget(progressHolder);
    // Fixed to the button's size, so the other actions do not move when the ring takes its place.
    m_saveStack->setFixedSize(m_saveButton->sizeHint());
    bar->addActionWidget(m_saveStack);

    // The refresh stays the screen's own: it shows and goes off with the other actions.
    m_refreshButton = m_frame->addAction(toolkit::Icon("refresh"), QString(), QStringLiteral("refreshButton"),
                                         [this] { m_loads->reload(); });

    // One tab per class, scrolled sideways when they do not fit.
    m_tabs = new toolkit::TabBar;
    m_tabs->setObjectName(QStringLiteral("classTabs"));
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setElideMode(Qt::ElideNone);
    m_tabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { _onTabChanged(); });
    bar->setBottom(m_tabs);

    // The body: the progress indicator, the empty state, or the pickers above the grid.

    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("emptyState"));
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new IconView(toolkit::Icon("table_chart"), 64, material::kGrey500), 0, Qt::AlignHCenter);
    auto* emptyText = new QLabel(QStringLiteral("Belum ada kelas"));
    emptyText->setObjectName(QStringLiteral("emptyText"));
    toolkit::setTextStyle(emptyText, toolkit::TextStyle::TitleMedium);
    toolkit::setSecondaryText(emptyText);
    emptyColumn->addWidget(emptyText, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("scheduleContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 0);
    column->setSpacing(8);

    m_levelField = new toolkit::DropDown(QStringLiteral("Level Jam Pelajaran"));
    m_levelField->setObjectName(QStringLiteral("levelField"));
    m_levelField->setPrefixIcon(toolkit::Icon("access_time"));
    connect(m_levelField, &toolkit::DropDown::activated, this, [this](int index) {
        // Level items carry no data, so the choice is known by its text, and "Default" is stored
        // as no choice at all.
        const QString name = m_levelField->comboBox()->itemText(index);
        m_selectedLevel = name == kDefaultLevel ? std::nullopt : std::optional<QString>(name);
        _renderPickers();
        // The grid keeps the old rows until the new ones have arrived, and after a failure too.
        // Both ways out test `self`, because the screen may have been closed during the wait. It
        // is a parameter here for the same reason as for the period page.
        toolkit::fireAndForget([](QPointer<KurikulumScheduleScreen> self) -> QCoro::Task<> {
            try {
                co_await self->_loadTimeSlots();
            } catch (const std::exception& e) {
                if (self)
                    SnackBarHelper::plain(self, QStringLiteral("Gagal memuat: ") + failureText(e));
                co_return;
            }
            if (self)
                self->_renderGrid();
        }(this));
    });
    column->addWidget(m_levelField);

    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    m_teacherField = new toolkit::DropDown(QStringLiteral("Guru"));
    m_teacherField->setObjectName(QStringLiteral("teacherField"));
    m_teacherField->setPrefixIcon(toolkit::Icon("person"));
    connect(m_teacherField, &toolkit::DropDown::activated, this, [this](int index) {
        // Items carry the id, as two teachers may share a name. An id that matches nobody leaves
        // the earlier pick as it was.
        const QString id = m_teacherField->comboBox()->itemData(index).toString();
        for (const UserModel& teacher : std::as_const(m_teachers))
            if (teacher.id == id)
                m_pickedTeacher = teacher;
        // A teacher pick redraws the grid at once, whereas a subject pick below only stores the
        // subject.
        _renderGrid();
    });
    toolbar->addWidget(m_teacherField, 1);
    m_subjectField = new toolkit::DropDown(QStringLiteral("Mapel"));
    m_subjectField->setObjectName(QStringLiteral("subjectField"));
    m_subjectField->setPrefixIcon(toolkit::Icon("menu_book"));
    connect(m_subjectField, &toolkit::DropDown::activated, this, [this](int index) {
        const QString id = m_subjectField->comboBox()->itemData(index).toString();
        for (const SubjectModel& subject : std::as_const(m_subjects))
            if (subject.id == id)
                m_pickedSubject = subject;
    });
    toolbar->addWidget(m_subjectField, 1);
    column->addLayout(toolbar);

    auto* hint = new QWidget;
    hint->setObjectName(QStringLiteral("hintBar"));
    auto* hintRow = new QHBoxLayout(hint);
    hintRow->setContentsMargins(4, 0, 4, 0);
    hintRow->setSpacing(6);
    hintRow->addWidget(new IconView(toolkit::Icon("info_outline"), 16, material::kGrey500), 0, Qt::AlignTop);
    // At most two lines, the second cut with "…" on a narrow window.
    auto* hintText = new ElidedLabel(
        QStringLiteral(
            "Tap cell untuk isi Mapel/Kegiatan • Tap jam untuk edit waktu • Tekan Simpan untuk menyimpan semua"),
        2);
    hintText->setObjectName(QStringLiteral("hintText"));
    toolkit::setTextStyle(hintText, toolkit::TextStyle::BodySmall);
    toolkit::setSecondaryText(hintText);
    hintRow->addWidget(hintText, 1);
    column->addWidget(hint);

    m_gridScroller = new QScrollArea;
    m_gridScroller->setObjectName(QStringLiteral("gridScroller"));
    m_gridScroller->setFrameShape(QFrame::NoFrame);
    // The grid takes the viewport's width, and with the horizontal bar off it has to fit across;
    // only the vertical position needs keeping when it is rebuilt.
    m_gridScroller->setWidgetResizable(true);
    m_gridScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_gridScroller->viewport()->setAutoFillBackground(false);
    column->addWidget(m_gridScroller, 1);

    m_page = new PageStates(content, empty);
    m_frame->setBody(m_page);
    setScrollTarget(m_gridScroller);
}

// Brings everything on screen in line with the members. Pickers and grid are filled only while the
// content shows, so whoever changes the page's state calls this afterwards, as _load does.
void KurikulumScheduleScreen::render()
{
    _renderChrome();
    if (m_page->showsContent()) {
        _renderPickers();
        _renderGrid();
    }
}

void KurikulumScheduleScreen::_renderChrome()
{
    m_tabs->setVisible(m_page->showsContent());
    _renderActions();
}

void KurikulumScheduleScreen::_renderActions()
{
    const bool showActions = m_page->showsContent();
    // Readers without the right to edit get neither the badge nor the save button, whatever the
    // cells hold.
    const bool changed = showActions && m_canEdit && _hasChanges();
    m_badgeHolder->setVisible(changed);
    m_periodsButton->setVisible(showActions);
    // The period page and the refresh both end in a reload, which would replace m_cells and
    // m_saved under a running save, so they are off along with the save button until it ends.
    m_periodsButton->setEnabled(!m_saving);
    m_saveStack->setVisible(showActions && m_canEdit);
    m_saveButton->setEnabled(!m_saving && _hasChanges());
    m_saveStack->setCurrentIndex(m_saving ? 1 : 0);
    m_refreshButton->setVisible(showActions);
    m_refreshButton->setEnabled(!m_saving);
}

void KurikulumScheduleScreen::_renderPickers()
{
    {
        // Clearing, filling and selecting would make the combo box report changes nobody chose.
        // The blocker lives only to the end of its block, so each picker is silent just while it
        // is refilled.
        const QSignalBlocker blocker(m_levelField->comboBox());
        m_levelField->clear();
        QStringList choices = m_levels;
        // "Default" can be chosen even when no periods are stored under it: levels "SD" and "SMP"
        // give Default, SD, SMP. It also makes sure that the index looked up below is found.
        if (!choices.contains(kDefaultLevel))
            choices.prepend(kDefaultLevel);
        m_levelField->addItems(choices);
        const QString shown = m_selectedLevel && choices.contains(*m_selectedLevel) ? *m_selectedLevel : kDefaultLevel;
        m_levelField->setCurrentIndex(int(choices.indexOf(shown)));
    }
    {
        const QSignalBlocker blocker(m_teacherField->comboBox());
        m_teacherField->clear();
        // Entries without an id or a name are left out, so positions here can differ from those in
        // m_teachers; the pick is therefore looked up by its id. An index of -1 shows no choice.
        for (const UserModel& teacher : std::as_const(m_teachers))
            if (!teacher.id.isEmpty() && !teacher.fullName.isEmpty())
                m_teacherField->addItem(teacher.fullName, teacher.id);
        m_teacherField->setCurrentIndex(m_pickedTeacher ? m_teacherField->findData(m_pickedTeacher->id) : -1);
    }
    {
        const QSignalBlocker blocker(m_subjectField->comboBox());
        m_subjectField->clear();
        for (const SubjectModel& subject : std::as_const(m_subjects))
            if (!subject.id.isEmpty() && !subject.name.isEmpty())
                m_subjectField->addItem(subject.name, subject.id);
        m_subjectField->setCurrentIndex(m_pickedSubject ? m_subjectField->findData(m_pickedSubject->id) : -1);
    }
}

void KurikulumScheduleScreen::_renderGrid()
{
    // Runs even when no grid is drawn, because the cells may have changed and with them the badge
    // and the save button.
    _renderActions();
    if (!m_page->showsContent())
        return;
    // Read before the old grid is taken out, as the bar's range changes with the widget.
    const int scrolled = m_gridScroller->verticalScrollBar()->value();
    // The old grid may be running the tap that changed it: let it go once that has returned.
    if (QWidget* old = m_gridScroller->takeWidget())
        old->deleteLater();
    // The scroll area owns the new grid from here on. It would also delete a grid still set at
    // once, which is why the old one is taken out first.
    m_gridScroller->setWidget(_buildGrid());
    // The new grid gets its height only when it is laid out; until then the bar's range may be too
    // short and would cut the value down. The position is therefore set on the next pass of the
    // event loop.
    QTimer::singleShot(0, m_gridScroller, [scroller = QPointer<QScrollArea>(m_gridScroller), scrolled] {
        if (scroller)
            scroller->verticalScrollBar()->setValue(scrolled);
    });
}

void KurikulumScheduleScreen::_replaceTabs()
{
    // The same number of classes keeps the tabs and the chosen one; otherwise the first is chosen.
    if (m_tabs->count() == m_classes.size()) {
        for (int i = 0; i < m_classes.size(); ++i)
            m_tabs->setTabText(i, m_classes.at(i).name);
        return;
    }
    // Removing and adding tabs moves the current index and would signal each move, queueing a
    // redraw for classes that are only passing through.
    const QSignalBlocker blocker(m_tabs);
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    for (const ClassModel& c : std::as_const(m_classes))
        m_tabs->addTab(c.name);
    // Adding the first tab has already made it current; this states the choice for both cases,
    // with -1 when there are no classes.
    m_tabs->setCurrentIndex(m_classes.isEmpty() ? -1 : 0);
}

// Gathers tab changes into one redraw per pass of the event loop. Moving over three tabs before
// the timer fires builds one grid, for the last of them, since _classId is read only when the grid
// is built.
void KurikulumScheduleScreen::_onTabChanged()
{
    if (m_gridQueued)
        return;
    m_gridQueued = true;
    // With the screen as its context, the timer's call is dropped if the screen is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before drawing, so a tab change that comes during the redraw queues another one
        // instead of being lost.
        m_gridQueued = false;
        _renderGrid(); // nothing while a load shows only its progress
    });
}
