// Who may call the procedures that take a class, a student or a room, through the REST interface
// as the client calls them: the rightful caller is accepted; a caller of another class or room,
// a duty teacher off the roster and a signed-in account without a staff profile are refused with
// 42501.
#include "attendance_fixture.h"

#include "app_support/staff_session.h"

#include "supabase/postgrest_filter_builder.h"
#include "supabase/supabase_client.h"
#include "supabase/supabase_exception.h"

#include "support/async.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <functional>
#include <gtest/gtest.h>

using namespace attendance_tests;

namespace {

// Adds a boarding head's address to the school fixture, and call(), which runs one procedure
// through the REST client and reduces the outcome to a string. The tests are tables of caller,
// arguments and expected code, so covering another role or procedure mostly means another row. The
// order of the rows counts, because accepted calls write to the database that later rows run
// against.
class ProcedureAccessTest : public SchoolTest {
protected:
    // The base fixture creates no such account, so a test that signs in with this address has to
    // create the staff member first.
    static inline const QString kHead = QStringLiteral("mahmud@sekolah.test");
    // "" when the call succeeded, else the error's code.
    QString call(const QString& email, const QString& procedure, const QJsonObject& params)
    {
        // Just a PostgrestException is turned into a code. Another exception type leaves the
        // function and fails the test, so a different kind of failure cannot pass for a refusal.
        try {
            // Waiting here keeps the calls strictly one after another, so the writes of one row
            // are finished before the next caller acts.
            testing_support::waitFor(as(email).rpc(procedure, params).execute());
            return QString();
        } catch (const supabase::PostgrestException& e) {
            return e.code();
        }
    }
};

} // namespace

// Many rows share one argument object between several callers, so there the caller alone decides
// the outcome. The expectations after the loop then read the stored rows, because a returned code
// by itself does not show what was written.
TEST_F(ProcedureAccessTest, ProceduresTakingAClassStudentOrRoomRefuseEveryoneButTheRightfulCaller)
{
    testing_support::createStaff(localbase(), kHead, QStringLiteral("Mahmud Daulay"), QStringLiteral("kepala_asrama"));
    // Budi and Citra sit in different classes and Lina in none, which gives the table a student of
    // the caller's class, one of another class and one whom no class claims.
    const QString budi = student(QStringLiteral("Budi"), klass, QStringLiteral("1001"));
    const QString citra = student(QStringLiteral("Citra"), otherClass, QStringLiteral("2001"));
    const QString lina = student(QStringLiteral("Lina"), QString(), QStringLiteral("3001"));
    // Budi is placed in the room that kMusrif supervises. Citra and Lina start without a room, so
    // the assignment rows have somebody to assign.
    sql(QStringLiteral("INSERT INTO student_rooms (student_id, room_id) VALUES ('%1', '%2')").arg(budi, room));

    // An empty class id is sent as JSON null and not as an empty string, which is how a room
    // supervisor's call, made without a class, is expressed here.
    const auto day = [](const QString& s, const QString& c) {
        return QJsonObject{{"p_student_id", s},       {"p_class_id", c.isEmpty() ? QJsonValue() : QJsonValue(c)},
                           {"p_date", "2026-03-11"},  {"p_status", "sakit"},
                           {"p_notes", QJsonValue()}, {"p_is_manual", true}};
    };
    // insert() replaces the value of an existing key, so this is the row of day() with "sakit"
    // exchanged for "pulang_izin" and a null class. The supervisor's refused and accepted rows
    // therefore differ in the status alone.
    const auto leaveDay = [&](const QString& s) {
        QJsonObject row = day(s, QString());
        row.insert("p_status", "pulang_izin");
        return row;
    };
    // The batch procedure takes an array of rows whose keys lack the p_ prefix; a single row is
    // enough to test who may send it.
    const auto batch = [](const QString& s, const QString& c) {
        return QJsonObject{{"p_records", QJsonArray{QJsonObject{{"student_id", s},
                                                                {"class_id", c},
                                                                {"date", "2026-03-11"},
                                                                {"status", "hadir"},
                                                                {"is_manual", true}}}}};
    };
    // The reset aims at the 12th while the attendance rows above are written for the 11th. Were it
    // the 11th, the homeroom teacher's accepted reset would cover the class under which Lina's row
    // is stored, and the last expectation would find nothing.
    const QJsonObject deleteDay{{"p_class_id", klass}, {"p_date", "2026-03-12"}};
    // A trip of the last day; the back-fill runs to the database's own today (p_today null).
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Both times come from one UTC instant, so the trip is exactly a day long, and the ISO text
    // carries its UTC mark and does not depend on the machine's time zone.
    const QJsonObject permission{{"p_row", QJsonObject{{"student_id", budi},
                                                       {"reason", "sakit"},
                                                       {"departure_time", now.addDays(-1).toString(Qt::ISODate)},
                                                       {"expected_return_time", now.toString(Qt::ISODate)}}},
                                 {"p_today", QJsonValue()}};
    const QJsonObject classDay{{"p_class_id", klass}, {"p_date", "2026-03-11"}};
    const QJsonObject classRange{{"p_class_id", klass}, {"p_start", "2026-03-01"}, {"p_end", "2026-03-31"}};
    const QJsonObject classOnly{{"p_class_id", klass}};
    const QJsonObject prayer{
        {"p_records",
         QJsonArray{QJsonObject{
             {"student_id", budi}, {"date", "2026-03-11"}, {"prayer_type", "Subuh"}, {"status", "hadir"}}}}};

    // One call and its outcome. The label goes into the failure message, since several rows share
    // both procedure and arguments.
    struct Case {
        const char* label;
        QString email;
        QString procedure;
        QJsonObject params;
        const char* code; // "" = accepted
    };
    // Keep the sequence when adding rows: the supervisor assigns Citra to the room before the
    // boarding head tries to take her out, so that refusal concerns a student who really has a
    // room. Likewise the refused permissions precede the accepted one, so they meet no trip saved
    // earlier by this table.
    const Case cases[] = {
        // One student's day.
        {"homeroom teacher, own student", kHomeroom, "upsert_attendance", day(budi, klass), ""},
        {"homeroom teacher of another class naming his own class", kOtherHomeroom, "upsert_attendance",
         day(budi, otherClass), "42501"},
        {"homeroom teacher of another class naming the student's class", kOtherHomeroom, "upsert_attendance",
         day(budi, klass), "42501"},
        {"homeroom teacher naming his class for a student without one", kHomeroom, "upsert_attendance",
         day(lina, klass), ""},
        {"supervisor of the student's room, a status other than a leave's", kMusrif, "upsert_attendance",
         day(budi, QString()), "42501"},
        {"supervisor of the student's room, a leave's day", kMusrif, "upsert_attendance", leaveDay(budi), ""},
        {"supervisor of another room", kOtherMusrif, "upsert_attendance", day(budi, QString()), "42501"},
        {"duty teacher on today's roster", kDutyOn, "upsert_attendance", day(citra, otherClass), ""},
        {"duty teacher off today's roster", kDutyOff, "upsert_attendance", day(citra, otherClass), "42501"},
        {"no staff profile", kNobody, "upsert_attendance", day(budi, klass), "42501"},
        // The sheet's save.
        {"homeroom teacher, own class", kHomeroom, "upsert_attendance_batch", batch(budi, klass), ""},
        {"another class's homeroom teacher", kOtherHomeroom, "upsert_attendance_batch", batch(budi, klass), "42501"},
        {"another class's student under one's own class", kOtherHomeroom, "upsert_attendance_batch",
         batch(budi, otherClass), "42501"},
        {"no staff profile", kNobody, "upsert_attendance_batch", batch(budi, klass), "42501"},
        // A day's reset.
        {"homeroom teacher, own class", kHomeroom, "delete_attendance_by_date", deleteDay, ""},
        {"another class's homeroom teacher", kOtherHomeroom, "delete_attendance_by_date", deleteDay, "42501"},
        {"duty teacher off today's roster", kDutyOff, "delete_attendance_by_date", deleteDay, "42501"},
        {"no staff profile", kNobody, "delete_attendance_by_date", deleteDay, "42501"},
        // A permission with its days.
        {"another class's homeroom teacher", kOtherHomeroom, "save_permission_with_backfill", permission, "42501"},
        {"supervisor of another room", kOtherMusrif, "save_permission_with_backfill", permission, "42501"},
        {"no staff profile", kNobody, "save_permission_with_backfill", permission, "42501"},
        {"homeroom teacher, own student", kHomeroom, "save_permission_with_backfill", permission, ""},
        // The class reads: every member of staff, nobody else.
        {"another class's homeroom teacher", kOtherHomeroom, "get_attendance_for_class", classDay, ""},
        {"no staff profile", kNobody, "get_attendance_for_class", classDay, "42501"},
        {"no staff profile", kNobody, "get_attendance_range_for_class", classRange, "42501"},
        {"no staff profile", kNobody, "get_permissions_for_class", classOnly, "42501"},
        {"homeroom teacher", kHomeroom, "get_permissions_for_class", classOnly, ""},
        // Rooms and prayers.
        {"supervisor of another room", kOtherMusrif, "upsert_prayer_attendance_batch", prayer, "42501"},
        {"homeroom teacher", kHomeroom, "upsert_prayer_attendance_batch", prayer, "42501"},
        {"supervisor of the room", kMusrif, "upsert_prayer_attendance_batch", prayer, ""},
        {"supervisor of another room", kOtherMusrif, "unassign_student_from_room", QJsonObject{{"p_student_id", budi}},
         "42501"},
        {"supervisor of another room", kOtherMusrif, "assign_student_to_room",
         QJsonObject{{"p_student_id", citra}, {"p_room_id", room}}, "42501"},
        {"no staff profile", kNobody, "assign_student_to_room",
         QJsonObject{{"p_student_id", citra}, {"p_room_id", room}}, "42501"},
        {"the boarding head", kHead, "upsert_prayer_attendance_batch", prayer, "42501"},
        {"the boarding head", kHead, "assign_student_to_room", QJsonObject{{"p_student_id", lina}, {"p_room_id", room}},
         "42501"},
        {"supervisor of the room", kMusrif, "assign_student_to_room",
         QJsonObject{{"p_student_id", citra}, {"p_room_id", room}}, ""},
        {"the boarding head", kHead, "unassign_student_from_room", QJsonObject{{"p_student_id", citra}}, "42501"},
    };
    // EXPECT and not ASSERT, so one wrong row does not hide the results of those after it.
    for (const Case& c : cases) {
        // A successful call returns a null string and the table holds "", which Qt compares as
        // equal.
        EXPECT_EQ(call(c.email, c.procedure, c.params), QString::fromLatin1(c.code))
            << c.procedure.toStdString() << " as " << c.label;
    }
    // The refused writes left nothing behind: Budi's day is the last accepted writer's.
    EXPECT_EQ(scalar(QStringLiteral("SELECT updated_by FROM attendance WHERE student_id = '%1' AND date = '2026-03-11'")
                         .arg(citra)),
              dutyOn);
    // Lina's own class is null, so the stored class can come just from the one named in the
    // homeroom teacher's call.
    EXPECT_EQ(scalar(QStringLiteral("SELECT class_id FROM attendance WHERE student_id = '%1'").arg(lina)), klass);
}

// A suspension's return by the room's supervisor or the homeroom teacher changes the state, the
// return day and who recorded it, nothing else; a return before the first day is refused.
TEST_F(ProcedureAccessTest, ASuspensionsReturnChangesOnlyTheReturn)
{
    const QString budi = student(QStringLiteral("Budi"), klass, QStringLiteral("1001"));
    sql(QStringLiteral("INSERT INTO student_rooms (student_id, room_id) VALUES ('%1', '%2')").arg(budi, room));
    // Inserts a fresh active suspension from the 10th to the 12th and returns its id. Earlier ones
    // stay in the table, which is why the later query goes by id and not by student.
    const auto suspension = [&] {
        return scalar(QStringLiteral("INSERT INTO bk_skorsing (student_id, class_id, tanggal_mulai, tanggal_selesai, "
                                     "alasan, status) VALUES ('%1', '%2', '2026-03-10', '2026-03-12', 'Berkelahi', "
                                     "'aktif') RETURNING id")
                          .arg(budi, klass));
    };
    // The counterpart of call() for a plain table update: an empty string means that no
    // PostgrestException was raised. It does not prove that the row changed, so the stored row is
    // compared separately.
    const auto update = [&](const QString& email, const QString& id, const QJsonObject& values) {
        try {
            auto query = as(email).from(QStringLiteral("bk_skorsing")).update(values);
            // The filter limits the update to the suspension just inserted, leaving those of the
            // earlier cases as they are.
            query.eq(QStringLiteral("id"), id);
            testing_support::waitFor(query.execute());
            return QString();
        } catch (const supabase::PostgrestException& e) {
            return e.code();
        }
    };
    struct Case {
        const char* label;
        QString email;
        const char* back;
        const char* code;
    };
    // With a suspension from the 10th to the 12th, the return days cover its last day, a day
    // inside it and the day before it starts. 23514 is PostgreSQL's code for a violated check
    // constraint, so the third case is turned down for its value and not for its caller.
    const Case cases[] = {
        {"the room's supervisor", kMusrif, "2026-03-12", ""},
        {"the homeroom teacher", kHomeroom, "2026-03-11", ""},
        {"a return before the first day", kMusrif, "2026-03-09", "23514"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString id = suspension();
        // The other columns ride along in the same update.
        EXPECT_EQ(update(c.email, id,
                         {{"status", "selesai"},
                          {"tanggal_kembali", c.back},
                          {"tanggal_selesai", "2026-12-31"},
                          {"alasan", "diubah"},
                          {"disetujui_oleh", otherMusrif}}),
                  QString::fromLatin1(c.code));
        // For a return on the 11th this reads "selesai|2026-03-11|2026-03-12|Berkelahi|": the end
        // day and reason are the inserted ones, and nothing follows the last bar because the
        // approver stays null. The refused case must still show the row as inserted, with an empty
        // return day between two bars.
        const QString expected = QString::fromLatin1(c.code).isEmpty()
                                     ? QStringLiteral("selesai|%1|2026-03-12|Berkelahi|").arg(QLatin1String(c.back))
                                     : QStringLiteral("aktif||2026-03-12|Berkelahi|");
        // In SQL, joining text with NULL yields NULL, so the two columns that may be null are
        // coalesced; otherwise one of them would blank the whole line.
        EXPECT_EQ(scalar(QStringLiteral("SELECT status || '|' || coalesce(tanggal_kembali::text, '') || '|' || "
                                        "tanggal_selesai || '|' || alasan || '|' || coalesce(disetujui_oleh::text, '') "
                                        "FROM bk_skorsing WHERE id = '%1'")
                             .arg(id)),
                  expected);
    }
}
