// The change feed as the stand-in's realtime service receives it: every published table reports a
// change made directly and (where a procedure writes the table) one made inside a procedure; an
// unchanged teacher attendance row reports nothing.
#include "school_fixture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>

using namespace database_tests;

namespace {

// A session that listens on the stand-in's change channel.
class ChangeListener {
public:
    // The listening session is separate from the sessions that make the changes, so whatever it
    // receives has travelled through the database's notification channel. Both statements must
    // succeed before any write that a test wants to see: PostgreSQL gives a session only the
    // notifications sent after its LISTEN has taken effect.
    explicit ChangeListener(const QString& conninfo) : m_session(conninfo)
    {
        m_session.must(QStringLiteral("LISTEN localbase_changes"));
        // As the realtime service does for its subscriptions: every table's changes are captured.
        m_session.must(QStringLiteral("SELECT localbase.watch_changes(gen_random_uuid(), '{*}')"));
    }

    // The "table:TYPE" of every change reported until `until` is among them or the wait is over
    // (with no `until`, everything reported within the wait).
    QStringList drain(int waitMs = 400, const QString& until = {})
    {
        // The list keeps arrival order and duplicates, so a caller can compare it exactly as well
        // as search it.
        QStringList changes;
        QElapsedTimer timer;
        timer.start();
        // The wanted change is looked for only between rounds, after the inner loop has emptied
        // the queue. The result can therefore hold other changes that arrived before or together
        // with it. When time runs out, the list is returned as it stands and no error is raised.
        while (timer.elapsed() < waitMs && (until.isEmpty() || !changes.contains(until))) {
            // PQnotifies hands out only what libpq has already read and never reads the socket
            // itself. Without this call an idle session would see nothing new. It does not block
            // when no data is waiting.
            PQconsumeInput(m_session.connection());
            while (PGnotify* n = PQnotifies(m_session.connection())) {
                // One notification per statement; a large one names its stored batch.
                QJsonObject payload = QJsonDocument::fromJson(QByteArray(n->extra)).object();
                // The batch body replaces the payload, so the lines below read table and type the
                // same way in both cases. The query runs on the listening connection itself;
                // notifications that arrive during it are queued by libpq and picked up by the
                // next turns of this loop.
                if (payload.contains(QStringLiteral("batch"))) {
                    const QString stored =
                        m_session.value(QStringLiteral("SELECT body FROM localbase.change_batch WHERE id = $1"),
                                        {QString::number(payload.value("batch").toInteger())});
                    payload = QJsonDocument::fromJson(stored.toUtf8()).object();
                }
                // An update of rooms becomes "rooms:UPDATE". A key absent from the payload yields
                // an empty string, not an error, so a payload that could not be parsed would show
                // up as a bare ":".
                changes << payload.value("table").toString() + QLatin1Char(':') + payload.value("type").toString();
                // libpq passes ownership of each notification to the caller, and payload text is
                // read from it above, so it is freed only here.
                PQfreemem(n);
            }
            // The pause keeps the polling from occupying a processor core; it also means a wait
            // can overrun its limit by roughly one pause.
            QThread::msleep(10);
        }
        return changes;
    }
    // Three seconds is an upper limit, since drain returns soon after the change is seen. A
    // timeout gives back a list without the change, so callers have to check the contents.
    QStringList waitFor(const QString& change) { return drain(3000, change); }

private:
    DbSession m_session;
};

class ChangeFeedTest : public SchoolDatabaseTest {};

} // namespace

// Writes to each table in turn and waits for that table's own report before the next write, so a
// failure names the table concerned.
TEST_F(ChangeFeedTest, EveryPublishedTableReportsADirectChange)
{
    const QString admin = staff("admin", {"admin"});
    const QString teacher = staff("guru", {"wali_kelas", "guru_mapel"});
    const QString klass = schoolClass("7A", 7, teacher);
    const QString budi = student("Budi", klass);
    const QString subj = subject("Fikih");
    const QString kamar = room("Kamar 1");
    ChangeListener listener(db().conninfo());
    // Clears out anything still arriving from the setup, so that it is not taken for a report of
    // the writes below.
    listener.drain(50);

    // The rows run in order against the same data. The student_period_attendance insert selects
    // from schedules, so it has to follow the schedules row; with no schedule it would insert
    // nothing.
    const struct {
        const char* table;
        const char* sql;
    } writes[] = {
        {"students", "UPDATE students SET address = 'Jl. 2'"},
        {"classes", "UPDATE classes SET code = 'VII-A'"},
        {"users", "UPDATE users SET phone = '0812' WHERE id = :admin"},
        {"teacher_assignments",
         "INSERT INTO teacher_assignments (user_id, class_id, subject_id) VALUES (:teacher, :class, :subject)"},
        {"teacher_attendance",
         "INSERT INTO teacher_attendance (teacher_id, date, status) VALUES (:teacher, current_date, 'hadir')"},
        {"teacher_leave_requests", "INSERT INTO teacher_leave_requests (teacher_id, reason, start_date, end_date)"
                                   " VALUES (:teacher, 'sakit', current_date, current_date)"},
        {"schedules",
         "INSERT INTO schedules (class_id, subject_id, day, start_time, end_time) VALUES (:class, :subject, 1, '07:30', '08:10')"},
        {"attendance",
         "INSERT INTO attendance (student_id, class_id, date, status) VALUES (:student, :class, current_date, 'hadir')"},
        {"student_period_attendance", "INSERT INTO student_period_attendance (student_id, schedule_id, date, status)"
                                      " SELECT :student, id, current_date, 'hadir' FROM schedules"},
        {"prayer_attendance",
         "INSERT INTO prayer_attendance (student_id, prayer_type, date, status) VALUES (:student, 'Subuh', current_date, 'hadir')"},
        {"permission_requests",
         "INSERT INTO permission_requests (student_id, reason, departure_time, expected_return_time)"
         " VALUES (:student, 'sakit', now(), now())"},
        {"bk_skorsing",
         "INSERT INTO bk_skorsing (student_id, class_id, tanggal_mulai, tanggal_selesai) VALUES (:student, :class, current_date, current_date)"},
        {"student_rooms", "INSERT INTO student_rooms (student_id, room_id) VALUES (:student, :room)"},
        {"rooms", "UPDATE rooms SET capacity = 30"},
        {"musrif_room_assignments", "INSERT INTO musrif_room_assignments (user_id, room_id) VALUES (:teacher, :room)"},
    };
    for (const auto& w : writes) {
        QString sql = QString::fromLatin1(w.sql);
        // Each statement uses a different subset of the placeholders, and replacing one that is
        // absent changes nothing. The quotes are added here, so the SQL in the table must leave
        // placeholders unquoted.
        sql.replace(":admin", "'" + admin + "'")
            .replace(":teacher", "'" + teacher + "'")
            .replace(":class", "'" + klass + "'")
            .replace(":subject", "'" + subj + "'")
            .replace(":student", "'" + budi + "'")
            .replace(":room", "'" + kamar + "'");
        super().must(sql);
        // The expected type comes from the statement's first word: "UPDATE rooms ..." gives
        // "rooms:UPDATE", and everything else in the table is an INSERT, as in
        // "student_rooms:INSERT".
        const QString expected = QString::fromLatin1(w.table) + (sql.startsWith("UPDATE") ? ":UPDATE" : ":INSERT");
        const QStringList changes = listener.waitFor(expected);
        EXPECT_TRUE(changes.contains(expected)) << w.table << " reported " << changes.join(", ").toStdString();
    }
    // Depends on the student_rooms row inserted by the loop; it is the one deletion this test
    // checks.
    super().must("DELETE FROM student_rooms");
    EXPECT_TRUE(listener.waitFor("student_rooms:DELETE").contains("student_rooms:DELETE"));
}

// Runs a series of procedures as the roles that call them, collects the tables reported along the
// way and compares the union at the end. It shows that a table was reported by some procedure, not
// by which one or with which type.
TEST_F(ChangeFeedTest, ChangesMadeInsideProceduresAreReportedLikeDirectOnes)
{
    const QString admin = staff("admin", {"admin"});
    const QString teacher = staff("guru", {"wali_kelas", "guru_mapel"});
    const QString musrif = staff("musrif", {"musrif"});
    const QString coordinator = staff("kurikulum", {"kurikulum"});
    const QString counsellor = staff("bk", {"bk"});
    const QString klass = schoolClass("7A", 7, teacher);
    const QString target = schoolClass("7B", 7);
    const QString budi = student("Budi", klass);
    const QString subj = subject("Fikih");
    const QString kamar = room("Kamar 1", musrif);
    // These direct inserts give the later procedures existing rows to work on. They come before
    // the listener is opened, so their own reports cannot count towards the result.
    super().must("INSERT INTO teacher_assignments (user_id, class_id, subject_id) VALUES ($1, $2, $3)",
                 {musrif, target, subj});
    super().must(
        "INSERT INTO schedules (class_id, subject_id, day, start_time, end_time) VALUES ($1, $2, 1, '07:30', '08:10')",
        {target, subj});
    super().must("INSERT INTO student_period_attendance (student_id, schedule_id, date, status)"
                 " SELECT $1, id, current_date, 'hadir' FROM schedules",
                 {budi});
    super().must(
        "INSERT INTO teacher_leave_requests (teacher_id, reason, start_date, end_date) VALUES ($1, 'sakit', current_date, current_date)",
        {musrif});
    super().must(
        "INSERT INTO bk_skorsing (student_id, class_id, tanggal_mulai, tanggal_selesai) VALUES ($1, $2, current_date, current_date)",
        {budi, klass});
    ChangeListener listener(db().conninfo());
    listener.drain(50);

    // The date is read from the database so that the JSON arguments agree with the current_date
    // used in the SQL. A value of 2024-05-01 turns "%2T08:00:00+07:00" into
    // "2024-05-01T08:00:00+07:00".
    const QString today = super().value("SELECT current_date::text");
    // Order matters, because each call sees what the earlier ones left. The musrif account makes
    // two calls before it is deleted, and the transfer names class 7B before the classes reset
    // runs.
    const struct {
        QString caller;
        QString call;
    } calls[] = {
        {teacher,
         QStringLiteral("SELECT upsert_attendance('%1', '%2', current_date, 'sakit', NULL, true)").arg(budi, klass)},
        {teacher,
         QStringLiteral(
             "SELECT save_permission_with_backfill('{\"student_id\":\"%1\",\"reason\":\"sakit\","
             "\"departure_time\":\"%2T08:00:00+07:00\",\"expected_return_time\":\"%2T17:00:00+07:00\"}', current_date)")
             .arg(budi, today)},
        {musrif, QStringLiteral("SELECT assign_student_to_room('%1', '%2')").arg(budi, kamar)},
        {musrif,
         QStringLiteral(
             "SELECT upsert_prayer_attendance_batch('[{\"student_id\":\"%1\",\"date\":\"%2\",\"prayer_type\":\"Isya\",\"status\":\"hadir\"}]')")
             .arg(budi, today)},
        {coordinator,
         QStringLiteral("SELECT upsert_teacher_attendance('%1', current_date, 'hadir', NULL, NULL)").arg(teacher)},
        {admin, QStringLiteral("SELECT admin_set_user_roles('%1', ARRAY['bk', 'wali_kelas'])").arg(counsellor)},
        {admin, QStringLiteral("SELECT transfer_students(ARRAY['%1']::uuid[], '%2', 'Pindah')").arg(budi, target)},
        {admin, QStringLiteral("SELECT admin_reset_data(ARRAY['presensi_siswa', 'bk'])")},
        {admin, QStringLiteral("SELECT admin_delete_user('%1')").arg(musrif)},
        {admin, QStringLiteral("SELECT admin_reset_data(ARRAY['classes'])")},
    };
    QSet<QString> tables;
    for (const auto& c : calls) {
        const SqlOutcome outcome = as(c.caller).run(c.call);
        // Stops the test at the first failed call, since the later ones build on its data and
        // their missing reports would only hide the cause.
        ASSERT_TRUE(outcome.ok) << c.call.toStdString() << ": " << outcome.message.toStdString();
        // No particular change is awaited, so each call takes the full 150 ms and every report
        // within it is kept. Only the part before the colon is stored: "students:UPDATE" counts as
        // "students".
        for (const QString& change : listener.drain(150))
            tables << change.section(QLatin1Char(':'), 0, 0);
    }
    // rooms is written by the administrator's screen directly; no procedure touches it.
    for (const char* table :
         {"students", "classes", "users", "teacher_assignments", "teacher_attendance", "teacher_leave_requests",
          "schedules", "attendance", "student_period_attendance", "prayer_attendance", "permission_requests",
          "bk_skorsing", "student_rooms", "musrif_room_assignments"})
        EXPECT_TRUE(tables.contains(QString::fromLatin1(table))) << table;
}

TEST_F(ChangeFeedTest, RewritingAnUnchangedTeacherDayReportsNothing)
{
    const QString coordinator = staff("kurikulum", {"kurikulum"});
    const QString teacher = staff("guru", {"guru_mapel"});
    ChangeListener listener(db().conninfo());
    // Both runs use the same text and the same teacher, so the second one asks for exactly the
    // values the first has stored.
    const char* call = "SELECT upsert_teacher_attendance($1, current_date, 'cuti', 'Cuti (auto): sakit', NULL)";
    as(coordinator).must(call, {teacher});
    // The exact comparison also rules out a duplicate or a second table in what was received.
    // Taking this report off the queue matters for the next check, which would otherwise find it
    // there.
    EXPECT_EQ(listener.waitFor("teacher_attendance:INSERT"), QStringList({"teacher_attendance:INSERT"}));
    as(coordinator).must(call, {teacher});
    // With nothing to wait for, drain listens for its whole default 400 ms, giving an unwanted
    // report time to arrive before the list is judged empty.
    EXPECT_TRUE(listener.drain().isEmpty());
}
