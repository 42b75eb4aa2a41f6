/*
 * Drives a whole Qt application in a test through its own login form and drawer. SetUp() builds
 * only the session; the window exists from openApp() on, and signIn() and openFromDrawer() act on
 * the page its navigator shows, so openApp() has to run before them. The raw auth and realtime
 * pointers are borrowed from the session and are cleared before it is destroyed.
 */
#include "app_support/app_sign_in.h"

#include "app_support/open_drawer.h"
#include "app_support/sign_in.h"
#include "providers/auth_provider.h"
#include "purnama_app.h"
#include "services/realtime_service.h"
#include "widgets/app_drawer.h"

#include "support/async.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/scaffold.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace testing_support {

AppSignInTest::AppSignInTest() = default;
AppSignInTest::~AppSignInTest() = default;

localbase::testing::TestServerOptions AppSignInTest::demoSchool() { return demoSchoolOptions(); }

void AppSignInTest::SetUp()
{
    // The session is built on the server that localbase() returns, so the base set-up runs first.
    LocalbaseTest::SetUp();
    prepareToolkit(*qApp);
    session = std::make_unique<AppClient>(localbase());
    auth = session->auth.get();
    realtime = session->realtime.get();
}

void AppSignInTest::TearDown()
{
    // The window was built on the session's sign-in state, so it goes before the session does.
    app.reset();
    auth = nullptr;
    realtime = nullptr;
    session.reset();
    LocalbaseTest::TearDown();
}

// A failing ASSERT leaves only this function, so a test that must not go on has to check for a
// fatal failure itself.
void AppSignInTest::openApp(QSize size)
{
    testing_support::waitFor(auth->init());
    bindRealtimeToAuth(*auth, *realtime);
    app = std::make_unique<PurnamaApp>(*auth);
    toolkit::Providers* providers = toolkit::Providers::current();
    ASSERT_NE(providers, nullptr);
    providers->registerValue<RealtimeService>(realtime);
    app->resize(size);
    app->show();
    ASSERT_TRUE(waitForLoginForm(*navigator(), 3000));
}

void AppSignInTest::signIn(const QString& email, const QString& password)
{
    ASSERT_TRUE(submitLoginForm(currentPage(), email, password));
}

void AppSignInTest::openFromDrawer(const QString& label)
{
    // A home screen sits inside its back guard, so the page's scaffold may be a child of it.
    QWidget* page = currentPage();
    // A null page passes through the cast as null and skips the search, so it ends at the
    // assertion instead of a crash.
    auto* scaffold = qobject_cast<toolkit::Scaffold*>(page);
    if (!scaffold && page)
        scaffold = page->findChild<toolkit::Scaffold*>();
    ASSERT_NE(scaffold, nullptr);
    ASSERT_TRUE(chooseFromDrawer(scaffold, label)) << label.toStdString();
}

QWidget* AppSignInTest::screenWindow() const { return app.get(); }

toolkit::Navigator* AppSignInTest::navigator() const { return app->navigator(); }

// Dereferences app, so it may be called only between openApp() and TearDown().
QWidget* AppSignInTest::currentPage() const { return app->navigator()->currentPage(); }

} // namespace testing_support
