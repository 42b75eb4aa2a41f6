#pragma once
// Files in the storage buckets ("cards", "misconduct", "logos") that rows refer to: upload of a
// picked image, bytes for documents, removal when a row's photo is replaced, signed links for
// showing an object, and the compression of a photo before it is uploaded.
#include "supabase/client_ref.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

namespace supabase {
class SupabaseClient;
}

class StorageService {
public:
    // The lifetime of every signed link the screens ask for, in seconds.
    static constexpr int kSignedUrlLifetime = 3600;

    StorageService();
    explicit StorageService(supabase::SupabaseClient& client);

    // A link that grants reading `path` in `bucket` for `expiresIn` seconds. Failures pass to the caller.
    QCoro::Task<QString> getSignedUrl(QString bucket, QString path, int expiresIn = kSignedUrlLifetime);
    // The object's bytes; no value on any failure (a missing object, the network).
    QCoro::Task<std::optional<QByteArray>> download(QString bucket, QString path);
    // The bytes of the object a full link (public or signed) names; no value when the link is
    // empty, is no link, names no known bucket or object, or the download fails.
    QCoro::Task<std::optional<QByteArray>> downloadByUrl(QString url);
    // Stores `bytes` under `path` (an existing object is replaced) and gives `path`. A refusal of
    // the storage throws AppException "Gagal mengunggah gambar: <message>"; other failures pass.
    QCoro::Task<QString> uploadImage(QString bucket, QString path, QByteArray bytes);
    // Removes the object a stored reference (a link or a path) names; never fails.
    QCoro::Task<> deleteByUrl(QString bucket, std::optional<QString> reference);

    // The photo as a JPEG at `quality`, its longer side at most `maxSide` pixels and transparent
    // areas white; bytes that decode as no image come back unchanged. Runs on a worker thread.
    static QCoro::Task<QByteArray> compressToJpeg(QByteArray bytes, int maxSide, int quality);

    // The object path inside `bucket` that a stored reference names: a path is itself, a public
    // or signed link of the bucket gives the path after the bucket; anything else gives none.
    std::optional<QString> objectPath(const std::optional<QString>& bucket, const QString& reference) const;
    // The first of "cards", "misconduct", "logos" that is a segment of the link's path.
    static std::optional<QString> bucketFromUrl(const QString& url);
    // The content type an object path's extension stands for.
    static QString contentTypeFor(const QString& path);

private:
    supabase::ClientRef m_client;
};
