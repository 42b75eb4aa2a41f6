#include "notification_listener.h"

#include "connection_pool.h"
#include "pg_result.h"

#include <QPointer>
#include <QSocketNotifier>

namespace localbase {

NotificationListener::NotificationListener(ConnectionPool& pool, QStringList channels, QObject* parent)
    : QObject(parent)
    , m_pool(pool)
    , m_channels(std::move(channels))
{
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(1000);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] { retry(); });
}

NotificationListener::~NotificationListener()
{
    m_notifier.reset();
    if (m_conn)
        PQfinish(m_conn);
}

QCoro::Task<PGconn*> NotificationListener::openSession()
{
    const QStringList channels = m_channels;
    ConnectionPool* pool = &m_pool;
    auto job = [pool, channels]() {
        PGconn* conn = pool->connect();
        try {
            for (const QString& channel : channels)
                pgExec(conn, QByteArray("LISTEN " + quoteIdentifier(channel)).constData());
        } catch (...) {
            PQfinish(conn);
            throw;
        }
        return conn;
    };
    co_return co_await m_pool.onWorker(std::move(job));
}

QCoro::Task<> NotificationListener::start() { attach(co_await openSession()); }

void NotificationListener::attach(PGconn* conn)
{
    m_conn = conn;
    PQsetnonblocking(m_conn, 1);
    m_notifier = std::make_unique<QSocketNotifier>(PQsocket(m_conn), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &NotificationListener::onReadable);
}

void NotificationListener::onReadable()
{
    if (!m_conn)
        return;
    if (!PQconsumeInput(m_conn)) {
        lose();
        return;
    }
    while (PGresult* result = PQgetResult(m_conn))
        PQclear(result);
    while (PGnotify* notify = PQnotifies(m_conn)) {
        const QString channel = QString::fromUtf8(notify->relname);
        const QByteArray payload(notify->extra);
        PQfreemem(notify);
        emit notified(channel, payload);
        if (!m_conn)
            return;
    }
    if (PQstatus(m_conn) != CONNECTION_OK)
        lose();
}

void NotificationListener::lose()
{
    qWarning("localbase: lost the notification session, reconnecting");
    m_notifier.reset();
    PQfinish(m_conn);
    m_conn = nullptr;
    m_retryTimer.start();
}

QCoro::Task<> NotificationListener::retry()
{
    if (m_connecting || m_conn)
        co_return;
    m_connecting = true;
    QPointer<NotificationListener> self(this);
    PGconn* conn = nullptr;
    try {
        conn = co_await openSession();
    } catch (const std::exception&) {
        conn = nullptr;
    }
    if (!self) {
        if (conn)
            PQfinish(conn);
        co_return;
    }
    m_connecting = false;
    if (!conn) {
        m_retryTimer.start();
        co_return;
    }
    attach(conn);
    emit reconnected();
}

} // namespace localbase
