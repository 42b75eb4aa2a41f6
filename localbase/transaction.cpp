#include "transaction.h"

#include "pg_result.h"

#include <utility>

namespace localbase {

Transaction::Transaction(PGconn* conn, const char* begin) : m_conn(nullptr)
{
    pgExec(conn, begin);
    m_conn = conn;
}

Transaction::Transaction(Transaction&& other) noexcept : m_conn(std::exchange(other.m_conn, nullptr)) {}

Transaction::~Transaction() { rollback(); }

void Transaction::commit()
{
    PGconn* conn = std::exchange(m_conn, nullptr);
    if (conn)
        pgExec(conn, "COMMIT");
}

QCoro::Task<> Transaction::rollbackAsync()
{
    PGconn* conn = std::exchange(m_conn, nullptr);
    if (!conn || PQtransactionStatus(conn) == PQTRANS_IDLE)
        co_return;
    PgPipeline pipeline(conn);
    pipeline.add("ROLLBACK");
    try {
        co_await pipeline.runAsync();
    } catch (const PgError&) {
        // A broken connection: the pool discards it.
    }
}

void Transaction::rollback() noexcept
{
    PGconn* conn = std::exchange(m_conn, nullptr);
    if (conn && PQtransactionStatus(conn) != PQTRANS_IDLE)
        PQclear(PQexec(conn, "ROLLBACK"));
}

} // namespace localbase
