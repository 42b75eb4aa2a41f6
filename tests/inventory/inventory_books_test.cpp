// Textbooks on the demo school: the records' reading rules, the writes of the catalogue, its
// classes and the copies as each role, the copy of a student who changed class, the shortage
// rules as a table of cases and their printed report read back, and the catalogue, distribution
// and archive screens as the roles that open them; a homeroom teacher signs in through the form,
// saves numbers and finds them in the archive.
#include "inventory_fixture.h"

#include "config/routes.h"
#include "models/book_model.h"
#include "purnama_app.h"
#include "screens/admin/manage_books_screen.h"
#include "screens/kurikulum/book_shortage_document.h"
#include "screens/kurikulum/kurikulum_book_shortage_report_screen.h"
#include "screens/wali_kelas/assign_books_screen.h"
#include "screens/wali_kelas/book_archive_screen.h"
#include "services/admin_service.h"
#include "services/wali_kelas_service.h"
#include "widgets/card_list.h"

#include "app_support/app_sign_in.h"
#include "app_support/layout_checks.h"
#include "app_support/pdf_read_back.h"
#include "app_support/screen_reads.h"
#include "platform/file_picker.h"
#include "platform/folders.h"
#include "platform/printer.h"
#include "platform/services.h"
#include "support/async.h"
#include "support/screenshots.h"
#include "support/user_input.h"
#include "toolkit/async.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/switch.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"
#include "widgets/elided_label.h"
#include "xlsx/reader.h"
#include "xlsx/writer.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QToolTip>
#include <algorithm>
#include <gtest/gtest.h>

namespace ts = testing_support;
using namespace inventory_testing;

namespace {

// Text that does not parse gives an empty object rather than an error, so a slip in a case's JSON
// shows up as absent fields in the record under test.
QJsonObject bookJson(const QByteArray& text) { return QJsonDocument::fromJson(text).object(); }

// Turns the outcome of a write into one text: "ok" when the task finishes, otherwise the message
// of what it threw. Callers compare `== "ok"` with the right a role is meant to have, and print
// the text when the two differ. The task's own result is dropped, so a test that needs it stores
// it from inside the coroutine.
template <typename T> QString failureOf(QCoro::Task<T> task)
{
    try {
        ts::waitFor(std::move(task));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("ok");
}

// Fixture of the book tests: it puts a recording printer, a scripted file picker and temporary
// folders in place of the platform's own, and adds short helpers that write books, students'
// copies and workbooks straight to the database or the disk. The fakes are members, so a test can
// queue a file choice or read the printed jobs directly, and each test starts with fresh ones
// because gtest builds a new fixture per test.
class BooksTest : public InventoryTest {
protected:
    void SetUp() override
    {
        // The services take plain pointers to this fixture's members. They are installed once the
        // base is set up and before the test body opens a screen that may print or pick a file.
        InventoryTest::SetUp();
        platform::Services::install<platform::Printer>(&printer);
        platform::Services::install<platform::FilePicker>(&picker);
        platform::Services::install<platform::Folders>(&folders);
    }
    void TearDown() override
    {
        // The base is torn down while the three fakes are still installed and alive. The pointers
        // are cleared after that, since the members they point to are destroyed with the fixture
        // right after this method.
        InventoryTest::TearDown();
        platform::Services::install<platform::Printer>(nullptr);
        platform::Services::install<platform::FilePicker>(nullptr);
        platform::Services::install<platform::Folders>(nullptr);
    }
    // Takes the catalogue down to nothing, so that a case's books are the only ones.
    void clearBooks() { sql("DELETE FROM books"); }
    // The shortage report as the administrator opens it once the first student of 7A (by name) is
    // named `firstName`; none when it does not open.
    BookShortageReportScreen* openShortageWithFirstOf7A(const QString& firstName)
    {
        // The inner query picks the student who is first by name before the change. The new name
        // has to sort first as well, or the student leaves the first row; the callers pass one
        // that begins with "Aaaa". The rename comes before the sign-in and the opening, so the
        // report's first load already carries it.
        sql("UPDATE students SET full_name = $1 WHERE id = (SELECT id FROM students WHERE class_id = $2 "
            "ORDER BY full_name LIMIT 1)",
            {firstName, classId("7A")});
        signIn(kAdmin);
        // The condition asks page() anew on each call, because it may run before the report is the
        // current page; the cast then gives null and the wait goes on. It also wants a ledger on
        // screen, since a finished load alone does not show that the cards are laid out.
        return qobject_cast<BookShortageReportScreen*>(open(AppRoutes::adminBookShortageReport, [this] {
            auto* s = qobject_cast<BookShortageReportScreen*>(page());
            return s && !s->isLoading() && !shown("classLedger").isEmpty();
        }));
    }
    // The ledger of class `id` on the screen; none when it is not shown.
    QWidget* ledgerOf(const QString& id)
    {
        // The cards are told apart by the "classId" property they carry, not by their place, so a
        // filter or another order of classes does not matter here.
        for (QWidget* l : shown("classLedger"))
            if (l->property("classId").toString() == id)
                return l;
        return nullptr;
    }
    // Stores a book and returns its id. An empty subject becomes NULL through NULLIF, while an
    // empty abbreviation is stored as the empty text: book("Tajwid Praktis", "", "") gives a
    // mandatory book with no subject and a blank abbreviation. No class is linked, which makes the
    // book one for every class until a test adds a link.
    QString book(const QString& name, const QString& subject, const QString& abbreviation,
                 const QString& type = QStringLiteral("wajib"))
    {
        return sql(
            "INSERT INTO books (name, subject, type, abbreviation) VALUES ($1, NULLIF($2, ''), $3, $4) RETURNING id",
            {name, subject, type, abbreviation});
    }
    // The k-th student of a class, counted from 0, by name without regard to case. The id as
    // second sort key keeps the order fixed when two names are equal, so k = 0 and k = 1 are two
    // different students. The class needs more than k students.
    QString student(const QString& klass, int k)
    {
        return sql(QStringLiteral(
                       "SELECT id FROM students WHERE class_id = $1 ORDER BY lower(full_name), id OFFSET %1 LIMIT 1")
                       .arg(k),
                   {klass});
    }
    // Records a copy directly, past the rules for roles. The class is passed apart from the
    // student, so a copy can be recorded under a class the student is not in. The fixed number 'X'
    // lets a test see later that a row was left as it was.
    void copy(const QString& bookId, const QString& studentId, const QString& klass)
    {
        sql("INSERT INTO book_assignments (book_id, student_id, class_id, book_number) VALUES ($1, $2, $3, 'X')",
            {bookId, studentId, klass});
    }
    // Writes the cells as a one-sheet workbook and returns its path, for the scripted picker to
    // hand out. Rows may differ in length. The file name is fixed, so a second call in the same
    // test replaces the first workbook.
    QString workbook(const QList<QStringList>& cells)
    {
        xlsx::WorkbookWriter writer;
        xlsx::SheetWriter& sheet = writer.addSheet(QStringLiteral("Template Buku"));
        for (const QStringList& row : cells)
            sheet.appendRow(row);
        const QString path = temp.filePath(QStringLiteral("buku.xlsx"));
        // The file is closed, and so flushed, when this object goes out of scope at the return;
        // whoever opens the path afterwards finds the whole workbook.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(writer.toBytes());
        return path;
    }

    // Where the screenshots go, for the PDF pages to look at beside them.
    QString shotFolder() { return QFileInfo(ts::saveGrab(&window, QStringLiteral("window"))).absolutePath(); }

    // Must stay above `folders`, which is built from its path: members are initialised in the
    // order of declaration. Destruction runs the other way, so the directory is removed after the
    // object that refers to it is gone.
    QTemporaryDir temp;
    platform::RecordingPrinter printer;
    platform::ScriptedFilePicker picker;
    platform::TempFolders folders{temp.path()};
};

} // namespace

// ---- Records -----------------------------------------------------------------------------------

TEST(BookRecordsTest, RowsReadByTheirRules)
{
    // What each row shows: a null type reads as "wajib", an unknown one such as "lain" is kept but
    // does not count as mandatory. Of the grades [10, "11", "x", 0] the number and the numeric
    // text stay, giving {10, 11}, while "x" and 0 are dropped; null or a bare text instead of a
    // list gives no grades. A null or absent abbreviation becomes the empty text, an absent
    // subject stays without a value.
    const struct {
        const char* row;
        const char* type;
        bool wajib;
        QList<int> grades;
        const char* abbreviation;
        bool subject;
    } books[] = {
        {R"({"id":"b","name":"Fikih","type":null,"assigned_grades":[10,"11","x",0]})",
         "wajib",
         true,
         {10, 11},
         "",
         false},
        {R"({"id":"b","name":"Fikih","type":"tambahan","assigned_grades":null,"abbreviation":null})",
         "tambahan",
         false,
         {},
         "",
         false},
        {R"({"id":"b","name":"Fikih","type":"lain","assigned_grades":"7","subject":"Fikih","abbreviation":"FK"})",
         "lain",
         false,
         {},
         "FK",
         true},
    };
    for (const auto& c : books) {
        const BookModel b = BookModel::fromMap(bookJson(c.row));
        EXPECT_EQ(b.type, c.type) << c.row;
        EXPECT_EQ(b.isWajib(), c.wajib) << c.row;
        EXPECT_EQ(b.assignedGrades, c.grades) << c.row;
        EXPECT_EQ(b.abbreviation, c.abbreviation) << c.row;
        EXPECT_EQ(b.subject.has_value(), c.subject) << c.row;
    }
    // A book made in code sets neither type nor grades nor id. The comparison is of whole objects:
    // the map must carry the default type "wajib" and an empty grade list, and a stray "id" key
    // would fail it just as a missing key would.
    BookModel fresh;
    fresh.name = QStringLiteral("Matematika Wajib");
    fresh.subject = QStringLiteral("Matematika");
    fresh.abbreviation = QStringLiteral("Mi");
    EXPECT_EQ(fresh.toMap(), bookJson(R"({"name":"Matematika Wajib","subject":"Matematika","type":"wajib",
                                          "abbreviation":"Mi","assigned_grades":[]})"));

    // The book's name comes from the nested "books" object of the joined query. A null is_returned
    // reads as not returned even though a return time is present: the two fields are read
    // independently. The time has no zone, and is expected as local midnight.
    const BookAssignmentModel copy = BookAssignmentModel::fromMap(bookJson(
        R"({"id":"a","book_id":"b","student_id":"s","class_id":"c","is_returned":null,
            "returned_at":"2025-06-30T00:00:00.000","books":{"name":"Fikih","subject":null,"type":"wajib"}})"));
    EXPECT_FALSE(copy.isReturned);
    EXPECT_EQ(copy.returnedAt, QDateTime(QDate(2025, 6, 30), QTime(0, 0)));
    EXPECT_FALSE(copy.studentName.has_value());
    EXPECT_EQ(copy.bookName, "Fikih");
    // The text "true" is not the boolean true, so the copy reads as not returned.
    EXPECT_FALSE(BookAssignmentModel::fromMap(bookJson(R"({"id":"a","book_id":"b","student_id":"s","class_id":"c",
                                                           "is_returned":"true"})"))
                     .isReturned);
    // Both joined tables are read here: the abbreviation from "books", the class name from
    // "classes".
    const BookClassAssignmentModel given = BookClassAssignmentModel::fromMap(bookJson(
        R"({"id":"g","book_id":"b","class_id":"c","books":{"name":"Fikih","subject":"Fikih","abbreviation":"FK"},
                     "classes":{"name":"7A"}})"));
    EXPECT_EQ(given.abbreviation, "FK");
    EXPECT_EQ(given.className, "7A");
    // An id and a name are required, and the id has to be text: the last row has both, but a
    // numeric id throws as well.
    for (const char* broken : {R"({"name":"Fikih"})", R"({"id":"b"})", R"({"id":1,"name":"Fikih"})"})
        EXPECT_ANY_THROW(BookModel::fromMap(bookJson(broken))) << broken;
    // A copy without its class, then one without its student: either gap makes the record
    // unreadable instead of giving a half-filled one.
    for (const char* broken :
         {R"({"id":"a","book_id":"b","student_id":"s"})", R"({"id":"a","book_id":"b","class_id":"c"})"})
        EXPECT_ANY_THROW(BookAssignmentModel::fromMap(bookJson(broken))) << broken;
    EXPECT_ANY_THROW(BookClassAssignmentModel::fromMap(bookJson(R"({"id":"g","book_id":"b"})")));
}

// ---- Writes by role ----------------------------------------------------------------------------

TEST_F(BooksTest, EachRoleWritesTheCatalogueAndTheCopiesTheRulesGiveIt)
{
    const QString sevenA = classId("7A");
    const QString pupil = student(sevenA, 0);
    // Two rights that do not follow from each other: the coordinator writes the catalogue but no
    // copies, the homeroom teacher of 7A writes that class's copies but not the catalogue. The
    // second homeroom teacher, whose class is 7B, has neither here, and the administrator has
    // both.
    const struct {
        const QString* email;
        bool catalogue; // books and their classes
        bool copies;    // of 7A
    } roles[] = {
        {&kHomeroom, false, true}, {&kHomeroom2, false, false},  {&kOffice, false, false},
        {&kAdmin, true, true},     {&kHeadmaster, false, false}, {&kCoordinator, true, false},
    };
    for (const auto& r : roles) {
        const std::string who = r.email->toStdString();
        // Both services work through one client signed in as the role, so their calls meet the
        // database's rules for that role. The rows they act on are set up with sql(), which also
        // writes for roles that may not.
        supabase::SupabaseClient& client = clientAs(*r.email);
        AdminService admin(client);
        WaliKelasService homeroom(client);
        // With the student's copies gone, a number found further down can only come from this
        // role's own write.
        sql("DELETE FROM book_assignments WHERE student_id = $1", {pupil});
        const QString existing = book("Buku Uji " + *r.email, "", "");

        BookModel fresh;
        fresh.name = QStringLiteral("Buku Baru");
        QString id;
        // The lambda is a temporary and its coroutine reaches the captures through it. That holds
        // because failureOf waits for the task inside this same full expression; a task kept in a
        // variable and awaited later would read a closure that no longer exists. The new id is
        // stored from within, as failureOf drops results.
        const QString created = failureOf([&]() -> QCoro::Task<> { id = co_await admin.createBook(fresh); }());
        EXPECT_EQ(created == "ok", r.catalogue) << who << created.toStdString();
        if (r.catalogue) {
            EXPECT_EQ(sql("SELECT name FROM books WHERE id = $1", {id}), "Buku Baru") << who;
            sql("DELETE FROM books WHERE id = $1", {id});
        }
        // The answer and the stored rows are checked separately: a refused role must get an error
        // and also leave no link behind, and an admitted one must leave exactly one.
        EXPECT_EQ(failureOf(admin.syncBookClassAssignments(existing, {sevenA})) == "ok", r.catalogue) << who;
        EXPECT_EQ(sql("SELECT count(*) FROM book_class_assignments WHERE book_id = $1", {existing}),
                  r.catalogue ? "1" : "0")
            << who;
        // The answer of this update is dropped on purpose and the stored name decides. Under
        // row-level security an UPDATE that cannot see its row changes nothing and reports no
        // error, so "ok" would not prove that the book was renamed.
        failureOf(admin.updateBook(existing, {{"name", "Diubah"}}));
        EXPECT_EQ(sql("SELECT name FROM books WHERE id = $1", {existing}) == "Diubah", r.catalogue) << who;

        // The number is sent as " 7 " and must be stored as "7". When the write is refused there
        // is no row, max() gives NULL and coalesce turns that into the empty text expected below.
        const QString saved = failureOf(homeroom.saveAssignments(
            {QJsonObject{{"book_id", existing}, {"student_id", pupil}, {"class_id", sevenA}, {"book_number", " 7 "}}}));
        EXPECT_EQ(saved == "ok", r.copies) << who << saved.toStdString();
        EXPECT_EQ(sql("SELECT coalesce(max(book_number), '') FROM book_assignments WHERE student_id = $1", {pupil}),
                  r.copies ? "7" : "")
            << who;
        if (r.copies) {
            const QString copyId = sql("SELECT id FROM book_assignments WHERE student_id = $1", {pupil});
            // Two absent values clear the two columns differently: the condition becomes NULL, the
            // notes the empty text. The query shows this as "null/"; if the notes were NULL too,
            // the concatenation as a whole would be NULL and the comparison would fail.
            ts::waitFor(homeroom.updateBookCondition(copyId, std::nullopt, std::nullopt));
            EXPECT_EQ(sql("SELECT coalesce(condition, 'null') || '/' || condition_notes FROM book_assignments"
                          " WHERE id = $1",
                          {copyId}),
                      "null/");
        }
        // Removes this role's book, so the next role starts again from the demo catalogue.
        sql("DELETE FROM books WHERE id = $1", {existing});
    }
}

TEST_F(BooksTest, TheCopyOfAStudentWhoChangedClassGoesToTheNewClassesTeacherOnly)
{
    const QString sevenA = classId("7A");
    const QString sevenB = classId("7B");
    const QString fikih = sql("SELECT id FROM books WHERE abbreviation = 'FIK7'");
    const QString moved = student(sevenA, 0);
    const QString stays = student(sevenA, 1);
    // Each of the two students is left with a single copy of the same book, recorded under 7A with
    // the number 'X', so the reads at the end of the test have one row to look at.
    for (const QString& s : {moved, stays}) {
        sql("DELETE FROM book_assignments WHERE student_id = $1", {s});
        copy(fikih, s, sevenA);
    }
    // The move comes after the copies are recorded: the student now belongs to 7B while the copy
    // still names 7A, which is the state a teacher meets after a change of class.
    sql("UPDATE students SET class_id = $1 WHERE id = $2", {sevenB, moved});
    WaliKelasService newTeacher(clientAs(kHomeroom2));
    // The order of the cases matters. The first write takes the moved student's copy over to 7B;
    // the second then tries to put it back under 7A and must be refused, which the final read
    // confirms by finding 7B with "B-1". The third student never left 7A, so the copy must still
    // read 7A with "X".
    const struct {
        const char* what;
        QString studentId;
        QString classId;
        bool admitted;
    } cases[] = {
        {"the moved student under the new class", moved, sevenB, true},
        {"the moved student kept under the old class", moved, sevenA, false},
        {"a student still in the other class", stays, sevenB, false},
    };
    for (const auto& c : cases) {
        const QString result = failureOf(newTeacher.saveAssignments({QJsonObject{
            {"book_id", fikih}, {"student_id", c.studentId}, {"class_id", c.classId}, {"book_number", "B-1"}}}));
        EXPECT_EQ(result == "ok", c.admitted) << c.what << " " << result.toStdString();
    }
    EXPECT_EQ(sql("SELECT class_id || '/' || book_number FROM book_assignments WHERE student_id = $1", {moved}),
              sevenB + "/B-1");
    EXPECT_EQ(sql("SELECT class_id || '/' || book_number FROM book_assignments WHERE student_id = $1", {stays}),
              sevenA + "/X");
}

// ---- The shortage rules ------------------------------------------------------------------------

TEST_F(BooksTest, ShortageRulesCountMandatoryBooksPerSubjectAndClass)
{
    // Headings, counts and totals below are written out for this test's own books, so none of the
    // demo's may remain.
    clearBooks();
    const QString sevenA = classId("7A");
    const QString sevenB = classId("7B");
    sql("INSERT INTO classes (name, code, grade) VALUES ('7Z', 'VII-Z', 7)");
    // The two Matematika books form one subject, and a student needs both for it. Only the first
    // has an abbreviation, which matters for the heading of the group.
    const QString math1 = book("Matematika 1", "Matematika", "MTK");
    const QString math2 = book("Matematika 2", "Matematika", "");
    // A book without a subject makes a group of its own, under its own name.
    const QString tajwid = book("Tajwid Praktis", "", "");
    const QString fiqh = book("Fikih", "Fikih", "");
    book("Kamus", "", "", "tambahan");
    const QString onlyB = book("Sejarah", "SKI", "SK");
    // A link to 7B alone keeps Sejarah out of 7A's report. The other mandatory books have no link
    // and so count for each class; the supplementary Kamus counts for none.
    sql("INSERT INTO book_class_assignments (book_id, class_id) VALUES ($1, $2)", {onlyB, sevenB});
    // The first student receives all four books that count for 7A and must lack nothing. The
    // second is given the two partial cases: one book out of a pair, and a copy recorded under the
    // wrong class.
    const QString a0 = student(sevenA, 0);
    const QString a1 = student(sevenA, 1);
    copy(math1, a0, sevenA);
    copy(math2, a0, sevenA);
    copy(tajwid, a0, sevenA);
    copy(fiqh, a0, sevenA);
    copy(math1, a1, sevenA); // one book of two: Matematika still missing
    copy(fiqh, a1, sevenB);  // recorded under another class: does not count here

    const QList<QJsonObject> report = ts::waitFor(AdminService(clientAs(kAdmin)).getBookShortageReport());
    QStringList classes;
    for (const QJsonObject& k : report)
        classes << k.value("className").toString();
    EXPECT_FALSE(classes.contains("7Z")) << "a class without students";
    ASSERT_GE(report.size(), 2);
    // The report begins with 7A; the name is asserted before anything is read from the entry,
    // since the checks below hold for that class alone.
    const QJsonObject a = report[0];
    ASSERT_EQ(a.value("className").toString(), "7A");
    // Where a group's first book has no abbreviation, the heading falls back on the first four
    // letters of the subject, or of the book's name if it has no subject: "Tajw", "Mate", "Fiki".
    // The "MTK" of Matematika 1 is not used, because Matematika 2 comes before it.
    QStringList headings;
    for (const QJsonValue& s : a.value("subjects").toArray())
        headings << s.toObject().value("abbreviation").toString();
    // Name descending: Tajwid Praktis, Matematika 2, Matematika 1, Fikih.
    // A group's heading is its first book's abbreviation: Matematika 2 has none.
    EXPECT_EQ(headings, QStringList({"Tajw", "Mate", "Fiki"}));
    EXPECT_EQ(report[1].value("subjects").toArray().size(), 4) << "7B has Sejarah as well";
    // The second student has no Tajwid at all, one of the two Matematika books and a Fikih copy
    // that belongs to 7B, so all three subjects are missing. They are listed in the order of the
    // headings.
    const struct {
        QString id;
        int missing;
        QStringList subjects;
    } cases[] = {
        {a0, 0, {}},
        {a1, 3, {"Tajwid Praktis", "Matematika", "Fikih"}},
    };
    for (const auto& c : cases) {
        for (const QJsonValue& v : a.value("students").toArray()) {
            const QJsonObject s = v.toObject();
            // The report holds the whole class; the rows of students who are not in the table are
            // passed over.
            if (s.value("studentId").toString() != c.id)
                continue;
            EXPECT_EQ(s.value("missingCount").toInt(), c.missing);
            QStringList missing;
            for (const QJsonValue& m : s.value("missingSubjects").toArray())
                missing << m.toString();
            EXPECT_EQ(missing, c.subjects.isEmpty() ? QStringList() : c.subjects)
                << s.value("name").toString().toStdString();
        }
    }
    // Apart from the first student, nobody in 7A has a copy of these new books, so everyone but
    // that one is short.
    EXPECT_EQ(a.value("shortageCount").toInt(), a.value("totalStudents").toInt() - 1);

    // Printed: Nunito Sans, the heading, the marks and the totals; the filter prints one class.
    signIn(kAdmin);
    // The screen is opened after the books and copies are written, so its load shows the same
    // numbers as the report read above.
    auto* screen = qobject_cast<BookShortageReportScreen*>(open(AppRoutes::adminBookShortageReport, [this] {
        auto* s = qobject_cast<BookShortageReportScreen*>(page());
        return s && !s->isLoading();
    }));
    ASSERT_NE(screen, nullptr);
    // The filter is offered only when there is more than one class to choose from.
    EXPECT_EQ(find<QWidget>("classFilter")->isVisibleTo(screen), report.size() > 1);
    // Before a class is chosen the chip counts the students of all classes; a student without a
    // class is in none of the ledgers and not in this number.
    EXPECT_EQ(find<QWidget>("totalChip")->property("value").toInt(),
              sql("SELECT count(*) FROM students WHERE class_id IS NOT NULL").toInt());
    ts::saveGrab(&window, QStringLiteral("shortage_screen"));
    // Choosing 7A leaves one ledger and brings the chip down to that class's students. The export
    // that follows has to print this choice, not the whole report.
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(find<QWidget>("classFilter"), "7A"));
    EXPECT_TRUE(ts::waitUntil([&] { return shown("classLedger").size() == 1; }));
    EXPECT_EQ(shown("classLedger").size(), 1);
    EXPECT_EQ(find<QWidget>("totalChip")->property("value").toInt(), a.value("totalStudents").toInt());
    click(find("exportPdfButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return printer.jobs().size() == 1; }));
    EXPECT_EQ(printer.jobs()[0].name, "Laporan_Kekurangan_Buku");
    const QByteArray pdf = printer.jobs()[0].pdf;
    // The font may be listed in the PDF with or without the space in its name, so both spellings
    // are looked for.
    const QStringList fonts = ts::fonts(pdf);
    EXPECT_TRUE(fonts.filter("NunitoSans").size() + fonts.filter("Nunito Sans").size() > 0)
        << fonts.join(", ").toStdString();
    // The pages go to the folder of the screenshots, and the text that comes back is what the
    // checks below search.
    const ts::PdfReadBack back = ts::readBack(pdf, shotFolder(), QStringLiteral("shortage_pdf"));
    const QString all = back.text;
    EXPECT_TRUE(all.contains("LAPORAN KEKURANGAN BUKU PAKET"));
    EXPECT_TRUE(all.contains("Dicetak: "));
    EXPECT_TRUE(all.contains("Kelas: 7A"));
    EXPECT_FALSE(all.contains("Kelas: 7B")) << "only the chosen class";
    // The last row adds up each column. Three subjects are each missing for all students but one,
    // so a class of 10 would give 9, 9, 9 and, as the sum over the subjects, 27. The blank cells
    // are the number and the NISN.
    const QList<QStringList> rows = book_shortage::tableRows(BookShortageClass::fromMap(a));
    EXPECT_EQ(rows.last(), (QStringList{"", "TOTAL", "", QString::number(a.value("totalStudents").toInt() - 1),
                                        QString::number(a.value("totalStudents").toInt() - 1),
                                        QString::number(a.value("totalStudents").toInt() - 1),
                                        QString::number(3 * a.value("totalStudents").toInt() - 3)}));
    EXPECT_TRUE(all.contains("V") && all.contains("X"));
    EXPECT_TRUE(all.contains("TOTAL"));
}

TEST_F(BooksTest, AClassLongerThanAPageRepeatsItsHeadingAndHeaderRow)
{
    // 45 students are more than one page holds. Those with an odd index lack Fikih, which makes 22
    // (1, 3, ... 43) and agrees with the shortageCount given below. Index 3 has a null NISN, to be
    // printed as a dash.
    QJsonArray students;
    for (int i = 0; i < 45; ++i)
        students.append(QJsonObject{{"studentId", QString::number(i)},
                                    {"name", QStringLiteral("Siswa %1").arg(i, 2, 10, QLatin1Char('0'))},
                                    {"nisn", i == 3 ? QJsonValue() : QJsonValue(QStringLiteral("00%1").arg(i))},
                                    {"assigned", QJsonArray()},
                                    {"missingSubjects", i % 2 ? QJsonArray{"Fikih"} : QJsonArray()},
                                    {"missingCount", i % 2}});
    // The null homeroom teacher is part of the test: it must print as "Wali: -" and not as an
    // empty place.
    const QJsonObject big{
        {"classId", "c"},
        {"className", "7A"},
        {"waliKelas", QJsonValue()},
        {"totalStudents", 45},
        {"shortageCount", 22},
        {"subjects", QJsonArray{QJsonObject{{"subject", "Fikih"}, {"abbreviation", "FIK"}, {"books", QJsonArray()}}}},
        {"students", students}};
    // A class with neither students nor subjects is still printed. It comes second, so its
    // teacher's name is looked for on the last page.
    const QJsonObject small{{"classId", "d"},          {"className", "7B"},  {"waliKelas", "Bu Guru"},
                            {"totalStudents", 0},      {"shortageCount", 0}, {"subjects", QJsonArray()},
                            {"students", QJsonArray()}};
    // Printed at 01:05 UTC: 08:05 on the school's clock.
    const QByteArray pdf = book_shortage::renderPdf(BookShortageClass::listFromMaps({big, small}),
                                                    QDateTime(QDate(2025, 7, 1), QTime(1, 5), QTimeZone::utc()));
    const ts::PdfReadBack back = ts::readBack(pdf, shotFolder(), QStringLiteral("shortage_long"));
    // The text has a form feed between pages. Empty pieces are dropped, so the equality with the
    // page count below also shows that no page came out without text.
    const QStringList pages = back.text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    // At least two pages for the long class and one for the empty class after it.
    ASSERT_GE(back.pages, 3);
    ASSERT_EQ(pages.size(), back.pages);
    // A4 in points, lying on its side.
    EXPECT_TRUE(back.pageSize.startsWith("842 x 595")) << back.pageSize.toStdString();
    for (int page = 0; page < back.pages; ++page) {
        EXPECT_TRUE(pages[page].contains("LAPORAN KEKURANGAN BUKU PAKET")) << page;
        EXPECT_TRUE(pages[page].contains("Dicetak: 2025-07-01 08:05")) << page;
    }
    EXPECT_TRUE(pages[1].contains("Nama Siswa")) << "the header row again on the class's second page";
    EXPECT_TRUE(pages[1].contains("Kelas: 7A"));
    EXPECT_TRUE(pages.last().contains("Wali: Bu Guru"));
    EXPECT_TRUE(back.text.contains("Wali: -"));
    // tableRows has no header row of its own, so row 3 is the student with index 3, and column 2
    // holds the NISN that was null.
    EXPECT_EQ(book_shortage::tableRows(BookShortageClass::fromMap(big)).at(3).at(2), "-");
}

// ---- The catalogue -------------------------------------------------------------------------------

// The ledger's headers are bold and centred on up to two lines: a subject's code reads whole
// ("BAR7"), a header too long for its width ends in "…" and shows whole in its tooltip; no text
// cell is cut without one. At the desktop size and at a phone's.
TEST_F(BooksTest, TheShortageLedgersHeadersReadWholeOrEndInAnEllipsis)
{
    signIn(kAdmin);
    auto* screen = qobject_cast<BookShortageReportScreen*>(open(AppRoutes::adminBookShortageReport, [this] {
        auto* s = qobject_cast<BookShortageReportScreen*>(page());
        return s && !s->isLoading() && !shown("classLedger").isEmpty();
    }));
    ASSERT_NE(screen, nullptr);
    // The window is resized with the report already open, so the second round also covers the step
    // from the wide layout to the narrow one.
    for (const QSize size : {QSize(1366, 768), QSize(400, 800)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        // A resize reaches the page through the layout, possibly later than this call, so nothing
        // is measured until the screen has the new width.
        ASSERT_TRUE(ts::waitUntil([&] { return screen->width() == size.width(); }));
        ts::saveGrab(&window, QStringLiteral("shortage_screen_fit_%1").arg(size.width()));
        QStringList codes;
        for (QWidget* ledger : shown("classLedger")) {
            EXPECT_TRUE(ts::labelsFitOrElide(ledger));
            // The codes are collected from all ledgers while each is checked for being whole.
            // Finding "BAR7" among them afterwards shows that the loop did look at real headings
            // and did not pass because there were none.
            for (auto* heading : ledger->findChildren<ElidedLabel*>(QStringLiteral("subjectHeading"))) {
                codes << heading->text();
                EXPECT_FALSE(heading->isElided()) << heading->text().toStdString();
            }
            // This heading may be cut, but only after using its lines: the label must be at least
            // as high as its text needs at the current width.
            auto* over = ledger->findChild<ElidedLabel*>(QStringLiteral("shortageHeading"));
            ASSERT_NE(over, nullptr);
            EXPECT_GE(over->height(), over->heightForWidth(over->width()));
        }
        EXPECT_TRUE(codes.contains(QStringLiteral("BAR7"))) << codes.join(' ').toStdString();
    }
}

// A class's rows under its ledger's headers: one per student and the total row, each subject's
// cell a red cross where the student lacks it and a green check where not, and a name too long
// for its column shown whole in the tooltip under the pointer.
TEST_F(BooksTest, TheShortageLedgerDrawsEachStudentsMarksAndTheWholeNameUnderThePointer)
{
    const QString sevenA = classId("7A");
    // Begins with "Aaaa" to sort before the demo's names and is longer than the least name column,
    // so it lands in the first row and is cut there.
    const QString longName = QStringLiteral("Aaaa Muhammad Abdurrahman Al-Fatih Nugraha Saputra");
    BookShortageReportScreen* screen = openShortageWithFirstOf7A(longName);
    ASSERT_NE(screen, nullptr);
    // The expected marks come from the report the screen itself holds, so the painted cells are
    // compared with the data they were drawn from. If the class were not found, the list of
    // students would stay empty and the assertion below would stop the test.
    BookShortageClass klass;
    for (const BookShortageClass& k : screen->report())
        if (k.classId == sevenA)
            klass = k;
    QWidget* ledger = ledgerOf(sevenA);
    ASSERT_NE(ledger, nullptr);
    const QList<BookShortageStudent>& students = klass.students;
    const QList<BookShortageSubject>& subjects = klass.subjects;
    ASSERT_FALSE(students.isEmpty());
    auto* rows = ledger->findChild<QWidget*>(QStringLiteral("ledgerRows"));
    ASSERT_NE(rows, nullptr);
    // Each row is 28 pixels high, and one is added for the totals: 10 students would give 308.
    EXPECT_EQ(rows->height(), 28 * (students.size() + 1));
    // Number 30, name 130, NISN 90, 34 for each subject and 34 for the count; four subjects give
    // 420. The sum is the least width of the table, so this equality needs a window no wider than
    // that allows; in a wider one the name column grows.
    EXPECT_EQ(rows->width(), 30 + 130 + 90 + 34 * subjects.size() + 34);

    // The pixels of each mark cell: mostly red where the subject is missing, green where not.
    const QImage image = rows->grab().toImage();
    int crosses = 0;
    for (int r = 0; r < students.size(); ++r) {
        for (int i = 0; i < subjects.size(); ++i) {
            // Asked by the subject's name, which is also what the report lists as missing.
            const bool lacks = students.at(r).lacks(subjects.at(i).subject);
            int red = 0;
            int green = 0;
            // Samples the inside of one cell, 4 pixels in from its edges so that lines and
            // neighbours do not count. The subjects start at x = 250, after the 30 + 130 + 90 of
            // the first columns. Row 1, subject 2 is read from y 32 to 51 and x 322 to 347. The
            // coordinates are image pixels and match the widget's at a device pixel ratio of 1.
            for (int y = 28 * r + 4; y < 28 * r + 24; ++y)
                for (int x = 250 + 34 * i + 4; x < 250 + 34 * i + 30; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // The thresholds leave a gap between the two colours: pale or grey pixels from
                    // the background and from smoothed edges count as neither, so a cell can be
                    // required to hold none of the wrong colour at all.
                    red += c.red() > 150 && c.green() < 90 ? 1 : 0;
                    green += c.green() > 100 && c.red() < 90 ? 1 : 0;
                }
            EXPECT_GT(lacks ? red : green, 20) << "row " << r << ", subject " << i;
            EXPECT_EQ(lacks ? green : red, 0) << "row " << r << ", subject " << i;
            crosses += lacks ? 1 : 0;
        }
    }
    // Without a single cross the loop would have tested just the green half of the rule.
    EXPECT_GT(crosses, 0) << "the demo class lacks some books";

    // The long name, first in the class, is cut on screen and whole under the pointer.
    ASSERT_EQ(students.first().name, longName);
    // The rows have to be in view before the pointer is moved, or the position may fall on a part
    // that is scrolled away.
    ts::scrollIntoView(rows);
    // x = 95 is the middle of the name column, which runs from 30 to 160, and y = 14 the middle of
    // the first row. The tooltip comes after a delay, hence the wait.
    QTest::mouseMove(rows, QPoint(30 + 65, 14));
    EXPECT_TRUE(ts::waitUntil([&] { return QToolTip::isVisible() && QToolTip::text() == longName; }))
        << QToolTip::text().toStdString();
}

// The ledger's columns keep their widths (number 30, name 130, NISN 90, each subject and the count
// 34) as their least: in a wide window the table takes the card's whole width, the name column
// taking the room, so a long name reads whole with nothing to scroll; at a phone's width the least
// widths stand and the ledger scrolls sideways.
TEST_F(BooksTest, TheShortageLedgerTakesTheCardsWidthAboveItsColumnsLeastWidths)
{
    const QString longName = QStringLiteral("Aaaa Muhammad Abdurrahman Al-Fatih Nugraha Saputra");
    BookShortageReportScreen* screen = openShortageWithFirstOf7A(longName);
    ASSERT_NE(screen, nullptr);
    QWidget* ledger = ledgerOf(classId("7A"));
    ASSERT_NE(ledger, nullptr);
    auto* scroller = ledger->findChild<QScrollArea*>(QStringLiteral("ledgerScroller"));
    auto* rows = ledger->findChild<QWidget*>(QStringLiteral("ledgerRows"));
    auto* header = ledger->findChild<QWidget*>(QStringLiteral("ledgerHeader"));
    ASSERT_TRUE(scroller && rows && header);
    // The wide size leaves room beyond the least widths and the phone's size does not, so the two
    // rounds take the two sides of the max() below.
    for (const QSize size : {QSize(1366, 768), QSize(400, 800)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        ASSERT_TRUE(ts::waitUntil([&] { return screen->width() == size.width(); }));
        // The viewport is what the table has to fill, the card's width without frame or scroll
        // bars.
        const int room = scroller->viewport()->width();
        QList<int> widths;
        // Waits until the table has been laid out for the new size. At least five columns are
        // expected: number, name, NISN, one subject and the count. All from the fourth on are 34
        // wide, so with 8 columns the least width is 250 + 5 * 34 = 420: a room of 1300 gives
        // 1300, a room of 360 gives 420.
        ASSERT_TRUE(ts::waitUntil([&] {
            widths.clear();
            for (const QVariant& w : rows->property("columnWidths").toList())
                widths << w.toInt();
            return widths.size() > 4 && rows->width() == std::max(room, 30 + 130 + 90 + 34 * (int(widths.size()) - 3));
        })) << rows->width()
            << " in " << room;
        ts::saveGrab(&window, QStringLiteral("shortage_ledger_width_%1").arg(size.width()));
        EXPECT_EQ(widths.at(0), 30);
        EXPECT_EQ(widths.at(2), 90);
        for (int c = 3; c < widths.size(); ++c)
            EXPECT_EQ(widths.at(c), 34) << c;
        // The name column gets whatever the fixed ones leave. With 8 columns in 1300 pixels that
        // is 1300 - 30 - 90 - 170 = 1010; at the least width of 420 it comes to exactly 130.
        EXPECT_EQ(widths.at(1), rows->width() - 30 - 90 - 34 * (int(widths.size()) - 3));
        EXPECT_GE(widths.at(1), 130);
        EXPECT_EQ(header->width(), rows->width()) << "the header rows over the same columns";
        const bool wide = size.width() == 1366;
        // The two checks go together: when the table is as wide as the room there is nothing to
        // scroll, and on the phone it is wider than the room, so the scroll bar must have a range.
        EXPECT_EQ(rows->width() == room, wide);
        EXPECT_EQ(scroller->horizontalScrollBar()->maximum() > 0, !wide);
        if (wide) {
            // The name is measured in the demi-bold weight, and has to fit with 6 pixels of the
            // column to spare.
            QFont semiBold = rows->font();
            semiBold.setWeight(QFont::DemiBold);
            EXPECT_LE(QFontMetrics(semiBold).horizontalAdvance(longName), widths.at(1) - 6) << "the long name whole";
        }
    }
}

// Before a book is chosen, "Filter Mapel" and "Pilih Buku" stay together at the top.
TEST_F(BooksTest, TheDistributionsChoicesStayTogetherBeforeABookIsChosen)
{
    signIn(kHomeroom);
    auto* screen = qobject_cast<AssignBooksScreen*>(open(AppRoutes::waliKelasAssignBooks, [this] {
        auto* s = qobject_cast<AssignBooksScreen*>(page());
        return s && !s->isLoading();
    }));
    ASSERT_NE(screen, nullptr);
    auto* subjects = find<QWidget>("subjectFilter");
    auto* books = find<QWidget>("bookChoice");
    for (const QSize size : {QSize(1366, 768), QSize(400, 800)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        // Waits for the book choice as well as the width, since the positions below mean nothing
        // while it is not yet shown.
        ASSERT_TRUE(ts::waitUntil([&] { return screen->width() == size.width() && books->isVisible(); }));
        ts::saveGrab(&window, QStringLiteral("assign_books_unchosen_%1").arg(size.width()));
        // The subject filter may be hidden; then the book choice is the topmost control and has to
        // stand near the top itself.
        const QWidget* top = subjects->isVisible() ? subjects : books;
        EXPECT_LE(top->mapTo(screen, QPoint()).y(), 120);
        // Both values are relative to the parent widget, so the difference is the gap between the
        // two controls. A layout that spread them over the free height would exceed the 16 pixels.
        if (subjects->isVisible())
            EXPECT_LE(books->y() - subjects->geometry().bottom(), 16);
        EXPECT_TRUE(ts::notSqueezed(books));
        // The exact height for its width: neither squeezed nor stretched to fill the empty page.
        EXPECT_EQ(books->height(), books->heightForWidth(books->width()));
    }
}

TEST_F(BooksTest, TheCatalogueSavesClassesToTheNewBookDeletesAllAndImports)
{
    signIn(kCoordinator);
    // Waits for the books themselves rather than for the page, because the number of cards is
    // compared with the table right after.
    auto* screen = qobject_cast<ManageBooksScreen*>(open(AppRoutes::kurikulumBooks, [this] {
        auto* s = qobject_cast<ManageBooksScreen*>(page());
        return s && !s->books().isEmpty();
    }));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(shown("bookCard").size(), sql("SELECT count(*) FROM books").toInt());
    ts::saveGrab(&window, QStringLiteral("manage_books"));
    // The title bar holds the three catalogue actions and no refresh of its own.
    QStringList actions;
    // The drawer's button sits in the same bar and is left out; the others are known by their
    // tooltips, as they are icons without text.
    for (auto* action : screen->appBar()->findChildren<QAbstractButton*>())
        if (action->isVisible() && action->objectName() != "drawerButton")
            actions << action->toolTip();
    EXPECT_TRUE(actions.endsWith("Import Excel") && actions.size() >= 3) << actions.join('|').toStdString();
    // Compares the last three entries, so another button standing before them does not upset the
    // check. The expectation above covers the case of fewer than three.
    EXPECT_EQ(actions.mid(actions.size() - 3),
              QStringList({"Hapus Semua Buku", "Download Template Excel", "Import Excel"}));
    EXPECT_FALSE(actions.contains("Refresh") || actions.contains("Muat ulang")) << actions.join('|').toStdString();
    EXPECT_EQ(screen->findChild<QWidget*>("refreshButton"), nullptr);

    // A new book named like an older one: its two classes are its own.
    const QString older = sql("SELECT id FROM books WHERE abbreviation = 'FIK7'");
    click(find("addBookButton"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>("nameField"), "Fikih Kelas VII"));
    // Blanks only: the subject must be stored as NULL and not as two spaces, which the read of the
    // saved book confirms below.
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>("subjectField"), "  "));
    click(inDialog<QWidget>("tambahanChip"));
    // One chip per class. Choosing two of them gives a number that differs from the older book's,
    // which is linked to all classes of grade 7.
    QList<QWidget*> chips = dialog()->findChildren<QWidget*>("classChip");
    click(chips[0]);
    click(chips[1]);
    ts::saveGrab(dialog(), QStringLiteral("manage_books_form"));
    answer("confirmButton");
    EXPECT_TRUE(noticeShows("Buku berhasil ditambahkan"));
    ASSERT_TRUE(dialogClosed()) << "the form closes once the book's classes are written too";
    // Two books now have the same name, so the new one is found by leaving out the id of the
    // older. If the screen had looked its book up by name, the links could have gone to the wrong
    // one.
    const QString fresh = sql("SELECT id FROM books WHERE name = 'Fikih Kelas VII' AND id <> $1", {older});
    // The classes are written after the book and its notice.
    EXPECT_TRUE(ts::waitUntil(
        [&] { return sql("SELECT count(*) FROM book_class_assignments WHERE book_id = $1", {fresh}) == "2"; }));
    EXPECT_EQ(sql("SELECT coalesce(subject, 'null') || '/' || type FROM books WHERE id = $1", {fresh}),
              "null/tambahan");
    // The older namesake keeps its links to all classes of grade 7, untouched by the save.
    EXPECT_EQ(sql("SELECT count(*) FROM book_class_assignments WHERE book_id = $1", {older}),
              sql("SELECT count(*) FROM classes WHERE grade = 7"));

    // The classes refused after the book was stored: the form stays open over its choices, and
    // confirmed again once the classes are taken, it writes them to that same book, never a second.
    sql("CREATE FUNCTION public.refuse_assignment() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "RAISE EXCEPTION 'kelas ditolak'; END $$; CREATE TRIGGER refuse_assignment BEFORE INSERT ON "
        "book_class_assignments FOR EACH ROW EXECUTE FUNCTION public.refuse_assignment()");
    click(find("addBookButton"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>("nameField"), "Akidah Kelas VIII"));
    click(dialog()->findChildren<QWidget*>("classChip")[0]);
    answer("confirmButton");
    // The trigger raises an error on the class links alone, so the save fails halfway: the notice
    // names the failure, while the count below shows that the book is already stored.
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal: "); })) << notice().toStdString();
    ASSERT_NE(dialog(), nullptr) << "the refused form stays open";
    EXPECT_EQ(inDialog<toolkit::TextField>("nameField")->text(), "Akidah Kelas VIII");
    EXPECT_EQ(sql("SELECT count(*) FROM books WHERE name = 'Akidah Kelas VIII'"), "1");
    // With the trigger gone the same open form can finish. One book and one link afterwards mean
    // that the second confirmation went on with the stored book.
    sql("DROP TRIGGER refuse_assignment ON book_class_assignments");
    answer("confirmButton");
    ASSERT_TRUE(dialogClosed());
    EXPECT_EQ(sql("SELECT count(*) FROM books WHERE name = 'Akidah Kelas VIII'"), "1");
    EXPECT_EQ(sql("SELECT count(*) FROM book_class_assignments a JOIN books b ON b.id = a.book_id "
                  "WHERE b.name = 'Akidah Kelas VIII'"),
              "1");

    // "Semua" chooses every class and reads "Batal"; a blank name writes nothing.
    click(find("addBookButton"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    click(inDialog<QWidget>("allClassesButton"));
    EXPECT_EQ(inDialog<QPushButton>("allClassesButton")->text(), "Batal");
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>("nameField"), "   "));
    // Counted before the blank name is confirmed and compared only after the import: `before` + 3
    // must be the total then, so a book written for the blank name would show up as a fourth.
    const QString before = sql("SELECT count(*) FROM books");
    answer("confirmButton");
    ASSERT_TRUE(dialogClosed());

    // Import: five rows, two refused by the database; a cancelled file dialog reads nothing.
    sql("ALTER TABLE books ADD CONSTRAINT test_refuses CHECK (name NOT LIKE 'Tolak%')");
    // The workbook has five rows under its header, some with fewer cells than the header has. The
    // constraint refuses the two names beginning with "Tolak", one of them in the middle of the
    // list, so the import has to carry on after a refused row to reach 3 of 5.
    picker.enqueuePaths({workbook({{"Nama Buku*", "Mata Pelajaran", "Singkatan"},
                                   {"Buku A", "Fikih", "FA"},
                                   {"Tolak 1"},
                                   {"Buku B"},
                                   {"Tolak 2"},
                                   {"Buku C", "", "BC"}})});
    click(find("importButton"));
    EXPECT_TRUE(noticeShows("Berhasil import 3 dari 5 buku")) << notice().toStdString();
    // The underscore in LIKE stands for exactly one character, which matches "Buku A", "Buku B"
    // and "Buku C".
    EXPECT_EQ(sql("SELECT count(*) FROM books WHERE name LIKE 'Buku _'"), "3");
    EXPECT_EQ(sql("SELECT count(*) FROM books").toInt(), before.toInt() + 3) << "the blank name wrote no book";
    picker.enqueueCancel();
    click(find("importButton"));
    EXPECT_TRUE(noticeShows("Tidak ada data buku"));
    // The busy state has to end after a cancelled choice too, not just after a finished import.
    EXPECT_TRUE(ts::waitUntil([&] { return !screen->isImporting(); }));

    // The template, read back.
    click(find("templateButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return notice().startsWith("Template tersimpan: "); })) << notice().toStdString();
    // The notice ends with the path of the written file; cutting off the fixed beginning gives the
    // file to open.
    QFile file(notice().mid(QStringLiteral("Template tersimpan: ").size()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const xlsx::WorkbookReader template_(file.readAll());
    EXPECT_EQ(template_.sheet(0).displayText(0, 0), "Nama Buku*");

    // Delete all, stopped by a book the database keeps: the list is read again and the failure named.
    sql("CREATE FUNCTION test_keep() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
        " IF OLD.name = 'Buku B' THEN RAISE EXCEPTION 'buku dikunci'; END IF; RETURN OLD; END $$;"
        "CREATE TRIGGER test_keep BEFORE DELETE ON books FOR EACH ROW EXECUTE FUNCTION test_keep()");
    // The trigger holds on to "Buku B" while other books can be deleted, so this run fails
    // although the question was confirmed.
    click(find("deleteAllButton"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    EXPECT_EQ(inDialog<QLabel>("dialogMessage")->text(),
              "Yakin ingin menghapus " + sql("SELECT count(*) FROM books") + " buku?");
    answer("confirmButton");
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal: "); })) << notice().toStdString();
    EXPECT_TRUE(notice().contains("buku dikunci")) << notice().toStdString();
    // How many books are gone when the failure comes depends on the order of deletion. The cards
    // are therefore compared with what the table holds now, not with a fixed number.
    ASSERT_TRUE(ts::waitUntil([&] { return shown("bookCard").size() == sql("SELECT count(*) FROM books").toInt(); }));
    sql("DROP TRIGGER test_keep ON books");
    click(find("deleteAllButton"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    // Taken before confirming, as the notice names the number deleted and the table is empty by
    // then.
    const QString remaining = sql("SELECT count(*) FROM books");
    answer("confirmButton");
    EXPECT_TRUE(noticeShows(remaining + " buku berhasil dihapus")) << notice().toStdString();
    // With no books left the notice comes straight after the click, without a question to answer.
    click(find("deleteAllButton"));
    EXPECT_TRUE(noticeShows("Tidak ada buku untuk dihapus"));
}

// ---- Distribution and archive ----------------------------------------------------------------------

TEST_F(BooksTest, DistributionSavesEveryTypedRowOfTheBookChosenLast)
{
    signIn(kHomeroom);
    auto* screen = qobject_cast<AssignBooksScreen*>(open(AppRoutes::waliKelasAssignBooks, [this] {
        auto* s = qobject_cast<AssignBooksScreen*>(page());
        return s && !s->isLoading();
    }));
    ASSERT_NE(screen, nullptr);
    const QString sevenA = classId("7A");
    EXPECT_EQ(screen->books().size(), 4) << "7A's two books and the two linked to no class, not the whole catalogue";
    EXPECT_FALSE(find("saveButton")->isVisible());
    const QString fikih = sql("SELECT id FROM books WHERE abbreviation = 'FIK7'");
    const QString arab = sql("SELECT id FROM books WHERE abbreviation = 'BAR7'");
    // Leaves the class with one copy, of the Arabic book and with the number 'X'. If the answer
    // for the book chosen first were to win, 'X' would appear in the first student's row; the
    // empty number expected below rules that out.
    sql("DELETE FROM book_assignments WHERE class_id = $1", {sevenA});
    copy(arab, student(sevenA, 0), sevenA);

    // Two quick choices: what is shown and saved is the later book's.
    toolkit::fireAndForget(screen->chooseBook(arab));
    ts::waitFor(screen->chooseBook(fikih));
    ts::settle(300); // time for the earlier choice's late answer, which must not win
    EXPECT_EQ(screen->chosenBookId(), fikih);
    EXPECT_EQ(screen->numberOf(student(sevenA, 0)), "") << "the Arabic copy's number is not Fikih's";
    EXPECT_TRUE(find("saveButton")->isEnabled());

    QList<QLineEdit*> fields = page()->findChildren<QLineEdit*>("bookNumberField");
    ASSERT_GE(fields.size(), 4);
    // One of each kind: a number with blanks around it, nothing, blanks only, and a plain number.
    // The first is stored trimmed as "F-01" and the last as "F-04"; the two in between must give
    // no copy, which leaves two rows in the table.
    const QStringList typed{" F-01 ", "", "   ", "F-04"};
    QStringList ids;
    for (int i = 0; i < 4; ++i) {
        // The student's id is read from the row that holds the field, so the expected ids follow
        // the order on screen whatever the sorting is.
        ids << fields[i]->parentWidget()->property("studentId").toString();
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(fields[i], typed[i]));
    }
    // A search that hides the typed rows; the NIS finds a student the name does not.
    auto* search = find<toolkit::TextField>("studentSearch");
    // The fourth student is searched by NIS, since that one has a typed number which the search
    // must not lose.
    const QString nis = sql("SELECT nis FROM students WHERE id = $1", {ids[3]});
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(search, nis));
    EXPECT_TRUE(ts::waitUntil([&] { return screen->shownStudentIds() == QStringList{ids[3]}; }));
    EXPECT_EQ(screen->shownStudentIds(), QStringList{ids[3]});
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(search, "zzzz"));
    // The label is looked up inside the condition because it may not be there until the search has
    // run.
    EXPECT_TRUE(ts::waitUntil([&] {
        auto* none = find<QLabel>("noRowsText");
        return none && none->isVisible() && none->text() == "Tidak ada siswa dengan nama \"zzzz\"";
    }));
    EXPECT_EQ(find<QLabel>("noRowsText")->text(), "Tidak ada siswa dengan nama \"zzzz\"");
    ts::saveGrab(&window, QStringLiteral("assign_books_search"));
    // Saved while the search hides all rows. The numbers have to come from what the screen keeps
    // for each student, not from the fields in view, or nothing would be stored.
    click(find("saveButton"));
    EXPECT_TRUE(noticeShows("Berhasil disimpan"));
    // Reads all rows of the book, where sql() gives one value. The order by number makes the
    // comparison with the two expected rows fixed.
    EXPECT_EQ(localbase().db().query(QStringLiteral("SELECT student_id::text, book_number FROM book_assignments WHERE "
                                                    "book_id = '%1' ORDER BY book_number")
                                         .arg(fikih)),
              (QList<QStringList>{{ids[0], "F-01"}, {ids[3], "F-04"}}));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(search, ""));
    EXPECT_TRUE(ts::waitUntil([&] { return screen->shownStudentIds().size() > 1; }));
    ts::saveGrab(&window, QStringLiteral("assign_books"));

    // The copies of a book that cannot be read: rows cleared, save off, a notice.
    sql("REVOKE SELECT ON book_assignments FROM authenticated");
    // The rows still hold the numbers typed for Fikih when the read for the Arabic book fails.
    // Left in place with the save button on, they could be stored as numbers of the wrong book, so
    // both the numbers and the button are checked.
    ts::waitFor(screen->chooseBook(arab));
    EXPECT_TRUE(notice().startsWith("Gagal memuat nomor buku: ")) << notice().toStdString();
    EXPECT_FALSE(find("saveButton")->isEnabled());
    EXPECT_EQ(screen->numberOf(ids[0]), "");
    // The privilege belongs to the database and not to a session, so it is given back here. The
    // checks before it are EXPECTs and do not leave the test when they fail.
    sql("GRANT SELECT ON book_assignments TO authenticated");
}

// The demo's "Akidah Akhlak" is linked to no class: meant for every class. The homeroom teacher of
// 7A finds it among the class's books, records the copy of a student who lacks it, and the shortage
// report no longer counts that student short of it; the books offered are the ones the report counts.
TEST_F(BooksTest, ABookForEveryClassIsOfferedToEachHomeroomAndARecordedCopyLeavesTheShortage)
{
    const QString sevenA = classId("7A");
    const QString akidah = sql("SELECT id FROM books WHERE name = 'Akidah Akhlak'");
    ASSERT_EQ(sql("SELECT count(*) FROM book_class_assignments WHERE book_id = $1", {akidah}), "0");
    // One class's entry from a freshly read report, as the administrator and apart from whoever is
    // signed in on screen. A class that is not in the report gives an empty object.
    const auto reportOf = [&](const QString& klass) {
        for (const QJsonObject& entry : ts::waitFor(AdminService(clientAs(kAdmin)).getBookShortageReport()))
            if (entry.value("classId").toString() == klass)
                return entry;
        return QJsonObject();
    };
    // The subjects one student lacks. A student who is not in the entry gives a list with a text
    // that is no subject, so the assertion made before the copy is recorded fails with it instead
    // of going on.
    const auto missingOf = [](const QJsonObject& entry, const QString& studentId) {
        for (const QJsonValue& v : entry.value("students").toArray())
            if (v.toObject().value("studentId").toString() == studentId)
                return v.toObject().value("missingSubjects").toArray().toVariantList();
        return QVariantList{QStringLiteral("no such student")};
    };
    // The last student by the order that student() uses, id included. The assertion below makes
    // sure that this one lacks the book to begin with.
    const QString last = sql("SELECT id FROM students WHERE class_id = $1 ORDER BY lower(full_name) DESC, id DESC "
                             "LIMIT 1",
                             {sevenA});
    const QJsonObject before = reportOf(sevenA);
    ASSERT_TRUE(missingOf(before, last).contains(QStringLiteral("Akidah Akhlak")));

    // Each homeroom teacher is offered exactly the class's books that the report counts (its
    // mandatory ones) and the supplementary ones meant for it.
    for (const QString& teacher : {kHomeroom, kHomeroom2}) {
        SCOPED_TRACE(teacher.toStdString());
        const QString klass =
            sql("SELECT c.id FROM classes c JOIN users u ON u.id = c.wali_kelas_id WHERE u.email = $1", {teacher});
        // Only the mandatory books are compared, because the supplementary ones on offer do not
        // appear in the report.
        QStringList offered;
        for (const BookModel& book : ts::waitFor(WaliKelasService(clientAs(teacher)).getBooks(klass)))
            if (book.isWajib())
                offered << book.id;
        // The report nests its books under subjects; they are laid out flat here. Both lists are
        // then sorted, as their own orders differ and only the contents matter.
        QStringList counted;
        for (const QJsonValue& subject : reportOf(klass).value("subjects").toArray())
            for (const QJsonValue& b : subject.toObject().value("books").toArray())
                counted << b.toObject().value("bookId").toString();
        offered.sort();
        counted.sort();
        EXPECT_EQ(offered, counted);
        EXPECT_TRUE(offered.contains(akidah));
    }

    signIn(kHomeroom);
    auto* screen = qobject_cast<AssignBooksScreen*>(open(AppRoutes::waliKelasAssignBooks, [this] {
        auto* s = qobject_cast<AssignBooksScreen*>(page());
        return s && !s->isLoading();
    }));
    ASSERT_NE(screen, nullptr);
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(find<QWidget>("bookChoice"), "Akidah Akhlak (Akidah Akhlak)"));
    // The book's id alone is not enough: the save button is enabled once the copies of the book
    // are known, and the empty field checked below says something only then.
    ASSERT_TRUE(ts::waitUntil([&] { return screen->chosenBookId() == akidah && find("saveButton")->isEnabled(); }));
    QLineEdit* number = nullptr;
    // Each field's row carries the student's id, which finds the right field wherever the student
    // stands in the list.
    for (QLineEdit* field : page()->findChildren<QLineEdit*>("bookNumberField"))
        if (field->parentWidget()->property("studentId").toString() == last)
            number = field;
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->text(), "") << "no copy yet";
    ASSERT_NO_FATAL_FAILURE(ts::scrollIntoView(number));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(number, "AA-099"));
    click(find("saveButton"));
    EXPECT_TRUE(noticeShows("Berhasil disimpan"));
    window.resize(1366, 768);
    ASSERT_TRUE(ts::waitUntil([&] { return screen->width() == 1366; }));
    ts::saveGrab(&window, QStringLiteral("assign_books_for_every_class"));
    // The stored row is read before the report, so a failure shows whether the copy was not
    // written or just not counted.
    EXPECT_EQ(sql("SELECT book_number FROM book_assignments WHERE book_id = $1 AND student_id = $2", {akidah, last}),
              "AA-099");

    const QJsonObject after = reportOf(sevenA);
    EXPECT_FALSE(missingOf(after, last).contains(QStringLiteral("Akidah Akhlak")));
    // The student stops being short but stays in the class's list, so the total must not change.
    EXPECT_EQ(after.value("totalStudents").toInt(), before.value("totalStudents").toInt());

    // The report as the coordinator sees it, 7A with the students who lack nothing.
    signIn(kCoordinator);
    auto* report = qobject_cast<BookShortageReportScreen*>(open(AppRoutes::kurikulumBookShortageReport, [this] {
        auto* s = qobject_cast<BookShortageReportScreen*>(page());
        return s && !s->isLoading();
    }));
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return report->width() == 1366; }));
    ts::saveGrab(&window, QStringLiteral("shortage_report_demo"));
}

TEST_F(BooksTest, TheArchiveTicksUnticksAndEditsReturnConditionAndNotes)
{
    signIn(kHomeroom);
    auto* screen = qobject_cast<BookArchiveScreen*>(open(AppRoutes::waliKelasBookArchive, [this] {
        auto* s = qobject_cast<BookArchiveScreen*>(page());
        return s && !s->isLoading() && !s->archive().isEmpty();
    }));
    ASSERT_NE(screen, nullptr);
    const QString sevenA = classId("7A");
    // The archive shows the copies recorded under the teacher's class, whether returned or not.
    EXPECT_EQ(screen->archive().size(),
              sql("SELECT count(*) FROM book_assignments WHERE class_id = $1", {sevenA}).toInt());
    ts::saveGrab(&window, QStringLiteral("book_archive"));
    // The first copy on screen that is not back yet; the rows are drawn again after every change.
    QString id;
    // A copy that is still out is needed, so that the first tick really changes something. Its id
    // is kept and not its widget, because the row is built anew after each change.
    for (QWidget* card : shown("archiveRow"))
        if (!card->findChild<toolkit::CheckBox*>("returnedBox")->isChecked()) {
            id = card->property("copyId").toString();
            break;
        }
    ASSERT_FALSE(id.isEmpty());
    // Looks the row up again on each use and gives null while it is not shown; a pointer kept
    // across a reload would refer to a deleted row.
    auto rowCard = [&]() -> QWidget* {
        for (QWidget* card : shown("archiveRow"))
            if (card->property("copyId").toString() == id)
                return card;
        return nullptr;
    };
    // The record behind the row, as a copy, so it stays valid when the archive is read again. If
    // the id is gone, an empty record comes back.
    auto rowData = [&] {
        for (const BookAssignmentModel& r : screen->archive())
            if (r.id == id)
                return r;
        return BookAssignmentModel();
    };
    // The stored copy as one text: returned, has a return time, condition, notes, for example
    // "true/true/rusak/Sampul lepas". The coalesce calls are needed because one NULL would make
    // the whole concatenation NULL.
    auto state = [&] {
        return sql(
            "SELECT is_returned || '/' || (returned_at IS NOT NULL) || '/' || coalesce(condition, 'null') || '/' ||"
            " coalesce(condition_notes, 'null') FROM book_assignments WHERE id = $1",
            {id});
    };
    // The tick, and the row drawn again from the reread archive with the box as stored.
    auto tick = [&](bool returned) {
        // A QPointer becomes null when its widget is deleted. The wait below uses that to know the
        // old row is gone, and so that the box it reads belongs to the redrawn one.
        const QPointer<QWidget> before = rowCard();
        ASSERT_NE(before, nullptr);
        ASSERT_NO_FATAL_FAILURE(ts::scrollIntoView(before));
        click(before->findChild<toolkit::CheckBox*>("returnedBox"));
        ASSERT_TRUE(ts::waitUntil([&] {
            QWidget* now = rowCard();
            return !before && now && now->findChild<toolkit::CheckBox*>("returnedBox")->isChecked() == returned
                   && !screen->isLoading();
        }));
    };
    // An ASSERT inside the lambda leaves just the lambda; this wrapper stops the test as well when
    // a tick went wrong.
    ASSERT_NO_FATAL_FAILURE(tick(true));
    EXPECT_TRUE(state().startsWith("true/true/")) << state().toStdString();
    // Ticking the box sets the time of return to now, so the line of the row must show today's
    // date.
    EXPECT_TRUE(BookArchiveScreen::rowLine(rowData()).contains(QDate::currentDate().toString("dd/MM/yy")));
    ASSERT_NO_FATAL_FAILURE(tick(false));
    EXPECT_TRUE(state().startsWith("false/false/")) << state().toStdString();

    // Edit: returned with a date, "Rusak", notes; then the switch off saves no return time. The
    // return stored elsewhere shows after F5.
    sql("UPDATE book_assignments SET is_returned = true, returned_at = now() WHERE id = $1", {id});
    // The change was written behind the screen's back; the key is sent to the row and makes the
    // screen read the archive again. The edits below then start from a copy that is shown as
    // returned.
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(rowCard(), Qt::Key_F5));
    ASSERT_TRUE(ts::waitUntil([&] {
        QWidget* card = rowCard();
        return !screen->isLoading() && card && card->findChild<toolkit::CheckBox*>("returnedBox")->isChecked();
    }));
    // The second edit builds on the first: with the radio left alone the condition stays "rusak",
    // the emptied notes are stored as empty text, and the switch turned off also removes the
    // return time. That gives "false/false/rusak/". The notes of the first are trimmed.
    const struct {
        bool returned;
        const char* condition; // "" leaves the radio as it is
        const char* notes;
        const char* stored;
    } edits[] = {
        {true, "rusak", " Sampul lepas ", "true/true/rusak/Sampul lepas"},
        {false, "", "", "false/false/rusak/"},
    };
    for (const auto& e : edits) {
        ASSERT_NE(rowCard(), nullptr);
        ASSERT_NO_FATAL_FAILURE(ts::scrollIntoView(rowCard()));
        click(rowCard()->findChild<QWidget*>("copyLine")); // a tap on the row, beside its tick and delete icon
        ASSERT_NE(ts::waitForDialog(&window), nullptr);
        ASSERT_NO_FATAL_FAILURE(ts::toggleTo(inDialog<toolkit::Switch>("returnedSwitch"), e.returned));
        if (e.condition[0])
            ASSERT_NO_FATAL_FAILURE(
                ts::toggleTo(inDialog<QRadioButton>(QStringLiteral("condition_") + e.condition), true));
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextArea>("notesField"), QString::fromLatin1(e.notes)));
        ts::saveGrab(dialog(), QStringLiteral("book_archive_edit"));
        answer("confirmButton");
        EXPECT_TRUE(noticeShows("Berhasil disimpan"));
        EXPECT_TRUE(ts::waitUntil([&] { return state() == e.stored; })) << state().toStdString();
        // The next round clicks in the row again, so it has to wait until the reload is over and
        // the new row stands.
        ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && rowCard(); }));
    }
    EXPECT_TRUE(BookArchiveScreen::rowLine(rowData()).endsWith(" — Rusak"))
        << BookArchiveScreen::rowLine(rowData()).toStdString();
    // A record with nothing but an id: the missing name and number each show as a dash, and no
    // date or condition is added.
    EXPECT_EQ(BookArchiveScreen::rowLine(BookAssignmentModel{.id = "x"}), "- — No. -");
}

// The bin of a copy asks first: "Batal" keeps the record with its number, condition and notes;
// "Hapus" deletes it and the row leaves the archive.
TEST_F(BooksTest, TheArchiveAsksBeforeItDeletesACopy)
{
    signIn(kHomeroom);
    auto* screen = qobject_cast<BookArchiveScreen*>(open(AppRoutes::waliKelasBookArchive, [this] {
        auto* s = qobject_cast<BookArchiveScreen*>(page());
        return s && !s->isLoading() && !s->archive().isEmpty();
    }));
    ASSERT_NE(screen, nullptr);
    ASSERT_FALSE(shown("archiveRow").isEmpty());
    const QString id = shown("archiveRow").first()->property("copyId").toString();
    // Gives the copy a condition and notes that are known beforehand, so that a cancelled question
    // can be shown to leave them exactly as they were.
    sql("UPDATE book_assignments SET condition = 'rusak', condition_notes = 'Sampul lepas' WHERE id = $1", {id});
    const QString book =
        sql("SELECT b.name FROM book_assignments a JOIN books b ON b.id = a.book_id WHERE a.id = $1", {id});
    // Counts the record only while the condition and the notes are both unchanged: "1" means kept
    // whole, "0" means deleted or altered.
    auto stored = [&] {
        return sql("SELECT count(*) FROM book_assignments WHERE id = $1 AND condition = 'rusak'"
                   " AND condition_notes = 'Sampul lepas'",
                   {id});
    };
    auto rowCard = [&]() -> QWidget* {
        for (QWidget* card : shown("archiveRow"))
            if (card->property("copyId").toString() == id)
                return card;
        return nullptr;
    };
    // Fetches the row anew, presses its bin and expects a question. The asserts leave the lambda
    // alone, so the calls are wrapped to stop the test too.
    auto pressBin = [&] {
        ASSERT_NE(rowCard(), nullptr);
        ASSERT_NO_FATAL_FAILURE(ts::scrollIntoView(rowCard()));
        click(rowCard()->findChild<QWidget*>("deleteCopyButton"));
        ASSERT_NE(newDialog(), nullptr) << "the bin deleted without asking";
    };

    ASSERT_NO_FATAL_FAILURE(pressBin());
    // The question has to name the book. All labels are joined, so it does not matter which of
    // them carries the name.
    QStringList texts;
    for (QLabel* label : dialog()->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.join('\n').contains(book)) << texts.join(" | ").toStdString();
    ts::saveGrab(dialog(), QStringLiteral("book_archive_delete_question"));
    answer("cancelButton");
    ASSERT_TRUE(dialogClosed());
    EXPECT_EQ(stored(), "1");
    EXPECT_NE(rowCard(), nullptr);

    ASSERT_NO_FATAL_FAILURE(pressBin());
    answer("confirmButton");
    EXPECT_TRUE(noticeShows("Arsip berhasil dihapus"));
    EXPECT_TRUE(ts::waitUntil([&] { return stored() == "0" && !screen->isLoading() && !rowCard(); }));
    // stored() would also give "0" for a changed record; this count by id alone shows that the row
    // itself is gone.
    EXPECT_EQ(sql("SELECT count(*) FROM book_assignments WHERE id = $1", {id}), "0");
}

// ---- Through the form --------------------------------------------------------------------------

class BooksSignInTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
};

// Goes the whole way as a user does: sign-in, role, drawer, save, archive. No step reaches into
// the database, so the number found at the end has travelled through the app alone.
TEST_F(BooksSignInTest, AHomeroomTeacherSavesNumbersAndFindsThemInTheArchive)
{
    openApp(QSize(420, 900));
    signIn(kHomeroom, kDemoPassword);
    // Two roles: the role choice comes first.
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::roleSelection; }, 30000))
        << navigator()->currentRouteName().toStdString();
    QWidget* role = nullptr;
    // The page can be current before its widgets are built, so the role's card is looked for again
    // on each pass until it is there and visible.
    ASSERT_TRUE(ts::waitUntil([&] {
        role = currentPage()->findChild<QWidget*>(QStringLiteral("role_wali_kelas"));
        return role && role->isVisible();
    }));
    click(role);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::waliKelasDashboard; }, 30000));
    openFromDrawer(QStringLiteral("Distribusi Buku"));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::waliKelasAssignBooks; }));
    auto* screen = qobject_cast<AssignBooksScreen*>(currentPage());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading(); }, 15000));
    auto* choice = currentPage()->findChild<toolkit::DropDown*>("bookChoice");
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(choice, "Fikih Kelas VII (Fikih)"));
    // The rows depend on the stored copies of the chosen book, so typing starts once these have
    // been read.
    ASSERT_TRUE(ts::waitUntil([&] { return screen->copiesReady(); }));
    QLineEdit* field = currentPage()->findChildren<QLineEdit*>("bookNumberField").last();
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field, "FIK-900"));
    click(currentPage()->findChild<QWidget*>("saveButton"));
    EXPECT_TRUE(noticeShows("Berhasil disimpan"));
    openFromDrawer(QStringLiteral("Arsip Buku"));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::waliKelasBookArchive; }));
    auto* archive = qobject_cast<BookArchiveScreen*>(currentPage());
    ASSERT_NE(archive, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return !archive->isLoading() && !archive->archive().isEmpty(); }, 15000));
    // The number is looked for in the line the archive shows for each copy; which student it
    // belongs to does not matter here.
    bool found = false;
    for (const BookAssignmentModel& row : archive->archive())
        found = found || BookArchiveScreen::rowLine(row).contains("No. FIK-900");
    EXPECT_TRUE(found);
    ts::saveGrab(app.get(), QStringLiteral("book_archive_signed_in"));
}

TEST_F(BooksTest, TheShortageReportShowsARefusedReadWithItsRetryAndNeitherExportNorFilter)
{
    signIn(kAdmin);
    // Taken away after the sign-in, so that the refusal meets the report's own read.
    sql("REVOKE SELECT ON classes FROM authenticated");
    navigator->pushNamed(AppRoutes::adminBookShortageReport);
    auto* screen = qobject_cast<BookShortageReportScreen*>(page());
    ASSERT_NE(screen, nullptr);
    // Waits for the failure text, as this load is expected not to succeed.
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal memuat laporan: ")) << failure.toStdString();
    EXPECT_FALSE(screen->isLoading());
    // Without a report there is nothing to export or to filter by class.
    EXPECT_FALSE(find<QWidget>("exportPdfButton")->isVisible());
    EXPECT_FALSE(find<QWidget>("classFilter")->isVisible());
    EXPECT_FALSE(find<QWidget>("completeText")->isVisible()) << "a failure is not a complete school";
    QWidget* retry = ts::shownRetryButton(screen);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(static_cast<QPushButton*>(retry)->text(), "Coba Lagi");

    // The read is allowed again and the same screen retries. Report, export button and cards must
    // come back without leaving the page.
    sql("GRANT SELECT ON classes TO authenticated");
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && !screen->report().isEmpty(); }));
    EXPECT_TRUE(find<QWidget>("exportPdfButton")->isVisible());
    // The list has to leave its error state as well; a loaded report alone would not show that.
    EXPECT_EQ(screen->findChild<CardList*>()->state(), CardList::State::Cards);
}

TEST_F(BooksTest, AFailedFirstLoadEndsItsLoadingWithTheReason)
{
    // The classes cannot be read: the lookup of the own class fails.
    signIn(kHomeroom);
    // The sign-in is done by now, so the first thing to fail is the screen's search for the
    // teacher's class.
    sql("REVOKE SELECT ON classes FROM authenticated");

    // The distribution shows the reason with "Coba Lagi" instead of a teacher without a class;
    // the retry opens the class's books.
    navigator->pushNamed(AppRoutes::waliKelasAssignBooks);
    const QString failure = ts::waitForLoadError(page());
    EXPECT_TRUE(failure.startsWith("Gagal memuat data: ")) << failure.toStdString();
    EXPECT_FALSE(find<QLabel>("messageText")->isVisible());
    QWidget* retry = ts::shownRetryButton(page());
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(static_cast<QPushButton*>(retry)->text(), "Coba Lagi");
    sql("GRANT SELECT ON classes TO authenticated");
    click(retry);
    auto* screen = qobject_cast<AssignBooksScreen*>(page());
    ASSERT_NE(screen, nullptr);
    // The retry has to find the class as well as end the loading; a screen that merely stopped
    // loading would still have no class to offer books for.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && screen->classId().has_value(); }));
    EXPECT_FALSE(screen->books().isEmpty());
    EXPECT_TRUE(find<QWidget>("bookChoice")->isVisible());
    // Leaves the distribution, so that page() is the archive once that is pushed.
    navigator->pop();

    // So does the archive; its retry reads the class and then its copies, whose refused read, with
    // none shown, offers "Coba Lagi" in the list instead of its empty text.
    sql("REVOKE SELECT ON classes FROM authenticated");
    navigator->pushNamed(AppRoutes::waliKelasBookArchive);
    const QString archiveFailure = ts::waitForLoadError(page());
    EXPECT_TRUE(archiveFailure.startsWith("Gagal memuat data: ")) << archiveFailure.toStdString();
    EXPECT_FALSE(find<QLabel>("messageText")->isVisible());
    auto* archive = qobject_cast<BookArchiveScreen*>(page());
    ASSERT_NE(archive, nullptr);
    EXPECT_FALSE(archive->isLoading());
    retry = ts::shownRetryButton(page());
    ASSERT_NE(retry, nullptr);
    // Both rights change before the retry: the class can be read now, its copies cannot. The retry
    // thus gets past the first step and fails at the second, which is told by the other message,
    // "Gagal memuat arsip" in place of "Gagal memuat data".
    sql("GRANT SELECT ON classes TO authenticated");
    sql("REVOKE SELECT ON book_assignments FROM authenticated");
    click(retry);
    // The error of the first step may still be on screen right after the click, so the text is
    // polled, with no waiting inside each look, until it is the archive's.
    ASSERT_TRUE(ts::waitUntil([&] { return ts::waitForLoadError(page(), 0).startsWith("Gagal memuat arsip: "); }))
        << ts::waitForLoadError(page(), 0).toStdString();
    EXPECT_FALSE(archive->isLoading());
    // The class is known after the first step, so its student filter is shown although the list
    // below it failed.
    EXPECT_TRUE(find<QWidget>("studentFilter")->isVisible());
    EXPECT_FALSE(find<QLabel>("emptyText")->isVisible());
    sql("GRANT SELECT ON book_assignments TO authenticated");
    // Asked for again, because this failure is offered in the list and the button from the first
    // failure need not be the one now shown.
    retry = ts::shownRetryButton(page());
    ASSERT_NE(retry, nullptr);
    click(retry);
    // The end of the loading is not enough, since a failed load ends too; the retry button must be
    // gone as well.
    ASSERT_TRUE(ts::waitUntil([&] { return !archive->isLoading() && ts::shownRetryButton(page()) == nullptr; }));
    EXPECT_TRUE(find<QWidget>("studentFilter")->isVisible());
}
