#include "request_identity.h"

#include "jwt.h"
#include "pg_result.h"

#include <QJsonDocument>

namespace localbase {

namespace {

bool isApiRole(const QString& role)
{
    return role == QLatin1String("anon") || role == QLatin1String("authenticated")
           || role == QLatin1String("service_role");
}

} // namespace

std::optional<HttpResponse> checkApiKey(const HttpRequest& request, const QByteArray& secret)
{
    QByteArray key = request.header("apikey");
    if (key.isEmpty())
        key = request.queryValue(u"apikey").toUtf8();
    if (key.isEmpty())
        return HttpResponse::json(401, QJsonObject{{"message", "No API key found in request"}});
    const Jwt::Verified verified = Jwt::verify(key, secret);
    const QString role = verified.claims.value("role").toString();
    if (!verified.ok() || (role != QLatin1String("anon") && role != QLatin1String("service_role")))
        return HttpResponse::json(401, QJsonObject{{"message", "Invalid API key"}});
    return std::nullopt;
}

HttpResponse restError(int status, const QString& code, const QString& message, const QString& details,
                       const QString& hint)
{
    return HttpResponse::json(status, QJsonObject{{"code", code},
                                                  {"message", message},
                                                  {"details", details.isEmpty() ? QJsonValue() : QJsonValue(details)},
                                                  {"hint", hint.isEmpty() ? QJsonValue() : QJsonValue(hint)}});
}

std::optional<RequestIdentity> RequestIdentity::fromClaims(const QJsonObject& claims)
{
    RequestIdentity identity;
    identity.role = claims.value("role").toString(QStringLiteral("anon"));
    if (!isApiRole(identity.role))
        return std::nullopt;
    identity.claims = claims;
    identity.claimsJson = QJsonDocument(claims).toJson(QJsonDocument::Compact);
    identity.subject = claims.value("sub").toString();
    identity.expiresAt = static_cast<qint64>(claims.value("exp").toDouble(0));
    return identity;
}

std::variant<RequestIdentity, HttpResponse> RequestIdentity::forRestRequest(const HttpRequest& request,
                                                                            const QByteArray& secret)
{
    QByteArray token = request.bearerToken();
    if (token.isEmpty())
        token = request.header("apikey");
    if (token.isEmpty())
        token = request.queryValue(u"apikey").toUtf8();
    if (token.isEmpty()) {
        // No token at all: the anonymous role.
        return *fromClaims(QJsonObject{{"role", "anon"}});
    }
    const Jwt::Verified verified = Jwt::verify(token, secret);
    if (!verified.ok()) {
        const QString description = Jwt::describe(verified);
        HttpResponse response =
            restError(401,
                      verified.error == Jwt::Error::Expired || verified.error == Jwt::Error::NotYetValid
                          ? QStringLiteral("PGRST303")
                          : QStringLiteral("PGRST301"),
                      description);
        response.setHeader("WWW-Authenticate",
                           "Bearer error=\"invalid_token\", error_description=\"" + description.toUtf8() + '"');
        return response;
    }
    auto identity = fromClaims(verified.claims);
    if (!identity) {
        return restError(
            403, QStringLiteral("42501"),
            QStringLiteral("permission denied to set role \"%1\"").arg(verified.claims.value("role").toString()));
    }
    return *identity;
}

const char* const RequestIdentity::kSettingsSql =
    "SELECT set_config('role', $1, true), set_config('request.jwt.claims', $2, true),"
    " set_config('request.jwt.claim.sub', $3, true), set_config('statement_timeout', $4, true),"
    " set_config('request.method', $5, true), set_config('request.path', $6, true),"
    " set_config('request.headers', $7, true)";

Transaction RequestIdentity::begin(PGconn* conn, int statementTimeoutMs, const HttpRequest* request) const
{
    Transaction transaction(conn);
    apply(conn, statementTimeoutMs, request);
    return transaction;
}

PgValues RequestIdentity::settings(qint64 statementTimeoutMs, const HttpRequest* request) const
{
    QByteArray headers = "{}";
    if (request) {
        QJsonObject object;
        for (const auto& [name, value] : request->headers)
            object.insert(QString::fromLatin1(name), QString::fromUtf8(value));
        headers = QJsonDocument(object).toJson(QJsonDocument::Compact);
    }
    // A null QByteArray is SQL NULL, as pgExec takes it.
    auto value = [](const QByteArray& bytes) {
        return bytes.isNull() ? std::nullopt : std::optional<QByteArray>(bytes);
    };
    return {value(role.toUtf8()),
            value(claimsJson),
            value(subject.toUtf8()),
            value(QByteArray::number(statementTimeoutMs)),
            value(request ? request->method : QByteArray("")),
            value(request ? request->path.toUtf8() : QByteArray("")),
            value(headers)};
}

void RequestIdentity::apply(PGconn* conn, int statementTimeoutMs, const HttpRequest* request) const
{
    PgParams params;
    for (const std::optional<QByteArray>& value : settings(statementTimeoutMs, request))
        params << value.value_or(QByteArray());
    pgExec(conn, kSettingsSql, params);
}

} // namespace localbase
