#pragma once
// The version registry (`app_versions`) and the self-update: whether a newer version is
// registered, where its Windows installer lies, its download into the Downloads folder with the
// HTML and code-signature checks, and the hand-over to the operating system.
#include "helpers/app_exception.h"
#include "models/app_version_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class InstallerVerifier;
class QNetworkAccessManager;

namespace supabase {
class SupabaseClient;
}

// A failure raised by the update service; what() is "Exception: " followed by the message.
class UpdateException : public AppException {
public:
    using AppException::AppException;
};

// The transfer itself failed (the network, or an HTTP status other than success); `reason()` is
// that failure alone, without the "Download gagal: " the message begins with.
class DownloadTransportException : public UpdateException {
public:
    explicit DownloadTransportException(const QString& reason);
};

// The download stopped because its cancellation handle was triggered.
class DownloadCancelledException : public UpdateException {
public:
    DownloadCancelledException();
};

// The caller's handle on a running download: cancel() stops the transfer and the download
// deletes its partial file.
class DownloadCancellation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void cancel();
    bool isCancelled() const { return m_cancelled; }

signals:
    void cancelled();

private:
    bool m_cancelled = false;
};

// Settings of the build.
struct UpdateSettings {
    // The file server's base link (an HTTPS origin followed by "/files").
    QString fileServerBase;
    // The signer's name every downloaded installer must carry; empty refuses every installer.
    QString expectedPublisher;

    // The build settings WIRAMANI_UPDATE_BASE_URL (which the environment variable of that name
    // overrides) and WIRAMANI_UPDATE_PUBLISHER.
    static UpdateSettings fromEnvironment();
};

class UpdateService {
public:
    static constexpr int kCurrentVersionCode = 27;
    static QString currentVersionName() { return QStringLiteral("24.04.27"); }
    static constexpr qint64 kHtmlCheckLimit = 10000;
    static constexpr int kMaxRedirects = 10;
    static constexpr int kReceiveTimeoutMs = 600000;

    using ProgressCallback = std::function<void(double fraction, qint64 received, qint64 total)>;

    // `verifier` null: the operating system's.
    explicit UpdateService(supabase::SupabaseClient& client,
                           UpdateSettings settings = UpdateSettings::fromEnvironment(),
                           std::shared_ptr<InstallerVerifier> verifier = nullptr);
    ~UpdateService();
    UpdateService(const UpdateService&) = delete;
    UpdateService& operator=(const UpdateService&) = delete;

    QCoro::Task<bool> isOnline();
    // The version with the highest code, or none (also on any failure, which is logged).
    QCoro::Task<std::optional<AppVersionModel>> getLatestVersion();
    // The version to offer, or none. Throws nothing.
    QCoro::Task<std::optional<AppVersionModel>> checkForUpdate();
    // Every version, highest code first. Failures pass to the caller (the version screen tells them).
    QCoro::Task<QList<AppVersionModel>> getAllVersions();
    // Backend failures pass to the caller.
    QCoro::Task<> createVersion(AppVersionModel version);
    QCoro::Task<> updateVersion(QString id, QJsonObject values);
    QCoro::Task<> deleteVersion(QString id);

    // None for a missing or empty link; a link starting with "http" unchanged; else base + "/" + link.
    std::optional<QString> resolvedDownloadUrl(const std::optional<QString>& link) const;
    static QString filenameFor(const AppVersionModel& version);

    // Downloads `url` into the Downloads folder under `fileName` (made safe), checks it (no HTML
    // page, a trusted signature of the expected publisher) and gives its path. Any failure or
    // cancellation leaves no file under that name.
    QCoro::Task<QString> downloadUpdate(QString url, QString fileName, ProgressCallback onProgress,
                                        DownloadCancellation* cancellation);
    // Checks the signature again and opens the file with the system's default application.
    QCoro::Task<> installUpdate(QString path);
    QCoro::Task<QString> getDownloadDirectory();

    const UpdateSettings& settings() const { return m_settings; }

private:
    // The reason `path` must not be run, empty when it may.
    QCoro::Task<QString> signatureProblem(QString path);

    supabase::SupabaseClient& m_client;
    UpdateSettings m_settings;
    std::shared_ptr<InstallerVerifier> m_verifier;
    std::unique_ptr<QNetworkAccessManager> m_http;
};
