/*
 * Adds to the shared memorisation book what the boarding side needs: a third tab with the doa list
 * and an action for marking whole juz. Choosing a student has five lists read together; readings
 * and memorisations go to the base class, while doa items, their statuses and the marked juz are
 * stored here through a callback. renderDoa() draws the tab from those members and the current
 * filter without reading anything. Changes made in the dialogs come back through reloadRecords(),
 * whereas a status change is entered in the local map and redrawn at once.
 */
#include "screens/musrif/musrif_memorization_screen.h"

#include "helpers/failure_text.h"
#include "providers/auth_provider.h"
#include "screens/musrif/musrif_memorization_dialogs.h"
#include "screens/shared/quran_screen_parts.h"
#include "services/realtime_service.h"
#include "widgets/card_list.h"
#include "widgets/record_card.h"
#include "widgets/snackbar_helper.h"
#include "widgets/write_flow.h"

#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Index of the "Doa" tab in the list given to the base constructor; the two must change together.
constexpr int kDoa = 2;

// Looked up at each use, so a write carries the user signed in at that moment.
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
    // "lainnya" and any category not named above share this colour.
    return material::kBlueGrey500;
}

// A student's progress on a doa item: its label and its colours (text, ground).
struct DoaStatusLook {
    const char* status;
    const char* label;
    QColor text;
    QColor ground;
};
// The first entry doubles as the fallback of doaStatusLook(), so "belum" has to stay at the front.
const DoaStatusLook kDoaStatusLooks[] = {
    {"belum", "Belum", material::kGrey700, material::kGrey200},
    {"sedang", "Sedang Hafal", material::kAmber800, material::kAmber50},
    {"lengkap", "Lengkap", material::kGreen700, material::kGreen50},
};

const DoaStatusLook& doaStatusLook(const QString& status)
{
    for (const DoaStatusLook& look : kDoaStatusLooks)
        if (status == QLatin1String(look.status))
            return look;
    return kDoaStatusLooks[0];
}

// Repeated taps go round in a circle: "belum", "sedang", "lengkap" and back to "belum". An unknown
// status also leads to "belum", so one tap brings it back into the circle.
QString nextDoaStatus(const QString& status)
{
    if (status == QStringLiteral("belum"))
        return QStringLiteral("sedang");
    if (status == QStringLiteral("sedang"))
        return QStringLiteral("lengkap");
    return QStringLiteral("belum");
}

// Pairs of key and label. "semua" is not a category of any item but the key renderDoa() takes to
// mean no filtering; the other keys are compared directly with an item's category.
const std::pair<const char*, const char*> kDoaFilters[] = {{"semua", "Semua"},
                                                           {"doa_selesai_sholat", "Doa Selesai Sholat"},
                                                           {"dzikir", "Dzikir"},
                                                           {"yasin", "Yasin"},
                                                           {"hafalan_lain", "Hafalan Lain"},
                                                           {"lainnya", "Lainnya"}};

struct BoardingRecords {
    QList<MemorizationModel> memorizations;
    QList<QuranReadingModel> readings;
    QList<int> tahfidz;
    QList<DoaItemModel> doaItems;
    QHash<QString, QString> doaStatus;
};

// The five lists of one student, read side by side: all of them or a failure.
QCoro::Task<BoardingRecords> readBoardingRecords(MusrifService service, QString id)
{
    // Should one read fail, the exception leaves through this await and no record set is returned,
    // so lists from different loads are not mixed.
    auto [memorizations, readings, tahfidz, doaItems, doaStatus] = co_await toolkit::whenAll(
        service.getMemorizationsByStudent(id), service.getQuranReadingsByStudent(id),
        service.getTahfidzJuzForStudent(id), service.getDoaItems(), service.getDoaMemorizationsByStudent(id));
    // Copied into a list and sorted, so the juz reach TahfidzDialog in ascending order whatever
    // order the service gave them in.
    QList<int> juz(tahfidz.begin(), tahfidz.end());
    std::sort(juz.begin(), juz.end());
    co_return BoardingRecords{std::move(memorizations), std::move(readings), std::move(juz), std::move(doaItems),
                              std::move(doaStatus)};
}

// The parameters are taken by value on purpose: they live in the coroutine's own frame, so the
// deletion can go on after the lambda that started it is gone.
QCoro::Task<> removeDoaItem(MusrifService service, QString id) { co_await service.deleteDoaItem(id); }

} // namespace

// ---- building ---------------------------------------------------------------------------------------

MusrifMemorizationScreen::MusrifMemorizationScreen(QWidget* parent)
    : MemorizationBookScreen({.objectName = QStringLiteral("musrifMemorizationScreen"),
                              .tabs = {{toolkit::Icon("menu_book"), QStringLiteral("Ngaji"),
                                        QStringLiteral("addRecordButton"), QStringLiteral("Catat Ngaji")},
                                       {toolkit::Icon("auto_stories"), QStringLiteral("Hafalan"),
                                        QStringLiteral("addRecordButton"), QStringLiteral("Catat Hafalan")},
                                       {toolkit::Icon("bookmark"), QStringLiteral("Doa"),
                                        QStringLiteral("addRecordButton"), QStringLiteral("Tambah Doa")}},
                              .pickerLabel = QStringLiteral("Pilih Santri"),
                              .noStudentText = QStringLiteral("Pilih santri untuk melihat catatan"),
                              .chooseFirst = QStringLiteral("Pilih santri terlebih dahulu"),
                              .readingColor = material::kGreen700,
                              .variant = QuranDialogVariant::Boarding},
                             parent)
{
    // Kept as a member because renderOwn() enables and disables it as the student and his records
    // come and go.
    m_tahfidzAction = appBar()->addAction(toolkit::Icon("military_tech"), QStringLiteral("Tandai Tahfidz"));
    m_tahfidzAction->setObjectName(QStringLiteral("tahfidzAction"));
    connect(m_tahfidzAction, &QToolButton::clicked, this, [this] { markTahfidz(); });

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
        // The key is turned into a QString and captured by value, so the handler depends neither
        // on the loop variable nor on the chip's property.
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
    // Measured after all chips are in the row, so that the strip's height follows theirs; with an
    // earlier reading the hint would not include them.
    chipScroll->setFixedHeight(chipStrip->sizeHint().height() + 12);
    // This message is for a filter that matches nothing. The one added to m_doaStates below is for
    // having no doa items at all, when the filter chips are hidden too.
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
    // The order of these two addWidget() calls gives the page numbers renderDoa() uses: 0 for the
    // message, 1 for the chips and the list.
    m_doaStates->addWidget(quranMessageView(toolkit::Icon("bookmark"),
                                            QStringLiteral("Belum ada item doa. Tambah doa baru dengan tombol +"),
                                            QStringLiteral("noDoaItems")));
    m_doaStates->addWidget(doaWithItems);
    doaColumn->addWidget(m_doaStates);
    book()->addRefreshable(m_doaList);
    book()->addPage(doaPage);

    // Only the list of students is read again on a master-data change.
    RealtimeService::current().addListener(this, [this] { reloadRoster(); });
    // Drawn last, because renderOwn() and renderDoa() use the action, the chips, the stack and the
    // list without testing whether they exist.
    render();
}

MusrifMemorizationScreen::~MusrifMemorizationScreen() = default;

// ---- loading ------------------------------------------------------------------------------------------

QCoro::Task<QList<StudentModel>> MusrifMemorizationScreen::readRoster()
{
    const std::optional<QString> user = userId();
    // Without a session the picker keeps what it has.
    if (!user)
        co_return m_students;
    // A local copy lives in the coroutine's frame, so the call does not depend on the screen's
    // member while it is waiting.
    MusrifService service = m_service;
    co_return co_await service.getMyStudents(*user);
}

QCoro::Task<std::optional<QSet<QString>>> MusrifMemorizationScreen::readReadingSet(QList<StudentModel> students)
{
    return readingSetOf(m_service, std::move(students));
}

QCoro::Task<MemorizationBookScreen::Records> MusrifMemorizationScreen::readRecords(QString studentId)
{
    // Taken before the wait, as the screen may be destroyed while the five reads are running.
    QPointer<MusrifMemorizationScreen> self(this);
    BoardingRecords read = co_await readBoardingRecords(m_service, std::move(studentId));
    // The doa and tahfidz data are not stored here but packed into alsoKeep, which leaves it to
    // the base class when they take effect together with the other records. Until it is called,
    // the screen still holds the earlier values.
    co_return Records{.memorizations = std::move(read.memorizations),
                      .readings = std::move(read.readings),
                      .alsoKeep = [self, tahfidz = std::move(read.tahfidz), doaItems = std::move(read.doaItems),
                                   doaStatus = std::move(read.doaStatus)] {
                          if (!self)
                              return;
                          // Copied, not moved: the lambda is not mutable, so its captured lists
                          // are const.
                          self->m_tahfidz = tahfidz;
                          self->m_doaItems = doaItems;
                          self->m_doaStatus = doaStatus;
                      }};
}

QCoro::Task<> MusrifMemorizationScreen::removeRecord(QString id, bool reading)
{
    // Not a coroutine itself; it passes on the task of the shared helper, and the copy of
    // m_service goes along as an argument.
    return removeQuranRecord(m_service, std::move(id), reading);
}

AddReadingDialog::Save MusrifMemorizationScreen::readingSave() const { return readingSaver(m_service); }

AddMemorizationDialog::Create MusrifMemorizationScreen::memorizationCreate() const
{
    return memorizationCreator(m_service);
}

// ---- changes by the user ------------------------------------------------------------------------------

void MusrifMemorizationScreen::tabSettled(int tab)
{
    // Entering the doa tab with a student chosen fetches the records again; without one there is
    // nobody to read for.
    if (tab == kDoa && selectedStudent())
        reloadRecords();
}

void MusrifMemorizationScreen::addOnOwnTab(int tab)
{
    // The guard keeps this to the one tab the class adds itself; for another index nothing happens
    // here.
    if (tab == kDoa)
        addDoa();
}

void MusrifMemorizationScreen::setDoaFilter(const QString& category)
{
    // The filter is applied to items already held, so switching it costs no request, and
    // renderDoa() also moves the selection to the chosen chip.
    m_doaFilter = category;
    renderDoa();
}

QCoro::Task<> MusrifMemorizationScreen::toggleDoaStatus(DoaItemModel item)
{
    if (!selectedStudent())
        co_return;
    // An item without an entry counts as "belum", so its first tap gives "sedang". The status is
    // read from the map at the time of the tap, not from the drawn chip, so a card drawn earlier
    // still advances from the current value.
    const QString next = nextDoaStatus(m_doaStatus.value(item.id, QStringLiteral("belum")));
    MusrifService service = m_service;
    // Both lambdas refer to `item` and `next` by reference. That holds because the two live in
    // this coroutine's frame, which lasts until the awaited flow has ended; the flow must not be
    // started without awaiting it.
    co_await writeFlow(this,
                       {.failurePrefix = QStringLiteral("Gagal update status: "),
                        .then =
                            [this, &item, &next] {
                                // The new status enters the map in the follow-up step and not
                                // before the call, so the chip does not run ahead of the write.
                                m_doaStatus.insert(item.id, next);
                                renderDoa();
                            }},
                       [&]() -> QCoro::Task<> {
                           co_await service.setDoaMemorization(selectedStudent()->id, item.id, next, userId());
                       });
}

void MusrifMemorizationScreen::addDoa()
{
    QPointer<MusrifMemorizationScreen> self(this);
    // The completion callback runs after the item was created. It tests the QPointer, because the
    // screen may have been closed while the dialog was still writing.
    auto* dialog = new AddDoaDialog(m_service, [self]() -> QCoro::Task<> {
        if (self) {
            self->reloadRecords();
            SnackBarHelper::success(self, QStringLiteral("Doa berhasil ditambahkan"));
        }
        co_return;
    });
    // The lambda captures nothing and gets its values as parameters. Parameters are copied into
    // the coroutine's frame, whereas captures would vanish with the temporary lambda while the
    // dialog is still open.
    toolkit::fireAndForget([](QPointer<QWidget> where, QDialog* d) -> QCoro::Task<> {
        co_await toolkit::showDialog(where, d);
    }(this, dialog));
}

void MusrifMemorizationScreen::markTahfidz()
{
    // Tested here as well as through the disabled action, since *selectedStudent() below needs a
    // value.
    if (!selectedStudent()) {
        SnackBarHelper::warning(this, scope().chooseFirst);
        return;
    }
    QPointer<MusrifMemorizationScreen> self(this);
    // m_tahfidz is handed over as the starting point from which the dialog works out what to mark
    // and unmark, so it must belong to the student passed beside it.
    auto* dialog = new TahfidzDialog(
        *selectedStudent(), m_service, m_tahfidz,
        [self]() -> QCoro::Task<> {
            if (self) {
                self->reloadRecords();
                SnackBarHelper::success(self, QStringLiteral("Tanda tahfidz diperbarui"));
            }
            co_return;
        },
        this);
    toolkit::fireAndForget([](QPointer<QWidget> where, QDialog* d) -> QCoro::Task<> {
        co_await toolkit::showDialog(where, d);
    }(this, dialog));
}

// ---- drawing ------------------------------------------------------------------------------------------

void MusrifMemorizationScreen::renderOwn(bool recordsShown)
{
    // The marks held are the chosen student's only once his records arrived.
    m_tahfidzAction->setEnabled(selectedStudent().has_value() && recordsShown);
    renderDoa();
}

void MusrifMemorizationScreen::renderDoa()
{
    for (toolkit::Chip* chip : m_doaChips) {
        chip->setSelected(chip->property("category").toString() == m_doaFilter);
        chip->updateGeometry();
    }
    // Depends on all items, not on the filtered ones: five items with none in "yasin" show page 1
    // with the chips, so another filter can still be chosen.
    m_doaStates->setCurrentIndex(m_doaItems.isEmpty() ? 0 : 1);
    // The filtered items are kept in a member because the card builder below gets only an index
    // and looks the item up there; the indices are positions in m_shownDoa, not in m_doaItems.
    m_shownDoa.clear();
    for (const DoaItemModel& item : m_doaItems)
        if (m_doaFilter == QStringLiteral("semua") || item.category == m_doaFilter)
            m_shownDoa << item;
    QPointer<MusrifMemorizationScreen> self(this);
    m_doaList->setRecords(int(m_shownDoa.size()), [this, self](int index) {
        // A copy, so that the handlers made from it stay valid after m_shownDoa is cleared for the
        // next drawing.
        const DoaItemModel item = m_shownDoa.at(index);
        const QString status = m_doaStatus.value(item.id, QStringLiteral("belum"));
        const DoaStatusLook& look = doaStatusLook(status);
        auto* chip = new QPushButton(QString::fromUtf8(look.label));
        chip->setObjectName(QStringLiteral("doaStatusChip"));
        chip->setProperty("status", status);
        chip->setCursor(Qt::PointingHandCursor);
        // The first two colours fill %1 and %2 in one call, so the text of one cannot be mistaken
        // for a placeholder of the other.
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px;"
                                           " padding: 4px 12px; font-weight: 600; }")
                                .arg(look.ground.name(), look.text.name()));
        connect(chip, &QPushButton::clicked, this, [self, item] {
            // The tap starts the change and returns at once; toggleDoaStatus() takes its item by
            // value, so it does not need the card that was tapped.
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
                     toolkit::fireAndForget(self->confirmRemoval(
                         QStringLiteral("Hapus Doa"),
                         QStringLiteral("Yakin ingin menghapus item doa ini? Semua progres hafalan terkait juga akan "
                                        "dihapus."),
                         QStringLiteral("Item doa dihapus"),
                         [service = self->m_service, id] { return removeDoaItem(service, id); }));
             })}});
    });
}
