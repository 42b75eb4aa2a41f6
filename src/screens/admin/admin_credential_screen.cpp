/*
 * Draws the stored accounts as cards and runs the add, edit, delete and copy actions on them. A
 * load works out the editing right, fetches the entries into m_credentials and calls render(),
 * which builds one CredentialCard per entry and hands it callbacks that lead back to the screen.
 * Adding and editing share one form: showCredentialForm() checks the typed values, and the write
 * passed in by _showForm() trims them and picks create or update. Each coroutine that touches the
 * screen after a wait holds a QPointer to it and a copy of the service, because the screen can be
 * closed while a request runs.
 */
#include "screens/admin/admin_credential_screen.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "providers/auth_provider.h"
#include "widgets/card_list.h"
#include "widgets/form_dialog.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/record_card.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "platform/clipboard.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <utility>

namespace {

// However long the password, a hidden one shows as eight dots.
const QString kHiddenPassword = QStringLiteral("••••••••");

// What the card asks of the screen.
struct CredentialActions {
    // The card calls these without knowing the service or the clipboard. edit and remove are used
    // only when the card is built with canEdit, while the two copy actions are connected on every
    // card.
    std::function<void()> edit;
    std::function<void()> remove;
    std::function<void()> copyUsername;
    std::function<void()> copyPassword;
};

// One line of a card's grey box: its icon, the small caption over the value and the buttons at
// the end. The value label is named "<name>Value".
QLabel* addValueRow(QVBoxLayout* column, toolkit::Icon icon, const QString& caption, const QString& value,
                    const QString& name, QList<QWidget*> buttons)
{
    // The name is the stem of three object names: "username" gives "usernameBox",
    // "usernameCaption" and "usernameValue". Changing the stem renames all of them together.
    auto* box = new TintedBox(material::kGrey100, 8);
    box->setObjectName(name + QStringLiteral("Box"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 6, 4, 6);
    row->setSpacing(8);
    row->addWidget(new IconView(icon, 18, material::kGrey600));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(
        styledLabel(caption, toolkit::TextStyle::LabelSmall, name + QStringLiteral("Caption"), material::kGrey600));
    auto* text = styledLabel(value, toolkit::TextStyle::BodyMedium, name + QStringLiteral("Value"));
    text->setWordWrap(true);
    texts->addWidget(text);
    // The stretch of 1 gives the texts the spare width, which keeps the buttons at the right edge
    // and lets a long value wrap.
    row->addLayout(texts, 1);
    for (QWidget* button : buttons)
        row->addWidget(button);
    column->addWidget(box);
    // The value label is returned so that the caller can change its text later; the password row
    // depends on this, the user name row ignores it.
    return text;
}

toolkit::IconButton* smallButton(toolkit::Icon icon, const QString& toolTip, const QString& name)
{
    auto* button = new toolkit::IconButton(icon, toolTip);
    button->setObjectName(name);
    button->setIconSize(QSize(18, 18));
    return button;
}

// The card of one entry. It keeps whether its password is hidden (at first it is); copying never
// shows it.
class CredentialCard : public toolkit::Card {
public:
    // The password is copied into the card because the eye button needs it long after the
    // constructor's entry reference has ended. The other values go straight into labels.
    CredentialCard(const AppCredentialModel& entry, bool canEdit, CredentialActions actions)
        : m_password(entry.password)
    {
        setObjectName(QStringLiteral("credentialCard"));
        // The id sits on the widget as a property, so a card can be matched to its entry even when
        // two entries share an application name.
        setProperty("credentialId", entry.id);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 12, 8, 12);
        column->setSpacing(8);

        auto* head = new QHBoxLayout;
        head->setSpacing(10);
        auto* tile = new TintedBox(material::withAlpha(AppTheme::primary(), 30), 8);
        tile->setFixedSize(36, 36);
        auto* tileLayout = new QHBoxLayout(tile);
        tileLayout->setContentsMargins(0, 0, 0, 0);
        tileLayout->addWidget(new IconView(toolkit::Icon("key"), 20, AppTheme::primary()), 0, Qt::AlignCenter);
        head->addWidget(tile);
        auto* name = styledLabel(entry.appName, toolkit::TextStyle::TitleMedium, QStringLiteral("credentialAppName"));
        // The bold rule is appended to the sheet styledLabel() has set; setting it alone would
        // drop that styling.
        name->setStyleSheet(name->styleSheet() + QStringLiteral("font-weight: bold;"));
        name->setWordWrap(true);
        head->addWidget(name, 1);
        // Without the editing right no menu is created at all, so the edit and remove callbacks
        // stay unreachable from the card.
        if (canEdit)
            head->addWidget(recordActionButton(RecordAction::menuOf(
                QStringLiteral("credentialMenu"), QStringLiteral("credentialMenuPopup"),
                {{.text = QStringLiteral("Edit"), .icon = toolkit::Icon("edit"), .onChosen = actions.edit},
                 {.text = QStringLiteral("Hapus"),
                  .icon = toolkit::Icon("delete"),
                  .onChosen = actions.remove,
                  .tone = toolkit::Tone::Danger}})));
        column->addLayout(head);

        // A missing description and an empty one are treated alike: no label is added, so no blank
        // gap is left under the name.
        if (entry.description && !entry.description->isEmpty()) {
            auto* note = styledLabel(*entry.description, toolkit::TextStyle::BodySmall,
                                     QStringLiteral("credentialDescription"), material::kGrey600);
            note->setWordWrap(true);
            column->addWidget(note);
        }

        auto* copyUser = smallButton(toolkit::Icon("content_copy"), QStringLiteral("Salin Username"),
                                     QStringLiteral("copyUsername"));
        // The card is the context object, so the connection ends with the card.
        QObject::connect(copyUser, &QAbstractButton::clicked, this, actions.copyUsername);
        addValueRow(column, toolkit::Icon("person"), QStringLiteral("Username"), entry.username,
                    QStringLiteral("username"), {copyUser});

        m_eye = smallButton(toolkit::Icon("visibility"), QString(), QStringLiteral("togglePassword"));
        // A click flips m_hidden first and then redraws, since showPassword() reads the flag to
        // choose text, icon and tooltip.
        QObject::connect(m_eye, &QAbstractButton::clicked, this, [this] {
            m_hidden = !m_hidden;
            showPassword();
        });
        auto* copyPassword = smallButton(toolkit::Icon("content_copy"), QStringLiteral("Salin Password"),
                                         QStringLiteral("copyPassword"));
        QObject::connect(copyPassword, &QAbstractButton::clicked, this, actions.copyPassword);
        // The row starts with an empty value and is filled by showPassword() below. That call must
        // come last, because it uses both m_eye and m_shown, which are null until these lines have
        // run.
        m_shown = addValueRow(column, toolkit::Icon("lock"), QStringLiteral("Password"), QString(),
                              QStringLiteral("password"), {m_eye, copyPassword});
        showPassword();
    }

private:
    // Brings the label and the eye button in line with m_hidden. The button describes what the
    // next click does, not the present state: while the dots show, it carries "visibility" and
    // "Tampilkan"; once the password shows, "visibility_off" and "Sembunyikan".
    void showPassword()
    {
        m_shown->setText(m_hidden ? kHiddenPassword : m_password);
        m_eye->setMaterialIcon(m_hidden ? toolkit::Icon("visibility") : toolkit::Icon("visibility_off"));
        const QString action = m_hidden ? QStringLiteral("Tampilkan") : QStringLiteral("Sembunyikan");
        m_eye->setToolTip(action);
        // The button has only an icon, so the accessible name must change along with the tooltip
        // for a screen reader to announce the right action.
        m_eye->setAccessibleName(action);
    }

    QString m_password;
    bool m_hidden = true;
    QLabel* m_shown = nullptr;
    toolkit::IconButton* m_eye = nullptr;
};

// The four values of the form, as typed.
struct CredentialForm {
    // Nothing is trimmed at this stage; the write callback decides which values lose their outer
    // blanks.
    QString appName;
    QString username;
    QString password;
    QString description;
};

// "Tambah Akun Baru" or "Edit Akun" filled from `existing`. A "Simpan" whose checks pass runs
// `write` with the typed values and the form open (each failed check and a refused write is an
// error notice over `context`, the form still open); true once written, false on "Batal".
QCoro::Task<bool> showCredentialForm(QWidget* context, const std::optional<AppCredentialModel>& existing,
                                     std::function<QCoro::Task<>(CredentialForm)> write)
{
    auto* dialog = new FormDialog(existing ? QStringLiteral("Edit Akun") : QStringLiteral("Tambah Akun Baru"),
                                  QStringLiteral("Simpan"), QStringLiteral("credentialFormDialog"));
    dialog->setMinimumWidth(400);
    auto* appName =
        dialog->addField(new toolkit::TextField(QStringLiteral("Nama Aplikasi *")), QStringLiteral("appNameField"));
    appName->setHint(QStringLiteral("Contoh: Google Classroom"));
    auto* username =
        dialog->addField(new toolkit::TextField(QStringLiteral("Username / Email *")), QStringLiteral("usernameField"));
    auto* password =
        dialog->addField(new toolkit::TextField(QStringLiteral("Password *")), QStringLiteral("passwordField"));
    // Typed characters are masked here too, also when the field is filled from an existing entry.
    password->setPasswordMode(true);
    auto* description = dialog->addField(new toolkit::TextArea(QStringLiteral("Deskripsi (opsional)"), 2),
                                         QStringLiteral("descriptionField"));
    description->setHint(QStringLiteral("Catatan tambahan"));
    if (existing) {
        appName->setText(existing->appName);
        username->setText(existing->username);
        password->setText(existing->password);
        description->setText(existing->description.value_or(QString()));
    }
    // The check can outlive the widget the notice is shown over, so that widget is held weakly. If
    // it is gone the notice is skipped, but the check still refuses.
    QPointer<QWidget> owner(context);
    dialog->setCheck([owner, appName, username, password] {
        QString refusal;
        // Only the first failing field is reported: with all three empty the notice names the
        // application. Name and user name are tested after trimming, so "   " counts as empty,
        // whereas a password of blanks passes because it is stored as typed.
        if (appName->text().trimmed().isEmpty())
            refusal = QStringLiteral("Nama aplikasi wajib diisi");
        else if (username->text().trimmed().isEmpty())
            refusal = QStringLiteral("Username wajib diisi");
        else if (password->text().isEmpty())
            refusal = QStringLiteral("Password wajib diisi");
        if (!refusal.isEmpty() && owner)
            SnackBarHelper::error(owner, refusal);
        return refusal.isEmpty();
    });
    // The focus is set from the event loop, after this function has gone on to show the dialog.
    // With the line edit as context the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, appName->lineEdit(), [edit = appName->lineEdit()] { edit->setFocus(); });
    // The fields are read when this lambda runs, not when the dialog opens, so a second "Simpan"
    // after a refused write sends the values as they stand then.
    co_return co_await showWritingDialog(context, dialog, [=]() -> QCoro::Task<> {
        co_await write(CredentialForm{appName->text(), username->text(), password->text(), description->text()});
    });
}

} // namespace

AdminCredentialScreen::AdminCredentialScreen(QWidget* parent)
    : ListScreen({.objectName = QStringLiteral("adminCredentialScreen"),
                  .title = QStringLiteral("Arsip Username & Password"),
                  .listName = QStringLiteral("credentialList"),
                  .emptyView = emptyListView(toolkit::Icon("key"), QStringLiteral("Belum ada arsip akun"),
                                             QStringLiteral("Belum ada data yang tersedia")),
                  .refreshAction = false},
                 parent)
    , m_service(supabase::SupabaseClient::instance())
{
    loads()->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    loads()->setLoadingHidesCards(true);
    // This opens the form without an entry, which is what makes _showForm() create instead of
    // update.
    m_addAction =
        frame().addAction(toolkit::Icon("add"), QStringLiteral("Tambah Akun"), QStringLiteral("addCredentialButton"),
                          [this] { toolkit::fireAndForget(_showForm()); });
    // The action stays hidden until _load() has found the role, so it does not flash up for
    // someone who may only read.
    m_addAction->hide();
}

AdminCredentialScreen::~AdminCredentialScreen() = default;

// ---- Loading and drawing -------------------------------------------------------------------------

QCoro::Task<> AdminCredentialScreen::_load()
{
    // Runs one load. The right is settled before the request goes out, so render() uses the value
    // that belongs to this load. An empty result leaves m_credentials and the drawn cards as they
    // were.
    QPointer<AdminCredentialScreen> self(this);
    m_canEdit = toolkit::read<AuthProvider>().effectiveRole() == QLatin1String("admin");
    m_addAction->setVisible(m_canEdit);
    // The copy lives in the coroutine's frame, so the request does not depend on m_service if the
    // screen is destroyed during the wait.
    AppCredentialService service = m_service;
    auto entries = co_await loads()->read(service.fetchCredentials());
    if (!self || !entries)
        co_return;
    m_credentials = std::move(*entries);
    render();
}

void AdminCredentialScreen::render()
{
    // The empty view's hint is found by its object name, and its text follows the right: only
    // those who have the add button are told to tap it.
    if (auto* hint = findChild<QLabel*>(QStringLiteral("emptyHint")))
        hint->setText(m_canEdit ? QStringLiteral("Tap tombol + untuk menambah akun baru")
                                : QStringLiteral("Belum ada data yang tersedia"));
    cards()->setRecords(int(m_credentials.size()), [this](int i) {
        const AppCredentialModel& entry = m_credentials.at(i);
        // The callbacks capture the entry or its text by value. A reference into m_credentials
        // would dangle once a later load replaces the list.
        return new CredentialCard(
            entry, m_canEdit,
            {.edit = [this, entry] { toolkit::fireAndForget(_showForm(entry)); },
             .remove = [this, entry] { toolkit::fireAndForget(_delete(entry)); },
             .copyUsername = [this, text = entry.username] { _copyToClipboard(text, QStringLiteral("Username")); },
             .copyPassword = [this, text = entry.password] { _copyToClipboard(text, QStringLiteral("Password")); }});
    });
}

// ---- Changes by the user -------------------------------------------------------------------------

QCoro::Task<> AdminCredentialScreen::_showForm(std::optional<AppCredentialModel> existing)
{
    QPointer<AdminCredentialScreen> self(this);
    AppCredentialService service = m_service;
    // An empty id stands for a new account, and the write below branches on it.
    const QString id = existing ? existing->id : QString();
    const bool written =
        co_await showCredentialForm(this, existing, [service, id](CredentialForm form) mutable -> QCoro::Task<> {
            // A description of blanks only becomes no value instead of an empty string: "  " gives
            // nullopt, " lab " gives "lab".
            const QString description = form.description.trimmed();
            const std::optional<QString> note =
                description.isEmpty() ? std::nullopt : std::optional<QString>(description);
            const QString appName = form.appName.trimmed();
            const QString username = form.username.trimmed();
            // The password is stored exactly as typed, blanks included.
            const QString password = form.password;
            if (id.isEmpty())
                co_await service.createCredential(appName, note, password, username);
            else
                co_await service.updateCredential(id, appName, note, password, username);
        });
    // Reached with false after "Batal"; then there is neither a reload nor a notice.
    if (!written || !self)
        co_return;
    // The list is fetched again instead of patched locally, so the cards show what the service
    // returns. The reload is not awaited, and the notice appears without waiting for it.
    loads()->reload();
    SnackBarHelper::success(this, existing ? QStringLiteral("Akun berhasil diupdate")
                                           : QStringLiteral("Akun berhasil ditambahkan"));
}

QCoro::Task<> AdminCredentialScreen::_delete(AppCredentialModel entry)
{
    QPointer<AdminCredentialScreen> self(this);
    // The application name is put in the question so that the user can see which card was chosen:
    // an entry "Portal" asks Hapus akun "Portal"?
    const bool deleted = co_await confirmThenWrite(
        {.title = QStringLiteral("Hapus Akun"),
         .message = QStringLiteral("Hapus akun \"") + entry.appName + QStringLiteral("\"?"),
         .cancelText = QStringLiteral("Batal"),
         .confirmText = QStringLiteral("Hapus"),
         .destructive = true},
        [service = m_service, id = entry.id]() mutable { return service.deleteCredential(id); });
    if (deleted && self)
        SnackBarHelper::success(this, QStringLiteral("Akun dihapus"));
}

void AdminCredentialScreen::_copyToClipboard(const QString& text, const QString& label)
{
    // The notice below is built from the label alone, so a copied password is not displayed in it.
    platform::Services::clipboard().setText(text);
    SnackBarHelper::success(this, label + QStringLiteral(" disalin"));
}
