#include "connection_pool.h"

#include "pg_result.h"

namespace localbase {

ConnectionPool::ConnectionPool(QByteArray conninfo, int size) : m_conninfo(std::move(conninfo)), m_size(qMax(1, size))
{
    m_threads.setMaxThreadCount(qMax(1, size));
    // Idle workers keep their thread for a while; connections stay open in m_idle anyway.
    m_threads.setExpiryTimeout(60000);
}

ConnectionPool::~ConnectionPool()
{
    m_threads.waitForDone();
    for (PGconn* conn : m_idle)
        PQfinish(conn);
    m_watches.clear(); // before the sockets they watch close
    for (PGconn* conn : m_leaseIdle)
        PQfinish(conn);
}

void ConnectionPool::waitForDone() { m_threads.waitForDone(); }

PGconn* ConnectionPool::connect() const
{
    PGconn* conn = PQconnectdb(m_conninfo.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        PgError error("08006", QByteArray(PQerrorMessage(conn)).trimmed());
        PQfinish(conn);
        throw error;
    }
    PQsetClientEncoding(conn, "UTF8");
    pgExec(conn, "SELECT set_config('application_name', 'localbase', false)");
    return conn;
}

PGconn* ConnectionPool::acquire()
{
    {
        std::unique_lock lock(m_mutex);
        if (!m_idle.empty()) {
            PGconn* conn = m_idle.back();
            m_idle.pop_back();
            if (PQstatus(conn) == CONNECTION_OK)
                return conn;
            lock.unlock();
            close(conn);
        }
    }
    return connect();
}

PGconn* ConnectionPool::connectForLease() const
{
    PGconn* conn = connect();
    if (PQsetnonblocking(conn, 1) != 0) {
        PgError error(QByteArray(), QByteArray(PQerrorMessage(conn)).trimmed());
        PQfinish(conn);
        throw error;
    }
    return conn;
}

QCoro::Task<ConnectionPool::Lease> ConnectionPool::lease()
{
    for (;;) {
        while (!m_leaseIdle.empty()) {
            PGconn* conn = m_leaseIdle.back();
            m_leaseIdle.pop_back();
            if (PQstatus(conn) == CONNECTION_OK) {
                ++m_leased;
                co_return Lease(this, conn);
            }
            closeLeased(conn);
        }
        if (m_leased < m_size) {
            ++m_leased;
            PGconn* conn = nullptr;
            try {
                auto connecting = [this] { return connectForLease(); };
                conn = co_await onWorker(std::move(connecting));
            } catch (...) {
                giveBack(nullptr);
                throw;
            }
            m_watches.emplace(conn, std::make_unique<PgSocketWatch>(conn));
            co_return Lease(this, conn);
        }
        auto waiter = std::make_shared<QPromise<void>>();
        waiter->start();
        QFuture<void> turn = waiter->future();
        m_leaseWaiters.push_back(std::move(waiter));
        co_await turn;
    }
}

ConnectionPool::Lease::~Lease()
{
    if (m_pool)
        m_pool->giveBack(m_conn);
}

// A lease ends: its connection is kept when it is ready for the next one, and a waiting lease()
// looks again.
void ConnectionPool::giveBack(PGconn* conn)
{
    --m_leased;
    if (conn) {
        if (PQstatus(conn) == CONNECTION_OK && PQpipelineStatus(conn) == PQ_PIPELINE_OFF
            && PQtransactionStatus(conn) == PQTRANS_IDLE)
            m_leaseIdle.push_back(conn);
        else
            closeLeased(conn);
    }
    if (!m_leaseWaiters.empty()) {
        const std::shared_ptr<QPromise<void>> waiter = m_leaseWaiters.front();
        m_leaseWaiters.pop_front();
        waiter->finish();
    }
}

void ConnectionPool::release(PGconn* conn)
{
    if (PQstatus(conn) != CONNECTION_OK || PQpipelineStatus(conn) != PQ_PIPELINE_OFF) {
        close(conn);
        return;
    }
    if (PQtransactionStatus(conn) != PQTRANS_IDLE) {
        PGresult* result = PQexec(conn, "ROLLBACK");
        PQclear(result);
        if (PQtransactionStatus(conn) != PQTRANS_IDLE) {
            close(conn);
            return;
        }
    }
    std::lock_guard lock(m_mutex);
    m_idle.push_back(conn);
}

void ConnectionPool::closeLeased(PGconn* conn)
{
    m_watches.erase(conn);
    close(conn);
}

void ConnectionPool::close(PGconn* conn)
{
    {
        std::lock_guard lock(m_mutex);
        m_prepared.erase(conn);
    }
    PQfinish(conn);
}

PreparedStatements& ConnectionPool::preparedStatements(PGconn* conn)
{
    std::lock_guard lock(m_mutex);
    std::unique_ptr<PreparedStatements>& statements = m_prepared[conn];
    if (!statements)
        statements = std::make_unique<PreparedStatements>();
    return *statements;
}

} // namespace localbase
