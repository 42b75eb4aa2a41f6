#pragma once
// Handing a finished document to another application or person: the system's share function.
#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

namespace platform {

class Sharer {
public:
    using Interface = Sharer;
    virtual ~Sharer() = default;

    // Shares the bytes as a file called `fileName` (a name only, no folder); ends when the system
    // has taken the document.
    virtual QCoro::Task<> shareFile(QByteArray bytes, QString fileName) = 0;
};

// Where no share sheet exists: the file is written to a folder of its own under the temporary
// folder and that folder is shown in the file manager, from where the user sends it on.
class FolderSharer : public Sharer {
public:
    QCoro::Task<> shareFile(QByteArray bytes, QString fileName) override;
    // The folder the shared files are written to.
    static QString shareFolder();
};

// Records what it was asked to share.
class RecordingSharer : public Sharer {
public:
    struct Shared {
        QByteArray bytes;
        QString fileName;
    };
    QCoro::Task<> shareFile(QByteArray bytes, QString fileName) override;
    const QList<Shared>& shared() const { return shared_; }

private:
    QList<Shared> shared_;
};

} // namespace platform
