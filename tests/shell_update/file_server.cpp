#include "file_server.h"

#include <QHostAddress>

namespace update_test {

FileServer::FileServer()
{
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("file server cannot listen");
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                if (!buffer->contains("\r\n\r\n"))
                    return;
                const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
                buffer->clear();
                const QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString();
                m_requests.append(path);
                socket->setProperty("path", path);
                serve(socket);
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString FileServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
}

void FileServer::serve(QTcpSocket* socket)
{
    const QString path = socket->property("path").toString();
    const Route route = m_routes.value(path, Route{404, QByteArrayLiteral("not found"), true, -1});
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status)
                      + " X\r\n"
                        "Content-Type: application/octet-stream\r\nConnection: close\r\n";
    if (route.sendLength)
        head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
    head += "\r\n";
    socket->write(head);
    if (route.stallAfter >= 0) {
        socket->write(route.body.left(route.stallAfter));
        socket->flush();
        socket->setProperty("sent", route.stallAfter);
        m_stalled.append(socket);
        return;
    }
    // Pieces, so that the client sees several progress reports.
    for (qsizetype at = 0; at < route.body.size(); at += 4096)
        socket->write(route.body.mid(at, 4096));
    socket->disconnectFromHost();
}

void FileServer::sendMore(const QString& path, qsizetype bytes)
{
    const QByteArray body = m_routes.value(path).body;
    for (const QPointer<QTcpSocket>& socket : std::as_const(m_stalled)) {
        if (!socket || socket->property("path").toString() != path)
            continue;
        const qsizetype sent = socket->property("sent").toLongLong();
        socket->write(body.mid(sent, bytes));
        socket->setProperty("sent", sent + bytes);
    }
}

} // namespace update_test
