#include "platform/file_picker.h"

#include "platform/completion.h"
#include "platform/folders.h"
#include "platform/services.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace platform {

FilePickerError::FilePickerError(const QString& message) : std::runtime_error(message.toStdString()) {}

QCoro::Task<std::optional<PickedFile>> FilePicker::openFile(QStringList extensions, OpenFileOptions options)
{
    options.multiple = false;
    const QList<PickedFile> files = co_await openFiles(std::move(extensions), std::move(options));
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

const QStringList& FilePicker::imageExtensions()
{
    static const QStringList extensions{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                        QStringLiteral("gif"), QStringLiteral("bmp"), QStringLiteral("webp")};
    return extensions;
}

QString FilePicker::nameFilter(const QStringList& extensions)
{
    QStringList labels;
    QStringList patterns;
    for (const QString& extension : extensions) {
        QString bare = extension.trimmed().toLower();
        while (bare.startsWith(u'*') || bare.startsWith(u'.'))
            bare.remove(0, 1);
        if (bare.isEmpty())
            continue;
        labels.append(bare.toUpper());
        patterns.append(QStringLiteral("*.") + bare);
    }
    if (patterns.isEmpty())
        return QStringLiteral("* (*)");
    return labels.join(u'/') + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

QList<PickedFile> FilePicker::readPickedFiles(const QStringList& paths, bool withBytes)
{
    QList<PickedFile> files;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        PickedFile file{info.absoluteFilePath(), info.fileName(), {}};
        if (withBytes) {
            QFile source(file.path);
            if (!source.open(QIODevice::ReadOnly))
                throw FilePickerError(QStringLiteral("Could not read %1: %2").arg(file.name, source.errorString()));
            file.bytes = source.readAll();
        }
        files.append(std::move(file));
    }
    return files;
}

DialogFilePicker::DialogFilePicker(QWidget* parent) : parent_(parent) {}

QWidget* DialogFilePicker::dialogParent() const
{
    if (parent_)
        return parent_;
    // A file dialog that just closed (and waits for deletion) can still count as the active
    // window; a dialog parented to it would go away with it.
    QWidget* window = QApplication::activeWindow();
    while (window && (!window->isVisible() || qobject_cast<QFileDialog*>(window)))
        window = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    return window;
}

QFileDialog* DialogFilePicker::createDialog(const QString& title, const QStringList& extensions)
{
    auto* dialog = new QFileDialog(dialogParent(), title);
    dialog->setObjectName(QLatin1String(kDialogObjectName));
    dialog->setNameFilter(nameFilter(extensions));
    dialog->setDirectory(lastDirectory_.isEmpty() ? Services::folders().documents() : lastDirectory_);
    return dialog;
}

// Shows `dialog` (taking it over) and gives the selected paths, or none when it was cancelled or
// went away with its parent.
QCoro::Task<QStringList> DialogFilePicker::run(QFileDialog* dialog)
{
    QPointer<QFileDialog> guard(dialog);
    Completion done;
    QObject::connect(dialog, &QDialog::finished, &done, &Completion::complete);
    QObject::connect(dialog, &QObject::destroyed, &done, &Completion::complete);
    dialog->open();
    co_await done.wait();
    if (!guard)
        co_return QStringList{};
    QStringList paths;
    if (guard->result() == QDialog::Accepted) {
        paths = guard->selectedFiles();
        if (!paths.isEmpty())
            lastDirectory_ = QFileInfo(paths.first()).absolutePath();
    }
    guard->deleteLater();
    co_return paths;
}

QCoro::Task<QList<PickedFile>> DialogFilePicker::openFiles(QStringList extensions, OpenFileOptions options)
{
    QFileDialog* dialog = createDialog(options.title, extensions);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(options.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    const QStringList paths = co_await run(dialog);
    co_return readPickedFiles(paths, options.withBytes);
}

QCoro::Task<std::optional<PickedFile>> DialogFilePicker::pickImage(QString title)
{
    QFileDialog* dialog = createDialog(title, imageExtensions());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    const QStringList paths = co_await run(dialog);
    if (paths.isEmpty())
        co_return std::nullopt;
    co_return readPickedFiles({paths.first()}, true).first();
}

QCoro::Task<QString> DialogFilePicker::chooseSavePath(QString suggestedName, QStringList extensions, QString title)
{
    QFileDialog* dialog = createDialog(title, extensions);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!extensions.isEmpty())
        dialog->setDefaultSuffix(extensions.first());
    if (!suggestedName.isEmpty()) {
        const QString proposed = QDir::isAbsolutePath(suggestedName)
                                     ? suggestedName
                                     : QDir(Services::folders().documents()).filePath(suggestedName);
        dialog->selectFile(proposed);
    }
    const QStringList paths = co_await run(dialog);
    co_return paths.isEmpty() ? QString() : paths.first();
}

ScriptedFilePicker::Answer ScriptedFilePicker::take(const FileRequest& request)
{
    requests_.append(request);
    if (answers_.empty())
        throw std::logic_error("ScriptedFilePicker: no answer queued for this request");
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    const bool saving = request.kind == FileRequest::Kind::Save;
    const bool savingAnswer = answer.kind == Answer::Kind::SavePath;
    if (answer.kind != Answer::Kind::Cancel && saving != savingAnswer)
        throw std::logic_error("ScriptedFilePicker: the queued answer does not fit this request");
    return answer;
}

QList<PickedFile> ScriptedFilePicker::picked(const Answer& answer, bool withBytes) const
{
    switch (answer.kind) {
    case Answer::Kind::Files:
        return answer.files;
    case Answer::Kind::Paths:
        return readPickedFiles(answer.paths, withBytes);
    case Answer::Kind::SavePath:
    case Answer::Kind::Cancel:
        break;
    }
    return {};
}

QCoro::Task<QList<PickedFile>> ScriptedFilePicker::openFiles(QStringList extensions, OpenFileOptions options)
{
    const Answer answer =
        take(FileRequest{FileRequest::Kind::Open, options.title, extensions, options.withBytes, options.multiple, {}});
    co_return picked(answer, options.withBytes);
}

QCoro::Task<std::optional<PickedFile>> ScriptedFilePicker::pickImage(QString title)
{
    const Answer answer = take(FileRequest{FileRequest::Kind::Image, title, imageExtensions(), true, false, {}});
    const QList<PickedFile> files = picked(answer, true);
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

QCoro::Task<QString> ScriptedFilePicker::chooseSavePath(QString suggestedName, QStringList extensions, QString title)
{
    const Answer answer = take(FileRequest{FileRequest::Kind::Save, title, extensions, false, false, suggestedName});
    co_return answer.kind == Answer::Kind::SavePath ? answer.paths.value(0) : QString();
}

void ScriptedFilePicker::enqueueFiles(QList<PickedFile> files)
{
    answers_.push_back(Answer{Answer::Kind::Files, std::move(files), {}});
}

void ScriptedFilePicker::enqueuePaths(QStringList paths)
{
    answers_.push_back(Answer{Answer::Kind::Paths, {}, std::move(paths)});
}

void ScriptedFilePicker::enqueueSavePath(QString path)
{
    answers_.push_back(Answer{Answer::Kind::SavePath, {}, {std::move(path)}});
}

void ScriptedFilePicker::enqueueCancel() { answers_.push_back(Answer{Answer::Kind::Cancel, {}, {}}); }

} // namespace platform
