// The subject teacher's records read from backend rows and written back, as tables of rows in and
// rows out; the rows each record refuses; the academic year and semester of a date.
#include "helpers/academic_year.h"
#include "models/grade_contract_model.h"
#include "models/grade_model.h"
#include "models/period_setting_model.h"
#include "models/row_reader.h"
#include "models/schedule_model.h"
#include "models/student_journal_model.h"
#include "models/subject_model.h"
#include "models/teaching_assignment_model.h"

#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Parse errors are reported without ending the test. doc.object() is then empty, and an empty row
// could be refused for its missing fields, so the check on the error keeps a typo in a literal
// from passing as a refusal. Text holding a JSON array also comes out as an empty object.
QJsonObject json(const char* text)
{
    QJsonParseError error;
    const auto doc = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.object();
}

// QJsonObject keeps its keys sorted, so two rows with the same members give the same text whatever
// order their literals use. Comparing text also makes a failed check print both rows in full.
QString text(const QJsonObject& row) { return QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact)); }

// The marker keeps an unset value apart from an empty string, which plain value_or of an empty
// QString would blur, and lets the tables spell "no value" as an ordinary literal.
QString opt(const std::optional<QString>& value) { return value.value_or(QStringLiteral("<none>")); }

// Every row of `rows` must fail to read with a format error.
void expectRefused(const std::function<void(const QJsonObject&)>& read, std::initializer_list<const char*> rows)
{
    // EXPECT_THROW fails both when nothing is thrown and when an unrelated exception type escapes,
    // and the loop then goes on to the next row. The row's text is streamed into the message so
    // the failing entry can be found.
    for (const char* row : rows)
        EXPECT_THROW(read(json(row)), RowFormatException) << row;
}

// The dates sit on both sides of each turn. From 30 June to 1 July 2025 the year moves from
// 2024/2025 to 2025/2026 and the semester from 2 to 1. From 31 December to 1 January only the
// semester changes, so January to June belong to the academic year that began the calendar year
// before.
TEST(AcademicYear, YearAndSemesterOfADate)
{
    const struct {
        QDate date;
        const char* year;
        int semester;
    } cases[] = {
        {QDate(2025, 3, 10), "2024/2025", 2}, {QDate(2025, 6, 30), "2024/2025", 2},
        {QDate(2025, 7, 1), "2025/2026", 1},  {QDate(2025, 12, 31), "2025/2026", 1},
        {QDate(2026, 1, 1), "2025/2026", 2},
    };
    for (const auto& c : cases) {
        // The date goes into the message in ISO form because the year or semester alone would not
        // tell which case failed.
        EXPECT_EQ(academicYearOf(c.date), QString::fromLatin1(c.year)) << c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(semesterOf(c.date), c.semester) << c.date.toString(Qt::ISODate).toStdString();
    }
}

// What is written is narrower than what is read: id, color and created_at are accepted but do not
// come back out. An unset code is written as an explicit null instead of being left out.
TEST(SubjectModel, RowsInAndOut)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {R"({"id":"s1","name":"Fikih","code":"FIK","color":"#6A1B9A","created_at":"2025-01-02T03:04:05+07:00"})",
         R"({"code":"FIK","name":"Fikih"})"},
        {R"({"id":"s2","name":"Tahfidz"})", R"({"code":null,"name":"Tahfidz"})"},
    };
    // Comparing whole rows catches surplus keys as well as wrong values, and it tells
    // {"code":null} from a row with no code key at all.
    for (const auto& c : cases)
        EXPECT_EQ(text(SubjectModel::fromMap(json(c.in)).toMap()), text(json(c.out))) << c.in;
    // This subject is built in memory with an empty id, not read from a row. The written map must
    // still have no id key, not even one holding an empty string.
    SubjectModel created{QString(), QStringLiteral("Fikih"), std::nullopt};
    EXPECT_FALSE(created.toMap().contains(QStringLiteral("id")));
    // In turn: name missing, id a number, code a number, created_at not a date. The last shows
    // that a column is checked on reading even though toMap leaves it out.
    expectRefused([](const QJsonObject& row) { SubjectModel::fromMap(row); },
                  {R"({"id":"s1"})", R"({"id":1,"name":"A"})", R"({"id":"s1","name":"A","code":5})",
                   R"({"id":"s1","name":"A","created_at":"kemarin"})"});
}

// Times are carried as text and written back exactly as they came, so "7:00", "10:3" and an empty
// string all read without error. The short form cuts "07:00:00" to "07:00" and leaves text of five
// characters or fewer as it is.
TEST(PeriodSettingModel, RowsInAndOutAndShortTimes)
{
    const struct {
        const char* in;
        const char* out;
        const char* startShort;
        const char* endShort;
    } cases[] = {
        {R"({"id":"p1","level_name":"MTs","start_time":"07:00:00","end_time":"07:40:00"})",
         R"({"level_name":"MTs","start_time":"07:00:00","end_time":"07:40:00","sort_order":0,"is_break":false})",
         "07:00", "07:40"},
        {R"({"id":"p2","level_name":"MA","start_time":"7:00","end_time":"09:50","sort_order":3,"is_break":true,
             "created_at":"2025-01-02T03:04:05Z"})",
         R"({"level_name":"MA","start_time":"7:00","end_time":"09:50","sort_order":3,"is_break":true})", "7:00",
         "09:50"},
        {R"({"id":"p3","level_name":"","start_time":"","end_time":"10:3","sort_order":null,"is_break":null})",
         R"({"level_name":"","start_time":"","end_time":"10:3","sort_order":0,"is_break":false})", "", "10:3"},
    };
    for (const auto& c : cases) {
        const auto period = PeriodSettingModel::fromMap(json(c.in));
        // A missing sort_order and a null one both read as 0, and is_break likewise as false. Both
        // keys are then written with those values, so the output row is fuller than the input in
        // the first and third cases.
        EXPECT_EQ(text(period.toMap()), text(json(c.out))) << c.in;
        EXPECT_EQ(period.startTimeShort(), QString::fromLatin1(c.startShort)) << c.in;
        EXPECT_EQ(period.endTimeShort(), QString::fromLatin1(c.endShort)) << c.in;
    }
    // The defaults cover only missing or null values. A present value of the wrong type is
    // refused, not converted: sort_order "1" is not taken as 1, nor is_break 0 as false.
    // start_time has no default, though an empty one is accepted above.
    expectRefused([](const QJsonObject& row) { PeriodSettingModel::fromMap(row); },
                  {R"({"id":"p1","level_name":"MTs","end_time":"07:40:00"})",
                   R"({"id":"p1","level_name":"MTs","start_time":"07:00:00","end_time":"07:40:00","sort_order":"1"})",
                   R"({"id":"p1","level_name":"MTs","start_time":"07:00:00","end_time":"07:40:00","is_break":0})",
                   R"({"id":"p1","level_name":7,"start_time":"07:00:00","end_time":"07:40:00"})",
                   R"({"id":"p1","level_name":"MTs","start_time":"07:00:00","end_time":"07:40:00",
                       "created_at":"kemarin"})"});
}

// The names come from nested objects: classes.name, subjects.name and full_name under users or
// teacher. When both users and teacher are filled, users wins. An embed that is absent, null or
// empty leaves its name unset and does not fail the row.
TEST(ScheduleModel, JoinedNamesFromEmbeddedRows)
{
    // Members shared by every case, without the braces, so that each case can add its own after
    // them. They are enough for a row to read, as the case with nothing added shows.
    const char* base = R"("id":"e1","class_id":"c1","day":2,"start_time":"07:30:00","end_time":"08:10:00")";
    const struct {
        QString rest;
        const char* subjectId;
        const char* className;
        const char* subjectName;
        const char* teacherName;
        const char* activity;
    } cases[] = {
        // every embed of the coordinator's read
        {R"("subject_id":"s1","teacher_id":"t1","classes":{"name":"7A","code":"VII-A"},
            "subjects":{"name":"Fikih","code":"FIK"},"users":{"full_name":"Dedi"})",
         "s1", "7A", "Fikih", "Dedi", "<none>"},
        // no `users`: the teacher under `teacher`
        {R"("subject_id":"s1","users":null,"teacher":{"full_name":"Bu Ani"})", "s1", "<none>", "<none>", "Bu Ani",
         "<none>"},
        {R"("subject_id":"s1","users":{"full_name":"Dedi"},"teacher":{"full_name":"Bu Ani"})", "s1", "<none>", "<none>",
         "Dedi", "<none>"},
        // an activity slot: no subject
        {R"("subject_id":null,"teacher_id":null,"subjects":null,"activity":"Upacara / Kultum")", "<none>", "<none>",
         "<none>", "<none>", "Upacara / Kultum"},
        // no embedded rows at all
        {QString(), "<none>", "<none>", "<none>", "<none>", "<none>"},
        // embeds present with their values missing or null
        {R"("classes":{},"subjects":{"name":null,"color":"#fff"},"users":{"full_name":null})", "<none>", "<none>",
         "<none>", "<none>", "<none>"},
    };
    for (const auto& c : cases) {
        // The comma is added only when there is something to follow it, because JSON does not
        // allow a trailing comma and the row would then fail to parse.
        const QString row = QStringLiteral("{") + QString::fromLatin1(base)
                            + (c.rest.isEmpty() ? QString() : QStringLiteral(",") + c.rest) + QStringLiteral("}");
        // The temporary from toUtf8() lives until the end of this full expression, so the pointer
        // from constData() stays valid while json() reads it. Storing that pointer in a variable
        // first would leave it dangling.
        const auto entry = ScheduleModel::fromMap(json(row.toUtf8().constData()));
        EXPECT_EQ(entry.day, 2);
        EXPECT_EQ(entry.startTime, "07:30:00");
        EXPECT_EQ(opt(entry.subjectId), QString::fromLatin1(c.subjectId)) << row.toStdString();
        EXPECT_EQ(opt(entry.className), QString::fromLatin1(c.className)) << row.toStdString();
        EXPECT_EQ(opt(entry.subjectName), QString::fromLatin1(c.subjectName)) << row.toStdString();
        EXPECT_EQ(opt(entry.teacherName), QString::fromUtf8(c.teacherName)) << row.toStdString();
        EXPECT_EQ(opt(entry.activity), QString::fromUtf8(c.activity)) << row.toStdString();
    }
    // An embed may be absent or null but not of another type, so classes given as "7A" is refused.
    // Fields inside an embed are checked too, as the numeric color shows. The day must be a whole
    // number: 2.5 is refused, not rounded, and the text "2" is not converted.
    expectRefused([](const QJsonObject& row) { ScheduleModel::fromMap(row); },
                  {R"({"id":"e1","day":2,"start_time":"07:30:00","end_time":"08:10:00"})",
                   R"({"id":"e1","class_id":"c1","day":"2","start_time":"07:30:00","end_time":"08:10:00"})",
                   R"({"id":"e1","class_id":"c1","day":2.5,"start_time":"07:30:00","end_time":"08:10:00"})",
                   R"({"id":"e1","class_id":"c1","day":2,"start_time":"07:30:00","end_time":"08:10:00",
                       "classes":"7A"})",
                   R"({"id":"e1","class_id":"c1","day":2,"start_time":"07:30:00","end_time":"08:10:00",
                       "subjects":{"name":"Fikih","color":5}})",
                   R"({"id":"e1","class_id":"c1","day":2,"start_time":"07:30:00","end_time":"08:10:00",
                       "activity":3})"});
}

// The names and the codes treat absence differently. A missing class_name or subject_name reads as
// "-", while a missing or null subject_id or code stays unset. A stored "-" therefore looks the
// same as a missing name once it has been read.
TEST(TeachingAssignmentModel, AssignmentsInAndOut)
{
    const struct {
        const char* in;
        const char* subjectId;
        const char* className;
        const char* classCode;
        const char* subjectName;
        const char* subjectCode;
    } cases[] = {
        {R"({"class_id":"c1","subject_id":"s1","class_name":"7A","class_code":"VII-A","subject_name":"Fikih",
             "subject_code":"FIK"})",
         "s1", "7A", "VII-A", "Fikih", "FIK"},
        // a timetable slot without a subject, codes null
        {R"({"class_id":"c1","subject_id":null,"class_name":"8A","class_code":null,"subject_name":"-",
             "subject_code":null})",
         "<none>", "8A", "<none>", "-", "<none>"},
        // names missing
        {R"({"class_id":"c2","subject_id":"s2"})", "s2", "-", "<none>", "-", "<none>"},
    };
    for (const auto& c : cases) {
        const auto a = TeachingAssignmentModel::fromMap(json(c.in));
        // The expected class id is taken from the input row itself, so the table has no column for
        // it.
        EXPECT_EQ(a.classId, json(c.in).value("class_id").toString()) << c.in;
        EXPECT_EQ(opt(a.subjectId), QString::fromLatin1(c.subjectId)) << c.in;
        EXPECT_EQ(a.className, QString::fromLatin1(c.className)) << c.in;
        EXPECT_EQ(opt(a.classCode), QString::fromLatin1(c.classCode)) << c.in;
        EXPECT_EQ(a.subjectName, QString::fromLatin1(c.subjectName)) << c.in;
        EXPECT_EQ(opt(a.subjectCode), QString::fromLatin1(c.subjectCode)) << c.in;
        // What it writes reads back as the same assignment.
        const auto again = TeachingAssignmentModel::fromMap(a.toMap());
        // The comparison is between the two written rows, so it covers the fields that toMap
        // writes.
        EXPECT_EQ(text(again.toMap()), text(a.toMap())) << c.in;
    }
    // class_id is the one field with no fallback: missing, null and numeric are all refused. The
    // others may be missing, but when present they must be text, so an object under class_name
    // does not pass as a name.
    expectRefused([](const QJsonObject& row) { TeachingAssignmentModel::fromMap(row); },
                  {R"({"subject_id":"s1"})", R"({"class_id":null})", R"({"class_id":1})",
                   R"({"class_id":"c1","subject_id":7})", R"({"class_id":"c1","class_name":{"name":"7A"}})",
                   R"({"class_id":"c1","subject_code":3})"});
}

// The student's name is read from the embed but not written back, and neither is the id. When
// label is null or missing, the type fills it as it stands, so "uts" is written and not the
// capitalised "Uts" that labelForType gives.
TEST(GradeModel, RowsInAndOut)
{
    const struct {
        const char* in;
        const char* out;
        const char* studentName;
    } cases[] = {
        // an integer score reads as a real and is written back as one; the name comes from the embed
        {R"({"id":"g1","student_id":"st1","subject_id":"s1","class_id":"c1","teacher_id":"t1","type":"harian",
             "label":"H2","score":80,"semester":1,"academic_year":"2025/2026","date":"2025-08-01",
             "students":{"full_name":"Ahmad","nis":"1"}})",
         R"({"student_id":"st1","subject_id":"s1","class_id":"c1","teacher_id":"t1","type":"harian","label":"H2",
             "score":80.0,"semester":1,"academic_year":"2025/2026","date":"2025-08-01"})",
         "Ahmad"},
        // no label: the type; a stored 87.5 stays 87.5; no teacher is written as null
        {R"({"id":"g2","student_id":"st1","subject_id":"s1","class_id":"c1","teacher_id":null,"type":"uts",
             "label":null,"score":87.5,"semester":2,"academic_year":"2025/2026","date":"2026-03-02",
             "students":null})",
         R"({"student_id":"st1","subject_id":"s1","class_id":"c1","teacher_id":null,"type":"uts","label":"uts",
             "score":87.5,"semester":2,"academic_year":"2025/2026","date":"2026-03-02"})",
         "<none>"},
        // a date with a time of day is written as its date
        {R"({"id":"g3","student_id":"st1","subject_id":"s1","class_id":"c1","type":"uas","score":0,"semester":1,
             "academic_year":"2025/2026","date":"2025-08-01T21:45:00"})",
         R"({"student_id":"st1","subject_id":"s1","class_id":"c1","teacher_id":null,"type":"uas","label":"uas",
             "score":0.0,"semester":1,"academic_year":"2025/2026","date":"2025-08-01"})",
         "<none>"},
    };
    for (const auto& c : cases) {
        const auto grade = GradeModel::fromMap(json(c.in));
        // The objects are compared directly, which ignores key order but fails on an extra key.
        // Writing the students embed or the id back would show up here.
        EXPECT_EQ(grade.toMap(), json(c.out)) << c.in;
        EXPECT_EQ(opt(grade.studentName), QString::fromLatin1(c.studentName)) << c.in;
    }
    GradeModel late;
    // One second before midnight is the edge for the written date. Rounding up would give 2
    // August, and so would a conversion to UTC on a machine set to a zone west of it.
    late.date = QDateTime(QDate(2025, 8, 1), QTime(23, 59, 59));
    EXPECT_EQ(late.toMap().value(QStringLiteral("date")).toString(), "2025-08-01");
    EXPECT_FALSE(late.toMap().contains(QStringLiteral("id")));
    EXPECT_EQ(GradeModel::labelForType(QStringLiteral("uts")), "Uts");
    EXPECT_EQ(GradeModel::labelForType(QStringLiteral("akhir")), "Akhir");

    // Holds everything a grade needs except score, semester and date, which each entry below
    // supplies with exactly one fault. A refusal can then be put down to that fault alone.
    // Semester and score have no default: leaving either out is refused, like a wrong type or the
    // fractional semester 1.5.
    const char* good = R"("id":"g","student_id":"st","subject_id":"s","class_id":"c","type":"uts",)"
                       R"("academic_year":"2025/2026")";
    for (const char* rest :
         {R"("score":70,"semester":"1","date":"2025-08-01")", R"("score":70,"semester":1,"date":"kemarin")",
          R"("score":70,"semester":1.5,"date":"2025-08-01")", R"("score":70,"date":"2025-08-01")",
          R"("score":"70","semester":1,"date":"2025-08-01")", R"("semester":1,"date":"2025-08-01")"}) {
        // The arg overload taking both strings replaces the two markers in one pass, so a percent
        // sign inside the first value could not be mistaken for the second marker.
        const QString row = QStringLiteral("{%1,%2}").arg(QString::fromLatin1(good), QString::fromLatin1(rest));
        EXPECT_THROW(GradeModel::fromMap(json(row.toUtf8().constData())), RowFormatException) << rest;
    }
}

// The approver's keys are left out when unset, unlike an unset subject code or a grade's missing
// teacher_id, which are written as null. A reader of the written row has to test for the key, not
// for a null value.
TEST(GradeContractModel, RowsInAndOutAndDefaults)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        // no status: draft; a null weight reads 0 while the others keep theirs; no approver keys
        {R"({"id":"k1","class_id":"c1","subject_id":"s1","semester":1,"academic_year":"2025/2026",
             "weight_harian":40,"weight_uts":30,"weight_uas":null,"weight_akhir":30})",
         R"({"class_id":"c1","subject_id":"s1","semester":1,"academic_year":"2025/2026","weight_harian":40,
             "weight_uts":30,"weight_uas":0,"weight_akhir":30,"status":"draft"})"},
        // an approved row keeps its approver and time
        {R"({"id":"k2","class_id":"c1","subject_id":"s1","semester":2,"academic_year":"2025/2026",
             "weight_harian":50,"weight_uts":20,"weight_uas":20,"weight_akhir":10,"status":"disetujui",
             "approved_by":"u1","approved_at":"2026-02-03T04:05:06.000Z"})",
         R"({"class_id":"c1","subject_id":"s1","semester":2,"academic_year":"2025/2026","weight_harian":50,
             "weight_uts":20,"weight_uas":20,"weight_akhir":10,"status":"disetujui","approved_by":"u1",
             "approved_at":"2026-02-03T04:05:06.000Z"})"},
    };
    // Object equality also counts keys, so the first case would fail if approved_by or approved_at
    // were written as null.
    for (const auto& c : cases)
        EXPECT_EQ(GradeContractModel::fromMap(json(c.in)).toMap(), json(c.out)) << c.in;

    // Built in memory, with only the ids of class and subject and the year filled in. A new
    // contract has no id until one is set, and toMap must not invent a key for it.
    GradeContractModel draft;
    draft.classId = QStringLiteral("c1");
    draft.subjectId = QStringLiteral("s1");
    draft.academicYear = QStringLiteral("2025/2026");
    EXPECT_FALSE(draft.id);
    EXPECT_FALSE(draft.toMap().contains(QStringLiteral("approved_by")));
    EXPECT_FALSE(draft.toMap().contains(QStringLiteral("approved_at")));
    EXPECT_FALSE(draft.toMap().contains(QStringLiteral("id")));

    // Works on a copy, so that the draft stays unapproved and the only differences are the three
    // approval fields.
    GradeContractModel approved = draft;
    approved.status = QStringLiteral("disetujui");
    approved.approvedBy = QStringLiteral("u1");
    // A QDateTime made from a date and a time alone is local time, so 10:15 is written with
    // milliseconds and no suffix. The approved row in the table was read from text ending in Z,
    // and that suffix is kept when it is written.
    approved.approvedAt = QDateTime(QDate(2025, 9, 1), QTime(10, 15));
    EXPECT_EQ(approved.toMap().value(QStringLiteral("status")).toString(), "disetujui");
    EXPECT_EQ(approved.toMap().value(QStringLiteral("approved_by")).toString(), "u1");
    EXPECT_EQ(approved.toMap().value(QStringLiteral("approved_at")).toString(), "2025-09-01T10:15:00.000")
        << "a local time travels without a zone suffix";

    // The four defaults add up to 100: 50 + 20 + 20 + 10. They are looked up by the bare type
    // names, without the weight_ prefix that the row's columns carry.
    const auto& defaults = GradeContractModel::defaultWeights();
    EXPECT_EQ(defaults.value(QStringLiteral("harian")), 50);
    EXPECT_EQ(defaults.value(QStringLiteral("uts")), 20);
    EXPECT_EQ(defaults.value(QStringLiteral("uas")), 20);
    EXPECT_EQ(defaults.value(QStringLiteral("akhir")), 10);
    // This relies on the first table entry being the one with a null weight_uas, so reordering the
    // table would change what is checked. The default for the same key is 20, which is what makes
    // the 0 telling.
    EXPECT_EQ(GradeContractModel::fromMap(json(cases[0].in)).weights().value(QStringLiteral("uas")), 0)
        << "a stored row without a weight reads 0, not the default";

    // A null weight reads as 0, but the text "20" is refused. In the same way approved_at may be
    // missing, yet once present it must parse as a time.
    expectRefused([](const QJsonObject& row) { GradeContractModel::fromMap(row); },
                  {R"({"class_id":"c1","subject_id":"s1","semester":"1","academic_year":"2025/2026"})",
                   R"({"class_id":"c1","subject_id":"s1","semester":1,"academic_year":"2025/2026",
                       "approved_at":"kemarin"})",
                   R"({"subject_id":"s1","semester":1,"academic_year":"2025/2026"})",
                   R"({"class_id":"c1","subject_id":"s1","semester":1,"academic_year":"2025/2026",
                       "weight_uts":"20"})"});
}

// The embeds and created_at are read but not written. Category and label are separate: an unknown
// category such as "prestasi" is shown as "Catatan" yet written back unchanged, so saving an entry
// does not overwrite its stored value.
TEST(StudentJournalModel, RowsInAndOutAndCategories)
{
    const struct {
        const char* in;
        const char* out;
        const char* label;
        const char* studentName;
    } cases[] = {
        {R"({"id":"j1","student_id":"st1","class_id":"c1","subject_id":"s1","teacher_id":"t1","date":"2025-09-03",
             "category":"perilaku","title":"Membantu teman","note":"Menjelaskan ulang materi",
             "students":{"full_name":"Ahmad","nis":"1","nisn":"2"},"subjects":{"name":"Fikih"},
             "users":{"full_name":"Dedi"},"created_at":"2025-09-03T08:00:00+07:00"})",
         R"({"student_id":"st1","class_id":"c1","subject_id":"s1","teacher_id":"t1","date":"2025-09-03",
             "category":"perilaku","title":"Membantu teman","note":"Menjelaskan ulang materi"})",
         "Perilaku", "Ahmad"},
        // no category: "catatan"; no title: written as null; no embedded student
        {R"({"id":"j2","student_id":"st1","class_id":"c1","subject_id":"s1","teacher_id":"t1","date":"2025-09-04",
             "note":"Buku tertinggal"})",
         R"({"student_id":"st1","class_id":"c1","subject_id":"s1","teacher_id":"t1","date":"2025-09-04",
             "category":"catatan","title":null,"note":"Buku tertinggal"})",
         "Catatan", "<none>"},
        // a category outside the four keeps its value under the label "Catatan"
        {R"({"id":"j3","student_id":"st1","class_id":"c1","subject_id":"s1","teacher_id":"t1","date":"2025-09-05",
             "category":"prestasi","title":null,"note":"Juara"})",
         R"({"student_id":"st1","class_id":"c1","subject_id":"s1","teacher_id":"t1","date":"2025-09-05",
             "category":"prestasi","title":null,"note":"Juara"})",
         "Catatan", "<none>"},
    };
    for (const auto& c : cases) {
        const auto entry = StudentJournalModel::fromMap(json(c.in));
        EXPECT_EQ(entry.toMap(), json(c.out)) << c.in;
        EXPECT_EQ(entry.categoryLabel(), QString::fromLatin1(c.label)) << c.in;
        EXPECT_EQ(opt(entry.studentName), QString::fromLatin1(c.studentName)) << c.in;
    }
    // Keys and labels are gathered in the order categories() yields them, and list equality is
    // sensitive to order. Moving, adding or dropping a category fails the checks below. Inside the
    // loop, labelOf must agree with the label paired with each key.
    QStringList keys, labels;
    for (const auto& [key, label] : StudentJournalModel::categories()) {
        keys << key;
        labels << label;
        EXPECT_EQ(StudentJournalModel::labelOf(key), label);
    }
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping.
    // Without them the commas in the list would split it into more arguments than EXPECT_EQ takes.
    EXPECT_EQ(keys, (QStringList{"akademik", "perilaku", "pengembangan", "catatan"}));
    EXPECT_EQ(labels, (QStringList{"Akademik", "Perilaku", "Pengembangan", "Catatan"}));

    // In turn: note missing, teacher_id a number, a date that does not parse, and id missing.
    // Category and title may be left out, as the second table entry shows, but note and id may
    // not.
    expectRefused([](const QJsonObject& row) { StudentJournalModel::fromMap(row); },
                  {R"({"id":"j","student_id":"st","class_id":"c","subject_id":"s","teacher_id":"t",
                       "date":"2025-09-05"})",
                   R"({"id":"j","student_id":"st","class_id":"c","subject_id":"s","teacher_id":7,"date":"2025-09-05",
                       "note":"x"})",
                   R"({"id":"j","student_id":"st","class_id":"c","subject_id":"s","teacher_id":"t","date":"besok",
                       "note":"x"})",
                   R"({"student_id":"st","class_id":"c","subject_id":"s","teacher_id":"t","date":"2025-09-05",
                       "note":"x"})"});
}

} // namespace
