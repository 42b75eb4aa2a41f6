#include "http_server.h"

#include "http_connection.h"
#include "server_config.h"

#include <QTcpSocket>
#include <QTimer>
#include <QWebSocketServer>
#include <utility>

namespace localbase {

namespace {

// Connections are counted per client address. An IPv4 client seen through a dual-stack socket
// counts as its IPv4 address; an IPv6 client counts by its /64 network, which one host usually
// holds whole.
QHostAddress peerOf(const QTcpSocket& socket)
{
    const QHostAddress address = socket.peerAddress();
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    if (isIPv4)
        return QHostAddress(ipv4);
    if (address.isLoopback())
        return QHostAddress(QHostAddress::LocalHostIPv6);
    Q_IPV6ADDR bytes = address.toIPv6Address();
    for (int i = 8; i < 16; ++i)
        bytes[i] = 0;
    return QHostAddress(bytes);
}

// A connection over the caps gets a short answer and is closed; it never holds a slot.
void refuse(QTcpSocket* socket)
{
    static const QByteArray body = R"({"message":"too many connections"})";
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(1000, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->write("HTTP/1.1 503 " + reasonPhrase(503) + "\r\nContent-Type: application/json\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\nRetry-After: 1\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

} // namespace

// Holds a connection's slot for as long as its socket lives: a child of the socket, it goes when
// the socket goes, whoever deletes it. (A connection to the socket's destroyed signal would not
// do: a QWebSocket drops every connection of the socket it wraps when it is deleted.)
class ConnectionSlot : public QObject {
public:
    ConnectionSlot(QTcpSocket* socket, HttpServer* server, QHostAddress peer)
        : QObject(socket)
        , m_server(server)
        , m_peer(std::move(peer))
    {
    }
    ~ConnectionSlot() override
    {
        if (m_server)
            m_server->release(m_peer);
    }

private:
    QPointer<HttpServer> m_server;
    QHostAddress m_peer;
};

HttpServer::Limits HttpServer::Limits::fromConfig(const ServerConfig& config)
{
    Limits limits;
    limits.headTimeoutMs = config.headTimeoutMs;
    limits.requestTimeoutMs = config.requestTimeoutMs;
    limits.idleTimeoutMs = config.keepAliveTimeoutMs;
    limits.maxConnections = config.maxConnections;
    limits.maxConnectionsPerPeer = config.maxConnectionsPerPeer;
    return limits;
}

HttpServer::HttpServer(Handler handler, BodyLimit bodyLimit, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_bodyLimit(std::move(bodyLimit))
{
    // A burst of connections waits in the kernel instead of being dropped and retried a second
    // later; those over the caps are then refused at once.
    m_tcp.setListenBacklogSize(4096);
    connect(&m_tcp, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
    m_sweep.setInterval(1000);
    connect(&m_sweep, &QTimer::timeout, this, &HttpServer::sweepUpgraded);
}

HttpServer::~HttpServer() { close(); }

void HttpServer::setUpgradeHandling(UpgradeCheck check, QWebSocketServer* webSockets)
{
    m_upgradeCheck = std::move(check);
    m_webSockets = webSockets;
}

bool HttpServer::listen(const QHostAddress& address, quint16 port) { return m_tcp.listen(address, port); }

void HttpServer::close()
{
    m_tcp.close();
    const auto connections = m_connections;
    m_connections.clear();
    qDeleteAll(connections);
}

void HttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_tcp.nextPendingConnection()) {
        const QHostAddress peer = peerOf(*socket);
        if (m_open >= m_limits.maxConnections || m_openPerPeer.value(peer) >= m_limits.maxConnectionsPerPeer) {
            refuse(socket);
            continue;
        }
        ++m_open;
        ++m_openPerPeer[peer];
        new ConnectionSlot(socket, this, peer);
        m_connections.insert(new HttpConnection(socket, *this));
    }
}

// The WebSocket server takes the socket over, but does not delete it once it is upgraded, so
// this server does, when it is closed. Should the WebSocket on it be deleted first (which drops
// every connection of the socket, this server's too), the sweep finds the socket closed or
// without its WebSocket and deletes it then.
void HttpServer::handOver(QTcpSocket* socket)
{
    socket->setParent(m_webSockets);
    m_upgraded.append({socket, connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater)});
    if (!m_sweep.isActive())
        m_sweep.start();
    m_webSockets->handleConnection(socket);
}

void HttpServer::sweepUpgraded()
{
    for (qsizetype i = m_upgraded.size() - 1; i >= 0; --i) {
        const Upgraded& upgraded = m_upgraded[i];
        if (upgraded.socket && upgraded.watch && upgraded.socket->state() != QAbstractSocket::UnconnectedState)
            continue;
        if (upgraded.socket) {
            upgraded.socket->abort();
            upgraded.socket->deleteLater();
        }
        m_upgraded.removeAt(i);
    }
    if (m_upgraded.isEmpty())
        m_sweep.stop();
}

void HttpServer::release(const QHostAddress& peer)
{
    --m_open;
    const auto it = m_openPerPeer.find(peer);
    if (it != m_openPerPeer.end() && --*it <= 0)
        m_openPerPeer.erase(it);
}

} // namespace localbase
