// The demo school as its subject teacher (Dedi Kurniawan) reads it through his service on the day
// the seed is loaded: several assignments, daily and mid-semester scores of the current semester
// in two classes, a draft and an approved contract, journal notes of every category with one by
// another teacher, and today's per-period attendance of one of his classes.
#include "app_support/app_client.h"
#include "app_support/staff_session.h"
#include "helpers/academic_year.h"
#include "services/guru_mapel_service.h"

#include "localbase/testing/test_server.h"
#include "platform/credential_store.h"
#include "supabase/supabase_client.h"

#include "support/async.h"

#include <QSet>
#include <gtest/gtest.h>

namespace ts = testing_support;

// The checks run against the server shared under the name "demo", and the statements and service
// calls here only read school data, so the seeded rows stay as they were loaded. What the service
// returns is compared with values read straight from the database, such as the teacher's id.
TEST(GuruMapelDemoSchool, TheDemoSubjectTeachersData)
{
    auto& server = localbase::testing::sharedTestServer(QStringLiteral("demo"), ts::demoSchoolOptions());
    platform::MemoryCredentialStore store;
    supabase::SupabaseClientOptions options;
    // The options hold a bare pointer to the store, so the store is declared before the client:
    // locals are destroyed in reverse order and it outlives the client.
    options.sessionStore = &store;
    supabase::SupabaseClient client(server.endpoint(), server.anonKey(), options);
    ts::waitFor(client.auth().ready());
    ts::waitFor(client.auth().signInWithPassword(QStringLiteral("gurumapel@demo.wiramani.id"),
                                                 QString::fromLatin1(ts::kDemoPassword)));
    const QString me =
        server.db().scalar(QStringLiteral("SELECT id FROM users WHERE email = 'gurumapel@demo.wiramani.id'"));
    GuruMapelService service(client);

    const auto assignments = ts::waitFor(service.getMyAssignments(me));
    EXPECT_GE(assignments.size(), 3);

    // The seed's day is today in Western Indonesian Time, as on the school's computers.
    const QDate today = QDate::fromString(
        server.db().scalar(QStringLiteral("SELECT (now() AT TIME ZONE 'Asia/Jakarta')::date")), Qt::ISODate);
    // Year and semester both come from the database's date, not from the clock of the machine that
    // runs the test.
    const QString year = academicYearOf(today);
    const int semester = semesterOf(today);
    int scored = 0;
    QSet<QString> statuses;
    for (const QJsonObject& a : assignments) {
        const QString klass = a.value("class_id").toString();
        const QString subject = a.value("subject_id").toString();
        const auto grades = ts::waitFor(service.getAllGradesForSummary(year, klass, semester, subject));
        QSet<QString> labels;
        for (const GradeModel& g : grades)
            labels.insert(g.label);
        // True when all four labels are present; further labels such as a final score do not spoil
        // the match.
        if (labels.contains(QSet<QString>{"H1", "H2", "H3", "Uts"})) {
            ++scored;
            const auto contract = ts::waitFor(service.getGradeContract(year, klass, semester, subject));
            ASSERT_TRUE(contract);
            statuses.insert(contract->status);
            // The approver is compared only for an approved contract; nothing is asked of a
            // draft's.
            if (contract->isApproved())
                EXPECT_EQ(contract->approvedBy, me);
        }
    }
    EXPECT_GE(scored, 2) << "two classes with stored daily and mid-semester scores";
    EXPECT_EQ(statuses, (QSet<QString>{"draft", "disetujui"}));

    int ownNotes = 0, othersNotes = 0;
    QSet<QString> categories;
    for (const QJsonObject& a : assignments) {
        for (const StudentJournalModel& n :
             ts::waitFor(service.getJournals(a.value("class_id").toString(), a.value("subject_id").toString()))) {
            (n.teacherId == me ? ownNotes : othersNotes) += 1;
            categories.insert(n.category);
        }
    }
    EXPECT_GE(ownNotes, 4);
    EXPECT_GE(othersNotes, 1) << "a note of another teacher in the same class and subject";
    EXPECT_EQ(categories.size(), 4);

    const QString todaysClass = server.db().scalar(
        QStringLiteral("SELECT s.class_id FROM student_period_attendance p JOIN schedules s ON s.id = p.schedule_id"
                       " WHERE p.date = (now() AT TIME ZONE 'Asia/Jakarta')::date LIMIT 1"));
    // The skip comes after the checks that hold on any day of the week, so a failure among those
    // still counts on a Sunday.
    if (today.dayOfWeek() == 7)
        GTEST_SKIP() << "no lessons on a Sunday";
    ASSERT_FALSE(todaysClass.isEmpty());
    const auto lessons = ts::waitFor(service.getClassSchedulesForDay(todaysClass, today.dayOfWeek()));
    ASSERT_FALSE(lessons.isEmpty());
    QSet<QString> seen;
    for (const ScheduleModel& lesson : lessons) {
        // Only a status recorded for the lesson itself is collected. The base status would prove
        // nothing about the seed, since it is "hadir" even for a student without a single row.
        for (const PeriodAttendanceRow& row : ts::waitFor(service.getPeriodAttendance(todaysClass, today, lesson.id)))
            if (row.periodStatus)
                seen.insert(*row.periodStatus);
    }
    EXPECT_TRUE(seen.contains("hadir"));
    EXPECT_TRUE(seen.contains("absen") || seen.contains("izin") || seen.contains("sakit"));
}
