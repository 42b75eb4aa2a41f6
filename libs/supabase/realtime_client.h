#pragma once
// The client's one realtime WebSocket ("/realtime/v1/websocket?apikey=…&vsn=1.0.0" on the
// endpoint's host under ws/wss) and the channels on it. The socket opens with the first
// subscribed channel, sends a heartbeat at a fixed interval, reconnects with back-off when it is
// lost (or a heartbeat goes unanswered) and joins its channels again; it closes when the last
// channel is removed. The access token reaches every joined channel after each change. The socket
// object itself is made on the first connect: a client that never subscribes (the whole time
// before a sign-in) does not load the network and TLS machinery a socket asks for.
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <memory>

namespace supabase {

class RealtimeChannel;
class SupabaseClient;

class RealtimeClient : public QObject {
    Q_OBJECT
public:
    explicit RealtimeClient(SupabaseClient& client);
    ~RealtimeClient() override;

    // A new channel; several may be subscribed at once.
    RealtimeChannel* channel(const QString& name);
    // Leaves `channel` and deletes it; the socket closes when no channel is left.
    QCoro::Task<> removeChannel(RealtimeChannel* channel);
    QCoro::Task<> removeAllChannels();
    QList<RealtimeChannel*> channels() const { return m_channels; }

    // The token channels are authorised with; sent to every joined channel when it changes.
    void setAuth(const QString& accessToken);
    bool isConnected() const;
    // Closes the socket without reconnecting (channels stay and join again on the next subscribe).
    void disconnect();

signals:
    void connected();
    void disconnected();

private:
    friend class RealtimeChannel;

    QUrl socketUrl() const;
    QString makeRef();
    bool push(const QJsonObject& message);
    void ensureConnected();
    void onOpened();
    void onClosed();
    void onText(const QString& text);
    void sendHeartbeat();
    QWebSocket& socket();
    SupabaseClient& client() const { return m_client; }

    SupabaseClient& m_client;
    std::unique_ptr<QWebSocket> m_socket;
    QList<RealtimeChannel*> m_channels;
    QTimer m_heartbeat;
    QTimer m_reconnect;
    QString m_pendingHeartbeat;
    QString m_accessToken;
    qint64 m_ref = 0;
    int m_attempt = 0;
    bool m_wantOpen = false;
    bool m_socketActive = false;
};

} // namespace supabase
