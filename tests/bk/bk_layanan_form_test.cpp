// Counselling service records written and chosen: the record's copy for another counsellor and
// the equality of offered persons, the three writes against the demo school (one transaction, so
// a failed save leaves the record and its links as they were; another counsellor's record
// refused; no session, no request), and the student picker's search, select-all, single choice
// and result order.
#include "config/routes.h"
#include "data/indonesia_regions.h"
#include "models/bk_layanan_model.h"
#include "screens/bk/bk_layanan_form.h"
#include "screens/bk/bk_layanan_screen.h"
#include "screens/bk/program_state.h"
#include "screens/shared/widgets/student_picker.h"
#include "services/bk_service.h"

#include "app_support/painted_rows.h"
#include "app_support/pdf_read_back.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "bk/bk_session.h"

#include "platform/folders.h"
#include "platform/services.h"
#include "platform/sharer.h"
#include "toolkit/async.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"
#include "widgets/card_list.h"
#include "widgets/load_cycle.h"
#include "widgets/painted_list.h"
#include "widgets/search_field.h"

#include "support/async.h"
#include "support/screenshots.h"
#include "support/user_input.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace ts = testing_support;
using localbase::testing::TestServer;

namespace {

// The copy is compared through toMap(), the row that gets written, with `bk_id` as the single
// replaced key. What the row does not carry is checked field by field: student ids and names are
// kept, class ids and the creation time are dropped. The maps can be equal although the copy has
// no creation time, which shows that toMap() does not write it.
TEST(BkLayananRecord, ACopyForAnotherCounsellorKeepsWhatIsWrittenAndTheStudents)
{
    BkLayananModel m;
    m.id = QStringLiteral("L1");
    m.bkId = QStringLiteral("old");
    m.jenisLayanan = QStringLiteral("perorangan");
    m.bentuk = QStringLiteral("individu");
    m.judul = QStringLiteral("Sering terlambat");
    m.jenisKasus = QStringLiteral("Disiplin");
    m.pihakTerlibat = {QStringLiteral("wali_kelas")};
    m.pihakOrang = {{QStringLiteral("wali_kelas"), QStringLiteral("u1"), QStringLiteral("Siti")}};
    m.tahap = 2;
    // Given with an offset of seven hours, so that the check below can tell a kept instant from a
    // kept clock reading.
    m.waktuTahap1 = QDateTime(QDate(2025, 1, 5), QTime(9, 0), QTimeZone(7 * 3600));
    m.createdAt = QDateTime::currentDateTimeUtc();
    m.studentIds = {QStringLiteral("s1")};
    m.studentNames = {QStringLiteral("Ahmad")};
    m.classIds = {QStringLiteral("7A")};
    const BkLayananModel copy = m.copyWith(QStringLiteral("new"));
    EXPECT_EQ(copy.bkId, "new");
    EXPECT_EQ(copy.id, "L1");
    QJsonObject expected = m.toMap();
    // QJsonObject::insert replaces the value of a key already there, so `expected` differs from
    // the original row in this one value.
    expected.insert(QStringLiteral("bk_id"), QStringLiteral("new"));
    EXPECT_EQ(copy.toMap(), expected);
    EXPECT_EQ(copy.studentIds, m.studentIds);
    EXPECT_EQ(copy.studentNames, m.studentNames);
    EXPECT_TRUE(copy.classIds.isEmpty());
    EXPECT_FALSE(copy.createdAt.has_value());
    // Nulls are written, and a stage time keeps its instant.
    EXPECT_TRUE(expected.value("catatan").isNull());
    EXPECT_TRUE(expected.value("waktu_tahap2").isNull());
    // 09:00 at seven hours ahead of UTC is 02:00 UTC. Both sides are compared in UTC, so the text
    // may be written in either zone as long as the instant is the same.
    EXPECT_EQ(QDateTime::fromString(expected.value("waktu_tahap1").toString(), Qt::ISODateWithMs).toUTC(),
              QDateTime(QDate(2025, 1, 5), QTime(2, 0), Qt::UTC));

    // Two persons are equal when their ids are, whatever name is shown: "Siti" and "Siti Aminah"
    // under u1 match, while "Siti" under u1 and under u2 do not.
    EXPECT_EQ((PihakPerson{"u1", "Siti"}), (PihakPerson{"u1", "Siti Aminah"}));
    EXPECT_NE((PihakPerson{"u1", "Siti"}), (PihakPerson{"u2", "Siti"}));
}

// Calls BkService without a screen and then checks the tables by SQL, so that what is asserted is
// what was stored and not what the service reports. The programme tests further down use the same
// fixture.
class BkLayananWritesTest : public ts::BkSessionTest {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    QString scalar(const QString& sql) { return localbase().db().scalar(sql); }
    // Ordered by `nis`, so that repeated calls for a class give the same students; a class with
    // fewer than `n` gives a shorter list.
    QStringList studentsOf(const QString& className, int n)
    {
        QStringList ids;
        for (const QStringList& row :
             localbase().db().query("SELECT s.id FROM students s JOIN classes c ON c.id = s.class_id WHERE c.name = '"
                                    + className + "' ORDER BY s.nis LIMIT " + QString::number(n)))
            ids << row.first();
        return ids;
    }
    // The record and its students as stored.
    QString stored(const QString& id)
    {
        // concat_ws leaves out nulls together with their separator. A record without a case or
        // without students therefore has fewer parts, not empty ones: a cleared case reads
        // "id|Diubah|1|students". A deleted record makes the inner query null, which coalesce
        // turns into "gone".
        return scalar("SELECT coalesce((SELECT concat_ws('|', bk_id, judul, jenis_kasus, tahap, (SELECT "
                      "string_agg(student_id::text, ',' ORDER BY student_id) FROM bk_layanan_siswa WHERE layanan_id "
                      "= l.id)) FROM bk_layanan l WHERE id = '"
                      + id + "'), 'gone')");
    }
    static BkLayananModel record(const QString& title)
    {
        BkLayananModel m;
        m.jenisLayanan = QStringLiteral("perorangan");
        m.bentuk = QStringLiteral("individu");
        m.judul = title;
        m.jenisKasus = QStringLiteral("Disiplin");
        // Left empty on purpose: the stored row is expected to carry the id of the counsellor who
        // is signed in, so that id has to come from the session and not from the caller.
        m.bkId = QStringLiteral("");
        return m;
    }
};

TEST_F(BkLayananWritesTest, ARecordAndItsStudentsAreWrittenTogetherOrNotAtAll)
{
    TestServer& server = localbase();
    const QString counsellor = scalar("SELECT id FROM users WHERE email = 'bk@demo.wiramani.id'");
    // Holds the statement, not a number, so each scalar(count) asks the database afresh.
    const QString count = "SELECT count(*) FROM bk_layanan";
    const QString before = scalar(count);

    // No session: nothing is sent.
    BkService nobody(clientAs(server, QString()));
    try {
        ts::waitFor(nobody.createLayanan(record("Tanpa sesi"), studentsOf("7A", 1)));
        // ADD_FAILURE only records the failure and throws nothing, so reaching it is not mistaken
        // for the expected exception below.
        ADD_FAILURE() << "created without a session";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Exception: Sesi tidak valid");
    }
    EXPECT_EQ(scalar(count), before);

    BkService service(clientAs(server, QStringLiteral("bk@demo.wiramani.id")));
    const QStringList two = studentsOf("7A", 2);
    // An unknown student: neither the record nor any link stays.
    QStringList withUnknown = two;
    // Well formed but belonging to no student. It follows two valid ids, so a save that wrote its
    // links one after another without a transaction would leave the record and two links behind.
    withUnknown << QStringLiteral("00000000-0000-0000-0000-000000000001");
    EXPECT_THROW(ts::waitFor(service.createLayanan(record("Tidak lengkap"), withUnknown)), std::exception);
    EXPECT_EQ(scalar(count), before);

    const QString id = ts::waitFor(service.createLayanan(record("Sering terlambat"), two));
    // stored() lists the links in order of student id, so the expected ids are sorted as well; the
    // order in which they were passed does not matter.
    QStringList sorted = two;
    sorted.sort();
    EXPECT_EQ(stored(id), counsellor + "|Sering terlambat|Disiplin|1|" + sorted.join(','));

    struct Case {
        const char* what;
        QString email;
        QString title;
        std::optional<QString> kasus;
        QStringList students;
        QString after; // "" when refused and unchanged
    };
    // Adds a second account with the counsellor role, so that the refusal below is about whose
    // record it is and not about the role.
    ts::createStaff(server, QStringLiteral("bk2@sekolah.test"), QStringLiteral("Konselor Dua"), QStringLiteral("bk"));
    const QStringList three = studentsOf("7B", 3);
    QStringList sortedThree = three;
    sortedThree.sort();
    // The order counts, because the cases share one record. The two refused writes come first and
    // must leave it untouched; the third then replaces title, case and students, and the last
    // removes the links, which shortens the expected text to three parts.
    const QList<Case> cases = {
        {"an unknown student", "bk@demo.wiramani.id", "Diubah", std::nullopt, withUnknown, ""},
        {"another counsellor", "bk2@sekolah.test", "Diubah", std::nullopt, three, ""},
        {"its counsellor, the case cleared", "bk@demo.wiramani.id", "Diubah", std::nullopt, three,
         counsellor + "|Diubah|1|" + sortedThree.join(',')},
        {"no students", "bk@demo.wiramani.id", "Tanpa siswa", std::nullopt, {}, counsellor + "|Tanpa siswa|1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read anew for each case, since an accepted write changes what the next one starts from.
        const QString was = stored(id);
        BkLayananModel m = record(c.title);
        m.jenisKasus = c.kasus;
        // Accounts made by createStaff and those of the demo school have different passwords, so
        // the one to use is chosen by the ending of the address.
        BkService writer(clientAs(server, c.email, 100,
                                  c.email.endsWith("sekolah.test") ? QString::fromLatin1(ts::kStaffPassword)
                                                                   : QString::fromLatin1(ts::kDemoPassword)));
        bool failed = false;
        try {
            ts::waitFor(writer.updateLayanan(id, m, c.students));
        } catch (const std::exception& e) {
            failed = true;
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Exception: Gagal mengubah data: ")) << e.what();
        }
        // An empty `after` stands for "refused", so this line demands an exception for exactly
        // those cases and the next demands the old text for them.
        EXPECT_EQ(failed, c.after.isEmpty());
        EXPECT_EQ(stored(id), c.after.isEmpty() ? was : c.after);
    }

    ts::waitFor(service.deleteLayanan(id));
    EXPECT_EQ(stored(id), "gone");
    // stored() already says "gone" once the record is missing, so links left behind have to be
    // looked for separately.
    EXPECT_EQ(scalar("SELECT count(*) FROM bk_layanan_siswa WHERE layanan_id = '" + id + "'"), "0");
}

// ---- The student picker ---------------------------------------------------------------------------

class StudentPickerTest : public ts::ScreenTest<> {
protected:
    // Everyone gets a `nis` made from the id, but only student 2 gets a `nisn`. That difference
    // lets the test see which of the two numbers a row shows.
    static StudentModel student(const QString& id, const QString& name, const QString& className)
    {
        StudentModel s;
        s.id = id;
        s.fullName = name;
        s.nis = "N" + id;
        if (id == "2")
            s.nisn = QStringLiteral("00222");
        s.className = className;
        return s;
    }
    // The spelling is mixed on purpose: "budi" occurs in capitals at the start of one name and
    // inside the surname of another, so one query checks both case and position.
    QList<StudentModel> list() const
    {
        return {student("1", "Ahmad Fauzi", "7A"), student("2", "BUDI SANTOSO", "7A"), student("3", "Citra Ayu", "7B"),
                student("4", "Dedi Budiman", "7B")};
    }
    static QStringList ids(const QList<StudentModel>& students)
    {
        QStringList out;
        for (const StudentModel& s : students)
            out << s.id;
        return out;
    }
    // Types `query` into the picker's search field.
    static void search(StudentPickerDialog& d, const QString& query)
    {
        // A fatal failure leaves only the function it happens in. Callers therefore wrap search()
        // and tick() in ASSERT_NO_FATAL_FAILURE again, or the test would run on with the wrong
        // rows.
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(d.findChild<SearchField*>(QStringLiteral("pickerSearch")), query));
    }
    static PaintedList* rows(StudentPickerDialog& d) { return ts::paintedList(&d, QStringLiteral("pickerList")); }
    static QStringList shownRows(StudentPickerDialog& d)
    {
        QStringList shown;
        PaintedList* list = rows(d);
        // A hidden or missing list counts as showing nothing, whatever rows it may still hold; the
        // test expects an empty result for queries without a match.
        for (int row = 0; list && !list->isHidden() && row < list->rowCount(); ++row)
            shown << list->rowAt(row).key;
        return shown;
    }
    // Clicks the student's row, where it is drawn.
    static void tick(StudentPickerDialog& d, const QString& id)
    {
        PaintedList* list = rows(d);
        ASSERT_NE(list, nullptr);
        ASSERT_NO_FATAL_FAILURE(ts::clickRow(list, list->rowOf(id)));
    }
};

TEST_F(StudentPickerTest, SearchSelectAllSingleChoiceAndTheResultInListOrder)
{
    // Opens with a preselected id that is not among the four students. It raises the counter but
    // can never appear in chosen(), which is built from the list.
    StudentPickerDialog picker(list(), {QStringLiteral("9")}, false, &window);
    picker.show();
    auto* count = picker.findChild<QLabel*>(QStringLiteral("selectedCount"));
    auto* choose = picker.findChild<QPushButton*>(QStringLiteral("confirmButton"));
    auto* all = picker.findChild<toolkit::Button*>(QStringLiteral("selectAllButton"));
    EXPECT_EQ(count->text(), "1 dipilih") << "a preselected id of nobody listed still counts";
    EXPECT_EQ(choose->text(), "Pilih (1)");
    EXPECT_TRUE(picker.chosen().isEmpty());
    // Student 2 has both numbers and the row shows the `nisn`; student 1 in the line below has
    // none and falls back to the `nis`.
    EXPECT_EQ(rows(picker)->rowAt(1).cells.at(1).detail, "7A • 00222");
    EXPECT_EQ(rows(picker)->rowAt(0).cells.at(1).detail, "7A • N1");
    // The names and their lines read whole at the dialog's width.
    for (int row = 0; row < 4; ++row)
        EXPECT_FALSE(rows(picker)->cellLayout(row, 1).elided) << row;

    struct Case {
        QString query;
        QStringList shown;
    };
    // A query is looked for in the name, without regard to case: "budi" finds BUDI SANTOSO and
    // Dedi Budiman. The class "7A" and the number "N1" find nobody although the rows display them.
    // The empty query stands last, so the full list is back before the ticking starts.
    for (const Case& c : QList<Case>{{"budi", {"2", "4"}},
                                     {"BUDI", {"2", "4"}},
                                     {"7A", {}},
                                     {"N1", {}},
                                     {" ayu", {"3"}},
                                     {"", {"1", "2", "3", "4"}}}) {
        ASSERT_NO_FATAL_FAILURE(search(picker, c.query));
        EXPECT_EQ(shownRows(picker), c.shown) << c.query.toStdString();
        EXPECT_EQ(picker.findChild<QLabel*>(QStringLiteral("noMatchText"))->isHidden(), !c.shown.isEmpty());
        // With no row shown there is nothing to select, so the button has to be off for exactly
        // the queries that found nobody.
        EXPECT_EQ(all->isEnabled(), !c.shown.isEmpty());
    }

    // Ticking under one search and another keeps both, in the list's order; the row shows its tick.
    ASSERT_NO_FATAL_FAILURE(search(picker, QStringLiteral("citra")));
    ASSERT_NO_FATAL_FAILURE(tick(picker, "3"));
    EXPECT_EQ(ts::cellNames(rows(picker), "3").first(), "ticked");
    ASSERT_NO_FATAL_FAILURE(search(picker, QStringLiteral("ahmad")));
    ASSERT_NO_FATAL_FAILURE(tick(picker, "1"));
    // Letters typed on the list jump to the row whose name starts with them; Space ticks it.
    ASSERT_NO_FATAL_FAILURE(search(picker, QString()));
    // Typed one after another, the letters make up "ded", which only the name in row 3 starts
    // with.
    for (const Qt::Key key : {Qt::Key_D, Qt::Key_E, Qt::Key_D})
        ASSERT_NO_FATAL_FAILURE(ts::pressKey(rows(picker), key));
    EXPECT_EQ(rows(picker)->currentRow(), 3) << "Dedi Budiman";
    // One step up from row 3 is row 2, Citra, who was ticked under the first search, so the next
    // Space takes her tick away.
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(rows(picker), Qt::Key_Up));
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(rows(picker), Qt::Key_Space));
    EXPECT_EQ(ids(picker.chosen()), QStringList({"1"})) << "Citra's tick taken off";
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(rows(picker), Qt::Key_Space));
    // Ahmad stands before Citra although her tick is the newer one: the result follows the list
    // and not the order of ticking.
    EXPECT_EQ(ids(picker.chosen()), QStringList({"1", "3"}));
    // Select-all works on the students shown; those hidden keep their state.
    ASSERT_NO_FATAL_FAILURE(search(picker, QStringLiteral("budi")));
    // Neither of the two students shown, 2 and 4, is ticked yet, so the button offers to select.
    // Once both are, it offers the opposite.
    EXPECT_EQ(all->text(), "Pilih Semua");
    click(all);
    EXPECT_EQ(all->text(), "Batal Pilih Semua");
    // Students 1 and 3 are hidden by the search and keep their ticks, so selecting the two shown
    // makes four.
    EXPECT_EQ(ids(picker.chosen()), QStringList({"1", "2", "3", "4"}));
    click(all);
    EXPECT_EQ(ids(picker.chosen()), QStringList({"1", "3"}));
    // Counts students 1 and 3 and also the preselected id "9", which has stayed through the
    // searches and both uses of select-all.
    EXPECT_EQ(count->text(), "3 dipilih");
    ASSERT_NO_FATAL_FAILURE(search(picker, QString()));
    ts::saveGrab(&picker, QStringLiteral("student_picker"));

    // Single choice: no select-all, a second tick replaces the first, unticking leaves none.
    StudentPickerDialog single(list(), {QStringLiteral("2")}, true, &window);
    single.show();
    EXPECT_EQ(single.findChild<QWidget*>(QStringLiteral("selectAllButton")), nullptr);
    ASSERT_NO_FATAL_FAILURE(tick(single, "4"));
    EXPECT_EQ(ids(single.chosen()), QStringList({"4"}));
    ASSERT_NO_FATAL_FAILURE(tick(single, "4"));
    EXPECT_TRUE(single.chosen().isEmpty());

    // The flow: "Pilih (0)" gives an empty list, "Batal" none.
    std::optional<std::optional<QList<StudentModel>>> result;
    // Kept in a named variable because the captures of a coroutine lambda live in the lambda
    // object. A temporary would be gone by the time the suspended coroutine resumes and writes
    // `result`.
    auto run = [&]() -> QCoro::Task<> { result = co_await showStudentPicker(&window, {}, {}, false); };
    toolkit::fireAndForget(run());
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() != nullptr; }));
    // The flow is started with an empty student list, so select-all has nothing to work on.
    EXPECT_FALSE(inDialog(QStringLiteral("selectAllButton"))->isEnabled());
    click(inDialog(QStringLiteral("confirmButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_TRUE((*result)->isEmpty());
    // Cleared before the second run; otherwise the wait below would be satisfied by the answer of
    // the first.
    result.reset();
    toolkit::fireAndForget(run());
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() != nullptr; }));
    click(inDialog(QStringLiteral("cancelButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value());
}

} // namespace

// ---- The service form -----------------------------------------------------------------------------

namespace {

// Drives the real form and its list against the demo school, or, in the first test, the form's
// state alone. The archive test derives from it for the sign-in, list and menu helpers.
class LayananFormTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    QString scalar(const QString& statement) { return localbase().db().scalar(statement); }
    void sql(const QString& statement) { localbase().db().exec(statement); }
    QString classId(const QString& name) { return scalar("SELECT id FROM classes WHERE name = '" + name + "'"); }
    // Builds a student in memory. The id and class id need not exist in the database, since the
    // state test merely compares them.
    static StudentModel pupil(const QString& id, const QString& classId)
    {
        StudentModel s;
        s.id = id;
        s.fullName = "Siswa " + id;
        s.classId = classId;
        return s;
    }
    BkLayananScreen* openList(const QString& route, const QString& className)
    {
        navigator->pushNamed(route);
        auto* screen = qobject_cast<BkLayananScreen*>(navigator->currentPage());
        // Waits for a load that has begun and also ended. isLoading() on its own would be false
        // before the first load starts, and the class list could still be empty.
        if (!screen
            || !ts::waitUntil([&] { return screen->loads()->loadsBegun() > 0 && !screen->loads()->isLoading(); },
                              15000))
            return nullptr;
        auto* classes = screen->findChild<toolkit::DropDown*>(QStringLiteral("classPicker"));
        ts::chooseEntryAt(classes, classes->findData(classId(className)));
        // chooseEntryAt reports trouble through fatal assertions, which do not leave this
        // function. The check turns such a failure into the null that callers test for.
        if (::testing::Test::HasFatalFailure())
            return nullptr;
        ts::waitUntil([&] { return !screen->loads()->isLoading(); });
        return screen;
    }
    // Null when no dialog is open and also while the student picker lies on top, because the cast
    // accepts the form alone. The tests use both meanings to wait for the form to close or to come
    // back.
    BkLayananFormDialog* form() const { return qobject_cast<BkLayananFormDialog*>(dialog()); }
    // Looks inside the open form and uses it without a check, so form() must not be null at the
    // time of the call.
    template <typename T = QWidget> T* field(const QString& name) const { return form()->findChild<T*>(name); }
    // Scrolls the form to the part named `name` and saves a picture of it.
    void grabAt(const QString& name, const QString& picture)
    {
        // Pending layout work is done first, so that scrolling uses the final positions, and the
        // events are run once more before the picture is taken.
        ts::runPosted();
        form()->findChild<QScrollArea*>(QStringLiteral("layananFormScroll"))->ensureWidgetVisible(field(name), 0, 40);
        ts::runPosted();
        ts::saveGrab(form(), picture);
    }
    static void choose(toolkit::DropDown* box, const QString& key) { ts::chooseEntryAt(box, box->findData(key)); }
    // The menu button of the shown card titled `title`; none when no such card shows.
    static QWidget* cardMenu(BkLayananScreen* screen, const QString& title)
    {
        // Goes over the shown cards only, so a card that is still a child of the screen but hidden
        // is not clicked by mistake.
        for (QWidget* card : ts::shownChildren(screen, QStringLiteral("layananCard")))
            if (card->findChild<QLabel*>(QStringLiteral("layananTitle"))->text() == title)
                return card->findChild<QWidget*>(QStringLiteral("layananMenu"));
        return nullptr;
    }
};

TEST_F(LayananFormTest, KindAndFormChangesAdjustClassesAndStudentsAndTheStageFollowsTheTexts)
{
    signIn(QStringLiteral("bk@demo.wiramani.id"));
    const QList<StudentModel> students = {pupil("a1", "A"), pupil("a2", "A"), pupil("b1", "B"), pupil("b2", "B")};
    // Class A is the one chosen on the screen and individual counselling is the first kind
    // allowed; the expectations below follow from these two values.
    BkLayananFormState::Input input{.students = students,
                                    .classes = {},
                                    .selectedClassId = QStringLiteral("A"),
                                    .kinds = {QStringLiteral("perorangan"), QStringLiteral("kelompok")}};
    BkLayananFormState fresh(input);
    EXPECT_EQ(fresh.jenisLayanan, "perorangan") << "the first allowed kind";
    EXPECT_EQ(fresh.bentuk, "individu");
    // A new service starts with the time of its first stage already set.
    EXPECT_TRUE(fresh.waktuTahap1.has_value());
    // Starting from the problem panel's students: one is individual counselling, more a group.
    struct Start {
        QList<StudentModel> students;
        QString kind, form;
    };
    for (const Start& c : QList<Start>{{{students[0]}, "perorangan", "individu"},
                                       {{students[0], students[1]}, "kelompok", "kelompok"}}) {
        BkLayananFormState::Input from = input;
        // The kinds are turned round, so "the first allowed kind" would now be group counselling.
        // One starting student must still give the individual kind, which shows that the number of
        // students outranks the order.
        from.kinds = {QStringLiteral("kelompok"), QStringLiteral("perorangan")};
        from.initialStudents = c.students;
        BkLayananFormState started(from);
        EXPECT_EQ(started.jenisLayanan, c.kind);
        EXPECT_EQ(started.bentuk, c.form);
        EXPECT_EQ(started.selectedStudents.size(), c.students.size());
        // The class comes out as A in both runs, and the students keep their number whichever kind
        // was picked.
        EXPECT_EQ(QStringList(started.selectedClassIds.begin(), started.selectedClassIds.end()), QStringList({"A"}));
    }

    struct Case {
        const char* what;
        std::function<void(BkLayananFormState&)> change;
        QString bentuk;
        QStringList classes;  // sorted
        QStringList students; // in order
        QString button;
    };
    // The steps run on one shared state, so each starts where the one before it ended and they
    // cannot be reordered. The texts of `button` follow the form: in the group form it counts
    // students and classes, in the individual form it names the one student.
    const QList<Case> cases = {
        {"group counselling takes the group form and keeps the classes",
         [](BkLayananFormState& s) { s.chooseKind("kelompok"); },
         "kelompok",
         {"A"},
         {"a1", "a2"},
         "Siswa (2) • 1 kelas"},
        {"a second class adds its students to the pool",
         [&](BkLayananFormState& s) {
             // The class is added before students of B are set. With A and B both chosen, the
             // three students belong to chosen classes, and dropping A in the next step leaves b1
             // and b2.
             s.toggleClass("B");
             s.setStudents({students[0], students[2], students[3]});
         },
         "kelompok",
         {"A", "B"},
         {"a1", "b1", "b2"},
         "Siswa (3) • 2 kelas"},
        {"dropping a class drops its students",
         [](BkLayananFormState& s) { s.toggleClass("A"); },
         "kelompok",
         {"B"},
         {"b1", "b2"},
         "Siswa (2) • 1 kelas"},
        {"the individual form keeps the screen's class alone and one student",
         [&](BkLayananFormState& s) {
             // The step before left only B, so toggling A makes two classes. Changing to the
             // individual form then falls back to A, the screen's class, and to the first student
             // in the given order: of a2, a1, b1 it keeps a2.
             s.toggleClass("A");
             s.setStudents({students[1], students[0], students[2]});
             s.chooseForm("individu");
         },
         "individu",
         {"A"},
         {"a2"},
         "Siswa a2"},
        {"a consultation is individual",
         [](BkLayananFormState& s) { s.chooseKind("konsultasi"); },
         "individu",
         {"A"},
         {"a2"},
         "Siswa a2"},
    };
    BkLayananFormState state(input);
    // Two students are set while the form is still individual; the first case checks that turning
    // it into a group keeps both.
    state.setStudents({students[0], students[1]});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(state);
        EXPECT_EQ(state.bentuk, c.bentuk);
        QStringList classes(state.selectedClassIds.begin(), state.selectedClassIds.end());
        // The chosen classes are sorted before comparing, so the check does not depend on the
        // order in which the container yields them.
        classes.sort();
        EXPECT_EQ(classes, c.classes);
        QStringList ids;
        for (const StudentModel& s : state.selectedStudents)
            ids << s.id;
        EXPECT_EQ(ids, c.students);
        EXPECT_EQ(state.studentsButtonLabel(), c.button);
    }
    BkLayananFormState empty(input);
    empty.chooseKind("kelompok");
    // A was chosen from the start, so this toggle removes it and leaves a group with no class and
    // no student, which also makes saveRefusal() answer.
    empty.toggleClass("A");
    EXPECT_EQ(empty.studentsButtonLabel(), "Pilih Siswa (0 kelas)");
    EXPECT_EQ(empty.saveRefusal().value_or(""), "Pilih minimal satu siswa.");

    // The stage: the last stage with text, else the one kept.
    BkLayananModel stored;
    stored.id = QStringLiteral("x");
    // Stage 2 is the value to fall back on in the table below, and its rows show when it is kept
    // and when the texts override it.
    stored.tahap = 2;
    input.existing = stored;
    BkLayananFormState edited(input);
    struct Stage {
        QString orientasi, inti, analisis, evaluasi;
        int tahap;
    };
    // Blanks count as no text, so the first two rows keep the stored 2. One text in the
    // orientation alone gives 1, so the stage can also go down. Either the analysis or the
    // evaluation is enough for 3, even when earlier parts are empty.
    for (const Stage& c : QList<Stage>{{"", "", "", "", 2},
                                       {"  ", " ", "", "", 2},
                                       {"a", "", "", "", 1},
                                       {"a", "b", "", "", 2},
                                       {"", "", "", "e", 3},
                                       {"", "b", "c", "", 3}}) {
        edited.pendahuluan = c.orientasi;
        edited.inti = c.inti;
        edited.analisisKesimpulan = c.analisis;
        edited.evaluasi = c.evaluasi;
        EXPECT_EQ(edited.computeTahap(), c.tahap) << c.orientasi.toStdString() << "/" << c.inti.toStdString();
    }
    // Surrounding blanks are cut first, so a text made of blanks alone ends as no value and not as
    // an empty one.
    EXPECT_EQ(_nullIfEmpty("  x "), std::optional<QString>("x"));
    EXPECT_EQ(_nullIfEmpty("   "), std::nullopt);
}

// The form takes the window's width less 8 on each side and 92 % of its height, and follows the
// window when it changes: at the desktop size and at a phone's.
TEST_F(LayananFormTest, TheFormTakesTheWindowLessItsEdgesAndMostOfItsHeight)
{
    signIn(QStringLiteral("bk@demo.wiramani.id"));
    window.resize(1366, 768);
    BkLayananScreen* screen = openList(AppRoutes::bkSiswaBermasalah, "7A");
    ASSERT_NE(screen, nullptr);
    click(screen->findChild<QWidget*>(QStringLiteral("addLayananButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return form() != nullptr && form()->isVisible(); }));
    // The dialog stays open through both sizes; the second round therefore tests that it follows a
    // window that shrinks, not just that it opens at the right size.
    for (const QSize size : {QSize(1366, 768), QSize(400, 800)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        // For 1366 by 768 this gives 1350 by 707, since 768 times 0.92 is 706.56 and is rounded;
        // for 400 by 800 it gives 384 by 736.
        const QSize wanted(size.width() - 16, int(std::lround(size.height() * 0.92)));
        ASSERT_TRUE(ts::waitUntil([&] { return form()->size() == wanted; })) << form()->width();
        // The position is compared in the window's own coordinates, so the form is expected in the
        // middle of the window wherever that stands on the desktop.
        EXPECT_EQ(form()->geometry().center(), window.rect().center());
        ts::saveGrab(&window, QStringLiteral("bk_layanan_form_%1").arg(size.width()));
    }
    form()->reject();
}

TEST_F(LayananFormTest, AServiceIsCreatedThroughItsStagesEditedAndAFailedSaveKeepsItsTimes)
{
    // Emptying the table first lets the later statements read the one service of this test without
    // naming it.
    sql("DELETE FROM bk_layanan");
    signIn(QStringLiteral("bk@demo.wiramani.id"));
    BkLayananScreen* screen = openList(AppRoutes::bkSiswaBermasalah, "7A");
    ASSERT_NE(screen, nullptr);
    click(screen->findChild<QWidget*>(QStringLiteral("addLayananButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return form() != nullptr; }));
    EXPECT_EQ(field<QLabel>(QStringLiteral("formTitle"))->text(), "Tambah Layanan BK");
    // Group counselling leads the list of kinds and yet the individual kind is preselected, so the
    // form does not simply take the first entry here.
    EXPECT_EQ(field<toolkit::DropDown>(QStringLiteral("kindField"))->comboBox()->itemText(0), "Konseling Kelompok");
    EXPECT_EQ(field<toolkit::DropDown>(QStringLiteral("kindField"))->currentText(), "Konseling Perorangan");
    EXPECT_TRUE(field(QStringLiteral("warningField"))->isVisibleTo(form()));
    // One label per stage, in stage order. The pointers are used again after the failed save,
    // which works because the same dialog is still open then.
    const QList<QLabel*> times = form()->findChildren<QLabel*>(QStringLiteral("waktuText"));
    ASSERT_EQ(times.size(), 3);
    // Only the first stage has its time when a new form opens; the other two get theirs later, on
    // saving.
    EXPECT_NE(times[0]->text(), "Waktu belum diatur");
    EXPECT_EQ(times[1]->text(), "Waktu belum diatur");

    // A title of blanks is refused; so is a service without students.
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(field<toolkit::TextField>(QStringLiteral("titleField")), QStringLiteral("   ")));
    click(field(QStringLiteral("saveButton")));
    EXPECT_EQ(field<toolkit::TextField>(QStringLiteral("titleField"))->errorText(), "Wajib diisi");
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(field<toolkit::TextField>(QStringLiteral("titleField")), QStringLiteral("Sering terlambat")));
    // With a proper title in place the refusal now comes from the missing student. The count below
    // confirms that neither attempt wrote a row.
    click(field(QStringLiteral("saveButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Pilih minimal satu siswa.")));
    EXPECT_EQ(scalar("SELECT count(*) FROM bk_layanan"), "0");

    // The picker over the class's students, single choice.
    BkLayananFormDialog* dialog = form();
    click(field(QStringLiteral("studentsButton")));
    // `this->` is needed because the local variable `dialog` hides the fixture's method of the
    // same name.
    ASSERT_TRUE(ts::waitUntil([&] { return qobject_cast<StudentPickerDialog*>(this->dialog()) != nullptr; }));
    auto* picker = qobject_cast<StudentPickerDialog*>(this->dialog());
    EXPECT_EQ(picker->findChild<QWidget*>(QStringLiteral("selectAllButton")), nullptr);
    // The picker must offer the whole class, and the database supplies the number, so the test
    // does not depend on the size of the demo class.
    EXPECT_EQ(picker->shown().size(),
              scalar("SELECT count(*) FROM students WHERE class_id = '" + classId("7A") + "'").toInt());
    // Copied, because the picker is closed before the name and id are compared with the form and
    // the stored row.
    const StudentModel chosen = picker->shown().at(1);
    // Single choice: the second tick replaces the first.
    auto* list = ts::paintedList(picker, QStringLiteral("pickerList"));
    ASSERT_NE(list, nullptr);
    for (const QString& id : {picker->shown().at(0).id, chosen.id})
        ASSERT_NO_FATAL_FAILURE(ts::clickRow(list, list->rowOf(id)));
    ASSERT_EQ(picker->chosen().size(), 1);
    ts::saveGrab(picker, QStringLiteral("layanan_student_picker"));
    click(picker->findChild<QWidget*>(QStringLiteral("confirmButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return form() == dialog; }));
    EXPECT_EQ(field<QPushButton>(QStringLiteral("studentsButton"))->text(), chosen.fullName);

    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(field<toolkit::TextField>(QStringLiteral("caseField")), QStringLiteral("Disiplin")));
    choose(field<toolkit::DropDown>(QStringLiteral("warningField")), "sp1");
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field<toolkit::TextArea>(QStringLiteral("orientasiField")),
                                         QStringLiteral("Membangun kepercayaan")));
    grabAt(QStringLiteral("waktuTile1"), QStringLiteral("layanan_form_stage1"));
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(field<toolkit::TextArea>(QStringLiteral("intiField")), QStringLiteral("Menggali penyebab")));
    click(field(QStringLiteral("roleChip_wali_kelas")));
    auto* person = field<toolkit::DropDown>(QStringLiteral("personField_wali_kelas"));
    // The persons for a role are read only after its chip is clicked and arrive later, so the box
    // is empty at first and must be filled before an entry is chosen.
    ASSERT_TRUE(ts::waitUntil([&] { return person->count() > 0; }, 10000)) << "the party users arrive";
    // The id is noted before the choice so that the stored party can be compared with it at the
    // end.
    const QString homeroom = person->comboBox()->itemData(0).toString();
    ts::chooseEntryAt(person, 0);
    grabAt(QStringLiteral("waktuTile2"), QStringLiteral("layanan_form_stage2"));
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(field<toolkit::TextArea>(QStringLiteral("evaluasiField")), QStringLiteral("Terlambat berkurang")));
    QStringList segments;
    for (QWidget* s : dialog->findChildren<QWidget*>(QStringLiteral("stageSegment")))
        segments << s->property("state").toString();
    // Texts now stand in the orientation, core and evaluation parts, which makes stage 3 the
    // current one and the two before it done.
    EXPECT_EQ(segments, QStringList({"done", "done", "current"}));
    grabAt(QStringLiteral("waktuTile3"), QStringLiteral("layanan_form_stage3"));

    // A failed save says so and keeps the times it set.
    sql("REVOKE EXECUTE ON FUNCTION public.save_bk_layanan(uuid, jsonb, uuid[]) FROM authenticated");
    click(field(QStringLiteral("saveButton")));
    EXPECT_TRUE(ts::waitUntil([&] {
        return notice() == "Gagal menyimpan: Anda tidak memiliki akses untuk melakukan tindakan ini.";
    })) << notice().toStdString();
    ASSERT_EQ(form(), dialog);
    // Both labels have left their "not set" text although nothing was stored, so the times belong
    // to the form and survive the refusal.
    EXPECT_NE(times[1]->text(), "Waktu belum diatur");
    EXPECT_NE(times[2]->text(), "Waktu belum diatur");
    // Had the form stayed in its saving state, the second attempt below could not be made from it.
    EXPECT_FALSE(dialog->isSaving());
    sql("GRANT EXECUTE ON FUNCTION public.save_bk_layanan(uuid, jsonb, uuid[]) TO authenticated");
    // Noted before the click, so that the wait further down recognises a reload caused by this
    // save and not an earlier one.
    const int loads = screen->loads()->loadsBegun();
    click(field(QStringLiteral("saveButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return form() == nullptr; }, 10000));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->loads()->loadsBegun() > loads && !screen->loads()->isLoading(); }));
    // Checks the values typed, the stage worked out from them, the three times, the party and the
    // student in one go. Booleans appear as "t", and a null would shorten the text because
    // concat_ws skips it.
    EXPECT_EQ(scalar("SELECT concat_ws('|', judul, jenis_layanan, bentuk, jenis_kasus, jenis_peringatan, tahap, "
                     "waktu_tahap1 IS NOT NULL, waktu_tahap2 IS NOT NULL, waktu_tahap3 IS NOT NULL, "
                     "pihak_orang->0->>'user_id', (SELECT string_agg(student_id::text, ',') FROM bk_layanan_siswa "
                     "WHERE layanan_id = l.id)) FROM bk_layanan l"),
              "Sering terlambat|perorangan|individu|Disiplin|sp1|3|t|t|t|" + homeroom + "|" + chosen.id);

    // The card's menu offers the archive at stage 3 only; "Edit" opens the form filled.
    ASSERT_FALSE(ts::waitShown(screen, QStringLiteral("layananCard")).isEmpty());
    QWidget* card = screen->findChild<QWidget*>(QStringLiteral("layananCard"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->property("menuItems").toStringList(), QStringList({"Edit", "Hapus", "Cetak PDF Arsip"}));
    ts::chooseInPopup(screen, cardMenu(screen, QStringLiteral("Sering terlambat")), QStringLiteral("Edit"));
    ASSERT_TRUE(ts::waitUntil([&] { return form() != nullptr; }));
    EXPECT_EQ(field<QLabel>(QStringLiteral("formTitle"))->text(), "Edit Layanan BK");
    EXPECT_EQ(field<toolkit::TextField>(QStringLiteral("titleField"))->text(), "Sering terlambat");
    EXPECT_EQ(field<QPushButton>(QStringLiteral("studentsButton"))->text(), chosen.fullName);
    // Removing the evaluation and, in the next line, the core text leaves the orientation as the
    // only part with text, since the analysis was never filled in.
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field<toolkit::TextArea>(QStringLiteral("evaluasiField")), QString()));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field<toolkit::TextArea>(QStringLiteral("intiField")), QString()));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field<toolkit::TextField>(QStringLiteral("titleField")),
                                         QStringLiteral("Sering terlambat (lanjutan)")));
    click(field(QStringLiteral("saveButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return form() == nullptr; }, 10000));
    // The stage falls from 3 to 1 with the removed texts and the time of stage 2 is cleared with
    // it. The last part confirms that the edited record still belongs to the signed-in counsellor.
    EXPECT_EQ(scalar("SELECT concat_ws('|', judul, tahap, waktu_tahap2 IS NULL, bk_id = (SELECT id FROM users WHERE "
                     "email = 'bk@demo.wiramani.id')) FROM bk_layanan"),
              "Sering terlambat (lanjutan)|1|t|t");
    ASSERT_TRUE(ts::waitUntil([&] {
        // Looked up afresh on each try, because the reload may replace the card and for a moment
        // there may be none.
        QWidget* c = screen->findChild<QWidget*>(QStringLiteral("layananCard"));
        return c && c->property("menuItems").toStringList() == QStringList({"Edit", "Hapus"});
    }));

    // "Hapus" deletes at once.
    ts::chooseInPopup(screen, cardMenu(screen, QStringLiteral("Sering terlambat (lanjutan)")), QStringLiteral("Hapus"));
    // The row goes without a further click, so no question is put between the menu entry and the
    // deletion.
    ASSERT_TRUE(ts::waitUntil([&] { return scalar("SELECT count(*) FROM bk_layanan") == "0"; }));
}

} // namespace

// ---- The archive sheet of the demo's finished service -----------------------------------------------

namespace {

// A save that answers after its dialog was closed still brings the new service onto the list.
TEST_F(LayananFormTest, TheListShowsANewServiceAlsoWhenItsDialogWasClosedWhileSaving)
{
    // Deliberately keeps to the starting list's own path and enters the form from a student's
    // counselling button. That way brings the student along, so a title is the one thing left to
    // type before saving.
    signIn(QStringLiteral("bk@demo.wiramani.id"));
    navigator->pushNamed(AppRoutes::bkSiswaBermasalah);
    auto* screen = qobject_cast<BkLayananScreen*>(navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(
        ts::waitUntil([&] { return screen->loads()->loadsBegun() > 0 && !screen->loads()->isLoading(); }, 15000));
    auto* classes = screen->findChild<toolkit::DropDown*>(QStringLiteral("classPicker"));
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(classes, classes->findData(classId("8B"))));
    const QList<QWidget*> counsel = ts::waitShown(screen, QStringLiteral("konselingButton"));
    ASSERT_FALSE(counsel.isEmpty());
    click(counsel.first());
    ASSERT_TRUE(ts::waitUntil([&] { return form() != nullptr; }));
    const QString title = QStringLiteral("Konseling setelah ujian");
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field(QStringLiteral("titleField")), title));
    const int loads = screen->loads()->loadsBegun();

    // "Simpan", then the close button before the event loop has run: the save is on its way.
    auto* save = field(QStringLiteral("saveButton"));
    auto* close = field(QStringLiteral("closeButton"));
    ASSERT_TRUE(save && close && save->isVisible() && close->isVisible());
    // QTest::mouseClick delivers the events directly. The save therefore starts inside this call,
    // and its answer cannot be handled before the close button is clicked, as no event loop runs
    // in between.
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(form()->isSaving());
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_EQ(form(), nullptr) << "closed by the click, before the save answered";

    // First the row must exist, which shows that closing the dialog did not call the save off;
    // what the screen does with it is checked separately.
    ASSERT_TRUE(
        ts::waitUntil([&] { return scalar("SELECT count(*) FROM bk_layanan WHERE judul = '" + title + "'") == "1"; }));
    EXPECT_TRUE(ts::waitUntil([&] {
        // Demands a load newer than the noted count and its end. Without this a card could be
        // looked for in the list as it was before the save.
        if (screen->loads()->loadsBegun() == loads || screen->loads()->isLoading())
            return false;
        for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("layananCard")))
            if (card->property("title").toString() == title)
                return true;
        return false;
    })) << "the list reloaded after the save";
}

// Adds a temporary home and a recording sharer to the form fixture, so that the archive sheet can
// be taken from memory and read back.
class LayananArchiveTest : public LayananFormTest {
protected:
    // `folders` below is built from this directory's path, so the order of the two members must be
    // kept.
    QTemporaryDir home;
    platform::ScopedOverride<platform::TempFolders> folders{home.path()};
    platform::ScopedOverride<platform::RecordingSharer> sharer;
};

TEST_F(LayananArchiveTest, TheSeededFinishedServicePrintsItsArchiveSheetFromTheCardMenu)
{
    signIn(QStringLiteral("bk@demo.wiramani.id"));
    BkLayananScreen* screen = openList(AppRoutes::bkSiswaBermasalah, "7A");
    ASSERT_NE(screen, nullptr);
    std::optional<BkLayananModel> finished;
    // Searches the list after the filter for class 7A, so finding the service also shows that it
    // belongs to the class chosen. The copy outlives the list being reloaded.
    for (const BkLayananModel& m : screen->_filtered())
        if (m.judul == "Sering terlambat masuk kelas pagi")
            finished = m;
    ASSERT_TRUE(finished.has_value());
    ASSERT_EQ(finished->tahap, 3);
    // Only a stage-3 card offers the archive.
    for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("layananCard"))) {
        // The stage is read from the text that the card displays and then held against its menu.
        // Comparing the two as booleans checks both directions: a stage-3 card must offer the
        // archive and another card must not.
        const bool stage3 = card->findChild<QWidget*>(QStringLiteral("layananSubtitle"))
                                ->property("text")
                                .toString()
                                .contains("Tahap 3/3");
        EXPECT_EQ(card->property("menuItems").toStringList().contains("Cetak PDF Arsip"), stage3)
            << card->property("title").toString().toStdString();
    }
    ts::saveGrab(&window, QStringLiteral("layanan_list_7a"));

    // Cancelled: no notice and the list comes back.
    ts::chooseInPopup(screen, cardMenu(screen, finished->judul), QStringLiteral("Cetak PDF Arsip"));
    // Waiting for the share button, and not just for a dialog, makes sure that the sheet is
    // finished and the actions are there.
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() && inDialog(QStringLiteral("action_share")); }, 20000));
    // The cards are out of sight while the archive dialog is open, which is why both the cancelled
    // and the completed run end by waiting for them to return.
    EXPECT_FALSE(screen->cards()->isVisible());
    ts::pressKey(dialog(), Qt::Key_Escape);
    ASSERT_TRUE(ts::waitUntil([&] { return screen->cards()->isVisible(); }));
    EXPECT_TRUE(sharer->shared().isEmpty());

    ts::chooseInPopup(screen, cardMenu(screen, finished->judul), QStringLiteral("Cetak PDF Arsip"));
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() && inDialog(QStringLiteral("action_share")); }, 20000));
    click(inDialog(QStringLiteral("action_share")));
    ASSERT_TRUE(ts::waitUntil([&] { return !sharer->shared().isEmpty(); }, 10000));
    // The file is named after the record's id, so archives of two services with the same title get
    // different names.
    EXPECT_EQ(sharer->shared().last().fileName, "arsip_layanan_bk_" + finished->id + ".pdf");
    const QByteArray bytes = sharer->shared().last().bytes;
    const ts::PdfReadBack sheet =
        ts::readBack(bytes, QStringLiteral("screenshots"), QStringLiteral("layanan_arsip_pdf"), 90);
    const QString text = ts::squeezed(sheet.text);
    // The expected texts are squeezed in the same way as the sheet's text, so both sides are
    // compared in one form. They cover the heading, the choices written out as labels, stage
    // headings, a stage text and the first student's name.
    for (const QString& expected :
         {QStringLiteral("LEMBAR LAYANAN BK"), QStringLiteral("Sering terlambat masuk kelas pagi"),
          QStringLiteral("Konseling Perorangan"), QStringLiteral("SP 1"), QStringLiteral("Kedisiplinan"),
          QStringLiteral("Tahap 1 — Orientasi"), QStringLiteral("Tahap 3 — Analisis, Kesimpulan & Evaluasi"),
          QStringLiteral("Dalam satu minggu terakhir siswa tidak terlambat"), QStringLiteral("Rina Marlina"),
          finished->studentNames.first()})
        EXPECT_TRUE(text.contains(ts::squeezed(expected))) << expected.toStdString() << "\n" << text.toStdString();
    for (const QString& font : ts::fonts(bytes))
        EXPECT_TRUE(font.endsWith(" yes")) << font.toStdString();
    ASSERT_TRUE(ts::waitUntil([&] { return screen->cards()->isVisible(); }));
}

} // namespace

// ---- Class programmes -------------------------------------------------------------------------------

namespace {

// Fixes the shape of the row a plan entry is written as. The column count matters because an
// update writes the whole row: a column left out would keep its old value unnoticed, and an extra
// one might be refused by the table.
TEST(BkProgramRecord, TheEntryRowWritesEveryColumnEmptyTextsAsTextAndUnchosenCodesAsNull)
{
    BkProgramSiswaModel e;
    // A recognisable value, so that the id would show up if the row carried it.
    e.id = QStringLiteral("not written");
    e.programId = QStringLiteral("p");
    e.studentId = QStringLiteral("s");
    // One text is a null QString and the next an empty one; both must end up in the row as empty
    // text and not as JSON null.
    e.hasilTest = QString();
    e.sekolahTujuan = QStringLiteral("");
    e.sertifikatNasional = 2;
    // Filled so that the count of 22 below would notice these joined values if they were put into
    // the row.
    e.setJoined(QStringLiteral("Ahmad"), QStringLiteral("1"), QStringLiteral("9A"));
    const QJsonObject row = e.toMap();
    EXPECT_EQ(row.size(), 22);
    EXPECT_FALSE(row.contains("id"));
    // No tests is written as an empty array, which is a different thing from null for the column
    // that takes the list.
    EXPECT_TRUE(row.value("test_dilakukan").isArray());
    EXPECT_TRUE(row.value("test_dilakukan").toArray().isEmpty());
    EXPECT_EQ(row.value("sekolah_tujuan"), QJsonValue(QString()));
    EXPECT_EQ(row.value("hasil_test"), QJsonValue(QString()));
    // These are picked from lists, so nothing chosen means null, while the typed texts above stay
    // empty strings.
    for (const char* code :
         {"minat", "jenjang_sekolah", "jurusan_sekolah", "provinsi", "kabupaten", "jalur", "bidang_karir"})
        EXPECT_TRUE(row.value(code).isNull()) << code;
    EXPECT_EQ(row.value("sertifikat_nasional").toInt(), 2);
    EXPECT_EQ(row.value("sertifikat_kabupaten").toInt(), 0);
    EXPECT_EQ(bkProgramKategoriLabel("studi"), "Perencanaan Studi");
    // A key without a label of its own is returned as it is, so an unfamiliar category still shows
    // something.
    EXPECT_EQ(bkProgramKategoriLabel("lainnya"), "lainnya");
}

TEST_F(BkLayananWritesTest, ProgrammesAreOnePerClassAndCategoryAndTakeTheirEntriesWithThem)
{
    TestServer& server = localbase();
    const QString klass = scalar("SELECT id FROM classes WHERE name = '7B'");
    // Counts the programmes of this one class, so that others in the demo school do not disturb
    // the comparison with `before`.
    const QString programs = "SELECT count(*) FROM bk_program WHERE class_id = '" + klass + "'";
    const QString before = scalar(programs);
    BkService nobody(clientAs(server, QString()));
    try {
        ts::waitFor(nobody.createProgram(klass, QStringLiteral("karier")));
        ADD_FAILURE() << "created without a session";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Exception: Sesi tidak valid");
    }
    // A signed-in user of another role is refused as well, which shows that a session alone is not
    // enough to create a programme.
    BkService homeroom(clientAs(server, QStringLiteral("walikelas2@demo.wiramani.id")));
    EXPECT_THROW(ts::waitFor(homeroom.createProgram(klass, QStringLiteral("karier"))), std::exception);
    EXPECT_EQ(scalar(programs), before);

    BkService service(clientAs(server, QStringLiteral("bk@demo.wiramani.id")));
    const BkProgramModel created = ts::waitFor(service.createProgram(klass, QStringLiteral("karier")));
    EXPECT_EQ(created.classId, klass);
    // The class name is not passed in, so it must come back with the created programme.
    EXPECT_EQ(created.className.value_or(""), "7B");
    try {
        ts::waitFor(service.createProgram(klass, QStringLiteral("karier")));
        ADD_FAILURE() << "a second programme of a category";
    } catch (const std::exception& e) {
        // The second programme for the same class and category fails in the write itself, which is
        // why its message has the saving prefix and not the one for a missing session.
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Exception: Gagal menyimpan data: ")) << e.what();
    }
    EXPECT_EQ(scalar(programs).toInt(), before.toInt() + 1);

    const QStringList students = studentsOf("7B", 2);
    // Two entries are needed: one is deleted by itself, and the other must still be there to show
    // that deleting the programme takes it along.
    for (const QString& student : students) {
        BkProgramSiswaModel e;
        e.programId = created.id;
        e.studentId = student;
        e.bidangKarir = QStringLiteral("teknologi");
        e.pelajaranSejalan = QStringLiteral("Matematika");
        ts::waitFor(service.addProgramSiswa(e));
    }
    const QString entry = scalar("SELECT id FROM bk_program_siswa WHERE program_id = '" + created.id
                                 + "' AND student_id = '" + students[0] + "'");
    // Built from nothing and without the school subject that the first write set, so the update
    // reveals what happens to a field left out.
    BkProgramSiswaModel changed;
    changed.id = entry;
    changed.programId = created.id;
    changed.studentId = students[0];
    changed.bidangKarir = QStringLiteral("kesehatan");
    ts::waitFor(service.updateProgramSiswa(changed));
    // The subject "Matematika" from the first write is now null: updateProgramSiswa writes the row
    // as given and does not merge. Whoever edits an entry must start from its stored values, as
    // the form state further down does.
    EXPECT_EQ(scalar("SELECT concat_ws('|', bidang_karir, pelajaran_sejalan IS NULL, student_id) FROM "
                     "bk_program_siswa WHERE id = '"
                     + entry + "'"),
              "kesehatan|t|" + students[0]);
    ts::waitFor(service.deleteProgramSiswa(entry));
    EXPECT_EQ(scalar("SELECT count(*) FROM bk_program_siswa WHERE program_id = '" + created.id + "'"), "1");
    ts::waitFor(service.deleteProgram(created.id));
    // One entry was left before the programme was deleted and none is left after it, so no orphan
    // remains; the next line brings the class back to its starting count.
    EXPECT_EQ(scalar("SELECT count(*) FROM bk_program_siswa WHERE program_id = '" + created.id + "'"), "0");
    EXPECT_EQ(scalar(programs), before);
}

} // namespace

// ---- A student's plan entry ---------------------------------------------------------------------------

namespace {

// Makes a student who differs only in the grade, which may be missing, since the grade decides
// which of the two study forms is used.
StudentModel graded(const QString& id, std::optional<int> grade)
{
    StudentModel s;
    s.id = id;
    s.fullName = "Siswa " + id;
    s.grade = grade;
    return s;
}

// Supplies a programme with fixed ids; the tests that use it save nothing, so the ids need not
// exist in a database.
BkProgramModel programOf(const QString& kategori)
{
    BkProgramModel p;
    p.id = QStringLiteral("prog");
    p.classId = QStringLiteral("k");
    p.kategori = kategori;
    return p;
}

TEST(BkProgramEntry, ThePreviewOfEachCategory)
{
    BkProgramSiswaModel e;
    struct Case {
        const char* what;
        QString kategori;
        std::function<void(BkProgramSiswaModel&)> fill;
        QString preview;
    };
    // The previews differ in what happens to a missing value. An unset interest shows "-" and the
    // line of tests is left out altogether when there are none, whereas an empty text, as for
    // Jurusan in the third case, is shown as empty and not as "-".
    const QList<Case> cases = {
        {"interest and tests, one free", "peminatan",
         [](BkProgramSiswaModel& m) {
             m.minat = "ipa";
             // "iq" is a known key and is shown by its label "Tes IQ"; the free text has no label
             // and is shown as typed.
             m.testDilakukan = {"iq", "Tes bakat"};
         },
         "Minat: IPA\nTes: Tes IQ, Tes bakat"},
        {"no interest, no tests", "peminatan", [](BkProgramSiswaModel&) {}, "Minat: -"},
        {"university", "studi",
         [](BkProgramSiswaModel& m) {
             m.prodiPilihan = "Kedokteran";
             m.jurusan = "";
             m.jalur = "snbp";
         },
         "Prodi: Kedokteran | Jurusan:  | Jalur: SNBP"},
        {"school", "studi",
         [](BkProgramSiswaModel& m) {
             // The same category as the case before it. Having a school level filled in is what
             // switches the preview from the university line to the school line.
             m.jenjangSekolah = "ma";
             m.sekolahTujuan = "MAN 1 Medan";
         },
         "Jenjang: MA | Sekolah: MAN 1 Medan"},
        {"career keeps the stored key", "karier", [](BkProgramSiswaModel& m) { m.bidangKarir = "teknologi"; },
         "Bidang: teknologi | Saran Jurusan: -"},
    };
    for (const Case& c : cases) {
        BkProgramSiswaModel m;
        c.fill(m);
        EXPECT_EQ(_siswaPreview(c.kategori, m), c.preview) << c.what;
    }
}

TEST(BkProgramEntry, TheFormByGradeTestsProvincesCountsAndTheEntryWritten)
{
    struct Form {
        std::optional<int> grade;
        bool school;
    };
    // Grades 8 and 9 lead to the form for choosing a school and grade 11 to the other one; a
    // student without a grade, and below a class without students, get the other one too.
    for (const Form& f : QList<Form>{{8, true}, {9, true}, {11, false}, {std::nullopt, false}}) {
        const BkProgramSiswaFormState state(programOf("studi"), {graded("a", f.grade)}, std::nullopt);
        EXPECT_EQ(state.usesSchoolForm(), f.school) << f.grade.value_or(-1);
    }
    EXPECT_FALSE(BkProgramSiswaFormState(programOf("studi"), {}, std::nullopt).usesSchoolForm());

    BkProgramSiswaFormState state(programOf("karier"), {graded("a", 8), graded("b", 8)}, std::nullopt);
    // A new entry begins with the first student of the list, and its certificate counts begin as
    // the text "0" because they are typed fields.
    EXPECT_EQ(state.studentId.value_or(""), "a");
    EXPECT_EQ(state.sertifikatNasional, "0");
    // Four additions leave two tests. "  Tes bakat " is trimmed before it is added, the blanks add
    // nothing, and the typed "iq" is dropped because that key is already in the list.
    state.setTest("iq", true);
    state.testLain = "  Tes bakat ";
    state.addOtherTest();
    state.testLain = "   ";
    state.addOtherTest();
    state.testLain = "iq";
    state.addOtherTest();
    EXPECT_EQ(state.tests, QStringList({"iq", "Tes bakat"}));
    state.setTest("iq", false);
    EXPECT_EQ(state.tests, QStringList({"Tes bakat"}));

    EXPECT_EQ(indonesiaProvinceNames().size(), 38);
    EXPECT_EQ(indonesiaRegenciesOf("Aceh").first(), "Kota Banda Aceh");
    for (const IndonesiaProvince& p : indonesiaProvinces()) {
        EXPECT_FALSE(p.regencies.isEmpty()) << p.name.toStdString();
        // Turns true at the first regency of a province; a city found after that breaks the rule
        // that cities come first. It is reset for each province.
        bool regencies = false;
        for (const QString& r : p.regencies) {
            EXPECT_TRUE(r.startsWith("Kota ") || r.startsWith("Kab. ")) << r.toStdString();
            EXPECT_FALSE(regencies && r.startsWith("Kota ")) << "cities first: " << r.toStdString();
            regencies = regencies || r.startsWith("Kab. ");
        }
    }
    state.chooseProvinsi("Aceh");
    state.kabupaten = "Kota Banda Aceh";
    // Choosing the same province again must not lose the regency. A different one clears it, as
    // below with Bali, because Banda Aceh does not lie there.
    state.chooseProvinsi("Aceh");
    EXPECT_EQ(state.kabupaten.value_or(""), "Kota Banda Aceh") << "the same province keeps it";
    state.chooseProvinsi("Bali");
    EXPECT_FALSE(state.kabupaten.has_value());

    struct Count {
        QString text;
        int n;
    };
    // Blanks around a whole number are ignored. Anything that is not a whole number counts as 0,
    // so "2.5" gives 0 and not 2.
    for (const Count& c : QList<Count>{{" 3 ", 3}, {"abc", 0}, {"", 0}, {"2.5", 0}, {"12", 12}})
        EXPECT_EQ(BkProgramSiswaFormState::certificateCount(c.text), c.n) << c.text.toStdString();

    BkProgramSiswaFormState fresh(programOf("karier"), {graded("a", 8)}, std::nullopt);
    fresh.bidangKarir = "teknologi";
    fresh.saranJurusan = "  Informatika ";
    // Follows one entry from the form to the row: typed texts are trimmed, those left alone are
    // written as empty text, and a choice not made, such as the interest, is null.
    const QJsonObject row = fresh.entry().toMap();
    EXPECT_EQ(row.value("bidang_karir").toString(), "teknologi");
    EXPECT_EQ(row.value("saran_jurusan").toString(), "Informatika");
    EXPECT_EQ(row.value("hasil_test"), QJsonValue(QString()));
    EXPECT_EQ(row.value("prodi_pilihan"), QJsonValue(QString()));
    EXPECT_TRUE(row.value("minat").isNull());
    EXPECT_TRUE(row.value("test_dilakukan").toArray().isEmpty());
    EXPECT_EQ(row.value("sertifikat_internasional").toInt(), 0);
    EXPECT_EQ(row.value("program_id").toString(), "prog");
}

TEST_F(BkLayananWritesTest, AnEditedPlanKeepsTheOtherCategoriesValues)
{
    TestServer& server = localbase();
    clientAs(server, QStringLiteral("bk@demo.wiramani.id"));
    BkService service(clientAs(server, QStringLiteral("bk@demo.wiramani.id")));
    const QString klass = scalar("SELECT id FROM classes WHERE name = '8B'");
    ts::waitFor(service.createProgram(klass, QStringLiteral("peminatan")));
    // Read back from the service and not taken from createProgram, so the state works with a
    // programme as the screen would load it.
    BkProgramModel program = ts::waitFor(service.getProgramsByClass(klass)).first();
    const QList<StudentModel> students = ts::waitFor(service.getStudentsByClass(klass));
    // No entry is passed, so the state adds a new one, and for the first student of the class,
    // whose id the statement below looks for.
    BkProgramSiswaFormState adding(program, students, std::nullopt);
    adding.minat = "ipa";
    adding.setTest("iq", true);
    adding.sertifikatNasional = " 2 ";
    ts::waitFor(adding.save());
    const QString entry = "SELECT concat_ws('|', minat, array_to_string(test_dilakukan, ','), sertifikat_nasional, "
                          "saran_jurusan) FROM bk_program_siswa WHERE student_id = '"
                          + students.first().id + "'";
    // The bar at the end shows that the suggestion is stored as empty text: concat_ws would have
    // left out a null along with its bar.
    EXPECT_EQ(scalar(entry), "ipa|iq|2|");
    // A value of another category, written elsewhere, stays through an edit.
    localbase().db().exec("UPDATE bk_program_siswa SET saran_jurusan = 'Teknik' WHERE student_id = '"
                          + students.first().id + "'");
    // Loaded again after the direct change, because the state edits the entry it is given. With
    // the earlier copy the new suggestion would be unknown and the save would overwrite it.
    program = ts::waitFor(service.getProgramsByClass(klass)).first();
    BkProgramSiswaFormState editing(program, students, program.siswa.first());
    // While an entry is edited, its own student is the one on offer, so the entry cannot be moved
    // to somebody else.
    EXPECT_EQ(editing.available().size(), 1);
    editing.minat = "bahasa";
    ts::waitFor(editing.save());
    // Only the interest has changed. The tests, the count and the suggestion set by SQL were
    // carried over from the loaded entry, which is needed because the update writes the full row.
    EXPECT_EQ(scalar(entry), "bahasa|iq|2|Teknik");
    // The next add offers the class's other students only.
    EXPECT_EQ(BkProgramSiswaFormState(program, students, std::nullopt).available().size(), students.size() - 1);
}

} // namespace
