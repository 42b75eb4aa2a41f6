#pragma once
// A small HTTP/1.1 server on one port: keep-alive, bounded request heads and bodies, time limits
// for slow clients, asynchronous handlers, and WebSocket upgrades handed to a QWebSocketServer.
#include "http_message.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <functional>
#include <optional>

class QWebSocketServer;

namespace localbase {

class HttpConnection;

class HttpServer : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxHeadBytes = 128 * 1024; // request line and headers; URLs of 32 KB and more fit
        int requestTimeoutMs = 30000;     // from the first byte of a request to its last
        int idleTimeoutMs = 60000;        // a kept-alive connection without a request
        int maxConnections = 512;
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
    void onNewConnection();

    Handler m_handler;
    BodyLimit m_bodyLimit;
    UpgradeCheck m_upgradeCheck;
    QWebSocketServer* m_webSockets = nullptr;
    Limits m_limits;
    QTcpServer m_tcp;
    QSet<HttpConnection*> m_connections;
    int m_activeRequests = 0;
};

} // namespace localbase
