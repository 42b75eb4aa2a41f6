#include "storage_service.h"

#include "connection_pool.h"
#include "jwt.h"
#include "pg_result.h"
#include "request_identity.h"
#include "server_config.h"
#include "transaction.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QSaveFile>
#include <QUrl>
#include <QUuid>
#include <variant>

namespace localbase {

namespace {

// Error bodies of the hosted storage service: the HTTP status as text, its error code, the
// older error name and a message.
HttpResponse storageError(int status, const char* code, const char* error, const QString& message)
{
    return HttpResponse::json(status, QJsonObject{{"statusCode", QString::number(status)},
                                                  {"code", QLatin1String(code)},
                                                  {"error", QLatin1String(error)},
                                                  {"message", message}});
}

HttpResponse objectNotFound()
{
    return storageError(404, "NoSuchKey", "not_found", QStringLiteral("Object not found"));
}
HttpResponse bucketNotFound()
{
    return storageError(404, "NoSuchBucket", "Bucket not found", QStringLiteral("Bucket not found"));
}
HttpResponse internalError()
{
    return storageError(500, "InternalError", "Internal", QStringLiteral("Internal Server Error"));
}
HttpResponse invalidJwt(const Jwt::Verified& verified)
{
    const QString message = verified.error == Jwt::Error::Expired        ? QStringLiteral("jwt expired")
                            : verified.error == Jwt::Error::BadSignature ? QStringLiteral("invalid signature")
                                                                         : QStringLiteral("jwt malformed");
    return storageError(401, "InvalidJWT", "InvalidJWT", message);
}

HttpResponse fromDatabaseError(const PgError& error)
{
    if (error.sqlstate == "23505")
        return storageError(409, "ResourceAlreadyExists", "Duplicate", QStringLiteral("The resource already exists"));
    if (error.sqlstate == "42501")
        return storageError(403, "AccessDenied", "Unauthorized", QString::fromUtf8(error.message));
    if (error.sqlstate == "57014")
        return storageError(544, "DatabaseTimeout", "DatabaseTimeout", QStringLiteral("The database timed out"));
    qWarning("localbase: storage query failed: %s", error.what());
    return internalError();
}

bool isNameChar(QChar c, bool allowSlash)
{
    if (c.unicode() >= 128)
        return false;
    const char ch = static_cast<char>(c.unicode());
    // (strchr finds the terminating NUL too: a NUL must be refused before it is looked up.)
    return ch != '\0'
           && ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_'
               || (allowSlash && ch == '/') || std::strchr("!-.*'() &$@=;:+,?", ch) != nullptr);
}

// The caller of a storage request: its bearer token, else its API key.
std::variant<RequestIdentity, HttpResponse> storageCaller(const HttpRequest& request, const QByteArray& secret)
{
    QByteArray token = request.bearerToken();
    if (token.isEmpty())
        token = request.header("apikey");
    if (token.isEmpty()) {
        return storageError(400, "InvalidRequest", "Error",
                            QStringLiteral("headers must have required property 'authorization'"));
    }
    const Jwt::Verified verified = Jwt::verify(token, secret);
    if (!verified.ok())
        return invalidJwt(verified);
    auto identity = RequestIdentity::fromClaims(verified.claims);
    if (!identity)
        return storageError(403, "AccessDenied", "Unauthorized", QStringLiteral("role not allowed"));
    return *identity;
}

QByteArray httpDate(const QDateTime& time)
{
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

QByteArray encodePath(const QString& bucket, const QString& name)
{
    QByteArray path = QUrl::toPercentEncoding(bucket);
    for (const QString& segment : name.split(QLatin1Char('/')))
        path += '/' + QUrl::toPercentEncoding(segment);
    return path;
}

// A stored version names the object's file; it must be a UUID we made, never a path.
bool isVersion(const QByteArray& version)
{
    const QUuid uuid = QUuid::fromString(QLatin1String(version));
    return !uuid.isNull() && uuid.toString(QUuid::WithoutBraces).toLatin1() == version;
}

// The file of an upload and what the request says about it. A multipart/form-data body (what the
// hosted client sends for a Blob or File) carries the file as its first part with a file name,
// after its fields; "cacheControl" there is a number of seconds.
struct UploadContent {
    QByteArray bytes;
    QByteArray contentType;
    QByteArray cacheControl;
};

// The parameter `name` of a header value such as `multipart/form-data; boundary=x`, unquoted.
QByteArray headerParameter(const QByteArray& value, const QByteArray& name)
{
    for (const QByteArray& raw : value.split(';')) {
        const QByteArray part = raw.trimmed();
        const qsizetype equals = part.indexOf('=');
        if (equals <= 0 || part.left(equals).trimmed().toLower() != name)
            continue;
        QByteArray v = part.mid(equals + 1).trimmed();
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2);
        return v;
    }
    return {};
}

std::optional<UploadContent> multipartUpload(const QByteArray& body, const QByteArray& contentType)
{
    const QByteArray boundary = headerParameter(contentType, "boundary");
    if (boundary.isEmpty() || boundary.size() > 200)
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary;
    QHash<QByteArray, QByteArray> fields;
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        at += delimiter.size();
        if (body.mid(at, 2) == "--")
            break; // the closing delimiter: no file part
        if (body.mid(at, 2) != "\r\n")
            return std::nullopt;
        at += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", at);
        if (headersEnd < 0)
            return std::nullopt;
        QByteArray disposition;
        QByteArray partType;
        for (const QByteArray& line : body.mid(at, headersEnd - at).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray key = line.left(colon).trimmed().toLower();
            if (key == "content-disposition")
                disposition = line.mid(colon + 1).trimmed();
            else if (key == "content-type")
                partType = line.mid(colon + 1).trimmed();
        }
        const qsizetype contentStart = headersEnd + 4;
        const qsizetype next = body.indexOf(QByteArray("\r\n" + delimiter), contentStart);
        if (next < 0)
            return std::nullopt;
        const QByteArray content = body.mid(contentStart, next - contentStart);
        if (disposition.contains("filename=") || disposition.contains("filename*=")) {
            UploadContent upload;
            upload.bytes = content;
            upload.contentType =
                fields.value("contentType", partType.isEmpty() ? "application/octet-stream" : partType);
            const QByteArray seconds = fields.value("cacheControl").trimmed();
            upload.cacheControl = seconds.isEmpty() ? QByteArray("no-cache") : QByteArray("max-age=" + seconds);
            return upload;
        }
        if (fields.size() < 16)
            fields.insert(headerParameter(disposition, "name"), content);
        at = next + 2;
    }
    return std::nullopt;
}

// Timestamps in the hosted storage service's JSON (JavaScript's ISO form, in UTC).
QByteArray jsonTime(const char* column)
{
    return QByteArray("to_char(") + column + " AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')";
}

struct StoredObject {
    bool found = false;
    QByteArray version;
    QJsonObject metadata;
    QByteArray bytes;
};

} // namespace

StorageService::StorageService(ConnectionPool& pool, const ServerConfig& config) : m_pool(pool), m_config(config) {}

void StorageService::prepare() const
{
    if (!QDir().mkpath(QDir(m_config.storageDir).filePath(QStringLiteral("objects"))))
        throw std::runtime_error("cannot create the storage folder " + m_config.storageDir.toStdString());
}

QString StorageService::filePath(const QByteArray& version) const
{
    return QDir(m_config.storageDir).filePath(QStringLiteral("objects/") + QString::fromLatin1(version));
}

bool StorageService::isValidObjectName(const QString& name)
{
    if (name.isEmpty() || name.toUtf8().size() > 1024)
        return false;
    for (QChar c : name) {
        if (!isNameChar(c, true))
            return false;
    }
    for (const QString& segment : name.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    }
    return true;
}

bool StorageService::isValidBucketId(const QString& bucket)
{
    if (bucket.isEmpty() || bucket.size() > 100 || bucket == QLatin1String(".") || bucket == QLatin1String(".."))
        return false;
    for (QChar c : bucket) {
        if (!isNameChar(c, false))
            return false;
    }
    return true;
}

bool StorageService::isUpload(const HttpRequest& request)
{
    return (request.method == "POST" || request.method == "PUT")
           && request.path.startsWith(QLatin1String("/storage/v1/object/"))
           && !request.path.startsWith(QLatin1String("/storage/v1/object/sign/"))
           && !request.path.startsWith(QLatin1String("/storage/v1/object/list/"));
}

QCoro::Task<HttpResponse> StorageService::handle(HttpRequest request, QString subpath)
{
    if (!subpath.startsWith(QLatin1String("object/")))
        co_return storageError(404, "InvalidRequest", "Not Found", QStringLiteral("Route not found"));
    enum class Route { Plain, Public, Authenticated, Sign };
    QString rest = subpath.mid(7);
    if (rest.startsWith(QLatin1String("list/")) && request.method == "POST") {
        const QString bucket = rest.mid(5);
        if (!isValidBucketId(bucket))
            co_return storageError(400, "InvalidBucketName", "Invalid Input", QStringLiteral("Invalid bucket name"));
        co_return co_await list(request, bucket);
    }
    Route route = Route::Plain;
    for (const auto& [prefix, kind] : {std::pair{QStringLiteral("public/"), Route::Public},
                                       std::pair{QStringLiteral("authenticated/"), Route::Authenticated},
                                       std::pair{QStringLiteral("sign/"), Route::Sign}}) {
        if (rest.startsWith(prefix)) {
            rest = rest.mid(prefix.size());
            route = kind;
            break;
        }
    }
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    const QString bucket = slash < 0 ? rest : rest.left(slash);
    const QString name = slash < 0 ? QString() : rest.mid(slash + 1);
    if (!isValidBucketId(bucket))
        co_return storageError(400, "InvalidBucketName", "Invalid Input", QStringLiteral("Invalid bucket name"));
    const bool read = request.method == "GET" || request.method == "HEAD";

    if (route == Route::Plain && name.isEmpty() && request.method == "DELETE")
        co_return co_await removeMany(request, bucket);
    if (!isValidObjectName(name))
        co_return storageError(400, "InvalidKey", "Invalid Input", QStringLiteral("Invalid key: ") + name);

    switch (route) {
    case Route::Sign:
        if (request.method == "POST")
            co_return co_await sign(request, bucket, name);
        if (read)
            co_return co_await download(request, bucket, name, Access::SignedLink);
        break;
    case Route::Public:
        if (read)
            co_return co_await download(request, bucket, name, Access::Public);
        break;
    case Route::Authenticated:
        if (read)
            co_return co_await download(request, bucket, name, Access::Caller);
        break;
    case Route::Plain:
        if (read)
            co_return co_await download(request, bucket, name, Access::Caller);
        if (request.method == "POST" || request.method == "PUT")
            co_return co_await upload(request, bucket, name, request.method == "PUT");
        if (request.method == "DELETE")
            co_return co_await removeOne(request, bucket, name);
        break;
    }
    co_return storageError(405, "InvalidRequest", "Method Not Allowed", QStringLiteral("Method not allowed"));
}

QCoro::Task<HttpResponse> StorageService::upload(const HttpRequest& request, const QString& bucket, const QString& name,
                                                 bool update)
{
    auto caller = storageCaller(request, m_config.jwtSecret);
    if (auto* error = std::get_if<HttpResponse>(&caller))
        co_return *error;
    const RequestIdentity identity = std::get<RequestIdentity>(caller);
    UploadContent content{request.body, request.header("content-type"), request.header("cache-control")};
    if (content.contentType.toLower().startsWith("multipart/form-data")) {
        const auto part = multipartUpload(request.body, content.contentType);
        if (!part)
            co_return storageError(400, "InvalidRequest", "Invalid Input",
                                   QStringLiteral("The multipart body has no file part"));
        content = *part;
    }
    if (content.contentType.isEmpty())
        content.contentType = "application/octet-stream";
    if (content.cacheControl.isEmpty())
        content.cacheControl = "no-cache";
    // Both go back as headers of every download: a value that is no header value is refused here.
    if (!isMediaType(content.contentType))
        co_return storageError(400, "InvalidMimeType", "invalid_mime_type",
                               QStringLiteral("Invalid Content-Type header"));
    if (!isHeaderValue(content.cacheControl))
        co_return storageError(400, "InvalidRequest", "Invalid Input", QStringLiteral("Invalid Cache-Control header"));
    const QByteArray contentType = content.contentType;
    const QByteArray cacheControl = content.cacheControl;
    const bool upsert = request.header("x-upsert").trimmed().compare("true", Qt::CaseInsensitive) == 0;
    const QByteArray version = QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1();
    const QString file = filePath(version);
    const QByteArray body = content.bytes;
    const QJsonObject metadata{
        {"eTag", QStringLiteral("\"%1\"").arg(
                     QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex()))},
        {"size", body.size()},
        {"mimetype", QString::fromUtf8(contentType)},
        {"cacheControl", QString::fromUtf8(cacheControl)},
        {"lastModified", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {"contentLength", body.size()},
        {"httpStatusCode", 200},
    };
    const QByteArray metadataJson = QJsonDocument(metadata).toJson(QJsonDocument::Compact);
    const int timeout = m_config.statementTimeoutMs;
    const QByteArray bucketId = bucket.toUtf8();
    const QByteArray objectName = name.toUtf8();
    const QByteArray mimeType = contentType.split(';').first().trimmed().toLower();

    struct Outcome {
        std::optional<HttpResponse> error;
        QByteArray id;
        QByteArray replacedVersion;
    };
    auto job = [=, this](PGconn* conn) {
        Outcome result;
        try {
            Transaction transaction(conn);
            const PgResult found = pgExec(
                conn, "SELECT file_size_limit, allowed_mime_types FROM storage.buckets WHERE id = $1", {bucketId});
            if (found.rows() == 0) {
                result.error = bucketNotFound();
                return result;
            }
            if (!found.isNull(0, 0) && body.size() > found.bytes(0, 0).toLongLong()) {
                result.error = storageError(413, "EntityTooLarge", "Payload too large",
                                            QStringLiteral("The object exceeded the maximum allowed size"));
                return result;
            }
            if (!found.isNull(0, 1)) {
                const PgResult allowed =
                    pgExec(conn,
                           "SELECT EXISTS (SELECT 1 FROM unnest($1::text[]) t"
                           " WHERE $2 = lower(t) OR (t LIKE '%/*' AND $2 LIKE lower(left(t, -1)) || '%'))",
                           {found.bytes(0, 1), mimeType});
                if (allowed.bytes(0, 0) != "t") {
                    result.error =
                        storageError(415, "InvalidMimeType", "invalid_mime_type",
                                     QStringLiteral("mime type %1 is not supported").arg(QString::fromUtf8(mimeType)));
                    return result;
                }
            }
            const PgResult previous =
                pgExec(conn, "SELECT version FROM storage.objects WHERE bucket_id = $1 AND name = $2 FOR UPDATE",
                       {bucketId, objectName});
            if (previous.rows() > 0)
                result.replacedVersion = previous.bytes(0, 0);
            if (update && previous.rows() == 0) {
                result.error = objectNotFound();
                return result;
            }

            QSaveFile out(file);
            if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size() || !out.commit())
                throw std::runtime_error("cannot write the object file");

            // From here on the statements run as the caller, under the policies of storage.objects.
            identity.apply(conn, timeout);
            const QByteArray owner =
                QUuid::fromString(identity.subject).isNull() ? QByteArray() : identity.subject.toUtf8();
            const PgParams params{bucketId, objectName, owner, identity.subject.toUtf8(), metadataJson, version};
            const char* sql =
                update
                    ? "UPDATE storage.objects SET owner = $3::uuid, owner_id = $4, metadata = $5::jsonb, version = $6,"
                      " updated_at = now(), last_accessed_at = now() WHERE bucket_id = $1 AND name = $2 RETURNING id"
                : upsert ? "INSERT INTO storage.objects (bucket_id, name, owner, owner_id, metadata, version)"
                           " VALUES ($1, $2, $3::uuid, $4, $5::jsonb, $6) ON CONFLICT (bucket_id, name) DO UPDATE SET"
                           " owner = EXCLUDED.owner, owner_id = EXCLUDED.owner_id, metadata = EXCLUDED.metadata,"
                           " version = EXCLUDED.version, updated_at = now(), last_accessed_at = now() RETURNING id"
                         : "INSERT INTO storage.objects (bucket_id, name, owner, owner_id, metadata, version)"
                           " VALUES ($1, $2, $3::uuid, $4, $5::jsonb, $6) RETURNING id";
            const PgResult written = pgExec(conn, sql, params);
            if (written.rows() == 0) {
                QFile::remove(file);
                result.error = objectNotFound();
                return result;
            }
            result.id = written.bytes(0, 0);
            transaction.commit();
        } catch (const PgError& error) {
            QFile::remove(file);
            result.error = fromDatabaseError(error);
            return result;
        } catch (const std::exception& error) {
            QFile::remove(file);
            qWarning("localbase: upload failed: %s", error.what());
            result.error = internalError();
            return result;
        }
        if (isVersion(result.replacedVersion))
            QFile::remove(filePath(result.replacedVersion));
        return result;
    };
    const Outcome outcome = co_await m_pool.run(std::move(job));
    if (outcome.error)
        co_return *outcome.error;
    co_return HttpResponse::json(
        200, QJsonObject{{"Key", QString(bucket + QLatin1Char('/') + name)}, {"Id", QString::fromLatin1(outcome.id)}});
}

QCoro::Task<HttpResponse> StorageService::download(const HttpRequest& request, const QString& bucket,
                                                   const QString& name, Access access)
{
    std::optional<RequestIdentity> identity;
    if (access == Access::Caller) {
        auto caller = storageCaller(request, m_config.jwtSecret);
        if (auto* error = std::get_if<HttpResponse>(&caller))
            co_return *error;
        identity = std::get<RequestIdentity>(caller);
    } else if (access == Access::SignedLink) {
        const QString token = request.queryValue(u"token");
        if (token.isEmpty())
            co_return storageError(400, "InvalidRequest", "Error",
                                   QStringLiteral("querystring must have required property 'token'"));
        const Jwt::Verified verified = Jwt::verify(token.toUtf8(), m_config.jwtSecret);
        if (!verified.ok())
            co_return invalidJwt(verified);
        if (verified.claims.value("url").toString() != bucket + QLatin1Char('/') + name)
            co_return storageError(400, "InvalidSignature", "InvalidSignature",
                                   QStringLiteral("The url do not match the signature"));
    }
    const int timeout = m_config.statementTimeoutMs;
    const QByteArray bucketId = bucket.toUtf8();
    const QByteArray objectName = name.toUtf8();
    std::optional<HttpResponse> failure;
    StoredObject stored;
    try {
        auto job = [=, this](PGconn* conn) {
            StoredObject object;
            PgResult found;
            if (identity) {
                Transaction transaction = identity->begin(conn, timeout);
                found = pgExec(conn, "SELECT version, metadata FROM storage.objects WHERE bucket_id = $1 AND name = $2",
                               {bucketId, objectName});
                transaction.commit();
            } else {
                found = pgExec(
                    conn,
                    "SELECT o.version, o.metadata FROM storage.objects o JOIN storage.buckets b ON b.id = o.bucket_id"
                    " WHERE o.bucket_id = $1 AND o.name = $2 AND ($3 OR b.public)",
                    {bucketId, objectName, access == Access::SignedLink ? "true" : "false"});
            }
            if (found.rows() == 0 || !isVersion(found.bytes(0, 0)))
                return object;
            QFile file(filePath(found.bytes(0, 0)));
            if (!file.open(QIODevice::ReadOnly))
                return object;
            object.bytes = file.readAll();
            object.version = found.bytes(0, 0);
            object.metadata = QJsonDocument::fromJson(found.bytes(0, 1)).object();
            object.found = true;
            return object;
        };
        stored = co_await m_pool.run(std::move(job));
    } catch (const PgError& error) {
        failure = fromDatabaseError(error);
    }
    if (failure)
        co_return *failure;
    if (!stored.found)
        co_return objectNotFound();
    // An object stored before its headers were checked answers with the defaults instead.
    QByteArray mimeType = stored.metadata.value("mimetype").toString().toUtf8();
    if (!isMediaType(mimeType))
        mimeType = "application/octet-stream";
    QByteArray cacheControl = stored.metadata.value("cacheControl").toString().toUtf8();
    if (cacheControl.isEmpty() || !isHeaderValue(cacheControl))
        cacheControl = "no-cache";
    HttpResponse response = HttpResponse::bytes(200, std::move(stored.bytes), mimeType);
    response.setHeader("Cache-Control", cacheControl);
    response.setHeader("ETag", stored.metadata.value("eTag").toString().toUtf8());
    const QDateTime modified =
        QDateTime::fromString(stored.metadata.value("lastModified").toString(), Qt::ISODateWithMs);
    if (modified.isValid())
        response.setHeader("Last-Modified", httpDate(modified));
    co_return response;
}

QCoro::Task<HttpResponse> StorageService::sign(const HttpRequest& request, const QString& bucket, const QString& name)
{
    auto caller = storageCaller(request, m_config.jwtSecret);
    if (auto* error = std::get_if<HttpResponse>(&caller))
        co_return *error;
    const RequestIdentity identity = std::get<RequestIdentity>(caller);
    const QJsonValue expiresIn = QJsonDocument::fromJson(request.body).object().value("expiresIn");
    if (!expiresIn.isDouble() || expiresIn.toDouble() < 1 || expiresIn.toDouble() > 1e10)
        co_return storageError(400, "InvalidRequest", "Error",
                               QStringLiteral("body must have required property 'expiresIn'"));
    const int timeout = m_config.statementTimeoutMs;
    const QByteArray bucketId = bucket.toUtf8();
    const QByteArray objectName = name.toUtf8();
    bool found = false;
    std::optional<HttpResponse> failure;
    try {
        auto job = [=](PGconn* conn) {
            Transaction transaction = identity.begin(conn, timeout);
            const bool exists =
                pgExec(conn, "SELECT 1 FROM storage.objects WHERE bucket_id = $1 AND name = $2", {bucketId, objectName})
                    .rows()
                > 0;
            transaction.commit();
            return exists;
        };
        found = co_await m_pool.run(std::move(job));
    } catch (const PgError& error) {
        failure = fromDatabaseError(error);
    }
    if (failure)
        co_return *failure;
    if (!found)
        co_return objectNotFound();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QByteArray token = Jwt::sign(QJsonObject{{"url", QString(bucket + QLatin1Char('/') + name)},
                                                   {"iat", now},
                                                   {"exp", now + static_cast<qint64>(expiresIn.toDouble())}},
                                       m_config.jwtSecret);
    co_return HttpResponse::json(
        200, QJsonObject{
                 {"signedURL", QString::fromLatin1("/object/sign/" + encodePath(bucket, name) + "?token=" + token)}});
}

QCoro::Task<HttpResponse> StorageService::list(const HttpRequest& request, const QString& bucket)
{
    auto caller = storageCaller(request, m_config.jwtSecret);
    if (auto* error = std::get_if<HttpResponse>(&caller))
        co_return *error;
    const RequestIdentity identity = std::get<RequestIdentity>(caller);
    const QJsonObject options = QJsonDocument::fromJson(request.body).object();
    auto invalid = [](const QString& message) { return storageError(400, "InvalidRequest", "Error", message); };
    if (!options.value("prefix").isString())
        co_return invalid(QStringLiteral("body must have required property 'prefix'"));
    const QJsonValue limitValue = options.value("limit");
    const QJsonValue offsetValue = options.value("offset");
    const QJsonValue searchValue = options.value("search");
    if (!limitValue.isUndefined()
        && (!limitValue.isDouble() || limitValue.toDouble() < 1 || limitValue.toDouble() > 1e9))
        co_return invalid(QStringLiteral("body/limit must be >= 1"));
    if (!offsetValue.isUndefined()
        && (!offsetValue.isDouble() || offsetValue.toDouble() < 0 || offsetValue.toDouble() > 1e9))
        co_return invalid(QStringLiteral("body/offset must be >= 0"));
    if (!searchValue.isUndefined() && !searchValue.isString())
        co_return invalid(QStringLiteral("body/search must be string"));
    // The sort column and order come from these lists only, never from the request's text.
    static const QStringList columns{QStringLiteral("name"), QStringLiteral("updated_at"), QStringLiteral("created_at"),
                                     QStringLiteral("last_accessed_at")};
    const QJsonObject sortBy = options.value("sortBy").toObject();
    const QString column = sortBy.value("column").toString(QStringLiteral("name"));
    const QString order = sortBy.value("order").toString(QStringLiteral("asc")).toLower();
    if (!columns.contains(column))
        co_return invalid(QStringLiteral("body/sortBy/column must be equal to one of the allowed values"));
    if (order != QLatin1String("asc") && order != QLatin1String("desc"))
        co_return invalid(QStringLiteral("body/sortBy/order must be equal to one of the allowed values"));

    // A folder is a prefix ending in "/": its level is the number of its names plus one.
    QString prefix = options.value("prefix").toString();
    if (!prefix.isEmpty() && !prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    const int levels = int(prefix.split(QLatin1Char('/')).size());
    const QByteArray direction = order == QLatin1String("desc") ? "DESC" : "ASC";
    const QByteArray sql =
        "WITH matched AS (SELECT * FROM storage.objects"
        " WHERE bucket_id = $1 AND name ILIKE coalesce($2, '') || coalesce($3, '') || '%'),"
        " folders AS (SELECT path_tokens[$4] AS name FROM matched WHERE array_length(path_tokens, 1) <> $4"
        " GROUP BY 1),"
        " listed AS ("
        "SELECT 0 AS part, row_number() OVER (ORDER BY name "
        + direction
        + ") AS ord, name, NULL::uuid AS id,"
          " NULL::text AS updated_at, NULL::text AS created_at, NULL::text AS last_accessed_at, NULL::jsonb AS metadata"
          " FROM folders"
          " UNION ALL SELECT 1, row_number() OVER (ORDER BY "
        + column.toLatin1() + " " + direction
        + ", name),"
          " path_tokens[$4], id, "
        + jsonTime("updated_at") + ", " + jsonTime("created_at") + ", " + jsonTime("last_accessed_at")
        + ", metadata FROM matched WHERE array_length(path_tokens, 1) = $4"
          " ORDER BY 1, 2 LIMIT $5 OFFSET $6)"
          " SELECT coalesce(json_agg(json_build_object('name', name, 'id', id, 'updated_at', updated_at,"
          " 'created_at', created_at, 'last_accessed_at', last_accessed_at, 'metadata', metadata)"
          " ORDER BY part, ord), '[]') FROM listed";
    const PgParams params{bucket.toUtf8(),
                          prefix.toUtf8(),
                          searchValue.toString().toUtf8(),
                          QByteArray::number(levels),
                          QByteArray::number(qint64(limitValue.toDouble(100))),
                          QByteArray::number(qint64(offsetValue.toDouble(0)))};
    const int timeout = m_config.statementTimeoutMs;
    QByteArray listed;
    std::optional<HttpResponse> failure;
    try {
        auto job = [=](PGconn* conn) {
            Transaction transaction = identity.begin(conn, timeout);
            const PgResult rows = pgExec(conn, sql.constData(), params);
            transaction.commit();
            return rows.bytes(0, 0);
        };
        listed = co_await m_pool.run(std::move(job));
    } catch (const PgError& error) {
        failure = fromDatabaseError(error);
    }
    if (failure)
        co_return *failure;
    co_return HttpResponse::bytes(200, listed, "application/json; charset=utf-8");
}

QCoro::Task<HttpResponse> StorageService::removeOne(const HttpRequest& request, const QString& bucket,
                                                    const QString& name)
{
    HttpRequest many = request;
    many.body = QJsonDocument(QJsonObject{{"prefixes", QJsonArray{name}}}).toJson(QJsonDocument::Compact);
    const HttpResponse removed = co_await removeMany(many, bucket);
    if (removed.status != 200)
        co_return removed;
    if (QJsonDocument::fromJson(removed.body).array().isEmpty())
        co_return objectNotFound();
    co_return HttpResponse::json(200, QJsonObject{{"message", "Successfully deleted"}});
}

QCoro::Task<HttpResponse> StorageService::removeMany(const HttpRequest& request, const QString& bucket)
{
    auto caller = storageCaller(request, m_config.jwtSecret);
    if (auto* error = std::get_if<HttpResponse>(&caller))
        co_return *error;
    const RequestIdentity identity = std::get<RequestIdentity>(caller);
    const QJsonValue prefixes = QJsonDocument::fromJson(request.body).object().value("prefixes");
    if (!prefixes.isArray() || prefixes.toArray().isEmpty() || prefixes.toArray().size() > 1000)
        co_return storageError(400, "InvalidRequest", "Error",
                               QStringLiteral("body must have required property 'prefixes'"));
    for (const QJsonValue& prefix : prefixes.toArray()) {
        if (!prefix.isString() || !isValidObjectName(prefix.toString()))
            co_return storageError(400, "InvalidKey", "Invalid Input",
                                   QStringLiteral("Invalid key: ") + prefix.toString());
    }
    const QByteArray names = QJsonDocument(prefixes.toArray()).toJson(QJsonDocument::Compact);
    const int timeout = m_config.statementTimeoutMs;
    const QByteArray bucketId = bucket.toUtf8();
    QByteArray removed;
    std::optional<HttpResponse> failure;
    try {
        auto job = [=, this](PGconn* conn) {
            Transaction transaction = identity.begin(conn, timeout);
            // The storage tables refuse a DELETE that does not come from the storage service.
            pgExec(conn, "SELECT set_config('storage.allow_delete_query', 'true', true)");
            const PgResult deleted = pgExec(
                conn,
                "WITH gone AS (DELETE FROM storage.objects WHERE bucket_id = $1"
                " AND name IN (SELECT jsonb_array_elements_text($2::jsonb)) RETURNING *)"
                " SELECT coalesce(json_agg(json_build_object('name', name, 'bucket_id', bucket_id,"
                " 'owner', owner, 'owner_id', owner_id, 'id', id, 'version', version,"
                " 'updated_at', to_char(updated_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.US\"Z\"'),"
                " 'created_at', to_char(created_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.US\"Z\"'),"
                " 'last_accessed_at', to_char(last_accessed_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.US\"Z\"'),"
                " 'metadata', metadata)), '[]'),"
                " coalesce(json_agg(version), '[]') FROM gone",
                {bucketId, names});
            transaction.commit();
            for (const QJsonValue& version : QJsonDocument::fromJson(deleted.bytes(0, 1)).array()) {
                const QByteArray v = version.toString().toLatin1();
                if (isVersion(v))
                    QFile::remove(filePath(v));
            }
            return deleted.bytes(0, 0);
        };
        removed = co_await m_pool.run(std::move(job));
    } catch (const PgError& error) {
        failure = fromDatabaseError(error);
    }
    if (failure)
        co_return *failure;
    co_return HttpResponse::bytes(200, removed, "application/json; charset=utf-8");
}

} // namespace localbase
