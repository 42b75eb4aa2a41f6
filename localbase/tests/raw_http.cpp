#include "raw_http.h"

#include "support/async.h"

namespace localbase::testing {

namespace {

// Parses complete responses off the front of `buffer`.
void takeResponses(QByteArray& buffer, QList<RawResponse>& out)
{
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        RawResponse response;
        response.head = buffer.left(end);
        response.status = response.head.mid(9, 3).toInt();
        qsizetype length = 0;
        for (const QByteArray& line : response.head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (buffer.size() < end + 4 + length)
            return;
        response.body = buffer.mid(end + 4, length);
        buffer.remove(0, end + 4 + length);
        out << response;
    }
}

} // namespace

RawConnection::RawConnection(quint16 port, const QHostAddress& from)
{
    m_socket.bind(from);
    m_socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    testing_support::waitUntil([this] {
        return m_socket.state() != QAbstractSocket::ConnectingState
               && m_socket.state() != QAbstractSocket::HostLookupState;
    });
}

RawConnection::~RawConnection() { m_socket.abort(); }

QList<RawResponse> RawConnection::read(int count, int timeoutMs)
{
    QList<RawResponse> out;
    testing_support::waitUntil(
        [&] {
            m_buffer += m_socket.readAll();
            takeResponses(m_buffer, out);
            return out.size() >= count || m_socket.state() == QAbstractSocket::UnconnectedState;
        },
        timeoutMs);
    // What arrived together with the close.
    m_buffer += m_socket.readAll();
    if (out.size() < count)
        takeResponses(m_buffer, out);
    return out;
}

bool RawConnection::waitForClose(int timeoutMs)
{
    return testing_support::waitUntil([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; },
                                      timeoutMs);
}

QList<RawResponse> rawExchange(quint16 port, const QByteArray& bytes, int responses, const QHostAddress& from)
{
    RawConnection connection(port, from);
    connection.send(bytes);
    return connection.read(responses);
}

} // namespace localbase::testing
