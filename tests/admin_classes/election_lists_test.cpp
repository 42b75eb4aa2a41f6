// The election signing lists. As tables: the order of a class list's names, the role labels, the
// file name of a class's list and the blank-row count as typed. Then the screen as the demo
// administrator reaches it (the login form, the drawer): the staff list with its search, its
// choices and extra names printed and saved, the notice when nothing would be printed; a class
// list with the class's names first and the extra names after them by their characters' codes,
// the choice renewed when a class is chosen again, an empty class with its blank rows; refused
// reads and a refused save told as notices.
#include "config/routes.h"
#include "screens/admin/admin_pemilu_screen.h"

#include "app_support/app_sign_in.h"
#include "app_support/pdf_read_back.h"
#include "app_support/screen_reads.h"
#include "platform/folders.h"
#include "platform/services.h"
#include "purnama_app.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/tab_bar.h"
#include "toolkit/widgets/text_field.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// Only the id and the name are set, the two values the name-order cases work with. The texts go
// through fromLatin1, so keep them plain ASCII here.
StudentModel pupil(const char* id, const char* name)
{
    StudentModel s;
    s.id = QString::fromLatin1(id);
    s.fullName = QString::fromLatin1(name);
    return s;
}

TEST(ElectionListNames, TheClassComesFirstThenTheOtherNamesByTheirCodes)
{
    // The class list as the screen holds it: by name, ignoring case.
    const QList<StudentModel> klass{pupil("a", "Ahmad Fauzi"), pupil("b", "budi santoso"), pupil("c", "Citra Dewi")};
    const QSet<QString> all{"a", "b", "c"};
    // Choices are given by student id, extra names by text. In the fourth case "b" is not chosen,
    // yet the extra name "budi santoso" still takes that student's place, second of the class,
    // while "Zaki", which no student bears, goes last. In the last case the order is by character
    // code: "B" is 66, "a" 97 and "b" 98.
    const struct {
        const char* name;
        QSet<QString> chosen;
        QStringList extra;
        QStringList printed;
    } cases[] = {
        {"the class alone keeps its order", all, {}, {"Ahmad Fauzi", "budi santoso", "Citra Dewi"}},
        {"extra names after the class, upper case first",
         all,
         {"andi", "Zed", "Bu Kantin"},
         {"Ahmad Fauzi", "budi santoso", "Citra Dewi", "Bu Kantin", "Zed", "andi"}},
        {"students left out are not printed", {"c"}, {"Umar"}, {"Citra Dewi", "Umar"}},
        {"an extra name equal to a student's sorts beside that student",
         {"a", "c"},
         {"Zaki", "budi santoso", "Citra Dewi"},
         {"Ahmad Fauzi", "budi santoso", "Citra Dewi", "Citra Dewi", "Zaki"}},
        {"a name is a student's only when it is equal",
         all,
         {"Budi Santoso"},
         {"Ahmad Fauzi", "budi santoso", "Citra Dewi", "Budi Santoso"}},
        {"nobody", {}, {}, {}},
        {"extra names only", {}, {"b", "B", "a"}, {"B", "a", "b"}},
    };
    // The case's name is streamed into the failure text, since every row fails on this same line.
    for (const auto& c : cases)
        EXPECT_EQ(AdminPemiluScreen::studentListNames(klass, c.chosen, c.extra), c.printed) << c.name;

    // The staff list keeps the users' order, hidden or not, then the extra names as added.
    UserModel rina, agus;
    // Rina stands before agus in the list passed in, although the alphabet and the order in the
    // chosen set say otherwise. The expected result therefore fails if the function sorts the
    // users or walks the set instead of the list.
    rina.id = QStringLiteral("r");
    rina.fullName = QStringLiteral("Rina");
    agus.id = QStringLiteral("g");
    agus.fullName = QStringLiteral("agus");
    EXPECT_EQ(AdminPemiluScreen::staffListNames({rina, agus}, {"g", "r"}, {"Zed", "andi"}),
              QStringList({"Rina", "agus", "Zed", "andi"}));
}

TEST(ElectionListNames, RoleLabelsFileNamesAndBlankRows)
{
    // A key without a label of its own, such as "satpam", comes back unchanged rather than empty.
    const struct {
        const char* key;
        const char* label;
    } roles[] = {{"admin", "Admin"}, {"musrif", "Musrif/Musrifah"}, {"tata_usaha", "Tata Usaha"}, {"satpam", "satpam"}};
    for (const auto& r : roles)
        EXPECT_EQ(AdminPemiluScreen::_roleLabel(QString::fromLatin1(r.key)), QString::fromLatin1(r.label));

    // Each character that is not a plain letter or digit becomes one underscore, and runs are not
    // merged: in "8/B (Putri)." the slash gives one, the space and the opening bracket two, the
    // closing bracket and the full stop two more. The moon takes two UTF-16 units in a QString but
    // must still give a single underscore, so replacing unit by unit would break that row.
    const struct {
        const char* className;
        const char* file;
    } files[] = {
        {"XII IPA-1", "pemilu_siswa_XII_IPA_1.pdf"},       {"7A", "pemilu_siswa_7A.pdf"},
        {"8/B (Putri).", "pemilu_siswa_8_B__Putri__.pdf"}, {"Kelas É", "pemilu_siswa_Kelas__.pdf"},
        {"Kelas 🌙", "pemilu_siswa_Kelas__.pdf"},          {"", "pemilu_siswa_.pdf"},
    };
    // The class names hold characters outside ASCII, so they are read as UTF-8; the expected file
    // names are ASCII only.
    for (const auto& f : files)
        EXPECT_EQ(AdminPemiluScreen::studentListFileName(QString::fromUtf8(f.className)), QString::fromLatin1(f.file))
            << f.className;

    // The whole text has to be a number once the spaces around it are gone: "3a" gives 0, not 3. A
    // number too large for an int also gives 0 rather than the largest int.
    const struct {
        const char* text;
        int rows;
    } counts[] = {{"5", 5}, {" 12 ", 12}, {"0", 0}, {"", 0}, {"abc", 0}, {"3a", 0}, {"99999999999", 0}};
    for (const auto& c : counts)
        EXPECT_EQ(AdminPemiluScreen::blankRowCount(QString::fromLatin1(c.text)), c.rows) << c.text;
}

// Drives the real screen by its widgets' object names and compares what it shows with the test
// database and with the PDF read back from disk. The helpers that use ASSERT_* only leave
// themselves when they fail, so a caller wraps them in ASSERT_NO_FATAL_FAILURE to stop the test as
// well.
class ElectionListsTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
    // Runs any statement on the test database and hands back a single value. The inserts below end
    // in RETURNING 1 so that they yield one too.
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    // Null while another page is current. The helpers below dereference it unchecked, so they may
    // be called only once the Pemilu route has been reached.
    AdminPemiluScreen* screen() const { return qobject_cast<AdminPemiluScreen*>(currentPage()); }
    template <typename T = QWidget> T* part(const char* name) const
    {
        // Searches the whole screen, hidden widgets included, and gives null when nothing has that
        // name. The tests use the null to tell a widget that was removed from one that is merely
        // hidden.
        return screen()->findChild<T*>(QString::fromLatin1(name));
    }
    toolkit::TextField* field(const char* name) const { return part<toolkit::TextField>(name); }

    // Signs the administrator in through the form and opens the screen from the drawer.
    void openScreen()
    {
        openApp(QSize(480, 900));
        signIn(QStringLiteral("admin@demo.wiramani.id"), kDemoPassword);
        // Signing in ends at the dashboard, where the drawer is; the long limit leaves room for
        // the whole sign-in.
        ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminDashboard; }, 30000));
        reopenScreen();
    }
    void reopenScreen()
    {
        // The drawer puts a new screen in the old one's place: wait for the new one, not the old.
        const QPointer<QWidget> before = currentPage();
        // The old page is held in a QPointer, which turns null when the page is destroyed. A raw
        // pointer could compare equal to a new page built at the same address, and the wait would
        // then never end.
        openFromDrawer(QStringLiteral("Pemilu"));
        ASSERT_TRUE(ts::waitUntil(
            [&] { return currentPage() != before && navigator()->currentRouteName() == AppRoutes::adminPemilu; },
            8000));
        ASSERT_NE(screen(), nullptr);
        // The route changes before the names have been read, so the page is usable only after its
        // first load has ended.
        ASSERT_TRUE(ts::waitUntil([&] { return !screen()->isLoading(); }, 15000));
    }
    // The shown check lines inside `area`: "name|detail|ticked".
    QStringList lines(const char* area) const
    {
        // Qt reports a widget as hidden when any parent is hidden, so this list is empty for a
        // card on a tab that is not showing, as well as leaving out the lines a search hides.
        QStringList shown;
        for (QWidget* line : part(area)->findChildren<QWidget*>(QStringLiteral("checkLine")))
            if (line->isVisible()) {
                // A line whose detail label is hidden gets an empty middle part: a ticked student
                // without a number reads "Ahmad Fauzi||x".
                auto* detail = line->findChild<QLabel*>(QStringLiteral("lineDetail"));
                shown << line->findChild<QLabel*>(QStringLiteral("lineTitle"))->text() + QLatin1Char('|')
                             + (detail->isVisible() ? detail->text() : QString()) + QLatin1Char('|')
                             + (line->findChild<toolkit::CheckBox*>()->isChecked() ? "x" : "");
            }
        return shown;
    }
    QWidget* line(const char* area, const QString& name) const
    {
        // Gives the first visible line with exactly this name, or null if there is none; callers
        // pass the result straight to click or findChild, so the name must be on show.
        for (QWidget* l : part(area)->findChildren<QWidget*>(QStringLiteral("checkLine")))
            if (l->isVisible() && l->findChild<QLabel*>(QStringLiteral("lineTitle"))->text() == name)
                return l;
        return nullptr;
    }
    QString count(const char* row) const
    {
        // The staff and the student row both hold a label called "chosenCount", so the search
        // starts from the row and not from the screen.
        return part(row)->findChild<QLabel*>(QStringLiteral("chosenCount"))->text();
    }
    QStringList extraNames() const
    {
        // The shown number is read along with the name, so the lists compared in the tests also
        // prove that the lines are renumbered after a removal.
        QStringList names;
        for (QWidget* l : part("extraNamesCard")->findChildren<QWidget*>(QStringLiteral("extraNameLine")))
            if (l->isVisible())
                names << l->findChild<QLabel*>(QStringLiteral("extraNameNumber"))->text() + QLatin1Char(' ')
                             + l->findChild<QLabel*>(QStringLiteral("extraName"))->text();
        return names;
    }
    void addExtra(const QString& name, bool byEnter)
    {
        toolkit::TextField* entry = field("extraNameField");
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(entry, name));
        if (byEnter)
            QTest::keyClick(entry->lineEdit(), Qt::Key_Return);
        else
            click(part("addExtraNameButton"));
        // Lets the posted events run, so that the caller reads the list as it stands after the
        // entry was handled.
        ts::runPosted();
    }
    void chooseClass(const QString& name)
    {
        auto* classes = part<toolkit::DropDown>("classField");
        ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(classes, name));
        // Waits only for the loading to end, not for students to appear: an empty class and a
        // refused read pass here too, and the caller checks which it was.
        ASSERT_TRUE(ts::waitUntil([&] { return !screen()->isLoadingStudents(); }, 8000));
    }
    // Presses the print button, saves through the file dialog and reads the saved list back.
    QByteArray printAndSave(const char* button, const QString& fileName, const QString& shot)
    {
        // ASSERT_* cannot be used in a function that returns a value, so each failure here returns
        // an empty array and the callers assert that the PDF is not empty.
        click(part(button));
        if (!ts::waitUntil([&] { return dialog() && dialog()->objectName() == "pdfOptionsDialog"; }, 15000))
            return {};
        ts::saveGrab(screenWindow(), shot + QStringLiteral("_dialog"));
        click(inDialog(QStringLiteral("action_save")));
        // The documents folder is the temporary one set by the fixture's override, so nothing
        // lands in the user's own folder.
        const QString saved = QDir(folders->documents()).filePath(fileName);
        if (!ts::waitUntil([&] { return QFile::exists(saved); }, 15000))
            return {};
        QFile file(saved);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // The file is removed once read. If it stayed, a later save under the same name would find
        // it at once and the old list would be read as the new one.
        const QByteArray pdf = file.readAll();
        file.remove();
        ts::readBack(pdf, QDir::temp().filePath(QStringLiteral("wiramani_pdf_pages")), shot);
        for (const QString& font : ts::fonts(pdf))
            EXPECT_TRUE(font.endsWith(QStringLiteral(" yes"))) << font.toStdString();
        return pdf;
    }
    // The table rows of a printed list, squeezed: "1 Name", "2", …
    static QStringList rows(const QByteArray& pdf)
    {
        // Nothing counts until the table's heading has been met, which leaves out the title and
        // the class lines. The heading is skipped each time it occurs, so one repeated on a
        // further page is not taken for a row.
        QStringList found;
        bool inTable = false;
        for (const QString& raw : ts::readBack(pdf).text.split(QLatin1Char('\n'))) {
            const QString l = ts::squeezed(raw).trimmed();
            if (l == QStringLiteral("NO NAMA TTD")) {
                inTable = true;
                continue;
            }
            if (inTable && !l.isEmpty())
                found << l;
        }
        return found;
    }
    static QStringList numbered(const QStringList& names, int blank)
    {
        // Blank rows carry the numbering on from the names: one name "andi" and two blank rows
        // give "1 andi", "2", "3".
        QStringList out;
        for (int i = 0; i < names.size(); ++i)
            out << QString::number(i + 1) + QLatin1Char(' ') + names.at(i);
        for (int i = 0; i < blank; ++i)
            out << QString::number(names.size() + i + 1);
        return out;
    }

    // Must stay above the override: members are built in the order they are declared, and the
    // override needs this path. They are destroyed in reverse, so the override ends before the
    // directory is deleted.
    QTemporaryDir home;
    platform::ScopedOverride<platform::TempFolders> folders{home.path()};
};

TEST_F(ElectionListsTest, TheStaffListHoldsTheChosenUsersTheExtraNamesAndBlankRows)
{
    ASSERT_NO_FATAL_FAILURE(openScreen());
    EXPECT_EQ(screen()->appBar()->title(), "Pemilu - Pemilihan Pekan Raya");
    auto* tabs = part<toolkit::TabBar>("pemiluTabs");
    EXPECT_EQ(tabs->tabText(0), "Pendidik & Tendik");
    EXPECT_EQ(tabs->tabText(1), "Siswa");
    EXPECT_EQ(field("titleField")->text(), "PEMILIHAN PEKAN RAYA");
    EXPECT_EQ(field("staffSubtitleField")->text(), "DAFTAR NAMA PEMILIHAN PEKAN RAYA - PENDIDIK & TENDIK");
    EXPECT_EQ(field("blankRowsField")->text(), "5");
    EXPECT_TRUE(part("noExtraNames")->isVisible());

    // Every account, by name ignoring case, every one chosen, with its roles' labels.
    const int users = sql("SELECT count(*) FROM users").toInt();
    // The expected count comes from the database, not from a fixed number; this guards against a
    // nearly empty table, with which the later checks would prove little.
    ASSERT_GT(users, 20);
    const QStringList all = lines("staffCard");
    ASSERT_EQ(all.size(), users);
    QStringList names;
    for (const QString& l : all)
        names << l.section(QLatin1Char('|'), 0, 0);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    }));
    EXPECT_TRUE(all.contains(QStringLiteral("Siti Aminah|Wali Kelas, Guru Mapel|x")));
    EXPECT_TRUE(all.contains(QStringLiteral("Ustadz Fauzan Lubis|Musrif/Musrifah|x")));
    EXPECT_TRUE(all.contains(QStringLiteral("Rahmat Hidayat|Admin|x")));
    EXPECT_EQ(count("staffChoiceRow"), QString::number(users) + QStringLiteral(" dipilih"));
    EXPECT_FALSE(part("noStaffMatch")->isVisible());
    ts::saveGrab(screenWindow(), QStringLiteral("pemilu_staff"));

    // The search by name or e-mail, in any case; "Pilih semua" also chooses whom it hides.
    const struct {
        // "GURU.R" is in neither of the two names it finds, so it can only have matched their
        // e-mail addresses. The spaces around "aminah" must be ignored.
        const char* query;
        QStringList shown;
    } searches[] = {{"GURU.R", {"Ratna Sari", "Rudi Hartono"}}, {"  aminah ", {"Siti Aminah"}}, {"zzz", {}}};
    for (const auto& s : searches) {
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("staffSearch"), QString::fromLatin1(s.query)));
        QStringList shown;
        for (const QString& l : lines("staffCard"))
            shown << l.section(QLatin1Char('|'), 0, 0);
        EXPECT_EQ(shown, s.shown) << s.query;
        EXPECT_EQ(part("noStaffMatch")->isVisible(), s.shown.isEmpty()) << s.query;
    }
    // This search stays typed in until the list is printed. Clearing unticks hidden users too (0),
    // one click ticks Rudi (1), and selecting all brings back the full count although only two
    // lines are showing.
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("staffSearch"), QStringLiteral("guru.r")));
    click(part("staffChoiceRow")->findChild<QWidget*>(QStringLiteral("clearButton")));
    EXPECT_EQ(count("staffChoiceRow"), "0 dipilih");
    EXPECT_EQ(lines("staffCard"),
              QStringList({"Ratna Sari|Wali Kelas, Guru Mapel|", "Rudi Hartono|Wali Kelas, Guru Mapel|"}));
    click(line("staffCard", QStringLiteral("Rudi Hartono")));
    EXPECT_EQ(count("staffChoiceRow"), "1 dipilih");
    click(part("staffChoiceRow")->findChild<QWidget*>(QStringLiteral("selectAllButton")));
    EXPECT_EQ(count("staffChoiceRow"), QString::number(users) + QStringLiteral(" dipilih"));
    // Rudi off again, by his box.
    click(line("staffCard", QStringLiteral("Rudi Hartono"))->findChild<toolkit::CheckBox*>());
    // The box lies inside a line that reacts to clicks itself. The count going down by exactly one
    // shows that a click on the box switches the choice once, not twice.
    EXPECT_EQ(count("staffChoiceRow"), QString::number(users - 1) + QStringLiteral(" dipilih"));

    // Extra names: by enter or "Tambah", trimmed, twice if typed twice; an empty entry adds nothing.
    addExtra(QStringLiteral("  Pak Satpam "), true);
    EXPECT_EQ(field("extraNameField")->text(), "");
    addExtra(QStringLiteral("andi"), false);
    addExtra(QStringLiteral("   "), false);
    addExtra(QStringLiteral("Pak Satpam"), false);
    EXPECT_EQ(extraNames(), QStringList({"1 Pak Satpam", "2 andi", "3 Pak Satpam"}));
    // The placeholder is gone from the screen altogether here, not just hidden.
    EXPECT_FALSE(part("noExtraNames"));
    // Removes the first of two equal names. The second one has to remain, so a removal goes by the
    // line's position and not by its text.
    click(part("extraNamesCard")->findChildren<QWidget*>(QStringLiteral("removeExtraNameButton")).at(0));
    EXPECT_EQ(extraNames(), QStringList({"1 andi", "2 Pak Satpam"}));
    ts::saveGrab(screenWindow(), QStringLiteral("pemilu_staff_extra"));

    // An empty title prints the default one; an empty subtitle prints no line.
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("titleField"), QStringLiteral("  ")));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("staffSubtitleField"), QStringLiteral(" ")));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("blankRowsField"), QStringLiteral("3")));
    const QByteArray pdf = printAndSave("printStaffButton", QStringLiteral("pemilu_pendidik_tendik.pdf"),
                                        QStringLiteral("pemilu_staff_pdf"));
    ASSERT_FALSE(pdf.isEmpty());
    const ts::PdfReadBack back = ts::readBack(pdf);
    EXPECT_EQ(back.pageSize, "595 x 842");
    EXPECT_EQ(back.text.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed(), "PEMILIHAN PEKAN RAYA");
    EXPECT_FALSE(back.text.contains(QStringLiteral("DAFTAR NAMA")));
    EXPECT_FALSE(back.text.contains(QStringLiteral("KELAS")));
    names.removeAll(QStringLiteral("Rudi Hartono"));
    // With 30 accounts, for example, 29 names remain without Rudi, "andi" is 30 and "Pak Satpam"
    // 31, and the three blank rows are 32 to 34.
    EXPECT_EQ(rows(pdf), numbered(names + QStringList{"andi", "Pak Satpam"}, 3));
    EXPECT_TRUE(back.text.contains(QStringLiteral("Rahmat Hidayat"))) << "hidden by the search, printed still";

    // Nobody, no extra name and no blank row: a notice, no document.
    click(part("staffChoiceRow")->findChild<QWidget*>(QStringLiteral("clearButton")));
    // The button is looked up anew after each click, so no pointer to a removed line is used; the
    // loop ends when the lookup gives null.
    while (QWidget* remove = part("removeExtraNameButton"))
        click(remove);
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("blankRowsField"), QStringLiteral("0")));
    click(part("printStaffButton"));
    EXPECT_TRUE(noticeShows(QStringLiteral("Pilih minimal 1 nama atau isi jumlah baris kosong")));
    EXPECT_EQ(dialog(), nullptr);
    // The blank-rows field takes digits only.
    QTest::keyClicks(field("blankRowsField")->lineEdit(), QStringLiteral("-x2"));
    // The field held "0" from the step before: "-" and "x" are dropped and only the "2" is
    // appended.
    EXPECT_EQ(field("blankRowsField")->text(), "02");
}

TEST_F(ElectionListsTest, AClassListPrintsTheClassFirstAndTheExtraNamesAfterIt)
{
    // Zahra is inserted first and Ahmad has no student number, so the test sees both the sorting
    // by name and a line without a detail.
    sql("WITH c AS (INSERT INTO classes (name, code, grade) VALUES ('XII IPA-1', 'XII-IPA-1', 12) RETURNING id) "
        "INSERT INTO students (full_name, nis, class_id) SELECT n, s, c.id FROM c, (VALUES ('Zahra Putri', '2301'), "
        "('Ahmad Fauzi', NULL), ('Budi Santoso', '2302')) AS v(n, s) RETURNING 1");
    sql("INSERT INTO classes (name, code, grade) VALUES ('Kelas Kosong', 'KK', 12) RETURNING 1");
    // The classes are read when the screen loads, so both inserts have to come before this.
    ASSERT_NO_FATAL_FAILURE(openScreen());
    // An extra name added on the staff tab is on the class list's too.
    addExtra(QStringLiteral("andi"), true);
    ASSERT_NO_FATAL_FAILURE(ts::chooseTabAt(part<toolkit::TabBar>("pemiluTabs"), 1));
    ts::runPosted();
    // The title, extra-name and blank-row cards are now found under the student tab: both lists
    // share them, and what was typed for one holds for the other.
    EXPECT_TRUE(part("studentTab")->isAncestorOf(part("titleCard")));
    EXPECT_TRUE(part("studentTab")->isAncestorOf(part("extraNamesCard")));
    EXPECT_TRUE(part("studentTab")->isAncestorOf(part("blankRowsCard")));
    EXPECT_EQ(extraNames(), QStringList({"1 andi"}));
    EXPECT_EQ(field("studentSubtitleField")->text(), "DAFTAR NAMA PEMILIHAN PEKAN RAYA");
    EXPECT_TRUE(part("noClassCard")->isVisible());
    EXPECT_EQ(part<QLabel>("noClassText")->text(), "Pilih kelas untuk menampilkan siswa.");
    QStringList classNames;
    for (int i = 0; i < part<toolkit::DropDown>("classField")->count(); ++i)
        classNames << part<toolkit::DropDown>("classField")->comboBox()->itemText(i);
    EXPECT_TRUE(classNames.contains(QStringLiteral("XII IPA-1")) && classNames.contains(QStringLiteral("7A")));
    // One extra name and five blank rows would be enough to fill a list, yet without a class
    // nothing may be printed.
    click(part("printStudentsButton"));
    EXPECT_TRUE(noticeShows(QStringLiteral("Pilih kelas terlebih dahulu")));
    ts::saveGrab(screenWindow(), QStringLiteral("pemilu_students_no_class"));

    ASSERT_NO_FATAL_FAILURE(chooseClass(QStringLiteral("XII IPA-1")));
    EXPECT_EQ(lines("studentCard"),
              QStringList({"Ahmad Fauzi||x", "Budi Santoso|NIS: 2302|x", "Zahra Putri|NIS: 2301|x"}));
    EXPECT_EQ(count("studentChoiceRow"), "3/3");
    click(line("studentCard", QStringLiteral("Zahra Putri")));
    EXPECT_EQ(count("studentChoiceRow"), "2/3");
    click(part("studentChoiceRow")->findChild<QWidget*>(QStringLiteral("clearButton")));
    EXPECT_EQ(count("studentChoiceRow"), "0/3");
    click(part("studentChoiceRow")->findChild<QWidget*>(QStringLiteral("selectAllButton")));
    EXPECT_EQ(count("studentChoiceRow"), "3/3");
    // Leaves Zahra unticked on purpose. Without this the 3/3 after coming back to the class would
    // not show that the choice was renewed.
    click(line("studentCard", QStringLiteral("Zahra Putri")));

    // Another class, then back: every student chosen again.
    ASSERT_NO_FATAL_FAILURE(chooseClass(QStringLiteral("Kelas Kosong")));
    EXPECT_EQ(part<QLabel>("noStudentsText")->text(), "Kelas ini belum memiliki siswa.");
    EXPECT_EQ(count("studentChoiceRow"), "0/0");
    ASSERT_NO_FATAL_FAILURE(chooseClass(QStringLiteral("XII IPA-1")));
    EXPECT_EQ(count("studentChoiceRow"), "3/3");
    ts::saveGrab(screenWindow(), QStringLiteral("pemilu_students"));

    addExtra(QStringLiteral("Zed"), false);
    addExtra(QStringLiteral("Budi Santoso"), false);
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("waliKelasField"), QStringLiteral(" Bu Rina ")));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("titleField"), QStringLiteral("Pemilihan Ketua OSIS")));
    QByteArray pdf = printAndSave("printStudentsButton", QStringLiteral("pemilu_siswa_XII_IPA_1.pdf"),
                                  QStringLiteral("pemilu_class_pdf"));
    ASSERT_FALSE(pdf.isEmpty());
    ts::PdfReadBack back = ts::readBack(pdf);
    EXPECT_EQ(back.pages, 1);
    // The title was typed in mixed case and is printed in capitals.
    EXPECT_EQ(ts::lineStarting(back.text, QStringLiteral("PEMILIHAN KETUA OSIS")), "PEMILIHAN KETUA OSIS");
    EXPECT_EQ(ts::lineStarting(back.text, QStringLiteral("DAFTAR")), "DAFTAR NAMA PEMILIHAN PEKAN RAYA");
    EXPECT_EQ(ts::lineStarting(back.text, QStringLiteral("KELAS")), "KELAS : XII IPA-1");
    EXPECT_EQ(ts::lineStarting(back.text, QStringLiteral("WALI KELAS")), "WALI KELAS : Bu Rina");
    // The extra "Budi Santoso" stands beside the student of that name. "Zed" comes before "andi",
    // though added later, because "Z" (90) has a lower code than "a" (97). The five default blank
    // rows are then numbered 7 to 11.
    EXPECT_EQ(rows(pdf), numbered({"Ahmad Fauzi", "Budi Santoso", "Budi Santoso", "Zahra Putri", "Zed", "andi"}, 5));

    // An empty class and no extra name: the blank rows alone, the teacher's line left out; with no
    // blank row either, a notice.
    ASSERT_NO_FATAL_FAILURE(chooseClass(QStringLiteral("Kelas Kosong")));
    while (QWidget* remove = part("removeExtraNameButton"))
        click(remove);
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("waliKelasField"), QString()));
    pdf = printAndSave("printStudentsButton", QStringLiteral("pemilu_siswa_Kelas_Kosong.pdf"),
                       QStringLiteral("pemilu_blank_pdf"));
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(rows(pdf), numbered({}, 5));
    EXPECT_FALSE(ts::readBack(pdf).text.contains(QStringLiteral("WALI KELAS")));
    // An empty blank-rows field counts as 0, which leaves nothing at all to print.
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("blankRowsField"), QString()));
    click(part("printStudentsButton"));
    EXPECT_TRUE(noticeShows(QStringLiteral("Pilih minimal 1 siswa atau isi jumlah baris kosong")));
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(ElectionListsTest, RefusedReadsAndARefusedSaveAreNotices)
{
    // The steps of openScreen are spelled out here because the right to read must be withdrawn
    // after the dashboard is reached and before the screen makes its first read.
    openApp(QSize(480, 900));
    signIn(QStringLiteral("admin@demo.wiramani.id"), kDemoPassword);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminDashboard; }, 30000));

    // The first read refused: a notice, and its reason with "Coba Lagi" instead of tabs without
    // names; the retry reads the names.
    sql("REVOKE SELECT ON public.classes FROM authenticated");
    openFromDrawer(QStringLiteral("Pemilu"));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminPemilu; }, 8000));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal memuat data: ")); }, 10000))
        << notice().toStdString();
    const QString failure = ts::waitForLoadError(screen());
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Gagal memuat data: "))) << failure.toStdString();
    // Refusing the classes alone fails the whole load, so even the staff tab stays hidden.
    EXPECT_FALSE(part("staffTab")->isVisible());
    QWidget* retry = ts::shownRetryAtBothSizes(screenWindow(), screen(), QStringLiteral("pemilu_refused"));
    ASSERT_NE(retry, nullptr);
    // The right has to be given back before the retry is pressed, or the second read would be
    // refused as well.
    sql("GRANT SELECT ON public.classes TO authenticated");
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return !lines("staffCard").isEmpty(); }, 10000));
    EXPECT_TRUE(part("staffTab")->isVisible());
    EXPECT_EQ(ts::shownRetryButton(screen()), nullptr);

    // A class's students refused.
    ASSERT_NO_FATAL_FAILURE(reopenScreen());
    ASSERT_NO_FATAL_FAILURE(ts::chooseTabAt(part<toolkit::TabBar>("pemiluTabs"), 1));
    sql("REVOKE SELECT ON public.students FROM authenticated");
    ASSERT_NO_FATAL_FAILURE(chooseClass(QStringLiteral("7A")));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal memuat siswa: ")); }, 10000))
        << notice().toStdString();
    EXPECT_TRUE(lines("studentCard").isEmpty());
    sql("GRANT SELECT ON public.students TO authenticated");

    // A save that cannot be written: the failure after its prefix.
    ASSERT_TRUE(QDir(folders->documents()).mkdir(QStringLiteral("pemilu_siswa_7A.pdf")));
    // The earlier read of 7A was refused and left no students. Going by way of 7B makes choosing
    // 7A a real change, which reads its students again.
    ASSERT_NO_FATAL_FAILURE(chooseClass(QStringLiteral("7B")));
    ASSERT_NO_FATAL_FAILURE(chooseClass(QStringLiteral("7A")));
    // Compares the two halves of the count, so the test does not depend on how many students 7A
    // has.
    EXPECT_EQ(count("studentChoiceRow").section(QLatin1Char('/'), 0, 0),
              count("studentChoiceRow").section(QLatin1Char('/'), 1));
    click(part("printStudentsButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() && dialog()->objectName() == "pdfOptionsDialog"; }, 15000));
    // A directory already bears the name the PDF would get, so opening that path for writing fails
    // whatever the file permissions are.
    click(inDialog(QStringLiteral("action_save")));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal membuat PDF: ")); }, 10000))
        << notice().toStdString();
}

} // namespace
