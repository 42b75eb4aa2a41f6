// The manual card screen: an administrator signs in through the login form and reaches it from the
// dashboard on the demo school; then, on a small school, one class's records from Z to A, the
// addition from the class without those it has, the form's required year, one card or the class
// printed under their file names, and a failed student load that offers nothing.
#include "cards_support.h"

#include "config/routes.h"
#include "providers/class_provider.h"
#include "purnama_app.h"
#include "screens/admin/manual_card_screen.h"

#include "app_support/app_sign_in.h"
#include "app_support/painted_rows.h"
#include "app_support/pdf_read_back.h"
#include "app_support/screen_fixture.h"
#include "app_support/staff_session.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/services.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/text_field.h"
#include "widgets/painted_list.h"

#include "support/async.h"
#include "support/screenshots.h"
#include "support/user_input.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ts = testing_support;
using namespace cards_tests;

namespace {

// Checks the manual card screen from two sides: the whole app on the demo school, entered through
// the login form, and the screen alone on a small seeded school. In the second case open() signs
// in and waits for the class grid, pickClass() opens one class, and the tests then add, edit,
// print and reread its records. Results are read from labels, from the tables and from the saved
// PDF. Server faults are made by changing policies or grants halfway through a test, so steps
// after such a change depend on it or on its reversal.
QStringList recordNames(QWidget* screen)
{
    QStringList shown;
    for (QLabel* label : screen->findChildren<QLabel*>("recordName"))
        shown << label->text();
    return shown;
}

// Tells apart widgets that share an object name by a property such as an id or a route. Values are
// compared as text; null comes back when none matches, which lets a test poll until the widget is
// built.
QWidget* withProperty(QWidget* root, const QString& name, const char* property, const QString& value)
{
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->property(property).toString() == value)
            return w;
    return nullptr;
}

// Runs the whole app on the demo school, whose data isn't written here. Its test therefore
// compares names with their own sorted order instead of a fixed list.
class ManualCardSignInTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
};

// Each row has its part. Ahmad's record carries 2019/2020, a year outside the form's options.
// Cahya is a student of VII A whose record is of VIII A. Budi has neither a record nor a NISN. Two
// profiles make every print ask which one to use.
const char* kManualSchool = R"sql(
INSERT INTO classes (id, name, code, grade) VALUES
  ('00000000-0000-0000-0000-0000000000d7', 'VII A', '7A', 7),
  ('00000000-0000-0000-0000-0000000000d8', 'VIII A', '8A', 8);
INSERT INTO students (full_name, class_id, nis, nisn) VALUES
  ('Ahmad', '00000000-0000-0000-0000-0000000000d7', '7001', '0071'),
  ('Budi', '00000000-0000-0000-0000-0000000000d7', '7002', NULL),
  ('Cahya', '00000000-0000-0000-0000-0000000000d7', '7003', '0073'),
  ('Dewi', '00000000-0000-0000-0000-0000000000d8', '8001', '0081');
INSERT INTO student_cards (nis, nisn, full_name, class_id, academic_year) VALUES
  ('7001', '0071', 'Ahmad', '00000000-0000-0000-0000-0000000000d7', '2019/2020'),
  ('7003', '0073', 'Cahya', '00000000-0000-0000-0000-0000000000d8', '2025/2026'),
  ('8001', '0081', 'Dewi', '00000000-0000-0000-0000-0000000000d8', '2025/2026');
INSERT INTO institution_profiles (name, address, headmaster_name, headmaster_nip)
  VALUES ('MTs Wiramani', 'Jl. Pesantren 1', 'H. Mahmud', ''), ('MA Wiramani', 'Jl. Pesantren 2', 'Hj. Aminah', '');
)sql";

class ManualCardScreenTest : public ts::ScreenTest<localbase::testing::LocalbaseTest> {
protected:
    localbase::testing::TestServerOptions options() const override
    {
        localbase::testing::TestServerOptions o;
        o.setupSql = QString::fromUtf8(kManualSchool);
        return o;
    }
    // Registers ClassProvider in addition to what the base fixture sets up, before open() pushes
    // the route, and makes the administrator that open() signs in.
    void prepare() override
    {
        ScreenTest::prepare();
        providers.registerLazy<ClassProvider>();
        ts::createStaff(localbase(), QStringLiteral("admin@sekolah.id"), QStringLiteral("Admin"),
                        QStringLiteral("admin"));
    }
    // Ready means that class tiles are there, since each test goes on by clicking one. EXPECT is
    // used because the function returns a value, so callers assert that the result isn't null.
    ManualCardScreen* open()
    {
        signIn(QStringLiteral("admin@sekolah.id"), QString::fromLatin1(ts::kStaffPassword));
        navigator->pushNamed(AppRoutes::adminManualCard);
        auto* screen = qobject_cast<ManualCardScreen*>(navigator->currentPage());
        EXPECT_NE(screen, nullptr);
        EXPECT_TRUE(
            ts::waitUntil([&] { return screen && !screen->findChildren<QWidget*>("classCard").isEmpty(); }, 8000));
        return screen;
    }
    // Works from the class grid alone, where the tiles are. A test that is inside a class has to
    // go back first.
    void pickClass(ManualCardScreen* screen, const QString& id)
    {
        click(withProperty(screen, "classCard", "classId", id));
        EXPECT_TRUE(ts::waitUntil([&] { return !screen->isBusy(); }, 8000));
    }
    QString scalar(const QString& sql) { return localbase().db().scalar(sql); }

    // September 2025 makes 2025/2026 the year under which students added from a class are filed.
    platform::ScopedOverride<platform::ManualClock> clock{QDateTime(QDate(2025, 9, 7), QTime(8, 0))};
    // Stands before `folders` because that member takes its path, and is destroyed after it.
    QTemporaryDir home;
    platform::ScopedOverride<platform::TempFolders> folders{home.path()};
};

} // namespace

TEST_F(ManualCardSignInTest, TheAdministratorReachesTheManualCardsFromTheDashboard)
{
    openApp();
    signIn(QStringLiteral("admin@demo.wiramani.id"), kDemoPassword);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminDashboard; }, 30000));
    QWidget* tile = nullptr;
    ASSERT_TRUE(ts::waitUntil(
        [&] {
            // Looked up at each poll, as the dashboard's route can be current before its tiles are
            // built.
            tile = withProperty(currentPage(), "menuCard", "route", AppRoutes::adminManualCard);
            return tile != nullptr;
        },
        10000));
    click(tile);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminManualCard; }));
    auto* screen = qobject_cast<ManualCardScreen*>(navigator()->currentPage());
    ASSERT_NE(screen, nullptr);
    QWidget* seventh = nullptr;
    ASSERT_TRUE(ts::waitUntil(
        [&] {
            // The demo school's ids aren't known to the test, so the class is found by the code on
            // its tile.
            for (QWidget* c : screen->findChildren<QWidget*>("classCard"))
                if (c->findChild<QLabel*>("className")->text() == "7A")
                    seventh = c;
            return seventh != nullptr;
        },
        10000));
    click(seventh);
    // Idle alone would also hold for a class without records, and an empty list would pass the
    // sorting check below without proving anything.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy() && !recordNames(screen).isEmpty(); }, 10000));
    EXPECT_EQ(screen->appBar()->title(), "Kartu 7A");
    QStringList names = recordNames(screen);
    QStringList descending = names;
    std::sort(descending.begin(), descending.end(), std::greater<>());
    EXPECT_EQ(names, descending);
    ts::saveGrab(screenWindow(), "cards_manual_demo");

    // The back arrow leaves the class for the class grid, then the screen for the dashboard.
    click(screen->appBar()->backButton());
    ASSERT_TRUE(ts::waitUntil([&] { return screen->appBar()->title() == "Kartu Siswa Manual"; }));
    ASSERT_NE(screen->appBar()->backButton(), nullptr);
    click(screen->appBar()->backButton());
    EXPECT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminDashboard; }));
}

// One sequence on VII A: its single record grows to three, one is renamed, and the prints then
// rely on those three. The failed load comes last because the policy that causes it is not taken
// back.
TEST_F(ManualCardScreenTest, OneClassIsAddedToEditedAndPrintedCardByCardOrWhole)
{
    ManualCardScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->appBar()->title(), "Kartu Siswa Manual");
    pickClass(screen, "00000000-0000-0000-0000-0000000000d7");
    EXPECT_EQ(screen->appBar()->title(), "Kartu VII A");
    // The list goes by the class of the record and not of the student: Cahya is in VII A, but her
    // record is filed under VIII A.
    EXPECT_EQ(recordNames(screen), (QStringList{"Ahmad"}));
    EXPECT_EQ(screen->findChild<QLabel*>("recordYear")->text(), "TA: 2019/2020");

    // Budi and Cahya are offered (Cahya's record is of another class); no select-all toggle.
    click(screen->findChild<QAbstractButton*>("addFromClassButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog<QWidget>("searchField") != nullptr; }));
    EXPECT_EQ(inDialog<QWidget>("toggleAllButton"), nullptr);
    PaintedList* ticks = ts::paintedList(dialog(), "studentTicks");
    ASSERT_NE(ticks, nullptr);
    ASSERT_EQ(ticks->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        // The rows are painted and are no widgets of their own, so they are clicked by index, and
        // the tick is read from the name of the row's first cell.
        ASSERT_NO_FATAL_FAILURE(ts::clickRow(ticks, row));
        EXPECT_EQ(ticks->rowAt(row).cells.first().name, "ticked") << row;
    }
    EXPECT_EQ(inDialog<QAbstractButton>("confirmButton")->text(), "Pilih (2)");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("2 siswa ditambahkan"));
    ASSERT_TRUE(ts::waitUntil([&] { return recordNames(screen).size() == 3; }, 8000));
    EXPECT_EQ(recordNames(screen), (QStringList{"Cahya", "Budi", "Ahmad"}));
    // Both new rows carry the clock's year. Ahmad's record is of the same class but of 2019/2020,
    // so it isn't counted.
    EXPECT_EQ(scalar("SELECT count(*) FROM student_cards WHERE class_id = '00000000-0000-0000-0000-0000000000d7' "
                     "AND academic_year = '2025/2026'"),
              "2");

    // A year outside the options shows no choice and is kept.
    click(
        withProperty(screen, "recordCard", "recordId", scalar("SELECT id FROM student_cards WHERE full_name = 'Ahmad'"))
            ->findChild<QAbstractButton*>("editRecordButton"));
    ASSERT_TRUE(ts::waitForDialog(&window));
    // An index of -1 means no entry is chosen. Saving must not replace the stored year by an empty
    // or first option, which the query after the save confirms.
    EXPECT_EQ(inDialog<toolkit::DropDown>("yearField")->currentIndex(), -1);
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>("nameField"), "Ahmad Z"));
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Kartu diperbarui"));
    EXPECT_EQ(scalar("SELECT academic_year FROM student_cards WHERE full_name = 'Ahmad Z'"), "2019/2020");

    // One card, then the class, each under its name (two profiles: the dialog asks).
    ASSERT_TRUE(ts::waitUntil([&] { return recordNames(screen).contains("Ahmad Z"); }, 8000));
    click(withProperty(screen, "recordCard", "recordId",
                       scalar("SELECT id FROM student_cards WHERE full_name = 'Ahmad Z'"))
              ->findChild<QAbstractButton*>("printRecordButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog<QWidget>("profileOption") != nullptr; }, 8000));
    click(inDialog<QWidget>("profileOption"));
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog<QWidget>("downloadButton") != nullptr; }, 20000));
    EXPECT_EQ(inDialog<QLabel>("dialogMessage")->text(), "Kartu Ahmad Z siap.");
    click(inDialog<QAbstractButton>("downloadButton"));
    // The file name is made of the NIS and the name in lower case with "_" for the space: 7001 and
    // "Ahmad Z" give kartu_7001_ahmad_z.pdf.
    EXPECT_TRUE(noticeShows("Tersimpan di:\n" + home.path() + "/Documents/kartu_7001_ahmad_z.pdf"));
    // Scrolled to its end, the list leaves "Cetak 3 Kartu" clear of the floating button.
    auto* list = screen->findChild<QScrollArea*>("recordList");
    auto* print = screen->findChild<QAbstractButton*>("printButton");
    auto* fab = screen->findChild<QWidget*>("addCardButton");
    ASSERT_TRUE(list && print && fab);
    // A new size changes the scroll range, so the wheel is turned inside the poll: each round goes
    // on towards the current end until the window has its width and the two buttons are apart.
    for (const QSize size : {QSize(1366, 768), QSize(400, 800)}) {
        window.resize(size);
        EXPECT_TRUE(ts::waitUntil([&] {
            if (list->verticalScrollBar()->value() < list->verticalScrollBar()->maximum())
                ts::turnWheel(list->viewport(), -20);
            return screen->width() == size.width()
                   && !QRect(print->mapTo(screen, QPoint()), print->size()).intersects(fab->geometry());
        })) << size.width();
        ts::saveGrab(&window, QStringLiteral("cards_manual_records_end_%1").arg(size.width()));
    }
    window.resize(420, 860);
    click(screen->findChild<QAbstractButton*>("printButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog<QWidget>("profileOption") != nullptr; }, 8000));
    click(inDialog<QWidget>("profileOption"));
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog<QWidget>("downloadButton") != nullptr; }, 20000));
    EXPECT_EQ(inDialog<QLabel>("dialogMessage")->text(), "3 kartu siap dicetak. Pilih tindakan:");
    click(inDialog<QAbstractButton>("downloadButton"));
    const QString path = home.path() + "/Documents/kartu_siswa_vii_a.pdf";
    EXPECT_TRUE(noticeShows("Tersimpan di:\n" + path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = ts::squeezed(ts::readBack(file.readAll(), shotDir(), "manual_class", 60).text);
    // Each card is printed under the year of its own record. The one document therefore holds
    // Ahmad's 2019/2020 beside the 2025/2026 of the other two.
    EXPECT_TRUE(text.contains("TAHUN PELAJARAN 2019/2020"));
    EXPECT_TRUE(text.contains("TAHUN PELAJARAN 2025/2026"));
    ts::saveGrab(&window, "cards_manual_records");

    // A failed student load offers nothing; back to the grid keeps the year.
    localbase().db().exec("CREATE FUNCTION refuse_read() RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN "
                          "RAISE EXCEPTION 'siswa tidak terbaca'; END $$; CREATE POLICY refuse_read ON students "
                          "AS RESTRICTIVE FOR SELECT TO authenticated USING (refuse_read());");
    click(screen->findChild<QAbstractButton*>("addFromClassButton"));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal memuat siswa: "); }));
    ts::settle(200); // time for a class sheet that must not open
    EXPECT_EQ(dialog(), nullptr);
    // Chosen inside VII A and read again inside VIII A below: the year belongs to the screen and
    // outlives the way back through the grid.
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(screen->findChild<toolkit::DropDown*>("yearField"), "2024/2025"));
    click(screen->appBar()->backButton());
    EXPECT_TRUE(ts::waitUntil([&] { return screen->appBar()->title() == "Kartu Siswa Manual"; }));
    pickClass(screen, "00000000-0000-0000-0000-0000000000d8");
    EXPECT_EQ(screen->academicYear(), "2024/2025");
    // Cahya is still listed here, so adding her to VII A made a second record and didn't move the
    // first.
    EXPECT_EQ(recordNames(screen), (QStringList{"Dewi", "Cahya"}));
}

TEST_F(ManualCardScreenTest, ARefusedNewCardKeepsTheFormOpenUntilItIsWritten)
{
    ManualCardScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    pickClass(screen, "00000000-0000-0000-0000-0000000000d8");
    click(screen->findChild<QAbstractButton*>("addCardButton"));
    ASSERT_TRUE(ts::waitForDialog(&window));
    // Kept so that the check after the refusal can tell the same open form from a new one filled
    // with the same text.
    QDialog* form = dialog();
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>("nisField"), "8002"));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>("nisnField"), "0082"));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>("nameField"), "Eka Putri"));
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(inDialog<toolkit::DropDown>("genderField"), "Perempuan (P)"));
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(inDialog<toolkit::DropDown>("yearField"), "2024/2025"));

    // Taking INSERT away makes the server refuse the new row while reading still works, so the
    // failure comes from the write and not from a load.
    localbase().db().exec("REVOKE INSERT ON student_cards FROM authenticated");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal: "); })) << notice().toStdString();
    // Enabled again means that the attempt has ended. Reading the fields before that could miss a
    // form that is cleared late.
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog<QAbstractButton>("confirmButton")->isEnabled(); }));
    EXPECT_EQ(dialog(), form);
    EXPECT_EQ(inDialog<toolkit::TextField>("nisField")->text(), "8002");
    EXPECT_EQ(inDialog<toolkit::TextField>("nisnField")->text(), "0082");
    EXPECT_EQ(inDialog<toolkit::TextField>("nameField")->text(), "Eka Putri");
    EXPECT_EQ(inDialog<toolkit::DropDown>("genderField")->currentText(), "Perempuan (P)");
    EXPECT_EQ(inDialog<toolkit::DropDown>("yearField")->currentText(), "2024/2025");
    EXPECT_EQ(scalar("SELECT count(*) FROM student_cards WHERE nis = '8002'"), "0");
    ts::saveGrab(&window, "cards_manual_form_refused");

    localbase().db().exec("GRANT INSERT ON student_cards TO authenticated");
    // Nothing is typed again: the row written now comes from the values that the form kept.
    click(inDialog<QAbstractButton>("confirmButton"));
    ASSERT_TRUE(dialogClosed());
    EXPECT_TRUE(noticeShows("Kartu ditambahkan"));
    // One string covers the whole row. The form was given no class, so class_id shows that the
    // card is filed under the class that is open, and the year is the form's choice, not the
    // clock's.
    EXPECT_EQ(scalar("SELECT concat_ws(',', full_name, gender, class_id, academic_year) FROM student_cards "
                     "WHERE nis = '8002'"),
              "Eka Putri,P,00000000-0000-0000-0000-0000000000d8,2024/2025");
    EXPECT_TRUE(ts::waitUntil([&] { return recordNames(screen).contains("Eka Putri"); }, 8000));

    // A refused reread (F5 on the list) is its notice over the cards kept.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy(); }, 8000));
    // Taken once the screen is idle, so that it holds the full list, Eka Putri included, to
    // compare with after the failed reread.
    const QStringList shown = recordNames(screen);
    localbase().db().exec("REVOKE SELECT ON student_cards FROM authenticated");
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(screen->findChild<QScrollArea*>("recordList"), Qt::Key_F5));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal memuat data: "); })) << notice().toStdString();
    // Both conditions are needed: the reread has to be over, and the cards have to be there again
    // in case the list was empty while it ran.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy() && !recordNames(screen).isEmpty(); }, 8000));
    EXPECT_EQ(recordNames(screen), shown);
    localbase().db().exec("GRANT SELECT ON student_cards TO authenticated");
}
