// Teacher attendance and leave through the curriculum data service on a school of the test's own:
// the records and their vocabulary, the month read past the reply cap (request counts), the
// generation of a day's missing rows, approved leave applied across a month's edge, the review of
// a request (once), an approved request deleted, and the writes the database refuses (a homeroom
// teacher, the duty teacher off the date's roster weekday, the headmaster's leave writes), each
// leaving the rows as they were.
#include "models/row_reader.h"
#include "models/teacher_attendance_model.h"
#include "models/teacher_leave_model.h"
#include "services/kurikulum_service.h"

#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/credential_store.h"
#include "supabase/supabase_client.h"

#include "support/async.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace ts = testing_support;

namespace {

// ---- Records ------------------------------------------------------------------------------------

TEST(TeacherLeaveRecords, RowsReadTheirEmbedsWriteTheInsertRowAndCoverOnlyApprovedDays)
{
    // A complete, approved request of three days. The cases below copy it and add, remove or
    // change one thing, so a failure points at that thing. It has no description, which must
    // therefore be optional.
    const QJsonObject base{{"id", "l1"},
                           {"teacher_id", "t1"},
                           {"reason", "keperluan"},
                           {"start_date", "2025-03-01"},
                           {"end_date", "2025-03-03"},
                           {"status", "disetujui"},
                           {"reviewed_by", QJsonValue()},
                           {"created_at", "2025-02-27T08:00:00+07:00"}};
    // One combination of embedded objects and the names it should produce.
    struct Shape {
        const char* what;
        QJsonObject extra;
        std::optional<QString> name;
        std::optional<QString> role;
        std::optional<QString> reviewer;
    };
    const Shape shapes[] = {
        {"no embed", {}, std::nullopt, std::nullopt, std::nullopt},
        {"users only",
         {{"users", QJsonObject{{"full_name", "Ani"}, {"role", "guru_mapel"}}}},
         "Ani",
         "guru_mapel",
         std::nullopt},
        {"teacher wins over users",
         {{"teacher", QJsonObject{{"full_name", "Budi"}, {"role", "musrif"}}},
          {"users", QJsonObject{{"full_name", "Ani"}, {"role", "guru_mapel"}}},
          {"reviewer", QJsonObject{{"full_name", "Nur"}}}},
         "Budi",
         "musrif",
         "Nur"},
    };
    for (const Shape& shape : shapes) {
        QJsonObject row = base;
        // Copies the extra keys into a fresh copy of the base, so that no shape leaks into the
        // next.
        for (auto it = shape.extra.begin(); it != shape.extra.end(); ++it)
            row.insert(it.key(), it.value());
        const TeacherLeaveModel l = TeacherLeaveModel::fromMap(row);
        EXPECT_EQ(l.teacherName, shape.name) << shape.what;
        // Name and role have to come from the same object. When both "teacher" and "users" are
        // present, the row reads "Budi" with "musrif", not one person's name with the other's
        // role.
        EXPECT_EQ(l.teacherRole, shape.role) << shape.what;
        EXPECT_EQ(l.reviewerName, shape.reviewer) << shape.what;
        EXPECT_EQ(l.startDate, QDateTime(QDate(2025, 3, 1), QTime(0, 0)));
    }
    // The keys a row cannot do without. reviewed_by and created_at are not among them, since a
    // waiting request has no reviewer yet.
    for (const char* key : {"id", "teacher_id", "reason", "start_date", "end_date", "status"}) {
        QJsonObject row = base;
        row.remove(QString::fromLatin1(key));
        EXPECT_THROW(TeacherLeaveModel::fromMap(row), RowFormatException) << key;
    }
    QJsonObject badDate = base;
    badDate["end_date"] = "3 Maret";
    EXPECT_THROW(TeacherLeaveModel::fromMap(badDate), RowFormatException);

    // A request not yet stored: the id is empty and the start carries a time of 09:30, and neither
    // may reach the insert row.
    TeacherLeaveModel fresh(QString(), "t1", "sakit", std::nullopt, QDateTime(QDate(2025, 3, 1), QTime(9, 30)),
                            QDateTime(QDate(2025, 3, 3), QTime(0, 0)), "menunggu", std::nullopt, QStringLiteral("u1"));
    const QJsonObject insert = fresh.toMap();
    // The exact bytes can be compared because QJsonObject keeps its keys sorted. The row has no
    // "id", so the database assigns one; the missing description is sent as an explicit null; and
    // 09:30 on 1 March has become the bare date.
    EXPECT_EQ(QJsonDocument(insert).toJson(QJsonDocument::Compact),
              QByteArray(R"({"created_by":"u1","description":null,"end_date":"2025-03-03","reason":"sakit",)"
                         R"("start_date":"2025-03-01","status":"menunggu","teacher_id":"t1"})"));

    // Coverage: an approved request covers its days, both ends included; other states none.
    const TeacherLeaveModel approved = TeacherLeaveModel::fromMap(base);
    const struct {
        QDate day;
        bool covered;
    } days[] = {{QDate(2025, 2, 28), false},
                {QDate(2025, 3, 1), true},
                {QDate(2025, 3, 2), true},
                {QDate(2025, 3, 3), true},
                {QDate(2025, 3, 4), false}};
    for (const auto& d : days)
        EXPECT_EQ(approved.covers(d.day), d.covered) << d.day.toString().toStdString();
    // The dates still fit, so only the status can be the reason for these two answers: a request
    // that is waiting or refused affects no day and no month.
    for (const char* state : {"menunggu", "ditolak"}) {
        QJsonObject row = base;
        row["status"] = state;
        EXPECT_FALSE(TeacherLeaveModel::fromMap(row).covers(QDate(2025, 3, 2))) << state;
        EXPECT_FALSE(TeacherLeaveModel::fromMap(row).touchesMonth(2025, 3)) << state;
    }
    // The request runs from 1 to 3 March, starting right at the month's edge, and must still not
    // count for February.
    EXPECT_TRUE(approved.touchesMonth(2025, 3));
    EXPECT_FALSE(approved.touchesMonth(2025, 2));
    EXPECT_FALSE(approved.touchesMonth(2025, 4));

    // The two label functions treat unknown keys differently: a reason gives no value and leaves
    // the choice to the caller, while a status is handed back as it is, so a grid still has
    // something to show.
    EXPECT_EQ(TeacherLeaveModel::reasonLabel("keperluan"), "Keperluan Pribadi");
    EXPECT_EQ(TeacherLeaveModel::reasonLabel("umrah"), std::nullopt);
    EXPECT_EQ(attendanceStatusLabel("skor"), "BO");
    EXPECT_EQ(attendanceStatusLabel("mm"), "Halangan");
    EXPECT_EQ(attendanceStatusLabel("hadir_tidak_lengkap"), "Hadir (Tdk Lengkap)");
    EXPECT_EQ(attendanceStatusLabel("lain"), "lain");
    EXPECT_EQ(attendanceStatusLabels().size(), 12);
    // A leap year gives the 29th, and December must end on the 31st without running into a
    // thirteenth month.
    EXPECT_EQ(KurikulumService::monthEnd(2024, 2), QDate(2024, 2, 29));
    EXPECT_EQ(KurikulumService::monthEnd(2025, 12), QDate(2025, 12, 31));
}

// ---- Against the backend -----------------------------------------------------------------------

// Counts the requests a client sends while it lives.
class RequestCount {
public:
    // The client must already have its network manager as a child object, because that is where
    // the counter listens.
    explicit RequestCount(supabase::SupabaseClient& client)
    {
        // Counts replies that have finished, failed ones included, so the number is final only
        // after the awaited call has returned. The lambda holds a pointer to this object, and the
        // connection has no receiver that would end it.
        m_connection = QObject::connect(client.findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished,
                                        [this](QNetworkReply*) { ++requests; });
    }
    // Needed because a later reply from a client that lives longer than the counter would
    // otherwise write into a destroyed object.
    ~RequestCount() { QObject::disconnect(m_connection); }
    int requests = 0;

private:
    QMetaObject::Connection m_connection;
};

// Each test gets its own school with six people, one for each kind of access that matters here.
// Rows are prepared and read back with sql(), directly on the database, while the calls under test
// go through a signed-in service.
class TeacherAttendanceServiceTest : public localbase::testing::LocalbaseTest {
protected:
    void SetUp() override
    {
        // The base class comes first; the staff are created on the server it sets up.
        LocalbaseTest::SetUp();
        // The last argument lists additional roles beside the main one. Here the coordinator also
        // teaches, and below the duty teacher has "piket" only as an additional role.
        coordinator = ts::createStaff(localbase(), "kur@sekolah.test", "Nurhayati", "kurikulum", {"guru_mapel"});
        homeroom = ts::createStaff(localbase(), "wk@sekolah.test", "Siti Aminah", "wali_kelas");
        // On the roster on Tuesdays only.
        duty = ts::createStaff(localbase(), "piket@sekolah.test", "Agus Salim", "guru_mapel", {"piket"});
        headmaster = ts::createStaff(localbase(), "km@sekolah.test", "Abdul Karim", "kepala_madrasah");
        teacher = ts::createStaff(localbase(), "ani@sekolah.test", "Ani Lubis", "guru_mapel");
        // A user who is no teacher: the generation of attendance rows must pass this one over.
        foundation = ts::createStaff(localbase(), "yys@sekolah.test", "Syamsul", "yayasan");
        sql(QStringLiteral("INSERT INTO piket_schedule (user_id, day) VALUES ('%1', 2)").arg(duty));
    }
    void TearDown() override
    {
        // Clients go before the server does. Their session stores stay in m_sessions until the
        // fixture itself is destroyed.
        m_clients.clear();
        LocalbaseTest::TearDown();
    }
    KurikulumService serviceAs(const char* email)
    {
        // The map creates a store the first time an address is used. Each account has its own, so
        // that several people can be signed in within one test without sharing a session. A
        // std::map does not move its elements, so a store keeps its place when others are added.
        m_clients.push_back(ts::signedInClient(localbase(), m_sessions[email], QString::fromLatin1(email)));
        return KurikulumService(*m_clients.back());
    }
    // The client behind the latest serviceAs() call; after a second sign-in it is that user's
    // client. The tests use it to count requests and to send writes that bypass the service.
    supabase::SupabaseClient& lastClient() { return *m_clients.back(); }
    // Used for writing as well as reading, and not bound by what the signed-in user may do.
    QString sql(const QString& text) { return localbase().db().scalar(text); }
    // "status|notes" of the teacher's row of the day, "none" without one.
    QString dayRow(const QString& teacherId, const char* day)
    {
        // The aggregate yields one row even when nothing matches, and then its NULL becomes
        // "none". A row without notes ends in a bare bar, as in "hadir|", so a missing row and a
        // missing note stay distinct.
        const QString row = sql(QStringLiteral("SELECT coalesce(max(status || '|' || coalesce(notes, '')), 'none') "
                                               "FROM teacher_attendance WHERE teacher_id = '%1' AND date = '%2'")
                                    .arg(teacherId, QString::fromLatin1(day)));
        return row;
    }
    QString leaveRow(const QString& id)
    {
        // Packs the fields that a review or a move of dates would alter into one string, with "-"
        // while nobody has reviewed the request.
        return sql(QStringLiteral("SELECT status || '|' || start_date || '|' || end_date || '|' || "
                                  "coalesce(reviewed_by::text, '-') FROM teacher_leave_requests WHERE id = '%1'")
                       .arg(id));
    }
    // Inserts the request directly, because createTeacherLeave() starts each request as waiting;
    // an approved or refused one would otherwise need a review first.
    QString addLeave(const QString& teacherId, const char* from, const char* to, const char* status,
                     const char* reason = "sakit")
    {
        return sql(QStringLiteral("INSERT INTO teacher_leave_requests (teacher_id, reason, start_date, end_date, "
                                  "status) VALUES ('%1', '%2', '%3', '%4', '%5') RETURNING id")
                       .arg(teacherId, QString::fromLatin1(reason), QString::fromLatin1(from), QString::fromLatin1(to),
                            QString::fromLatin1(status)));
    }
    // `perDate` staff of their own with a row on each of `dates` days from 2 March 2025.
    void bulkRows(int perDate, int dates)
    {
        // One statement creates accounts, profiles with the same ids, and attendance rows. The
        // number of days is part of each address: the staff of an earlier call remain, so
        // "bulk1-2" and "bulk1-5" must differ or the second call would collide. The day offsets
        // run from 0 to dates minus 1, so five dates cover 2 to 6 March.
        sql(QStringLiteral(
                "WITH a AS (INSERT INTO auth.users (id, email) SELECT gen_random_uuid(), 'bulk' || g || '-%2@t.test' "
                "FROM generate_series(1, %1) g RETURNING id, email), "
                "u AS (INSERT INTO users (id, email, full_name, role) SELECT id, email, email, 'guru_mapel' FROM a "
                "RETURNING id) "
                "INSERT INTO teacher_attendance (teacher_id, date, status) SELECT u.id, date '2025-03-02' + d, "
                "'hadir' FROM u CROSS JOIN generate_series(0, %2 - 1) d RETURNING 1")
                .arg(perDate)
                .arg(dates));
    }

    // User ids as text, ready to be placed into SQL and compared with its answers.
    QString coordinator, homeroom, duty, headmaster, teacher, foundation;

private:
    std::map<std::string, platform::MemoryCredentialStore> m_sessions;
    std::vector<std::unique_ptr<supabase::SupabaseClient>> m_clients;
};

TEST_F(TeacherAttendanceServiceTest, TheMonthReadGivesEveryRowOnceInPagesOfTheReplyCap)
{
    KurikulumService service = serviceAs("kur@sekolah.test");
    const struct {
        int perDate;
        int dates;
        // The expected number of requests: none stored still takes one, 1000 rows fit in one, and
        // 2500 need three, as 1000, 1000 and 500. The middle case is the telling one: a page that
        // is exactly full must not lead to another request for nothing.
        int requests;
    } cases[] = {{0, 0, 1}, {500, 2, 1}, {500, 5, 3}};
    int stored = 0;
    for (const auto& c : cases) {
        if (c.perDate > 0) {
            // Only the attendance rows go; the staff of the previous case stay behind without rows
            // in the month.
            sql("DELETE FROM teacher_attendance");
            bulkRows(c.perDate, c.dates);
        }
        stored = c.perDate * c.dates;
        // Created after the sign-in and anew for each case, so that it counts the requests of this
        // one read.
        RequestCount count(lastClient());
        const QList<TeacherAttendanceModel> rows = ts::waitFor(service.getTeacherAttendanceMonthly(2025, 3));
        EXPECT_EQ(count.requests, c.requests) << stored;
        ASSERT_EQ(rows.size(), stored);
        QSet<QString> ids;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // As the total is already checked, a set that is too small would mean a row fetched
            // twice in place of one that was lost.
            ids.insert(rows[i].id);
            if (i > 0)
                ASSERT_GE(rows[i - 1].date, rows[i].date) << "date descending";
        }
        EXPECT_EQ(ids.size(), stored) << "each row once";
        if (!rows.isEmpty())
            EXPECT_TRUE(rows.first().teacherName.has_value());
    }
    // The month's edges: rows of 28 February and 1 April are not March's.
    sql(QStringLiteral("INSERT INTO teacher_attendance (teacher_id, date, status) VALUES ('%1', '2025-02-28', "
                       "'hadir'), ('%1', '2025-03-01', 'sakit'), ('%1', '2025-03-31', 'izin'), ('%1', '2025-04-01', "
                       "'hadir')")
            .arg(teacher));
    // Both the first and the last day of March count, so two of the four new rows are added to the
    // 2500 left by the last case, which makes 2502.
    EXPECT_EQ(ts::waitFor(service.getTeacherAttendanceMonthly(2025, 3)).size(), stored + 2);
}

TEST_F(TeacherAttendanceServiceTest, GenerationCreatesOnlyTheMissingRowsAndLeavesAStatusWrittenMeanwhile)
{
    KurikulumService service = serviceAs("kur@sekolah.test");
    // The time of day is of no account; the rows are made for 4 March.
    const QDateTime day(QDate(2025, 3, 4), QTime(10, 0));
    sql(QStringLiteral("INSERT INTO teacher_attendance (teacher_id, date, status, notes) VALUES ('%1', '2025-03-04', "
                       "'sakit', 'Demam')")
            .arg(teacher));
    // Four listed staff without a row (the foundation member never gets one).
    EXPECT_EQ(ts::waitFor(service.generateTeacherAttendance(day, coordinator)), 4);
    // The row that was there before keeps its status and note: generation fills gaps and does not
    // overwrite.
    EXPECT_EQ(dayRow(teacher, "2025-03-04"), "sakit|Demam");
    EXPECT_EQ(dayRow(foundation, "2025-03-04"), "none");
    EXPECT_EQ(dayRow(homeroom, "2025-03-04"), "hadir|");
    // Answers "1/" and an id only if all generated rows name one updater and it is the
    // coordinator. The row prepared above is "sakit" and so falls outside the filter.
    EXPECT_EQ(sql("SELECT count(DISTINCT updated_by) || '/' || max(updated_by::text) FROM teacher_attendance "
                  "WHERE status = 'hadir'"),
              "1/" + coordinator);
    // Counts only the second run, which finds a row for everybody and must stop before writing; a
    // third request would mean that it sent a write after all.
    RequestCount count(lastClient());
    EXPECT_EQ(ts::waitFor(service.generateTeacherAttendance(day, coordinator)), 0);
    EXPECT_LE(count.requests, 2) << "the day's ids and the staff list, no write";
}

TEST_F(TeacherAttendanceServiceTest, ApprovedLeaveIsWrittenAcrossTheMonthsEdgeAndAnUnchangedDayIsNotRewritten)
{
    KurikulumService service = serviceAs("kur@sekolah.test");
    // Seven days over two months, four in January and three in February. The waiting and the
    // refused request after it lie in February too, and must leave no trace.
    addLeave(teacher, "2025-01-28", "2025-02-03", "disetujui");
    addLeave(teacher, "2025-02-10", "2025-02-11", "menunggu");
    addLeave(teacher, "2025-02-12", "2025-02-12", "ditolak");
    // A day within the leave that already has another status; approved leave takes precedence over
    // it.
    sql(QStringLiteral("INSERT INTO teacher_attendance (teacher_id, date, status) VALUES ('%1', '2025-02-03', 'hadir')")
            .arg(teacher));
    ASSERT_EQ(ts::outcome(service.applyApprovedLeavesToMonth(2025, 2)), "ok");
    // The query has no limit on dates, so a January day written while February was applied would
    // appear in the list too. Only the part of the leave inside the asked month may be written.
    EXPECT_EQ(sql(QStringLiteral("SELECT string_agg(to_char(date, 'MM-DD') || ' ' || notes, ', ' ORDER BY date) "
                                 "FROM teacher_attendance WHERE teacher_id = '%1' AND status = 'cuti'")
                      .arg(teacher)),
              "02-01 Cuti (auto): sakit, 02-02 Cuti (auto): sakit, 02-03 Cuti (auto): sakit");
    ASSERT_EQ(ts::outcome(service.applyApprovedLeavesToMonth(2025, 1)), "ok");
    // 28, 29, 30 and 31 January, now that their own month has been applied.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM teacher_attendance WHERE teacher_id = '%1' AND date BETWEEN "
                                 "'2025-01-28' AND '2025-01-31' AND status = 'cuti'")
                      .arg(teacher)),
              "4");
    // The waiting and refused requests start on the 10th, so this shows that neither of them was
    // written.
    EXPECT_EQ(sql("SELECT count(*) FROM teacher_attendance WHERE date >= '2025-02-10'"), "0");

    // Applied again, nothing changes: no row is rewritten, so the month's watchers see no event.
    const QString stamps = sql("SELECT string_agg(updated_at::text, ',' ORDER BY date) FROM teacher_attendance");
    ASSERT_EQ(ts::outcome(service.applyApprovedLeavesToMonth(2025, 2)), "ok");
    EXPECT_EQ(sql("SELECT string_agg(updated_at::text, ',' ORDER BY date) FROM teacher_attendance"), stamps);

    // The leave starts in January but reaches into February, and overlapping the month is enough.
    // The two other February requests are not approved and stay out.
    const QList<TeacherLeaveModel> feb = ts::waitFor(service.getApprovedLeavesForMonth(2025, 2));
    ASSERT_EQ(feb.size(), 1);
    EXPECT_TRUE(ts::waitFor(service.getApprovedLeavesForMonth(2025, 3)).isEmpty());
    // The end date counts in full: 15:00 on 3 February is still on leave, midnight at the start of
    // the 4th is not.
    EXPECT_EQ(ts::waitFor(service.getTeacherLeavesForDate(QDateTime(QDate(2025, 2, 3), QTime(15, 0)))).size(), 1);
    EXPECT_TRUE(ts::waitFor(service.getTeacherLeavesForDate(QDateTime(QDate(2025, 2, 4), QTime(0, 0)))).isEmpty());
}

// The monthly grid's read: the month's leave is written the first time and whenever a day lost its
// "cuti"; a month that already holds it is read in one round of reads side by side, with no write.
TEST_F(TeacherAttendanceServiceTest, TheMonthWithItsLeaveWritesOnlyWhatADayDoesNotHoldYet)
{
    KurikulumService service = serviceAs("kur@sekolah.test");
    addLeave(teacher, "2025-03-03", "2025-03-04", "disetujui");
    sql(QStringLiteral("INSERT INTO teacher_attendance (teacher_id, date, status) VALUES ('%1', '2025-03-05', 'hadir')")
            .arg(teacher));
    // Reads the leave days from the answer itself and not from the table, so that it shows what a
    // caller gets. It sorts them, because a month may arrive with its latest day first.
    const auto cutiDays = [&](const KurikulumService::TeacherMonth& month) {
        QStringList days;
        for (const TeacherAttendanceModel& r : month.records)
            if (r.teacherId == teacher && r.status == QLatin1String("cuti"))
                days << r.date.toString("dd") + ' ' + r.notes.value_or(QString());
        days.sort();
        return days;
    };
    const QStringList applied({"03 Cuti (auto): sakit", "04 Cuti (auto): sakit"});
    // The date only selects the month: the 1st here and the 20th further down must give the same
    // rows.
    const KurikulumService::TeacherMonth first = ts::waitFor(service.getTeacherMonthWithLeaves(QDate(2025, 3, 1)));
    EXPECT_EQ(cutiDays(first), applied) << "written, then the month read again";
    // The table agrees with the answer, and the day after the leave keeps its own status.
    EXPECT_EQ(dayRow(teacher, "2025-03-04"), "cuti|Cuti (auto): sakit");
    EXPECT_EQ(dayRow(teacher, "2025-03-05"), "hadir|");
    EXPECT_FALSE(first.teachers.isEmpty());

    const QString stamps = sql("SELECT string_agg(updated_at::text, ',' ORDER BY date) FROM teacher_attendance");
    // Placed after the first call, whose write and second read are meant to happen and are not
    // counted.
    RequestCount count(lastClient());
    const KurikulumService::TeacherMonth again = ts::waitFor(service.getTeacherMonthWithLeaves(QDate(2025, 3, 20)));
    EXPECT_EQ(count.requests, 3) << "the requests, the month and the staff list; no write, no second read";
    EXPECT_EQ(cutiDays(again), applied);
    EXPECT_EQ(again.records.size(), first.records.size());
    EXPECT_EQ(sql("SELECT string_agg(updated_at::text, ',' ORDER BY date) FROM teacher_attendance"), stamps);

    // A day set otherwise meanwhile gets its "cuti" back, as applying the month's leave gives it.
    sql(QStringLiteral("UPDATE teacher_attendance SET status = 'hadir', notes = NULL WHERE teacher_id = '%1' "
                       "AND date = '2025-03-03'")
            .arg(teacher));
    // The leave still stands, so it wins over the status set in between. To keep another status on
    // such a day, the request itself has to go.
    const KurikulumService::TeacherMonth mended = ts::waitFor(service.getTeacherMonthWithLeaves(QDate(2025, 3, 1)));
    EXPECT_EQ(cutiDays(mended), applied);
    EXPECT_EQ(dayRow(teacher, "2025-03-03"), "cuti|Cuti (auto): sakit");
}

TEST_F(TeacherAttendanceServiceTest, ARequestIsReviewedOnceAndDeletingAnApprovedOneTakesBackItsAutomaticDays)
{
    KurikulumService service = serviceAs("kur@sekolah.test");
    // Status and creator are deliberately wrong: the request claims to be approved already and to
    // come from the headmaster. What is stored must ignore both claims.
    TeacherLeaveModel request(QString(), teacher, "acara_keluarga", QStringLiteral("Pernikahan adik"),
                              QDateTime(QDate(2025, 3, 3), QTime(0, 0)), QDateTime(QDate(2025, 3, 6), QTime(0, 0)),
                              "disetujui", std::nullopt, headmaster);
    ASSERT_EQ(ts::outcome(service.createTeacherLeave(request)), "ok");
    QList<TeacherLeaveModel> leaves = ts::waitFor(service.getTeacherLeaves());
    ASSERT_EQ(leaves.size(), 1);
    const TeacherLeaveModel stored = leaves.first();
    EXPECT_EQ(stored.status, "menunggu") << "every request starts waiting";
    EXPECT_EQ(stored.createdBy, coordinator) << "the creator is the session's user";
    EXPECT_EQ(stored.teacherName, "Ani Lubis");

    ASSERT_EQ(ts::outcome(service.reviewTeacherLeave(stored.id, "disetujui", headmaster)), "ok");
    // The headmaster was passed as the reviewer, but the session belongs to the coordinator, and
    // the session is what gets recorded.
    EXPECT_EQ(leaveRow(stored.id), "disetujui|2025-03-03|2025-03-06|" + coordinator);
    leaves = ts::waitFor(service.getTeacherLeaves());
    ASSERT_TRUE(leaves.first().reviewedAt.has_value());
    // The difference may have either sign, since two clocks are involved. Two minutes is narrow
    // enough to expose a time sent without its offset: local time at UTC+7 read as UTC would be
    // 25200 seconds off.
    EXPECT_LT(std::abs(leaves.first().reviewedAt->secsTo(QDateTime::currentDateTime())), 120)
        << "the review time travels with its offset";
    EXPECT_EQ(leaves.first().reviewerName, "Nurhayati");

    // A second review changes nothing and answers the review that stands; the database refuses
    // one sent by id alone, and a move of the dates; the request stays as it was.
    const std::optional<TeacherLeaveModel> already =
        ts::waitFor(service.reviewTeacherLeave(stored.id, "ditolak", coordinator));
    // A value here means that the request had been decided before, and holds that decision; the
    // caller can show it instead of an error.
    ASSERT_TRUE(already.has_value());
    EXPECT_EQ(already->status, "disetujui");
    EXPECT_EQ(already->reviewerName, "Nurhayati");
    EXPECT_EQ(leaveRow(stored.id), "disetujui|2025-03-03|2025-03-06|" + coordinator);
    // Writes the four leave days of 3 to 6 March, so that the deletion further down has something
    // to take back and the note updates have rows to change.
    ASSERT_EQ(ts::outcome(service.applyApprovedLeavesToMonth(2025, 3)), "ok");
    // Talks to the table without the service, whose own handling of a repeated review would
    // otherwise hide whether the database enforces the rule too.
    auto* client = &lastClient();
    auto review = client->from("teacher_leave_requests").update({{"status", "ditolak"}});
    review.eq("id", stored.id);
    EXPECT_NE(ts::outcome(review.execute()), "ok");
    // Shortening an applied request to the 4th would leave "cuti" on the 5th and 6th with no
    // request behind it.
    auto move = client->from("teacher_leave_requests").update({{"end_date", "2025-03-04"}});
    move.eq("id", stored.id);
    EXPECT_NE(ts::outcome(move.execute()), "ok");
    EXPECT_EQ(leaveRow(stored.id), "disetujui|2025-03-03|2025-03-06|" + coordinator);

    // The automatic days of three note forms go with the request; a day another approved request
    // covers and a "cuti" written by hand with other notes stay.
    sql(QStringLiteral("UPDATE teacher_attendance SET notes = 'Otomatis: Acara Keluarga' WHERE teacher_id = '%1' AND "
                       "date = '2025-03-04'; UPDATE teacher_attendance SET notes = 'Acara Keluarga' WHERE teacher_id = "
                       "'%1' AND date = '2025-03-05'; UPDATE teacher_attendance SET notes = 'Umrah' WHERE teacher_id "
                       "= '%1' AND date = '2025-03-06'")
            .arg(teacher));
    // Approved but never applied, so the day keeps the note of the first request. Being covered is
    // enough to keep it, whoever wrote the note.
    addLeave(teacher, "2025-03-03", "2025-03-03", "disetujui", "lainnya");
    ASSERT_EQ(ts::outcome(service.deleteTeacherLeave(stored.id)), "ok");
    // The 4th and 5th are gone, their notes being recognised as automatic. The 3rd remains because
    // of the other request, still with the old reason in its note, and the 6th remains because
    // "Umrah" is no automatic note.
    EXPECT_EQ(sql(QStringLiteral("SELECT string_agg(to_char(date, 'DD') || ' ' || notes, ', ' ORDER BY date) FROM "
                                 "teacher_attendance WHERE teacher_id = '%1'")
                      .arg(teacher)),
              "03 Cuti (auto): acara_keluarga, 06 Umrah");
}

TEST_F(TeacherAttendanceServiceTest, DeletingAnApprovedLeaveGivesEachDayBackWhatItHeldBefore)
{
    KurikulumService service = serviceAs("kur@sekolah.test");
    // Four days before the leave: present, ill with a note, no row yet, present again.
    sql(QStringLiteral("INSERT INTO teacher_attendance (teacher_id, date, status, notes) VALUES ('%1', '2025-03-03', "
                       "'hadir', NULL), ('%1', '2025-03-04', 'sakit', 'Demam'), ('%1', '2025-03-06', 'hadir', NULL) "
                       "RETURNING 1")
            .arg(teacher));
    // Covers all four days, including the 5th, for which no row exists.
    const QString leave = addLeave(teacher, "2025-03-03", "2025-03-06", "disetujui", "keperluan");
    ASSERT_EQ(ts::outcome(service.applyApprovedLeavesToMonth(2025, 3)), "ok");
    // Every kind of earlier day now looks the same, so the deletion can only tell them apart by
    // what was remembered when the leave was written.
    for (const char* day : {"2025-03-03", "2025-03-04", "2025-03-05", "2025-03-06"})
        EXPECT_EQ(dayRow(teacher, day), "cuti|Cuti (auto): keperluan") << day;
    // The last day is set by hand while on leave: that choice stays after the leave goes.
    const QString handEdited =
        sql(QStringLiteral("SELECT id FROM teacher_attendance WHERE teacher_id = '%1' AND date = '2025-03-06'")
                .arg(teacher));
    // The day no longer says "cuti", which marks it as somebody's own decision.
    ASSERT_EQ(ts::outcome(service.updateTeacherAttendanceStatus(handEdited, "izin", QStringLiteral("Rapat dinas"))),
              "ok");

    ASSERT_EQ(ts::outcome(service.deleteTeacherLeave(leave)), "ok");
    // What each day should be afterwards: the status comes back, the status comes back with its
    // note, the row that the leave created disappears, and the edit made by hand is left alone.
    const struct {
        const char* day;
        const char* row;
    } expected[] = {{"2025-03-03", "hadir|"},
                    {"2025-03-04", "sakit|Demam"},
                    {"2025-03-05", "none"},
                    {"2025-03-06", "izin|Rapat dinas"}};
    for (const auto& e : expected)
        EXPECT_EQ(dayRow(teacher, e.day), QString::fromLatin1(e.row)) << e.day;
    EXPECT_EQ(sql("SELECT count(*) FROM teacher_leave_requests"), "0");
    // The remembered states are used up, the one for the hand-edited day included, so an old state
    // cannot be brought back later.
    EXPECT_EQ(sql("SELECT count(*) FROM private.teacher_attendance_before_leave"), "0");

    // A later leave over a restored day remembers it anew and gives it back again.
    const QString again = addLeave(teacher, "2025-03-04", "2025-03-04", "disetujui", "sakit");
    ASSERT_EQ(ts::outcome(service.applyApprovedLeavesToMonth(2025, 3)), "ok");
    // "sakit" is here the reason of the leave and stands in the note, while the status is "cuti".
    // The earlier illness with its own note is out of sight until the request is deleted.
    EXPECT_EQ(dayRow(teacher, "2025-03-04"), "cuti|Cuti (auto): sakit");
    ASSERT_EQ(ts::outcome(service.deleteTeacherLeave(again)), "ok");
    EXPECT_EQ(dayRow(teacher, "2025-03-04"), "sakit|Demam");
}

TEST_F(TeacherAttendanceServiceTest, DirectEditsStampTheSessionsUserAndChangeOnlyStatusAndNotes)
{
    KurikulumService service = serviceAs("kur@sekolah.test");
    // The row is dated back by a day so that a fresh updated_at can be told from the one it
    // started with.
    const QString id = sql(QStringLiteral("INSERT INTO teacher_attendance (teacher_id, date, status, updated_at) "
                                          "VALUES ('%1', '2025-03-04', 'hadir', now() - interval '1 day') RETURNING id")
                               .arg(teacher));
    ASSERT_EQ(ts::outcome(service.updateTeacherAttendanceStatus(id, "izin", QStringLiteral("Rapat dinas"))), "ok");
    EXPECT_EQ(dayRow(teacher, "2025-03-04"), "izin|Rapat dinas");
    // The call was not given a user, so the id has to come from the session.
    EXPECT_EQ(sql(QStringLiteral("SELECT updated_by = '%1' AND updated_at > now() - interval '1 minute' FROM "
                                 "teacher_attendance WHERE id = '%2'")
                      .arg(coordinator, id)),
              "t");
    // The procedure names the updater from the session, whatever the caller passes.
    ASSERT_EQ(ts::outcome(service.upsertTeacherAttendance(QDateTime(QDate(2025, 3, 5), QTime(0, 0)), std::nullopt,
                                                          "sakit", teacher, headmaster)),
              "ok");
    // The headmaster was passed as updater, yet the coordinator's session is what counts.
    EXPECT_EQ(sql(QStringLiteral("SELECT updated_by FROM teacher_attendance WHERE teacher_id = '%1' AND date = "
                                 "'2025-03-05'")
                      .arg(teacher)),
              coordinator);
    // Sent without the service, to show that the database itself holds a row to its day and,
    // further down, to its teacher. Either change would move one person's record onto another date
    // or person.
    auto move = lastClient().from("teacher_attendance").update({{"date", "2025-03-09"}});
    move.eq("id", id);
    EXPECT_NE(ts::outcome(move.execute()), "ok");
    auto swap = lastClient().from("teacher_attendance").update({{"teacher_id", homeroom}});
    swap.eq("id", id);
    EXPECT_NE(ts::outcome(swap.execute()), "ok");
    // If either change had gone through, the row would no longer be found under this teacher and
    // day. The line after it looks where the row would be had both been accepted.
    EXPECT_EQ(dayRow(teacher, "2025-03-04"), "izin|Rapat dinas");
    EXPECT_EQ(dayRow(homeroom, "2025-03-09"), "none");
}

TEST_F(TeacherAttendanceServiceTest, RefusedWritesLeaveTheRowsAsTheyWere)
{
    const QString rowId = sql(QStringLiteral("INSERT INTO teacher_attendance (teacher_id, date, status) VALUES ('%1', "
                                             "'2025-03-04', 'hadir') RETURNING id")
                                  .arg(teacher));
    // Still waiting, so a review would be possible for someone entitled to it, and the refusals
    // below cannot be due to an earlier decision.
    const QString leaveId = addLeave(teacher, "2025-03-10", "2025-03-11", "menunggu");
    const QDateTime tuesday(QDate(2025, 3, 4), QTime(9, 0));
    const QDateTime wednesday(QDate(2025, 3, 5), QTime(9, 0));
    // Aimed at the row that already exists, so an accepted batch would show as "absen" in place of
    // "hadir".
    const QJsonArray batch{
        QJsonObject{{"teacher_id", teacher}, {"date", "2025-03-04"}, {"status", "absen"}, {"notes", QJsonValue()}}};
    // Joins all attendance rows, the state of the one request and the number of requests. Together
    // these reveal an added, changed or deleted row in either table.
    auto snapshot = [&]() -> QString {
        return sql("SELECT coalesce(string_agg(teacher_id::text || date || status || coalesce(notes, ''), ',' ORDER BY "
                   "teacher_id, date), '') FROM teacher_attendance")
               + '#' + leaveRow(leaveId) + '#' + sql("SELECT count(*) FROM teacher_leave_requests");
    };
    const QString before = snapshot();
    // Builds a new request for each use, because two different users try to create one.
    auto newLeave = [&] {
        return TeacherLeaveModel(QString(), teacher, "sakit", std::nullopt, tuesday, tuesday, "menunggu");
    };

    // A homeroom teacher: every write.
    KurikulumService homeroomService = serviceAs("wk@sekolah.test");
    const struct {
        const char* what;
        // Called one at a time in the loop, as a task starts when it is created. The review entry
        // is a lambda that is a coroutine itself: its captures live in the function object and not
        // in the task, so this array has to exist until the task is done.
        std::function<QCoro::Task<>()> write;
        const char* prefix;
    } homeroomWrites[] = {
        {"status", [&] { return homeroomService.updateTeacherAttendanceStatus(rowId, "absen", std::nullopt); },
         "Exception: Gagal mengubah data: "},
        {"upsert", [&] { return homeroomService.upsertTeacherAttendance(tuesday, std::nullopt, "absen", teacher, {}); },
         "Exception: Gagal menyimpan data: Akses ditolak"},
        {"batch", [&] { return homeroomService.upsertTeacherAttendanceBatch(batch); },
         "Exception: Gagal menyimpan data: Akses ditolak"},
        {"delete", [&] { return homeroomService.deleteTeacherAttendance(tuesday, teacher); },
         "Exception: Gagal menghapus data: "},
        {"create leave", [&] { return homeroomService.createTeacherLeave(newLeave()); },
         "Exception: Gagal menyimpan data: "},
        {"review",
         [&]() -> QCoro::Task<> { co_await homeroomService.reviewTeacherLeave(leaveId, "disetujui", homeroom); },
         "Exception: Gagal mengubah data: "},
        {"delete leave", [&] { return homeroomService.deleteTeacherLeave(leaveId); },
         "Exception: Gagal menghapus data: "},
    };
    for (const auto& w : homeroomWrites)
        EXPECT_TRUE(ts::outcome(w.write()).startsWith(QString::fromLatin1(w.prefix))) << w.what;
    // Outside the table because it answers with a number. Wednesday has no rows yet, so there is
    // something to create and the call cannot end early with nothing to do.
    EXPECT_EQ(ts::outcome(homeroomService.generateTeacherAttendance(wednesday, homeroom)),
              "Exception: Gagal menyimpan data: Akses ditolak");
    EXPECT_EQ(snapshot(), before);

    // The duty teacher, on the roster on Tuesdays: refused on Wednesday, allowed on Tuesday.
    KurikulumService dutyService = serviceAs("piket@sekolah.test");
    // What matters is the weekday of the attendance date and not the day on which the test runs,
    // so the outcome is the same on any day.
    EXPECT_EQ(ts::outcome(dutyService.upsertTeacherAttendance(wednesday, std::nullopt, "absen", teacher, duty)),
              "Exception: Gagal menyimpan data: Akses ditolak");
    EXPECT_EQ(ts::outcome(dutyService.generateTeacherAttendance(wednesday, duty)),
              "Exception: Gagal menyimpan data: Akses ditolak");
    EXPECT_EQ(snapshot(), before);
    // The same person and the same call, one day earlier, on the weekday the roster names.
    EXPECT_EQ(ts::outcome(dutyService.upsertTeacherAttendance(tuesday, QStringLiteral("Rapat"), "izin", teacher, duty)),
              "ok");
    EXPECT_EQ(dayRow(teacher, "2025-03-04"), "izin|Rapat");

    // The headmaster: leave writes refused, the grid's writes allowed.
    KurikulumService headService = serviceAs("km@sekolah.test");
    // The duty teacher's permitted write has changed the row, so the headmaster's refusals need a
    // new state to compare with.
    const QString afterDuty = snapshot();
    EXPECT_TRUE(
        ts::outcome(headService.createTeacherLeave(newLeave())).startsWith("Exception: Gagal menyimpan data: "));
    EXPECT_TRUE(ts::outcome(headService.reviewTeacherLeave(leaveId, "disetujui", headmaster))
                    .startsWith("Exception: Gagal mengubah data: "));
    EXPECT_TRUE(ts::outcome(headService.deleteTeacherLeave(leaveId)).startsWith("Exception: Gagal menghapus data: "));
    EXPECT_EQ(snapshot(), afterDuty);
    EXPECT_EQ(ts::outcome(headService.upsertTeacherAttendanceBatch(batch)), "ok");
    // The batch sends an explicit null for the notes, and it clears the "Rapat" that the duty
    // teacher left, where a key left out of the row might not have.
    EXPECT_EQ(dayRow(teacher, "2025-03-04"), "absen|");
    EXPECT_EQ(ts::outcome(headService.deleteTeacherAttendance(tuesday, teacher)), "ok");
    // The row is really gone, not just set to another status.
    EXPECT_EQ(dayRow(teacher, "2025-03-04"), "none");
    EXPECT_EQ(ts::outcome(headService.upsertTeacherAttendanceBatch({})), "ok") << "nothing sent";
}

} // namespace
