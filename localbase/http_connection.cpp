#include "http_connection.h"

#include "http_server.h"

#include <QJsonObject>
#include <QPointer>
#include <QStringDecoder>
#include <QTcpSocket>
#include <algorithm>
#include <cstring>
#include <optional>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/socket.h>
#endif

namespace localbase {

namespace {

// Whether a comma-separated header value lists `token` (case-insensitive).
bool listsToken(const QByteArray& value, QByteArrayView token)
{
    for (const QByteArray& part : value.split(',')) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Writes `data` to the socket: what the kernel takes at once goes straight to it when nothing is
// queued before it, the rest is queued in the socket and goes out as it drains. (A queued write
// arms the socket's write notifier and the flush disarms it: two wake-ups of the event loop for
// every response.) A failed send is left to the socket's own write, which reports the error.
void writeNow(QTcpSocket* socket, const QByteArray& data)
{
    qsizetype sent = 0;
#ifdef Q_OS_UNIX
    const qintptr fd = socket->socketDescriptor();
    if (fd >= 0 && socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState) {
        while (sent < data.size()) {
            const ssize_t n =
                ::send(int(fd), data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                sent += n;
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break;
        }
    }
#endif
    if (sent < data.size()) {
        socket->write(data.constData() + sent, data.size() - sent);
        socket->flush();
    }
}

std::optional<qint64> parseNumber(QByteArrayView text, int base)
{
    if (text.isEmpty() || text.size() > 15)
        return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket* socket, HttpServer& server, const QHostAddress& peer)
    : QObject(&server)
    , m_socket(socket)
    , m_server(server)
    , m_body(server, peer)
{
    m_socket->setParent(this);
    // Bound what the socket buffers for us: a head at most, and body bytes as they are consumed.
    m_socket->setReadBufferSize(m_server.limits().maxHeadBytes + 64 * 1024);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpConnection::onTimeout);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpConnection::onBytesWritten);
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::shutDown);
    m_timer.start(m_server.limits().idleTimeoutMs);
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HttpConnection::onReadyRead, Qt::QueuedConnection);
}

HttpConnection::~HttpConnection() { m_server.m_connections.remove(this); }

// The socket is gone (or about to be): the connection deletes itself; a handler that is still
// running notices through its guard and drops its response.
void HttpConnection::shutDown()
{
    m_state = State::Closed;
    m_timer.stop();
    if (m_deleteScheduled)
        return;
    m_deleteScheduled = true;
    if (m_socket)
        m_socket->disconnect(this);
    deleteLater();
}

void HttpConnection::onTimeout()
{
    if (m_flushing || m_state == State::Closed) {
        // A client that stops taking its response is cut off.
        if (m_socket)
            m_socket->abort();
        shutDown();
        return;
    }
    switch (m_state) {
    case State::Head:
        if (m_requestStarted) {
            fail(408, "request head not received in time");
        } else {
            // No request came: the connection is closed in the ordinary way, so that a client
            // about to reuse it sees the close rather than a reset.
            m_socket->disconnectFromHost();
            shutDown();
        }
        break;
    case State::Handling:
        break;
    default:
        fail(408, "request not received in time");
        break;
    }
}

// Each part of a response must be taken within `requestTimeoutMs`. The next request is read only
// once the response before it is written: a client that sends requests without reading the
// answers cannot make the server buffer them without bound.
void HttpConnection::onBytesWritten()
{
    if (!m_flushing || !m_socket)
        return;
    if (m_socket->bytesToWrite() > 0) {
        m_timer.start(m_server.limits().requestTimeoutMs);
        return;
    }
    m_flushing = false;
    if (m_state == State::Head)
        waitForNextRequest();
}

void HttpConnection::waitForNextRequest()
{
    m_timer.start(m_server.limits().idleTimeoutMs);
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HttpConnection::onReadyRead, Qt::QueuedConnection);
}

int HttpConnection::requestTimeLeft(int limitMs) const
{
    return static_cast<int>(qMax<qint64>(0, limitMs - m_requestClock.elapsed()));
}

void HttpConnection::onReadyRead()
{
    if (m_flushing)
        return;
    while (m_socket && m_state != State::Handling && m_state != State::Closed) {
        const State before = m_state;
        const qint64 availableBefore = m_socket->bytesAvailable();
        switch (m_state) {
        case State::Head:
            if (!readHead())
                return;
            break;
        case State::Body:
            readBody();
            break;
        default:
            readChunked();
            break;
        }
        if (m_state == before && m_socket && m_socket->bytesAvailable() == availableBefore)
            return; // waiting for more bytes
    }
}

// Reads the request head once it is complete. The bytes are only looked at (not consumed) until
// it is clear that the request is not a WebSocket upgrade, which takes the socket as it is.
bool HttpConnection::readHead()
{
    qint64 available = m_socket->bytesAvailable();
    if (available == 0)
        return false;
    // Empty lines between pipelined requests are allowed.
    while (available >= 2 && m_socket->peek(2) == "\r\n") {
        m_socket->read(2);
        available -= 2;
    }
    if (available == 0)
        return false;
    if (!m_requestStarted) {
        m_requestStarted = true;
        m_requestClock.start();
        const HttpServer::Limits& limits = m_server.limits();
        m_timer.start(qMin(limits.headTimeoutMs, limits.requestTimeoutMs));
    }
    const qint64 maxHead = m_server.limits().maxHeadBytes;
    const QByteArray peeked = m_socket->peek(qMin(available, maxHead + 4));
    const qsizetype end = peeked.indexOf("\r\n\r\n");
    if (end < 0) {
        if (peeked.size() > maxHead)
            fail(431, "request head too large");
        return false;
    }
    m_request = HttpRequest();
    if (!parseHead(peeked.left(end + 2)))
        return false;

    const QByteArray upgrade = m_request.header("upgrade");
    if (m_server.m_webSockets && m_request.method == "GET" && listsToken(upgrade, "websocket")
        && listsToken(m_request.header("connection"), "upgrade")) {
        if (const auto refusal = m_server.m_upgradeCheck(m_request)) {
            respond(*refusal, false, false);
            return false;
        }
        handOverToWebSockets();
        return false;
    }

    m_socket->read(end + 4);
    const QByteArray transferEncoding = m_request.header("transfer-encoding");
    const QByteArray contentLength = m_request.header("content-length");
    m_bodyLimit = m_server.m_bodyLimit(m_request);
    if (!transferEncoding.isNull()) {
        if (!contentLength.isNull()) {
            fail(400, "both Content-Length and Transfer-Encoding");
            return false;
        }
        if (transferEncoding.trimmed().compare("chunked", Qt::CaseInsensitive) != 0) {
            fail(501, "unsupported Transfer-Encoding");
            return false;
        }
        m_state = State::ChunkSize;
    } else if (!contentLength.isNull()) {
        const auto length = parseNumber(contentLength.trimmed(), 10);
        if (!length) {
            fail(400, "invalid Content-Length");
            return false;
        }
        if (*length > m_bodyLimit) {
            fail(413, "request body too large");
            return false;
        }
        if (const int refusal = m_body.grow(*length)) {
            refuseBody(refusal);
            return false;
        }
        m_remaining = *length;
        m_request.body.reserve(*length);
        m_state = State::Body;
    } else {
        m_remaining = 0;
        m_state = State::Body;
    }

    const QByteArray expect = m_request.header("expect");
    if (!expect.isNull()) {
        if (expect.trimmed().compare("100-continue", Qt::CaseInsensitive) != 0) {
            fail(417, "unsupported expectation");
            return false;
        }
        if (m_remaining > 0 || m_state != State::Body)
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    // The body has what is left of the request's time.
    m_timer.start(requestTimeLeft(m_server.limits().requestTimeoutMs));
    if (m_state == State::Body && m_remaining == 0)
        dispatch();
    return true;
}

bool HttpConnection::parseHead(const QByteArray& head)
{
    // `head` is the request line and the header lines, each ending in CRLF.
    QList<QByteArray> lines = head.split('\n');
    lines.removeLast();
    for (QByteArray& line : lines) {
        if (!line.endsWith('\r')) {
            fail(400, "malformed head line");
            return false;
        }
        line.chop(1);
    }
    const QByteArray& requestLine = lines.first();
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || !isHeaderName(parts[0])) {
        fail(400, "malformed request line");
        return false;
    }
    const QByteArray& version = parts[2];
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        fail(505, "unsupported HTTP version");
        return false;
    }
    m_request.method = parts[0];
    QByteArray target = parts[1];
    // An absolute URL (as proxies send) is reduced to its path and query.
    if (target.startsWith("http://") || target.startsWith("https://")) {
        const qsizetype slash = target.indexOf('/', target.indexOf("//") + 2);
        target = slash < 0 ? QByteArray("/") : target.mid(slash);
    }
    if (!target.startsWith('/')) {
        fail(400, "malformed request target");
        return false;
    }
    const qsizetype question = target.indexOf('?');
    const QByteArray rawPath = question < 0 ? target : target.left(question);
    m_request.rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);
    const QByteArray decodedPath = QByteArray::fromPercentEncoding(rawPath);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    m_request.path = utf8(decodedPath);
    if (utf8.hasError() || decodedPath.contains('\0')) {
        fail(400, "malformed request path");
        return false;
    }

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isHeaderName(QByteArrayView(line).first(colon))) {
            fail(400, "malformed header line");
            return false;
        }
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            const QByteArray previous = m_request.header("content-length");
            if (!previous.isNull() && previous != value) {
                fail(400, "conflicting Content-Length");
                return false;
            }
            if (!previous.isNull())
                continue;
        }
        m_request.headers.append({name, value});
    }

    const QByteArray connection = m_request.header("connection");
    m_keepAlive = version == "HTTP/1.1" ? !listsToken(connection, "close") : listsToken(connection, "keep-alive");
    return true;
}

void HttpConnection::readBody()
{
    const qint64 n = qMin(m_remaining, m_socket->bytesAvailable());
    if (n > 0) {
        m_request.body.append(m_socket->read(n));
        m_remaining -= n;
    }
    if (m_remaining == 0)
        dispatch();
}

void HttpConnection::readChunked()
{
    switch (m_state) {
    case State::ChunkSize: {
        if (!m_socket->canReadLine()) {
            if (m_socket->bytesAvailable() > 1024)
                fail(400, "malformed chunk size");
            return;
        }
        QByteArray line = m_socket->readLine(1026).trimmed();
        const qsizetype semicolon = line.indexOf(';');
        if (semicolon >= 0)
            line.truncate(semicolon);
        const auto parsed = parseNumber(line.trimmed(), 16);
        if (!parsed) {
            fail(400, "malformed chunk size");
            return;
        }
        const qint64 size = *parsed;
        if (m_request.body.size() + size > m_bodyLimit) {
            fail(413, "request body too large");
            return;
        }
        if (const int refusal = m_body.grow(size)) {
            refuseBody(refusal);
            return;
        }
        m_remaining = size;
        m_state = size == 0 ? State::Trailer : State::ChunkData;
        m_trailerBytes = 0;
        return;
    }
    case State::ChunkData: {
        const qint64 n = qMin(m_remaining, m_socket->bytesAvailable());
        m_request.body.append(m_socket->read(n));
        m_remaining -= n;
        if (m_remaining == 0)
            m_state = State::ChunkEnd;
        return;
    }
    case State::ChunkEnd:
        if (m_socket->bytesAvailable() < 2)
            return;
        if (m_socket->read(2) != "\r\n") {
            fail(400, "malformed chunk");
            return;
        }
        m_state = State::ChunkSize;
        return;
    case State::Trailer: {
        while (m_socket->canReadLine()) {
            const QByteArray line = m_socket->readLine(8194);
            m_trailerBytes += line.size();
            if (line == "\r\n" || line == "\n") {
                dispatch();
                return;
            }
        }
        if (m_trailerBytes + m_socket->bytesAvailable() > 8192)
            fail(400, "chunk trailer too large");
        return;
    }
    default:
        return;
    }
}

void HttpConnection::dispatch()
{
    m_state = State::Handling;
    m_timer.stop();
    const bool headOnly = m_request.method == "HEAD";
    m_request.peer = m_socket->peerAddress();
    handle(std::move(m_request), std::move(m_body), headOnly, m_keepAlive);
    m_request = HttpRequest();
}

QCoro::Task<> HttpConnection::handle(HttpRequest request, BodyReservation body, bool headOnly, bool keepAlive)
{
    QPointer<HttpConnection> self(this);
    HttpServer* server = &m_server;
    ++server->m_activeRequests;
    HttpResponse response;
    try {
        response = co_await server->m_handler(std::move(request));
    } catch (const std::exception& e) {
        qWarning("localbase: request failed: %s", e.what());
        response = HttpResponse::json(500, QJsonObject{{"message", "internal server error"}});
    }
    // The handler, and the request's body with it, is done.
    body.release();
    --server->m_activeRequests;
    if (!self || m_state == State::Closed)
        co_return;
    respond(response, headOnly, keepAlive);
}

void HttpConnection::respond(const HttpResponse& given, bool headOnly, bool keepAlive)
{
    // A header that could end the head early (CR, LF) or cut it (NUL) is never written, whatever a
    // handler put in it: the whole answer becomes a server error instead, so that no bytes of a
    // header can pass for a response of their own on a kept-alive connection.
    const bool headersSafe = std::all_of(given.headers.begin(), given.headers.end(), [](const auto& header) {
        return isHeaderName(header.first) && isHeaderValue(header.second);
    });
    if (!headersSafe)
        qWarning("localbase: a response header held a character a header cannot carry; answered 500 instead");
    std::optional<HttpResponse> refused;
    if (!headersSafe)
        refused = HttpResponse::json(500, QJsonObject{{"message", "internal server error"}});
    const HttpResponse& response = refused ? *refused : given;
    const bool noBody = response.status == 204 || response.status == 304 || response.status < 200;
    QByteArray out;
    out.reserve(256 + (headOnly || noBody ? 0 : response.body.size()));
    out += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers) {
        if (name.compare("content-length", Qt::CaseInsensitive) == 0
            || name.compare("connection", Qt::CaseInsensitive) == 0)
            continue;
        out += name + ": " + value + "\r\n";
    }
    if (!noBody)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    if (!headOnly && !noBody)
        out += response.body;
    // Handed to the kernel now rather than on the next turn of the event loop; what does not fit
    // goes out as the socket drains. A write error may shut the connection down.
    writeNow(m_socket, out);
    if (m_deleteScheduled)
        return;
    m_flushing = m_socket->bytesToWrite() > 0;

    if (!keepAlive) {
        // Closes once the response is written (the socket then reports disconnected).
        m_state = State::Closed;
        m_timer.start(m_server.limits().requestTimeoutMs);
        m_socket->disconnectFromHost();
        return;
    }
    m_state = State::Head;
    m_requestStarted = false;
    if (m_flushing)
        m_timer.start(m_server.limits().requestTimeoutMs);
    else
        waitForNextRequest();
}

void HttpConnection::fail(int status, const char* message)
{
    // Whatever of a body was read goes now, not when the client has taken the answer.
    m_request = HttpRequest();
    m_body.release();
    HttpResponse response = HttpResponse::json(status, QJsonObject{{"message", QString::fromLatin1(message)}});
    if (status == 503)
        response.setHeader("Retry-After", "1");
    respond(response, false, false);
}

// As the hosted gateway answers: a body that can never fit is too large; one that does not fit
// while others are held may be sent again a moment later.
void HttpConnection::refuseBody(int status)
{
    if (status == 413)
        fail(413, "request body too large");
    else
        fail(503, "too many request bodies in flight");
}

// The WebSocket server reads the handshake from the socket itself; it takes the socket over.
void HttpConnection::handOverToWebSockets()
{
    QTcpSocket* socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->setReadBufferSize(0);
    m_state = State::Closed;
    m_timer.stop();
    m_server.handOver(socket);
    deleteLater();
}

} // namespace localbase
