// Core records read from backend rows: what each row gives, and which rows are refused.
#include "models/class_model.h"
#include "models/institution_profile.h"
#include "models/row_reader.h"
#include "models/student_model.h"
#include "models/student_transfer_model.h"
#include "models/user_model.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>

namespace {

QJsonObject json(const char* text)
{
    QJsonParseError error;
    const auto doc = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.object();
}

TEST(TitleCase, CapitalisesWordsAndPiecesAfterDotsAndDashes)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"abc de-fgh", "Abc De-Fgh"},
        {"ABC def", "ABC Def"},
        {"kota, 12 mei 2008", "Kota, 12 Mei 2008"},
        {"ab.cd", "Ab.Cd"},
        {"a-b,c", "A-B,C"},
        {"a,b", "A,b"},
        {"siti  aminah", "Siti  Aminah"},
        {"", ""},
        {"muh. rizki", "Muh. Rizki"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StudentModel::toTitleCase(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(UserModel, FallbacksRolesAndLenientDates)
{
    const UserModel bare = UserModel::fromMap(json(R"({"id":"u1","created_at":"kemarin"})"));
    EXPECT_EQ(bare.fullName, "-");
    EXPECT_EQ(bare.role, "unknown");
    EXPECT_EQ(bare.roles, QStringList{"unknown"});
    EXPECT_FALSE(bare.createdAt) << "a users row with a bad created_at reads with none";

    const UserModel merged =
        UserModel::fromMap(json(R"({"id":"u2","email":"a@b.c","full_name":"Bu Ani","role":"wali_kelas","phone":null,
                 "created_at":"2025-03-10T07:15:00.123456+07:00"})"),
                           QStringList{"wali_kelas", "bk"});
    EXPECT_TRUE(merged.isWaliKelas());
    EXPECT_TRUE(merged.isBk());
    EXPECT_FALSE(merged.isAdmin());
    ASSERT_TRUE(merged.createdAt);
    EXPECT_EQ(merged.createdAt->toUTC(), QDateTime(QDate(2025, 3, 10), QTime(0, 15, 0, 123), QTimeZone::utc()));

    EXPECT_THROW(UserModel::fromMap(json(R"({"id":"u3","role":7})")), RowFormatException);
    EXPECT_THROW(UserModel::fromMap(json(R"({"id":"u3","phone":62812})")), RowFormatException)
        << "keys read and not kept are type-checked too";
}

TEST(StudentModel, ReadsRowsWithAndWithoutTheEmbeddedClass)
{
    const StudentModel s = StudentModel::fromMap(json(R"({
        "id":"s1","nis":"1001","nisn":null,"full_name":"ahmad fauzi","gender":"L",
        "tempat_tanggal_lahir":null,"class_id":"c1","quran_level":"juz_31",
        "classes":{"name":"7A","code":"7A","grade":7,"spp_amount":150000}})"));
    EXPECT_EQ(s.fullName, "Ahmad Fauzi");
    EXPECT_EQ(s.tempatTanggalLahir, "");
    EXPECT_EQ(s.identifier(), "1001") << "no NISN: the NIS identifies";
    EXPECT_EQ(s.economicStatus, "mampu");
    EXPECT_FALSE(s.isKurangMampu());
    EXPECT_TRUE(s.isQuranLevelSet());
    EXPECT_EQ(s.quranLevelLabel(), "Belum diatur");
    EXPECT_EQ(s.className, "7A");
    EXPECT_EQ(s.grade, 7);
    EXPECT_EQ(s.sppAmount, 150000.0);
    EXPECT_EQ(s.toMap().value("tempat_tanggal_lahir").toString(), "") << "written as the empty text";
    EXPECT_FALSE(s.toMap().contains("nisn"));

    const StudentModel overridden =
        StudentModel::fromMap(json(R"({"id":"s2","classes":{"name":"7A","grade":7}})"), QStringLiteral("8B"), 8);
    EXPECT_EQ(overridden.className, "8B");
    EXPECT_EQ(overridden.grade, 8);
    EXPECT_FALSE(overridden.classCode);

    const StudentModel noClass =
        StudentModel::fromMap(json(R"({"id":"s3","quran_level":"juz_amma"})"), QStringLiteral("9C"));
    EXPECT_EQ(noClass.className, "9C");
    EXPECT_FALSE(noClass.sppAmount);
    EXPECT_EQ(noClass.quranLevelLabel(), "Juz Amma");
}

TEST(StudentModel, DirectlyBuiltRecordWritesOnlyWhatItHas)
{
    StudentModel s;
    s.id = QStringLiteral("s1");
    s.nis = QStringLiteral("1001");
    s.fullName = QStringLiteral("Siti");
    const QJsonObject map = s.toMap();
    EXPECT_EQ(map.keys(), (QStringList{"full_name", "nis", "tempat_tanggal_lahir"}));
    EXPECT_FALSE(s.isQuranLevelSet());

    const auto options = StudentModel::quranLevelOptions();
    ASSERT_EQ(options.size(), 32);
    EXPECT_EQ(options.first().value("value"), "iqro");
    EXPECT_EQ(options[2].value("label"), "Juz 1");
    EXPECT_EQ(options.last().value("value"), "juz_30");
}

TEST(ClassModel, ReadsAmountsAsDecimalsAndWritesAllFiveKeys)
{
    const ClassModel c = ClassModel::fromMap(
        json(R"({"id":"c1","name":"7A","spp_amount":150000,"users":{"full_name":"Pak Budi","email":null}})"));
    EXPECT_EQ(c.code, "");
    EXPECT_EQ(c.sppAmount, 150000.0);
    EXPECT_EQ(c.waliKelasName, "Pak Budi");
    const QJsonObject map = c.toMap();
    EXPECT_EQ(map.size(), 5);
    EXPECT_TRUE(map.value("wali_kelas_id").isNull()) << "no homeroom teacher clears the column";
    EXPECT_TRUE(map.value("grade").isNull());
}

// Rows that each record must refuse, with the reason in the label.
TEST(RowFormat, BadRowsAreRefused)
{
    const struct {
        const char* label;
        std::function<void()> read;
    } cases[] = {
        {"student without id", [] { StudentModel::fromMap(json(R"({"nis":"1"})")); }},
        {"student with a bad created_at", [] { StudentModel::fromMap(json(R"({"id":"s","created_at":"x"})")); }},
        {"student with a numeric nis", [] { StudentModel::fromMap(json(R"({"id":"s","nis":1001})")); }},
        {"student with mm_active as text", [] { StudentModel::fromMap(json(R"({"id":"s","mm_active":"ya"})")); }},
        {"student with classes as text", [] { StudentModel::fromMap(json(R"({"id":"s","classes":"7A"})")); }},
        {"class without name", [] { ClassModel::fromMap(json(R"({"id":"c"})")); }},
        {"class with a fractional grade", [] { ClassModel::fromMap(json(R"({"id":"c","name":"7A","grade":7.5})")); }},
        {"class with a bad updated_at",
         [] { ClassModel::fromMap(json(R"({"id":"c","name":"7A","updated_at":"?"})")); }},
        {"transfer with numeric notes",
         [] { StudentTransferModel::fromMap(json(R"({"id":"t","student_id":"s","notes":3})")); }},
        {"transfer without student_id", [] { StudentTransferModel::fromMap(json(R"({"id":"t"})")); }},
        {"profile without headmaster",
         [] { InstitutionProfile::fromMap(json(R"({"id":"p","name":"n","address":"a"})")); }},
        {"profile with a bad updated_at",
         [] {
             InstitutionProfile::fromMap(
                 json(R"({"id":"p","name":"n","address":"a","headmaster_name":"h","updated_at":"x"})"));
         }},
    };
    for (const auto& c : cases)
        EXPECT_THROW(c.read(), RowFormatException) << c.label;
}

TEST(StudentTransferModel, EmbedsMayBeMissingAndDatesAreLenient)
{
    const auto t = StudentTransferModel::fromMap(json(R"({
        "id":"t1","student_id":"s1","from_class_id":"c1","to_class_id":"c2","created_at":"bukan tanggal",
        "from_class":{"name":"7A","code":"7A"},"to_class":null,"transfer_user":{"full_name":"Admin"}})"));
    EXPECT_FALSE(t.studentName);
    EXPECT_FALSE(t.createdAt);
    EXPECT_EQ(t.fromClassName, "7A");
    EXPECT_FALSE(t.toClassName);
    EXPECT_EQ(t.transferredByName, "Admin");
}

TEST(InstitutionProfile, NullNipReadsEmptyAndNoneKeysAreLeftOut)
{
    const auto p = InstitutionProfile::fromMap(json(R"({
        "id":"p1","name":"MTs Wiramani","address":"Jl. Pesantren 1","headmaster_name":"H. Ahmad",
        "headmaster_nip":null,"yayasan_name":"Yayasan Wiramani","created_at":"2025-01-01T00:00:00Z"})"));
    EXPECT_EQ(p.headmasterNip, "");
    const QJsonObject map = p.toMap();
    EXPECT_EQ(map.value("headmaster_nip").toString(), "");
    EXPECT_FALSE(map.contains("short_name"));
    EXPECT_EQ(map.value("yayasan_name").toString(), "Yayasan Wiramani");
}

TEST(RowReader, ParsesTheBackendsTimestampForms)
{
    const QDateTime expected(QDate(2025, 3, 10), QTime(0, 15), QTimeZone::utc());
    for (const char* text : {"2025-03-10T07:15:00+07:00", "2025-03-10 07:15:00+07", "2025-03-10T00:15:00Z",
                             "2025-03-10T07:15:00.000000+07:00"})
        EXPECT_EQ(row::parseDateTime(QString::fromLatin1(text)).toUTC(), expected) << text;
    EXPECT_FALSE(row::parseDateTime(QStringLiteral("kemarin")).isValid());
}

} // namespace
