// The class and student state over the local backend: loads with their progress and error states,
// writes that reload, transfers, and loads that a newer one overtook.
#include "admin_fixture.h"

#include "providers/class_provider.h"
#include "providers/student_provider.h"

#include <gtest/gtest.h>

using namespace admin_tests;

namespace {

// A reply cap of 3 rows, so that a class of many students takes many requests to load.
class ClassStudentStateTest : public AdminFixture {
protected:
    localbase::testing::TestServerOptions options() const override
    {
        localbase::testing::TestServerOptions o;
        // The checks below for 4 and 12 classes lie above this cap, so they fail for a load that
        // keeps just its first reply.
        o.maxRows = 3;
        return o;
    }
};

// What a state object showed at each notification.
template <typename Provider> struct Notifications {
    // The callback holds this recorder and the provider by address. The QObject member makes the
    // struct impossible to copy, and each test declares the provider first, so the recorder is
    // destroyed before it.
    explicit Notifications(Provider& provider)
    {
        provider.addListener(&context, [this, &provider] {
            // The flag is read inside the notification, so `loading` is the sequence of states a
            // screen would have drawn, not just the last one.
            loading << provider.isLoading();
            ++count;
        });
    }
    QObject context;
    QList<bool> loading;
    int count = 0;
};

QStringList studentNamesOf(const QList<StudentModel>& students)
{
    QStringList names;
    for (const StudentModel& s : students)
        names << s.fullName;
    return names;
}

// The order of the list is kept, so comparing with the result checks the sorting as well as the
// content.
QStringList studentNamesOf(const QList<ClassModel>& classes)
{
    QStringList names;
    for (const ClassModel& c : classes)
        names << c.name;
    return names;
}

} // namespace

TEST_F(ClassStudentStateTest, ClassLoadsKeepTheLastGoodListAndReportFailures)
{
    ClassProvider classes;
    Notifications<ClassProvider> seen(classes);
    // Added out of order on purpose. The expected list runs by grade 7, 8, 10 and ends with the
    // class without one; sorting by name would put "Umum" before "VII A".
    addClass("X A", "10");
    addClass("VII A", "7");
    addClass("Umum");
    addClass("VIII A", "8");

    // The refusal comes from the database while the rows stay in place, so granting the right
    // again is enough for the same call to succeed.
    exec("REVOKE SELECT ON public.classes FROM authenticated");
    testing_support::waitFor(classes.loadClasses());
    EXPECT_TRUE(classes.classes().isEmpty());
    // This flag tells a list that was never loaded from one that loaded empty.
    EXPECT_FALSE(classes.hasData());
    ASSERT_TRUE(classes.error().has_value());
    EXPECT_FALSE(classes.error()->isEmpty());
    EXPECT_EQ(seen.loading, (QList<bool>{true, false}));

    exec("GRANT SELECT ON public.classes TO authenticated");
    testing_support::waitFor(classes.loadClasses());
    EXPECT_EQ(studentNamesOf(classes.classes()), (QStringList{"VII A", "VIII A", "X A", "Umum"}));
    EXPECT_EQ(classes.error(), std::nullopt);
    EXPECT_TRUE(classes.hasData());
    EXPECT_EQ(seen.loading, (QList<bool>{true, false, true, false})) << "no load had succeeded before";

    exec("REVOKE SELECT ON public.classes FROM authenticated");
    testing_support::waitFor(classes.loadClasses());
    EXPECT_EQ(classes.classes().size(), 4);
    EXPECT_TRUE(classes.hasData());
    EXPECT_TRUE(classes.error().has_value());
    // The first four entries belong to the two earlier loads. Both new ones are false because a
    // good list was already held.
    EXPECT_EQ(seen.loading.mid(4), (QList<bool>{false, false})) << "a reload shows the old list meanwhile";
}

TEST_F(ClassStudentStateTest, ClassWritesReloadOnSuccessAndKeepTheListOnARefusal)
{
    ClassProvider classes;
    addClass("VII A", "7");
    testing_support::waitFor(classes.loadClasses());
    ClassModel created;
    created.name = QStringLiteral("VII B");
    created.grade = 7;
    // The task ends after the reload, not just after the write: the next line reads the new list
    // without waiting.
    EXPECT_TRUE(testing_support::waitFor(classes.createClass(created)));
    EXPECT_EQ(studentNamesOf(classes.classes()), (QStringList{"VII A", "VII B"}));
    const QString id = classes.classes()[1].id;
    // "VII C" still sorts after "VII A", so index 1 stays the same class after the rename.
    EXPECT_TRUE(testing_support::waitFor(classes.updateClass(id, {{"name", "VII C"}})));
    EXPECT_EQ(classes.classes()[1].name, "VII C");

    EXPECT_FALSE(testing_support::waitFor(classes.deleteClass("bukan-uuid")));
    EXPECT_EQ(classes.error(), "Gagal menghapus data: Format isian tidak valid.");
    EXPECT_EQ(classes.classes().size(), 2);
    // The successful delete also clears the error that the refused one left.
    EXPECT_TRUE(testing_support::waitFor(classes.deleteClass(id)));
    EXPECT_EQ(studentNamesOf(classes.classes()), QStringList{"VII A"});
    EXPECT_EQ(classes.error(), std::nullopt);
}

TEST_F(ClassStudentStateTest, StudentLoadsRememberTheClassAndWritesReloadIt)
{
    const QString classA = addClass("VII A", "7");
    const QString classB = addClass("VII B", "7");
    const QString classC = addClass("VIII A", "8");
    addStudent("Ani", classA);
    const QString budi = addStudent("Budi", classB);
    addStudent("Cici", classC);
    StudentProvider students;
    Notifications<StudentProvider> seen(students);

    testing_support::waitFor(students.loadStudents(classA));
    // Without an argument the load takes the class of the load before it, here VII A, and not all
    // students.
    testing_support::waitFor(students.loadStudents());
    EXPECT_EQ(studentNamesOf(students.students()), QStringList{"Ani"});
    EXPECT_EQ(students.classId(), classA);

    testing_support::waitFor(students.loadStudents(classB));
    // Drops the entries of the three loads so far, so that the check below sees just what the
    // create caused.
    seen.loading.clear();
    StudentModel dewi;
    dewi.nis = QStringLiteral("004");
    dewi.fullName = QStringLiteral("Dewi");
    dewi.classId = classB;
    EXPECT_TRUE(testing_support::waitFor(students.createStudent(dewi)));
    EXPECT_EQ(studentNamesOf(students.students()), (QStringList{"Budi", "Dewi"}));
    EXPECT_EQ(seen.loading, (QList<bool>{true, false})) << "a reload after a write shows the progress state";

    EXPECT_TRUE(testing_support::waitFor(students.updateStudent(budi, {{"full_name", "Budi Santoso"}})));
    EXPECT_EQ(studentNamesOf(students.students()), (QStringList{"Budi Santoso", "Dewi"}));
    EXPECT_FALSE(testing_support::waitFor(students.deleteStudent("bukan-uuid")));
    EXPECT_EQ(students.error(), "Gagal menghapus data: Format isian tidak valid.");
    EXPECT_EQ(students.students().size(), 2);

    // Transfers reload the class on screen: the moved student leaves it, the undo brings him back.
    EXPECT_TRUE(testing_support::waitFor(students.transferStudent(budi, classB, classA, "Pindah")));
    EXPECT_EQ(studentNamesOf(students.students()), QStringList{"Dewi"});
    EXPECT_TRUE(testing_support::waitFor(students.undoTransfer(budi, classB, classA)));
    EXPECT_EQ(studentNamesOf(students.students()), (QStringList{"Budi Santoso", "Dewi"}));
    // Budi is back in VII B, so he is no longer in VII A, the class this undo would take him from.
    EXPECT_FALSE(testing_support::waitFor(students.undoTransfer(budi, classB, classA)));
    EXPECT_EQ(students.error(), "Gagal membatalkan perpindahan: Siswa sudah dipindahkan lagi sejak perpindahan ini");
    const QString dewiId = students.students()[1].id;
    EXPECT_TRUE(testing_support::waitFor(students.bulkTransferStudents("Naik kelas", {budi, dewiId}, classC)));
    // The state still shows VII B, which both students have left.
    EXPECT_TRUE(students.students().isEmpty());

    EXPECT_TRUE(testing_support::waitFor(students.deleteAllStudentsInClass(classC)));
    // Emptying a class also makes it the current one: VII B was on show before the call.
    EXPECT_EQ(students.classId(), classC);
    EXPECT_TRUE(students.students().isEmpty());
    // Counted over the whole table: Budi, Dewi and Cici were in VIII A, and Ani in VII A is left.
    EXPECT_EQ(scalar("SELECT count(*) FROM students"), "1");
    testing_support::waitFor(students.forceReload());
    EXPECT_EQ(students.classId(), classC);
}

TEST_F(ClassStudentStateTest, ALoadThatANewerOneOvertookLeavesTheStateAlone)
{
    const QString large = addClass("VII A", "7");
    const QString small = addClass("VII B", "7");
    exec("INSERT INTO students (full_name, class_id) SELECT 'Siswa ' || g, " + literal(large)
         + " FROM generate_series(1, 15) g");
    addStudent("Zaid", small);

    // The large class needs five requests, the small one one: the older load ends last.
    StudentProvider students;
    Notifications<StudentProvider> seenStudents(students);
    QCoro::Task<> older = students.loadStudents(large);
    // A QCoro task runs as soon as it is called, so both loads are under way before either is
    // waited for.
    QCoro::Task<> newer = students.loadStudents(small);
    testing_support::waitFor(std::move(newer));
    testing_support::waitFor(std::move(older));
    EXPECT_EQ(studentNamesOf(students.students()), QStringList{"Zaid"});
    EXPECT_EQ(students.classId(), small);
    EXPECT_EQ(seenStudents.count, 3) << "two starts and the newer load's end";

    exec("INSERT INTO classes (name) SELECT 'Kelas ' || g FROM generate_series(1, 10) g");
    ClassProvider classes;
    Notifications<ClassProvider> seenClasses(classes);
    QCoro::Task<> first = classes.loadClasses();
    QCoro::Task<> second = classes.loadClasses();
    testing_support::waitFor(std::move(first));
    testing_support::waitFor(std::move(second));
    // The 2 classes from above and 10 new ones. Rows put together from both loads would give more
    // than 12.
    EXPECT_EQ(classes.classes().size(), 12);
    EXPECT_EQ(seenClasses.count, 3);
    EXPECT_FALSE(classes.isLoading());
}
