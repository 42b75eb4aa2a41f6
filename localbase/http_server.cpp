#include "http_server.h"

#include "http_connection.h"

#include <QTcpSocket>

namespace localbase {

HttpServer::HttpServer(Handler handler, BodyLimit bodyLimit, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_bodyLimit(std::move(bodyLimit))
{
    connect(&m_tcp, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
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
        if (m_connections.size() >= m_limits.maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_connections.insert(new HttpConnection(socket, *this));
    }
}

} // namespace localbase
