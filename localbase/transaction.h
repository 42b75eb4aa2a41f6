#pragma once
// A database transaction on one connection that ends on every path: committed when asked,
// rolled back otherwise (an early return, an exception), so no path can leave one open.
#include <QCoroTask>
#include <libpq-fe.h>

namespace localbase {

class Transaction {
public:
    // Sends `begin` ("BEGIN", "BEGIN READ ONLY", …); throws PgError when the database refuses it.
    explicit Transaction(PGconn* conn, const char* begin = "BEGIN");
    // Takes over a transaction that was already begun on `conn` (for example inside a pipeline, even
    // one not yet sent). If it has ended on the server by other means when the guard rolls back (a
    // pipelined COMMIT, a failed COMMIT), there is nothing left to roll back.
    static Transaction adopt(PGconn* conn) { return Transaction(conn, Adopt{}); }
    ~Transaction();
    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Commits; throws PgError when COMMIT fails (a deferred constraint, a serialization failure),
    // in which case the transaction is over all the same.
    void commit();
    // Rolls back now unless the transaction has already ended on the server; errors are ignored
    // (a broken connection is discarded by the pool).
    void rollback() noexcept;
    // rollback() for a connection in non-blocking mode used on the calling thread: the coroutine
    // waits in the event loop instead of blocking it.
    QCoro::Task<> rollbackAsync();
    bool open() const { return m_conn != nullptr; }

private:
    struct Adopt {};
    Transaction(PGconn* conn, Adopt) : m_conn(conn) {}
    PGconn* m_conn;
};

} // namespace localbase
