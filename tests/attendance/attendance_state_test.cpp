// The attendance sheet's state and the homeroom service's reads and writes against a local
// backend: automatic statuses over dates from leave permissions and suspensions, the locks, the
// save payload, the loads that overtake or fail, the lessons of the day, and who may save.
#include "attendance_fixture.h"

#include "helpers/app_exception.h"
#include "models/attendance_model.h"
#include "models/class_lesson_model.h"
#include "models/class_model.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "providers/attendance_provider.h"
#include "services/bk_service.h"
#include "services/piket_service.h"
#include "services/wali_kelas_service.h"

#include "support/async.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>
#include <gtest/gtest.h>
#include <optional>

using namespace attendance_tests;

namespace {

// The day of March 2026 at nine in the morning; the tests vary just the day number, matching the
// fixed dates inserted in SetUp.
QDateTime day(int d) { return QDateTime(QDate(2026, 3, d), QTime(9, 0)); }
const QString kHt = QStringLiteral("hadir_tidak_lengkap");

// Sets up seven students whose leaves, suspensions and stored rows overlap in March 2026, and a
// provider signed in as the homeroom teacher of 7A. The expected values below are worked out from
// these exact dates, so moving one of them changes several tests.
class AttendanceStateTest : public SchoolTest {
protected:
    void SetUp() override
    {
        // Comes first because the students below need the classes and the accounts it creates.
        SchoolTest::SetUp();
        // Lower case on purpose: the first test expects the name to come back as "Ani Rahma" at
        // the head of the list.
        ani = student(QStringLiteral("ani rahma"), klass, QStringLiteral("1001"));
        budi = student(QStringLiteral("Budi Santoso"), klass, QStringLiteral("1002"));
        citra = student(QStringLiteral("Citra Dewi"), klass, QStringLiteral("1003"));
        dedi = student(QStringLiteral("Dedi Kurnia"), klass, QStringLiteral("1004"));
        eka = student(QStringLiteral("Eka Putra"), klass, QStringLiteral("1005"));
        fajar = student(QStringLiteral("Fajar Ramadhan"), klass, QStringLiteral("1006"));
        // The outsider: Zaki has a leave running through most of the month and a stored row on the
        // 11th, so a query that fails to limit itself to the class would bring him in.
        zaki = student(QStringLiteral("Zaki Other"), otherClass, QStringLiteral("2001"));
        // Ani left sick on the 10th, due back on the 12th, still away; Citra left on the 9th for
        // an errand, due back on the 10th, and is also suspended on the 11th; Fajar came back.
        sql(QStringLiteral(
                "INSERT INTO permission_requests (student_id, reason, departure_time, expected_return_time, status,"
                " actual_return_time) VALUES"
                " ('%1', 'sakit', '2026-03-10 12:00+07', '2026-03-12 12:00+07', 'menunggu', NULL),"
                " ('%2', 'keperluan', '2026-03-09 12:00+07', '2026-03-10 12:00+07', 'menunggu', NULL),"
                " ('%3', 'pangkas', '2026-03-10 12:00+07', '2026-03-10 14:00+07', 'tepat_waktu', '2026-03-10 13:50+07'),"
                " ('%4', 'sakit', '2026-03-01 12:00+07', '2026-03-30 12:00+07', 'menunggu', NULL)")
                .arg(ani, citra, fajar, zaki));
        // Budi is suspended twice; a proposal not yet approved locks nothing.
        sql(QStringLiteral(
                "INSERT INTO bk_skorsing (student_id, class_id, tanggal_mulai, tanggal_selesai, status) VALUES"
                " ('%1', '%3', '2026-03-03', '2026-03-05', 'aktif'),"
                " ('%1', '%3', '2026-03-20', '2026-03-21', 'aktif'),"
                " ('%2', '%3', '2026-03-11', '2026-03-11', 'aktif'),"
                " ('%4', '%3', '2026-03-11', '2026-03-13', 'diajukan')")
                .arg(budi, citra, klass, dedi));
        // Stored rows: Ani's automatic-looking row, Budi's manual one, Eka's from the subject
        // teacher's periods, Zaki's (another class) on the same day, and Citra's partly present
        // one entered by hand on a day of her leave.
        sql(QStringLiteral(
                "INSERT INTO attendance (student_id, class_id, date, status, is_manual, from_period, ht_jams, notes)"
                " VALUES ('%1', '%5', '2026-03-11', 'hadir', false, false, NULL, NULL),"
                " ('%2', '%5', '2026-03-04', 'hadir', true, false, NULL, NULL),"
                " ('%3', '%5', '2026-03-11', 'hadir_tidak_lengkap', false, true, '{2,3}', 'Tidak lengkap'),"
                " ('%4', '%6', '2026-03-11', 'sakit', true, false, NULL, NULL),"
                " ('%7', '%5', '2026-03-12', 'hadir_tidak_lengkap', true, false, '{1}', 'Tidak lengkap')")
                .arg(ani, budi, eka, zaki, klass, otherClass, citra));
        // Constructing the provider loads nothing; the tests start that themselves through
        // loadOn() or loadAttendance().
        provider = std::make_unique<AttendanceProvider>(as(kHomeroom));
    }
    void TearDown() override
    {
        // The provider was built on a client that the base fixture owns, so it has to go before
        // the base TearDown destroys that client.
        provider.reset();
        SchoolTest::TearDown();
    }

    // Puts the sheet on a day of March and waits for its rows. The date is set first because
    // loadAttendance() is given just the class and takes the day from the provider.
    void loadOn(int d)
    {
        provider->setDate(day(d));
        testing_support::waitFor(provider->loadAttendance(klass));
        // A failed load does not throw; it ends normally and leaves a message in error(). Without
        // this check a test would go on with an empty sheet. ASSERT leaves this helper alone, so
        // the calling test still continues.
        ASSERT_FALSE(provider->error()) << provider->error()->toStdString();
    }
    // The columns argument is pasted in as an SQL expression, so a caller may join several columns
    // into one string and compare them at once.
    QString storedRow(const QString& studentId, const QString& date, const QString& columns)
    {
        return scalar(QStringLiteral("SELECT %1 FROM attendance WHERE student_id = '%2' AND date = '%3'")
                          .arg(columns, studentId, date));
    }

    QString ani, budi, citra, dedi, eka, fajar, zaki;
    std::unique_ptr<AttendanceProvider> provider;
};

} // namespace

// Goes through the days around each leave and suspension and checks what the sheet shows, whether
// the student is locked and which reason is given. The second half checks that counts and payload
// use those automatic statuses and not the stored ones.
TEST_F(AttendanceStateTest, AutomaticStatusesLocksAndReasonsFollowTheDate)
{
    // One student on one day. An empty status means that the sheet shows nothing for him, and the
    // student is a pointer to the fixture's field holding the id.
    struct Case {
        const char* label;
        int date;
        QString* student;
        const char* shown;  // what the sheet shows
        bool locked;        // an automatic status of the date
        const char* reason; // "" = none
    } cases[] = {
        {"the day before departure", 9, &ani, "", false, ""},
        {"the departure day", 10, &ani, "pulang_sakit", true, "Izin"},
        {"a stored row not entered by hand gives way", 11, &ani, "pulang_sakit", true, "Izin"},
        {"the expected return's day", 12, &ani, "pulang_sakit", true, "Izin"},
        {"the day after the expected return", 13, &ani, "absen", true, "Izin"},
        {"the day before a suspension", 2, &budi, "", false, ""},
        {"a suspension's first day", 3, &budi, "skor", true, "BO"},
        {"a stored row entered by hand gives way too", 4, &budi, "skor", true, "BO"},
        {"a suspension's last day", 5, &budi, "skor", true, "BO"},
        {"between two suspensions", 6, &budi, "", false, ""},
        {"the second suspension's first day", 20, &budi, "skor", true, "BO"},
        {"the second suspension's last day", 21, &budi, "skor", true, "BO"},
        {"a permission's day of a suspended student", 10, &citra, "pulang_izin", true, "BO"},
        {"a suspension before a permission", 11, &citra, "skor", true, "BO"},
        {"a permission after a one-day suspension, over a partly present row", 12, &citra, "absen", true, "BO"},
        {"a returned permission locks nothing", 10, &fajar, "", false, ""},
        {"a proposed suspension locks nothing", 12, &dedi, "", false, ""},
    };
    // Each case loads its day afresh, so no case builds on the sheet left by the one before.
    for (const Case& c : cases) {
        loadOn(c.date);
        const QString id = *c.student;
        // Ani shows how a leave unfolds: away from the 10th and due on the 12th, she is
        // pulang_sakit on those three days and absen from the 13th, because no return is recorded.
        // Her stored hadir on the 11th does not count. For Citra the suspension on the 11th comes
        // before her overdue leave, which shows again on the 12th.
        EXPECT_EQ(provider->getStatusForStudent(id), QString::fromLatin1(c.shown)) << c.label;
        EXPECT_EQ(provider->isLocked(id), c.locked) << c.label;
        // The reason does not simply name what locks the day. Citra's is "BO" on the 10th and 12th
        // too, when her leave sets the status, because she also has an active suspension. Budi's
        // is empty on the 6th, since without a lock there is no reason.
        EXPECT_EQ(provider->lockReasonFor(id).value_or(QString()), QString::fromLatin1(c.reason)) << c.label;
        // Expected even on the 2nd, when no student of 7A is locked yet: the answer concerns the
        // leaves and suspensions of the class, not the day on show.
        EXPECT_TRUE(provider->hasActiveLocks()) << c.label;
        // A locked student refuses a manual status and nothing becomes unsaved.
        if (c.locked) {
            // The refusal is silent, so it is seen just in the unchanged status and in the sheet
            // not counting as edited.
            provider->setStatus(id, QStringLiteral("izin"));
            EXPECT_EQ(provider->getStatusForStudent(id), QString::fromLatin1(c.shown)) << c.label;
            EXPECT_FALSE(provider->hasUnsavedChanges()) << c.label;
        }
    }
    // What the sheet counts and saves is the automatic status; a partly present row that gave way
    // keeps no missed lessons.
    loadOn(4);
    // Budi's stored row for the 4th says hadir, so a count taken from the stored rows would give
    // one here.
    EXPECT_EQ(provider->totalHadir(), 0);
    EXPECT_EQ(provider->totalSkor(), 1);
    loadOn(12);
    // Citra's partly present row is the one stored for the 12th, and her automatic absen has
    // replaced it.
    EXPECT_EQ(provider->totalHt(), 0);
    // Counts Citra's rows in the payload. The increment sits inside the condition, after the match
    // on her id, and the count is checked at the end because the comparison in the loop would pass
    // unnoticed if she were missing.
    int citraRows = 0;
    for (const QJsonObject& row : provider->savePayload(klass))
        if (row.value("student_id").toString() == citra && ++citraRows)
            EXPECT_EQ(QJsonDocument(row).toJson(QJsonDocument::Compact).toStdString(),
                      QStringLiteral(R"({"class_id":"%1","date":"2026-03-12","ht_jams":null,"is_manual":true,)"
                                     R"("notes":null,"status":"absen","student_id":"%2"})")
                          .arg(klass, citra)
                          .toStdString());
    EXPECT_EQ(citraRows, 1);

    // Another class's students never come in, and their stored rows are dropped.
    loadOn(11);
    // Zaki has a row for this very date, so its absence here comes from the class and not from the
    // day.
    for (const AttendanceModel& r : provider->records())
        EXPECT_NE(r.studentId, zaki);
    EXPECT_EQ(provider->students().size(), 6);
    EXPECT_EQ(provider->students().first().fullName, QStringLiteral("Ani Rahma")) << "A to Z, in title case";
}

// Takes one day through its whole life: edit, payload, save, mark-all and reset. On the 11th the
// class has two automatic rows (Ani, Citra), one from the subject teacher (Eka) and three that are
// free to edit (Budi, Dedi, Fajar).
TEST_F(AttendanceStateTest, SavingSendsFilledRowsKeepsTheSubjectTeachersRowsAndTheirPeriods)
{
    loadOn(11);
    // Two separate locks: this one comes from the stored row being a subject teacher's, the next
    // from a leave or suspension on the date. Either is enough to make setStatus() do nothing.
    EXPECT_TRUE(provider->isGuruMapelLocked(eka));
    EXPECT_FALSE(provider->isLocked(eka));
    provider->setStatus(eka, QStringLiteral("hadir"));
    EXPECT_EQ(provider->getStatusForStudent(eka), QStringLiteral("hadir_tidak_lengkap")) << "the subject teacher's row";
    // Dedi is free to edit although his suspension would cover this day, because it is merely
    // proposed. A partly present status is entered in three parts: the status, the note and the
    // numbers of the missed lessons.
    provider->setStatus(dedi, QStringLiteral("hadir_tidak_lengkap"));
    provider->setNotesForStudent(dedi, QStringLiteral("Tidak lengkap: tidak hadir Jam 07:30 (Fikih, -)"));
    provider->setHtJamsForStudent(dedi, QList<int>{1, 3});
    provider->setStatus(fajar, QStringLiteral("sakit"));
    EXPECT_TRUE(provider->hasUnsavedChanges());
    // Automatic statuses count as filled even though nobody entered them; of the six students just
    // Budi is left, his suspensions lying before and after the 11th.
    EXPECT_EQ(provider->filledCount(), 5) << "Ani, Citra (automatic), Eka, Dedi, Fajar";

    QMap<QString, QJsonObject> sent;
    for (const QJsonObject& row : provider->savePayload(klass)) {
        // Pins the exact set of columns sent. The object returns its keys sorted, so the list is
        // in alphabetical order. Neither from_period nor updated_by is among them, which is why
        // both are checked in the database after the save.
        EXPECT_EQ(row.keys(),
                  (QStringList{"class_id", "date", "ht_jams", "is_manual", "notes", "status", "student_id"}));
        EXPECT_EQ(row.value("date").toString(), QStringLiteral("2026-03-11"));
        EXPECT_EQ(row.value("class_id").toString(), klass);
        sent.insert(row.value("student_id").toString(), row);
    }
    // ASSERT, because the lookups below would quietly create an empty object for a student who is
    // missing from the map.
    ASSERT_EQ(sent.size(), 5) << "Budi has no status on the 11th and is not sent";
    EXPECT_EQ(sent[ani].value("status").toString(), QStringLiteral("pulang_sakit"));
    EXPECT_TRUE(sent[ani].value("is_manual").toBool()) << "an automatic row is sent as manual";
    EXPECT_EQ(sent[citra].value("status").toString(), QStringLiteral("skor"));
    EXPECT_FALSE(sent[eka].value("is_manual").toBool()) << "the subject teacher's lock survives the save";
    EXPECT_EQ(sent[eka].value("ht_jams").toArray(), (QJsonArray{2, 3}));
    EXPECT_EQ(sent[dedi].value("ht_jams").toArray(), (QJsonArray{1, 3}));
    EXPECT_TRUE(sent[fajar].value("notes").isNull());
    EXPECT_TRUE(sent[fajar].value("ht_jams").isNull());

    // The result is the number of rows saved, the same five as in the payload.
    EXPECT_EQ(testing_support::waitFor(provider->saveAll(klass)), 5);
    EXPECT_FALSE(provider->hasUnsavedChanges());
    // from_period is still true although the payload does not mention it, so saving has to leave
    // the stored value alone. If it were reset, the next load would no longer treat Eka's row as
    // the subject teacher's.
    EXPECT_EQ(storedRow(eka, "2026-03-11", "status || ',' || is_manual || ',' || from_period || ',' || ht_jams::text"),
              QStringLiteral("hadir_tidak_lengkap,false,true,{2,3}"));
    EXPECT_EQ(storedRow(ani, "2026-03-11", "status || ',' || is_manual"), QStringLiteral("pulang_sakit,true"));
    EXPECT_EQ(storedRow(dedi, "2026-03-11", "ht_jams::text || notes"),
              QStringLiteral("{1,3}Tidak lengkap: tidak hadir Jam 07:30 (Fikih, -)"));
    // The payload names no author, so this value has to come from the account that is signed in.
    EXPECT_EQ(storedRow(dedi, "2026-03-11", "updated_by"), homeroom);

    // Mark-all passes over the locked rows and overwrites a status entered before.
    loadOn(11);
    // Three rows change: Budi had no status, Dedi was partly present and Fajar was sick. Ani and
    // Citra are held by their automatic statuses and Eka by the subject teacher's row, and Eka's
    // partly present status is not part of totalHadir().
    provider->markAllHadir();
    EXPECT_EQ(provider->getStatusForStudent(fajar), QStringLiteral("hadir"));
    EXPECT_EQ(provider->getStatusForStudent(ani), QStringLiteral("pulang_sakit"));
    EXPECT_EQ(provider->getStatusForStudent(eka), QStringLiteral("hadir_tidak_lengkap"));
    EXPECT_EQ(provider->totalHadir(), 3) << "Budi, Dedi, Fajar";

    // Reset removes the day's rows; the automatic ones come back with the reload.
    testing_support::waitFor(provider->resetAttendance(klass));
    // Zero includes Eka: the reset deletes the subject teacher's row as well, though it could not
    // be edited in the sheet.
    EXPECT_EQ(
        scalar(
            QStringLiteral("SELECT count(*) FROM attendance WHERE date = '2026-03-11' AND class_id = '%1'").arg(klass)),
        QStringLiteral("0"));
    EXPECT_EQ(provider->getStatusForStudent(ani), QStringLiteral("pulang_sakit"));
    // Ani and Citra, whose statuses are worked out from leave and suspension again and need no
    // stored row.
    EXPECT_EQ(provider->filledCount(), 2);
}

// Guards against saving one day's or class's statuses under another. Futures are held without
// waiting for them, so the test can look at the sheet while a load is still running.
TEST_F(AttendanceStateTest, LoadsClearTheFormerRowsAndASaveIsRefusedUntilTheRowsAreThoseOfTheSheet)
{
    loadOn(11);
    ASSERT_FALSE(provider->records().isEmpty());

    // An overtaken load leaves everything to the newer one.
    provider->setDate(day(4));
    // Kept and not awaited, so that a second load can start while this one is under way.
    auto first = provider->loadAttendance(klass);
    // The rows are dropped inside the call itself, before an answer arrives, because the date no
    // longer matches them.
    EXPECT_TRUE(provider->records().isEmpty()) << "the 11th's rows are gone as soon as the load starts";
    EXPECT_THROW(testing_support::waitFor(provider->saveAll(klass)), AppException) << "while loading";
    provider->setDate(day(11));
    auto second = provider->loadAttendance(klass);
    testing_support::waitFor(std::move(first));
    // On a loaded machine the newer load can be done first; only while it runs must loading stay.
    if (!second.isReady())
        EXPECT_TRUE(provider->isLoading()) << "the overtaken load does not end the loading";
    testing_support::waitFor(std::move(second));
    EXPECT_FALSE(provider->isLoading());
    // Tells the two loads apart: on the 4th Budi is suspended and would show "skor", while on the
    // 11th he has no status.
    EXPECT_EQ(provider->getStatusForStudent(budi), QString()) << "the 11th's, not the 4th's";
    EXPECT_EQ(provider->getStatusForStudent(eka), QStringLiteral("hadir_tidak_lengkap"));

    // Another date than the loaded one, another class, and a failed load are all refused.
    provider->setDate(day(12));
    // Just the date was moved, so the rows on show are still the 11th's and would be written to
    // the 12th.
    EXPECT_THROW(testing_support::waitFor(provider->saveAll(klass)), AppException);
    // Back on the loaded date, so that the next refusal rests on the class alone.
    provider->setDate(day(11));
    EXPECT_THROW(testing_support::waitFor(provider->saveAll(otherClass)), AppException);
    // The id is no UUID, which makes the load fail; waiting for it still does not throw.
    testing_support::waitFor(provider->loadAttendance(QStringLiteral("bukan-uuid")));
    ASSERT_TRUE(provider->error());
    EXPECT_TRUE(provider->records().isEmpty());
    // Written out instead of EXPECT_THROW because the message is checked too. ADD_FAILURE covers
    // the case where nothing is thrown.
    try {
        testing_support::waitFor(provider->saveAll(klass));
        ADD_FAILURE() << "saved after a failed load";
    } catch (const AppException& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Exception: Gagal menyimpan: ")));
    }
}

// Covers the reload of a class and day already on show, where clearing the sheet would make it
// flicker, and the three things that can happen while it runs: an edit, a save or nothing.
TEST_F(AttendanceStateTest, AReloadOfTheRowsOnShowKeepsThemUntilTheNewOnesArriveAndNeverOverAChangeMadeMeanwhile)
{
    // The rows are kept just when both class and day match what is loaded; changing either one
    // clears them.
    const struct {
        const char* label;
        int date;
        QString* classId;
        bool kept;
    } cases[] = {
        {"the same class and day", 11, &klass, true},
        {"another day", 12, &klass, false},
        {"another class", 11, &otherClass, false},
    };
    for (const auto& c : cases) {
        // Every case starts from the loaded sheet of 7A on the 11th, with its six students.
        loadOn(11);
        provider->setDate(day(c.date));
        auto load = provider->loadAttendance(*c.classId);
        EXPECT_TRUE(provider->isLoading()) << c.label;
        // Read before waiting for the load, so this is the sheet as the user sees it meanwhile.
        EXPECT_EQ(provider->students().size(), c.kept ? 6 : 0) << c.label;
        EXPECT_EQ(provider->records().isEmpty(), !c.kept) << c.label;
        // When the rows are cleared the loaded class is forgotten too, so an empty sheet does not
        // pass for one that belongs to a class.
        EXPECT_EQ(provider->loadedClassId().has_value(), c.kept) << c.label;
        EXPECT_EQ(provider->getStatusForStudent(eka), c.kept ? kHt : QString()) << c.label;
        testing_support::waitFor(std::move(load));
        EXPECT_EQ(provider->loadedClassId(), *c.classId) << c.label;
    }

    // Another client marks Dedi absent; the teacher marks Fajar sick while the reload runs: the
    // reload leaves the rows on show.
    loadOn(11);
    // Writes around the provider, as a second device would. A student has one row for a date, so
    // the insert turns into an update if the row exists, and that changes the status alone. Dedi's
    // first call inserts, while Fajar's later one updates the row saved by then.
    const auto otherClient = [&](const QString& student, const char* status) {
        sql(QStringLiteral("INSERT INTO attendance (student_id, class_id, date, status, is_manual) VALUES ('%1', '%2',"
                           " '2026-03-11', '%3', true) ON CONFLICT (student_id, date) DO UPDATE SET status ="
                           " EXCLUDED.status")
                .arg(student, klass, QString::fromLatin1(status)));
    };
    // Stored before the reload begins, so the reload's answer contains it and dropping that answer
    // can be noticed.
    otherClient(dedi, "absen");
    auto reload = provider->loadAttendance(klass);
    provider->setStatus(fajar, QStringLiteral("sakit"));
    testing_support::waitFor(std::move(reload));
    EXPECT_FALSE(provider->isLoading());
    EXPECT_EQ(provider->getStatusForStudent(fajar), QStringLiteral("sakit"));
    EXPECT_TRUE(provider->hasUnsavedChanges());
    // The answer is discarded as a whole and not merged: Dedi stays empty on the sheet although
    // the database already has him as absen.
    EXPECT_EQ(provider->getStatusForStudent(dedi), QString());

    // A save while the kept rows reload is taken, and the saved rows stay on show.
    reload = provider->loadAttendance(klass);
    // Dedi has no status on this sheet and is therefore not sent, which leaves the other client's
    // absen untouched; the last reload below brings it in.
    EXPECT_EQ(testing_support::waitFor(provider->saveAll(klass)), 4) << "Ani, Citra, Eka, Fajar";
    testing_support::waitFor(std::move(reload));
    // The running reload may have read the rows before the save, so its answer must not replace
    // what was just saved.
    EXPECT_EQ(provider->getStatusForStudent(fajar), QStringLiteral("sakit"));
    EXPECT_EQ(storedRow(fajar, "2026-03-11", "status || ' ' || is_manual"), QStringLiteral("sakit true"));
    EXPECT_FALSE(provider->hasUnsavedChanges());

    // With nothing changed meanwhile, the reload's rows replace them.
    otherClient(fajar, "izin");
    // No edit or save takes place during this load, so its answer is accepted and both changes of
    // the other client appear.
    testing_support::waitFor(provider->loadAttendance(klass));
    EXPECT_EQ(provider->getStatusForStudent(dedi), QStringLiteral("absen"));
    EXPECT_EQ(provider->getStatusForStudent(fajar), QStringLiteral("izin"));
}

// Missed lessons are stored as numbers but chosen by label, so this test follows them from numbers
// to labels and back. Numbers count the day's lessons by start time: 07:30 is 1, 08:10 is 2 and
// 08:50 is 3.
TEST_F(AttendanceStateTest, TheMissedPeriodSelectionIsRebuiltFromTheStoredPeriodsOfTheDay)
{
    const QString fikih = scalar(QStringLiteral("INSERT INTO subjects (name) VALUES ('Fikih') RETURNING id"));
    const QString mtk = scalar(QStringLiteral("INSERT INTO subjects (name) VALUES ('Matematika') RETURNING id"));
    // Wednesday (day 3): three lessons; the 11th of March 2026 is a Wednesday.
    sql(QStringLiteral("INSERT INTO schedules (class_id, subject_id, teacher_id, day, start_time, end_time) VALUES"
                       " ('%1', '%2', '%4', 3, '08:10', '08:50'), ('%1', '%3', NULL, 3, '07:30', '08:10'),"
                       " ('%1', '%3', '%4', 3, '08:50', '09:30'), ('%1', '%2', '%4', 1, '07:30', '08:10')")
            .arg(klass, fikih, mtk, dutyOn));
    // The day has three lessons, so 5 stands for a stored number that no longer has a lesson.
    sql(QStringLiteral("UPDATE attendance SET ht_jams = '{2,3,5}' WHERE student_id = '%1'").arg(eka));
    WaliKelasService service(as(kHomeroom));
    const QList<ClassLessonModel> records =
        testing_support::waitFor(service.getTodaySchedulesForClass(klass, QDate(2026, 3, 11)));
    // The fourth lesson is on a Monday and has to be left out.
    ASSERT_EQ(records.size(), 3);
    // The list runs from the latest lesson to the earliest, the reverse of the numbering, so a
    // lesson's place in it must not be taken for its number.
    EXPECT_EQ(records.first().startTime, QStringLiteral("08:50:00")) << "latest first";
    EXPECT_EQ(records.first().day, 3);
    EXPECT_EQ(records.first().subjectName, QStringLiteral("Matematika"));
    EXPECT_EQ(records.first().teacherName, QStringLiteral("Agus Salim"));
    EXPECT_EQ(records.last().teacherName, std::nullopt) << "a lesson without a teacher";
    // The provider labels and numbers the lessons.
    const QList<ClassLessonModel>& lessons = records;
    // The label cuts "08:50:00" down to hours and minutes and puts a dash where the teacher is
    // missing.
    EXPECT_EQ(AttendanceProvider::lessonLabel(lessons.first()), QStringLiteral("Jam 08:50 (Matematika, Agus Salim)"));
    EXPECT_EQ(AttendanceProvider::lessonLabel(lessons.last()), QStringLiteral("Jam 07:30 (Matematika, -)"));
    // A Sunday offers the lessons of the whole week.
    EXPECT_EQ(testing_support::waitFor(service.getTodaySchedulesForClass(klass, QDate(2026, 3, 15))).size(), 4);

    loadOn(11);
    // Fajar is marked as partly present without any lessons chosen, to contrast with Eka's stored
    // ones.
    provider->setStatus(fajar, QStringLiteral("hadir_tidak_lengkap"));
    // Contains the students whose status on the sheet is partly present, with their labels. Fajar
    // is included with an empty list, so that his lessons can still be chosen.
    const auto selection = provider->missedPeriodSelection(lessons);
    ASSERT_EQ(selection.size(), 2);
    ASSERT_TRUE(selection.contains(eka) && selection.contains(fajar));
    const QStringList ekaLabels = selection.value(eka);
    // 2 and 3 become the 08:10 and 08:50 lessons, and 5 gets a placeholder label that carries its
    // number.
    EXPECT_EQ(ekaLabels, (QStringList{"Jam 08:10 (Fikih, Agus Salim)", "Jam 08:50 (Matematika, Agus Salim)",
                                      AttendanceProvider::unknownPeriodLabel(5)}));
    EXPECT_TRUE(selection.value(fajar).isEmpty());
    // Saving the selection unchanged keeps the stored periods, the one without a lesson included.
    EXPECT_EQ(AttendanceProvider::htJamsFromLabels(ekaLabels, AttendanceProvider::lessonNumbering(lessons)),
              (QList<int>{2, 3, 5}));
    // No labels give no value at all and not an empty list.
    EXPECT_EQ(AttendanceProvider::htJamsFromLabels({}, AttendanceProvider::lessonNumbering(lessons)), std::nullopt);
    // Another date's load starts afresh: Eka has no row on the 12th.
    loadOn(12);
    // Citra does have a partly present row stored for the 12th, but her overdue leave overrides
    // it, so she is not offered either.
    EXPECT_TRUE(provider->missedPeriodSelection(lessons).isEmpty());
}

// Checks the right to save at the service level, where a refusal arrives as a readable message,
// then the duty teacher's roster, class list and sheet.
TEST_F(AttendanceStateTest, HomeroomAndDutyTeachersSaveTheClassOthersAreRefused)
{
    WaliKelasService mine(as(kHomeroom));
    ASSERT_TRUE(testing_support::waitFor(mine.getMyClass(homeroom)));
    EXPECT_EQ(testing_support::waitFor(mine.getMyClass(homeroom))->name, QStringLiteral("7A"));
    // Being on duty makes nobody a homeroom teacher, so there is no class to return for him.
    EXPECT_FALSE(testing_support::waitFor(mine.getMyClass(dutyOn)));

    // One row reused for all four callers, so that the account is the sole difference between
    // them.
    const QList<QJsonObject> row{{{"student_id", dedi},
                                  {"class_id", klass},
                                  {"date", "2026-03-11"},
                                  {"status", "izin"},
                                  {"notes", QJsonValue()},
                                  {"is_manual", true},
                                  {"ht_jams", QJsonValue()}}};
    struct Case {
        const char* label;
        QString email;
        bool accepted;
    } cases[] = {
        {"homeroom teacher of the class", kHomeroom, true},
        {"homeroom teacher of another class", kOtherHomeroom, false},
        {"duty teacher on today's roster", kDutyOn, true},
        {"duty teacher off today's roster", kDutyOff, false},
    };
    for (const Case& c : cases) {
        WaliKelasService service(as(c.email));
        try {
            // A row that is wrongly accepted fails on the line after this one, and one that is
            // wrongly refused fails in the handler. The homeroom teacher comes before the duty
            // teacher, which decides whose id is found in updated_by afterwards.
            testing_support::waitFor(service.upsertAttendanceBatch(row));
            EXPECT_TRUE(c.accepted) << c.label;
        } catch (const AppException& e) {
            EXPECT_FALSE(c.accepted) << c.label << ": " << e.what();
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Exception: Gagal menyimpan data: Akses ditolak"))
                << c.label;
        }
        try {
            // No attendance is stored for the 1st, so the row checked below survives. It also
            // shows that deleting nothing is no error for a rightful caller, while others are
            // refused all the same.
            testing_support::waitFor(service.deleteAttendanceByDate(klass, QDate(2026, 3, 1)));
            EXPECT_TRUE(c.accepted) << c.label;
        } catch (const AppException& e) {
            EXPECT_FALSE(c.accepted) << c.label;
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Exception: Gagal menghapus data: Akses ditolak"));
        }
    }
    EXPECT_EQ(storedRow(dedi, "2026-03-11", "updated_by"), dutyOn) << "the last accepted writer";

    // The duty teacher's roster follows the device clock's weekday; the duty sheet lists every class.
    PiketService piket(as(kDutyOn));
    // Seven hours ahead of UTC is the date in Jakarta, the zone from which SetUp took today's
    // weekday for the roster. The machine's own date could be a day off from it.
    const QDate today = QDateTime::currentDateTimeUtc().addSecs(7 * 3600).date();
    platform::ScopedOverride<platform::ManualClock> clock(QDateTime(today, QTime(8, 0)));
    EXPECT_TRUE(testing_support::waitFor(piket.isUserScheduledForPiketToday(dutyOn)));
    EXPECT_FALSE(testing_support::waitFor(piket.isUserScheduledForPiketToday(dutyOff)));
    // Moving the clock is enough to change the answer, since the roster stays as it is. If today
    // is a Saturday, the second teacher is off on Sunday and on duty on Monday.
    clock->set(QDateTime(today.addDays(1), QTime(8, 0)));
    EXPECT_FALSE(testing_support::waitFor(piket.isUserScheduledForPiketToday(dutyOff)));
    clock->set(QDateTime(today.addDays(2), QTime(8, 0)));
    EXPECT_TRUE(testing_support::waitFor(piket.isUserScheduledForPiketToday(dutyOff))) << "the day after tomorrow";
    // Chosen to test the order: by text "10A" would come before "7A", so the grade has to be
    // compared as a number, and the class without a grade goes last.
    sql(QStringLiteral("INSERT INTO classes (name, grade) VALUES ('Tahfidz', NULL), ('10A', 10), ('7C', 7)"));
    QStringList names;
    for (const ClassModel& c : testing_support::waitFor(piket.getClasses()))
        names.append(c.name);
    EXPECT_EQ(names, (QStringList{"7A", "7B", "7C", "10A", "Tahfidz"}));

    // The duty teacher's sheet of another class saves through the same state.
    AttendanceProvider duty(as(kDutyOn));
    duty.setDate(day(11));
    testing_support::waitFor(duty.loadAttendance(klass));
    duty.setStatus(fajar, QStringLiteral("absen"));
    // Ani and Citra by their automatic statuses, Eka from the subject teacher, Dedi with the izin
    // saved in the loop above, and Fajar.
    EXPECT_EQ(testing_support::waitFor(duty.saveAll(klass)), 5);
    EXPECT_EQ(storedRow(fajar, "2026-03-11", "status"), QStringLiteral("absen"));
}

// Suspensions are fetched by student without regard to a date; the caller picks the day with
// covers(). That is how Budi's two, more than two weeks apart, arrive together.
TEST_F(AttendanceStateTest, SuspensionsOfTheStudentsComeWhateverTheirDaysAndNothingIsAskedForNone)
{
    BkService bk(as(kHomeroom));
    // No students give an empty result and not an error or everybody's suspensions.
    EXPECT_TRUE(testing_support::waitFor(bk.getSkorsingAktifForStudents({})).isEmpty());
    const QList<SkorsingModel> found = testing_support::waitFor(bk.getSkorsingAktifForStudents({budi, citra, dedi}));
    // Two of Budi's and one of Citra's. ASSERT, because the lines below index into the list.
    ASSERT_EQ(found.size(), 3) << "Dedi's is only proposed";
    EXPECT_EQ(found[0].tanggalMulai.date(), QDate(2026, 3, 20)) << "latest first day first";
    EXPECT_EQ(found[0].studentName, QStringLiteral("Budi Santoso"));
    EXPECT_EQ(found[0].className, QStringLiteral("7A"));
    // Ordered by first day, the list holds the 20th, the 11th and the 3rd, so the last entry is
    // Budi's suspension from the 3rd to the 5th. Its last day still counts and the day after does
    // not.
    EXPECT_TRUE(found[2].covers(QDate(2026, 3, 5)));
    EXPECT_FALSE(found[2].covers(QDate(2026, 3, 6)));
}
