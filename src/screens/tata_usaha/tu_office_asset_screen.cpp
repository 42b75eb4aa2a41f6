/*
 * Shows the office's inventory as a list of cards and lets the user add, edit and delete records.
 * The screen holds no records itself: the provider in `m_state` has the assets and the last error,
 * and `render()` draws from those. Drawing is reached in two ways, from a load that ends in
 * `_load()` and from the provider's notices outside a load. Both writes also go through the
 * provider, and its yes or no is handed to `throwUnlessWritten` together with the provider's
 * failure. The coroutines that wait for the user or for a write may outlive the screen, so they
 * keep a QPointer to it and test that before they use a member again.
 */
#include "screens/tata_usaha/tu_office_asset_screen.h"

#include "config/theme.h"
#include "providers/auth_provider.h"
#include "providers/office_asset_provider.h"
#include "screens/shared/inventory_flows.h"
#include "widgets/card_list.h"
#include "widgets/form_dialog.h"
#include "widgets/load_cycle.h"
#include "widgets/record_card.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Item data of the picker's first entry. It differs from the names in `fixedNames()`, so the form
// can tell "type it yourself" from a chosen name.
const QString kTypedByHand = QStringLiteral("__pilih__");

// A count field's text as a whole number; anything else is 0.
int officeCountOf(const QString& text)
{
    bool ok = false;
    // " 12 " gives 12. An empty field, "1.5" or a number too large for an int gives 0 without a
    // notice, while "-2" comes through as -2 and is left to the form's check.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// The view is made without a parent, so whoever receives it has to take it over; here that is the
// list screen's setup in the constructor.
QWidget* officeEmptyView()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("emptyText"));
    auto* column = new QVBoxLayout(box);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(styledLabel(QStringLiteral("Belum ada aset kantor."), toolkit::TextStyle::BodyLarge,
                                  QStringLiteral("emptyTitle")),
                      0, Qt::AlignHCenter);
    auto* hint = styledLabel(QStringLiteral("Tap tombol + untuk menambahkan."), toolkit::TextStyle::BodySmall,
                             QStringLiteral("emptyHint"));
    toolkit::setSecondaryText(hint);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    return box;
}

} // namespace

OfficeAssetScreen::OfficeAssetScreen(QWidget* parent)
    : ListScreen({.objectName = QStringLiteral("officeAssetScreen"),
                  .title = QStringLiteral("Aset Kantor"),
                  .listName = QStringLiteral("officeAssetList"),
                  .emptyView = officeEmptyView(),
                  .refreshKey = true},
                 parent)
    , m_state(new OfficeAssetProvider(this))
{
    setDrawer(nullptr);
    loads()->disableWhileLoading(refreshAction());
    // Room under the last card, so that the floating button added next need not cover that card's
    // actions.
    cards()->setBottomRoom(80);
    addFloatingAction(toolkit::Icon("add"), QStringLiteral("Tambah Aset Kantor"), QStringLiteral("addAssetButton"),
                      [this] { toolkit::fireAndForget(_showForm()); });
    // A notice that comes while the provider is loading draws nothing, so a half-finished state
    // does not reach the cards.
    m_state->addListener(this, [this] {
        if (!m_state->isLoading())
            render();
    });
}

OfficeAssetScreen::~OfficeAssetScreen() = default;

const QStringList& OfficeAssetScreen::fixedNames()
{
    // Built on the first call and kept for the program's run, so the returned reference stays
    // valid. The order here is the order of the picker's entries.
    static const QStringList names{
        QStringLiteral("Terminal"),  QStringLiteral("Infocus"),         QStringLiteral("Kabel HDMI"),
        QStringLiteral("Laptop"),    QStringLiteral("Printer"),         QStringLiteral("Meja"),
        QStringLiteral("Kursi"),     QStringLiteral("Lemari"),          QStringLiteral("Stop Kontak"),
        QStringLiteral("Extension"), QStringLiteral("Penghapus Papan"), QStringLiteral("Tong Sampah")};
    return names;
}

void OfficeAssetScreen::_refresh() { loads()->reload(); }

// ---- Loading and drawing -------------------------------------------------------------------------

QCoro::Task<> OfficeAssetScreen::_load()
{
    // Draws only on a true result of the awaited read; otherwise the cards are left alone here.
    if (co_await loads()->read(m_state->loadAssets()))
        render();
}

void OfficeAssetScreen::render()
{
    const QList<OfficeAssetModel>& assets = m_state->assets();
    // An error takes the place of the list only when there is nothing to show: if the provider
    // still holds 5 assets after a failed load, those 5 are drawn.
    if (m_state->error() && assets.isEmpty()) {
        cards()->showError(QStringLiteral("Gagal memuat aset kantor"));
        return;
    }
    // The builder reads the provider's list at the moment it is called, not a copy, so an index is
    // good only while that list has the length given here.
    cards()->setRecords(int(assets.size()), [this](int i) { return assetCard(m_state->assets().at(i)); });
}

QWidget* OfficeAssetScreen::assetCard(const OfficeAssetModel& asset)
{
    QList<QWidget*> chips;
    if (asset.damagedCount() != 0)
        chips << styledLabel(asset.summary(), toolkit::TextStyle::BodySmall, QStringLiteral("assetSummary"),
                             AppTheme::error());
    // The actions hold their own copy of the asset, so they work on the record as it was drawn
    // even after the provider's list has been replaced.
    return makeRecordCard({
        .name = QStringLiteral("officeAssetCard"),
        .properties = {{"assetId", asset.id}},
        .icon = toolkit::Icon("inventory_2"),
        .iconColor = material::kBlueGrey500,
        .iconTile = material::kBlueGrey50,
        .title = asset.assetName,
        .titleName = QStringLiteral("assetTitle"),
        .subtitle = asset.kategori + QStringLiteral(" • Total: ") + QString::number(asset.total()),
        .subtitleName = QStringLiteral("assetSubtitle"),
        .chips = chips,
        .actions = {RecordAction::edit(QStringLiteral("editAssetButton"),
                                       [this, asset] { toolkit::fireAndForget(_showForm(asset)); }),
                    RecordAction::remove(QStringLiteral("deleteAssetButton"),
                                         [this, asset] { toolkit::fireAndForget(_delete(asset)); })},
    });
}

// ---- Changes by the user -------------------------------------------------------------------------

QCoro::Task<> OfficeAssetScreen::_showForm(std::optional<OfficeAssetModel> existing)
{
    // One form serves adding and editing: `existing` decides the titles, the starting values and
    // whether the write carries an id. The write is the sheet's submit step, so after the await
    // below only the success notice is left to give.
    QPointer<OfficeAssetScreen> self(this);
    const bool editing = existing.has_value();
    auto* sheet = new FormDialog(editing ? QStringLiteral("Ubah Aset Kantor") : QStringLiteral("Tambah Aset Kantor"),
                                 QStringLiteral("Simpan"), QStringLiteral("officeAssetForm"));
    if (auto* cancel = sheet->findChild<QPushButton*>(QStringLiteral("cancelButton")))
        cancel->hide(); // the sheet closes by "Simpan" or by dismissing it
    auto* pick = sheet->addField(new toolkit::DropDown(QStringLiteral("Pilih Aset")), QStringLiteral("assetPicker"));
    pick->addItem(QStringLiteral("— Lainnya (ketik manual) —"), kTypedByHand);
    // Text and data are the same for a fixed name, so the data can go straight into the name
    // field.
    for (const QString& name : fixedNames())
        pick->addItem(name, name);
    auto* name = sheet->addField(new toolkit::TextField(QStringLiteral("Nama Aset")), QStringLiteral("nameField"));
    auto* kategori =
        sheet->addField(new toolkit::TextField(QStringLiteral("Kategori")), QStringLiteral("kategoriField"));
    auto qtyField = [&](const QString& label, const QString& objectName, int value) {
        auto* field = sheet->addField(new toolkit::TextField(label), objectName);
        field->setPrefixIcon(toolkit::Icon("numbers"));
        // The hint suits the on-screen keyboard and does not check the text, which is why the
        // counts are parsed and their sign is tested later.
        field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        field->setText(QString::number(value));
        return field;
    };
    // Adding starts from a default-constructed model, so its defaults are what the count fields
    // show first.
    const OfficeAssetModel start = existing.value_or(OfficeAssetModel{});
    auto* baik = qtyField(QStringLiteral("Baik"), QStringLiteral("baikField"), start.qtyBaik);
    auto* rr = qtyField(QStringLiteral("Rusak Ringan"), QStringLiteral("rusakRinganField"), start.qtyRusakRingan);
    auto* rb = qtyField(QStringLiteral("Rusak Berat"), QStringLiteral("rusakBeratField"), start.qtyRusakBerat);
    auto* hilang = qtyField(QStringLiteral("Hilang"), QStringLiteral("hilangField"), start.qtyHilang);
    auto* notes = sheet->addField(new toolkit::TextArea(QStringLiteral("Keterangan"), 2), QStringLiteral("notesField"));
    name->setText(start.assetName);
    kategori->setText(editing ? start.kategori : QStringLiteral("Lainnya"));
    notes->setText(start.notes);
    // A new record starts on the hand-typed name; an edited one on no item, its name hidden and
    // kept until the user picks.
    pick->setCurrentIndex(editing ? -1 : 0);
    name->setVisible(!editing);
    // The name field is what gets saved, whichever way it was filled. Picking "Laptop" hides it
    // and writes "Laptop" into it; going back to typing by hand shows it with that text still
    // there. No item gives an empty string, which hides the field and leaves its text.
    QObject::connect(pick, &toolkit::DropDown::currentIndexChanged, name, [pick, name](int) {
        const QString chosen = pick->currentData().toString();
        name->setVisible(chosen == kTypedByHand);
        if (!chosen.isEmpty() && chosen != kTypedByHand)
            name->setText(chosen);
    });

    // Reads the fields anew at each call, so the check and the submit both see what is typed at
    // that moment. It captures by value because the sheet keeps it beyond this statement.
    const auto record = [=] {
        OfficeAssetModel record;
        record.id = editing ? existing->id : QString();
        record.assetName = name->text().trimmed();
        const QString kategoriText = kategori->text().trimmed();
        record.kategori = kategoriText.isEmpty() ? QStringLiteral("Lainnya") : kategoriText;
        record.qtyBaik = officeCountOf(baik->text());
        record.qtyRusakRingan = officeCountOf(rr->text());
        record.qtyRusakBerat = officeCountOf(rb->text());
        record.qtyHilang = officeCountOf(hilang->text());
        record.notes = notes->text().trimmed();
        return record;
    };
    // What is refused before writing keeps the form open over what was typed.
    sheet->setCheck([this, record] {
        const OfficeAssetModel r = record();
        // The name is already trimmed, so one made of spaces counts as blank.
        if (r.assetName.isEmpty()) {
            SnackBarHelper::error(this, QStringLiteral("Nama aset tidak boleh kosong"));
            return false;
        }
        // Only the sign is tested: four zeros are accepted.
        if (r.qtyBaik < 0 || r.qtyRusakRingan < 0 || r.qtyRusakBerat < 0 || r.qtyHilang < 0) {
            SnackBarHelper::error(this, QStringLiteral("Jumlah tidak boleh negatif"));
            return false;
        }
        return true;
    });
    const std::optional<QString> id = editing ? std::optional<QString>(existing->id) : std::nullopt;
    // A refused write reads by itself over the screen, the form open over what was typed.
    sheet->setFailureNotice(this);
    sheet->setSubmit([this, id, record] { return writeAsset(id, record()); }, QString());

    const int result = co_await toolkit::showBottomSheet(this, sheet);
    // A dismissed sheet and a screen that is gone end alike, without a notice.
    if (result != QDialog::Accepted || !self)
        co_return;
    SnackBarHelper::success(this, editing ? QStringLiteral("Aset berhasil diperbarui")
                                          : QStringLiteral("Aset berhasil ditambahkan"));
}

QCoro::Task<> OfficeAssetScreen::writeAsset(std::optional<QString> id, OfficeAssetModel record)
{
    QPointer<OfficeAssetScreen> self(this);
    const auto& user = toolkit::read<AuthProvider>().user();
    // Copied before the first await, so the reference to the provider's user is not needed
    // afterwards. Without a user the id is an empty string.
    const QString userId = user ? user->id : QString();
    const bool ok =
        id ? co_await m_state->updateAsset(*id, record, userId) : co_await m_state->createAsset(record, userId);
    // `m_state` is a child of the screen and goes with it, so its failure may be read only while
    // the screen exists.
    if (self)
        throwUnlessWritten(ok, m_state->failure(), QStringLiteral("Gagal menyimpan aset"));
}

QCoro::Task<> OfficeAssetScreen::_delete(OfficeAssetModel asset)
{
    QPointer<OfficeAssetScreen> self(this);
    // The task may capture by reference because it is awaited here: `asset` and `self` live in
    // this coroutine's frame until it ends. `asset` is a parameter by value, so a redraw of the
    // card that started the deletion does not affect it.
    co_await writeFlow(this,
                       {.confirm = assetDeletionQuestion(asset.assetName),
                        .failurePrefix = {},
                        .success = QStringLiteral("Aset berhasil dihapus")},
                       [&]() -> QCoro::Task<> {
                           const bool ok = co_await m_state->deleteAsset(asset.id);
                           if (self)
                               throwUnlessWritten(ok, m_state->failure(), QStringLiteral("Gagal menghapus aset"));
                       });
}
