#pragma once
// A dedicated database session that LISTENs on a few channels and reports each notification on
// the event loop; it reconnects by itself when the session is lost.
#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <libpq-fe.h>
#include <memory>

class QSocketNotifier;

namespace localbase {

class ConnectionPool;

class NotificationListener : public QObject {
    Q_OBJECT
public:
    NotificationListener(ConnectionPool& pool, QStringList channels, QObject* parent = nullptr);
    ~NotificationListener() override;

    // Connects and listens; throws PgError when the database cannot be reached.
    QCoro::Task<> start();
    bool isConnected() const { return m_conn != nullptr; }

signals:
    void notified(const QString& channel, const QByteArray& payload);
    // The session was lost and is back: notifications sent meanwhile are gone.
    void reconnected();

private:
    QCoro::Task<PGconn*> openSession();
    void attach(PGconn* conn);
    void onReadable();
    void lose();
    QCoro::Task<> retry();

    ConnectionPool& m_pool;
    QStringList m_channels;
    PGconn* m_conn = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_retryTimer;
    bool m_connecting = false;
};

} // namespace localbase
