// Account management, the data reset and backup housekeeping, called as users of the right and
// the wrong role.
#include "school_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace database_tests;

namespace {

// Each test starts with one administrator and one user without that role. Procedures are called
// through as(), so they run with the caller's rights, while super() reads the tables afterwards,
// including the auth schema, whatever the caller may see.
class AccountProceduresTest : public SchoolDatabaseTest {
protected:
    void SetUp() override
    {
        SchoolDatabaseTest::SetUp();
        admin = staff("admin", {"admin"});
        // Two ordinary roles, so the deletion test has more than one role row to clear. This
        // account is also the caller in the refusal checks.
        teacher = staff("teacher", {"wali_kelas", "guru_mapel"});
    }
    // Account ids as text, used both to choose the session in as() and as bound parameters.
    QString admin;
    QString teacher;
};

// One call to admin_create_user that must be refused. The full name is not part of the case, since
// the test passes a fixed one.
struct ErrorCase {
    const char* label;
    const char* email;
    const char* hash; // nullptr: a valid hash
    // A comma-separated text, the form admin_create_user takes; admin_set_user_roles takes an
    // array instead.
    const char* roles;
    // The exact code is compared: 22023 is an invalid parameter value, 23505 a unique violation.
    // This keeps a case from passing because of some other error.
    const char* sqlstate;
};

} // namespace

TEST_F(AccountProceduresTest, CreateUserMakesASignInAccountAProfileAndOneRoleRowPerKey)
{
    // The arguments are untidy on purpose: spaces and capitals in the e-mail, a space after a
    // comma and a repeated role key. The checks below show what is stored after tidying.
    const SqlOutcome created =
        as(admin).run("SELECT admin_create_user($1, $2, $3, $4)",
                      {" Guru.Baru@Test.ID ", sampleHash('b'), "Guru Baru", "kurikulum, bk,kurikulum"});
    ASSERT_TRUE(created.ok) << created.message.toStdString();
    const QString id = QJsonDocument::fromJson(created.scalar().toUtf8()).object().value("id").toString();
    // A missing or non-text id in the answer gives an empty string here. Stopping at this point
    // avoids a row of misleading failures, as the later queries all use the id.
    ASSERT_FALSE(id.isEmpty());

    // The profile keeps one role, the first in the list given, here kurikulum.
    EXPECT_EQ(super().must("SELECT email, full_name, role FROM users WHERE id = $1", {id}).rows,
              (QList<QStringList>{{"guru.baru@test.id", "Guru Baru", "kurikulum"}}));
    EXPECT_EQ(super().value("SELECT string_agg(role, ',' ORDER BY role) FROM user_roles WHERE user_id = $1", {id}),
              "bk,kurikulum");
    // The hash must be stored exactly as passed, not hashed again, and the address counts as
    // confirmed at once.
    EXPECT_EQ(
        super()
            .must("SELECT email, encrypted_password, email_confirmed_at IS NOT NULL FROM auth.users WHERE id = $1",
                  {id})
            .rows,
        (QList<QStringList>{{"guru.baru@test.id", sampleHash('b'), "t"}}));
    EXPECT_EQ(super().value("SELECT count(*) FROM auth.identities WHERE user_id = $1 AND provider = 'email'"
                            " AND provider_id = $1::text",
                            {id}),
              "1");
    // The first role given comes first here, although sorting by name, as in the query on
    // user_roles above, would put bk first.
    EXPECT_EQ(as(admin).value("SELECT array_to_string(app_roles($1), ',')", {id}), "kurikulum,bk");
}

TEST_F(AccountProceduresTest, CreateUserRefusesWrongCallersAndInvalidInput)
{
    // Each case spoils one argument and leaves the others valid. " , " has separators but no key,
    // and the last address matches the administrator's once case is ignored.
    const ErrorCase cases[] = {
        {"bad e-mail", "not-an-email", nullptr, "wali_kelas", "22023"},
        {"empty e-mail", "", nullptr, "wali_kelas", "22023"},
        {"hash that is not bcrypt", "a@test.id", "secret", "wali_kelas", "22023"},
        {"unknown role key", "a@test.id", nullptr, "wali_kelas,kepala_sekolah", "22023"},
        {"no role at all", "a@test.id", nullptr, " , ", "22023"},
        {"e-mail taken, other case", "ADMIN@test.wiramani.id", nullptr, "bk", "23505"},
    };
    for (const ErrorCase& c : cases) {
        const SqlOutcome outcome = as(admin).run("SELECT admin_create_user($1, $2, 'X', $3)",
                                                 {c.email, c.hash ? QString(c.hash) : sampleHash(), c.roles});
        EXPECT_EQ(outcome.sqlstate, c.sqlstate) << c.label << ": " << outcome.message.toStdString();
    }
    // The arguments are valid, so the caller's role is the sole ground for refusal.
    EXPECT_EQ(as(teacher).run("SELECT admin_create_user('x@test.id', $1, 'X', 'bk')", {sampleHash()}).sqlstate,
              "42501");
    const QString outsider = super().value("SELECT gen_random_uuid()");
    super().must("SELECT private.auth_create_account($1::uuid, 'outsider@test.id', $2)", {outsider, sampleHash()});
    EXPECT_EQ(as(outsider).run("SELECT admin_create_user('y@test.id', $1, 'Y', 'admin')", {sampleHash()}).sqlstate,
              "42501");
    // The three are admin, teacher and outsider. The number holds as long as the fixture starts
    // without other accounts.
    EXPECT_EQ(super().value("SELECT count(*) FROM auth.users"), "3") << "no refused call created an account";
}

TEST_F(AccountProceduresTest, PasswordHashIsSetByEmailAndAnUnknownAccountIsReported)
{
    // No real sign-in takes place, so the session and its refresh token are inserted by hand to
    // give the password change something to revoke.
    super().must("INSERT INTO auth.sessions (id, user_id) VALUES (gen_random_uuid(), $1)", {teacher});
    super().must("INSERT INTO auth.refresh_tokens (token, user_id, revoked, session_id)"
                 " SELECT 'tok', $1::varchar, false, id FROM auth.sessions WHERE user_id = $1::uuid",
                 {teacher});
    // The address is given partly in capitals and must still find the account.
    ASSERT_TRUE(as(admin).run("SELECT admin_set_password_hash('TEACHER@test.wiramani.id', $1)", {sampleHash('z')}).ok);
    EXPECT_EQ(super().value("SELECT encrypted_password FROM auth.users WHERE id = $1", {teacher}), sampleHash('z'));
    // Changing the password also revokes the refresh token, so an existing session cannot be
    // renewed with it.
    EXPECT_EQ(super().value("SELECT revoked FROM auth.refresh_tokens WHERE token = 'tok'"), "t");

    // P0002 reports that no such account exists. The next check uses an existing account, so there
    // the refusal can come only from the hash.
    EXPECT_EQ(as(admin).run("SELECT admin_set_password_hash('nobody@test.id', $1)", {sampleHash()}).sqlstate, "P0002");
    EXPECT_EQ(as(admin).run("SELECT admin_set_password_hash('teacher@test.wiramani.id', 'plain')").sqlstate, "22023");
    EXPECT_EQ(as(teacher).run("SELECT admin_set_password_hash('admin@test.wiramani.id', $1)", {sampleHash()}).sqlstate,
              "42501");
}

TEST_F(AccountProceduresTest, BothProceduresTakeOnlyTheHashCostTheClientMakes)
{
    // A cost-31 hash would make every sign-in of the account take hours.
    const struct {
        // Scheme, then a two-digit cost: "$2a$10$" is cost 10. Both accepted rows have cost 10,
        // and the refused ones lie above and below it.
        const char* prefix;
        bool accepted;
    } cases[] = {
        {"$2a$10$", true},  {"$2b$10$", true},  {"$2y$31$", false},
        {"$2a$12$", false}, {"$2b$09$", false}, {"$2a$04$", false},
    };
    int created = 0;
    for (const auto& c : cases) {
        // A bcrypt hash has 60 characters. The prefix supplies 7 and the filler 53, so the length
        // is right in all cases and cannot be the reason for a refusal.
        const QString hash = QString::fromLatin1(c.prefix) + QString(53, QLatin1Char('c'));
        // The number rises only after a success, so the addresses are cost0 and cost1 for the
        // accepted hashes, and cost2 for all the refused ones, which can share it because no
        // account is made.
        const QString email = QStringLiteral("cost%1@test.id").arg(created);
        const SqlOutcome create = as(admin).run("SELECT admin_create_user($1, $2, 'X', 'bk')", {email, hash});
        const SqlOutcome change =
            as(admin).run("SELECT admin_set_password_hash('teacher@test.wiramani.id', $1)", {hash});
        // An empty code stands for success, so one comparison covers both outcomes.
        EXPECT_EQ(create.sqlstate, c.accepted ? "" : "22023") << c.prefix << ": " << create.message.toStdString();
        EXPECT_EQ(change.sqlstate, c.accepted ? "" : "22023") << c.prefix << ": " << change.message.toStdString();
        if (!c.accepted) {
            // A malformed hash also gives 22023, so the start of the message is needed to show
            // that the cost was the reason.
            EXPECT_TRUE(create.message.startsWith("Biaya hash password harus 10")) << create.message.toStdString();
            EXPECT_NE(super().value("SELECT encrypted_password FROM auth.users WHERE id = $1", {teacher}), hash);
        }
        created += create.ok ? 1 : 0;
    }
    // Compares the accounts in the database with the successes counted here; the next check then
    // fixes the number itself at 2.
    EXPECT_EQ(super().value("SELECT count(*) FROM auth.users WHERE email LIKE 'cost%'"), QString::number(created));
    EXPECT_EQ(created, 2);
}

TEST_F(AccountProceduresTest, EmailChangesInSignInAccountAndProfileTogether)
{
    // Surrounding spaces and capitals are removed before the address is stored. The address lives
    // in three places, the sign-in account, the profile and the identity data, and all three must
    // agree.
    ASSERT_TRUE(as(admin).run("SELECT admin_update_user_email($1, ' New.Mail@Test.id ')", {teacher}).ok);
    EXPECT_EQ(super().value("SELECT email FROM auth.users WHERE id = $1", {teacher}), "new.mail@test.id");
    EXPECT_EQ(super().value("SELECT email FROM users WHERE id = $1", {teacher}), "new.mail@test.id");
    EXPECT_EQ(super().value("SELECT identity_data ->> 'email' FROM auth.identities WHERE user_id = $1", {teacher}),
              "new.mail@test.id");

    const struct {
        const char* label;
        // A QString and not a literal, because the teacher's id is known only at run time.
        QString user;
        const char* email;
        const char* sqlstate;
    } cases[] = {
        {"taken by another account", teacher, "admin@test.wiramani.id", "23505"},
        {"invalid", teacher, "no-at-sign", "22023"},
        {"unknown user", "00000000-0000-0000-0000-000000000001", "free@test.id", "P0002"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(as(admin).run("SELECT admin_update_user_email($1, $2)", {c.user, c.email}).sqlstate, c.sqlstate)
            << c.label;
    // The teacher is refused even for the teacher's own account.
    EXPECT_EQ(as(teacher).run("SELECT admin_update_user_email($1, 'x@test.id')", {teacher}).sqlstate, "42501");
}

TEST_F(AccountProceduresTest, DeletingAUserRemovesTheAccountAndDetachesOrCascadesItsRows)
{
    // The teacher is tied to three rows: as homeroom teacher of the class, in an assignment and in
    // a schedule. The checks after the deletion show which of them go and which stay.
    const QString klass = schoolClass("7A", 7, teacher);
    const QString subj = subject("Fikih");
    super().must("INSERT INTO teacher_assignments (user_id, class_id, subject_id) VALUES ($1, $2, $3)",
                 {teacher, klass, subj});
    super().must("INSERT INTO schedules (class_id, subject_id, teacher_id, day, start_time, end_time)"
                 " VALUES ($1, $2, $3, 1, '07:30', '08:10')",
                 {klass, subj, teacher});

    ASSERT_TRUE(as(admin).run("SELECT admin_delete_user($1)", {teacher}).ok);
    EXPECT_EQ(super().value("SELECT count(*) FROM auth.users WHERE id = $1", {teacher}), "0");
    EXPECT_EQ(super().value("SELECT count(*) FROM users WHERE id = $1", {teacher}), "0");
    EXPECT_EQ(super().value("SELECT count(*) FROM user_roles WHERE user_id = $1", {teacher}), "0");
    // The assignment goes with its teacher, whereas the class and the schedule remain with an
    // empty teacher column, as the next two checks show.
    EXPECT_EQ(super().value("SELECT count(*) FROM teacher_assignments"), "0");
    EXPECT_EQ(super().value("SELECT wali_kelas_id IS NULL FROM classes WHERE id = $1", {klass}), "t");
    EXPECT_EQ(super().value("SELECT teacher_id IS NULL FROM schedules"), "t");

    EXPECT_EQ(as(admin).run("SELECT admin_delete_user($1)", {admin}).sqlstate, "22023") << "own account";
    EXPECT_EQ(as(admin).run("SELECT admin_delete_user($1)", {teacher}).sqlstate, "P0002") << "already gone";
    // The teacher account no longer exists, so another user without the admin role is needed for
    // this check.
    const QString other = staff("other", {"bk"});
    EXPECT_EQ(as(other).run("SELECT admin_delete_user($1)", {admin}).sqlstate, "42501");
}

TEST_F(AccountProceduresTest, RolesAreReplacedInOneStepAndTheLastAdminKeepsAdmin)
{
    // The old roles are replaced, not added to. The first key becomes the role in the profile, and
    // the repeated bk yields one row.
    ASSERT_TRUE(as(admin).run("SELECT admin_set_user_roles($1, ARRAY['bk', 'piket', 'bk'])", {teacher}).ok);
    EXPECT_EQ(super().value("SELECT role FROM users WHERE id = $1", {teacher}), "bk");
    EXPECT_EQ(super().value("SELECT string_agg(role, ',' ORDER BY role) FROM user_roles WHERE user_id = $1", {teacher}),
              "bk,piket");

    const SqlOutcome lockout = as(admin).run("SELECT admin_set_user_roles($1, ARRAY['wali_kelas'])", {admin});
    EXPECT_EQ(lockout.sqlstate, "22023");
    // A refused call must leave both places as they were: the role in the profile and the row in
    // user_roles.
    EXPECT_EQ(super().value("SELECT role FROM users WHERE id = $1", {admin}), "admin") << "nothing changed";
    EXPECT_EQ(super().value("SELECT count(*) FROM user_roles WHERE user_id = $1 AND role = 'admin'", {admin}), "1");

    EXPECT_EQ(as(admin).run("SELECT admin_set_user_roles($1, ARRAY['guru'])", {teacher}).sqlstate, "22023");
    // The cast is required, since PostgreSQL cannot work out the type of an empty ARRAY[].
    EXPECT_EQ(as(admin).run("SELECT admin_set_user_roles($1, ARRAY[]::text[])", {teacher}).sqlstate, "22023");
    EXPECT_EQ(as(teacher).run("SELECT admin_set_user_roles($1, ARRAY['admin'])", {teacher}).sqlstate, "42501");

    // With a second administrator the first may give up the role.
    staff("admin2", {"admin"});
    EXPECT_TRUE(as(admin).run("SELECT admin_set_user_roles($1, ARRAY['wali_kelas'])", {admin}).ok);
}

TEST_F(AccountProceduresTest, ResetDeletesTheChosenDataCountsItAndNeverTouchesAccounts)
{
    const QString klass = schoolClass("7A", 7, teacher);
    const QString s1 = student("Ahmad", klass);
    student("Aisyah", klass, "P");
    super().must("INSERT INTO attendance (student_id, class_id, date, status) VALUES ($1, $2, current_date, 'hadir')",
                 {s1, klass});
    super().must("INSERT INTO app_config (key, value) VALUES ('institution_name', 'X')");

    // The keys name groups of data and need not be table names: presensi_siswa stands for the row
    // just put into attendance.
    const SqlOutcome reset = as(admin).run("SELECT admin_reset_data(ARRAY['classes', 'presensi_siswa', 'app_config'])");
    ASSERT_TRUE(reset.ok) << reset.message.toStdString();
    const QJsonObject details = QJsonDocument::fromJson(reset.scalar().toUtf8()).object().value("details").toObject();
    // The default of -1 tells a missing count from a count of 0, in this check and the two after
    // it.
    EXPECT_EQ(details.value("classes_deleted").toInt(-1), 1);
    EXPECT_EQ(details.value("presensi_siswa_deleted").toInt(-1), 1);
    EXPECT_EQ(details.value("app_config_deleted").toInt(-1), 1);
    // Deleting the class detaches its two students instead of deleting them, which is why the
    // later reset of students still finds 2.
    EXPECT_EQ(super().value("SELECT count(*) FROM students WHERE class_id IS NULL"), "2") << "students stay";
    EXPECT_EQ(super().value("SELECT count(*) FROM users"), "2");

    const SqlOutcome students = as(admin).run("SELECT admin_reset_data(ARRAY['students'])");
    EXPECT_EQ(
        QJsonDocument::fromJson(students.scalar().toUtf8()).object()["details"].toObject()["students_deleted"].toInt(),
        2);
}

TEST_F(AccountProceduresTest, ResetWithAnUnknownKeyOrByANonAdminDeletesNothing)
{
    student("Ahmad");
    // One key is valid and one is not. The call is refused as a whole, and the count at the end
    // shows that the valid key was not carried out either.
    EXPECT_EQ(as(admin).run("SELECT admin_reset_data(ARRAY['students', 'users'])").sqlstate, "22023");
    EXPECT_EQ(as(admin).run("SELECT admin_reset_data(ARRAY[]::text[])").sqlstate, "22023");
    EXPECT_EQ(as(teacher).run("SELECT admin_reset_data(ARRAY['students'])").sqlstate, "42501");
    EXPECT_EQ(super().value("SELECT count(*) FROM students"), "1");
}

TEST_F(AccountProceduresTest, StaleBackupsFailAfterAtLeastFiveMinutes)
{
    // The first row was started 20 minutes ago, the second was requested 3 minutes ago without a
    // start time, and the third has waited for 3 hours but is not running.
    super().must("INSERT INTO backup_log (status, type, requested_at, started_at) VALUES"
                 " ('running', 'manual', now() - interval '30 minutes', now() - interval '20 minutes'),"
                 " ('running', 'manual', now() - interval '3 minutes', NULL),"
                 " ('pending', 'manual', now() - interval '3 hours', NULL)");
    // Taken literally, a limit of 0 would also fail the 3-minute-old row and return 2. The limit
    // of 5 leaves the first row alone to be failed.
    EXPECT_EQ(as(admin).value("SELECT recover_stale_backups(0)"), "1") << "0 minutes counts as 5";
    // Sorted by request time the rows are 3 hours, 30 minutes and 3 minutes old, giving this
    // order. The pending row is untouched in spite of its age.
    EXPECT_EQ(super().value("SELECT string_agg(status, ',' ORDER BY requested_at) FROM backup_log"),
              "pending,failed,running");
    // The message names the limit that was applied, 5, and not the 0 that was passed.
    EXPECT_EQ(super().value("SELECT error_message FROM backup_log WHERE status = 'failed'"),
              "Dihentikan: tidak selesai dalam 5 menit");
    EXPECT_EQ(as(teacher).run("SELECT recover_stale_backups(10)").sqlstate, "42501");
}

TEST_F(AccountProceduresTest, BackupAgentStateIsAlwaysAnObjectAndOnlyTheServiceRoleReportsIt)
{
    // Before the first report the answer is already a full object with default values, so a client
    // can read its fields without a special case.
    EXPECT_EQ(QJsonDocument::fromJson(as(admin).value("SELECT get_backup_agent()").toUtf8()).object(),
              (QJsonObject{{"last_seen", QJsonValue::Null},
                           {"status", "unknown"},
                           {"drive_ok", false},
                           {"drive_message", QJsonValue::Null}}));
    // Even an administrator may not report for the agent; the service session right after this
    // can.
    EXPECT_EQ(as(admin).run("SELECT backup_agent_heartbeat('online', true, 'ok')").sqlstate, "42501");
    ASSERT_TRUE(service().run("SELECT backup_agent_heartbeat('online', true, 'Drive tersedia')").ok);
    const QJsonObject state = QJsonDocument::fromJson(as(admin).value("SELECT get_backup_agent()").toUtf8()).object();
    EXPECT_EQ(state.value("status").toString(), "online");
    EXPECT_TRUE(state.value("drive_ok").toBool());
    // The heartbeat call passes no time, so the database must have filled this in.
    EXPECT_FALSE(state.value("last_seen").toString().isEmpty());
    EXPECT_EQ(QJsonDocument::fromJson(as(admin).value("SELECT ping_backup()").toUtf8()).object().value("ok"),
              QJsonValue(true));
    EXPECT_EQ(as(teacher).run("SELECT get_backup_agent()").sqlstate, "42501");
}
