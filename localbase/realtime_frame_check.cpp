#include "realtime_frame_check.h"

#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QtEndian>

namespace localbase {

namespace {

constexpr char kMaskBit = char(0x80);

// The length of a (masked) frame header from its first two bytes: 2, the extended payload
// length (0, 2 or 8 bytes) and the 4-byte masking key.
qsizetype headerSize(const QByteArray& header)
{
    const int length = header[1] & 0x7f;
    return 2 + (length == 126 ? 2 : length == 127 ? 8 : 0) + 4;
}

quint64 payloadLength(const QByteArray& header)
{
    const int length = header[1] & 0x7f;
    const auto* bytes = reinterpret_cast<const uchar*>(header.constData()) + 2;
    if (length == 126)
        return qFromBigEndian<quint16>(bytes);
    if (length == 127)
        return qFromBigEndian<quint64>(bytes);
    return quint64(length);
}

} // namespace

RealtimeFrameCheck::RealtimeFrameCheck(QTcpSocket* socket) : QObject(socket), m_socket(socket)
{
    // Connected before QWebSocket's own reader, this runs first on every arrival.
    connect(m_socket, &QIODevice::readyRead, this, &RealtimeFrameCheck::onArrival);
    // Bytes sent right behind the handshake are in the buffer already.
    onArrival();
}

void RealtimeFrameCheck::attach(QWebSocket* webSocket)
{
    m_webSocket = webSocket;
    // Connected after QWebSocket's reader: what it left in the buffer was checked already.
    connect(m_socket, &QIODevice::readyRead, this, [this] { m_checked = m_socket->bytesAvailable(); });
    m_checked = m_socket->bytesAvailable();
    // Once the server's close frame is out, the server ends the connection (RFC 6455, 7.1.1)
    // and reads nothing more: a client that goes on sending costs nothing.
    connect(webSocket, &QWebSocket::aboutToClose, this, [this] {
        m_discarding = true;
        m_socket->skip(m_socket->bytesAvailable());
        m_socket->disconnectFromHost();
    });
    if (m_discarding)
        fail();
}

void RealtimeFrameCheck::onArrival()
{
    const qint64 available = m_socket->bytesAvailable();
    if (m_discarding) {
        m_socket->skip(available);
        return;
    }
    QByteArray bytes; // peeked only when a header is among the new bytes
    for (qint64 position = qMin(m_checked, available); position < available;) {
        if (m_payloadLeft > 0) {
            const quint64 step = qMin(m_payloadLeft, quint64(available - position));
            position += qint64(step);
            m_payloadLeft -= step;
            continue;
        }
        if (bytes.isNull())
            bytes = m_socket->peek(available);
        if (position >= bytes.size())
            break;
        m_header += bytes[position++];
        if (m_header.size() == 2 && !(m_header[1] & kMaskBit)) {
            fail();
            return;
        }
        if (m_header.size() >= 2 && m_header.size() == headerSize(m_header)) {
            m_payloadLeft = payloadLength(m_header);
            m_header.clear();
        }
    }
    m_checked = available;
}

// Fails the connection: nothing more reaches QWebSocket's reader, the client gets a close
// frame with 1002 (protocol error) and the connection ends.
void RealtimeFrameCheck::fail()
{
    m_discarding = true;
    m_socket->skip(m_socket->bytesAvailable());
    m_checked = 0;
    if (m_webSocket) // otherwise once attached
        m_webSocket->close(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("unmasked frame"));
}

RealtimeWebSocketServer::RealtimeWebSocketServer(QObject* parent)
    : QWebSocketServer(QStringLiteral("localbase"), QWebSocketServer::NonSecureMode, parent)
{
    // The signal comes while the server reads a handshake, from inside the slot that the
    // socket's readyRead called, before the socket is upgraded. Received by another object,
    // so that the server's sender() stays that socket.
    connect(this, &QWebSocketServer::originAuthenticationRequired, &m_handshakes,
            [this](QWebSocketCorsAuthenticator* authenticator) { onHandshake(authenticator); });
}

void RealtimeWebSocketServer::onHandshake(QWebSocketCorsAuthenticator* authenticator)
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket) {
        // Without a check in front of it the socket is not taken.
        qWarning("localbase: realtime handshake without its socket; refused");
        authenticator->setAllowed(false);
        return;
    }
    m_unclaimed.removeIf([](const QPointer<RealtimeFrameCheck>& check) { return check.isNull(); });
    m_unclaimed << new RealtimeFrameCheck(socket);
}

QWebSocket* RealtimeWebSocketServer::nextCheckedConnection()
{
    while (QWebSocket* webSocket = nextPendingConnection()) {
        for (qsizetype i = 0; i < m_unclaimed.size(); ++i) {
            RealtimeFrameCheck* check = m_unclaimed[i];
            if (check && check->socket()->peerPort() == webSocket->peerPort()
                && check->socket()->peerAddress() == webSocket->peerAddress()) {
                m_unclaimed.removeAt(i);
                check->attach(webSocket);
                return webSocket;
            }
        }
        qWarning("localbase: realtime socket without a frame check; dropped");
        webSocket->abort();
        webSocket->deleteLater();
    }
    return nullptr;
}

} // namespace localbase
