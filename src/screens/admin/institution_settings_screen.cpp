/*
 * Lists the institution profiles as cards and lets the user add, edit and delete them. _load()
 * reads the profiles through the load cycle, stores them in m_profiles and calls render(), which
 * turns each entry into a card whose menu leads to _showForm() or _delete(). Clicks start these
 * two as coroutines that nobody waits for, so the screen may be gone by the time they resume; a
 * QPointer taken at their start is tested before the screen is used again. The form serves both
 * adding and editing, and an empty profile id is what marks a new record.
 */
#include "screens/admin/institution_settings_screen.h"

#include "config/theme.h"
#include "widgets/card_list.h"
#include "widgets/form_dialog.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/record_card.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A 16 px icon, "Label: " in muted text and the value taking the rest of the row, wrapped.
QWidget* infoRow(toolkit::Icon icon, const QString& label, const QString& value, const QString& name)
{
    // The row has no parent yet; the card's column layout takes it over when it is added. Its
    // object name tells one kind of row from another, and the "value" property carries the bare
    // value without the caption.
    auto* row = new QWidget;
    row->setObjectName(name);
    row->setProperty("value", value);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(6);
    // Icon and caption are held to the top because the value may wrap: on an address of three
    // lines they stay level with the first line instead of drifting to the middle.
    line->addWidget(new IconView(icon, 16, material::kGrey600), 0, Qt::AlignTop);
    auto* caption = styledLabel(label + QStringLiteral(": "), toolkit::TextStyle::BodySmall,
                                QStringLiteral("infoLabel"), material::kGrey600);
    line->addWidget(caption, 0, Qt::AlignTop);
    auto* text = styledLabel(value, toolkit::TextStyle::BodySmall, QStringLiteral("infoValue"));
    text->setWordWrap(true);
    // Only the value has a stretch factor, so it gets the width that icon and caption leave over,
    // and wrapping follows that width.
    line->addWidget(text, 1);
    return row;
}

// An absent value and a stored "" count alike as nothing to show. Both occur: the form writes ""
// for an optional field the user emptied, and without the second test such a field would leave a
// row with a caption and no value.
bool filled(const std::optional<QString>& value) { return value && !value->isEmpty(); }

// No profiles: the school icon, the text and a button to the form ("emptyAddButton").
QWidget* profilesEmptyView()
{
    auto* empty = new QWidget;
    auto* column = new QVBoxLayout(empty);
    // Equal stretches here and at the end of the column keep the block in the vertical middle at
    // any height.
    column->addStretch(1);
    column->addWidget(new IconView(toolkit::Icon("school"), 64, material::kGrey400), 0, Qt::AlignHCenter);
    column->addWidget(styledLabel(QStringLiteral("Belum ada profil"), toolkit::TextStyle::BodyMedium,
                                  QStringLiteral("emptyText"), material::kGrey600),
                      0, Qt::AlignHCenter);
    auto* add = new toolkit::FilledButton(QStringLiteral("Tambah Profil"));
    // The constructor finds the button by this name to connect it, so the two strings have to
    // change together; otherwise the lookup yields null and the button does nothing.
    add->setObjectName(QStringLiteral("emptyAddButton"));
    add->setMaterialIcon(toolkit::Icon("add"));
    column->addWidget(add, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return empty;
}

} // namespace

// The empty view is built as an argument for the base class, when the screen's own body has not
// run yet, so its button cannot be connected there. The body looks it up afterwards and gives it
// the same action as the floating button: _showForm() without a profile, which means a new one.
InstitutionSettingsScreen::InstitutionSettingsScreen(QWidget* parent)
    : ListScreen({.objectName = QStringLiteral("institutionSettingsScreen"),
                  .title = QStringLiteral("Profil Instansi"),
                  .listName = QStringLiteral("profileList"),
                  .emptyView = profilesEmptyView(),
                  .refreshAction = false},
                 parent)
{
    connect(findChild<QPushButton*>(QStringLiteral("emptyAddButton")), &QAbstractButton::clicked, this,
            [this] { toolkit::fireAndForget(_showForm()); });

    loads()->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    loads()->setLoadingHidesCards(true);
    addFloatingAction(toolkit::Icon("add"), QStringLiteral("Tambah Profil"), QStringLiteral("addProfileButton"),
                      [this] { toolkit::fireAndForget(_showForm()); });
}

InstitutionSettingsScreen::~InstitutionSettingsScreen() = default;

// ---- Loading and drawing -------------------------------------------------------------------------

QCoro::Task<> InstitutionSettingsScreen::_load()
{
    // Taken before the wait, because the user can leave the screen while the read is running and
    // `this` is then no longer valid.
    QPointer<InstitutionSettingsScreen> self(this);
    auto profiles = co_await loads()->read(m_service.getInstitutionProfiles());
    // The screen is tested first, then the result. An empty result means the read brought nothing
    // to show, and returning here leaves m_profiles and the drawn cards as they were.
    if (!self || !profiles)
        co_return;
    m_profiles = std::move(*profiles);
    render();
}

// The builder fetches its record by index, so the count and m_profiles have to describe the same
// list. Code that changes m_profiles must therefore call this afterwards, as _load() does.
void InstitutionSettingsScreen::render()
{
    cards()->setRecords(int(m_profiles.size()), [this](int i) { return profileCard(m_profiles.at(i)); });
}

// Address and headmaster rows are drawn even when empty, while NIP, foundation, short name and
// Arabic address appear only with a value. A profile with just a name and an address thus gives
// two rows under the divider.
QWidget* InstitutionSettingsScreen::profileCard(const InstitutionProfile& profile)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("profileCard"));
    card->setProperty("profileId", profile.id);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 10, 8, 12);
    column->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new IconView(toolkit::Icon("school"), 24, AppTheme::primary()));
    auto* name = styledLabel(profile.name, toolkit::TextStyle::TitleMedium, QStringLiteral("profileName"));
    // setStyleSheet() replaces the whole sheet, so the bold rule is appended to what styledLabel()
    // has set; passing it alone would drop the earlier styling.
    name->setStyleSheet(name->styleSheet() + QStringLiteral("font-weight: bold;"));
    name->setWordWrap(true);
    head->addWidget(name, 1);
    // Both menu actions capture the profile by value. The parameter refers to an entry of
    // m_profiles, which the next load replaces, and a captured reference would then dangle.
    head->addWidget(recordActionButton(RecordAction::menuOf(
        QStringLiteral("profileMenu"), QStringLiteral("profileMenuPopup"),
        {{.text = QStringLiteral("Edit"),
          .icon = toolkit::Icon("edit"),
          .onChosen = [this, profile] { toolkit::fireAndForget(_showForm(profile)); }},
         {.text = QStringLiteral("Hapus"), .icon = toolkit::Icon("delete"), .onChosen = [this, profile] {
              toolkit::fireAndForget(_delete(profile));
          }}})));
    column->addLayout(head);
    column->addWidget(new toolkit::Divider);
    column->addWidget(
        infoRow(toolkit::Icon("location_on"), QStringLiteral("Alamat"), profile.address, QStringLiteral("addressRow")));
    column->addWidget(infoRow(toolkit::Icon("person"), QStringLiteral("Kepala"), profile.headmasterName,
                              QStringLiteral("headmasterRow")));
    // The NIP is a plain string, so a simple emptiness test is enough; the three fields below are
    // optionals and go through filled().
    if (!profile.headmasterNip.isEmpty())
        column->addWidget(
            infoRow(toolkit::Icon("badge"), QStringLiteral("NIP"), profile.headmasterNip, QStringLiteral("nipRow")));
    if (filled(profile.yayasanName))
        column->addWidget(infoRow(toolkit::Icon("business"), QStringLiteral("Yayasan"), *profile.yayasanName,
                                  QStringLiteral("yayasanRow")));
    if (filled(profile.shortName))
        column->addWidget(infoRow(toolkit::Icon("short_text"), QStringLiteral("Nama Singkat"), *profile.shortName,
                                  QStringLiteral("shortNameRow")));
    if (filled(profile.addressArabic))
        column->addWidget(infoRow(toolkit::Icon("translate"), QStringLiteral("Alamat Arab"), *profile.addressArabic,
                                  QStringLiteral("arabicRow")));
    return card;
}

// ---- Changes by the user -------------------------------------------------------------------------

QCoro::Task<> InstitutionSettingsScreen::_showForm(std::optional<InstitutionProfile> existing)
{
    // `existing` is taken by value, so it lives in the coroutine and survives the wait for the
    // dialog, whatever happens to the card it came from.
    QPointer<InstitutionSettingsScreen> self(this);
    auto* dialog = new FormDialog(existing ? QStringLiteral("Edit Profil") : QStringLiteral("Tambah Profil"),
                                  QStringLiteral("Simpan"), QStringLiteral("profileFormDialog"));
    // The two helpers differ only in the widget: `line` gives a single-line field, `lines` an area
    // two lines high. Each returns the field, because the check and the submit step read the text
    // from it later.
    const auto line = [&](const QString& label, toolkit::Icon icon, const QString& name, const QString& value) {
        auto* field = dialog->addField(new toolkit::TextField(label), name);
        field->setPrefixIcon(icon);
        field->setText(value);
        return field;
    };
    const auto lines = [&](const QString& label, toolkit::Icon icon, const QString& name, const QString& value) {
        auto* field = dialog->addField(new toolkit::TextArea(label, 2), name);
        field->setPrefixIcon(icon);
        field->setText(value);
        return field;
    };
    // For a new profile this is a default one: every field starts blank and the id is empty, which
    // later selects creation.
    const InstitutionProfile current = existing.value_or(InstitutionProfile{});
    auto* name = line(QStringLiteral("Nama Madrasah / Sekolah"), toolkit::Icon("school"), QStringLiteral("nameField"),
                      current.name);
    auto* address =
        lines(QStringLiteral("Alamat"), toolkit::Icon("location_on"), QStringLiteral("addressField"), current.address);
    auto* headmaster = line(QStringLiteral("Nama Kepala Madrasah"), toolkit::Icon("person"),
                            QStringLiteral("headmasterField"), current.headmasterName);
    auto* nip = line(QStringLiteral("NIP (opsional)"), toolkit::Icon("badge"), QStringLiteral("nipField"),
                     current.headmasterNip);
    dialog->addField(new toolkit::Divider, QStringLiteral("formDivider"));
    auto* yayasan = line(QStringLiteral("Nama Yayasan (kop rapor)"), toolkit::Icon("business"),
                         QStringLiteral("yayasanField"), current.yayasanName.value_or(QString()));
    auto* shortName =
        line(QStringLiteral("Nama Singkat (di bawah ttd, mis. \"MASL Wiramani\")"), toolkit::Icon("short_text"),
             QStringLiteral("shortNameField"), current.shortName.value_or(QString()));
    auto* arabic = lines(QStringLiteral("Alamat Arab (kop rapor)"), toolkit::Icon("translate"),
                         QStringLiteral("arabicField"), current.addressArabic.value_or(QString()));
    // The Arabic address is written in the Arabic face of the report-card letterhead, so its two
    // lines are laid out (and the field sized) by that face's taller lines.
    QFont arabicFace = arabic->textEdit()->font();
    arabicFace.setFamily(QStringLiteral("Amiri"));
    arabic->textEdit()->setFont(arabicFace);
    // Name and address are the two required fields, tested in that order, so one notice appears at
    // a time. Text is trimmed first: a name of three spaces counts as blank. Returning false keeps
    // the form open.
    dialog->setCheck([this, name, address] {
        if (name->text().trimmed().isEmpty()) {
            SnackBarHelper::error(this, QStringLiteral("Nama harus diisi"));
            return false;
        }
        if (address->text().trimmed().isEmpty()) {
            SnackBarHelper::error(this, QStringLiteral("Alamat harus diisi"));
            return false;
        }
        return true;
    });
    // The write runs with the form open: a refusal is a notice and the input stays.
    dialog->setSubmittingText(QStringLiteral("Menyimpan..."));
    dialog->setFailureNotice(this);
    // The fields are read at the moment of each attempt, not when the form opens, so a second
    // press after a refusal sends the corrected text. Only the id comes from the profile the form
    // was opened with.
    dialog->setSubmit(
        [=, this]() -> QCoro::Task<> {
            InstitutionProfile written;
            written.id = current.id;
            written.name = name->text().trimmed();
            written.address = address->text().trimmed();
            written.headmasterName = headmaster->text().trimmed();
            written.headmasterNip = nip->text().trimmed();
            // Emptied optional fields are written as "", replacing what was stored.
            written.yayasanName = yayasan->text().trimmed();
            written.shortName = shortName->text().trimmed();
            written.addressArabic = arabic->text().trimmed();
            AdminService service = m_service;
            // The id decides between the two calls: empty for a new profile, filled for one that
            // is being edited.
            if (written.id.isEmpty())
                co_await service.createInstitutionProfile(written);
            else
                co_await service.updateInstitutionProfile(written);
        },
        QStringLiteral("Gagal: "));
    const int answer = co_await toolkit::showDialog(this, dialog);
    // The list is read again only after an accepted form; on cancelling nothing was written. The
    // pointer test covers a screen that went away while the form was open.
    if (answer == QDialog::Accepted && self)
        loads()->reload();
}

QCoro::Task<> InstitutionSettingsScreen::_delete(InstitutionProfile profile)
{
    // The profile is a parameter by value, so its name and id stay valid through the question and
    // the write even if the list is replaced meanwhile.
    QPointer<InstitutionSettingsScreen> self(this);
    const bool deleted = co_await confirmThenWrite(
        {.title = QStringLiteral("Hapus Profil"),
         .message = QStringLiteral("Hapus \"") + profile.name + QStringLiteral("\"?"),
         .confirmText = QStringLiteral("Hapus"),
         .destructive = true},
        [this, id = profile.id]() { return m_service.deleteInstitutionProfile(id); }, QStringLiteral("Gagal: "));
    if (deleted && self)
        SnackBarHelper::success(this, QStringLiteral("Profil dihapus"));
}
