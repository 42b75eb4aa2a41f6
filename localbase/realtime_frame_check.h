#pragma once
// Frames from a client must be masked (RFC 6455, 5.1), but Qt's WebSocket server takes unmasked
// ones as they come. RealtimeFrameCheck reads the frame headers on a socket's raw byte stream
// ahead of QWebSocket and fails the connection (close code 1002) at the first unmasked frame;
// RealtimeWebSocketServer puts one in front of every socket it upgrades.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWebSocketServer>

class QTcpSocket;
class QWebSocket;
class QWebSocketCorsAuthenticator;

namespace localbase {

class RealtimeFrameCheck : public QObject {
    Q_OBJECT
public:
    // Watches `socket` (and becomes its child) from the end of its handshake on: it must be
    // created before QWebSocket connects to the socket, so that it sees every byte first.
    explicit RealtimeFrameCheck(QTcpSocket* socket);

    QTcpSocket* socket() const { return m_socket; }
    // The WebSocket that reads the socket; the one to close when an unmasked frame comes.
    void attach(QWebSocket* webSocket);

private:
    void onArrival();
    void fail();

    QTcpSocket* m_socket;
    QPointer<QWebSocket> m_webSocket;
    // The front of the socket's buffer that was looked at already (QWebSocket reads from the
    // front, so what follows these bytes arrived since).
    qint64 m_checked = 0;
    QByteArray m_header;       // the header of the frame being read, as far as it has arrived
    quint64 m_payloadLeft = 0; // bytes of the current frame's payload still to come
    bool m_discarding = false; // an unmasked frame came, or the server closes: nothing more is read
};

class RealtimeWebSocketServer : public QWebSocketServer {
public:
    explicit RealtimeWebSocketServer(QObject* parent = nullptr);

    // The next upgraded socket with its frame check in place; null when none is waiting.
    QWebSocket* nextCheckedConnection();

private:
    void onHandshake(QWebSocketCorsAuthenticator* authenticator);

    QObject m_handshakes; // the receiver of the handshake signal (see onHandshake)
    QList<QPointer<RealtimeFrameCheck>> m_unclaimed;
};

} // namespace localbase
