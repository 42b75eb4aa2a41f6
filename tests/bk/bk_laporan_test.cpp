// The counsellor's report menu over the demo school: the service and programme reports offered
// under their file names and read back, the recap of a class chosen Z to A (also a class without
// meetings, and a name with a slash saved inside the documents folder), the class dialog
// dismissed, and a refused read.
#include "config/routes.h"
#include "screens/bk/bk_laporan_screen.h"

#include "app_support/pdf_read_back.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"

#include "platform/folders.h"
#include "platform/opener.h"
#include "platform/printer.h"
#include "platform/services.h"
#include "platform/sharer.h"
#include "toolkit/dialogs.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/button.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// Both tests sign in with this account before they open the menu, so it has to be one of the
// accounts that the demo school of options() brings along.
const QString kReportCounsellor = QStringLiteral("bk@demo.wiramani.id");

// GoogleTest builds a new fixture object for each test, so the temporary home and the recorders
// start empty. The tests count on that when they expect exactly one shared report, or exactly one
// PDF in the documents folder.
class BkLaporanTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    QString scalar(const QString& statement) { return localbase().db().scalar(statement); }
    // Goes straight to the test database and not through the signed-in app, which is how a test
    // can add a class or take a right away while the screen is open.
    void sql(const QString& statement) { localbase().db().exec(statement); }

    BkLaporanScreen* openMenu()
    {
        navigator->pushNamed(AppRoutes::bkLaporan);
        ts::runPosted();
        // The cast gives null when another page is on top, so callers assert the result before
        // they use it.
        return qobject_cast<BkLaporanScreen*>(navigator->currentPage());
    }
    // Taps the tile, then the PDF dialog's `action` ("share", "save"); false when no dialog came.
    bool runTile(BkLaporanScreen* screen, const QString& tile, const QString& action)
    {
        click(screen->findChild<QWidget*>(tile));
        QDialog* dialog = nullptr;
        // The predicate assigns `dialog` on each try. Once the wait succeeds it points at a dialog
        // that really holds the wanted button; a top dialog without that button just keeps the
        // wait going until the 20 seconds are over.
        if (!ts::waitUntil(
                [&] {
                    return (dialog = toolkit::topDialog(&window))
                           && dialog->findChild<toolkit::Button*>("action_" + action);
                },
                20000))
            return false;
        click(dialog->findChild<toolkit::Button*>("action_" + action));
        // Returning only when the screen is idle lets callers look at the shared bytes or the
        // saved file at once. A screen still busy after 10 seconds counts as a failed run.
        return ts::waitUntil([&] { return !screen->isBusy(); }, 10000);
    }
    // Taps the recap tile and chooses `className` in "Pilih Kelas".
    bool chooseClass(BkLaporanScreen* screen, const QString& className, QStringList* listed = nullptr)
    {
        click(screen->findChild<QWidget*>(QStringLiteral("tileKlasikal")));
        QDialog* dialog = ts::waitForDialog(&window);
        // A missing dialog and a dialog of another name both end here, so the options below are
        // read from the class choice alone.
        if (!dialog || dialog->objectName() != "classChoiceDialog")
            return false;
        for (QPushButton* option : dialog->findChildren<QPushButton*>(QStringLiteral("classOption"))) {
            // `listed` collects the labels up to and including the match, because the loop returns
            // there. When no option matches, it holds the whole list and the dialog stays open.
            if (listed)
                *listed << option->text();
            if (option->text() == className) {
                click(option);
                return true;
            }
        }
        return false;
    }
    // Chooses the PDF dialog's `action` once it is open.
    bool pdfAction(const QString& action)
    {
        // Unlike runTile, this neither taps a tile nor waits for the screen to become idle:
        // chooseClass has already started the report, and the caller picks its own end condition.
        QDialog* dialog = nullptr;
        if (!ts::waitUntil(
                [&] {
                    return (dialog = toolkit::topDialog(&window))
                           && dialog->findChild<toolkit::Button*>("action_" + action);
                },
                20000))
            return false;
        click(dialog->findChild<toolkit::Button*>("action_" + action));
        return true;
    }

    // Has to stand before `folders`, which takes its path. Members are destroyed in reverse order,
    // so the override is gone before the directory is deleted.
    QTemporaryDir home;
    platform::ScopedOverride<platform::TempFolders> folders{home.path()};
    platform::ScopedOverride<platform::RecordingPrinter> printer;
    platform::ScopedOverride<platform::RecordingSharer> sharer;
    platform::ScopedOverride<platform::RecordingOpener> opener;
};

TEST_F(BkLaporanTest, TheSchoolReportsAreOfferedUnderTheirNamesAndReadBack)
{
    signIn(kReportCounsellor);
    BkLaporanScreen* screen = openMenu();
    ASSERT_NE(screen, nullptr);
    ts::saveGrab(screen, QStringLiteral("bk_laporan"));

    ASSERT_TRUE(runTile(screen, QStringLiteral("tileLayanan"), QStringLiteral("share")));
    // A count of exactly one also shows that a single tap shares the report once.
    ASSERT_EQ(sharer->shared().size(), 1);
    EXPECT_EQ(sharer->shared().last().fileName, "layanan_bk.pdf");
    const QByteArray layanan = sharer->shared().last().bytes;
    const ts::PdfReadBack services =
        ts::readBack(layanan, QStringLiteral("screenshots"), QStringLiteral("bk_layanan_pdf"));
    EXPECT_TRUE(services.text.contains("LAPORAN LAYANAN BK")) << services.text.toStdString();
    EXPECT_TRUE(ts::squeezed(services.text).contains("Menjaga kerukunan"));
    for (const QString& font : ts::fonts(layanan))
        EXPECT_TRUE(font.endsWith(" yes")) << font.toStdString();

    ASSERT_TRUE(runTile(screen, QStringLiteral("tileProgram"), QStringLiteral("save")));
    // Built from the same folder service that the fixture overrides, so the path lies inside the
    // temporary home.
    const QString saved = QDir(platform::Services::folders().documents()).filePath("pemetaan_program.pdf");
    ASSERT_TRUE(QFileInfo::exists(saved));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray program = file.readAll();
    const ts::PdfReadBack programs =
        ts::readBack(program, QStringLiteral("screenshots"), QStringLiteral("bk_program_pdf"));
    EXPECT_TRUE(programs.text.contains("LAPORAN PEMETAAN")) << programs.text.toStdString();
    for (const QString& font : ts::fonts(program))
        EXPECT_TRUE(font.endsWith(" yes")) << font.toStdString();
    EXPECT_TRUE(noticeShows("Tersimpan di " + saved));
}

TEST_F(BkLaporanTest, TheRecapOfAChosenClassAndTheDialogDismissedOrARefusedRead)
{
    // Inserted before the menu opens and given no meetings. The name serves three checks: it sorts
    // to the top, it yields a report with nothing in it, and its slash and blank test the file
    // name.
    sql("INSERT INTO classes (name, code, grade) VALUES ('X/IPA 1', 'XIPA1', 10)");
    signIn(kReportCounsellor);
    BkLaporanScreen* screen = openMenu();
    ASSERT_NE(screen, nullptr);

    // Dismissed: idle, no notice.
    click(screen->findChild<QWidget*>(QStringLiteral("tileKlasikal")));
    QDialog* dialog = ts::waitForDialog(&window);
    ASSERT_NE(dialog, nullptr);
    QStringList listed;
    for (QPushButton* option : dialog->findChildren<QPushButton*>(QStringLiteral("classOption")))
        listed << option->text();
    // The order is that of text, not of numbers: "X" comes after the digits and so leads from Z to
    // A, while "10A" ends the list because "1" is lower than the "7" and "8" of the other grades.
    EXPECT_EQ(listed.first(), "X/IPA 1");
    EXPECT_EQ(listed.last(), "10A") << "Z to A";
    dialog->reject();
    ASSERT_TRUE(ts::waitForNoDialog(&window));
    ts::settle(200); // the dismissed choice starts nothing
    EXPECT_FALSE(screen->isBusy());
    EXPECT_EQ(notice(), "");

    // 8B through "share": its name and the recap read back.
    ASSERT_TRUE(chooseClass(screen, "8B"));
    ASSERT_TRUE(pdfAction("share"));
    // pdfAction returns right after its click, so both conditions are awaited: the report has
    // reached the recorder and the screen has finished.
    ASSERT_TRUE(ts::waitUntil([&] { return !sharer->shared().isEmpty() && !screen->isBusy(); }, 20000));
    EXPECT_EQ(sharer->shared().last().fileName, "rekap_klasikal_8B.pdf");
    const ts::PdfReadBack rekap = ts::readBack(sharer->shared().last().bytes);
    EXPECT_TRUE(rekap.text.contains("REKAP PER SISWA")) << rekap.text.toStdString();

    // A class without meetings, saved: the report's note, inside the documents folder.
    ASSERT_TRUE(chooseClass(screen, "X/IPA 1"));
    ASSERT_TRUE(pdfAction("save"));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy(); }, 20000));
    const QDir documents(platform::Services::folders().documents());
    // The slash cannot lead out of the folder: the one file saved lies in it.
    const QStringList files = documents.entryList({"*.pdf"}, QDir::Files);
    // Comparing the whole list proves name and count together. The slash and the blank each became
    // an underscore: "X/IPA 1" gives "X_IPA_1". On failure the message lists everything found in
    // the folder.
    ASSERT_EQ(files, QStringList({"rekap_klasikal_X_IPA_1.pdf"}))
        << documents.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(", ").toStdString();
    // A slash kept in the name would have meant a folder "X" with the file inside it, so no
    // subfolder may exist.
    EXPECT_TRUE(documents.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(notice(), "Tersimpan di " + documents.filePath(files.first()));
    QFile file(documents.filePath(files.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ts::squeezed(ts::readBack(file.readAll()).text)
                    .contains("Belum ada materi bimbingan klasikal untuk kelas ini."));

    // A refused read: "Gagal: " and the tiles again.
    sql("REVOKE SELECT ON public.bk_layanan FROM authenticated");
    click(screen->findChild<QWidget*>(QStringLiteral("tileLayanan")));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal: "); }, 10000)) << notice().toStdString();
    EXPECT_FALSE(screen->isBusy());
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("tileLayanan"))->isVisible());
}

} // namespace
