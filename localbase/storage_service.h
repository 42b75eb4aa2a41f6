#pragma once
// The storage service under "/storage/v1": objects in buckets, their rows in storage.objects
// (checked by its row-level security as the caller's role) and their bytes in the storage folder.
#include "http_message.h"

#include <QCoroTask>
#include <QString>

namespace localbase {

class ConnectionPool;
struct ServerConfig;

class StorageService {
public:
    StorageService(ConnectionPool& pool, const ServerConfig& config);

    // Creates the storage folder; throws std::runtime_error when it cannot.
    void prepare() const;

    // `subpath` is the part after "/storage/v1/".
    QCoro::Task<HttpResponse> handle(HttpRequest request, QString subpath);

    // Whether a request head is an object upload (whose body may be as large as an object).
    static bool isUpload(const HttpRequest& request);

    // Object names and bucket ids as the hosted service accepts them; names never contain empty,
    // "." or ".." segments.
    static bool isValidObjectName(const QString& name);
    static bool isValidBucketId(const QString& bucket);

private:
    enum class Access { Caller, Public, SignedLink };

    QCoro::Task<HttpResponse> upload(const HttpRequest& request, const QString& bucket, const QString& name,
                                     bool update);
    QCoro::Task<HttpResponse> download(const HttpRequest& request, const QString& bucket, const QString& name,
                                       Access access);
    QCoro::Task<HttpResponse> sign(const HttpRequest& request, const QString& bucket, const QString& name);
    // The objects and folders directly under a prefix, as the hosted service's list answers them.
    QCoro::Task<HttpResponse> list(const HttpRequest& request, const QString& bucket);
    QCoro::Task<HttpResponse> removeOne(const HttpRequest& request, const QString& bucket, const QString& name);
    QCoro::Task<HttpResponse> removeMany(const HttpRequest& request, const QString& bucket);
    QString filePath(const QByteArray& version) const;

    ConnectionPool& m_pool;
    const ServerConfig& m_config;
};

} // namespace localbase
