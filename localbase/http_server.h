#pragma once
// A small HTTP/1.1 server on one port: keep-alive, bounded request heads and bodies, time limits
// for slow clients, asynchronous handlers, and WebSocket upgrades handed to a QWebSocketServer.
// Connections are capped overall and per client address, so that one client cannot hold every
// slot; an upgraded WebSocket keeps its slot for as long as its socket lives. The bytes of request
// bodies held at once are bounded the same two ways, so that many large bodies cannot take the
// server's memory.
#include "http_message.h"

#include <QCoroTask>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTimer>
#include <functional>
#include <optional>

class QTcpSocket;
class QWebSocketServer;

namespace localbase {

class HttpConnection;
struct ServerConfig;

class HttpServer : public QObject {
    Q_OBJECT
public:
    // The defaults are those of ServerConfig.
    struct Limits {
        qint64 maxHeadBytes = 128 * 1024; // request line and headers; URLs of 32 KB and more fit
        int headTimeoutMs = 5000;         // from the first byte of a request to the end of its head
        // From the first byte of a request to its last, so the body's limit; also how long a
        // client may leave a response untaken before it is cut off.
        int requestTimeoutMs = 30000;
        int idleTimeoutMs = 5000;        // a connection without a request, before the first and between requests
        int maxConnections = 512;        // HTTP connections and WebSockets together
        int maxConnectionsPerPeer = 128; // the same, from one client address
        // Body bytes of the requests being read or handled, overall and from one client address
        // (0: no bound).
        qint64 maxBodyBytesInFlight = 256 * 1024 * 1024;
        qint64 maxBodyBytesInFlightPerPeer = 64 * 1024 * 1024;

        static Limits fromConfig(const ServerConfig& config);
    };
    using Handler = std::function<QCoro::Task<HttpResponse>(HttpRequest)>;
    // The largest body accepted for a request, decided from its head.
    using BodyLimit = std::function<qint64(const HttpRequest&)>;
    // Decides on a WebSocket upgrade: no value accepts it, a response refuses it.
    using UpgradeCheck = std::function<std::optional<HttpResponse>(const HttpRequest&)>;

    HttpServer(Handler handler, BodyLimit bodyLimit, QObject* parent = nullptr);
    ~HttpServer() override;

    void setLimits(const Limits& limits) { m_limits = limits; }
    const Limits& limits() const { return m_limits; }
    void setUpgradeHandling(UpgradeCheck check, QWebSocketServer* webSockets);

    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return m_tcp.serverPort(); }
    QString errorString() const { return m_tcp.errorString(); }
    // Stops listening and drops every open connection.
    void close();
    // Requests whose handler has not finished yet.
    int activeRequests() const { return m_activeRequests; }
    // Body bytes that requests hold now (announced or read, until the request is answered).
    qint64 bodyBytesInFlight() const { return m_bodyBytes; }

private:
    friend class HttpConnection;
    friend class ConnectionSlot;
    friend class BodyReservation;
    // A socket upgraded to a WebSocket; `watch` is this server's own connection to it.
    struct Upgraded {
        QPointer<QTcpSocket> socket;
        QMetaObject::Connection watch;
    };

    void onNewConnection();
    void release(const QHostAddress& peer);
    void handOver(QTcpSocket* socket);
    void sweepUpgraded();
    // 0 when `bytes` more fit beside the `held` bytes of the peer's request (and are counted now);
    // 503 when they do not fit now, 413 when they never can.
    int reserveBody(const QHostAddress& peer, qint64 held, qint64 bytes);
    void releaseBody(const QHostAddress& peer, qint64 bytes);
    void returnMemory();

    Handler m_handler;
    BodyLimit m_bodyLimit;
    UpgradeCheck m_upgradeCheck;
    QWebSocketServer* m_webSockets = nullptr;
    Limits m_limits;
    QTcpServer m_tcp;
    QSet<HttpConnection*> m_connections;
    int m_activeRequests = 0;
    int m_open = 0;
    QHash<QHostAddress, int> m_openPerPeer; // only peers with open connections
    qint64 m_bodyBytes = 0;
    QHash<QHostAddress, qint64> m_bodyBytesPerPeer; // only peers that hold body bytes
    qint64 m_bodyBytesSinceTrim = 0;                // released since memory was last given back
    bool m_trimQueued = false;
    QList<Upgraded> m_upgraded;
    QTimer m_sweep;
};

// The body bytes one request holds against the server's bounds, given back when it is released
// or destroyed. A moved-from reservation holds nothing and stays bound to its server and peer.
class BodyReservation {
public:
    BodyReservation(HttpServer& server, QHostAddress peer);
    BodyReservation(BodyReservation&& other) noexcept;
    BodyReservation& operator=(BodyReservation&& other) noexcept;
    BodyReservation(const BodyReservation&) = delete;
    BodyReservation& operator=(const BodyReservation&) = delete;
    ~BodyReservation() { release(); }

    // 0 when `bytes` more are held now; otherwise the status to refuse the request with.
    int grow(qint64 bytes);
    void release();

private:
    QPointer<HttpServer> m_server;
    QHostAddress m_peer;
    qint64 m_bytes = 0;
};

} // namespace localbase
