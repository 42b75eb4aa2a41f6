#pragma once
// Runs one generated statement on the request's connection and turns database errors into
// RestErrors with the hosted status mapping.
#include "sql_builder.h"

#include <QByteArray>
#include <QString>
#include <libpq-fe.h>
#include <memory>

namespace localbase::rest {

class StatementResult {
public:
    explicit StatementResult(PGresult* result) : m_result(result, &PQclear) {}

    int rows() const { return PQntuples(m_result.get()); }
    bool isNull(int row, int column) const { return PQgetisnull(m_result.get(), row, column); }
    QByteArray value(int row, int column) const
    {
        return QByteArray(PQgetvalue(m_result.get(), row, column), PQgetlength(m_result.get(), row, column));
    }
    qint64 number(int row, int column) const { return value(row, column).toLongLong(); }
    qint64 affectedRows() const { return QByteArray(PQcmdTuples(m_result.get())).toLongLong(); }
    const PGresult* get() const { return m_result.get(); }

private:
    std::unique_ptr<PGresult, void (*)(PGresult*)> m_result;
};

// The RestError for a failed statement: RAISE SQLSTATE 'PGRST' gives its own body and status,
// any other SQLSTATE the hosted status mapping (httpStatusForSqlState); no SQLSTATE means the
// connection failed.
class RestError databaseError(const PGresult* result, PGconn* conn, bool authenticated);

// The RestError of a refusal that a statement returned as JSON ({"status", "code", "message",
// "details", "hint"}), as it would have raised it.
class RestError refusalError(const QByteArray& json);

class StatementRunner {
public:
    explicit StatementRunner(PGconn* conn) : m_conn(conn) {}

    // Runs `sql` with `params` as text values; throws RestError when the database refuses it.
    StatementResult run(const QString& sql, const SqlParams& params);

private:
    PGconn* m_conn;
};

} // namespace localbase::rest
