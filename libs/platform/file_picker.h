#pragma once
// Asks the user for files to import, an image, or where to save a document. Every request is
// awaited while the event loop keeps running; a cancelled dialog gives an empty result.
#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <optional>
#include <stdexcept>

class QFileDialog;

namespace platform {

struct PickedFile {
    QString path;     // absolute path
    QString name;     // file name with its extension
    QByteArray bytes; // the contents, when they were asked for

    bool operator==(const PickedFile&) const = default;
};

struct OpenFileOptions {
    QString title;
    bool withBytes = false; // read each picked file's contents
    bool multiple = false;  // allow picking more than one file
};

// What a request asked for, as the scripted picker records it.
struct FileRequest {
    enum class Kind { Open, Image, Save };
    Kind kind = Kind::Open;
    QString title;
    QStringList extensions;
    bool withBytes = false;
    bool multiple = false;
    QString suggestedName;
};

// A picked file whose contents could not be read.
class FilePickerError : public std::runtime_error {
public:
    explicit FilePickerError(const QString& message);
};

class FilePicker {
public:
    using Interface = FilePicker;
    virtual ~FilePicker() = default;

    // Existing files with one of `extensions` (without the dot: {"xlsx", "xls"}); empty when
    // cancelled. Throws FilePickerError when asked-for contents cannot be read.
    virtual QCoro::Task<QList<PickedFile>> openFiles(QStringList extensions, OpenFileOptions options = {}) = 0;
    // One image (imageExtensions()) with its contents; std::nullopt when cancelled.
    virtual QCoro::Task<std::optional<PickedFile>> pickImage(QString title = {}) = 0;
    // A path to write to, proposing `suggestedName` (a relative name starts in the documents
    // folder); empty when cancelled.
    virtual QCoro::Task<QString> chooseSavePath(QString suggestedName, QStringList extensions, QString title = {}) = 0;

    // One file; std::nullopt when cancelled.
    QCoro::Task<std::optional<PickedFile>> openFile(QStringList extensions, OpenFileOptions options = {});

    static const QStringList& imageExtensions();
    // "XLSX/XLS (*.xlsx *.xls)"
    static QString nameFilter(const QStringList& extensions);
    // The files at `paths` with their names, and their contents when `withBytes`.
    static QList<PickedFile> readPickedFiles(const QStringList& paths, bool withBytes);
};

// QFileDialog opened with open() (window-modal, no nested event loop). The dialog is parented to
// the given widget, or to the active window at the time of the request; it starts in the folder
// of the previous pick, or else in the documents folder. Closing the parent cancels the request.
// The picker must outlive the requests it is running.
class DialogFilePicker : public FilePicker {
public:
    explicit DialogFilePicker(QWidget* parent = nullptr);

    QCoro::Task<QList<PickedFile>> openFiles(QStringList extensions, OpenFileOptions options = {}) override;
    QCoro::Task<std::optional<PickedFile>> pickImage(QString title = {}) override;
    QCoro::Task<QString> chooseSavePath(QString suggestedName, QStringList extensions, QString title = {}) override;

    // The dialog's object name, for tests and screen tests that drive it.
    static constexpr const char* kDialogObjectName = "filePickerDialog";

private:
    QWidget* dialogParent() const;
    QFileDialog* createDialog(const QString& title, const QStringList& extensions);
    QCoro::Task<QStringList> run(QFileDialog* dialog);

    QPointer<QWidget> parent_;
    QString lastDirectory_;
};

// Answers requests from a queue and records each request. A request with no answer queued, or
// with an answer of the wrong kind, throws std::logic_error.
class ScriptedFilePicker : public FilePicker {
public:
    QCoro::Task<QList<PickedFile>> openFiles(QStringList extensions, OpenFileOptions options = {}) override;
    QCoro::Task<std::optional<PickedFile>> pickImage(QString title = {}) override;
    QCoro::Task<QString> chooseSavePath(QString suggestedName, QStringList extensions, QString title = {}) override;

    // The next open or image request picks these files as given.
    void enqueueFiles(QList<PickedFile> files);
    // The next open or image request picks the files at these paths; their contents are read
    // from disk when the request asks for them.
    void enqueuePaths(QStringList paths);
    // The next save request chooses this path.
    void enqueueSavePath(QString path);
    // The next request of any kind is cancelled.
    void enqueueCancel();

    const QList<FileRequest>& requests() const { return requests_; }
    qsizetype pending() const { return static_cast<qsizetype>(answers_.size()); }

private:
    struct Answer {
        enum class Kind { Files, Paths, SavePath, Cancel };
        Kind kind;
        QList<PickedFile> files;
        QStringList paths;
    };
    Answer take(const FileRequest& request);
    QList<PickedFile> picked(const Answer& answer, bool withBytes) const;

    std::deque<Answer> answers_;
    QList<FileRequest> requests_;
};

} // namespace platform
