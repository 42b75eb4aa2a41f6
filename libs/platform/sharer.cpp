#include "platform/sharer.h"

#include "platform/opener.h"
#include "platform/safe_file_name.h"
#include "platform/services.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <stdexcept>

namespace platform {

QString FolderSharer::shareFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
        .filePath(QStringLiteral("wiramani-share"));
}

QCoro::Task<> FolderSharer::shareFile(QByteArray bytes, QString fileName)
{
    const QDir folder(shareFolder());
    if (!folder.mkpath(QStringLiteral(".")))
        throw std::runtime_error("cannot create the folder for shared files");
    QFile file(folder.filePath(safeFileName(fileName)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + file.fileName().toStdString());
    file.close();
    Services::opener().openFile(folder.absolutePath());
    co_return;
}

QCoro::Task<> RecordingSharer::shareFile(QByteArray bytes, QString fileName)
{
    shared_.append({std::move(bytes), std::move(fileName)});
    co_return;
}

} // namespace platform
