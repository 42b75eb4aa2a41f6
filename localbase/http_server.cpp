#include "http_server.h"

#include "http_connection.h"
#include "server_config.h"

#include <QTcpSocket>
#include <QTimer>
#include <QWebSocketServer>
#include <cstdlib>
#include <utility>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
    limits.maxBodyBytesInFlight = config.maxBodyBytesInFlight;
    limits.maxBodyBytesInFlightPerPeer = config.maxBodyBytesInFlightPerPeer;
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
        m_connections.insert(new HttpConnection(socket, *this, peer));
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

int HttpServer::reserveBody(const QHostAddress& peer, qint64 held, qint64 bytes)
{
    if (bytes <= 0)
        return 0;
    const qint64 overall = m_limits.maxBodyBytesInFlight;
    const qint64 perPeer = m_limits.maxBodyBytesInFlightPerPeer;
    if ((overall > 0 && held + bytes > overall) || (perPeer > 0 && held + bytes > perPeer))
        return 413;
    const qint64 peerBytes = m_bodyBytesPerPeer.value(peer);
    if ((overall > 0 && m_bodyBytes + bytes > overall) || (perPeer > 0 && peerBytes + bytes > perPeer))
        return 503;
    m_bodyBytes += bytes;
    m_bodyBytesPerPeer.insert(peer, peerBytes + bytes);
    return 0;
}

void HttpServer::releaseBody(const QHostAddress& peer, qint64 bytes)
{
    if (bytes <= 0)
        return;
    m_bodyBytes -= bytes;
    const auto it = m_bodyBytesPerPeer.find(peer);
    if (it != m_bodyBytesPerPeer.end() && (*it -= bytes) <= 0)
        m_bodyBytesPerPeer.erase(it);
    // Once a burst of large bodies is over, the allocator is asked to give the freed memory back
    // (glibc keeps large freed blocks for reuse otherwise); later, so the bodies are gone by then.
    constexpr qint64 kTrimAfterBytes = 8 * 1024 * 1024;
    m_bodyBytesSinceTrim += bytes;
    if (m_bodyBytes == 0 && m_bodyBytesSinceTrim >= kTrimAfterBytes && !m_trimQueued) {
        m_trimQueued = true;
        QTimer::singleShot(0, this, &HttpServer::returnMemory);
    }
}

void HttpServer::returnMemory()
{
    m_trimQueued = false;
    m_bodyBytesSinceTrim = 0;
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

BodyReservation::BodyReservation(HttpServer& server, QHostAddress peer) : m_server(&server), m_peer(std::move(peer)) {}

BodyReservation::BodyReservation(BodyReservation&& other) noexcept
    : m_server(other.m_server)
    , m_peer(other.m_peer)
    , m_bytes(std::exchange(other.m_bytes, 0))
{
}

BodyReservation& BodyReservation::operator=(BodyReservation&& other) noexcept
{
    if (this != &other) {
        release();
        m_server = other.m_server;
        m_peer = other.m_peer;
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

int BodyReservation::grow(qint64 bytes)
{
    if (!m_server)
        return 503;
    const int refusal = m_server->reserveBody(m_peer, m_bytes, bytes);
    if (refusal == 0)
        m_bytes += qMax<qint64>(bytes, 0);
    return refusal;
}

void BodyReservation::release()
{
    if (m_server && m_bytes > 0)
        m_server->releaseBody(m_peer, m_bytes);
    m_bytes = 0;
}

} // namespace localbase
