#pragma once
// Fixture of the backend client's tests: a localbase of their own with a small school schema
// (people, classes, students, grades, a table of many rows, procedures, a storage bucket), and
// clients that keep their session in a memory credential store.
#include "localbase/server.h"
#include "localbase/testing/localbase_test.h"
#include "platform/credential_store.h"
#include "supabase/supabase_client.h"
#include "support/async.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <functional>
#include <memory>

namespace supabase::testing {

class SupabaseTest : public localbase::testing::LocalbaseTest {
protected:
    static constexpr const char* kEmail = "guru@example.com";
    static constexpr const char* kPassword = "rahasia-123";

    localbase::testing::TestServerOptions options() const override;
    void SetUp() override;

    // A client of the test's localbase whose session store is `store` (the fixture's by default).
    std::unique_ptr<SupabaseClient> makeClient(SupabaseClientOptions options = {},
                                               platform::CredentialStore* store = nullptr);
    // Signs `client` in as the fixture's user.
    void signIn(SupabaseClient& client);
    // Classes 7A, 8B, 9C, two teachers and five students (see the source for who is where).
    void seed();
    QString classId(const QString& name);
    QString studentId(const QString& fullName);

    // Waits for a task of the client on the event loop.
    template <typename T> static T wait(QCoro::Task<T> task, int timeoutMs = 15000)
    {
        return testing_support::waitFor(std::move(task), timeoutMs);
    }

    platform::MemoryCredentialStore m_store;
    QString m_userId;
};

// A second server on the test's database that can be stopped and started again on the same port,
// for what happens when the backend goes away and comes back.
class RestartableServer {
public:
    // Serves the database of `base` with its secret and storage folder, on a port of its own.
    explicit RestartableServer(const localbase::ServerConfig& base,
                               const std::function<void(localbase::ServerConfig&)>& adjust = {});
    ~RestartableServer();

    void stop();
    void start();
    QString endpoint() const;
    QString anonKey() const;
    localbase::ServerConfig& config() { return m_config; }

private:
    localbase::ServerConfig m_config;
    std::unique_ptr<localbase::Server> m_server;
};

// The values of `key` in each object of `rows`, in order.
QStringList column(const QJsonValue& rows, const char* key = "full_name");

} // namespace supabase::testing
