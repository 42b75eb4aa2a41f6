/*
 * Finds the newest registered version, downloads its installer and opens it once its signature is
 * accepted. checkForUpdate chains the connectivity test and the registry query and turns their
 * failures into "no update", while the editing calls let errors through. A download streams into a
 * side file, is judged by cancellation, write error, HTTP status, content and signature in that
 * order, and only then gets its final name. installUpdate repeats the signature check through the
 * same helper, because time may pass between the two calls.
 */
#include "services/update_service.h"

#include "helpers/log_categories.h"
#include "services/installer_verifier.h"
#include "services/write_failures.h"

#include "platform/connectivity.h"
#include "platform/folders.h"
#include "platform/opener.h"
#include "platform/safe_file_name.h"
#include "platform/services.h"
#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"

#include <QCoroNetworkReply>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <algorithm>

namespace {

const QString kTable = QStringLiteral("app_versions");

QString htmlFailure()
{
    return QStringLiteral("server mengembalikan HTML.\nKemungkinan URL tidak valid atau file belum di-upload.");
}

// True when the file is short enough to be an error page and reads as text that holds an HTML
// document's opening.
bool looksLikeHtmlPage(const QString& path)
{
    QFile file(path);
    // The size is tested before anything is read, so a full installer is never loaded into memory:
    // 9,999 bytes are inspected, 10,000 are not.
    if (!file.exists() || file.size() >= UpdateService::kHtmlCheckLimit || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    // Bytes that are not valid UTF-8 mark the file as binary, which leaves the verdict to the
    // signature check.
    if (decoder.hasError())
        return false;
    // The search is case-sensitive and covers the whole text, so a page that opens with an
    // upper-case DOCTYPE is still recognised by its "<html" tag.
    return text.contains(QStringLiteral("<!doctype html")) || text.contains(QStringLiteral("<html"));
}

} // namespace

DownloadTransportException::DownloadTransportException(const QString& reason)
    : UpdateException(QStringLiteral("Download gagal: "), reason)
{
}

DownloadCancelledException::DownloadCancelledException() : UpdateException(QStringLiteral("Download dibatalkan")) {}

void DownloadCancellation::cancel()
{
    // A handle triggers once and stays cancelled. The flag must be set before the signal: the
    // connected abort() can finish the reply at once, and the resumed download then asks
    // isCancelled() to tell a cancellation from a network error.
    if (m_cancelled)
        return;
    m_cancelled = true;
    emit cancelled();
}

UpdateSettings UpdateSettings::fromEnvironment()
{
    UpdateSettings settings;
    // The build's values. The file server's link may be overridden for one run by the environment
    // variable of the same name; the publisher, which decides what may run, only by the build.
    settings.fileServerBase =
        qEnvironmentVariable("WIRAMANI_UPDATE_BASE_URL", QStringLiteral(WIRAMANI_UPDATE_BASE_URL));
    settings.expectedPublisher = QStringLiteral(WIRAMANI_UPDATE_PUBLISHER);
    return settings;
}

// The client is kept by reference and must outlive the service.
UpdateService::UpdateService(supabase::SupabaseClient& client, UpdateSettings settings,
                             std::shared_ptr<InstallerVerifier> verifier)
    : m_client(client)
    , m_settings(std::move(settings))
    , m_verifier(verifier ? std::move(verifier) : makeSystemInstallerVerifier())
    , m_http(std::make_unique<QNetworkAccessManager>())
{
}

// Defined here because the header only forward-declares QNetworkAccessManager, and the unique_ptr
// needs the complete type to delete it.
UpdateService::~UpdateService() = default;

QCoro::Task<bool> UpdateService::isOnline()
{
    // One connection of a kind other than None is enough, and an empty list means offline. If the
    // query itself fails the answer is true, so a broken connectivity check does not suppress the
    // update check; the registry query then decides.
    try {
        const QList<platform::ConnectionKind> kinds = platform::Services::connectivity().connectionKinds();
        co_return std::any_of(kinds.begin(), kinds.end(),
                              [](platform::ConnectionKind k) { return k != platform::ConnectionKind::None; });
    } catch (const std::exception& e) {
        qCDebug(lcUpdate).noquote() << "isOnline check error: " + QString::fromUtf8(e.what());
        co_return true;
    }
}

QCoro::Task<std::optional<AppVersionModel>> UpdateService::getLatestVersion()
{
    try {
        auto query = m_client.from(kTable).select(QStringLiteral("*"));
        // Descending order with a limit of one picks the highest code; an empty table yields no
        // object, which becomes "none" below.
        query.order(QStringLiteral("version_code"), false).limit(1).maybeSingle();
        const QJsonValue row = co_await query.execute();
        if (!row.isObject())
            co_return std::nullopt;
        co_return AppVersionModel::fromMap(row.toObject());
    } catch (const std::exception& e) {
        qCDebug(lcUpdate).noquote() << "getLatestVersion error: " + QString::fromUtf8(e.what());
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<AppVersionModel>> UpdateService::checkForUpdate()
{
    qCDebug(lcUpdate).noquote()
        << QStringLiteral("[Update] checkForUpdate called, currentVersionCode=%1").arg(kCurrentVersionCode);
    const bool online = co_await isOnline();
    qCDebug(lcUpdate).noquote() << QStringLiteral("[Update] isOnline=")
                                       + (online ? QStringLiteral("true") : QStringLiteral("false"));
    if (!online)
        co_return std::nullopt;

    const std::optional<AppVersionModel> latest = co_await getLatestVersion();
    qCDebug(lcUpdate).noquote() << QStringLiteral("[Update] latestVersion=%1 code=%2")
                                       .arg(latest ? latest->versionName : QStringLiteral("null"),
                                            latest ? QString::number(latest->versionCode) : QStringLiteral("null"));
    if (!latest)
        co_return std::nullopt;
    // Only the numeric code decides, not the version name: with 27 running, a registered 27 or 26
    // offers nothing and 28 goes on to the link check.
    if (latest->versionCode <= kCurrentVersionCode) {
        qCDebug(lcUpdate).noquote() << "[Update] No update needed";
        co_return std::nullopt;
    }
    if (!latest->exeUrl || latest->exeUrl->isEmpty()) {
        qCDebug(lcUpdate).noquote() << QStringLiteral(
            "[Update] Update available but no download URL for this platform — skipping");
        co_return std::nullopt;
    }
    qCDebug(lcUpdate).noquote() << "[Update] UPDATE AVAILABLE: " + latest->versionName;
    co_return latest;
}

QCoro::Task<QList<AppVersionModel>> UpdateService::getAllVersions()
{
    QList<AppVersionModel> versions;
    auto query = m_client.from(kTable).select(QStringLiteral("*"));
    query.order(QStringLiteral("version_code"), false);
    QStringList primaryKey{QStringLiteral("id")};
    auto fetch = query.fetchAll(std::move(primaryKey));
    const QJsonArray rows = co_await std::move(fetch);
    for (const QJsonValue& row : rows)
        versions.append(AppVersionModel::fromMap(row.toObject()));
    co_return versions;
}

QCoro::Task<> UpdateService::createVersion(AppVersionModel version)
{
    auto query = m_client.from(kTable).insert(version.toMap());
    co_await query.execute();
}

QCoro::Task<> UpdateService::updateVersion(QString id, QJsonObject values)
{
    auto query = m_client.from(kTable).update(values);
    // An update whose filter matches no row is no error to the backend. Selecting the id returns
    // the rows actually changed, and requireWritten judges that answer.
    query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
    requireWritten(co_await query.execute());
}

QCoro::Task<> UpdateService::deleteVersion(QString id)
{
    auto query = m_client.from(kTable).delete_();
    // The ids of the deleted rows are requested for the same reason as in updateVersion.
    query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
    requireWritten(co_await query.execute());
}

std::optional<QString> UpdateService::resolvedDownloadUrl(const std::optional<QString>& link) const
{
    if (!link || link->isEmpty())
        return std::nullopt;
    if (link->startsWith(QStringLiteral("http")))
        return *link;
    // The base is expected without a trailing slash: a base ending in "/files" and the link
    // "setup.exe" give "/files/setup.exe" at the end.
    return m_settings.fileServerBase + u'/' + *link;
}

// Version name "24.04.28" gives "WiramaniApps-v24.04.28.exe".
QString UpdateService::filenameFor(const AppVersionModel& version)
{
    return QStringLiteral("WiramaniApps-v") + version.versionName + QStringLiteral(".exe");
}

QCoro::Task<QString> UpdateService::getDownloadDirectory() { co_return platform::Services::folders().downloads(); }

QCoro::Task<QString> UpdateService::signatureProblem(QString path)
{
    // Without a configured publisher the verifier is not run at all; the blank signature goes to
    // checkPublisher just to obtain the refusal text from the same place as the other refusals.
    if (m_settings.expectedPublisher.isEmpty())
        co_return checkPublisher(InstallerSignature{}, m_settings.expectedPublisher);
    const InstallerSignature signature = co_await m_verifier->verify(path);
    co_return checkPublisher(signature, m_settings.expectedPublisher);
}

QCoro::Task<QString> UpdateService::downloadUpdate(QString url, QString fileName, ProgressCallback onProgress,
                                                   DownloadCancellation* cancellation)
{
    // The name keeps only [A-Za-z0-9._-] and the path must lie directly in the Downloads folder.
    const QString folder = co_await getDownloadDirectory();
    const QDir downloads(folder);
    const QString path = downloads.absoluteFilePath(platform::safeFileName(fileName));
    // absoluteFilePath returns an absolute name unchanged, so comparing the parent folder keeps
    // the rule even if the cleaned name were not a plain one.
    if (QFileInfo(path).absolutePath() != downloads.absolutePath())
        throw UpdateException(QStringLiteral("Download gagal: "), QStringLiteral("nama file tidak valid"));
    qCDebug(lcUpdate).noquote() << "[Update] Downloading from: " + url;
    qCDebug(lcUpdate).noquote() << "[Update] Saving to: " + path;

    // The caller may delete the handle while the download is suspended. The QPointer then turns
    // null, and the later tests treat that as not cancelled.
    QPointer<DownloadCancellation> cancel(cancellation);
    if (cancel && cancel->isCancelled())
        throw DownloadCancelledException();

    // The body goes to a side file that takes the installer's name only after both checks, so
    // the name never holds unchecked bytes; an earlier file of that name is replaced.
    if (!downloads.mkpath(QStringLiteral(".")))
        throw UpdateException(QStringLiteral("Download gagal: "), QStringLiteral("folder unduhan tidak dapat dibuat"));
    QFile::remove(path);
    const QString partPath = path + QStringLiteral(".part");
    // Shared with the readyRead handler, which may outlive this coroutine's frame because the
    // reply is deleted later.
    auto file = std::make_shared<QFile>(partPath);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw UpdateException(QStringLiteral("Download gagal: "), file->errorString());

    QNetworkRequest request{QUrl(url)};
    // Redirects may go from HTTP to HTTPS but not back, so a secure link cannot end in an
    // unencrypted transfer.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    // A GET has no body to send; the receive limit is the longest silence of the transfer.
    request.setTransferTimeout(kReceiveTimeoutMs);
    QNetworkReply* reply = m_http->get(request);
    // deleteLater, since the coroutine may be resumed from within the reply's own finished signal,
    // where deleting the sender directly would be unsafe.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> replyOwner(reply,
                                                                        [](QNetworkReply* r) { r->deleteLater(); });

    auto writeFailed = std::make_shared<QString>();
    // Chunks go to disk as they arrive, which keeps the installer out of memory. The first short
    // write stores its message before abort(), because aborting finishes the reply and the code
    // after the wait reads that message; later chunks are dropped.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, file, writeFailed] {
        const QByteArray chunk = reply->readAll();
        if (writeFailed->isEmpty() && file->write(chunk) != chunk.size()) {
            *writeFailed = file->errorString();
            reply->abort();
        }
    });
    // Progress only when the reply announced its length (Qt otherwise reports the bytes so far
    // as the total at the end).
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, onProgress](qint64 received, qint64) {
        bool known = false;
        const qint64 total = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        // The total must be positive because it is the divisor: 2,500,000 of 10,000,000 bytes
        // reports 0.25.
        if (onProgress && known && total > 0 && received > 0)
            onProgress(static_cast<double>(received) / static_cast<double>(total), received, total);
    });
    // No suspension lies between the earlier isCancelled() test and this connection, so a cancel()
    // on this thread cannot slip in between.
    if (cancel)
        QObject::connect(cancel.data(), &DownloadCancellation::cancelled, reply, &QNetworkReply::abort);

    co_await qCoro(reply).waitForFinished();
    if (reply->isOpen()) // an aborted reply is closed and has nothing left to read
        file->write(reply->readAll());
    // Closing flushes the buffered bytes, so the checks below read the complete file, and Windows
    // can rename it.
    file->close();

    const auto fail = [&](const QString& message) {
        QFile::remove(partPath);
        throw UpdateException(QStringLiteral("Download gagal: "), message);
    };
    // Cancellation and write errors are tested before the reply's error, since both abort the
    // reply and would otherwise be reported as a transport failure.
    if (cancel && cancel->isCancelled()) {
        QFile::remove(partPath);
        throw DownloadCancelledException();
    }
    if (!writeFailed->isEmpty())
        fail(*writeFailed);
    // A missing attribute reads as 0, meaning no HTTP answer arrived.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto transportFailure = [&](const QString& reason) {
        QFile::remove(partPath);
        throw DownloadTransportException(reason);
    };
    // A server's refusal is named by its status; Qt's text for it repeats the link.
    if (status != 0 && (status < 200 || status > 299))
        transportFailure(QStringLiteral("HTTP %1").arg(status));
    // Catches what a good status hides, such as a connection lost midway after a 200. A transfer
    // timeout lands here too: it aborts the reply, but the handle is not cancelled.
    if (reply->error() != QNetworkReply::NoError)
        transportFailure(reply->errorString());
    if (status == 0)
        transportFailure(QStringLiteral("HTTP %1").arg(status));

    // Tested before the signature so that an error page served with a success status gets its own
    // message instead of a signature complaint.
    if (looksLikeHtmlPage(partPath)) {
        QFile::remove(partPath);
        throw UpdateException(QStringLiteral("Download gagal: "), htmlFailure());
    }
    const QString problem = co_await signatureProblem(partPath);
    if (cancel && cancel->isCancelled()) { // cancelled while the signature was checked
        QFile::remove(partPath);
        throw DownloadCancelledException();
    }
    if (!problem.isEmpty())
        fail(problem);
    // QFile::rename does not overwrite, so a file that appeared under the name during the transfer
    // has to go first.
    QFile::remove(path);
    if (!QFile::rename(partPath, path))
        fail(QStringLiteral("file tidak dapat disimpan di ") + path);

    qCDebug(lcUpdate).noquote() << QStringLiteral("[Update] Download complete: %1 bytes").arg(QFileInfo(path).size());
    co_return path;
}

QCoro::Task<> UpdateService::installUpdate(QString path)
{
    // The file may have changed since the download; nothing unverified is opened.
    const QString problem = co_await signatureProblem(path);
    if (!problem.isEmpty())
        throw UpdateException(QStringLiteral("Gagal membuka file: "), problem);
    // A system that declines to open the file raises the same exception type and prefix as a
    // failed signature, so callers handle both alike.
    if (!platform::Services::opener().openFile(path))
        throw UpdateException(QStringLiteral("Gagal membuka file: "),
                              QStringLiteral("sistem tidak dapat membuka ") + path);
}
