#include "supabase/auth_client.h"

#include "platform/clock.h"
#include "platform/completion.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "supabase/http_transport.h"
#include "supabase/json_decoder.h"
#include "supabase/supabase_client.h"
#include "supabase/supabase_exception.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <algorithm>
#include <climits>
#include <exception>

namespace supabase {

// Reconnects and retries are part of normal use: their lines are off unless asked for
// (QT_LOGGING_RULES="supabase.auth.info=true").
Q_LOGGING_CATEGORY(lcSessionRenewal, "supabase.auth", QtWarningMsg)

struct AuthClient::Refresh {
    std::shared_ptr<platform::Completion> done = std::make_shared<platform::Completion>();
    std::optional<Session> session;
    std::exception_ptr error;
};

namespace {

QDateTime now() { return platform::Services::clock().now(); }

QString firstText(const QJsonObject& json, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const QJsonValue value = json.value(QLatin1StringView(key));
        if (value.isString() && !value.toString().isEmpty())
            return value.toString();
    }
    return {};
}

AuthException authError(const HttpReply& reply)
{
    QJsonObject json;
    try {
        json = JsonDecoder::decode(reply.body).toObject();
    } catch (const SupabaseException&) {
    }
    QString message = firstText(json, {"msg", "message", "error_description", "error"});
    if (message.isEmpty()) {
        message = QString::fromUtf8(reply.body).trimmed();
        if (message.isEmpty())
            message = QStringLiteral("HTTP %1").arg(reply.status);
    }
    QString code = firstText(json, {"error_code"});
    if (code.isEmpty() && json.contains(QLatin1StringView("error_description")))
        code = firstText(json, {"error"});
    return AuthException(message, reply.status, code);
}

// A refusal that means the refresh token is gone for good (not a passing overload).
bool isFinalRefusal(int status) { return status >= 400 && status < 500 && status != 408 && status != 429; }

AuthException sessionMissing()
{
    return AuthException(QStringLiteral("Auth session missing!"), 400, QStringLiteral("session_not_found"));
}

} // namespace

AuthClient::AuthClient(SupabaseClient& client)
    : QObject(&client)
    , m_client(client)
    , m_ready(std::make_shared<platform::Completion>())
{
    qRegisterMetaType<supabase::AuthChangeEvent>();
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { runAutoRefresh(QPointer<AuthClient>(this)); });
    m_revocationTimer.setInterval(kRevocationRetryMs);
    connect(&m_revocationTimer, &QTimer::timeout, this, [this] { retryPendingRevocation(); });
}

AuthClient::~AuthClient() = default;

QString AuthClient::storageKey() const
{
    return QStringLiteral("sb-") + m_client.projectRef() + QStringLiteral("-auth-token");
}

platform::CredentialStore& AuthClient::store() const
{
    platform::CredentialStore* injected = m_client.options().sessionStore;
    return injected ? *injected : platform::Services::credentials();
}

bool AuthClient::isReady() const { return m_ready->isComplete(); }

QCoro::Task<> AuthClient::ready()
{
    auto ready = m_ready;
    co_await ready->wait();
}

std::optional<User> AuthClient::currentUser() const
{
    return m_session ? std::optional<User>(m_session->user) : std::nullopt;
}

void AuthClient::startRestore()
{
    if (m_restoreStarted)
        return;
    m_restoreStarted = true;
    // From the event loop, so that whoever holds the new client hears the initial session.
    QTimer::singleShot(0, this, [this] { restore(QPointer<AuthClient>(this)); });
}

QCoro::Task<> AuthClient::restore(QPointer<AuthClient> self)
{
    std::optional<QString> stored;
    if (self->m_client.options().persistSession) {
        try {
            stored = co_await self->store().read(self->storageKey());
        } catch (const std::exception&) {
            // An unreadable store holds nothing for us.
        }
    }
    if (!self)
        co_return;
    if (stored) {
        const QJsonObject json = QJsonDocument::fromJson(stored->toUtf8()).object();
        if (auto session = Session::fromJson(json, now())) {
            self->m_session = std::move(session);
        } else {
            qWarning() << "[Supabase] The kept session could not be read and is dropped";
            self->persist();
        }
    }
    auto ready = self->m_ready;
    ready->complete();
    if (!self)
        co_return;
    emit self->authStateChanged(AuthChangeEvent::InitialSession);
    if (self)
        self->scheduleRefresh();
}

void AuthClient::setSession(Session session, AuthChangeEvent event)
{
    m_session = std::move(session);
    m_refreshRetrySeconds = 0;
    persist();
    scheduleRefresh();
    emit authStateChanged(event);
}

void AuthClient::forgetSession()
{
    const bool hadSession = m_session.has_value();
    m_session.reset();
    m_refreshTimer.stop();
    persist();
    if (hadSession)
        emit authStateChanged(AuthChangeEvent::SignedOut);
}

void AuthClient::scheduleRefresh()
{
    m_refreshTimer.stop();
    const SupabaseClientOptions& options = m_client.options();
    if (!options.autoRefreshToken || !m_session || m_session->refreshToken.isEmpty())
        return;
    const qint64 lead = m_session->refreshLeadSeconds(options.refreshLead.count());
    const qint64 due = (m_session->expiresAt - lead) * 1000 - now().toMSecsSinceEpoch();
    m_refreshTimer.start(static_cast<int>(std::clamp<qint64>(due, 0, INT_MAX)));
}

QCoro::Task<> AuthClient::runAutoRefresh(QPointer<AuthClient> self)
{
    bool retry = false;
    try {
        co_await self->refreshSession();
    } catch (const NetworkException&) {
        retry = true;
    } catch (const AuthException& error) {
        retry = !isFinalRefusal(error.status());
        if (!retry)
            qWarning().noquote() << "[Supabase] The session could not be renewed:" << error.message();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[Supabase] The session could not be renewed:" << error.what();
    }
    if (!retry || !self || !self->m_session)
        co_return;
    // The service could not be reached: try again, less often each time, while the session lasts.
    self->m_refreshRetrySeconds = self->m_refreshRetrySeconds ? std::min(self->m_refreshRetrySeconds * 2, 60) : 2;
    qCInfo(lcSessionRenewal).noquote() << "[Supabase] Renewing the session failed; trying again in"
                                       << self->m_refreshRetrySeconds << "s";
    self->m_refreshTimer.start(self->m_refreshRetrySeconds * 1000);
}

QCoro::Task<Session> AuthClient::refreshSession()
{
    co_await ready();
    auto refresh = m_refresh;
    if (!refresh) {
        if (!m_session || m_session->refreshToken.isEmpty())
            throw sessionMissing();
        refresh = std::make_shared<Refresh>();
        m_refresh = refresh;
        runRefresh(QPointer<AuthClient>(this), refresh, m_session->refreshToken);
    }
    auto done = refresh->done;
    co_await done->wait();
    if (refresh->error)
        std::rethrow_exception(refresh->error);
    // A copy: QCoro moves from an lvalue given to co_return, and other callers share this result.
    co_return Session(*refresh->session);
}

QCoro::Task<> AuthClient::runRefresh(QPointer<AuthClient> self, std::shared_ptr<Refresh> refresh, QString token)
{
    try {
        HttpCall call;
        call.method = "POST";
        call.url =
            self->m_client.serviceUrl(QStringLiteral("/auth/v1/token"), QStringLiteral("grant_type=refresh_token"));
        self->m_client.addAnonymousHeaders(call);
        call.setJsonBody(
            QJsonDocument(QJsonObject{{QStringLiteral("refresh_token"), token}}).toJson(QJsonDocument::Compact));
        const HttpReply reply = co_await self->m_client.transport().send(std::move(call));
        if (!self)
            throw clientShutDown();
        if (!reply.ok()) {
            const AuthException error = authError(reply);
            if (isFinalRefusal(reply.status) && self->m_session && self->m_session->refreshToken == token) {
                // The refresh token is spent or revoked: the session cannot be renewed any more.
                self->m_refresh.reset();
                self->forgetSession();
            }
            throw error;
        }
        auto session = Session::fromJson(JsonDecoder::decode(reply.body).toObject(), now());
        if (!session)
            throw AuthException(QStringLiteral("The refresh answer holds no session"), reply.status);
        refresh->session = session;
        self->m_refresh.reset();
        self->setSession(std::move(*session), AuthChangeEvent::TokenRefreshed);
    } catch (...) {
        refresh->error = std::current_exception();
    }
    if (self && self->m_refresh == refresh)
        self->m_refresh.reset();
    refresh->done->complete();
}

QCoro::Task<AuthResponse> AuthClient::signInWithPassword(QString email, QString password)
{
    co_await ready();
    HttpCall call;
    call.method = "POST";
    call.url = m_client.serviceUrl(QStringLiteral("/auth/v1/token"), QStringLiteral("grant_type=password"));
    m_client.addAnonymousHeaders(call);
    call.setJsonBody(
        QJsonDocument(QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}})
            .toJson(QJsonDocument::Compact));
    const HttpReply reply = co_await m_client.transport().send(std::move(call));
    if (!reply.ok())
        throw authError(reply);
    const QJsonObject json = JsonDecoder::decode(reply.body).toObject();
    AuthResponse response;
    response.user = User::fromJson(json.value(QLatin1StringView("user")).toObject());
    response.session = Session::fromJson(json, now());
    if (response.session) {
        m_refresh.reset();
        setSession(*response.session, AuthChangeEvent::SignedIn);
    }
    co_return response;
}

QCoro::Task<> AuthClient::signOut()
{
    co_await ready();
    if (!m_session)
        co_return;
    // Nobody stays signed in on this device, whatever the service answers or how long it takes:
    // the session goes before anything waits on the network.
    const Session ended = *m_session;
    forgetSession();
    m_pendingRevocation = PendingRevocation{ended.accessToken, ended.refreshToken, ended.expiresAt};
    QPointer<AuthClient> self(this);
    const PendingRevocation pending = *m_pendingRevocation;
    try {
        co_await revokeAtService(pending);
    } catch (...) {
        if (self && m_pendingRevocation)
            m_revocationTimer.start();
        throw;
    }
    if (self)
        finishRevocation(pending);
}

QCoro::Task<> AuthClient::revokeAtService(PendingRevocation pending)
{
    QPointer<AuthClient> self(this);
    QString token = pending.accessToken;
    // Ending a session takes a valid access token; an expired one is renewed once for it (the
    // renewed session is never taken up here).
    if (pending.expiresAt <= now().toSecsSinceEpoch() + 10) {
        if (pending.refreshToken.isEmpty())
            co_return;
        HttpCall renew;
        renew.method = "POST";
        renew.url = m_client.serviceUrl(QStringLiteral("/auth/v1/token"), QStringLiteral("grant_type=refresh_token"));
        m_client.addAnonymousHeaders(renew);
        renew.setJsonBody(QJsonDocument(QJsonObject{{QStringLiteral("refresh_token"), pending.refreshToken}})
                              .toJson(QJsonDocument::Compact));
        const HttpReply renewed = co_await m_client.transport().send(std::move(renew));
        if (!self)
            throw clientShutDown();
        if (isFinalRefusal(renewed.status))
            co_return; // the refresh token is spent or revoked: nothing is left to end
        if (!renewed.ok())
            throw authError(renewed);
        token = JsonDecoder::decode(renewed.body).toObject().value(QStringLiteral("access_token")).toString();
        if (token.isEmpty())
            throw AuthException(QStringLiteral("The refresh answer holds no session"), renewed.status);
    }
    HttpCall call;
    call.method = "POST";
    call.url = m_client.serviceUrl(QStringLiteral("/auth/v1/logout"), QStringLiteral("scope=global"));
    m_client.addAnonymousHeaders(call);
    call.setHeader("Authorization", "Bearer " + token.toUtf8());
    call.hasBody = true;
    const HttpReply reply = co_await m_client.transport().send(std::move(call));
    if (!self)
        throw clientShutDown();
    // A session the service no longer knows (401, 403, 404) is ended all the same.
    if (!reply.ok() && reply.status != 401 && reply.status != 403 && reply.status != 404)
        throw authError(reply);
}

void AuthClient::finishRevocation(const PendingRevocation& done)
{
    if (m_pendingRevocation && m_pendingRevocation->refreshToken == done.refreshToken
        && m_pendingRevocation->accessToken == done.accessToken) {
        m_pendingRevocation.reset();
        m_revocationTimer.stop();
    }
}

QCoro::Task<> AuthClient::retryPendingRevocation()
{
    if (!m_pendingRevocation)
        co_return;
    QPointer<AuthClient> self(this);
    const PendingRevocation pending = *m_pendingRevocation;
    try {
        co_await revokeAtService(pending);
    } catch (const std::exception&) {
        co_return; // still out of reach: the timer tries again
    }
    if (self)
        finishRevocation(pending);
}

QCoro::Task<User> AuthClient::getUser()
{
    co_await ready();
    if (!m_session)
        throw sessionMissing();
    const QString token = co_await accessToken();
    HttpCall call;
    call.url = m_client.serviceUrl(QStringLiteral("/auth/v1/user"));
    m_client.addAnonymousHeaders(call);
    call.setHeader("Authorization", "Bearer " + token.toUtf8());
    const HttpReply reply = co_await m_client.transport().send(std::move(call));
    if (!reply.ok())
        throw authError(reply);
    const auto user = User::fromJson(JsonDecoder::decode(reply.body).toObject());
    if (!user)
        throw AuthException(QStringLiteral("The answer holds no user"), reply.status);
    if (m_session && m_session->user.id == user->id && !(m_session->user == *user)) {
        Session session = *m_session;
        session.user = *user;
        setSession(std::move(session), AuthChangeEvent::UserUpdated);
    }
    co_return *user;
}

QCoro::Task<QString> AuthClient::accessToken()
{
    // A shared refresh ends after its client when the client is destroyed during it.
    QPointer<AuthClient> self(this);
    co_await ready();
    if (m_session && m_session->isExpired() && !m_session->refreshToken.isEmpty()) {
        try {
            co_await refreshSession();
        } catch (const SupabaseException&) {
            // Sent with the old token; the service's refusal then reaches the caller.
        }
        if (!self)
            throw clientShutDown();
    }
    co_return QString(m_session ? m_session->accessToken : m_client.anonKey());
}

void AuthClient::persist()
{
    if (!m_client.options().persistSession)
        return;
    m_pendingWrite = true;
    if (m_writer)
        return; // the running writer picks up the newest state
    m_writer = std::make_shared<platform::Completion>();
    runWriter(QPointer<AuthClient>(this), m_writer);
}

QCoro::Task<> AuthClient::runWriter(QPointer<AuthClient> self, std::shared_ptr<platform::Completion> done)
{
    while (self && self->m_pendingWrite) {
        self->m_pendingWrite = false;
        const QString key = self->storageKey();
        platform::CredentialStore& store = self->store();
        try {
            if (self->m_session) {
                const QString json =
                    QString::fromUtf8(QJsonDocument(self->m_session->toJson()).toJson(QJsonDocument::Compact));
                co_await store.write(key, json);
            } else {
                co_await store.remove(key);
            }
        } catch (const platform::CredentialStoreError& error) {
            if (self && !self->m_warnedNoStore) {
                self->m_warnedNoStore = true;
                qWarning().noquote() << "[Supabase] The session is kept in memory for this run only:"
                                     << error.message();
            }
        } catch (const std::exception& error) {
            qWarning().noquote() << "[Supabase] Keeping the session failed:" << error.what();
        }
    }
    if (self && self->m_writer == done)
        self->m_writer.reset();
    done->complete();
}

QCoro::Task<> AuthClient::sessionSaved()
{
    while (auto writer = m_writer)
        co_await writer->wait();
}

} // namespace supabase
