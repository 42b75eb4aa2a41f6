// Suspensions from proposal to return: the record's written form, the return-day picker's range
// shared by every list that ends a suspension, and the four writes against the demo school as the
// rightful roles and refused ones (a refused write leaves the row as it was), including the rule
// that no step changes the days, student, class or reason it did not write.
#include "models/skorsing_model.h"
#include "screens/shared/widgets/skorsing_return_picker.h"
#include "services/bk_service.h"

#include "app_support/app_client.h"
#include "bk/bk_session.h"
#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"

#include "support/async.h"

#include <QJsonObject>
#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>

namespace ts = testing_support;
using localbase::testing::TestServer;

namespace {

// The model is filled with more than the row may carry: an id, a student name and times of day on
// both dates. The checks then show what toMap() drops, what it writes as null and what it cuts
// down to a calendar day.
TEST(SkorsingRecord, TheInsertRowWritesElevenColumnsWithNullsAndCalendarDays)
{
    SkorsingModel s;
    s.id = QStringLiteral("ignored");
    s.studentId = QStringLiteral("st");
    s.classId = QStringLiteral("kl");
    s.tanggalMulai = QDateTime(QDate(2025, 1, 5), QTime(14, 30));
    s.tanggalSelesai = QDateTime(QDate(2025, 1, 8), QTime(23, 59));
    s.studentName = QStringLiteral("not written");
    QJsonObject map = s.toMap();
    // QJsonObject::keys() returns the names sorted, so the expected list is alphabetical.
    // Comparing the whole list makes an added column fail as surely as a lost one; id and the
    // student's name must not appear.
    EXPECT_EQ(map.keys(),
              QStringList({"alasan", "bk_id", "class_id", "dikembalikan_oleh", "disetujui_oleh", "disetujui_pada",
                           "status", "student_id", "tanggal_kembali", "tanggal_mulai", "tanggal_selesai"}));
    // The times 14:30 and 23:59 are dropped without rounding: 23:59 on the 8th stays the 8th.
    EXPECT_EQ(map.value("tanggal_mulai").toString(), "2025-01-05");
    EXPECT_EQ(map.value("tanggal_selesai").toString(), "2025-01-08");
    // A name that is absent from a QJsonObject gives an undefined value, for which isNull() is
    // false. These checks therefore need the column to be present with an explicit null.
    for (const char* key :
         {"bk_id", "alasan", "tanggal_kembali", "disetujui_oleh", "disetujui_pada", "dikembalikan_oleh"})
        EXPECT_TRUE(map.value(key).isNull()) << key;
    // The test never sets a status, so this is the default of a fresh model.
    EXPECT_EQ(map.value("status").toString(), "diajukan");

    // An approval time travels with its offset, so the database reads the same instant.
    s.disetujuiPada = QDateTime(QDate(2025, 1, 5), QTime(9, 0), QTimeZone(7 * 3600));
    s.tanggalKembali = QDateTime(QDate(2025, 1, 9), QTime(0, 0));
    map = s.toMap();
    // 09:00 at seven hours ahead of UTC is 02:00 UTC. Both sides are compared in UTC, so the check
    // holds whatever offset the text is written with, but fails if the offset is lost on a device
    // in another zone.
    EXPECT_EQ(QDateTime::fromString(map.value("disetujui_pada").toString(), Qt::ISODateWithMs).toUTC(),
              QDateTime(QDate(2025, 1, 5), QTime(2, 0), Qt::UTC));
    EXPECT_EQ(map.value("tanggal_kembali").toString(), "2025-01-09");

    struct Label {
        QString status;
        QString label;
    };
    // A refused suspension shares its label with a finished one, so the label alone cannot tell
    // the two statuses apart.
    for (const Label& l : QList<Label>{{"diajukan", "Menunggu Persetujuan"},
                                       {"aktif", "Sedang Skorsing"},
                                       {"selesai", "Selesai"},
                                       {"ditolak", "Selesai"}}) {
        s.status = l.status;
        EXPECT_EQ(s.statusLabel(), l.label) << l.status.toStdString();
    }
}

// Today is passed in as a fixed day, so the range does not hang on the clock of the device running
// the test.
TEST(SkorsingReturnPicker, TheRangeRunsFromTheFirstDayToAMonthOnOrTheFirstDay)
{
    const QDate today(2026, 3, 10);
    struct Case {
        int firstDay; // days from today
        int earliest, initial, latest;
    };
    // A suspension begun 3 days ago opens on today and accepts days from its start to 30 days on.
    // One starting in 10 days opens on that day, since today would lie before the earliest choice.
    // One starting in 40 days would have its latest day before its first, so the three days
    // collapse into day 40.
    for (const Case& c : QList<Case>{{-3, -3, 0, 30}, {0, 0, 0, 30}, {10, 10, 10, 30}, {40, 40, 40, 40}}) {
        SkorsingModel s;
        s.tanggalMulai = QDateTime(today.addDays(c.firstDay), QTime(0, 0));
        const toolkit::DatePickerOptions o = skorsingReturnPickerOptions(s, today);
        EXPECT_EQ(o.helpText, "Tanggal Siswa Kembali");
        EXPECT_EQ(o.firstDate, today.addDays(c.earliest)) << c.firstDay;
        EXPECT_EQ(o.initialDate, today.addDays(c.initial)) << c.firstDay;
        EXPECT_EQ(o.lastDate, today.addDays(c.latest)) << c.firstDay;
    }
}

// The helpers read and write the database directly with SQL, while the steps under test go through
// a client signed in as one role. Setup and checks therefore do not depend on what that role may
// see or change.
class SkorsingWorkflowTest : public ts::BkSessionTest {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    QString scalar(const QString& sql) { return localbase().db().scalar(sql); }
    // Takes the student with the lowest nis in the class who has no suspension yet. Each
    // suspension left in the table uses up one student, so two calls with an insert between them
    // give different students, and the class needs enough of them for the cases of a test.
    QString studentOf(const QString& className)
    {
        return scalar(
            "SELECT s.id FROM students s JOIN classes c ON c.id = s.class_id WHERE c.name = '" + className
            + "' AND NOT EXISTS (SELECT 1 FROM bk_skorsing k WHERE k.student_id = s.id) ORDER BY s.nis LIMIT 1");
    }
    // A suspension of a 7A student in `status`, written past the access rules.
    QString suspension(const QString& status)
    {
        const QString student = studentOf("7A");
        // The class comes from the student's own row, so the pair matches. The days run from two
        // days ago to two days ahead, which puts today and tomorrow inside the suspension, and a
        // return day is set just for a finished one.
        return scalar("INSERT INTO bk_skorsing (student_id, class_id, tanggal_mulai, tanggal_selesai, alasan, status, "
                      "tanggal_kembali) SELECT id, class_id, current_date - 2, current_date + 2, 'Berkelahi', '"
                      + status + "', " + (status == "selesai" ? "current_date" : "NULL") + " FROM students WHERE id = '"
                      + student + "' RETURNING id");
    }
    // A snapshot to compare before and after a step. concat_ws skips nulls, so a row without an
    // approver still gives text and 'gone' appears when no row has this id. The snapshot leaves
    // out bk_id and disetujui_pada.
    QString row(const QString& id)
    {
        return scalar(
            "SELECT coalesce((SELECT concat_ws('|', student_id, class_id, tanggal_mulai, tanggal_selesai, "
            "alasan, status, tanggal_kembali, disetujui_oleh, dikembalikan_oleh) FROM bk_skorsing WHERE id = '"
            + id + "'), 'gone')");
    }
    QString userId(const QString& email) { return scalar("SELECT id FROM users WHERE email = '" + email + "'"); }
    // The school's today (the database keeps Western Indonesian time; the device may not).
    QDate today() { return QDate::fromString(scalar("SELECT current_date"), Qt::ISODate); }
};

const QString kBk = QStringLiteral("bk@demo.wiramani.id");
const QString kAffairs = QStringLiteral("kesiswaan@demo.wiramani.id");
// suspension() picks students of 7A, so this teacher is the student's own homeroom teacher and the
// next one stands for a teacher of a different class.
const QString kHomeroom7A = QStringLiteral("walikelas@demo.wiramani.id");
const QString kHomeroom7B = QStringLiteral("walikelas2@demo.wiramani.id");

// Each case gets a suspension of its own in the starting status, so no case builds on the result
// of another. What counts is the row afterwards, not whether the call threw.
TEST_F(SkorsingWorkflowTest, EachStepIsTakenByItsRolesAndRefusedToOthersLeavingTheRow)
{
    TestServer& server = localbase();
    struct Case {
        QString what;
        QString email;
        QString from; // "" for a proposal
        std::function<QCoro::Task<>(BkService&, QString)> step;
        QString after; // the status after; "" for unchanged, "gone" for deleted
    };
    const auto approve = [](BkService& s, QString id) -> QCoro::Task<> { co_await s.setujuiSkorsing(id); };
    // A coroutine lambda reads its captures through the closure, so the closure must live until
    // the task ends. The copy held in the case list does. The id is taken by value and so lives in
    // the coroutine itself.
    const auto back = [this](BkService& s, QString id) -> QCoro::Task<> {
        co_await s.selesaiSkorsing(id, QDateTime(today(), QTime(0, 0)));
    };
    const auto remove = [](BkService& s, QString id) { return s.deleteSkorsing(id); };
    const QList<Case> cases = {
        {"approve as student affairs", kAffairs, "diajukan", approve, "aktif"},
        {"approve as counsellor", kBk, "diajukan", approve, ""},
        {"approve a finished one", kAffairs, "selesai", approve, ""},
        {"return as counsellor", kBk, "aktif", back, "selesai"},
        {"return as student affairs", kAffairs, "aktif", back, "selesai"},
        {"return as the student's homeroom teacher", kHomeroom7A, "aktif", back, "selesai"},
        {"return as another class's homeroom teacher", kHomeroom7B, "aktif", back, ""},
        {"delete as counsellor", kBk, "selesai", remove, "gone"},
        {"delete as student affairs", kAffairs, "diajukan", remove, "gone"},
        {"delete as homeroom teacher", kHomeroom7A, "aktif", remove, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        BkService service(clientAs(server, c.email));
        const QString id = suspension(c.from);
        const QString before = row(id);
        // A refusal may throw or pass quietly. A permitted step that throws is caught here as
        // well, but the status check below then fails, so the catch hides no broken step.
        try {
            ts::waitFor(c.step(service, id));
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Exception: Gagal ")) << e.what();
        }
        const QString now = row(id);
        // An unchanged row is compared as a whole snapshot. After a permitted step just the status
        // is compared, because approving and returning also fill in other columns.
        if (c.after.isEmpty())
            EXPECT_EQ(now, before);
        else if (c.after == "gone")
            EXPECT_EQ(now, "gone");
        else
            EXPECT_EQ(scalar("SELECT status FROM bk_skorsing WHERE id = '" + id + "'"), c.after);
    }

    // The approval stamps the approver and the instant it was sent, with its offset kept.
    const QString approved = suspension("diajukan");
    ts::waitFor(BkService(clientAs(server, kAffairs)).setujuiSkorsing(approved));
    EXPECT_EQ(scalar("SELECT disetujui_oleh FROM bk_skorsing WHERE id = '" + approved + "'"), userId(kAffairs));
    // The margin of 120 seconds allows for the run time and a small difference between the clocks.
    // An approval time read seven hours off would miss by 25200 seconds.
    EXPECT_EQ(scalar("SELECT abs(extract(epoch FROM disetujui_pada - now())) < 120 FROM bk_skorsing WHERE id = '"
                     + approved + "'"),
              "t");
    // The return records the picked day and who recorded it.
    ts::waitFor(BkService(clientAs(server, kHomeroom7A))
                    .selesaiSkorsing(approved, QDateTime(today().addDays(1), QTime(15, 0))));
    // The picked time 15:00 is dropped and the day kept. Joining a boolean with || turns it into
    // 'true', whereas a boolean read on its own comes back as 't', as in the check above.
    EXPECT_EQ(scalar("SELECT (tanggal_kembali = current_date + 1) || ' ' || dikembalikan_oleh FROM bk_skorsing "
                     "WHERE id = '"
                     + approved + "'"),
              "true " + userId(kHomeroom7A));
    // An id that matches no row changes nothing, and the approver is told so rather than thanked.
    EXPECT_EQ(ts::outcome(BkService(clientAs(server, kAffairs))
                              .setujuiSkorsing(QStringLiteral("00000000-0000-0000-0000-000000000000"))),
              QStringLiteral("Exception: Gagal mengubah data: data sudah diubah atau dihapus pengguna lain, atau Anda "
                             "tidak berhak mengubahnya"));
}

// The proposal is filled with a foreign bk_id, a running status and times of day, so the stored
// row shows which of these createSkorsing overrides.
TEST_F(SkorsingWorkflowTest, OnlyCounsellorsProposeAndTheProposalIsTheirs)
{
    TestServer& server = localbase();
    const QString student = studentOf("8A");
    SkorsingModel proposal;
    proposal.studentId = student;
    proposal.classId = scalar("SELECT class_id FROM students WHERE id = '" + student + "'");
    proposal.bkId = userId(kAffairs); // another user's id is replaced by the session's
    proposal.tanggalMulai = QDateTime(today(), QTime(14, 30));
    proposal.tanggalSelesai = proposal.tanggalMulai.addDays(3);
    // The stored row must still start as 'diajukan', so a proposal cannot skip the approval.
    proposal.status = QStringLiteral("aktif");
    const QString count = "SELECT count(*) FROM bk_skorsing WHERE student_id = '" + student + "'";
    for (const QString& refused : {kAffairs, kHomeroom7A}) {
        BkService service(clientAs(server, refused));
        // Here a refusal has to throw, unlike in the step test, where a quiet refusal is accepted
        // too. The count starts at 0 because studentOf picks a student without suspensions.
        EXPECT_THROW(ts::waitFor(service.createSkorsing(proposal)), std::exception) << refused.toStdString();
        EXPECT_EQ(scalar(count), "0") << refused.toStdString();
    }
    BkService counsellor(clientAs(server, kBk));
    const QString id = ts::waitFor(counsellor.createSkorsing(proposal));
    // The days are compared inside the database against its own current_date. The reason was never
    // set and must arrive as null, and so must the approval time.
    EXPECT_EQ(scalar("SELECT concat_ws('|', bk_id, status, tanggal_mulai = current_date, tanggal_selesai = "
                     "current_date + 3, alasan IS NULL, disetujui_pada IS NULL) FROM bk_skorsing WHERE id = '"
                     + id + "'"),
              userId(kBk) + "|diajukan|t|t|t|t");
}

// The updates are sent through the query builder and not through BkService, so the columns have to
// keep their values without help from the service.
TEST_F(SkorsingWorkflowTest, NoUpdateChangesTheDaysStudentClassOrReasonItDidNotWrite)
{
    TestServer& server = localbase();
    const QString other = studentOf("7B");
    const QString otherClass = scalar("SELECT class_id FROM students WHERE id = '" + other + "'");
    struct Case {
        QString what;
        QString email;
        QString from;
        QJsonObject values;
        QString after; // the status the row ends in
    };
    // Each value differs from what suspension() stores: another reason, a start ten days back
    // instead of two, and an end today instead of in two days. A value that got through would show
    // in the comparison.
    const QJsonObject changed{{"alasan", "Diubah"},
                              {"tanggal_mulai", today().addDays(-10).toString(Qt::ISODate)},
                              {"tanggal_selesai", today().toString(Qt::ISODate)}};
    // The values are taken as a copy, so `changed` stays as it is for the next case. A key present
    // in both takes the value from `more`.
    const auto with = [&](QJsonObject values, const QJsonObject& more) {
        for (auto it = more.begin(); it != more.end(); ++it)
            values.insert(it.key(), it.value());
        return values;
    };
    const QList<Case> cases = {
        {"student affairs edits a running one", kAffairs, "aktif", with(changed, {{"status", "aktif"}}), "aktif"},
        {"a counsellor edits a proposal", kBk, "diajukan", with(changed, {{"status", "diajukan"}}), "diajukan"},
        {"a counsellor moves a proposal to another student",
         kBk,
         "diajukan",
         {{"student_id", other}, {"class_id", otherClass}},
         "diajukan"},
        {"a counsellor changes a finished one's return",
         kBk,
         "selesai",
         {{"status", "selesai"}, {"tanggal_kembali", today().addDays(-1).toString(Qt::ISODate)}},
         "selesai"},
        {"student affairs approves with other days", kAffairs, "diajukan", with(changed, {{"status", "aktif"}}),
         "aktif"},
        {"a homeroom teacher ends it and shortens it",
         kHomeroom7A,
         "aktif",
         {{"status", "selesai"},
          {"tanggal_selesai", today().addDays(-1).toString(Qt::ISODate)},
          {"tanggal_kembali", today().toString(Qt::ISODate)}},
         "selesai"},
    };
    // The columns no step writes, and a finished one's return day.
    const QString kept = "SELECT concat_ws('|', student_id, class_id, tanggal_mulai, tanggal_selesai, alasan, "
                         "CASE WHEN '%2' = 'selesai' THEN tanggal_kembali END) FROM bk_skorsing WHERE id = '%1'";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        const QString id = suspension(c.from);
        // %1 is the id and %2 the status the row started in. The return day joins the snapshot
        // just for rows that began as finished; for others the CASE gives null, which concat_ws
        // skips, since ending a suspension rightly sets that day.
        const QString before = scalar(kept.arg(id, c.from));
        supabase::SupabaseClient& client = clientAs(server, c.email);
        try {
            auto query = client.from(QStringLiteral("bk_skorsing")).update(c.values);
            // The filter ties the update to this one row; eq() changes the query in place, so its
            // result is not needed.
            query.eq(QStringLiteral("id"), id);
            ts::waitFor(query.execute());
        } catch (const std::exception& e) {
            // These writes must go through without an error: the columns are kept quietly while
            // the rest is taken.
            ADD_FAILURE() << e.what();
        }
        // Shows that the permitted part took effect. Student affairs approving with other days
        // moves the row from 'diajukan' to 'aktif', yet the days stay.
        EXPECT_EQ(scalar("SELECT status FROM bk_skorsing WHERE id = '" + id + "'"), c.after);
        EXPECT_EQ(scalar(kept.arg(id, c.from)), before);
    }
}

// A return recorded twice, by the homeroom teacher after the counsellor: the second is told it was
// recorded already and changes nothing; a suspension deleted meanwhile says so.
TEST_F(SkorsingWorkflowTest, ASecondReturnIsToldItWasAlreadyRecorded)
{
    TestServer& server = localbase();
    const QString id = suspension(QStringLiteral("aktif"));
    EXPECT_TRUE(ts::waitFor(BkService(clientAs(server, kBk)).selesaiSkorsing(id, QDateTime(today(), QTime(0, 0)))));
    const QString first = row(id);
    // The second call names tomorrow and another user, so an overwrite would change both the
    // return day and the recorder in the snapshot. False, rather than an exception, says the
    // return was already there.
    EXPECT_FALSE(ts::waitFor(
        BkService(clientAs(server, kHomeroom7A)).selesaiSkorsing(id, QDateTime(today().addDays(1), QTime(0, 0)))));
    EXPECT_EQ(row(id), first);

    const QString gone = suspension(QStringLiteral("aktif"));
    // RETURNING 1 gives scalar() a value to read from a statement that otherwise returns no rows.
    scalar("DELETE FROM bk_skorsing WHERE id = '" + gone + "' RETURNING 1");
    try {
        ts::waitFor(BkService(clientAs(server, kHomeroom7A)).selesaiSkorsing(gone, QDateTime(today(), QTime(0, 0))));
        ADD_FAILURE() << "a deleted suspension took a return";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Exception: Gagal mengubah data: skorsing ini sudah dihapus");
    }
}

} // namespace
