#pragma once
// A small HTTP/1.1 server on one port: keep-alive, bounded request heads and bodies, time limits
// for slow clients, asynchronous handlers, and WebSocket upgrades handed to a QWebSocketServer.
// Connections are capped overall and per client address, so that one client cannot hold every
// slot; an upgraded WebSocket keeps its slot for as long as its socket lives.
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

private:
    friend class HttpConnection;
    friend class ConnectionSlot;
    // A socket upgraded to a WebSocket; `watch` is this server's own connection to it.
    struct Upgraded {
        QPointer<QTcpSocket> socket;
        QMetaObject::Connection watch;
    };

    void onNewConnection();
    void release(const QHostAddress& peer);
    void handOver(QTcpSocket* socket);
    void sweepUpgraded();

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
    QList<Upgraded> m_upgraded;
    QTimer m_sweep;
};

} // namespace localbase
