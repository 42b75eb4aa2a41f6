#pragma once
// The constant Quran data every memorisation and reading screen shares: the thirty juz with the
// surah segments each holds (a surah that runs over a juz boundary appears in both juz with its
// part in each), the page counts of the six Iqro volumes, and the memorisation coverage that tells
// which segments and juz a student has memorised whole.
//
// The table follows the usual division of the juz except at six boundaries, which the school keeps
// on purpose: juz 12 starts at Hud 1, juz 18 holds the whole of Al-Furqan, juz 20 starts at
// An-Naml 60, juz 21 at Al-Ankabut 1, juz 22 at Al-Ahzab 1 and juz 27 at Ar-Rahman 1.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class MemorizationModel;

// One surah's part in a juz: the surah name and its first and last ayat within that juz.
struct SurahInfo {
    QString name;
    int startAyat = 0;
    int endAyat = 0;
};

class JuzSurahData {
public:
    JuzSurahData() = delete;

    // The juz's segments in table order; empty for a number outside 1 to 30.
    static const QList<SurahInfo>& getSurahsForJuz(int juz);
    // The surah names of those segments in the same order.
    static QStringList getSurahNamesForJuz(int juz);
    // 1 to 30.
    static QList<int> juzList();
};

// The page count of Iqro volume `volume`: 23, 25, 27, 28, 28 and 25 for volumes 1 to 6, 25 for
// any other volume.
int iqroPageCounts(int volume);

// What a student has memorised: juz → surah name → the ayat numbers covered, built from the
// student's memorisation rows, each row adding its range under its own juz and surah. Surah names
// are compared as exact text, so a name spelt otherwise than the table covers nothing.
class MemorizationCoverage {
public:
    // Adds `from` to `to` inclusive (no ayat when `to` is below `from`, though the row still counts
    // for hasEntries).
    void add(int juz, const QString& surah, int from, int to);
    void add(const MemorizationModel& memorization);
    static MemorizationCoverage of(const QList<MemorizationModel>& memorizations);

    // Every ayat of the segment of `juz` is covered under that juz and surah.
    bool covers(int juz, const SurahInfo& segment) const;
    // The one ayat is covered under that juz and surah.
    bool covers(int juz, const QString& surah, int ayat) const;
    // At least one row was added under `juz`.
    bool hasEntries(int juz) const;
    // The juz has segments in the table and every one of them is covered.
    bool isJuzComplete(int juz) const;
    // The segments of `juz` not yet covered, in table order.
    QList<SurahInfo> missingSegments(int juz) const;

private:
    QHash<int, QHash<QString, QSet<int>>> m_ayat;
};
