#pragma once
// The whole application on a test's localbase, reached the way a user reaches it: the root view
// with the login form, signing in through it, and drawer items.
#include "localbase/testing/localbase_test.h"
#include "platform/connectivity.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "supabase/supabase_client.h"

#include <QString>
#include <memory>

class AuthProvider;
class PurnamaApp;
class RealtimeService;

namespace toolkit {
class Navigator;
}

namespace testing_support {

class AppSignInTest : public localbase::testing::LocalbaseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The demo school of supabase/seed.sql; its accounts' password is kDemoPassword.
    static localbase::testing::TestServerOptions demoSchool();
    static inline const QString kDemoPassword = QStringLiteral("wiramani-demo");

    // Shows the root view (420 × 860) and waits until its login form is ready. Routes that the
    // test stands in for can be added to navigator() afterwards.
    void openApp();
    // Types into the login form and presses its button.
    void signIn(const QString& email, const QString& password);
    // Opens the drawer of the current page and taps the item labelled `label`, opening its group
    // first when the item is folded away.
    void openFromDrawer(const QString& label);
    toolkit::Navigator* navigator() const;
    QWidget* currentPage() const;

    platform::ScopedOverride<platform::MemorySettingsStore> settings;
    platform::ScopedOverride<platform::MemoryCredentialStore> credentials;
    platform::ScopedOverride<platform::ManualConnectivity> connectivity;
    platform::MemoryCredentialStore sessionStore;
    std::unique_ptr<supabase::SupabaseClient> client;
    std::unique_ptr<supabase::SupabaseClient::ScopedInstance> instance;
    std::unique_ptr<AuthProvider> auth;
    std::unique_ptr<RealtimeService> realtime;
    std::unique_ptr<PurnamaApp> app;
};

} // namespace testing_support
