#include "statement_runner.h"

#include "rest_error.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <vector>

namespace localbase::rest {

namespace {

QJsonValue field(const PGresult* result, int code)
{
    const char* text = PQresultErrorField(result, code);
    return text ? QJsonValue(QString::fromUtf8(text)) : QJsonValue(QJsonValue::Null);
}

// RAISE SQLSTATE 'PGRST' carries the error body as JSON in MESSAGE and the status in DETAIL.
RestError customError(const QByteArray& messageText, const QByteArray& detailText)
{
    const QJsonDocument message = QJsonDocument::fromJson(messageText);
    const QJsonDocument detail = QJsonDocument::fromJson(detailText);
    const QJsonObject body = message.object();
    const int status = detail.object().value(QStringLiteral("status")).toInt(0);
    if (!message.isObject() || !detail.isObject() || status < 100 || status > 599)
        return RestError(500, QStringLiteral("PGRST121"),
                         QStringLiteral("Could not parse JSON in the \"RAISE SQLSTATE 'PGRST'\" error"),
                         QStringLiteral("Invalid JSON value for MESSAGE or DETAIL"));
    return RestError(status, body.value(QStringLiteral("code")).toString(),
                     body.value(QStringLiteral("message")).toString(), body.value(QStringLiteral("details")),
                     body.value(QStringLiteral("hint")));
}

} // namespace

RestError refusalError(const QByteArray& json)
{
    QJsonObject body = QJsonDocument::fromJson(json).object();
    const QJsonValue status = body.take(QStringLiteral("status"));
    return customError(QJsonDocument(body).toJson(QJsonDocument::Compact),
                       QJsonDocument(QJsonObject{{QStringLiteral("status"), status}}).toJson(QJsonDocument::Compact));
}

RestError databaseError(const PGresult* result, PGconn* conn, bool authenticated)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    if (!state)
        return RestError(503, QStringLiteral("PGRST001"),
                         QStringLiteral("Database client error. Retrying the connection."),
                         QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    const QByteArray sqlState(state);
    if (sqlState == "PGRST") {
        const char* detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL);
        return customError(QByteArray(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)),
                           QByteArray(detail ? detail : ""));
    }
    const QString message = field(result, PG_DIAG_MESSAGE_PRIMARY).toString();
    return RestError(httpStatusForSqlState(sqlState, authenticated, message), QString::fromLatin1(sqlState), message,
                     field(result, PG_DIAG_MESSAGE_DETAIL), field(result, PG_DIAG_MESSAGE_HINT));
}

StatementResult StatementRunner::run(const QString& sql, const SqlParams& params)
{
    const QByteArray text = sql.toUtf8();
    std::vector<const char*> values;
    values.reserve(size_t(params.size()));
    for (const auto& v : params.values())
        values.push_back(v ? v->constData() : nullptr);

    // The current role (to tell 401 from 403) and the statement travel in one round trip.
    if (PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF || !PQenterPipelineMode(m_conn))
        throw RestError(503, QStringLiteral("PGRST001"), QStringLiteral("Database client error."),
                        QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
    const bool sent =
        PQsendQueryParams(m_conn, "SELECT current_user", 0, nullptr, nullptr, nullptr, nullptr, 0)
        && PQsendQueryParams(m_conn, text.constData(), params.size(), nullptr, values.data(), nullptr, nullptr, 0)
        && PQpipelineSync(m_conn);

    std::vector<PGresult*> results; // one per query, in order
    if (sent) {
        for (;;) {
            PGresult* r = PQgetResult(m_conn);
            if (!r) {
                if (PQstatus(m_conn) == CONNECTION_BAD)
                    break;
                continue; // the end of one query's results
            }
            if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
                PQclear(r);
                break;
            }
            results.push_back(r);
        }
    }
    PQexitPipelineMode(m_conn);

    auto clearAll = [&] {
        for (PGresult* r : results)
            PQclear(r);
    };
    if (!sent || results.size() < 2) {
        RestError error = databaseError(results.empty() ? nullptr : results.back(), m_conn, true);
        clearAll();
        throw error;
    }
    const bool authenticated =
        PQresultStatus(results[0]) != PGRES_TUPLES_OK || QByteArray(PQgetvalue(results[0], 0, 0)) != "anon";
    const ExecStatusType status = PQresultStatus(results[1]);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        RestError error = databaseError(results[1], m_conn, authenticated);
        clearAll();
        throw error;
    }
    PQclear(results[0]);
    return StatementResult(results[1]);
}

} // namespace localbase::rest
