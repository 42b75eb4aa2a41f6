// The administrator's spreadsheet screens on a signed-in administrator: the student spreadsheet
// screen with its result box, the workbook buttons and bulk update dialog of the student screen, the
// users export, and the way in through the login form.
#include "excel_fixture.h"

#include "config/routes.h"
#include "config/theme.h"
#include "providers/auth_provider.h"
#include "providers/class_provider.h"
#include "providers/student_provider.h"
#include "purnama_app.h"
#include "screens/admin/excel_student_screen.h"
#include "screens/admin/student_bulk_update_dialog.h"
#include "screens/admin/student_management_screen.h"
#include "screens/admin/user_management_screen.h"
#include "services/realtime_service.h"
#include "widgets/app_drawer.h"

#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/sign_in.h"
#include "platform/connectivity.h"
#include "platform/settings_store.h"
#include "support/async.h"
#include "support/screenshots.h"
#include "support/user_input.h"
#include "toolkit/dialogs.h"
#include "toolkit/fonts.h"
#include "toolkit/navigator.h"
#include "toolkit/notice_host.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/text_field.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using namespace excel_tests;

// Presses buttons on the Excel screens over a seeded database, then checks the message shown, the
// rows stored and the workbooks written. A step that imports first queues a file with choose, then
// presses the button, then waits for a result text or notice, because the work finishes after the
// click. The fixture seeds two classes and three students and registers the providers before
// showing a window. Three tests use that window, and the last builds a whole application on the
// same client. Within a test the steps share the database, so later counts depend on earlier
// imports.
const QString kScreenClassA = QStringLiteral("00000000-0000-0000-0000-0000000000a1");
const QString kScreenClassB = QStringLiteral("00000000-0000-0000-0000-0000000000a2");
// Column order for the student import sheets below. Their rows are written by position, so a
// column moved here must be moved in those rows too.
const QStringList kHeader = {"NIS*", "NISN", "Nama Lengkap*", "Jenis Kelamin (L/P)", "Tempat, Tanggal Lahir", "Kelas"};

// Saves a picture of `widget` for looking at.
void shot(QWidget* widget, const QString& name)
{
    // Handles posted work first, so that the picture shows the widget after its pending updates.
    testing_support::runPosted();
    testing_support::saveGrab(widget, name);
    // QPixmap::save does not create directories, so the path has to exist before the picture is
    // written.
    QDir().mkpath(QStringLiteral("/tmp/shots/xlsx"));
    widget->grab().save(QStringLiteral("/tmp/shots/xlsx/") + name + QStringLiteral(".png"));
}

// Joins the Excel fixture with a screen window. GoogleTest builds a new object for each test, so
// nothing held in the members passes from one test to the next.
class ExcelScreensTest : public ExcelFixture, public testing_support::ScreenWindow {
protected:
    void SetUp() override
    {
        // Has to come first: the steps below run SQL and dereference client.
        ExcelFixture::SetUp();
        testing_support::applyInterfaceLook();
        // Class A gets Ani and Budi, class B gets Dewi. Expected counts in the tests rest on this,
        // such as two student cards for X IPA 1 and the row for Dewi in the VII B export. The
        // grade 10 class is inserted before the grade 7 one, so a list ordered by grade differs
        // from insertion order.
        exec(QStringLiteral(R"sql(
            INSERT INTO public.classes (id, name, code, grade) VALUES ('%1', 'X IPA 1', 'XA', 10), ('%2', 'VII B', '7B', 7);
            INSERT INTO public.students (nis, nisn, full_name, gender, tempat_tanggal_lahir, class_id) VALUES
              ('1001', '0011', 'Ani Rahmawati', 'P', 'Bandung, 2009-03-02', '%1'),
              ('1002', '0022', 'Budi Santoso', 'L', NULL, '%1'),
              ('2001', '0044', 'Dewi Sartika', 'P', 'Bogor', '%2');
        )sql")
                 .arg(kScreenClassA, kScreenClassB));
        auth = std::make_unique<AuthProvider>(*client);
        // The wait lets the session be set up before a screen is shown that works through this
        // provider.
        testing_support::waitFor(auth->init());
        realtime = std::make_unique<RealtimeService>(*client);
        // The registry receives raw pointers while the unique_ptr members keep ownership, so both
        // objects must outlive the screens that look them up.
        providers.registerValue<AuthProvider>(auth.get());
        providers.registerValue<RealtimeService>(realtime.get());
        providers.registerLazy<ClassProvider>();
        providers.registerLazy<StudentProvider>();
        showScreens(QSize(520, 900));
    }
    void TearDown() override
    {
        // Screens close first because they may still use the registered providers. Then the two
        // services go in reverse order of creation, and the base comes last because both were
        // built on its client.
        closeScreens();
        realtime.reset();
        auth.reset();
        ExcelFixture::TearDown();
    }

    // Asks the navigator afresh on each call, so find follows a navigation without a test having
    // to keep a page pointer.
    QWidget* page() const { return navigator->currentPage(); }
    // Searches the current page by object name and type, at any depth. It gives null when no
    // descendant matches both.
    template <typename T = QWidget> T* find(const char* name) const
    {
        return page()->findChild<T*>(QString::fromLatin1(name));
    }
    // Returns the outcome instead of asserting, so that the calling test can print the actual
    // notice when the wait fails.
    bool noticeIs(const QString& text) const
    {
        return testing_support::waitUntil([&] { return notice() == text; }, 8000);
    }
    // For exports, whose file names end in a part that the tests do not fix.
    bool noticeStarts(const QString& text) const
    {
        return testing_support::waitUntil([&] { return notice().startsWith(text); }, 8000);
    }
    // Waits for the spreadsheet screen's result box; its text.
    QString resultText(ExcelStudentScreen* screen)
    {
        // Both conditions are needed: after a first action a message may already be present, so
        // its presence alone would not show that the current action has ended.
        testing_support::waitUntil([&] { return !screen->isBusy() && screen->resultMessage().has_value(); }, 8000);
        return find<QLabel>("resultText")->text();
    }
    ExcelStudentScreen* openSpreadsheetScreen()
    {
        navigator->pushNamed(AppRoutes::adminExcel);
        auto* screen = qobject_cast<ExcelStudentScreen*>(page());
        EXPECT_NE(screen, nullptr);
        // Three entries are the general choice at index 0 plus the two seeded classes. Waiting for
        // them means a test can pick a class as soon as this returns.
        EXPECT_TRUE(testing_support::waitUntil(
            [&] { return find<toolkit::DropDown>("targetClassChoice")->count() == 3; }, 8000));
        return screen;
    }
    // ASSERT macros need a function returning void, and a failure leaves this helper, not the
    // calling test. Looking the index up by text keeps callers independent of the list order.
    void chooseIn(const char* dropDown, const QString& text)
    {
        auto* choice = find<toolkit::DropDown>(dropDown);
        const int index = choice->comboBox()->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        ASSERT_NO_FATAL_FAILURE(testing_support::chooseEntryAt(choice, index));
    }

    // These overrides are members, so they are constructed before SetUp runs and therefore before
    // AuthProvider is created.
    platform::ScopedOverride<platform::MemorySettingsStore> settings;
    platform::ScopedOverride<platform::ManualConnectivity> connectivity;
    // The sign-in form remembers fields in the credential store: a memory one, never the desktop's.
    platform::ScopedOverride<platform::MemoryCredentialStore> credentials;
    std::unique_ptr<AuthProvider> auth;
    std::unique_ptr<RealtimeService> realtime;
};

// One continuous run: the import puts Gita and Hadi into VII B, and the export at the end counts
// them.
TEST_F(ExcelScreensTest, TheSpreadsheetScreenWritesTheTemplateImportsIntoClassesAndExports)
{
    ExcelStudentScreen* screen = openSpreadsheetScreen();
    EXPECT_EQ(screen->appBar()->title(), "Import/Export Excel");
    EXPECT_EQ(find<toolkit::DropDown>("targetClassChoice")->comboBox()->itemText(0), "Sesuai kolom Kelas di Excel");
    // Index 0 is the general entry, VII B (grade 7) takes index 1 and X IPA 1 (grade 10) index 2,
    // although X IPA 1 was inserted first.
    EXPECT_EQ(find<toolkit::DropDown>("filterClassChoice")->comboBox()->itemText(2), "X IPA 1 (XA)"); // by grade
    shot(&window, QStringLiteral("excel_screen"));

    click(find("templateButton"));
    EXPECT_EQ(resultText(screen), "Template tersimpan di:\n" + documents() + "/template_siswa.xlsx");
    EXPECT_TRUE(screen->resultIsSuccess());
    EXPECT_EQ(readBack(documents() + "/template_siswa.xlsx").sheet(0).rowCount(), 4);

    // Rows: a class by its code, an unknown class (to the chosen target), no class, a registered
    // student, and a gender the import does not know.
    chooseIn("targetClassChoice", QStringLiteral("VII B (7B)"));
    // Fajar tests two conversions at once: "Laki-laki" is stored as L, and the lower-case "xa"
    // finds the class with code XA.
    choose(
        workbookFile(QStringLiteral("Template Siswa"), {kHeader,
                                                        {"1001", "0011", "Ani Rahmawati", "P", "", "X IPA 1"},
                                                        {"5001", "0501", "Fajar Nugraha", "Laki-laki", "Depok", "xa"},
                                                        {"5002", "0502", "Gita Amalia", "P", "", "Kelas Entah"},
                                                        {"5003", "0503", "Hadi Wijaya", "L", "", ""},
                                                        {"5004", "0504", "Joko Susilo", "Lk", "", ""}}));
    click(find("importButton"));
    EXPECT_FALSE(find<QPushButton>("exportButton")->isEnabled()); // every button waits for the import
    // The count of 4 leaves out the rejected row: five data rows less Joko gives 4, of which 3 are
    // new and 1 is registered. Row numbers are those of the sheet, so with the header as row 1 the
    // fifth data row is row 6.
    EXPECT_EQ(resultText(screen), "Berhasil tambah 3 siswa baru dari 4 baris (1 sudah terdaftar dilewati)\n"
                                  "Baris 6 (Joko Susilo): jenis kelamin \"Lk\" tidak dikenal, gunakan L atau P");
    EXPECT_FALSE(screen->resultIsSuccess()); // a row was left out
    EXPECT_TRUE(find<QPushButton>("exportButton")->isEnabled());
    // The pattern would also match 5004, so its absence here shows that the row with the unknown
    // gender was not stored.
    EXPECT_EQ(
        rows(QStringLiteral("SELECT nis, class_id, gender FROM students WHERE nis LIKE '500%' ORDER BY nis")),
        (QList<QStringList>{{"5001", kScreenClassA, "L"}, {"5002", kScreenClassB, "P"}, {"5003", kScreenClassB, "L"}}));
    shot(&window, QStringLiteral("import_result"));

    // A cancelled file choice ends in a message and not in silence, which is also what lets
    // resultText finish.
    picker->enqueueCancel();
    click(find("importButton"));
    EXPECT_EQ(resultText(screen), "Tidak ada data yang dipilih atau file kosong");
    EXPECT_FALSE(screen->resultIsSuccess());

    // The name ends in .xlsx but the bytes are plain text, so the failure has to come from reading
    // the content.
    choose(bytesFile("bukan excel", QStringLiteral("rusak.xlsx")));
    click(find("importButton"));
    EXPECT_EQ(resultText(screen), "Gagal import: File tidak bisa dibaca sebagai Excel (.xlsx). Pastikan file "
                                  "template yang benar dan tidak rusak.");
    shot(&window, QStringLiteral("import_failure"));

    chooseIn("filterClassChoice", QStringLiteral("VII B (7B)"));
    click(find("exportButton"));
    const QString exported = resultText(screen);
    // Stops the test on a mismatch, because the path is cut out of this same text below.
    ASSERT_TRUE(exported.startsWith("Data siswa tersimpan di:\n" + documents() + "/data_siswa_"))
        << exported.toStdString();
    // section from field 1 takes what follows the first line break, which is the path. Sheet
    // indexes start at 0, so the student rows are read from the second sheet.
    EXPECT_EQ(readBack(exported.section(u'\n', 1)).sheet(1).rowCount(), 4); // header, Dewi, Gita, Hadi
}

TEST_F(ExcelScreensTest, TheStudentScreensWorkbookButtonsAndBulkUpdate)
{
    navigator->pushNamed(AppRoutes::adminStudents);
    // Looked up afresh after the wait: the posted work the wait ends with may draw the tiles anew.
    const auto classTile = [&]() -> QWidget* {
        QWidget* found = nullptr;
        // Tiles are matched by their classId property, since they share one object name. Hidden
        // ones are passed over.
        for (QWidget* t : page()->findChildren<QWidget*>(QStringLiteral("classTile")))
            if (t->property("classId").toString() == kScreenClassA && t->isVisible())
                found = t;
        return found;
    };
    ASSERT_TRUE(testing_support::waitUntil([&] { return classTile() != nullptr; }, 8000));
    QWidget* tile = classTile();
    ASSERT_NE(tile, nullptr);
    click(tile);
    auto* screen = qobject_cast<ManageStudentsScreen*>(page());
    // Ani and Budi; Dewi belongs to the other class and must not appear.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return page()->findChildren<QWidget*>(QStringLiteral("studentCard")).size() == 2; }, 8000));

    click(find("downloadTemplateButton"));
    // The class name goes into the file name in lower case with underscores: "X IPA 1" becomes
    // x_ipa_1.
    EXPECT_TRUE(noticeIs("Template tersimpan: " + documents() + "/template_siswa_x_ipa_1.xlsx"))
        << notice().toStdString();

    // Kartika names an unknown class. No target is chosen on this screen, so she must land in the
    // class that is open.
    choose(workbookFile(QStringLiteral("Template Siswa"), {kHeader,
                                                           {"1001", "0011", "Ani Rahmawati", "P", "", "X IPA 1"},
                                                           {"6001", "0601", "Kartika Sari", "P", "", "Kelas Entah"}}));
    click(find("importExcelButton"));
    click(find("importExcelButton")); // a second press while the first runs does nothing
    EXPECT_TRUE(noticeIs("Berhasil tambah 1 siswa baru dari 2 baris (1 sudah terdaftar dilewati)"))
        << notice().toStdString();
    EXPECT_EQ(scalar("SELECT class_id FROM students WHERE nis = '6001'"), kScreenClassA); // the open class
    // The list has to gain Kartika's card by itself, without the class being opened again.
    EXPECT_TRUE(testing_support::waitUntil(
        [&] { return page()->findChildren<QWidget*>(QStringLiteral("studentCard")).size() == 3; }, 8000));
    EXPECT_FALSE(screen->isImporting());
    // One file was queued for the two presses, and it has been used up.
    EXPECT_EQ(picker->pending(), 0);

    click(find("exportExcelButton"));
    EXPECT_TRUE(noticeStarts("Tersimpan: " + documents() + "/data_siswa_")) << notice().toStdString();

    click(find("bulkUpdateButton"));
    QDialog* dialog = nullptr;
    // The lambda stores the dialog it finds, so the pointer is set once the wait succeeds.
    ASSERT_TRUE(testing_support::waitUntil([&] { return (dialog = toolkit::topDialog(&window)) != nullptr; }));
    auto* bulk = qobject_cast<StudentBulkUpdateDialog*>(dialog);
    ASSERT_NE(bulk, nullptr);
    EXPECT_EQ(bulk->findChild<QLabel*>("dialogTitle")->text(), "Update Massal — X IPA 1");
    // The import button stays where it stood when the dialog opened, through the download and the
    // import: the dialog neither grows nor moves under the pointer.
    auto* importButton = bulk->findChild<QPushButton*>("bulkImportButton");
    // A position measured before the button is shown could differ from its final one and spoil the
    // later comparisons.
    ASSERT_TRUE(testing_support::waitUntil([&] { return importButton->isVisible(); }));
    // Global coordinates reveal both a shift inside the dialog and a move of the dialog itself.
    const auto importPlace = [&] { return QRect(importButton->mapToGlobal(QPoint(0, 0)), importButton->size()); };
    const QRect openedAt = importPlace();
    const QSize openedSize = bulk->size();
    QTest::mouseClick(bulk->findChild<QPushButton*>("bulkDownloadButton"), Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil([&] { return bulk->savedPath().has_value(); }, 8000));
    const QString saved = *bulk->savedPath();
    EXPECT_EQ(bulk->findChild<QLabel*>("bulkSavedPath")->text(), "Tersimpan:\n" + saved);
    // Layout changes caused by the new path label may still be posted; they must be carried out
    // before the place is compared.
    testing_support::runPosted();
    EXPECT_EQ(importPlace(), openedAt);
    EXPECT_EQ(bulk->size(), openedSize);

    // Rows are matched on the NISN in the first column. Ani and Kartika repeat what is stored,
    // Budi gets a longer name, and 999 belongs to nobody: 1 updated, 2 unchanged and 1 not found
    // make 4. Kartika's empty birth cell counts as unchanged.
    choose(workbookFile(QStringLiteral("Update Data Siswa"),
                        {{"NISN (Identifier)*", "Nama Lengkap", "NIS", "NISN Baru", "Tempat, Tanggal Lahir", "Kelas"},
                         {"0011", "Ani Rahmawati", "1001", "0011", "Bandung, 2009-03-02", "X IPA 1"},
                         {"0022", "Budi Santoso Putra", "1002", "0022", "", "X IPA 1"},
                         {"0601", "Kartika Sari", "6001", "0601", "", "X IPA 1"},
                         {"999", "Tidak Ada", "", "", "", ""}},
                        QStringLiteral("hasil_edit.xlsx")));
    QTest::mouseClick(bulk->findChild<QPushButton*>("bulkImportButton"), Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil([&] { return bulk->resultMessage().has_value(); }, 8000));
    EXPECT_EQ(*bulk->resultMessage(), "1 diupdate • 2 tidak berubah • 1 tidak ditemukan (999) (dari 4 baris)");
    // A row that is not found does not make the update a failure, whereas a rejected row in the
    // spreadsheet screen's import does clear its success flag.
    EXPECT_FALSE(bulk->resultIsFailure());
    testing_support::runPosted();
    EXPECT_EQ(importPlace(), openedAt);
    EXPECT_EQ(bulk->size(), openedSize);
    EXPECT_EQ(scalar("SELECT full_name FROM students WHERE nis = '1002'"), "Budi Santoso Putra");
    shot(&window, QStringLiteral("bulk_update"));
    QTest::mouseClick(bulk->findChild<QPushButton*>("closeButton"), Qt::LeftButton);
    EXPECT_TRUE(testing_support::waitUntil([&] { return toolkit::topDialog(&window) == nullptr; }));
}

TEST_F(ExcelScreensTest, TheUsersScreenExportsTheListAsShown)
{
    // Created before the screen opens, so that its first load already includes this teacher next
    // to the administrator.
    testing_support::createStaff(localbase(), QStringLiteral("guru@sekolah.test"), QStringLiteral("Guru Satu"),
                                 QStringLiteral("guru_mapel"), {QStringLiteral("piket")});
    navigator->pushNamed(AppRoutes::adminUsers);
    auto* screen = qobject_cast<ManageUsersScreen*>(page());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(testing_support::waitUntil([&] { return screen->users().size() == 2; }, 8000));
    click(find("exportUsersButton"));
    ASSERT_TRUE(noticeStarts("Tersimpan: " + documents() + "/data_users_")) << notice().toStdString();
    // What remains after the fixed prefix is the full path, which the assertion above has made
    // certain is present.
    const QString path = notice().mid(QStringLiteral("Tersimpan: ").size());
    const xlsx::Sheet sheet = readBack(path).sheet(0);
    // Header plus two users. Indexes start at 0, so row 1 is the teacher and row 2 the
    // administrator. The main role and the extra one share a cell, as "Guru Mapel, Piket".
    EXPECT_EQ(sheet.rowCount(), 3);
    EXPECT_EQ(sheet.displayText(1, 1), "Guru Satu");
    EXPECT_EQ(sheet.displayText(1, 4), "Guru Mapel, Piket");
    EXPECT_EQ(sheet.displayText(2, 3), "Admin");
}

TEST_F(ExcelScreensTest, AnAdministratorSignedInThroughTheFormReachesTheSpreadsheetScreen)
{
    // The fixture starts signed in. Logging out before the second provider initialises makes the
    // application begin at the sign-in form.
    testing_support::waitFor(auth->logout());
    AuthProvider appAuth(*client);
    testing_support::waitFor(appAuth.init());
    // Declared after appAuth, so it is destroyed before the provider it was given.
    PurnamaApp app(appAuth);
    testing_support::prepareSignInApp(app, *realtime);
    app.resize(520, 900);
    app.show();
    ASSERT_TRUE(testing_support::signInThroughForm(app, kAdminEmail, AppRoutes::adminDashboard));
    app.navigator()->pushNamed(AppRoutes::adminExcel);
    auto* screen = qobject_cast<ExcelStudentScreen*>(app.navigator()->currentPage());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->appBar()->title(), "Import/Export Excel");
    // Searched from the screen because find looks at the fixture's own navigator, not the
    // application's.
    auto* filter = screen->findChild<toolkit::DropDown*>(QStringLiteral("filterClassChoice"));
    EXPECT_TRUE(testing_support::waitUntil([&] { return filter->count() == 3; }, 8000));
}

} // namespace
