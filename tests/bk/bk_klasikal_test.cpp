// Classical guidance through the counselling service as the demo counsellor, another counsellor,
// a homeroom teacher and nobody: the first meeting of a class makes the counsellor's record, later
// and simultaneous ones reuse it; deletes the access rules refuse fail; attendance saves in one
// upsert, updates on the second save and clears a note; the database takes attendance only for
// students of the record's class; the recap of the seed's 8B.
#include "services/bk_service.h"

#include "app_support/app_client.h"
#include "app_support/staff_session.h"
#include "bk/bk_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/credential_store.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"

#include "support/async.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace ts = testing_support;
using localbase::testing::TestServer;

namespace {

// Owns the seeded record of 8B, but has none for 7A, 7B or 9A, which is why those classes serve
// for first meetings and for the empty recap.
const QString kGuide = QStringLiteral("bk@demo.wiramani.id");
// Not part of the demo data: the test that uses this account creates it first and signs in with
// the staff password instead of the demo one.
const QString kOtherGuide = QStringLiteral("bk2@sekolah.test");
const QString kHomeroom = QStringLiteral("walikelas@demo.wiramani.id");

// Runs a service call to its end and turns the result into text: "ok", or the message of the
// exception. Refusals can then be compared in one expression, and a call that wrongly succeeds
// shows up as "ok" instead of passing unnoticed.
template <typename T> QString klasikalOutcome(QCoro::Task<T> task)
{
    try {
        // The task is moved because a coroutine task has a single owner and cannot be copied.
        ts::waitFor(std::move(task));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("ok");
}

// Calls the service directly, without screens, under several accounts against the demo school. The
// service does the work under the access rules of the account, and `scalar` then looks at the
// tables themselves to see what was really stored.
class BkKlasikalTest : public ts::BkSessionTest {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    // A service signed in as `email` (nobody when empty).
    BkService as(const QString& email, const QString& password = QString::fromLatin1(ts::kDemoPassword))
    {
        return BkService(clientAs(localbase(), email, 1000, password));
    }
    QString scalar(const QString& sql) { return localbase().db().scalar(sql); }
    QString classId(const QString& name) { return scalar("SELECT id FROM classes WHERE name = '" + name + "'"); }
    // Ordered by `nis`, so an index means the same student each time the list is read.
    QStringList studentsOf(const QString& name)
    {
        QStringList ids;
        for (const QStringList& row :
             localbase().db().query("SELECT id FROM students WHERE class_id = '" + classId(name) + "' ORDER BY nis"))
            ids << row.at(0);
        return ids;
    }
    // Leaving out the note gives an entry with no note at all, which on saving has to clear one
    // stored before.
    static BkKlasikalAbsensi entry(const QString& student, const QString& status,
                                   const std::optional<QString>& note = std::nullopt)
    {
        BkKlasikalAbsensi a;
        a.studentId = student;
        a.status = status;
        a.keterangan = note;
        return a;
    }
};

TEST_F(BkKlasikalTest, TheFirstMeetingMakesTheRecordAndLaterOnesReuseIt)
{
    BkService guide = as(kGuide);
    const QString seven = classId("7A");
    // A class without a record is an ordinary answer, an empty optional, and not an exception.
    EXPECT_FALSE(ts::waitFor(guide.getKlasikal(seven)).has_value());

    // The times sit on both sides of midnight on purpose. A conversion to UTC would move the day:
    // in a zone seven hours ahead, 10 March 00:05 becomes 9 March 17:05. Both meetings must keep
    // the day they were given.
    ts::waitFor(guide.addKlasikalMateri(seven, QDateTime(QDate(2025, 3, 1), QTime(23, 30)),
                                        QStringLiteral("  Mengenal diri  "), "07:00", "07:40"));
    ts::waitFor(guide.addKlasikalMateri(seven, QDateTime(QDate(2025, 3, 10), QTime(0, 5)), QStringLiteral("Cita-cita"),
                                        "08:00", "08:40"));
    EXPECT_EQ(scalar("SELECT count(*) FROM bk_klasikal WHERE class_id = '" + seven + "'"), "1");
    const std::optional<BkKlasikalModel> record = ts::waitFor(guide.getKlasikal(seven));
    ASSERT_TRUE(record.has_value());
    ASSERT_EQ(record->materi.size(), 2);
    EXPECT_EQ(record->materi[0].tanggal, QDate(2025, 3, 10)) << "newest first";
    EXPECT_EQ(record->materi[1].tanggal, QDate(2025, 3, 1)) << "the date part, whatever the time of day";
    // The topic was sent with blanks around it and must come back without them.
    EXPECT_EQ(record->materi[1].materi, "Mengenal diri");
    EXPECT_EQ(record->materi[1].jamMulai.value_or(""), "07:00");

    // Two first meetings of another class at once: one record, both meetings on it.
    const QString sevenB = classId("7B");
    // A second service for the same counsellor, as if signed in twice. Both calls can find that 7B
    // has no record yet, and still only one may be created.
    BkService second = as(kGuide);
    std::vector<QCoro::Task<>> both;
    both.push_back(
        guide.addKlasikalMateri(sevenB, QDateTime::currentDateTime(), QStringLiteral("Satu"), "07:00", "07:40"));
    both.push_back(
        second.addKlasikalMateri(sevenB, QDateTime::currentDateTime(), QStringLiteral("Dua"), "08:00", "08:40"));
    ts::waitFor(toolkit::whenAll(std::move(both)));
    EXPECT_EQ(scalar("SELECT count(*) FROM bk_klasikal WHERE class_id = '" + sevenB + "'"), "1");
    // Counting the records is not enough: the call that did not create the record must have put
    // its meeting on the one that exists, so both meetings are counted through the join.
    EXPECT_EQ(scalar("SELECT count(*) FROM bk_klasikal_materi m JOIN bk_klasikal k ON k.id = m.klasikal_id "
                     "WHERE k.class_id = '"
                     + sevenB + "'"),
              "2");
}

TEST_F(BkKlasikalTest, AttendanceIsOneUpsertThatUpdatesAndClearsNotesForStudentsOfTheClass)
{
    BkService guide = as(kGuide);
    const QString seven = classId("7A");
    ts::waitFor(
        guide.addKlasikalMateri(seven, QDateTime::currentDateTime(), QStringLiteral("Topik"), "07:00", "07:40"));
    // The service call for adding gives no id here, so the meeting is read back; it is the only
    // one of the class.
    const QString materi = ts::waitFor(guide.getKlasikal(seven))->materi.first().id;
    const QStringList students = studentsOf("7A");
    ASSERT_GE(students.size(), 2);

    // The first save inserts the two rows. The second sends the same students again and must
    // change those rows: one loses its note along with the status "izin", the other keeps "sakit"
    // and gets a new note. The count therefore stays at 2.
    ts::waitFor(guide.saveAbsensi(materi, {entry(students[0], "izin", QStringLiteral("Pulang")),
                                           entry(students[1], "sakit", QStringLiteral("Demam"))}));
    ts::waitFor(guide.saveAbsensi(materi, {entry(students[0], "hadir"), entry(students[1], "sakit", "Flu")}));
    EXPECT_EQ(scalar("SELECT count(*) FROM bk_klasikal_absensi WHERE materi_id = '" + materi + "'"), "2");
    QStringList stored;
    for (const BkKlasikalAbsensi& a : ts::waitFor(guide.getAbsensi(materi)))
        stored << a.studentId + " " + a.status + " " + a.keterangan.value_or("<null>");
    // Both lists are sorted before they are compared, so the check does not depend on the order in
    // which the service returns the entries.
    stored.sort();
    QStringList expected{students[0] + " hadir <null>", students[1] + " sakit Flu"};
    expected.sort();
    EXPECT_EQ(stored, expected);

    // A student of another class is refused on this meeting.
    const QString outsider = studentsOf("9A").first();
    EXPECT_TRUE(klasikalOutcome(guide.saveAbsensi(materi, {entry(outsider, "hadir")}))
                    .startsWith("Exception: Gagal menyimpan data: "));
    EXPECT_EQ(scalar("SELECT count(*) FROM bk_klasikal_absensi WHERE student_id = '" + outsider + "'"), "0");

    // Nobody signed in: an empty list sends nothing and succeeds; the rest is refused or empty.
    BkService nobody = as(QString());
    EXPECT_EQ(klasikalOutcome(nobody.saveAbsensi(materi, {})), "ok");
    EXPECT_FALSE(ts::waitFor(nobody.getKlasikal(seven)).has_value());
    EXPECT_EQ(klasikalOutcome(nobody.addKlasikalMateri(seven, QDateTime::currentDateTime(), "X", "07:00", "07:40")),
              "Exception: Sesi tidak valid");
}

TEST_F(BkKlasikalTest, AnotherCounsellorKeepsOwnMeetingsAndAHomeroomTeacherWritesNone)
{
    // The account has to exist before `as` can sign in with it.
    ts::createStaff(localbase(), kOtherGuide, QStringLiteral("Konselor Dua"), QStringLiteral("bk"));
    BkService other = as(kOtherGuide, QString::fromLatin1(ts::kStaffPassword));
    const QString eight = classId("8B");
    EXPECT_FALSE(ts::waitFor(other.getKlasikal(eight)).has_value()) << "the demo counsellor's record is not his";

    // Looked up directly in the database, since the other counsellor cannot get the id of this
    // meeting through the service.
    const QString seeded = scalar("SELECT m.id FROM bk_klasikal_materi m JOIN bk_klasikal k ON k.id = m.klasikal_id "
                                  "JOIN users u ON u.id = k.bk_id WHERE u.email = 'bk@demo.wiramani.id' LIMIT 1");
    ASSERT_FALSE(seeded.isEmpty());
    // A delete that row level security filters out removes nothing and raises no SQL error. The
    // service must still report a failure, and the row must still be there afterwards.
    EXPECT_TRUE(klasikalOutcome(other.deleteKlasikalMateri(seeded)).startsWith("Exception: Gagal menghapus data: "));
    EXPECT_EQ(scalar("SELECT count(*) FROM bk_klasikal_materi WHERE id = '" + seeded + "'"), "1");
    // The student does belong to 8B, so the refusal can only come from the meeting being another
    // counsellor's.
    EXPECT_TRUE(klasikalOutcome(other.saveAbsensi(seeded, {entry(studentsOf("8B").first(), "alpa")}))
                    .startsWith("Exception: Gagal menyimpan data: "));

    ts::waitFor(
        other.addKlasikalMateri(eight, QDateTime::currentDateTime(), QStringLiteral("Sendiri"), "07:00", "07:40"));
    // Records are kept per counsellor and class: adding a meeting to 8B creates a second record
    // beside the seeded one instead of extending it.
    EXPECT_EQ(scalar("SELECT count(*) FROM bk_klasikal WHERE class_id = '" + eight + "'"), "2");
    const QString own = ts::waitFor(other.getKlasikal(eight))->materi.first().id;
    // Shows that the refusals above depend on whose meeting it is; deleting works for one's own.
    EXPECT_EQ(klasikalOutcome(other.deleteKlasikalMateri(own)), "ok");

    BkService homeroom = as(kHomeroom);
    EXPECT_TRUE(
        klasikalOutcome(homeroom.addKlasikalMateri(classId("7A"), QDateTime::currentDateTime(), "X", "07:00", "07:40"))
            .startsWith("Exception: Gagal menyimpan data: "));
    EXPECT_TRUE(klasikalOutcome(homeroom.deleteKlasikalMateri(seeded)).startsWith("Exception: Gagal menghapus data: "));
    EXPECT_TRUE(klasikalOutcome(homeroom.saveAbsensi(seeded, {entry(studentsOf("8B").first(), "alpa")}))
                    .startsWith("Exception: Gagal menyimpan data: "));
    // A meeting points to its record, so the record comes first when a class gets its first
    // meeting. The refused attempt must not leave an empty one behind.
    EXPECT_EQ(scalar("SELECT count(*) FROM bk_klasikal WHERE class_id = '" + classId("7A") + "'"), "0");
}

TEST_F(BkKlasikalTest, TheRecapOfTheSeedsClassAndOfAClassWithoutRecord)
{
    BkService guide = as(kGuide);
    const BkKlasikalRekap rekap = ts::waitFor(guide.getKlasikalRekap(classId("8B")));
    EXPECT_EQ(rekap.students.size(), studentsOf("8B").size());
    ASSERT_EQ(rekap.materi.size(), 4);
    EXPECT_EQ(rekap.absensi.size(), 3 * rekap.students.size()) << "the latest meeting has no rows";
    // Six of the seeded entries are not "hadir". With 30 students there would be 90 entries, and
    // 84 of 90 present is about 93.3%.
    EXPECT_DOUBLE_EQ(rekap.kehadiranKelas(), 100.0 * (rekap.absensi.size() - 6) / rekap.absensi.size());
    // Compares neighbours in lower case, so the order by name must not depend on capitals.
    // Starting at 1 keeps `i - 1` valid, also for an empty list.
    for (qsizetype i = 1; i < rekap.students.size(); ++i)
        ASSERT_LE(rekap.students[i - 1].fullName.toLower(), rekap.students[i].fullName.toLower());

    const BkKlasikalRekap none = ts::waitFor(guide.getKlasikalRekap(classId("9A")));
    EXPECT_FALSE(none.students.isEmpty());
    EXPECT_TRUE(none.materi.isEmpty() && none.absensi.isEmpty());
    // With no entries there is nothing to divide by, and the value has to be 0 rather than NaN.
    EXPECT_EQ(none.kehadiranKelas(), 0);
    for (const StudentModel& s : none.students) {
        EXPECT_EQ(none.kehadiranPct(s.id), 0);
        // The default of -1 separates a missing count from a count of zero: each student needs an
        // entry with "hadir" at 0 even without any meeting.
        EXPECT_EQ(none.perStudent().value(s.id).value("hadir", -1), 0);
    }
}

} // namespace
