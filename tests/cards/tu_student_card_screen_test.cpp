// The exam-number screen offscreen as the office: the refusals before a class is chosen, the
// stored numbers of a class, year and semester, a failed load that refuses to store or print (so
// the stored numbers stay), saving and resetting, the exam cards saved under the class's name
// inside the documents folder, a hostile class name included, and the workbook import with each
// of its failures.
#include "cards_support.h"

#include "config/routes.h"
#include "config/theme.h"
#include "screens/tata_usaha/tu_student_card_screen.h"

#include "app_support/pdf_read_back.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "platform/clock.h"
#include "platform/file_picker.h"
#include "platform/folders.h"
#include "platform/services.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/color_scheme.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/text_field.h"
#include "xlsx/writer.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace ts = testing_support;
using namespace cards_tests;

namespace {

// Each student covers one case: Aisyah has a number in both semesters, Bilal only in ganjil, Tanpa
// Nisn has a number but a NULL nisn, and Umar sits alone in a class whose name holds path
// separators. The expected strings in the tests spell out these rows, so a change here has to be
// carried through to them.
const char* kExamSchool = R"sql(
INSERT INTO classes (id, name, code, grade) VALUES
  ('00000000-0000-0000-0000-0000000000c9', 'IX A', '9A', 9),
  ('00000000-0000-0000-0000-0000000000cf', 'IX/../B', '9B', 9);
INSERT INTO students (id, full_name, class_id, nis, nisn) VALUES
  ('00000000-0000-0000-0000-000000000101', 'Aisyah', '00000000-0000-0000-0000-0000000000c9', '9001', '0091'),
  ('00000000-0000-0000-0000-000000000102', 'Bilal', '00000000-0000-0000-0000-0000000000c9', '9002', '0092'),
  ('00000000-0000-0000-0000-000000000103', 'Tanpa Nisn', '00000000-0000-0000-0000-0000000000c9', '9003', NULL),
  ('00000000-0000-0000-0000-000000000104', 'Umar', '00000000-0000-0000-0000-0000000000cf', '9004', '0094');
INSERT INTO student_exam_numbers (student_id, academic_year, semester, exam_number) VALUES
  ('00000000-0000-0000-0000-000000000101', '2025/2026', 'ganjil', '09-001'),
  ('00000000-0000-0000-0000-000000000102', '2025/2026', 'ganjil', '09-002'),
  ('00000000-0000-0000-0000-000000000103', '2025/2026', 'ganjil', '09-003'),
  ('00000000-0000-0000-0000-000000000101', '2025/2026', 'genap', '19-001');
INSERT INTO institution_profiles (name, address, headmaster_name, headmaster_nip)
  VALUES ('MTs Wiramani', 'Jl. Pesantren 1', 'H. Mahmud', '1970');
)sql";

// Shared ground for the tests: a seeded server, one office account, a fixed clock and a temporary
// documents folder. A test calls open() to sign in and reach the screen, drives it with choose()
// and clicks, then compares what the screen shows, read by chips(), with what the database holds,
// read by stored().
class TuStudentCardScreenTest : public ts::ScreenTest<localbase::testing::LocalbaseTest> {
protected:
    localbase::testing::TestServerOptions options() const override
    {
        localbase::testing::TestServerOptions o;
        o.setupSql = QString::fromUtf8(kExamSchool);
        return o;
    }
    // The base preparation runs first; the account made after it is the one open() signs in with
    // by default.
    void prepare() override
    {
        ScreenTest::prepare();
        ts::createStaff(localbase(), QStringLiteral("tu@sekolah.id"), QStringLiteral("Bu Tata"),
                        QStringLiteral("tata_usaha"));
    }
    // Returns once the screen is idle, so a test can read its fields at once. If the route gave
    // another page, the cast yields null, the guarded wait runs out after 8 seconds and null is
    // returned; callers therefore check the result before using it.
    TuStudentCardScreen* open(const QString& email = QStringLiteral("tu@sekolah.id"))
    {
        signIn(email, QString::fromLatin1(ts::kStaffPassword));
        navigator->pushNamed(AppRoutes::tataUsahaStudentCard);
        auto* screen = qobject_cast<TuStudentCardScreen*>(navigator->currentPage());
        EXPECT_NE(screen, nullptr);
        EXPECT_TRUE(ts::waitUntil([&] { return screen && !screen->isBusy(); }, 8000));
        return screen;
    }
    // Idle means that the load has ended, not that it succeeded: after a refused read this returns
    // normally too, and the caller has to look at the notice or the chips.
    void choose(TuStudentCardScreen* screen, const char* field, const QString& text)
    {
        auto* drop = screen->findChild<toolkit::DropDown*>(field);
        ts::chooseEntry(drop, text);
        EXPECT_TRUE(ts::waitUntil([&] { return !screen->isBusy(); }, 8000));
    }
    // Gives entries such as "Aisyah=09-001". A row without a chip is left out, so a student can be
    // on screen and still be missing here; an empty list means no numbers shown, not no students.
    QStringList chips(QWidget* screen)
    {
        QStringList shown;
        for (QWidget* row : screen->findChildren<QWidget*>("studentRow"))
            if (auto* chip = row->findChild<QLabel*>("examChip"))
                shown << row->findChild<QLabel*>("studentName")->text() + "=" + chip->text();
        return shown;
    }
    // Asks the database directly rather than the screen, giving nis:semester:number in a fixed
    // order, for example "9001:ganjil:09-001,9001:genap:19-001". An empty number still appears, as
    // "9003:ganjil:", which tells a row stored blank from a deleted one. The academic year is not
    // part of the text.
    QString stored()
    {
        return localbase().db().scalar(
            "SELECT string_agg(s.nis || ':' || e.semester || ':' || e.exam_number, ',' ORDER BY s.nis, e.semester) "
            "FROM student_exam_numbers e JOIN students s ON s.id = e.student_id");
    }

    // Fixes today at 7 September 2025, from which the tests expect the year 2025/2026, the
    // semester Ganjil and the printed date. A test that needs another day sets the clock before it
    // opens the screen.
    platform::ScopedOverride<platform::ManualClock> clock{QDateTime(QDate(2025, 9, 7), QTime(8, 0))};
    QTemporaryDir home;
    // Has to stay declared after the directory: members are built in declaration order, so the
    // path exists when it is read here, and are destroyed in reverse, so the override ends before
    // the directory is removed.
    platform::ScopedOverride<platform::TempFolders> folders{home.path()};
};

} // namespace

// One long pass in which later steps rest on earlier ones: the reset at the end deletes the rows
// that the save in the middle wrote, so the steps cannot be reordered without changing the
// expected strings.
TEST_F(TuStudentCardScreenTest, NumbersOfTheChosenClassYearAndSemesterAreShownStoredAndReset)
{
    TuStudentCardScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->findChild<QLabel*>("emptyText")->text(), "Pilih kelas terlebih dahulu");
    EXPECT_FALSE(screen->findChild<QWidget*>("printButton")->isVisible());
    EXPECT_EQ(screen->findChild<toolkit::TextField*>("dateField")->text(), "7 September 2025");
    // Nothing is chosen yet, neither class nor profile. The list button names the missing profile
    // while the other three name the missing class.
    const std::pair<const char*, const char*> refusals[] = {{"saveButton", "Pilih kelas terlebih dahulu"},
                                                            {"resetButton", "Pilih kelas terlebih dahulu"},
                                                            {"templateButton", "Pilih kelas terlebih dahulu"},
                                                            {"listButton", "Pilih Profil Instansi"}};
    for (const auto& [button, text] : refusals) {
        click(screen->findChild<QAbstractButton*>(button));
        EXPECT_TRUE(noticeShows(text)) << button;
    }
    // The three equally wide buttons keep their labels whole on one line: side by side in a wide
    // window, one under the other where a third of the card is too narrow for a label.
    for (const QSize size : {QSize(1366, 768), QSize(400, 800)}) {
        window.resize(size);
        // A resize reaches the screen through the event loop, so the button geometry means nothing
        // until the screen has taken the new width.
        ASSERT_TRUE(ts::waitUntil([&] { return screen->width() == size.width(); }));
        const QList<QAbstractButton*> thirds{screen->findChild<QAbstractButton*>("templateButton"),
                                             screen->findChild<QAbstractButton*>("importButton"),
                                             screen->findChild<QAbstractButton*>("saveButton")};
        // True when the three widths are equal and label, icon and 4 pixels of gap fit into the
        // width less 16. With a 90 pixel label and an 18 pixel icon that is 112, so the button
        // must be at least 128 wide.
        const auto laidOut = [&] {
            for (QAbstractButton* b : thirds)
                if (b->width() != thirds.first()->width()
                    || b->fontMetrics().horizontalAdvance(b->text()) + b->iconSize().width() + 4 > b->width() - 16)
                    return false;
            return true;
        };
        EXPECT_TRUE(ts::waitUntil(laidOut)) << size.width();
        for (QAbstractButton* b : thirds)
            EXPECT_FALSE(b->text().contains('\n')) << b->objectName().toStdString();
        // The buttons count as side by side when the third one starts above the bottom edge of the
        // first. That must hold at 1366 and must not at 400, where they are stacked.
        const bool row = thirds[2]->y() < thirds[0]->y() + thirds[0]->height();
        EXPECT_EQ(row, size.width() > 1000) << size.width();
        ts::saveGrab(&window, QStringLiteral("cards_exam_buttons_%1").arg(size.width()));
    }
    // "Template Excel" outlined, "Import Excel" filled on the primary colour, "Simpan" tonal: the
    // secondary container under its label.
    {
        const auto kindOf = [&](const char* name) {
            return screen->findChild<QAbstractButton*>(name)->property("kind").toString();
        };
        EXPECT_EQ(kindOf("templateButton"), "outlined");
        EXPECT_EQ(kindOf("importButton"), "filled");
        EXPECT_EQ(kindOf("saveButton"), "tonal");
        // Reads one pixel near the left edge at half height, to hit the fill rather than the
        // label. The grabbed image may be larger than the widget on a scaled display, so 6 is
        // converted: a 100 wide button grabbed at 200 is read at x = 12.
        const auto fillOf = [&](const char* name) {
            auto* button = screen->findChild<QAbstractButton*>(name);
            const QImage image = button->grab().toImage();
            return QColor(image.pixel(6 * image.width() / button->width(), image.height() / 2));
        };
        const toolkit::ColorScheme& scheme = AppTheme::light().colorScheme;
        EXPECT_EQ(fillOf("importButton").name(), scheme.primary.name());
        EXPECT_EQ(fillOf("saveButton").name(), scheme.secondaryContainer.name());
    }
    window.resize(420, 860);
    auto* year = screen->findChild<toolkit::DropDown*>("yearField");
    // The list begins three years before the running academic year, yet the running one is
    // selected.
    EXPECT_EQ(year->comboBox()->itemText(0), "2022/2023");
    EXPECT_EQ(year->currentText(), "2025/2026");

    // In September the running semester, Ganjil, comes first: the two numbers of students with a
    // NISN; Genap: one stored number.
    EXPECT_EQ(screen->findChild<toolkit::DropDown*>("semesterField")->currentText(), "Ganjil");
    choose(screen, "classField", "IX A");
    // The summary counts all students of the class, the one without a NISN included, while the
    // chips below show two.
    EXPECT_EQ(screen->findChild<QLabel*>("classSummary")->text(), "IX A  •  3 siswa");
    EXPECT_EQ(chips(screen), (QStringList{"Aisyah=09-001", "Bilal=09-002"}));
    choose(screen, "semesterField", "Genap");
    EXPECT_EQ(chips(screen), (QStringList{"Aisyah=19-001"}));
    // Going back to Ganjil shows that the numbers follow the choice and that nothing of Genap
    // lingers.
    choose(screen, "semesterField", "Ganjil");
    EXPECT_EQ(chips(screen), (QStringList{"Aisyah=09-001", "Bilal=09-002"}));
    EXPECT_EQ(screen->findChild<QLabel*>("filledCount")->text(), "2 No. Peserta terisi");
    ts::saveGrab(&window, "cards_exam_numbers");

    // Storing writes every student of the class: one without a NISN gets "".
    click(screen->findChild<QAbstractButton*>("saveButton"));
    EXPECT_TRUE(noticeShows("No. Peserta tersimpan ke database"));
    // The seeded 09-003 of student 9003 is overwritten with an empty number, because the screen
    // did not show it. The genap row of 9001 stays, as saving touches the chosen semester alone.
    EXPECT_EQ(stored(), "9001:ganjil:09-001,9001:genap:19-001,9002:ganjil:09-002,9003:ganjil:");

    // A year without numbers shows none; the reset asks first and deletes only this choice's rows.
    choose(screen, "yearField", "2024/2025");
    EXPECT_TRUE(chips(screen).isEmpty());
    choose(screen, "yearField", "2025/2026");
    click(screen->findChild<QAbstractButton*>("resetButton"));
    ASSERT_TRUE(ts::waitForDialog(&window));
    click(inDialog<QAbstractButton>("cancelButton"));
    // The first dialog must be gone before the button under it is clicked again; the two chips
    // that remain show that cancelling deleted nothing.
    ASSERT_TRUE(dialogClosed());
    EXPECT_EQ(chips(screen).size(), 2);
    click(screen->findChild<QAbstractButton*>("resetButton"));
    ASSERT_TRUE(ts::waitForDialog(&window));
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("No. Peserta direset"));
    EXPECT_TRUE(chips(screen).isEmpty());
    // All three ganjil rows are gone, including the blank one of 9003. The genap row of the same
    // year and class survives.
    EXPECT_EQ(stored(), "9001:genap:19-001");
}

// The profile chosen in the list comes back when the same account opens the screen again, also
// after signing out and in, and never for another account on the same machine; once deleted it is
// no longer offered.
TEST_F(TuStudentCardScreenTest, TheChosenProfileOpensAgainForItsOwnAccountOnly)
{
    // With a second profile the button opens a dialog to choose from.
    localbase().db().exec("INSERT INTO institution_profiles (name, address, headmaster_name, headmaster_nip) "
                          "VALUES ('MTs Wiramani Cabang Selatan', 'Jl. Pesantren 2', 'Hj. Siti Aminah', '1975')");
    ts::createStaff(localbase(), QStringLiteral("tu2@sekolah.id"), QStringLiteral("Pak Usaha"),
                    QStringLiteral("tata_usaha"));
    const auto profileShown = [&](TuStudentCardScreen* screen) {
        return screen->findChild<QLabel*>("profileName")->text();
    };
    // Leaves the screen before signing out and waits for the logout to finish, so that the next
    // open() signs in from a clean start.
    const auto leave = [&] {
        navigator->pop();
        ts::waitFor(auth->logout());
    };

    TuStudentCardScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(profileShown(screen), "Pilih profil");
    click(screen->findChild<QWidget*>("profileButton"));
    // dialog() is null until one is open, so the wait tests that first and then the name, to be
    // sure that it is the profile list.
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() && dialog()->objectName() == "profileDialog"; }, 8000));
    const QList<QWidget*> rows = ts::shownChildren(dialog(), QStringLiteral("profileOption"));
    ASSERT_EQ(rows.size(), 2);
    // The second row, so that a screen that merely took the first profile would show.
    ASSERT_EQ(rows.at(1)->property("profileName").toString(), "MTs Wiramani");
    click(rows.at(1));
    ASSERT_TRUE(ts::waitUntil([&] { return profileShown(screen) == "MTs Wiramani"; }));
    leave();

    screen = open(QStringLiteral("tu2@sekolah.id"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(profileShown(screen), "Pilih profil") << "another account's choice";
    // A class alone does not bring up the print button. The same choice further down, with a
    // remembered profile, does.
    choose(screen, "classField", "IX A");
    EXPECT_FALSE(screen->findChild<QWidget*>("printButton")->isVisible());
    leave();

    screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(profileShown(screen), "MTs Wiramani");
    choose(screen, "classField", "IX A");
    EXPECT_TRUE(ts::waitUntil([&] { return screen->findChild<QWidget*>("printButton")->isVisible(); }));
    ts::saveGrab(&window, "cards_exam_profile_remembered");
    navigator->pop();

    // The account stays signed in here, so the screen is pushed directly instead of through
    // open(), which would sign in again. The deletion comes before the push, so the remembered
    // choice no longer has a row to match.
    localbase().db().exec("DELETE FROM institution_profiles WHERE name = 'MTs Wiramani'");
    navigator->pushNamed(AppRoutes::tataUsahaStudentCard);
    screen = qobject_cast<TuStudentCardScreen*>(navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy(); }, 8000));
    EXPECT_EQ(profileShown(screen), "Pilih profil") << "a deleted profile";
}

// January to June the screen opens on the even semester of the same academic year.
TEST_F(TuStudentCardScreenTest, InMarchTheScreenOpensOnGenap)
{
    // Has to precede open(), since the screen picks its year and semester as it opens. March 2026
    // still belongs to 2025/2026, not to a year starting in 2026.
    clock->set(QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
    TuStudentCardScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->findChild<toolkit::DropDown*>("semesterField")->currentText(), "Genap");
    EXPECT_EQ(screen->findChild<toolkit::DropDown*>("yearField")->currentText(), "2025/2026");
    choose(screen, "classField", "IX A");
    // Aisyah alone has a genap number in the seed, so the opening semester was really used for the
    // load and not merely displayed.
    EXPECT_EQ(chips(screen), (QStringList{"Aisyah=19-001"}));
}

// The right to read classes is withdrawn before the screen is pushed, so its very first load
// fails. The opening steps are written out here because the wait is for the error instead of for
// an idle screen.
TEST_F(TuStudentCardScreenTest, AFailedClassReadShowsItsReasonAndTheRetryOffersTheClasses)
{
    localbase().db().exec("REVOKE SELECT ON classes FROM authenticated");
    signIn(QStringLiteral("tu@sekolah.id"), QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::tataUsahaStudentCard);
    auto* screen = qobject_cast<TuStudentCardScreen*>(navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal memuat kelas: ")) << failure.toStdString();
    EXPECT_FALSE(screen->findChild<QWidget*>("classField")->isVisible());
    QWidget* retry = ts::shownRetryAtBothSizes(&window, screen, QStringLiteral("cards_exam_numbers_failed"));
    ASSERT_NE(retry, nullptr);
    // The right must be back before the click, or the retry would fail just as the first load did.
    localbase().db().exec("GRANT SELECT ON classes TO authenticated");
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy(); }, 8000));
    EXPECT_TRUE(screen->findChild<QWidget*>("classField")->isVisible());
    choose(screen, "classField", "IX A");
    EXPECT_FALSE(screen->findChildren<QWidget*>("studentRow").isEmpty());
}

// Guards against taking a failed read for a class without numbers: storing after such a read would
// overwrite the existing numbers with blanks.
TEST_F(TuStudentCardScreenTest, AFailedLoadRefusesToStoreOrPrintAndTheStoredNumbersStay)
{
    TuStudentCardScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    // The seed holds a single profile, and the click takes it without a dialog. It is chosen
    // before the class so that the print button appears and can be tried later on.
    click(screen->findChild<QWidget*>("profileButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->findChild<QLabel*>("profileName")->text() == "MTs Wiramani"; }));
    choose(screen, "classField", "IX A");
    ASSERT_TRUE(screen->findChild<QWidget*>("printButton")->isVisible());

    // A restrictive policy is combined with the others by AND, and this one raises an exception,
    // so the read ends in an error. A policy that just returned false would give an empty result,
    // which looks like a class without numbers.
    localbase().db().exec("CREATE FUNCTION refuse_read() RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN "
                          "RAISE EXCEPTION 'nomor tidak terbaca'; END $$; CREATE POLICY refuse_read ON "
                          "student_exam_numbers AS RESTRICTIVE FOR SELECT TO authenticated USING (refuse_read());");
    const QString before = stored();
    // Ganjil is already selected; choosing it again still starts a new load, which now meets the
    // policy.
    choose(screen, "semesterField", "Ganjil");
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal memuat No. Peserta: "); }));
    EXPECT_TRUE(chips(screen).isEmpty());
    for (const char* button : {"saveButton", "printButton"}) {
        click(screen->findChild<QAbstractButton*>(button));
        EXPECT_TRUE(noticeShows("No. Peserta belum dimuat untuk kelas, tahun dan semester ini")) << button;
    }
    // Neither refused click may leave a trace, be it a changed row or a file in the documents
    // folder.
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(QDir(home.path() + "/Documents").entryList(QDir::Files).isEmpty());

    // Readable again: the next choice loads, and the print stores and saves under the class's name.
    localbase().db().exec("DROP POLICY refuse_read ON student_exam_numbers");
    choose(screen, "semesterField", "Genap");
    choose(screen, "semesterField", "Ganjil");
    EXPECT_EQ(chips(screen), (QStringList{"Aisyah=09-001", "Bilal=09-002"}));
    click(screen->findChild<QAbstractButton*>("printButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog<QWidget>("action_save") != nullptr; }, 20000));
    click(inDialog<QAbstractButton>("action_save"));
    // The name is built from class and year: "IX A" becomes ix_a and the slash in 2025/2026
    // becomes a hyphen.
    const QString path = home.path() + "/Documents/kartu_peserta_ix_a_2025-2026.pdf";
    EXPECT_TRUE(ts::waitUntil([&] { return QFile::exists(path); }, 10000));
    // Printing stored the numbers as the save button does, which shows in the blank that replaced
    // 09-003.
    EXPECT_EQ(stored(), "9001:ganjil:09-001,9001:genap:19-001,9002:ganjil:09-002,9003:ganjil:");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = ts::squeezed(ts::readBack(file.readAll(), shotDir(), "exam_screen", 60).text);
    EXPECT_TRUE(text.contains("KARTU PESERTA SUMATIF SEMESTER GANJIL"));
    EXPECT_TRUE(text.contains("09-002"));

    // A class name with separators stays one file inside the documents folder.
    choose(screen, "classField", "IX/../B");
    // The profile chosen at the start still holds after the change of class, so the list is not
    // refused. In the file name each slash turns into an underscore while the dots stay, giving
    // ix_.._b, which no longer leads to another folder.
    click(screen->findChild<QAbstractButton*>("listButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog<QWidget>("action_save") != nullptr; }, 20000));
    click(inDialog<QAbstractButton>("action_save"));
    EXPECT_TRUE(ts::waitUntil(
        [&] { return QFile::exists(home.path() + "/Documents/daftar_peserta_ix_.._b_2025-2026.pdf"); }, 10000));
    // No file landed beside the documents folder either.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList());
}

// "Import Excel" through the file picker: a workbook with a loose header, a repeated NISN, an empty
// number and a NISN of another class adds its numbers to the class's stored ones without storing
// them; "Simpan" stores the class's. Then every way an import ends without numbers.
TEST_F(TuStudentCardScreenTest, ImportedNumbersJoinTheShownOnesAndAreStoredOnlyBySimpan)
{
    // Put in place before the screen opens. Each answer has to be queued before the click on the
    // import button that uses it.
    platform::ScopedOverride<platform::ScriptedFilePicker> picker;
    TuStudentCardScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    choose(screen, "classField", "IX A");
    choose(screen, "semesterField", "Ganjil");
    ASSERT_EQ(chips(screen), (QStringList{"Aisyah=09-001", "Bilal=09-002"}));

    xlsx::WorkbookWriter book;
    xlsx::SheetWriter& sheet = book.addSheet(QStringLiteral("Peserta"));
    // Headers match despite the blanks around NISN, and with or without the dot in "No. Peserta",
    // as the later workbooks show. Of the five rows, 0095 drops out for its blank number and the
    // second 0091 replaces A-01 with A-11, which leaves 0091, 0092 and 0094: three imported.
    sheet.appendRow({"Nama", " NISN ", "No. Peserta"});
    sheet.appendRow({"Aisyah", "0091", "A-01"});
    sheet.appendRow({"Bilal", "0092", " A-02 "});
    sheet.appendRow({"Umar", "0094", "B-01"});
    sheet.appendRow({"Tanpa Nomor", "0095", " "});
    sheet.appendRow({"Aisyah lagi", "0091", "A-11"});
    picker->enqueueFiles({{QStringLiteral("/data/peserta.xlsx"), QStringLiteral("peserta.xlsx"), book.toBytes()}});
    click(screen->findChild<QAbstractButton*>("importButton"));
    EXPECT_TRUE(noticeShows("3 No. Peserta diimpor"));
    EXPECT_EQ(picker->requests().last().extensions, (QStringList{"xlsx", "xls"}));
    EXPECT_EQ(chips(screen), (QStringList{"Aisyah=A-11", "Bilal=A-02"}));
    // Umar's number is counted although he has no row in the chosen class, so this count can
    // exceed the number of chips.
    EXPECT_EQ(screen->findChild<QLabel*>("filledCount")->text(), "3 No. Peserta terisi") << "the other class's too";
    ts::saveGrab(&window, "cards_exam_imported");
    EXPECT_EQ(stored(), "9001:ganjil:09-001,9001:genap:19-001,9002:ganjil:09-002,9003:ganjil:09-003")
        << "the import stores nothing";

    click(screen->findChild<QAbstractButton*>("saveButton"));
    EXPECT_TRUE(noticeShows("No. Peserta tersimpan ke database"));
    // B-01 was held on the screen but is not written: no entry for 9004 appears.
    EXPECT_EQ(stored(), "9001:ganjil:A-11,9001:genap:19-001,9002:ganjil:A-02,9003:ganjil:")
        << "the class's students only; one without a NISN gets an empty number";

    // Builds a one-sheet workbook from rows of text; an empty list gives a sheet without even a
    // header.
    const auto workbook = [](const QList<QStringList>& rows) {
        xlsx::WorkbookWriter w;
        xlsx::SheetWriter& s = w.addSheet(QStringLiteral("Sheet1"));
        for (const QStringList& row : rows)
            s.appendRow(row);
        return w.toBytes();
    };
    // A hand-made package with the relationship that leads to the workbook part, whose sheet list
    // is empty. It can be opened as a workbook, so the import gets as far as looking for a sheet.
    const QByteArray noSheets = storedZip(
        {{"_rels/.rels",
          R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
          R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/)"
          R"(officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
         {"xl/workbook.xml", R"(<?xml version="1.0"?><workbook><sheets/></workbook>)"}});
    // Two kinds of ending: nothing to import gives the plain notice, while a file that cannot be
    // used gives "Gagal impor: " and a reason. The optional keeps a cancelled dialog apart from a
    // chosen file with zero bytes, which are reported differently.
    const struct {
        const char* what;
        std::optional<QByteArray> bytes; // none: the dialog is cancelled
        QString notice;
    } endings[] = {
        {"cancelled", std::nullopt, "Tidak ada data diimpor"},
        {"a header without rows", workbook({{"NISN", "No Peserta"}}), "Tidak ada data diimpor"},
        {"an empty sheet", workbook({}), "Tidak ada data diimpor"},
        {"no number column", workbook({{"NISN", "Nama"}, {"0091", "Aisyah"}}),
         "Gagal impor: Kolom NISN / No Peserta tidak ditemukan"},
        {"no sheet", noSheets, "Gagal impor: File Excel tidak memiliki sheet"},
        {"no bytes", QByteArray(), "Gagal impor: File kosong atau tidak bisa dibuka"},
    };
    for (const auto& e : endings) {
        if (e.bytes)
            picker->enqueueFiles({{QStringLiteral("/data/x.xlsx"), QStringLiteral("x.xlsx"), *e.bytes}});
        else
            picker->enqueueCancel();
        click(screen->findChild<QAbstractButton*>("importButton"));
        EXPECT_TRUE(noticeShows(e.notice)) << e.what << ": " << notice().toStdString();
        // An import that brings nothing must leave the numbers already shown as they are, not
        // clear them.
        EXPECT_EQ(chips(screen), (QStringList{"Aisyah=A-11", "Bilal=A-02"})) << e.what;
    }
    // Bytes that are no workbook at all fail in Indonesian, not in the reader's own words.
    picker->enqueueFiles({{QStringLiteral("/data/x.xlsx"), QStringLiteral("x.xlsx"), QByteArray("bukan excel")}});
    click(screen->findChild<QAbstractButton*>("importButton"));
    EXPECT_TRUE(noticeShows("Gagal impor: File tidak bisa dibaca sebagai Excel (.xlsx). Pastikan file template yang"
                            " benar dan tidak rusak."))
        << notice().toStdString();
    // Still the text from after the save, so none of the unsuccessful imports wrote to the
    // database.
    EXPECT_EQ(stored(), "9001:ganjil:A-11,9001:genap:19-001,9002:ganjil:A-02,9003:ganjil:");
}
