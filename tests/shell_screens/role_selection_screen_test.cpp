// The role chooser against a signed-in user on the local backend.
#include "screens/auth/role_selection_screen.h"

#include "config/theme.h"
#include "providers/auth_provider.h"

#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "supabase/supabase_client.h"
#include "toolkit/fonts.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/icon_button.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Shows the role chooser to a user with two roles and follows both ways out of it, choosing a role
// and signing out. SetUp signs the user in, registers the provider and stacks the chooser above
// /login, so each test starts with the chooser on top. The tests then click real widgets and read
// the result from the navigator's stack, the provider and the settings store. Client, provider and
// navigator depend on one another, so TearDown releases them in a fixed order.
class RoleSelectionTest : public localbase::testing::LocalbaseTest {
protected:
    void SetUp() override
    {
        LocalbaseTest::SetUp();
        toolkit::registerBundledFonts();
        AppTheme::light().applyTo(qApp);
        // One primary and one further role: the smallest set that offers a choice and lets the
        // order of the cards be checked.
        testing_support::createStaff(localbase(), QStringLiteral("ani@sekolah.test"), QStringLiteral("Ani Rahmawati"),
                                     QStringLiteral("wali_kelas"), {QStringLiteral("bk")});
        supabase::SupabaseClientOptions options;
        // Passed as a bare pointer, so the store has to live longer than the client. Its place
        // above the client among the members ensures that.
        options.sessionStore = &sessionStore;
        client = std::make_unique<supabase::SupabaseClient>(localbase().endpoint(), localbase().anonKey(), options);
        testing_support::waitFor(client->auth().ready());
        auth = std::make_unique<AuthProvider>(*client);
        ASSERT_TRUE(testing_support::waitFor(
            auth->login(QStringLiteral("ani@sekolah.test"), QString::fromLatin1(testing_support::kStaffPassword))));
        providers.registerValue<AuthProvider>(auth.get());

        window.resize(480, 720);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        // The factories capture a plain pointer and run after the loop has ended. That works
        // because the names are string literals, which exist for the whole program; a temporary
        // string's data would be gone by then.
        for (const char* name : {"/login", "/wali-kelas/dashboard", "/bk/dashboard"})
            navigator->addRoute(QString::fromLatin1(name),
                                [name](const QVariant&) { return new QLabel(QString::fromLatin1(name)); });
        navigator->addRoute(QStringLiteral("/role-selection"), [](const QVariant&) { return new RoleSelectionScreen; });
        // Something has to lie below the chooser, so that a test can tell replacing the chooser
        // from clearing the whole stack.
        navigator->pushNamed(QStringLiteral("/login"));
        navigator->pushNamed(QStringLiteral("/role-selection"));
        window.show();
    }
    void TearDown() override
    {
        // The pages go first because they use the provider, which in turn was built on the client.
        // The deleted navigator leaves its parent's child list, so the window does not delete it
        // again.
        delete navigator;
        auth.reset();
        client.reset();
        LocalbaseTest::TearDown();
    }

    // The name pattern leaves out other cards on the page. The current page is asked each time,
    // since the chooser rebuilds its cards when the provider notifies it; call this only while the
    // chooser is on top.
    QList<toolkit::Card*> cards() const
    {
        return navigator->currentPage()->findChildren<toolkit::Card*>(QRegularExpression(QStringLiteral("^role_")));
    }

    platform::ScopedOverride<platform::MemorySettingsStore> settings;
    platform::ScopedOverride<platform::MemoryCredentialStore> credentials;
    platform::MemoryCredentialStore sessionStore;
    std::unique_ptr<supabase::SupabaseClient> client;
    std::unique_ptr<AuthProvider> auth;
    toolkit::Providers providers;
    QWidget window;
    toolkit::Navigator* navigator = new toolkit::Navigator(&window);
};

TEST_F(RoleSelectionTest, ShowsTheUsersRolesInOrderAndChoosingOneOpensItsDashboard)
{
    QWidget* screen = navigator->currentPage();
    auto* greeting = screen->findChild<QLabel*>(QStringLiteral("greeting"));
    EXPECT_EQ(greeting->text(), "Halo, Ani Rahmawati");
    EXPECT_EQ(greeting->font().weight(), QFont::Bold);
    const auto shown = cards();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0]->objectName(), "role_wali_kelas") << "the primary role first";
    EXPECT_EQ(shown[1]->objectName(), "role_bk");
    auto* label = shown[1]->findChild<QLabel*>(QStringLiteral("roleLabel"));
    EXPECT_EQ(label->text(), "BK");
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0xE91E63));
    EXPECT_EQ(label->font().pixelSize(), 16) << "the title-medium style, semi-bold";
    EXPECT_EQ(label->font().weight(), QFont::DemiBold);
    testing_support::saveGrab(&window, QStringLiteral("role_selection"));

    // Choosing "bk", the role that is not primary, shows that the click has an effect: the primary
    // role would prove little, as it could be active anyway.
    QTest::mouseClick(shown[1], Qt::LeftButton);
    EXPECT_EQ(navigator->routeNames(), QStringList({"/login", "/bk/dashboard"})) << "the chooser is replaced";
    // The choice has to be in the settings as well as in the provider. The store read here is the
    // in-memory one of this test, so the value cannot come from an earlier run.
    EXPECT_EQ(platform::Services::settings().getString(QStringLiteral("active_role")), QStringLiteral("bk"));
    EXPECT_EQ(auth->effectiveRole(), "bk");
}

TEST_F(RoleSelectionTest, UnknownRolesAreNotOfferedAndSignOutReturnsToLogin)
{
    // Adds the role to each row of public.users, so the test needs no user id.
    localbase().db().exec(
        QStringLiteral("INSERT INTO public.user_roles (user_id, role) SELECT id, 'operator' FROM public.users"));
    // A fresh sign-in picks the further role up; the chooser rebuilds on the notification.
    testing_support::waitFor(auth->logout());
    ASSERT_TRUE(testing_support::waitFor(
        auth->login(QStringLiteral("ani@sekolah.test"), QString::fromLatin1(testing_support::kStaffPassword))));
    // Makes the next checks meaningful: the provider now knows three roles, so two cards mean that
    // the chooser has left one out, not that the role never arrived.
    EXPECT_TRUE(auth->roles().contains(QStringLiteral("operator")));
    EXPECT_TRUE(testing_support::waitUntil([this] { return cards().size() == 2; }));
    EXPECT_EQ(cards().size(), 2) << "a key outside the role table leads nowhere, so it is not offered";

    auto* logout = navigator->currentPage()->findChild<toolkit::IconButton*>(QStringLiteral("logoutButton"));
    ASSERT_NE(logout, nullptr);
    QTest::mouseClick(logout, Qt::LeftButton);
    // Signing out goes through the backend before the route changes, hence the longer limit of ten
    // seconds.
    ASSERT_TRUE(testing_support::waitUntil([this] { return navigator->currentRouteName() == "/login"; }, 10000));
    EXPECT_FALSE(auth->user());
    // The lookup does not depend on the signed-in user, who does not hold this role.
    EXPECT_EQ(RoleSelectionScreen::routeForRole(QStringLiteral("tata_usaha")), "/tata-usaha/dashboard");
    // Keys are matched with their case: "Admin" is not "admin" and gives no route at all, rather
    // than some default.
    EXPECT_EQ(RoleSelectionScreen::routeForRole(QStringLiteral("Admin")), std::nullopt);
}

} // namespace
