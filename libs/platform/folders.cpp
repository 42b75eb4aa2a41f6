#include "platform/folders.h"

#include <QDebug>
#include <QDir>
#include <QStandardPaths>

namespace platform {

namespace {

QString ensureFolder(const QString& path)
{
    const QString absolute = QDir(path).absolutePath();
    if (!QDir().mkpath(absolute))
        qWarning() << "[Folders] could not create" << absolute;
    return absolute;
}

} // namespace

QString StandardFolders::documents()
{
    return ensureFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString StandardFolders::downloads()
{
#ifdef Q_OS_WIN
    const QString profile = qEnvironmentVariable("USERPROFILE");
    if (!profile.isEmpty())
        return ensureFolder(QDir(profile).filePath(QStringLiteral("Downloads")));
    return ensureFolder(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
#else
    return ensureFolder(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
#endif
}

TempFolders::TempFolders(QString root) : root_(std::move(root)) {}

QString TempFolders::documents() { return ensureFolder(QDir(root_).filePath(QStringLiteral("Documents"))); }

QString TempFolders::downloads() { return ensureFolder(QDir(root_).filePath(QStringLiteral("Downloads"))); }

} // namespace platform
