// The root view and the login screen against the local backend: start-up with and without a
// stored session, the sign-in form, routing by roles, the accounts that cannot go on, the shared
// state after sign-out, the realtime notifier's binding and the update check.
#include "purnama_app.h"

#include "config/roles.h"
#include "config/routes.h"
#include "config/theme.h"
#include "providers/attendance_provider.h"
#include "providers/auth_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/permission_provider.h"
#include "screens/auth/login_screen.h"
#include "screens/shared/widgets/update_dialog.h"
#include "services/realtime_service.h"
#include "widgets/app_drawer.h"
#include "widgets/snackbar_helper.h"
#include "widgets/storage_image.h"

#include "app_support/app_client.h"
#include "app_support/notice_log.h"
#include "app_support/open_drawer.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/connectivity.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "supabase/supabase_client.h"
#include "support/user_input.h"
#include "toolkit/dialogs.h"
#include "toolkit/fonts.h"
#include "toolkit/navigator.h"
#include "toolkit/notice_host.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/text_field.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QGraphicsEffect>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>

// Geometry in failure messages as x,y wxh.
void PrintTo(const QRect& rect, std::ostream* os)
{
    *os << rect.x() << ',' << rect.y() << ' ' << rect.width() << 'x' << rect.height();
}

namespace {

const QString kPassword = QString::fromLatin1(testing_support::kStaffPassword);

// A change notifier standing for the shared state objects that hold school data.
struct SchoolDataProbe : toolkit::ChangeNotifier {
    QString classes;
};

class PurnamaAppTest : public localbase::testing::LocalbaseTest {
protected:
    void SetUp() override
    {
        LocalbaseTest::SetUp();
        testing_support::beginNoticeStep(); // an earlier case's window may have had the same address
        prepareToolkit(*qApp);
        newRun();
    }

    // A new run of the application: a backend client that reads the stored session afresh (at
    // once, or as the application's own client does: not before startApplication lets it), and
    // its authentication state and realtime notifier.
    void newRun(bool restoreOnCreate = true)
    {
        app.reset();
        realtime.reset();
        auth.reset();
        instance.reset();
        supabase::SupabaseClientOptions options;
        options.sessionStore = &sessionStore;
        options.restoreOnCreate = restoreOnCreate;
        client = std::make_unique<supabase::SupabaseClient>(localbase().endpoint(), localbase().anonKey(), options);
        instance = std::make_unique<supabase::SupabaseClient::ScopedInstance>(*client);
        if (restoreOnCreate)
            testing_support::waitFor(client->auth().ready());
        auth = std::make_unique<AuthProvider>(*client);
        realtime = std::make_unique<RealtimeService>(*client);
    }
    void TearDown() override
    {
        app.reset();
        realtime.reset();
        auth.reset();
        instance.reset();
        client.reset();
        LocalbaseTest::TearDown();
    }

    // The start-up steps after the backend client, with every role's dashboard but the
    // administrator's (a real screen of the route table) standing in as a label so that the
    // routing can be seen.
    void open()
    {
        testing_support::waitFor(auth->init());
        if (auth->user())
            realtime->start();
        bindRealtimeToAuth(*auth, *realtime);
        app = std::make_unique<PurnamaApp>(*auth);
        addDashboards();
        app->resize(480, 820);
        app->show();
        // The first screen builds its form after the window's first frame.
        ASSERT_TRUE(testing_support::waitUntil([this] {
            QWidget* page = navigator()->currentPage();
            return !qobject_cast<LoginScreen*>(page) || page->findChild<QWidget*>(QStringLiteral("loginContent"));
        }));
    }
    void addDashboards()
    {
        for (const RoleInfo& role : Roles::all()) {
            const QString route = role.dashboardRoute;
            if (route == AppRoutes::adminDashboard)
                continue;
            app->navigator()->addRoute(route, [this, route](const QVariant&) {
                ++built[route];
                return new QLabel(route);
            });
        }
    }

    // A session kept by an earlier run of the application for `email`.
    void keepSessionOf(const QString& email)
    {
        std::unique_ptr<supabase::SupabaseClient> earlier =
            testing_support::signedInClient(localbase(), sessionStore, email);
        testing_support::waitFor(earlier->auth().sessionSaved());
    }

    toolkit::Navigator* navigator() const { return app->navigator(); }
    LoginScreen* login() const { return qobject_cast<LoginScreen*>(navigator()->currentPage()); }
    template <typename T> T* find(const char* name) const
    {
        return navigator()->currentPage()->findChild<T*>(QString::fromLatin1(name));
    }
    toolkit::TextField* emailField() const { return find<toolkit::TextField>("emailField"); }
    toolkit::TextField* passwordField() const { return find<toolkit::TextField>("passwordField"); }
    // Waits until the opening animation has brought the form in.
    void waitForOpening() const
    {
        QWidget* content = find<QWidget>("loginContent");
        ASSERT_TRUE(testing_support::waitUntil([content] { return content->graphicsEffect() == nullptr; }, 3000));
    }
    QString notice() const { return testing_support::lastNotice(app.get()); }

    // Types into the form and presses "Masuk"; waits until the sign-in has run.
    void signIn(const QString& email, const QString& password, bool remember = false)
    {
        ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(emailField(), email));
        ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(passwordField(), password));
        // The box toggles from anywhere on its row, the label included.
        auto* box = find<toolkit::CheckBox>("rememberCheck");
        if (box->isChecked() != remember)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 8, box->height() / 2));
        ASSERT_EQ(box->isChecked(), remember);
        QTest::mouseClick(find<toolkit::Button>("loginButton"), Qt::LeftButton);
        ASSERT_TRUE(testing_support::waitUntil([&] { return !auth->isLoading(); }, 10000));
        // Its answer shown: a notice, or the form left for the next screen.
        ASSERT_TRUE(testing_support::waitUntil([&] {
            QWidget* page = navigator()->currentPage();
            return !notice().isEmpty() || !page || !page->findChild<QWidget*>(QStringLiteral("loginContent"));
        }));
    }

    platform::ScopedOverride<platform::MemorySettingsStore> settings;
    platform::ScopedOverride<platform::MemoryCredentialStore> credentials;
    platform::ScopedOverride<platform::ManualConnectivity> connectivity;
    platform::MemoryCredentialStore sessionStore;
    std::unique_ptr<supabase::SupabaseClient> client;
    std::unique_ptr<supabase::SupabaseClient::ScopedInstance> instance;
    std::unique_ptr<AuthProvider> auth;
    std::unique_ptr<RealtimeService> realtime;
    std::unique_ptr<PurnamaApp> app;
    QHash<QString, int> built; // dashboards built, by route
};

// The window maps and draws the background first; the form's column is built right after.
TEST_F(PurnamaAppTest, TheWindowShowsItsFirstFrameBeforeTheFormIsBuilt)
{
    testing_support::waitFor(auth->init());
    app = std::make_unique<PurnamaApp>(*auth);
    ASSERT_NE(login(), nullptr);
    EXPECT_EQ(login()->findChild<QWidget*>(QStringLiteral("loginContent")), nullptr);
    app->resize(480, 820);
    app->show();
    ASSERT_TRUE(testing_support::waitUntil(
        [this] { return login()->findChild<QWidget*>(QStringLiteral("loginContent")) != nullptr; }));
    EXPECT_TRUE(app->testAttribute(Qt::WA_Mapped));
    waitForOpening();
    EXPECT_TRUE(emailField()->isVisible());
    EXPECT_TRUE(find<toolkit::Button>("loginButton")->isEnabled());
}

TEST_F(PurnamaAppTest, WithoutAStoredSessionTheFormShowsAndNothingStarts)
{
    open();
    EXPECT_EQ(app->windowTitle(), "Wiramani Mobile");
    EXPECT_EQ(QLocale().name(), "en_US") << "the toolkit's own texts stay English";
    EXPECT_EQ(QApplication::font().pixelSize(), 14) << "sized in pixels: the system's text scaling leaves it";
    EXPECT_EQ(navigator()->routeNames(), QStringList({"/", "/login"})) << "a login screen at the root and one above it";
    ASSERT_NE(login(), nullptr);
    EXPECT_TRUE(emailField()->isVisible());
    EXPECT_FALSE(realtime->isRunning());
    EXPECT_FALSE(find<QWidget>("offlineBanner")->isVisible());
    EXPECT_TRUE(find<QWidget>("assetLogo")->isVisible()) << "no configured logo: the packaged image";
    EXPECT_EQ(find<QLabel>("versionFooter")->text(), "Wiramani Mobile v24.04.27");

    // A back action never leaves the login screen; the first one only hints.
    EXPECT_TRUE(navigator()->maybePop());
    EXPECT_EQ(navigator()->depth(), 2);
    EXPECT_EQ(notice(), "Tekan sekali lagi untuk keluar aplikasi");
    waitForOpening();
    testing_support::saveGrab(app.get(), QStringLiteral("login_online"));
}

TEST_F(PurnamaAppTest, InvalidFieldsShowTheirMessagesAndSendNothing)
{
    open();
    waitForOpening();
    // Where the logo block and the form sit before any message shows.
    auto placeOf = [this](const char* name) {
        QWidget* part = find<QWidget>(name);
        return QRect(part->mapTo(app.get(), QPoint()), part->size());
    };
    const char* const parts[] = {"logoFrame", "appTitle", "loginCard", "loginButton"};
    QHash<QString, QRect> before;
    for (const char* name : parts)
        before.insert(QString::fromLatin1(name), placeOf(name));
    struct Case {
        QString email, password, emailError, passwordError;
    };
    const QList<Case> cases{
        {"ani.sekolah.test", kPassword, "Email tidak valid", ""},
        {"ani@sekolah.test", "12345", "", "Minimal 6 karakter"},
        {"", "", "Email tidak valid", "Minimal 6 karakter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email.toStdString() + " / " + c.password.toStdString());
        QSignalSpy notifications(auth.get(), &toolkit::ChangeNotifier::changed);
        ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(emailField(), c.email));
        ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(passwordField(), c.password));
        QTest::mouseClick(find<toolkit::Button>("loginButton"), Qt::LeftButton);
        EXPECT_TRUE(testing_support::waitUntil([&] {
            return emailField()->errorText() == c.emailError && passwordField()->errorText() == c.passwordError;
        }));
        EXPECT_EQ(emailField()->errorText(), c.emailError);
        EXPECT_EQ(passwordField()->errorText(), c.passwordError);
        EXPECT_EQ(notifications.count(), 0) << "no sign-in was started";
        // The messages take room kept for them: the column does not jump.
        for (const char* name : parts)
            EXPECT_EQ(placeOf(name), before.value(QString::fromLatin1(name))) << name;
        // The messages stay while typing; only the next press checks again.
        passwordField()->lineEdit()->end(false);
        QTest::keyClicks(passwordField()->lineEdit(), QStringLiteral("x"));
        EXPECT_EQ(passwordField()->errorText(), c.passwordError);
    }
    testing_support::runPosted();
    testing_support::saveGrab(app.get(), QStringLiteral("login_invalid_fields"));
}

TEST_F(PurnamaAppTest, RefusedSignInsShowTheirOwnTextAndKeepTheForm)
{
    testing_support::createStaff(localbase(), QStringLiteral("ani@sekolah.test"), QStringLiteral("Ani"),
                                 QStringLiteral("wali_kelas"));
    localbase().createUser(QStringLiteral("tamu@sekolah.test"), kPassword); // no `users` row
    open();
    struct Case {
        QString email, password;
        QString notice;
    };
    const QList<Case> cases{
        {"ani@sekolah.test", "salah-sandi", "Invalid login credentials"},
        {"tamu@sekolah.test", kPassword, "Akun belum terdaftar di sistem. Hubungi admin."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email.toStdString());
        signIn(c.email, c.password);
        EXPECT_EQ(notice(), c.notice);
        EXPECT_EQ(auth->error().value_or(QString()), c.notice) << "the backend's own text, not substituted";
        EXPECT_FALSE(auth->user().has_value());
        EXPECT_FALSE(client->auth().currentSession().has_value());
        EXPECT_EQ(navigator()->currentRouteName(), "/login");
        EXPECT_EQ(emailField()->text(), c.email) << "the form keeps what was typed";
        EXPECT_EQ(passwordField()->text(), c.password);
    }
}

TEST_F(PurnamaAppTest, TooManyWrongPasswordsShowTheBackendsRateLimitText)
{
    testing_support::createStaff(localbase(), QStringLiteral("ani@sekolah.test"), QStringLiteral("Ani"),
                                 QStringLiteral("wali_kelas"));
    open();
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        signIn(QStringLiteral("ani@sekolah.test"), QStringLiteral("salah-sandi"));
        EXPECT_EQ(notice(), "Invalid login credentials");
    }
    // The sixth wrong password in the minute, and then the right one: the backend refuses both
    // unchecked, and the screen shows its text as it does for every refusal.
    for (const QString& password : {QStringLiteral("salah-sandi"), kPassword}) {
        signIn(QStringLiteral("ani@sekolah.test"), password);
        EXPECT_EQ(notice(), "Request rate limit reached");
        EXPECT_EQ(auth->error().value_or(QString()), "Request rate limit reached");
        EXPECT_FALSE(auth->user().has_value());
        EXPECT_FALSE(client->auth().currentSession().has_value());
        EXPECT_EQ(navigator()->currentRouteName(), "/login");
        EXPECT_EQ(passwordField()->text(), password) << "the form keeps what was typed";
    }
    testing_support::saveGrab(app.get(), QStringLiteral("login_rate_limited"));
}

TEST_F(PurnamaAppTest, SignInTrimsTheEmailRemembersThePasswordAsTypedAndGreets)
{
    // A password with spaces at both ends, which must reach the backend as typed.
    const QString spaced = QStringLiteral("  kata sandi  ");
    const QString id = localbase().createUser(QStringLiteral("ani@sekolah.test"), spaced);
    localbase().db().exec(QStringLiteral("INSERT INTO public.users (id, email, full_name, role) VALUES ('%1', "
                                         "'ani@sekolah.test', 'Ani', 'wali_kelas')")
                              .arg(id));
    open();
    signIn(QStringLiteral("  ani@sekolah.test \t"), spaced, true);
    ASSERT_TRUE(auth->user().has_value()) << notice().toStdString();
    EXPECT_EQ(notice(), "") << "stored: no notice";
    EXPECT_EQ(navigator()->currentRouteName(), "/wali-kelas/dashboard") << "one role: its dashboard";
    EXPECT_EQ(navigator()->routeNames(), QStringList({"/", "/wali-kelas/dashboard"}));
    EXPECT_TRUE(realtime->isRunning()) << "the sign-in starts the realtime notifier";

    const QList<QWidget*> toasts = toolkit::ToastLayer::toasts(app.get());
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0]->findChild<QLabel*>(QStringLiteral("toastTitle"))->text(), "Selamat datang");
    EXPECT_EQ(toasts[0]->findChild<QLabel*>(QStringLiteral("toastMessage"))->text(), "Login berhasil");

    EXPECT_EQ(testing_support::waitFor(auth->loadSavedCredentials()),
              std::make_optional(std::make_pair(QStringLiteral("ani@sekolah.test"), spaced)));

    // The next opening fills the form with what was remembered; unticked, a sign-in forgets it.
    testing_support::waitFor(auth->logout());
    navigator()->pushNamedAndRemoveUntil(QStringLiteral("/login"), toolkit::Navigator::none());
    ASSERT_TRUE(testing_support::waitUntil([&] { return emailField()->text() == "ani@sekolah.test"; }));
    EXPECT_EQ(passwordField()->text(), spaced);
    EXPECT_TRUE(find<toolkit::CheckBox>("rememberCheck")->isChecked());
    signIn(QStringLiteral("ani@sekolah.test"), spaced, false);
    ASSERT_TRUE(auth->user().has_value());
    EXPECT_EQ(testing_support::waitFor(auth->loadSavedCredentials()), std::nullopt);
}

TEST_F(PurnamaAppTest, WithoutACredentialStoreNothingIsRememberedAndTheBoxSaysSo)
{
    testing_support::createStaff(localbase(), QStringLiteral("ani@sekolah.test"), QStringLiteral("Ani"),
                                 QStringLiteral("wali_kelas"), {QStringLiteral("bk")});
    open();
    credentials->setAvailable(false);
    // The screen is replaced by the chooser right after the save attempt: record what the box did.
    QList<bool> ticks;
    QObject::connect(find<toolkit::CheckBox>("rememberCheck"), &QAbstractButton::toggled,
                     [&ticks](bool on) { ticks << on; });
    signIn(QStringLiteral("ani@sekolah.test"), kPassword, true);
    ASSERT_TRUE(auth->user().has_value());
    EXPECT_EQ(ticks, QList<bool>({true, false})) << "ticked by the user, unticked after the refused save";
    // Not silently: a warning says so, and stays over the chooser that replaced the screen.
    EXPECT_EQ(navigator()->currentRouteName(), "/role-selection");
    EXPECT_EQ(notice(), "Password tidak dapat disimpan di perangkat ini");
    EXPECT_EQ(notice(), LoginScreen::passwordNotStoredMessage());
    ASSERT_FALSE(testing_support::noticesShown(app.get()).isEmpty());
    EXPECT_EQ(testing_support::noticesShown(app.get()).last().kind, "warning");
    testing_support::saveGrab(app.get(), QStringLiteral("login_password_not_stored"));
    credentials->setAvailable(true);
    EXPECT_EQ(testing_support::waitFor(auth->loadSavedCredentials()), std::nullopt);
}

TEST_F(PurnamaAppTest, SeveralRolesSignedInThroughTheFormReachTheChooser)
{
    testing_support::createStaff(localbase(), QStringLiteral("guru@sekolah.test"), QStringLiteral("Guru"),
                                 QStringLiteral("guru_mapel"), {QStringLiteral("wali_kelas"), QStringLiteral("piket")});
    settings->setString(QStringLiteral("active_role"), QStringLiteral("piket")); // a sign-in starts without one
    open();
    // Enter in the e-mail field moves on to the password; Enter there signs in.
    ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(emailField(), QStringLiteral("guru@sekolah.test")));
    emailField()->lineEdit()->setFocus();
    QTest::keyClick(emailField()->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(passwordField()->lineEdit()->hasFocus());
    QTest::keyClicks(passwordField()->lineEdit(), kPassword);
    QTest::keyClick(passwordField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(
        testing_support::waitUntil([&] { return navigator()->currentRouteName() == "/role-selection"; }, 10000));
    EXPECT_EQ(navigator()->currentRouteName(), "/role-selection");
    EXPECT_EQ(navigator()->routeNames(), QStringList({"/", "/role-selection"}));
}

// A dashboard standing in as a screen with the navigation drawer: signed in through the form, the
// administrator reaches the drawer, the user guide from it, and signs out from the guide's drawer.
TEST_F(PurnamaAppTest, AnAdministratorSignedInThroughTheFormReachesTheDrawerAndTheGuide)
{
    testing_support::createStaff(localbase(), QStringLiteral("admin@sekolah.test"), QStringLiteral("Rahmat Hidayat"),
                                 QStringLiteral("admin"));
    open();
    waitForOpening();
    signIn(QStringLiteral("admin@sekolah.test"), kPassword);
    ASSERT_EQ(navigator()->currentRouteName(), "/admin/dashboard");

    const auto openDrawer = [&] {
        // The dashboard's scaffold sits inside its back guard.
        QWidget* page = navigator()->currentPage();
        auto* scaffold = qobject_cast<toolkit::Scaffold*>(page) ? qobject_cast<toolkit::Scaffold*>(page)
                                                                : page->findChild<toolkit::Scaffold*>();
        EXPECT_NE(scaffold, nullptr);
        return testing_support::openDrawer(scaffold);
    };
    const auto row = [](QWidget* drawer, const char* name, const QString& label) -> QWidget* {
        for (QWidget* w : drawer->findChildren<QWidget*>(QString::fromLatin1(name)))
            if (w->property("label").toString() == label || name != std::string_view("drawerItem"))
                return w;
        return nullptr;
    };
    AppDrawer* drawer = openDrawer();
    ASSERT_NE(drawer, nullptr);
    EXPECT_EQ(drawer->findChild<QLabel*>(QStringLiteral("drawerUserName"))->text(), "Rahmat Hidayat");
    QWidget* guide = row(drawer, "drawerItem", QStringLiteral("Panduan"));
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->property("available").toBool());
    QTest::mouseClick(guide, Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil([&] { return navigator()->currentRouteName() == "/panduan"; }));
    EXPECT_EQ(navigator()->routeNames(), QStringList({"/", "/admin/dashboard", "/panduan"}));
    // The guide's cards have come in: each switches its entrance effect off at its end.
    ASSERT_TRUE(testing_support::waitUntil([&] {
        const QList<QWidget*> all = navigator()->currentPage()->findChildren<QWidget*>();
        return std::none_of(all.begin(), all.end(), [](QWidget* w) {
            return w->graphicsEffect() && w->graphicsEffect()->isEnabled()
                   && qstrcmp(w->graphicsEffect()->metaObject()->className(), "EntranceEffect") == 0;
        });
    }));
    QStringList texts;
    for (QLabel* label : navigator()->currentPage()->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Portal Admin")) << texts.join(" | ").toStdString();
    testing_support::saveGrab(app.get(), QStringLiteral("app_admin_guide"));

    // Signing out from the guide's own drawer leaves the login screen alone.
    QWidget* page = navigator()->currentPage();
    auto* scaffold = qobject_cast<toolkit::Scaffold*>(page) ? qobject_cast<toolkit::Scaffold*>(page)
                                                            : page->findChild<toolkit::Scaffold*>();
    ASSERT_NE(scaffold, nullptr);
    QTest::mouseClick(row(testing_support::openDrawer(scaffold), "drawerLogout", {}), Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil([&] { return toolkit::topDialog(app.get()) != nullptr; }));
    QDialog* question = toolkit::topDialog(app.get());
    ASSERT_NE(question, nullptr);
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("confirmButton")), Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !auth->user() && navigator()->depth() == 1; }));
    EXPECT_EQ(navigator()->routeNames(), QStringList({"/login"}));
}

TEST_F(PurnamaAppTest, RestoredSessionMovesOnByItselfAndRefreshesWhenExpired)
{
    testing_support::createStaff(localbase(), QStringLiteral("guru@sekolah.test"), QStringLiteral("Guru"),
                                 QStringLiteral("guru_mapel"), {QStringLiteral("wali_kelas"), QStringLiteral("bk")});
    keepSessionOf(QStringLiteral("guru@sekolah.test"));
    // The earlier run chose "bk" and its session has expired since.
    settings->setString(QStringLiteral("active_role"), QStringLiteral("bk"));
    const QString key = client->auth().storageKey();
    QJsonObject stored =
        QJsonDocument::fromJson(testing_support::waitFor(sessionStore.read(key)).value_or(QString()).toUtf8()).object();
    const QString oldRefresh = stored.value(QStringLiteral("refresh_token")).toString();
    stored.insert(QStringLiteral("expires_at"), double(QDateTime::currentSecsSinceEpoch() - 600));
    testing_support::waitFor(sessionStore.write(key, QString::fromUtf8(QJsonDocument(stored).toJson())));
    newRun();
    open();
    ASSERT_TRUE(auth->user().has_value());
    EXPECT_NE(client->auth().currentSession()->refreshToken, oldRefresh) << "the expired session was refreshed";
    EXPECT_FALSE(client->auth().currentSession()->isExpired());
    EXPECT_TRUE(realtime->isRunning()) << "running before the first frame";
    EXPECT_EQ(navigator()->currentRouteName(), "/bk/dashboard") << "the saved active role's dashboard, no form";
    EXPECT_EQ(built.value(QStringLiteral("/bk/dashboard")), 1) << "only the login screen on top moves on";
    EXPECT_EQ(navigator()->routeNames(), QStringList({"/", "/bk/dashboard"}));
    EXPECT_TRUE(toolkit::ToastLayer::toasts(app.get()).isEmpty()) << "no greeting without a sign-in";
}

TEST_F(PurnamaAppTest, AccountWithoutAKnownRoleStaysOnTheFormSignedOut)
{
    testing_support::createStaff(localbase(), QStringLiteral("satpam@sekolah.test"), QStringLiteral("Satpam"),
                                 QStringLiteral("satpam"));
    testing_support::createStaff(localbase(), QStringLiteral("dua@sekolah.test"), QStringLiteral("Dua"),
                                 QStringLiteral("satpam"), {QStringLiteral("penjaga")});
    testing_support::createStaff(localbase(), QStringLiteral("guru@sekolah.test"), QStringLiteral("Guru"),
                                 QStringLiteral("wali_kelas"), {QStringLiteral("satpam")});

    {
        SCOPED_TRACE("signed in through the form, one unknown role or only unknown roles");
        open();
        for (const QString& email : {QStringLiteral("satpam@sekolah.test"), QStringLiteral("dua@sekolah.test")}) {
            signIn(email, kPassword);
            EXPECT_EQ(notice(), LoginScreen::unknownRoleMessage());
            EXPECT_EQ(notice(), "Akun Anda belum memiliki peran yang dikenali. Hubungi admin.");
            EXPECT_FALSE(auth->user().has_value());
            EXPECT_FALSE(client->auth().currentSession().has_value());
            EXPECT_EQ(navigator()->routeNames(), QStringList({"/", "/login"}));
            EXPECT_TRUE(toolkit::ToastLayer::toasts(app.get()).isEmpty()) << "no greeting";
        }
        app.reset();
    }
    {
        SCOPED_TRACE("a restored session whose saved active role is unknown");
        keepSessionOf(QStringLiteral("guru@sekolah.test"));
        settings->setString(QStringLiteral("active_role"), QStringLiteral("satpam"));
        newRun();
        QSignalSpy signedOut(auth.get(), &AuthProvider::signedOut);
        open();
        EXPECT_TRUE(testing_support::waitUntil([&] { return !auth->user() && !notice().isEmpty(); }));
        EXPECT_EQ(navigator()->currentRouteName(), "/login");
        EXPECT_EQ(notice(), LoginScreen::unknownRoleMessage());
        EXPECT_FALSE(testing_support::waitFor(sessionStore.read(client->auth().storageKey())).has_value())
            << "the stored session is gone";
        EXPECT_FALSE(realtime->isRunning());
        EXPECT_EQ(signedOut.count(), 1) << "one sign-out, by the login screen on top";
    }
}

TEST_F(PurnamaAppTest, SignOutDiscardsSchoolDataAndStopsTheNotifier)
{
    testing_support::createStaff(localbase(), QStringLiteral("ani@sekolah.test"), QStringLiteral("Ani"),
                                 QStringLiteral("wali_kelas"));
    testing_support::createStaff(localbase(), QStringLiteral("budi@sekolah.test"), QStringLiteral("Budi"),
                                 QStringLiteral("wali_kelas"));
    open();
    app->registerSchoolData<SchoolDataProbe>();
    signIn(QStringLiteral("ani@sekolah.test"), kPassword);
    QPointer<SchoolDataProbe> first = &toolkit::read<SchoolDataProbe>();
    first->classes = QStringLiteral("kelas Ani");
    ConnectivityProvider* connectivityState = &toolkit::read<ConnectivityProvider>();
    ASSERT_TRUE(realtime->isRunning());
    QPointer<AttendanceProvider> attendance = &toolkit::read<AttendanceProvider>();
    QPointer<PermissionProvider> permissions = &toolkit::read<PermissionProvider>();
    testing_support::waitFor(permissions->loadPermissions(QStringLiteral("00000000-0000-0000-0000-000000000000")));
    ASSERT_TRUE(permissions->hasChannel());

    testing_support::waitFor(auth->logout());
    EXPECT_FALSE(permissions->hasChannel()) << "the permission channel closes at sign-out";
    EXPECT_NE(&toolkit::read<PermissionProvider>(), permissions.data());
    EXPECT_NE(&toolkit::read<AttendanceProvider>(), attendance.data());
    EXPECT_FALSE(realtime->isRunning()) << "nobody signed in: the notifier stops";
    SchoolDataProbe& fresh = toolkit::read<SchoolDataProbe>();
    EXPECT_NE(&fresh, first.data());
    EXPECT_TRUE(fresh.classes.isEmpty()) << "the next user starts from a fresh object";
    EXPECT_EQ(&toolkit::read<ConnectivityProvider>(), connectivityState) << "kept across users";
    testing_support::settle(50); // time for a release of the object that must not come
    EXPECT_FALSE(first.isNull()) << "the dashboard of the previous session is still open and may hold it";

    navigator()->pushNamedAndRemoveUntil(QStringLiteral("/login"), toolkit::Navigator::none());
    EXPECT_TRUE(testing_support::waitUntil([&] { return first.isNull(); })) << "released once its pages are gone";
    signIn(QStringLiteral("budi@sekolah.test"), kPassword);
    ASSERT_TRUE(auth->user().has_value());
    EXPECT_TRUE(realtime->isRunning());
}

TEST_F(PurnamaAppTest, OfflineBandFollowsTheConnectionAndSignInIsStillTried)
{
    testing_support::createStaff(localbase(), QStringLiteral("ani@sekolah.test"), QStringLiteral("Ani"),
                                 QStringLiteral("wali_kelas"));
    connectivity->setOnline(false);
    open();
    QWidget* band = find<QWidget>("offlineBanner");
    EXPECT_TRUE(testing_support::waitUntil([&] { return band->isVisible(); })) << "from the first frame on";
    EXPECT_EQ(find<QLabel>("offlineText")->text(), "Tidak ada koneksi internet");
    waitForOpening();
    testing_support::saveGrab(app.get(), QStringLiteral("login_offline"));

    signIn(QStringLiteral("ani@sekolah.test"), QStringLiteral("salah-sandi"));
    EXPECT_EQ(notice(), "Invalid login credentials") << "the attempt reached the backend";
    connectivity->setOnline(true);
    EXPECT_TRUE(testing_support::waitUntil([&] { return !band->isVisible(); }));
}

TEST_F(PurnamaAppTest, ConfiguredLogoReplacesThePackagedImage)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(QColor(0x6A, 0x1B, 0x9A));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    localbase().db().exec(QStringLiteral("INSERT INTO public.app_config (key, value) VALUES ('logo_url', ''), "
                                         "('logo_base64', '%1')")
                              .arg(QString::fromLatin1(png.toBase64())));
    open();
    auto* logo = find<StorageImage>("logoImage");
    ASSERT_TRUE(testing_support::waitUntil([&] { return !logo->image().isNull(); }));
    EXPECT_TRUE(logo->isVisible());
    EXPECT_EQ(logo->size(), QSize(72, 72));
    EXPECT_FALSE(find<QWidget>("assetLogo")->isVisible());
    const QImage drawn = logo->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2), QColor(0x6A, 0x1B, 0x9A)) << "the logo is drawn";
}

TEST_F(PurnamaAppTest, StartUpShowsTheLoginScreenFirstThenRestoresTheSessionAndMovesOn)
{
    testing_support::createStaff(localbase(), QStringLiteral("ani@sekolah.test"), QStringLiteral("Ani"),
                                 QStringLiteral("wali_kelas"));
    keepSessionOf(QStringLiteral("ani@sekolah.test"));
    newRun(false);
    QSignalSpy restores(auth.get(), &AuthProvider::restored);
    app = startApplication(*auth, *realtime);
    QSignalSpy updateChecks(app.get(), &PurnamaApp::updateCheckFinished);
    addDashboards();
    // Nothing before the window waited for the restore: it is shown with the login screen on top
    // while the stored session is not even read from the credential store yet.
    EXPECT_TRUE(app->isVisible());
    EXPECT_TRUE(auth->isRestoring());
    EXPECT_FALSE(client->auth().isReady());
    EXPECT_FALSE(auth->user().has_value());
    EXPECT_NE(login(), nullptr);
    EXPECT_FALSE(realtime->isRunning());

    ASSERT_TRUE(testing_support::waitUntil([&] { return restores.count() == 1; }, 10000));
    EXPECT_FALSE(auth->isRestoring());
    ASSERT_TRUE(auth->user().has_value());
    EXPECT_TRUE(realtime->isRunning()) << "the restore started the notifier";
    ASSERT_TRUE(testing_support::waitUntil([&] { return navigator()->currentRouteName() == "/wali-kelas/dashboard"; }))
        << "the login screen on top moved on once the session was back";
    EXPECT_EQ(navigator()->routeNames(), QStringList({"/", "/wali-kelas/dashboard"}));
    EXPECT_TRUE(testing_support::waitUntil([&] { return updateChecks.count() == 2; }, 10000))
        << "one check after the first frame (nobody signed in yet), one after the restore";
    testing_support::waitFor(auth->logout());
    EXPECT_FALSE(realtime->isRunning()) << "the listener of start-up outlives nothing it needs";
}

// A registered update: one dialog after the sign-in, none more while it shows (another
// notification runs the check again), and a tap outside closes it only when not critical.
TEST_F(PurnamaAppTest, UpdateDialogOpensOnceAndOnlyANonCriticalOneClosesFromOutside)
{
    testing_support::createStaff(localbase(), QStringLiteral("guru@sekolah.test"), QStringLiteral("Guru"),
                                 QStringLiteral("guru_mapel"), {QStringLiteral("wali_kelas")});
    for (const bool critical : {false, true}) {
        SCOPED_TRACE(critical ? "critical" : "not critical");
        localbase().db().exec(QStringLiteral("DELETE FROM public.app_versions; INSERT INTO public.app_versions "
                                             "(version_code, version_name, exe_url, is_critical, released_at) VALUES "
                                             "(28, '24.05.28', 'setup/app.exe', %1, now())")
                                  .arg(critical ? "true" : "false"));
        open();
        QSignalSpy checks(app.get(), &PurnamaApp::updateCheckFinished);
        EXPECT_EQ(app->findChildren<UpdateDialog*>().size(), 0) << "nobody signed in: no check reached the backend";

        signIn(QStringLiteral("guru@sekolah.test"), kPassword);
        ASSERT_TRUE(testing_support::waitUntil([&] { return app->isUpdateDialogShowing(); }, 10000));
        // Choosing the active role notifies again; that check finds the same version.
        const int before = checks.count();
        auth->setActiveRole(QStringLiteral("wali_kelas"));
        ASSERT_TRUE(testing_support::waitUntil([&] { return checks.count() > before; }, 10000));
        testing_support::settle(50); // time for a second dialog that must not open
        EXPECT_EQ(app->findChildren<UpdateDialog*>().size(), 1) << "one update dialog at a time";

        QDialog* dialog = toolkit::topDialog(app.get());
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
        if (critical)
            testing_support::settle(50); // time for a close that must not come
        else
            EXPECT_TRUE(testing_support::waitUntil([&] { return !app->isUpdateDialogShowing(); }));
        EXPECT_EQ(app->isUpdateDialogShowing(), critical) << "the barrier closes only a non-critical dialog";
        testing_support::waitFor(auth->logout());
        app.reset();
    }
}

// Where the window opens, for screens of several sizes and window frames.
TEST(WindowPlacement, FitsTheAvailableAreaCentredAndMaximisesWhenTheMinimumDoesNotFit)
{
    const QSize minimum = PurnamaApp::kMinimumSize;
    struct Case {
        const char* name;
        QRect available;
        QMargins frame;
        WindowPlacement expected;
    };
    const Case cases[] = {
        {"large screen: the preferred size, centred", QRect(0, 0, 1920, 1080), {}, {QRect(320, 140, 1280, 800), false}},
        {"second screen to the right", QRect(1920, 0, 1920, 1080), {}, {QRect(2240, 140, 1280, 800), false}},
        {"1366 x 768 laptop: as high as the screen", QRect(0, 0, 1366, 768), {}, {QRect(43, 0, 1280, 768), false}},
        {"the laptop with a task bar and a title bar",
         QRect(0, 0, 1366, 728),
         QMargins(8, 31, 8, 8),
         {QRect(43, 31, 1280, 689), false}},
        {"exactly the minimum", QRect(0, 0, 960, 600), {}, {QRect(0, 0, 960, 600), false}},
        {"the laptop at 150 % (910 x 512 logical)", QRect(0, 0, 910, 512), {}, {QRect(0, 0, 910, 512), true}},
        {"too narrow", QRect(0, 0, 959, 900), {}, {QRect(0, 0, 959, 900), true}},
        {"the minimum with no room for the frame",
         QRect(0, 0, 960, 600),
         QMargins(1, 30, 1, 1),
         {QRect(1, 30, 958, 569), true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowPlacement placement = initialWindowPlacement(c.available, minimum, c.frame);
        EXPECT_EQ(placement.geometry, c.expected.geometry);
        EXPECT_EQ(placement.maximized, c.expected.maximized);
        EXPECT_TRUE(c.available.contains(placement.geometry.marginsAdded(c.frame))) << "the frame stays on screen";
    }
}

// The real start-up on an offscreen laptop screen of 1366 x 768 pixels, at 100 % and at 150 %
// scaling: this program runs the case below as a child on that screen.
TEST(WindowOnScreen, OnALaptopScreenTheWindowAndANoticeStayOnTheScreen)
{
    struct Case {
        const char* name;
        int dpi;
        const char* expected;
    };
    for (const Case& c : {Case{"100 %", 96, "normal"}, Case{"150 %", 144, "maximized"}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QFile config(dir.filePath(QStringLiteral("screen.json")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768,
                                       "logicalDpi": %1, "logicalBaseDpi": 96, "dpr": 1}]})")
                         .arg(c.dpi)
                         .toUtf8());
        config.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                           QStringLiteral("offscreen:configfile=") + config.fileName());
        environment.insert(QStringLiteral("WIRAMANI_TEST_WINDOW"), QString::fromLatin1(c.expected));
        environment.insert(QStringLiteral("WIRAMANI_TEST_WINDOW_SHOT"),
                           QStringLiteral("window_laptop_%1").arg(c.dpi * 100 / 96));
        // Neither this run's shard nor the machine's own scaling settings reach the child.
        for (const char* name :
             {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_OUTPUT", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
              "QT_FONT_DPI", "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_USE_PHYSICAL_DPI"})
            environment.remove(QString::fromLatin1(name));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=WindowOnScreen.DISABLED_StartsFittedToTheScreenItRunsOn"),
                     QStringLiteral("--gtest_also_run_disabled_tests")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    }
}

// The child half of the case above (disabled in a plain run): start-up as main() does it, the
// theme left to the window, on the screen that the parent configured, against a backend that is
// not there.
TEST(WindowOnScreen, DISABLED_StartsFittedToTheScreenItRunsOn)
{
    const QString expected = qEnvironmentVariable("WIRAMANI_TEST_WINDOW");
    ASSERT_FALSE(expected.isEmpty()) << "runs as the child of OnALaptopScreenTheWindowAndANoticeStayOnTheScreen";
    platform::ScopedOverride<platform::MemorySettingsStore> settings;
    platform::ScopedOverride<platform::MemoryCredentialStore> credentials;
    platform::ScopedOverride<platform::ManualConnectivity> connectivity;
    platform::MemoryCredentialStore sessionStore;
    prepareToolkit(*qApp, ThemeSetup::WithWindow);
    EXPECT_TRUE(qApp->styleSheet().isEmpty()) << "the theme waits for the window";
    supabase::SupabaseClientOptions options;
    options.sessionStore = &sessionStore;
    options.restoreOnCreate = false;
    supabase::SupabaseClient client(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("anon"), options);
    supabase::SupabaseClient::ScopedInstance instance(client);
    AuthProvider auth(client);
    RealtimeService realtime(client);
    std::unique_ptr<PurnamaApp> app = startApplication(auth, realtime);
    // The whole theme is in place before the event loop draws the first frame.
    const AppThemeData theme = AppTheme::light();
    EXPECT_EQ(qApp->styleSheet(), theme.styleSheet);
    EXPECT_EQ(qApp->palette().color(QPalette::Window), AppTheme::surface());
    EXPECT_EQ(qApp->palette().color(QPalette::Highlight), theme.palette.color(QPalette::Highlight));
    EXPECT_EQ(qApp->font().family(), QStringLiteral("Roboto"));
    EXPECT_EQ(qApp->font().pixelSize(), 14);
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Roboto")));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !auth.isRestoring(); }, 10000));
    ASSERT_TRUE(testing_support::waitUntil([&] { // the opening animation has ended
        auto* content = app->findChild<QWidget*>(QStringLiteral("loginContent"));
        return content && content->graphicsEffect() == nullptr;
    }));

    const QRect available = app->screen()->availableGeometry();
    if (expected == "maximized") {
        EXPECT_NEAR(available.width(), 910, 1) << "1366 x 768 pixels at 150 %";
        EXPECT_EQ(available.height(), 512);
        EXPECT_TRUE(app->isMaximized()) << "smaller than the window's minimum";
    } else {
        EXPECT_EQ(available.size(), QSize(1366, 768));
        EXPECT_FALSE(app->isMaximized());
        EXPECT_EQ(app->width(), PurnamaApp::kPreferredSize.width());
    }
    EXPECT_TRUE(available.contains(app->frameGeometry())) << "the whole window, frame included";
    EXPECT_TRUE(available.contains(QRect(app->mapToGlobal(QPoint()), app->size())));

    SnackBarHelper::error(app->navigator()->currentPage(), QStringLiteral("Invalid login credentials"));
    ASSERT_TRUE(testing_support::waitUntil([&] {
        QWidget* shown = toolkit::NoticeHost::current(app.get());
        return shown && shown->isVisible();
    }));
    QWidget* notice = toolkit::NoticeHost::current(app.get());
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(notice->isVisible());
    const QRect shown(notice->mapToGlobal(QPoint()), notice->size());
    EXPECT_TRUE(available.contains(shown)) << "the notice at the window's bottom is on the screen";
    EXPECT_EQ(app->mapToGlobal(QPoint(0, app->height())).y() - (shown.bottom() + 1), 16);
    testing_support::saveGrab(app.get(), qEnvironmentVariable("WIRAMANI_TEST_WINDOW_SHOT"));
    app.reset();
}

// The demo school that scripts/run loads: every account signs in through the form and reaches its
// role's dashboard, or the chooser for the account with several roles.
class DemoSchoolAppTest : public PurnamaAppTest {
protected:
    localbase::testing::TestServerOptions options() const override { return testing_support::demoSchoolOptions(); }
};

TEST_F(DemoSchoolAppTest, EveryDemoAccountSignsInThroughTheForm)
{
    const QStringList rows =
        localbase()
            .db()
            .scalar(QStringLiteral("SELECT string_agg(u.email || ' ' || u.role || ' ' || "
                                   "(SELECT count(DISTINCT r) FROM (SELECT u.role AS r UNION SELECT "
                                   "ur.role FROM user_roles ur WHERE ur.user_id = u.id) x), ',' "
                                   "ORDER BY u.email) FROM users u"))
            .split(u',');
    ASSERT_GE(rows.size(), 15);
    open();
    QSet<QString> reached;
    for (const QString& row : rows) {
        const QStringList parts = row.split(u' ');
        SCOPED_TRACE(parts[0].toStdString());
        signIn(parts[0], QStringLiteral("wiramani-demo"));
        ASSERT_TRUE(auth->user().has_value()) << notice().toStdString();
        const QString expected =
            parts[2] == "1" ? Roles::routeForRole(parts[1]).value_or(QString()) : QStringLiteral("/role-selection");
        EXPECT_EQ(navigator()->currentRouteName(), expected);
        reached << navigator()->currentRouteName();
        if (expected == "/role-selection") {
            // The chooser leads on to the primary role's dashboard.
            auto* card = navigator()->currentPage()->findChild<QWidget*>(QStringLiteral("role_") + parts[1]);
            ASSERT_NE(card, nullptr);
            QTest::mouseClick(card, Qt::LeftButton);
            EXPECT_EQ(navigator()->currentRouteName(), Roles::routeForRole(parts[1]).value_or(QString()));
            reached << navigator()->currentRouteName();
        }
        testing_support::waitFor(auth->logout());
        navigator()->pushNamedAndRemoveUntil(QStringLiteral("/login"), toolkit::Navigator::none());
        ASSERT_TRUE(testing_support::waitUntil([&] { return navigator()->routeNames() == QStringList({"/login"}); }));
    }
    EXPECT_EQ(reached.size(), 14) << "the thirteen dashboards and the chooser";
}

} // namespace
