#pragma once
// The realtime service under "/realtime/v1/websocket": accepts the sockets and delivers row
// changes (captured by triggers on the published tables and sent with pg_notify) to every channel
// whose subscriptions match and whose token may read the row.
#include "http_message.h"
#include "realtime_frame_check.h"
#include "realtime_session.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QWebSocketServer>
#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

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
    QStringList readers; // the API roles (anon, authenticated, service_role) that may select from it

    bool hasColumn(const QString& column) const;
    QByteArray qualifiedName() const; // "schema"."table", quoted
};

class RealtimeServer : public QObject {
    Q_OBJECT
public:
    // The tables of this schema can be subscribed to, as the hosted service exposes only it.
    static constexpr QLatin1String kExposedSchema{"public"};

    RealtimeServer(ConnectionPool& pool, const ServerConfig& config, QObject* parent = nullptr);
    ~RealtimeServer() override;

    QWebSocketServer* webSocketServer() { return &m_webSockets; }
    // The API key check of an upgrade request: no value accepts it.
    std::optional<HttpResponse> checkUpgrade(const HttpRequest& request) const;

    // One notification of the change feed (a change, or a reference to a large one).
    void onChangeNotification(const QByteArray& payload);
    // A sign-in ended ({"user": id} or {"session": id}, sent by the auth tables' triggers): the
    // sockets that joined with it are closed.
    void onSignOut(const QByteArray& payload);
    // Whether the account and session of a signed-in identity still stand (the account is there,
    // neither banned nor deleted; its session has a refresh token that is not revoked). A token
    // outlives its sign-in by up to its lifetime: a join with one that ended is refused.
    QCoro::Task<bool> signInStands(RequestIdentity identity);
    // Table definitions may have changed: they are read again when next needed.
    void forgetTables();
    void closeAll();
    // Joins, deliveries or a reading of the tables still waiting for the database.
    bool busy() const { return m_delivering || m_pendingWork > 0 || m_loadingTables; }
    int sessionCount() const { return static_cast<int>(m_sessions.size()); }
    const QList<RealtimeSession*>& sessions() const { return m_sessions; }
    // Tables known from the last reading of the exposed schema (0 before the first).
    qsizetype tableCount() const { return m_tables ? m_tables->size() : 0; }

    const ServerConfig& config() const { return m_config; }
    // Checks subscriptions against the tables that `role` may read; the message for the client
    // when one is not valid. A table that does not exist, one the role may not read and one
    // outside the exposed schema are refused alike, so a join tells nothing about them; so is a
    // filter whose value its column cannot hold.
    QCoro::Task<QString> validate(QList<ChangeSubscription> subscriptions, QString role);

    // The database captures the changes of the tables someone subscribes to (localbase.change_watch).
    // watch() returns once the tables of `adding` (a join's subscriptions, not yet on a channel)
    // are stored with those of every joined channel; the caller puts them on its channel at once.
    QCoro::Task<> watch(QList<ChangeSubscription> adding);
    // A channel's subscriptions ended: the stored tables are brought down to what is still joined
    // once nothing has ended for a while (kWatchShrinkDelayMs), so that a table left and joined
    // again at once never goes out of the capture in between.
    void unwatch();
    static constexpr int kWatchShrinkDelayMs = 30000;

signals:
    void tablesRead();

private:
    friend class RealtimeSession;
    struct Batch;
    using Tables = QHash<QString, std::shared_ptr<const TableInfo>>; // by table name

    void onNewConnection();
    QCoro::Task<> deliver();
    QCoro::Task<> deliverBatch(std::vector<QByteArray> payloads);
    static std::optional<Batch> makeBatch(const QJsonObject& note, const Tables& infos);
    // The exposed schema's tables, read once per schema version (every waiter shares one reading).
    QCoro::Task<std::shared_ptr<const Tables>> tables();
    QCoro::Task<> readTables();
    QStringList watchedTables() const;
    QCoro::Task<> writeWatch();
    // What watch() waits on: the end of the next write of the watched tables. Each waiter is
    // resumed exactly once (queued deliveries of a signal emitted twice would resume one twice).
    struct NextWatchWrite {
        RealtimeServer* server;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { server->m_watchWaiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    ConnectionPool& m_pool;
    const ServerConfig& m_config;
    RealtimeWebSocketServer m_webSockets;
    QList<RealtimeSession*> m_sessions;
    std::deque<QByteArray> m_queue;
    bool m_delivering = false;
    int m_pendingWork = 0;
    std::shared_ptr<const Tables> m_tables; // null until read (again)
    bool m_loadingTables = false;
    quint64 m_tablesVersion = 0; // counts forgetTables()
    QString m_tablesError;       // why the last reading failed
    QByteArray m_serverId;       // this server's rows in localbase.change_watch
    QStringList m_pendingWatch;  // tables of joins waiting for watch()
    QStringList m_storedWatch;   // what the last write stored
    QStringList m_writingWatch;  // what the write under way stores (while m_watchWriting)
    QTimer m_shrinkWatch;
    quint64 m_watchRequested = 0;
    quint64 m_watchWritten = 0;
    bool m_watchWriting = false;
    std::vector<std::coroutine_handle<>> m_watchWaiters; // in watch(), until the next write ends
};

} // namespace localbase
