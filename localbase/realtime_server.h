#pragma once
// The realtime service under "/realtime/v1/websocket": accepts the sockets and delivers row
// changes (captured by triggers on the published tables and sent with pg_notify) to every channel
// whose subscriptions match and whose token may read the row.
#include "http_message.h"
#include "realtime_session.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QWebSocketServer>
#include <deque>
#include <memory>

namespace localbase {

class ConnectionPool;
struct ServerConfig;

// What delivery needs to know about a table: its columns, key and access rules.
struct TableInfo {
    // A policy that decides which rows a role reads (FOR SELECT or FOR ALL).
    struct ReadPolicy {
        bool permissive = true;
        QStringList roles; // "public" for every role
        QString condition; // its USING expression as SQL; empty when it has none
    };
    QString schema;
    QString name;
    bool rowSecurity = false;
    bool replicaIdentityFull = false;
    QStringList primaryKey;
    QList<QPair<QString, QString>> columns; // name, type name
    QList<ReadPolicy> readPolicies;

    bool hasColumn(const QString& column) const;
    QByteArray qualifiedName() const; // "schema"."table", quoted
};

class RealtimeServer : public QObject {
    Q_OBJECT
public:
    RealtimeServer(ConnectionPool& pool, const ServerConfig& config, QObject* parent = nullptr);
    ~RealtimeServer() override;

    QWebSocketServer* webSocketServer() { return &m_webSockets; }
    // The API key check of an upgrade request: no value accepts it.
    std::optional<HttpResponse> checkUpgrade(const HttpRequest& request) const;

    // One notification of the change feed (a change, or a reference to a large one).
    void onChangeNotification(const QByteArray& payload);
    // Table definitions may have changed.
    void forgetTables();
    void closeAll();
    // Joins or deliveries still waiting for the database.
    bool busy() const { return m_delivering || m_pendingWork > 0; }
    int sessionCount() const { return static_cast<int>(m_sessions.size()); }

    const ServerConfig& config() const { return m_config; }
    // Checks subscriptions against the database's tables; an error text when one is not valid.
    QCoro::Task<QString> validate(QList<ChangeSubscription> subscriptions);

private:
    friend class RealtimeSession;
    struct Change;

    void onNewConnection();
    QCoro::Task<> deliver();
    QCoro::Task<> deliverBatch(std::vector<QByteArray> payloads);
    QCoro::Task<QHash<QString, std::shared_ptr<const TableInfo>>> tables(QList<QPair<QString, QString>> names);

    ConnectionPool& m_pool;
    const ServerConfig& m_config;
    QWebSocketServer m_webSockets;
    QList<RealtimeSession*> m_sessions;
    std::deque<QByteArray> m_queue;
    bool m_delivering = false;
    int m_pendingWork = 0;
    QHash<QString, std::shared_ptr<const TableInfo>> m_tables; // null: no such table
};

} // namespace localbase
