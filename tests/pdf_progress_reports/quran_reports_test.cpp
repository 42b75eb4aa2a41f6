// The Quran reading, memorisation and prayer memorisation reports on the real PDF bytes: pages and
// orientation, cards and totals, sorting, grouping, the empty forms and long tables over pages.
#include "models/doa_model.h"
#include "models/memorization_model.h"
#include "models/quran_reading_model.h"
#include "services/pdf_report_service.h"

#include "app_support/pdf_read_back.h"
#include "support/async.h"
#include "toolkit/fonts.h"

#include <gtest/gtest.h>

namespace {

using testing_support::lineStarting;
using testing_support::squeezed;

// The picture folder comes from the environment for each call; qEnvironmentVariable gives an empty
// string when the variable is unset. The return type is spelled out because this wrapper has the
// same name as the function it calls.
testing_support::PdfReadBack readBack(const QByteArray& pdf, const QString& shotName)
{
    return testing_support::readBack(pdf, qEnvironmentVariable("WIRAMANI_PDF_SHOTS"), shotName);
}

// A one-page landscape report that shows every one of `texts`; its text, squeezed.
QString oneLandscapePage(const QByteArray& pdf, const QString& shotName, const QStringList& texts)
{
    const testing_support::PdfReadBack back = readBack(pdf, shotName);
    // These are EXPECT checks because the helper returns a value: an ASSERT can only leave a void
    // function. A report with the wrong page count or size therefore still has its texts compared,
    // and the caller goes on with whatever text was read.
    EXPECT_EQ(back.pages, 1) << shotName.toStdString();
    // A4 on its side, in whole points.
    EXPECT_EQ(back.pageSize, QStringLiteral("842 x 595")) << shotName.toStdString();
    const QString text = squeezed(back.text);
    // The expected strings must be written with the spacing that squeezed leaves. A trailing "\n"
    // in one pins the end of a line: "4 2 3 64\n" would not match a line that carried a fifth
    // value.
    for (const QString& expected : texts)
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    return text;
}

// A reading or memorisation of `juz`, `surah` and ayat `from` to `to` by the named student.
template <typename T> T rangeRecord(std::optional<QString> name, std::optional<QString> nisn, int juz,
                                    const QString& surah, int from, int to, QDate date)
{
    // T may be any model with these seven fields. Fields not set here keep the model's defaults,
    // so reading() fills in studentNis itself afterwards.
    T r;
    r.studentName = std::move(name);
    r.studentNisn = std::move(nisn);
    r.juz = juz;
    r.surah = surah;
    r.fromAyat = from;
    r.toAyat = to;
    r.date = date;
    return r;
}

QuranReadingModel reading(std::optional<QString> name, std::optional<QString> nisn, std::optional<QString> nis, int juz,
                          const QString& surah, int from, int to, QDate date)
{
    auto r = rangeRecord<QuranReadingModel>(std::move(name), std::move(nisn), juz, surah, from, to, date);
    r.studentNis = std::move(nis);
    return r;
}

// A pointer to the one instantiation, so calls read like those of reading() and doa(). The
// parameter types are already fixed, which lets plain strings and std::nullopt convert to the
// optional name and NISN.
const auto memorization = rangeRecord<MemorizationModel>;

DoaMemorizationModel doa(std::optional<QString> name, const QString& status, std::optional<QString> doaName,
                         std::optional<QString> category, QDate date)
{
    DoaMemorizationModel d;
    d.studentName = std::move(name);
    d.status = status;
    d.doaName = std::move(doaName);
    d.doaCategory = std::move(category);
    // This model keeps a date with a time, unlike the range records. The hour is arbitrary for the
    // report, whose rows print the day alone.
    d.date = QDateTime(date, QTime(8, 0));
    return d;
}

class QuranReportsTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, while the fixture and its service are made
    // anew for each test.
    static void SetUpTestSuite() { toolkit::registerBundledFonts(); }
    PdfReportService service; // no backend: the header has no institution name
};

TEST_F(QuranReportsTest, TheReadingReportCountsStudentsSurahsAndAyatAndSortsByName)
{
    const QDate day(2024, 9, 2);
    // The order given here is deliberately not the sorted one: the record without a name stands
    // third and must come out first. Zaki appears twice to show that students are counted once
    // each, and two students share An-Naba' to show the same for surahs.
    QList<QuranReadingModel> readings{
        reading(QStringLiteral("budi"), std::nullopt, QStringLiteral("2202"), 0, QStringLiteral("An-Naba'"), 1, 40,
                day.addDays(1)),
        reading(QStringLiteral("Zaki Ahmad"), QStringLiteral("0091"), QStringLiteral("2203"), 2,
                QStringLiteral("Al-Baqarah"), 142, 150, day),
        reading(std::nullopt, std::nullopt, std::nullopt, 3, QString(), 1, 10, day.addDays(2)), // Iqro 3, pages 1-10
        reading(QStringLiteral("Zaki Ahmad"), QStringLiteral("0091"), QStringLiteral("2203"), 0,
                QStringLiteral("An-Naba'"), 41, 45, day.addDays(3)),
    };
    // QList shares its data until one side is changed, so this copy keeps the original order even
    // if the call were to sort the list it was handed.
    const QList<QuranReadingModel> given = readings;
    // 4 records, 2 named students, surahs {An-Naba', Al-Baqarah, ""}, ayat 40 + 9 + 10 + 5.
    const QString text = oneLandscapePage(
        testing_support::waitFor(service.generateQuranReadingReportFromData(readings)), QStringLiteral("quran_reading"),
        {QStringLiteral("LAPORAN NGAJI SISWA"), QStringLiteral("Rekap catatan ngaji Al-Qur'an / Juz Amma siswa."),
         QStringLiteral("4 2 3 64\n"), QStringLiteral("Total Catatan Siswa Surah Dibaca Total Ayat"),
         QStringLiteral("SEMUA DATA NGAJI"), QStringLiteral("NISN Nama Juz Surah Dari Sampai Tanggal Keterangan")});
    // Without a title argument the heading ends at its fixed words; the dash belongs to the
    // optional suffix, which the second report at the end of this test asks for.
    EXPECT_FALSE(text.contains(QStringLiteral("LAPORAN NGAJI SISWA —")));
    // Without a name first, then capitals before small letters.
    const QStringList rows{lineStarting(text, QStringLiteral("- - 3")), lineStarting(text, QStringLiteral("0091")),
                           lineStarting(text, QStringLiteral("2202"))};
    // A missing NISN and a missing name each print "-", but the empty surah prints nothing, so juz
    // 3 is followed directly by the range 1 to 10. Both ends of a range count: 10 - 1 + 1 = 10
    // ayat.
    EXPECT_EQ(rows[0], QStringLiteral("- - 3 1 10 04/09/2024 10 ayat"));
    // The first column falls back to the NIS when there is no NISN: budi shows 2202, while Zaki,
    // who has both, shows 0091 and not 2203.
    EXPECT_EQ(rows[2], QStringLiteral("2202 budi 0 An-Naba' 1 40 03/09/2024 40 ayat"));
    // The order checks below need real rows: indexOf gives 0 for an empty string and -1 for a text
    // that is not there, and either would make a "comes before" comparison pass for the wrong
    // reason.
    for (const QString& r : rows)
        ASSERT_FALSE(r.isEmpty());
    ASSERT_TRUE(text.contains(QStringLiteral("0091 Zaki Ahmad 0 An-Naba' 41 45 05/09/2024 5 ayat")));
    EXPECT_LT(text.indexOf(rows[0]), text.indexOf(QStringLiteral("Zaki Ahmad 2 Al-Baqarah")));
    // Names are compared by code unit: "Z" is U+005A and "b" is U+0062, so Zaki precedes budi. A
    // comparison that ignored case would turn them round.
    EXPECT_LT(text.indexOf(QStringLiteral("0091 Zaki Ahmad 0 An-Naba' 41 45 05/09/2024 5 ayat")),
              text.indexOf(rows[2]));
    EXPECT_TRUE(text.contains(QStringLiteral("0091 Zaki Ahmad 2 Al-Baqarah 142 150 02/09/2024 9 ayat")));
    EXPECT_TRUE(text.contains(QStringLiteral("- Halaman 1")));
    EXPECT_FALSE(text.contains(QStringLiteral("Belum ada data ngaji siswa.")));
    // The caller's list stays as it was.
    ASSERT_EQ(readings.size(), given.size());
    // A list sorted in place would now begin with the record that has no name, so looking at the
    // first element is enough to notice it.
    EXPECT_EQ(readings.first().studentName, given.first().studentName);

    const QString titled = squeezed(readBack(testing_support::waitFor(service.generateQuranReadingReportFromData(
                                                 readings, QStringLiteral("September 2024"))),
                                             {})
                                        .text);
    EXPECT_TRUE(titled.contains(QStringLiteral("LAPORAN NGAJI SISWA — September 2024")));
}

TEST_F(QuranReportsTest, ALongReadingTableRepeatsItsHeaderOnEveryPage)
{
    QList<QuranReadingModel> readings;
    // The numbers are padded to two digits so that sorting by name gives the same order as
    // counting: unpadded, "Siswa 10" would come before "Siswa 2".
    for (int i = 0; i < 70; ++i)
        readings << reading(QStringLiteral("Siswa %1").arg(i, 2, 10, QLatin1Char('0')),
                            QStringLiteral("%1").arg(1000 + i), std::nullopt, 30, QStringLiteral("An-Nas"), 1, 6,
                            QDate(2024, 10, 1).addDays(i % 20));
    const QByteArray pdf = testing_support::waitFor(service.generateQuranReadingReportFromData(readings));
    const testing_support::PdfReadBack back = readBack(pdf, QStringLiteral("quran_reading_long"));
    ASSERT_GE(back.pages, 2);
    // pdftotext ends each page with a form feed, which leaves an empty part after the last one;
    // skipping empty parts drops it. The indexing below relies on every page having text, since a
    // blank page would be skipped too and shift those after it.
    const QStringList pages = back.text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    for (int p = 0; p < back.pages; ++p) {
        const QString page = squeezed(pages[p]);
        EXPECT_TRUE(page.contains(QStringLiteral("NISN Nama Juz Surah Dari Sampai Tanggal Keterangan"))) << p;
        EXPECT_TRUE(page.contains(QStringLiteral("LAPORAN NGAJI SISWA"))) << p;
        EXPECT_TRUE(page.contains(QStringLiteral("- Halaman %1").arg(p + 1))) << p;
    }
    const QString text = squeezed(back.text);
    // 70 records, 70 students, one surah, and 70 times 6 ayat = 420.
    EXPECT_TRUE(text.contains(QStringLiteral("70 70 1 420\n")));
    // Exactly one match per record shows that a page break neither drops a row nor prints it again
    // along with the repeated header.
    for (int i = 0; i < 70; ++i)
        EXPECT_EQ(text.count(QStringLiteral("%1 Siswa %2 30 An-Nas").arg(1000 + i).arg(i, 2, 10, QLatin1Char('0'))), 1)
            << i;
}

TEST_F(QuranReportsTest, TheMemorizationReportGroupsByStudentAndTotalsJuzAyatAndRecords)
{
    const QDate day(2024, 8, 5);
    // Budi stands between Ani's records, so her three rows come together only if the report groups
    // them. The cards count 4 records, 2 students and the distinct juz 29 and 30.
    const QList<MemorizationModel> records{
        memorization(QStringLiteral("Ani Lestari"), QStringLiteral("0077"), 30, QStringLiteral("An-Naba'"), 1, 20, day),
        memorization(QStringLiteral("Budi"), std::nullopt, 30, QStringLiteral("Al-Ma'un"), 1, 7, day),
        memorization(QStringLiteral("Ani Lestari"), QStringLiteral("0077"), 29, QStringLiteral("Al-Mulk"), 1, 30,
                     day.addDays(7)),
        memorization(QStringLiteral("Ani Lestari"), QStringLiteral("0077"), 30, QStringLiteral("An-Naziat"), 1, 46,
                     day.addDays(14)),
    };
    const QString text = oneLandscapePage(
        testing_support::waitFor(
            service.generateMemorizationReportFromData(records, QStringLiteral("Semester Ganjil"))),
        QStringLiteral("quran_memorization"),
        {QStringLiteral("LAPORAN HAFALAN SISWA — Semester Ganjil"), QStringLiteral("Rekap hafalan Al-Qur'an siswa."),
         QStringLiteral("4 2 2\n"), QStringLiteral("Total Catatan Siswa Juz Tercatat"),
         QStringLiteral("SEMUA DATA HAFALAN"), QStringLiteral("No Nama Siswa Juz Surah Ayat Tanggal")});
    // The NISN follows the name in brackets, and only on the first row of a group. Budi has none
    // and gets no brackets at all.
    EXPECT_EQ(lineStarting(text, QStringLiteral("1 Ani")),
              QStringLiteral("1 Ani Lestari (0077) 30 An-Naba' 1-20 05/08/2024"));
    // The name cell is blank on a group's later rows, so the row number is followed directly by
    // the juz. The numbering itself runs on through the groups, which makes Budi's single row
    // number 4.
    EXPECT_EQ(lineStarting(text, QStringLiteral("2 29")), QStringLiteral("2 29 Al-Mulk 1-30 12/08/2024"));
    EXPECT_EQ(lineStarting(text, QStringLiteral("3 30")), QStringLiteral("3 30 An-Naziat 1-46 19/08/2024"));
    EXPECT_EQ(lineStarting(text, QStringLiteral("4 Budi")), QStringLiteral("4 Budi 30 Al-Ma'un 1-7 05/08/2024"));
    // The juz are counted once each while the ayat are added up: 20 + 30 + 46 for Ani and 7 for
    // Budi make 103.
    EXPECT_EQ(lineStarting(text, QStringLiteral("TOTAL")), QStringLiteral("TOTAL 2 juz 103 ayat 4 catatan"));
}

TEST_F(QuranReportsTest, ALongMemorizationTableSplitsBetweenRowsOntoFurtherPages)
{
    QList<MemorizationModel> records;
    // Three records in a row share a student: i / 3 gives the names 00 to 19, and 30 - i % 3 gives
    // each student juz 30, 29 and 28. That makes 20 students and 3 distinct juz in 60 records.
    for (int i = 0; i < 60; ++i)
        records << memorization(QStringLiteral("Siswa %1").arg(i / 3, 2, 10, QLatin1Char('0')), std::nullopt,
                                30 - i % 3, QStringLiteral("Surah %1").arg(i), 1, 5, QDate(2024, 9, 1));
    const testing_support::PdfReadBack back =
        readBack(testing_support::waitFor(service.generateMemorizationReportFromData(records)),
                 QStringLiteral("quran_memorization_long"));
    ASSERT_GE(back.pages, 2);
    const QString text = squeezed(back.text);
    EXPECT_EQ(text.count(QStringLiteral("LAPORAN HAFALAN SISWA")), back.pages);
    // The range after the number keeps the matches apart: "Surah 1 1-5" is not found inside "Surah
    // 11 1-5". A row cut in two by a page break would no longer match as one line.
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(text.count(QStringLiteral(" Surah %1 1-5").arg(i)), 1) << i;
    // 60 records of 5 ayat each give 300.
    EXPECT_EQ(lineStarting(text, QStringLiteral("TOTAL")), QStringLiteral("TOTAL 3 juz 300 ayat 60 catatan"));
    EXPECT_TRUE(text.contains(QStringLiteral("60 20 3\n")));
}

TEST_F(QuranReportsTest, ThePrayerReportLabelsCategoriesAndStatusesAndCountsThem)
{
    const QDate day(2024, 11, 4);
    // The odd values are there for the fallbacks: an unknown category, a missing category, a
    // missing prayer name and the unknown status "x". Three records are "lengkap" and two
    // "sedang"; the remaining two have no card of their own, so the cards read 7 3 3 2.
    const QList<DoaMemorizationModel> records{
        doa(QStringLiteral("Citra"), QStringLiteral("lengkap"), QStringLiteral("Doa Qunut"),
            QStringLiteral("doa_selesai_sholat"), day),
        doa(QStringLiteral("Ani"), QStringLiteral("belum"), QStringLiteral("Ayat Kursi"), QStringLiteral("lainnya"),
            day),
        doa(QStringLiteral("Citra"), QStringLiteral("sedang"), std::nullopt, QStringLiteral("tak_dikenal"), day),
        doa(QStringLiteral("Citra"), QStringLiteral("lengkap"), QStringLiteral("Tahlil"), QStringLiteral("dzikir"),
            day.addDays(1)),
        doa(QStringLiteral("Ani"), QStringLiteral("x"), QStringLiteral("Yasin 1-10"), QStringLiteral("yasin"), day),
        doa(QStringLiteral("Dodi"), QStringLiteral("sedang"), QStringLiteral("Doa Belajar"),
            QStringLiteral("hafalan_lain"), day),
        doa(QStringLiteral("Dodi"), QStringLiteral("lengkap"), QStringLiteral("Doa Tidur"), std::nullopt, day),
    };
    const QString text = oneLandscapePage(
        testing_support::waitFor(service.generateDoaMemorizationReportFromData(records)), QStringLiteral("quran_doa"),
        {QStringLiteral("LAPORAN HAFALAN DOA SISWA"), QStringLiteral("Rekap hafalan doa-doa siswa."),
         QStringLiteral("7 3 3 2\n"), QStringLiteral("Total Catatan Siswa Lengkap Sedang"),
         QStringLiteral("SEMUA DATA HAFALAN DOA"), QStringLiteral("No Nama Siswa Kategori Doa Status Tanggal")});
    EXPECT_EQ(lineStarting(text, QStringLiteral("1 Ani")), QStringLiteral("1 Ani Lainnya Ayat Kursi Belum 04/11/2024"));
    // The first "Yasin" is the category's label and the second begins the prayer's name. A status
    // outside the known ones, here "x", is printed as "Belum".
    EXPECT_EQ(lineStarting(text, QStringLiteral("2 Yasin")), QStringLiteral("2 Yasin Yasin 1-10 Belum 04/11/2024"));
    EXPECT_EQ(lineStarting(text, QStringLiteral("3 Citra")),
              QStringLiteral("3 Citra Doa Selesai Sholat Doa Qunut Lengkap 04/11/2024"));
    // Both dashes are fallbacks: the first for a category code without a label, the second for the
    // missing prayer name. Row 7 shows that a category that is missing altogether prints the same
    // dash.
    EXPECT_EQ(lineStarting(text, QStringLiteral("4 -")), QStringLiteral("4 - - Sedang 04/11/2024"));
    EXPECT_EQ(lineStarting(text, QStringLiteral("5 Dzikir")), QStringLiteral("5 Dzikir Tahlil Lengkap 05/11/2024"));
    EXPECT_EQ(lineStarting(text, QStringLiteral("6 Dodi")),
              QStringLiteral("6 Dodi Hafalan Lain Doa Belajar Sedang 04/11/2024"));
    EXPECT_EQ(lineStarting(text, QStringLiteral("7 -")), QStringLiteral("7 - Doa Tidur Lengkap 04/11/2024"));
    EXPECT_EQ(lineStarting(text, QStringLiteral("TOTAL")), QStringLiteral("TOTAL 7 catatan"));
}

TEST_F(QuranReportsTest, WithoutRecordsEachReportShowsZeroCardsAndItsNotice)
{
    // All three reports are made while this array is initialised, before the first check, so a
    // report that throws ends the test without any case being compared.
    const struct {
        const char* name;
        QByteArray pdf;
        const char* cards;
        const char* notice;
        const char* header;
    } cases[] = {
        {"quran_reading_empty", testing_support::waitFor(service.generateQuranReadingReportFromData({})), "0 0 0 0\n",
         "Belum ada data ngaji siswa.", "NISN Nama"},
        {"quran_memorization_empty", testing_support::waitFor(service.generateMemorizationReportFromData({})),
         "0 0 0\n", "Belum ada data hafalan siswa.", "Nama Siswa"},
        {"quran_doa_empty", testing_support::waitFor(service.generateDoaMemorizationReportFromData({})), "0 0 0 0\n",
         "Belum ada data hafalan doa.", "Nama Siswa"},
    };
    for (const auto& c : cases) {
        const QString text =
            oneLandscapePage(c.pdf, QString::fromUtf8(c.name),
                             {QString::fromUtf8(c.cards), QStringLiteral("ℹ ") + QString::fromUtf8(c.notice)});
        // The header is searched for by two neighbouring column names, since "Siswa" alone also
        // stands under a card. The "TOTAL" below works because the match is case-sensitive: the
        // cards say "Total Catatan".
        EXPECT_FALSE(text.contains(QString::fromUtf8(c.header))) << c.name << ": no table";
        EXPECT_FALSE(text.contains(QStringLiteral("TOTAL"))) << c.name;
    }
}

} // namespace
