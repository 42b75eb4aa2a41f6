#include "auth_service.h"

#include "connection_pool.h"
#include "jwt.h"
#include "password_hash.h"
#include "pg_result.h"
#include "server_config.h"
#include "transaction.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUuid>
#include <algorithm>
#include <utility>
#include <variant>

namespace localbase {

namespace {

// The user object of session bodies and of GET /user, built in the database.
constexpr const char* kUserJson = R"sql(
SELECT json_build_object(
  'id', u.id,
  'aud', coalesce(nullif(u.aud, ''), 'authenticated'),
  'role', coalesce(nullif(u.role, ''), 'authenticated'),
  'email', coalesce(u.email, ''),
  'email_confirmed_at', localbase.iso_time(u.email_confirmed_at),
  'phone', coalesce(u.phone, ''),
  'confirmed_at', localbase.iso_time(u.confirmed_at),
  'last_sign_in_at', localbase.iso_time(u.last_sign_in_at),
  'app_metadata', coalesce(u.raw_app_meta_data, '{}'::jsonb),
  'user_metadata', coalesce(u.raw_user_meta_data, '{}'::jsonb),
  'identities', coalesce((
      SELECT json_agg(json_build_object(
        'identity_id', i.id, 'id', i.provider_id, 'user_id', i.user_id, 'identity_data', i.identity_data,
        'provider', i.provider, 'last_sign_in_at', localbase.iso_time(i.last_sign_in_at),
        'created_at', localbase.iso_time(i.created_at), 'updated_at', localbase.iso_time(i.updated_at),
        'email', i.email) ORDER BY i.created_at)
      FROM auth.identities i WHERE i.user_id = u.id), '[]'::json),
  'created_at', localbase.iso_time(u.created_at),
  'updated_at', localbase.iso_time(u.updated_at),
  'is_anonymous', u.is_anonymous)
FROM auth.users u WHERE u.id = $1::uuid
)sql";

HttpResponse authError(int status, const char* errorCode, const QString& message, const char* oauthError = nullptr)
{
    QJsonObject body{{"code", status}, {"error_code", QLatin1String(errorCode)}, {"msg", message}};
    if (oauthError) {
        body.insert("error", QLatin1String(oauthError));
        body.insert("error_description", message);
    }
    return HttpResponse::json(status, body);
}

// The hosted service's answer to a client over its request rate. `waitMs` goes out as Retry-After
// (whole seconds, rounded up).
HttpResponse rateLimited(qint64 waitMs)
{
    HttpResponse response = authError(429, "over_request_rate_limit", QStringLiteral("Request rate limit reached"));
    response.setHeader("Retry-After", QByteArray::number(std::max<qint64>(1, (waitMs + 999) / 1000)));
    return response;
}

// The account's key: a fixed-size digest of the e-mail as the database matches it
// (case-insensitive), so that long e-mails cost the table no more than short ones.
QByteArray accountKey(const QString& email)
{
    return QCryptographicHash::hash(email.toLower().toUtf8(), QCryptographicHash::Sha256);
}

// The client's key: an IPv4 address (also when it came IPv4-mapped), or the /64 network of an
// IPv6 address.
QByteArray peerKey(const QHostAddress& peer)
{
    bool isIPv4 = false;
    const quint32 v4 = peer.toIPv4Address(&isIPv4);
    if (isIPv4) {
        QByteArray key(1, '4');
        for (int shift = 24; shift >= 0; shift -= 8)
            key.append(char((v4 >> shift) & 0xff));
        return key;
    }
    const Q_IPV6ADDR v6 = peer.toIPv6Address();
    return QByteArray(1, '6') + QByteArray(reinterpret_cast<const char*>(v6.c), 8);
}

HttpResponse invalidCredentials()
{
    return authError(400, "invalid_credentials", QStringLiteral("Invalid login credentials"), "invalid_grant");
}

QByteArray newRefreshToken()
{
    quint32 words[6];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QJsonObject userObject(PGconn* conn, const QByteArray& userId)
{
    const PgResult result = pgExec(conn, kUserJson, {userId});
    if (result.rows() == 0)
        return {};
    return QJsonDocument::fromJson(result.bytes(0, 0)).object();
}

// Opens a session for the user with its first refresh token; returns the session id.
QByteArray openSession(PGconn* conn, const QByteArray& userId, const QByteArray& refreshToken)
{
    const PgResult session = pgExec(conn,
                                    "INSERT INTO auth.sessions (id, user_id, created_at, updated_at)"
                                    " VALUES (gen_random_uuid(), $1::uuid, now(), now()) RETURNING id",
                                    {userId});
    const QByteArray sessionId = session.bytes(0, 0);
    pgExec(conn,
           "INSERT INTO auth.refresh_tokens (token, user_id, revoked, created_at, updated_at, session_id)"
           " VALUES ($1, $2, false, now(), now(), $3::uuid)",
           {refreshToken, userId, sessionId});
    return sessionId;
}

struct GrantResult {
    enum Outcome { Granted, InvalidCredentials, EmailNotConfirmed, Banned, TokenNotFound, TokenAlreadyUsed };
    Outcome outcome = InvalidCredentials;
    QJsonObject user;
    QString sessionId;
    QByteArray refreshToken;
};

// The claims of a user's bearer token for /logout and /user, or the hosted error answer.
std::variant<QJsonObject, HttpResponse> userClaims(const HttpRequest& request, const QByteArray& secret)
{
    const QByteArray token = request.bearerToken();
    if (token.isEmpty())
        return authError(401, "no_authorization", QStringLiteral("This endpoint requires a Bearer token"));
    const Jwt::Verified verified = Jwt::verify(token, secret);
    if (!verified.ok()) {
        const QString reason = verified.error == Jwt::Error::Expired
                                   ? QStringLiteral("token is expired by %1s").arg(verified.expiredFor)
                                   : QStringLiteral("unable to parse or verify signature");
        return authError(403, "bad_jwt", QStringLiteral("invalid JWT: unable to parse or verify signature, ") + reason);
    }
    if (QUuid::fromString(verified.claims.value("sub").toString()).isNull())
        return authError(403, "bad_jwt", QStringLiteral("invalid claim: sub claim must be a UUID"));
    return verified.claims;
}

} // namespace

size_t SignInLimiter::Table::KeyHash::operator()(const QByteArray& key) const
{
    return qHash(key, QHashSeed::globalSeed());
}

SignInLimiter::Table::Table(int bound, qint64 windowMs, int maxEntries)
    : m_bound(std::max(bound, 0))
    , m_windowMs(std::max<qint64>(windowMs, 1))
    , m_maxEntries(std::max(maxEntries, 1))
{
}

void SignInLimiter::Table::dropOld(Entry& entry, qint64 now) const
{
    const auto kept =
        std::find_if(entry.failures.begin(), entry.failures.end(), [&](qint64 at) { return at > now - m_windowMs; });
    entry.failures.erase(entry.failures.begin(), kept);
}

// Entries not used for a whole window hold no failure that still counts.
void SignInLimiter::Table::expire(qint64 now)
{
    while (!m_order.empty()) {
        const auto found = m_entries.find(m_order.front());
        if (found->second.touched > now - m_windowMs)
            return;
        m_entries.erase(found);
        m_order.pop_front();
    }
}

void SignInLimiter::Table::erase(const QByteArray& key)
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return;
    m_order.erase(found->second.place);
    m_entries.erase(found);
}

SignInLimiter::Table::Entry& SignInLimiter::Table::touch(const QByteArray& key, qint64 now)
{
    expire(now);
    auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        // Full: the least recently used key makes room.
        while (qsizetype(m_entries.size()) >= m_maxEntries)
            erase(QByteArray(m_order.front()));
        m_order.push_back(key);
        found = m_entries.emplace(key, Entry{}).first;
        found->second.place = std::prev(m_order.end());
    } else {
        m_order.splice(m_order.end(), m_order, found->second.place);
    }
    found->second.touched = now;
    return found->second;
}

qint64 SignInLimiter::Table::wait(const QByteArray& key, qint64 now)
{
    if (m_bound == 0)
        return 0;
    expire(now);
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return 0;
    Entry& entry = found->second;
    dropOld(entry, now);
    if (qsizetype(entry.failures.size()) + entry.running < m_bound)
        return 0;
    // Attempts still being checked fill the bound: they end within a request's time.
    if (entry.failures.empty())
        return 1000;
    return entry.failures.front() + m_windowMs - now;
}

void SignInLimiter::Table::reserve(const QByteArray& key, qint64 now)
{
    if (m_bound > 0)
        ++touch(key, now).running;
}

void SignInLimiter::Table::release(const QByteArray& key, bool failed, bool clearFailures, qint64 now)
{
    if (m_bound == 0)
        return;
    // An entry pushed out meanwhile has only a failure to remember.
    if (!failed && m_entries.find(key) == m_entries.end())
        return;
    Entry& entry = touch(key, now);
    if (entry.running > 0)
        --entry.running;
    if (failed) {
        dropOld(entry, now);
        if (qsizetype(entry.failures.size()) >= m_bound)
            entry.failures.erase(entry.failures.begin());
        entry.failures.push_back(now);
    }
    if (clearFailures)
        entry.failures.clear();
    if (entry.failures.empty() && entry.running == 0)
        erase(key);
}

SignInLimiter::Attempt::Attempt(SignInLimiter* limiter, QByteArray account, QByteArray peer)
    : m_limiter(limiter)
    , m_account(std::move(account))
    , m_peer(std::move(peer))
{
}

SignInLimiter::Attempt::Attempt(Attempt&& other) noexcept
    : m_limiter(std::exchange(other.m_limiter, nullptr))
    , m_account(std::move(other.m_account))
    , m_peer(std::move(other.m_peer))
{
}

SignInLimiter::Attempt::~Attempt() { finish(Outcome::Other); }

void SignInLimiter::Attempt::finish(Outcome outcome)
{
    if (SignInLimiter* limiter = std::exchange(m_limiter, nullptr))
        limiter->end(*this, outcome);
}

SignInLimiter::SignInLimiter(Limits limits, Clock clock)
    : m_clock(std::move(clock))
    , m_accounts(limits.failuresPerAccount, limits.windowMs, limits.maxTracked)
    , m_peers(limits.failuresPerPeer, limits.windowMs, limits.maxTracked)
{
    m_elapsed.start();
}

qint64 SignInLimiter::now() const { return m_clock ? m_clock() : m_elapsed.elapsed(); }

std::variant<SignInLimiter::Attempt, qint64> SignInLimiter::begin(const QString& email, const QHostAddress& peer)
{
    const qint64 at = now();
    QByteArray account = accountKey(email);
    QByteArray address = peerKey(peer);
    const qint64 wait = std::max(m_accounts.wait(account, at), m_peers.wait(address, at));
    if (wait > 0)
        return wait;
    m_accounts.reserve(account, at);
    m_peers.reserve(address, at);
    return Attempt(this, std::move(account), std::move(address));
}

void SignInLimiter::end(const Attempt& attempt, Outcome outcome)
{
    const qint64 at = now();
    const bool failed = outcome == Outcome::WrongCredentials;
    m_accounts.release(attempt.m_account, failed, outcome == Outcome::SignedIn, at);
    m_peers.release(attempt.m_peer, failed, false, at);
}

AuthService::AuthService(ConnectionPool& pool, const ServerConfig& config)
    : m_pool(pool)
    , m_config(config)
    , m_signIns(SignInLimiter::Limits{config.signInFailuresPerAccount, config.signInFailuresPerPeer,
                                      qint64(config.signInWindowSeconds) * 1000, config.signInTrackedMax})
{
}

QCoro::Task<HttpResponse> AuthService::handle(HttpRequest request, QString subpath)
{
    if (subpath == QLatin1String("token")) {
        if (request.method != "POST")
            co_return authError(405, "method_not_allowed", QStringLiteral("Method Not Allowed"));
        co_return co_await token(request);
    }
    if (subpath == QLatin1String("logout")) {
        if (request.method != "POST")
            co_return authError(405, "method_not_allowed", QStringLiteral("Method Not Allowed"));
        co_return co_await logout(request);
    }
    if (subpath == QLatin1String("user")) {
        if (request.method != "GET")
            co_return authError(405, "method_not_allowed", QStringLiteral("Method Not Allowed"));
        co_return co_await user(request);
    }
    if (subpath == QLatin1String("health") && request.method == "GET") {
        co_return HttpResponse::json(
            200, QJsonObject{{"version", "localbase"},
                             {"name", "GoTrue"},
                             {"description", "GoTrue is a user registration and authentication API"}});
    }
    co_return authError(404, "not_found", QStringLiteral("Not Found"));
}

QCoro::Task<HttpResponse> AuthService::token(const HttpRequest& request)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        co_return authError(400, "bad_json",
                            QStringLiteral("Could not parse request body as JSON: ") + parseError.errorString());
    }
    const QString grantType = request.queryValue(u"grant_type");
    const QJsonObject body = document.object();
    if (grantType == QLatin1String("password"))
        co_return co_await passwordGrant(body, request.peer);
    if (grantType == QLatin1String("refresh_token"))
        co_return co_await refreshGrant(body);
    co_return authError(400, "validation_failed", QStringLiteral("unsupported_grant_type"), "unsupported_grant_type");
}

QCoro::Task<HttpResponse> AuthService::passwordGrant(const QJsonObject& body, QHostAddress peer)
{
    const QJsonValue emailValue = body.value("email");
    if (!emailValue.isString() || emailValue.toString().isEmpty())
        co_return authError(400, "validation_failed", QStringLiteral("missing email or phone"), "invalid_request");
    // Past the bound even the right password is refused unchecked: an answer that told a right
    // guess from a wrong one would let the guessing go on.
    std::variant<SignInLimiter::Attempt, qint64> admission = m_signIns.begin(emailValue.toString(), peer);
    if (const qint64* waitMs = std::get_if<qint64>(&admission))
        co_return rateLimited(*waitMs);
    SignInLimiter::Attempt attempt = std::move(std::get<SignInLimiter::Attempt>(admission));
    const QByteArray email = emailValue.toString().toUtf8();
    const QByteArray password = body.value("password").toString().toUtf8();
    const QByteArray refreshToken = newRefreshToken();

    auto job = [email, password, refreshToken](PGconn* conn) {
        GrantResult grant;
        const PgResult found = pgExec(conn,
                                      "SELECT id, encrypted_password, email_confirmed_at IS NOT NULL,"
                                      " coalesce(banned_until > now(), false)"
                                      " FROM auth.users WHERE lower(email) = lower($1) AND deleted_at IS NULL"
                                      " ORDER BY created_at LIMIT 1",
                                      {email});
        if (found.rows() == 0) {
            PasswordHash::verifyNothing(password);
            return grant;
        }
        if (!PasswordHash::verify(password, found.bytes(0, 1)))
            return grant;
        if (found.bytes(0, 2) != "t") {
            grant.outcome = GrantResult::EmailNotConfirmed;
            return grant;
        }
        if (found.bytes(0, 3) == "t") {
            grant.outcome = GrantResult::Banned;
            return grant;
        }
        const QByteArray userId = found.bytes(0, 0);
        Transaction transaction(conn);
        grant.sessionId = QString::fromLatin1(openSession(conn, userId, refreshToken));
        pgExec(conn, "UPDATE auth.users SET last_sign_in_at = now() WHERE id = $1::uuid", {userId});
        grant.user = userObject(conn, userId);
        transaction.commit();
        grant.refreshToken = refreshToken;
        grant.outcome = GrantResult::Granted;
        return grant;
    };
    const GrantResult result = co_await m_pool.run(std::move(job));
    attempt.finish(result.outcome == GrantResult::Granted              ? SignInLimiter::Outcome::SignedIn
                   : result.outcome == GrantResult::InvalidCredentials ? SignInLimiter::Outcome::WrongCredentials
                                                                       : SignInLimiter::Outcome::Other);

    switch (result.outcome) {
    case GrantResult::Granted:
        co_return sessionBody(result.user, result.sessionId, result.refreshToken);
    case GrantResult::EmailNotConfirmed:
        co_return authError(400, "email_not_confirmed", QStringLiteral("Email not confirmed"), "invalid_grant");
    case GrantResult::Banned:
        co_return authError(400, "user_banned", QStringLiteral("User is banned"), "invalid_grant");
    default:
        co_return invalidCredentials();
    }
}

QCoro::Task<HttpResponse> AuthService::refreshGrant(const QJsonObject& body)
{
    const QByteArray presented = body.value("refresh_token").toString().toUtf8();
    if (presented.isEmpty())
        co_return authError(400, "validation_failed", QStringLiteral("Refresh Token is required"), "invalid_request");
    const QByteArray refreshToken = newRefreshToken();

    auto job = [presented, refreshToken](PGconn* conn) {
        GrantResult grant;
        Transaction transaction(conn);
        const PgResult found = pgExec(conn,
                                      "SELECT rt.id, rt.revoked, rt.session_id, u.id,"
                                      " coalesce(u.banned_until > now(), false)"
                                      " FROM auth.refresh_tokens rt"
                                      " JOIN auth.sessions s ON s.id = rt.session_id"
                                      " JOIN auth.users u ON u.id = s.user_id AND u.deleted_at IS NULL"
                                      " WHERE rt.token = $1 FOR UPDATE OF rt",
                                      {presented});
        if (found.rows() == 0) {
            grant.outcome = GrantResult::TokenNotFound;
            return grant;
        }
        const QByteArray sessionId = found.bytes(0, 2);
        if (found.bytes(0, 1) == "t") {
            // A refresh token used twice: the session's whole token family is revoked.
            pgExec(conn,
                   "UPDATE auth.refresh_tokens SET revoked = true, updated_at = now() WHERE session_id = $1::uuid",
                   {sessionId});
            transaction.commit();
            grant.outcome = GrantResult::TokenAlreadyUsed;
            return grant;
        }
        if (found.bytes(0, 4) == "t") {
            grant.outcome = GrantResult::Banned;
            return grant;
        }
        const QByteArray userId = found.bytes(0, 3);
        pgExec(conn, "UPDATE auth.refresh_tokens SET revoked = true, updated_at = now() WHERE id = $1",
               {found.bytes(0, 0)});
        pgExec(conn,
               "INSERT INTO auth.refresh_tokens (token, user_id, revoked, created_at, updated_at, parent, session_id)"
               " VALUES ($1, $2, false, now(), now(), $3, $4::uuid)",
               {refreshToken, userId, presented, sessionId});
        pgExec(conn, "UPDATE auth.sessions SET updated_at = now(), refreshed_at = now() WHERE id = $1::uuid",
               {sessionId});
        grant.user = userObject(conn, userId);
        transaction.commit();
        grant.sessionId = QString::fromLatin1(sessionId);
        grant.refreshToken = refreshToken;
        grant.outcome = GrantResult::Granted;
        return grant;
    };
    const GrantResult result = co_await m_pool.run(std::move(job));

    switch (result.outcome) {
    case GrantResult::Granted:
        co_return sessionBody(result.user, result.sessionId, result.refreshToken);
    case GrantResult::TokenAlreadyUsed:
        co_return authError(400, "refresh_token_already_used", QStringLiteral("Invalid Refresh Token: Already Used"),
                            "invalid_grant");
    case GrantResult::Banned:
        co_return authError(400, "user_banned", QStringLiteral("User is banned"), "invalid_grant");
    default:
        co_return authError(400, "refresh_token_not_found",
                            QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"), "invalid_grant");
    }
}

QCoro::Task<HttpResponse> AuthService::logout(const HttpRequest& request)
{
    auto claims = userClaims(request, m_config.jwtSecret);
    if (auto* error = std::get_if<HttpResponse>(&claims))
        co_return *error;
    const QJsonObject& jwt = std::get<QJsonObject>(claims);
    QString scope = request.queryValue(u"scope");
    if (scope.isEmpty())
        scope = QStringLiteral("global");
    const QByteArray sessionId = jwt.value("session_id").toString().toUtf8();
    const QByteArray userId = jwt.value("sub").toString().toUtf8();
    PgParams params{userId};
    const char* sql = "DELETE FROM auth.sessions WHERE user_id = $1::uuid";
    if (scope == QLatin1String("local") && !sessionId.isEmpty()) {
        sql = "DELETE FROM auth.sessions WHERE user_id = $1::uuid AND id = $2::uuid";
        params.append(sessionId);
    } else if (scope == QLatin1String("others") && !sessionId.isEmpty()) {
        sql = "DELETE FROM auth.sessions WHERE user_id = $1::uuid AND id <> $2::uuid";
        params.append(sessionId);
    } else if (scope != QLatin1String("global") && scope != QLatin1String("local")
               && scope != QLatin1String("others")) {
        co_return authError(400, "validation_failed", QStringLiteral("Unsupported logout scope \"%1\"").arg(scope));
    }
    // Deleting a session deletes its refresh tokens with it.
    auto job = [sql, params](PGconn* conn) { pgExec(conn, sql, params); };
    co_await m_pool.run(std::move(job));
    co_return HttpResponse::empty(204);
}

QCoro::Task<HttpResponse> AuthService::user(const HttpRequest& request)
{
    auto claims = userClaims(request, m_config.jwtSecret);
    if (auto* error = std::get_if<HttpResponse>(&claims))
        co_return *error;
    const QJsonObject& jwt = std::get<QJsonObject>(claims);
    const QByteArray userId = jwt.value("sub").toString().toUtf8();
    const QByteArray sessionId = jwt.value("session_id").toString().toUtf8();
    struct Found {
        bool sessionExists = true;
        QJsonObject user;
    };
    auto job = [userId, sessionId](PGconn* conn) {
        Found result;
        if (!sessionId.isEmpty()) {
            result.sessionExists =
                pgExec(conn, "SELECT 1 FROM auth.sessions WHERE id = $1::uuid AND user_id = $2::uuid",
                       {sessionId, userId})
                    .rows()
                > 0;
        }
        if (result.sessionExists)
            result.user = userObject(conn, userId);
        return result;
    };
    const Found found = co_await m_pool.run(std::move(job));
    if (!found.sessionExists)
        co_return authError(403, "session_not_found",
                            QStringLiteral("Session from session_id claim in JWT does not exist"));
    if (found.user.isEmpty())
        co_return authError(404, "user_not_found", QStringLiteral("User from sub claim in JWT does not exist"));
    co_return HttpResponse::json(200, found.user);
}

QByteArray AuthService::accessToken(const QJsonObject& user, const QString& sessionId, qint64 now,
                                    qint64 lifetime) const
{
    QJsonObject claims{
        {"iss", m_issuer},
        {"sub", user.value("id")},
        {"aud", user.value("aud").toString(QStringLiteral("authenticated"))},
        {"exp", now + lifetime},
        {"iat", now},
        {"email", user.value("email")},
        {"phone", user.value("phone").toString()},
        {"app_metadata", user.value("app_metadata").toObject()},
        {"user_metadata", user.value("user_metadata").toObject()},
        {"role", user.value("role").toString(QStringLiteral("authenticated"))},
        {"aal", "aal1"},
        {"amr", QJsonArray{QJsonObject{{"method", "password"}, {"timestamp", now}}}},
        {"is_anonymous", user.value("is_anonymous").toBool()},
    };
    if (!sessionId.isEmpty())
        claims.insert("session_id", sessionId);
    return Jwt::sign(claims, m_config.jwtSecret);
}

HttpResponse AuthService::sessionBody(const QJsonObject& user, const QString& sessionId,
                                      const QByteArray& refreshToken) const
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return HttpResponse::json(
        200, QJsonObject{
                 {"access_token", QString::fromLatin1(accessToken(user, sessionId, now, m_config.accessTokenLifetime))},
                 {"token_type", "bearer"},
                 {"expires_in", m_config.accessTokenLifetime},
                 {"expires_at", now + m_config.accessTokenLifetime},
                 {"refresh_token", QString::fromLatin1(refreshToken)},
                 {"user", user}});
}

} // namespace localbase
