#include "platform/file_picker.h"

#include "platform/folders.h"
#include "platform/services.h"
#include "support/async.h"
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

using platform::DialogFilePicker;
using platform::FileRequest;
using platform::PickedFile;
using platform::ScriptedFilePicker;
using testing_support::waitUntil;

namespace ts = testing_support;

namespace {

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    return path;
}

// The picker's dialog once it is on screen.
QFileDialog* openDialog()
{
    QFileDialog* found = nullptr;
    waitUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog && dialog->isVisible()
                && dialog->objectName() == QLatin1String(DialogFilePicker::kDialogObjectName))
                found = dialog;
        }
        return found != nullptr;
    });
    return found;
}

// QFileDialog::accept is protected; QDialog's is public and reaches it.
void accept(QFileDialog* dialog) { static_cast<QDialog*>(dialog)->accept(); }

class PlatformDialogFilePicker : public ::testing::Test {
protected:
    QTemporaryDir dir;
    platform::ScopedOverride<platform::TempFolders> folders{dir.path()};
    DialogFilePicker picker;
};

TEST_F(PlatformDialogFilePicker, OpenGivesThePickedFileWithItsBytesWithoutBlocking)
{
    const QString path = writeFile(dir.filePath("Nilai 7A.xlsx"), QByteArray("PK\x03\x04 workbook", 14));
    auto task = picker.openFiles({QStringLiteral("xlsx"), QStringLiteral("xls")},
                                 {.title = QStringLiteral("Impor nilai"), .withBytes = true});

    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(task.isReady());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Impor nilai"));
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("XLSX/XLS (*.xlsx *.xls)")});
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->directory().absolutePath(), folders->documents());
    dialog->selectFile(path);
    accept(dialog);

    const QList<PickedFile> files = ts::waitFor(std::move(task));
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].path, path);
    EXPECT_EQ(files[0].name, QStringLiteral("Nilai 7A.xlsx"));
    EXPECT_EQ(files[0].bytes, QByteArray("PK\x03\x04 workbook", 14));

    // The next dialog starts where the last pick was.
    auto next = picker.openFile({QStringLiteral("xlsx")});
    QFileDialog* nextDialog = openDialog();
    ASSERT_NE(nextDialog, nullptr);
    EXPECT_EQ(nextDialog->directory().absolutePath(), dir.path());
    nextDialog->reject();
    EXPECT_EQ(ts::waitFor(std::move(next)), std::nullopt);
}

TEST_F(PlatformDialogFilePicker, CancelGivesAnEmptyResult)
{
    {
        auto task = picker.openFiles({QStringLiteral("xlsx")}, {.multiple = true});
        QFileDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        dialog->reject();
        EXPECT_TRUE(ts::waitFor(std::move(task)).isEmpty());
    }
    {
        auto task = picker.pickImage(QStringLiteral("Logo sekolah"));
        QFileDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->nameFilters().value(0).contains(QStringLiteral("*.png *.jpg *.jpeg")));
        dialog->reject();
        EXPECT_EQ(ts::waitFor(std::move(task)), std::nullopt);
    }
    {
        auto task = picker.chooseSavePath(QStringLiteral("Rapor.pdf"), {QStringLiteral("pdf")});
        QFileDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->reject();
        EXPECT_EQ(ts::waitFor(std::move(task)), QString());
    }
}

TEST_F(PlatformDialogFilePicker, PickImageReadsItsBytes)
{
    const QString path = writeFile(dir.filePath("logo.png"), QByteArray("\x89PNG\r\n", 6));
    auto task = picker.pickImage();
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(path);
    accept(dialog);
    const std::optional<PickedFile> image = ts::waitFor(std::move(task));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(*image, (PickedFile{path, QStringLiteral("logo.png"), QByteArray("\x89PNG\r\n", 6)}));
}

TEST_F(PlatformDialogFilePicker, SaveProposesTheNameInTheDocumentsFolder)
{
    auto task = picker.chooseSavePath(QStringLiteral("Rapor Kelas 7A.pdf"), {QStringLiteral("pdf")},
                                      QStringLiteral("Simpan rapor"));
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->directory().absolutePath(), folders->documents());
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("pdf"));
    accept(dialog);
    EXPECT_EQ(ts::waitFor(std::move(task)), folders->documents() + QStringLiteral("/Rapor Kelas 7A.pdf"));
}

TEST_F(PlatformDialogFilePicker, ClosingTheParentCancelsTheRequest)
{
    auto* window = new QWidget;
    window->show();
    DialogFilePicker ownPicker(window);
    auto task = ownPicker.openFiles({QStringLiteral("xlsx")});
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), window);
    delete window;
    EXPECT_TRUE(ts::waitFor(std::move(task)).isEmpty());
}

TEST_F(PlatformDialogFilePicker, UnreadableFileIsAnError)
{
    const QString path = writeFile(dir.filePath("locked.xlsx"), "x");
    auto task = picker.openFiles({QStringLiteral("xlsx")}, {.withBytes = true});
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(path);
    // Gone between the pick and the read.
    QFile::remove(path);
    static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
    try {
        ts::waitFor(std::move(task));
        ADD_FAILURE() << "a file that is gone cannot be read";
    } catch (const platform::FilePickerError& e) {
        EXPECT_STREQ(e.what(), "File locked.xlsx tidak dapat dibaca.");
    }
}

// The visible text of a dialog's labels, buttons, tool tips and list headers.
QStringList shownTexts(QWidget* dialog)
{
    QStringList texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        if (label->isVisibleTo(dialog) && !label->text().isEmpty())
            texts << label->text();
    for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(dialog))
            continue;
        if (!button->text().isEmpty())
            texts << button->text();
        if (!button->toolTip().isEmpty())
            texts << button->toolTip();
    }
    for (const QTreeView* view : dialog->findChildren<QTreeView*>())
        for (int column = 0; view->model() && column < view->model()->columnCount(); ++column)
            texts << view->model()->headerData(column, Qt::Horizontal).toString();
    return texts;
}

TEST_F(PlatformDialogFilePicker, QtsOwnDialogSpeaksIndonesian)
{
    const struct {
        const char* name;
        std::function<QCoro::Task<>(DialogFilePicker&)> request;
        QStringList expected;
    } cases[] = {
        {"open",
         [](DialogFilePicker& p) -> QCoro::Task<> { co_await p.openFiles({QStringLiteral("xlsx")}); },
         {"Lihat di:", "Nama file:", "Jenis file:", "Buka", "Batal", "Kembali", "Maju", "Folder Induk",
          "Buat Folder Baru", "Tampilan Daftar", "Tampilan Rinci", "Nama", "Ukuran", "Jenis", "Tanggal Diubah"}},
        {"save",
         [](DialogFilePicker& p) -> QCoro::Task<> { co_await p.chooseSavePath(QStringLiteral("a.pdf"), {"pdf"}); },
         {"Simpan", "Batal", "Nama file:"}},
    };
    const QStringList english{"Look in:",
                              "File name:",
                              "File &name:",
                              "Files of type:",
                              "Open",
                              "&Open",
                              "Save",
                              "&Save",
                              "Cancel",
                              "&Cancel",
                              "Back",
                              "Forward",
                              "Parent Directory",
                              "Name",
                              "Size",
                              "Type",
                              "Date Modified",
                              "Create New Folder",
                              "List View",
                              "Detail View"};
    for (const auto& c : cases) {
        auto task = c.request(picker);
        QFileDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr) << c.name;
        ASSERT_NE(dialog->findChild<QLabel*>(QStringLiteral("lookInLabel")), nullptr) << "Qt's own dialog";
        const QStringList shown = shownTexts(dialog);
        for (const QString& text : c.expected)
            EXPECT_TRUE(shown.contains(text))
                << c.name << ": " << text.toStdString() << " in " << shown.join(QStringLiteral(" | ")).toStdString();
        for (const QString& text : english)
            EXPECT_FALSE(shown.contains(text)) << c.name << ": " << text.toStdString();
        dialog->reject();
        ts::waitFor(std::move(task));
    }
}

// What the dialog's file list shows in its columns for the entry named `name`, once listed.
QStringList listedRow(QFileDialog* dialog, const QString& name)
{
    QStringList row;
    waitUntil([&] {
        for (const QTreeView* view : dialog->findChildren<QTreeView*>()) {
            const QAbstractItemModel* model = view->model();
            const QModelIndex root = view->rootIndex();
            for (int r = 0; model && r < model->rowCount(root); ++r) {
                if (model->index(r, 0, root).data().toString() != name)
                    continue;
                row.clear();
                for (int c = 0; c < model->columnCount(root); ++c)
                    row << model->index(r, c, root).data().toString();
                return true;
            }
        }
        return false;
    });
    return row;
}

// Under a real window system (the xcb entry of this program runs it under Xvfb) as offscreen: the
// dialog is Qt's own, never the desktop's, and its file list gives types, sizes and dates in
// Indonesian.
TEST_F(PlatformDialogFilePicker, TheFileListSpeaksIndonesianOnEveryPlatform)
{
    const QString documents = folders->documents();
    QDir().mkpath(documents + QStringLiteral("/Arsip"));
    const QString workbook = writeFile(documents + QStringLiteral("/Rekap SPP.xlsx"), QByteArray(2048, 'x'));
    {
        QFile file(workbook);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 12, 18), QTime(7, 30)), QFileDevice::FileModificationTime));
    }
    auto task = picker.openFiles({QStringLiteral("xlsx")});
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog)) << QGuiApplication::platformName().toStdString();
    ASSERT_NE(dialog->findChild<QLabel*>(QStringLiteral("lookInLabel")), nullptr) << "Qt's own dialog";
    EXPECT_EQ(listedRow(dialog, QStringLiteral("Rekap SPP.xlsx")),
              (QStringList{"Rekap SPP.xlsx", "2,0 KiB", "File XLSX", "18 Des 2026 07:30"}));
    const QStringList folder = listedRow(dialog, QStringLiteral("Arsip"));
    ASSERT_EQ(folder.size(), 4);
    EXPECT_EQ(folder[2], "Folder");
    EXPECT_EQ(folder[1], "");
    dialog->resize(900, 520);
    // No date cut to fit its column.
    for (const QTreeView* view : dialog->findChildren<QTreeView*>())
        if (view->isVisible())
            EXPECT_GE(view->header()->sectionSize(3), view->fontMetrics().horizontalAdvance("18 Des 2026 07:30"));
    testing_support::saveGrab(dialog, QStringLiteral("file_dialog_") + QGuiApplication::platformName());
    dialog->reject();
    ts::waitFor(std::move(task));
}

TEST_F(PlatformDialogFilePicker, TheReplaceQuestionSpeaksIndonesian)
{
    const QString existing = writeFile(dir.filePath("Rapor.pdf"), "x");
    auto task = picker.chooseSavePath(existing, {QStringLiteral("pdf")});
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The dialog asks before replacing a file, in a message box of its own event loop: a timer
    // reads and answers it there.
    QString question;
    QStringList buttons;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = dialog->findChild<QMessageBox*>();
        if (!box || !box->isVisible())
            return;
        answer.stop();
        question = box->text();
        for (QAbstractButton* button : box->buttons())
            buttons << button->text();
        box->button(QMessageBox::Yes)->click();
    });
    answer.start();
    QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); });
    EXPECT_EQ(ts::waitFor(std::move(task)), existing);
    EXPECT_TRUE(question.contains(QStringLiteral("sudah ada"))) << question.toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("&Ya"))) << buttons.join(u',').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("&Tidak"))) << buttons.join(u',').toStdString();
}

TEST(PlatformFilePicker, NameFilterListsTheExtensions)
{
    using platform::FilePicker;
    EXPECT_EQ(FilePicker::nameFilter({QStringLiteral("xlsx"), QStringLiteral(".XLS"), QStringLiteral("*.csv")}),
              QStringLiteral("XLSX/XLS/CSV (*.xlsx *.xls *.csv)"));
    EXPECT_EQ(FilePicker::nameFilter({}), QStringLiteral("* (*)"));
}

TEST(PlatformScriptedFilePicker, AnswersInOrderAndRecordsRequests)
{
    QTemporaryDir dir;
    const QString onDisk = writeFile(dir.filePath("siswa.xlsx"), "bytes on disk");
    ScriptedFilePicker picker;
    picker.enqueuePaths({onDisk});
    picker.enqueueFiles({PickedFile{QStringLiteral("/virtual/logo.png"), QStringLiteral("logo.png"), "img"}});
    picker.enqueueSavePath(QStringLiteral("/tmp/out.pdf"));
    picker.enqueueCancel();

    const QList<PickedFile> files = ts::waitFor(picker.openFiles({QStringLiteral("xlsx")}, {.withBytes = true}));
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0], (PickedFile{onDisk, QStringLiteral("siswa.xlsx"), "bytes on disk"}));
    EXPECT_EQ(ts::waitFor(picker.pickImage(QStringLiteral("Logo")))->name, QStringLiteral("logo.png"));
    EXPECT_EQ(ts::waitFor(picker.chooseSavePath(QStringLiteral("Rapor.pdf"), {QStringLiteral("pdf")})),
              QStringLiteral("/tmp/out.pdf"));
    EXPECT_EQ(ts::waitFor(picker.chooseSavePath(QStringLiteral("Rapor.pdf"), {QStringLiteral("pdf")})), QString());
    EXPECT_EQ(picker.pending(), 0);

    ASSERT_EQ(picker.requests().size(), 4);
    EXPECT_EQ(picker.requests()[0].kind, FileRequest::Kind::Open);
    EXPECT_EQ(picker.requests()[0].extensions, QStringList{QStringLiteral("xlsx")});
    EXPECT_TRUE(picker.requests()[0].withBytes);
    EXPECT_EQ(picker.requests()[1].kind, FileRequest::Kind::Image);
    EXPECT_EQ(picker.requests()[1].title, QStringLiteral("Logo"));
    EXPECT_EQ(picker.requests()[2].kind, FileRequest::Kind::Save);
    EXPECT_EQ(picker.requests()[2].suggestedName, QStringLiteral("Rapor.pdf"));
}

TEST(PlatformScriptedFilePicker, UnexpectedRequestsThrow)
{
    ScriptedFilePicker picker;
    EXPECT_THROW(ts::waitFor(picker.openFiles({QStringLiteral("xlsx")})), std::logic_error);
    picker.enqueueSavePath(QStringLiteral("/tmp/out.pdf"));
    EXPECT_THROW(ts::waitFor(picker.pickImage()), std::logic_error);
    picker.enqueuePaths({QStringLiteral("/tmp/a.xlsx")});
    EXPECT_THROW(ts::waitFor(picker.chooseSavePath(QStringLiteral("a.pdf"), {})), std::logic_error);
    EXPECT_EQ(picker.requests().size(), 3);
}

} // namespace
