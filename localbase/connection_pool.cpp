#include "connection_pool.h"

#include "pg_result.h"

namespace localbase {

ConnectionPool::ConnectionPool(QByteArray conninfo, int size, QList<QByteArray> sessionSetup)
    : m_conninfo(std::move(conninfo))
    , m_sessionSetup(std::move(sessionSetup))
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
    PGconn* conn = connect();
    try {
        for (const QByteArray& sql : m_sessionSetup)
            pgExec(conn, sql.constData());
    } catch (...) {
        PQfinish(conn);
        throw;
    }
    return conn;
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
