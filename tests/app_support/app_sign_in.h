#pragma once
// The whole application on a test's localbase, reached the way a user reaches it: the root view
// with the login form, signing in through it, and drawer items.
#include "app_support/app_client.h"
#include "app_support/screen_fixture.h"
#include "localbase/testing/localbase_test.h"
#include "platform/connectivity.h"
#include "platform/services.h"

#include <QSize>
#include <QString>
#include <memory>

class PurnamaApp;

namespace toolkit {
class Navigator;
}

namespace testing_support {

class AppSignInTest : public localbase::testing::LocalbaseTest, public ScreenActions {
protected:
    // Out of line: the application's type is complete only in the fixture's own file.
    AppSignInTest();
    ~AppSignInTest() override;

    // The application's window: clicks, dialogs and notices are read there.
    QWidget* screenWindow() const override;
    void SetUp() override;
    void TearDown() override;

    // The demo school of supabase/seed.sql; its accounts' password is kDemoPassword.
    static localbase::testing::TestServerOptions demoSchool();
    static inline const QString kDemoPassword = QString::fromLatin1(testing_support::kDemoPassword);

    // Shows the root view (420 × 860 unless told) and waits until its login form is ready. Routes
    // that the test stands in for can be added to navigator() afterwards.
    void openApp(QSize size = QSize(420, 860));
    // Types into the login form and presses its button.
    void signIn(const QString& email, const QString& password);
    // Opens the drawer of the current page and taps the item labelled `label`, opening its group
    // first when the item is folded away.
    void openFromDrawer(const QString& label);
    toolkit::Navigator* navigator() const;
    QWidget* currentPage() const;

    platform::ScopedOverride<platform::ManualConnectivity> connectivity;
    // The device stores, the backend client, the sign-in state and the realtime notifier.
    std::unique_ptr<AppClient> session;
    AuthProvider* auth = nullptr;
    RealtimeService* realtime = nullptr;
    std::unique_ptr<PurnamaApp> app;
};

} // namespace testing_support
