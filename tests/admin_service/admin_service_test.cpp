// The administration data service against the local backend: users with their merged roles and
// the account procedures, the write guard's prefixes, classes, students and the NISN check, and
// transfers with their history and undo, from a class, from no class and to the class itself.
#include "admin_fixture.h"

#include "helpers/app_exception.h"
#include "models/student_transfer_model.h"

#include "supabase/supabase_client.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <new>
#include <optional>

using namespace admin_tests;

namespace {

// Runs the administration service's coroutines against a local backend and compares both their
// answers and the rows they leave behind. Rows are set up with the fixture's add helpers or plain
// SQL, the service call is then awaited with waitFor, and the tables are read back through scalar
// and rows, so a write is not judged by the service's own word alone. Calls expected to be refused
// go through failureOf, which yields "ok" or the failure's text and can also report its kind. The
// fixture's administrator, "Admin Utama", is present from the start, so expected user lists
// include that account.
class AdminServiceTest : public AdminFixture {};

// Keeps the order of the list, so comparing the result with an expected list checks the sorting as
// well as the contents.
QStringList namesOf(const QList<UserModel>& users)
{
    QStringList names;
    for (const UserModel& user : users)
        names << user.fullName;
    return names;
}

QStringList namesOf(const QList<StudentModel>& students)
{
    QStringList names;
    for (const StudentModel& student : students)
        names << student.fullName;
    return names;
}

} // namespace

TEST_F(AdminServiceTest, UsersCarryTheirMergedRolesSortedByNameWithoutRegardToCase)
{
    // Budi's primary role is guru_mapel, and his role list holds wali_kelas besides. That second
    // role is what tells merged roles from the primary one in the checks below.
    const QString guru = addStaff("guru@sekolah.id", "budi santoso", "guru_mapel", {"guru_mapel", "wali_kelas"});
    addStaff("ani@sekolah.id", "Ani Lestari", "bk");
    addStaff("anon@sekolah.id", QString(), "piket");
    exec(QStringLiteral("UPDATE users SET full_name = NULL WHERE email = 'anon@sekolah.id'"));

    const QList<UserModel> users = testing_support::waitFor(service().getUsers());
    // The account whose name is NULL is read as "-" and sorts ahead of the letters. The lines
    // below rely on this order when they take Budi as the last entry.
    EXPECT_EQ(namesOf(users), (QStringList{"-", "Admin Utama", "Ani Lestari", "budi santoso"}));
    const UserModel& budi = users.last();
    EXPECT_EQ(budi.id, guru);
    EXPECT_EQ(budi.role, "guru_mapel");
    EXPECT_EQ(budi.roles, (QStringList{"guru_mapel", "wali_kelas"}));

    // Budi must be found under both roles. A lookup that compared only the primary role would find
    // him under guru_mapel and miss him under wali_kelas.
    for (const QString& role : {QStringLiteral("guru_mapel"), QStringLiteral("wali_kelas")}) {
        const QList<UserModel> holders = testing_support::waitFor(service().getUsersByRole(role));
        EXPECT_EQ(namesOf(holders), QStringList{"budi santoso"}) << role.toStdString();
    }
    EXPECT_EQ(namesOf(testing_support::waitFor(service().getUsersByRole("admin"))), QStringList{"Admin Utama"});

    // Without the role rows every user keeps the primary role, and nothing is reported.
    exec(QStringLiteral("REVOKE SELECT ON public.user_roles FROM authenticated"));
    const QList<UserModel> primaryOnly = testing_support::waitFor(service().getUsers());
    // Stops the test on a wrong size, because last() on the next line requires a list that is not
    // empty.
    ASSERT_EQ(primaryOnly.size(), 4);
    EXPECT_EQ(primaryOnly.last().roles, QStringList{"guru_mapel"});
}

// Follows one account from creation to deletion. The steps build on each other: the password set
// in one is used to sign in after the e-mail change, and the last sign-in fails because the
// account is gone, not because the credentials are out of date.
TEST_F(AdminServiceTest, AnAccountSignsInWithThePasswordTheAdministratorSetsAndLastGivesIt)
{
    const QString email = QStringLiteral("konselor@sekolah.id");
    // The e-mail and the name carry outer spaces on purpose; the row read back must hold both
    // without them. The first role of the list, bk, becomes the primary role in users, and the
    // whole list is what the merged roles show.
    const QString id = testing_support::waitFor(
        service().createUser(QStringLiteral("  ") + email, "sandi-awal", "  Siti Konselor ", {"bk", "piket"}));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(rows("SELECT email, full_name, role FROM users WHERE id = " + literal(id)),
              (QList<QStringList>{{email, "Siti Konselor", "bk"}}));
    const QList<UserModel> counsellors = testing_support::waitFor(service().getUsersByRole("piket"));
    ASSERT_EQ(counsellors.size(), 1);
    EXPECT_EQ(counsellors.first().roles, (QStringList{"bk", "piket"}));

    // Signs in on a client of its own, so the administrator's session, which the service calls run
    // on, is not replaced. The client has to report ready before the sign-in starts. The arguments
    // are copied first because the sign-in call is handed strings to move from, and the parameters
    // are const references.
    const auto signsIn = [this](const QString& address, const QString& password) {
        supabase::SupabaseClient other(localbase().endpoint(), localbase().anonKey());
        testing_support::waitFor(other.auth().ready());
        QString login = address;
        QString secret = password;
        return failureOf(other.auth().signInWithPassword(std::move(login), std::move(secret))) == "ok";
    };
    EXPECT_TRUE(signsIn(email, "sandi-awal"));

    // The account is addressed by e-mail here, not by id. Checking the old password as well shows
    // that the new one replaces it and is not merely accepted beside it.
    testing_support::waitFor(service().changePassword(email, "sandi-baru-7"));
    EXPECT_FALSE(signsIn(email, "sandi-awal"));
    EXPECT_TRUE(signsIn(email, "sandi-baru-7"));

    // Changing the e-mail keeps the password: the one set above must work with the new address.
    // The users row has to follow too, so the sign-in data and the profile do not drift apart.
    testing_support::waitFor(service().updateUserEmail(id, "siti@sekolah.id"));
    EXPECT_TRUE(signsIn("siti@sekolah.id", "sandi-baru-7"));
    EXPECT_EQ(scalar("SELECT email FROM users WHERE id = " + literal(id)), "siti@sekolah.id");

    testing_support::waitFor(service().updateUser(id, {{"full_name", "  Siti Rahma  "}}));
    testing_support::waitFor(service().syncUserRoles(id, {"kurikulum", "guru_mapel"}));
    // The primary role follows the first entry of the synced list, here kurikulum. The next check
    // sorts the role rows by name, so it reads guru_mapel first; that bk and piket are missing
    // there shows that a sync replaces the old roles and does not add to them.
    EXPECT_EQ(scalar("SELECT full_name || ':' || role FROM users WHERE id = " + literal(id)), "Siti Rahma:kurikulum");
    EXPECT_EQ(scalar("SELECT string_agg(role, ',' ORDER BY role) FROM user_roles WHERE user_id = " + literal(id)),
              "guru_mapel,kurikulum");

    testing_support::waitFor(service().deleteUser(id));
    // Deletion has to remove both the profile row and the ability to sign in, so each is checked
    // on its own.
    EXPECT_EQ(scalar("SELECT count(*) FROM users WHERE id = " + literal(id)), "0");
    EXPECT_FALSE(signsIn("siti@sekolah.id", "sandi-baru-7"));
    EXPECT_EQ(namesOf(testing_support::waitFor(service().getUsers())), QStringList{"Admin Utama"});
}

// The limits count UTF-8 bytes, not characters. Three é make 3 * 2 = 6 bytes and pass although
// they are only three letters, while 37 of them make 74 bytes and fail although 37 is well below
// 72.
TEST_F(AdminServiceTest, PasswordsOutsideSixToSeventyTwoBytesNeverReachTheBackend)
{
    struct Case {
        const char* label;
        QString password;
        bool accepted;
    };
    const QString tooShort = QStringLiteral("Exception: Terjadi kesalahan: Invalid argument(s) (password): Password is "
                                            "too short (The length should be at least 6)");
    const QString tooLong = QStringLiteral("Exception: Terjadi kesalahan: Invalid argument(s) (password): Password is "
                                           "too long (The length should be less than or equal to 72)");
    const QList<Case> cases = {
        {"5 bytes", QStringLiteral("abcde"), false},         {"6 bytes", QStringLiteral("abcdef"), true},
        {"3 two-byte letters", QStringLiteral("ééé"), true}, {"72 bytes", QString(72, QLatin1Char('x')), true},
        {"73 bytes", QString(73, QLatin1Char('x')), false},  {"37 two-byte letters", QString(37, QChar(0x00E9)), false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh address for each case, akun1 to akun6, keeps an account created by an accepted
        // case from disturbing the count or the creation in a later one.
        const QString email = QStringLiteral("akun%1@sekolah.id").arg(++n);
        QString kind;
        const QString created = failureOf(service().createUser(email, c.password, "Akun", {"piket"}), &kind);
        // The same password goes through the second entry point as well, so both must apply the
        // same limits. Accepted cases really change the administrator's password, and the calls of
        // later cases still have to work after that.
        const QString changed = failureOf(service().changePassword(kAdminEmail, c.password));
        if (c.accepted) {
            EXPECT_EQ(created, "ok");
            EXPECT_EQ(changed, "ok");
        } else {
            // Measures the bytes as the limits do: "abcde" has 5 and gets the short message, 73
            // letters x get the long one. Counting characters would pick the wrong text for some
            // multi-byte passwords.
            const QString expected = c.password.toUtf8().size() < 6 ? tooShort : tooLong;
            EXPECT_EQ(created, expected);
            EXPECT_EQ(kind, "app");
            EXPECT_EQ(changed, expected);
            // The refusal is text that may be shown, so it must not repeat the password that was
            // typed.
            EXPECT_FALSE(created.contains(c.password));
        }
        EXPECT_EQ(scalar("SELECT count(*) FROM users WHERE email = " + literal(email)), c.accepted ? "1" : "0");
    }
    // The hashes the procedures were given are version 2a, of cost 10.
    EXPECT_EQ(scalar("SELECT count(*) FROM auth.users WHERE encrypted_password NOT LIKE '$2a$10$%'"), "0");
}

TEST_F(AdminServiceTest, TheAccountProceduresRefuseWhatWouldLockTheSchoolOut)
{
    const QString other = addStaff("guru@sekolah.id", "Guru", "guru_mapel");
    // The table holds functions and not tasks, because a QCoro task starts running as soon as it
    // is made. This way each call starts inside the loop, under its own trace label, after the
    // case before it has been checked. The lambdas capture locals by reference, which holds
    // because the table is used only within this test.
    struct Case {
        const char* label;
        std::function<QCoro::Task<>()> call;
        QString failure;
    };
    const QList<Case> cases = {
        {"deleting one's own account", [&] { return service().deleteUser(adminId); },
         "Exception: Gagal memproses: Tidak dapat menghapus akun sendiri"},
        {"taking admin from the last administrator", [&] { return service().syncUserRoles(adminId, {"guru_mapel"}); },
         "Exception: Gagal mengubah data: Tidak dapat menghapus peran admin dari admin terakhir"},
        {"an empty role list", [&] { return service().syncUserRoles(other, {}); },
         "Exception: Terjadi kesalahan: Minimal satu peran harus dipilih"},
        {"a password for an unknown e-mail", [&] { return service().changePassword("siapa@sekolah.id", "rahasia-9"); },
         "Exception: Gagal memproses: Akun tidak ditemukan"},
        {"an e-mail another account has", [&] { return service().updateUserEmail(other, kAdminEmail); },
         "Exception: Gagal memproses: Email sudah terdaftar"},
        {"an e-mail of no form", [&] { return service().updateUserEmail(other, "bukan-email"); },
         "Exception: Gagal memproses: Format email tidak valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QString kind;
        EXPECT_EQ(failureOf(c.call(), &kind), c.failure);
        EXPECT_EQ(kind, "app");
    }
    // After the six refusals both accounts must be just as they were. A call that reported its
    // failure but had already written part of its change would show up here or in the role count
    // below.
    EXPECT_EQ(rows("SELECT email, role FROM users ORDER BY email"),
              (QList<QStringList>{{"admin@sekolah.id", "admin"}, {"guru@sekolah.id", "guru_mapel"}}));
    EXPECT_EQ(scalar("SELECT count(*) FROM user_roles WHERE user_id = " + literal(other)), "0");

    // With a second administrator, the first may give up the role.
    testing_support::waitFor(service().syncUserRoles(other, {"guru_mapel", "admin"}));
    // The order of these two syncs matters: the other way round, the administrator would still be
    // the last one and be refused as in the table above. Holding admin as a second role is enough
    // to count, since the other account's list starts with guru_mapel.
    testing_support::waitFor(service().syncUserRoles(adminId, {"kurikulum"}));
    EXPECT_EQ(scalar("SELECT role FROM users WHERE id = " + literal(adminId)), "kurikulum");
}

TEST_F(AdminServiceTest, TheGuardPrefixesTheBackendsRefusalByTheKindOfWrite)
{
    const QString wali = addStaff("wali@sekolah.id", "Bu Wali", "wali_kelas");
    const QString classA = addClass("VII A", "7", wali);
    const QString classB = addClass("VII B", "7");
    const QString student = addStudent("Ahmad", classA);
    // Names the teacher who already has VII A, which makes the insert below fail. VII B is left
    // without a teacher so that the update case can run into the same rule.
    ClassModel second;
    second.name = QStringLiteral("VII C");
    second.waliKelasId = wali;

    // The kind defaults to "app", so a row of the table needs to give it only when it expects
    // something else.
    struct Case {
        const char* label;
        std::function<QCoro::Task<>()> call;
        QString failure;
        QString kind = QStringLiteral("app");
    };
    // The prefix depends on the kind of write: the insert and the update break the same rule and
    // get the same reason, yet one starts with "Gagal menambah data" and the other with "Gagal
    // mengubah data". Procedures get "Gagal memproses", but syncing a book's classes is worded as
    // an update and a transfer has a prefix of its own.
    const QList<Case> cases = {
        {"an insert", [&] { return service().createClass(second); },
         "Exception: Gagal menambah data: Guru ini sudah menjadi wali kelas VII A"},
        {"an update",
         [&] {
             return service().updateClass(classB, {{"wali_kelas_id", wali}});
         },
         "Exception: Gagal mengubah data: Guru ini sudah menjadi wali kelas VII A"},
        {"a delete", [&] { return service().deleteStudent("bukan-uuid"); },
         "Exception: Gagal menghapus data: Format isian tidak valid."},
        {"a procedure", [&] { return withoutAnswer(service().resetData({"semua"})); },
         "Exception: Gagal memproses: Data reset tidak dikenal: semua"},
        {"a book's classes", [&] { return service().syncBookClassAssignments(classA, {classB}); },
         "Exception: Gagal mengubah data: Buku tidak ditemukan"},
        {"a transfer",
         [&] {
             // withoutAnswer fits a call that returns a value to the Task<> the table stores; only
             // its failure matters here.
             return withoutAnswer(
                 service().bulkTransferStudents("Pindah", {student}, "00000000-0000-0000-0000-000000000000"));
         },
         "Exception: Gagal memindahkan siswa: Kelas tujuan tidak ditemukan"},
        {"a room below capacity 0",
         [&] {
             return service().createRoom({{"name", "Kamar 1"}, {"capacity", -1}});
         },
         "Exception: Gagal menambah data: Kapasitas kamar tidak boleh kurang dari 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QString kind;
        EXPECT_EQ(failureOf(c.call(), &kind), c.failure);
        EXPECT_EQ(kind, c.kind);
    }
    // The two classes made at the start are the only ones left, so the refused insert added none
    // and the refused delete and sync removed none.
    EXPECT_EQ(scalar("SELECT count(*) FROM classes"), "2");
    EXPECT_EQ(scalar("SELECT count(*) FROM rooms"), "0");
    EXPECT_EQ(scalar("SELECT wali_kelas_id IS NULL FROM classes WHERE id = " + literal(classB)), "t");

    // A failure that is no backend refusal passes as the client made it.
    supabase::SupabaseClient unreachable(QStringLiteral("http://127.0.0.1:1"), localbase().anonKey());
    QString kind;
    // The temporary service lives to the end of the full expression, and so until failureOf has
    // returned with the result.
    const QString failure = failureOf(AdminService(unreachable).deleteClass(classB), &kind);
    EXPECT_EQ(kind, "backend") << failure.toStdString();
    EXPECT_FALSE(failure.startsWith("Exception: ")) << failure.toStdString();
}

TEST_F(AdminServiceTest, ClassesComeByGradeThenNameWithTheirHomeroomTeacher)
{
    const QString wali = addStaff("wali@sekolah.id", "Bu Wali", "wali_kelas");
    addClass("X B", "10");
    addClass("Tanpa Tingkat");
    addClass("VII A", "7", wali);
    addClass("X A", "10");
    const QList<ClassModel> classes = testing_support::waitFor(service().getClasses());
    QStringList names;
    for (const ClassModel& c : classes)
        names << c.name;
    // Grades compare as numbers: 7 comes before 10, where a comparison as text would put "10"
    // first. X A and X B share a grade and fall back to the name, and the class without a grade
    // comes last. The classes were added in another order, so insertion order cannot pass by
    // chance.
    EXPECT_EQ(names, (QStringList{"VII A", "X A", "X B", "Tanpa Tingkat"}));
    EXPECT_EQ(classes.first().waliKelasName, "Bu Wali");

    ClassModel created;
    created.name = QStringLiteral("  IX C ");
    created.code = QStringLiteral("9C");
    created.grade = 9;
    created.sppAmount = 150000;
    testing_support::waitFor(service().createClass(created));
    // The name is looked up without the spaces it was given, so the query finds the row only if
    // the insert trimmed it. No homeroom teacher was set, and that column must read back as NULL,
    // which rows gives as an empty string.
    EXPECT_EQ(rows("SELECT code, grade::text, spp_amount::int::text, wali_kelas_id FROM classes WHERE name = 'IX C'"),
              (QList<QStringList>{{"9C", "9", "150000", QString()}}));
    const QString id = scalar("SELECT id FROM classes WHERE name = 'IX C'");
    // An update sends only the fields that change, and a name is trimmed here just as it is on
    // insert.
    testing_support::waitFor(service().updateClass(id, {{"name", " IX D "}}));
    EXPECT_EQ(scalar("SELECT name FROM classes WHERE id = " + literal(id)), "IX D");
    testing_support::waitFor(service().deleteClass(id));
    EXPECT_EQ(scalar("SELECT count(*) FROM classes"), "4");
}

TEST_F(AdminServiceTest, StudentsAreReadSortedCountedTrimmedAndCheckedByNisn)
{
    const QString classA = addClass("VII A", "7");
    const QString classB = addClass("VIII A", "8");
    const QString zaki = addStudent("zaki", classA, "001", "0011");
    addStudent("Aisyah", classA, "002");
    addStudent("budi", classB, "003", "0033");
    addStudent("Citra", QString(), "004");

    const QList<StudentModel> all = testing_support::waitFor(service().getStudents());
    // "zaki" and "budi" were added in lower case and come back with a capital, so tests that
    // compare names read through the service must expect that form.
    EXPECT_EQ(namesOf(all), (QStringList{"Aisyah", "Budi", "Citra", "Zaki"}));
    // The full list carries the grade of the student's class. The list by class, checked below,
    // fills in the class name but leaves the grade unset, so callers cannot count on it there.
    EXPECT_EQ(all[1].grade, 8);
    const QList<StudentModel> ofA = testing_support::waitFor(service().getStudentsByClass(classA));
    EXPECT_EQ(namesOf(ofA), (QStringList{"Aisyah", "Zaki"}));
    EXPECT_EQ(ofA.first().className, "VII A");
    EXPECT_EQ(ofA.first().grade, std::nullopt);
    const QHash<QString, int> counts = testing_support::waitFor(service().getStudentCountByClass());
    // Citra has no class and appears under no key, so the counts add up to 3 for four students. A
    // class without students would have to be read with a default of 0.
    EXPECT_EQ(counts, (QHash<QString, int>{{classA, 2}, {classB, 1}}));

    StudentModel created;
    created.nis = QStringLiteral(" 005 ");
    created.nisn = QStringLiteral(" 0055 ");
    created.fullName = QStringLiteral("  Dewi Sartika ");
    created.classId = classB;
    testing_support::waitFor(service().createStudent(created));
    EXPECT_EQ(rows("SELECT nis, nisn, full_name FROM students WHERE nis = '005'"),
              (QList<QStringList>{{"005", "0055", "Dewi Sartika"}}));
    testing_support::waitFor(service().updateStudent(zaki, {{"nis", " 009 "}, {"full_name", " Zaki Ahmad "}}));
    EXPECT_EQ(rows("SELECT nis, full_name FROM students WHERE id = " + literal(zaki)),
              (QList<QStringList>{{"009", "Zaki Ahmad"}}));

    struct NisnCase {
        const char* label;
        QString nisn;
        std::optional<QString> exclude;
        bool exists;
    };
    // The excluded id is the student being edited: 0011 is Zaki's own number and must not block
    // saving him, while 0033 is Budi's and still counts with Zaki excluded. Outer spaces are
    // ignored. A number that is blank after trimming never counts as taken, although Aisyah and
    // Citra were added without one.
    const QList<NisnCase> cases = {
        {"another student's", "0033", std::nullopt, true},
        {"another student's with spaces", "  0033 ", zaki, true},
        {"the edited student's own", "0011", zaki, false},
        {"nobody's", "9999", std::nullopt, false},
        {"empty", "  ", std::nullopt, false},
    };
    for (const NisnCase& c : cases)
        EXPECT_EQ(testing_support::waitFor(service().isNisnExists(c.nisn, c.exclude)), c.exists) << c.label;
    supabase::SupabaseClient unreachable(QStringLiteral("http://127.0.0.1:1"), localbase().anonKey());
    // 0033 does exist in the local backend, but the read fails here and the answer is false. So
    // false means only that no duplicate was found, not that the number is proven free.
    EXPECT_FALSE(testing_support::waitFor(AdminService(unreachable).isNisnExists("0033")));

    testing_support::waitFor(service().deleteStudent(zaki));
    // Removes Budi and also Dewi, who was created in this class above. Citra, who has no class,
    // must survive.
    testing_support::waitFor(service().deleteStudentsByClass(classB));
    EXPECT_EQ(namesOf(testing_support::waitFor(service().getStudents())), (QStringList{"Aisyah", "Citra"}));
}

// Reads past the backend's reply cap come back whole.
class SmallReplyCapTest : public AdminFixture {
protected:
    // Lowers the server's limit to 3 rows a reply, so a handful of rows is enough to need several
    // replies; the other options keep their defaults.
    localbase::testing::TestServerOptions options() const override
    {
        localbase::testing::TestServerOptions o;
        o.maxRows = 3;
        return o;
    }
};

// Each table is filled past the cap of 3. Eight students, for example, need at least three
// replies, and a read that stopped after the first would return 3. Whoever raises maxRows has to
// raise these row counts with it.
TEST_F(SmallReplyCapTest, ReadsPageThroughEveryRow)
{
    const QString klass = addClass("VII A", "7");
    exec("INSERT INTO classes (name) SELECT 'Kelas ' || g FROM generate_series(1, 6) g");
    exec("INSERT INTO students (full_name, nis, class_id) SELECT 'Siswa ' || g, g::text, " + literal(klass)
         + " FROM generate_series(1, 8) g");
    exec("INSERT INTO rooms (name) SELECT 'Kamar ' || g FROM generate_series(1, 5) g");
    // Four teachers with two roles each also make eight role rows. If the roles were cut off at
    // the cap, some teacher would be missing or come back with too few roles.
    for (int i = 0; i < 4; ++i)
        addStaff(QStringLiteral("guru%1@sekolah.id").arg(i), QStringLiteral("Guru %1").arg(i), "guru_mapel",
                 {"guru_mapel", "piket"});
    EXPECT_EQ(testing_support::waitFor(service().getClasses()).size(), 7);
    EXPECT_EQ(testing_support::waitFor(service().getStudents()).size(), 8);
    EXPECT_EQ(testing_support::waitFor(service().getStudentsByClass(klass)).size(), 8);
    EXPECT_EQ(testing_support::waitFor(service().getStudentCountByClass()).value(klass), 8);
    EXPECT_EQ(testing_support::waitFor(service().getRooms()).size(), 5);
    const QList<UserModel> teachers = testing_support::waitFor(service().getUsersByRole("piket"));
    ASSERT_EQ(teachers.size(), 4);
    EXPECT_EQ(teachers.last().roles, (QStringList{"guru_mapel", "piket"}));
}

TEST_F(AdminServiceTest, TransfersMoveAttendanceRecordHistoryAndUndoOnlyWhileTheStudentStays)
{
    const QString from = addClass("VII A", "7");
    const QString to = addClass("VII B", "7");
    const QString third = addClass("VIII A", "8");
    const QString budi = addStudent("Budi", from, "001");
    const QString eka = addStudent("Eka", QString(), "002");
    // Three rows belong to the class Budi is about to leave and one, from an earlier date, to a
    // third class. The move may take only the first three with it.
    exec(QStringLiteral("INSERT INTO attendance (student_id, class_id, date, status) VALUES "
                        "(%1, %2, '2026-01-05', 'hadir'), (%1, %2, '2026-01-06', 'hadir'), "
                        "(%1, %2, '2026-01-07', 'hadir'), (%1, %3, '2025-07-14', 'hadir')")
             .arg(literal(budi), literal(from), literal(third)));
    // Lists the class of each attendance row by date. The row from July 2025 is the oldest, so the
    // third class, VIII A, stands first, and it must stay there through the move and the undo.
    const auto attendanceClasses = [&] {
        return scalar("SELECT string_agg(c.name, ',' ORDER BY a.date) FROM attendance a JOIN classes c ON "
                      "c.id = a.class_id WHERE a.student_id = "
                      + literal(budi));
    };

    const QJsonObject moved = testing_support::waitFor(service().transferStudent(budi, from, to, "Pindah rombel"));
    EXPECT_EQ(moved.value("from_class_id").toString(), from);
    EXPECT_EQ(moved.value("to_class_id").toString(), to);
    EXPECT_EQ(moved.value("transferred_by").toString(), adminId);
    EXPECT_EQ(scalar("SELECT class_id FROM students WHERE id = " + literal(budi)), to);
    EXPECT_EQ(attendanceClasses(), "VIII A,VII B,VII B,VII B");

    // Eka has no class, which is passed as nullopt and recorded as a JSON null.
    const QJsonObject joined = testing_support::waitFor(service().transferStudent(eka, std::nullopt, to, "Siswa baru"));
    EXPECT_TRUE(joined.value("from_class_id").isNull());

    // The undo is given the classes of the original move, not swapped, and records the way back as
    // a new transfer with a fixed reason. The first transfer stays in the history.
    const QJsonObject undone = testing_support::waitFor(service().undoTransfer(budi, from, to));
    EXPECT_EQ(undone.value("from_class_id").toString(), to);
    EXPECT_EQ(undone.value("to_class_id").toString(), from);
    EXPECT_EQ(undone.value("reason").toString(), "Pembatalan perpindahan");
    EXPECT_EQ(scalar("SELECT class_id FROM students WHERE id = " + literal(budi)), from);
    EXPECT_EQ(attendanceClasses(), "VIII A,VII A,VII A,VII A");

    // The student is back in the first class: the transfer to the second can no longer be undone.
    EXPECT_EQ(failureOf(service().undoTransfer(budi, from, to)),
              "Exception: Gagal membatalkan perpindahan: Siswa sudah dipindahkan lagi sejak perpindahan ini");
    // No move from the third class was ever recorded, so the lookup itself fails and the message
    // differs from the one above, where the move exists but the student has since left its target.
    EXPECT_EQ(failureOf(service().undoTransfer(budi, third, to)),
              "Exception: Gagal membatalkan perpindahan: Riwayat perpindahan tidak ditemukan");

    // The history, newest first, with the student, both classes and who moved them.
    const QList<StudentTransferModel> history = testing_support::waitFor(service().getTransferHistory(0));
    ASSERT_EQ(history.size(), 3);
    const StudentTransferModel& newest = history.first();
    EXPECT_EQ(newest.studentName, "Budi");
    EXPECT_EQ(newest.fromClassName, "VII B");
    EXPECT_EQ(newest.toClassName, "VII A");
    EXPECT_EQ(newest.transferredByName, "Admin Utama");
    EXPECT_EQ(history.last().reason, "Pindah rombel");
    // The argument is the number of entries to skip: of the three recorded moves, 0 returns 3 and
    // 2 returns 1.
    EXPECT_EQ(testing_support::waitFor(service().getTransferHistory(2)).size(), 1);
}

TEST_F(AdminServiceTest, ABulkTransferMovesEveryStudentOrNone)
{
    const QString from = addClass("VII A", "7");
    const QString to = addClass("VIII A", "8");
    const QString ani = addStudent("Ani", from);
    const QString budi = addStudent("Budi", from);
    const QString cici = addStudent("Cici", to);

    // An empty selection is no failure: the answer is simply an empty list.
    EXPECT_TRUE(testing_support::waitFor(service().bulkTransferStudents("Naik kelas", {}, to)).isEmpty());
    // A student deleted meanwhile: the whole move is refused, Ani stays too.
    const QString gone = addStudent("Dodi", from);
    exec("DELETE FROM students WHERE id = " + literal(gone));
    // The deleted student stands between Ani and Budi, so a move made one by one would already
    // have shifted Ani before failing. The count of 2 and the empty transfer table show that
    // nothing was kept.
    EXPECT_EQ(failureOf(service().bulkTransferStudents("Naik kelas", {ani, gone, budi}, to)),
              "Exception: Gagal memindahkan siswa: Siswa tidak ditemukan");
    EXPECT_EQ(scalar("SELECT count(*) FROM students WHERE class_id = " + literal(from)), "2");
    EXPECT_EQ(scalar("SELECT count(*) FROM student_transfers"), "0");

    // Cici is in the target class already: she stays, and her move is recorded with that class on
    // both sides.
    const QList<QJsonObject> moved =
        testing_support::waitFor(service().bulkTransferStudents("Naik kelas", {budi, cici, ani}, to));
    ASSERT_EQ(moved.size(), 3);
    // The answers come in the order of the ids passed in, Budi, Cici, Ani, which is not the order
    // of their names. Callers can therefore pair them with their selection by position.
    EXPECT_EQ(moved[0].value("student_id").toString(), budi);
    EXPECT_EQ(moved[1].value("student_id").toString(), cici);
    EXPECT_EQ(moved[2].value("student_id").toString(), ani);
    EXPECT_EQ(scalar("SELECT count(*) FROM students WHERE class_id = " + literal(to)), "3");
    EXPECT_EQ(rows("SELECT s.full_name, coalesce(f.name, '-'), t.name, r.reason FROM student_transfers r"
                   " JOIN students s ON s.id = r.student_id LEFT JOIN classes f ON f.id = r.from_class_id"
                   " JOIN classes t ON t.id = r.to_class_id ORDER BY s.full_name"),
              (QList<QStringList>{{"Ani", "VII A", "VIII A", "Naik kelas"},
                                  {"Budi", "VII A", "VIII A", "Naik kelas"},
                                  {"Cici", "VIII A", "VIII A", "Naik kelas"}}));
}

// A transfer and its undo by where the student starts: a class, no class, or the target itself.
// Every student has an attendance row in a third class, one in the class he starts in, and one
// taken in the target class after the move.
TEST_F(AdminServiceTest, TransfersAndTheirUndoByWhereTheStudentStarts)
{
    const QString classA = addClass("VII A", "7");
    const QString classB = addClass("VII B", "7");
    const QString classC = addClass("VIII A", "8");
    const QHash<QString, QString> byName{{"VII A", classA}, {"VII B", classB}};
    const struct {
        const char* start; // "" for no class
        const char* reason;
        const char* stored; // the reason as stored
        const char* moved;  // the move as recorded, left class > joined class
        const char* attendanceAfterMove;
        const char* classAfterUndo; // "-" for no class
        const char* undoneMove;
        const char* attendanceAfterUndo;
    } cases[] = {
        {"VII A", " Pindah rombel ", " Pindah rombel ", "VII A>VII B", "VIII A,VII B", "VII A", "VII B>VII A",
         "VIII A,VII A,VII A"},
        {"", "   ", "<none>", "->VII B", "VIII A", "-", "VII B>-", "VIII A,VII B"},
        {"VII B", "", "<none>", "VII B>VII B", "VIII A,VII B", "VII B", "VII B>VII B", "VIII A,VII B,VII B"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        const QString start = *c.start ? byName.value(QString::fromLatin1(c.start)) : QString();
        const QString id = addStudent(QStringLiteral("Siswa %1").arg(++n), start);
        exec(QStringLiteral("INSERT INTO attendance (student_id, class_id, date, status) VALUES (%1, %2, '2026-01-01',"
                            " 'hadir')")
                 .arg(literal(id), literal(classC)));
        if (!start.isEmpty())
            exec(QStringLiteral("INSERT INTO attendance (student_id, class_id, date, status) VALUES (%1, %2,"
                                " '2026-01-05', 'hadir')")
                     .arg(literal(id), literal(start)));
        const auto classOf = [&] {
            return scalar("SELECT coalesce(c.name, '-') FROM students s LEFT JOIN classes c ON c.id = s.class_id"
                          " WHERE s.id = "
                          + literal(id));
        };
        const auto attendance = [&] {
            return scalar("SELECT string_agg(c.name, ',' ORDER BY a.date) FROM attendance a JOIN classes c ON"
                          " c.id = a.class_id WHERE a.student_id = "
                          + literal(id));
        };
        // Reads the newest record only. Since an undo adds a record, the same query shows the move
        // first and its reversal later. The left joins keep a record whose class is NULL, which
        // prints as "-".
        const auto lastMove = [&] {
            return scalar("SELECT coalesce(f.name, '-') || '>' || coalesce(t.name, '-') || ':' || coalesce(r.reason,"
                          " '<none>') FROM student_transfers r LEFT JOIN classes f ON f.id = r.from_class_id LEFT JOIN"
                          " classes t ON t.id = r.to_class_id WHERE r.student_id = "
                          + literal(id) + " ORDER BY r.created_at DESC LIMIT 1");
        };
        // The service takes the lack of a class as nullopt, so the empty string of the table is
        // translated here and not passed on as an id.
        const std::optional<QString> from = start.isEmpty() ? std::nullopt : std::optional<QString>(start);

        const QJsonObject moved =
            testing_support::waitFor(service().transferStudent(id, from, classB, QString::fromLatin1(c.reason)));
        EXPECT_EQ(moved.value("to_class_id").toString(), classB);
        EXPECT_EQ(classOf(), "VII B");
        EXPECT_EQ(lastMove(), QStringLiteral("%1:%2").arg(c.moved, c.stored));
        EXPECT_EQ(attendance(), c.attendanceAfterMove);

        // Added after the move on purpose, to see what the undo does with attendance taken in the
        // target class. It goes back with the student: starting from VII A, the list ends as "VIII
        // A,VII A,VII A". A student who had no class has none to take it to, so his row stays in
        // VII B.
        exec(QStringLiteral("INSERT INTO attendance (student_id, class_id, date, status) VALUES (%1, %2, '2026-01-08',"
                            " 'hadir')")
                 .arg(literal(id), literal(classB)));
        const QJsonObject undone = testing_support::waitFor(service().undoTransfer(id, from, classB));
        EXPECT_EQ(undone.value("reason").toString(), "Pembatalan perpindahan");
        EXPECT_EQ(classOf(), c.classAfterUndo);
        EXPECT_EQ(lastMove(), QStringLiteral("%1:Pembatalan perpindahan").arg(c.undoneMove));
        EXPECT_EQ(attendance(), c.attendanceAfterUndo);
        // Two records, the move and its undo: undoing never removes history, even when both sides
        // are the same class.
        EXPECT_EQ(scalar("SELECT count(*) FROM student_transfers WHERE student_id = " + literal(id)), "2");
    }
}

// A screen that closes while its service's read runs drops the service with it; the read goes on
// in its own frame and never touches the dropped one (here its storage is overwritten at once).
TEST_F(AdminServiceTest, AReadWhoseServiceWasDroppedMidwayStillCompletes)
{
    addStaff("guru@sekolah.id", "Budi Santoso", "guru_mapel", {"guru_mapel", "wali_kelas"});
    // Raw memory with the size and alignment of the service, so that it can be built, destroyed
    // and overwritten in place while the memory itself stays valid.
    alignas(AdminService) std::byte storage[sizeof(AdminService)];
    // Starts the read, which runs up to its first suspension, and destroys the service before
    // handing back the task. The destructor is called by hand because placement new has no
    // matching delete. Filling the memory with 0xA5 turns any later use of a member into garbage
    // instead of an old value that might still work. The client belongs to the fixture and must
    // outlive the task.
    const auto dropped = [this, &storage](auto start) {
        auto* admin = new (storage) AdminService(*client);
        auto task = start(*admin);
        admin->~AdminService();
        std::memset(storage, 0xA5, sizeof storage);
        return task;
    };
    const QList<UserModel> users =
        testing_support::waitFor(dropped([](AdminService& s) { return s.getUsersByRole("wali_kelas"); }));
    EXPECT_EQ(namesOf(users), QStringList{"Budi Santoso"});
    // This test adds no modules and sets no logo, so an empty list and no value are the proper
    // answers; what counts is that both reads finish after their service is gone.
    EXPECT_TRUE(testing_support::waitFor(dropped([](AdminService& s) { return s.getModulesWithLinks(); })).isEmpty());
    EXPECT_FALSE(testing_support::waitFor(dropped([](AdminService& s) { return s.getLogoUrl(); })).has_value());
}
