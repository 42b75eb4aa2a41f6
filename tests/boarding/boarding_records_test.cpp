// The boarding records and the constant Quran data, without a backend: the juz table with the
// school's six boundaries, the Iqro page counts, the memorisation coverage, the prayer mark's
// embedded levels and the room's identity.
#include "data/quran_data.h"
#include "models/memorization_model.h"
#include "models/prayer_attendance_model.h"
#include "models/room_model.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

TEST(JuzTable, HoldsTheSchoolsDivisionOfTheThirtyJuz)
{
    // Counts one segment for each surah part within a juz, so a surah that runs over several juz
    // counts once in each: Al-Baqarah adds three, for juz 1, 2 and 3.
    int segments = 0;
    for (int juz : JuzSurahData::juzList())
        segments += int(JuzSurahData::getSurahsForJuz(juz).size());
    EXPECT_EQ(segments, 130);
    EXPECT_EQ(JuzSurahData::juzList().size(), 30);
    EXPECT_EQ(JuzSurahData::juzList().first(), 1);
    // Numbers outside 1 to 30 give an empty list rather than a failure, just below and just above
    // the range, and for a negative number too.
    EXPECT_TRUE(JuzSurahData::getSurahsForJuz(0).isEmpty());
    EXPECT_TRUE(JuzSurahData::getSurahsForJuz(31).isEmpty());
    EXPECT_TRUE(JuzSurahData::getSurahNamesForJuz(-1).isEmpty());
    const QStringList amma = JuzSurahData::getSurahNamesForJuz(30);
    // Fatal, since first() and last() need a list that is not empty.
    ASSERT_EQ(amma.size(), 37);
    EXPECT_EQ(amma.first(), "An-Naba");
    EXPECT_EQ(amma.last(), "An-Nas");
    EXPECT_EQ(JuzSurahData::getSurahNamesForJuz(2), QStringList{"Al-Baqarah"});

    // The six boundaries where the school departs from the usual division: the last segment of the
    // first juz and the first of the next.
    struct Boundary {
        // juz, lastName and lastAyat describe where a juz ends; nextName and nextFirst describe
        // where juz + 1 begins. In the row for 19 both names are An-Naml, because that surah is
        // cut between ayat 59 and 60.
        int juz;
        const char* lastName;
        int lastAyat;
        const char* nextName;
        int nextFirst;
    };
    const Boundary boundaries[] = {
        {11, "Yunus", 109, "Hud", 1},         {18, "Al-Furqan", 77, "Asy-Syu'ara", 1},
        {19, "An-Naml", 59, "An-Naml", 60},   {20, "Al-Qasas", 88, "Al-Ankabut", 1},
        {21, "As-Sajdah", 30, "Al-Ahzab", 1}, {26, "Al-Qamar", 55, "Ar-Rahman", 1},
    };
    for (const Boundary& b : boundaries) {
        SCOPED_TRACE(b.juz);
        // The highest juz in the table is 26, so juz + 1 stays within the thirty and neither list
        // is empty.
        const SurahInfo last = JuzSurahData::getSurahsForJuz(b.juz).last();
        const SurahInfo next = JuzSurahData::getSurahsForJuz(b.juz + 1).first();
        EXPECT_EQ(last.name, QString::fromUtf8(b.lastName));
        EXPECT_EQ(last.endAyat, b.lastAyat);
        EXPECT_EQ(next.name, QString::fromUtf8(b.nextName));
        EXPECT_EQ(next.startAyat, b.nextFirst);
    }
    // Al-Baqarah runs over three juz.
    EXPECT_EQ(JuzSurahData::getSurahsForJuz(3).first().startAyat, 253);

    // Pairs of volume and page count. Volume 0 lies below the first one and is expected to give
    // 25, not 0.
    const std::pair<int, int> pages[] = {{1, 23}, {2, 25}, {3, 27}, {4, 28}, {5, 28}, {6, 25}, {7, 25}, {0, 25}};
    for (const auto& [volume, count] : pages)
        EXPECT_EQ(iqroPageCounts(volume), count) << volume;
}

TEST(MemorizationCoverage, CountsAyatUnderTheRowsOwnJuzAndExactSurahName)
{
    // Juz 1 needs Al-Fatihah 1-7 and Al-Baqarah 1-141. Rows 1-3 and 4-7 join up to cover the
    // first, while 140-145 leaves the second open. Ayat 142-145 belong to juz 2 by their numbers
    // but were added under juz 1, so they do nothing for juz 2.
    MemorizationCoverage coverage;
    coverage.add(1, QStringLiteral("Al-Baqarah"), 140, 145);
    coverage.add(1, QStringLiteral("Al-Fatihah"), 1, 3);
    coverage.add(1, QStringLiteral("Al-Fatihah"), 4, 7);
    coverage.add(2, QStringLiteral("Al-Baqarah"), 200, 100); // backwards: nothing
    const SurahInfo baqarah1 = JuzSurahData::getSurahsForJuz(1).at(1);
    EXPECT_FALSE(coverage.covers(1, baqarah1));
    EXPECT_TRUE(coverage.covers(1, JuzSurahData::getSurahsForJuz(1).at(0)));
    EXPECT_FALSE(coverage.covers(2, JuzSurahData::getSurahsForJuz(2).at(0)));
    // Al-Baqarah is the one segment still open.
    EXPECT_EQ(coverage.missingSegments(1).size(), 1);
    // 1-139 meets 140-145 without a gap and so reaches past 141; the surplus ayat do no harm.
    coverage.add(1, QStringLiteral("Al-Baqarah"), 1, 139);
    EXPECT_TRUE(coverage.isJuzComplete(1));
    EXPECT_FALSE(coverage.isJuzComplete(2));
    // Juz 31 has no segments, and having nothing missing must not make it count as complete.
    EXPECT_FALSE(MemorizationCoverage().isJuzComplete(31));

    MemorizationCoverage misspelt;
    // The range is juz 2 in full, but the name lacks its hyphen and so matches no segment.
    misspelt.add(2, QStringLiteral("Al Baqarah"), 142, 252);
    EXPECT_FALSE(misspelt.isJuzComplete(2));
}

TEST(PrayerAttendanceModel, ReadsEachEmbeddedLevelAsFarAsTheRowCarriesIt)
{
    // Holds just the row's own columns. The variants below are copies of it, so each differs from
    // it in one respect.
    const QJsonObject bare{{"id", "p1"},           {"student_id", "s1"}, {"prayer_type", "Subuh"},
                           {"date", "2026-03-02"}, {"status", "hadir"},  {"created_at", "2026-03-02T05:00:00+07:00"}};
    const PrayerAttendanceModel plain = PrayerAttendanceModel::fromMap(bare);
    EXPECT_EQ(plain.date.date(), QDate(2026, 3, 2));
    // The column holds a day without a time, which is read as midnight.
    EXPECT_EQ(plain.date.time(), QTime(0, 0));
    EXPECT_FALSE(plain.studentName);
    EXPECT_FALSE(plain.roomId);

    QJsonObject full = bare;
    full.insert(
        "students",
        QJsonObject{
            {"full_name", "Ahmad"},
            {"nis", "101"},
            {"student_rooms",
             QJsonArray{QJsonObject{
                 {"room_id", "r1"},
                 {"rooms",
                  QJsonObject{{"name", "Kamar Abu Bakar"},
                              {"musrif_room_assignments",
                               QJsonArray{QJsonObject{{"users", QJsonObject{{"full_name", "Ustadz Fauzan"}}}}}}}}}}}});
    const PrayerAttendanceModel rich = PrayerAttendanceModel::fromMap(full);
    EXPECT_EQ(rich.studentName, "Ahmad");
    EXPECT_EQ(rich.roomId, "r1");
    EXPECT_EQ(rich.roomName, "Kamar Abu Bakar");
    EXPECT_EQ(rich.musrifName, "Ustadz Fauzan");

    QJsonObject roomless = bare;
    // An empty student_rooms array means a boarder without a room: the room id stays unset and
    // reading the row does not fail.
    roomless.insert("students", QJsonObject{{"full_name", "Budi"}, {"student_rooms", QJsonArray{}}});
    EXPECT_FALSE(PrayerAttendanceModel::fromMap(roomless).roomId);

    // copyWith replaces the status and has to carry the embedded room and supervisor over, since
    // the changed record is not read from the database again.
    const PrayerAttendanceModel changed = rich.copyWith(QStringLiteral("mm"));
    EXPECT_EQ(changed.status, "mm");
    EXPECT_EQ(changed.roomName, "Kamar Abu Bakar");
    EXPECT_EQ(changed.musrifName, "Ustadz Fauzan");

    // Removes one key at a time from a fresh copy, so a throw can be put down to that key.
    // created_at is not among those tried.
    for (const char* required : {"id", "student_id", "prayer_type", "date", "status"}) {
        QJsonObject missing = bare;
        missing.remove(QLatin1String(required));
        EXPECT_ANY_THROW(PrayerAttendanceModel::fromMap(missing)) << required;
    }
}

TEST(RoomModel, IsTheSameRoomById)
{
    // The second record shares the id but differs in name, code and capacity, and still counts as
    // the same room. The last one matches in name and capacity but has another id, and does not.
    const RoomModel chosen = RoomModel::fromMap({{"id", "r1"}, {"name", "Kamar Aisyah"}, {"capacity", 24}});
    const RoomModel reloaded =
        RoomModel::fromMap({{"id", "r1"}, {"name", "Kamar Aisyah (baru)"}, {"code", "PI-01"}, {"capacity", 20}});
    EXPECT_FALSE(chosen.code);
    EXPECT_TRUE(chosen == reloaded);
    EXPECT_FALSE(chosen == RoomModel::fromMap({{"id", "r2"}, {"name", "Kamar Aisyah"}, {"capacity", 24}}));
}

} // namespace
