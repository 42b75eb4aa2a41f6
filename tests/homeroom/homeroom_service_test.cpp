// The homeroom data service's dashboard counts, records, Quran, verification, absence, cash,
// asset and textbook operations against a local backend, as the class's homeroom teacher and as
// the teacher of another class (whose writes the database refuses), and the attendance range of a
// semester of a class of thirty, past the reply cap.
#include "../attendance/attendance_fixture.h"

#include "helpers/app_exception.h"
#include "models/book_model.h"
#include "models/class_asset_model.h"
#include "models/class_cash_model.h"
#include "models/memorization_model.h"
#include "models/quran_reading_model.h"
#include "models/skorsing_model.h"
#include "models/student_record_model.h"
#include "services/wali_kelas_service.h"

#include "platform/clock.h"
#include "platform/services.h"

#include "support/async.h"
#include "support/time_zone.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QTimeZone>
#include <ctime>
#include <gtest/gtest.h>

using namespace attendance_tests;
namespace ts = testing_support;

namespace {

// The day both clock-driven tests pin as today. The literals '2026-03-09' and '2026-03-11' in the
// first test mean yesterday and tomorrow relative to it, so changing this date means changing them
// too.
const QDate kToday(2026, 3, 10);

// Gives each test two services over the same data that differ only in the account they act for:
// `mine` as the homeroom teacher of klass, `theirs` as the homeroom teacher of otherClass. The
// tests write through one service, try the same write through the other, and then read the tables
// with scalar() to see what was really stored.
class HomeroomServiceTest : public SchoolTest {
protected:
    // The base set-up has to come first, because student() puts its rows into klass and
    // otherClass, which the base class holds. The services are made last, when the students exist.
    void SetUp() override
    {
        SchoolTest::SetUp();
        ani = student(QStringLiteral("Ani Rahma"), klass, QStringLiteral("1001"));
        budi = student(QStringLiteral("Budi Santoso"), klass, QStringLiteral("1002"));
        cici = student(QStringLiteral("Cici Amelia"), klass, QStringLiteral("1003"));
        zaki = student(QStringLiteral("Zaki Other"), otherClass, QStringLiteral("2001"));
        mine = std::make_unique<WaliKelasService>(as(kHomeroom));
        theirs = std::make_unique<WaliKelasService>(as(kOtherHomeroom));
    }
    void TearDown() override
    {
        // Both services go before the base class takes its surroundings down. Left to the test
        // object's destructor, they would outlive SchoolTest::TearDown().
        mine.reset();
        theirs.reset();
        SchoolTest::TearDown();
    }
    // The failure's text of `task`, "" when it succeeded.
    template <typename T> static QString failureOf(QCoro::Task<T> task)
    {
        // The task runs only to its end or its first exception. A write that wrongly succeeds
        // yields "", which starts or ends with none of the expected messages, so the expectation
        // at the call fails too. Only exceptions derived from std::exception become text.
        try {
            ts::waitFor(std::move(task));
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    // Columns and values are pasted into the statement as SQL text, so the caller puts the quotes
    // around each text value and keeps the two lists in the same order. The id comes back as text,
    // ready to be used in a later statement.
    QString insertRow(const QString& table, const QString& columns, const QString& values)
    {
        return scalar(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING id").arg(table, columns, values));
    }

    // Ids, not names. The first three students belong to klass and zaki to otherClass, so his rows
    // are the control: a result that takes them in has lost its class filter.
    QString ani, budi, cici, zaki;
    std::unique_ptr<WaliKelasService> mine, theirs;
};

TEST_F(HomeroomServiceTest, CountsAndTodaysListsFollowTheClassAndTheLocalDay)
{
    ts::ScopedTimeZone wib("Asia/Jakarta"); // local time as on a device in Indonesia
    // Made after the time zone switch, because a QDateTime without a zone is local time: 09:00
    // here is 09:00 WIB, 02:00 UTC of the same date.
    platform::ScopedOverride<platform::ManualClock> clock(QDateTime(kToday, QTime(9, 0)));
    const QString today = kToday.toString(Qt::ISODate);
    EXPECT_EQ(ts::waitFor(mine->getTodayAttendanceCount(klass)), 0) << "a class without rows today";
    // Four rows, of which two count: Ani and Budi today in klass. Zaki's has the right day but the
    // other class, and Ani's second has the right class but yesterday's date. Cici gets no row
    // yet, which the absentee check at the end of the test relies on.
    sql(QStringLiteral("INSERT INTO attendance (student_id, class_id, date, status) VALUES ('%1', '%4', '%5', 'hadir'),"
                       " ('%2', '%4', '%5', 'sakit'), ('%3', '%6', '%5', 'hadir'), ('%1', '%4', '2026-03-09', 'absen')")
            .arg(ani, budi, zaki, klass, today, otherClass));
    EXPECT_EQ(ts::waitFor(mine->getTodayAttendanceCount(klass)), 2) << "every status counts, \"hadir\" included";

    // Suspensions: active over today, ending today, ending yesterday, proposed, another class's.
    const auto suspension = [&](const QString& studentId, const QString& classId, const QString& from,
                                const QString& to, const QString& status) {
        // The dates are inserted as plain day texts, so the first and last day carry no time of
        // day. The reason is the same for all rows, as only the days, class and status decide the
        // outcome.
        sql(QStringLiteral("INSERT INTO bk_skorsing (student_id, class_id, tanggal_mulai, tanggal_selesai, alasan,"
                           " status) VALUES ('%1', '%2', '%3', '%4', 'Berkelahi', '%5')")
                .arg(studentId, classId, from, to, status));
    };
    suspension(ani, klass, QStringLiteral("2026-03-09"), QStringLiteral("2026-03-11"), QStringLiteral("aktif"));
    suspension(budi, klass, QStringLiteral("2026-03-08"), today, QStringLiteral("aktif"));
    suspension(cici, klass, QStringLiteral("2026-03-05"), QStringLiteral("2026-03-09"), QStringLiteral("aktif"));
    suspension(cici, klass, today, QStringLiteral("2026-03-12"), QStringLiteral("diajukan"));
    suspension(zaki, otherClass, today, today, QStringLiteral("aktif"));
    // Ani's (9 to 11 March) and Budi's (8 to 10 March) cover the 10th, the last day included. Cici
    // has two rows and appears for neither: one ended on the 9th, the other covers today but is
    // 'diajukan', not 'aktif'.
    QStringList suspended;
    for (const SkorsingModel& s : ts::waitFor(mine->getTodaySkorsing(klass)))
        suspended << s.studentName.value_or(QString());
    EXPECT_EQ(suspended, QStringList({"Ani Rahma", "Budi Santoso"})) << "latest first day first";

    // Departures in WIB: 06:30 today (23:30 UTC yesterday), 23:50 today, 06:30 tomorrow, 23:50
    // yesterday; returned, late and refused ones count; another class's does not.
    const auto trip = [&](const QString& studentId, const QString& departure, const QString& status) {
        // The +07 is fixed in the text, so the instant stored does not depend on the database
        // session's time zone. The planned return is two hours after departure and the actual one
        // an hour after, except for 'menunggu', which has no return yet.
        sql(QStringLiteral("INSERT INTO permission_requests (student_id, reason, departure_time, expected_return_time,"
                           " actual_return_time, status) VALUES ('%1', 'pangkas', '%2+07', timestamptz '%2+07' +"
                           " interval '2 hours', CASE WHEN '%3' = 'menunggu' THEN NULL ELSE timestamptz '%2+07' +"
                           " interval '1 hour' END, '%3')")
                .arg(studentId, departure, status));
    };
    trip(ani, today + QStringLiteral(" 06:30"), QStringLiteral("tepat_waktu"));
    trip(budi, today + QStringLiteral(" 23:50"), QStringLiteral("terlambat"));
    trip(cici, QStringLiteral("2026-03-11 06:30"), QStringLiteral("menunggu"));
    trip(cici, QStringLiteral("2026-03-09 23:50"), QStringLiteral("ditolak"));
    trip(zaki, today + QStringLiteral(" 10:00"), QStringLiteral("menunggu"));
    // The times near midnight tell a local day from a UTC day. The UTC day of 10 March runs from
    // 07:00 WIB that day to 07:00 WIB the next, so a filter on it would drop Ani's 06:30 and take
    // in Cici's 06:30 of the 11th.
    QStringList departures;
    for (const PermissionRequestModel& p : ts::waitFor(mine->getTodayPermissions(klass)))
        departures << p.studentName.value_or(QString()) + QLatin1Char(' ') + p.departureTime.toString("HH:mm");
    // Latest departure first. The clock times match only if the model hands the departure over in
    // local time: Ani's would read 23:30 in UTC.
    EXPECT_EQ(departures, QStringList({"Budi Santoso 23:50", "Ani Rahma 06:30"}));

    // Records, verifications and links.
    const QString records = QStringLiteral("student_id, type, title, date");
    insertRow(QStringLiteral("student_records"), records,
              QStringLiteral("'%1', 'pelanggaran', 'Terlambat', '%2'").arg(ani, today));
    insertRow(QStringLiteral("student_records"), records,
              QStringLiteral("'%1', 'pelanggaran', 'Gawai', '%2'").arg(budi, today));
    insertRow(QStringLiteral("student_records"), records,
              QStringLiteral("'%1', 'prestasi', 'Juara', '%2'").arg(ani, today));
    // Zaki's achievement must not reach klass: with it the count below would be 2 instead of 1.
    insertRow(QStringLiteral("student_records"), records,
              QStringLiteral("'%1', 'prestasi', 'Juara', '%2'").arg(zaki, today));
    EXPECT_EQ(ts::waitFor(mine->getMisconductCount(klass)), 2);
    EXPECT_EQ(ts::waitFor(mine->getAchievementCount(klass)), 1);
    // Without any rows both keys are still there with 0, so a caller can read either one without
    // testing for it.
    EXPECT_EQ(ts::waitFor(mine->getVerificationSummary(klass)),
              (QHash<QString, int>{{"verified", 0}, {"unverified", 0}}));
    // Zaki's verified row belongs to the other class. Counted by mistake, it would make the
    // verified figure 2 rather than 1.
    sql(QStringLiteral("INSERT INTO student_verifications (student_id, is_verified) VALUES ('%1', true), ('%2', false),"
                       " ('%3', false), ('%4', true)")
            .arg(ani, budi, cici, zaki));
    EXPECT_EQ(ts::waitFor(mine->getVerificationSummary(klass)),
              (QHash<QString, int>{{"verified", 1}, {"unverified", 2}}));
    const QString module =
        insertRow(QStringLiteral("link_modules"), QStringLiteral("name"), QStringLiteral("'Kemenag'"));
    for (const char* access : {"all", "roles"})
        insertRow(QStringLiteral("links"), QStringLiteral("module_id, title, url, access_type"),
                  QStringLiteral("'%1', 'EMIS', 'https://emis.example', '%2'").arg(module, QLatin1String(access)));
    EXPECT_EQ(ts::waitFor(mine->getLinksCount()), 2) << "whatever the access settings";

    // Today's absentees: not "hadir", "hadir_tidak_lengkap" included.
    sql(QStringLiteral("INSERT INTO attendance (student_id, class_id, date, status) VALUES ('%1', '%2', '%3',"
                       " 'hadir_tidak_lengkap')")
            .arg(cici, klass, today));
    // The attendance rows from the start of the test are still in place. Of today's three in
    // klass, Ani's 'hadir' drops out and Budi's 'sakit' and Cici's new row remain; Ani's 'absen'
    // is of yesterday and stays out as well.
    QStringList absent;
    for (const QJsonObject& row : ts::waitFor(mine->getAbsentStudentsWithSubject(klass)))
        absent << row.value("status").toString();
    EXPECT_EQ(absent, QStringList({"hadir_tidak_lengkap", "sakit"})) << "Cici, then Budi: by name, descending";
}

// The steps build on one another: ids are read back from earlier writes, and the counts depend on
// which rows earlier steps have removed. A step added in the middle can shift the numbers further
// down.
TEST_F(HomeroomServiceTest, RecordsQuranAndVerificationsAreWrittenOnlyByTheClasssTeacher)
{
    platform::ScopedOverride<platform::ManualClock> clock(QDateTime(kToday, QTime(9, 0)));
    StudentRecordModel record;
    record.studentId = ani;
    record.type = QStringLiteral("prestasi");
    record.title = QStringLiteral("Juara 1 Tahfidz");
    record.date = QDateTime(kToday, QTime(0, 0));
    ts::waitFor(mine->createStudentRecord(record));
    // The same record, for a student who is not in this teacher's class. The single row found
    // below also shows that the refused insert left nothing behind.
    EXPECT_TRUE(failureOf(theirs->createStudentRecord(record)).startsWith("Exception: Gagal menambah data: "));
    const QList<StudentRecordModel> records = ts::waitFor(mine->getStudentRecords(klass));
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first().studentName.value_or(QString()), "Ani Rahma");
    // The message says that the data was already changed or deleted by another user, or that the
    // user may not change it. One text covers both causes, so it does not tell which of them
    // applied.
    EXPECT_EQ(
        failureOf(theirs->deleteStudentRecord(records.first().id)),
        "Exception: Gagal menghapus data: data sudah diubah atau dihapus pengguna lain, atau Anda tidak berhak mengubahnya")
        << "a refused delete is not reported as done";
    // Read straight from the table, so the check does not rest on what the service reports.
    EXPECT_EQ(scalar("SELECT count(*) FROM student_records"), "1");
    ts::waitFor(mine->deleteStudentRecord(records.first().id));
    EXPECT_EQ(scalar("SELECT count(*) FROM student_records"), "0");

    // Readings: an Iqro reading has no surah; an insert gives the reading back with its empty id.
    QuranReadingModel reading;
    reading.studentId = budi;
    reading.juz = 3;
    reading.fromAyat = 1;
    reading.toAyat = 12;
    reading.date = kToday;
    reading.createdBy = homeroom;
    EXPECT_EQ(ts::waitFor(mine->saveQuranReading(reading)).id, "");
    // The same object serves for the second reading. Its id is still empty, since the result of
    // the first save was only compared and not assigned, so this save adds a row for Ani and
    // leaves Budi's alone. The verse range 1 to 12 carries over.
    reading.studentId = ani;
    reading.juz = 30;
    reading.surah = QStringLiteral("An-Naba'");
    ts::waitFor(mine->saveQuranReading(reading));
    EXPECT_TRUE(failureOf(theirs->saveQuranReading(reading)).startsWith("Exception: Gagal menyimpan data: "));
    EXPECT_TRUE(ts::waitFor(mine->getQuranReadingStudentIds({})).isEmpty());
    // Budi has a reading too, but his is the Iqro one without a surah and he is not in the set.
    // Cici has no reading at all. The class list below does show both readings.
    EXPECT_EQ(ts::waitFor(mine->getQuranReadingStudentIds({ani, budi, cici})), QSet<QString>{ani});
    QList<QuranReadingModel> readings = ts::waitFor(mine->getQuranReadings(klass));
    ASSERT_EQ(readings.size(), 2);
    // Reading the row back is the way to its id, as the insert returned none. With the id filled
    // in, the next save changes this row instead of adding another.
    QuranReadingModel stored = ts::waitFor(mine->getQuranReadingsByStudent(ani)).first();
    stored.toAyat = 40;
    ts::waitFor(mine->saveQuranReading(stored));
    EXPECT_EQ(scalar(QStringLiteral("SELECT to_ayat FROM quran_readings WHERE id = '%1'").arg(stored.id)), "40");
    EXPECT_TRUE(failureOf(theirs->saveQuranReading(stored)).endsWith("tidak berhak mengubahnya"));
    EXPECT_TRUE(failureOf(theirs->deleteQuranReading(stored.id)).startsWith("Exception: Gagal menghapus data: "));
    ts::waitFor(mine->deleteQuranReading(stored.id));
    // What remains is Budi's reading.
    EXPECT_EQ(ts::waitFor(mine->getQuranReadings(klass)).size(), 1);

    MemorizationModel memorization;
    memorization.studentId = cici;
    memorization.juz = 30;
    memorization.surah = QStringLiteral("Al-Buruj");
    memorization.fromAyat = 1;
    memorization.toAyat = 22;
    memorization.date = kToday;
    ts::waitFor(mine->createMemorization(memorization));
    EXPECT_TRUE(failureOf(theirs->createMemorization(memorization)).startsWith("Exception: Gagal menambah data: "));
    const QList<MemorizationModel> memorized = ts::waitFor(mine->getMemorizationsByStudent(cici));
    ASSERT_EQ(memorized.size(), 1);
    EXPECT_EQ(ts::waitFor(mine->getMemorizations(klass)).size(), 1);
    // Asked of a row that exists, so the refusal comes from the account and not from a wrong id.
    // The delete by the class's own teacher right after it succeeds on the same id.
    EXPECT_TRUE(failureOf(theirs->deleteMemorization(memorized.first().id)).endsWith("tidak berhak mengubahnya"));
    ts::waitFor(mine->deleteMemorization(memorized.first().id));
    EXPECT_TRUE(ts::waitFor(mine->getMemorizations(klass)).isEmpty());

    // Verifications: none gives nothing; the upsert replaces the student's one row.
    EXPECT_FALSE(ts::waitFor(mine->getVerification(ani)).has_value());
    // The first call inserts and the second meets the same student. The value true together with a
    // row count of 1 shows that the second replaced the first row and did not add one.
    ts::waitFor(mine->upsertVerification({{"student_id", ani}, {"wali_kelas_id", homeroom}, {"is_verified", false}}));
    ts::waitFor(mine->upsertVerification({{"student_id", ani}, {"wali_kelas_id", homeroom}, {"is_verified", true}}));
    EXPECT_EQ(ts::waitFor(mine->getVerification(ani))->value("is_verified"), QJsonValue(true));
    EXPECT_EQ(scalar("SELECT count(*) FROM student_verifications"), "1");
    EXPECT_TRUE(failureOf(theirs->upsertVerification({{"student_id", budi}, {"is_verified", true}}))
                    .startsWith("Exception: Gagal menyimpan data: "));
    const QList<QJsonObject> withStudents = ts::waitFor(mine->getVerificationsWithStudent(klass));
    // Ani's is the only row, which also confirms that the refused upsert for Budi stored nothing.
    // The student comes nested under "students" rather than as flat columns.
    ASSERT_EQ(withStudents.size(), 1);
    EXPECT_EQ(withStudents.first().value("students").toObject().value("full_name").toString(), "Ani Rahma");

    // A student who moves away takes his rows out of the old class's lists.
    ts::waitFor(mine->saveQuranReading(reading));
    // Before the move klass has two readings, Budi's and the one just saved for Ani. Afterwards
    // each class has one: the lists go by the student's present class, not by the class at the
    // time of the reading.
    sql(QStringLiteral("UPDATE students SET class_id = '%1' WHERE id = '%2'").arg(otherClass, ani));
    EXPECT_EQ(ts::waitFor(mine->getQuranReadings(klass)).size(), 1);
    EXPECT_EQ(ts::waitFor(theirs->getQuranReadings(otherClass)).size(), 1);
}

TEST_F(HomeroomServiceTest, CashAssetsAndTextbooksOfTheClass)
{
    EXPECT_EQ(ts::waitFor(mine->getCashBalance(klass)), 0);
    ClassCashModel income;
    income.classId = klass;
    income.date = QDateTime(kToday, QTime(0, 0));
    income.type = QStringLiteral("pemasukan");
    income.amount = 500000;
    income.description = QStringLiteral("Iuran");
    ts::waitFor(mine->createCashTransaction(income));
    // A copy of the income, so class, date and description are the same. Amounts are positive in
    // both entries and the type gives the sign: 500000 - 120000 = 380000.
    ClassCashModel spending = income;
    spending.type = QStringLiteral("pengeluaran");
    spending.amount = 120000;
    ts::waitFor(mine->createCashTransaction(spending));
    EXPECT_EQ(ts::waitFor(mine->getCashBalance(klass)), 380000);
    EXPECT_TRUE(failureOf(theirs->createCashTransaction(income)).startsWith("Exception: Gagal menambah data: "));
    // The same spending under the teacher's own class is accepted, so the refusal above was about
    // the class of the entry. With no income to set against it, the balance goes below zero and is
    // not held at 0.
    ClassCashModel theirSpending = spending;
    theirSpending.classId = otherClass;
    ts::waitFor(theirs->createCashTransaction(theirSpending));
    EXPECT_EQ(ts::waitFor(theirs->getCashBalance(otherClass)), -120000) << "spending alone";
    const QList<ClassCashModel> entries = ts::waitFor(mine->getCashTransactions(klass));
    ASSERT_EQ(entries.size(), 2);
    // Both entries have the same date, so the date does not settle which one comes first. The
    // steps below hold for either: one description is changed, that entry is deleted and one is
    // left.
    const QString entry = entries.first().id;
    // Only the named column is sent; the amount and the type are not part of the update.
    ts::waitFor(mine->updateCashTransaction(entry, {{"description", "Iuran Maret"}}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT description FROM class_cash WHERE id = '%1'").arg(entry)), "Iuran Maret");
    EXPECT_EQ(
        failureOf(theirs->updateCashTransaction(entry, {{"amount", 1}})),
        "Exception: Gagal mengubah data: data sudah diubah atau dihapus pengguna lain, atau Anda tidak berhak mengubahnya");
    EXPECT_TRUE(failureOf(theirs->deleteCashTransaction(entry)).startsWith("Exception: Gagal menghapus data: "));
    ts::waitFor(mine->deleteCashTransaction(entry));
    EXPECT_EQ(ts::waitFor(mine->getCashTransactions(klass)).size(), 1);

    // Assets: 5 good, 2 lightly and 1 badly damaged add 8 items and 3 damaged; an empty row adds 0.
    ClassAssetModel desks;
    desks.classId = klass;
    desks.assetName = QStringLiteral("Meja");
    desks.qtyBaik = 5;
    desks.qtyRusakRingan = 2;
    desks.qtyRusakBerat = 1;
    ts::waitFor(mine->createAsset(desks));
    // The quantities are left out, so this row carries whatever the table gives by default and
    // must not disturb the sums.
    sql(QStringLiteral("INSERT INTO class_assets (class_id, asset_name) VALUES ('%1', 'Papan')").arg(klass));
    EXPECT_EQ(ts::waitFor(mine->getTotalAssetItems(klass)), 8);
    EXPECT_EQ(ts::waitFor(mine->getDamagedAssetCount(klass)), 3);
    EXPECT_TRUE(failureOf(theirs->createAsset(desks)).startsWith("Exception: Gagal menambah data: "));
    const QString deskId = scalar("SELECT id FROM class_assets WHERE asset_name = 'Meja'");
    // The two lost desks join the two lightly and one badly damaged: 2 + 1 + 2 = 5.
    ts::waitFor(mine->updateAsset(deskId, {{"qty_hilang", 2}}));
    EXPECT_EQ(ts::waitFor(mine->getDamagedAssetCount(klass)), 5) << "lost items count as damaged";
    EXPECT_TRUE(
        failureOf(theirs->updateAsset(deskId, {{"qty_baik", 0}})).startsWith("Exception: Gagal mengubah data: "));
    EXPECT_TRUE(failureOf(theirs->deleteAsset(deskId)).startsWith("Exception: Gagal menghapus data: "));
    ts::waitFor(mine->deleteAsset(deskId));
    EXPECT_EQ(ts::waitFor(mine->getAssets(klass)).size(), 1);

    // Books: those linked to the class and those linked to none; a book linked to another class only
    // is not this class's, as the shortage report does not count it here.
    const QString fikih =
        insertRow(QStringLiteral("books"), QStringLiteral("name, type"), QStringLiteral("'Fikih', 'wajib'"));
    const QString arab =
        insertRow(QStringLiteral("books"), QStringLiteral("name, type"), QStringLiteral("'Bahasa Arab', 'wajib'"));
    sql(QStringLiteral("INSERT INTO book_class_assignments (book_id, class_id) VALUES ('%1', '%2')")
            .arg(arab, otherClass));
    QStringList names;
    // Fikih has no link at all at this point and so counts for every class, while Bahasa Arab is
    // linked to otherClass only.
    for (const BookModel& b : ts::waitFor(mine->getBooks(klass)))
        names << b.name;
    EXPECT_EQ(names, QStringList({"Fikih"})) << "Bahasa Arab is another class's";
    sql(QStringLiteral("INSERT INTO book_class_assignments (book_id, class_id) VALUES ('%1', '%2')").arg(arab, klass));
    names.clear();
    for (const BookModel& b : ts::waitFor(mine->getBooks(klass)))
        names << b.name;
    EXPECT_EQ(names, QStringList({"Fikih", "Bahasa Arab"})) << "by name, descending";
    sql(QStringLiteral("INSERT INTO book_class_assignments (book_id, class_id) VALUES ('%1', '%2')")
            .arg(fikih, otherClass));
    // The new link to otherClass takes Fikih away from klass, though nothing was removed: a book
    // is open to all classes only as long as it has no link. Bahasa Arab stays, being linked to
    // both.
    ASSERT_EQ(ts::waitFor(mine->getBooks(klass)).size(), 1);
    EXPECT_EQ(ts::waitFor(mine->getBooks(klass)).first().name, "Bahasa Arab");

    // Lending: a second save of the same student's copy updates it; a student of another class is
    // refused and stops the rest.
    const auto copy = [&](const QString& studentId, const QString& number) {
        return QJsonObject{{"book_id", fikih}, {"student_id", studentId}, {"class_id", klass}, {"book_number", number}};
    };
    ts::waitFor(mine->saveAssignments({copy(ani, "F-01"), copy(budi, "F-02")}));
    // Ani's F-11 takes the place of F-01. A second row for her would show as F-01,F-02,F-11 in the
    // list below.
    ts::waitFor(mine->saveAssignments({copy(ani, "F-11")}));
    EXPECT_EQ(scalar("SELECT string_agg(book_number, ',' ORDER BY book_number) FROM book_assignments"), "F-02,F-11");
    // The copies are saved in the order given and the ones before the failure stay. Cici's F-03 is
    // stored, Zaki's F-04 is refused, and F-05 is never reached; had it been, Cici's row would now
    // read F-05.
    EXPECT_TRUE(failureOf(mine->saveAssignments({copy(cici, "F-03"), copy(zaki, "F-04"), copy(cici, "F-05")}))
                    .startsWith("Exception: Gagal menyimpan data: "));
    EXPECT_EQ(scalar("SELECT string_agg(book_number, ',' ORDER BY book_number) FROM book_assignments"),
              "F-02,F-03,F-11");
    const QList<BookAssignmentModel> lent = ts::waitFor(mine->getAssignments(klass, fikih));
    ASSERT_EQ(lent.size(), 3);
    const QString aniCopy = scalar(QStringLiteral("SELECT id FROM book_assignments WHERE student_id = '%1'").arg(ani));
    ts::waitFor(mine->updateBookCondition(aniCopy, QStringLiteral("rusak"), std::nullopt));
    // In SQL, joining text with null gives null, so the result "rusak|" is possible only if the
    // notes are an empty text.
    EXPECT_EQ(scalar(QStringLiteral("SELECT condition || '|' || condition_notes FROM book_assignments WHERE id = '%1'")
                         .arg(aniCopy)),
              "rusak|")
        << "no notes: an empty text, not null";
    // A return time keeps its instant: 10:15 in UTC+7 is 03:15 UTC.
    const QDateTime returned(kToday, QTime(10, 15), QTimeZone(7 * 3600));
    ts::waitFor(mine->updateBookReturnStatus(aniCopy, true, returned));
    EXPECT_EQ(scalar(QStringLiteral("SELECT is_returned || ' ' || to_char(returned_at AT TIME ZONE 'UTC', 'HH24:MI')"
                                    " FROM book_assignments WHERE id = '%1'")
                         .arg(aniCopy)),
              "true 03:15");
    EXPECT_TRUE(failureOf(theirs->updateBookReturnStatus(aniCopy, false, std::nullopt)).endsWith("mengubahnya"));
    // Taking the return back also clears its time. The coalesce turns a null into a word, so the
    // check can tell it from an empty answer.
    ts::waitFor(mine->updateBookReturnStatus(aniCopy, false, std::nullopt));
    EXPECT_EQ(scalar(QStringLiteral("SELECT coalesce(returned_at::text, 'null') FROM book_assignments WHERE id = '%1'")
                         .arg(aniCopy)),
              "null");
    // The archive's tick takes a return once: a second tick, from a card that still showed the
    // copy out, keeps the first return time and says it stood so already.
    EXPECT_TRUE(ts::waitFor(mine->tickBookReturn(aniCopy, true, returned)));
    const QString first =
        scalar(QStringLiteral("SELECT returned_at FROM book_assignments WHERE id = '%1'").arg(aniCopy));
    // One hour later than the first tick, 04:15 UTC instead of 03:15. The false result is not an
    // error; it says that this call changed nothing, and the stored time is compared with the text
    // read before it.
    EXPECT_FALSE(ts::waitFor(mine->tickBookReturn(aniCopy, true, returned.addSecs(3600))));
    EXPECT_EQ(scalar(QStringLiteral("SELECT returned_at FROM book_assignments WHERE id = '%1'").arg(aniCopy)), first);
    // Unticking is a real change again and returns true.
    EXPECT_TRUE(ts::waitFor(mine->tickBookReturn(aniCopy, false, std::nullopt)));
    EXPECT_EQ(ts::waitFor(mine->getAssignmentArchive(klass)).size(), 3);
    EXPECT_TRUE(failureOf(theirs->deleteAssignment(aniCopy)).startsWith("Exception: Gagal menghapus data: "));
    ts::waitFor(mine->deleteAssignment(aniCopy));
    EXPECT_EQ(ts::waitFor(mine->getAssignmentArchive(klass)).size(), 2);
}

// Covers the class's students from SetUp() as well as the thirty added here, since the insert
// selects by class. In its text the space in "% 10" matters: without it, arg() would take "%10"
// for a place number.
TEST_F(HomeroomServiceTest, ASemesterOfAClassOfThirtyIsReadPastTheReplyCap)
{
    QStringList ids;
    for (int i = 0; i < 30; ++i)
        ids << student(QStringLiteral("Siswa %1").arg(i, 2, 10, QLatin1Char('0')), klass, QString::number(5000 + i));
    // Every school day of a semester (Monday to Saturday, 2 January to 30 June): 150 days, 4,500
    // rows of the class, more than four replies' worth.
    sql(QStringLiteral(
            "INSERT INTO attendance (student_id, class_id, date, status)"
            " SELECT s.id, s.class_id, d::date, CASE WHEN extract(doy FROM d)::int % 10 = 0 THEN 'sakit'"
            " ELSE 'hadir' END FROM students s CROSS JOIN generate_series('2026-01-02'::date,"
            " '2026-06-30'::date, interval '1 day') d WHERE s.class_id = '%1' AND extract(isodow FROM d) <= 6")
            .arg(klass));
    // Counted in the database rather than worked out here, so the expectation stays right when the
    // fixture's students or the date range change.
    const int stored =
        scalar(QStringLiteral("SELECT count(*) FROM attendance WHERE class_id = '%1'").arg(klass)).toInt();
    // Guards the test itself: with few rows a single reply would hold them all and the paging
    // would go untested.
    ASSERT_GT(stored, 4000);
    const QList<AttendanceModel> rows =
        ts::waitFor(mine->getAttendanceRange(klass, QDate(2026, 1, 1), QDate(2026, 6, 30)), 60000);
    ASSERT_EQ(rows.size(), stored);
    // The row count alone would miss a page boundary that repeats one row and skips another; the
    // number of distinct ids would then fall short.
    QSet<QString> distinct;
    for (const AttendanceModel& row : rows)
        distinct.insert(row.id);
    EXPECT_EQ(distinct.size(), stored) << "every row once";
    // The range asked for starts on 1 January, which has no rows, so the first is of the 2nd. The
    // last shows that the end day is included, and together they show oldest first.
    EXPECT_EQ(rows.first().date.date(), QDate(2026, 1, 2));
    EXPECT_EQ(rows.last().date.date(), QDate(2026, 6, 30));
}

TEST_F(HomeroomServiceTest, EveryPermissionOfAClassIsReadPastTheReplyCap)
{
    QStringList ids;
    for (int i = 0; i < 3; ++i)
        ids << student(QStringLiteral("Santri %1").arg(i), klass, QString::number(6000 + i));
    // 1,100 returned trips, more than one reply holds.
    sql(QStringLiteral("INSERT INTO permission_requests (student_id, reason, departure_time, expected_return_time,"
                       " actual_return_time, status)"
                       " SELECT s.id, 'keperluan', timestamptz '2026-01-01 08:00+07' + make_interval(hours => n),"
                       " timestamptz '2026-01-01 10:00+07' + make_interval(hours => n),"
                       " timestamptz '2026-01-01 09:00+07' + make_interval(hours => n), 'tepat_waktu'"
                       " FROM students s CROSS JOIN generate_series(1, 367) n WHERE s.class_id = '%1'")
            .arg(klass));
    // The insert gives these rows no class of their own, so the class is found through the
    // student, as in the query that feeds the insert.
    const int stored = scalar(QStringLiteral("SELECT count(*) FROM permission_requests p JOIN students s ON s.id ="
                                             " p.student_id WHERE s.class_id = '%1'")
                                  .arg(klass))
                           .toInt();
    ASSERT_GT(stored, 1000);
    const QList<PermissionRequestModel> all = ts::waitFor(mine->getPermissions(klass), 60000);
    ASSERT_EQ(all.size(), stored);
    // Each departure time is shared by all students of the class, so departure time alone leaves
    // ties. If such a tie lies across two replies without a further sort key, a row can come twice
    // and another not at all, which the distinct ids reveal.
    QSet<QString> distinct;
    for (const PermissionRequestModel& p : all)
        distinct.insert(p.id);
    EXPECT_EQ(distinct.size(), stored) << "every permission once";
    // Compares the two ends only, not each neighbouring pair. The departures run from 09:00 on 1
    // January (n = 1) to 15:00 on 16 January (n = 367), so an ascending list would fail here.
    EXPECT_GE(all.first().departureTime, all.last().departureTime) << "latest departure first";
}

} // namespace
