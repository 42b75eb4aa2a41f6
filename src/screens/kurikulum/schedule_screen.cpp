// The timetable editor's frame, loading, title-bar actions, class tabs and pickers.
#include "screens/kurikulum/schedule_screen.h"

#include "config/routes.h"
#include "helpers/snackbar_helper.h"
#include "models/period_setting_model.h"
#include "models/schedule_model.h"
#include "providers/auth_provider.h"
#include "screens/kurikulum/schedule_screen_parts.h"
#include "widgets/app_drawer.h"
#include "widgets/elided_label.h"
#include "widgets/icon_view.h"
#include "widgets/loading_widget.h"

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

const QString kDefaultLevel = QStringLiteral("Default");
const QString kScheduleTitle = QStringLiteral("Jadwal Pelajaran");

enum Page { LoadingPage, EmptyPage, GridPage };

// Whether the signed-in user may change the timetable: the curriculum coordinator or the
// administrator, by any of the user's roles (the database applies the same test).
bool userMayEdit()
{
    toolkit::Providers* providers = toolkit::Providers::current();
    if (!providers || !providers->isRegistered<AuthProvider>())
        return false;
    const QStringList roles = providers->read<AuthProvider>().roles();
    return roles.contains(QStringLiteral("kurikulum")) || roles.contains(QStringLiteral("admin"));
}

} // namespace

const QStringList& KurikulumScheduleScreen::presetActivities()
{
    static const QStringList activities{
        QStringLiteral("Upacara"),      QStringLiteral("Istirahat"),        QStringLiteral("Senam"),
        QStringLiteral("Kegiatan BK"),  QStringLiteral("English Activity"), QStringLiteral("Bilingual"),
        QStringLiteral("Gotong Royong")};
    return activities;
}

KurikulumScheduleScreen::KurikulumScheduleScreen(QWidget* parent) : toolkit::Scaffold(parent), m_canEdit(userMayEdit())
{
    setObjectName(QStringLiteral("kurikulumScheduleScreen"));
    _buildFrame();
    render();
    toolkit::afterFirstFrame(this, [this] { toolkit::fireAndForget(_load()); });
}

KurikulumScheduleScreen::~KurikulumScheduleScreen() = default;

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

QString KurikulumScheduleScreen::_newUid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// ---- Loading ------------------------------------------------------------------------------

QCoro::Task<> KurikulumScheduleScreen::_load()
{
    QPointer<KurikulumScheduleScreen> self(this);
    if (!self)
        co_return;
    m_loading = true;
    render();

    std::optional<
        std::tuple<QList<ScheduleModel>, QList<ClassModel>, QList<SubjectModel>, QList<UserModel>, QStringList>>
        reads;
    // The reads run on a copy of the service, so closing the screen meanwhile leaves them whole.
    KurikulumService service = m_service;
    try {
        reads = co_await toolkit::whenAll(service.getSchedules(), service.getClasses(), service.getSubjects(),
                                          service.getTeachers(), service.getPeriodLevels());
    } catch (const std::exception& e) {
        if (self) {
            m_loading = false;
            render();
            SnackBarHelper::plain(this, QStringLiteral("Gagal memuat: ") + failureText(e));
        }
        co_return;
    }
    if (!self)
        co_return;
    auto& [schedules, classes, subjects, teachers, levels] = *reads;

    std::stable_sort(classes.begin(), classes.end(), [](const ClassModel& a, const ClassModel& b) {
        const int ga = a.grade.value_or(9999);
        const int gb = b.grade.value_or(9999);
        return ga != gb ? ga < gb : a.name < b.name;
    });
    QList<Cell> cells;
    cells.reserve(schedules.size());
    for (const ScheduleModel& row : schedules)
        cells.append(_cellOf(row));

    if (m_selectedLevel && !levels.contains(*m_selectedLevel))
        m_selectedLevel.reset();
    if (m_pickedTeacher && std::none_of(teachers.begin(), teachers.end(), [&](const UserModel& t) {
            return t.id == m_pickedTeacher->id;
        }))
        m_pickedTeacher.reset();
    if (m_pickedSubject && std::none_of(subjects.begin(), subjects.end(), [&](const SubjectModel& s) {
            return s.id == m_pickedSubject->id;
        }))
        m_pickedSubject.reset();

    m_classes = std::move(classes);
    m_subjects = std::move(subjects);
    m_teachers = std::move(teachers);
    m_levels = std::move(levels);
    m_cells = std::move(cells);
    m_saved.clear();
    for (const Cell& cell : std::as_const(m_cells))
        if (cell.id) {
            Cell copy = cell;
            copy.uid = _newUid();
            m_saved.insert(*cell.id, copy);
        }

    std::optional<QString> rowsFailure;
    try {
        co_await _loadTimeSlots();
    } catch (const std::exception& e) {
        rowsFailure = failureText(e);
    }
    if (!self)
        co_return;
    _replaceTabs();
    m_loading = false;
    render();
    if (rowsFailure)
        SnackBarHelper::plain(this, QStringLiteral("Gagal memuat: ") + *rowsFailure);
}

QCoro::Task<> KurikulumScheduleScreen::_loadTimeSlots()
{
    QPointer<KurikulumScheduleScreen> self(this);
    const int ticket = m_slotLoads.begin();
    KurikulumService service = m_service;
    QList<PeriodSettingModel> periods = co_await service.getPeriodSettings(_levelName());
    // A level chosen again meanwhile wins: its own answer sets the rows.
    if (!self || !m_slotLoads.isCurrent(ticket))
        co_return;
    if (periods.isEmpty()) {
        m_timeSlots = schedule_parts::builtInSlots();
        m_breakIndexes = schedule_parts::builtInBreaks();
        co_return;
    }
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
    const int index = m_tabs ? m_tabs->currentIndex() : -1;
    if (index < 0 || index >= m_classes.size())
        return {};
    return m_classes.at(index).id;
}

QList<KurikulumScheduleScreen::Cell> KurikulumScheduleScreen::_filtered() const
{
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
    for (const Cell& cell : m_cells)
        if (cell.classId == classId && cell.day == day && cell.startTime.startsWith(start))
            return cell;
    return std::nullopt;
}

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
    auto* bar = new toolkit::AppBar(kScheduleTitle);
    setAppBar(bar);
    setDrawer(new AppDrawer);

    // Title-bar actions, in their order; _renderActions shows and enables them.
    m_badge = new TintedBox(material::kOrange600, 12);
    m_badge->setObjectName(QStringLiteral("unsavedBadge"));
    auto* badgeRow = new QHBoxLayout(m_badge);
    badgeRow->setContentsMargins(10, 4, 10, 4);
    auto* badgeText = new QLabel(QStringLiteral("Belum disimpan"));
    badgeText->setObjectName(QStringLiteral("unsavedBadgeText"));
    toolkit::setTextStyle(badgeText, toolkit::TextStyle::LabelSmall);
    QPalette badgePalette = badgeText->palette();
    badgePalette.setColor(QPalette::WindowText, Qt::white);
    badgeText->setPalette(badgePalette);
    badgeRow->addWidget(badgeText);
    m_badgeHolder = new QWidget;
    auto* badgeHolderRow = new QHBoxLayout(m_badgeHolder);
    badgeHolderRow->setContentsMargins(0, 0, 4, 0);
    badgeHolderRow->addWidget(m_badge, 0, Qt::AlignVCenter);
    bar->addActionWidget(m_badgeHolder);

    m_periodsButton = bar->addAction(toolkit::Icon("access_time"), QStringLiteral("Kelola Model Jam"));
    m_periodsButton->setObjectName(QStringLiteral("periodSettingsButton"));
    connect(m_periodsButton, &QToolButton::clicked, this, [this] {
        toolkit::fireAndForget([](QPointer<KurikulumScheduleScreen> self) -> QCoro::Task<> {
            toolkit::Navigator* navigator = toolkit::Navigator::of(self);
            if (!navigator)
                co_return;
            co_await navigator->pushNamed(AppRoutes::kurikulumPeriodSettings);
            if (self)
                co_await self->_load();
        }(this));
    });

    // The save button, or a small progress ring in its place while a save runs.
    m_saveStack = new QStackedWidget;
    m_saveButton = new toolkit::IconButton(toolkit::Icon("save"), QStringLiteral("Simpan Jadwal"));
    m_saveButton->setObjectName(QStringLiteral("saveScheduleButton"));
    connect(m_saveButton, &QToolButton::clicked, this, [this] { toolkit::fireAndForget(_saveAll()); });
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
    m_saveStack->setFixedSize(m_saveButton->sizeHint());
    bar->addActionWidget(m_saveStack);

    m_refreshButton = bar->addAction(toolkit::Icon("refresh"), QString());
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    connect(m_refreshButton, &QToolButton::clicked, this, [this] { toolkit::fireAndForget(_load()); });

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
    m_pages = new QStackedWidget;
    m_pages->addWidget(new LoadingWidget);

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
    m_pages->addWidget(empty);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("scheduleContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 0);
    column->setSpacing(8);

    m_levelField = new toolkit::DropDown(QStringLiteral("Level Jam Pelajaran"));
    m_levelField->setObjectName(QStringLiteral("levelField"));
    m_levelField->setPrefixIcon(toolkit::Icon("access_time"));
    connect(m_levelField, &toolkit::DropDown::activated, this, [this](int index) {
        const QString name = m_levelField->comboBox()->itemText(index);
        m_selectedLevel = name == kDefaultLevel ? std::nullopt : std::optional<QString>(name);
        _renderPickers();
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
        const QString id = m_teacherField->comboBox()->itemData(index).toString();
        for (const UserModel& teacher : std::as_const(m_teachers))
            if (teacher.id == id)
                m_pickedTeacher = teacher;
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
    m_gridScroller->setWidgetResizable(true);
    m_gridScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_gridScroller->viewport()->setAutoFillBackground(false);
    column->addWidget(m_gridScroller, 1);
    m_pages->addWidget(content);

    setBody(m_pages);
    setScrollTarget(m_gridScroller);
}

void KurikulumScheduleScreen::render()
{
    const bool showGrid = !m_loading && !m_classes.isEmpty();
    m_pages->setCurrentIndex(m_loading ? LoadingPage : (m_classes.isEmpty() ? EmptyPage : GridPage));
    m_tabs->setVisible(showGrid);
    _renderActions();
    if (showGrid) {
        _renderPickers();
        _renderGrid();
    }
}

void KurikulumScheduleScreen::_renderActions()
{
    const bool showActions = !m_loading && !m_classes.isEmpty();
    const bool changed = showActions && m_canEdit && _hasChanges();
    m_badgeHolder->setVisible(changed);
    m_periodsButton->setVisible(showActions);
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
        const QSignalBlocker blocker(m_levelField->comboBox());
        m_levelField->clear();
        QStringList choices = m_levels;
        if (!choices.contains(kDefaultLevel))
            choices.prepend(kDefaultLevel);
        m_levelField->addItems(choices);
        const QString shown = m_selectedLevel && choices.contains(*m_selectedLevel) ? *m_selectedLevel : kDefaultLevel;
        m_levelField->setCurrentIndex(int(choices.indexOf(shown)));
    }
    {
        const QSignalBlocker blocker(m_teacherField->comboBox());
        m_teacherField->clear();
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
    _renderActions();
    if (m_loading || m_classes.isEmpty())
        return;
    const int scrolled = m_gridScroller->verticalScrollBar()->value();
    // The old grid may be running the tap that changed it: let it go once that has returned.
    if (QWidget* old = m_gridScroller->takeWidget())
        old->deleteLater();
    m_gridScroller->setWidget(_buildGrid());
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
    const QSignalBlocker blocker(m_tabs);
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    for (const ClassModel& c : std::as_const(m_classes))
        m_tabs->addTab(c.name);
    m_tabs->setCurrentIndex(m_classes.isEmpty() ? -1 : 0);
}

void KurikulumScheduleScreen::_onTabChanged()
{
    if (m_loading || m_gridQueued)
        return;
    m_gridQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_gridQueued = false;
        if (!m_loading)
            _renderGrid();
    });
}
