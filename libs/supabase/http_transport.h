#pragma once
// One HTTP exchange with the backend over a QNetworkAccessManager, with a time limit. A reply
// with any HTTP status comes back as it is; only a failure to get an answer at all (refused
// connection, broken transfer, time-out) throws, as NetworkException.
#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QUrl>
#include <chrono>

class QNetworkAccessManager;

namespace supabase {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpCall {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    bool hasBody = false;

    void setHeader(const QByteArray& name, const QByteArray& value);
    void setJsonBody(QByteArray json);
};

struct HttpReply {
    int status = 0;
    QByteArray body;
    HttpHeaders headers;

    bool ok() const { return status >= 200 && status < 300; }
    // The value of header `name` (compared without case), or an empty array.
    QByteArray header(const QByteArray& name) const;
};

class HttpTransport {
public:
    HttpTransport(QNetworkAccessManager* network, std::chrono::milliseconds timeout);

    QCoro::Task<HttpReply> send(HttpCall call) const;

    std::chrono::milliseconds timeout() const { return m_timeout; }

private:
    QPointer<QNetworkAccessManager> m_network;
    std::chrono::milliseconds m_timeout;
};

} // namespace supabase
