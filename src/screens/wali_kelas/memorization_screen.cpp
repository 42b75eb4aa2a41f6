#include "screens/wali_kelas/memorization_screen.h"

#include "config/theme.h"
#include "data/quran_data.h"
#include "helpers/failure_text.h"
#include "helpers/snackbar_helper.h"
#include "providers/auth_provider.h"
#include "providers/student_provider.h"
#include "screens/shared/quran_entry_dialogs.h"
#include "widgets/app_drawer.h"
#include "widgets/card_list.h"
#include "widgets/loading_widget.h"
#include "widgets/record_card.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/tab_bar.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kNgajiTab = 0;
constexpr int kHafalanTab = 1;

QDateTime deviceNow() { return platform::Services::clock().now(); }

// The title and the detail line of a reading card, after the stored row's kind.
QString readingTitle(const QuranReadingModel& r)
{
    if (r.surah.isEmpty())
        return QStringLiteral("Iqro ") + QString::number(r.juz);
    if (r.juz == 0)
        return QStringLiteral("Juz Amma");
    return QStringLiteral("Juz %1 \u2022 %2").arg(r.juz).arg(r.surah);
}

QString readingDetail(const QuranReadingModel& r)
{
    if (r.surah.isEmpty())
        return QStringLiteral("Hal. %1 - %2").arg(r.fromAyat).arg(r.toAyat);
    if (r.juz == 0)
        return QStringLiteral("%1 \u2022 Ayat %2 - %3").arg(r.surah).arg(r.fromAyat).arg(r.toAyat);
    return QStringLiteral("Ayat %1 - %2").arg(r.fromAyat).arg(r.toAyat);
}

QWidget* dateChip(const QDate& date)
{
    return styledLabel(date.toString(QStringLiteral("dd/MM/yyyy")), toolkit::TextStyle::LabelSmall,
                       QStringLiteral("recordDate"), material::kGrey600);
}

QCoro::Task<> saveReadingThrough(WaliKelasService service, QuranReadingModel reading)
{
    co_await service.saveQuranReading(std::move(reading));
}

QCoro::Task<> createMemorizationThrough(WaliKelasService service, MemorizationModel memorization)
{
    co_await service.createMemorization(std::move(memorization));
}

} // namespace

// ---- building ---------------------------------------------------------------------------------------

MemorizationScreen::MemorizationScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_students(toolkit::read<StudentProvider>())
    , m_selectedDate(deviceNow())
{
    setObjectName(QStringLiteral("memorizationScreen"));
    auto* bar = new toolkit::AppBar(QStringLiteral("Ngaji & Hafalan Santri"));
    m_tabs = new toolkit::TabBar;
    m_tabs->setObjectName(QStringLiteral("memorizationTabs"));
    m_tabs->addTab(toolkit::iconIcon(toolkit::Icon("menu_book"), Qt::white), QStringLiteral("Ngaji Harian"));
    m_tabs->addTab(toolkit::iconIcon(toolkit::Icon("military_tech"), Qt::white), QStringLiteral("Hafalan"));
    bar->setBottom(m_tabs);
    setAppBar(bar);
    setDrawer(new AppDrawer);

    m_body = new QStackedWidget;
    m_body->addWidget(new LoadingWidget);
    auto* main = new QWidget;
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(10);
    m_studentField = new toolkit::DropDown(QStringLiteral("Pilih Siswa"));
    m_studentField->setObjectName(QStringLiteral("studentField"));
    m_studentField->setPrefixIcon(toolkit::Icon("person"));
    connect(m_studentField, &toolkit::DropDown::activated, this, [this](int index) {
        const QVariant id = m_studentField->comboBox()->itemData(index);
        if (id.isValid())
            selectStudent(id.toString());
    });
    column->addWidget(m_studentField);

    m_content = new QStackedWidget;
    m_content->addWidget(quranMessageView(toolkit::Icon("menu_book"),
                                          QStringLiteral("Pilih siswa untuk melihat catatan"),
                                          QStringLiteral("noStudentChosen")));
    auto* records = new QWidget;
    auto* recordColumn = new QVBoxLayout(records);
    recordColumn->setContentsMargins(0, 0, 0, 0);
    recordColumn->setSpacing(8);
    auto* dateBar = new QWidget;
    dateBar->setObjectName(QStringLiteral("dateBar"));
    auto* dateRow = new QHBoxLayout(dateBar);
    dateRow->setContentsMargins(0, 0, 0, 0);
    auto* pickButton = new toolkit::Button(toolkit::Button::Kind::Outlined, toolkit::Icon("calendar_today"), QString());
    pickButton->setObjectName(QStringLiteral("dateButton"));
    connect(pickButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(pickDate()); });
    dateRow->addWidget(pickButton);
    m_dateText = styledLabel(QString(), toolkit::TextStyle::TitleSmall, QStringLiteral("selectedDate"));
    dateRow->addWidget(m_dateText, 1);
    m_todayButton = new toolkit::TextButton(QStringLiteral("Hari ini"));
    m_todayButton->setObjectName(QStringLiteral("todayButton"));
    connect(m_todayButton, &QPushButton::clicked, this, [this] { setSelectedDate(deviceNow()); });
    dateRow->addWidget(m_todayButton);
    recordColumn->addWidget(dateBar);

    m_pages = new QStackedWidget;
    m_ngajiList = new CardList(quranMessageView(toolkit::Icon("menu_book"),
                                                QStringLiteral("Belum ada catatan ngaji pada tanggal ini"),
                                                QStringLiteral("noReadings")),
                               QStringLiteral("ngajiList"));
    m_hafalanList = new CardList(quranMessageView(toolkit::Icon("military_tech"),
                                                  QStringLiteral("Belum ada catatan hafalan pada tanggal ini"),
                                                  QStringLiteral("noMemorizations")),
                                 QStringLiteral("hafalanList"));
    for (CardList* list : {m_ngajiList, m_hafalanList}) {
        list->setPullToRefresh([this] { toolkit::fireAndForget(loadRecords()); });
        m_pages->addWidget(list);
    }
    m_tabs->bindTo(m_pages);
    recordColumn->addWidget(m_pages, 1);
    m_content->addWidget(records);
    column->addWidget(m_content, 1);
    m_body->addWidget(main);
    setBody(m_body);

    auto* actions = new QWidget;
    auto* actionColumn = new QVBoxLayout(actions);
    actionColumn->setContentsMargins(0, 0, 0, 0);
    m_addHafalan = new toolkit::FloatingActionButton(toolkit::Icon("add"), QStringLiteral("Catat Hafalan"), true);
    m_addHafalan->setObjectName(QStringLiteral("addHafalanWk"));
    connect(m_addHafalan, &QPushButton::clicked, this, [this] { showAddHafalanDialog(); });
    m_addNgaji = new toolkit::FloatingActionButton(toolkit::Icon("add"), QStringLiteral("Catat Ngaji"), true);
    m_addNgaji->setObjectName(QStringLiteral("addNgajiWk"));
    connect(m_addNgaji, &QPushButton::clicked, this,
            [this] { toolkit::fireAndForget(showAddNgajiDialog(std::nullopt)); });
    actionColumn->addWidget(m_addHafalan, 0, Qt::AlignRight);
    actionColumn->addWidget(m_addNgaji, 0, Qt::AlignRight);
    setFloatingActions(actions);

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { onTabChanged(index); });
    toolkit::watch<StudentProvider>(this, [this] { render(); });
    render();
    toolkit::afterFirstFrame(this, [this] { toolkit::fireAndForget(load()); });
}

MemorizationScreen::~MemorizationScreen() = default;

// ---- rules --------------------------------------------------------------------------------------------

bool MemorizationScreen::isHafalanEligible(const StudentModel& student) const
{
    const QString level = student.quranLevel.value_or(QString());
    if (level == QStringLiteral("juz_amma") || level.startsWith(QStringLiteral("juz_")))
        return true;
    return m_readingSet.contains(student.id);
}

QList<StudentModel> MemorizationScreen::studentsForDropdown() const
{
    QList<StudentModel> shown;
    // Without the teacher's class the shared list belongs to some other screen's load.
    if (!m_classId)
        return shown;
    QSet<QString> seen;
    for (const StudentModel& s : m_students.students()) {
        if (m_tab == kHafalanTab && !isHafalanEligible(s))
            continue;
        if (seen.contains(s.id))
            continue;
        seen.insert(s.id);
        shown << s;
    }
    return shown;
}

// ---- loading ------------------------------------------------------------------------------------------

QCoro::Task<> MemorizationScreen::load()
{
    QPointer<MemorizationScreen> self(this);
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    // Without a session, or without a class, the picker stays as the shared list has it.
    if (user) {
        try {
            const std::optional<ClassModel> myClass = co_await m_service.getMyClass(user->id);
            if (!self)
                co_return;
            if (myClass) {
                m_classId = myClass->id;
                co_await m_students.loadStudents(myClass->id);
                if (!self)
                    co_return;
                co_await refreshReadingSet();
                if (!self)
                    co_return;
            }
        } catch (const std::exception& e) {
            if (!self)
                co_return;
            SnackBarHelper::error(this, QStringLiteral("Gagal memuat: ") + failureText(e));
        }
    }
    m_loading = false;
    render();
}

QCoro::Task<> MemorizationScreen::refreshReadingSet()
{
    QStringList ids;
    for (const StudentModel& s : m_students.students())
        ids << s.id;
    if (ids.isEmpty())
        co_return;
    QPointer<MemorizationScreen> self(this);
    WaliKelasService service = m_service;
    try {
        QSet<QString> set = co_await service.getQuranReadingStudentIds(ids);
        if (!self)
            co_return;
        m_readingSet = std::move(set);
        render();
    } catch (const std::exception&) {
        // The old set stays; eligibility is refreshed again after the next save.
    }
}

QCoro::Task<> MemorizationScreen::loadRecords()
{
    if (!m_selected || !m_classId)
        co_return;
    QPointer<MemorizationScreen> self(this);
    const QString studentId = m_selected->id;
    WaliKelasService service = m_service;
    m_loading = true;
    render();
    try {
        QList<MemorizationModel> memorizations = co_await service.getMemorizationsByStudent(studentId);
        if (!self)
            co_return;
        m_memorizations = std::move(memorizations);
        QList<QuranReadingModel> readings = co_await service.getQuranReadingsByStudent(studentId);
        if (!self)
            co_return;
        m_readings = std::move(readings);
    } catch (const std::exception& e) {
        qDebug().noquote() << "Error loading records:" << failureText(e);
    }
    if (!self)
        co_return;
    m_loading = false;
    render();
}

// ---- changes by the user ------------------------------------------------------------------------------

void MemorizationScreen::onTabChanged(int index)
{
    m_tab = index;
    if (m_tab == kHafalanTab && m_selected && !isHafalanEligible(*m_selected)) {
        m_selected.reset();
        m_memorizations.clear();
        m_readings.clear();
    }
    render();
}

void MemorizationScreen::selectStudent(const QString& studentId)
{
    for (const StudentModel& s : m_students.students())
        if (s.id == studentId) {
            m_selected = s;
            break;
        }
    render();
    toolkit::fireAndForget(loadRecords());
}

void MemorizationScreen::setSelectedDate(const QDateTime& date)
{
    m_selectedDate = date;
    render();
}

QCoro::Task<> MemorizationScreen::pickDate()
{
    QPointer<MemorizationScreen> self(this);
    const std::optional<QDate> day = co_await toolkit::showDatePicker(
        this, {.initialDate = m_selectedDate.date(), .firstDate = QDate(2020, 1, 1), .lastDate = deviceNow().date()});
    if (self && day)
        self->setSelectedDate(QDateTime(*day, self->m_selectedDate.time()));
}

void MemorizationScreen::showAddHafalanDialog()
{
    if (!m_selected) {
        SnackBarHelper::warning(this, QStringLiteral("Pilih siswa terlebih dahulu"));
        return;
    }
    QPointer<MemorizationScreen> self(this);
    const WaliKelasService service = m_service;
    auto* dialog = new AddMemorizationDialog(
        *m_selected, QuranDialogVariant::Homeroom,
        [service](MemorizationModel m) { return createMemorizationThrough(service, std::move(m)); },
        MemorizationCoverage::of(m_memorizations),
        [self]() -> QCoro::Task<> {
            if (!self)
                co_return;
            co_await self->loadRecords();
            if (self)
                SnackBarHelper::success(self, QStringLiteral("Hafalan berhasil dicatat"));
        },
        m_selectedDate);
    showAddMemorizationDialog(this, dialog);
}

QCoro::Task<> MemorizationScreen::showAddNgajiDialog(std::optional<QuranReadingModel> existing)
{
    if (!m_selected) {
        SnackBarHelper::warning(this, QStringLiteral("Pilih siswa terlebih dahulu"));
        co_return;
    }
    QPointer<MemorizationScreen> self(this);
    const WaliKelasService service = m_service;
    const bool edit = existing.has_value();
    const bool saved = co_await showAddReadingDialog(
        this, new AddReadingDialog(
                  *m_selected, [service](QuranReadingModel r) { return saveReadingThrough(service, std::move(r)); },
                  std::move(existing), m_selectedDate));
    if (!saved || !self)
        co_return;
    toolkit::fireAndForget(loadRecords());
    co_await refreshReadingSet();
    if (self)
        SnackBarHelper::success(this, edit ? QStringLiteral("Ngaji diperbarui") : QStringLiteral("Ngaji dicatat"));
}

QCoro::Task<> MemorizationScreen::deleteRecord(QString id, bool reading)
{
    QPointer<MemorizationScreen> self(this);
    const bool yes = co_await toolkit::confirm(
        this, {.title = QStringLiteral("Hapus Catatan"),
               .message = reading ? QStringLiteral("Yakin ingin menghapus catatan ngaji ini?")
                                  : QStringLiteral("Yakin ingin menghapus catatan hafalan ini?"),
               .confirmText = QStringLiteral("Hapus"),
               .destructive = true});
    if (!self || !yes)
        co_return;
    WaliKelasService service = m_service;
    try {
        if (reading)
            co_await service.deleteQuranReading(id);
        else
            co_await service.deleteMemorization(id);
        if (!self)
            co_return;
        toolkit::fireAndForget(loadRecords());
        SnackBarHelper::success(this, reading ? QStringLiteral("Catatan ngaji dihapus")
                                              : QStringLiteral("Catatan hafalan dihapus"));
    } catch (const std::exception& e) {
        if (self)
            SnackBarHelper::error(this, QStringLiteral("Gagal menghapus: ") + failureText(e));
    }
}

// ---- drawing ------------------------------------------------------------------------------------------

void MemorizationScreen::render()
{
    m_body->setCurrentIndex(m_loading ? 0 : 1);

    const QList<StudentModel> choices = studentsForDropdown();
    // Only a user's pick (activated) chooses a student; refilling the picker chooses nobody.
    m_studentField->clear();
    for (const StudentModel& s : choices)
        m_studentField->addItem(s.fullName, s.id);
    m_studentField->setCurrentIndex(m_selected ? m_studentField->findData(m_selected->id) : -1);
    m_content->setCurrentIndex(m_selected ? 1 : 0);
    m_addHafalan->setVisible(m_selected && m_tab == kHafalanTab);
    m_addNgaji->setVisible(m_selected && m_tab == kNgajiTab);
    if (QWidget* actions = floatingActions())
        actions->adjustSize();

    m_dateText->setText(m_selectedDate.toString(QStringLiteral("dd/MM/yyyy")));
    m_todayButton->setVisible(m_selectedDate.date() != deviceNow().date());

    const QDate day = m_selectedDate.date();
    m_dayReadings.clear();
    for (const QuranReadingModel& r : m_readings)
        if (r.date == day)
            m_dayReadings << r;
    m_dayMemorizations.clear();
    for (const MemorizationModel& m : m_memorizations)
        if (m.date == day)
            m_dayMemorizations << m;

    QPointer<MemorizationScreen> self(this);
    m_ngajiList->setRecords(int(m_dayReadings.size()), [this, self](int index) {
        const QuranReadingModel r = m_dayReadings.at(index);
        return makeRecordCard({.name = QStringLiteral("ngajiCard"),
                               .properties = {{"recordId", r.id}},
                               .icon = toolkit::Icon("menu_book"),
                               .iconColor = AppTheme::primary(),
                               .title = readingTitle(r),
                               .titleName = QStringLiteral("ngajiTitle"),
                               .subtitle = readingDetail(r),
                               .subtitleName = QStringLiteral("ngajiDetail"),
                               .chips = {dateChip(r.date)},
                               .actions = {RecordAction::edit(QStringLiteral("editNgajiButton"),
                                                              [self, r] {
                                                                  if (self)
                                                                      toolkit::fireAndForget(
                                                                          self->showAddNgajiDialog(r));
                                                              }),
                                           RecordAction::remove(QStringLiteral("deleteNgajiButton"), [self, id = r.id] {
                                               if (self)
                                                   toolkit::fireAndForget(self->deleteRecord(id, true));
                                           })}});
    });
    m_hafalanList->setRecords(int(m_dayMemorizations.size()), [this, self](int index) {
        const MemorizationModel m = m_dayMemorizations.at(index);
        return makeRecordCard(
            {.name = QStringLiteral("memorizationCard"),
             .properties = {{"recordId", m.id}},
             .icon = toolkit::Icon("military_tech"),
             .iconColor = material::kDeepPurple500,
             .title = QStringLiteral("Juz %1 \u2022 %2").arg(m.juz).arg(m.surah),
             .titleName = QStringLiteral("hafalanTitle"),
             .subtitle = QStringLiteral("Ayat %1 - %2").arg(m.fromAyat).arg(m.toAyat),
             .subtitleName = QStringLiteral("hafalanDetail"),
             .chips = {dateChip(m.date)},
             .actions = {RecordAction::remove(QStringLiteral("deleteHafalanButton"), [self, id = m.id] {
                 if (self)
                     toolkit::fireAndForget(self->deleteRecord(id, false));
             })}});
    });
}
