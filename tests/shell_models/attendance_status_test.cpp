// The table of attendance statuses on its own, and the two records the attendance screens read
// their lessons and assignments into.
#include "models/attendance_status.h"
#include "models/class_lesson_model.h"
#include "models/row_reader.h"
#include "models/teaching_assignment_model.h"
#include "toolkit/material_colors.h"

#include <QJsonDocument>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Turns a JSON literal into a row. Malformed text is reported with the literal, but the test goes
// on with an empty object. The report matters most for the refused rows below: both records reject
// an empty object anyway, so a typo there would otherwise pass as a proper refusal.
QJsonObject statusJson(const char* text)
{
    QJsonParseError error;
    const auto doc = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.object();
}

// Rows are compared by position, so moving a status in the table fails here even when its fields
// are unchanged.
TEST(AttendanceStatus, EveryStatusHasItsLetterLabelsAndColoursInTheSheetsOrder)
{
    // Four statuses use their letters as the short label and have the full wording only in
    // longLabel; "skor", for instance, shows BO and "Skorsing". Those same four use one colour for
    // both purposes, while the other four have a separate 500 shade for counts.
    const struct {
        const char* key;
        const char* letter;
        const char* label;
        const char* longLabel;
        QColor color;
        QColor countColor;
    } expected[] = {
        {"hadir", "H", "Hadir", "Hadir", material::kGreen800, material::kGreen500},
        {"hadir_tidak_lengkap", "HT", "HT", "Hadir Tdk Lengkap", material::kYellow800, material::kYellow800},
        {"absen", "A", "Absen", "Absen", material::kRed800, material::kRed500},
        {"sakit", "S", "Sakit", "Sakit", material::kOrange900, material::kOrange500},
        {"izin", "I", "Izin", "Izin", material::kBlue800, material::kBlue500},
        {"pulang_izin", "PI", "PI", "Pulang Izin", material::kLightBlue800, material::kLightBlue800},
        {"pulang_sakit", "PS", "PS", "Pulang Sakit", material::kDeepOrange900, material::kDeepOrange900},
        {"skor", "BO", "BO", "Skorsing", material::kPink900, material::kPink900},
    };
    // Bound by reference because the address of each entry is compared with the pointer the lookup
    // returns.
    const QList<AttendanceStatus>& table = attendanceStatuses();
    // This must stop the test, since the loop indexes expected by the table's size and a longer
    // table would read past the array.
    ASSERT_EQ(table.size(), qsizetype(std::size(expected)));
    QSet<QString> keys, letters;
    for (qsizetype i = 0; i < table.size(); ++i) {
        const AttendanceStatus& s = table[i];
        const auto& e = expected[i];
        EXPECT_EQ(s.key, QLatin1String(e.key)) << i;
        EXPECT_EQ(s.letter, QLatin1String(e.letter)) << e.key;
        EXPECT_EQ(s.label, QLatin1String(e.label)) << e.key;
        EXPECT_EQ(s.longLabel, QLatin1String(e.longLabel)) << e.key;
        EXPECT_EQ(s.color, e.color) << e.key;
        EXPECT_EQ(s.countColor, e.countColor) << e.key;
        // Comparing colours alone would accept two invalid ones that are equal, so validity is
        // checked separately.
        EXPECT_TRUE(s.color.isValid() && s.countColor.isValid() && s.color.alpha() == 255) << e.key;
        // Sets drop repeats, so a key or letter used twice makes the final size smaller than the
        // table.
        keys.insert(s.key);
        letters.insert(s.letter);
        // The lookup gives the table's own entry.
        EXPECT_EQ(attendanceStatus(s.key), &s) << e.key;
    }
    EXPECT_EQ(keys.size(), table.size()) << "no key twice";
    EXPECT_EQ(letters.size(), table.size()) << "no letter twice";
}

TEST(AttendanceStatus, UnknownKeysHaveNoStatus)
{
    // The lookup takes the exact key: capitals, a trailing space or a status letter find nothing.
    // "HM" is the letter of a stored status and is still refused. The answer is a null pointer, so
    // callers have to check it before reading a field.
    for (const char* key : {"", "Hadir", "H", "HM", "hadir "})
        EXPECT_EQ(attendanceStatus(QString::fromLatin1(key)), nullptr) << key;
}

// The statuses other writers store are known to the lookup, with their letters and colours, but
// are not buttons of the sheet.
TEST(AttendanceStatus, StatusesTheSheetDoesNotOfferAreKnownButNotOnTheSheet)
{
    const struct {
        const char* key;
        const char* letter;
        QColor color;
    } others[] = {{"hadir_mulai", "HM", material::kTeal600},
                  {"cuti", "C", material::kPurple800},
                  {"libur", "L", material::kBlueGrey500},
                  {"mm", "MM", material::kPink800}};
    QSet<QString> sheet;
    for (const AttendanceStatus& s : attendanceStatuses())
        sheet.insert(s.key);
    // Each of these must be found by the lookup and yet be missing from the set of sheet keys.
    for (const auto& o : others) {
        const AttendanceStatus* status = attendanceStatus(QLatin1String(o.key));
        // Stops the test on null, as the next lines read through the pointer.
        ASSERT_NE(status, nullptr) << o.key;
        EXPECT_EQ(status->letter, QLatin1String(o.letter)) << o.key;
        EXPECT_EQ(status->color, o.color) << o.key;
        EXPECT_TRUE(status->tint.isValid()) << o.key;
        EXPECT_FALSE(sheet.contains(QLatin1String(o.key))) << o.key;
    }
    // Eight sheet statuses and these four make twelve, so a status added only to the stored list
    // fails until it is named here.
    EXPECT_EQ(storedAttendanceStatuses().size(), attendanceStatuses().size() + qsizetype(std::size(others)));
}

// Reading flattens the embedded subject and teacher into plain fields, and writing nests them
// again under "subjects" and "users". Times stay text, seconds included.
TEST(ClassLessonModel, ReadsTheEmbedsAndWritesTheRowTheProviderLabels)
{
    const ClassLessonModel full = ClassLessonModel::fromMap(statusJson(
        R"({"id":"l1","day":3,"start_time":"07:30:00","end_time":"08:10:00",
            "subjects":{"name":"Fikih","color":"#4CAF50"},"users":{"full_name":"Agus"}})"));
    EXPECT_EQ(full.day, 3);
    EXPECT_EQ(full.subjectName, QStringLiteral("Fikih"));
    EXPECT_EQ(full.subjectColor, QStringLiteral("#4CAF50"));
    EXPECT_EQ(full.teacherName, QStringLiteral("Agus"));
    const QJsonObject row = full.toMap();
    EXPECT_EQ(row.value("start_time").toString(), QStringLiteral("07:30:00"));
    EXPECT_EQ(row.value("subjects").toObject().value("name").toString(), QStringLiteral("Fikih"));
    EXPECT_EQ(row.value("users").toObject().value("full_name").toString(), QStringLiteral("Agus"));

    // A read without embeds, or a slot whose subject and teacher are null, has none of them.
    const ClassLessonModel bare = ClassLessonModel::fromMap(statusJson(
        R"({"id":"l2","day":1,"start_time":"09:00:00","end_time":"09:40:00","subjects":null,"users":null})"));
    // These fields are optionals, so this tests that they hold no value, not that they hold empty
    // text.
    EXPECT_FALSE(bare.subjectName || bare.subjectColor || bare.teacherName);
    // Absent embeds are left out of the written row instead of being written as null, so this row
    // does not come back exactly as it was read.
    EXPECT_FALSE(bare.toMap().contains("subjects"));
    EXPECT_FALSE(bare.toMap().contains("users"));
}

TEST(TeachingAssignmentModel, ReadsTheServicesAssignmentAndWritesItBack)
{
    const TeachingAssignmentModel a = TeachingAssignmentModel::fromMap(statusJson(
        R"({"class_id":"c","subject_id":null,"class_name":"7A","class_code":null,"subject_name":"-",
            "subject_code":null})"));
    EXPECT_EQ(a.classId, QStringLiteral("c"));
    EXPECT_EQ(a.subjectId, std::nullopt) << "a timetable slot without a subject";
    EXPECT_EQ(a.className, QStringLiteral("7A"));
    // Whole objects are compared, so the null fields must be written as null and not dropped,
    // unlike the lesson's embeds. The order of keys makes no difference.
    EXPECT_EQ(a.toMap(), statusJson(R"({"class_id":"c","subject_id":null,"class_name":"7A","class_code":null,
                                        "subject_name":"-","subject_code":null})"));
    // Only class_id is given: the other fields may be missing, and a missing subject name reads as
    // "-".
    EXPECT_EQ(TeachingAssignmentModel::fromMap(statusJson(R"({"class_id":"c"})")).subjectName, QStringLiteral("-"));
}

// Rows the two records refuse, with the reason in the label.
TEST(AttendanceRecords, BadRowsAreRefused)
{
    // Each read is wrapped in a function so that it throws inside the check below and not while
    // this table is being built.
    const struct {
        const char* label;
        std::function<void()> read;
    } cases[] = {
        {"lesson without id",
         [] { ClassLessonModel::fromMap(statusJson(R"({"day":1,"start_time":"07:00","end_time":"08:00"})")); }},
        {"lesson without day",
         [] { ClassLessonModel::fromMap(statusJson(R"({"id":"l","start_time":"07:00","end_time":"08:00"})")); }},
        {"lesson without end_time",
         [] { ClassLessonModel::fromMap(statusJson(R"({"id":"l","day":1,"start_time":"07:00"})")); }},
        {"lesson with a fractional day",
         [] {
             // A fraction is refused, not cut down to day 1.
             ClassLessonModel::fromMap(statusJson(R"({"id":"l","day":1.5,"start_time":"07:00","end_time":"08:00"})"));
         }},
        {"lesson with subjects as text",
         [] {
             // A null embed counts as absent, but one of the wrong type makes the whole row fail.
             ClassLessonModel::fromMap(
                 statusJson(R"({"id":"l","day":1,"start_time":"07:00","end_time":"08:00","subjects":"Fikih"})"));
         }},
        {"assignment without class_id", [] { TeachingAssignmentModel::fromMap(statusJson(R"({"subject_id":"s"})")); }},
        {"assignment with a numeric subject_id",
         [] { TeachingAssignmentModel::fromMap(statusJson(R"({"class_id":"c","subject_id":3})")); }},
    };
    // An exception of an unrelated type fails the case just as no exception does.
    for (const auto& c : cases)
        EXPECT_THROW(c.read(), RowFormatException) << c.label;
}

} // namespace
