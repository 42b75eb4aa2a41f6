// The four actions that hand a finished PDF to the user, and the dialog that chooses one, through
// the platform's printer, share function, documents folder and opener.
#include "services/pdf_report_service.h"

#include "config/theme.h"
#include "widgets/pdf_report_actions.h"

#include "app_support/notice_log.h"
#include "platform/folders.h"
#include "platform/opener.h"
#include "platform/printer.h"
#include "platform/services.h"
#include "platform/sharer.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/fonts.h"
#include "toolkit/notice_host.h"
#include "toolkit/widgets/button.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A real PDF of `pages` pages.
QByteArray pdfOf(int pages)
{
    // The buffer writes through a pointer to this local array, so it has to be opened before the
    // writer and the painter start using it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    // A writer already stands on its first page when painting begins, so a new page is asked for
    // only between pages: pdfOf(3) calls newPage twice. The page number drawn on each one also
    // makes documents of different lengths differ in content.
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        painter.drawText(QPointF(100, 100), QStringLiteral("Halaman %1").arg(i + 1));
    }
    // Ending the painter makes the writer finish the document, so the bytes have to be returned
    // after this call and not before it.
    painter.end();
    return bytes;
}

// A file that is missing or can't be opened reads as an empty array, so comparing it with a real
// PDF fails the expectation instead of stopping the test.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PdfActionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // This runs once before the first case of the suite. It needs the QApplication to exist
        // already, because the theme is applied to qApp.
        toolkit::registerInterfaceFonts();
        AppTheme::light().applyTo(qApp);
    }
    void SetUp() override
    {
        window.resize(640, 480);
        // The label is a child of the window, which therefore deletes it. It serves as the context
        // widget from which the dialog is opened.
        screen = new QLabel(QStringLiteral("laporan"), &window);
        screen->resize(640, 480);
        window.show();
        // Remembering the next serial lets notice() leave out whatever was shown before this
        // point.
        noticesFrom = toolkit::NoticeHost::nextSerial();
    }
    QString documents() const { return folders->documents(); }
    // The newest notice the window showed since the case began; "" when none.
    QString notice() const
    {
        const QList<toolkit::ShownNotice> said = toolkit::NoticeHost::shownSince(&window, noticesFrom);
        return said.isEmpty() ? QString() : said.last().text;
    }
    quint64 noticesFrom = 0;
    // Opens the options dialog for `pdf` and returns it; `done` turns true when the action ended.
    QDialog* openOptions(const QByteArray& pdf, const QString& name, bool& done, QString& failure)
    {
        // The lambda captures nothing and takes its data as parameters, because those live in the
        // coroutine's frame while a capture would die with the temporary lambda. The PDF and the
        // name are copied in, but `done` and `failure` stay references, so the caller's variables
        // must outlive the action.
        toolkit::fireAndForget(
            [](QWidget* context, QByteArray bytes, QString fileName, bool& finished, QString& error) -> QCoro::Task<> {
                try {
                    co_await PdfReportActions::showPdfOptions(context, std::move(bytes), std::move(fileName));
                } catch (const std::exception& e) {
                    // The error is handed over as text because nobody awaits this coroutine; the
                    // caller checks that the text is empty.
                    error = QString::fromUtf8(e.what());
                }
                // Set after success and after a caught error alike, so a waiting test ends in both
                // cases and then looks at the error text.
                finished = true;
            }(screen, pdf, name, done, failure));
        // The dialog appears while the action is still suspended. If none shows up in time the
        // result is null, which is why the callers assert on it before using it.
        testing_support::waitUntil([this] { return toolkit::topDialog(&window) != nullptr; });
        return toolkit::topDialog(&window);
    }

    QTemporaryDir home;
    // Built from the path of `home`, so it has to be declared after that member.
    platform::ScopedOverride<platform::TempFolders> folders{home.path()};
    platform::ScopedOverride<platform::RecordingPrinter> printer;
    platform::ScopedOverride<platform::RecordingSharer> sharer;
    platform::ScopedOverride<platform::RecordingOpener> opener;
    QWidget window;
    QLabel* screen = nullptr;
};

TEST_F(PdfActionsTest, TheDialogOffersFourActionsInOrderAndRunsTheChosenOne)
{
    const QByteArray pdf = pdfOf(2);
    // The file on disk has underscores where the given name has spaces, while sharing passes the
    // name on unchanged; the loop checks both forms.
    const QString saved = QDir(documents()).filePath(QStringLiteral("Rekap_Presensi_7A.pdf"));
    // Each row holds how many new print, share and open records its action must leave, and whether
    // a file appears in the documents folder. "save_open" is the one that both writes and opens.
    const struct {
        const char* action;
        int printed, shared, opened;
        bool writes;
    } cases[] = {
        {"preview", 1, 0, 0, false},
        {"share", 0, 1, 0, false},
        {"save", 0, 0, 0, true},
        {"save_open", 0, 0, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Without this, the file written by the "save" row would still be there for "save_open"
        // and would satisfy its check even if nothing was written.
        QFile::remove(saved);
        // The recorders keep their entries for the whole test, so each row compares the growth
        // since here and not the totals.
        const qsizetype printedBefore = printer->jobs().size();
        const qsizetype sharedBefore = sharer->shared().size();
        const qsizetype openedBefore = opener->openedFiles().size();
        bool done = false;
        QString failure;
        QDialog* dialog = openOptions(pdf, QStringLiteral("Rekap Presensi 7A.pdf"), done, failure);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), "Laporan PDF");
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogMessage"))->text(),
                  "Pilih tindakan untuk dokumen ini.");
        // A button's text doubles an ampersand that is to be shown, since a single one marks a
        // shortcut key: "Simpan && Buka" is turned back into "Simpan & Buka". The star marks a
        // filled button, so the expected list also fixes that the last action is the one
        // emphasised.
        QStringList labels;
        for (auto* button : dialog->findChildren<toolkit::Button*>())
            labels << QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("&"))
                          + (button->kind() == toolkit::Button::Kind::Filled ? "*" : "");
        EXPECT_EQ(labels, QStringList({"Pratinjau", "Bagikan", "Simpan", "Simpan & Buka*"}));
        // The dialog looks the same for all rows, so one picture is enough, and "preview" is the
        // one row with a print count.
        if (c.printed)
            testing_support::saveGrab(&window, QStringLiteral("pdf_options_dialog"));
        // Moved forward for each row, so that the saving notice of one row isn't taken for that of
        // the next.
        noticesFrom = toolkit::NoticeHost::nextSerial();
        QTest::mouseClick(dialog->findChild<toolkit::Button*>(QStringLiteral("action_") + c.action), Qt::LeftButton);
        // The checks below need the finished action, and the coroutine writes to `done` and
        // `failure` of this loop pass until then.
        ASSERT_TRUE(testing_support::waitUntil([&] { return done; }));
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();

        EXPECT_EQ(printer->jobs().size() - printedBefore, c.printed);
        if (c.printed) {
            EXPECT_EQ(printer->jobs().last().pdf, pdf);
            EXPECT_EQ(printer->jobs().last().name, "Document");
        }
        EXPECT_EQ(sharer->shared().size() - sharedBefore, c.shared);
        if (c.shared) {
            EXPECT_EQ(sharer->shared().last().bytes, pdf);
            EXPECT_EQ(sharer->shared().last().fileName, "Rekap Presensi 7A.pdf");
        }
        EXPECT_EQ(opener->openedFiles().size() - openedBefore, c.opened);
        EXPECT_EQ(QFile::exists(saved), c.writes);
        if (c.writes) {
            EXPECT_EQ(readFile(saved), pdf);
            EXPECT_EQ(notice(), "Tersimpan di " + saved);
        } else {
            EXPECT_TRUE(notice().isEmpty());
        }
        if (c.opened)
            EXPECT_EQ(opener->openedFiles().last(), saved);
        toolkit::NoticeHost::hideCurrent(&window);
    }
}

TEST_F(PdfActionsTest, ClosingTheDialogWithoutAChoiceWritesAndShowsNothing)
{
    bool done = false;
    QString failure;
    QDialog* dialog = openOptions(pdfOf(1), QStringLiteral("laporan.pdf"), done, failure);
    ASSERT_NE(dialog, nullptr);
    // Escape dismisses the dialog without a choice. The awaited call must still return, otherwise
    // `done` would stay false and the wait below would fail.
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(testing_support::waitUntil([&] { return done; }));
    EXPECT_TRUE(QDir(documents()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(printer->jobs().isEmpty());
    EXPECT_TRUE(sharer->shared().isEmpty());
    EXPECT_TRUE(notice().isEmpty());
}

TEST_F(PdfActionsTest, SavingReplacesTheFileAndNamesFromDataStayInsideTheDocumentsFolder)
{
    PdfReportService service;
    // One page first and three pages next, so the two documents differ and the content check can
    // tell a replacement from a file left as it was.
    const QString first = testing_support::waitFor(service.savePdf(pdfOf(1), QStringLiteral("Absensi.pdf")));
    const QByteArray second = pdfOf(3);
    EXPECT_EQ(testing_support::waitFor(service.savePdf(second, QStringLiteral("Absensi.pdf"))), first);
    EXPECT_EQ(readFile(first), second) << "the second document replaces the first";

    // Separators, spaces, control characters and the signs : " < > | * ? each become one
    // underscore, so the three characters between A and Putra give three. A name that is empty,
    // "." or ".." is refused, but "laporan/.." is kept, since after the replacement it is an
    // ordinary file name.
    const struct {
        const char* name;
        const char* stored; // empty: refused
    } cases[] = {
        {"../../evil.pdf", ".._.._evil.pdf"},
        {"..\\..\\Windows\\evil.pdf", ".._.._Windows_evil.pdf"},
        {"Kelas 7/A: \"Putra\" <1>|*?.pdf", "Kelas_7_A___Putra___1____.pdf"},
        // Two classes whose names end alike keep files of their own.
        {"rekap_klasikal_X/IPA 1.pdf", "rekap_klasikal_X_IPA_1.pdf"},
        {"rekap_klasikal_XI/IPA 1.pdf", "rekap_klasikal_XI_IPA_1.pdf"},
        {"Rekap\x01\x1f.pdf", "Rekap__.pdf"},
        {"", ""},
        {".", ""},
        {"..", ""},
        {"laporan/..", "laporan_.."},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(PdfReportService::storedFileName(name), QString::fromUtf8(c.stored)) << c.name;
        // Tests the first character: an empty expected name means that saving must throw instead
        // of giving a path.
        if (*c.stored) {
            const QString path = testing_support::waitFor(service.savePdf(pdfOf(1), name));
            EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(documents()).absolutePath()) << c.name;
        } else {
            EXPECT_THROW(testing_support::waitFor(service.savePdf(pdfOf(1), name)), std::exception) << c.name;
        }
    }
    // The listing doesn't go into subfolders, so it shows files lying directly in the temporary
    // home, beside the documents folder.
    QStringList outside = QDir(home.path()).entryList(QDir::Files);
    EXPECT_TRUE(outside.isEmpty()) << outside.join(", ").toStdString();
}

TEST_F(PdfActionsTest, OpeningARemovedFileFailsWithItsOwnText)
{
    PdfReportService service;
    const QString path = testing_support::waitFor(service.savePdf(pdfOf(1), QStringLiteral("Izin.pdf")));
    testing_support::waitFor(service.openPdf(path));
    EXPECT_EQ(opener->openedFiles(), QStringList({path}));
    QFile::remove(path);
    try {
        testing_support::waitFor(service.openPdf(path));
        // This records a failure and doesn't throw, so the handler below can't mistake it for the
        // expected error.
        ADD_FAILURE() << "a removed file opened";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Exception: Berkas PDF tidak ditemukan.");
    }
    // Still one entry, from the first opening: the missing file is noticed before the opener is
    // called.
    EXPECT_EQ(opener->openedFiles().size(), 1);
}

// The real print dialog: the preview shows every page of the document as the job "Document".
TEST(PreviewDialogPrinterTest, ThePreviewShowsEveryPageOfTheDocument)
{
    // Used directly and without the fixture, so the real preview dialog opens instead of a
    // recorder.
    platform::PreviewDialogPrinter printer;
    bool closed = false;
    toolkit::fireAndForget([](platform::PreviewDialogPrinter& p, bool& done) -> QCoro::Task<> {
        co_await p.previewPdf(pdfOf(3), QStringLiteral("Document"));
        done = true;
    }(printer, closed));
    QPrintPreviewDialog* dialog = nullptr;
    ASSERT_TRUE(testing_support::waitUntil([&] {
        // The printer creates the dialog itself and hands out no pointer, so it is looked up among
        // the visible top-level windows.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QPrintPreviewDialog*>(w); d && d->isVisible())
                dialog = d;
        return dialog != nullptr;
    }));
    auto* preview = dialog->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(preview, nullptr);
    // The preview fills in its pages after the dialog is up, so the count is polled and not read
    // once.
    ASSERT_TRUE(testing_support::waitUntil([&] { return preview->pageCount() == 3; })) << preview->pageCount();
    EXPECT_EQ(dialog->printer()->docName(), "Document");
    // It closes from a button of its own, which a window without a title bar still shows.
    auto* close = dialog->findChild<QPushButton*>(QStringLiteral("previewCloseButton"));
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(testing_support::waitUntil([&] { return close->isVisible(); }));
    EXPECT_EQ(close->text(), "Tutup");
    // The button's centre is converted from its own coordinates to those of the dialog, because a
    // widget can count as visible and still lie outside the area that shows.
    EXPECT_TRUE(dialog->rect().contains(close->mapTo(dialog, close->rect().center()))) << "inside the dialog";
    QTest::mouseClick(close, Qt::LeftButton);
    // Besides proving that the button closes the preview, this keeps the printer and `closed`
    // alive until the coroutine that refers to them has ended.
    EXPECT_TRUE(testing_support::waitUntil([&] { return closed; }));
}

} // namespace
