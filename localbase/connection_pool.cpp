#include "connection_pool.h"

#include "pg_result.h"

namespace localbase {

ConnectionPool::ConnectionPool(QByteArray conninfo, int size)
    : m_conninfo(std::move(conninfo))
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
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            PGconn* conn = m_idle.back();
            m_idle.pop_back();
            if (PQstatus(conn) == CONNECTION_OK)
                return conn;
            PQfinish(conn);
        }
    }
    return connect();
}

void ConnectionPool::release(PGconn* conn)
{
    if (PQstatus(conn) != CONNECTION_OK) {
        PQfinish(conn);
        return;
    }
    if (PQtransactionStatus(conn) != PQTRANS_IDLE) {
        PGresult* result = PQexec(conn, "ROLLBACK");
        PQclear(result);
        if (PQtransactionStatus(conn) != PQTRANS_IDLE) {
            PQfinish(conn);
            return;
        }
    }
    std::lock_guard lock(m_mutex);
    m_idle.push_back(conn);
}

} // namespace localbase
