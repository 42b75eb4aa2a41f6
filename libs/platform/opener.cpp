#include "platform/opener.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>

namespace platform {

const QStringList& DesktopOpener::allowedSchemes()
{
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                                     QStringLiteral("tel")};
    return schemes;
}

bool DesktopOpener::openUrl(const QUrl& url)
{
    if (!url.isValid() || !allowedSchemes().contains(url.scheme().toLower())) {
        qWarning() << "[Opener] not an address to open:" << url.scheme();
        return false;
    }
    return QDesktopServices::openUrl(url);
}

bool DesktopOpener::openFile(const QString& path)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile()) {
        qWarning() << "[Opener] no such file:" << path;
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

bool RecordingOpener::openUrl(const QUrl& url)
{
    urls_.append(url);
    return result_;
}

bool RecordingOpener::openFile(const QString& path)
{
    files_.append(path);
    return result_;
}

} // namespace platform
