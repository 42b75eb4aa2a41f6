#include "rest_test_session.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace rest_testing {

Caller anon() { return Caller{"anon", QString()}; }
Caller user(const QString& sub) { return Caller{"authenticated", sub}; }
Caller serviceRole() { return Caller{"service_role", QString()}; }

RestTestSession::RestTestSession(const testing_support::ClonedDatabase& db, int maxRows)
    : m_maxRows(maxRows)
{
    db.exec(QString::fromUtf8(fixtureSchemaSql()));
    m_conn = PQconnectdb(db.conninfo().toUtf8().constData());
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw std::runtime_error(std::string("cannot connect: ") + PQerrorMessage(m_conn));
    reloadSchema();
}

RestTestSession::~RestTestSession() { PQfinish(m_conn); }

void RestTestSession::reloadSchema()
{
    m_cache.reload(m_conn);
    m_schema = m_cache.snapshot();
}

void RestTestSession::exec(const QByteArray& sql, const QList<QByteArray>& params)
{
    std::vector<const char*> values;
    for (const QByteArray& p : params)
        values.push_back(p.constData());
    PGresult* r = PQexecParams(m_conn, sql.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(r);
    const std::string message = PQresultErrorMessage(r);
    PQclear(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error("test session: " + message);
}

localbase::rest::HttpResponse RestTestSession::send(const RestRequest& request)
{
    QJsonObject claims{{QStringLiteral("role"), QString::fromUtf8(request.caller.role)}};
    if (!request.caller.sub.isEmpty()) {
        claims.insert(QStringLiteral("sub"), request.caller.sub);
        claims.insert(QStringLiteral("aud"), QStringLiteral("authenticated"));
    }
    exec("BEGIN");
    exec("SET LOCAL ROLE \"" + request.caller.role + '"');
    exec("SELECT set_config('request.jwt.claims', $1, true), set_config('request.jwt.claim.sub', $2, true)",
         {QJsonDocument(claims).toJson(QJsonDocument::Compact), request.caller.sub.toUtf8()});
    exec("SET LOCAL statement_timeout = '30s'");

    localbase::rest::HttpRequest http;
    http.method = request.method;
    http.path = request.path;
    http.rawQuery = request.query;
    http.headers = request.headers;
    http.body = request.body;

    std::FILE* trace = std::tmpfile();
    if (trace) {
        PQtrace(m_conn, trace);
        PQsetTraceFlags(m_conn, PQTRACE_SUPPRESS_TIMESTAMPS);
    }
    const localbase::rest::HttpResponse response = localbase::rest::handle(http, m_conn, *m_schema, m_maxRows);
    m_trace.clear();
    if (trace) {
        PQuntrace(m_conn);
        std::rewind(trace);
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, trace)) > 0)
            m_trace.append(buffer, qsizetype(n));
        std::fclose(trace);
    }
    exec(response.status < 400 ? "COMMIT" : "ROLLBACK");
    return response;
}

} // namespace rest_testing
