#include "supabase/storage_client.h"

#include "supabase/json_decoder.h"
#include "supabase/supabase_client.h"
#include "supabase/supabase_exception.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace supabase {

namespace {

// The object name with empty segments dropped.
QString cleanPath(const QString& path) { return path.split(u'/', Qt::SkipEmptyParts).join(u'/'); }

// "<bucket>/<path>" with every segment percent-encoded, for the request path.
QString encodedObject(const QString& bucket, const QString& path)
{
    QStringList segments{QString::fromLatin1(QUrl::toPercentEncoding(bucket))};
    const QStringList names = path.split(u'/', Qt::SkipEmptyParts);
    for (const QString& name : names)
        segments << QString::fromLatin1(QUrl::toPercentEncoding(name));
    return segments.join(u'/');
}

StorageException storageErrorFrom(const HttpReply& reply)
{
    QJsonObject json;
    try {
        json = JsonDecoder::decode(reply.body).toObject();
    } catch (const SupabaseException&) {
    }
    QString message = json.value(QLatin1StringView("message")).toString();
    const QString error = json.value(QLatin1StringView("error")).toString();
    if (message.isEmpty())
        message = error;
    if (message.isEmpty()) {
        message = QString::fromUtf8(reply.body).trimmed();
        if (message.isEmpty())
            message = QStringLiteral("HTTP %1").arg(reply.status);
    }
    return StorageException(message, reply.status, error);
}

void requireClient(const QPointer<SupabaseClient>& client)
{
    if (!client)
        throw clientShutDown();
}

QCoro::Task<HttpReply> exchange(QPointer<SupabaseClient> client, HttpCall call)
{
    requireClient(client);
    HttpReply reply = co_await client->send(std::move(call));
    if (!reply.ok())
        throw storageErrorFrom(reply);
    co_return reply;
}

QCoro::Task<QString> upload(QPointer<SupabaseClient> client, QString bucket, QString path, QByteArray bytes,
                            FileOptions options)
{
    requireClient(client);
    HttpCall call;
    call.method = "POST";
    call.url = client->serviceUrl(QStringLiteral("/storage/v1/object/") + encodedObject(bucket, path));
    call.body = std::move(bytes);
    call.hasBody = true;
    call.setHeader("Content-Type", options.contentType.toUtf8());
    call.setHeader("cache-control", "max-age=" + options.cacheControl.toUtf8());
    call.setHeader("x-upsert", options.upsert ? "true" : "false");
    const HttpReply reply = co_await exchange(client, std::move(call));
    const QString key = JsonDecoder::decode(reply.body).toObject().value(QLatin1StringView("Key")).toString();
    co_return key.isEmpty() ? bucket + u'/' + cleanPath(path) : key;
}

QCoro::Task<QByteArray> fetch(QPointer<SupabaseClient> client, QString bucket, QString path)
{
    requireClient(client);
    HttpCall call;
    call.url = client->serviceUrl(QStringLiteral("/storage/v1/object/") + encodedObject(bucket, path));
    const HttpReply reply = co_await exchange(client, std::move(call));
    co_return reply.body;
}

QCoro::Task<QString> sign(QPointer<SupabaseClient> client, QString bucket, QString path, int expiresIn)
{
    requireClient(client);
    HttpCall call;
    call.method = "POST";
    call.url = client->serviceUrl(QStringLiteral("/storage/v1/object/sign/") + encodedObject(bucket, path));
    call.setJsonBody(
        QJsonDocument(QJsonObject{{QStringLiteral("expiresIn"), expiresIn}}).toJson(QJsonDocument::Compact));
    const HttpReply reply = co_await exchange(client, std::move(call));
    const QString signedUrl =
        JsonDecoder::decode(reply.body).toObject().value(QLatin1StringView("signedURL")).toString();
    if (signedUrl.isEmpty())
        throw StorageException(QStringLiteral("The answer holds no signed link"), reply.status);
    requireClient(client);
    // The service gives the link relative to the storage endpoint.
    co_return client->serviceUrl(QStringLiteral("/storage/v1")).toString(QUrl::FullyEncoded)
        + (signedUrl.startsWith(u'/') ? signedUrl : u'/' + signedUrl);
}

QCoro::Task<QJsonArray> removeAll(QPointer<SupabaseClient> client, QString bucket, QStringList paths)
{
    requireClient(client);
    QJsonArray prefixes;
    for (const QString& path : paths)
        prefixes.append(cleanPath(path));
    HttpCall call;
    call.method = "DELETE";
    call.url = client->serviceUrl(QStringLiteral("/storage/v1/object/")
                                  + QString::fromLatin1(QUrl::toPercentEncoding(bucket)));
    call.setJsonBody(QJsonDocument(QJsonObject{{QStringLiteral("prefixes"), prefixes}}).toJson(QJsonDocument::Compact));
    const HttpReply reply = co_await exchange(client, std::move(call));
    co_return JsonDecoder::decode(reply.body).toArray();
}

} // namespace

StorageFileApi::StorageFileApi(SupabaseClient* client, QString bucket) : m_client(client), m_bucket(std::move(bucket))
{
}

QCoro::Task<QString> StorageFileApi::uploadBinary(const QString& path, const QByteArray& bytes,
                                                  const FileOptions& options) const
{
    return upload(m_client, m_bucket, path, bytes, options);
}

QCoro::Task<QByteArray> StorageFileApi::download(const QString& path) const { return fetch(m_client, m_bucket, path); }

QCoro::Task<QString> StorageFileApi::createSignedUrl(const QString& path, int expiresIn) const
{
    return sign(m_client, m_bucket, path, expiresIn);
}

QString StorageFileApi::getPublicUrl(const QString& path) const
{
    if (!m_client)
        return {};
    return m_client->serviceUrl(QStringLiteral("/storage/v1/object/public/") + encodedObject(m_bucket, path))
        .toString(QUrl::FullyEncoded);
}

QCoro::Task<QJsonArray> StorageFileApi::remove(const QStringList& paths) const
{
    return removeAll(m_client, m_bucket, paths);
}

} // namespace supabase
