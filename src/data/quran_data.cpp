/*
 * Splits the Quran into juz and surah segments and works out from recorded memorization rows which
 * segments are covered. The fixed segment array is grouped once by juz, and the JuzSurahData
 * lookups and the coverage checks read that grouping. MemorizationCoverage gathers rows into sets
 * of ayat numbers under juz and surah name, then compares those sets with the segments. Rows must
 * be added before the questions are asked, though their order does not matter. The page counts of
 * the Iqro volumes stand apart from this.
 */
#include "data/quran_data.h"

#include "models/memorization_model.h"

#include <QMap>
#include <iterator>

namespace {

// One surah's share of one juz, both ends included. A surah that crosses juz has a row in each:
// Al-Baqarah is 1 to 141 in juz 1, 142 to 252 in juz 2 and 253 to 286 in juz 3.
struct Segment {
    int juz;
    const char* name;
    int startAyat;
    int endAyat;
};

// The school's juz table, juz by juz in order.
const Segment kSegments[] = {
    {1, "Al-Fatihah", 1, 7},    {1, "Al-Baqarah", 1, 141},   {2, "Al-Baqarah", 142, 252},  {3, "Al-Baqarah", 253, 286},
    {3, "Ali Imran", 1, 92},    {4, "Ali Imran", 93, 200},   {4, "An-Nisa", 1, 23},        {5, "An-Nisa", 24, 147},
    {6, "An-Nisa", 148, 176},   {6, "Al-Maidah", 1, 81},     {7, "Al-Maidah", 82, 120},    {7, "Al-An'am", 1, 110},
    {8, "Al-An'am", 111, 165},  {8, "Al-A'raf", 1, 87},      {9, "Al-A'raf", 88, 206},     {9, "Al-Anfal", 1, 40},
    {10, "Al-Anfal", 41, 75},   {10, "At-Tawbah", 1, 92},    {11, "At-Tawbah", 93, 129},   {11, "Yunus", 1, 109},
    {12, "Hud", 1, 123},        {12, "Yusuf", 1, 52},        {13, "Yusuf", 53, 111},       {13, "Ar-Ra'd", 1, 43},
    {13, "Ibrahim", 1, 52},     {14, "Al-Hijr", 1, 99},      {14, "An-Nahl", 1, 128},      {15, "Al-Isra", 1, 111},
    {15, "Al-Kahf", 1, 74},     {16, "Al-Kahf", 75, 110},    {16, "Maryam", 1, 98},        {16, "Ta Ha", 1, 135},
    {17, "Al-Anbiya", 1, 112},  {17, "Al-Hajj", 1, 78},      {18, "Al-Mu'minun", 1, 118},  {18, "An-Nur", 1, 64},
    {18, "Al-Furqan", 1, 77},   {19, "Asy-Syu'ara", 1, 227}, {19, "An-Naml", 1, 59},       {20, "An-Naml", 60, 93},
    {20, "Al-Qasas", 1, 88},    {21, "Al-Ankabut", 1, 69},   {21, "Ar-Rum", 1, 60},        {21, "Luqman", 1, 34},
    {21, "As-Sajdah", 1, 30},   {22, "Al-Ahzab", 1, 73},     {22, "Saba", 1, 54},          {22, "Fatir", 1, 45},
    {22, "Yasin", 1, 27},       {23, "Yasin", 28, 83},       {23, "As-Saffat", 1, 182},    {23, "Sad", 1, 88},
    {23, "Az-Zumar", 1, 31},    {24, "Az-Zumar", 32, 75},    {24, "Al-Mu'min", 1, 85},     {24, "Fussilat", 1, 46},
    {25, "Fussilat", 47, 54},   {25, "Asy-Syura", 1, 53},    {25, "Az-Zukhruf", 1, 89},    {25, "Ad-Dukhan", 1, 59},
    {25, "Al-Jasiyah", 1, 37},  {26, "Al-Ahqaf", 1, 35},     {26, "Muhammad", 1, 38},      {26, "Al-Fath", 1, 29},
    {26, "Al-Hujurat", 1, 18},  {26, "Qaf", 1, 45},          {26, "Az-Zariyat", 1, 60},    {26, "At-Tur", 1, 49},
    {26, "An-Najm", 1, 62},     {26, "Al-Qamar", 1, 55},     {27, "Ar-Rahman", 1, 78},     {27, "Al-Waqi'ah", 1, 96},
    {27, "Al-Hadid", 1, 29},    {28, "Al-Mujadilah", 1, 22}, {28, "Al-Hasyr", 1, 24},      {28, "Al-Mumtahanah", 1, 13},
    {28, "As-Saff", 1, 14},     {28, "Al-Jumu'ah", 1, 11},   {28, "Al-Munafiqun", 1, 11},  {28, "At-Taghabun", 1, 18},
    {28, "At-Talaq", 1, 12},    {28, "At-Tahrim", 1, 12},    {29, "Al-Mulk", 1, 30},       {29, "Al-Qalam", 1, 52},
    {29, "Al-Haqqah", 1, 52},   {29, "Al-Ma'arij", 1, 44},   {29, "Nuh", 1, 28},           {29, "Al-Jinn", 1, 28},
    {29, "Al-Muzammil", 1, 20}, {29, "Al-Muddassir", 1, 56}, {29, "Al-Qiyamah", 1, 40},    {29, "Al-Insan", 1, 31},
    {29, "Al-Mursalat", 1, 50}, {30, "An-Naba", 1, 40},      {30, "An-Nazi'at", 1, 46},    {30, "Abasa", 1, 42},
    {30, "At-Takwir", 1, 29},   {30, "Al-Infitar", 1, 19},   {30, "Al-Mutaffifin", 1, 36}, {30, "Al-Insyiqaq", 1, 25},
    {30, "Al-Buruj", 1, 22},    {30, "At-Tariq", 1, 17},     {30, "Al-A'la", 1, 19},       {30, "Al-Ghasiyah", 1, 26},
    {30, "Al-Fajr", 1, 30},     {30, "Al-Balad", 1, 20},     {30, "Asy-Syams", 1, 15},     {30, "Al-Lail", 1, 21},
    {30, "Ad-Duha", 1, 11},     {30, "Asy-Syarh", 1, 8},     {30, "At-Tin", 1, 8},         {30, "Al-Alaq", 1, 19},
    {30, "Al-Qadr", 1, 5},      {30, "Al-Bayyinah", 1, 8},   {30, "Az-Zalzalah", 1, 8},    {30, "Al-Adiyat", 1, 11},
    {30, "Al-Qari'ah", 1, 11},  {30, "At-Takasur", 1, 8},    {30, "Al-Asr", 1, 3},         {30, "Al-Humazah", 1, 9},
    {30, "Al-Fil", 1, 5},       {30, "Quraisy", 1, 4},       {30, "Al-Ma'un", 1, 7},       {30, "Al-Kausar", 1, 3},
    {30, "Al-Kafirun", 1, 6},   {30, "An-Nasr", 1, 3},       {30, "Al-Lahab", 1, 5},       {30, "Al-Ikhlas", 1, 4},
    {30, "Al-Falaq", 1, 5},     {30, "An-Nas", 1, 6},
};

const QMap<int, QList<SurahInfo>>& juzTable()
{
    // Grouped on the first call and kept. Appending preserves the array's order within a juz,
    // while QMap sorts the keys, which is why juzList() comes out ascending.
    static const QMap<int, QList<SurahInfo>> table = [] {
        QMap<int, QList<SurahInfo>> built;
        for (const Segment& s : kSegments)
            built[s.juz].append(SurahInfo{QString::fromUtf8(s.name), s.startAyat, s.endAyat});
        return built;
    }();
    return table;
}

} // namespace

const QList<SurahInfo>& JuzSurahData::getSurahsForJuz(int juz)
{
    // A static empty list gives an unknown juz, such as 0 or 31, something that outlives the call
    // to refer to.
    static const QList<SurahInfo> none;
    const auto& table = juzTable();
    const auto found = table.constFind(juz);
    return found == table.constEnd() ? none : *found;
}

QStringList JuzSurahData::getSurahNamesForJuz(int juz)
{
    QStringList names;
    for (const SurahInfo& segment : getSurahsForJuz(juz))
        names << segment.name;
    return names;
}

QList<int> JuzSurahData::juzList() { return juzTable().keys(); }

int iqroPageCounts(int volume)
{
    static const int kPages[] = {23, 25, 27, 28, 28, 25};
    // Volumes count from 1 and the array from 0, so volume 4 reads kPages[3], which is 28. Other
    // volumes fall through to 25.
    if (volume >= 1 && volume <= int(std::size(kPages)))
        return kPages[volume - 1];
    return 25;
}

void MemorizationCoverage::add(int juz, const QString& surah, int from, int to)
{
    // A backwards row adds no ayat but still counts as a row of that juz and surah.
    QSet<int>& ayat = m_ayat[juz][surah];
    // Both ends count, and the set absorbs overlaps: rows 1 to 10 and 5 to 15 leave 15 ayat.
    for (int a = from; a <= to; ++a)
        ayat.insert(a);
}

void MemorizationCoverage::add(const MemorizationModel& memorization)
{
    add(memorization.juz, memorization.surah, memorization.fromAyat, memorization.toAyat);
}

MemorizationCoverage MemorizationCoverage::of(const QList<MemorizationModel>& memorizations)
{
    MemorizationCoverage coverage;
    for (const MemorizationModel& m : memorizations)
        coverage.add(m);
    return coverage;
}

// True only if each ayat of the segment was recorded under this same juz and the table's exact
// surah name. For Ali Imran 1 to 92 in juz 3, rows 1 to 50 and 51 to 92 suffice, but 1 to 50 and
// 52 to 92 fail at 51. The lookups use constFind, so asking never creates an entry that
// hasEntries() would then report.
bool MemorizationCoverage::covers(int juz, const SurahInfo& segment) const
{
    const auto inJuz = m_ayat.constFind(juz);
    if (inJuz == m_ayat.constEnd())
        return false;
    const auto ayat = inJuz->constFind(segment.name);
    if (ayat == inJuz->constEnd())
        return false;
    for (int a = segment.startAyat; a <= segment.endAyat; ++a)
        if (!ayat->contains(a))
            return false;
    return true;
}

bool MemorizationCoverage::covers(int juz, const QString& surah, int ayat) const
{
    // A missing juz or surah yields an empty default here, so the answer is false.
    return m_ayat.value(juz).value(surah).contains(ayat);
}

bool MemorizationCoverage::hasEntries(int juz) const
{
    const auto inJuz = m_ayat.constFind(juz);
    return inJuz != m_ayat.constEnd() && !inJuz->isEmpty();
}

bool MemorizationCoverage::isJuzComplete(int juz) const
{
    const QList<SurahInfo>& segments = JuzSurahData::getSurahsForJuz(juz);
    // Without this check, a juz outside the table would count as complete, as the loop would find
    // nothing uncovered.
    if (segments.isEmpty())
        return false;
    for (const SurahInfo& segment : segments)
        if (!covers(juz, segment))
            return false;
    return true;
}

// Segments are returned whole, even when partly memorized: if only ayat 141 is lacking, juz 1
// still lists Al-Baqarah 1 to 141. An unknown juz also gives an empty list, so use isJuzComplete()
// to test for completion.
QList<SurahInfo> MemorizationCoverage::missingSegments(int juz) const
{
    QList<SurahInfo> missing;
    for (const SurahInfo& segment : JuzSurahData::getSurahsForJuz(juz))
        if (!covers(juz, segment))
            missing << segment;
    return missing;
}
