/*
 * Turns one text into a translation suggestion through a single HTTP GET, and answers nullopt at
 * the first check that fails. Input and settings are checked before any request is made;
 * afterwards the transport result, the JSON shape, the status inside the body and the translated
 * text are checked in that order. The calls share one network manager and keep no other state
 * between them.
 */
#include "services/arabic_online_service.h"

#include "config/rapor_settings.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <memory>

QNetworkAccessManager* ArabicOnlineService::network()
{
    static QPointer<QNetworkAccessManager> manager;
    // The manager is a child of the application object and is deleted with it. QPointer then turns
    // null, so a later call makes a new manager instead of using a dangling pointer.
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return manager;
}

QCoro::Task<std::optional<QString>> ArabicOnlineService::translateIdAr(QString text)
{
    const QString q = text.trimmed();
    const QString base = RaporSettings::load().translateUrl.trimmed();
    // The length is measured after trimming and counts UTF-16 units, so a character outside the
    // basic plane counts as two. Exactly 400 still passes.
    if (q.isEmpty() || q.size() > kMaxLength || base.isEmpty())
        co_return std::nullopt;
    // One trailing slash is dropped so that a base written with or without it gives the same path:
    // "base/" and "base" both become "base/get".
    QUrl url(base.endsWith(QLatin1Char('/')) ? base.chopped(1) + QStringLiteral("/get")
                                             : base + QStringLiteral("/get"));
    // A base without a scheme can still parse as a valid relative URL, so the scheme is checked
    // separately.
    if (!url.isValid() || url.scheme().isEmpty())
        co_return std::nullopt;
    // Each value percent-encoded in full, so "&", "|", "+" and "=" in the text arrive as typed.
    url.setQuery(QStringLiteral("q=") + QString::fromLatin1(QUrl::toPercentEncoding(q)) + QStringLiteral("&langpair=")
                     + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("id|ar"))),
                 QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs); // no byte for 8 s, while connecting or receiving
    // Qt leaves the deletion of a reply to its caller; the unique_ptr releases it on each of the
    // returns below.
    std::unique_ptr<QNetworkReply> reply(network()->get(request));
    co_await qCoro(reply.get()).waitForFinished();
    // Covers an expired transfer timeout as well, because Qt then aborts the reply and sets an
    // error.
    if (reply->error() != QNetworkReply::NoError)
        co_return std::nullopt;
    const QJsonDocument body = QJsonDocument::fromJson(reply->readAll());
    if (!body.isObject())
        co_return std::nullopt;
    const QJsonObject answer = body.object();
    const QJsonValue status = answer.value(QStringLiteral("responseStatus"));
    // The body carries a status of its own besides the HTTP one. It must be a JSON number: 200
    // passes, the text "200" gives no suggestion.
    if (!status.isDouble() || status.toDouble() != 200)
        co_return std::nullopt;
    const QJsonValue data = answer.value(QStringLiteral("responseData"));
    if (!data.isObject())
        co_return std::nullopt;
    const QJsonValue translated = data.toObject().value(QStringLiteral("translatedText"));
    if (!translated.isString() || translated.toString().trimmed().isEmpty())
        co_return std::nullopt;
    co_return translated.toString().trimmed();
}
