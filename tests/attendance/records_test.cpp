// Reading and writing the attendance, permission and suspension records.
#include "models/attendance_model.h"
#include "models/permission_request_model.h"
#include "models/skorsing_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Each case hands literal JSON rows to a model's fromMap, checks the fields that come out and, for
// permissions and suspensions, the way back through toMap or returnValues. This helper makes those
// rows; a text that does not parse becomes an empty object, so a typing slip in a row shows up as
// missing keys. The cases share no state and need no backend, so they run in any order.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

} // namespace

TEST(AttendanceRecord, NamesComeFromTheEmbeddedStudentElseTheFlatKeysAndMissingFlagsAreFalse)
{
    const AttendanceModel flat = AttendanceModel::fromMap(
        json(R"({"id":"a","student_id":"s","date":"2026-03-11","student_name":"Ani","student_nis":"1","ht_jams":[]})"));
    EXPECT_EQ(flat.studentName, QStringLiteral("Ani"));
    EXPECT_EQ(flat.classId, QString());
    EXPECT_EQ(flat.status, QString());
    EXPECT_FALSE(flat.isManual);
    EXPECT_FALSE(flat.fromPeriod);
    EXPECT_EQ(flat.htJams, QList<int>{}) << "an empty list stays a list";
    EXPECT_EQ(flat.date.date(), QDate(2026, 3, 11));
    const AttendanceModel embedded = AttendanceModel::fromMap(
        json(R"({"id":"a","student_id":"s","date":"2026-03-11","student_name":"Flat","students":{"full_name":"Ani",
                 "nis":null},"student_nis":"9","ht_jams":null,"notes":"Tidak lengkap",
                 "updated_by_user":{"full_name":"Agus"}})"));
    EXPECT_EQ(embedded.studentName, QStringLiteral("Ani"));
    EXPECT_EQ(embedded.studentNis, QStringLiteral("9")) << "the embedded object has no value there";
    EXPECT_EQ(embedded.updatedByName, QStringLiteral("Agus"));
    // A JSON null gives no list, while the [] of the first row gave an empty one; the two stay
    // different values.
    EXPECT_EQ(embedded.htJams, std::nullopt);
    // A member left out of the changes keeps its old value, while one given as an empty optional,
    // as in the next check, clears the field.
    EXPECT_EQ(embedded.copyWith({.status = QStringLiteral("sakit")}).notes, QStringLiteral("Tidak lengkap"));
    EXPECT_EQ(embedded.copyWith({.notes = std::optional<QString>()}).notes, std::nullopt);
    EXPECT_THROW(AttendanceModel::fromMap(json(R"({"id":"a","date":"2026-03-11"})")), std::runtime_error);
}

TEST(PermissionRecord, TimesAreLocalOnTheDeviceAndUtcOnTheWire)
{
    const PermissionRequestModel p = PermissionRequestModel::fromMap(
        json(R"({"id":"p","student_id":"s","reason":"sakit","departure_time":"2026-03-10T01:30:00+00:00",
                 "expected_return_time":"2026-03-10T08:30:00.250+07:00","actual_return_time":null,
                 "status":"menunggu"})"));
    // The instant is compared in UTC, so the case holds in whatever time zone the machine runs.
    EXPECT_EQ(p.departureTime.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(p.departureTime.toUTC(), QDateTime(QDate(2026, 3, 10), QTime(1, 30), Qt::UTC));
    EXPECT_FALSE(p.actualReturnTime);
    EXPECT_TRUE(p.isWaiting());
    EXPECT_FALSE(p.studentName);
    const QJsonObject row = p.toMap();
    // Absent values keep their keys. The loop below relies on that: a missing key would read as
    // undefined, for which isNull() is false.
    EXPECT_EQ(row.keys().size(), 13);
    EXPECT_EQ(row.value("departure_time").toString(), QStringLiteral("2026-03-10T01:30:00.000Z"));
    // 08:30:00.250 at +07:00 less seven hours is 01:30:00.250 in UTC. Milliseconds are written
    // even when they are zero, as the departure time shows.
    EXPECT_EQ(row.value("expected_return_time").toString(), QStringLiteral("2026-03-10T01:30:00.250Z"));
    for (const char* key : {"actual_return_time", "late_minutes", "late_notes"})
        EXPECT_TRUE(row.value(QLatin1String(key)).isNull()) << key;
    EXPECT_EQ(p.copyWith(QStringLiteral("q")).studentName, std::nullopt);
}

TEST(PermissionRecord, LateDurationTextAndVerdict)
{
    const struct {
        std::optional<int> minutes;
        const char* text;
    } cases[] = {{std::nullopt, ""},
                 {0, ""},
                 {-5, ""},
                 {1, "1 menit"},
                 {59, "59 menit"},
                 {60, "1 jam"},
                 {61, "1 jam 1 menit"},
                 {125, "2 jam 5 menit"},
                 {1440, "24 jam"},
                 {1565, "26 jam 5 menit"}}; // the list counts no days
    for (const auto& c : cases) {
        PermissionRequestModel p;
        p.lateMinutes = c.minutes;
        // The -999 serves the failure message alone and stands for no minutes. The longest row is
        // 1565 = 26 * 60 + 5, hence 26 hours and 5 minutes.
        EXPECT_EQ(p.lateDurationText(), QString::fromUtf8(c.text)) << c.minutes.value_or(-999);
    }
    const QDateTime expected(QDate(2026, 3, 10), QTime(10, 0));
    // Only full minutes count: 59 seconds give 0, and 60 seconds are the first that make the
    // return late. Coming back ten minutes early gives 0 too, not -10.
    EXPECT_EQ(PermissionRequestModel::verdictFor(expected.addSecs(59), expected).lateMinutes, 0);
    EXPECT_EQ(PermissionRequestModel::verdictFor(expected.addSecs(60), expected).status, QStringLiteral("terlambat"));
    EXPECT_EQ(PermissionRequestModel::verdictFor(expected.addSecs(-600), expected).lateMinutes, 0);
    PermissionRequestModel p;
    p.expectedReturnTime = expected;
    // 75 * 60 seconds after the expected time is 75 minutes late. The empty note is written as
    // null, not as an empty string.
    const QJsonObject values = p.returnValues(expected.addSecs(75 * 60), QString());
    EXPECT_EQ(values.value("late_minutes").toInt(), 75);
    EXPECT_TRUE(values.value("late_notes").isNull());
    EXPECT_EQ(values.value("expected_return_time").toString(), PermissionRequestModel::toUtcText(expected));
}

TEST(SuspensionRecord, DaysAreLocalMidnightsAndTheJoinIsOptional)
{
    // The row has no status, so the model falls back to the requested state, and the null class
    // inside the student leaves className unset without losing the student's name.
    const SkorsingModel s = SkorsingModel::fromMap(
        json(R"({"id":"k","student_id":"s","class_id":"c","tanggal_mulai":"2026-03-03","tanggal_selesai":"2026-03-05",
                 "students":{"full_name":"Budi","classes":null}})"));
    EXPECT_EQ(s.status, QStringLiteral("diajukan"));
    EXPECT_EQ(s.statusLabel(), QStringLiteral("Menunggu Persetujuan"));
    EXPECT_EQ(s.studentName, QStringLiteral("Budi"));
    EXPECT_FALSE(s.className);
    // Both ends belong to the suspension: 3 and 5 March are covered, 6 March is not.
    EXPECT_TRUE(s.covers(QDate(2026, 3, 3)) && s.covers(QDate(2026, 3, 5)));
    EXPECT_FALSE(s.covers(QDate(2026, 3, 6)));
    EXPECT_EQ(s.toMap().value("tanggal_selesai").toString(), QStringLiteral("2026-03-05"));
    EXPECT_THROW(SkorsingModel::fromMap(json(R"({"id":"k","student_id":"s"})")), std::runtime_error);
}
