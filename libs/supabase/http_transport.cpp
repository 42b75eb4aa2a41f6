#include "supabase/http_transport.h"

#include "supabase/error_text.h"
#include "supabase/supabase_exception.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <coroutine>
#include <memory>

namespace supabase {

void HttpCall::setHeader(const QByteArray& name, const QByteArray& value)
{
    for (auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    headers.append({name, value});
}

void HttpCall::setJsonBody(QByteArray json)
{
    body = std::move(json);
    hasBody = true;
    setHeader("Content-Type", "application/json");
}

QByteArray HttpReply::header(const QByteArray& name) const
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

HttpTransport::HttpTransport(QNetworkAccessManager* network, std::chrono::milliseconds timeout)
    : m_network(network)
    , m_timeout(timeout)
{
}

namespace {

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Waits for a reply to finish. A manager destroyed meanwhile deletes its replies without
// finishing them; the wait then ends from the event loop, after the client is gone, with `gone`.
struct ReplyEnd {
    QNetworkReply* reply;
    bool gone = false;
    QMetaObject::Connection finished;
    QMetaObject::Connection destroyed;

    bool await_ready() const noexcept { return reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        finished = QObject::connect(reply, &QNetworkReply::finished, reply, [this, waiting] {
            QObject::disconnect(destroyed);
            QObject::disconnect(finished);
            waiting.resume();
        });
        destroyed = QObject::connect(reply, &QObject::destroyed, QCoreApplication::instance(), [this, waiting] {
            QObject::disconnect(finished);
            QObject::disconnect(destroyed);
            gone = true;
            QTimer::singleShot(0, QCoreApplication::instance(), [waiting] { waiting.resume(); });
        });
    }
    void await_resume() const noexcept {}
};

QCoro::Task<HttpReply> exchange(QPointer<QNetworkAccessManager> network, HttpCall call,
                                std::chrono::milliseconds timeout)
{
    if (!network)
        throw clientShutDown();

    QNetworkRequest request(call.url);
    for (const auto& [name, value] : call.headers)
        request.setRawHeader(name, value);

    QNetworkReply* raw = nullptr;
    if (call.method == "GET" && !call.hasBody)
        raw = network->get(request);
    else if (call.method == "HEAD")
        raw = network->head(request);
    else
        raw = network->sendCustomRequest(request, call.method, call.body);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(raw);

    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, raw, [&timedOut, raw] {
        timedOut = true;
        raw->abort();
    });
    limit.start(timeout);
    ReplyEnd end{raw};
    co_await end;
    if (end.gone) {
        reply.release();
        throw clientShutDown();
    }
    limit.stop();

    if (timedOut)
        throw NetworkException(error_text::timeoutMessage(),
                               QStringLiteral("No answer from the backend within %1 ms").arg(timeout.count()), true);
    HttpReply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Errors below 200 are of the connection or a proxy, and a protocol failure breaks the answer
    // off: what arrived is incomplete. Other errors stand for an HTTP status, whose body is kept.
    const QNetworkReply::NetworkError error = reply->error();
    const bool transportFailed = (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
                                 || error == QNetworkReply::ProtocolFailure
                                 || error == QNetworkReply::ProtocolUnknownError;
    if (result.status == 0 || transportFailed)
        throw NetworkException(error_text::networkMessage(error), reply->errorString(), false);
    result.body = reply->readAll();
    result.headers = reply->rawHeaderPairs();
    co_return result;
}

} // namespace

QCoro::Task<HttpReply> HttpTransport::send(HttpCall call) const
{
    return exchange(m_network, std::move(call), m_timeout);
}

} // namespace supabase
