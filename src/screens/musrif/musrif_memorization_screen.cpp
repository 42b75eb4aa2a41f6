#include "screens/musrif/musrif_memorization_screen.h"

#include "data/quran_data.h"
#include "helpers/failure_text.h"
#include "helpers/log_categories.h"
#include "helpers/snackbar_helper.h"
#include "providers/auth_provider.h"
#include "screens/musrif/musrif_memorization_dialogs.h"
#include "screens/shared/quran_entry_dialogs.h"
#include "screens/shared/quran_screen_parts.h"
#include "services/realtime_service.h"
#include "widgets/app_drawer.h"
#include "widgets/card_list.h"
#include "widgets/loading_widget.h"
#include "widgets/record_card.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/tab_bar.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kNgaji = 0;
constexpr int kHafalan = 1;
constexpr int kDoa = 2;
enum RowKind { Memorization, Reading, DoaItem };

QDateTime now() { return platform::Services::clock().now(); }

std::optional<QString> userId()
{
    const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user();
    return user ? std::optional<QString>(user->id) : std::nullopt;
}

// The colour of a doa category's bookmark and label.
QColor doaCategoryColor(const QString& category)
{
    if (category == QStringLiteral("doa_selesai_sholat"))
        return material::kTeal500;
    if (category == QStringLiteral("dzikir"))
        return material::kIndigo500;
    if (category == QStringLiteral("yasin"))
        return material::kBrown500;
    if (category == QStringLiteral("hafalan_lain"))
        return material::kDeepPurple500;
    return material::kBlueGrey500;
}

// A student's progress on a doa item: its label and its colours (text, ground).
struct DoaStatusLook {
    const char* status;
    const char* label;
    QColor text;
    QColor ground;
};
const DoaStatusLook kDoaStatusLooks[] = {
    {"belum", "Belum", QColor(0x61, 0x61, 0x61), material::kGrey200},
    {"sedang", "Sedang Hafal", QColor(0xFF, 0x8F, 0x00), QColor(0xFF, 0xF8, 0xE1)},
    {"lengkap", "Lengkap", QColor(0x38, 0x8E, 0x3C), material::kGreen50},
};

const DoaStatusLook& doaStatusLook(const QString& status)
{
    for (const DoaStatusLook& look : kDoaStatusLooks)
        if (status == QLatin1String(look.status))
            return look;
    return kDoaStatusLooks[0];
}

QString nextDoaStatus(const QString& status)
{
    if (status == QStringLiteral("belum"))
        return QStringLiteral("sedang");
    if (status == QStringLiteral("sedang"))
        return QStringLiteral("lengkap");
    return QStringLiteral("belum");
}

const std::pair<const char*, const char*> kDoaFilters[] = {{"semua", "Semua"},
                                                           {"doa_selesai_sholat", "Doa Selesai Sholat"},
                                                           {"dzikir", "Dzikir"},
                                                           {"yasin", "Yasin"},
                                                           {"hafalan_lain", "Hafalan Lain"},
                                                           {"lainnya", "Lainnya"}};

struct DeleteQuestion {
    const char* title;
    const char* message;
    const char* done;
};
const DeleteQuestion kDeleteQuestions[] = {
    {"Hapus Catatan", "Yakin ingin menghapus catatan hafalan ini?", "Catatan hafalan dihapus"},
    {"Hapus Catatan", "Yakin ingin menghapus catatan ngaji ini?", "Catatan ngaji dihapus"},
    {"Hapus Doa", "Yakin ingin menghapus item doa ini? Semua progres hafalan terkait juga akan dihapus.",
     "Item doa dihapus"},
};

} // namespace

// ---- building ---------------------------------------------------------------------------------------

MusrifMemorizationScreen::MusrifMemorizationScreen(QWidget* parent) : toolkit::Scaffold(parent), m_selectedDate(now())
{
    setObjectName(QStringLiteral("musrifMemorizationScreen"));
    auto* bar = new toolkit::AppBar(QStringLiteral("Ngaji & Hafalan Santri"));
    m_tahfidzAction = bar->addAction(toolkit::Icon("military_tech"), QStringLiteral("Tandai Tahfidz"));
    m_tahfidzAction->setObjectName(QStringLiteral("tahfidzAction"));
    connect(m_tahfidzAction, &QToolButton::clicked, this, [this] { markTahfidz(); });
    m_tabs = new toolkit::TabBar;
    m_tabs->setObjectName(QStringLiteral("memorizationTabs"));
    m_tabs->addTab(toolkit::iconIcon(toolkit::Icon("menu_book"), Qt::white), QStringLiteral("Ngaji"));
    m_tabs->addTab(toolkit::iconIcon(toolkit::Icon("auto_stories"), Qt::white), QStringLiteral("Hafalan"));
    m_tabs->addTab(toolkit::iconIcon(toolkit::Icon("bookmark"), Qt::white), QStringLiteral("Doa"));
    bar->setBottom(m_tabs);
    setAppBar(bar);
    setDrawer(new AppDrawer);

    m_book = new QuranRecordBook(QStringLiteral("Pilih Santri"), QStringLiteral("Pilih santri untuk melihat catatan"),
                                 material::kGreen700);
    connect(m_book, &QuranRecordBook::studentPicked, this, [this](const QString& id) { selectStudent(id); });
    connect(m_book, &QuranRecordBook::dateChosen, this, [this](const QDateTime& date) { setSelectedDate(date); });
    connect(m_book, &QuranRecordBook::refreshRequested, this, [this] { toolkit::fireAndForget(loadRecords()); });
    connect(m_book, &QuranRecordBook::editReading, this,
            [this](const QuranReadingModel& r) { toolkit::fireAndForget(addReading(r)); });
    connect(m_book, &QuranRecordBook::deleteReading, this,
            [this](const QString& id) { toolkit::fireAndForget(deleteRow(id, Reading)); });
    connect(m_book, &QuranRecordBook::deleteMemorization, this,
            [this](const QString& id) { toolkit::fireAndForget(deleteRow(id, Memorization)); });

    auto* doaPage = new QWidget;
    auto* doaColumn = new QVBoxLayout(doaPage);
    doaColumn->setContentsMargins(0, 0, 0, 0);
    auto* chipStrip = new QWidget;
    chipStrip->setObjectName(QStringLiteral("doaFilterChips"));
    auto* chipRow = new QHBoxLayout(chipStrip);
    chipRow->setContentsMargins(0, 0, 0, 4);
    chipRow->setSpacing(8);
    for (const auto& [key, label] : kDoaFilters) {
        auto* chip = new toolkit::Chip(QString::fromUtf8(label));
        chip->setObjectName(QStringLiteral("doaFilterChip"));
        chip->setCheckable(true);
        chip->setProperty("category", QString::fromUtf8(key));
        connect(chip, &QAbstractButton::clicked, this,
                [this, category = QString::fromUtf8(key)] { setDoaFilter(category); });
        chipRow->addWidget(chip);
        m_doaChips << chip;
    }
    chipRow->addStretch(1);
    auto* chipScroll = new QScrollArea;
    chipScroll->setWidget(chipStrip);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setFixedHeight(chipStrip->sizeHint().height() + 12);
    m_doaList =
        new CardList(quranMessageView(toolkit::Icon("bookmark"), QStringLiteral("Tidak ada item doa di kategori ini"),
                                      QStringLiteral("noDoaInCategory")),
                     QStringLiteral("doaList"));
    auto* doaWithItems = new QWidget;
    auto* withItems = new QVBoxLayout(doaWithItems);
    withItems->setContentsMargins(0, 0, 0, 0);
    withItems->addWidget(chipScroll);
    withItems->addWidget(m_doaList, 1);
    m_doaStates = new QStackedWidget;
    m_doaStates->addWidget(quranMessageView(toolkit::Icon("bookmark"),
                                            QStringLiteral("Belum ada item doa. Tambah doa baru dengan tombol +"),
                                            QStringLiteral("noDoaItems")));
    m_doaStates->addWidget(doaWithItems);
    doaColumn->addWidget(m_doaStates);
    m_book->addRefreshable(m_doaList);
    m_book->bindTo(m_tabs, {doaPage});
    setBody(m_book);

    m_addButton = new toolkit::FloatingActionButton(toolkit::Icon("add"), QStringLiteral("Catat Ngaji"), true);
    m_addButton->setObjectName(QStringLiteral("addRecordButton"));
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        if (m_tab == kNgaji)
            toolkit::fireAndForget(addReading(std::nullopt));
        else if (m_tab == kHafalan)
            addMemorization();
        else
            addDoa();
    });
    // In a holder of its own, which the scaffold places again whenever the label changes its width.
    auto* holder = new QWidget;
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(m_addButton);
    setFloatingActions(holder);

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { onTabChanged(index); });
    RealtimeService::current().addListener(this, [this] { toolkit::fireAndForget(load()); });
    render();
    toolkit::afterFirstFrame(this, [this] { toolkit::fireAndForget(load()); });
}

MusrifMemorizationScreen::~MusrifMemorizationScreen() = default;

QList<StudentModel> MusrifMemorizationScreen::studentsForDropdown() const
{
    return quranPickerStudents(m_students, m_tab == kHafalan, m_readingSet);
}

// ---- loading ------------------------------------------------------------------------------------------

QCoro::Task<> MusrifMemorizationScreen::load()
{
    const std::optional<QString> user = userId();
    if (!user)
        co_return;
    QPointer<MusrifMemorizationScreen> self(this);
    MusrifService service = m_service;
    try {
        QList<StudentModel> students = co_await service.getMyStudents(*user);
        if (!self)
            co_return;
        m_students = std::move(students);
        // The chosen student stays chosen, by id, with the reloaded record.
        if (m_selected) {
            const QString id = m_selected->id;
            for (const StudentModel& s : m_students)
                if (s.id == id)
                    m_selected = s;
        }
    } catch (const std::exception&) {
        // The previous list stays.
    }
    if (!self)
        co_return;
    co_await refreshReadingSet();
    if (!self)
        co_return;
    m_loading = false;
    render();
}

QCoro::Task<> MusrifMemorizationScreen::refreshReadingSet()
{
    QPointer<MusrifMemorizationScreen> self(this);
    std::optional<QSet<QString>> set = co_await readingSetOf(m_service, m_students);
    if (self && set) {
        m_readingSet = std::move(*set);
        render();
    }
}

QCoro::Task<> MusrifMemorizationScreen::loadRecords()
{
    if (!m_selected)
        co_return;
    QPointer<MusrifMemorizationScreen> self(this);
    const QString id = m_selected->id;
    MusrifService service = m_service;
    m_loading = true;
    render();
    try {
        auto [memorizations, readings, tahfidz, doaItems, doaStatus] = co_await toolkit::whenAll(
            service.getMemorizationsByStudent(id), service.getQuranReadingsByStudent(id),
            service.getTahfidzJuzForStudent(id), service.getDoaItems(), service.getDoaMemorizationsByStudent(id));
        if (!self)
            co_return;
        // All five or none: a failed load leaves every list as it was.
        m_memorizations = std::move(memorizations);
        m_readings = std::move(readings);
        m_tahfidz = QList<int>(tahfidz.begin(), tahfidz.end());
        std::sort(m_tahfidz.begin(), m_tahfidz.end());
        m_doaItems = std::move(doaItems);
        m_doaStatus = std::move(doaStatus);
    } catch (const std::exception& e) {
        qCDebug(lcData).noquote() << "Error loading records:" << failureText(e);
    }
    if (!self)
        co_return;
    m_loading = false;
    render();
}

// ---- changes by the user ------------------------------------------------------------------------------

void MusrifMemorizationScreen::onTabChanged(int index)
{
    m_tab = index;
    if (m_tab == kHafalan && m_selected && !isHafalanEligible(*m_selected, m_readingSet))
        m_selected.reset();
    render();
    if (m_tab == kDoa && m_selected)
        toolkit::fireAndForget(loadRecords());
}

void MusrifMemorizationScreen::selectStudent(const QString& studentId)
{
    for (const StudentModel& s : m_students)
        if (s.id == studentId)
            m_selected = s;
    render();
    toolkit::fireAndForget(loadRecords());
}

void MusrifMemorizationScreen::setSelectedDate(const QDateTime& date)
{
    m_selectedDate = date;
    render();
}

void MusrifMemorizationScreen::setDoaFilter(const QString& category)
{
    m_doaFilter = category;
    renderDoa();
}

QCoro::Task<> MusrifMemorizationScreen::toggleDoaStatus(DoaItemModel item)
{
    if (!m_selected)
        co_return;
    QPointer<MusrifMemorizationScreen> self(this);
    const QString next = nextDoaStatus(m_doaStatus.value(item.id, QStringLiteral("belum")));
    MusrifService service = m_service;
    try {
        co_await service.setDoaMemorization(m_selected->id, item.id, next, userId());
        if (!self)
            co_return;
        m_doaStatus.insert(item.id, next);
        renderDoa();
    } catch (const std::exception& e) {
        if (self)
            SnackBarHelper::error(this, QStringLiteral("Gagal update status: ") + failureText(e));
    }
}

QCoro::Task<> MusrifMemorizationScreen::deleteRow(QString id, int kind)
{
    QPointer<MusrifMemorizationScreen> self(this);
    const DeleteQuestion& question = kDeleteQuestions[kind];
    const bool yes = co_await toolkit::confirm(this, {.title = QString::fromUtf8(question.title),
                                                      .message = QString::fromUtf8(question.message),
                                                      .confirmText = QStringLiteral("Hapus"),
                                                      .destructive = true});
    if (!self || !yes)
        co_return;
    MusrifService service = m_service;
    try {
        if (kind == Memorization)
            co_await service.deleteMemorization(id);
        else if (kind == Reading)
            co_await service.deleteQuranReading(id);
        else
            co_await service.deleteDoaItem(id);
        if (!self)
            co_return;
        toolkit::fireAndForget(loadRecords());
        SnackBarHelper::success(this, QString::fromUtf8(question.done));
    } catch (const std::exception& e) {
        if (self)
            SnackBarHelper::error(this, QStringLiteral("Gagal menghapus: ") + failureText(e));
    }
}

QCoro::Task<> MusrifMemorizationScreen::addReading(std::optional<QuranReadingModel> existing)
{
    if (!m_selected) {
        SnackBarHelper::warning(this, QStringLiteral("Pilih santri terlebih dahulu"));
        co_return;
    }
    QPointer<MusrifMemorizationScreen> self(this);
    const MusrifService service = m_service;
    const bool edit = existing.has_value();
    const std::optional<QDateTime> initial = edit ? std::nullopt : std::optional<QDateTime>(m_selectedDate);
    const bool saved = co_await showAddReadingDialog(
        this, new AddReadingDialog(*m_selected, readingSaver(service), std::move(existing), initial));
    if (!saved || !self)
        co_return;
    std::vector<QCoro::Task<>> reloads;
    reloads.push_back(loadRecords());
    reloads.push_back(refreshReadingSet());
    co_await toolkit::whenAll(std::move(reloads));
    if (self)
        SnackBarHelper::success(this, edit ? QStringLiteral("Ngaji diperbarui") : QStringLiteral("Ngaji dicatat"));
}

void MusrifMemorizationScreen::addMemorization()
{
    if (!m_selected) {
        SnackBarHelper::warning(this, QStringLiteral("Pilih santri terlebih dahulu"));
        return;
    }
    QPointer<MusrifMemorizationScreen> self(this);
    const MusrifService service = m_service;
    showAddMemorizationDialog(this, new AddMemorizationDialog(
                                        *m_selected, QuranDialogVariant::Boarding, memorizationCreator(service),
                                        MemorizationCoverage::of(m_memorizations),
                                        [self]() -> QCoro::Task<> {
                                            if (!self)
                                                co_return;
                                            co_await self->loadRecords();
                                            if (self)
                                                SnackBarHelper::success(self,
                                                                        QStringLiteral("Hafalan berhasil dicatat"));
                                        },
                                        m_selectedDate));
}

void MusrifMemorizationScreen::addDoa()
{
    QPointer<MusrifMemorizationScreen> self(this);
    auto* dialog = new AddDoaDialog(m_service, [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        co_await self->loadRecords();
        if (self)
            SnackBarHelper::success(self, QStringLiteral("Doa berhasil ditambahkan"));
    });
    toolkit::fireAndForget([](QPointer<QWidget> where, QDialog* d) -> QCoro::Task<> {
        co_await toolkit::showDialog(where, d);
    }(this, dialog));
}

void MusrifMemorizationScreen::markTahfidz()
{
    if (!m_selected) {
        SnackBarHelper::warning(this, QStringLiteral("Pilih santri terlebih dahulu"));
        return;
    }
    QPointer<MusrifMemorizationScreen> self(this);
    auto* dialog = new TahfidzDialog(
        *m_selected, m_service, m_tahfidz,
        [self]() -> QCoro::Task<> {
            if (!self)
                co_return;
            co_await self->loadRecords();
            if (self)
                SnackBarHelper::success(self, QStringLiteral("Tanda tahfidz diperbarui"));
        },
        this);
    toolkit::fireAndForget([](QPointer<QWidget> where, QDialog* d) -> QCoro::Task<> {
        co_await toolkit::showDialog(where, d);
    }(this, dialog));
}

// ---- drawing ------------------------------------------------------------------------------------------

void MusrifMemorizationScreen::render()
{
    m_book->show({.loading = m_loading,
                  .choices = studentsForDropdown(),
                  .selectedId = m_selected ? std::optional<QString>(m_selected->id) : std::nullopt,
                  .date = m_selectedDate,
                  .readings = m_readings,
                  .memorizations = m_memorizations});
    m_tahfidzAction->setEnabled(m_selected.has_value());
    m_addButton->setVisible(m_selected.has_value());
    static const char* const kAddLabels[] = {"Catat Ngaji", "Catat Hafalan", "Tambah Doa"};
    m_addButton->setText(QString::fromUtf8(kAddLabels[std::clamp(m_tab, 0, 2)]));
    m_addButton->adjustSize();
    floatingActions()->adjustSize();
    renderDoa();
}

void MusrifMemorizationScreen::renderDoa()
{
    for (toolkit::Chip* chip : m_doaChips) {
        chip->setSelected(chip->property("category").toString() == m_doaFilter);
        chip->updateGeometry();
    }
    m_doaStates->setCurrentIndex(m_doaItems.isEmpty() ? 0 : 1);
    m_shownDoa.clear();
    for (const DoaItemModel& item : m_doaItems)
        if (m_doaFilter == QStringLiteral("semua") || item.category == m_doaFilter)
            m_shownDoa << item;
    QPointer<MusrifMemorizationScreen> self(this);
    m_doaList->setRecords(int(m_shownDoa.size()), [this, self](int index) {
        const DoaItemModel item = m_shownDoa.at(index);
        const QString status = m_doaStatus.value(item.id, QStringLiteral("belum"));
        const DoaStatusLook& look = doaStatusLook(status);
        auto* chip = new QPushButton(QString::fromUtf8(look.label));
        chip->setObjectName(QStringLiteral("doaStatusChip"));
        chip->setProperty("status", status);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px;"
                                           " padding: 4px 12px; font-weight: 600; }")
                                .arg(look.ground.name(), look.text.name()));
        connect(chip, &QPushButton::clicked, this, [self, item] {
            if (self)
                toolkit::fireAndForget(self->toggleDoaStatus(item));
        });
        const QColor colour = doaCategoryColor(item.category);
        return makeRecordCard(
            {.name = QStringLiteral("doaCard"),
             .properties = {{"doaItemId", item.id}},
             .icon = toolkit::Icon("bookmark"),
             .iconColor = colour,
             .title = item.name,
             .titleName = QStringLiteral("doaName"),
             .tagline = item.categoryLabel(),
             .taglineName = QStringLiteral("doaCategory"),
             .taglineColor = colour,
             .subtitle = item.description.value_or(QString()),
             .subtitleName = QStringLiteral("doaDescription"),
             .chips = {chip},
             .actions = {RecordAction::remove(QStringLiteral("deleteDoaButton"), [self, id = item.id] {
                 if (self)
                     toolkit::fireAndForget(self->deleteRow(id, DoaItem));
             })}});
    });
}
