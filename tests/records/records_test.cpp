// Records of the homeroom class data read from backend rows: defaults, refused rows, write maps.
#include "models/book_model.h"
#include "models/class_asset_model.h"
#include "models/class_cash_model.h"
#include "models/doa_model.h"
#include "models/memorization_model.h"
#include "models/quran_reading_model.h"
#include "models/row_reader.h"
#include "models/student_record_model.h"
#include "platform/clock.h"
#include "platform/services.h"

#include <QJsonArray>
#include <QJsonDocument>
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

QStringList keysOf(const QJsonObject& map)
{
    QStringList keys = map.keys();
    keys.sort();
    return keys;
}

QStringList sorted(QStringList keys)
{
    keys.sort();
    return keys;
}

// A complete row of each record, and the rows that must be refused: the complete row with one
// key removed or replaced.
struct Refusal {
    const char* what;
    const char* key;
    QJsonValue value; // undefined: the key is removed
};

void expectRefusals(const char* fullRow, const std::function<void(const QJsonObject&)>& read,
                    std::initializer_list<Refusal> refusals)
{
    EXPECT_NO_THROW(read(json(fullRow))) << fullRow;
    for (const Refusal& r : refusals) {
        QJsonObject row = json(fullRow);
        if (r.value.isUndefined())
            row.remove(QString::fromLatin1(r.key));
        else
            row.insert(QString::fromLatin1(r.key), r.value);
        EXPECT_THROW(read(row), RowFormatException) << r.what;
    }
}

const QJsonValue missing = QJsonValue(QJsonValue::Undefined);

TEST(StudentRecordModel, ReadsEmbedsDefaultsAndWritesTheInsertRow)
{
    const char* full = R"({"id":"r1","student_id":"s1","type":"pelanggaran","title":"Terlambat",
        "description":null,"date":"2025-03-10","image_url":"misconduct/s1_1.jpg",
        "created_by":"u1","created_at":"2025-03-10T08:00:00+07:00",
        "students":{"full_name":"Ahmad","nis":"1001","nisn":null,"classes":{"name":"7A"}}})";
    const StudentRecordModel r = StudentRecordModel::fromMap(json(full));
    EXPECT_EQ(r.date, QDateTime(QDate(2025, 3, 10), QTime(0, 0))) << "a day reads as local midnight";
    EXPECT_FALSE(r.description);
    EXPECT_EQ(r.studentName, "Ahmad");
    EXPECT_EQ(r.studentNis, "1001");
    EXPECT_FALSE(r.studentNisn);
    EXPECT_EQ(r.className, "7A");
    EXPECT_TRUE(r.isPelanggaran());
    EXPECT_FALSE(r.isPrestasi());
    EXPECT_TRUE(r.hasImage());

    const QJsonObject map = r.toMap();
    EXPECT_EQ(keysOf(map), sorted({"student_id", "type", "title", "description", "date", "image_url"}));
    EXPECT_TRUE(map.value("description").isNull()) << "no description is written as null";
    EXPECT_EQ(map.value("date"), "2025-03-10");

    const StudentRecordModel bare = StudentRecordModel::fromMap(
        json(R"({"id":"r2","student_id":"s1","type":"prestasi","title":"Juara","date":"2025-03-11","image_url":""})"));
    EXPECT_FALSE(bare.studentName);
    EXPECT_FALSE(bare.className);
    EXPECT_FALSE(bare.hasImage()) << "an empty image path is no photo";
    EXPECT_FALSE(bare.toMap().contains("image_url"));
    const StudentRecordModel noClass = StudentRecordModel::fromMap(json(
        R"({"id":"r3","student_id":"s1","type":"x","title":"t","date":"2025-03-11","students":{"full_name":"A"}})"));
    EXPECT_EQ(noClass.studentName, "A");
    EXPECT_FALSE(noClass.className);
    EXPECT_FALSE(noClass.isPrestasi() || noClass.isPelanggaran());

    expectRefusals(full, [](const QJsonObject& row) { StudentRecordModel::fromMap(row); },
                   {{"no id", "id", missing},
                    {"no student", "student_id", missing},
                    {"no type", "type", missing},
                    {"no title", "title", missing},
                    {"no date", "date", missing},
                    {"null date", "date", QJsonValue()},
                    {"an unreadable date", "date", "kemarin"},
                    {"a numeric title", "title", 5},
                    {"a student embed that is no object", "students", "Ahmad"}});
}

TEST(QuranRecords, ReadingAndMemorisationShareTheirColumnsAndRowMap)
{
    const char* full = R"({"id":"q1","student_id":"s1","juz":0,"surah":"An-Naba","from_ayat":1,"to_ayat":40,
        "date":"2025-03-10","created_by":"u1","created_at":"2025-03-10T08:00:00+07:00",
        "students":{"full_name":"Ahmad","nis":"1001","nisn":"0012"}})";
    const QuranReadingModel r = QuranReadingModel::fromMap(json(full));
    EXPECT_EQ(r.date, QDate(2025, 3, 10));
    EXPECT_EQ(r.studentName, "Ahmad");
    EXPECT_EQ(r.studentNis, "1001");
    EXPECT_EQ(r.studentNisn, "0012");
    EXPECT_EQ(r.kind(), "juz_amma");
    const MemorizationModel m = MemorizationModel::fromMap(json(full));
    EXPECT_EQ(m.studentName, "Ahmad");
    EXPECT_EQ(m.studentNisn, "0012");

    const QStringList rowKeys = sorted({"student_id", "juz", "surah", "from_ayat", "to_ayat", "date", "created_by"});
    EXPECT_EQ(keysOf(r.toMap()), rowKeys) << "never the id";
    EXPECT_EQ(keysOf(m.toMap()), rowKeys);
    EXPECT_EQ(m.toMap().value("date"), "2025-03-10");

    const QuranReadingModel iqro = QuranReadingModel::fromMap(
        json(R"({"id":"","student_id":"s1","juz":3,"surah":"","from_ayat":2,"to_ayat":9,"date":"2025-03-10"})"));
    EXPECT_EQ(iqro.kind(), "iqro");
    EXPECT_FALSE(iqro.studentName);
    EXPECT_FALSE(iqro.createdBy);
    EXPECT_TRUE(iqro.toMap().value("created_by").isNull()) << "no author is written as null";
    QuranReadingModel quran = iqro;
    quran.surah = "Al-Baqarah";
    quran.juz = 2;
    EXPECT_EQ(quran.kind(), "alquran");

    for (const auto& read : std::initializer_list<std::function<void(const QJsonObject&)>>{
             [](const QJsonObject& row) { QuranReadingModel::fromMap(row); },
             [](const QJsonObject& row) { MemorizationModel::fromMap(row); }})
        expectRefusals(full, read,
                       {{"no id", "id", missing},
                        {"no student", "student_id", missing},
                        {"no juz", "juz", missing},
                        {"a juz as text", "juz", "1"},
                        {"a fractional ayat", "from_ayat", 1.5},
                        {"no last ayat", "to_ayat", missing},
                        {"no surah", "surah", missing},
                        {"null surah", "surah", QJsonValue()},
                        {"no date", "date", missing},
                        {"a numeric author", "created_by", 7}});
}

TEST(DoaRecords, DefaultsAndTheRequiredItem)
{
    platform::ScopedOverride<platform::ManualClock> clock{QDateTime(QDate(2025, 5, 1), QTime(9, 30))};
    const DoaMemorizationModel bare =
        DoaMemorizationModel::fromMap(json(R"({"id":"d1","student_id":"s1","doa_item_id":"i1"})"));
    EXPECT_EQ(bare.status, "belum");
    EXPECT_EQ(bare.date, QDateTime(QDate(2025, 5, 1), QTime(9, 30))) << "no date: the moment of conversion";
    EXPECT_FALSE(bare.studentName);
    EXPECT_FALSE(bare.doaName);

    const DoaMemorizationModel full = DoaMemorizationModel::fromMap(json(
        R"({"id":"d1","student_id":"s1","doa_item_id":"i1","status":"lengkap","date":"2025-04-02",
            "students":{"full_name":"Ahmad"},"doa_items":{"name":"Doa Makan","category":"dzikir"}})"));
    EXPECT_EQ(full.status, "lengkap");
    EXPECT_EQ(full.date.date(), QDate(2025, 4, 2));
    EXPECT_EQ(full.studentName, "Ahmad");
    EXPECT_EQ(full.doaName, "Doa Makan");
    EXPECT_EQ(full.doaCategory, "dzikir");
    expectRefusals(R"({"id":"d1","student_id":"s1","doa_item_id":"i1"})",
                   [](const QJsonObject& row) { DoaMemorizationModel::fromMap(row); },
                   {{"no prayer", "doa_item_id", missing},
                    {"a numeric prayer", "doa_item_id", 3},
                    {"no student", "student_id", missing}});

    const struct {
        const char* category;
        const char* label;
    } labels[] = {{"doa_selesai_sholat", "Doa Selesai Sholat"},
                  {"dzikir", "Dzikir"},
                  {"yasin", "Yasin"},
                  {"hafalan_lain", "Hafalan Lain"},
                  {"lainnya", "Lainnya"},
                  {"tahlil", "Lainnya"}};
    for (const auto& c : labels) {
        DoaItemModel item;
        item.category = c.category;
        EXPECT_EQ(item.categoryLabel(), c.label) << c.category;
    }
    EXPECT_EQ(DoaItemModel::fromMap(json(R"({"id":"i1","name":"Doa Makan","category":null})")).category, "lainnya");
}

TEST(ClassCashModel, TruncatesAmountsReadsDatesAndWritesFiveKeys)
{
    const char* full = R"({"id":"k1","class_id":"c1","date":"2025-03-10","type":"pemasukan","amount":15000.9,
        "description":null,"created_by":null,"created_at":"2025-03-10T08:00:00.123456+07:00",
        "classes":{"name":"7A","code":null}})";
    const ClassCashModel c = ClassCashModel::fromMap(json(full));
    EXPECT_EQ(c.amount, 15000) << "a real amount is truncated toward zero";
    EXPECT_EQ(c.description, "");
    EXPECT_EQ(c.className, "7A");
    EXPECT_EQ(c.date, QDateTime(QDate(2025, 3, 10), QTime(0, 0)));
    EXPECT_TRUE(c.isPemasukan());
    EXPECT_FALSE(c.isPengeluaran());
    const QJsonObject map = c.toMap();
    EXPECT_EQ(keysOf(map), sorted({"class_id", "date", "type", "amount", "description"}));
    EXPECT_EQ(map.value("date"), "2025-03-10");
    EXPECT_EQ(map.value("amount").toInteger(), 15000);
    EXPECT_EQ(map.value("description"), "");

    const ClassCashModel other = ClassCashModel::fromMap(
        json(R"({"id":"k2","class_id":"c1","date":"2025-03-10T10:00:00","type":"lain","amount":-2.7})"));
    EXPECT_EQ(other.amount, -2);
    EXPECT_FALSE(other.className);
    EXPECT_FALSE(other.isPemasukan() || other.isPengeluaran()) << "any other type is neither";

    expectRefusals(full, [](const QJsonObject& row) { ClassCashModel::fromMap(row); },
                   {{"no id", "id", missing},
                    {"no class", "class_id", missing},
                    {"no date", "date", missing},
                    {"no type", "type", missing},
                    {"no amount", "amount", missing},
                    {"a null amount", "amount", QJsonValue()},
                    {"an amount as text", "amount", "15000"},
                    {"an unreadable created_at", "created_at", "kemarin"},
                    {"a numeric created_by", "created_by", 1},
                    {"a class embed that is no object", "classes", "7A"}});
}

TEST(ClassAssetModel, CountsDefaultToZeroAndTheRowMapHasEightColumns)
{
    const char* full = R"({"id":"a1","class_id":"c1","asset_name":"Kursi","kategori":"Mebel","qty_baik":30,
        "qty_rusak_ringan":2.9,"qty_rusak_berat":1,"qty_hilang":null,"notes":"lama",
        "updated_by":"u1","updated_at":"2025-03-10T08:00:00Z","classes":{"name":"7A","code":"7A"}})";
    const ClassAssetModel a = ClassAssetModel::fromMap(json(full));
    EXPECT_EQ(a.qtyRusakRingan, 2);
    EXPECT_EQ(a.qtyHilang, 0);
    EXPECT_EQ(a.total(), 33);
    EXPECT_EQ(a.damagedCount(), 3);
    EXPECT_EQ(a.className, "7A");

    const ClassAssetModel bare =
        ClassAssetModel::fromMap(json(R"({"id":"a2","class_id":"c1","asset_name":"Papan Tulis"})"));
    EXPECT_EQ(bare.kategori, "Lainnya");
    EXPECT_EQ(bare.notes, "");
    EXPECT_EQ(bare.total(), 0);
    EXPECT_FALSE(bare.className);
    EXPECT_EQ(keysOf(bare.toMap()), sorted({"class_id", "asset_name", "kategori", "qty_baik", "qty_rusak_ringan",
                                            "qty_rusak_berat", "qty_hilang", "notes"}));

    expectRefusals(full, [](const QJsonObject& row) { ClassAssetModel::fromMap(row); },
                   {{"no id", "id", missing},
                    {"no class", "class_id", missing},
                    {"no name", "asset_name", missing},
                    {"a count as text", "qty_baik", "30"},
                    {"an unreadable updated_at", "updated_at", "kemarin"}});
}

TEST(BookAssignmentModel, ReadsEmbedsAndOnlyTheBooleanTrueIsReturned)
{
    const char* full = R"({"id":"b1","book_id":"k1","student_id":"s1","class_id":"c1","book_number":"07",
        "created_at":"2025-03-10T08:00:00+07:00","is_returned":true,"returned_at":"2025-06-30T00:00:00.000",
        "condition":"rusak","condition_notes":"sobek",
        "students":{"full_name":"Ahmad","nis":"1001"},"books":{"name":"Matematika","subject":null,"type":"wajib"}})";
    const BookAssignmentModel a = BookAssignmentModel::fromMap(json(full));
    EXPECT_TRUE(a.isReturned);
    ASSERT_TRUE(a.returnedAt);
    EXPECT_EQ(a.returnedAt->date(), QDate(2025, 6, 30));
    EXPECT_EQ(a.bookNumber, "07");
    EXPECT_EQ(a.studentName, "Ahmad");
    EXPECT_EQ(a.studentNis, "1001");
    EXPECT_EQ(a.bookName, "Matematika");
    EXPECT_FALSE(a.bookSubject);
    EXPECT_EQ(a.bookType, "wajib");

    for (const char* returned : {R"("true")", "1", "null", "false"}) {
        QJsonObject row = json(R"({"id":"b2","book_id":"k1","student_id":"s1","class_id":"c1"})");
        row.insert("is_returned", QJsonDocument::fromJson(QByteArray("[") + returned + "]").array().at(0));
        EXPECT_FALSE(BookAssignmentModel::fromMap(row).isReturned) << returned;
    }
    const BookAssignmentModel bare =
        BookAssignmentModel::fromMap(json(R"({"id":"b2","book_id":"k1","student_id":"s1","class_id":"c1"})"));
    EXPECT_FALSE(bare.bookNumber);
    EXPECT_FALSE(bare.condition);
    EXPECT_FALSE(bare.returnedAt);
    EXPECT_FALSE(bare.studentName);

    expectRefusals(full, [](const QJsonObject& row) { BookAssignmentModel::fromMap(row); },
                   {{"no id", "id", missing},
                    {"no book", "book_id", missing},
                    {"no student", "student_id", missing},
                    {"no class", "class_id", missing},
                    {"a numeric book number", "book_number", 7}});

    const BookModel book = BookModel::fromMap(json(R"({"id":"k1","name":"Matematika","type":null,
        "assigned_grades":[7,"8",0,-1,"x"]})"));
    EXPECT_TRUE(book.isWajib());
    EXPECT_EQ(book.assignedGrades, (QList<int>{7, 8}));
}

} // namespace
