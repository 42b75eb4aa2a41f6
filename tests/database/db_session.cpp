#include "db_session.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>
#include <vector>

namespace database_tests {

DbSession::DbSession(const QString& conninfo) : m_conn(PQconnectdb(conninfo.toUtf8().constData()))
{
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(m_conn);
        PQfinish(m_conn);
        m_conn = nullptr;
        throw std::runtime_error("cannot connect to the test database: " + message);
    }
    PQsetNoticeProcessor(
        m_conn, [](void*, const char*) {}, nullptr);
    // A clone does not inherit the template's database settings; the services set the zone per
    // connection as the hosted database does for the whole database.
    must(QStringLiteral("SET timezone TO 'Asia/Jakarta'"));
    must(QStringLiteral("SET search_path TO \"$user\", public, extensions"));
}

DbSession::~DbSession()
{
    if (m_conn)
        PQfinish(m_conn);
}

SqlOutcome DbSession::run(const QString& sql, const QStringList& params)
{
    PGresult* result = nullptr;
    const QByteArray text = sql.toUtf8();
    if (params.isEmpty()) {
        result = PQexec(m_conn, text.constData());
    } else {
        std::vector<QByteArray> values;
        std::vector<const char*> pointers;
        values.reserve(params.size());
        for (const QString& p : params)
            values.push_back(p.toUtf8());
        for (int i = 0; i < params.size(); ++i)
            pointers.push_back(params[i].isNull() ? nullptr : values[i].constData());
        result =
            PQexecParams(m_conn, text.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
    }
    SqlOutcome outcome;
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        outcome.ok = true;
        const char* tuples = PQcmdTuples(result);
        outcome.affected = tuples && *tuples ? atol(tuples) : 0;
        for (int r = 0; r < PQntuples(result); ++r) {
            QStringList row;
            for (int c = 0; c < PQnfields(result); ++c)
                row << (PQgetisnull(result, r, c) ? QString() : QString::fromUtf8(PQgetvalue(result, r, c)));
            outcome.rows << row;
        }
    } else {
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        const char* message = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
        outcome.sqlstate = QString::fromUtf8(state ? state : "?????");
        outcome.message = QString::fromUtf8(message ? message : PQerrorMessage(m_conn));
    }
    PQclear(result);
    return outcome;
}

SqlOutcome DbSession::must(const QString& sql, const QStringList& params)
{
    SqlOutcome outcome = run(sql, params);
    if (!outcome.ok)
        throw std::runtime_error(
            QStringLiteral("%1 %2 in: %3").arg(outcome.sqlstate, outcome.message, sql.left(300)).toStdString());
    return outcome;
}

void DbSession::setIdentity(const char* role, const QString& claimsJson, const QString& subject)
{
    must(QStringLiteral("RESET ROLE"));
    must(QStringLiteral(
             "SELECT set_config('request.jwt.claims', $1, false), set_config('request.jwt.claim.sub', $2, false)"),
         {claimsJson, subject});
    if (role)
        must(QStringLiteral("SET ROLE %1").arg(QLatin1String(role)));
}

void DbSession::actAs(const QString& userId)
{
    const QJsonObject claims{{"sub", userId}, {"role", "authenticated"}, {"aud", "authenticated"}};
    setIdentity("authenticated", QString::fromUtf8(QJsonDocument(claims).toJson(QJsonDocument::Compact)), userId);
}

void DbSession::actAsAnon() { setIdentity("anon", QStringLiteral("{\"role\":\"anon\"}"), QString("")); }

void DbSession::actAsService()
{
    setIdentity("service_role", QStringLiteral("{\"role\":\"service_role\"}"), QString(""));
}

void DbSession::actAsSuperuser() { setIdentity(nullptr, QString(""), QString("")); }

} // namespace database_tests
