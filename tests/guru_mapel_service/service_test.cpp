// The subject teacher's data service against a local backend whose replies are capped at four
// rows: the assignments merged from assignments and timetable, grades and contracts written by the
// class's teacher and refused to another teacher, the approval stamped by the database, journal
// notes deleted only by their own teacher, the per-period attendance precedence, and list reads
// that come back complete past the cap.
#include "guru_mapel_service/guru_mapel_fixture.h"
#include "models/row_reader.h"
#include "models/teaching_assignment_model.h"

#include "app_support/staff_session.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>

namespace ts = testing_support;
using namespace guru_mapel_tests;

namespace {

// Leaves the teacher empty, so a teacher found on the stored row was not sent by the test.
GradeModel grade(const QString& student, const QString& klass, const QString& subject, const QString& type,
                 const QString& label, double score, const QString& year = QStringLiteral("2025/2026"))
{
    GradeModel g;
    g.studentId = student;
    g.classId = klass;
    g.subjectId = subject;
    g.type = type;
    g.label = label;
    g.score = score;
    g.semester = 1;
    g.academicYear = year;
    g.date = QDateTime(QDate(2025, 9, 1), QTime(9, 30));
    return g;
}

// The four weights add up to 100 and all differ, so two mixed-up columns would show when they are
// read back.
GradeContractModel contract(const QString& klass, const QString& subject, const QString& status,
                            std::optional<QString> approvedBy = std::nullopt,
                            std::optional<QDateTime> approvedAt = std::nullopt)
{
    GradeContractModel c;
    c.classId = klass;
    c.subjectId = subject;
    c.semester = 1;
    c.academicYear = QStringLiteral("2025/2026");
    c.weightHarian = 40;
    c.weightUts = 20;
    c.weightUas = 30;
    c.weightAkhir = 10;
    c.status = status;
    c.approvedBy = std::move(approvedBy);
    c.approvedAt = std::move(approvedAt);
    return c;
}

// The author is passed in by the caller, since the tests write and delete notes as several
// teachers.
StudentJournalModel note(const QString& student, const QString& klass, const QString& subject, const QString& teacher,
                         const QDate& date, const QString& text)
{
    StudentJournalModel j;
    j.studentId = student;
    j.classId = klass;
    j.subjectId = subject;
    j.teacherId = teacher;
    j.date = date;
    j.category = QStringLiteral("perilaku");
    j.note = text;
    return j;
}

// The beginnings of the service's failure texts. Results are compared with startsWith(), because
// the text after them depends on the cause.
const QString kSaveRefused = QStringLiteral("Exception: Gagal menyimpan data: ");
const QString kDeleteRefused = QStringLiteral("Exception: Gagal menghapus data: ");

} // namespace

TEST_F(GuruMapelTest, AssignmentsOnePerPairSortedByClassName)
{
    // The name is chosen for the sort: as text "10A" comes before "7A", as a number it would come
    // after. Its missing code checks that a null is carried through.
    const QString kelas10a =
        scalar(QStringLiteral("INSERT INTO classes (name, code) VALUES ('10A', NULL) RETURNING id"));
    sql(QStringLiteral("INSERT INTO teacher_assignments (user_id, class_id, subject_id) VALUES ('%1', '%2', '%3')")
            .arg(dedi, kelas10a, matematika));
    // 7A Fikih is assigned and timetabled twice; 8A Matematika only timetabled; two slots of 8A
    // without a subject; Budi's own slot in 8A is not Dedi's.
    addSchedule(kelas7a, fikih, dedi, 1, QStringLiteral("07:30"), QStringLiteral("08:10"));
    addSchedule(kelas7a, fikih, dedi, 3, QStringLiteral("07:30"), QStringLiteral("08:10"));
    addSchedule(kelas8a, matematika, dedi, 2, QStringLiteral("07:30"), QStringLiteral("08:10"));
    addSchedule(kelas8a, QString(), dedi, 5, QStringLiteral("07:30"), QStringLiteral("08:10"),
                QStringLiteral("Upacara / Kultum"));
    addSchedule(kelas8a, QString(), dedi, 6, QStringLiteral("07:30"), QStringLiteral("08:10"),
                QStringLiteral("Pramuka"));
    addSchedule(kelas8a, fikih, budi, 2, QStringLiteral("08:10"), QStringLiteral("08:50"));

    // Seven rows lead to Dedi: two assignments and five slots. They fold into four pairs: 10A
    // Matematika, 7A Fikih from one assignment and two slots, 8A Matematika, and 8A without a
    // subject from two slots with different activities.
    const QList<QJsonObject> mine = ts::waitFor(service(kDedi).getMyAssignments(dedi));
    QStringList got;
    for (const QJsonObject& a : mine)
        got << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(a.value("class_name").toString(), a.value("class_code").toString(QStringLiteral("<null>")),
                        a.value("subject_id").isNull() ? QStringLiteral("<null>") : QStringLiteral("<id>"),
                        a.value("subject_name").toString(), a.value("subject_code").toString(QStringLiteral("<null>")));
    // One class's assignments come in no fixed order.
    ASSERT_EQ(got.size(), 4) << got.join(" | ").toStdString();
    EXPECT_EQ(got[0], "10A <null> <id> Matematika <null>") << "compared character by character: 10A before 7A";
    EXPECT_EQ(got[1], "7A VII-A <id> Fikih FIK");
    // Compared as a set, because only the class name decides the order and both rows belong to 8A.
    // The pair without a subject has a null id and the name "-".
    EXPECT_EQ((QSet<QString>{got[2], got[3]}),
              (QSet<QString>{"8A VIII-A <id> Matematika <null>", "8A VIII-A <null> - <null>"}));

    // The records give the same pairs in the same order.
    const QList<TeachingAssignmentModel> records = ts::waitFor(service(kDedi).getMyTeachingAssignments(dedi));
    // Written in the same pattern as the objects above, so that the two lists can be compared text
    // by text.
    QStringList gotRecords;
    for (const TeachingAssignmentModel& a : records)
        gotRecords << QStringLiteral("%1 %2 %3 %4 %5")
                          .arg(a.className, a.classCode.value_or(QStringLiteral("<null>")),
                               a.subjectId ? QStringLiteral("<id>") : QStringLiteral("<null>"), a.subjectName,
                               a.subjectCode.value_or(QStringLiteral("<null>")));
    ASSERT_EQ(gotRecords.size(), 4) << gotRecords.join(" | ").toStdString();
    EXPECT_EQ(gotRecords.mid(0, 2), got.mid(0, 2));
    EXPECT_EQ((QSet<QString>{gotRecords[2], gotRecords[3]}), (QSet<QString>{got[2], got[3]}));

    // Having nothing to teach is an empty list, not a failure.
    EXPECT_TRUE(ts::waitFor(service(kNur).getMyAssignments(nur)).isEmpty()) << "no assignment and no timetable row";
    EXPECT_TRUE(ts::waitFor(service(kNur).getMyTeachingAssignments(nur)).isEmpty());

    // The same assignments as records, by class name; a row without its class is refused.
    QStringList recordNames;
    QSet<QString> recordRows;
    // Whole rows are compared as compact JSON, so a field that only one of the two forms has would
    // fail the test as well. Sets leave the order of the two 8A rows open; that there are four
    // rows was asserted before.
    QSet<QString> objectRows;
    for (const TeachingAssignmentModel& a : records) {
        recordNames << a.className;
        recordRows << QString::fromUtf8(QJsonDocument(a.toMap()).toJson(QJsonDocument::Compact));
    }
    for (const QJsonObject& a : mine)
        objectRows << QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
    EXPECT_EQ(recordNames, QStringList({"10A", "7A", "8A", "8A"}));
    EXPECT_EQ(recordRows, objectRows);
    EXPECT_THROW(TeachingAssignmentModel::fromMap({{QStringLiteral("subject_id"), matematika}}), RowFormatException);
    // Every read went through at the first attempt, so no retry waited.
    EXPECT_TRUE(waits.isEmpty());
}

TEST_F(GuruMapelTest, GradesWrittenByTheClassTeacherAndRefusedToOthers)
{
    // The small initial is on purpose: the sort expected below puts capitals first, so this
    // student comes after Zaki.
    const QString ahmad = addStudent(QStringLiteral("ahmad"), kelas7a);
    const QString budiStudent = addStudent(QStringLiteral("Budiman"), kelas7a);
    const QString zaki = addStudent(QStringLiteral("Zaki"), kelas7a);
    const QString other = addStudent(QStringLiteral("Rafi"), kelas7b);
    const QString delapan = addStudent(QStringLiteral("Hana"), kelas8a);
    // The only link between Dedi and Matematika in 8A; there is no assignment row for it. The
    // accepted grade for Hana rests on this slot.
    addSchedule(kelas8a, matematika, dedi, 2, QStringLiteral("07:30"), QStringLiteral("08:10"));

    // The writes run in this order on the same tables. Ahmad's second H1 needs the first one
    // stored, and Budi's attempt on that score needs a row that already belongs to Dedi.
    const struct {
        QString who;
        GradeModel grade;
        QString expected; // "ok" or the failure's beginning
    } writes[] = {
        {kDedi, grade(ahmad, kelas7a, fikih, "harian", "H1", 70), "ok"},
        {kDedi, grade(ahmad, kelas7a, fikih, "harian", "H1", 87.5), "ok"}, // replaces the stored score
        {kDedi, grade(budiStudent, kelas7a, fikih, "harian", "H1", 90), "ok"},
        {kDedi, grade(zaki, kelas7a, fikih, "harian", "H2", 60), "ok"},
        {kDedi, grade(zaki, kelas7a, fikih, "uts", "Uts", 75), "ok"},
        {kDedi, grade(delapan, kelas8a, matematika, "harian", "H1", 80), "ok"},       // linked by the timetable
        {kNur, grade(budiStudent, kelas7a, fikih, "uas", "Uas", 85), "ok"},           // the curriculum coordinator
        {kBudi, grade(ahmad, kelas7a, fikih, "harian", "H1", 10), kSaveRefused},      // stored row of another teacher
        {kBudi, grade(zaki, kelas7a, fikih, "harian", "H3", 10), kSaveRefused},       // a class he does not teach
        {kDedi, grade(other, kelas7a, fikih, "harian", "H1", 10), kSaveRefused},      // not a student of the class
        {kDedi, grade(ahmad, kelas7a, matematika, "harian", "H1", 10), kSaveRefused}, // a subject he does not teach
    };
    for (const auto& w : writes) {
        // The service is made anew for each write, but the signed-in client behind it is reused
        // for the same account.
        const QString result = outcome(service(w.who).upsertGrade(w.grade));
        EXPECT_TRUE(result.startsWith(w.expected))
            << w.who.toStdString() << " " << w.grade.label.toStdString() << ": " << result.toStdString();
    }

    // Only daily scores are asked for, so the stored Uts and Uas rows must not appear.
    const auto daily =
        ts::waitFor(service(kDedi).getGrades(QStringLiteral("2025/2026"), kelas7a, 1, fikih, QStringLiteral("harian")));
    QStringList seen;
    for (const GradeModel& g : daily)
        seen << QStringLiteral("%1 %2 %3").arg(g.studentName.value_or("?"), g.label).arg(g.score);
    // by name, upper case before lower case
    EXPECT_EQ(seen, (QStringList{"Budiman H1 90", "Zaki H2 60", "ahmad H1 87.5"}));
    // The last row is ahmad's. It carries Dedi as teacher though the test sent none, and Budi's
    // refused write changed neither the score nor the teacher.
    EXPECT_EQ(daily.last().teacherId, dedi);
    // The five are H1 of ahmad and Budiman, H2 and Uts of Zaki, and Uas of Budiman. The replaced
    // score counts once and the refused writes not at all.
    EXPECT_EQ(ts::waitFor(service(kBudi).getAllGradesForSummary(QStringLiteral("2025/2026"), kelas7a, 1, fikih)).size(),
              5)
        << "every kind of the class and subject, read by any teacher";
    EXPECT_TRUE(
        ts::waitFor(service(kDedi).getAllGradesForSummary(QStringLiteral("2024/2025"), kelas7a, 1, fikih)).isEmpty());

    // A label's scores go only for a user the rules allow; the other labels stay.
    EXPECT_EQ(ts::waitFor(service(kBudi).deleteGradesByLabel(QStringLiteral("2025/2026"), kelas7a, 1, fikih,
                                                             QStringLiteral("H1"))),
              0);
    // The two deleted rows are the H1 scores of ahmad and Budiman. For Budi the same call ended
    // with a count of zero and no exception, so a caller learns of a refusal only from the number.
    EXPECT_EQ(ts::waitFor(service(kDedi).deleteGradesByLabel(QStringLiteral("2025/2026"), kelas7a, 1, fikih,
                                                             QStringLiteral("H1"))),
              2);
    // Read past the service, to see what is really left in the table.
    EXPECT_EQ(scalar(QStringLiteral("SELECT string_agg(label, ',' ORDER BY label) FROM grades WHERE class_id = '%1'"
                                    " AND subject_id = '%2'")
                         .arg(kelas7a, fikih)),
              "H2,Uas,Uts");
}

TEST_F(GuruMapelTest, ContractApprovalIsStampedByTheDatabase)
{
    // The local name hides the fixture's method, which is why the calls for other accounts are
    // written with this->.
    auto service = this->service(kDedi);
    // A contract that does not exist yet is an empty result, not an error.
    EXPECT_FALSE(ts::waitFor(service.getGradeContract(QStringLiteral("2025/2026"), kelas7a, 1, fikih)));
    EXPECT_TRUE(
        outcome(this->service(kBudi).upsertGradeContract(contract(kelas7a, fikih, "draft"))).startsWith(kSaveRefused));

    const QDateTime longAgo(QDate(2000, 1, 1), QTime(8, 0));
    // A minute of slack, so that a small difference between the test's clock and the database's
    // does not fail the comparison.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
    // The steps build on one stored row and cannot be reordered: the third has an approval to keep
    // only because the second made one, and the fourth replaces Dedi by Nur. Where an approver is
    // sent it is never the expected one, so a value taken over from the client would show.
    const struct {
        QString who;
        GradeContractModel sent;
        QString status;
        QString approver; // "" for none
    } steps[] = {
        // a draft carries no approval, whatever the client sends
        {kDedi, contract(kelas7a, fikih, "draft", budi, longAgo), "draft", ""},
        // an approval is the signed-in user's, now
        {kDedi, contract(kelas7a, fikih, "disetujui", budi, longAgo), "disetujui", dedi},
        // saved again as draft: the approval stays
        {kDedi, contract(kelas7a, fikih, "draft"), "draft", dedi},
        // approved again: the new approver
        {kNur, contract(kelas7a, fikih, "disetujui", dedi, longAgo), "disetujui", nur},
    };
    // Carries the approval time from one step to the next, for the draft save that must not move
    // it.
    std::optional<QDateTime> lastApproval;
    QString id;
    for (const auto& step : steps) {
        const GradeContractModel stored = ts::waitFor(this->service(step.who).upsertGradeContract(step.sent));
        const std::string context = QString(step.who + " " + step.sent.status).toStdString();
        EXPECT_EQ(stored.status, step.status) << context;
        EXPECT_EQ(stored.approvedBy.value_or(QString()), step.approver) << context;
        // Approver and time are stored together or are both missing.
        EXPECT_EQ(stored.approvedAt.has_value(), !step.approver.isEmpty()) << context;
        // The first draft has no approval yet, so the time checks begin with the second step.
        if (stored.approvedAt) {
            EXPECT_GE(*stored.approvedAt, before) << context;
            if (step.sent.status == "draft")
                EXPECT_EQ(stored.approvedAt, lastApproval) << "a draft save keeps the approval time";
            lastApproval = stored.approvedAt;
        }
        EXPECT_EQ(stored.weightUas, 30);
        // Stops the test before the id is dereferenced below.
        ASSERT_TRUE(stored.id);
        // The first step has no earlier id to compare with. From then on each save must hit the
        // same row instead of adding one.
        if (!id.isEmpty())
            EXPECT_EQ(*stored.id, id) << "one contract per class, subject, semester and year";
        id = *stored.id;
    }
    // Read again with Dedi's account, which must see the approval Nur gave last.
    const auto read = ts::waitFor(service.getGradeContract(QStringLiteral("2025/2026"), kelas7a, 1, fikih));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->approvedBy, nur);
    EXPECT_EQ(read->weights(), (QMap<QString, int>{{"harian", 40}, {"uts", 20}, {"uas", 30}, {"akhir", 10}}));
}

TEST_F(GuruMapelTest, JournalNotesDeletedOnlyByTheirOwnTeacher)
{
    const QString ahmad = addStudent(QStringLiteral("Ahmad Fauzi"), kelas7a);
    const QDate today = QDate::currentDate();
    // The notes are written for two days ago, today and yesterday, in that order, so neither the
    // order of writing nor its reverse could pass for the expected sorting by date.
    EXPECT_EQ(outcome(service(kDedi).createJournal(note(ahmad, kelas7a, fikih, dedi, today.addDays(-2), "Rajin"))),
              "ok");
    EXPECT_EQ(outcome(service(kDedi).createJournal(note(ahmad, kelas7a, fikih, dedi, today, "Bertanya"))), "ok");
    // Nur has no assignment and no slot in 7A, and her note is accepted all the same.
    EXPECT_EQ(outcome(service(kNur).createJournal(note(ahmad, kelas7a, fikih, nur, today.addDays(-1), "Dari Nur"))),
              "ok");
    EXPECT_TRUE(outcome(service(kBudi).createJournal(note(ahmad, kelas7a, fikih, budi, today, "Bukan kelasnya")))
                    .startsWith(kSaveRefused));

    const auto notes = ts::waitFor(service(kDedi).getJournals(kelas7a, fikih));
    QStringList seen;
    for (const StudentJournalModel& n : notes)
        seen << n.note + QLatin1Char(' ') + n.studentName.value_or("?");
    EXPECT_EQ(seen, (QStringList{"Bertanya Ahmad Fauzi", "Dari Nur Ahmad Fauzi", "Rajin Ahmad Fauzi"}))
        << "latest date first";
    // Both positions rest on the order checked just above: today's note of Dedi first, Nur's of
    // yesterday second.
    const QString nursNote = notes[1].id;
    const QString dedisNote = notes[0].id;

    const QString kAdmin = QStringLiteral("admin@sekolah.test");
    // The fixture has no administrator, so the account is made here.
    testing_support::createStaff(localbase(), kAdmin, QStringLiteral("Rahmat Hidayat"), QStringLiteral("admin"));
    // The order matters: the note must still exist while Nur and the administrator are refused,
    // and only then does Dedi delete it. The repeated delete shows that removing nothing is
    // reported as a failure too.
    const struct {
        QString who;
        QString id;
        QString expected;
    } deletes[] = {
        {kDedi, nursNote, kDeleteRefused},
        {kNur, dedisNote, kDeleteRefused},   // the coordinator's role does not reach another's note
        {kAdmin, dedisNote, kDeleteRefused}, // nor the administrator's
        {kDedi, dedisNote, "ok"},
        {kDedi, dedisNote, kDeleteRefused}, // gone already
    };
    for (const auto& d : deletes) {
        const QString result = outcome(service(d.who).deleteJournal(d.id));
        EXPECT_TRUE(result.startsWith(d.expected)) << d.who.toStdString() << ": " << result.toStdString();
    }
    // Of the three stored notes only Dedi's "Bertanya" is gone; the refused deletes left the
    // others in place.
    EXPECT_EQ(scalar(QStringLiteral("SELECT string_agg(note, ',' ORDER BY note) FROM student_journals")),
              "Dari Nur,Rajin");
}

TEST_F(GuruMapelTest, PeriodAttendancePrecedence)
{
    const QDate date = QDate::currentDate();
    const QString day = date.toString(Qt::ISODate);
    // Monday is 1 and Sunday 7, and the timetable rows use the same numbers, so the test works on
    // any day.
    const int weekday = date.dayOfWeek();
    const QString first = addSchedule(kelas7a, fikih, budi, weekday, "07:00", "07:40");
    const QString second = addSchedule(kelas7a, matematika, budi, weekday, "08:30", "09:10");
    const QString selected = addSchedule(kelas7a, fikih, dedi, weekday, "10:00", "10:40");
    // Put on the following weekday, where Sunday wraps round: 7 % 7 + 1 is 1. Its attendance row
    // still carries today's date, so it takes part in the comparison by start time.
    const QString sameStart = addSchedule(kelas7a, matematika, budi, weekday % 7 + 1, "10:00", "10:40");
    const QString later = addSchedule(kelas7a, matematika, budi, weekday, "11:00", "11:40");

    // From strongest to weakest, the cases show: a suspension covering the date, the status stored
    // for the selected period, the latest period that starts earlier, the day's row, and "hadir"
    // when there is nothing. In "D Came Back" the 08:30 entry beats the one of 07:00. In "F Same
    // Start" the 10:00 entry does not count as earlier than the selected 10:00, so "sakit" of
    // 07:00 holds.
    const struct {
        const char* name;
        const char* daily;                      // the day's row, or none
        QList<QPair<QString, QString>> periods; // (entry, status) of the date
        const char* suspension;                 // "covers", "ended" or none
        const char* base;                       // for the selected entry
        const char* period;                     // "" for none
        const char* baseWhenEntryGone;          // with the cut-off 23:59:59
    } cases[] = {
        {"A Suspended", "hadir", {{selected, "hadir"}, {first, "absen"}}, "covers", "skor", "skor", "skor"},
        {"B Sick", "sakit", {}, nullptr, "sakit", "", "sakit"},
        {"C Nothing", nullptr, {}, nullptr, "hadir", "", "hadir"},
        {"D Came Back", nullptr, {{first, "absen"}, {second, "hadir"}}, nullptr, "hadir", "", "hadir"},
        {"E This Period", nullptr, {{first, "absen"}, {selected, "izin"}}, nullptr, "izin", "izin", "izin"},
        {"F Same Start", "hadir", {{first, "sakit"}, {sameStart, "absen"}}, nullptr, "sakit", "", "absen"},
        {"G Later", "absen", {{later, "hadir"}}, nullptr, "absen", "", "hadir"},
        {"H Ended", nullptr, {{first, "absen"}}, "ended", "absen", "", "absen"},
    };
    // The names begin with A to H, so the sorted class list has the order of the table and row i
    // belongs to case i.
    QStringList order;
    for (const auto& c : cases) {
        const QString id = addStudent(QString::fromLatin1(c.name), kelas7a);
        order << QString::fromLatin1(c.name);
        // Null means that no row is written for the day, which differs from a stored "hadir".
        if (c.daily)
            sql(QStringLiteral("INSERT INTO attendance (student_id, class_id, date, status) VALUES ('%1', '%2', '%3',"
                               " '%4')")
                    .arg(id, kelas7a, day, QLatin1String(c.daily)));
        for (const auto& [entry, status] : c.periods)
            sql(QStringLiteral("INSERT INTO student_period_attendance (student_id, schedule_id, date, status)"
                               " VALUES ('%1', '%2', '%3', '%4')")
                    .arg(id, entry, day, status));
        if (c.suspension) {
            // Both kinds began three days ago and are stored as "aktif"; the last day alone tells
            // them apart. A suspension ending today still covers today, one that ended yesterday
            // does not.
            const bool covers = QLatin1String(c.suspension) == QLatin1String("covers");
            sql(QStringLiteral("INSERT INTO bk_skorsing (student_id, class_id, tanggal_mulai, tanggal_selesai, status)"
                               " VALUES ('%1', '%2', '%3', '%4', 'aktif')")
                    .arg(id, kelas7a, date.addDays(-3).toString(Qt::ISODate),
                         (covers ? date : date.addDays(-1)).toString(Qt::ISODate)));
        }
    }
    // Rows of another class's students on the date come back too and are not used.
    const QString elsewhere = addStudent(QStringLiteral("Elsewhere"), kelas7b);
    sql(QStringLiteral("INSERT INTO student_period_attendance (student_id, schedule_id, date, status) VALUES"
                       " ('%1', '%2', '%3', 'absen')")
            .arg(elsewhere, first, day));

    const auto rows = ts::waitFor(service(kDedi).getPeriodAttendance(kelas7a, date, selected));
    // The loop below indexes the cases by row, so a different number of rows must end the test
    // here. Eight students are also more than one reply holds.
    ASSERT_EQ(rows.size(), int(std::size(cases)));
    const QString gone = QStringLiteral("00000000-0000-0000-0000-000000000000");
    // Without a known entry there is no start time to stop at, so the latest period of the whole
    // day decides: "F Same Start" turns from "sakit" to "absen", and "G Later" from "absen" to
    // "hadir".
    const auto withoutEntry = ts::waitFor(service(kDedi).getPeriodAttendance(kelas7a, date, gone));
    for (int i = 0; i < rows.size(); ++i) {
        const auto& c = cases[i];
        const auto& row = rows[i];
        EXPECT_EQ(row.student.fullName, order[i]) << "in the order of the class's students";
        EXPECT_EQ(row.baseStatus, QString::fromLatin1(c.base)) << c.name;
        EXPECT_EQ(row.periodStatus.value_or(QString()), QString::fromLatin1(c.period)) << c.name;
        // Only the first case is suspended on the date; for the suspension that has ended, both
        // the flag and the reason must stay empty.
        const bool suspended = i == 0;
        EXPECT_EQ(row.isSkorsing, suspended) << c.name;
        EXPECT_EQ(row.lockReason.value_or(QString()), suspended ? QStringLiteral("BO") : QString()) << c.name;
        EXPECT_EQ(withoutEntry[i].baseStatus, QString::fromLatin1(c.baseWhenEntryGone)) << c.name;
    }
    EXPECT_TRUE(waits.isEmpty());
}

TEST_F(GuruMapelTest, ListReadsCompletePastTheReplyCap)
{
    QStringList students;
    for (const char* name : {"Ahmad", "Budi", "Citra", "Dinda", "Eka", "Fajar"})
        students << addStudent(QString::fromLatin1(name), kelas7a);
    // Six days with two slots each give twelve entries, six for each teacher.
    for (int day = 1; day <= 6; ++day) {
        addSchedule(kelas7a, fikih, dedi, day, QStringLiteral("07:30"), QStringLiteral("08:10"));
        addSchedule(kelas7a, matematika, budi, day, QStringLiteral("08:10"), QStringLiteral("08:50"));
    }
    // Three slots without a subject on day 1, starting at 10:00, 11:00 and 12:00.
    for (int i = 0; i < 3; ++i)
        addSchedule(kelas7a, QString(), dedi, 1, QStringLiteral("1%1:00").arg(i), QStringLiteral("1%1:30").arg(i),
                    QStringLiteral("Ekstrakurikuler"));
    const QString day = QDate::currentDate().toString(Qt::ISODate);
    for (const QString& s : students) {
        sql(QStringLiteral("INSERT INTO attendance (student_id, class_id, date, status, is_manual) VALUES ('%1', '%2',"
                           " '%3', 'hadir', true)")
                .arg(s, kelas7a, day));
        // The return lies two hours ahead, so each permission is still running when it is read.
        sql(QStringLiteral("INSERT INTO permission_requests (student_id, reason, departure_time, expected_return_time)"
                           " VALUES ('%1', 'keperluan', now(), now() + interval '2 hours')")
                .arg(s));
    }
    for (const char* name : {"Bahasa Arab", "Bahasa Indonesia", "IPA", "IPS"})
        sql(QStringLiteral("INSERT INTO subjects (name) VALUES ('%1')").arg(QLatin1String(name)));

    auto svc = service(kDedi);
    const auto mine = ts::waitFor(svc.getMySchedules(dedi));
    const auto pair = ts::waitFor(svc.getSchedulesForAssignment(kelas7a, fikih));
    // A null subject asks for the slots that have none; it does not lift the filter, which would
    // give all fifteen entries of the class.
    const auto freeSlots = ts::waitFor(svc.getSchedulesForAssignment(kelas7a, QString()));
    const auto monday = ts::waitFor(svc.getClassSchedulesForDay(kelas7a, 1));
    const auto daily = ts::waitFor(svc.getDailyAttendance(kelas7a, day));
    const auto permissions = ts::waitFor(svc.getActivePermissionsByClass(kelas7a));
    const auto subjects = ts::waitFor(svc.getSubjects());
    const auto pupils = ts::waitFor(svc.getStudentsByClass(kelas7a));
    // The stored numbers follow from the rows above: Dedi has 6 Fikih slots and 3 free ones, which
    // makes 9; Monday has 2 lessons and the 3 free slots, which makes 5; four new subjects join
    // the fixture's two. All but the free slots exceed the cap of four, so a read that stopped
    // after one reply would come back short.
    const struct {
        const char* read;
        qsizetype got;
        qsizetype stored;
    } reads[] = {
        {"getMySchedules", mine.size(), 9},
        {"getSchedulesForAssignment", pair.size(), 6},
        {"getSchedulesForAssignment without subject", freeSlots.size(), 3},
        {"getClassSchedulesForDay", monday.size(), 5},
        {"getDailyAttendance", daily.size(), 6},
        {"getActivePermissionsByClass", permissions.size(), 6},
        {"getSubjects", subjects.size(), 6},
        {"getStudentsByClass", pupils.size(), 6},
    };
    for (const auto& r : reads)
        EXPECT_EQ(r.got, r.stored) << r.read;

    // The day's five starts run 12:00, 11:00, 10:00, 08:10, 07:30. The order must hold across the
    // page border, since the fifth row comes with the second reply.
    EXPECT_EQ(monday.first().startTime, "12:00:00") << "latest start first";
    EXPECT_EQ(monday.last().startTime, "07:30:00");
    EXPECT_EQ(monday.last().className, "7A");
    EXPECT_EQ(monday.last().subjectName, "Fikih");
    EXPECT_EQ(mine.first().day, 6) << "latest day first";
    // Subjects come in descending order, unlike the students, who run from A to Z.
    EXPECT_EQ(subjects.first().name, "Matematika") << "names from Z to A";
    EXPECT_EQ(pupils.first().fullName, "Ahmad");
    for (const PermissionRequestModel& p : permissions)
        EXPECT_EQ(p.className, "7A");
    // The day's rows of the class's students, read as records.
    QStringList dailyStudents;
    // The fields are checked on every record, so rows from the second page must be as complete as
    // those of the first.
    for (const AttendanceModel& a : daily) {
        dailyStudents << a.studentId;
        EXPECT_FALSE(a.id.isEmpty());
        EXPECT_EQ(a.date.date().toString(Qt::ISODate), day);
        EXPECT_EQ(a.status, "hadir");
        EXPECT_TRUE(a.isManual);
        EXPECT_FALSE(a.notes.has_value());
    }
    // No order is asked of the attendance rows, so both id lists are sorted. Equal lists mean each
    // student appears exactly once, with none repeated or lost between pages.
    dailyStudents.sort();
    QStringList stored = students;
    stored.sort();
    EXPECT_EQ(dailyStudents, stored);
}
