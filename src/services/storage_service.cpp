/*
 * Moves files to and from the storage buckets and shrinks photos to JPEG. A stored reference may
 * be a bare object path or a full link, so downloadByUrl and deleteByUrl first turn it into a path
 * with objectPath, and a link that comes without its bucket goes through bucketFromUrl before
 * that. Failures are treated by purpose: downloads give no value, removal stays silent, an upload
 * rewords a storage refusal, and signing and compression let errors out.
 */
#include "services/storage_service.h"

#include "helpers/app_exception.h"
#include "supabase/storage_client.h"
#include "supabase/supabase_client.h"
#include "supabase/supabase_exception.h"
#include "toolkit/async.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QPainter>
#include <QStringList>
#include <QUrl>

namespace {

const QStringList& bucketsInGuessOrder()
{
    static const QStringList names{QStringLiteral("cards"), QStringLiteral("misconduct"), QStringLiteral("logos")};
    return names;
}

// The decoded segments of a link's path, without its query.
QStringList pathSegments(const QString& url)
{
    return QUrl(url).path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

struct ResizeParam {
    QByteArray bytes;
    int maxSide = 0;
    int quality = 0;
};

// Decodes, flattens, shrinks and then encodes. Bytes that do not decode are handed back before any
// of these steps, so a caller cannot take the result to be a JPEG in every case.
QByteArray encodeJpeg(const ResizeParam& param)
{
    QBuffer input;
    input.setData(param.bytes);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    QImage image = reader.read();
    if (image.isNull())
        return param.bytes;
    // JPEG has no alpha channel, so the picture is painted over a white, opaque canvas of the same
    // size first.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB888);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        // The painter has to let go of the canvas before the canvas is moved into `image`.
        painter.end();
        image = std::move(flat);
    }
    // Only shrinks, and keeps the proportions by fixing the longer side: with maxSide 1200, 4000 ×
    // 3000 becomes 1200 × 900 and 3000 × 4000 becomes 900 × 1200, while 800 × 600 stays as it is.
    if (param.maxSide < image.width() || param.maxSide < image.height()) {
        image = image.width() >= image.height() ? image.scaledToWidth(param.maxSide, Qt::SmoothTransformation)
                                                : image.scaledToHeight(param.maxSide, Qt::SmoothTransformation);
    }
    QByteArray encoded;
    QBuffer output(&encoded);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, "jpeg");
    writer.setQuality(param.quality);
    if (!writer.write(image))
        throw std::runtime_error(writer.errorString().toStdString());
    return encoded;
}

} // namespace

StorageService::StorageService() : StorageService(supabase::SupabaseClient::instance()) {}

StorageService::StorageService(supabase::SupabaseClient& client) : m_client(&client) {}

QCoro::Task<QString> StorageService::getSignedUrl(QString bucket, QString path, int expiresIn)
{
    const supabase::StorageFileApi files = m_client->storage().from(bucket);
    co_return co_await files.createSignedUrl(path, expiresIn);
}

QCoro::Task<std::optional<QByteArray>> StorageService::download(QString bucket, QString path)
{
    try {
        const supabase::StorageFileApi files = m_client->storage().from(bucket);
        QByteArray bytes = co_await files.download(path);
        co_return std::optional<QByteArray>(std::move(bytes));
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QByteArray>> StorageService::downloadByUrl(QString url)
{
    if (url.isEmpty() || !url.startsWith(QLatin1String("http")))
        co_return std::nullopt;
    const std::optional<QString> bucket = bucketFromUrl(url);
    const std::optional<QString> path = objectPath(bucket, url);
    if (!bucket || !path)
        co_return std::nullopt;
    co_return co_await download(*bucket, *path);
}

QCoro::Task<QString> StorageService::uploadImage(QString bucket, QString path, QByteArray bytes)
{
    supabase::FileOptions options;
    // The type is read from the path's extension, not from the bytes, so the path should carry the
    // extension of the format actually uploaded.
    options.contentType = contentTypeFor(path);
    options.cacheControl = QStringLiteral("3600");
    options.upsert = true;
    try {
        const supabase::StorageFileApi files = m_client->storage().from(bucket);
        co_await files.uploadBinary(path, bytes, options);
    } catch (const supabase::StorageException& e) {
        throw AppException(QStringLiteral("Gagal mengunggah gambar: "), e.message());
    }
    co_return QString(path);
}

QCoro::Task<> StorageService::deleteByUrl(QString bucket, std::optional<QString> reference)
{
    if (!reference || reference->isEmpty())
        co_return;
    const std::optional<QString> path = objectPath(bucket, *reference);
    if (!path)
        co_return;
    try {
        const supabase::StorageFileApi files = m_client->storage().from(bucket);
        co_await files.remove(QStringList{*path});
    } catch (const std::exception&) {
        // A missing object or a failed request leaves nothing to report.
    }
}

QCoro::Task<QByteArray> StorageService::compressToJpeg(QByteArray bytes, int maxSide, int quality)
{
    // The bytes are moved into the lambda, so the worker owns its input and does not depend on the
    // caller's copy.
    co_return co_await toolkit::runOnWorker(
        [param = ResizeParam{std::move(bytes), maxSide, quality}] { return encodeJpeg(param); });
}

std::optional<QString> StorageService::objectPath(const std::optional<QString>& bucket, const QString& reference) const
{
    if (!bucket)
        return std::nullopt;
    // Anything that does not start with "http" counts as a path already and is returned untouched,
    // without a look at the bucket.
    if (!reference.startsWith(QLatin1String("http")))
        return reference;
    const QString publicPrefix = m_client->storage().from(*bucket).getPublicUrl(QString()) + QLatin1Char('/');
    if (reference.startsWith(publicPrefix)) {
        QString rest = reference.mid(publicPrefix.size());
        if (rest.startsWith(QLatin1Char('/')))
            rest.remove(0, 1);
        return rest;
    }
    // Signed links do not start with the public prefix, so the bucket is looked up among the path
    // segments: for bucket "cards", .../sign/cards/2024/a.jpg?token=x gives "2024/a.jpg". The
    // query is gone because only the link's path is split.
    const QStringList segments = pathSegments(reference);
    const qsizetype at = segments.indexOf(*bucket);
    // A link that ends at the bucket names no object.
    if (at < 0 || at == segments.size() - 1)
        return std::nullopt;
    return segments.mid(at + 1).join(QLatin1Char('/'));
}

std::optional<QString> StorageService::bucketFromUrl(const QString& url)
{
    const QStringList segments = pathSegments(url);
    for (const QString& bucket : bucketsInGuessOrder()) {
        if (segments.contains(bucket))
            return bucket;
    }
    return std::nullopt;
}

QString StorageService::contentTypeFor(const QString& path)
{
    const QString name = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("application/octet-stream");
    // Only the last extension is matched, behind a neutral stem, so the rest of the file name
    // cannot steer the lookup: "a/CMakeLists.txt" is asked as "x.txt".
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(QStringLiteral("x") + name.mid(dot));
    return types.isEmpty() ? QStringLiteral("application/octet-stream") : types.first().name();
}
