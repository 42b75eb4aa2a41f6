#pragma once
// The client of the hosted backend: REST queries and procedures ("/rest/v1"), authentication
// ("/auth/v1"), realtime channels ("/realtime/v1") and file storage ("/storage/v1") under one
// endpoint and anonymous key. The application makes one for the whole process with initialize()
// and reaches it through instance(); tests may make their own.
//
// Every request carries `apikey: <anonymous key>` and `Authorization: Bearer <the signed-in
// user's access token, or the anonymous key>`, is bounded by a time-out, and large replies are
// decoded off the event loop.
#include "supabase/auth_client.h"
#include "supabase/http_transport.h"
#include "supabase/postgrest_query_builder.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace platform {
class CredentialStore;
}

namespace supabase {

class RealtimeChannel;
class RealtimeClient;
class StorageClient;

struct SupabaseClientOptions {
    QString schema = QStringLiteral("public");
    std::chrono::milliseconds requestTimeout{30000};
    // Replies larger than this are decoded on a worker thread.
    qsizetype offThreadDecodeBytes = 128 * 1024;
    // Rows asked for per request by fetchAll() (the hosted reply cap).
    int fetchAllPageSize = 1000;

    bool persistSession = true;
    // Whether the kept session is read as soon as the client is made. Off: not before the owner
    // calls auth().startRestore() (an application reads the credential store after its first
    // frame); everything that needs the session waits until then.
    bool restoreOnCreate = true;
    bool autoRefreshToken = true;
    // Renew the access token this long before it expires (at most half its lifetime).
    std::chrono::seconds refreshLead{60};
    // Where the session is kept; null: platform::Services::credentials(). Must outlive the client.
    platform::CredentialStore* sessionStore = nullptr;

    std::chrono::milliseconds heartbeatInterval{30000};
    // How long a channel waits for the answer to a join or leave.
    std::chrono::milliseconds realtimeTimeout{10000};
    // Waits before reconnecting after the socket was lost, one per attempt; the last repeats.
    QList<std::chrono::milliseconds> reconnectDelays{std::chrono::milliseconds(1000), std::chrono::milliseconds(2000),
                                                     std::chrono::milliseconds(5000), std::chrono::milliseconds(10000)};
};

class SupabaseClient : public QObject {
    Q_OBJECT
public:
    // `url` is the project's endpoint ("https://<ref>.supabase.co"), `anonKey` its anonymous key.
    SupabaseClient(const QString& url, const QString& anonKey, SupabaseClientOptions options = {},
                   QObject* parent = nullptr);
    ~SupabaseClient() override;

    // Creates the process's client (owned by the application object); a second call keeps the
    // first client and returns it.
    static SupabaseClient& initialize(const QString& url, const QString& anonKey, SupabaseClientOptions options = {});
    // The process's client; throws std::logic_error before initialize().
    static SupabaseClient& instance();
    static bool isInitialized();

    // While it exists, instance() is `client` (for tests, which make a client per local backend).
    class ScopedInstance {
    public:
        explicit ScopedInstance(SupabaseClient& client);
        ~ScopedInstance();
        ScopedInstance(const ScopedInstance&) = delete;
        ScopedInstance& operator=(const ScopedInstance&) = delete;

    private:
        SupabaseClient* m_previous;
    };

    // A REST request on `table`.
    PostgrestQueryBuilder from(const QString& table);
    // Calls the remote procedure `function` with named parameters; execute() gives whatever JSON
    // it returns (null for void). With `head` only the count is asked for.
    PostgrestFilterBuilder rpc(const QString& function, const QJsonObject& params = {}, Count count = Count::None,
                               bool head = false);

    AuthClient& auth() { return *m_auth; }
    StorageClient& storage() { return *m_storage; }
    RealtimeClient& realtime() { return *m_realtime; }
    // A realtime channel named `name` (topic "realtime:<name>") on the client's one socket.
    RealtimeChannel* channel(const QString& name);
    // Unsubscribes `channel` and deletes it.
    QCoro::Task<> removeChannel(RealtimeChannel* channel);

    const QUrl& url() const { return m_url; }
    const QString& anonKey() const { return m_anonKey; }
    // The endpoint host's first label ("abcd" for "abcd.supabase.co").
    QString projectRef() const;
    const SupabaseClientOptions& options() const { return m_options; }

    // The endpoint with `path` appended (already percent-encoded) and an optional query.
    QUrl serviceUrl(const QString& path, const QString& query = {}) const;
    // Sends `call` with the API key and the current bearer.
    QCoro::Task<HttpReply> send(HttpCall call);
    // Adds the API key, and the anonymous key as bearer.
    void addAnonymousHeaders(HttpCall& call) const;
    const HttpTransport& transport() const { return *m_transport; }

private:
    QUrl m_url;
    QString m_anonKey;
    SupabaseClientOptions m_options;
    QNetworkAccessManager* m_network;
    std::unique_ptr<HttpTransport> m_transport;
    AuthClient* m_auth;
    RealtimeClient* m_realtime;
    std::unique_ptr<StorageClient> m_storage;
};

} // namespace supabase
