// Rows that name a student and a class are written only for a student of that class: a teacher's
// right to a class gives no right to label another class's student with it, nor to move a row to
// such a student. Rows kept for a student who has changed class since stay editable. Photos of
// misconduct records are replaced and removed only by their uploader and the record managers.
#include "school_fixture.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace database_tests;

namespace {

// One table whose rows name a student and, directly or through another row, a class.
struct Target {
    QString table;
    QString writer;    // who writes the rows of class 7A
    QString insert;    // $1 the student, $2 the class reference
    QString classKey;  // the column holding the class reference
    QString ownRef;    // class 7A, its report card or its ranking category
    QString otherRef;  // the same of class 10A
    bool schoolWide;   // the writer's rights are not bound to a class
    bool adminFree;    // the administrator may file a row under any class (a correction of history)
    QString edit;      // an edit of row $1 that moves nothing; empty when rows are never edited
    QString historian; // who makes that edit after the student has moved to class 8A
};

class ClassStudentPoliciesTest : public SchoolDatabaseTest {
protected:
    void SetUp() override
    {
        SchoolDatabaseTest::SetUp();
        homeroom = staff("homeroom7a", {"wali_kelas"});
        otherHomeroom = staff("homeroom10a", {"wali_kelas"});
        newHomeroom = staff("homeroom8a", {"wali_kelas"});
        teacher = staff("gurumapel", {"guru_mapel"});
        counsellor = staff("bk", {"bk"});
        admin = staff("admin", {"admin"});
        klass = schoolClass("7A", 7, homeroom);
        otherClass = schoolClass("10A", 10, otherHomeroom);
        newClass = schoolClass("8A", 8, newHomeroom);
        ani = student("Ani", klass, "P");
        citra = student("Citra", klass, "P");
        budi = student("Budi", otherClass);
        const QString fikih = subject("Fikih");
        super().must("INSERT INTO teacher_assignments (user_id, class_id, subject_id) VALUES ($1, $2, $3)",
                     {teacher, klass, fikih});
        const QString book = super().value("INSERT INTO books (name) VALUES ('Fikih VII') RETURNING id");
        const auto rapor = [&](const QString& c) {
            return super().value("INSERT INTO rapor_configs (class_id, semester, academic_year)"
                                 " VALUES ($1, 1, '2026/2027') RETURNING id",
                                 {c});
        };
        const auto ranking = [&](const QString& c) {
            const QString config = super().value("INSERT INTO ranking_configs (class_id, semester, academic_year)"
                                                 " VALUES ($1, 1, '2026/2027') RETURNING id",
                                                 {c});
            return super().value("INSERT INTO ranking_categories (config_id, name, weight)"
                                 " VALUES ($1, 'Akademik', 50) RETURNING id",
                                 {config});
        };
        const QString ownRapor = rapor(klass), otherRapor = rapor(otherClass);
        const QString ownRanking = ranking(klass), otherRanking = ranking(otherClass);

        targets = {
            {"grades", teacher,
             QStringLiteral("INSERT INTO grades (student_id, class_id, subject_id, type, label, score, semester,"
                            " academic_year, date) VALUES ($1, $2, '%1', 'harian', 'H1', 80, 1, '2026/2027',"
                            " current_date) RETURNING id")
                 .arg(fikih),
             "class_id", klass, otherClass, false, true, "UPDATE grades SET score = 85 WHERE id = $1", teacher},
            {"student_journals",
             teacher,
             QStringLiteral("INSERT INTO student_journals (student_id, class_id, subject_id, teacher_id, date, note)"
                            " VALUES ($1, $2, '%1', '%2', current_date, 'Aktif bertanya') RETURNING id")
                 .arg(fikih, teacher),
             "class_id",
             klass,
             otherClass,
             false,
             true,
             {},
             {}},
            {"book_assignments", homeroom,
             QStringLiteral("INSERT INTO book_assignments (book_id, student_id, class_id, book_number)"
                            " VALUES ('%1', $1, $2, '12') RETURNING id")
                 .arg(book),
             "class_id", klass, otherClass, false, true,
             "UPDATE book_assignments SET is_returned = true, returned_at = now(), condition = 'baik' WHERE id = $1",
             homeroom},
            {"ranking_scores", homeroom,
             "INSERT INTO ranking_scores (student_id, category_id, score) VALUES ($1, $2, 90) RETURNING id",
             "category_id", ownRanking, otherRanking, false, true, "UPDATE ranking_scores SET score = 95 WHERE id = $1",
             homeroom},
            {"rapor_extras", homeroom,
             "INSERT INTO rapor_extras (student_id, rapor_config_id, catatan) VALUES ($1, $2, 'Baik') RETURNING id",
             "rapor_config_id", ownRapor, otherRapor, false, true,
             "UPDATE rapor_extras SET catatan = 'Rajin' WHERE id = $1", newHomeroom},
            {"bk_skorsing", counsellor,
             "INSERT INTO bk_skorsing (student_id, class_id, tanggal_mulai, tanggal_selesai)"
             " VALUES ($1, $2, current_date, current_date + 2) RETURNING id",
             "class_id", klass, otherClass, true, false,
             "UPDATE bk_skorsing SET status = 'selesai', tanggal_kembali = current_date WHERE id = $1", newHomeroom},
        };
    }

    // Runs the statement as the user inside a transaction that is rolled back.
    SqlOutcome attempt(const QString& user, const QString& sql, const QStringList& params = {})
    {
        DbSession& session = as(user);
        session.must("BEGIN");
        const SqlOutcome outcome = session.run(sql, params);
        session.run("ROLLBACK");
        return outcome;
    }

    // "" when the statement changed a row, "0 rows" when it changed none, else its SQLSTATE.
    static QString verdict(const SqlOutcome& outcome)
    {
        if (!outcome.ok)
            return outcome.sqlstate;
        return outcome.affected > 0 ? QString() : QStringLiteral("0 rows");
    }

    QString homeroom, otherHomeroom, newHomeroom, teacher, counsellor, admin;
    QString klass, otherClass, newClass, ani, citra, budi;
    std::vector<Target> targets;
};

} // namespace

TEST_F(ClassStudentPoliciesTest, NewRowsNameAStudentOfTheirClass)
{
    for (const Target& t : targets) {
        const struct {
            const char* label;
            QString student;
            QString ref;
            QString verdict;
        } cases[] = {
            {"a student of the writer's class under that class", ani, t.ownRef, ""},
            {"another class's student labelled with the writer's class", budi, t.ownRef, "42501"},
            {"another class's student under that class", budi, t.otherRef, t.schoolWide ? "" : "42501"},
            {"a student of the writer's class under another class", ani, t.otherRef, "42501"},
        };
        for (const auto& c : cases) {
            const SqlOutcome outcome = attempt(t.writer, t.insert, {c.student, c.ref});
            EXPECT_EQ(verdict(outcome), c.verdict)
                << t.table.toStdString() << ": " << c.label << ": " << outcome.message.toStdString();
        }
    }
}

TEST_F(ClassStudentPoliciesTest, RowsMoveOnlyToAStudentOfTheirClassAndOlderRowsStayEditable)
{
    for (const Target& t : targets) {
        if (t.edit.isEmpty())
            continue;
        super().must("UPDATE students SET class_id = $2 WHERE id = $1", {ani, klass});
        const QString id = super().value(t.insert, {ani, t.ownRef});
        if (t.table == "bk_skorsing")
            super().must("UPDATE bk_skorsing SET status = 'aktif' WHERE id = $1", {id});
        const QString moveStudent = "UPDATE " + t.table + " SET student_id = $2 WHERE id = $1";
        const QString moveClass = "UPDATE " + t.table + " SET " + t.classKey + " = $2 WHERE id = $1";
        // A suspension keeps its student and class whatever an update sends, so a move of one is
        // no refusal: it changes nothing (checked below).
        const QString refusedMove = t.table == "bk_skorsing" ? "" : "42501";
        const struct {
            const char* label;
            QString caller;
            QString sql;
            QStringList params;
            QString verdict;
        } cases[] = {
            {"an edit of a row of the class", t.writer, t.edit, {id}, ""},
            {"a move to another student of the class", t.writer, moveStudent, {id, citra}, ""},
            {"a move to another class's student", t.writer, moveStudent, {id, budi}, refusedMove},
            {"a move to another class", t.writer, moveClass, {id, t.otherRef}, refusedMove},
            {"the administrator files the row under another class",
             admin,
             moveClass,
             {id, t.otherRef},
             t.adminFree ? "" : refusedMove},
        };
        for (const auto& c : cases) {
            const SqlOutcome outcome = attempt(c.caller, c.sql, c.params);
            EXPECT_EQ(verdict(outcome), c.verdict)
                << t.table.toStdString() << ": " << c.label << ": " << outcome.message.toStdString();
        }

        if (t.table == "bk_skorsing") {
            as(t.writer).run(moveStudent, {id, budi});
            as(admin).run(moveClass, {id, t.otherRef});
            EXPECT_EQ(super().value("SELECT student_id || ' ' || class_id FROM bk_skorsing WHERE id = $1", {id}),
                      ani + " " + t.ownRef);
        }
        // The student changes class; the row stays under the old one and is still looked after.
        super().must("UPDATE students SET class_id = $2 WHERE id = $1", {ani, newClass});
        const SqlOutcome kept = attempt(t.historian, t.edit, {id});
        EXPECT_EQ(verdict(kept), "") << t.table.toStdString()
                                     << ": an older row after the student's move: " << kept.message.toStdString();
        super().must("DELETE FROM " + t.table);
    }
}

TEST_F(ClassStudentPoliciesTest, MisconductPhotosAreReplacedAndRemovedByTheirUploaderAndTheRecordManagers)
{
    const QString name = "misconduct/" + ani + "_1718000000000000.jpg";
    // The storage service writes an object as its caller; an upload over an existing object is an upsert.
    const QString overwrite = "INSERT INTO storage.objects (bucket_id, name, owner, owner_id)"
                              " VALUES ('misconduct', $1, $2::uuid, $2::text)"
                              " ON CONFLICT (bucket_id, name) DO UPDATE SET owner = EXCLUDED.owner,"
                              " owner_id = EXCLUDED.owner_id, updated_at = now()";
    const SqlOutcome uploaded = as(homeroom).run(overwrite, {name, homeroom});
    ASSERT_TRUE(uploaded.ok) << uploaded.message.toStdString();
    const QString replace = "UPDATE storage.objects SET metadata = '{\"size\": 2}', owner = $2::uuid,"
                            " owner_id = $2::text WHERE bucket_id = 'misconduct' AND name = $1";
    const QString remove = "DELETE FROM storage.objects WHERE bucket_id = 'misconduct' AND name = $1";
    const QString subjectTeacher = staff("gurumapel2", {"guru_mapel"});
    const struct {
        const char* label;
        QString caller;
        QString sql;
        QString object;
        QString verdict;
    } cases[] = {
        {"the uploader replaces it", homeroom, replace, name, ""},
        {"the uploader uploads over it", homeroom, overwrite, name, ""},
        {"the uploader removes it", homeroom, remove, name, ""},
        {"another homeroom teacher replaces it", otherHomeroom, replace, name, "0 rows"},
        {"another homeroom teacher uploads over it", otherHomeroom, overwrite, name, "42501"},
        {"another homeroom teacher removes it", otherHomeroom, remove, name, "0 rows"},
        {"another homeroom teacher adds a photo of his own", otherHomeroom, overwrite,
         "misconduct/" + budi + "_1718000000000001.jpg", ""},
        {"a counsellor removes it", counsellor, remove, name, ""},
        {"the administrator replaces it", admin, replace, name, ""},
        {"a subject teacher removes it", subjectTeacher, remove, name, "0 rows"},
    };
    // The storage service removes an object in a transaction that says it does (the storage tables
    // refuse any other DELETE).
    const auto removing = [&](const QString& caller, const QString& object) {
        DbSession& session = as(caller);
        session.must("BEGIN");
        session.must("SELECT set_config('storage.allow_delete_query', 'true', true)");
        const SqlOutcome outcome = session.run(remove, {object});
        session.run("ROLLBACK");
        return outcome;
    };
    for (const auto& c : cases) {
        const SqlOutcome outcome =
            c.sql == remove ? removing(c.caller, c.object) : attempt(c.caller, c.sql, {c.object, c.caller});
        EXPECT_EQ(verdict(outcome), c.verdict) << c.label << ": " << outcome.message.toStdString();
    }
    EXPECT_EQ(super().value("SELECT owner_id FROM storage.objects WHERE name = $1", {name}), homeroom);

    // A former homeroom teacher no longer replaces the photos he took.
    super().must("UPDATE users SET role = 'guru_mapel' WHERE id = $1", {homeroom});
    super().must("DELETE FROM user_roles WHERE user_id = $1", {homeroom});
    EXPECT_EQ(verdict(removing(homeroom, name)), "0 rows");
    // Without the storage service's word, a DELETE is refused outright, whoever asks.
    const SqlOutcome direct = attempt(admin, remove, {name});
    EXPECT_EQ(verdict(direct), "42501") << direct.message.toStdString();
    EXPECT_EQ(direct.message, "Direct deletion from storage tables is not allowed. Use the Storage API instead.");
}

TEST_F(ClassStudentPoliciesTest, MigrationAppliesAgainWithoutChangingTheRules)
{
    QFile file(QStringLiteral(WIRAMANI_SOURCE_DIR "/supabase/migrations/20261215001200_student_class_ties.sql"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const SqlOutcome again = super().run(QString::fromUtf8(file.readAll()));
    ASSERT_TRUE(again.ok) << again.message.toStdString();
    EXPECT_EQ(super().value("SELECT count(*) FROM pg_policies"
                            " WHERE schemaname = 'storage' AND policyname LIKE 'misconduct:%'"),
              "4");
    EXPECT_EQ(super().value("SELECT count(*) FROM pg_trigger WHERE tgname = 'keep_student_in_class'"), "5");
    const Target& books =
        *std::find_if(targets.begin(), targets.end(), [](const Target& t) { return t.table == "book_assignments"; });
    EXPECT_EQ(verdict(attempt(books.writer, books.insert, {budi, books.ownRef})), "42501");
    EXPECT_EQ(verdict(attempt(books.writer, books.insert, {ani, books.ownRef})), "");
}
