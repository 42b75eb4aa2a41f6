// The card service against the local backend: exam numbers written and read by the office and
// refused to a homeroom teacher, lists that send nothing, card rows and photos under the bucket's
// rules, and the photos of a record print (a link, Base64, an object path, none, bytes that are
// no image).
#include "cards_support.h"

#include "app_support/pdf_read_back.h"
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/credential_store.h"
#include "services/admin_service.h"
#include "services/storage_service.h"
#include "services/student_card_service.h"
#include "support/async.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace cards_tests;

namespace {

// Gives each test a server with two signed-in clients, the office (tata_usaha) and a homeroom
// teacher (wali_kelas), and a class of three students. Tests act through one client or the other
// and use scalar() to look at the database directly, whatever that client is allowed to see.
class CardServiceTest : public localbase::testing::LocalbaseTest {
protected:
    void SetUp() override
    {
        // The base goes first, because the accounts, clients and rows below are all made through
        // localbase().
        LocalbaseTest::SetUp();
        testing_support::createStaff(localbase(), "tu@sekolah.id", "Bu Tata", "tata_usaha");
        testing_support::createStaff(localbase(), "wali@sekolah.id", "Pak Wali", "wali_kelas");
        office = testing_support::signedInClient(localbase(), m_officeSession, "tu@sekolah.id");
        homeroom = testing_support::signedInClient(localbase(), m_homeroomSession, "wali@sekolah.id");
        classId = scalar("INSERT INTO classes (name, code, grade) VALUES ('IX A', 'IXA', 9) RETURNING id");
        // The ids are collected in the order of the NIS, so students[0] is 901 and students[2] is
        // 903.
        for (const char* nis : {"901", "902", "903"})
            students << scalar(QStringLiteral("INSERT INTO students (full_name, class_id, nis) VALUES ('S%1', '%2', "
                                              "'%1') RETURNING id")
                                   .arg(QString::fromLatin1(nis), classId));
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order of declaration, which would end the credential
        // stores before the clients signed in with them. Dropping the clients here ends them while
        // the stores still exist and before the base tears down.
        office.reset();
        homeroom.reset();
        LocalbaseTest::TearDown();
    }
    QString scalar(const QString& sql) { return localbase().db().scalar(sql); }

    // Runs the task to its end and turns the outcome into text: the exception's message, or "ok"
    // when nothing was thrown. The task's result is dropped, so use it only where success or
    // failure is the question.
    template <typename T> static QString failureOf(QCoro::Task<T> task)
    {
        try {
            testing_support::waitFor(std::move(task));
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("ok");
    }

    std::unique_ptr<supabase::SupabaseClient> office;
    std::unique_ptr<supabase::SupabaseClient> homeroom;
    QString classId;
    QStringList students;

private:
    platform::MemoryCredentialStore m_officeSession;
    platform::MemoryCredentialStore m_homeroomSession;
};

// One row as saveExamNumbers takes it. Student, academic year and semester together identify it,
// and the number may be empty.
QJsonObject examRow(const QString& studentId, const QString& number, const QString& semester = "ganjil")
{
    return {{"student_id", studentId}, {"academic_year", "2025/2026"}, {"semester", semester}, {"exam_number", number}};
}

} // namespace

TEST_F(CardServiceTest, ExamNumbersAreKeptByTheOfficeAndRefusedToAHomeroomTeacher)
{
    {
        // The exam number functions are static and take no client; the instance in scope decides
        // who is asking. The block ends the office's turn before the homeroom teacher's begins.
        const supabase::SupabaseClient::ScopedInstance as(*office);
        testing_support::waitFor(StudentCardService::saveExamNumbers(
            {examRow(students[0], "09-001"), examRow(students[1], ""), examRow(students[2], "09-003", "genap")}));
        // Of the three rows saved, the second has an empty number and the third belongs to genap,
        // so only the first comes back.
        EXPECT_EQ(testing_support::waitFor(StudentCardService::getExamNumbers("2025/2026", "ganjil", students)),
                  (QMap<QString, QString>{{students[0], "09-001"}}));
        // The same triple again replaces its number; another semester is another row.
        testing_support::waitFor(StudentCardService::saveExamNumbers({examRow(students[0], "09-101")}));
        EXPECT_EQ(testing_support::waitFor(StudentCardService::getExamNumbers("2025/2026", "ganjil", students)),
                  (QMap<QString, QString>{{students[0], "09-101"}}));
        // Four rows were sent in two calls, but the last one replaced the first, which leaves
        // three.
        EXPECT_EQ(scalar("SELECT count(*) FROM student_exam_numbers"), "3");
        // Takes away only the ganjil row of the first student. The empty number and 09-003 remain,
        // and the empty one sorts first, hence the leading comma.
        testing_support::waitFor(StudentCardService::deleteExamNumbers("2025/2026", "ganjil", {students[0]}));
        EXPECT_EQ(scalar("SELECT string_agg(exam_number, ',' ORDER BY exam_number) FROM student_exam_numbers"),
                  ",09-003");
    }
    {
        const supabase::SupabaseClient::ScopedInstance as(*homeroom);
        EXPECT_NE(failureOf(StudentCardService::saveExamNumbers({examRow(students[1], "X")})), "ok");
        // Unlike the refused save, this delete raises no error, so the row count is the proof that
        // it removed nothing. The genap row of students[2] would have matched.
        testing_support::waitFor(StudentCardService::deleteExamNumbers("2025/2026", "genap", students));
        EXPECT_EQ(scalar("SELECT count(*) FROM student_exam_numbers"), "2");
        EXPECT_NE(failureOf(AdminService(*homeroom).createStudentCard(
                      {{"nis", "1"}, {"full_name", "X"}, {"academic_year", "2025/2026"}, {"class_id", classId}})),
                  "ok");
        EXPECT_NE(failureOf(StorageService(*homeroom).uploadImage("cards", "student_cards/1_1.jpg", png(Qt::red))),
                  "ok");
    }
    // Empty lists ask nothing: a client that reaches no server still answers.
    supabase::SupabaseClient nowhere(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("anon"));
    const supabase::SupabaseClient::ScopedInstance as(nowhere);
    EXPECT_TRUE(testing_support::waitFor(StudentCardService::getExamNumbers("2025/2026", "ganjil", {})).isEmpty());
    EXPECT_EQ(failureOf(StudentCardService::saveExamNumbers({})), "ok");
    EXPECT_EQ(failureOf(StudentCardService::deleteExamNumbers("2025/2026", "ganjil", {})), "ok");
    // The counterpart to the three calls above: a single id is enough to make a request, and this
    // client's requests do fail.
    EXPECT_NE(failureOf(StudentCardService::getExamNumbers("2025/2026", "ganjil", {students[0]})), "ok");
}

TEST_F(CardServiceTest, ARecordPrintShowsEachPhotoItCanReadAndTheInitialOtherwise)
{
    const supabase::SupabaseClient::ScopedInstance as(*office);
    StorageService storage(*office);
    testing_support::waitFor(storage.uploadImage("cards", "student_cards/901_1.jpg", png(Qt::red)));
    testing_support::waitFor(storage.uploadImage("cards", "student_cards/902_1.jpg", png(Qt::blue)));
    // The upload accepts these bytes although they are no image; it is the print that has to cope
    // with them.
    testing_support::waitFor(storage.uploadImage("cards", "student_cards/905_1.jpg", "no picture here"));
    // Outside the card folder nothing is stored.
    EXPECT_NE(failureOf(storage.uploadImage("cards", "elsewhere/1.jpg", png(Qt::red))), "ok");
    // A full public address of the object uploaded for 902, where the first case stores only the
    // object's path.
    const QString link = localbase().url().toString() + "/storage/v1/object/public/cards/student_cards/902_1.jpg";
    // shown tells whether the photo itself must appear; otherwise the card shows the initial of
    // the name. The six names start with different letters, so each initial can be traced to its
    // card.
    const struct {
        const char* name;
        QString photo;
        bool shown;
    } cases[] = {
        {"Kurnia", "student_cards/901_1.jpg", true},
        {"Lestari", link, true},
        {"Melati", QString::fromLatin1(png(Qt::green).toBase64()), true},
        {"Nadia", QString(), false},
        {"Oki", "student_cards/905_1.jpg", false},
        {"Putri", "student_cards/missing.jpg", false},
    };
    QList<StudentCardRecord> records;
    int n = 0;
    // The records get the ids 1 to 6 and the NIS 901 to 906. An empty photo is passed as null, the
    // form of a record without one.
    for (const auto& c : cases)
        records << StudentCardRecord::fromMap({{"id", QString::number(++n)},
                                               {"nis", QString::number(900 + n)},
                                               {"full_name", c.name},
                                               {"academic_year", "2024/2025"},
                                               {"photo", c.photo.isEmpty() ? QJsonValue() : QJsonValue(c.photo)}});
    StudentCardService service(*office);
    // A photo that is missing or cannot be decoded must not stop the print: the document still
    // comes back with all six cards.
    const QByteArray pdf =
        testing_support::waitFor(service.generateCardPdfFromRecords("Kelas Tujuh", "", "", "", "", records));
    const auto back = testing_support::readBack(pdf, shotDir(), "record_photos", 100);
    // Six cards at four to a page.
    EXPECT_EQ(back.pages, 2);
    const QList<testing_support::PdfWord> words = testing_support::words(pdf);
    for (const auto& c : cases) {
        const QString initial = QString::fromLatin1(c.name).left(1);
        // The initial must be absent exactly when the photo is shown, so both directions are
        // checked at once.
        EXPECT_EQ(testing_support::wordsReading(words, initial).isEmpty(), c.shown) << c.name;
    }
    // Each record prints its own academic year.
    EXPECT_TRUE(testing_support::squeezed(back.text).contains("TAHUN PELAJARAN 2024/2025"));
}
