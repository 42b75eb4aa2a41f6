#include "screens/wali_kelas/memorization_screen.h"

#include "config/theme.h"
#include "data/quran_data.h"
#include "helpers/failure_text.h"
#include "helpers/log_categories.h"
#include "helpers/snackbar_helper.h"
#include "providers/auth_provider.h"
#include "providers/student_provider.h"
#include "screens/shared/quran_entry_dialogs.h"
#include "screens/shared/quran_screen_parts.h"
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

    m_book = new QuranRecordBook(QStringLiteral("Pilih Siswa"), QStringLiteral("Pilih siswa untuk melihat catatan"),
                                 AppTheme::primary());
    m_book->bindTo(m_tabs);
    setBody(m_book);
    connect(m_book, &QuranRecordBook::studentPicked, this, [this](const QString& id) { selectStudent(id); });
    connect(m_book, &QuranRecordBook::dateChosen, this, [this](const QDateTime& date) { setSelectedDate(date); });
    connect(m_book, &QuranRecordBook::refreshRequested, this, [this] { toolkit::fireAndForget(loadRecords()); });
    connect(m_book, &QuranRecordBook::editReading, this,
            [this](const QuranReadingModel& r) { toolkit::fireAndForget(showAddNgajiDialog(r)); });
    connect(m_book, &QuranRecordBook::deleteReading, this,
            [this](const QString& id) { toolkit::fireAndForget(deleteRecord(id, true)); });
    connect(m_book, &QuranRecordBook::deleteMemorization, this,
            [this](const QString& id) { toolkit::fireAndForget(deleteRecord(id, false)); });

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
    return ::isHafalanEligible(student, m_readingSet);
}

QList<StudentModel> MemorizationScreen::studentsForDropdown() const
{
    // Without the teacher's class the shared list belongs to some other screen's load.
    if (!m_classId)
        return {};
    return quranPickerStudents(m_students.students(), m_tab == kHafalanTab, m_readingSet);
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
    QPointer<MemorizationScreen> self(this);
    std::optional<QSet<QString>> set = co_await readingSetOf(m_service, m_students.students());
    if (self && set) {
        m_readingSet = std::move(*set);
        render();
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
        qCDebug(lcData).noquote() << "Error loading records:" << failureText(e);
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

void MemorizationScreen::showAddHafalanDialog()
{
    if (!m_selected) {
        SnackBarHelper::warning(this, QStringLiteral("Pilih siswa terlebih dahulu"));
        return;
    }
    QPointer<MemorizationScreen> self(this);
    const WaliKelasService service = m_service;
    auto* dialog = new AddMemorizationDialog(
        *m_selected, QuranDialogVariant::Homeroom, memorizationCreator(service),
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
        this, new AddReadingDialog(*m_selected, readingSaver(service), std::move(existing), m_selectedDate));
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
    m_book->show({.loading = m_loading,
                  .choices = studentsForDropdown(),
                  .selectedId = m_selected ? std::optional<QString>(m_selected->id) : std::nullopt,
                  .date = m_selectedDate,
                  .readings = m_readings,
                  .memorizations = m_memorizations});
    m_addHafalan->setVisible(m_selected && m_tab == kHafalanTab);
    m_addNgaji->setVisible(m_selected && m_tab == kNgajiTab);
    if (QWidget* actions = floatingActions())
        actions->adjustSize();
}
