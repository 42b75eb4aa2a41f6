#pragma once
// One realtime channel (topic "realtime:<name>") on the client's socket: row-change
// subscriptions ("postgres_changes") joined together, a status callback, and leaving. A channel
// whose socket is lost, whose join times out or that the server closes is joined again
// (with back-off) for as long as it is subscribed.
#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class Completion;
}

namespace supabase {

class RealtimeClient;

enum class PostgresChangeEvent { All, Insert, Update, Delete };
enum class RealtimeSubscribeStatus { Subscribed, TimedOut, Closed, ChannelError };
enum class ChannelState { Closed, Joining, Joined, Leaving, Errored };

// One row change as the server delivers it.
struct PostgresChangePayload {
    QString schema;
    QString table;
    QString commitTimestamp;
    PostgresChangeEvent eventType = PostgresChangeEvent::All; // Insert, Update or Delete
    QJsonObject newRecord;                                    // empty for a delete
    QJsonObject oldRecord;                                    // empty for an insert
    QJsonValue errors;
};

class RealtimeChannel : public QObject {
    Q_OBJECT
public:
    using ChangeCallback = std::function<void(const PostgresChangePayload&)>;
    using StatusCallback = std::function<void(RealtimeSubscribeStatus, const QString& error)>;

    const QString& name() const { return m_name; }
    QString topic() const { return QStringLiteral("realtime:") + m_name; }
    ChannelState state() const { return m_state; }

    // Adds a subscription to changes of `table` in `schema` (event All for inserts, updates and
    // deletes); `filter` is empty or "column=eq.value" (also neq, gt, gte, lt, lte, in.(…)).
    // Subscriptions are sent with the join, so add them before subscribe().
    RealtimeChannel& onPostgresChanges(PostgresChangeEvent event, const QString& schema, const QString& table,
                                       const QString& filter, ChangeCallback callback);
    RealtimeChannel& onPostgresChanges(PostgresChangeEvent event, const QString& schema, const QString& table,
                                       ChangeCallback callback);
    // Joins the channel (connecting the socket if needed); `callback` hears every status change.
    RealtimeChannel& subscribe(StatusCallback callback = {});
    // Leaves the channel; finishes when the server confirmed or the time-out passed.
    QCoro::Task<> unsubscribe();

signals:
    void statusChanged(supabase::RealtimeSubscribeStatus status, const QString& error);

private:
    friend class RealtimeClient;
    struct Binding {
        PostgresChangeEvent event;
        QString schema;
        QString table;
        QString filter;
        ChangeCallback callback;
        std::optional<qint64> serverId;
    };

    RealtimeChannel(RealtimeClient& client, QString name);

    void join();
    static QCoro::Task<> runJoin(QPointer<RealtimeChannel> self, int generation);
    void rejoinNow();
    void scheduleRejoin();
    void socketLost();
    void handle(const QJsonObject& message);
    void handleJoinReply(const QJsonObject& payload);
    void dispatch(const QJsonObject& payload);
    void pushAccessToken(const QString& token);
    void report(RealtimeSubscribeStatus status, const QString& error = {});

    RealtimeClient& m_client;
    QString m_name;
    std::vector<Binding> m_bindings;
    StatusCallback m_statusCallback;
    ChannelState m_state = ChannelState::Closed;
    bool m_wantJoined = false;
    int m_joinGeneration = 0;
    QString m_joinRef;
    QString m_leaveRef;
    std::shared_ptr<platform::Completion> m_leaveDone;
    QTimer m_joinTimer;
    QTimer m_rejoinTimer;
    int m_rejoinAttempt = 0;
};

} // namespace supabase

Q_DECLARE_METATYPE(supabase::RealtimeSubscribeStatus)
