#pragma once
// Bytes over a plain TCP connection, for requests that an HTTP client library would refuse to
// send or would normalise (oversized heads, conflicting lengths, dot segments, pipelining).
#include <QByteArray>
#include <QList>

namespace localbase::testing {

struct RawResponse {
    int status = 0;
    QByteArray head;
    QByteArray body;
};

// Sends `bytes` to 127.0.0.1:`port` and reads until `responses` complete responses have arrived
// or the server closes the connection.
QList<RawResponse> rawExchange(quint16 port, const QByteArray& bytes, int responses = 1);

} // namespace localbase::testing
