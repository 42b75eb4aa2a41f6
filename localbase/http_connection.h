#pragma once
// One client connection of the HTTP server: reads requests one at a time, runs the handler and
// writes the response, then waits for the next request on the same connection. One timer bounds
// each phase: the wait for a request, its head, its body, and a response the client does not take.
#include "http_message.h"
#include "http_server.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

class QTcpSocket;

namespace localbase {

class HttpConnection : public QObject {
    Q_OBJECT
public:
    // `peer` is the client address the server counts the connection and its bodies against.
    HttpConnection(QTcpSocket* socket, HttpServer& server, const QHostAddress& peer);
    ~HttpConnection() override;

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Handling, Closed };

    void onReadyRead();
    bool readHead();
    bool parseHead(const QByteArray& head);
    void readBody();
    void readChunked();
    void dispatch();
    QCoro::Task<> handle(HttpRequest request, BodyReservation body, bool headOnly, bool keepAlive);
    void respond(const HttpResponse& response, bool headOnly, bool keepAlive);
    void fail(int status, const char* message);
    // Refuses a body the server's bounds do not take (`status` from BodyReservation::grow).
    void refuseBody(int status);
    void handOverToWebSockets();
    void onTimeout();
    void onBytesWritten();
    void waitForNextRequest();
    int requestTimeLeft(int limitMs) const;
    void shutDown();

    QTcpSocket* m_socket;
    HttpServer& m_server;
    State m_state = State::Head;
    HttpRequest m_request;
    bool m_requestStarted = false;
    QElapsedTimer m_requestClock; // since the first byte of the current request
    bool m_flushing = false;      // a response is still being written
    bool m_keepAlive = true;
    qint64 m_remaining = 0; // body bytes still to come, or bytes left in the current chunk
    qint64 m_bodyLimit = 0;
    BodyReservation m_body; // the current request's body bytes against the server's bounds
    qint64 m_trailerBytes = 0;
    bool m_deleteScheduled = false;
    QTimer m_timer;
};

} // namespace localbase
