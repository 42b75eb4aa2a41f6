#include "platform/file_picker.h"

#include "platform/completion.h"
#include "platform/folders.h"
#include "platform/services.h"
#include "platform/table_translator.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace platform {

namespace {

// Installed once, before the first dialog is built, for the life of the application: the texts
// of Qt's own file dialog, its file list and the question it asks before replacing a file.
void installFileDialogTexts()
{
    static bool installed = false;
    // clang-format off
    TableTranslator::installOnce(installed, {
        {"QFileDialog", "Look in:", "Lihat di:"},
        {"QFileDialog", "File &name:", "&Nama file:"},
        {"QFileDialog", "File name:", "Nama file:"},
        {"QFileDialog", "Files of type:", "Jenis file:"},
        {"QFileDialog", "Directory:", "Folder:"},
        {"QFileDialog", "&Open", "&Buka"},
        {"QFileDialog", "Open", "Buka"},
        {"QFileDialog", "&Save", "&Simpan"},
        {"QFileDialog", "Save", "Simpan"},
        {"QFileDialog", "Save As", "Simpan Sebagai"},
        {"QFileDialog", "&Choose", "&Pilih"},
        {"QFileDialog", "Find Directory", "Cari Folder"},
        {"QFileDialog", "&Rename", "&Ganti Nama"},
        {"QFileDialog", "&Delete", "&Hapus"},
        {"QFileDialog", "Show &hidden files", "Tampilkan file &tersembunyi"},
        {"QFileDialog", "&New Folder", "Folder &Baru"},
        {"QFileDialog", "New Folder", "Folder Baru"},
        {"QFileDialog", "Back", "Kembali"},
        {"QFileDialog", "Go back", "Kembali"},
        {"QFileDialog", "Forward", "Maju"},
        {"QFileDialog", "Go forward", "Maju"},
        {"QFileDialog", "Parent Directory", "Folder Induk"},
        {"QFileDialog", "Go to the parent directory", "Ke folder induk"},
        {"QFileDialog", "Create New Folder", "Buat Folder Baru"},
        {"QFileDialog", "Create a New Folder", "Buat folder baru"},
        {"QFileDialog", "List View", "Tampilan Daftar"},
        {"QFileDialog", "Change to list view mode", "Tampilkan sebagai daftar"},
        {"QFileDialog", "Detail View", "Tampilan Rinci"},
        {"QFileDialog", "Change to detail view mode", "Tampilkan dengan rincian"},
        {"QFileDialog", "Sidebar", "Panel Samping"},
        {"QFileDialog", "List of places and bookmarks", "Daftar lokasi dan penanda"},
        {"QFileDialog", "Files", "File"},
        {"QFileDialog", "Recent Places", "Lokasi Terakhir"},
        {"QFileDialog", "All Files (*)", "Semua File (*)"},
        {"QFileDialog", "All files (*)", "Semua file (*)"},
        {"QFileDialog", "Directories", "Folder"},
        {"QFileDialog", "Show ", "Tampilkan "},
        {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "%1 sudah ada.\nGanti file tersebut?"},
        {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.", "%1\nFile tidak ditemukan.\nPeriksa kembali nama file."},
        {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.", "%1\nFolder tidak ditemukan.\nPeriksa kembali nama folder."},
        {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?", "'%1' dilindungi dari perubahan.\nTetap hapus?"},
        {"QFileDialog", "Are you sure you want to delete '%1'?", "Yakin ingin menghapus '%1'?"},
        {"QFileDialog", "Could not delete directory.", "Folder tidak dapat dihapus."},
        {"QFileSystemModel", "Name", "Nama"},
        {"QFileSystemModel", "Size", "Ukuran"},
        {"QFileSystemModel", "Type", "Jenis"},
        {"QFileSystemModel", "Kind", "Jenis"},
        {"QFileSystemModel", "Date Modified", "Tanggal Diubah"},
        {"QFileSystemModel", "My Computer", "Komputer"},
        {"QFileSystemModel", "Computer", "Komputer"},
        {"QFileSystemModel", "Invalid filename", "Nama file tidak valid"},
        {"QAbstractFileIconProvider", "Drive", "Drive"},
        {"QAbstractFileIconProvider", "File Folder", "Folder"},
        {"QAbstractFileIconProvider", "Folder", "Folder"},
        {"QAbstractFileIconProvider", "Shortcut", "Pintasan"},
        {"QAbstractFileIconProvider", "Alias", "Alias"},
        {"QAbstractFileIconProvider", "%1 File", "File %1"},
        {"QAbstractFileIconProvider", "File", "File"},
        {"QAbstractFileIconProvider", "Unknown", "Tidak dikenal"},
        {"QPlatformTheme", "&Yes", "&Ya"},
        {"QPlatformTheme", "&No", "&Tidak"},
    });
    // clang-format on
}

// The file list of Qt's own dialog in Indonesian: its size, type and date columns come from the
// file system model in the system's language and formats (the platform's, whatever the
// translators hold), so they are written here: "File XLSX", "Folder", "18 Des 2026 07:30",
// "31,0 KiB".
class IndonesianFileList : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        static const QLocale indonesian(QLocale::Indonesian, QLocale::Indonesia);
        switch (index.column()) {
        case 1:
            return info.isDir() ? QString() : indonesian.formattedDataSize(info.size(), 1);
        case 2:
            if (info.isDir())
                return QStringLiteral("Folder");
            return info.suffix().isEmpty() ? QStringLiteral("File") : QStringLiteral("File ") + info.suffix().toUpper();
        default:
            return indonesian.toString(info.lastModified(), QStringLiteral("d MMM yyyy HH:mm"));
        }
    }
};

// The labels Qt's own dialog shows, in Indonesian whatever the translators hold.
void labelInIndonesian(QFileDialog* dialog, bool saving)
{
    dialog->setLabelText(QFileDialog::LookIn, QStringLiteral("Lihat di:"));
    dialog->setLabelText(QFileDialog::FileName, QStringLiteral("Nama file:"));
    dialog->setLabelText(QFileDialog::FileType, QStringLiteral("Jenis file:"));
    dialog->setLabelText(QFileDialog::Accept, saving ? QStringLiteral("Simpan") : QStringLiteral("Buka"));
    dialog->setLabelText(QFileDialog::Reject, QStringLiteral("Batal"));
}

} // namespace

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
                throw FilePickerError(QStringLiteral("File %1 tidak dapat dibaca.").arg(file.name));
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
    installFileDialogTexts();
    auto* dialog = new QFileDialog(dialogParent(), title);
    dialog->setObjectName(QLatin1String(kDialogObjectName));
    // Qt's own dialog, never the platform's (the desktop's file chooser under X, the system's on
    // Windows): that one speaks the desktop's language, not the application's, and takes none of
    // the texts above.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setProxyModel(new IndonesianFileList(dialog));
    // The size, type and date columns as wide as what they hold, so that no date is cut.
    for (QTreeView* details : dialog->findChildren<QTreeView*>())
        for (int column = 1; column <= 3; ++column)
            details->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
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
    labelInIndonesian(dialog, false);
    const QStringList paths = co_await run(dialog);
    co_return readPickedFiles(paths, options.withBytes);
}

QCoro::Task<std::optional<PickedFile>> DialogFilePicker::pickImage(QString title)
{
    QFileDialog* dialog = createDialog(title, imageExtensions());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    labelInIndonesian(dialog, false);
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
    labelInIndonesian(dialog, true);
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
