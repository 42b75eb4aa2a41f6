// The administrator's user management, verification report and dashboard against signed-in
// staff on the local backend: real widgets offscreen, the rows the backend holds afterwards, the
// realtime notifier's reloads, and the road from the login form to the dashboard and its drawer.
#include "screens/admin/admin_dashboard_screen.h"
#include "screens/admin/user_management_screen.h"
#include "screens/admin/verification_report_screen.h"
#include "widgets/student_demographics_widget.h"

#include "config/routes.h"
#include "config/theme.h"
#include "models/student_model.h"
#include "providers/auth_provider.h"
#include "providers/class_provider.h"
#include "providers/student_provider.h"
#include "purnama_app.h"
#include "screens/shared/widgets/app_back_guard.h"
#include "services/admin_service.h"
#include "services/realtime_service.h"
#include "widgets/app_drawer.h"
#include "widgets/load_cycle.h"

#include "app_support/app_client.h"
#include "app_support/layout_checks.h"
#include "app_support/open_drawer.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/connectivity.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "supabase/realtime_channel.h"
#include "supabase/supabase_client.h"
#include "support/user_input.h"
#include "toolkit/dialogs.h"
#include "toolkit/fonts.h"
#include "toolkit/navigator.h"
#include "toolkit/notice_host.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/popup_menu.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/text_field.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Sign-ins typed with this match accounts made by createStaff because both sides take the password
// from the same constant. Tests that change a password use this value afterwards to show that the
// old one is accepted or refused.
const QString kPassword = QString::fromLatin1(testing_support::kStaffPassword);
const QString kAdminEmail = QStringLiteral("admin@sekolah.test");

// Makes an SQL text literal by doubling the single quotes inside it: O'Neil becomes 'O''Neil'. The
// parameter is taken by value because replace() edits the string in place. The result carries its
// own outer quotes, so it is joined into a statement as it is, without quotes around it.
QString sqlText(QString text) { return "'" + text.replace(QLatin1Char('\''), QStringLiteral("''")) + "'"; }

// Saves a picture of `widget` beside the run's others and under /tmp/shots/admin-users.
void shot(QWidget* widget, const QString& name)
{
    const QString path = testing_support::saveGrab(widget, name);
    QDir().mkpath(QStringLiteral("/tmp/shots/admin-users"));
    const QString copy = QStringLiteral("/tmp/shots/admin-users/") + name + QStringLiteral(".png");
    // QFile::copy refuses to overwrite an existing file, so the picture of an earlier run has to
    // go first or it would stay in place of the new one. No result is checked here: a picture that
    // can't be copied doesn't fail the test.
    QFile::remove(copy);
    QFile::copy(path, copy);
}

// With the default null name every label below `root` is considered; with a name, just the labels
// that carry it. Visibility is judged up to the window, so a label inside a hidden page or section
// is left out, while the window itself doesn't have to be on screen.
QStringList labelTexts(const QWidget* root, const QString& name = {})
{
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>(name))
        if (label->isVisibleTo(root->window()))
            texts << label->text();
    return texts;
}

// The signed-in administrator with the administrator's screens in a window of their own.
class AdminScreensTest : public localbase::testing::LocalbaseTest, public testing_support::ScreenActions {
protected:
    // Read anew at each call, so the answer follows the fixture's state: it is null before SetUp
    // has made the window, and null again in AdminSignInTest, which drops this window in favour of
    // the application's own.
    QWidget* screenWindow() const override { return window.get(); }
    // Each step needs the one before it: the endpoint and key come from the running backend, the
    // client is built from them, the providers from the client, and the registry holds plain
    // pointers to the providers. The window comes last because the screens opened in it read that
    // registry. TearDown undoes the same chain from the other end.
    void SetUp() override
    {
        LocalbaseTest::SetUp();
        toolkit::registerInterfaceFonts();
        AppTheme::light().applyTo(qApp);
        supabase::SupabaseClientOptions options;
        // The client gets the address of a member, so the store has to outlive it. It does, both
        // because TearDown resets the client explicitly and because sessionStore is declared
        // before `client`.
        options.sessionStore = &sessionStore;
        client = std::make_unique<supabase::SupabaseClient>(localbase().endpoint(), localbase().anonKey(), options);
        instance = std::make_unique<supabase::SupabaseClient::ScopedInstance>(*client);
        testing_support::waitFor(client->auth().ready());
        auth = std::make_unique<AuthProvider>(*client);
        realtime = std::make_unique<RealtimeService>(*client);
        realtime->setQuietTime(150);
        providers = std::make_unique<toolkit::Providers>();
        // The registered values stay owned by the fixture's unique_ptrs; the registry is handed
        // bare pointers. That is why TearDown drops the registry before the objects it points to.
        providers->registerValue<AuthProvider>(auth.get());
        providers->registerValue<RealtimeService>(realtime.get());
        providers->registerLazy<ClassProvider>();
        providers->registerLazy<StudentProvider>();

        window = std::make_unique<QWidget>();
        window->resize(480, 820);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new toolkit::Navigator;
        navigator->setRoutes(AppRoutes::routes());
        // Adding the navigator to the layout makes it a child of the window, which then deletes
        // it. `navigator` is therefore a borrowed pointer that is valid for as long as `window`
        // lives.
        layout->addWidget(navigator);
        window->show();
    }
    // Takes down users before what they use: the screens go with the window, then the registry,
    // the two providers built on the client, the scoped instance and the client itself. Leaving
    // this to the member destructors would be too late, because they run after
    // LocalbaseTest::TearDown, when the fixture's client should no longer be talking to the
    // backend.
    void TearDown() override
    {
        window.reset();
        providers.reset();
        realtime.reset();
        auth.reset();
        instance.reset();
        client.reset();
        LocalbaseTest::TearDown();
    }

    // Creates the administrator's account and signs the fixture's client in through AuthProvider,
    // returning the account's id. It belongs once in a test, since it makes the same e-mail
    // address each time. The check is an EXPECT because gtest's ASSERT macros can't be used in a
    // function that returns a value.
    QString signInAdmin()
    {
        const QString id = testing_support::createStaff(localbase(), kAdminEmail, QStringLiteral("Rahmat Hidayat"),
                                                        QStringLiteral("admin"));
        EXPECT_TRUE(testing_support::waitFor(auth->login(kAdminEmail, kPassword)));
        return id;
    }
    // Waits until the channel has joined, so that a change made after this call is one the
    // notifier can hear of. The null check covers the time before a channel exists. Callers need a
    // signed-in client first, as in the test that uses it.
    void startRealtime()
    {
        realtime->start();
        ASSERT_TRUE(testing_support::waitUntil(
            [this] { return realtime->channel() && realtime->channel()->state() == supabase::ChannelState::Joined; },
            10000));
    }
    // The page pushed for a route is either the screen itself or a wrapper around it, as with the
    // dashboard, which sits inside an AppBackGuard; the cast covers the first case and the search
    // the second. runPosted() lets events queued by the push run before the page is asked for. The
    // result is null when the page holds no such screen.
    template <typename Screen> Screen* open(const QString& route)
    {
        navigator->pushNamed(route);
        testing_support::runPosted();
        QWidget* page = navigator->currentPage();
        auto* screen = qobject_cast<Screen*>(page);
        return screen ? screen : page->findChild<Screen*>();
    }
    // Returns when the screen reports that it isn't loading, which is also the case after a
    // refused load. The refusal test depends on that: it opens the screen through here with the
    // table closed and then looks at the notice.
    ManageUsersScreen* openUsers()
    {
        auto* screen = open<ManageUsersScreen>(AppRoutes::adminUsers);
        EXPECT_TRUE(testing_support::waitUntil([screen] { return !screen->isLoading(); }, 10000));
        return screen;
    }
    void save() { click(inDialog<QPushButton>("saveButton")); }

    // The names on the user cards, top to bottom.
    static QStringList shownNames(ManageUsersScreen* screen)
    {
        QStringList names;
        // A card hidden within the screen is skipped, so the result is what a person would see in
        // the list. The visibility test is relative to the screen and holds whether or not the
        // window is active. A card is expected to hold a userName label, as its text is read
        // without a check.
        for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("userCard")))
            if (card->isVisibleTo(screen))
                names << card->findChild<QLabel*>(QStringLiteral("userName"))->text();
        return names;
    }
    // Matches the shown name exactly, including case, and gives the first such card or null. An
    // empty string is a usable argument: it finds the account that has no name. Tests ask again
    // after a reload instead of keeping the pointer, as the list may have built new cards by then.
    static QWidget* cardOf(ManageUsersScreen* screen, const QString& name)
    {
        for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("userCard")))
            if (card->isVisibleTo(screen) && card->findChild<QLabel*>(QStringLiteral("userName"))->text() == name)
                return card;
        return nullptr;
    }
    // Chooses entry `index` ("Ubah Password", "Edit", "Hapus") of a user's menu.
    void chooseFromMenu(ManageUsersScreen* screen, const QString& name, int index)
    {
        QWidget* card = cardOf(screen, name);
        ASSERT_NE(card, nullptr) << name.toStdString();
        click(card->findChild<QWidget*>(QStringLiteral("userMenuButton")));
        auto* menu = screen->findChild<toolkit::PopupMenu*>(QStringLiteral("userMenu"));
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(testing_support::waitUntil([menu] { return menu->isVisible(); }));
        // Triggering the action runs the entry without a mouse click inside the popup, so nothing
        // closes the popup on its behalf and it is hidden by hand. at() needs an index within the
        // menu: 0 is the password, 1 the edit and 2 the deletion.
        menu->actions().at(index)->trigger();
        menu->hide();
        // The entry is expected to open a dialog. An entry that answers with a notice alone would
        // run into this wait and fail, which is why the test that deletes the own account works
        // the menu itself.
        ASSERT_TRUE(testing_support::waitUntil([this] { return dialog() != nullptr; }));
        ASSERT_TRUE(testing_support::waitUntil([this] { return dialog() && dialog()->isVisible(); }));
    }
    // Reads one value straight from the database as text, past the screens and the client, so
    // counts are compared with strings such as "1".
    QString db(const QString& sql) { return localbase().db().scalar(sql); }
    // Gives the primary role, a colon and the sorted rows of user_roles: "bk:bk,piket" for a
    // primary bk with two rows, "admin:" for an account without rows. string_agg over no rows is
    // NULL, and NULL joined to text makes the whole result NULL, so coalesce turns it into an
    // empty string. Because the list is sorted, the order in which roles were chosen shows only
    // before the colon.
    QString rolesInDb(const QString& email)
    {
        return db(QStringLiteral("SELECT u.role || ':' || coalesce((SELECT string_agg(r.role, ',' ORDER BY r.role) "
                                 "FROM user_roles r WHERE r.user_id = u.id), '') FROM users u WHERE u.email = ")
                  + sqlText(email));
    }
    // Signs in with a client of its own that lives for this call, so the administrator's client
    // and the store given to it are not involved. Any standard exception counts as "no", whatever
    // its cause, so a false answer tells that the sign-in failed and not why.
    bool signsIn(const QString& email, const QString& password)
    {
        supabase::SupabaseClient other(localbase().endpoint(), localbase().anonKey());
        try {
            testing_support::waitFor(other.auth().signInWithPassword(email, password));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    // Declaration order matters from here on: members are destroyed in reverse, so the store
    // outlives the client that holds its address, and the registry outlives the window whose
    // screens use it.
    platform::MemoryCredentialStore sessionStore;
    std::unique_ptr<supabase::SupabaseClient> client;
    std::unique_ptr<supabase::SupabaseClient::ScopedInstance> instance;
    std::unique_ptr<AuthProvider> auth;
    std::unique_ptr<RealtimeService> realtime;
    std::unique_ptr<toolkit::Providers> providers;
    std::unique_ptr<QWidget> window;
    toolkit::Navigator* navigator = nullptr;
};

// ---- User management ----

TEST_F(AdminScreensTest, UsersAreListedByNameWithTheirRolesAndTheRoleFilterNarrowsTheList)
{
    signInAdmin();
    testing_support::createStaff(localbase(), QStringLiteral("dewi@sekolah.test"), QStringLiteral("dewi Lestari"),
                                 QStringLiteral("guru_mapel"),
                                 {QStringLiteral("guru_mapel"), QStringLiteral("wali_kelas")});
    testing_support::createStaff(localbase(), QStringLiteral("budi@sekolah.test"), QStringLiteral("Budi Santoso"),
                                 QStringLiteral("wali_kelas"));
    testing_support::createStaff(localbase(), QStringLiteral("kosong@sekolah.test"), QString(), QStringLiteral("bk"));

    ManageUsersScreen* screen = openUsers();
    ASSERT_NE(screen, nullptr);
    // The order ignores case: "dewi Lestari" stands between Budi and Rahmat, whereas a comparison
    // by character code would put the lowercase d after the capital R. The account without a name
    // has an empty string and comes first.
    EXPECT_EQ(shownNames(screen), QStringList({"", "Budi Santoso", "dewi Lestari", "Rahmat Hidayat"}));
    QWidget* dewi = cardOf(screen, QStringLiteral("dewi Lestari"));
    // This account was created with guru_mapel as its primary role and with both guru_mapel and
    // wali_kelas as further roles. Three mentions must become two tags, so the repeated primary
    // role has to be dropped when the tags are made.
    QStringList tags;
    for (QLabel* tag : dewi->findChildren<QLabel*>(QStringLiteral("roleTag")))
        tags << tag->text();
    EXPECT_EQ(tags, QStringList({"Guru Mapel", "Wali Kelas"})) << "the primary role first, each role once";
    // The initial is the first letter in upper case, D for "dewi", and a question mark stands in
    // when the name is empty. Both are read from a property because the avatar isn't looked at as
    // a label.
    EXPECT_EQ(dewi->findChild<QWidget*>(QStringLiteral("userAvatar"))->property("initial").toString(), "D");
    EXPECT_EQ(
        cardOf(screen, QString())->findChild<QWidget*>(QStringLiteral("userAvatar"))->property("initial").toString(),
        "?");
    EXPECT_EQ(cardOf(screen, QStringLiteral("Budi Santoso"))->findChild<QLabel*>(QStringLiteral("userEmail"))->text(),
              "budi@sekolah.test");
    shot(window.get(), QStringLiteral("users_list"));

    auto* filter = screen->findChild<toolkit::DropDown*>(QStringLiteral("roleFilter"));
    // "Semua Role" and thirteen further entries. A role added to the filter changes this number.
    ASSERT_EQ(filter->count(), 14);
    EXPECT_EQ(filter->comboBox()->itemText(0), "Semua Role");
    // Two of the four accounts hold wali_kelas: Budi as the primary role and dewi as a further
    // one. The entry is looked up by its data, the role's stored name, so the check doesn't depend
    // on the entry's label or place.
    ASSERT_NO_FATAL_FAILURE(testing_support::chooseEntryAt(filter, filter->findData(QStringLiteral("wali_kelas"))));
    ASSERT_TRUE(testing_support::waitUntil([&] { return shownNames(screen).size() == 2; }));
    EXPECT_EQ(shownNames(screen), QStringList({"Budi Santoso", "dewi Lestari"})) << "a further role counts";
    // Nobody was created with this role, so the filter has to leave an empty page with its own
    // text. Going back to "Semua Role" then has to bring back all four cards, which shows that
    // filtering hid them and didn't lose them.
    ASSERT_NO_FATAL_FAILURE(testing_support::chooseEntryAt(filter, filter->findData(QStringLiteral("bendahara"))));
    ASSERT_TRUE(testing_support::waitUntil([&] { return shownNames(screen).isEmpty(); }));
    EXPECT_TRUE(labelTexts(screen).contains("Belum ada user"));
    ASSERT_NO_FATAL_FAILURE(testing_support::chooseEntry(filter, QStringLiteral("Semua Role")));
    ASSERT_TRUE(testing_support::waitUntil([&] { return shownNames(screen).size() == 4; }));
}

TEST_F(AdminScreensTest, CreatedAccountSignsInWithTheChosenRolesAndBadInputSendsNothing)
{
    signInAdmin();
    ManageUsersScreen* screen = openUsers();
    const QString users = QStringLiteral("SELECT count(*) FROM users");
    // The administrator is the one account at the start. Each refused input below must leave the
    // count at 1, and the first creation makes it 2; starting from a checked number is what gives
    // those later comparisons a meaning.
    ASSERT_EQ(db(users), "1");

    // A failed ASSERT inside a lambda returns from the lambda and not from the test. Steps that
    // follow a failed call here still run, and their own checks then fail too.
    const auto openForm = [&] {
        click(screen->floatingActionButton());
        ASSERT_NE(newDialog(), nullptr);
        EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), "Tambah User");
    };
    // Fills the three fields of the dialog that is open. The loop below calls it again and again
    // on one form, so it depends on typeInto replacing a field's former content; added text would
    // spoil the address that is finally saved.
    const auto fill = [&](const QString& email, const QString& password, const QString& name) {
        ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(inDialog<toolkit::TextField>("emailField"), email));
        ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(inDialog<toolkit::TextField>("passwordField"), password));
        ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(inDialog<toolkit::TextField>("nameField"), name));
    };

    // Refused in the dialog, which stays open and says why; nothing reaches the backend.
    struct Refused {
        const char* why;
        QString password;
        QString name;
        const char* field;
        const char* text;
    };
    // Each row breaks one rule and keeps the other field valid, so the message has to appear at
    // the named field. The upper limit is counted in bytes of UTF-8: 73 letters "a" are 73 bytes,
    // while 37 letters of two bytes are 74 bytes although they are well under 72 characters. The
    // empty password gets the same message as one that is too short.
    const QList<Refused> refused = {
        {"five characters", QStringLiteral("12345"), QStringLiteral("Siti"), "passwordField", "Minimal 6 karakter"},
        {"empty password", QString(), QStringLiteral("Siti"), "passwordField", "Minimal 6 karakter"},
        {"73 bytes", QString(73, u'a'), QStringLiteral("Siti"), "passwordField",
         "Password terlalu panjang (maksimal 72 byte)"},
        {"37 two-byte letters", QString(37, QChar(0x00E9)), QStringLiteral("Siti"), "passwordField",
         "Password terlalu panjang (maksimal 72 byte)"},
        {"a name of blanks", QStringLiteral("rahasia-456"), QStringLiteral("   "), "nameField",
         "Nama tidak boleh kosong"},
    };
    openForm();
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.why);
        fill(QStringLiteral("siti@sekolah.test"), c.password, c.name);
        save();
        ASSERT_NE(dialog(), nullptr) << "the dialog stays open";
        EXPECT_EQ(inDialog<toolkit::TextField>(c.field)->errorText(), QString::fromUtf8(c.text));
        // Asked after every refusal and not once after the loop, so a row that did reach the
        // backend is named by its trace.
        EXPECT_EQ(db(users), "1");
    }
    // Roles: "wali_kelas" is chosen at first; after "bk" and "piket" it is removed, so "bk" leads.
    // The last chosen role cannot be removed.
    click(inDialog<QWidget>("roleChip_bk"));
    click(inDialog<QWidget>("roleChip_piket"));
    click(inDialog<QWidget>("roleChip_wali_kelas"));
    EXPECT_FALSE(inDialog<toolkit::Chip>("roleChip_wali_kelas")->isChecked());
    // 72 bytes exactly and six characters are both accepted; the name and e-mail are trimmed.
    const QString password = QString(36, QChar(0x00E9));
    fill(QStringLiteral("  siti@sekolah.test "), password, QStringLiteral("  Siti Aminah "));
    shot(window.get(), QStringLiteral("users_create_dialog"));
    save();
    // The form writes while open and closes once the account is made.
    ASSERT_TRUE(noticeShows(QStringLiteral("User berhasil dibuat")));
    ASSERT_TRUE(testing_support::waitUntil([&] { return dialog() == nullptr; }));
    // By name, "Siti Aminah" would follow "Rahmat Hidayat". Finding it first shows that a freshly
    // made account is placed ahead of the sorted order.
    EXPECT_EQ(shownNames(screen).value(0), "Siti Aminah") << "the new user at the top";
    EXPECT_EQ(rolesInDb(QStringLiteral("siti@sekolah.test")), "bk:bk,piket");
    EXPECT_EQ(db("SELECT full_name FROM users WHERE email = 'siti@sekolah.test'"), "Siti Aminah");
    // The account was made with 36 letters of two bytes, 72 bytes in all and so exactly at the
    // limit. Signing in with the same text shows that the whole password was stored as typed.
    EXPECT_TRUE(signsIn(QStringLiteral("siti@sekolah.test"), password));

    // An empty e-mail closes the dialog with nothing sent and no notice.
    openForm();
    fill(QString(), QStringLiteral("rahasia-456"), QStringLiteral("Tanpa Email"));
    save();
    ASSERT_TRUE(dialogClosed()); // closed once its (empty) write ended
    EXPECT_EQ(db(users), "2");
    // A refused creation (the e-mail is taken) shows the backend's answer over the form, which
    // keeps what was typed; with another e-mail the same form creates the account and closes.
    openForm();
    fill(QStringLiteral("siti@sekolah.test"), QStringLiteral("rahasia-456"), QStringLiteral("Siti Lagi"));
    save();
    ASSERT_TRUE(testing_support::waitUntil([&] { return notice() == "Gagal: Email sudah terdaftar"; }))
        << notice().toStdString();
    ASSERT_NE(dialog(), nullptr) << "the refused form stays open";
    EXPECT_EQ(inDialog<toolkit::TextField>("nameField")->text(), "Siti Lagi");
    EXPECT_EQ(inDialog<toolkit::TextField>("passwordField")->text(), "rahasia-456");
    EXPECT_EQ(db(users), "2");
    // Just the address is typed anew. The account that results must carry "Siti Lagi", which was
    // typed before the refusal, so the name checked at the end proves that the form sent what it
    // had kept.
    ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(inDialog<toolkit::TextField>("emailField"),
                                                      QStringLiteral("siti.lagi@sekolah.test")));
    save();
    ASSERT_TRUE(noticeShows(QStringLiteral("User berhasil dibuat")));
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(db("SELECT full_name FROM users WHERE email = 'siti.lagi@sekolah.test'"), "Siti Lagi");
}

// "Tambah User" in a phone-wide window stays inside it: the form keeps its own width, giving up the
// margins beside it, its fields as wide as the form and every role chip, label and button whole
// inside it. What is typed at the phone's width is saved.
TEST_F(AdminScreensTest, TheUserFormFitsAPhoneWideWindowWithEveryRoleWhole)
{
    signInAdmin();
    ManageUsersScreen* screen = openUsers();
    for (const QSize size : {QSize(400, 800), QSize(1366, 768)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        // The resize reaches the screen through the window's layout, so its new width is awaited
        // before the dialog opens; a dialog laid out for the former width would make the
        // measurements below meaningless.
        ASSERT_TRUE(testing_support::waitUntil([&] { return screen->width() == size.width(); }));
        click(screen->floatingActionButton());
        QDialog* form = newDialog();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(testing_support::waitUntil([&] { return form->isVisible(); }));
        testing_support::settle();
        shot(window.get(), QStringLiteral("users_create_dialog_%1").arg(size.width()));
        // The form's rectangle is carried over to the window's coordinates, where it can be
        // compared with the window's own rectangle. mapTo() requires the window to be an ancestor
        // of the form.
        const QRect placed(form->mapTo(window.get(), QPoint()), form->size());
        EXPECT_TRUE(window->rect().contains(placed))
            << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
        // In the window of 400 this leaves at most 20 for both side margins together, so the form
        // has to give up its margins before its own width.
        EXPECT_GE(placed.width(), 380) << "the form's own width, which a phone's window still holds";
        for (const char* name : {"emailField", "passwordField", "nameField", "roleChips", "saveButton"}) {
            auto* field = inDialog<QWidget>(name);
            // Across the form's width; the form scrolls what is below its height.
            const QRect at(field->mapTo(form, QPoint()), field->size());
            // QRect::right() is left + width - 1, so a field may reach the form's edge: at left 0
            // and width 380 in a form of 380 its right is 379, which still passes. Only the
            // horizontal extent is compared, since the lower fields may lie below the visible
            // part.
            EXPECT_TRUE(at.left() >= 0 && at.right() < form->width()) << name << " " << at.left() << "+" << at.width();
        }
        const QWidget* chips = inDialog<QWidget>("roleChips");
        // Three ways a chip can be cut are checked: its label being shortened, the chip being
        // narrower than it asks for, and the chip reaching out of the area. geometry() is in the
        // coordinates of the chip's parent, so the last comparison counts on the chips being
        // direct children of roleChips.
        for (const toolkit::Chip* chip : chips->findChildren<toolkit::Chip*>()) {
            EXPECT_TRUE(chip->labelFits()) << chip->text().toStdString();
            EXPECT_GE(chip->width(), chip->sizeHint().width()) << chip->text().toStdString();
            EXPECT_TRUE(chips->rect().contains(chip->geometry())) << chip->text().toStdString();
        }
        EXPECT_TRUE(testing_support::labelsFitOrElide(form));
        // The narrow pass also saves an account, so the fields are shown to work at that width and
        // not merely to fit. The wide pass cancels, which leaves the dialog closed without a
        // second account.
        if (size.width() == 400) {
            ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(inDialog<toolkit::TextField>("emailField"),
                                                              QStringLiteral("hp@sekolah.test")));
            ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(inDialog<toolkit::TextField>("passwordField"),
                                                              QStringLiteral("rahasia-456")));
            ASSERT_NO_FATAL_FAILURE(
                testing_support::typeInto(inDialog<toolkit::TextField>("nameField"), QStringLiteral("Dewi Lestari")));
            click(inDialog<QWidget>("roleChip_bk"));
            save();
            ASSERT_TRUE(noticeShows(QStringLiteral("User berhasil dibuat")));
            ASSERT_TRUE(testing_support::waitUntil([&] { return dialog() == nullptr; }));
            // The form starts with wali_kelas chosen and bk is added to it, so wali_kelas stays
            // the primary role while the sorted list names bk first.
            EXPECT_EQ(rolesInDb(QStringLiteral("hp@sekolah.test")), "wali_kelas:bk,wali_kelas");
        } else {
            click(inDialog<QPushButton>("cancelButton"));
            ASSERT_TRUE(testing_support::waitUntil([&] { return dialog() == nullptr; }));
        }
    }
}

TEST_F(AdminScreensTest, EditSavesTrimmedNameRolesAndEmailAndProtectsTheLastAdministrator)
{
    const QString adminId = signInAdmin();
    testing_support::createStaff(localbase(), QStringLiteral("budi@sekolah.test"), QStringLiteral("Budi Santoso"),
                                 QStringLiteral("wali_kelas"));
    ManageUsersScreen* screen = openUsers();

    chooseFromMenu(screen, QStringLiteral("Budi Santoso"), 1);
    EXPECT_EQ(inDialog<toolkit::TextField>("emailField")->text(), "budi@sekolah.test");
    EXPECT_TRUE(inDialog<toolkit::Chip>("roleChip_wali_kelas")->isChecked());
    ASSERT_NO_FATAL_FAILURE(
        testing_support::typeInto(inDialog<toolkit::TextField>("nameField"), QStringLiteral("  Budi S. Santoso  ")));
    ASSERT_NO_FATAL_FAILURE(
        testing_support::typeInto(inDialog<toolkit::TextField>("emailField"), QStringLiteral(" budi.s@sekolah.test ")));
    click(inDialog<QWidget>("roleChip_kurikulum"));
    shot(window.get(), QStringLiteral("users_edit_dialog"));
    save();
    ASSERT_TRUE(noticeShows(QStringLiteral("User berhasil diperbarui")));
    // Budi is the one account whose primary role is wali_kelas, so the query gives a single row
    // even though both his name and address have just changed. Joining them with one blank also
    // shows that the typed blanks around both were removed.
    EXPECT_EQ(db("SELECT full_name || ' ' || email FROM users WHERE role = 'wali_kelas'"),
              "Budi S. Santoso budi.s@sekolah.test");
    EXPECT_EQ(rolesInDb(QStringLiteral("budi.s@sekolah.test")), "wali_kelas:kurikulum,wali_kelas");
    // The new address works with the unchanged password, so the edit has moved the sign-in
    // account's address together with the row in users, and has left the password alone.
    EXPECT_TRUE(signsIn(QStringLiteral("budi.s@sekolah.test"), kPassword));
    EXPECT_TRUE(shownNames(screen).contains("Budi S. Santoso")) << "reloaded after the edit";

    // An emptied name is refused in the dialog.
    chooseFromMenu(screen, QStringLiteral("Budi S. Santoso"), 1);
    ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(inDialog<toolkit::TextField>("nameField"), QStringLiteral("  ")));
    save();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(inDialog<toolkit::TextField>("nameField")->errorText(), "Nama tidak boleh kosong");
    click(inDialog<QPushButton>("cancelButton"));

    // The only administrator keeps "admin": refused with a notice, nothing written.
    chooseFromMenu(screen, QStringLiteral("Rahmat Hidayat"), 1);
    click(inDialog<QWidget>("roleChip_bk"));
    // bk is chosen before admin is removed because the last chosen role can't be taken off. In the
    // other order the click on admin would do nothing and the form would be saved with the
    // administrator's role still in it.
    click(inDialog<QWidget>("roleChip_admin"));
    ASSERT_NO_FATAL_FAILURE(
        testing_support::typeInto(inDialog<toolkit::TextField>("nameField"), QStringLiteral("Rahmat Baru")));
    save();
    ASSERT_TRUE(noticeShows(QStringLiteral("Tidak dapat menghapus peran admin dari admin terakhir")));
    // Nothing stands after the colon because the account was created without further roles. Had
    // the edit been written in part, bk would show here or the name below would be the new one.
    EXPECT_EQ(rolesInDb(kAdminEmail), "admin:");
    EXPECT_EQ(db("SELECT full_name FROM users WHERE id = " + sqlText(adminId)), "Rahmat Hidayat");
    ASSERT_NE(dialog(), nullptr) << "the refused form stays open";
    EXPECT_EQ(inDialog<toolkit::TextField>("nameField")->text(), "Rahmat Baru");
    EXPECT_FALSE(inDialog<toolkit::Chip>("roleChip_admin")->isChecked());

    // With a second administrator the first may give the role up, from the same form.
    testing_support::createStaff(localbase(), QStringLiteral("kedua@sekolah.test"), QStringLiteral("Admin Kedua"),
                                 QStringLiteral("admin"));
    // The form still holds the new name and the bk role from the refused attempt, and nothing is
    // typed again. The same input now goes through because a second administrator exists, so the
    // refusal depended on the backend's state and not on the form.
    save();
    ASSERT_TRUE(noticeShows(QStringLiteral("User berhasil diperbarui")));
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(rolesInDb(kAdminEmail), "bk:bk");
    EXPECT_EQ(db("SELECT full_name FROM users WHERE id = " + sqlText(adminId)), "Rahmat Baru");
}

TEST_F(AdminScreensTest, PasswordChangeTakesEffectAndAnAccountThatIsGoneShowsTheFailure)
{
    signInAdmin();
    const QString budi = testing_support::createStaff(localbase(), QStringLiteral("budi@sekolah.test"),
                                                      QStringLiteral("Budi Santoso"), QStringLiteral("wali_kelas"));
    ManageUsersScreen* screen = openUsers();

    chooseFromMenu(screen, QStringLiteral("Budi Santoso"), 0);
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(),
              QStringLiteral("Ubah Password \u2014 Budi Santoso"));
    // The same two limits as for a new account, checked again because this dialog has its own
    // field. Neither value may reach the backend, which the sign-in with the old password shows
    // after the loop.
    const std::pair<QString, QString> refused[] = {
        {QStringLiteral("abc"), QStringLiteral("Minimal 6 karakter")},
        {QString(73, u'x'), QStringLiteral("Password terlalu panjang (maksimal 72 byte)")},
    };
    for (const auto& [bad, why] : refused) {
        ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(inDialog<toolkit::TextField>("passwordField"), bad));
        save();
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(inDialog<toolkit::TextField>("passwordField")->errorText(), why);
    }
    EXPECT_TRUE(signsIn(QStringLiteral("budi@sekolah.test"), kPassword)) << "nothing was sent";
    ASSERT_NO_FATAL_FAILURE(
        testing_support::typeInto(inDialog<toolkit::TextField>("passwordField"), QStringLiteral("sandi-baru")));
    save();
    ASSERT_TRUE(noticeShows(QStringLiteral("Password berhasil diubah")));
    // Both directions are needed: that the new password works, and that the old one has stopped
    // working.
    EXPECT_TRUE(signsIn(QStringLiteral("budi@sekolah.test"), QStringLiteral("sandi-baru")));
    EXPECT_FALSE(signsIn(QStringLiteral("budi@sekolah.test"), kPassword));

    // The sign-in account disappears behind the screen's back: the change fails visibly.
    localbase().db().exec("DELETE FROM auth.users WHERE id = " + sqlText(budi));
    // The list was read before the sign-in account was deleted, and this test doesn't start the
    // notifier, so Budi's card is still there to open the menu from. This is the state the failure
    // needs: a user on the screen without an account behind it.
    chooseFromMenu(screen, QStringLiteral("Budi Santoso"), 0);
    ASSERT_NO_FATAL_FAILURE(
        testing_support::typeInto(inDialog<toolkit::TextField>("passwordField"), QStringLiteral("sandi-lain")));
    save();
    ASSERT_TRUE(testing_support::waitUntil([&] { return notice() == "Gagal: Akun tidak ditemukan"; }))
        << notice().toStdString();
    EXPECT_NE(notice(), "Password berhasil diubah");
    ASSERT_NE(dialog(), nullptr) << "the refused form stays open";
    EXPECT_EQ(inDialog<toolkit::TextField>("passwordField")->text(), "sandi-lain");
    click(inDialog<QPushButton>("cancelButton"));
    EXPECT_TRUE(dialogClosed());
}

TEST_F(AdminScreensTest, DeleteAsksFirstAndTheOwnAccountIsRefused)
{
    signInAdmin();
    testing_support::createStaff(localbase(), QStringLiteral("budi@sekolah.test"), QStringLiteral("Budi Santoso"),
                                 QStringLiteral("wali_kelas"));
    ManageUsersScreen* screen = openUsers();
    // Counts rows by address, so the same query answers both questions below: 1 after the
    // cancelled deletion and 0 after the confirmed one.
    const QString budiRows = QStringLiteral("SELECT count(*) FROM users WHERE email = 'budi@sekolah.test'");

    chooseFromMenu(screen, QStringLiteral("Budi Santoso"), 2);
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("dialogMessage"))->text(),
              "Yakin ingin menghapus Budi Santoso? Tindakan ini tidak dapat dibatalkan.");
    click(dialog()->findChild<QPushButton*>(QStringLiteral("cancelButton")));
    ASSERT_TRUE(dialogClosed());
    // That something does not happen can't be waited for. The pause gives a deletion sent by
    // mistake the time to reach the database before the row is counted.
    testing_support::settle(200); // the cancelled question deletes nothing
    EXPECT_EQ(db(budiRows), "1");
    EXPECT_TRUE(shownNames(screen).contains("Budi Santoso"));

    chooseFromMenu(screen, QStringLiteral("Budi Santoso"), 2);
    EXPECT_EQ(dialog()->findChild<QPushButton*>(QStringLiteral("confirmButton"))->text(), "Hapus");
    click(dialog()->findChild<QPushButton*>(QStringLiteral("confirmButton")));
    ASSERT_TRUE(noticeShows(QStringLiteral("User berhasil dihapus")));
    EXPECT_EQ(db(budiRows), "0");
    // The row in users is gone by the check above; this one shows that the account can't be used
    // to sign in either.
    EXPECT_FALSE(signsIn(QStringLiteral("budi@sekolah.test"), kPassword));
    EXPECT_EQ(shownNames(screen), QStringList({"Rahmat Hidayat"}));

    // The own account: refused at once, without the question.
    QWidget* card = cardOf(screen, QStringLiteral("Rahmat Hidayat"));
    // The menu is worked by hand because chooseFromMenu() requires a dialog after the entry, and
    // the point here is that none opens. Entry 2 is the deletion, as before.
    click(card->findChild<QWidget*>(QStringLiteral("userMenuButton")));
    auto* menu = screen->findChild<toolkit::PopupMenu*>(QStringLiteral("userMenu"));
    ASSERT_TRUE(testing_support::waitUntil([menu] { return menu->isVisible(); }));
    menu->actions().at(2)->trigger();
    menu->hide();
    ASSERT_TRUE(noticeShows(QStringLiteral("Tidak dapat menghapus akun sendiri")));
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(db("SELECT count(*) FROM users"), "1");
}

TEST_F(AdminScreensTest, AnotherClientsChangeReachesTheOpenListThroughTheNotifier)
{
    const QString adminId = signInAdmin();
    // The notifier has joined before the screen opens and before anything is changed, so the first
    // change below can't slip past it.
    startRealtime();
    ManageUsersScreen* screen = openUsers();
    ASSERT_EQ(shownNames(screen), QStringList({"Rahmat Hidayat"}));

    // A second administrator is added elsewhere, then renames the first from their own session.
    testing_support::createStaff(localbase(), QStringLiteral("lain@sekolah.test"), QStringLiteral("Admin Lain"),
                                 QStringLiteral("admin"));
    // Waiting for the second card separates the two changes. The rename then has to cause a reload
    // of its own and can't be picked up by the one that brought the new account.
    ASSERT_TRUE(testing_support::waitUntil([&] { return shownNames(screen).size() == 2; }, 10000));
    // The second administrator gets a separate credential store, so their session stands beside
    // that of the fixture's client and doesn't replace it. The rename goes through AdminService as
    // that person, as it would from another device.
    platform::MemoryCredentialStore otherStore;
    auto other = testing_support::signedInClient(localbase(), otherStore, QStringLiteral("lain@sekolah.test"));
    AdminService otherService(*other);
    testing_support::waitFor(
        otherService.updateUser(adminId, QJsonObject{{QStringLiteral("full_name"), QStringLiteral("Rahmat H.")}}));
    ASSERT_TRUE(testing_support::waitUntil([&] { return shownNames(screen).contains("Rahmat H."); }, 10000));
    // Both names come from reloads, so they stand in sorted order; the new account isn't placed at
    // the top as it is after a creation on this screen.
    EXPECT_EQ(shownNames(screen), QStringList({"Admin Lain", "Rahmat H."}));
    EXPECT_EQ(notice(), QString()) << "a reload shows no notice";
}

TEST_F(AdminScreensTest, ARefusedLoadIsANoticeOverTheUsersShownSoFarAndIsReadOnce)
{
    signInAdmin();
    // Takes the right to read the table from the role that signed-in requests run as. PostgREST
    // answers such a read with a permission error, whereas a row policy that hides the rows would
    // give an empty list, and that isn't the case wanted here.
    const auto refuse = [&] { localbase().db().exec("REVOKE SELECT ON public.users FROM authenticated"); };
    refuse();
    ManageUsersScreen* screen = openUsers();
    ASSERT_TRUE(testing_support::waitUntil([&] { return notice().startsWith("Gagal memuat data: "); }))
        << notice().toStdString();
    EXPECT_EQ(notice(), "Gagal memuat data: Anda tidak memiliki akses untuk melakukan tindakan ini.");
    EXPECT_TRUE(labelTexts(screen).contains("Belum ada user")) << "the empty page under the notice";
    EXPECT_EQ(shownNames(screen), QStringList());
    // A refused load ends the loading state without counting as a load that has filled the screen.
    // The two have to stay apart, or an empty page after a refusal would pass for an empty list.
    EXPECT_FALSE(screen->isLoadedOnce());
    testing_support::settle(300); // no second load comes by itself
    EXPECT_EQ(screen->loads()->loadsBegun(), 1) << "a refusal is not read again by itself";
    shot(window.get(), QStringLiteral("users_refused"));

    // Allowed again, the pull-down refresh reads the list; a later refusal keeps it on screen.
    localbase().db().exec("GRANT SELECT ON public.users TO authenticated");
    screen->refresh();
    ASSERT_TRUE(testing_support::waitUntil([&] { return shownNames(screen) == QStringList({"Rahmat Hidayat"}); }));
    refuse();
    screen->refresh();
    // The count is part of the condition because isLoading() alone could be false before the
    // refresh has begun. The third load is the refused one here: the first was refused on opening
    // and the second, after the grant, read the list.
    ASSERT_TRUE(testing_support::waitUntil([&] { return screen->loads()->loadsBegun() == 3 && !screen->isLoading(); }));
    EXPECT_TRUE(notice().startsWith("Gagal memuat data: ")) << notice().toStdString();
    EXPECT_EQ(shownNames(screen), QStringList({"Rahmat Hidayat"}));
    testing_support::settle(300); // no fourth load comes by itself
    EXPECT_EQ(screen->loads()->loadsBegun(), 3);
}

// ---- Verification report ----

class VerificationReportTest : public AdminScreensTest {
protected:
    // Two classes; four verification rows (one student without a class) and a student without one.
    void seedReport()
    {
        // This account's id is the homeroom teacher in three of the four verification rows, and
        // its name is what the report shows after "oleh:". The fourth row, Citra's, has no
        // teacher, so the card without that line can be tested as well.
        const QString wali = testing_support::createStaff(localbase(), QStringLiteral("wali@sekolah.test"),
                                                          QStringLiteral("Bu Wati"), QStringLiteral("wali_kelas"));
        // The rows are chosen so that the figures can't stand in for each other by class: Ahmad is
        // verified and complete, Budi has two wrong fields, Citra is complete but not verified,
        // and Dewi is verified with an error that names no field. Eka has no row. arg() replaces
        // every %1 in the text with the teacher's quoted id.
        localbase().db().exec(QStringLiteral(R"(
            INSERT INTO classes (id, name, code, grade) VALUES
              ('00000000-0000-0000-0000-0000000000a7', 'Kelas 7A', '7A', 7),
              ('00000000-0000-0000-0000-0000000000b0', 'Kelas 10B', '10B', 10);
            INSERT INTO students (id, full_name, nis, nisn, gender, class_id) VALUES
              ('00000000-0000-0000-0000-000000000001', 'Ahmad Fauzi', '1', '0011', 'L', '00000000-0000-0000-0000-0000000000a7'),
              ('00000000-0000-0000-0000-000000000002', 'Budi Hartono', '2', NULL, 'L', '00000000-0000-0000-0000-0000000000a7'),
              ('00000000-0000-0000-0000-000000000003', 'Citra Ayu', '3', '0033', 'P', '00000000-0000-0000-0000-0000000000b0'),
              ('00000000-0000-0000-0000-000000000004', 'Dewi Sartika', '4', '0044', 'P', NULL),
              ('00000000-0000-0000-0000-000000000005', 'Eka Putra', '5', '0055', 'L', '00000000-0000-0000-0000-0000000000a7');
            INSERT INTO student_verifications (student_id, wali_kelas_id, is_verified, is_complete, has_errors, error_fields) VALUES
              ('00000000-0000-0000-0000-000000000001', %1, true, true, false, '{}'),
              ('00000000-0000-0000-0000-000000000002', %1, false, false, true, '{nisn,alamat}'),
              ('00000000-0000-0000-0000-000000000003', NULL, false, true, false, '{}'),
              ('00000000-0000-0000-0000-000000000004', %1, true, false, true, '{}');
        )")
                                  .arg(sqlText(wali)));
    }
    // Signed in as the administrator, the report seeded and opened, its class filter filled.
    std::pair<VerificationReportScreen*, toolkit::DropDown*> openReport()
    {
        signInAdmin();
        seedReport();
        auto* screen = open<VerificationReportScreen>(AppRoutes::adminVerificationReport);
        EXPECT_NE(screen, nullptr);
        auto* filter = screen ? screen->findChild<toolkit::DropDown*>(QStringLiteral("classFilter")) : nullptr;
        // Three entries are the one for all classes and the two seeded classes. The checks are
        // EXPECTs because the function returns a value, and either pointer may be null when one
        // has failed.
        EXPECT_TRUE(filter && testing_support::waitUntil([&] { return filter->count() == 3; }, 10000));
        return {screen, filter};
    }
    // Gives an empty string when the chip is missing or hidden, so comparing with QString() asks
    // whether the figures are shown at all. Otherwise the text is that of the first label in the
    // chip, title and number together, such as "Total: 4".
    static QString figure(VerificationReportScreen* screen, const char* name)
    {
        QWidget* chip = screen->findChild<QWidget*>(QString::fromLatin1(name));
        return chip && chip->isVisibleTo(screen) ? chip->findChild<QLabel*>()->text() : QString();
    }
    static QList<QWidget*> cards(VerificationReportScreen* screen)
    {
        QList<QWidget*> shown;
        for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("verificationCard")))
            if (card->isVisibleTo(screen))
                shown << card;
        return shown;
    }
    static QString text(QWidget* card, const char* name)
    {
        QLabel* label = card->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<none>");
    }
};

TEST_F(VerificationReportTest, LoadsOnDemandCountsRowsAndShowsEachRowsState)
{
    signInAdmin();
    seedReport();
    auto* screen = open<VerificationReportScreen>(AppRoutes::adminVerificationReport);
    ASSERT_NE(screen, nullptr);
    auto* filter = screen->findChild<toolkit::DropDown*>(QStringLiteral("classFilter"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return filter->count() == 3; }, 10000)) << "classes after the frame";
    EXPECT_EQ(filter->comboBox()->itemText(0), "Semua Kelas");
    EXPECT_EQ(filter->comboBox()->itemText(1), "Kelas 7A (7A)");
    ASSERT_TRUE(testing_support::waitUntil([&] { return !screen->isLoading(); }, 10000));
    testing_support::settle(300); // no second load comes by itself
    EXPECT_TRUE(labelTexts(screen).contains("Belum ada data verifikasi")) << "nothing is loaded on opening";
    EXPECT_EQ(figure(screen, "statTotal"), QString());

    click(screen->findChild<QPushButton*>(QStringLiteral("loadButton")));
    // The cards and the total are awaited together, so the remaining figures are read after both
    // have been shown.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return cards(screen).size() == 4 && figure(screen, "statTotal") == "Total: 4"; }, 10000));
    // Ahmad and Dewi are verified, Ahmad and Citra are complete, Budi and Dewi have errors, and
    // Budi and Citra are not verified. The figures overlap: Dewi counts as verified and also among
    // the errors, so they don't add up to the total in any simple way.
    EXPECT_EQ(figure(screen, "statVerified"), "Terverifikasi: 2");
    EXPECT_EQ(figure(screen, "statComplete"), "Lengkap: 2");
    EXPECT_EQ(figure(screen, "statNotVerified"), "Belum Verif: 2") << "rows, not students: Eka is not counted";
    EXPECT_EQ(figure(screen, "statErrors"), "Ada Masalah: 2");

    const QList<QWidget*> shown = cards(screen);
    QStringList names;
    for (QWidget* card : shown)
        names << text(card, "studentName");
    EXPECT_EQ(names, QStringList({"Ahmad Fauzi", "Budi Hartono", "Citra Ayu", "Dewi Sartika"}));
    // Ahmad: verified and complete, by the homeroom teacher.
    EXPECT_EQ(shown[0]->findChild<QWidget*>(QStringLiteral("stateBadge"))->property("icon").toString(), "check_circle");
    EXPECT_EQ(text(shown[0], "studentLine"), "NISN: 0011 | Kelas 7A (7A)");
    EXPECT_EQ(text(shown[0], "verifiedBy"), "oleh: Bu Wati");
    EXPECT_EQ(text(shown[0], "completeText"), "Lengkap");
    // Budi: wrong data in two fields, no NISN.
    EXPECT_EQ(shown[1]->findChild<QWidget*>(QStringLiteral("stateBadge"))->property("icon").toString(),
              "error_outline");
    // The number is the length of the list of wrong fields, here nisn and alamat. Dewi's row is
    // marked as wrong with an empty list, so her card carries the same badge with a 0.
    EXPECT_EQ(text(shown[1], "errorCountText"), "2 salah");
    // The count stands right after the name, not at the card's far end.
    {
        QWidget* name = shown[1]->findChild<QWidget*>(QStringLiteral("studentName"));
        QWidget* badge = shown[1]->findChild<QWidget*>(QStringLiteral("errorCountBadge"));
        ASSERT_TRUE(name && badge);
        // Both edges are mapped into the card's coordinates, since the name and the badge may have
        // different parents. The gap alone isn't enough: a name label stretched over the whole
        // card would end right beside a badge at the far side. The check that the badge ends
        // before three quarters of the card's width rules that out.
        const int nameEnd = name->mapTo(shown[1], QPoint(name->width(), 0)).x();
        const int badgeStart = badge->mapTo(shown[1], QPoint(0, 0)).x();
        EXPECT_LE(badgeStart - nameEnd, 12) << nameEnd << " " << badgeStart;
        EXPECT_LT(badge->mapTo(shown[1], QPoint(badge->width(), 0)).x(), shown[1]->width() * 3 / 4);
    }
    EXPECT_EQ(text(shown[1], "errorFieldsLine"), "Data salah: nisn, alamat");
    EXPECT_EQ(text(shown[1], "studentLine"), "NISN: - | Kelas 7A (7A)");
    EXPECT_EQ(text(shown[1], "verifiedText"), "Belum");
    // Citra: complete but not verified; nobody verified.
    EXPECT_EQ(shown[2]->findChild<QWidget*>(QStringLiteral("stateBadge"))->property("icon").toString(),
              "radio_button_unchecked");
    EXPECT_EQ(text(shown[2], "verifiedText"), "Belum");
    EXPECT_EQ(text(shown[2], "completeText"), "Lengkap");
    EXPECT_EQ(text(shown[2], "verifiedBy"), "<none>");
    // Dewi: wrong data reported without fields, no class.
    EXPECT_EQ(text(shown[3], "errorCountText"), "0 salah");
    EXPECT_EQ(text(shown[3], "errorFieldsLine"), "<none>");
    EXPECT_EQ(text(shown[3], "studentLine"), "NISN: 0044 | -");
    EXPECT_EQ(text(shown[3], "verifiedText"), "Terverifikasi");
    shot(window.get(), QStringLiteral("verification_report"));

    // Choosing a class loads at once.
    ASSERT_NO_FATAL_FAILURE(testing_support::chooseEntry(filter, QStringLiteral("Kelas 7A (7A)")));
    // The cards and the figures are shown by the same rebuild; each becomes visible on its own turn.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return cards(screen).size() == 2 && figure(screen, "statTotal") == "Total: 2"; }, 10000));
    // Class 7A has rows for Ahmad and Budi; Eka belongs to it too but has no row. Budi accounts
    // for both the one unverified row and the one with errors.
    EXPECT_EQ(figure(screen, "statNotVerified"), "Belum Verif: 1");
    EXPECT_EQ(figure(screen, "statErrors"), "Ada Masalah: 1");
    // Entry 2 is Kelas 10B, whose single row is Citra's. It has no errors, so the figure falls to
    // 0 and its chip has to take the grey checked below.
    ASSERT_NO_FATAL_FAILURE(testing_support::chooseEntryAt(filter, 2));
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return cards(screen).size() == 1 && figure(screen, "statErrors") == "Ada Masalah: 0"; }, 10000));
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("statErrors"))->property("color").value<QColor>(),
              QColor(0x9E, 0x9E, 0x9E));
}

TEST_F(VerificationReportTest, ARefusedLoadIsANoticeOverTheRowsShownBeforeAndDoesNotLoadAgain)
{
    auto [screen, filter] = openReport();
    const QString refuse = QStringLiteral("REVOKE SELECT ON public.student_verifications FROM authenticated");
    const QString grant = QStringLiteral("GRANT SELECT ON public.student_verifications TO authenticated");

    // Refused before anything was loaded: the notice over the empty page, no figures.
    localbase().db().exec(refuse);
    click(screen->findChild<QPushButton*>(QStringLiteral("loadButton")));
    ASSERT_TRUE(testing_support::waitUntil([&] { return notice().startsWith("Gagal muat: "); }, 10000))
        << notice().toStdString();
    testing_support::settle(300); // no fourth load comes by itself
    EXPECT_FALSE(screen->isLoading());
    // Opening the screen begins no load of the report, so the one counted is the button's.
    EXPECT_EQ(screen->loads()->loadsBegun(), 1) << "a refusal does not load again by itself";
    EXPECT_TRUE(labelTexts(screen).contains("Belum ada data verifikasi"));
    EXPECT_TRUE(cards(screen).isEmpty());
    EXPECT_EQ(figure(screen, "statTotal"), QString());
    shot(window.get(), QStringLiteral("verification_report_refused"));

    // Refused after a load: the rows and figures shown before stay under the notice.
    localbase().db().exec(grant);
    click(screen->findChild<QPushButton*>(QStringLiteral("loadButton")));
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return cards(screen).size() == 4 && figure(screen, "statTotal") == "Total: 4"; }, 10000));
    localbase().db().exec(refuse);
    // Choosing a class begins a load by itself, without the button. Entry 1 is Kelas 7A, which
    // would have given two cards had the read been allowed.
    ASSERT_NO_FATAL_FAILURE(testing_support::chooseEntryAt(filter, 1));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !screen->isLoading(); }, 10000));
    testing_support::settle(300); // no third load comes after the chosen class's
    EXPECT_TRUE(notice().startsWith("Gagal muat: ")) << notice().toStdString();
    // The refused click, the granted click and the refused choice of a class make three. The four
    // cards checked next are those of all classes, so after a refusal the rows shown can be those
    // of the former choice while the filter already names another class.
    EXPECT_EQ(screen->loads()->loadsBegun(), 3);
    EXPECT_EQ(cards(screen).size(), 4);
    EXPECT_EQ(figure(screen, "statTotal"), "Total: 4");
}

TEST_F(VerificationReportTest, AClassChosenWhileALoadRunsIsTheOneShown)
{
    // The choice of a class is not swallowed by the load under way: its rows are what stays. (One
    // signed-in client's calls reach the database in order, so the older answer arrives first here;
    // dropping an answer that arrives late is the load cycle's, tested on its own.)
    auto [screen, filter] = openReport();
    testing_support::click(screen->findChild<QPushButton*>(QStringLiteral("loadButton")));
    // The whole test rests on this: if the first load had ended before the class is chosen, the
    // choice would meet no load under way and the result below would show nothing.
    ASSERT_TRUE(screen->isLoading());
    ASSERT_NO_FATAL_FAILURE(testing_support::chooseEntryAt(filter, 2));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !screen->isLoading(); }, 10000));
    testing_support::settle(300); // no load starts by itself on opening
    // One load for the button and one for the class. With one, the choice would have been dropped;
    // with three, something would have been read twice. The single row of Citra then shows that
    // the second answer is the one on screen.
    EXPECT_EQ(screen->loads()->loadsBegun(), 2);
    ASSERT_EQ(cards(screen).size(), 1);
    EXPECT_EQ(text(cards(screen).first(), "studentName"), "Citra Ayu");
    EXPECT_EQ(figure(screen, "statTotal"), "Total: 1");
}

// ---- Dashboard ----

class AdminDashboardTest : public AdminScreensTest {
protected:
    // The dashboard is filled by several reads that end independently, so each is awaited: the
    // users, the student count, the classes and the demographics section with its own loading
    // state. studentCount() is tested for being there and not for being above zero; the test of an
    // empty school opens the dashboard through here with a count of 0.
    AdminDashboard* openDashboard()
    {
        auto* dashboard = open<AdminDashboard>(AppRoutes::adminDashboard);
        EXPECT_NE(dashboard, nullptr);
        EXPECT_TRUE(testing_support::waitUntil(
            [&] {
                return dashboard->isContentShown() && dashboard->isUsersLoaded() && dashboard->studentCount()
                       && toolkit::read<ClassProvider>().isLoaded() && dashboard->demographics()
                       && !dashboard->demographics()->isLoading();
            },
            15000));
        return dashboard;
    }
    static QString value(QWidget* root, const char* card)
    {
        QWidget* w = root->findChild<QWidget*>(QString::fromLatin1(card));
        return w ? w->findChild<QLabel*>(QStringLiteral("statCardValue"))->text() : QStringLiteral("<none>");
    }
    static QWidget* page(AdminDashboard* dashboard)
    {
        return dashboard->findChild<QWidget*>(QStringLiteral("dashboardList"));
    }
    // F5 on the dashboard's page, as a person refreshes it, and the end of the load it starts.
    static void pressRefresh(AdminDashboard* dashboard)
    {
        // The number of loads is taken before the key is pressed. isLoading() alone would be
        // satisfied in the moment before the load begins, and the figures would then be read from
        // the former load.
        const int begun = dashboard->loadsBegun();
        ASSERT_NO_FATAL_FAILURE(testing_support::pressKey(page(dashboard), Qt::Key_F5));
        ASSERT_TRUE(testing_support::waitUntil(
            [&] { return dashboard->loadsBegun() > begun && !dashboard->isLoading(); }, 15000));
    }
};

TEST_F(AdminDashboardTest, CountsFollowTheSchoolAndTheDemographicsSplitItByLevelAndGender)
{
    signInAdmin();
    testing_support::createStaff(localbase(), QStringLiteral("wali@sekolah.test"), QStringLiteral("Bu Wati"),
                                 QStringLiteral("wali_kelas"));
    testing_support::createStaff(localbase(), QStringLiteral("guru@sekolah.test"), QStringLiteral("Pak Guru"),
                                 QStringLiteral("guru_mapel"), {QStringLiteral("wali_kelas")});
    testing_support::createStaff(localbase(), QStringLiteral("bk@sekolah.test"), QStringLiteral("Bu BK"),
                                 QStringLiteral("bk"));
    localbase().db().exec(QStringLiteral(R"(
        INSERT INTO classes (id, name, code, grade) VALUES
          ('00000000-0000-0000-0000-0000000000a7', 'Kelas 7A', '7A', 7),
          ('00000000-0000-0000-0000-0000000000b1', 'Kelas 11', '11', 11),
          ('00000000-0000-0000-0000-0000000000c0', 'Takhassus', 'TK', NULL);
        INSERT INTO students (full_name, nis, gender, class_id) VALUES
          ('Ahmad', '1', 'L', '00000000-0000-0000-0000-0000000000a7'),
          ('Aisyah', '2', 'P', '00000000-0000-0000-0000-0000000000a7'),
          ('Bilal', '3', 'L', '00000000-0000-0000-0000-0000000000b1'),
          ('Cahya', '4', NULL, '00000000-0000-0000-0000-0000000000c0'),
          ('Dina', '5', 'P', NULL);
    )"));
    AdminDashboard* dashboard = openDashboard();
    // The class without a grade and the student without a class count in these totals. The
    // homeroom figure of 2 is made up of Bu Wati, who has the role as her primary one, and Pak
    // Guru, who has it as a further role.
    EXPECT_EQ(value(dashboard, "statTotalKelas"), "3");
    EXPECT_EQ(value(dashboard, "statTotalSiswa"), "5");
    EXPECT_EQ(value(dashboard, "statWaliKelas"), "2") << "a further role counts";
    EXPECT_TRUE(testing_support::waitUntil([&] { return labelTexts(dashboard).contains("Rahmat Hidayat"); }));

    StudentDemographicsWidget* demo = dashboard->demographics();
    // Ahmad and Aisyah are in grade 7 and make up MTs; Bilal in grade 11 makes up MA. Cahya's
    // class has no grade and Dina has no class, so 2 and 1 don't add up to 5. Cahya also has no
    // gender, which leaves Ahmad and Bilal as L, and Aisyah and Dina as P.
    EXPECT_EQ(value(demo, "statTotalSiswa"), "5");
    EXPECT_EQ(value(demo, "statMts"), "2");
    EXPECT_EQ(value(demo, "statMa"), "1");
    EXPECT_EQ(value(demo, "statLakiLaki"), "2");
    EXPECT_EQ(value(demo, "statPerempuan"), "2");
    const QStringList legends = labelTexts(demo, QStringLiteral("legendText"));
    EXPECT_EQ(legends, QStringList({"L (2)", "P (2)", "MTs (2)", "MA (1)"}));

    QStringList titles;
    for (QWidget* tile : dashboard->findChildren<QWidget*>(QStringLiteral("menuCard")))
        titles << tile->property("title").toString();
    EXPECT_EQ(titles, QStringList({"Users", "Kelas", "Siswa", "Buku", "Link", "Kartu Siswa", "Pengaturan", "Pemilu",
                                   "SK TPM"}));
    // A tile whose screen is not in the route table yet is dimmed and opens nothing, as the drawer
    // treats the same item; the others are live.
    QList<QWidget*> tiles = dashboard->findChildren<QWidget*>(QStringLiteral("menuCard"));
    // The reset tile carries a name of its own and isn't found among the menu cards, so it is
    // added for the same check.
    tiles << dashboard->findChild<QWidget*>(QStringLiteral("resetDataCard"));
    for (QWidget* tile : tiles) {
        const QString route = tile->property("route").toString();
        SCOPED_TRACE(route.toStdString());
        // What a tile should be is asked of the route table and not written down here, so
        // registering a further screen makes its tile live without a change to this test.
        const bool registered = navigator->hasRoute(route);
        EXPECT_EQ(tile->property("available").toBool(), registered);
        EXPECT_EQ(tile->isEnabled(), registered);
        if (!registered) {
            testing_support::click(tile, 0, false); // a disabled control takes no click: nothing comes after it
            EXPECT_EQ(navigator->currentRouteName(), "/admin/dashboard");
        }
    }
    testing_support::saveGrab(dashboard, QStringLiteral("admin_dashboard_tiles"));

    // A new homeroom teacher shows after the refresh; the users tile opens the user screen above.
    testing_support::createStaff(localbase(), QStringLiteral("wali2@sekolah.test"), QStringLiteral("Pak Wali"),
                                 QStringLiteral("wali_kelas"));
    ASSERT_NO_FATAL_FAILURE(pressRefresh(dashboard));
    EXPECT_TRUE(testing_support::waitUntil([&] { return value(dashboard, "statWaliKelas") == "3"; }))
        << value(dashboard, "statWaliKelas").toStdString();
    EXPECT_EQ(value(dashboard, "statWaliKelas"), "3");
    for (QWidget* tile : dashboard->findChildren<QWidget*>(QStringLiteral("menuCard")))
        if (tile->property("title").toString() == "Users")
            click(tile);
    // Looks at the last two routes alone: the user screen was pushed on top of the dashboard and
    // didn't replace it.
    EXPECT_EQ(navigator->routeNames().mid(navigator->routeNames().size() - 2),
              QStringList({"/admin/dashboard", "/admin/users"}));
}

TEST_F(AdminDashboardTest, TheStudentCountIsTheWholeSchoolsWhateverClassTheStudentScreenLastOpened)
{
    signInAdmin();
    localbase().db().exec(QStringLiteral(R"(
        INSERT INTO classes (id, name, code, grade) VALUES
          ('00000000-0000-0000-0000-0000000000a7', 'Kelas 7A', '7A', 7),
          ('00000000-0000-0000-0000-0000000000b8', 'Kelas 8B', '8B', 8);
        INSERT INTO students (full_name, nis, class_id) VALUES
          ('Ahmad', '1', '00000000-0000-0000-0000-0000000000a7'),
          ('Aisyah', '2', '00000000-0000-0000-0000-0000000000a7'),
          ('Bilal', '3', '00000000-0000-0000-0000-0000000000a7'),
          ('Cahya', '4', '00000000-0000-0000-0000-0000000000b8'),
          ('Dina', '5', NULL);
    )"));
    const QString classA = QStringLiteral("00000000-0000-0000-0000-0000000000a7");
    const QString classB = QStringLiteral("00000000-0000-0000-0000-0000000000b8");
    // This is the same provider object that the dashboard reads from the registry, standing in for
    // a student screen that works on it. The test can thus change the provider's class and list
    // behind the dashboard's back.
    StudentProvider& students = toolkit::read<StudentProvider>();
    // The student screen opened class 7A before the dashboard was shown.
    testing_support::waitFor(students.loadStudents(classA));
    AdminDashboard* dashboard = openDashboard();
    // Class 7A has three students and the provider holds just those. The figure must be 5: three
    // in 7A, one in 8B and Dina without a class.
    EXPECT_EQ(value(dashboard, "statTotalSiswa"), "5");
    // It opens class 8B while the dashboard waits beneath it, and the dashboard is refreshed.
    testing_support::waitFor(students.loadStudents(classB));
    testing_support::settle(50); // the count does not follow the student screen's class
    EXPECT_EQ(value(dashboard, "statTotalSiswa"), "5");
    ASSERT_NO_FATAL_FAILURE(pressRefresh(dashboard));
    testing_support::settle(50); // nor does the refresh count one class only
    EXPECT_EQ(value(dashboard, "statTotalSiswa"), "5");
    // The student screen's state is left as it was: its class and its list.
    EXPECT_EQ(students.classId(), classB);
    ASSERT_EQ(students.students().size(), 1);
    EXPECT_EQ(students.students().first().fullName, "Cahya");
    // A student added on the student screen, which reloads its class: the count follows without a
    // refresh of the dashboard.
    localbase().db().exec(QStringLiteral(
        "INSERT INTO students (full_name, nis, class_id) VALUES ('Eka', '6', '00000000-0000-0000-0000-0000000000b8')"));
    // The insert alone is a change in the database that this test has no notifier to report. It is
    // the provider's reload of its class that makes the dashboard count again, from 5 to 6,
    // although the provider itself now holds two students.
    testing_support::waitFor(students.loadStudents(classB));
    EXPECT_TRUE(testing_support::waitUntil([&] { return value(dashboard, "statTotalSiswa") == "6"; }, 5000))
        << value(dashboard, "statTotalSiswa").toStdString();
}

TEST_F(AdminDashboardTest, ARefreshPressedDuringALoadRunsOnceAfterIt)
{
    signInAdmin();
    AdminDashboard* dashboard = openDashboard();
    ASSERT_NE(dashboard, nullptr);
    EXPECT_EQ(value(dashboard, "statWaliKelas"), "0");
    testing_support::createStaff(localbase(), QStringLiteral("wali@sekolah.test"), QStringLiteral("Bu Wati"),
                                 QStringLiteral("wali_kelas"));
    // The teachers' read made slow, so that the next presses come while it runs.
    localbase().db().exec(QStringLiteral("CREATE POLICY slow_users ON public.users AS RESTRICTIVE FOR SELECT TO "
                                         "authenticated USING ((SELECT true FROM pg_sleep(0.5)))"));
    // The policy changes the time and not the answer: being restrictive it is combined with the
    // others by AND, and it yields true. Its subquery refers to no column, so PostgreSQL runs it
    // once per query, which delays a read by about half a second however many rows there are. The
    // count of loads is relative, as opening the dashboard has already begun some.
    const int begun = dashboard->loadsBegun();
    ASSERT_NO_FATAL_FAILURE(testing_support::pressKey(page(dashboard), Qt::Key_F5));
    ASSERT_TRUE(testing_support::waitUntil([&] { return dashboard->loadsBegun() == begun + 1; }));
    ASSERT_NO_FATAL_FAILURE(testing_support::pressKey(page(dashboard), Qt::Key_F5));
    ASSERT_NO_FATAL_FAILURE(testing_support::pressKey(page(dashboard), Qt::Key_F5));
    // Guards the premise of the test. Had the first load ended by now, the two presses would have
    // begun a load in the ordinary way and nothing would have been shown about waiting.
    ASSERT_TRUE(dashboard->isLoading()) << "the presses came while the load ran";
    EXPECT_EQ(dashboard->loadsBegun(), begun + 1) << "no second load beside the first";
    EXPECT_TRUE(dashboard->isContentShown()) << "the page stays while it reloads";

    // The two presses are one load, run after the first has ended.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return dashboard->loadsBegun() == begun + 2 && !dashboard->isLoading(); }, 15000));
    // Gives a further load, queued behind the second, the chance to begin before the count is
    // compared again. Two presses kept apart would show up here as begun + 3.
    testing_support::runPosted();
    EXPECT_EQ(dashboard->loadsBegun(), begun + 2);
    localbase().db().exec(QStringLiteral("DROP POLICY slow_users ON public.users"));
    EXPECT_EQ(value(dashboard, "statWaliKelas"), "1");
    EXPECT_TRUE(dashboard->loadErrors().isEmpty());
}

TEST_F(AdminDashboardTest, AnEmptySchoolShowsZerosOnceTheTeachersAreRead)
{
    signInAdmin();
    AdminDashboard* dashboard = openDashboard();
    EXPECT_EQ(value(dashboard, "statTotalKelas"), "0");
    EXPECT_EQ(value(dashboard, "statTotalSiswa"), "0");
    EXPECT_EQ(value(dashboard, "statWaliKelas"), "0");
    StudentDemographicsWidget* demo = dashboard->demographics();
    EXPECT_EQ(labelTexts(demo, QStringLiteral("legendText")), QStringList({"L (0)", "P (0)", "MTs (0)", "MA (0)"}));
    EXPECT_EQ(labelTexts(demo, QStringLiteral("demographicsEmptyTable")),
              QStringList({"Belum ada data siswa", "Belum ada data siswa"}));
}

TEST_F(AdminDashboardTest, ARefusedReadIsNamedWithARetryWhileTheOtherCountsShow)
{
    signInAdmin();
    testing_support::createStaff(localbase(), QStringLiteral("wali@sekolah.test"), QStringLiteral("Bu Wati"),
                                 QStringLiteral("wali_kelas"));
    localbase().db().exec(QStringLiteral(R"(
        INSERT INTO classes (id, name, code, grade) VALUES ('00000000-0000-0000-0000-0000000000a7', 'Kelas 7A', '7A', 7);
        INSERT INTO students (full_name, nis, gender, class_id) VALUES
          ('Ahmad', '1', 'L', '00000000-0000-0000-0000-0000000000a7'),
          ('Aisyah', '2', 'P', '00000000-0000-0000-0000-0000000000a7');
    )"));
    const QString refuseStudents = QStringLiteral("REVOKE SELECT ON public.students FROM authenticated");
    localbase().db().exec(refuseStudents);
    // openDashboard() isn't used because it waits for a student count, and that is the read
    // refused here. The wait is for the page and its error card instead.
    auto* dashboard = open<AdminDashboard>(AppRoutes::adminDashboard);
    ASSERT_NE(dashboard, nullptr);
    // Looks the card up at each call, since it comes and goes with the loads; a null result means
    // that the dashboard reports no failure.
    const auto card = [&] { return dashboard->findChild<QWidget*>(QStringLiteral("loadErrorCard")); };
    ASSERT_TRUE(testing_support::waitUntil([&] { return dashboard->isContentShown() && card() != nullptr; }, 15000));
    EXPECT_TRUE(testing_support::waitUntil(
        [&] { return value(dashboard, "statTotalKelas") == "1" && value(dashboard, "statWaliKelas") == "1"; }));

    // The students are named on the card and in the notice; the classes and teachers arrived and show.
    ASSERT_EQ(dashboard->loadErrors().size(), 1) << dashboard->loadErrors().join('\n').toStdString();
    // Just the beginning is compared: the name of the part that failed, followed by a reason whose
    // wording this test leaves open. The card puts a heading line before the same entry, and the
    // notice its own opening words.
    EXPECT_TRUE(dashboard->loadErrors().first().startsWith("Siswa: ")) << dashboard->loadErrors().first().toStdString();
    const QString text = card()->findChild<QLabel*>(QStringLiteral("loadErrorText"))->text();
    EXPECT_TRUE(text.startsWith("Sebagian data gagal dimuat:\nSiswa: ")) << text.toStdString();
    EXPECT_TRUE(testing_support::waitUntil([&] { return notice().startsWith("Gagal memuat data: Siswa: "); }))
        << notice().toStdString();
    EXPECT_EQ(value(dashboard, "statTotalKelas"), "1");
    // No student count has ever arrived, so the card shows 0. After a count has been read once, a
    // refusal leaves that figure instead, as the end of this test shows.
    EXPECT_EQ(value(dashboard, "statTotalSiswa"), "0");
    EXPECT_EQ(value(dashboard, "statWaliKelas"), "1");
    EXPECT_NE(dashboard->findChild<QWidget*>(QStringLiteral("menuGrid")), nullptr);
    // The demographics section names its own failure, never figures of nobody, with its own retry.
    StudentDemographicsWidget* demo = dashboard->demographics();
    // The section reads its students separately from the dashboard, so its own load has to end
    // before its failure is looked for.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !demo->isLoading(); }));
    auto* demoFailure = demo->findChild<QLabel*>(QStringLiteral("summaryFailureText"));
    ASSERT_NE(demoFailure, nullptr);
    EXPECT_EQ(demoFailure->text(), "Gagal memuat demografi siswa");
    EXPECT_EQ(demo->findChild<QWidget*>(QStringLiteral("statTotalSiswa")), nullptr);
    shot(window.get(), QStringLiteral("admin_dashboard_refused_read"));

    // The retry reads again: the card goes and the students count.
    localbase().db().exec(QStringLiteral("GRANT SELECT ON public.students TO authenticated"));
    // This button repeats the dashboard's reads. The demographics section isn't brought back by
    // it: its failure is still there afterwards and is cleared with its own button below.
    click(card()->findChild<QWidget*>(QStringLiteral("retryButton")));
    ASSERT_TRUE(testing_support::waitUntil([&] { return card() == nullptr; }, 15000));
    EXPECT_TRUE(testing_support::waitUntil([&] { return value(dashboard, "statTotalSiswa") == "2"; }))
        << value(dashboard, "statTotalSiswa").toStdString();
    EXPECT_EQ(value(dashboard, "statTotalSiswa"), "2");
    EXPECT_TRUE(dashboard->loadErrors().isEmpty());
    // And the section's own retry reads its students.
    click(demo->findChild<QWidget*>(QStringLiteral("summaryFailureRetry")));
    EXPECT_TRUE(testing_support::waitUntil([&] {
        // The card's existence is asked along with the loading state because the section shows no
        // figures at all while it displays its failure.
        return !demo->isLoading() && demo->findChild<QWidget*>(QStringLiteral("statTotalSiswa")) != nullptr
               && value(demo, "statTotalSiswa") == "2";
    }));

    // A later refusal keeps the students' last count while a new class shows.
    localbase().db().exec(QStringLiteral("INSERT INTO classes (name, code, grade) VALUES ('Kelas 8A', '8A', 8)"));
    localbase().db().exec(refuseStudents);
    ASSERT_NO_FATAL_FAILURE(pressRefresh(dashboard));
    // Both signs are awaited together: the second class shows that this load brought new data, and
    // the card shows that the students were refused in the same load. The figure 2 for the
    // students is therefore the one kept from before.
    ASSERT_TRUE(
        testing_support::waitUntil([&] { return card() != nullptr && value(dashboard, "statTotalKelas") == "2"; }));
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(value(dashboard, "statTotalKelas"), "2");
    EXPECT_EQ(value(dashboard, "statTotalSiswa"), "2");
}

// The aggregation on its own: levels from grades, class lines by name, their order, and genders
// other than "L" and "P" in the totals only.
TEST(StudentDemographics, AggregatesByClassAndLevel)
{
    // A null pointer leaves the field as StudentModel sets it up, while an empty string is stored
    // as such. Both forms of "no class name" are needed below.
    const auto student = [](const char* className, std::optional<int> grade, const char* gender) {
        StudentModel s;
        if (className)
            s.className = QString::fromUtf8(className);
        s.grade = grade;
        if (gender)
            s.gender = QString::fromUtf8(gender);
        return s;
    };
    const QList<StudentModel> students = {
        student("10 A", 10, "L"),
        student("7 B", 7, "P"),
        student("7 A", std::nullopt, "L"),
        student("7 A", 7, "P"),
        student("Khusus", 13, "L"),
        student(nullptr, std::nullopt, "P"),
        student("", 8, nullptr),
        student("Tahfidz", std::nullopt, "L"),
        student("Asrama", std::nullopt, "P"),
    };
    const StudentDemographicsWidget::Summary s = StudentDemographicsWidget::aggregate(students);
    // Of the nine students four are L and four are P. The one in grade 8 has no gender, so the two
    // figures come to 8 and not to 9.
    EXPECT_EQ(s.students, 9);
    EXPECT_EQ(s.male, 4);
    EXPECT_EQ(s.female, 4);
    EXPECT_EQ(s.mts, 3) << "each student's own grade decides: the grade-less one of 7 A is not MTs, the grade 8 "
                           "student without a class name is";
    EXPECT_EQ(s.ma, 1);
    QStringList classes;
    // Writes a class line as name/grade/male/female, with a dash for a missing grade, so the
    // content and the order of all lines can be compared at once.
    for (const auto& line : s.classes)
        classes << QStringLiteral("%1/%2/%3/%4")
                       .arg(line.name)
                       .arg(line.grade ? QString::number(*line.grade) : QStringLiteral("-"))
                       .arg(line.male)
                       .arg(line.female);
    // The two students of 7 A share one line, which has the grade of the one who has a grade. The
    // null and the empty class name fall together as "Tanpa Kelas", with grade 8 from the student
    // without a gender. Lines go by grade as a number, so 7 comes before 10, and those without a
    // grade follow by name.
    EXPECT_EQ(classes, QStringList({"7 A/7/1/1", "7 B/7/0/1", "Tanpa Kelas/8/0/1", "10 A/10/1/0", "Khusus/13/1/0",
                                    "Asrama/-/0/1", "Tahfidz/-/1/0"}));
    QStringList levels;
    for (const auto& line : s.levels)
        levels << line.name + u'=' + QString::number(line.total());
    // "Lainnya" takes whoever is in neither level: the student in grade 13 and the four without a
    // grade. Together 3, 1 and 5 give the nine students again, including the one whose gender is
    // unknown.
    EXPECT_EQ(levels, QStringList({"MTs=3", "MA=1", "Lainnya=5"}));
    // The number of columns grows with the width: 2 at 420, 3 at 700 and 5 at 721. The checks fix
    // these widths alone, so the steps may lie anywhere between them.
    EXPECT_EQ(StudentDemographicsWidget::statColumnsFor(700), 3);
    EXPECT_EQ(StudentDemographicsWidget::statColumnsFor(721), 5);
    EXPECT_EQ(StudentDemographicsWidget::statColumnsFor(420), 2);
}

// ---- From the login form ----

class AdminSignInTest : public AdminScreensTest {
protected:
    // The navigator dies with the base fixture's window, so open() and openUsers() can't be used
    // in these tests. They go through openApp() and the application's own navigator in `nav`.
    void SetUp() override
    {
        AdminScreensTest::SetUp();
        window.reset(); // the application's own window instead
    }
    // The application holds a reference to the fixture's AuthProvider and a pointer to its
    // RealtimeService, so it has to be gone before the base class destroys them.
    void TearDown() override
    {
        app.reset();
        AdminScreensTest::TearDown();
    }
    void openApp()
    {
        app = std::make_unique<PurnamaApp>(*auth);
        // Each provider is added only when the application hasn't registered it already, so the
        // fixture fills gaps and leaves the application's own set-up as it is. The notifier is the
        // fixture's object and stays owned by it.
        if (!app->providers().isRegistered<ClassProvider>())
            app->registerSchoolData<ClassProvider>();
        if (!app->providers().isRegistered<StudentProvider>())
            app->registerSchoolData<StudentProvider>();
        if (!app->providers().isRegistered<RealtimeService>())
            app->providers().registerValue<RealtimeService>(realtime.get());
        app->resize(480, 820);
        app->show();
        ASSERT_TRUE(testing_support::waitUntil([this] {
            // The navigator and its page are checked for null because they may not exist yet when
            // the wait first asks.
            QWidget* page = app->navigator() ? app->navigator()->currentPage() : nullptr;
            return page && page->findChild<QWidget*>(QStringLiteral("loginContent"));
        })) << "the login form shows";
        nav = app->navigator();
    }
    // Searches the current page and not the whole application, since pages further down the stack
    // stay alive and may have widgets of the same name.
    template <typename T> T* find(const char* name) const
    {
        return nav->currentPage()->findChild<T*>(QString::fromLatin1(name));
    }
    void signIn(const QString& email, const QString& password)
    {
        QWidget* content = find<QWidget>("loginContent");
        // Typing waits until the form carries no graphics effect any more, so the fields are used
        // once it has settled.
        ASSERT_TRUE(testing_support::waitUntil([content] { return content->graphicsEffect() == nullptr; }, 3000));
        ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(find<toolkit::TextField>("emailField"), email));
        ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(find<toolkit::TextField>("passwordField"), password));
        QTest::mouseClick(find<toolkit::Button>("loginButton"), Qt::LeftButton);
        // Signing in and leaving the form are two events, so they are awaited one after the other.
        // When the first wait succeeds and the second doesn't, the account was accepted but the
        // application stayed on the form.
        ASSERT_TRUE(testing_support::waitUntil([&] { return auth->user().has_value() && !auth->isLoading(); }, 10000));
        ASSERT_TRUE(testing_support::waitUntil(
            [this] {
                QWidget* page = nav->currentPage();
                return page && !page->findChild<QWidget*>(QStringLiteral("loginContent"));
            },
            10000))
            << "the login form gives way";
    }
    // The page may be the scaffold itself or hold it further inside, as the dashboard does behind
    // its AppBackGuard. The result is null when the page has none.
    toolkit::Scaffold* pageScaffold() const
    {
        QWidget* page = nav->currentPage();
        auto* scaffold = qobject_cast<toolkit::Scaffold*>(page);
        return scaffold ? scaffold : page->findChild<toolkit::Scaffold*>();
    }
    void openFromDrawer(const QString& label)
    {
        toolkit::Scaffold* scaffold = pageScaffold();
        ASSERT_NE(scaffold, nullptr);
        auto* drawer = testing_support::openDrawer(scaffold);
        ASSERT_NE(drawer, nullptr);
        // The item may sit in a collapsed group: drawerItem opens the group first.
        QWidget* item = testing_support::drawerItem(drawer, label);
        ASSERT_NE(item, nullptr) << label.toStdString();
        ASSERT_TRUE(item->isVisible());
        // Success is measured by a change of the route's name, so the item has to lead to a screen
        // other than the current one. Choosing the screen already shown would run into the wait.
        const QString before = nav->currentRouteName();
        click(item);
        ASSERT_TRUE(testing_support::waitUntil([&] { return nav->currentRouteName() != before; }))
            << "the item opens its screen";
    }

    // These three put in-memory or hand-driven versions in the place of the platform's services
    // for the life of the fixture. As members they exist before SetUp runs, and they are declared
    // before `app`, so the application neither starts nor ends without them.
    platform::ScopedOverride<platform::MemorySettingsStore> settings;
    platform::ScopedOverride<platform::MemoryCredentialStore> credentials;
    platform::ScopedOverride<platform::ManualConnectivity> connectivity;
    std::unique_ptr<PurnamaApp> app;
    toolkit::Navigator* nav = nullptr;
};

TEST_F(AdminSignInTest, AnAdministratorSignedInThroughTheFormReachesTheDashboardAndTheUserScreen)
{
    testing_support::createStaff(localbase(), kAdminEmail, QStringLiteral("Rahmat Hidayat"), QStringLiteral("admin"));
    openApp();
    signIn(kAdminEmail, kPassword);
    ASSERT_EQ(nav->currentRouteName(), "/admin/dashboard");
    // The route's page is the guard and the dashboard is its child, so the dashboard can't be had
    // by casting the page directly.
    auto* guard = qobject_cast<AppBackGuard*>(nav->currentPage());
    ASSERT_NE(guard, nullptr) << "the dashboard asks before the application is left";
    auto* dashboard = qobject_cast<AdminDashboard*>(guard->child());
    ASSERT_NE(dashboard, nullptr);
    ASSERT_TRUE(testing_support::waitUntil([&] { return dashboard->isContentShown(); }, 10000));
    EXPECT_TRUE(testing_support::waitUntil([&] { return labelTexts(dashboard).contains("Rahmat Hidayat"); }));

    openFromDrawer(QStringLiteral("Kelola Users"));
    ASSERT_EQ(nav->currentRouteName(), "/admin/users");
    // The login has been replaced as the visible page while "/" stays at the bottom of the stack,
    // with the dashboard kept beneath the user screen.
    EXPECT_EQ(nav->routeNames(), QStringList({"/", "/admin/dashboard", "/admin/users"}));
    auto* users = qobject_cast<ManageUsersScreen*>(nav->currentPage());
    ASSERT_NE(users, nullptr);
    ASSERT_TRUE(testing_support::waitUntil([&] { return users->isLoadedOnce(); }, 10000));
    EXPECT_EQ(users->users().size(), 1);
}

// The demo school that scripts/run loads: the dashboard's counts are the seed's.
class DemoDashboardTest : public AdminSignInTest {
protected:
    // Gives the test server the demo school's data instead of an empty school. Tests built on this
    // fixture sign in with an account from that data and create none.
    localbase::testing::TestServerOptions options() const override { return testing_support::demoSchoolOptions(); }
};

TEST_F(DemoDashboardTest, TheDemoAdministratorsDashboardCountsTheDemoSchool)
{
    openApp();
    signIn(QStringLiteral("admin@demo.wiramani.id"), QStringLiteral("wiramani-demo"));
    ASSERT_EQ(nav->currentRouteName(), "/admin/dashboard");
    auto* dashboard = qobject_cast<AdminDashboard*>(qobject_cast<AppBackGuard*>(nav->currentPage())->child());
    ASSERT_NE(dashboard, nullptr);
    // Waits for the same independent reads as openDashboard(), which belongs to another fixture
    // and isn't available here.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] {
            return dashboard->isUsersLoaded() && dashboard->studentCount() && toolkit::read<ClassProvider>().isLoaded()
                   && !dashboard->demographics()->isLoading();
        },
        15000));
    // Unlike the helper of the same name in AdminDashboardTest, this one expects the card to exist
    // and reads its label without a check.
    const auto value = [&](const char* card) {
        return dashboard->findChild<QWidget*>(QString::fromLatin1(card))
            ->findChild<QLabel*>(QStringLiteral("statCardValue"))
            ->text();
    };
    // The expected figures are counted in the database and not written down, so a change of the
    // demo data doesn't call for a change here.
    const QString classes = db(QStringLiteral("SELECT count(*) FROM classes"));
    const QString students = db(QStringLiteral("SELECT count(*) FROM students"));
    // OR with EXISTS counts a person once, even when wali_kelas is both the primary role and a row
    // in user_roles. A join with user_roles could count someone twice.
    const QString teachers =
        db(QStringLiteral("SELECT count(*) FROM users u WHERE u.role = 'wali_kelas' OR EXISTS "
                          "(SELECT 1 FROM user_roles r WHERE r.user_id = u.id AND r.role = 'wali_kelas')"));
    EXPECT_EQ(value("statTotalKelas"), classes);
    EXPECT_EQ(value("statTotalSiswa"), students);
    EXPECT_EQ(value("statWaliKelas"), teachers);
    // Keeps the comparisons above from passing on 0 against 0 with demo data that was not loaded.
    EXPECT_GT(students.toInt(), 0) << "the demo school has students";
    const QString male = db(QStringLiteral("SELECT count(*) FROM students WHERE gender = 'L'"));
    // BETWEEN includes both ends, so grades 7, 8 and 9 count as MTs. The join leaves out students
    // without a class, and a class without a grade fails the condition, in line with the section's
    // own figures.
    const QString mts = db(QStringLiteral(
        "SELECT count(*) FROM students s JOIN classes c ON c.id = s.class_id WHERE c.grade BETWEEN 7 AND 9"));
    StudentDemographicsWidget* demo = dashboard->demographics();
    EXPECT_EQ(demo->findChild<QWidget*>(QStringLiteral("statLakiLaki"))
                  ->findChild<QLabel*>(QStringLiteral("statCardValue"))
                  ->text(),
              male);
    EXPECT_EQ(demo->findChild<QWidget*>(QStringLiteral("statMts"))
                  ->findChild<QLabel*>(QStringLiteral("statCardValue"))
                  ->text(),
              mts);
    shot(app.get(), QStringLiteral("dashboard_demo_top"));
    // The whole scrolling content, for a look at the demographics.
    QWidget* content = dashboard->findChild<QWidget*>(QStringLiteral("dashboardContent"));
    shot(content, QStringLiteral("dashboard_demo_content"));

    openFromDrawer(QStringLiteral("Kelola Users"));
    auto* users = qobject_cast<ManageUsersScreen*>(nav->currentPage());
    ASSERT_NE(users, nullptr);
    ASSERT_TRUE(testing_support::waitUntil([&] { return users->isLoadedOnce(); }, 10000));
    // The list is compared with the whole table, so the screen has to show every account of the
    // demo school and not a first portion of them.
    EXPECT_EQ(QString::number(users->users().size()), db(QStringLiteral("SELECT count(*) FROM users")));
    shot(app.get(), QStringLiteral("users_demo"));
}

} // namespace
