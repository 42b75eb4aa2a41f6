#include "supabase/supabase_client.h"

#include "supabase/client_ref.h"
#include "supabase/realtime_channel.h"
#include "supabase/realtime_client.h"
#include "supabase/storage_client.h"
#include "supabase/supabase_exception.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPointer>
#include <stdexcept>

namespace supabase {

namespace {
QPointer<SupabaseClient> g_instance;
SupabaseClient* g_override = nullptr;
} // namespace

SupabaseClient::SupabaseClient(const QString& url, const QString& anonKey, SupabaseClientOptions options,
                               QObject* parent)
    : QObject(parent)
    , m_url(QUrl(url.endsWith(u'/') ? url.chopped(1) : url))
    , m_anonKey(anonKey)
    , m_options(std::move(options))
    , m_network(new QNetworkAccessManager(this))
    , m_transport(std::make_unique<HttpTransport>(m_network, m_options.requestTimeout))
    , m_auth(new AuthClient(*this))
    , m_realtime(new RealtimeClient(*this))
    , m_storage(std::make_unique<StorageClient>(this))
{
    // Channels follow the session: the new token after every sign-in and refresh, the
    // anonymous key after a sign-out.
    connect(m_auth, &AuthClient::authStateChanged, m_realtime, [this](AuthChangeEvent event) {
        if (event == AuthChangeEvent::SignedIn || event == AuthChangeEvent::TokenRefreshed
            || event == AuthChangeEvent::SignedOut || event == AuthChangeEvent::InitialSession) {
            const auto session = m_auth->currentSession();
            m_realtime->setAuth(session ? session->accessToken : m_anonKey);
        }
    });
    if (m_options.restoreOnCreate)
        m_auth->startRestore();
}

SupabaseClient::~SupabaseClient() = default;

SupabaseClient& SupabaseClient::initialize(const QString& url, const QString& anonKey, SupabaseClientOptions options)
{
    if (!g_instance)
        g_instance = new SupabaseClient(url, anonKey, std::move(options), QCoreApplication::instance());
    return *g_instance;
}

SupabaseClient& SupabaseClient::instance()
{
    if (g_override)
        return *g_override;
    if (!g_instance)
        throw std::logic_error("SupabaseClient::instance() before SupabaseClient::initialize()");
    return *g_instance;
}

bool SupabaseClient::isInitialized() { return g_override || !g_instance.isNull(); }

SupabaseClient::ScopedInstance::ScopedInstance(SupabaseClient& client) : m_previous(g_override)
{
    g_override = &client;
}

SupabaseClient::ScopedInstance::~ScopedInstance() { g_override = m_previous; }

QString SupabaseClient::projectRef() const { return m_url.host().section(u'.', 0, 0); }

QUrl SupabaseClient::serviceUrl(const QString& path, const QString& query) const
{
    QUrl url = m_url;
    url.setPath(m_url.path(QUrl::FullyEncoded) + path, QUrl::StrictMode);
    if (!query.isEmpty())
        url.setQuery(query, QUrl::StrictMode);
    return url;
}

void SupabaseClient::addAnonymousHeaders(HttpCall& call) const
{
    call.setHeader("apikey", m_anonKey.toUtf8());
    call.setHeader("Authorization", "Bearer " + m_anonKey.toUtf8());
}

QCoro::Task<HttpReply> SupabaseClient::send(HttpCall call)
{
    const QString token = co_await m_auth->accessToken();
    call.setHeader("apikey", m_anonKey.toUtf8());
    call.setHeader("Authorization", "Bearer " + token.toUtf8());
    co_return co_await m_transport->send(std::move(call));
}

PostgrestQueryBuilder SupabaseClient::from(const QString& table) { return PostgrestQueryBuilder(this, table); }

PostgrestFilterBuilder SupabaseClient::rpc(const QString& function, const QJsonObject& params, Count count, bool head)
{
    PostgrestFilterBuilder::State state;
    state.client = this;
    state.path = QStringLiteral("rpc/") + QString::fromLatin1(PostgrestSyntax::encode(function));
    state.method = "POST";
    state.head = head;
    state.count = count;
    state.hasBody = true;
    state.body = QJsonDocument(params).toJson(QJsonDocument::Compact);
    return PostgrestFilterBuilder(std::move(state));
}

RealtimeChannel* SupabaseClient::channel(const QString& name) { return m_realtime->channel(name); }

QCoro::Task<> SupabaseClient::removeChannel(RealtimeChannel* channel) { return m_realtime->removeChannel(channel); }

ClientRef::ClientRef(SupabaseClient* client) : m_client(client), m_alive(client) {}

SupabaseClient& ClientRef::get() const
{
    if (!m_client || !m_alive)
        throw clientShutDown();
    return *m_client;
}

} // namespace supabase
