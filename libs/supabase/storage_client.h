#pragma once
// The storage service ("/storage/v1"): objects in buckets, reached with storage().from(bucket).
#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace supabase {

class SupabaseClient;

struct FileOptions {
    QString contentType = QStringLiteral("application/octet-stream");
    QString cacheControl = QStringLiteral("3600"); // seconds, sent as "max-age=<n>"
    bool upsert = false;                           // overwrite an object of the same path
};

// The objects of one bucket. Paths are the object names inside the bucket ("logos/a.png"); empty
// segments and leading or trailing slashes are dropped. Failures throw StorageException (with the
// service's message and the HTTP status) or NetworkException.
class StorageFileApi {
public:
    StorageFileApi(SupabaseClient* client, QString bucket);

    // Stores `bytes` under `path`; gives the stored key ("<bucket>/<path>").
    QCoro::Task<QString> uploadBinary(const QString& path, const QByteArray& bytes,
                                      const FileOptions& options = {}) const;
    QCoro::Task<QByteArray> download(const QString& path) const;
    // A full link that grants reading the object without a key for `expiresIn` seconds.
    QCoro::Task<QString> createSignedUrl(const QString& path, int expiresIn) const;
    // The object's link in a public bucket (no request is made).
    QString getPublicUrl(const QString& path) const;
    // Removes the objects; gives the removed ones as the service lists them.
    QCoro::Task<QJsonArray> remove(const QStringList& paths) const;

    const QString& bucket() const { return m_bucket; }

private:
    QPointer<SupabaseClient> m_client;
    QString m_bucket;
};

class StorageClient {
public:
    explicit StorageClient(SupabaseClient* client) : m_client(client) {}

    StorageFileApi from(const QString& bucket) const { return StorageFileApi(m_client, bucket); }

private:
    SupabaseClient* m_client;
};

} // namespace supabase
