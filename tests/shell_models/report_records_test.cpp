// The records that the attendance monitor, the textbook shortage report and the Quran room read
// their rows into: what each keeps of a row, its fallbacks, and the rows it refuses.
#include "models/absent_student_model.h"
#include "models/book_shortage_report.h"
#include "models/exam_number_model.h"
#include "models/row_reader.h"
#include "models/tahfidz_mark_model.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

QJsonObject recordJson(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

TEST(BookShortageClass, ReadsTheWholeLedgerOfAClass)
{
    const BookShortageClass c = BookShortageClass::fromMap(recordJson(R"({
        "classId": "c1", "className": "7A", "waliKelas": "Bu Sari", "totalStudents": 2, "shortageCount": 1,
        "subjects": [{"subject": "Matematika", "abbreviation": "MTK",
                      "books": [{"bookId": "b1", "bookName": "Matematika 1", "abbreviation": "MTK"},
                                {"bookId": "b2", "bookName": "Matematika 2", "abbreviation": ""}]},
                     {"subject": "Fikih", "abbreviation": "Fiki", "books": []}],
        "students": [{"studentId": "s1", "name": "Ani", "nisn": "0091", "assigned": ["b1"], "missingCount": 1,
                      "missingSubjects": ["Matematika"]},
                     {"studentId": "s2", "name": "Budi", "nisn": null, "assigned": ["b1", "b2"],
                      "missingCount": 0, "missingSubjects": []}]})"));
    EXPECT_EQ(c.classId, "c1");
    EXPECT_EQ(c.className, "7A");
    EXPECT_EQ(c.waliKelasText(), "Bu Sari");
    EXPECT_EQ(c.totalStudents, 2);
    EXPECT_EQ(c.shortageCount, 1);
    ASSERT_EQ(c.subjects.size(), 2);
    EXPECT_EQ(c.subjects[0].abbreviation, "MTK");
    ASSERT_EQ(c.subjects[0].books.size(), 2);
    EXPECT_EQ(c.subjects[0].books[1].bookName, "Matematika 2");
    ASSERT_EQ(c.students.size(), 2);
    EXPECT_TRUE(c.students[0].lacks("Matematika"));
    EXPECT_FALSE(c.students[0].lacks("Fikih"));
    EXPECT_EQ(c.students[0].nisnText(), "0091");
    EXPECT_EQ(c.students[1].nisnText(), "-");
    EXPECT_EQ(c.students[1].assigned, QStringList({"b1", "b2"}));
    EXPECT_EQ(c.students[1].missingCount, 0);
}

TEST(BookShortageClass, AClassWithoutTeacherOrListsReadsAsEmptyAndAMalformedEntryIsRefused)
{
    const BookShortageClass bare = BookShortageClass::fromMap(recordJson(
        R"({"classId": "c", "className": "7B", "waliKelas": null, "totalStudents": 0, "shortageCount": 0})"));
    EXPECT_EQ(bare.waliKelasText(), "-");
    EXPECT_TRUE(bare.subjects.isEmpty());
    EXPECT_TRUE(bare.students.isEmpty());
    EXPECT_EQ(BookShortageClass::fromMap(recordJson(R"({"classId": "c", "className": "7B", "waliKelas": "",
        "totalStudents": 0, "shortageCount": 0})"))
                  .waliKelasText(),
              "-");

    const char* refused[] = {
        R"({"className": "7B", "totalStudents": 0, "shortageCount": 0})",
        R"({"classId": "c", "className": "7B", "totalStudents": "3", "shortageCount": 0})",
        R"({"classId": "c", "className": "7B", "totalStudents": 1, "shortageCount": 0, "students": {}})",
        R"({"classId": "c", "className": "7B", "totalStudents": 1, "shortageCount": 0, "students": ["s1"]})",
        R"({"classId": "c", "className": "7B", "totalStudents": 1, "shortageCount": 0,
            "students": [{"studentId": "s1", "missingSubjects": [3]}]})",
        R"({"classId": "c", "className": "7B", "totalStudents": 1, "shortageCount": 0, "subjects": [{"abbreviation": "X"}]})",
    };
    for (const char* row : refused)
        EXPECT_THROW(BookShortageClass::fromMap(recordJson(row)), RowFormatException) << row;
}

TEST(AbsentStudentModel, KeepsTheStoredStatusAndListsAnEmptyOneAsAbsen)
{
    const AbsentStudentModel full = AbsentStudentModel::fromMap(recordJson(R"({"id": "a1", "student_id": "s1",
        "status": "sakit", "notes": "Demam", "date": "2026-01-05",
        "students": {"full_name": "Ani", "nis": "1", "nisn": null, "class_id": "c", "classes": {"name": "7A"}}})"));
    EXPECT_EQ(full.status, "sakit");
    EXPECT_EQ(full.shownStatus(), "sakit");
    EXPECT_EQ(full.nameText(), "Ani");
    EXPECT_EQ(full.className.value_or(""), "7A");
    EXPECT_EQ(full.notes.value_or(""), "Demam");

    const AbsentStudentModel bare =
        AbsentStudentModel::fromMap(recordJson(R"({"id": "a2", "student_id": "s2", "status": null})"));
    EXPECT_EQ(bare.status, "");
    EXPECT_EQ(bare.shownStatus(), "absen");
    EXPECT_EQ(bare.nameText(), "-");
    EXPECT_FALSE(bare.className);

    EXPECT_THROW(AbsentStudentModel::fromMap(recordJson(R"({"id": "a3"})")), RowFormatException);
    EXPECT_THROW(AbsentStudentModel::fromMap(recordJson(R"({"id": "a3", "student_id": "s", "students": "Ani"})")),
                 RowFormatException);
}

TEST(TahfidzMarkModel, ReadsTheMomentAsTheBackendWritesIt)
{
    // PostgreSQL writes microseconds and, in some settings, an offset of hours only.
    const struct {
        const char* markedAt;
        QDateTime at;
    } cases[] = {
        {"2026-01-05T10:00:00.123456+07:00", QDateTime(QDate(2026, 1, 5), QTime(3, 0, 0, 123), QTimeZone::utc())},
        {"2026-01-05T11:00:00+07", QDateTime(QDate(2026, 1, 5), QTime(4, 0), QTimeZone::utc())},
        {"2026-01-04T18:30:00+00:00", QDateTime(QDate(2026, 1, 4), QTime(18, 30), QTimeZone::utc())},
    };
    for (const auto& c : cases) {
        const TahfidzMarkModel m =
            TahfidzMarkModel::fromMap(QJsonObject{{"student_id", "s1"},
                                                  {"juz", 30},
                                                  {"marked_at", c.markedAt},
                                                  {"students", QJsonObject{{"full_name", "Ahmad"}}}});
        ASSERT_TRUE(m.markedAt) << c.markedAt;
        EXPECT_EQ(m.markedAt->toUTC(), c.at) << c.markedAt;
        EXPECT_EQ(m.juz, 30);
        EXPECT_EQ(m.studentName.value_or(""), "Ahmad");
    }
    EXPECT_FALSE(
        TahfidzMarkModel::fromMap(QJsonObject{{"student_id", "s1"}, {"juz", 1}, {"marked_at", "kemarin"}}).markedAt);
    EXPECT_THROW(TahfidzMarkModel::fromMap(QJsonObject{{"student_id", "s1"}, {"juz", "1"}}), RowFormatException);
    EXPECT_THROW(TahfidzMarkModel::fromMap(QJsonObject{{"juz", 1}}), RowFormatException);
}

TEST(ExamNumberModel, WritesTheFourColumnsOfItsKeyAndNumber)
{
    const QList<QJsonObject> rows = ExamNumberModel::toMaps(
        {{.studentId = "s1", .academicYear = "2025/2026", .semester = "ganjil", .examNumber = "09-101"},
         {.studentId = "s2", .academicYear = "2025/2026", .semester = "ganjil", .examNumber = ""}});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(
        rows[0],
        QJsonObject(
            {{"student_id", "s1"}, {"academic_year", "2025/2026"}, {"semester", "ganjil"}, {"exam_number", "09-101"}}));
    EXPECT_EQ(rows[1].value("exam_number"), QJsonValue(""));
}

} // namespace
