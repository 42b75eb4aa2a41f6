/*
 * Shows the user accounts as cards, narrows them by role, and creates, edits, deletes and exports
 * them. The shared state is m_users: a load replaces it, a new account is put in front, a deletion
 * takes one out, and render() then draws the cards by index into it. The writes are coroutines
 * started from buttons and menus, so they take the user by value and check a QPointer to the
 * screen after waiting for a dialog or menu. The create, edit and password forms write while still
 * open, through a copy of the service. The role filter decides both which cards are shown and
 * which users are exported.
 */
#include "screens/admin/user_management_screen.h"

#include "config/roles.h"
#include "config/theme.h"
#include "helpers/timezone_helper.h"
#include "providers/auth_provider.h"
#include "services/admin_service.h"
#include "services/excel_service.h"
#include "services/realtime_service.h"
#include "widgets/card_list.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/form_dialog.h"
#include "widgets/form_submit.h"
#include "widgets/load_cycle.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/write_flow.h"

#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/popup_menu.h"
#include "toolkit/widgets/text_field.h"
#include "widgets/styled_label.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>

namespace {

// This text and the next state their limits as literal numbers, so they have to change together
// with kMinPasswordLength and kMaxPasswordBytes, which passwordProblem() tests.
const QString kPasswordTooShort = QStringLiteral("Minimal 6 karakter");
const QString kPasswordTooLong = QStringLiteral("Password terlalu panjang (maksimal 72 byte)");
const QString kEmptyName = QStringLiteral("Nama tidak boleh kosong");
const QString kOwnAccount = QStringLiteral("Tidak dapat menghapus akun sendiri");
const QString kLastAdmin = QStringLiteral("Tidak dapat menghapus peran admin dari admin terakhir");
// The role key behind the last-administrator check in _showEditForm(): compared with the roles
// before and after the edit, and passed to the service to find the other holders.
const QString kAdmin = QStringLiteral("admin");

// Writes a colour as style sheet text. The alpha stays a whole number from 0 to 255, as Qt style
// sheets accept it, not the 0 to 1 of web CSS: alpha 60 gives "rgba(r, g, b, 60)".
QString cssColor(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// The first character of the name, upper-cased; "?" for a name that is empty or blank.
QString initialOf(const QString& name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
}

// Falls back to the primary role when the list is empty, so the result has at least one entry. The
// edit form relies on this: its RolePicker must start with a selected role.
QStringList rolesOf(const UserModel& user) { return user.roles.isEmpty() ? QStringList{user.role} : user.roles; }

// A round avatar: the initial in bold in the colour, on the colour at alpha 30.
class UserAvatar : public QWidget {
public:
    UserAvatar(const QString& initial, const QColor& color) : m_initial(initial), m_color(color)
    {
        setObjectName(QStringLiteral("userAvatar"));
        setProperty("initial", initial);
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Without a pen the disc gets no outline. The pen is set again further down because text
        // is drawn in the pen's colour, not the brush's.
        p.setPen(Qt::NoPen);
        p.setBrush(material::withAlpha(m_color, 30));
        p.drawEllipse(rect());
        QFont font = this->font();
        font.setPixelSize(17);
        font.setBold(true);
        p.setFont(font);
        p.setPen(m_color);
        p.drawText(rect(), Qt::AlignCenter, m_initial);
    }

private:
    QString m_initial;
    QColor m_color;
};

// A role's tag on a user's card: the label (the key when unknown) in the role colour on the colour at
// alpha 20, corner radius 4.
const BadgeLook kRoleTag{.groundAlpha = 20, .radius = 4, .padX = 6, .padY = 2};

// The role choice of the create and edit dialogs: one filter chip per role of the table. The
// selection keeps the order in which roles were added; its first key becomes the primary role.
// The last selected role cannot be removed.
class RolePicker : public QWidget {
public:
    // The selection passed in must not be empty: tap() only prevents the removal of the last role,
    // it does not add a missing one, and the create form calls first() on the result.
    explicit RolePicker(QStringList selected) : m_selected(std::move(selected))
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto* caption =
            styledLabel(QStringLiteral("Role (bisa pilih lebih dari satu)"), toolkit::TextStyle::BodyMedium);
        column->addWidget(caption);
        // The thirteen roles wrap onto as many rows as the dialog's width needs.
        auto* chipBox = new QWidget;
        chipBox->setObjectName(QStringLiteral("roleChips"));
        auto* flow = new toolkit::FlowLayout(chipBox, 6, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const RoleInfo& role : Roles::all()) {
            auto* chip = new toolkit::Chip(role.label);
            chip->setObjectName(QStringLiteral("roleChip_") + role.key);
            chip->setCheckable(true);
            // Qt style sheets write the namespace separator as two hyphens, and qproperty- sets
            // the chip's Qt property of that name, which gives each chip its own role colour.
            chip->setStyleSheet(QStringLiteral("toolkit--Chip { qproperty-selectedColor: %1; "
                                               "qproperty-selectedLabelColor: %2; }")
                                    .arg(cssColor(material::withAlpha(role.color, 60)), cssColor(role.color)));
            const QString key = role.key;
            // The signal is clicked, which setChecked() does not emit, so sync() can set the chips
            // without running tap() again. The key is captured by value because the lambda
            // outlives this loop.
            connect(chip, &QAbstractButton::clicked, this, [this, key] { tap(key); });
            m_chips.append({key, chip});
            flow->addWidget(chip);
        }
        column->addWidget(chipBox);
        sync();
    }

    const QStringList& selected() const { return m_selected; }

private:
    void tap(const QString& key)
    {
        // Works on the order as well as the content. From {wali_kelas}, tapping admin gives
        // {wali_kelas, admin}; tapping wali_kelas then gives {admin}, which makes admin the
        // primary role; tapping admin once more changes nothing, as it is the last one.
        QStringList next = m_selected;
        if (!next.contains(key))
            next.append(key);
        else if (next.size() > 1)
            next.removeAll(key);
        m_selected = next;
        // Needed even when the selection stayed the same: a checkable chip has already toggled
        // itself on the click, so the last role's chip would otherwise look unselected.
        sync();
    }
    void sync()
    {
        for (const auto& [key, chip] : m_chips)
            chip->setChecked(m_selected.contains(key));
    }

    // The source of truth; the chips only mirror it. A key that is not in the role table has no
    // chip, yet it stays in the list and is returned by selected() like the others.
    QStringList m_selected;
    QList<std::pair<QString, toolkit::Chip*>> m_chips;
};

// The account dialogs: a title, the fields each one needs and "Batal" / "Simpan". "Simpan"
// closes the dialog only when the password (where there is one) and the name (where there is
// one) are acceptable, checked in that order; otherwise the field shows why.
class UserDialog : public FormDialog {
public:
    // Chooses what the dialog contains. A field left false is not built, and its accessor then
    // returns null, so a caller may only read the fields it asked for.
    struct Fields {
        bool email = false;
        bool emailHint = false;
        bool password = false;
        QString passwordLabel = QStringLiteral("Password");
        bool name = false;
        // No value leaves the picker out; a list builds it with those roles selected.
        std::optional<QStringList> roles;
    };

    UserDialog(const QString& title, const Fields& fields)
        : FormDialog(title, QStringLiteral("Simpan"), QStringLiteral("userDialog"))
    {
        confirmButton()->setObjectName(QStringLiteral("saveButton"));
        if (fields.email) {
            m_email = addField(new toolkit::TextField(QStringLiteral("Email")), QStringLiteral("emailField"));
            m_email->setPrefixIcon(toolkit::Icon("email"));
            if (fields.emailHint) {
                QLabel* hint =
                    addField(styledLabel(QStringLiteral("Ubah jika email salah"), toolkit::TextStyle::BodySmall),
                             QStringLiteral("emailHint"));
                toolkit::setSecondaryText(hint);
            }
        }
        if (fields.password) {
            m_password = addField(new toolkit::TextField(fields.passwordLabel), QStringLiteral("passwordField"));
            m_password->setPrefixIcon(toolkit::Icon("lock"));
            m_password->setPasswordMode(true);
            // The rule is shared with the screen: passwordProblem() returns the text to show, or
            // an empty string for an acceptable password.
            m_password->setValidator(&ManageUsersScreen::passwordProblem);
        }
        if (fields.name) {
            m_name = addRequiredField(QStringLiteral("Nama Lengkap"), kEmptyName, QStringLiteral("nameField"));
            m_name->setPrefixIcon(toolkit::Icon("person"));
        }
        if (fields.roles)
            m_picker = addField(new RolePicker(*fields.roles), QStringLiteral("rolePicker"));
        setMinimumWidth(380);
    }

    toolkit::TextField* email() const { return m_email; }
    toolkit::TextField* password() const { return m_password; }
    toolkit::TextField* name() const { return m_name; }
    // Without a picker the list is empty; with one it holds at least one role as long as the
    // picker was started with one.
    QStringList roles() const { return m_picker ? m_picker->selected() : QStringList(); }

private:
    toolkit::TextField* m_email = nullptr;
    toolkit::TextField* m_password = nullptr;
    toolkit::TextField* m_name = nullptr;
    RolePicker* m_picker = nullptr;
};

} // namespace

QString ManageUsersScreen::passwordProblem(const QString& password)
{
    // Counts code points, not QString's UTF-16 units: an emoji outside the basic plane is one
    // character here, although QString::size() would count two.
    if (password.toUcs4().size() < kMinPasswordLength)
        return kPasswordTooShort;
    // The upper limit is in UTF-8 bytes, so accented letters use it up faster. With the 72 bytes
    // named in the message, 36 letters "é" of two bytes each just fit, and 37 make 74 and are
    // refused.
    if (password.toUtf8().size() > kMaxPasswordBytes)
        return kPasswordTooLong;
    return QString();
}

// ---- Building

ManageUsersScreen::ManageUsersScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<AdminService>())
    , m_excel(std::make_unique<ExcelService>())
{
    setObjectName(QStringLiteral("manageUsersScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Kelola Users"), .refreshName = QString()});
    m_frame->addAction(toolkit::Icon("download"), QStringLiteral("Download Excel"), QStringLiteral("exportUsersButton"),
                       [this] { _exportExcel(); });
    m_frame->addFloatingAction(toolkit::Icon("add"), QStringLiteral("Tambah User"), QStringLiteral("addUserButton"),
                               [this] { toolkit::fireAndForget(_showCreateForm()); });

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(8);

    m_filter = new toolkit::DropDown(QStringLiteral("Filter Role"));
    m_filter->setObjectName(QStringLiteral("roleFilter"));
    m_filter->setPrefixIcon(toolkit::Icon("filter_list"));
    m_filter->addItem(QStringLiteral("Semua Role"));
    for (const RoleInfo& role : Roles::all())
        m_filter->addItem(role.label, role.key);
    connect(m_filter, &toolkit::DropDown::activated, this, [this](int index) {
        // The first entry was added without a key, so its data is an invalid QVariant and choosing
        // it clears the filter. The other entries carry their role key.
        const QVariant key = m_filter->comboBox()->itemData(index);
        m_roleFilter = key.isValid() ? std::optional<QString>(key.toString()) : std::nullopt;
        applyRoleFilter();
    });
    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(16, 0, 16, 0);
    filterRow->addWidget(m_filter);
    column->addLayout(filterRow);

    auto* empty = new DashboardEmptyState(toolkit::Icon("people"), QStringLiteral("Belum ada user"));
    empty->setObjectName(QStringLiteral("emptyUsers"));
    m_cards = new CardList(empty, QStringLiteral("userList"));
    // A role that nobody holds reads like an empty list.
    auto* noMatch = new DashboardEmptyState(toolkit::Icon("people"), QStringLiteral("Belum ada user"));
    noMatch->setObjectName(QStringLiteral("noUsersWithRole"));
    m_cards->setNoMatchView(noMatch);
    m_cards->setRefreshKey([this] { refresh(); });
    column->addWidget(m_cards, 1);
    m_frame->setBody(body);
    setScrollTarget(m_cards->scrollArea());

    // The first load starts at once.
    m_loads = m_frame->setLoads(
        m_cards, [this] { return _loadUsers(); }, [this] { render(); }, false);
    // A failed load is a notice over the users shown so far (none at first: the empty page).
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat data: "));

    // The listener, like the refresh handler above, goes through m_loads, so it may only be
    // registered once setLoads() has supplied that pointer.
    RealtimeService::current().addListener(this, [this] { m_loads->reload(); });
    m_cards->showLoading();
    m_loads->reload();
}

// Defined here because deleting the owned services and the frame needs their complete types, which
// the includes above provide.
ManageUsersScreen::~ManageUsersScreen() = default;

// Compares with the signed-in user. With no providers, no registered AuthProvider or nobody signed
// in the answer is false, so the id counts as someone else's.
bool ManageUsersScreen::isSelf(const QString& userId) const
{
    toolkit::Providers* providers = toolkit::Providers::current();
    if (!providers || !providers->isRegistered<AuthProvider>())
        return false;
    const std::optional<UserModel>& me = providers->read<AuthProvider>().user();
    return me && me->id == userId;
}

// ---- Loading and drawing

bool ManageUsersScreen::isLoading() const { return m_loads->loadsBegun() == 0 || m_loads->isLoading(); }

void ManageUsersScreen::refresh() { m_loads->reload(); }

QCoro::Task<> ManageUsersScreen::_loadUsers()
{
    // An empty result leaves m_users and the cards as they were. _showEditForm() also awaits this
    // method directly to bring in a saved change.
    if (auto users = co_await m_loads->read(m_service->getUsers())) {
        m_users = std::move(*users);
        m_loadedOnce = true;
        render();
    }
}

void ManageUsersScreen::render()
{
    // The cards are built from positions in m_users, and the filter uses the same positions.
    // Whatever changes the list must therefore call render() afterwards, or the card list would
    // keep a count and order that no longer match.
    m_cards->setRecords(int(m_users.size()), [this](int i) { return userCard(m_users.at(i)); });
}

// Matches any entry of the roles list, not just the primary role: a user with wali_kelas and admin
// is kept under either choice. Without a filter everyone is kept. _exportExcel() uses the same
// test, so the file follows the filter.
bool ManageUsersScreen::keptByFilter(const UserModel& user) const
{
    return !m_roleFilter || user.roles.contains(*m_roleFilter);
}

void ManageUsersScreen::applyRoleFilter()
{
    if (!m_roleFilter)
        m_cards->setFilter(nullptr);
    else
        m_cards->setFilter([this](int i) { return keptByFilter(m_users.at(i)); });
}

QWidget* ManageUsersScreen::userCard(const UserModel& user)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("userCard"));
    card->setProperty("userId", user.id);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 6, 12);
    row->setSpacing(12);
    // The avatar takes the colour of the primary role alone, while the tags below show each of the
    // user's roles.
    row->addWidget(new UserAvatar(initialOf(user.fullName), Roles::color(user.role)), 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = styledLabel(user.fullName, toolkit::TextStyle::TitleSmall, QStringLiteral("userName"));
    texts->addWidget(name);
    auto* email = styledLabel(user.email, toolkit::TextStyle::BodySmall, QStringLiteral("userEmail"));
    QPalette grey = email->palette();
    grey.setColor(QPalette::WindowText, material::kGrey600);
    email->setPalette(grey);
    texts->addWidget(email);
    // A user of many roles has more tags than a phone-wide card holds: they wrap.
    auto* tagBox = new QWidget;
    tagBox->setObjectName(QStringLiteral("roleTags"));
    auto* tags = new toolkit::FlowLayout(tagBox, 4, 4);
    tags->setContentsMargins(0, 4, 0, 0);
    for (const QString& key : rolesOf(user)) {
        QLabel* tag = badgeLabel(Roles::label(key), QStringLiteral("roleTag"), Roles::color(key), kRoleTag);
        tag->setProperty("role", key);
        tags->addWidget(tag);
    }
    texts->addWidget(tagBox);
    row->addLayout(texts, 1);

    auto* menu = new toolkit::IconButton(toolkit::Icon("more_vert"));
    menu->setObjectName(QStringLiteral("userMenuButton"));
    // The user is captured by value: the parameter refers to an element of m_users, which a reload
    // replaces while the card's button can still be clicked.
    connect(menu, &QAbstractButton::clicked, this,
            [this, user, menu] { toolkit::fireAndForget(openMenu(user, menu)); });
    row->addWidget(menu, 0, Qt::AlignVCenter);
    return card;
}

// ---- Changes by the user

QCoro::Task<> ManageUsersScreen::openMenu(UserModel user, QWidget* anchor)
{
    // The menu stays open across a suspension, during which the screen may be destroyed; the
    // members are used further only if this pointer is still set.
    QPointer<ManageUsersScreen> self(this);
    auto* menu = new toolkit::PopupMenu(this);
    menu->setObjectName(QStringLiteral("userMenu"));
    menu->addItem(QStringLiteral("Ubah Password"), toolkit::Icon("lock_reset"));
    menu->addItem(QStringLiteral("Edit"), toolkit::Icon("edit"));
    QAction* remove = menu->addItem(QStringLiteral("Hapus"));
    remove->setIcon(toolkit::iconIcon(toolkit::Icon("delete"), AppTheme::error()));
    // The result is the position in the order of the addItem() calls above: 0 password, 1 edit, 2
    // delete. Inserting or moving an item means renumbering the branches below; another value does
    // nothing.
    const int chosen = co_await menu->open(anchor);
    menu->deleteLater();
    if (!self)
        co_return;
    if (chosen == 0)
        co_await _changePassword(user);
    else if (chosen == 1)
        co_await _showEditForm(user);
    else if (chosen == 2)
        co_await _deleteUser(user);
}

QCoro::Task<> ManageUsersScreen::_showCreateForm()
{
    QPointer<ManageUsersScreen> self(this);
    UserDialog::Fields fields;
    fields.email = fields.password = fields.name = true;
    fields.roles = QStringList{QStringLiteral("wali_kelas")};
    auto* dialog = new UserDialog(QStringLiteral("Tambah User"), fields);
    // The account is created with the form open: a refusal is the notice over the form as typed.
    // A blank email closes the form without a word and writes nothing.
    AdminService service = *m_service;
    // Carries the new account out of the writing coroutine, whose [=] capture copies the shared
    // pointer and not the record. It stays empty when the email was blank, which is how the code
    // after the dialog tells that case from a creation.
    auto created = std::make_shared<std::optional<UserModel>>();
    // The lambda is mutable because the captured copy of the service would otherwise be const
    // inside it.
    const bool closed = co_await showWritingDialog(this, dialog, [=]() mutable -> QCoro::Task<> {
        // Email and name are trimmed, but the password is taken exactly as typed, so spaces at its
        // ends are part of it.
        const QString email = dialog->email()->text().trimmed();
        const QString password = dialog->password()->text();
        const QString name = dialog->name()->text().trimmed();
        const QStringList roles = dialog->roles();
        if (email.isEmpty())
            co_return;
        const QString id = co_await service.createUser(email, password, name, roles);
        // Builds the record from the form and the returned id, so the new card can appear without
        // another load. The creation time is therefore this program's own reading and not one
        // returned by the service.
        UserModel user;
        user.id = id;
        user.email = email;
        user.fullName = name;
        // first() needs a non-empty list, which holds because the picker starts with one role and
        // never gives up its last.
        user.role = roles.first();
        user.roles = roles;
        user.createdAt = wibCurrentDateTime();
        *created = user;
    });
    // Three cases end here without a notice: the form was cancelled, the screen is gone, or the
    // email was blank.
    if (!closed || !self || !*created)
        co_return;
    // The new user stands first until the next load replaces the list with the service's own
    // order.
    m_users.prepend(**created);
    m_loadedOnce = true;
    render();
    SnackBarHelper::success(this, QStringLiteral("User berhasil dibuat"));
}

QCoro::Task<> ManageUsersScreen::_showEditForm(UserModel user)
{
    QPointer<ManageUsersScreen> self(this);
    UserDialog::Fields fields;
    fields.email = fields.emailHint = fields.name = true;
    // Starting from rolesOf() gives a user with only a primary role a selected chip, and keeps the
    // present order, so saving untouched roles leaves the same one in first place.
    fields.roles = rolesOf(user);
    auto* dialog = new UserDialog(QStringLiteral("Edit User"), fields);
    dialog->email()->setText(user.email);
    dialog->name()->setText(user.fullName);
    // The change is written with the form open: the last administrator's role, and a refused
    // write, are notices over the form as typed.
    AdminService service = *m_service;
    dialog->setFailureNotice(this);
    dialog->setSubmit([=]() mutable -> QCoro::Task<> {
        const QString email = dialog->email()->text().trimmed();
        const QString name = dialog->name()->text().trimmed();
        const QStringList roles = dialog->roles();
        // The last administrator keeps the role: refused here before anything is written.
        if (rolesOf(user).contains(kAdmin) && !roles.contains(kAdmin)) {
            // Asks the service and not m_users, which knows only what the last load brought. The
            // query runs only when the edit takes the admin role away from a user who had it.
            const QList<UserModel> admins = co_await service.getUsersByRole(kAdmin);
            // The edited user is left out of the count. If the service returns only that user,
            // nobody else is found and the edit is refused; with a second administrator in the
            // list it goes on.
            const bool another =
                std::any_of(admins.begin(), admins.end(), [&](const UserModel& u) { return u.id != user.id; });
            if (!another) {
                if (self)
                    SnackBarHelper::warning(self, kLastAdmin);
                // The exception leaves the coroutine before the writes below. The notice has
                // already been given, so the exception carries no text of its own.
                throw ShownRefusal();
            }
        }
        // The writes run one after the other, and an exception from one keeps the later ones from
        // starting. The email comes last and is sent only when it is filled in and differs from
        // the one the form was opened with; a blank field keeps the old address.
        co_await service.updateUser(user.id, QJsonObject{{QStringLiteral("full_name"), name}});
        co_await service.syncUserRoles(user.id, roles);
        if (!email.isEmpty() && email != user.email)
            co_await service.updateUserEmail(user.id, email);
    });
    const int answer = co_await toolkit::showDialog(this, dialog);
    if (!self || answer != QDialog::Accepted)
        co_return;
    // The submit handler has already saved the change, so the work given to this flow is only the
    // reload. Unlike a creation, an edit is not patched into m_users by hand.
    co_await writeFlow(this, {.success = QStringLiteral("User berhasil diperbarui")},
                       [this]() -> QCoro::Task<> { co_await _loadUsers(); });
}

QCoro::Task<> ManageUsersScreen::_changePassword(UserModel user)
{
    QPointer<ManageUsersScreen> self(this);
    UserDialog::Fields fields;
    fields.password = true;
    fields.passwordLabel = QStringLiteral("Password Baru");
    auto* dialog = new UserDialog(QStringLiteral("Ubah Password \u2014 ") + user.fullName, fields);
    // The new password is written with the form open: a refusal is the notice over it.
    AdminService service = *m_service;
    // Nothing in m_users changes here, so success needs only the notice and no redraw. The service
    // is given the account's email, not its id.
    const bool changed = co_await showWritingDialog(this, dialog, [=]() mutable -> QCoro::Task<> {
        co_await service.changePassword(user.email, dialog->password()->text());
    });
    if (changed && self)
        SnackBarHelper::success(this, QStringLiteral("Password berhasil diubah"));
}

QCoro::Task<> ManageUsersScreen::_deleteUser(UserModel user)
{
    // Checked before the confirmation, so nobody is asked to confirm a deletion that would be
    // refused.
    if (isSelf(user.id)) {
        SnackBarHelper::warning(this, kOwnAccount);
        co_return;
    }
    // Removes by id and not by position, because a reload may reorder or replace m_users while the
    // confirmation is open; if the user is already gone, nothing is removed. Capturing the user by
    // reference works because it lives in this coroutine's frame, which lasts until the awaited
    // flow ends.
    const auto gone = [this, &user] {
        m_users.removeIf([&](const UserModel& u) { return u.id == user.id; });
        render();
    };
    co_await writeFlow(
        this,
        {.confirm = toolkit::ConfirmOptions{.title = QStringLiteral("Hapus User"),
                                            .message = QStringLiteral("Yakin ingin menghapus ") + user.fullName
                                                       + QStringLiteral("? Tindakan ini tidak dapat dibatalkan."),
                                            .confirmText = QStringLiteral("Hapus"),
                                            .destructive = true},
         .failurePrefix = QStringLiteral("Gagal hapus: "),
         .success = QStringLiteral("User berhasil dihapus"),
         .then = gone},
        [&]() -> QCoro::Task<> { co_await m_service->deleteUser(user.id); });
}

// ---- Export

void ManageUsersScreen::_exportExcel()
{
    // The users are copied before the export starts, so a reload or a change of filter during the
    // writing does not alter the file's contents.
    QList<UserModel> shown;
    for (const UserModel& user : m_users)
        if (keptByFilter(user))
            shown << user;
    if (shown.isEmpty()) {
        SnackBarHelper::info(this, QStringLiteral("Tidak ada data user"));
        return;
    }
    // The screen and the users are parameters and not captures. Parameters are copied into the
    // coroutine's frame, whereas captures would die with this temporary lambda at the end of the
    // statement, while the export may still be suspended.
    toolkit::fireAndForget([](QPointer<ManageUsersScreen> self, QList<UserModel> users) -> QCoro::Task<> {
        ExcelService excel = *self->m_excel; // a copy: the screen may close while it writes
        // Filled in by the write and read by the success step, both through a reference. It lives
        // in this coroutine's frame, which waits for the flow to finish.
        QString path;
        co_await writeFlow(
            self,
            {.failurePrefix = QStringLiteral("Gagal export: "),
             .then = [self, &path] { SnackBarHelper::success(self, QStringLiteral("Tersimpan: ") + path); }},
            [&]() -> QCoro::Task<> { path = co_await excel.exportUsersToExcel(users); });
    }(this, shown));
}
