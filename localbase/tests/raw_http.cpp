#include "raw_http.h"

#include "support/async.h"

#include <QTcpSocket>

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

QList<RawResponse> rawExchange(quint16 port, const QByteArray& bytes, int responses)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    testing_support::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; });
    socket.write(bytes);
    QByteArray buffer;
    QList<RawResponse> out;
    testing_support::waitUntil(
        [&] {
            buffer += socket.readAll();
            takeResponses(buffer, out);
            return out.size() >= responses || socket.state() == QAbstractSocket::UnconnectedState;
        },
        10000);
    return out;
}

} // namespace localbase::testing
