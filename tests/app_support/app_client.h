#pragma once
// What a screen test runs the application's code on: device stores in memory, the process's
// backend client over a test's localbase (as SupabaseClient::instance()), the sign-in state and
// the master-data notifier over it. Made first and dropped last by the test's fixture.
#include "localbase/testing/test_server.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "providers/auth_provider.h"
#include "services/realtime_service.h"
#include "supabase/supabase_client.h"

#include <memory>

namespace testing_support {

class AppClient {
public:
    explicit AppClient(localbase::testing::TestServer& server);
    ~AppClient();

    platform::ScopedOverride<platform::MemorySettingsStore> settings;
    platform::ScopedOverride<platform::MemoryCredentialStore> credentials;
    platform::MemoryCredentialStore sessionStore;
    std::unique_ptr<supabase::SupabaseClient> client;
    std::unique_ptr<supabase::SupabaseClient::ScopedInstance> instance;
    std::unique_ptr<AuthProvider> auth;
    std::unique_ptr<RealtimeService> realtime;
};

// A localbase loaded with the demo school of supabase/seed.sql; its accounts sign in with
// kDemoPassword.
inline constexpr const char* kDemoPassword = "wiramani-demo";
localbase::testing::TestServerOptions demoSchoolOptions();

} // namespace testing_support
