#pragma once
// The auth service under "/auth/v1": password and refresh-token grants, logout and the current
// user, with the hosted service's session and error bodies. Users live in auth.users with
// bcrypt hashes; sessions and rotating refresh tokens in auth.sessions and auth.refresh_tokens.
#include "http_message.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

namespace localbase {

class ConnectionPool;
struct ServerConfig;

class AuthService {
public:
    AuthService(ConnectionPool& pool, const ServerConfig& config);

    // The "iss" claim of access tokens: the service's own URL.
    void setIssuer(const QString& issuer) { m_issuer = issuer; }

    // `subpath` is the part after "/auth/v1/" ("token", "logout", "user", "health").
    QCoro::Task<HttpResponse> handle(HttpRequest request, QString subpath);

    // An access token for a user as the token endpoint signs it (`user` is the user object of a
    // session body). `sessionId` may be empty.
    QByteArray accessToken(const QJsonObject& user, const QString& sessionId, qint64 now, qint64 lifetime) const;

private:
    QCoro::Task<HttpResponse> token(const HttpRequest& request);
    QCoro::Task<HttpResponse> passwordGrant(const QJsonObject& body);
    QCoro::Task<HttpResponse> refreshGrant(const QJsonObject& body);
    QCoro::Task<HttpResponse> logout(const HttpRequest& request);
    QCoro::Task<HttpResponse> user(const HttpRequest& request);
    HttpResponse sessionBody(const QJsonObject& user, const QString& sessionId, const QByteArray& refreshToken) const;

    ConnectionPool& m_pool;
    const ServerConfig& m_config;
    QString m_issuer;
};

} // namespace localbase
