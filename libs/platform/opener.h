#pragma once
// Hands a web address to the browser, or a file (a PDF or workbook we just wrote) to the
// application the user's system opens it with.
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace platform {

class Opener {
public:
    using Interface = Opener;
    virtual ~Opener() = default;

    // Opens a web, mail or phone address; false when it is not one or nothing could open it.
    virtual bool openUrl(const QUrl& url) = 0;
    // Opens an existing file with its default application; false when it is missing or nothing
    // could open it.
    virtual bool openFile(const QString& path) = 0;
};

// The desktop's own handlers through QDesktopServices (never a shell). Local files go only
// through openFile, so an address from elsewhere cannot start a program on this machine.
class DesktopOpener : public Opener {
public:
    bool openUrl(const QUrl& url) override;
    bool openFile(const QString& path) override;

    // The schemes openUrl hands on.
    static const QStringList& allowedSchemes();
};

// Records what it was asked to open and answers with a configurable result.
class RecordingOpener : public Opener {
public:
    bool openUrl(const QUrl& url) override;
    bool openFile(const QString& path) override;

    void setResult(bool result) { result_ = result; }
    const QList<QUrl>& openedUrls() const { return urls_; }
    const QStringList& openedFiles() const { return files_; }

private:
    bool result_ = true;
    QList<QUrl> urls_;
    QStringList files_;
};

} // namespace platform
