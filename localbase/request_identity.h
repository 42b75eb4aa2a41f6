#pragma once
// Who a request runs as: the database role and the JWT claims, taken from its bearer token (or
// its API key) as the hosted REST service does, and the transaction that carries them.
#include "http_message.h"
#include "pg_result.h"
#include "transaction.h"

#include <QJsonObject>
#include <QString>
#include <libpq-fe.h>
#include <variant>

namespace localbase {

struct RequestIdentity {
    QString role; // anon, authenticated or service_role
    QJsonObject claims;
    QByteArray claimsJson; // compact JSON of `claims`
    QString subject;       // the "sub" claim, or empty
    qint64 expiresAt = 0;  // the "exp" claim, 0 when the token has none

    // The identity for verified claims; no value when their role may not be taken on.
    static std::optional<RequestIdentity> fromClaims(const QJsonObject& claims);

    // The identity of a REST request (bearer token, else the API key), or the error response
    // the hosted REST service gives for a missing, invalid or expired token.
    static std::variant<RequestIdentity, HttpResponse> forRestRequest(const HttpRequest& request,
                                                                      const QByteArray& secret);

    // BEGIN, then the role, request.jwt.claims, request.jwt.claim.sub, the statement time limit
    // (0 for none) and (for an HTTP request) request.method, request.path and request.headers, all
    // local to the transaction, which is rolled back unless the caller commits it.
    [[nodiscard]] Transaction begin(PGconn* conn, int statementTimeoutMs, const HttpRequest* request = nullptr) const;
    // The same settings inside a transaction that is already open.
    void apply(PGconn* conn, int statementTimeoutMs, const HttpRequest* request = nullptr) const;

    // The statement that makes those settings, and its parameters (for sending it in a pipeline).
    static const char* const kSettingsSql;
    PgValues settings(qint64 statementTimeoutMs, const HttpRequest* request = nullptr) const;
};

// The API gateway's key check: the "apikey" header (or query parameter) must be the project's
// anonymous or service key. No value means the key is accepted.
std::optional<HttpResponse> checkApiKey(const HttpRequest& request, const QByteArray& secret);

// A body in the hosted REST service's error shape: code, message, details, hint.
HttpResponse restError(int status, const QString& code, const QString& message, const QString& details = {},
                       const QString& hint = {});

} // namespace localbase
