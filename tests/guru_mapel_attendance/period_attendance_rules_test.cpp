// The period monitor's rules as tables: the class day numbered by start time, the lessons named
// by daily notes in both forms the homeroom sheet writes ("Jam Ke-3", "Jam 07:45 (Matematika,
// Budi)"), the precedence of suspension, open leave permission, the lesson's own row and the base
// status, late arrivals, and the counts.
#include "screens/guru_mapel/period_attendance_rules.h"

#include "models/attendance_model.h"
#include "models/schedule_model.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

namespace rules = period_attendance;

ScheduleModel lesson(const QString& id, int day, const QString& start, const QString& subject = {},
                     const QString& teacher = {})
{
    QJsonObject row{{"id", id},
                    {"class_id", "k1"},
                    {"day", day},
                    {"start_time", start},
                    {"end_time", QString(start.left(3) + "40:00")}};
    if (!subject.isEmpty())
        row.insert("subjects", QJsonObject{{"name", subject}});
    if (!teacher.isEmpty())
        row.insert("users", QJsonObject{{"full_name", teacher}});
    return ScheduleModel::fromMap(row);
}

// Four lessons on Monday, given latest first as the service returns them.
QList<ScheduleModel> mondayPeriods()
{
    return rules::numberClassDay({lesson("s4", 1, "09:15:00", "IPA"), lesson("s3", 1, "08:30:00", "Bahasa Arab", "Ani"),
                                  lesson("s2", 1, "07:45:00", "Matematika", "Budi"),
                                  lesson("s1", 1, "07:00:00", "Fiqih")})
        .periods;
}

rules::LessonRow row(const QString& id, const QString& name, std::optional<QString> base = std::nullopt,
                     std::optional<QString> period = std::nullopt, bool suspended = false)
{
    rules::LessonRow r;
    r.student.id = id;
    r.student.fullName = name;
    r.baseStatus = base.value_or(QString());
    r.periodStatus = period;
    r.isSkorsing = suspended;
    return r;
}

PermissionRequestModel permission(const QString& studentId, const QString& reason)
{
    PermissionRequestModel p;
    p.studentId = studentId;
    p.reason = reason;
    return p;
}

// A stored daily row of the homeroom sheet.
AttendanceModel daily(const QString& studentId, const QString& status, std::optional<QString> notes = std::nullopt)
{
    AttendanceModel a(studentId, QDateTime(QDate(2025, 3, 10), QTime(0, 0)), status, true, false);
    a.id = "a-" + studentId;
    a.notes = notes;
    return a;
}

TEST(PeriodAttendanceRules, TheClassDayIsNumberedFromTheEarliestStartAndLabelledAsTheChipsAre)
{
    const rules::ClassDay day =
        rules::numberClassDay({lesson("e", 1, "10:00:00"), lesson("d", 1, "09:15:00"), lesson("c", 1, "08:30:00"),
                               lesson("b", 1, "07:45:00", "Fiqih"), lesson("a", 1, "07:00:00", "Matematika", "Budi")});
    EXPECT_EQ(day.numberById.value("a"), 1);
    EXPECT_EQ(day.numberById.value("b"), 2);
    EXPECT_EQ(day.numberById.value("e"), 5);
    EXPECT_EQ(rules::periodLabels(day.periods),
              QStringList({"Jam Ke-1 (07:00 - Matematika, Budi)", "Jam Ke-2 (07:45 - Fiqih, -)",
                           "Jam Ke-3 (08:30 - -, -)", "Jam Ke-4 (09:15 - -, -)", "Jam Ke-5 (10:00 - -, -)"}));
    // A lesson with a short time still gets a label; an empty name reads as none.
    EXPECT_EQ(rules::periodLabel({.startTime = "7:00"}, 0), "Jam Ke-0 (7:00 - -, -)");
    EXPECT_EQ(rules::periodLabel({.id = "x", .startTime = "07:45:00", .subjectName = "", .teacherName = "Ani"}, 2),
              "Jam Ke-2 (07:45 - -, Ani)");

    // The teacher's lessons of a weekday, earliest first; none on Sunday.
    const QList<ScheduleModel> week{lesson("m2", 1, "10:00:00"), lesson("t1", 2, "07:00:00"),
                                    lesson("m1", 1, "08:30:00")};
    QStringList monday;
    for (const ScheduleModel& s : rules::teacherLessonsOn(week, 1))
        monday << s.id;
    EXPECT_EQ(monday, QStringList({"m1", "m2"}));
    EXPECT_TRUE(rules::teacherLessonsOn(week, 7).isEmpty());
}

TEST(PeriodAttendanceRules, DailyNotesNameMissedPeriodsByNumberOrByStartTime)
{
    const QList<ScheduleModel> periods = mondayPeriods();
    const QString p1 = "Jam Ke-1 (07:00 - Fiqih, -)";
    const QString p2 = "Jam Ke-2 (07:45 - Matematika, Budi)";
    const QString p3 = "Jam Ke-3 (08:30 - Bahasa Arab, Ani)";
    const QString p4 = "Jam Ke-4 (09:15 - IPA, -)";
    const struct {
        QString notes;
        QStringList missed;
    } cases[] = {
        {"Tidak lengkap: tidak hadir Jam Ke-1, Jam Ke-3", {p1, p3}},
        {"Jam 2 dan Jam Ke-2", {p2}},
        {"Tidak lengkap", {}},
        {"", {}},
        {"terlambat, hadir mulai Jam Ke-3", {p3}},
        {"Hadir mulai jam 3", {}},
        // The homeroom sheet's labels name the lesson by its start time, not by number.
        {"Tidak lengkap: tidak hadir Jam 07:45 (Matematika, Budi)", {p2}},
        {"Tidak lengkap: tidak hadir Jam 09:15 (IPA, -), Jam 07:00 (Fiqih, -)", {p1, p4}},
        {"Jam 7:45", {p2}},
        {"Tidak lengkap: tidak hadir Jam 12:30 (Fikih, -)", {}},
        // The sheet's label of a lesson it no longer finds in the timetable.
        {"Tidak lengkap: tidak hadir Jam ke-4", {p4}},
        {"Jam Ke-9", {}},
        // The monitor's own labels read back.
        {"Tidak lengkap: tidak hadir " + p3, {p3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rules::missedPeriodsFromNotes(c.notes, periods), c.missed) << c.notes.toStdString();
}

TEST(PeriodAttendanceRules, LocksOverridesAndLateArrivalsFollowTheirPrecedence)
{
    const QList<rules::LessonRow> rows{
        row("bo", "Ahmad", "skor", "skor", true),   // suspended, also with an open permission
        row("ps", "Budi", "hadir"),                 // open permission, reason "Sakit"
        row("pi", "Citra", "absen", "absen"),       // open permission "pangkas" beats the lesson's row
        row("own", "Dewi", "izin", "izin"),         // the lesson's own row
        row("earlier", "Eko", "absen"),             // an earlier lesson's row, no own row
        row("none", "Fajar"),                       // nothing at all
        row("two", "Gita", "hadir"),                // two open permissions
        row("late", "Hana", "hadir_tidak_lengkap"), // arrived late
        row("ht", "Indra", "hadir_tidak_lengkap", "hadir_tidak_lengkap"), // missed the 07:45 lesson
    };
    const QList<PermissionRequestModel> open{
        permission("bo", "keperluan"), permission("ps", "Sakit"), permission("pi", "pangkas"),
        permission("other-class", "sakit"), permission("", "sakit"),
        // Newest departure first: the earliest one, the last in the list, is the one that counts.
        permission("two", "sakit"), permission("two", "keperluan")};
    const QList<AttendanceModel> dailyRows{
        daily("late", "hadir_tidak_lengkap", "terlambat, hadir mulai Jam Ke-3"),
        daily("ht", "hadir", "sementara"),
        daily("ht", "hadir_tidak_lengkap", "Tidak lengkap: tidak hadir Jam 07:45 (Matematika, Budi)"),
        daily("gone", "hadir_tidak_lengkap", "hadir mulai Jam Ke-2"),
        daily("cap", "hadir_tidak_lengkap", "Hadir mulai jam 3"),
        daily("earlier", "hadir"),
    };
    const rules::LessonOutcome out = rules::workOutLesson(rows, open, dailyRows, mondayPeriods());

    const struct {
        const char* id;
        QString effective;
        bool overridden;
        bool locked;
        QString reason;
    } expected[] = {
        {"bo", "skor", true, true, "Skorsing"},         {"ps", "pulang_sakit", true, true, "Izin"},
        {"pi", "pulang_izin", true, true, "Izin"},      {"own", "izin", true, false, ""},
        {"earlier", "absen", false, false, ""},         {"none", "hadir", false, false, ""},
        {"two", "pulang_izin", true, true, "Izin"},     {"late", "hadir_tidak_lengkap", false, false, ""},
        {"ht", "hadir_tidak_lengkap", true, false, ""},
    };
    for (const auto& e : expected) {
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.student.id == e.id; });
        ASSERT_NE(it, rows.end());
        EXPECT_EQ(rules::effectiveStatus(*it, out.overrides), e.effective) << e.id;
        EXPECT_EQ(out.overrides.contains(e.id), e.overridden) << e.id;
        EXPECT_EQ(out.locked.contains(e.id), e.locked) << e.id;
        EXPECT_EQ(out.lockReasons.value(e.id), e.reason) << e.id;
    }
    // A permission of a student outside the rows locks nobody on show.
    EXPECT_TRUE(out.locked.contains("other-class"));
    EXPECT_FALSE(out.locked.contains(""));

    EXPECT_EQ(out.lateArrivals,
              QList<rules::LateArrival>({{"Hana", "terlambat, hadir mulai Jam Ke-3"}, {"-", "hadir mulai Jam Ke-2"}}));
    EXPECT_EQ(out.missedPeriods.value("late"), QStringList{"Jam Ke-3 (08:30 - Bahasa Arab, Ani)"});
    EXPECT_EQ(out.missedPeriods.value("ht"), QStringList{"Jam Ke-2 (07:45 - Matematika, Budi)"});
    EXPECT_FALSE(out.missedPeriods.contains("cap"));
    EXPECT_EQ(out.dailyNotes.value("ht"), "Tidak lengkap: tidak hadir Jam 07:45 (Matematika, Budi)");
    EXPECT_FALSE(out.dailyNotes.contains("earlier"));

    const rules::Counts counts = rules::countRows(rows, out.overrides);
    EXPECT_EQ(counts, (rules::Counts{.total = 9,
                                     .filled = 6,
                                     .hadir = 1,
                                     .ht = 2,
                                     .absen = 1,
                                     .sakit = 0,
                                     .izin = 1,
                                     .pulangIzin = 2,
                                     .pulangSakit = 1}));
}

TEST(PeriodAttendanceRules, CountsLeaveOutSuspensionsAndUnknownStatusesAndADailyRowNeedsAStatus)
{
    QList<rules::LessonRow> rows;
    for (int i = 0; i < 4; ++i)
        rows << row(QString::number(i), "S", "hadir");
    rows << row("ht", "T", "hadir_tidak_lengkap") << row("mulai", "U", "hadir_mulai") << row("bo", "V", "skor");
    const rules::Counts counts = rules::countRows(rows, {{"bo", "skor"}});
    EXPECT_EQ(counts, (rules::Counts{.total = 7, .filled = 1, .hadir = 4, .ht = 1}));

    EXPECT_THROW(rules::workOutLesson(rows, {}, {daily("1", QString())}, {}), std::exception);
}

TEST(PeriodAttendanceRules, AToggledChipAddsItsLabelOrRemovesItsFirstOccurrence)
{
    EXPECT_EQ(rules::toggledPeriods({"a"}, "b", true), QStringList({"a", "b"}));
    EXPECT_EQ(rules::toggledPeriods({"a", "b", "a"}, "a", false), QStringList({"b", "a"}));
    EXPECT_EQ(rules::dayName(7), "Minggu");
    EXPECT_EQ(rules::dayName(1), "Senin");
}

} // namespace
