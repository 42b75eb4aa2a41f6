// The counselling service list: which services a class and kind show (a group over two classes,
// students without a class, the kinds of each route), the problem-student panel's counts, the
// service form's set-up, and both routes on screen as the demo counsellor over a school whose
// newest 300 records are all of other classes.
#include "config/routes.h"
#include "screens/bk/bk_layanan_screen.h"
#include "screens/bk/layanan_state.h"
#include "screens/bk/program_state.h"

#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "support/user_input.h"
#include "widgets/card_list.h"
#include "widgets/load_cycle.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/drop_down.h"

#include "app_support/layout_checks.h"
#include "support/async.h"
#include "support/screenshots.h"

#include <QComboBox>
#include <QLabel>
#include <QMap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// The account every screen test below signs in with. The wheel test's SQL spells the same address
// out to find the owner of its inserted services, so a change here has to be made there too.
const QString kLayananCounsellor = QStringLiteral("bk@demo.wiramani.id");

// Fills only what the list filter and the form read from every service; all other fields keep the
// model's defaults. Tests that need a title, a form or parties set them on the result.
BkLayananModel layananOf(const QString& id, const QString& kind, QStringList classIds, QStringList students = {})
{
    BkLayananModel m;
    m.id = id;
    m.jenisLayanan = kind;
    m.classIds = std::move(classIds);
    m.studentIds = students;
    return m;
}

// An empty `classId` stands for a student who belongs to no class, which the tests use as a case
// of its own. The `nis` is derived from the id, so distinct ids give distinct numbers.
StudentModel studentOf(const QString& id, const QString& name, const std::optional<QString>& classId)
{
    StudentModel s;
    s.id = id;
    s.fullName = name;
    s.nis = QStringLiteral("N") + id;
    s.classId = classId;
    return s;
}

// Keeps the order of the input, so comparing its result checks the order of the services as well
// as the selection.
QStringList idsOf(const QList<BkLayananModel>& services)
{
    QStringList ids;
    for (const BkLayananModel& s : services)
        ids << s.id;
    return ids;
}

TEST(BkLayananList, TheServicesOfAClassAndKindOnEachRoute)
{
    // Each entry covers one rule: "group" names 7B twice and must still be listed once, "noclass"
    // matches no class, and "other" is of a kind that neither route lists, so it appears in no
    // expected result even though it belongs to 7A.
    const QList<BkLayananModel> services = {
        layananOf("group", "kelompok", {"7A", "7B", "7B"}),
        layananOf("one", "perorangan", {"7A"}),
        layananOf("noclass", "perorangan", {}),
        layananOf("ask", "konsultasi", {"7A"}),
        layananOf("refer", "rujukan", {"7B"}),
        layananOf("other", "mediasi", {"7A"}),
    };
    const BkLayananRoute problems = BkLayananRoute::siswaBermasalah();
    const BkLayananRoute layanan = BkLayananRoute::layanan();
    // `route` is a reference, so the two routes above must outlive the list of cases.
    struct Case {
        const BkLayananRoute& route;
        std::optional<QString> classId;
        QString filter;
        QStringList expected;
    };
    // For example, 7A has "group", "one", "ask" and "other"; the problem route's kinds leave
    // "group" and "one", and the filter "perorangan" then leaves "one". On the service route 7B
    // has only "refer", so the filter "konsultasi" gives nothing. With no class chosen the result
    // is empty, not the whole list.
    const QList<Case> cases = {
        {problems, std::nullopt, "semua", {}},   {problems, "7A", "semua", {"group", "one"}},
        {problems, "7B", "semua", {"group"}},    {problems, "7A", "perorangan", {"one"}},
        {problems, "7A", "kelompok", {"group"}}, {problems, "9C", "semua", {}},
        {layanan, "7A", "semua", {"ask"}},       {layanan, "7B", "semua", {"refer"}},
        {layanan, "7B", "konsultasi", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(idsOf(bkFilteredLayanan(services, c.classId, c.route.kinds, c.filter)), c.expected)
            << c.route.title.toStdString() << " " << c.classId.value_or("-").toStdString() << " "
            << c.filter.toStdString();
    // "semua" comes first, followed by the route's own kinds in their order; the chips on screen
    // are expected in this same order.
    EXPECT_EQ(problems.chipKeys(), QStringList({"semua", "perorangan", "kelompok"}));
    EXPECT_EQ(layanan.chipKeys(), QStringList({"semua", "konsultasi", "rujukan"}));

    // Without a code the label is the bare name; the code is added in brackets only once it is
    // set.
    ClassModel klass;
    klass.name = QStringLiteral("X IPA");
    EXPECT_EQ(bkClassLabel(klass), "X IPA");
    klass.code = QStringLiteral("XA");
    EXPECT_EQ(bkClassLabel(klass), "X IPA (XA)");
}

TEST(BkLayananList, TheProblemPanelCountsTheClassStudentsWithRecordsByName)
{
    // Ahmad is in 7A but has no records, so he gets no line. Cici is in another class and Dodi in
    // none, so their records must not count for 7A.
    const QList<StudentModel> students = {studentOf("1", "zaki", "7A"), studentOf("2", "Budi", "7A"),
                                          studentOf("3", "Ahmad", "7A"), studentOf("4", "Cici", "7B"),
                                          studentOf("5", "Dodi", std::nullopt)};
    const auto record = [](const QString& student, const QString& type) {
        StudentRecordModel r;
        r.studentId = student;
        r.type = type;
        return r;
    };
    // Student "1" has two misconducts and one achievement, which gives "zaki 2 1". Id "9" matches
    // no student in the list, and its record must be passed over.
    const QList<StudentRecordModel> records = {
        record("1", "pelanggaran"), record("1", "pelanggaran"), record("1", "prestasi"),   record("2", "prestasi"),
        record("4", "pelanggaran"), record("5", "pelanggaran"), record("9", "pelanggaran")};
    QStringList lines;
    for (const BkProblemLine& l : bkProblemStudents(students, records, "7A"))
        lines << QStringLiteral("%1 %2 %3").arg(l.name).arg(l.pelanggaran).arg(l.prestasi);
    EXPECT_EQ(lines, QStringList({"Budi 0 1", "zaki 2 1"})) << "no records, no line; lower-cased name order";
}

TEST(BkProgramEntry, TheDialogOffersTheClassStudentsWithoutAnEntryOrTheEditedOne)
{
    // The ids are chosen so that "b" can have an entry while "a" and "c" stay free on either side;
    // the checks then show that the offered list keeps the order of the students.
    const QList<StudentModel> students = {studentOf("a", "Ani", "A"), studentOf("b", "Bayu", "A"),
                                          studentOf("c", "Cahya", "A")};
    const auto entryOf = [](const QString& student) {
        BkProgramSiswaModel e;
        e.id = "e" + student;
        e.studentId = student;
        return e;
    };
    BkProgramModel program;
    program.siswa = {entryOf("b")};
    const auto ids = [](const QList<StudentModel>& list) {
        QStringList out;
        for (const StudentModel& s : list)
            out << s.id;
        return out;
    };

    // No third argument means a new entry. Bayu already has one and is left out, and the first
    // student still free is chosen in advance. The certificate counts are held as text and start
    // at "0".
    const BkProgramSiswaFormState fresh(program, students, std::nullopt);
    EXPECT_EQ(ids(fresh.available()), QStringList({"a", "c"}));
    EXPECT_EQ(fresh.studentId.value_or(""), "a");
    EXPECT_EQ(QStringList({fresh.sertifikatInternasional, fresh.sertifikatNasional, fresh.sertifikatKabupaten}),
              QStringList({"0", "0", "0"}));

    program.siswa = {entryOf("a"), entryOf("b"), entryOf("c")};
    const BkProgramSiswaFormState full(program, students, std::nullopt);
    EXPECT_TRUE(full.available().isEmpty());
    EXPECT_FALSE(full.studentId.has_value()) << "every student has an entry: none chosen";

    // When an entry is edited, its own student is offered although every student now has an entry.
    // The number 2 becomes the text "2", the tests keep their order and wording, and the unset
    // `jurusan` becomes an empty text.
    BkProgramSiswaModel edited = entryOf("b");
    edited.sertifikatNasional = 2;
    edited.testDilakukan = {"iq", "Tes bakat"};
    edited.hasilTest = QStringLiteral("Baik");
    const BkProgramSiswaFormState edit(program, students, edited);
    EXPECT_EQ(ids(edit.available()), QStringList({"b"}));
    EXPECT_EQ(edit.sertifikatNasional, "2");
    EXPECT_EQ(edit.tests, QStringList({"iq", "Tes bakat"}));
    EXPECT_EQ(edit.hasilTest, "Baik");
    EXPECT_EQ(edit.jurusan, "");
    // The class list now holds only Ani, so there is nobody to offer for Bayu's entry, yet saving
    // must still be able to name the student; the id therefore comes from the entry and not from
    // the offered list.
    const BkProgramSiswaFormState left(program, {students[0]}, edited);
    EXPECT_TRUE(left.available().isEmpty());
    EXPECT_EQ(left.studentId.value_or(""), "b") << "a student who left keeps the entry's id";
}

// Joins the screen to a local backend: `sql` and `scalar` work on its database directly, while the
// screen reads as the signed-in counsellor. That lets a test prepare data, change it behind the
// screen's back, and compute what the screen should show without going through the screen's own
// code.
class BkLayananScreenTest : public ts::ScreenTest<> {
protected:
    // The class names, service titles and counts written into the tests below come from this demo
    // school, so a change to its data can break them.
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    QString scalar(const QString& statement) { return localbase().db().scalar(statement); }
    void sql(const QString& statement) { localbase().db().exec(statement); }

    // Returns null when the route opened some other page, which callers have to check before going
    // on. A first load that is not done in 15 seconds is recorded as a failure, but the screen is
    // still returned.
    BkLayananScreen* open(const QString& route)
    {
        navigator->pushNamed(route);
        auto* screen = qobject_cast<BkLayananScreen*>(navigator->currentPage());
        if (screen)
            EXPECT_TRUE(ts::waitUntil([&] { return loaded(screen); }, 15000));
        return screen;
    }
    // Not loading is also true before the first load has started, so the count of begun loads is
    // needed to tell "finished" from "not yet begun".
    static bool loaded(BkLayananScreen* screen)
    {
        return !screen->loads()->isLoading() && screen->loads()->loadsBegun() > 0;
    }
    QString classId(const QString& name) { return scalar("SELECT id FROM classes WHERE name = '" + name + "'"); }
    // Chooses the class `name` in the screen's class picker, through its open list.
    void chooseClass(QWidget* screen, const QString& name)
    {
        // The ASSERT macros return from the current function only, so callers wrap this helper in
        // `ASSERT_NO_FATAL_FAILURE` to stop the test as well.
        auto* picker = screen->findChild<toolkit::DropDown*>(QStringLiteral("classPicker"));
        ASSERT_NE(picker, nullptr);
        const QString id = classId(name);
        // `findData` gives -1 until the class has arrived in the picker, so the entry is waited
        // for before its index is used.
        ASSERT_TRUE(ts::waitUntil([&] { return picker->findData(id) >= 0; }));
        ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(picker, picker->findData(id)));
    }
    // Clicks the kind chip that reads `label`; the chips are drawn anew with each choice, so it is
    // looked up each time.
    void clickKind(QWidget* screen, const QString& label)
    {
        // Only a visible chip counts, so one that is no longer shown but is still a child of the
        // screen cannot be the one clicked.
        toolkit::Chip* chip = nullptr;
        for (auto* c : screen->findChildren<toolkit::Chip*>(QStringLiteral("kindChip")))
            if (c->isVisible() && c->text() == label)
                chip = c;
        ASSERT_NE(chip, nullptr) << label.toStdString();
        click(chip);
        // Waits until the chip now bearing this label is checked. The pointer clicked above is not
        // used again, since the choice may already have replaced that chip.
        ASSERT_TRUE(ts::waitUntil([&] {
            for (auto* c : screen->findChildren<toolkit::Chip*>(QStringLiteral("kindChip")))
                if (c->isVisible() && c->text() == label)
                    return c->isChecked();
            return false;
        }));
    }
    // The titles of the service cards on screen.
    static QStringList cardTitles(QWidget* screen)
    {
        QStringList titles;
        for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("layananCard")))
            titles << card->property("title").toString();
        // Sorted so that tests compare which cards are shown and not their order; `titlesInDb`
        // sorts the same way.
        titles.sort();
        return titles;
    }
    // The class of a service is reached through its students' present class. A service with
    // several students of the class would come back once for each of them, hence the DISTINCT.
    // Sorting is done here and not in SQL, so that the database's collation cannot give another
    // order than `cardTitles`.
    QStringList titlesInDb(const QString& className, const QStringList& kinds)
    {
        QStringList titles;
        for (const QStringList& row :
             localbase().db().query("SELECT DISTINCT l.judul FROM bk_layanan l JOIN bk_layanan_siswa ls ON "
                                    "ls.layanan_id = l.id JOIN students s ON s.id = ls.student_id JOIN classes c ON "
                                    "c.id = s.class_id WHERE c.name = '"
                                    + className + "' AND l.jenis_layanan IN ('" + kinds.join("','") + "')"))
            titles << row.at(0);
        titles.sort();
        return titles;
    }
};

// The inserted rows are dated today in Jakarta time, and `g % 5` spreads the 400 over the first
// five students of 7A, 80 each. They go in before the sign-in, so the screen's first load already
// meets them. Counts taken from a newest-300 list would miss 8B's records.
TEST_F(BkLayananScreenTest, ProblemStudentsOfAClassAreCountedOverAllTheirRecords)
{
    // 400 newer records of other classes push 8B's out of the school's newest 300.
    sql("INSERT INTO student_records (student_id, type, title, date) SELECT s.id, 'prestasi', 'Baru ' || g, "
        "(now() AT TIME ZONE 'Asia/Jakarta')::date FROM generate_series(1, 400) g, LATERAL (SELECT id FROM students "
        "WHERE class_id = (SELECT id FROM classes WHERE name = '7A') ORDER BY nis OFFSET g % 5 LIMIT 1) s");
    signIn(kLayananCounsellor);
    BkLayananScreen* screen = open(AppRoutes::bkSiswaBermasalah);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->appBar()->title(), "Siswa Bermasalah");
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("pickClassPlaceholder"))->isVisible());
    // The empty state names what this view lists, not the services of "/bk/layanan".
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("pickClassText"))->text(),
              "Pilih kelas untuk melihat siswa bermasalah.");
    // Until a class is chosen there are no services to show, in line with the empty result the
    // filter gives for no class.
    EXPECT_TRUE(screen->_filtered().isEmpty());

    // 8A first, then 8B at once: only 8B's lines and services show.
    ASSERT_NO_FATAL_FAILURE(chooseClass(screen, "8A"));
    ASSERT_NO_FATAL_FAILURE(chooseClass(screen, "8B"));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->_problemStudents().isEmpty(); }, 10000));
    ts::settle(300); // 8A's late answer does not replace 8B's
    QStringList expected;
    // The expected lines come straight from the database over all records of 8B, with no limit.
    // Anything that is not "pelanggaran" is counted in the second number, and joining the columns
    // with a space gives the same "name n m" form as the lines built from the screen.
    for (const QStringList& row : localbase().db().query(
             "SELECT s.full_name, count(*) FILTER (WHERE r.type = 'pelanggaran'), count(*) FILTER (WHERE r.type <> "
             "'pelanggaran') FROM students s JOIN student_records r ON r.student_id = s.id WHERE s.class_id = "
             "(SELECT id FROM classes WHERE name = '8B') GROUP BY s.full_name ORDER BY lower(s.full_name)"))
        expected << row.join(' ');
    QStringList shown;
    for (const BkProblemLine& l : screen->_problemStudents())
        shown << QStringLiteral("%1 %2 %3").arg(l.name).arg(l.pelanggaran).arg(l.prestasi);
    EXPECT_EQ(shown, expected);
    // Two empty lists would compare equal, so this makes sure the comparison above had something
    // to compare.
    EXPECT_GE(expected.size(), 3) << "the seed keeps 8B's misconduct and achievements";
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("problemCard")).size(), expected.size());
    // Each card is whole above the panel's sideways scroll bar, its name whole or cut with "…".
    auto* panelList = screen->findChild<QScrollArea*>(QStringLiteral("problemList"));
    ASSERT_NE(panelList, nullptr);
    for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("problemCard"))) {
        EXPECT_TRUE(ts::notSqueezed(card));
        // A card's geometry is relative to its parent, so its bottom is measured against the
        // height of the viewport, which leaves out the scroll bar.
        EXPECT_LE(card->geometry().bottom(), panelList->viewport()->height()) << "cut at its foot";
        EXPECT_TRUE(ts::labelsFitOrElide(card));
    }
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("problemHeading"))->text(), "Siswa Bermasalah di Kelas Ini");
    EXPECT_EQ(cardTitles(screen), titlesInDb("8B", {"perorangan", "kelompok"}));

    // The group session over 8A and 8B is under both; the chips filter by kind.
    QStringList chips;
    for (auto* chip : screen->findChildren<toolkit::Chip*>(QStringLiteral("kindChip")))
        chips << chip->text();
    EXPECT_EQ(chips, QStringList({"Semua", "Konseling Perorangan", "Konseling Kelompok"}));
    ASSERT_NO_FATAL_FAILURE(clickKind(screen, "Konseling Kelompok"));
    // The wait lets the cards catch up with the chip; the repeated comparison below it prints both
    // lists if they still differ.
    EXPECT_TRUE(ts::waitUntil([&] { return cardTitles(screen) == titlesInDb("8B", {"kelompok"}); }));
    EXPECT_EQ(cardTitles(screen), titlesInDb("8B", {"kelompok"}));
    EXPECT_TRUE(cardTitles(screen).contains("Menjaga kerukunan kamar asrama"));
    ASSERT_NO_FATAL_FAILURE(chooseClass(screen, "8A"));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->findChildren<QWidget*>("problemCard").size() > 0; }, 10000));
    // Because the kind filter outlives the change of class, the test has to click "Semua" itself
    // after going back to 8B.
    EXPECT_EQ(screen->kindFilter(), "kelompok") << "the kind stays across classes";
    EXPECT_TRUE(cardTitles(screen).contains("Menjaga kerukunan kamar asrama"));
    ASSERT_NO_FATAL_FAILURE(chooseClass(screen, "8B"));
    ASSERT_NO_FATAL_FAILURE(clickKind(screen, "Semua"));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->_problemStudents().isEmpty(); }, 10000));

    // The three-stage card unfolds its rows and stage times.
    QWidget* staged = nullptr;
    // The card is looked up only after the last change of class and kind, as an earlier pointer
    // might belong to a card that has been replaced.
    for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("layananCard")))
        if (card->property("title").toString() == "Menjaga kerukunan kamar asrama")
            staged = card;
    ASSERT_NE(staged, nullptr);
    click(staged);
    QStringList labels;
    for (QLabel* field : staged->findChildren<QLabel*>(QStringLiteral("layananField")))
        labels << field->property("label").toString();
    EXPECT_EQ(labels, QStringList({"Tahap 1 - Orientasi", "Tahap 2 - Kegiatan Inti", "Tahap 3 - Analisis & Kesimpulan",
                                   "Tahap 3 - Evaluasi", "Waktu Penyelesaian"}));
    // The session covers students of 8A and 8B, and the card shows all four of them whichever of
    // the two classes is chosen.
    EXPECT_EQ(staged->findChildren<QLabel*>(QStringLiteral("studentChip")).size(), 4);
    EXPECT_EQ(staged->findChild<QLabel*>(QStringLiteral("layananSubtitle"))->text(),
              "Konseling Kelompok • Kelompok • Tahap 3/3 • 4 siswa");
    // Relies on the stage times being the last row, as the list of labels above has just
    // confirmed. The spaces around the bullet are part of the expected text.
    const QString times = staged->findChildren<QLabel*>(QStringLiteral("layananField")).last()->text();
    EXPECT_TRUE(times.contains("T1: ") && times.contains("   •   T3: ")) << times.toStdString();
    ts::saveGrab(screen, QStringLiteral("bk_siswa_bermasalah"));
}

TEST_F(BkLayananScreenTest, TheServiceRouteListsConsultationsAndReferralsAndFollowsChanges)
{
    signIn(kLayananCounsellor);
    BkLayananScreen* screen = open(AppRoutes::bkLayanan);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->appBar()->title(), "Layanan BK");
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("pickClassText"))->text(),
              "Pilih kelas untuk melihat layanan BK.");
    // The class is chosen in the picker's open list.
    auto* picker = screen->findChild<toolkit::DropDown*>(QStringLiteral("classPicker"));
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return picker->findData(classId("8B")) >= 0; }));
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(picker, picker->findData(classId("8B"))));
    EXPECT_TRUE(ts::waitUntil([&] {
        return cardTitles(screen)
               == QStringList({"Konsultasi orang tua tentang prestasi belajar", "Rujukan ke psikolog puskesmas"});
    }));
    EXPECT_EQ(cardTitles(screen),
              QStringList({"Konsultasi orang tua tentang prestasi belajar", "Rujukan ke psikolog puskesmas"}));
    // Only the problem-student route has this panel; here it must not exist at all, not merely be
    // hidden.
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("problemPanel")), nullptr);
    QStringList chips;
    for (auto* chip : screen->findChildren<toolkit::Chip*>(QStringLiteral("kindChip")))
        chips << chip->text();
    EXPECT_EQ(chips, QStringList({"Semua", "Konsultasi", "Rujukan"}));
    ts::saveGrab(screen, QStringLiteral("bk_layanan"));

    // A student leaving 8B takes the referral with him.
    realtime->start();
    // The channel has to be joined before the update below, or the change could be made while
    // nobody is listening and the wait for the card to vanish would run out.
    ASSERT_TRUE(ts::waitUntil([&] { return realtime->channel() != nullptr; }));
    ASSERT_TRUE(ts::waitForJoined(*realtime));
    // The service itself is not touched: it leaves 8B's list because its student now belongs to
    // 9A. The subquery must give exactly one student, so the referral may not have a second one.
    sql("UPDATE students SET class_id = (SELECT id FROM classes WHERE name = '9A') WHERE id = (SELECT student_id "
        "FROM bk_layanan_siswa ls JOIN bk_layanan l ON l.id = ls.layanan_id WHERE l.judul = 'Rujukan ke psikolog "
        "puskesmas')");
    EXPECT_TRUE(ts::waitUntil(
        [&] { return cardTitles(screen) == QStringList({"Konsultasi orang tua tentang prestasi belajar"}); }, 10000))
        << cardTitles(screen).join(", ").toStdString();

    // A refused reload is a notice; the list stays.
    sql("REVOKE SELECT ON public.bk_layanan FROM authenticated");
    // With the read right withdrawn, the reload started by F5 is refused by the database. The
    // check after the notice shows that the failed load did not empty the cards.
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(screen, Qt::Key_F5));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal memuat: "); }, 10000)) << notice().toStdString();
    EXPECT_EQ(cardTitles(screen), QStringList({"Konsultasi orang tua tentang prestasi belajar"}));
}

// The class chosen through the picker's open list keeps the focus there; turning the wheel over
// the picker to scroll the services scrolls them and leaves the class (and its list) as chosen.
TEST_F(BkLayananScreenTest, TheWheelOverTheChosenClassScrollsTheServicesAndKeepsTheClass)
{
    // One statement creates 12 consultations and links each to the first student of 7A. The link
    // is what puts a service under a class, so both inserts are needed for the cards to appear.
    sql("WITH l AS (INSERT INTO bk_layanan (bk_id, jenis_layanan, judul) SELECT (SELECT id FROM users WHERE email = "
        "'bk@demo.wiramani.id'), 'konsultasi', 'Konsultasi ' || g FROM generate_series(1, 12) g RETURNING id) "
        "INSERT INTO bk_layanan_siswa (layanan_id, student_id) SELECT l.id, (SELECT id FROM students WHERE class_id = "
        "(SELECT id FROM classes WHERE name = '7A') ORDER BY nis LIMIT 1) FROM l");
    signIn(kLayananCounsellor);
    BkLayananScreen* screen = open(AppRoutes::bkLayanan);
    ASSERT_NE(screen, nullptr);
    ASSERT_NO_FATAL_FAILURE(chooseClass(screen, "7A"));
    // At least 12 and not exactly 12, since the demo school may have services of its own for this
    // class.
    ASSERT_TRUE(ts::waitUntil([&] { return loaded(screen) && cardTitles(screen).size() >= 12; }, 10000));
    auto* picker = screen->findChild<toolkit::DropDown*>(QStringLiteral("classPicker"));
    // A plain `QComboBox` may step to another entry when the wheel turns over it. Having the focus
    // there first sets up the very situation in which the class could change by accident.
    ASSERT_TRUE(ts::waitUntil([&] { return picker->comboBox()->hasFocus(); })) << "the focus stays in the picker";
    const QString chosen = picker->currentText();
    QScrollBar* bar = screen->cards()->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the services fill more than the screen";
    // Taken after the class has finished loading, so any later increase can only come from the
    // wheel turns.
    const int loads = screen->loads()->loadsBegun();
    // Two turns down, then one up: the list starts at its top, where a turn up would have nowhere
    // to go, and the first two turns make room for the last.
    for (const int notches : {-1, -1, 1}) {
        const int before = bar->value();
        ASSERT_NO_FATAL_FAILURE(ts::turnWheel(picker->comboBox(), notches));
        EXPECT_EQ(picker->currentText(), chosen);
        EXPECT_NE(bar->value(), before) << "the services did not scroll";
    }
    // Lets queued work run first, so that a reload posted by a wheel turn would be counted too.
    ts::runPosted();
    EXPECT_EQ(screen->selectedClassId().value_or(QString()), classId("7A"));
    EXPECT_EQ(screen->loads()->loadsBegun(), loads) << "the class was not loaded again";
}

// What a card's row draws: the label's rich text as its text document lays it out.
QString drawnText(const QLabel* label)
{
    // `text()` gives the markup, not what the reader sees. HTML folds line breaks and runs of
    // spaces into one space, so passing the markup through a document reveals whether the label
    // kept them.
    QTextDocument document;
    document.setDefaultFont(label->font());
    document.setHtml(label->text());
    return document.toPlainText();
}

TEST_F(BkLayananScreenTest, ACardDrawsTheNoteAndTheStageTimesAsStored)
{
    // The note has a line break, a double and a triple space, all of which must survive drawing.
    // The times are stored with a +07 offset and expected at the same local time, so 08:15+07 on 2
    // March reads "02/03/2026 08:15". The third stage is NULL and must leave neither a "T3" nor a
    // trailing bullet.
    sql("UPDATE bk_layanan SET catatan = E'Ayah datang ke sekolah\nIbu  menyusul   besok', "
        "waktu_tahap1 = '2026-03-02 08:15+07', waktu_tahap2 = '2026-03-09 10:30+07', waktu_tahap3 = NULL "
        "WHERE judul = 'Konsultasi orang tua tentang prestasi belajar'");
    signIn(kLayananCounsellor);
    BkLayananScreen* screen = open(AppRoutes::bkLayanan);
    ASSERT_NE(screen, nullptr);
    auto* classes = screen->findChild<QWidget*>(QStringLiteral("classPicker"));
    QComboBox* box = ts::comboBoxOf(classes);
    ASSERT_NE(box, nullptr);
    const int index = box->findData(classId("8B"));
    ASSERT_GE(index, 0);
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(classes, index));
    QWidget* card = nullptr;
    ASSERT_TRUE(ts::waitUntil([&] {
        for (QWidget* c : screen->findChildren<QWidget*>(QStringLiteral("layananCard")))
            if (c->property("title").toString() == "Konsultasi orang tua tentang prestasi belajar")
                card = c;
        return card != nullptr;
    }));
    click(card);
    QMap<QString, QString> drawn;
    // The rows are collected afresh on each try, and only the visible ones, until the last
    // expected row is there; rows seen before the card unfolded would otherwise be left in the
    // map.
    ASSERT_TRUE(ts::waitUntil([&] {
        drawn.clear();
        for (QLabel* field : card->findChildren<QLabel*>(QStringLiteral("layananField")))
            if (field->isVisible())
                drawn.insert(field->property("label").toString(), drawnText(field));
        return drawn.contains("Waktu Penyelesaian");
    }));
    EXPECT_EQ(drawn.value("Catatan"), "Catatan: Ayah datang ke sekolah\nIbu  menyusul   besok");
    EXPECT_EQ(drawn.value("Waktu Penyelesaian"), "Waktu Penyelesaian: T1: 02/03/2026 08:15   •   T2: 09/03/2026 10:30");
}

TEST_F(BkLayananScreenTest, TheServiceFormStartsFromItsStudentsClassesAndTheEditedService)
{
    signIn(kLayananCounsellor);
    // The classes here are made up: two students in A, one in B and one in none, so pool and
    // selection can be checked without the demo school. Only the party users at the end come from
    // the backend.
    const QList<StudentModel> students = {studentOf("a1", "Ani", "A"), studentOf("a2", "Bayu", "A"),
                                          studentOf("b1", "Cahya", "B"), studentOf("n1", "Dewi", std::nullopt)};
    const QDateTime opened(QDate(2026, 5, 4), QTime(9, 30));
    // Fixes the time the form sees, so the first stage's time can be compared with `opened`
    // exactly.
    platform::ScopedOverride<platform::ManualClock> clock(opened);
    // Builds the form as opened under class A. `existing` is the service being edited and
    // `initial` the students chosen beforehand; leaving both empty opens a blank form.
    const auto form = [&](std::optional<BkLayananModel> existing, std::optional<QList<StudentModel>> initial,
                          QStringList kinds = BkLayananRoute::siswaBermasalah().kinds) {
        return std::make_unique<BkLayananFormState>(BkLayananFormState::Input{
            students, {}, QStringLiteral("A"), kinds, std::move(existing), std::move(initial)});
    };
    const auto names = [](const QList<StudentModel>& list) {
        QStringList n;
        for (const StudentModel& s : list)
            n << s.fullName;
        return n;
    };

    // One initial student: individual counselling; two: a group; none: the route's first kind.
    auto one = form(std::nullopt, QList<StudentModel>{students[0]});
    EXPECT_EQ(one->jenisLayanan, "perorangan");
    EXPECT_EQ(one->bentuk, "individu");
    EXPECT_EQ(one->waktuTahap1, opened);
    // Only the first stage starts with a time; the later ones stay empty in a new service.
    EXPECT_FALSE(one->waktuTahap2 || one->waktuTahap3);
    EXPECT_EQ(names(one->selectedStudents), QStringList({"Ani"}));
    EXPECT_EQ(names(one->pool()), QStringList({"Ani", "Bayu"}));
    auto two = form(std::nullopt, QList<StudentModel>{students[0], students[2]});
    EXPECT_EQ(two->jenisLayanan, "kelompok");
    EXPECT_TRUE(two->isKelompok());
    // The second student is of class B, yet only A is selected: a new group starts from the class
    // the form was opened under, not from the classes of its initial students.
    EXPECT_EQ(two->selectedClassIds, QSet<QString>({"A"}));
    EXPECT_EQ(form(std::nullopt, std::nullopt, BkLayananRoute::layanan().kinds)->jenisLayanan, "konsultasi");

    // Editing an individual service under class A drops its student of B; a group keeps both
    // classes' students and pools them.
    BkLayananModel individu = layananOf("x", "perorangan", {"A", "B"}, {"a2", "b1"});
    individu.bentuk = QStringLiteral("individu");
    individu.judul = QStringLiteral("Judul");
    individu.pihakOrang = {{"wali_kelas", "u1", "Pak A"}, {"wali_kelas", "u2", "Pak B"}};
    auto edit = form(individu, std::nullopt);
    EXPECT_EQ(edit->editingId, "x");
    // The service leaves this field unset, so the form falls back to its own default.
    EXPECT_EQ(edit->jenisPeringatan, "peringatan");
    EXPECT_EQ(names(edit->selectedStudents), QStringList({"Bayu"}));
    EXPECT_EQ(edit->pihakOrang.value("wali_kelas").fullName, "Pak B") << "a later person of a role wins";
    // B is named twice and ends up once in the set of classes. The pool is then every student of A
    // and B, including Bayu, who is not in the service.
    BkLayananModel group = layananOf("g", "kelompok", {"A", "B", "B"}, {"a1", "b1", "n1"});
    auto groupEdit = form(group, std::nullopt);
    EXPECT_EQ(groupEdit->selectedClassIds, QSet<QString>({"A", "B"}));
    EXPECT_EQ(names(groupEdit->pool()), QStringList({"Ani", "Bayu", "Cahya"}));
    EXPECT_EQ(names(groupEdit->selectedStudents), QStringList({"Ani", "Cahya"})) << "a student without class drops";

    // The party users arrive through the backend.
    EXPECT_TRUE(ts::waitUntil([&] { return groupEdit->pihakPool.size() == 3; }, 10000));
    // The role pools keep a fixed order with "wali_kelas" last, and its list of users must not be
    // empty.
    EXPECT_EQ(groupEdit->pihakPool.at(2).first, "wali_kelas");
    EXPECT_FALSE(groupEdit->pihakPool.at(2).second.isEmpty());
}

TEST_F(BkLayananScreenTest, TheProgrammeStateShowsTheChosenClassOnly)
{
    signIn(kLayananCounsellor);
    // The state is used without its screen, so each load is started and waited for by the test
    // itself. The first one runs with no class chosen and still has to bring all classes.
    BkProgramState state;
    ts::waitFor(state.load());
    EXPECT_EQ(state.classes().size(), scalar("SELECT count(*) FROM classes").toInt());

    // 12A (which has the seed's programme) chosen, then 12B at once: 12B's data only.
    const QString twelve = classId("12A");
    state.selectClass(twelve);
    // This load for 12A is left running while 12B is chosen. It is waited for last, so its answer
    // has certainly arrived by the time the checks run, and it must not have replaced 12B's data.
    auto first = state.load();
    state.selectClass(classId("12B"));
    ts::waitFor(state.load());
    ts::waitFor(std::move(first));
    EXPECT_EQ(state.selectedClassId().value_or(""), classId("12B"));
    EXPECT_TRUE(state.programs().isEmpty());
    for (const StudentModel& s : state.students())
        ASSERT_EQ(s.classId.value_or(""), classId("12B"));
    state.selectClass(twelve);
    ts::waitFor(state.load());
    ASSERT_EQ(state.programs().size(), 1);
    EXPECT_EQ(state.programs().first().kategori, "studi");
    // The expected label is built from the code stored in the database, so the test holds whether
    // or not the class has one.
    EXPECT_EQ(state.selectedClassLabel(),
              bkClassLabel(ClassModel::fromMap(QJsonObject{
                  {"id", twelve}, {"name", "12A"}, {"code", scalar("SELECT code FROM classes WHERE name = '12A'")}})));

    // A refused load reaches the caller (the screen's load cycle) and keeps what was there.
    sql("REVOKE SELECT ON public.bk_program FROM authenticated");
    // The failure must come out of the waited load as an exception with a message; if nothing is
    // thrown, the text stays empty and the check below fails. The one programme loaded for 12A
    // before has to remain.
    QString failure;
    try {
        ts::waitFor(state.load());
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_EQ(state.programs().size(), 1);
}

} // namespace
