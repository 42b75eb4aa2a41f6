// The frame of the general reports and the student attendance reports, checked on the layout's
// geometry and on the real PDF bytes (poppler's pdftotext and pdfinfo read them back).
#include "helpers/app_exception.h"
#include "services/pdf_report_service.h"

#include "localbase/testing/test_server.h"
#include "pdf/document.h"
#include "pdf/text.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/folders.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/fonts.h"

#include "app_support/pdf_read_back.h"
#include "app_support/staff_session.h"
#include "support/async.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <utility>

namespace {

// In points, the unit of the layout; it absorbs rounding in the computed positions.
constexpr qreal kTolerance = 0.6;

using testing_support::lineStarting;
using testing_support::PdfReadBack;
using testing_support::squeezed;

// The document read back; with a name, its pages are also pictured under /tmp/shots/pdf-reports.
PdfReadBack readBack(const QByteArray& pdf, const QString& shotName = {})
{
    return testing_support::readBack(pdf, QStringLiteral("/tmp/shots/pdf-reports"), shotName, 70);
}

// These five keys are the ones a recap row must have. "hadir_tidak_lengkap" and "ht_details" may
// be left out, so the tests that need them add them to the returned map.
QVariantMap recapRow(const QString& name, int hadir, int absen, int sakit, int izin)
{
    return {{QStringLiteral("student_name"), name},
            {QStringLiteral("hadir"), hadir},
            {QStringLiteral("absen"), absen},
            {QStringLiteral("sakit"), sakit},
            {QStringLiteral("izin"), izin}};
}

// The NIS is taken as a QVariant so that a test can pass a null, which the grid accepts. The other
// totals and the "status_<day>" entries are optional and are added by the tests.
QVariantMap detailRow(const QString& name, const QVariant& nis)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("nis"), nis}, {QStringLiteral("hadir"), 0},
            {QStringLiteral("absen"), 0},   {QStringLiteral("sakit"), 0}, {QStringLiteral("izin"), 0}};
}

class PdfReportsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { toolkit::registerBundledFonts(); }
    void SetUp() override
    {
        // The institution name is staff-only configuration: the reports are made signed in.
        client = testing_support::institutionClient(QStringLiteral("pdf_reports"), QStringLiteral("MTs Wiramani"),
                                                    sessionStore, QStringLiteral("wali@wiramani.test"),
                                                    QStringLiteral("wali_kelas"));
        // Built last, because it works on the client that the lines above sign in.
        service = std::make_unique<PdfReportService>(*client);
    }
    // The days are passed as midnights, and both belong to the period. An AppException raised by
    // the report passes through this helper, which the tests on bad fonts and bad rows rely on.
    QByteArray recap(QList<QVariantMap> rows, QDate first, QDate last)
    {
        return testing_support::waitFor(service->generateAttendanceReport(
            std::move(rows), QDateTime(first, QTime(0, 0)), QDateTime(last, QTime(0, 0))));
    }
    // The arguments keep the service's order, in which the year comes after the rows. Days and
    // month are neighbouring integers, so a swap would compile: February 2024 is 29, 2.
    QByteArray detail(const QString& className, int days, int month, QList<QVariantMap> rows, int year)
    {
        return testing_support::waitFor(
            service->generateStudentAttendanceDetailReport(className, days, month, std::move(rows), year));
    }

    // Time stands still at this moment, which makes the date printed in the header predictable.
    // Members are destroyed in reverse order, so the service goes before the client it was built
    // on, and both go before the session store and the clock.
    platform::ScopedOverride<platform::ManualClock> clock{QDateTime(QDate(2024, 3, 15), QTime(9, 0))};
    platform::MemoryCredentialStore sessionStore;
    std::unique_ptr<supabase::SupabaseClient> client;
    std::unique_ptr<PdfReportService> service;
};

// ---- The frame --------------------------------------------------------------------------------------

TEST_F(PdfReportsTest, TheHeaderBandCarriesLogoTitleNameProductAndDateAndTheFooterThePageNumber)
{
    // Documents put together by hand need this first, since a text style such as tsBold throws
    // std::logic_error until its face is loaded. The generate methods need no such call from the
    // tests.
    testing_support::waitFor(service->initFonts());
    EXPECT_TRUE(service->hasLogo());
    EXPECT_EQ(service->institutionName(), QStringLiteral("MTs Wiramani"));

    pdf::Document document = service->reportDocument(QStringLiteral("LAPORAN UJI"), ReportTheme::indigo,
                                                     {.subtitle = QStringLiteral("Semester Ganjil")});
    // Enough rows to overflow a single page, so that the repeated title and the second footer can
    // be seen.
    for (int i = 0; i < 80; ++i)
        document.add(service->infoRow(QStringLiteral("Baris %1").arg(i), QStringLiteral("nilai")));
    const PdfReadBack back = readBack(document.toPdf(), QStringLiteral("frame"));
    EXPECT_EQ(back.pageSize, QStringLiteral("595 x 842"));
    ASSERT_GE(back.pages, 2);
    const QString text = squeezed(back.text);
    // Once per page and no more: the band is repeated with its title, and the title is not printed
    // again in the body.
    EXPECT_EQ(text.count(QStringLiteral("LAPORAN UJI")), back.pages);
    EXPECT_TRUE(text.contains(QStringLiteral("Semester Ganjil")));
    EXPECT_TRUE(text.contains(QStringLiteral("MTs Wiramani")));
    EXPECT_TRUE(text.contains(QStringLiteral("15/03/2024")));
    // The line break after the 1 shows that the page number ends the footer. Together with the
    // check for "Halaman 1 /" it rules out a footer that also gives the number of pages.
    EXPECT_TRUE(text.contains(QStringLiteral("Wiramani Mobile v24.04.27 - Halaman 1\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("- Halaman 2")));
    EXPECT_FALSE(text.contains(QStringLiteral("Halaman 1 /")));
    EXPECT_TRUE(text.contains(QStringLiteral("Baris 0 : nilai")));

    // Geometry: the band spans the content width, with the logo and without it; the section title
    // bar keeps 20 above and 10 below itself.
    const auto bandSpansTheContent = [&](PdfReportService& s) {
        pdf::Document d;
        // Side margins of 24 leave 595.28 - 48 = 547.28 of the A4 width, the figure both width
        // checks use.
        d.addSection(pdf::PageSetup{.margins = {24, 20, 24, 20}});
        d.add(s.header(QStringLiteral("JUDUL"), ReportTheme::teal).withId(QStringLiteral("band")));
        // The title is wrapped in a block of its own so that the measured rectangle takes in the
        // space around the bar. That is why it can start right at the band's lower edge and still
        // contain the 20 above.
        d.add(pdf::Block(pdf::Box{.child = s.sectionTitle(QStringLiteral("BAGIAN"), ReportTheme::teal)})
                  .withId(QStringLiteral("section")));
        const pdf::Layout layout = d.layout();
        const QRectF band = layout.find(QStringLiteral("band")).first().rect;
        EXPECT_NEAR(band.left(), 24, kTolerance);
        EXPECT_NEAR(band.width(), 595.28 - 48, kTolerance);
        const QRectF section = layout.find(QStringLiteral("section")).first().rect;
        EXPECT_NEAR(section.top(), band.bottom(), kTolerance);
        EXPECT_NEAR(section.width(), 595.28 - 48, kTolerance);
        // 20 above, the inset of 8, the taller of the 16 high marker and the title's line, 8, 10 below.
        EXPECT_NEAR(section.height(), 20 + 8 + std::max(16.0, pdf::lineHeight(s.tsBold(13))) + 8 + 10, kTolerance);
        return layout;
    };
    bandSpansTheContent(*service);

    PdfReportService plain(*client);
    // The path has to be in place before initFonts, after which hasLogo is asked. A logo that
    // cannot be found only leaves the band without one, whereas a face that cannot be loaded makes
    // the report fail.
    plain.logoPath = QStringLiteral(":/no/such/logo.jpg");
    testing_support::waitFor(plain.initFonts());
    EXPECT_FALSE(plain.hasLogo());
    bandSpansTheContent(plain);
}

TEST_F(PdfReportsTest, SummaryCardsShareTheRowAfterFixedGapsAndTablesFollowTheirFlexFactors)
{
    testing_support::waitFor(service->initFonts());
    pdf::Document d;
    d.addSection(pdf::PageSetup{.margins = {24, 20, 24, 20}});
    pdf::RowItem first = service->summaryCard(QStringLiteral("Siswa"), QStringLiteral("12"), Qt::white, Qt::black);
    pdf::RowItem second =
        service->summaryCard(QStringLiteral("Hadir"), QStringLiteral("340"), Qt::white, Qt::black, 20);
    // withId hands back a block instead of changing the one it is called on, so the result must be
    // assigned to the item again.
    first.block = first.block.withId(QStringLiteral("first"));
    second.block = second.block.withId(QStringLiteral("second"));
    // The gap is an item of the row like the cards and has to be placed by the caller.
    d.add(service->summaryRow({first, PdfReportService::summaryGap(20), second}));
    const pdf::Layout layout = d.layout();
    // Equal shares of what the fixed gap leaves.
    const QRectF a = layout.find(QStringLiteral("first")).first().rect;
    const QRectF b = layout.find(QStringLiteral("second")).first().rect;
    // (547.28 - 20) / 2 = 263.64 for each card, so the second one starts at 24 + 263.64 + 20 =
    // 307.64.
    EXPECT_NEAR(a.width(), (595.28 - 48 - 20) / 2, kTolerance);
    EXPECT_NEAR(b.width(), a.width(), kTolerance);
    EXPECT_NEAR(a.left(), 24, kTolerance);
    EXPECT_NEAR(b.left(), a.right() + 20, kTolerance);
    // The larger value makes the second card taller; the row centres the first against it.
    EXPECT_GT(b.height(), a.height());
    EXPECT_NEAR(a.center().y(), b.center().y(), kTolerance);

    // Grouped rows: sorted by code unit (upper case first), the key only on a group's first row.
    struct Item {
        QString key, value;
    };
    // The first function gives the key to group by, the second the cells that follow it. Sorting
    // puts "" first, then "B" (U+0042), "Z" (U+005A) and "b" (U+0062). Equal keys keep their given
    // order, so 4 stays before 6 and 1 before 3.
    const QList<QStringList> rows = PdfReportService::buildMergedRows(
        QList<Item>{{"b", "1"}, {"Z", "2"}, {"b", "3"}, {"", "4"}, {"B", "5"}, {"", "6"}},
        [](const Item& i) { return i.key; }, [](const Item& i) { return QStringList{i.value}; });
    // The size is asserted because the lines below index into the list.
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0], QStringList({"", "4"}));
    EXPECT_EQ(rows[1], QStringList({"", "6"}));
    EXPECT_EQ(rows[2], QStringList({"B", "5"}));
    EXPECT_EQ(rows[3], QStringList({"Z", "2"}));
    EXPECT_EQ(rows[4], QStringList({"b", "1"}));
    // The second "b" row has its key blanked. For the group whose key is itself empty, the first
    // row and the later ones therefore look alike.
    EXPECT_EQ(rows[5], QStringList({"", "3"}));

    // Tables without rows: the plain one is its header, the grouped one its header and totals.
    pdf::Document tables = service->reportDocument(QStringLiteral("TABEL"), ReportTheme::orange);
    tables.add(service->styledTable({1, 3}, {}, ReportTheme::orange.accent, {"Kolom A", "Kolom B"}));
    // The grouped table puts a "No" column in front by itself, so the factors, rows, header and
    // totals passed in all leave it out.
    tables.add(service->styledTableMerged({1, 3}, {}, ReportTheme::orange.accent, {"Grup", "Isi"}, {"JUMLAH", "0"}));
    // The totals are printed as given and not worked out from the rows; 21 is simply the sum of
    // the values 1 to 6.
    tables.add(service->styledTableMerged({1, 3}, rows, ReportTheme::orange.accent, {"Grup", "Isi"}, {"JUMLAH", "21"}));
    const QString text = squeezed(readBack(tables.toPdf(), QStringLiteral("tables")).text);
    EXPECT_TRUE(text.contains(QStringLiteral("Kolom A Kolom B")));
    // The blank lines are part of the match: they show that nothing is printed between the header
    // and the totals.
    EXPECT_TRUE(text.contains(QStringLiteral("No Grup Isi\n\n\n JUMLAH 0"))) << text.toStdString();
    // The last data row is number 6, its key blank and its value 3, with the totals directly after
    // it.
    EXPECT_TRUE(text.contains(QStringLiteral("6 3\n\n\n JUMLAH 21")));
}

TEST_F(PdfReportsTest, AFaceThatCannotBeLoadedFailsTheReportNamingIt)
{
    QTemporaryDir fonts;
    // The regular face is a good one, so the failure can only come from the bold file, and the
    // test can later tell the loaded face from the failed one.
    QFile::copy(QStringLiteral(":/fonts/Roboto-Regular.ttf"), fonts.filePath(QStringLiteral("Roboto-Regular.ttf")));
    QFile broken(fonts.filePath(QStringLiteral("Roboto-Bold.ttf")));
    broken.open(QIODevice::WriteOnly);
    broken.write("not a font");
    // Closing writes the buffered bytes to disk before the service opens the file.
    broken.close();
    service->fontFolder = fonts.path();
    // A try block instead of EXPECT_THROW, because the message has to be read as well: it must
    // name the face that failed.
    try {
        recap({}, QDate(2024, 3, 1), QDate(2024, 3, 31));
        FAIL() << "the report was made without its bold face";
    } catch (const AppException& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Roboto-Bold"))) << e.what();
    }
    // The faces that loaded stay; the next report loads the rest.
    EXPECT_NO_THROW(service->tsRegular(9));
    // A different exception from the one above: asking for a style whose face is not loaded is a
    // mistake in the calling code, not a failed report.
    EXPECT_THROW(service->tsBold(9), std::logic_error);
    // The same service is used again, so this shows that a failed load does not stop it from
    // making later reports once the folder is right.
    service->fontFolder = QStringLiteral(":/fonts");
    EXPECT_EQ(readBack(recap({}, QDate(2024, 3, 1), QDate(2024, 3, 31))).pages, 1);
}

// ---- The attendance recap --------------------------------------------------------------------------------

TEST_F(PdfReportsTest, TheRecapPrintsCardsThePeriodTheRowsAndTheTotals)
{
    QVariantMap ani = recapRow(QStringLiteral("Ani Lestari"), 18, 1, 2, 0);
    ani[QStringLiteral("hadir_tidak_lengkap")] = 2;
    ani[QStringLiteral("ht_details")] = QStringList{QStringLiteral("04/03: terlambat"), QStringLiteral("11/03")};
    const QVariantMap budi = recapRow(QStringLiteral("Budi Santoso"), 20, 0, 0, 3);
    QVariantMap citra = recapRow(QStringLiteral("Citra Dewi"), 19, 2, 1, 1);
    // An explicit null counts the same as a key that is left out: Citra's row shows 0 and "-",
    // just like Budi's, whose map has neither key.
    citra[QStringLiteral("hadir_tidak_lengkap")] = QVariant::fromValue(nullptr);
    citra[QStringLiteral("ht_details")] = QVariant::fromValue(nullptr);

    const PdfReadBack back =
        readBack(recap({ani, budi, citra}, QDate(2024, 3, 1), QDate(2024, 3, 31)), QStringLiteral("recap"));
    EXPECT_EQ(back.pages, 1);
    EXPECT_EQ(back.pageSize, QStringLiteral("842 x 595"));
    const QString text = squeezed(back.text);
    EXPECT_TRUE(text.contains(QStringLiteral("LAPORAN PRESENSI SISWA")));
    // Both end days count, so the 1st to the 31st is 31 days and not the 30 between them.
    EXPECT_TRUE(text.contains(QStringLiteral("Periode: 01/03/2024 — 31/03/2024 (31 hari)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("REKAP PRESENSI PER SISWA")));
    // Cards: values over their labels (total = 57 + 2 + 3 + 3 + 4).
    EXPECT_TRUE(text.contains(QStringLiteral("69 57 2 3 3 4"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Total Presensi Hadir Hadir Tdk Lengkap Absen Sakit Izin")));
    // The incomplete attendances come second in the row, ahead of the absences, and the details
    // are joined with "; ". The numbers are 18 present, 2 incomplete, 1 absent, 2 sick and 0
    // excused.
    EXPECT_EQ(lineStarting(text, QStringLiteral("1 Ani")),
              QStringLiteral("1 Ani Lestari 18 2 1 2 0 04/03: terlambat; 11/03"));
    EXPECT_EQ(lineStarting(text, QStringLiteral("2 Budi")), QStringLiteral("2 Budi Santoso 20 0 0 0 3 -"));
    EXPECT_EQ(lineStarting(text, QStringLiteral("3 Citra")), QStringLiteral("3 Citra Dewi 19 0 2 1 1 -"));
    // The totals row repeats the five column sums but not the overall 69, which stands only on the
    // first card.
    EXPECT_EQ(lineStarting(text, QStringLiteral("TOTAL")), QStringLiteral("TOTAL 57 2 3 3 4"));
    EXPECT_FALSE(text.contains(QStringLiteral("Belum ada data presensi.")));
    // Only the year and month of the first day enter the name.
    EXPECT_EQ(PdfReportService::attendanceReportFileName(QDate(2024, 3, 1)),
              QStringLiteral("laporan_presensi_202403.pdf"));
}

TEST_F(PdfReportsTest, ARecapWithoutRowsShowsZeroCardsAndTheNoticeAndAOneDayPeriodCountsOne)
{
    const PdfReadBack back = readBack(recap({}, QDate(2024, 5, 7), QDate(2024, 5, 7)), QStringLiteral("recap_empty"));
    const QString text = squeezed(back.text);
    EXPECT_TRUE(text.contains(QStringLiteral("Periode: 07/05/2024 — 07/05/2024 (1 hari)")));
    // All six cards stay in place with zeros; only the table gives way to the notice.
    EXPECT_TRUE(text.contains(QStringLiteral("0 0 0 0 0 0")));
    EXPECT_TRUE(text.contains(QStringLiteral("Belum ada data presensi.")));
    EXPECT_FALSE(text.contains(QStringLiteral("TOTAL")));
    EXPECT_FALSE(text.contains(QStringLiteral("Nama Siswa")));
}

TEST_F(PdfReportsTest, ARecapRowsManyStudentsFlowOntoFurtherPagesWithHeaderAndFooter)
{
    QList<QVariantMap> rows;
    for (int i = 0; i < 40; ++i)
        rows << recapRow(QStringLiteral("Siswa %1").arg(i + 1, 2, 10, QLatin1Char('0')), 20, 0, 0, 0);
    const PdfReadBack back = readBack(recap(rows, QDate(2024, 2, 1), QDate(2024, 2, 29)), QStringLiteral("recap_long"));
    ASSERT_GE(back.pages, 2);
    const QString text = squeezed(back.text);
    EXPECT_EQ(text.count(QStringLiteral("LAPORAN PRESENSI SISWA")), back.pages);
    // The last page carries the highest number, so the footer's count and pdfinfo's agree.
    EXPECT_TRUE(text.contains(QStringLiteral("- Halaman %1").arg(back.pages)));
    EXPECT_TRUE(text.contains(QStringLiteral("(29 hari)")));
    // The first 40 is the row's number and the second belongs to the name, so the numbering has
    // not started again on a later page.
    EXPECT_EQ(lineStarting(text, QStringLiteral("40 Siswa 40")), QStringLiteral("40 Siswa 40 20 0 0 0 0 -"));
    // 40 students with 20 each make 800; the sum covers the whole table and not just the last
    // page.
    EXPECT_EQ(lineStarting(text, QStringLiteral("TOTAL")), QStringLiteral("TOTAL 800 0 0 0 0"));
}

// ---- The month grid -------------------------------------------------------------------------------

TEST_F(PdfReportsTest, TheGridHasOneColumnPerDayOfTheMonthAndALetterPerStoredStatus)
{
    QVariantMap ani = detailRow(QStringLiteral("Ani Lestari"), QStringLiteral("12345"));
    // The totals are stored beside the daily statuses and are not counted from them. They differ
    // here on purpose: "hadir" is 3 although one day prints H, and "sakit" stays 0 although day 5
    // prints S.
    ani[QStringLiteral("hadir")] = 3;
    ani[QStringLiteral("absen")] = 1;
    ani[QStringLiteral("ht")] = 1;
    ani[QStringLiteral("pi")] = 1;
    ani[QStringLiteral("bo")] = 1;
    const char* statuses[] = {"hadir",
                              "hadir_mulai",
                              "hadir_tidak_lengkap",
                              "absen",
                              "sakit",
                              "izin",
                              "pulang_izin",
                              "pulang_sakit",
                              "skor",
                              "cuti",
                              "libur",
                              "mm",
                              ""};
    // The day keys count from 1 and the array from 0, so statuses[0] becomes "status_1" and the
    // empty string "status_13".
    for (int d = 0; d < 13; ++d)
        ani[QStringLiteral("status_%1").arg(d + 1)] = QString::fromUtf8(statuses[d]);
    ani[QStringLiteral("status_14")] = QVariant::fromValue(nullptr);
    ani[QStringLiteral("status_30")] = QStringLiteral("hadir"); // beyond February: not read
    const QVariantMap budi = detailRow(QStringLiteral("Budi Santoso"), QVariant::fromValue(nullptr));

    const PdfReadBack back =
        readBack(detail(QStringLiteral("VII A"), 29, 2, {ani, budi}, 2024), QStringLiteral("grid"));
    EXPECT_EQ(back.pages, 1);
    EXPECT_EQ(back.pageSize, QStringLiteral("842 x 595"));
    const QString text = squeezed(back.text);
    EXPECT_TRUE(text.contains(QStringLiteral("LAPORAN ABSENSI SISWA")));
    EXPECT_TRUE(text.contains(QStringLiteral("Kelas: VII A Bulan: Februari 2024"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("DETAIL ABSENSI PER HARI")));
    // 2 students, then Ani's stored totals, since Budi's are zero: H 3, HT 1, A 1, S 0, I 0, PI 1,
    // PS 0, BO 1. The "ps" key is in neither map and counts as 0.
    EXPECT_TRUE(text.contains(QStringLiteral(
        "2 3 1 1 0 0 1 0 1\n Total Siswa Hadir Hadir Tdk Lengkap Absen Sakit Izin Pulang Izin Pulang Sakit Skor")))
        << text.toStdString(); // the nine card values
    QStringList days;
    for (int d = 1; d <= 29; ++d)
        days << QString::number(d);
    // The totals columns have no HT, so Ani's stored "ht" of 1 shows on the card but not at the
    // end of her row.
    EXPECT_TRUE(text.contains(QStringLiteral("No Nama Siswa NISN ") + days.join(QLatin1Char(' '))
                              + QStringLiteral(" H A S I PI PS BO")))
        << text.toStdString();
    // One cell for each of the first 14 days. The five dashes stand for "cuti", "libur", "mm", the
    // empty string and the null of day 14; the loop adds 15 more for days without any key, which
    // makes 29.
    QStringList aniCells{"H", "HM", "HT", "A", "S", "I", "PI", "PS", "BO", "-", "-", "-", "-", "-"};
    for (int d = 15; d <= 29; ++d)
        aniCells << QStringLiteral("-");
    EXPECT_EQ(lineStarting(text, QStringLiteral("1 Ani")), QStringLiteral("1 Ani Lestari 12345 ")
                                                               + aniCells.join(QLatin1Char(' '))
                                                               + QStringLiteral(" 3 1 0 0 1 0 1"));
    // The first dash is the missing NIS, the next two are the first days of the month.
    EXPECT_TRUE(lineStarting(text, QStringLiteral("2 Budi")).startsWith(QStringLiteral("2 Budi Santoso - - -")));
    // The space in the class name becomes "_" and the month is padded to two digits.
    EXPECT_EQ(PdfReportService::studentAttendanceDetailFileName(QStringLiteral("VII A"), 2, 2024),
              QStringLiteral("laporan_absensi_siswa_VII_A_202402.pdf"));
}

TEST_F(PdfReportsTest, TheGridFollowsTheMonthsLengthAndAnEmptyGridShowsItsNotice)
{
    const struct {
        int days, month, year;
        const char* label;
    } months[] = {{28, 2, 2023, "Februari 2023"}, {30, 4, 2024, "April 2024"}, {31, 3, 2024, "Maret 2024"}};
    for (const auto& m : months) {
        const QString text = squeezed(readBack(detail(QStringLiteral("IX B"), m.days, m.month,
                                                      {detailRow(QStringLiteral("Ani"), QStringLiteral("1"))}, m.year),
                                               QStringLiteral("grid_%1").arg(m.days))
                                          .text);
        // The last day must be followed directly by the totals columns; the next check looks for
        // one day too many, such as "28 29 H A S" in February 2023.
        EXPECT_TRUE(text.contains(QStringLiteral(" %1 H A S I PI PS BO").arg(m.days))) << m.days;
        EXPECT_FALSE(text.contains(QStringLiteral(" %1 %2 H A S").arg(m.days).arg(m.days + 1))) << m.days;
        EXPECT_TRUE(text.contains(QStringLiteral("Bulan: ") + QString::fromUtf8(m.label))) << m.days;
    }
    const QString empty =
        squeezed(readBack(detail(QStringLiteral("IX B"), 31, 12, {}, 2024), QStringLiteral("grid_empty")).text);
    EXPECT_TRUE(empty.contains(QStringLiteral("Tidak ada data absensi.")));
    EXPECT_TRUE(empty.contains(QStringLiteral("0 0 0 0 0 0 0 0 0")));
    EXPECT_TRUE(empty.contains(QStringLiteral("Bulan: Desember 2024")));
    EXPECT_FALSE(empty.contains(QStringLiteral("NISN")));
}

TEST(PdfAttendance, StatusColorsByLetter)
{
    // Letters without a colour of their own get the grey of "-". The lookup is case-sensitive, so
    // "h" is among them, as is the empty string.
    const struct {
        const char* letter;
        // The values carry no alpha: QColor::fromRgb ignores that part and gives an opaque colour.
        QRgb color;
    } cases[] = {{"H", 0x2E7D32}, {"HM", 0x00897B}, {"HT", 0xF9A825}, {"A", 0xC62828},  {"S", 0xE65100},
                 {"I", 0x1565C0}, {"PI", 0x0277BD}, {"PS", 0xBF360C}, {"BO", 0x880E4F}, {"C", 0x6A1B9A},
                 {"L", 0x607D8B}, {"-", 0x9E9E9E},  {"h", 0x9E9E9E},  {"", 0x9E9E9E},   {"X", 0x9E9E9E}};
    for (const auto& c : cases)
        EXPECT_EQ(PdfReportService::statusColor(QString::fromUtf8(c.letter)), QColor::fromRgb(c.color)) << c.letter;
}

TEST_F(PdfReportsTest, RowsWithAMissingKeyOrAWrongKindFailBeforeAnythingIsMade)
{
    const QVariantMap good = recapRow(QStringLiteral("Ani"), 1, 0, 0, 0);
    // An invalid QVariant and a null one mean different things here. {} makes the loop remove the
    // key, while fromValue(nullptr) is valid and is stored as a null, which "izin" must reject
    // although the optional keys accept it. The text "3" and the number 1.5 show that nothing is
    // converted or rounded to fit.
    const struct {
        const char* key;
        QVariant value; // invalid: the key is removed
    } recapCases[] = {{"student_name", {}},
                      {"hadir", {}},
                      {"absen", {}},
                      {"sakit", {}},
                      {"izin", {}},
                      {"student_name", 5},
                      {"hadir", QStringLiteral("3")},
                      {"absen", 1.5},
                      {"hadir_tidak_lengkap", QStringLiteral("x")},
                      {"ht_details", QStringLiteral("04/03")},
                      {"ht_details", QVariantList{1}},
                      {"izin", QVariant::fromValue(nullptr)}};
    for (const auto& c : recapCases) {
        QVariantMap row = good;
        if (c.value.isValid())
            row[QString::fromUtf8(c.key)] = c.value;
        else
            row.remove(QString::fromUtf8(c.key));
        try {
            // The good row goes first so that the message has to name row 2: rows are counted from
            // 1, and the offending key follows in quotes.
            recap({good, row}, QDate(2024, 3, 1), QDate(2024, 3, 31));
            // ADD_FAILURE does not leave the test, so one accepted value does not hide the cases
            // after it.
            ADD_FAILURE() << "accepted a bad " << c.key;
        } catch (const AppException& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("baris 2, \"%1\"").arg(c.key))) << e.what();
        }
    }
    const QVariantMap grid = detailRow(QStringLiteral("Ani"), QStringLiteral("1"));
    // Here the NIS must be text, so the number 12 is refused, and so is a status that is not text.
    // Only the exception's type is checked for the grid, not its message.
    const struct {
        const char* key;
        QVariant value;
    } gridCases[] = {{"name", {}},    {"hadir", {}}, {"izin", {}}, {"nis", 12}, {"ht", QStringLiteral("1")},
                     {"status_3", 1}, {"sakit", 0.5}};
    for (const auto& c : gridCases) {
        QVariantMap row = grid;
        if (c.value.isValid())
            row[QString::fromUtf8(c.key)] = c.value;
        else
            row.remove(QString::fromUtf8(c.key));
        EXPECT_THROW(detail(QStringLiteral("VII A"), 31, 3, {row}, 2024), AppException) << c.key;
    }
    // Integral JSON numbers count as integers; the frame was never loaded for the bad rows.
    QVariantMap json = good;
    // JSON numbers arrive as doubles, so 4.0 has to pass where 1.5 and 0.5 do not.
    json[QStringLiteral("hadir")] = 4.0;
    EXPECT_NO_THROW(recap({json}, QDate(2024, 3, 1), QDate(2024, 3, 31)));
}

TEST_F(PdfReportsTest, AHostileClassNameIsSavedInsideTheDocumentsFolder)
{
    QTemporaryDir documents;
    // Declared after the temporary directory, so the override is taken back before the directory
    // is deleted.
    platform::ScopedOverride<platform::TempFolders> folders(documents.path());
    // Each "/" and the space turn into "_" while the dots stay, so "../../etc/VII A" becomes
    // ".._.._etc_VII_A", a single file name without any folder step.
    const QString name = PdfReportService::studentAttendanceDetailFileName(QStringLiteral("../../etc/VII A"), 3, 2024);
    const QString path = testing_support::waitFor(service->savePdf(QByteArray("%PDF-1.4"), name));
    // Both sides are made absolute before they are compared, so a different spelling of the same
    // folder does not matter.
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(folders->documents()).absolutePath());
    // The separators become "_" with the rest of the name: nothing is cut away.
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("laporan_absensi_siswa_.._.._etc_VII_A_202403.pdf"));
}

} // namespace
