/*
 * Shows one class's attendance for one day and lets the user change, save or reset it. With
 * m_piketMode off the class is looked up for the signed-in user; with it on the user picks one
 * from a list. The provider holds students, statuses, date and lessons: taps go to it, its change
 * notice queues a render, and render reads everything back from it. Loads of a class's day go
 * through _loadSheet, whatever started them. A coroutine can outlive the screen, so those that
 * touch members after a wait check a QPointer first.
 */
#include "screens/wali_kelas/attendance_screen.h"

#include "config/theme.h"
#include "helpers/format_helpers.h"
#include "helpers/log_categories.h"
#include "models/attendance_model.h"
#include "models/attendance_status.h"
#include "models/user_model.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "providers/attendance_provider.h"
#include "providers/auth_provider.h"
#include "screens/shared/widgets/attendance_screen_parts.h"
#include "services/realtime_service.h"
#include "widgets/card_list.h"
#include "widgets/form_submit.h"
#include "widgets/icon_view.h"
#include "widgets/loading_widget.h"
#include "widgets/page_swap.h"
#include "widgets/screen_frame.h"
#include "widgets/search_field.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "helpers/failure_text.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/text_style.h"

#include <QButtonGroup>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <exception>

using namespace attendance_sheet;

namespace {

// The one status whose tiles also get the lesson labels and the missed periods; feedTile compares
// the student's status with it.
const QString kSheetHt = QStringLiteral("hadir_tidak_lengkap");
// In microseconds, the unit of nowUs: 3'000'000 is 3 seconds.
constexpr qint64 kRealtimeThrottleUs = 3'000'000;
// In milliseconds: how long the save button keeps its saved look, during which _save refuses to
// run again.
constexpr int kJustSavedMs = 2000;
// Free space under the last row, so that the floating buttons never cover it.
constexpr int kListTail = 160;

// The status filter's chips: their labels and the status each stands for ("Semua": none, then
// every status of the table by its label).
const QList<std::pair<QString, QString>>& filterChoices()
{
    // Built on the first call and kept for the life of the program, so the references handed out
    // stay valid.
    static const QList<std::pair<QString, QString>> choices = [] {
        // The empty key means no filter: the chip's click handler turns it into nullopt instead of
        // comparing statuses with an empty text.
        QList<std::pair<QString, QString>> list{{QStringLiteral("Semua"), QString()}};
        for (const AttendanceStatus& status : attendanceStatuses())
            list.append({status.label, status.key});
        return list;
    }();
    return choices;
}

// Milliseconds times 1000, so the value fits the microsecond throttle but moves in steps of 1000.
qint64 nowUs() { return platform::Services::clock().now().toMSecsSinceEpoch() * 1000; }

// A fill colour of a floating button that is data, not the theme's: on the button itself.
void setFabColor(toolkit::FloatingActionButton* button, const std::optional<QColor>& color)
{
    // Clearing the sheet removes whatever was set on the button before, a fill colour as well as
    // the padding that makes room for the progress ring.
    if (!color) {
        button->setStyleSheet(QString());
        return;
    }
    // setStyleSheet replaces the button's whole sheet, so an earlier padding is gone after this.
    // In Qt style sheets the "::" of a namespaced class is written "--".
    button->setStyleSheet(
        QStringLiteral("toolkit--FloatingActionButton { background-color: %1; color: white; }"
                       "toolkit--FloatingActionButton:hover { background-color: %2; }"
                       "toolkit--FloatingActionButton:pressed { background-color: %3; }"
                       "toolkit--FloatingActionButton:disabled { background-color: %4; }")
            .arg(color->name(), color->darker(110).name(), color->darker(125).name(), color->lighter(140).name()));
}

// A centred icon over a text, for the empty states of the list.
QWidget* statePage(toolkit::Icon icon, const QString& text, const char* name, QLabel** textLabel = nullptr)
{
    // The page is made without a parent; whoever places it in a layout or container takes it over.
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(32, 24, 32, 24);
    column->addStretch(1);
    column->addWidget(new IconView(icon, 64, material::kGrey500), 0, Qt::AlignHCenter);
    column->addSpacing(12);
    auto* label = styledLabel(text, toolkit::TextStyle::BodyLarge, "stateText");
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    toolkit::setSecondaryText(label);
    column->addWidget(label);
    if (textLabel)
        *textLabel = label;
    column->addStretch(1);
    return page;
}

} // namespace

// The provider is watched from the initialiser list, and its changes only queue a render through a
// zero timer, so none can draw while the pages below are still being built.
AttendanceScreen::AttendanceScreen(bool piketMode, QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_piketMode(piketMode)
    , m_provider(toolkit::watch<AttendanceProvider>(this, [this] { scheduleRender(); }))
{
    setObjectName(QStringLiteral("attendanceScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = piketMode ? QStringLiteral("Presensi Harian (Piket)")
                                                  : QStringLiteral("Presensi Harian"),
                               .refreshName = QString()});

    // The four pages exist from the start and showPage switches between them, so the search text,
    // scroll position and filter chips of the sheet survive a visit to another page.
    m_pages = new QStackedWidget;
    m_pages->setObjectName(QStringLiteral("attendancePages"));
    m_classLoading = new LoadingWidget;
    m_pages->addWidget(m_classLoading);

    m_classPicker = new QScrollArea;
    m_classPicker->setObjectName(QStringLiteral("classPicker"));
    {
        auto* area = static_cast<QScrollArea*>(m_classPicker);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        auto* content = new QWidget;
        m_classPickerRows = new QVBoxLayout(content);
        m_classPickerRows->setContentsMargins(0, 8, 0, 16);
        m_classPickerRows->setSpacing(0);
        // The stretch keeps the cards at the top when they do not fill the height;
        // renderClassPicker adds it again after each rebuild.
        m_classPickerRows->addStretch(1);
        area->setWidget(content);
    }
    m_pages->addWidget(m_classPicker);

    m_noClass = buildMessagePage(QStringLiteral("Anda belum ditugaskan ke kelas"), "noClassPage");
    m_pages->addWidget(m_noClass);
    m_sheet = buildSheetPage();
    m_pages->addWidget(m_sheet);
    m_frame->setBody(m_pages);
    // Needs m_list, which buildSheetPage has created on the way; this cannot move above that call.
    setScrollTarget(m_list->scrollArea());

    m_floating = buildFloatingActions();
    setFloatingActions(m_floating);
    // Names the widgets that belong to the rows, the header and the floating buttons, and so has
    // to come after both have been built.
    m_list->setContentParts({m_sheetHeader, m_floating});

    // The listener is registered with this screen as its owner object; _onMasterDataChanged then
    // decides whether the event leads to a reload.
    RealtimeService::current().addListener(this, [this] { _onMasterDataChanged(); });
    // Draws once so that a page is chosen before the look-up starts.
    render();
    // The class look-up starts after the first frame; it shows its own progress and failure.
    m_frame->setLoads(nullptr, [this] { return _findClass(); }, {});
}

AttendanceScreen::~AttendanceScreen() = default;

// ---- building ------------------------------------------------------------------------------------

QWidget* AttendanceScreen::buildMessagePage(const QString& text, const char* name)
{
    // Stretch 1 with centre alignment gives the label the page's whole height to be centred in.
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    auto* column = new QVBoxLayout(page);
    auto* label = styledLabel(text, toolkit::TextStyle::BodyLarge, "messageText");
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    column->addWidget(label, 1, Qt::AlignCenter);
    return page;
}

// Creates the widgets that render and renderRows fill later, without putting data in them.
// Everything between the date card and the list goes into m_sheetHeader, so that it can be hidden
// as one.
QWidget* AttendanceScreen::buildSheetPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("sheetPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(4);

    m_classDropdown = new ClassDropdown;
    auto* dropdownRow = new QHBoxLayout;
    dropdownRow->setContentsMargins(16, 4, 16, 4);
    dropdownRow->addWidget(m_classDropdown);
    column->addLayout(dropdownRow);
    // The dropdown is built in both modes, so the rest of the code can rely on the pointer;
    // without piket mode it merely stays hidden.
    m_classDropdown->setVisible(m_piketMode);
    connect(m_classDropdown, &ClassDropdown::classChosen, this,
            [this](const QString& id) { toolkit::fireAndForget(selectClass(id)); });

    m_dateSelector = new attendance_sheet::DateSelector;
    connect(m_dateSelector, &toolkit::Card::clicked, this, [this] { toolkit::fireAndForget(_pickDate()); });
    column->addWidget(m_dateSelector);

    // What shows the day's rows or acts on them, from the counters to the count line: hidden with
    // the floating buttons while the list shows a failed load (buildListStates).
    m_sheetHeader = new QWidget;
    m_sheetHeader->setObjectName(QStringLiteral("sheetHeader"));
    auto* header = new QVBoxLayout(m_sheetHeader);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(column->spacing());
    column->addWidget(m_sheetHeader);

    auto* summaryRow = new QHBoxLayout;
    summaryRow->setContentsMargins(12, 2, 12, 2);
    m_summary = new attendance_sheet::SummaryBar;
    summaryRow->addWidget(m_summary);
    header->addLayout(summaryRow);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 4, 16, 0);
    m_search = new SearchField(QStringLiteral("Ketik nama / NISN..."), QStringLiteral("Hapus"));
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setLabel(QStringLiteral("Cari Siswa"));
    // The search narrows the rows and the count line but not the totals, so renderRows is enough
    // and a full render is not needed.
    connect(m_search, &toolkit::TextField::textChanged, this, [this](const QString& text) {
        m_searchText = text;
        renderRows();
    });
    searchRow->addWidget(m_search);
    header->addLayout(searchRow);

    auto* filterArea = new QScrollArea;
    filterArea->setObjectName(QStringLiteral("statusFilter"));
    filterArea->setFrameShape(QFrame::NoFrame);
    filterArea->setWidgetResizable(true);
    filterArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    filterArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* filterContent = new QWidget;
    auto* filters = new QHBoxLayout(filterContent);
    filters->setContentsMargins(16, 2, 16, 2);
    filters->setSpacing(6);
    m_filterGroup = new QButtonGroup(this);
    // Exclusive: checking one chip unchecks the one before, which is also why selectClass needs to
    // check just the first chip to reset them.
    m_filterGroup->setExclusive(true);
    for (const auto& [label, status] : filterChoices()) {
        auto* chip = new toolkit::Chip(label);
        chip->setObjectName(QStringLiteral("filterChip"));
        chip->setCheckable(true);
        // The chip with the empty key starts checked, matching a filter that is not set.
        chip->setChecked(status.isEmpty());
        chip->setFocusPolicy(Qt::NoFocus);
        m_filterGroup->addButton(chip);
        // The status is copied into the lambda under its own name, since the loop's binding is
        // gone by the time of the click.
        connect(chip, &QAbstractButton::clicked, this, [this, status = status] {
            m_statusFilter = status.isEmpty() ? std::nullopt : std::optional<QString>(status);
            renderRows();
        });
        filters->addWidget(chip);
        m_filterChips << chip;
    }
    filters->addStretch(1);
    filterArea->setWidget(filterContent);
    // A scroll area would otherwise take spare height from the column; the chips' own height plus
    // 2 pixels keeps this a single strip.
    filterArea->setFixedHeight(filterContent->sizeHint().height() + 2);
    // Neither the viewport nor its content paints a background, so the page shows through behind
    // the chips.
    filterArea->viewport()->setAutoFillBackground(false);
    filterContent->setAutoFillBackground(false);
    // A wheel turn over the chips scrolls them sideways.
    filterArea->viewport()->installEventFilter(this);
    header->addWidget(filterArea);

    auto* countRow = new QHBoxLayout;
    countRow->setContentsMargins(20, 2, 20, 2);
    countRow->setSpacing(6);
    m_countLabel = styledLabel(QString(), toolkit::TextStyle::BodySmall, "countLabel");
    toolkit::setSecondaryText(m_countLabel);
    countRow->addWidget(m_countLabel);
    m_lockHint = new TooltipMessage;
    countRow->addWidget(m_lockHint);
    countRow->addStretch(1);
    m_filledLabel = styledLabel(QString(), toolkit::TextStyle::LabelMedium, "filledLabel");
    m_filledLabel->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::primary().name()));
    countRow->addWidget(m_filledLabel);
    header->addLayout(countRow);

    // Stretch 1 gives the list the height left over by the rows above it.
    column->addWidget(buildListStates(), 1);
    return page;
}

// One CardList stands for the loading, error, empty, no-match and card states; renderRows moves it
// between them. The two pages passed in are for a class without students and for a filter that
// matches nobody.
QWidget* AttendanceScreen::buildListStates()
{
    m_list = new CardList(
        statePage(toolkit::Icon("people"), QStringLiteral("Belum ada siswa di kelas ini"), "noStudentsView"),
        QStringLiteral("studentList"));
    m_list->setObjectName(QStringLiteral("listStates"));
    m_list->setBottomRoom(kListTail);
    m_list->setNoMatchView(statePage(toolkit::Icon("search_off"),
                                     QStringLiteral("Tidak ada siswa yang cocok dengan pencarian/filter."),
                                     "noMatchView"));
    // The class is read when the retry is pressed, not when this is set up, so it retries the
    // class chosen at that moment.
    m_list->setRetry([this] {
        if (m_selectedClassId)
            toolkit::fireAndForget(_loadSheet(*m_selectedClassId, false));
    });
    // Pull-down (or F5) to reload.
    m_list->setRefreshKey([this] {
        // A pull during a running load is dropped instead of starting a second load beside it.
        if (!m_provider.isLoading())
            toolkit::fireAndForget(refresh());
    });
    return m_list;
}

// Stacks the three buttons in one column, so that render can hide them together when no class is
// on show.
QWidget* AttendanceScreen::buildFloatingActions()
{
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("floatingActions"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    m_markAllButton =
        new toolkit::FloatingActionButton(toolkit::Icon("select_all"), QStringLiteral("Absensi Semua (Hadir)"));
    m_markAllButton->setObjectName(QStringLiteral("markAllButton"));
    m_markAllButton->setSmall(true);
    connect(m_markAllButton, &QPushButton::clicked, this, [this] { _markAllHadir(); });
    layout->addWidget(m_markAllButton, 0, Qt::AlignRight);

    m_resetButton = new toolkit::FloatingActionButton(toolkit::Icon("refresh"), QStringLiteral("Reset Presensi"));
    m_resetButton->setObjectName(QStringLiteral("resetButton"));
    m_resetButton->setSmall(true);
    // The orange is set once and stays, unlike the save button's colour, which render changes with
    // its state.
    setFabColor(m_resetButton, material::kOrange500);
    connect(m_resetButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_reset()); });
    layout->addWidget(m_resetButton, 0, Qt::AlignRight);

    m_saveButton = new toolkit::FloatingActionButton(toolkit::Icon("save"), QStringLiteral("Simpan Presensi"), true);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    // The progress ring of a running save sits where the icon is.
    auto* ring = new toolkit::CircularProgress(m_saveButton);
    ring->setObjectName(QStringLiteral("savingIndicator"));
    ring->setStyleSheet(QStringLiteral("toolkit--CircularProgress { qproperty-diameter: 18; qproperty-strokeWidth: 2;"
                                       " qproperty-color: white; }"));
    // Placed by hand, outside any layout: for a height of 56 the top is (56 - 18) / 2 = 19, and
    // the ring covers x from 16 to 34. The 42 pixel padding in render then leaves 8 pixels before
    // the text.
    ring->setGeometry(16, (56 - 18) / 2, 18, 18);
    ring->hide();
    connect(m_saveButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_save()); });
    layout->addWidget(m_saveButton, 0, Qt::AlignRight);
    return column;
}

// ---- finding the class and loading ---------------------------------------------------------------

QCoro::Task<> AttendanceScreen::_findClass()
{
    // Becomes null when the screen is destroyed, which can happen while the service call is
    // awaited; after that no member may be touched.
    QPointer<AttendanceScreen> self(this);
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    if (!user)
        co_return; // nobody signed in: the sheet stays in its loading state
    // Set before the request so that render shows the loading page and hides the floating buttons
    // until an answer or a failure clears it.
    m_isLoadingClass = true;
    scheduleRender();
    try {
        if (m_piketMode) {
            // Sorted by grade (a class without one last) and then by name.
            QList<ClassModel> classes = co_await m_piketService.getClasses();
            if (!self)
                co_return;
            // The selection is left alone here: with none the render below shows the picker, and
            // with one the sheet stays and its dropdown gets the new list.
            m_classes = classes;
            m_isLoadingClass = false;
            render();
        } else {
            const std::optional<ClassModel> found = co_await m_service.getMyClass(user->id);
            if (!self)
                co_return;
            // No class found clears the selection, which render shows as the page for a user
            // without a class.
            m_selectedClassId = found ? std::optional<QString>(found->id) : std::nullopt;
            // Has to be false before render, which otherwise stops at the loading page. The sheet
            // is therefore already on show while its rows are loading.
            m_isLoadingClass = false;
            render();
            if (found)
                co_await _loadSheet(found->id, false);
        }
    } catch (const std::exception& e) {
        // The flag, the drawing and the message all need the living screen; without it the failure
        // is dropped silently.
        if (!self)
            co_return;
        m_isLoadingClass = false;
        render();
        SnackBarHelper::error(this, QStringLiteral("Gagal memuat kelas: ") + failureText(e));
    }
}

// The id is taken by value: callers pass the content of m_selectedClassId, and going back can
// empty that while the load is waiting.
QCoro::Task<> AttendanceScreen::_loadSheet(QString classId, bool fromRealtime)
{
    QPointer<AttendanceScreen> self(this);
    qCDebug(lcAttendance) << "[AttScreen] memuat kelas" << classId << "realtime" << fromRealtime << "muatan"
                          << m_provider.loadsBegun() + 1;
    // A reload for another client's change keeps the day's lessons; every other load reads them.
    co_await m_provider.loadAttendance(classId, fromRealtime ? AttendanceProvider::Lessons::Keep
                                                             : AttendanceProvider::Lessons::Load);
    // The log lines below read the provider through this screen's member, so they too must not run
    // once the screen is gone.
    if (!self)
        co_return;
    qCDebug(lcAttendance) << "[AttScreen] siswa" << m_provider.students().size() << "baris"
                          << m_provider.records().size() << "jadwal" << m_provider.lessons().size() << "error"
                          << m_provider.error().value_or(QString());
}

// Reloads the chosen class with its lessons; without a class it finishes at once and does nothing.
QCoro::Task<> AttendanceScreen::refresh()
{
    if (m_selectedClassId)
        co_await _loadSheet(*m_selectedClassId, false);
}

// The lessons have no flag of their own here: they are read within the sheet's load, so its
// loading state answers for them.
bool AttendanceScreen::isLoadingLessons() const { return m_provider.isLoading(); }
int AttendanceScreen::loadsBegun() const { return m_provider.loadsBegun(); }
const QList<ClassLessonModel>& AttendanceScreen::lessons() const { return m_provider.lessons(); }
const QMap<QString, int>& AttendanceScreen::lessonNumbers() const { return m_provider.lessonNumbers(); }
const QMap<QString, QStringList>& AttendanceScreen::missedPeriodSelection() const { return m_provider.missedPeriods(); }

// True means the back step was used up here, going from the sheet to the class picker. False
// leaves it to the caller: outside piket mode, with the picker already on show, or while a class
// is being switched.
bool AttendanceScreen::handleBack()
{
    if (!m_piketMode || !m_selectedClassId || m_isSwitchingClass)
        return false;
    // Without a selection render shows the picker; its cards are still there, since they are
    // rebuilt only when the classes change.
    m_selectedClassId.reset();
    render();
    return true;
}

QCoro::Task<> AttendanceScreen::selectClass(QString classId)
{
    // A choice made while another is still loading is ignored, so two switches cannot interleave.
    if (m_isSwitchingClass)
        co_return;
    QPointer<AttendanceScreen> self(this);
    m_selectedClassId = classId;
    m_isSwitchingClass = true;
    // Search and status filter start afresh for the new class, so that its students are not hidden
    // by what was typed for the last one.
    m_search->setText(QString());
    m_searchText.clear();
    m_statusFilter.reset();
    // Checking the chip by code emits no clicked signal, so its handler does not run and
    // m_statusFilter has to be reset separately above.
    m_filterChips.first()->setChecked(true);
    render();
    try {
        co_await _loadSheet(classId, false);
    } catch (...) {
        // The flag must fall on failure as well, or every later class choice and realtime reload
        // would be turned away. The exception then goes on to the caller.
        if (self) {
            m_isSwitchingClass = false;
            render();
        }
        throw;
    }
    if (self) {
        m_isSwitchingClass = false;
        render();
    }
}

void AttendanceScreen::_onMasterDataChanged()
{
    // A reload now could collide with a switch, a save or a running load, or replace entries the
    // teacher has not saved. Such an event is skipped and not remembered.
    if (m_isSwitchingClass || m_isSaving || m_provider.hasUnsavedChanges() || m_provider.isLoading())
        return;
    const qint64 now = nowUs();
    // The first event passes because no time is stored yet. After a reload at second 10, an event
    // at 12.9 is dropped and one at 13.0 passes. Skipped events do not move the stored time, so a
    // steady stream still reloads about every 3 seconds.
    if (m_lastRealtimeReloadUs && now - *m_lastRealtimeReloadUs < kRealtimeThrottleUs)
        return;
    m_lastRealtimeReloadUs = now;
    // Without a class the change may concern the classes themselves, so the look-up runs again: it
    // refreshes the picker, or finds a class assigned since.
    if (!m_selectedClassId)
        toolkit::fireAndForget(_findClass());
    else
        toolkit::fireAndForget(_loadSheet(*m_selectedClassId, true));
}

QCoro::Task<> AttendanceScreen::_pickDate()
{
    QPointer<AttendanceScreen> self(this);
    toolkit::DatePickerOptions options;
    options.initialDate = m_provider.selectedDate().date();
    options.firstDate = QDate(2020, 1, 1);
    // The last day offered is tomorrow by the app's own clock, not the system's: with the clock on
    // the 10th, the 11th can still be picked.
    options.lastDate = platform::Services::clock().now().addDays(1).date();
    const std::optional<QDate> picked = co_await toolkit::showDatePicker(this, options);
    // Cancelling the picker yields no date, and then neither the day nor the rows change.
    if (!picked || !self)
        co_return;
    // The date is set before the load because _loadSheet passes the class alone; the day comes
    // from the provider.
    m_provider.setDate(QDateTime(*picked, QTime(0, 0)));
    if (m_selectedClassId)
        co_await _loadSheet(*m_selectedClassId, false);
}

// ---- changes by the teacher ----------------------------------------------------------------------

void AttendanceScreen::_onStatusTapped(const QString& studentId, const QString& status)
{
    // A locked student's status is not changed; the message names who holds the lock. If both
    // locks apply, the one shown as "Guru Mapel" is named, and a lock without a stated reason
    // falls back to "Izin".
    if (m_provider.isLocked(studentId) || m_provider.isGuruMapelLocked(studentId)) {
        const QString reason = m_provider.isGuruMapelLocked(studentId)
                                   ? QStringLiteral("Guru Mapel")
                                   : m_provider.lockReasonFor(studentId).value_or(QStringLiteral("Izin"));
        SnackBarHelper::plain(this, QStringLiteral("Status dikunci oleh ") + reason);
        return;
    }
    m_provider.chooseStatus(studentId, status);
}

void AttendanceScreen::_onMissedPeriodsChanged(const QString& studentId, const QStringList& ticked)
{
    // Passes the complete list of ticked periods on; the screen keeps no copy, and feedTile reads
    // the selection back from the provider.
    m_provider.setMissedPeriods(studentId, ticked);
}

void AttendanceScreen::_markAllHadir() { m_provider.markAllHadir(); }

QCoro::Task<> AttendanceScreen::_save()
{
    // Turns away a second press during a save and also in the 2 seconds after one, while the
    // button still says "Tersimpan!".
    if (!m_selectedClassId || m_isSaving || m_justSaved)
        co_return;
    QPointer<AttendanceScreen> self(this);
    // Copied before the first wait, so the save keeps writing to this class even if the selection
    // changes meanwhile.
    const QString classId = *m_selectedClassId;
    // Has to run before saveAll, so that what it writes is part of what gets sent.
    m_provider.writeMissedPeriodNotes();
    // Lives in this coroutine's frame, which lasts until writeFlow has finished; that is what
    // allows both lambdas to hold a reference to it. The action fills it and the success message
    // reads it.
    int sent = 0;
    const auto saved = [this, &sent] {
        SnackBarHelper::success(this, QStringLiteral("Presensi ") + QString::number(sent)
                                          + QStringLiteral(" siswa tersimpan"));
        // Tied to the screen, so it does not fire after the screen is destroyed. It ends the saved
        // look and thereby lets _save run again.
        QTimer::singleShot(kJustSavedMs, this, [this] {
            m_justSaved = false;
            render();
        });
    };
    // The busy flag redraws through its callback as it changes, which brings up the ring and the
    // "Menyimpan..." text and takes them away again.
    co_await writeFlow(this,
                       {.busy = busyFlag(m_isSaving, [this] { render(); }),
                        .failurePrefix = QStringLiteral("Gagal menyimpan: "),
                        .then = saved},
                       [&]() -> QCoro::Task<> {
                           sent = co_await m_provider.saveAll(classId);
                           if (self)
                               m_justSaved = true;
                       });
}

// Asks for confirmation first. The class is read inside the action, after the answer, so the reset
// applies to the class chosen at that moment.
QCoro::Task<> AttendanceScreen::_reset()
{
    co_await writeFlow(
        this,
        {.confirm = toolkit::ConfirmOptions{.title = QStringLiteral("Reset Presensi"),
                                            .message = QStringLiteral(
                                                "Semua data presensi untuk tanggal ini akan dihapus. Siswa yang "
                                                "sedang dalam masa izin tetap akan terkunci otomatis. Lanjutkan?"),
                                            .cancelText = QStringLiteral("Batal"),
                                            .confirmText = QStringLiteral("Reset"),
                                            .destructive = true},
         .failurePrefix = QStringLiteral("Gagal reset: "),
         .success = QStringLiteral("Presensi telah direset"),
         .then = [this] { render(); }},
        [this]() -> QCoro::Task<> {
            // A class no longer chosen has nothing to reset, and nothing is said.
            if (!m_selectedClassId)
                throw ShownRefusal();
            co_await m_provider.resetAttendance(*m_selectedClassId);
        });
}

// ---- drawing -------------------------------------------------------------------------------------

void AttendanceScreen::scheduleRender()
{
    // Several changes in one turn of the event loop share a single render: the first starts the
    // zero timer, the others find the flag set and return.
    if (m_renderPending)
        return;
    m_renderPending = true;
    QTimer::singleShot(0, this, [this] { render(); });
}

void AttendanceScreen::showPage(Page page)
{
    QWidget* widget = m_classLoading;
    switch (page) {
    case Page::Loading:
        widget = m_classLoading;
        break;
    case Page::ClassPicker:
        widget = m_classPicker;
        break;
    case Page::NoClass:
        widget = m_noClass;
        break;
    case Page::Sheet:
        widget = m_sheet;
        break;
    }
    // Called on each render, so the stack is touched only when the page really changes.
    if (m_pages->currentWidget() != widget)
        m_pages->setCurrentWidget(widget);
}

void AttendanceScreen::render()
{
    // Cleared before drawing, so that a change reported during the drawing can queue another
    // render. If render was called directly while a timer was pending, the timer still fires and
    // simply draws again.
    m_renderPending = false;
    const bool hasClass = !m_isLoadingClass && m_selectedClassId.has_value();
    // In piket mode a chosen class gives the bar a back arrow that fits handleBack; on the picker
    // the bar decides for itself.
    if (m_piketMode)
        appBar()->setLeading(m_selectedClassId ? toolkit::AppBar::Leading::Back : toolkit::AppBar::Leading::Automatic);
    // Stands before the early returns below, so that the buttons are also hidden on the loading,
    // picker and no-class pages.
    m_floating->setVisible(hasClass);
    if (m_isLoadingClass) {
        showPage(Page::Loading);
        return;
    }
    if (!m_selectedClassId) {
        if (m_piketMode) {
            renderClassPicker();
            showPage(Page::ClassPicker);
        } else {
            showPage(Page::NoClass);
        }
        return;
    }
    showPage(Page::Sheet);
    if (m_piketMode)
        m_classDropdown->setClasses(m_classes, m_selectedClassId);

    const QDate date = m_provider.selectedDate().date();
    // The last argument tells whether the day is today. Both dates go through the same formatter
    // and are compared as text.
    m_dateSelector->setDate(date, formatDate(date, QStringLiteral("dddd, d MMMM yyyy")),
                            AttendanceModel::formatDate(date)
                                == AttendanceModel::formatDate(platform::Services::clock().currentDate()));

    renderRows();

    // The totals come from the provider and cover the class, so the search and the status chips do
    // not change them.
    attendance_sheet::SummaryBar::Counts counts;
    counts.hadir = m_provider.totalHadir();
    counts.ht = m_provider.totalHt();
    counts.absen = m_provider.totalAbsen();
    counts.sakit = m_provider.totalSakit();
    counts.izin = m_provider.totalIzin();
    counts.pi = m_provider.totalPi();
    counts.ps = m_provider.totalPs();
    counts.skor = m_provider.totalSkor();
    m_summary->setCounts(counts, m_justSaved);

    const bool loading = m_provider.isLoading();
    // Once the day has manual records the mark-all button disappears altogether; a load or a save
    // merely disables it.
    m_markAllButton->setVisible(!m_provider.hasManualRecords());
    m_markAllButton->setEnabled(!loading && !m_isSaving);
    m_resetButton->setEnabled(!loading);
    // Saving takes precedence over saved; the empty text stands for the normal look.
    const QString look = m_isSaving ? QStringLiteral("saving") : m_justSaved ? QStringLiteral("saved") : QString();
    // Restyling is skipped while the look stays the same, as render runs on each provider change.
    // The test for an empty text lets the first render through, when the look is still the normal
    // one but the button has no label yet.
    if (look != m_saveLook || m_saveButton->text().isEmpty()) {
        m_saveLook = look;
        auto* ring = m_saveButton->findChild<toolkit::CircularProgress*>(QStringLiteral("savingIndicator"));
        if (m_isSaving) {
            m_saveButton->setText(QStringLiteral("Menyimpan..."));
            m_saveButton->setMaterialIcon(toolkit::Icon());
            // Room for the ring where the icon was.
            m_saveButton->setStyleSheet(QStringLiteral("toolkit--FloatingActionButton { padding-left: 42px; }"));
            ring->show();
        } else if (m_justSaved) {
            ring->hide();
            m_saveButton->setText(QStringLiteral("Tersimpan!"));
            m_saveButton->setMaterialIcon(toolkit::Icon("check"));
            // Sets a new sheet and with it also removes the 42 pixel padding of the saving look.
            setFabColor(m_saveButton, material::kGreen500);
        } else {
            ring->hide();
            m_saveButton->setText(QStringLiteral("Simpan Presensi"));
            m_saveButton->setMaterialIcon(toolkit::Icon("save"));
            // Back to the theme's colour: without a colour the button's sheet is emptied,
            // including what the saved look had set.
            setFabColor(m_saveButton, std::nullopt);
        }
    }
    m_saveButton->setEnabled(!m_isSaving && !m_justSaved);
}

// Builds one card per class, but only if an id, a name or the order has changed since the last
// time; otherwise a render would recreate the cards under the user's finger.
void AttendanceScreen::renderClassPicker()
{
    QStringList signature;
    for (const ClassModel& c : m_classes)
        signature << c.id + QLatin1Char('\n') + c.name;
    if (signature == m_pickerSignature)
        return;
    m_pickerSignature = signature;
    // Empties the layout, the trailing stretch included, before the new cards go in.
    clearLayoutAtOnce(m_classPickerRows);
    const toolkit::ColorScheme& scheme = AppTheme::scheme();
    for (const ClassModel& c : m_classes) {
        auto* card = new toolkit::Card;
        card->setObjectName(QStringLiteral("classPickerCard"));
        card->setProperty("classId", c.id);
        card->setClickable(true);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(16 + 14, 6 + 12, 16 + 12, 6 + 12);
        row->setSpacing(14);
        auto* tile = new TintedBox(scheme.primaryContainer, 10);
        tile->setFixedSize(40, 40);
        auto* tileLayout = new QHBoxLayout(tile);
        tileLayout->setContentsMargins(0, 0, 0, 0);
        tileLayout->addWidget(new IconView(toolkit::Icon("class"), 22, scheme.onPrimaryContainer), 0, Qt::AlignCenter);
        row->addWidget(tile);
        auto* name = styledLabel(c.name, toolkit::TextStyle::TitleMedium, "classPickerName");
        row->addWidget(name, 1);
        row->addWidget(new IconView(toolkit::Icon("arrow_forward_ios"), 16, material::kGrey500));
        // The id is copied, because m_classes can be replaced by a later look-up while the card
        // still exists.
        connect(card, &toolkit::Card::clicked, this, [this, id = c.id] { toolkit::fireAndForget(selectClass(id)); });
        m_classPickerRows->addWidget(card);
    }
    m_classPickerRows->addStretch(1);
}

// Uses the same trimming as matches: a search of spaces alone hides nobody and so does not count
// as a filter.
bool AttendanceScreen::isFiltering() const { return !m_searchText.trimmed().isEmpty() || m_statusFilter.has_value(); }

// Both conditions must hold: the status equals the chosen one and the query occurs in the name or
// number. Case and outer spaces do not matter, so " Budi " finds "Ahmad Budiman".
bool AttendanceScreen::matches(const StudentModel& s) const
{
    if (m_statusFilter && m_provider.getStatusForStudent(s.id) != *m_statusFilter)
        return false;
    const QString query = m_searchText.trimmed().toLower();
    if (query.isEmpty())
        return true;
    // Searches one number per student: the NISN, or the NIS when the NISN is missing or empty. A
    // student who has a NISN is therefore not found by the NIS.
    const QString number = s.nisn && !s.nisn->isEmpty() ? *s.nisn : s.nis;
    return s.fullName.toLower().contains(query) || number.toLower().contains(query);
}

// The index refers to m_students, the copy the list's records were made from, and not to the
// provider's current list.
bool AttendanceScreen::keepsRecord(int index) const { return matches(m_students.at(index)); }

// Made from the provider's lessons in their order; renderRows builds it once per pass and shares
// it among the tiles.
QStringList AttendanceScreen::lessonLabels() const
{
    QStringList labels;
    for (const ClassLessonModel& lesson : m_provider.lessons())
        labels << AttendanceProvider::lessonLabel(lesson);
    return labels;
}

// Called by the list for one record. The tile is given its state at once, because the in-place
// update in renderRows reaches only cards that already exist.
QWidget* AttendanceScreen::makeTile(int index)
{
    auto* tile = new StudentAttendanceTile(m_students.at(index));
    connect(tile, &StudentAttendanceTile::statusTapped, this, &AttendanceScreen::_onStatusTapped);
    connect(tile, &StudentAttendanceTile::missedPeriodsChanged, this, &AttendanceScreen::_onMissedPeriodsChanged);
    feedTile(tile, lessonLabels());
    return tile;
}

// Copies the provider's current state of one student into the tile, for new tiles and for existing
// ones alike.
void AttendanceScreen::feedTile(StudentAttendanceTile* tile, const QStringList& labels)
{
    const QString& id = tile->studentId();
    const QString status = m_provider.getStatusForStudent(id);
    StudentAttendanceTile::State state;
    state.status = status;
    const bool periodLocked = m_provider.isGuruMapelLocked(id);
    // Either lock makes the tile locked; the reason follows the same precedence as the message in
    // _onStatusTapped.
    state.locked = periodLocked || m_provider.isLocked(id);
    state.lockReason =
        periodLocked ? std::optional<QString>(QStringLiteral("Guru Mapel")) : m_provider.lockReasonFor(id);
    state.notes = m_provider.notesForStudent(id);
    tile->setState(state);
    // Other statuses have no missed periods to show, so the tile is not given any. For a student
    // without an entry, value returns an empty list and nothing is ticked.
    if (status == kSheetHt)
        tile->setMissedPeriods(labels, m_provider.missedPeriods().value(id));
}

// Updates the count line and then the list: loading first, then an error, then the rows. Existing
// tiles are reused as long as the students are the same.
void AttendanceScreen::renderRows()
{
    const QList<StudentModel>& students = m_provider.students();
    const int all = int(students.size());

    int shown = 0;
    for (const StudentModel& s : students)
        if (matches(s))
            ++shown;

    // With 5 of 32 students matching the line reads "5 dari 32 siswa"; without a filter it reads
    // "32 siswa".
    m_countLabel->setText(isFiltering() ? QStringLiteral("%1 dari %2 siswa").arg(shown).arg(all)
                                        : QStringLiteral("%1 siswa").arg(all));
    m_lockHint->setVisible(m_provider.hasActiveLocks());
    m_filledLabel->setText(QStringLiteral("%1 sudah diisi").arg(m_provider.filledCount()));

    // A reload of the class and day on show keeps their rows (and the day's lessons) until the new
    // ones arrive; the loading indicator stands in for rows of another class or day only.
    if (m_provider.isLoading() && !m_provider.holdsSheetOf(m_selectedClassId)) {
        m_list->showLoading();
        return;
    }
    // Checked before the rows, so a failed load shows its error with the retry instead of rows or
    // the empty page.
    if (m_provider.error()) {
        m_list->showError(QStringLiteral("Error: ") + *m_provider.error());
        return;
    }

    // The records follow the class's students; while they stay the same, the cards that exist are
    // kept and fed the new state in place (a tap repaints its own row only).
    QStringList signature;
    // Holds what identifies and names a student, not the status: a changed status keeps the
    // signature and is fed into the tile in place.
    signature.reserve(all);
    for (const StudentModel& s : students)
        signature << s.id + QLatin1Char('\n') + s.fullName + QLatin1Char('\n') + s.nis + QLatin1Char('\n')
                         + s.nisn.value_or(QString());
    // While loading or an error is on show the list has no rows to update, so the records must be
    // set again even if the students are unchanged.
    const bool listShown = m_list->state() != CardList::State::Loading && m_list->state() != CardList::State::Error;
    if (signature != m_studentsSignature || !listShown) {
        // Must be replaced before setRecords, since makeTile and keepsRecord look students up here
        // by the list's index.
        m_students = students;
        m_studentsSignature = signature;
        // Replacing the records keeps the list's scroll position.
        m_list->setRecords(all, [this](int index) { return makeTile(index); });
    } else {
        QStringList labels;
        bool labelsMade = false;
        // Covers the cards made so far; one made later takes its state in makeTile. The labels are
        // put together at the first tile found and not at all when there is none.
        for (QWidget* card : m_list->cards()) {
            auto* tile = qobject_cast<StudentAttendanceTile*>(card);
            if (!tile)
                continue;
            if (!labelsMade) {
                labels = lessonLabels();
                labelsMade = true;
            }
            feedTile(tile, labels);
        }
    }
    // Set again on each pass, because a changed status, search text or chip can change which
    // records match.
    m_list->setFilter([this](int index) { return keepsRecord(index); });
}

// The ids in the order shown, after filtering. In any state other than cards the result is empty,
// as the list then shows no rows.
QStringList AttendanceScreen::visibleStudentIds() const
{
    QStringList ids;
    if (m_list->state() != CardList::State::Cards)
        return ids;
    for (int position = 0; position < m_list->shownCount(); ++position) {
        // recordAt turns the position among the shown rows into the index in m_students; the two
        // differ as soon as a filter hides someone.
        ids << m_students.at(m_list->recordAt(position)).id;
    }
    return ids;
}

bool AttendanceScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        // The status filter scrolls sideways.
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // The event arrives at the viewport, whose parent is the scroll area that owns the
        // horizontal bar. Anything that does not fit this shape goes on to the base class.
        if (auto* viewport = qobject_cast<QWidget*>(watched)) {
            if (auto* area = qobject_cast<QScrollArea*>(viewport->parentWidget())) {
                QScrollBar* bar = area->horizontalScrollBar();
                // One notch down is usually -120, so a bar at 200 moves to 320, to the right; a
                // turn up moves it left. setValue keeps the result within the bar's range.
                bar->setValue(bar->value() - wheel->angleDelta().y());
                // The event ends here, so the viewport does not handle the same turn a second
                // time.
                return true;
            }
        }
    }
    return toolkit::Scaffold::eventFilter(watched, event);
}
