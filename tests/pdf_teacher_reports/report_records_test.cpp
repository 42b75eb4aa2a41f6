// The records the ranking report and the grade ledger print: read from backend rows, written back
// as rows, and the report card's sums.
#include "models/ranking_category_model.h"
#include "models/ranking_result.h"
#include "models/rapor_config_model.h"
#include "models/rapor_data.h"
#include "models/row_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Text that does not parse gives an empty object instead of an error. A typo in a row meant to be
// good shows up as missing fields, and a typo in a row meant to be bad still throws, for the wrong
// reason.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// The entries are chosen one per case: a subject with a reference, one with a blank reference and
// one without key or reference, then five forms of activity. "is_locked" is left out on purpose,
// for its default, and the place has spaces around it to be trimmed.
const char* const kConfigRow = R"({
  "id": "rc1", "class_id": "k1", "semester": 2, "academic_year": "2025/2026",
  "subjects": [{"key": "s1", "ref": "sub-1", "name": "Fiqih"}, {"key": "s2", "ref": "", "name": "Tahfidz"}, {"name": "Tanpa Kunci"}],
  "activities": ["pramuka", {"name": "pramuka"}, {"id": "pramuka", "arab": ""}, {"id": "Pidato", "arab": "الخطابة"}, {"id": "x"}],
  "tanggal_rapor": "2026-06-20", "tempat_rapor": "  Marunggi ", "profile_id": "p1", "created_by": "u1",
  "created_at": "2025-07-01T08:00:00+07:00",
  "classes": {"name": "VIII B", "grade": 8},
  "institution_profiles": {"id": "p1", "name": "MTs Lestara", "address": "Jl. Pesantren 1", "headmaster_name": "Abdul Karim"}
})";

TEST(RaporConfigRecord, ReadsTheRowWithItsClassProfileSubjectsAndTheThreeFormsOfActivities)
{
    const RaporConfig c = RaporConfig::fromMap(json(kConfigRow));
    EXPECT_EQ(c.id, QStringLiteral("rc1"));
    EXPECT_EQ(c.semester, 2);
    EXPECT_EQ(c.academicYear, QStringLiteral("2025/2026"));
    // The size is asserted, not expected, because the lines below index into the list and would
    // read past its end if entries were lost.
    ASSERT_EQ(c.subjects.size(), 3);
    EXPECT_EQ(c.subjects[0].name, QStringLiteral("Fiqih"));
    EXPECT_FALSE(c.subjects[0].isManual());
    EXPECT_TRUE(c.subjects[1].isManual()); // "ref" "" is a manual line like one without "ref"
    EXPECT_TRUE(c.subjects[2].isManual());
    // A subject without "key" is kept with an empty key, not refused. QString's comparison treats
    // null and empty alike, so this does not tell the two apart.
    EXPECT_EQ(c.subjects[2].key, QString());
    // The plain text and the "name"-only object read alike; the blank Arabic name is dropped; an
    // object with only "id" takes it as the Arabic name.
    ASSERT_EQ(c.activities.size(), 4);
    // Entries 0, 1, 3 and 4 of the row become activities 0 to 3; entry 2, with the blank Arabic
    // name, is the one that goes, which is why "Pidato" stands at index 2.
    EXPECT_EQ(c.activities[0].arab, QStringLiteral("pramuka"));
    EXPECT_EQ(c.activities[0].id, QString());
    EXPECT_EQ(c.activities[1].arab, QStringLiteral("pramuka"));
    EXPECT_EQ(c.activities[2].id, QStringLiteral("Pidato"));
    EXPECT_EQ(c.activities[3].arab, QStringLiteral("x"));
    EXPECT_EQ(c.tanggalRapor, QDate(2026, 6, 20));
    EXPECT_EQ(c.tempatRapor, QStringLiteral("Marunggi"));
    // The row has no "is_locked", and a missing flag reads as unlocked.
    EXPECT_FALSE(c.isLocked);
    EXPECT_EQ(c.className, QStringLiteral("VIII B"));
    EXPECT_EQ(c.grade, 8);
    EXPECT_EQ(c.profileName, QStringLiteral("MTs Lestara"));
    ASSERT_TRUE(c.profile);
    EXPECT_EQ(c.profile->headmasterName, QStringLiteral("Abdul Karim"));

    // Written back: none left out, the place trimmed, activities always with both keys.
    const QJsonObject row = c.copyWith(true).toMap();
    // QJsonObject gives its keys sorted, so the expected list has to be alphabetical. The id, the
    // creation fields and the two embedded objects, "classes" and "institution_profiles", are read
    // but not written back.
    EXPECT_EQ(row.keys(), QStringList({"academic_year", "activities", "class_id", "is_locked", "profile_id", "semester",
                                       "subjects", "tanggal_rapor", "tempat_rapor"}));
    EXPECT_EQ(row.value("tanggal_rapor").toString(), QStringLiteral("2026-06-20"));
    EXPECT_EQ(row.value("tempat_rapor").toString(), QStringLiteral("Marunggi"));
    EXPECT_TRUE(row.value("is_locked").toBool());
    // A blank reference is written back blank and a missing one stays missing, although isManual()
    // answers the same for both.
    EXPECT_EQ(row.value("subjects").toArray()[1].toObject(), json(R"({"key": "s2", "ref": "", "name": "Tahfidz"})"));
    EXPECT_FALSE(row.value("subjects").toArray()[2].toObject().contains("ref"));
    EXPECT_EQ(row.value("activities").toArray()[0].toObject(), json(R"({"id": "", "arab": "pramuka"})"));
    EXPECT_FALSE(c.isLocked); // the copy changed, not the original
}

TEST(RaporConfigRecord, DefaultsForMissingFieldsAndFailuresForBadOnes)
{
    // An unreadable report date counts as none here, while an unreadable "created_at" or
    // "updated_at" makes the whole row fail, as the bad rows below show.
    const RaporConfig bare = RaporConfig::fromMap(json(
        R"({"id": "rc2", "class_id": "k2", "semester": 1, "academic_year": "2024/2025", "tempat_rapor": "   ", "tanggal_rapor": "besok"})"));
    EXPECT_TRUE(bare.subjects.isEmpty());
    EXPECT_TRUE(bare.activities.isEmpty());
    EXPECT_FALSE(bare.tempatRapor);
    EXPECT_FALSE(bare.tanggalRapor);
    EXPECT_FALSE(bare.profile);
    // A blank place writes no key, so a save keeps the stored one.
    RaporConfig blank = bare;
    blank.tempatRapor = QStringLiteral("  ");
    EXPECT_FALSE(blank.toMap().contains("tempat_rapor"));
    EXPECT_FALSE(blank.toMap().contains("tanggal_rapor"));
    EXPECT_FALSE(blank.toMap().contains("profile_id"));

    // Each row is broken in one place: no id, no semester, the semester as text, the semester as a
    // fraction, no academic year, a subject that is not an object, an unreadable creation time,
    // and an update date with month 13. Keep it to one defect per row, or a lost check could hide
    // behind another.
    const char* const bad[] = {
        R"({"class_id": "k", "semester": 1, "academic_year": "x"})",
        R"({"id": "r", "class_id": "k", "academic_year": "x"})",
        R"({"id": "r", "class_id": "k", "semester": "1", "academic_year": "x"})",
        R"({"id": "r", "class_id": "k", "semester": 1.5, "academic_year": "x"})",
        R"({"id": "r", "class_id": "k", "semester": 1})",
        R"({"id": "r", "class_id": "k", "semester": 1, "academic_year": "x", "subjects": ["Fiqih"]})",
        R"({"id": "r", "class_id": "k", "semester": 1, "academic_year": "x", "created_at": "kemarin"})",
        R"({"id": "r", "class_id": "k", "semester": 1, "academic_year": "x", "updated_at": "2025-13-40"})",
    };
    for (const char* row : bad)
        EXPECT_THROW(RaporConfig::fromMap(json(row)), RowFormatException) << row;
}

TEST(RaporExtraRecord, ReadsScoresCountsAndActivitiesAndWritesOnlyWhatIsPresent)
{
    // The row mixes good and odd values on purpose: a score in words, a fractional count, an
    // unreadable update time and a missing "alpa_manual". None of them makes the read fail.
    const RaporExtra e = RaporExtra::fromMap(json(R"({
      "id": "e1", "rapor_config_id": "rc1", "student_id": "st1",
      "extra_scores": {"s2": 85, "s3": "sembilan puluh", "s4": 77.5},
      "activities": [{"name": "الخطابة", "nilai": "أ"}],
      "sakit_manual": 2, "izin_manual": 1.9, "catatan": "Rajin", "keputusan": "naik",
      "updated_at": "bukan tanggal"})"));
    // The score given in words is dropped by itself; its neighbours "s2" and "s4" survive.
    EXPECT_EQ(e.extraScores, (QMap<QString, double>{{"s2", 85.0}, {"s4", 77.5}}));
    EXPECT_EQ(e.sakitManual, 2);
    // A fractional count is cut, not rounded: 1.9 becomes 1.
    EXPECT_EQ(e.izinManual, 1);
    EXPECT_FALSE(e.alpaManual); // none: the automatic count is taken
    EXPECT_FALSE(e.applied);
    EXPECT_FALSE(e.updatedAt);
    ASSERT_EQ(e.activities.size(), 1);
    EXPECT_EQ(e.activities[0].value("nilai"), QStringLiteral("أ"));

    // Optional fields that hold nothing are left out of the row instead of being written as null,
    // while "applied" is written even when false.
    const QJsonObject row = e.toMap();
    EXPECT_FALSE(row.contains("sikap_1"));
    EXPECT_FALSE(row.contains("alpa_manual"));
    EXPECT_EQ(row.value("extra_scores").toObject().value("s2").toDouble(), 85.0);
    EXPECT_EQ(row.value("keputusan").toString(), QStringLiteral("naik"));
    EXPECT_FALSE(row.value("applied").toBool());
    EXPECT_FALSE(row.contains("id"));

    // A copy changes what it is given and keeps the rest; it cannot clear a field.
    const RaporExtra copy = e.copyWith({}, QStringLiteral("ب"));
    EXPECT_EQ(copy.sikap1, QStringLiteral("ب"));
    EXPECT_EQ(copy.keputusan, QStringLiteral("naik"));
    EXPECT_EQ(copy.extraScores, e.extraScores);
    EXPECT_FALSE(e.sikap1);

    const RaporExtra empty = RaporExtra::empty(QStringLiteral("rc1"), QStringLiteral("st2"));
    // These five keys are the least a record writes: the two ids it belongs to, both collections
    // even when empty, and the flag. A fresh record has no id of its own to write.
    EXPECT_EQ(empty.toMap().keys(),
              QStringList({"activities", "applied", "extra_scores", "rapor_config_id", "student_id"}));
    // Plain text is refused as an activity here, unlike in the report configuration, where it is
    // one of the accepted forms.
    EXPECT_THROW(
        RaporExtra::fromMap(json(R"({"id": "e", "rapor_config_id": "r", "student_id": "s", "activities": ["x"]})")),
        RowFormatException);
    // The values inside an activity must be text; the number 1 is refused, not converted.
    EXPECT_THROW(RaporExtra::fromMap(
                     json(R"({"id": "e", "rapor_config_id": "r", "student_id": "s", "activities": [{"nilai": 1}]})")),
                 RowFormatException);
    EXPECT_THROW(RaporExtra::fromMap(json(R"({"id": "e", "student_id": "s"})")), RowFormatException);
}

TEST(RaporDataRecord, SumsAndMeansOnlyTheLinesThatHaveAFinalScore)
{
    RaporData data;
    EXPECT_TRUE(data.filledRows().isEmpty());
    // With nothing to add up, both the sum and the mean are none, so a report can tell "no scores"
    // from a sum of 0.
    EXPECT_FALSE(data.totalFinal());
    EXPECT_FALSE(data.averageFinal());
    data.rows = {RaporRow{{}, std::nullopt, std::nullopt}};
    EXPECT_FALSE(data.totalFinal());
    // The last value of a row is its final score. The 90.0 stands before it and must not be
    // counted: 80.5 + 70.0 = 150.5, and divided by the two filled rows, not by all three, that is
    // 75.25.
    data.rows << RaporRow{{}, 90.0, 80.5} << RaporRow{{}, std::nullopt, 70.0};
    EXPECT_EQ(data.filledRows().size(), 2);
    EXPECT_DOUBLE_EQ(*data.totalFinal(), 150.5);
    EXPECT_DOUBLE_EQ(*data.averageFinal(), 75.25);
}

TEST(RankingRecords, ACategoryReadsItsDeclaredShapeOnlyAndAResultCountsAMissingScoreZero)
{
    const RankingCategoryModel c = RankingCategoryModel::fromMap(json(
        R"({"id": "c1", "config_id": "rk1", "name": "Akademik", "weight": 40, "sort_order": null, "created_at": "2025-07-01T08:00:00Z"})"));
    EXPECT_EQ(c.name, QStringLiteral("Akademik"));
    EXPECT_EQ(c.weight, 40);
    // A null "sort_order" reads as none and is written back as null, not left out; "created_at" is
    // read but not written.
    EXPECT_FALSE(c.sortOrder);
    EXPECT_EQ(c.toMap(),
              json(R"({"id": "c1", "config_id": "rk1", "name": "Akademik", "weight": 40, "sort_order": null})"));
    RankingCategoryModel added = c;
    // A category with an empty id is written without the key, so the row names no id of its own.
    added.id.clear();
    added.sortOrder = 1;
    EXPECT_FALSE(added.toMap().contains("id"));
    EXPECT_EQ(added.toMap().value("sort_order").toInt(), 1);

    // One defect per row again: the weight as a fraction, as text and missing, no name, a numeric
    // id, the order as text, and an unreadable creation time. Numbers and text are not converted
    // into each other.
    const char* const bad[] = {
        R"({"id": "c", "config_id": "r", "name": "A", "weight": 40.5})",
        R"({"id": "c", "config_id": "r", "name": "A", "weight": "40"})",
        R"({"id": "c", "config_id": "r", "name": "A"})",
        R"({"id": "c", "config_id": "r", "weight": 4})",
        R"({"id": 1, "config_id": "r", "name": "A", "weight": 4})",
        R"({"id": "c", "config_id": "r", "name": "A", "weight": 4, "sort_order": "1"})",
        R"({"id": "c", "config_id": "r", "name": "A", "weight": 4, "created_at": "kemarin"})",
    };
    for (const char* row : bad)
        EXPECT_THROW(RankingCategoryModel::fromMap(json(row)), RowFormatException) << row;

    RankingResult r;
    r.categoryScores.insert(QStringLiteral("c1"), 87.25);
    EXPECT_DOUBLE_EQ(r.scoreFor(QStringLiteral("c1")), 87.25);
    // A category without a score counts as 0 instead of failing, so the caller cannot tell it from
    // a real 0.
    EXPECT_DOUBLE_EQ(r.scoreFor(QStringLiteral("c2")), 0);
    EXPECT_FALSE(r.rank);
}

} // namespace
