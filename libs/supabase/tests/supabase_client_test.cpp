// The process's one client and the names derived from the endpoint.
#include "platform/credential_store.h"
#include "supabase/storage_client.h"
#include "supabase/supabase_client.h"

#include <gtest/gtest.h>

namespace supabase {

TEST(SupabaseClientTest, OneClientPerProcessNamedAfterTheProjectReference)
{
    static platform::MemoryCredentialStore store;
    EXPECT_FALSE(SupabaseClient::isInitialized());
    EXPECT_THROW(SupabaseClient::instance(), std::logic_error);

    SupabaseClientOptions options;
    options.sessionStore = &store;
    SupabaseClient& first =
        SupabaseClient::initialize(QStringLiteral("https://abcdefgh.supabase.co/"), QStringLiteral("anon"), options);
    SupabaseClient& second =
        SupabaseClient::initialize(QStringLiteral("https://other.supabase.co"), QStringLiteral("x"), options);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(&SupabaseClient::instance(), &first);
    EXPECT_EQ(first.url(), QUrl(QStringLiteral("https://abcdefgh.supabase.co")));
    EXPECT_EQ(first.projectRef(), QStringLiteral("abcdefgh"));
    EXPECT_EQ(first.auth().storageKey(), QStringLiteral("sb-abcdefgh-auth-token"));
    EXPECT_EQ(first.storage().from(QStringLiteral("logos")).getPublicUrl(QStringLiteral("/logos//logo 1.png")),
              QStringLiteral("https://abcdefgh.supabase.co/storage/v1/object/public/logos/logos/logo%201.png"));
}

} // namespace supabase
