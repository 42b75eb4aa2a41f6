#pragma once
// Bytes over a plain TCP connection, for requests that an HTTP client library would refuse to
// send or would normalise (oversized heads, conflicting lengths, dot segments, pipelining), and
// for clients that misbehave on purpose (slow, idle, many connections from one address).
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpSocket>
#include <memory>

namespace localbase::testing {

struct RawResponse {
    int status = 0;
    QByteArray head;
    QByteArray body;
};

// One connection to 127.0.0.1:`port` from the local address `from` (any loopback address works
// on Linux, so that tests can stand for several clients).
class RawConnection {
public:
    explicit RawConnection(quint16 port, const QHostAddress& from = QHostAddress(QHostAddress::LocalHost));
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // Connected and not (yet) closed by the server, as far as the events processed so far tell.
    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray& bytes) { m_socket.write(bytes); }
    // Complete responses, read until `count` of them arrived since the last call, the server
    // closed the connection or `timeoutMs` passed.
    QList<RawResponse> read(int count = 1, int timeoutMs = 10000);
    // Waits until the server closes the connection; false when it is still open after `timeoutMs`.
    bool waitForClose(int timeoutMs);
    void close() { m_socket.abort(); }

private:
    QTcpSocket m_socket;
    QByteArray m_buffer;
};

// Sends `bytes` to 127.0.0.1:`port` and reads until `responses` complete responses have arrived
// or the server closes the connection.
QList<RawResponse> rawExchange(quint16 port, const QByteArray& bytes, int responses = 1,
                               const QHostAddress& from = QHostAddress(QHostAddress::LocalHost));

} // namespace localbase::testing
