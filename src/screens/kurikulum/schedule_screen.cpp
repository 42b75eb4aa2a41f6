// The timetable editor's frame, loading, title-bar actions, class tabs and pickers.
#include "screens/kurikulum/schedule_screen.h"

#include "config/routes.h"
#include "helpers/snackbar_helper.h"
#include "models/period_setting_model.h"
#include "models/schedule_model.h"
#include "providers/auth_provider.h"
#include "screens/kurikulum/schedule_screen_parts.h"
#include "widgets/app_drawer.h"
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

KurikulumScheduleScreen::KurikulumScheduleScreen(QWidget* parent) : toolkit::Scaffold(parent), _canEdit(userMayEdit())
{
    setObjectName(QStringLiteral("kurikulumScheduleScreen"));
    _buildFrame();
    _render();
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
    _loading = true;
    _render();

    std::optional<
        std::tuple<QList<ScheduleModel>, QList<ClassModel>, QList<SubjectModel>, QList<UserModel>, QStringList>>
        reads;
    // The reads run on a copy of the service, so closing the screen meanwhile leaves them whole.
    KurikulumService service = _service;
    try {
        reads = co_await toolkit::whenAll(service.getSchedules(), service.getClasses(), service.getSubjects(),
                                          service.getTeachers(), service.getPeriodLevels());
    } catch (const std::exception& e) {
        if (self) {
            _loading = false;
            _render();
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

    if (_selectedLevel && !levels.contains(*_selectedLevel))
        _selectedLevel.reset();
    if (_pickedTeacher && std::none_of(teachers.begin(), teachers.end(), [&](const UserModel& t) {
            return t.id == _pickedTeacher->id;
        }))
        _pickedTeacher.reset();
    if (_pickedSubject && std::none_of(subjects.begin(), subjects.end(), [&](const SubjectModel& s) {
            return s.id == _pickedSubject->id;
        }))
        _pickedSubject.reset();

    _classes = std::move(classes);
    _subjects = std::move(subjects);
    _teachers = std::move(teachers);
    _levels = std::move(levels);
    _cells = std::move(cells);
    _saved.clear();
    for (const Cell& cell : std::as_const(_cells))
        if (cell.id) {
            Cell copy = cell;
            copy.uid = _newUid();
            _saved.insert(*cell.id, copy);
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
    _loading = false;
    _render();
    if (rowsFailure)
        SnackBarHelper::plain(this, QStringLiteral("Gagal memuat: ") + *rowsFailure);
}

QCoro::Task<> KurikulumScheduleScreen::_loadTimeSlots()
{
    QPointer<KurikulumScheduleScreen> self(this);
    const int ticket = _slotLoads.begin();
    KurikulumService service = _service;
    QList<PeriodSettingModel> periods = co_await service.getPeriodSettings(_levelName());
    // A level chosen again meanwhile wins: its own answer sets the rows.
    if (!self || !_slotLoads.isCurrent(ticket))
        co_return;
    if (periods.isEmpty()) {
        _timeSlots = schedule_parts::builtInSlots();
        _breakIndexes = schedule_parts::builtInBreaks();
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
    _timeSlots = std::move(rowsOfLevel);
    _breakIndexes = std::move(breaks);
}

QString KurikulumScheduleScreen::_levelName() const { return _selectedLevel.value_or(kDefaultLevel); }

// ---- Reading the state --------------------------------------------------------------------

QString KurikulumScheduleScreen::_classId() const
{
    const int index = _tabs ? _tabs->currentIndex() : -1;
    if (index < 0 || index >= _classes.size())
        return {};
    return _classes.at(index).id;
}

QList<KurikulumScheduleScreen::Cell> KurikulumScheduleScreen::_filtered() const
{
    const QString classId = _classId();
    QList<Cell> entries;
    for (const Cell& cell : _cells)
        if (cell.classId == classId)
            entries.append(cell);
    return entries;
}

std::optional<KurikulumScheduleScreen::Cell> KurikulumScheduleScreen::_slotAt(int day, const QString& start) const
{
    const QString classId = _classId();
    for (const Cell& cell : _cells)
        if (cell.classId == classId && cell.day == day && cell.startTime.startsWith(start))
            return cell;
    return std::nullopt;
}

bool KurikulumScheduleScreen::_hasChanges() const
{
    if (_cells.size() != _saved.size())
        return true;
    return std::any_of(_cells.begin(), _cells.end(),
                       [this](const Cell& cell) { return !cell.id || !_saved.contains(*cell.id); });
}

// ---- The page -----------------------------------------------------------------------------

void KurikulumScheduleScreen::_buildFrame()
{
    auto* bar = new toolkit::AppBar(kScheduleTitle);
    setAppBar(bar);
    setDrawer(new AppDrawer);

    // Title-bar actions, in their order; _renderActions shows and enables them.
    _badge = new TintedBox(material::kOrange600, 12);
    _badge->setObjectName(QStringLiteral("unsavedBadge"));
    auto* badgeRow = new QHBoxLayout(_badge);
    badgeRow->setContentsMargins(10, 4, 10, 4);
    auto* badgeText = new QLabel(QStringLiteral("Belum disimpan"));
    badgeText->setObjectName(QStringLiteral("unsavedBadgeText"));
    toolkit::setTextStyle(badgeText, toolkit::TextStyle::LabelSmall);
    QPalette badgePalette = badgeText->palette();
    badgePalette.setColor(QPalette::WindowText, Qt::white);
    badgeText->setPalette(badgePalette);
    badgeRow->addWidget(badgeText);
    _badgeHolder = new QWidget;
    auto* badgeHolderRow = new QHBoxLayout(_badgeHolder);
    badgeHolderRow->setContentsMargins(0, 0, 4, 0);
    badgeHolderRow->addWidget(_badge, 0, Qt::AlignVCenter);
    bar->addActionWidget(_badgeHolder);

    _periodsButton = bar->addAction(toolkit::Icon("access_time"), QStringLiteral("Kelola Model Jam"));
    _periodsButton->setObjectName(QStringLiteral("periodSettingsButton"));
    connect(_periodsButton, &QToolButton::clicked, this, [this] {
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
    _saveStack = new QStackedWidget;
    _saveButton = new toolkit::IconButton(toolkit::Icon("save"), QStringLiteral("Simpan Jadwal"));
    _saveButton->setObjectName(QStringLiteral("saveScheduleButton"));
    connect(_saveButton, &QToolButton::clicked, this, [this] { toolkit::fireAndForget(_saveAll()); });
    _saveStack->addWidget(_saveButton);
    auto* progressHolder = new QWidget;
    auto* progressRow = new QHBoxLayout(progressHolder);
    progressRow->setContentsMargins(0, 0, 0, 0);
    _saveProgress = new toolkit::CircularProgress;
    _saveProgress->setObjectName(QStringLiteral("saveProgress"));
    _saveProgress->setDiameter(20);
    _saveProgress->setStrokeWidth(2);
    progressRow->addWidget(_saveProgress, 0, Qt::AlignCenter);
    _saveStack->addWidget(progressHolder);
    _saveStack->setFixedSize(_saveButton->sizeHint());
    bar->addActionWidget(_saveStack);

    _refreshButton = bar->addAction(toolkit::Icon("refresh"), QString());
    _refreshButton->setObjectName(QStringLiteral("refreshButton"));
    connect(_refreshButton, &QToolButton::clicked, this, [this] { toolkit::fireAndForget(_load()); });

    // One tab per class, scrolled sideways when they do not fit.
    _tabs = new toolkit::TabBar;
    _tabs->setObjectName(QStringLiteral("classTabs"));
    _tabs->setExpanding(false);
    _tabs->setUsesScrollButtons(true);
    _tabs->setElideMode(Qt::ElideNone);
    _tabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(_tabs, &QTabBar::currentChanged, this, [this] { _onTabChanged(); });
    bar->setBottom(_tabs);

    // The body: the progress indicator, the empty state, or the pickers above the grid.
    _pages = new QStackedWidget;
    _pages->addWidget(new LoadingWidget);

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
    _pages->addWidget(empty);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("scheduleContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 0);
    column->setSpacing(8);

    _levelField = new toolkit::DropDown(QStringLiteral("Level Jam Pelajaran"));
    _levelField->setObjectName(QStringLiteral("levelField"));
    _levelField->setPrefixIcon(toolkit::Icon("access_time"));
    connect(_levelField, &toolkit::DropDown::activated, this, [this](int index) {
        const QString name = _levelField->comboBox()->itemText(index);
        _selectedLevel = name == kDefaultLevel ? std::nullopt : std::optional<QString>(name);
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
    column->addWidget(_levelField);

    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    _teacherField = new toolkit::DropDown(QStringLiteral("Guru"));
    _teacherField->setObjectName(QStringLiteral("teacherField"));
    _teacherField->setPrefixIcon(toolkit::Icon("person"));
    connect(_teacherField, &toolkit::DropDown::activated, this, [this](int index) {
        const QString id = _teacherField->comboBox()->itemData(index).toString();
        for (const UserModel& teacher : std::as_const(_teachers))
            if (teacher.id == id)
                _pickedTeacher = teacher;
        _renderGrid();
    });
    toolbar->addWidget(_teacherField, 1);
    _subjectField = new toolkit::DropDown(QStringLiteral("Mapel"));
    _subjectField->setObjectName(QStringLiteral("subjectField"));
    _subjectField->setPrefixIcon(toolkit::Icon("menu_book"));
    connect(_subjectField, &toolkit::DropDown::activated, this, [this](int index) {
        const QString id = _subjectField->comboBox()->itemData(index).toString();
        for (const SubjectModel& subject : std::as_const(_subjects))
            if (subject.id == id)
                _pickedSubject = subject;
    });
    toolbar->addWidget(_subjectField, 1);
    column->addLayout(toolbar);

    auto* hint = new QWidget;
    hint->setObjectName(QStringLiteral("hintBar"));
    auto* hintRow = new QHBoxLayout(hint);
    hintRow->setContentsMargins(4, 0, 4, 0);
    hintRow->setSpacing(6);
    hintRow->addWidget(new IconView(toolkit::Icon("info_outline"), 16, material::kGrey500), 0, Qt::AlignTop);
    auto* hintText = new QLabel(QStringLiteral(
        "Tap cell untuk isi Mapel/Kegiatan • Tap jam untuk edit waktu • Tekan Simpan untuk menyimpan semua"));
    hintText->setObjectName(QStringLiteral("hintText"));
    hintText->setWordWrap(true);
    toolkit::setTextStyle(hintText, toolkit::TextStyle::BodySmall);
    toolkit::setSecondaryText(hintText);
    hintText->setMaximumHeight(hintText->fontMetrics().lineSpacing() * 2 + 2);
    hintRow->addWidget(hintText, 1);
    column->addWidget(hint);

    _gridScroller = new QScrollArea;
    _gridScroller->setObjectName(QStringLiteral("gridScroller"));
    _gridScroller->setFrameShape(QFrame::NoFrame);
    _gridScroller->setWidgetResizable(true);
    _gridScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _gridScroller->viewport()->setAutoFillBackground(false);
    column->addWidget(_gridScroller, 1);
    _pages->addWidget(content);

    setBody(_pages);
    setScrollTarget(_gridScroller);
}

void KurikulumScheduleScreen::_render()
{
    const bool showGrid = !_loading && !_classes.isEmpty();
    _pages->setCurrentIndex(_loading ? LoadingPage : (_classes.isEmpty() ? EmptyPage : GridPage));
    _tabs->setVisible(showGrid);
    _renderActions();
    if (showGrid) {
        _renderPickers();
        _renderGrid();
    }
}

void KurikulumScheduleScreen::_renderActions()
{
    const bool showActions = !_loading && !_classes.isEmpty();
    const bool changed = showActions && _canEdit && _hasChanges();
    _badgeHolder->setVisible(changed);
    _periodsButton->setVisible(showActions);
    _periodsButton->setEnabled(!_saving);
    _saveStack->setVisible(showActions && _canEdit);
    _saveButton->setEnabled(!_saving && _hasChanges());
    _saveStack->setCurrentIndex(_saving ? 1 : 0);
    _refreshButton->setVisible(showActions);
    _refreshButton->setEnabled(!_saving);
}

void KurikulumScheduleScreen::_renderPickers()
{
    {
        const QSignalBlocker blocker(_levelField->comboBox());
        _levelField->clear();
        QStringList choices = _levels;
        if (!choices.contains(kDefaultLevel))
            choices.prepend(kDefaultLevel);
        _levelField->addItems(choices);
        const QString shown = _selectedLevel && choices.contains(*_selectedLevel) ? *_selectedLevel : kDefaultLevel;
        _levelField->setCurrentIndex(int(choices.indexOf(shown)));
    }
    {
        const QSignalBlocker blocker(_teacherField->comboBox());
        _teacherField->clear();
        for (const UserModel& teacher : std::as_const(_teachers))
            if (!teacher.id.isEmpty() && !teacher.fullName.isEmpty())
                _teacherField->addItem(teacher.fullName, teacher.id);
        _teacherField->setCurrentIndex(_pickedTeacher ? _teacherField->findData(_pickedTeacher->id) : -1);
    }
    {
        const QSignalBlocker blocker(_subjectField->comboBox());
        _subjectField->clear();
        for (const SubjectModel& subject : std::as_const(_subjects))
            if (!subject.id.isEmpty() && !subject.name.isEmpty())
                _subjectField->addItem(subject.name, subject.id);
        _subjectField->setCurrentIndex(_pickedSubject ? _subjectField->findData(_pickedSubject->id) : -1);
    }
}

void KurikulumScheduleScreen::_renderGrid()
{
    _renderActions();
    if (_loading || _classes.isEmpty())
        return;
    const int scrolled = _gridScroller->verticalScrollBar()->value();
    // The old grid may be running the tap that changed it: let it go once that has returned.
    if (QWidget* old = _gridScroller->takeWidget())
        old->deleteLater();
    _gridScroller->setWidget(_buildGrid());
    QTimer::singleShot(0, _gridScroller, [scroller = QPointer<QScrollArea>(_gridScroller), scrolled] {
        if (scroller)
            scroller->verticalScrollBar()->setValue(scrolled);
    });
}

void KurikulumScheduleScreen::_replaceTabs()
{
    // The same number of classes keeps the tabs and the chosen one; otherwise the first is chosen.
    if (_tabs->count() == _classes.size()) {
        for (int i = 0; i < _classes.size(); ++i)
            _tabs->setTabText(i, _classes.at(i).name);
        return;
    }
    const QSignalBlocker blocker(_tabs);
    while (_tabs->count() > 0)
        _tabs->removeTab(0);
    for (const ClassModel& c : std::as_const(_classes))
        _tabs->addTab(c.name);
    _tabs->setCurrentIndex(_classes.isEmpty() ? -1 : 0);
}

void KurikulumScheduleScreen::_onTabChanged()
{
    if (_loading || _gridQueued)
        return;
    _gridQueued = true;
    QTimer::singleShot(0, this, [this] {
        _gridQueued = false;
        if (!_loading)
            _renderGrid();
    });
}
