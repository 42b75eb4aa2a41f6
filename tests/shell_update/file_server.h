#pragma once
// A small HTTP/1.1 file server on the loopback interface for download tests: each path answers
// with a status and a body, with or without a Content-Length; a "stalling" route sends part of
// its body and then keeps the connection open without sending more.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace update_test {

struct Route {
    int status = 200;
    QByteArray body;
    bool sendLength = true;
    // Sends only this many bytes of the body, then stalls; negative sends all of it.
    qsizetype stallAfter = -1;
};

class FileServer : public QObject {
    Q_OBJECT
public:
    FileServer();
    void setRoute(const QString& path, Route route) { m_routes.insert(path, std::move(route)); }
    // "http://127.0.0.1:<port>" followed by `path`.
    QString url(const QString& path) const;
    int requestCount(const QString& path) const { return m_requests.count(path); }
    // Sends the next `bytes` of the body on the stalled transfers of `path`, which then stall again.
    void sendMore(const QString& path, qsizetype bytes);

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QString, Route> m_routes;
    QList<QString> m_requests;
    QList<QPointer<QTcpSocket>> m_stalled;
};

} // namespace update_test
