#pragma once
// Thin libpq helpers: an owning query result, the database's error as an exception, and
// statements run with bound text parameters only.
#include <QByteArray>
#include <QList>
#include <QString>
#include <libpq-fe.h>
#include <stdexcept>
#include <utility>

namespace localbase {

// An error reported by PostgreSQL, with its SQLSTATE and message parts.
class PgError : public std::runtime_error {
public:
    PgError(QByteArray sqlstate, QByteArray message, QByteArray detail = {}, QByteArray hint = {});
    static PgError fromResult(const PGresult* result, PGconn* conn);

    QByteArray sqlstate; // empty when the connection itself failed
    QByteArray message;
    QByteArray detail;
    QByteArray hint;
};

class PgResult {
public:
    PgResult() = default;
    explicit PgResult(PGresult* result) : m_result(result) {}
    ~PgResult() { PQclear(m_result); }
    PgResult(PgResult&& other) noexcept : m_result(std::exchange(other.m_result, nullptr)) {}
    PgResult& operator=(PgResult&& other) noexcept;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    PGresult* get() const { return m_result; }
    int rows() const { return m_result ? PQntuples(m_result) : 0; }
    bool isNull(int row, int column) const { return PQgetisnull(m_result, row, column) != 0; }
    QByteArray bytes(int row, int column) const;  // null QByteArray for SQL NULL
    QString text(int row, int column) const;      // null QString for SQL NULL

private:
    PGresult* m_result = nullptr;
};

// Parameters travel as text; a null QByteArray is SQL NULL.
using PgParams = QList<QByteArray>;

// Runs one statement with bound parameters; throws PgError when it fails.
PgResult pgExec(PGconn* conn, const char* sql, const PgParams& params = {});

// `name` as a quoted SQL identifier ("a""b").
QByteArray quoteIdentifier(QStringView name);

} // namespace localbase
