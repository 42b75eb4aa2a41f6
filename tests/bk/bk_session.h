#pragma once
// The counselling tests' backend sessions: clients of the test's localbase signed in as a given
// account (or nobody), the first one made standing as the process's backend client.
#include "app_support/app_client.h"
#include "localbase/testing/localbase_test.h"
#include "platform/credential_store.h"
#include "supabase/supabase_client.h"

#include "support/async.h"

#include <memory>
#include <vector>

namespace testing_support {

class BkSessionTest : public localbase::testing::LocalbaseTest {
protected:
    void TearDown() override
    {
        m_instance.reset();
        m_clients.clear();
        LocalbaseTest::TearDown();
    }

    // A client of `server` asking `pageSize` rows a page, signed in as `email` with `password`
    // unless the e-mail is empty.
    supabase::SupabaseClient& clientAs(localbase::testing::TestServer& server, const QString& email, int pageSize = 100,
                                       const QString& password = QString::fromLatin1(kDemoPassword))
    {
        supabase::SupabaseClientOptions o;
        o.sessionStore = &m_sessionStore;
        o.persistSession = false;
        o.fetchAllPageSize = pageSize;
        auto client = std::make_unique<supabase::SupabaseClient>(server.endpoint(), server.anonKey(), o);
        testing_support::waitFor(client->auth().ready());
        if (!email.isEmpty()) {
            QString login = email;
            QString secret = password;
            testing_support::waitFor(client->auth().signInWithPassword(std::move(login), std::move(secret)));
        }
        if (!m_instance)
            m_instance = std::make_unique<supabase::SupabaseClient::ScopedInstance>(*client);
        m_clients.push_back(std::move(client));
        return *m_clients.back();
    }

private:
    platform::MemoryCredentialStore m_sessionStore;
    std::vector<std::unique_ptr<supabase::SupabaseClient>> m_clients;
    std::unique_ptr<supabase::SupabaseClient::ScopedInstance> m_instance;
};

} // namespace testing_support
