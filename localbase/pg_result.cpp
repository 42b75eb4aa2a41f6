#include "pg_result.h"

#include <vector>

namespace localbase {

PgError::PgError(QByteArray sqlstate_, QByteArray message_, QByteArray detail_, QByteArray hint_)
    : std::runtime_error(message_.toStdString())
    , sqlstate(std::move(sqlstate_))
    , message(std::move(message_))
    , detail(std::move(detail_))
    , hint(std::move(hint_))
{
}

PgError PgError::fromResult(const PGresult* result, PGconn* conn)
{
    auto field = [result](int code) {
        const char* value = result ? PQresultErrorField(result, code) : nullptr;
        return value ? QByteArray(value) : QByteArray();
    };
    QByteArray message = field(PG_DIAG_MESSAGE_PRIMARY);
    if (message.isEmpty())
        message = QByteArray(conn ? PQerrorMessage(conn) : "database connection failed").trimmed();
    return PgError(field(PG_DIAG_SQLSTATE), message, field(PG_DIAG_MESSAGE_DETAIL), field(PG_DIAG_MESSAGE_HINT));
}

PgResult& PgResult::operator=(PgResult&& other) noexcept
{
    if (this != &other) {
        PQclear(m_result);
        m_result = std::exchange(other.m_result, nullptr);
    }
    return *this;
}

QByteArray PgResult::bytes(int row, int column) const
{
    if (isNull(row, column))
        return {};
    return QByteArray(PQgetvalue(m_result, row, column), PQgetlength(m_result, row, column));
}

QString PgResult::text(int row, int column) const
{
    if (isNull(row, column))
        return {};
    return QString::fromUtf8(PQgetvalue(m_result, row, column), PQgetlength(m_result, row, column));
}

PgResult pgExec(PGconn* conn, const char* sql, const PgParams& params)
{
    std::vector<const char*> values;
    std::vector<int> lengths;
    values.reserve(params.size());
    lengths.reserve(params.size());
    for (const QByteArray& param : params) {
        values.push_back(param.isNull() ? nullptr : param.constData());
        lengths.push_back(static_cast<int>(param.size()));
    }
    PgResult result(PQexecParams(conn, sql, static_cast<int>(params.size()), nullptr, values.data(), lengths.data(),
                                 nullptr, 0));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw PgError::fromResult(result.get(), conn);
    return result;
}

QByteArray quoteIdentifier(QStringView name)
{
    QByteArray quoted = name.toUtf8();
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

} // namespace localbase
