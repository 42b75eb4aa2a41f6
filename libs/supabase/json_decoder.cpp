#include "supabase/json_decoder.h"

#include "supabase/error_text.h"
#include "supabase/supabase_exception.h"

#include <QCoroFuture>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QPromise>
#include <QThreadPool>
#include <memory>

namespace supabase {

namespace {

struct Decoded {
    QJsonValue value;
    QString error;
};

Decoded tryDecode(const QByteArray& body)
{
    qsizetype start = 0;
    while (start < body.size() && QChar::isSpace(static_cast<unsigned char>(body.at(start))))
        ++start;
    if (start == body.size())
        return {QJsonValue(QJsonValue::Null), {}};

    QJsonParseError error{};
    const char first = body.at(start);
    if (first == '{' || first == '[') {
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError)
            return {{}, error.errorString()};
        return {document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()), {}};
    }
    // QJsonDocument reads only objects and arrays at the top; a scalar is read as a one-item array.
    const QJsonDocument document = QJsonDocument::fromJson("[" + body + "]", &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return {{},
                error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("more than one value")};
    return {document.array().at(0), {}};
}

QJsonValue unwrap(Decoded decoded)
{
    if (!decoded.error.isNull())
        throw SupabaseException(error_text::unreadableAnswerMessage(),
                                QStringLiteral("The reply is not valid JSON (%1)").arg(decoded.error));
    return decoded.value;
}

} // namespace

QJsonValue JsonDecoder::decode(const QByteArray& body) { return unwrap(tryDecode(body)); }

QCoro::Task<QJsonValue> JsonDecoder::decodeAsync(QByteArray body, qsizetype offThreadBytes)
{
    if (body.size() <= offThreadBytes)
        co_return decode(body);

    auto promise = std::make_shared<QPromise<Decoded>>();
    QFuture<Decoded> future = promise->future();
    QThreadPool::globalInstance()->start([promise, body = std::move(body)] {
        promise->start();
        promise->addResult(tryDecode(body));
        promise->finish();
    });
    Decoded decoded = co_await future;
    co_return unwrap(std::move(decoded));
}

} // namespace supabase
