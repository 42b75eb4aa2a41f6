#pragma once
// One realtime WebSocket: the Phoenix channel protocol (join, leave, heartbeat, token updates)
// and the row-change subscriptions of each joined channel.
#include "request_identity.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <map>
#include <memory>
#include <variant>

class QWebSocket;

namespace localbase {

class RealtimeServer;

// One postgres_changes entry of a join: which changes of which table, optionally filtered on
// one column ("column=op.value").
struct ChangeSubscription {
    qint64 id = 0;
    QString event; // "*", "INSERT", "UPDATE" or "DELETE"
    QString schema;
    QString table;  // empty: every table of the schema
    QString filter; // as the client gave it
    QString filterColumn;
    QString filterOperator; // eq, neq, lt, lte, gt, gte, in
    QByteArray filterValue; // a bound parameter; an array literal for "in"

    // Parses one entry of config.postgres_changes; an error text when it is not valid.
    static std::variant<ChangeSubscription, QString> fromJson(const QJsonObject& entry);
    bool matches(const QString& changeSchema, const QString& changeTable, const QString& type) const;
};

class RealtimeSession : public QObject {
    Q_OBJECT
public:
    // A timer may be dropped from its own timeout: it is stopped and deleted later.
    struct StopAndDeleteLater {
        void operator()(QTimer* timer) const
        {
            timer->stop();
            timer->disconnect();
            timer->deleteLater();
        }
    };
    struct Channel {
        QString topic;
        QJsonValue joinRef;
        RequestIdentity identity;
        QList<ChangeSubscription> subscriptions;
        std::unique_ptr<QTimer, StopAndDeleteLater> expiry;
        bool broadcastSelf = false; // config.broadcast.self: its own broadcasts come back
        bool broadcastAck = false;  // config.broadcast.ack: each broadcast is answered
    };

    RealtimeSession(QWebSocket* socket, RealtimeServer& server, RequestIdentity apiKey, bool arrayMessages,
                    int idleTimeoutMs);
    ~RealtimeSession() override;

    const std::map<QString, Channel>& channels() const { return m_channels; }
    // Sends one postgres_changes message on a joined channel; `data` is the change as JSON text,
    // written once for every receiver. A socket whose unsent messages pass the configured bound
    // does not keep up with the changes: it is closed (see ServerConfig::realtimeMaxQueuedBytes).
    void sendChange(const QString& topic, const QJsonArray& ids, const QByteArray& data);
    // Sends one broadcast message (as another socket, or this one, sent it) on a joined channel.
    void sendBroadcast(const QString& topic, const QJsonObject& payload);
    // Tells the client why a channel ends (a system error) and closes it.
    void closeChannel(const QString& topic, const QString& message);
    // The sign-in of account `user` or of session `session` ended: when a channel joined with it,
    // its channels are closed and then the socket.
    void endSignIn(const QString& user, const QString& session);

signals:
    void closed();

private:
    void onMessage(const QString& text);
    // Takes a message of that size from the socket's allowance; false when it is used up.
    bool takeAllowance(qsizetype characters);
    // Refuses a message over the allowance as the hosted service does, and closes the socket.
    void refuseOverRate(const QString& topic, const QString& event, const QJsonValue& ref, const QJsonValue& joinRef);
    void push(const QString& topic, const QString& event, const QJsonValue& payload, const QJsonValue& ref,
              const QJsonValue& joinRef = QJsonValue());
    void reply(const QString& topic, const QJsonValue& ref, const QJsonValue& joinRef, bool ok,
               const QJsonObject& response);
    QCoro::Task<> join(QString topic, QJsonValue ref, QJsonValue joinRef, QJsonObject payload);
    void leave(const QString& topic, const QJsonValue& ref);
    void broadcast(const QString& topic, const QJsonValue& payload, const QJsonValue& ref, const QJsonValue& joinRef);
    void updateToken(const QString& topic, const QJsonObject& payload);
    void armExpiry(Channel& channel);
    std::variant<RequestIdentity, QString> identityFor(const QJsonValue& token) const;

    QWebSocket* m_socket;
    RealtimeServer& m_server;
    RequestIdentity m_apiKey;
    bool m_arrayMessages;
    std::map<QString, Channel> m_channels;
    QTimer m_idle;
    int m_pendingJoins = 0;
    double m_allowance = 0; // messages that may come now; refilled at the configured rate
    QElapsedTimer m_allowanceClock;
    bool m_closing = false; // refused: what still arrives is dropped
};

} // namespace localbase
