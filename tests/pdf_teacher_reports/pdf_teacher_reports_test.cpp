// The teacher attendance reports, the sign-in sheet, the ranking report, the grade ledger and the
// duty report, checked on the real PDF bytes: poppler reads back their text, pages, the place of
// each word and the colours of the rendered page.
#include "helpers/app_exception.h"
#include "models/institution_profile.h"
#include "models/ranking_category_model.h"
#include "models/ranking_result.h"
#include "models/rapor_config_model.h"
#include "models/rapor_data.h"
#include "models/teacher_attendance_sheet_day.h"
#include "services/pdf_report_service.h"
#include "services/piket_report_text.h"

#include "localbase/testing/test_server.h"
#include "pdf/text.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/fonts.h"

#include "app_support/pdf_read_back.h"
#include "app_support/staff_session.h"
#include "support/async.h"

#include <QBuffer>
#include <QImage>
#include <QTimeZone>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace {

using testing_support::lineStarting;
using testing_support::PdfReadBack;
using testing_support::PdfWord;
using testing_support::squeezed;
using testing_support::wordsReading;

// Folder handed to testing_support::readBack for each document that is read back in these tests.
// It is shared, so the shot names passed by the tests have to differ from one another, otherwise
// two documents would compete for the same name.
const QString kShots = QStringLiteral("/tmp/shots/rep2");

// Fixes the shot folder and the last argument for the whole suite, so that a test passes just the
// bytes and, where a shot is wanted, a name. The result carries the page count, the size of the
// page and the text that the tests search.
PdfReadBack readBack(const QByteArray& pdf, const QString& shotName = {})
{
    // The namespace has to be spelled out: inside this function the plain name finds the
    // two-argument helper itself, which does not accept four arguments.
    return testing_support::readBack(pdf, kShots, shotName, 60);
}

// The colour of the rendered page at a point, as RGB.
QRgb colourAt(const QImage& page, QPointF at) { return page.pixel(at.toPoint()) & 0xFFFFFF; }

// Whether two colours are the same but for the rounding of image compression.
bool alike(QRgb a, QRgb b)
{
    // Compares channel by channel, and a difference of 3 still passes. 0xD01010 against 0xD20E11
    // differs by 2, 2 and 1 and is alike; against 0xD41010 the red differs by 4 and it is not.
    // Alpha takes no part, which suits colourAt, whose mask clears it.
    return std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3
           && std::abs(qBlue(a) - qBlue(b)) <= 3;
}

// Builds the run of day numbers as a table heading reads back, both ends included: days(1, 3)
// gives "1 2 3". When first is greater than last the loop does not run and the result is an empty
// string.
QString days(int first, int last)
{
    // Collecting the numbers in a list and joining them afterwards keeps a trailing space out of
    // the result; such a space would break the comparison with the heading that follows.
    QStringList numbers;
    for (int d = first; d <= last; ++d)
        numbers << QString::number(d);
    return numbers.join(QLatin1Char(' '));
}

// Shared ground of the tests: a pinned clock, a signed-in client and the report service built on
// it. GoogleTest makes a fresh fixture for each test, so a session or a changed setting does not
// leak from one test into the next.
class PdfTeacherReportsTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The fonts must be registered before a report
    // is laid out, since word widths, line heights and therefore the measured positions depend on
    // them.
    static void SetUpTestSuite() { toolkit::registerBundledFonts(); }
    // Runs before each test, after the members are constructed, so the overridden clock is already
    // in force when the client signs in.
    void SetUp() override
    {
        // The institution name is staff-only configuration: the reports are made signed in.
        client = testing_support::institutionClient(
            QStringLiteral("pdf_teacher_reports"), QStringLiteral("MTs Wiramani"), sessionStore,
            QStringLiteral("kurikulum@wiramani.test"), QStringLiteral("kurikulum"));
        // Has to follow the sign-in above: the service is built from the dereferenced client,
        // which is a null pointer until then.
        service = std::make_unique<PdfReportService>(*client);
    }
    // Drives a coroutine to its end and hands back its result, which lets the tests read as plain
    // sequential code. An exception thrown by the task comes out of this call, and the
    // EXPECT_THROW checks and the try block further down rely on that.
    template <typename T> T wait(QCoro::Task<T>&& task) { return testing_support::waitFor(std::move(task)); }

    // 08:30 at the school (UTC+7), whatever zone the computer running the tests is set to.
    platform::ScopedOverride<platform::ManualClock> clock{
        QDateTime(QDate(2026, 1, 5), QTime(8, 30), QTimeZone(7 * 3600))};
    // Declared ahead of the client that is given it. Members are destroyed in reverse order, so
    // the service goes first, then the client, and the store outlives both; moving this line below
    // them would turn that round.
    platform::MemoryCredentialStore sessionStore;
    std::unique_ptr<supabase::SupabaseClient> client;
    // Last of the members, so it is destroyed before the client it was made from.
    std::unique_ptr<PdfReportService> service;
};

// Makes one row as the teacher reports take it. A key left out of the values stays absent from the
// map, which is a different input from a key holding a null value; the tests use both forms on
// purpose.
QVariantMap teacher(const QString& name, std::initializer_list<std::pair<const char*, QVariant>> values = {})
{
    // The name goes in first and the values after it, so a "name" among the values would replace
    // it, and of two equal keys the later one wins.
    QVariantMap row{{QStringLiteral("name"), name}};
    for (const auto& [key, value] : values)
        row[QString::fromUtf8(key)] = value;
    return row;
}

// ---- The month grid of the staff --------------------------------------------------------------------

TEST_F(PdfTeacherReportsTest, TheGridPrintsALetterPerDayTheRowsOwnCountsAndTheirSumsOnTheCards)
{
    // The counts are set apart from the daily letters and do not agree with them: hadir is 3
    // although a single day below has the status "hadir". A report that counted letters instead of
    // reading the row's own numbers would therefore fail.
    QVariantMap ani = teacher(QStringLiteral("Ani Lestari, S.Pd."), {{"hadir", 3},
                                                                     {"ht", 1},
                                                                     {"libur", 1},
                                                                     {"absen", 1},
                                                                     {"sakit", 1},
                                                                     {"izin", 1},
                                                                     {"cuti", 1},
                                                                     {"keterangan", "Cuti\nTgl 4: rapat dinas"}});
    // One status per day from the 1st on, in the order of the letters expected in aniDays.
    // "pulang_izin", "skor", the empty text and "mm" have no letter of their own and must come out
    // as "-", not as a blank cell that would shift the line.
    const char* statuses[] = {"hadir", "hadir_mulai", "hadir_tidak_lengkap", "absen", "sakit", "izin",
                              "cuti",  "libur",       "pulang_izin",         "skor",  "",      "mm"};
    // The array counts from 0 and the keys from 1, so statuses[0] becomes status_1 and
    // statuses[11] becomes status_12.
    for (int d = 0; d < 12; ++d)
        ani[QStringLiteral("status_%1").arg(d + 1)] = QString::fromUtf8(statuses[d]);
    // A key that is present but holds null has to print the same "-" as a day whose key is
    // missing.
    ani[QStringLiteral("status_13")] = QVariant::fromValue(nullptr);
    ani[QStringLiteral("status_30")] = QStringLiteral("hadir"); // beyond February: not read
    // A row without a name and without counts.
    QVariantMap nameless{{QStringLiteral("status_1"), QStringLiteral("sakit")}};
    // The null sakit must count as 0. With the 3 of the first row and the missing count of the
    // nameless one, the hadir card becomes 3 + 0 + 20 = 23, while the sakit card stays at 1 + 0 +
    // 0 = 1.
    const QVariantMap budi =
        teacher(QStringLiteral("Budi Santoso"), {{"hadir", 20}, {"sakit", QVariant::fromValue(nullptr)}});

    // The arguments are the number of days, the month, the rows and the year. February of a leap
    // year is used so that the grid ends at 29, between the shortest and the usual month lengths.
    const QByteArray pdf = wait(service->generateTeacherAttendanceDetailReport(29, 2, {ani, nameless, budi}, 2024));
    const PdfReadBack back = readBack(pdf, QStringLiteral("teacher_grid"));
    EXPECT_EQ(back.pages, 1);
    EXPECT_EQ(back.pageSize, QStringLiteral("842 x 595"));
    const QString text = squeezed(back.text);
    EXPECT_TRUE(text.contains(QStringLiteral("LAPORAN ABSENSI GURU")));
    EXPECT_TRUE(text.contains(QStringLiteral("MTs Wiramani")));
    EXPECT_EQ(text.count(QStringLiteral("Bulan: Februari 2024")), 2) << text.toStdString(); // header and body
    EXPECT_TRUE(text.contains(QStringLiteral("DETAIL ABSENSI PER HARI")));
    // The cards: 3 teachers, then the sums of hadir, ht, absen, sakit, izin, cuti, libur.
    EXPECT_TRUE(text.contains(QStringLiteral("3 23 1 1 1 1 1 1\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Total Guru Hadir Hadir Tdk Lengkap Absen Sakit Izin Cuti Libur")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("No Nama Guru ") + days(1, 29) + QStringLiteral(" H HT L A S I C Keterangan")))
        << text.toStdString();
    // Thirteen entries for the days that have a key: eight letters, then "-" for the four statuses
    // without a letter and for the null of day 13. The loop adds days 14 to 29, sixteen more,
    // which makes the 29 columns.
    QStringList aniDays{"H", "HM", "HT", "A", "S", "I", "C", "L", "-", "-", "-", "-", "-"};
    for (int d = 14; d <= 29; ++d)
        aniDays << QStringLiteral("-");
    // The whole line is compared, so one missing or extra cell is noticed. It ends in "Cuti"
    // because the remark holds a line break: its second part lands on a text line of its own and
    // is looked for separately.
    EXPECT_EQ(lineStarting(text, QStringLiteral("1 Ani")), QStringLiteral("1 Ani Lestari, S.Pd. ")
                                                               + aniDays.join(QLatin1Char(' '))
                                                               + QStringLiteral(" 3 1 1 1 1 1 1 Cuti"));
    EXPECT_TRUE(text.contains(QStringLiteral("Tgl 4: rapat dinas")));
    // Just the first day is set in this row, so "S" is followed by 28 dashes. The absent name
    // prints as "-" and the absent counts as seven zeros, with nothing after them because there is
    // no remark either.
    QStringList namelessDays{"S"};
    for (int d = 2; d <= 29; ++d)
        namelessDays << QStringLiteral("-");
    EXPECT_EQ(lineStarting(text, QStringLiteral("2 - S")),
              QStringLiteral("2 - ") + namelessDays.join(QLatin1Char(' ')) + QStringLiteral(" 0 0 0 0 0 0 0"));
    // Only the end of the line is compared: the 20 given, then zeros for the null sakit and for
    // the counts that were not passed.
    EXPECT_TRUE(lineStarting(text, QStringLiteral("3 Budi")).endsWith(QStringLiteral(" 20 0 0 0 0 0 0")));
    // No total row: the month's totals are the cards.
    EXPECT_FALSE(text.contains(QStringLiteral("TOTAL")));

    // The letters in their colours: "HM" teal, "-" grey.
    const QList<PdfWord> placed = testing_support::words(pdf);
    // The rendered page is indexed with the coordinates of the word boxes directly, without
    // scaling, so image pixels and page points must stay one to one. Rendering at another
    // resolution would make the colour probes below miss their words.
    const QImage page = testing_support::pageImage(pdf);
    // Finds the text colour of the first word that reads as asked. The word must exist on the
    // page, as first() on an empty list is not allowed.
    const auto inkOf = [&](const QString& word) {
        const QRectF box = wordsReading(placed, word).first().box;
        // The darkest pixel in the word's box is its ink.
        QRgb darkest = 0xFFFFFF;
        // Starts from white and keeps whichever pixel has the lowest grey value. Edge pixels of a
        // glyph are blended with the background and come out paler, so the darkest one is the
        // closest to the colour the letter was set in.
        for (int x = int(box.left()); x <= int(box.right()); ++x)
            for (int y = int(box.top()); y <= int(box.bottom()); ++y)
                if (qGray(page.pixel(x, y)) < qGray(darkest))
                    darkest = page.pixel(x, y) & 0xFFFFFF;
        return QColor::fromRgb(darkest);
    };
    const QColor hm = inkOf(QStringLiteral("HM"));
    // The nominal colour has green 137 and red 0. Asking for a lead of 60 rather than the full 137
    // leaves room for thin strokes that are blended with the paper, yet still rules out grey,
    // where both channels are equal.
    EXPECT_GT(hm.green(), hm.red() + 60) << hm.name().toStdString(); // #00897B
    const QColor c = inkOf(QStringLiteral("C"));
    EXPECT_GT(c.blue(), c.green() + 40) << c.name().toStdString(); // #6A1B9A
}

TEST_F(PdfTeacherReportsTest, TheGridsDayColumnsNarrowWithTheLengthOfTheMonth)
{
    // Flex factors: No 0.35, Nama 1.2, n days of f, seven totals of 0.28, Keterangan 1.8, over
    // the landscape content width 841.89 - 28.
    const struct {
        // One entry per month length. Longer months use a smaller factor for each day, so that the
        // name, the totals and the remarks keep a usable width.
        int days, month, year;
        qreal flex;
        const char* label;
    } months[] = {{28, 2, 2025, 0.26, "Februari 2025"},
                  {29, 2, 2024, 0.24, "Februari 2024"},
                  {30, 4, 2024, 0.24, "April 2024"},
                  {31, 12, 2024, 0.22, "Desember 2024"}};
    for (const auto& m : months) {
        const QByteArray pdf = wait(service->generateTeacherAttendanceDetailReport(
            m.days, m.month, {teacher(QStringLiteral("Ani"), {{"hadir", 1}})}, m.year));
        const QString text = squeezed(readBack(pdf).text);
        // The last day number must stand directly before the "H" of the totals, which shows that
        // the grid ends at the length of the month that was passed in.
        EXPECT_TRUE(text.contains(QStringLiteral(" %1 H HT L A S I C Keterangan").arg(m.days))) << m.days;
        EXPECT_TRUE(text.contains(QStringLiteral("Bulan: ") + QString::fromUtf8(m.label))) << m.days;
        // The day numbers of the header row, on the line of "Nama Guru".
        const QList<PdfWord> placed = testing_support::words(pdf);
        // "Nama" belongs to the header row, so the middle of its box gives the height at which the
        // day numbers are to be found.
        const qreal headerY = wordsReading(placed, QStringLiteral("Nama")).first().box.center().y();
        // Numbers such as "1" also occur on the cards, in the "No" column and among the counts, so
        // a match is accepted only within 3 points of the header row's height. If none is there,
        // an empty rectangle is returned and the distance check below fails.
        const auto dayHeading = [&](const QString& number) {
            for (const PdfWord& w : wordsReading(placed, number))
                if (std::abs(w.box.center().y() - headerY) < 3)
                    return w.box;
            return QRectF();
        };
        const QRectF one = dayHeading(QStringLiteral("1"));
        const QRectF two = dayHeading(QStringLiteral("2"));
        // A column gets its flex share of the content width. With 31 days the factors add up to
        // 0.35 + 1.2 + 6.82 + 1.96 + 1.8 = 12.13, so a day is 0.22 / 12.13 × 813.89 ≈ 14.8 points
        // wide; with 28 days it is 0.26 / 12.59 × 813.89 ≈ 16.8.
        const qreal expected = m.flex / (0.35 + 1.2 + m.days * m.flex + 7 * 0.28 + 1.8) * (841.89 - 28);
        // The day columns are equally wide and their numbers are placed alike, so the distance
        // between the middles of "1" and "2" is the width of one column.
        EXPECT_NEAR(two.center().x() - one.center().x(), expected, 0.3) << m.days;
    }
    // A month of 32 days is refused even though the list of rows is empty, so the length is
    // checked whether or not there is a table to draw.
    EXPECT_THROW(wait(service->generateTeacherAttendanceDetailReport(32, 1, {}, 2024)), AppException);
}

TEST_F(PdfTeacherReportsTest, EachReportWithoutRowsShowsZeroCardsAndTheNotice)
{
    // The three reports have different signatures, so each entry wraps its call. The loop then
    // holds them to the same rules: one page, the month, zero cards, the notice, and neither table
    // heading nor total row.
    const struct {
        const char* name;
        // Takes the service as a parameter instead of capturing the fixture, so the entries hold
        // no reference of their own and the call is not made until the loop reaches it.
        std::function<QCoro::Task<QByteArray>(PdfReportService&)> make;
        const char* cards;
        const char* absent; // a heading of the table, which is not drawn
    } reports[] = {
        {"teacher_grid_empty",
         [](PdfReportService& s) { return s.generateTeacherAttendanceDetailReport(31, 3, {}, 2024); },
         "0 0 0 0 0 0 0 0\n", "Nama Guru"},
        {"teacher_summary_empty",
         [](PdfReportService& s) { return s.generateTeacherAttendanceSummaryReport(3, {}, 2024); }, "0 0 0 0 0\n",
         "Nama Guru"},
        {"teacher_recap_empty", [](PdfReportService& s) { return s.generateTeacherRecapReport(3, {}, 2024); },
         "0 0 0 0 0 0 0\n", "Peran"},
    };
    for (const auto& r : reports) {
        const PdfReadBack back = readBack(wait(r.make(*service)), QString::fromUtf8(r.name));
        const QString text = squeezed(back.text);
        EXPECT_EQ(back.pages, 1) << r.name;
        EXPECT_TRUE(text.contains(QStringLiteral("Bulan: Maret 2024"))) << r.name;
        // One zero per card: the number of teachers and the sums behind it. The grid shows eight,
        // the summary five and the recap seven. The line break at the end pins the zeros to the
        // end of their text line.
        EXPECT_TRUE(text.contains(QString::fromUtf8(r.cards))) << r.name << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Tidak ada data absensi."))) << r.name;
        EXPECT_FALSE(text.contains(QString::fromUtf8(r.absent))) << r.name;
        EXPECT_FALSE(text.contains(QStringLiteral("TOTAL"))) << r.name;
    }
    // The recap's rate line with nothing recorded: 0 % of 0, in the red box.
    const QString recap = squeezed(readBack(wait(service->generateTeacherRecapReport(3, {}, 2024))).text);
    // The number of records is the divisor of the rate, so this is the case in which a plain
    // division would have no meaningful result; the line must still print a percentage. The colour
    // of the box for 0 of 0 is checked in the test of the rate.
    EXPECT_TRUE(recap.contains(QStringLiteral("Kehadiran: 0% (0 dari 0 catatan)")));
}

TEST_F(PdfTeacherReportsTest, LongTeacherTablesFlowOntoFurtherPagesWithoutRepeatingTheirHeaderRow)
{
    // The same rows feed all three reports. They carry the keys each one requires, with role and
    // total there for the recap, while "ht" is left out as a value that may be missing.
    QList<QVariantMap> rows;
    for (int i = 1; i <= 45; ++i) {
        // The number is padded to two digits, so the names have equal length and "Guru 45" cannot
        // be part of another name.
        QVariantMap row = teacher(QStringLiteral("Guru %1").arg(i, 2, 10, QLatin1Char('0')), {{"role", "Guru Mapel"},
                                                                                              {"hadir", 20},
                                                                                              {"absen", 1},
                                                                                              {"sakit", 0},
                                                                                              {"izin", 0},
                                                                                              {"cuti", 0},
                                                                                              {"total", 21}});
        rows << row;
    }
    // The documents are made while this table is filled in, so a report that throws ends the test
    // here, before a single comparison is made.
    const struct {
        const char* name;
        QByteArray pdf;
        const char* heading;
        const char* title;
    } reports[] = {
        {"teacher_grid_long", wait(service->generateTeacherAttendanceDetailReport(31, 1, rows, 2026)), "Nama Guru",
         "LAPORAN ABSENSI GURU"},
        {"teacher_summary_long", wait(service->generateTeacherAttendanceSummaryReport(1, rows, 2026)), "Nama Guru",
         "REKAP ABSENSI GURU"},
        {"teacher_recap_long", wait(service->generateTeacherRecapReport(1, rows, 2026)), "Peran", "REKAP ABSENSI GURU"},
    };
    for (const auto& r : reports) {
        const PdfReadBack back = readBack(r.pdf, QString::fromUtf8(r.name));
        const QString text = squeezed(back.text);
        // Fatal on purpose: the counts below say nothing about page breaks if everything fits on
        // one page.
        ASSERT_GE(back.pages, 2) << r.name;
        // The title belongs to the page header, so it appears exactly once per page.
        EXPECT_EQ(text.count(QString::fromUtf8(r.title)), back.pages) << r.name;
        // The month stands in each page header and once more in the body of the first page. A
        // document of two pages therefore shows it three times.
        EXPECT_EQ(text.count(QStringLiteral("Bulan: Januari 2026")), back.pages + 1) << r.name;
        EXPECT_TRUE(text.contains(QStringLiteral("- Halaman %1").arg(back.pages))) << r.name;
        // Unlike the ranking and the ledger, these tables print their heading row once and
        // continue on the next page without it. Repeating it would give one occurrence per page
        // and fail here.
        EXPECT_EQ(text.count(QString::fromUtf8(r.heading)), 1) << r.name;
        // The last row must be there, so the end of the list is not lost at a page break.
        EXPECT_TRUE(text.contains(QStringLiteral("Guru 45"))) << r.name;
    }
}

// ---- The month's totals and recap ----------------------------------------------------------------------

TEST_F(PdfTeacherReportsTest, TheSummaryCountsEachTeachersAbsencesAndTheirTotals)
{
    // The three rows cover the three forms of the optional "ht": missing, given as 4, and null.
    // The first and the last both count as 0.
    const QList<QVariantMap> rows = {
        teacher(QStringLiteral("Ahmad Fauzi"), {{"absen", 2}, {"sakit", 1}, {"izin", 0}}),
        teacher(QStringLiteral("Siti Aminah"), {{"absen", 0}, {"sakit", 3}, {"izin", 2}, {"ht", 4}}),
        teacher(QStringLiteral("Rahmat Hidayat"),
                {{"absen", 1}, {"sakit", 0}, {"izin", 1}, {"ht", QVariant::fromValue(nullptr)}}),
    };
    const PdfReadBack back = readBack(wait(service->generateTeacherAttendanceSummaryReport(11, rows, 2025)),
                                      QStringLiteral("teacher_summary"));
    EXPECT_EQ(back.pages, 1);
    EXPECT_EQ(back.pageSize, QStringLiteral("595 x 842"));
    const QString text = squeezed(back.text);
    EXPECT_TRUE(text.contains(QStringLiteral("REKAP ABSENSI GURU")));
    EXPECT_TRUE(text.contains(QStringLiteral("Bulan: November 2025")));
    EXPECT_TRUE(text.contains(QStringLiteral("REKAP ABSENSI PER GURU")));
    // The number of teachers, then the column sums: absen 2 + 0 + 1 = 3, sakit 1 + 3 + 0 = 4, izin
    // 0 + 2 + 1 = 3 and ht 0 + 4 + 0 = 4.
    EXPECT_TRUE(text.contains(QStringLiteral("3 3 4 3 4\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Total Guru Total Absen Total Sakit Total Izin Total HT")));
    // The frame's narrow "No" column keeps its heading whole.
    EXPECT_TRUE(text.contains(QStringLiteral("No Nama Guru Absen Sakit Izin HT Total"))) << text.toStdString();
    // The last number is worked out by the report, as no total was passed in: 2 + 1 + 0 + 0 = 3.
    // For the second teacher it is 0 + 3 + 2 + 4 = 9.
    EXPECT_EQ(lineStarting(text, QStringLiteral("1 Ahmad")), QStringLiteral("1 Ahmad Fauzi 2 1 0 0 3"));
    EXPECT_EQ(lineStarting(text, QStringLiteral("2 Siti")), QStringLiteral("2 Siti Aminah 0 3 2 4 9"));
    EXPECT_EQ(lineStarting(text, QStringLiteral("3 Rahmat")), QStringLiteral("3 Rahmat Hidayat 1 0 1 0 2"));
    // The closing 14 agrees in both directions: across the row 3 + 4 + 3 + 4, and down the column
    // 3 + 9 + 2.
    EXPECT_EQ(lineStarting(text, QStringLiteral("TOTAL")), QStringLiteral("TOTAL 3 4 3 4 14"));
}

TEST_F(PdfTeacherReportsTest, TheRecapsRateRoundsHalfAwayFromZeroAndTurnsGreenAtEightyPercent)
{
    // The first two cases sit on either side of the limit. 159 of 200 is 79.5 %, which rounds to
    // 80 and gets the green fill, so the colour follows the rounded figure and not the raw one.
    // 158 of 200 is exactly 79 % and stays red.
    const struct {
        int hadir, total;
        const char* line;
        QRgb fill;
    } cases[] = {{159, 200, "Kehadiran: 80% (159 dari 200 catatan)", 0xE8F5E9},
                 {158, 200, "Kehadiran: 79% (158 dari 200 catatan)", 0xFFEBEE},
                 {200, 200, "Kehadiran: 100% (200 dari 200 catatan)", 0xE8F5E9},
                 {0, 0, "Kehadiran: 0% (0 dari 0 catatan)", 0xFFEBEE}};
    for (const auto& c : cases) {
        // Two teachers share the counts; the rate is taken over their sums.
        const int firstHadir = c.hadir / 2, firstTotal = c.total / 2;
        // Splitting the counts shows that the sums are taken before the division. For 159 of 200
        // the rows hold 79 of 100 and 80 of 100. In the case of 0 of 0 both rows are present but
        // empty, which differs from a report without rows.
        const QList<QVariantMap> rows = {
            teacher(QStringLiteral("Ahmad Fauzi"), {{"role", "Guru Mapel"},
                                                    {"hadir", firstHadir},
                                                    {"absen", 0},
                                                    {"sakit", 0},
                                                    {"izin", 0},
                                                    {"cuti", 0},
                                                    {"total", firstTotal}}),
            teacher(QStringLiteral("Siti Aminah"), {{"role", "Wali Kelas"},
                                                    {"hadir", c.hadir - firstHadir},
                                                    {"absen", 0},
                                                    {"sakit", 0},
                                                    {"izin", 0},
                                                    {"cuti", 0},
                                                    {"total", c.total - firstTotal}}),
        };
        const QByteArray pdf = wait(service->generateTeacherRecapReport(6, rows, 2025));
        // A shot name is given for just one of the cases; the others pass an empty one.
        const QString text =
            squeezed(readBack(pdf, c.hadir == 159 ? QStringLiteral("teacher_recap_rate") : QString()).text);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.line))) << c.line << text.toStdString();
        const QRectF word = wordsReading(testing_support::words(pdf), QStringLiteral("Kehadiran:")).first().box;
        // The point lies 5 points left of the first word, at its mid-height: inside the padding of
        // the box, where no letter is drawn. The fill is flat, so the colour can be compared
        // exactly.
        EXPECT_EQ(colourAt(testing_support::pageImage(pdf), {word.left() - 5, word.center().y()}), c.fill) << c.line;
    }
}

TEST_F(PdfTeacherReportsTest, TheRecapListsEachTeacherWithRoleCountsRemarksAndATotalRow)
{
    // The total is a value of the row and is printed as passed. Here it matches the counts: 18 + 1
    // + 1 + 0 + 2 + 0 = 22 for the first teacher and 15 + 2 + 5 = 22 for the second, whose "ht" is
    // missing and counts as 0.
    const QList<QVariantMap> rows = {
        teacher(QStringLiteral("Ahmad Fauzi"), {{"role", "Guru Mapel"},
                                                {"hadir", 18},
                                                {"absen", 1},
                                                {"sakit", 1},
                                                {"izin", 0},
                                                {"ht", 2},
                                                {"cuti", 0},
                                                {"total", 22},
                                                {"keterangan", "Kelas: VII A jam 3\nTgl 9: dinas luar"}}),
        teacher(QStringLiteral("Siti Aminah"), {{"role", "kurikulum"},
                                                {"hadir", 15},
                                                {"absen", 0},
                                                {"sakit", 0},
                                                {"izin", 2},
                                                {"cuti", 5},
                                                {"total", 22}}),
    };
    const PdfReadBack back =
        readBack(wait(service->generateTeacherRecapReport(6, rows, 2025)), QStringLiteral("teacher_recap"));
    EXPECT_EQ(back.pages, 1);
    EXPECT_EQ(back.pageSize, QStringLiteral("595 x 842"));
    const QString text = squeezed(back.text);
    EXPECT_TRUE(text.contains(QStringLiteral("Bulan: Juni 2025")));
    EXPECT_TRUE(text.contains(QStringLiteral("DAFTAR GURU")));
    // Two teachers, then hadir 18 + 15 = 33, absen 1, sakit 1, izin 0 + 2 = 2, ht 2 + 0 = 2 and
    // cuti 0 + 5 = 5. The order differs from the grid's cards, where ht comes straight after
    // hadir.
    EXPECT_TRUE(text.contains(QStringLiteral("2 33 1 1 2 2 5\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Total Guru Hadir Absen Sakit Izin HT Cuti")));
    // 33 of 44 is 75 %: below 80.
    EXPECT_TRUE(text.contains(QStringLiteral("Kehadiran: 75% (33 dari 44 catatan)")));
    EXPECT_TRUE(text.contains(QStringLiteral("No Nama Guru Peran H A S I HT C Total Keterangan")));
    // The remark is broken at its line break, so this text line ends with the first half; the
    // second half is checked on its own below.
    EXPECT_EQ(lineStarting(text, QStringLiteral("1 Ahmad")),
              QStringLiteral("1 Ahmad Fauzi Guru Mapel 18 1 1 0 2 0 22 Kelas: VII A jam 3"));
    EXPECT_TRUE(text.contains(QStringLiteral("Tgl 9: dinas luar")));
    // The role is printed as it was given, in lower case, and without a remark the line ends at
    // the total.
    EXPECT_EQ(lineStarting(text, QStringLiteral("2 Siti")), QStringLiteral("2 Siti Aminah kurikulum 15 0 0 2 0 5 22"));
    // The role and remark columns add nothing to this row, so the sums follow the word directly.
    // The last one is 22 + 22 = 44, the same number the rate is taken over.
    EXPECT_EQ(lineStarting(text, QStringLiteral("TOTAL")), QStringLiteral("TOTAL 33 1 1 2 2 5 44"));
}

TEST_F(PdfTeacherReportsTest, SummaryAndRecapRowsWithoutARequiredKeyOrWithAFractionFail)
{
    // Holds each key that either report requires, so a failing case below can be put down to the
    // one key that was changed.
    const QVariantMap good = teacher(
        QStringLiteral("Ahmad"),
        {{"role", "Guru Mapel"}, {"hadir", 1}, {"absen", 0}, {"sakit", 0}, {"izin", 0}, {"cuti", 0}, {"total", 1}});
    // Removed keys show which ones are required. The values of a wrong kind show that "ht" and
    // "keterangan", which may be missing, are still checked when present, and that the text "3" is
    // not quietly turned into a number.
    const struct {
        bool recap;
        const char* key;
        QVariant value; // invalid: the key is removed
    } cases[] = {{false, "name", {}},
                 {false, "absen", {}},
                 {false, "sakit", {}},
                 {false, "izin", {}},
                 {false, "ht", 1.5},
                 {false, "name", 7},
                 {true, "role", {}},
                 {true, "hadir", {}},
                 {true, "cuti", {}},
                 {true, "total", {}},
                 {true, "total", QStringLiteral("3")},
                 {true, "izin", 0.5},
                 {true, "keterangan", 3}};
    for (const auto& c : cases) {
        QVariantMap row = good;
        // A default QVariant is invalid and stands for "remove the key". It must not be stored in
        // the row, because a key with an empty value would be a different case from a key that is
        // absent.
        if (c.value.isValid())
            row[QString::fromUtf8(c.key)] = c.value;
        else
            row.remove(QString::fromUtf8(c.key));
        // Written as a try block rather than EXPECT_THROW because the message is examined too. An
        // exception of another type is not caught here and fails the test.
        try {
            // The good row goes first and the changed one second, so the error has to point at the
            // right row and not simply at the start of the list.
            wait(c.recap ? service->generateTeacherRecapReport(1, {good, row}, 2026)
                         : service->generateTeacherAttendanceSummaryReport(1, {good, row}, 2026));
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted a bad " << c.key;
        } catch (const AppException& e) {
            // Rows are counted from 1 in the message, and the key is quoted. For the first case
            // the text must contain: baris 2, "name".
            EXPECT_TRUE(e.message().contains(QStringLiteral("baris 2, \"%1\"").arg(c.key))) << e.what();
        }
    }
    // The grid takes what it is given: a text count is refused, a missing one is 0.
    EXPECT_THROW(wait(service->generateTeacherAttendanceDetailReport(31, 1, {teacher("A", {{"hadir", "x"}})}, 2026)),
                 AppException);
}

// ---- The sign-in sheet -----------------------------------------------------------------------------------

// The sheet screen's day rows: Indonesian weekday names, 07.00 to 15.30 (12.00 on Fridays),
// Sundays and the given days off as holidays with their times cleared.
QList<TeacherAttendanceSheetDay> sheetDays(int month, int year, const QList<int>& daysOff = {})
{
    // Qt numbers the weekdays from Monday = 1 to Sunday = 7, hence the order of the names and the
    // subtraction of 1 when one is looked up.
    static const char* const kNames[] = {"Senin", "Selasa", "Rabu", "Kamis", "Jumat", "Sabtu", "Minggu"};
    QList<TeacherAttendanceSheetDay> rows;
    const QDate first(year, month, 1);
    for (int d = 1; d <= first.daysInMonth(); ++d) {
        const QDate date(year, month, d);
        // The reason is filled in on working days as well. The sheet must leave it out there, so
        // counting the printed reasons later tells whether it does.
        TeacherAttendanceSheetDay day{.dayOfMonth = d,
                                      .weekdayName = QString::fromUtf8(kNames[date.dayOfWeek() - 1]),
                                      .timeIn = QStringLiteral("07.00"),
                                      .timeOut =
                                          date.dayOfWeek() == 5 ? QStringLiteral("12.00") : QStringLiteral("15.30"),
                                      .absenceReason = QStringLiteral("Hari Libur Sekolah")};
        // For January 2026 with the 1st and 2nd off this gives six holidays: those two days and
        // the Sundays 4, 11, 18 and 25. A day off that falls on a Sunday is marked once, as both
        // conditions lead to the same branch.
        if (date.dayOfWeek() == 7 || daysOff.contains(d)) {
            day.isHoliday = true;
            day.timeIn.reset();
            day.timeOut.reset();
        }
        rows << day;
    }
    return rows;
}

// The name here differs from the institution name the client is configured with, so a heading that
// shows this one must have taken it from the profile passed to the sheet.
InstitutionProfile profile(const QString& address = QStringLiteral("Jl. Pesantren No. 1, Marunggi"))
{
    InstitutionProfile p;
    p.id = QStringLiteral("p1");
    p.name = QStringLiteral("MTs Lestara Wiramani");
    p.address = address;
    p.headmasterName = QStringLiteral("Drs. H. Abdul Karim, M.Pd.");
    return p;
}

QByteArray redLogo()
{
    // A single flat colour: wherever a point falls within the drawn logo, the same red is
    // expected, and the exact scaling does not matter.
    QImage image(60, 60, QImage::Format_RGB32);
    image.fill(QColor(0xD0, 0x10, 0x10));
    QByteArray bytes;
    // The buffer writes straight into the byte array and must be open for writing before the image
    // is saved to it. The array is declared first, so it outlives the buffer that points at it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST_F(PdfTeacherReportsTest, TheSheetIsOnePageForEveryMonthLengthWithTheSignatureAtTheFoot)
{
    // Covers the four lengths a month can have. The expected signing date is the last day of the
    // month in each case, and the first Sunday and the first Friday stand for the two kinds of day
    // that differ from an ordinary one.
    const struct {
        int month, year, days;
        // The trailing underscore is needed because "signed" is a C++ keyword.
        const char* signed_;
        const char* label;
        const char* sunday; // the line of the month's first Sunday
        const char* friday; // the line of the month's first Friday
    } cases[] = {
        {2, 2025, 28, "Marunggi, 28 Februari 2025", "Februari 2025", "2 Minggu Hari Libur Sekolah",
         "7 Jumat 07.00 12.00"},
        {2, 2024, 29, "Marunggi, 29 Februari 2024", "Februari 2024", "4 Minggu Hari Libur Sekolah",
         "2 Jumat 07.00 12.00"},
        {4, 2024, 30, "Marunggi, 30 April 2024", "April 2024", "7 Minggu Hari Libur Sekolah", "5 Jumat 07.00 12.00"},
        {12, 2024, 31, "Marunggi, 31 Desember 2024", "Desember 2024", "1 Minggu Hari Libur Sekolah",
         "6 Jumat 07.00 12.00"},
    };
    for (const auto& c : cases) {
        const QByteArray pdf = wait(service->generateTeacherAttendanceSheet(
            sheetDays(c.month, c.year), redLogo(), c.month, profile(), QStringLiteral("Ahmad Fauzi, S.Pd."), c.year));
        const PdfReadBack back = readBack(pdf, c.month == 12 ? QStringLiteral("sheet_december") : QString());
        EXPECT_EQ(back.pages, 1) << c.label;
        EXPECT_EQ(back.pageSize, QStringLiteral("595 x 842")) << c.label;
        const QString text = squeezed(back.text);
        EXPECT_TRUE(text.contains(QStringLiteral("YAYASAN PENDIDIKAN LESTARA WIRAMANI"))) << c.label;
        EXPECT_TRUE(text.contains(QStringLiteral("DAFTAR ABSEN GURU MTS LESTARA WIRAMANI"))) << c.label;
        EXPECT_TRUE(text.contains(QStringLiteral("Bulan : ") + QString::fromUtf8(c.label))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Nama : Ahmad Fauzi, S.Pd.")));
        EXPECT_TRUE(
            text.contains(QStringLiteral("Tgl Hari Jam Datang TTD Jam Pulang TTD Alasan Tidak Hadir Deskripsi")));
        // The line is compared with its own prefix, so nothing may follow it: a Sunday shows its
        // reason and no times, and the Friday below shows its times and no reason.
        EXPECT_EQ(lineStarting(text, QString::fromUtf8(c.sunday)), QString::fromUtf8(c.sunday)) << c.label;
        EXPECT_EQ(lineStarting(text, QString::fromUtf8(c.friday)), QString::fromUtf8(c.friday)) << c.label;
        // The last day must have a line and the day after it must not. For February 2025 that
        // means one beginning with "28 " and none beginning with "29 ".
        EXPECT_FALSE(lineStarting(text, QStringLiteral("%1 ").arg(c.days)).isEmpty()) << c.label;
        EXPECT_TRUE(lineStarting(text, QStringLiteral("%1 ").arg(c.days + 1)).isEmpty()) << c.label;
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.signed_))) << c.label;
        EXPECT_TRUE(text.contains(QStringLiteral("Kepala Madrasah")));
        // Counted from the calendar and not from the rows, as an independent figure. A comparison
        // adds 0 or 1 each time, which gives 4 for February 2025 and 5 for December 2024.
        int sundays = 0;
        for (int d = 1; d <= c.days; ++d)
            sundays += QDate(c.year, c.month, d).dayOfWeek() == 7;
        // Each row carries this reason, working days included, so a count equal to the number of
        // Sundays proves that it is printed on holidays alone.
        EXPECT_EQ(text.count(QStringLiteral("Hari Libur Sekolah")), sundays) << c.label;

        // The signature block at the foot of the page (bottom margin 40), at its right edge
        // (a column 187.5 wide inside the right margin of 40); the day table ends above it.
        const QList<PdfWord> placed = testing_support::words(pdf);
        const QRectF headmaster = wordsReading(placed, QStringLiteral("Abdul")).first().box;
        // 841.89 is the height of the page. The name of the headmaster is the last line of the
        // block and has to end at about 801.89, whatever the number of rows above it.
        EXPECT_NEAR(headmaster.bottom(), 841.89 - 40, 4) << c.label;
        const QRectF place = wordsReading(placed, QStringLiteral("Marunggi,")).first().box;
        // The column begins at 595.28 - 40 - 187.5 = 367.78, so the place and date must start to
        // the right of that.
        EXPECT_GT(place.left(), 595.28 - 40 - 187.5) << c.label;
        // The number of the last day also appears in the signing date. The first match is used
        // here, as the table comes before the signature.
        const QRectF lastDay = wordsReading(placed, QString::number(c.days)).first().box;
        // At least 24 points must remain between the last row and the signature. The month of 31
        // days is the tightest case, since it has the most rows on the same single page.
        EXPECT_LT(lastDay.bottom() + 24, place.top()) << c.label;
        // The given logo at the top left; holidays filled #0080FF.
        const QImage page = testing_support::pageImage(pdf);
        // The logo starts at the margin of 40 and is 45 wide, so x = 62 falls near its middle. The
        // tolerant comparison is used because the colour may shift a little when the picture is
        // embedded.
        EXPECT_TRUE(alike(colourAt(page, {62, 40}), 0xD01010u)) << c.label;
        const QRectF sunday = wordsReading(placed, QStringLiteral("Minggu")).first().box;
        // Sampled 20 points to the right of the weekday, clear of its letters, so the colour read
        // is the fill of the row. The Friday below is probed at the same offset and must be white.
        EXPECT_EQ(colourAt(page, {sunday.right() + 20, sunday.center().y()}), 0x0080FFu) << c.label;
        const QRectF friday = wordsReading(placed, QStringLiteral("Jumat")).first().box;
        EXPECT_EQ(colourAt(page, {friday.right() + 20, friday.center().y()}), 0xFFFFFFu) << c.label;
    }
}

TEST_F(PdfTeacherReportsTest, HolidayRowsPrintTheirReasonAndNoTimesWorkingRowsNeverTheirReason)
{
    // 1 January 2026 is a Thursday. The list counts from 0, so rows[0] is the 1st, rows[5] is
    // Tuesday the 6th and rows[6] is Wednesday the 7th.
    QList<TeacherAttendanceSheetDay> rows = sheetDays(1, 2026, {1, 2});
    // Puts back a time that sheetDays had cleared, so that the flag and the times contradict each
    // other. The flag must win.
    rows[0].timeIn = QStringLiteral("07.00"); // a holiday carrying times prints none
    rows[0].absenceReason = QStringLiteral("Libur Tahun Baru");
    rows[5].absenceReason = QStringLiteral("Tidak dicetak"); // a working day's reason is not printed
    rows[6].timeIn.reset();                                  // a working day without times
    rows[6].timeOut.reset();
    const QByteArray pdf =
        wait(service->generateTeacherAttendanceSheet(rows, std::nullopt, 1, profile(), QStringLiteral("Siti"), 2026));
    const QString text = squeezed(readBack(pdf, QStringLiteral("sheet_holidays")).text);
    // The changed reason appears for this day while the 2nd keeps the usual one, so the text is
    // taken from each row and is not fixed for holidays.
    EXPECT_EQ(lineStarting(text, QStringLiteral("1 Kamis")), QStringLiteral("1 Kamis Libur Tahun Baru"));
    EXPECT_EQ(lineStarting(text, QStringLiteral("2 Jumat")), QStringLiteral("2 Jumat Hari Libur Sekolah"));
    EXPECT_EQ(lineStarting(text, QStringLiteral("6 Selasa")), QStringLiteral("6 Selasa 07.00 15.30"));
    EXPECT_FALSE(text.contains(QStringLiteral("Tidak dicetak")));
    // Without times the row keeps its number and weekday, with empty cells to be filled in by
    // hand; no dash or other mark stands in for them.
    EXPECT_EQ(lineStarting(text, QStringLiteral("7 Rabu")), QStringLiteral("7 Rabu"));
    EXPECT_TRUE(text.contains(QStringLiteral("Marunggi, 31 Januari 2026")));

    // More rows than a month has do not fit on the one page: refused rather than cut off.
    EXPECT_THROW(wait(service->generateTeacherAttendanceSheet(sheetDays(1, 2026) + sheetDays(2, 2026), std::nullopt, 1,
                                                              profile(), QStringLiteral("Siti"), 2026)),
                 AppException);
}

TEST_F(PdfTeacherReportsTest, TheLetterheadTakesTheGivenLogoElseThePackagedOneElseNone)
{
    // Long enough to need the full width of its column and to wrap, which is what makes the left
    // edge of the text measurable further down.
    const QString longAddress =
        QStringLiteral("Jl. Pesantren Lestara No. 1, Desa Marunggi, Kecamatan Wiramani, Kabupaten Lestara, "
                       "Provinsi Jawa Barat 40000, Telp. (022) 1234567, Surel: tu@lestara.sch.id");
    // A second service on the same client with its logo path pointing at a resource that does not
    // exist. The fixture's service keeps the packaged logo, so both behaviours can be compared
    // within one test.
    PdfReportService bare(*client);
    bare.logoPath = QStringLiteral(":/no/such/logo.jpg");
    // The order of choice is the given logo, the packaged one, none. Bytes that cannot be read as
    // an image count as not given, so that case expects the packaged logo and no error.
    const struct {
        const char* name;
        PdfReportService* maker;
        std::optional<QByteArray> logo;
        bool red, logoShown;
    } cases[] = {{"sheet_given_logo", service.get(), redLogo(), true, true},
                 {"sheet_packaged_logo", service.get(), std::nullopt, false, true},
                 {"sheet_unreadable_logo", service.get(), QByteArray("not an image"), false, true},
                 {"sheet_no_logo", &bare, std::nullopt, false, false}};
    for (const auto& c : cases) {
        const QByteArray pdf = wait(c.maker->generateTeacherAttendanceSheet(
            sheetDays(8, 2026), c.logo, 8, profile(longAddress), QStringLiteral("Ahmad"), 2026));
        // The two cases that show the packaged logo pass an empty shot name; the other two pass
        // their own. The long address must not push the sheet onto a second page.
        EXPECT_EQ(readBack(pdf, c.logoShown && !c.red ? QString() : QString::fromUtf8(c.name)).pages, 1) << c.name;
        const QImage page = testing_support::pageImage(pdf);
        const QRgb corner = colourAt(page, {62, 40});
        // Works in both directions: the red must be there when the logo was given, and must not be
        // there in the other three cases.
        EXPECT_EQ(alike(corner, 0xD01010u), c.red) << c.name;
        // Anything but plain white at this point counts as a logo, so the check does not depend on
        // the colours of the packaged picture.
        EXPECT_EQ(corner != 0xFFFFFFu, c.logoShown) << c.name;
        // With a logo the text column lies between the logo with its gap (45 + 10) and the spacer
        // (45), so it stands 5 right of the page's middle; without one it spreads over the full
        // width.
        const QList<PdfWord> placed = testing_support::words(pdf);
        // First word of the first letterhead line. The box fetched next belongs to that line's
        // last word, so the mean of this left edge and that right edge is the middle of the line.
        const QRectF yayasan = wordsReading(placed, QStringLiteral("YAYASAN")).first().box;
        const QRectF lestara = wordsReading(placed, QStringLiteral("WIRAMANI")).first().box;
        // The middle of the page is 297.64. With a logo the column runs from 95 to 510.28, whose
        // middle is 302.64, the 5 points to the right.
        EXPECT_NEAR((yayasan.left() + lestara.right()) / 2, 595.28 / 2 + (c.logoShown ? 5 : 0), 1) << c.name;
        // Starts out larger than any position on the page, so the first word found replaces it.
        // The band from 10 to 60 points below the first line takes in the wrapped address, whose
        // longest line comes close to the column's left edge.
        qreal leftmost = 1e9;
        for (const PdfWord& w : placed)
            if (w.box.top() > yayasan.bottom() + 10 && w.box.top() < yayasan.bottom() + 60)
                leftmost = std::min(leftmost, w.box.left());
        // The column beside a logo starts at 40 + 55 = 95. With one, no word of the band may lie
        // left of that, less a point of tolerance; without one, at least one must.
        if (c.logoShown)
            EXPECT_GT(leftmost, 40 + 55 - 1) << c.name;
        else
            EXPECT_LT(leftmost, 40 + 55 - 1) << c.name;
    }
}

// ---- The ranking report -----------------------------------------------------------------------------------

RankingCategoryModel category(const QString& id, const QString& name, int weight)
{
    // The id ties a category to the scores of a result, while the name is what the headings show.
    // Fields not set here keep their defaults.
    RankingCategoryModel c;
    c.id = id;
    c.name = name;
    c.weight = weight;
    return c;
}

// The student number and the rank are optional, because a pupil may have neither. Scores are keyed
// by the category's id, and a category without an entry is a valid input.
RankingResult result(const QString& name, std::optional<QString> nisn, double total, QHash<QString, double> scores,
                     std::optional<int> rank)
{
    RankingResult r;
    // The name doubles as the id, so names within one ranking should differ.
    r.student.id = name;
    r.student.fullName = name;
    r.student.nisn = std::move(nisn);
    r.totalScore = total;
    r.categoryScores = std::move(scores);
    r.rank = rank;
    return r;
}

TEST_F(PdfTeacherReportsTest, TheRankingPrintsWeightsScoresRoundedTotalsRanksAndTheSignature)
{
    // The weights add up to 40 + 35 + 25 = 100, which is the basis printed behind each category's
    // name.
    const QList<RankingCategoryModel> categories = {category(QStringLiteral("c1"), QStringLiteral("Akademik"), 40),
                                                    category(QStringLiteral("c2"), QStringLiteral("Akhlak"), 35),
                                                    category(QStringLiteral("c3"), QStringLiteral("Hafalan"), 25)};
    // The totals are passed in and printed, not worked out again from the scores: the third pupil
    // has a total of 0.04 without a single score. That value also shows a total rounding down to
    // 0.0.
    const QList<RankingResult> results = {
        result(QStringLiteral("Ani Lestari"), QStringLiteral("0091"), 85.25, {{"c1", 84.5}, {"c2", 90}, {"c3", 80.4}},
               1),
        result(QStringLiteral("Budi Santoso"), std::nullopt, 79.96, {{"c1", 99.5}, {"c3", 70}}, 2),
        result(QStringLiteral("Citra Dewi"), QStringLiteral("0093"), 0.04, {}, std::nullopt),
    };
    const QByteArray pdf =
        wait(service->generateRankingReport(QStringLiteral("2025/2026"), categories, QStringLiteral("VIII B"), results,
                                            QStringLiteral("1"), QStringLiteral("Hj. Nurul Aini, S.Ag.")));
    const PdfReadBack back = readBack(pdf, QStringLiteral("ranking"));
    EXPECT_EQ(back.pages, 1);
    EXPECT_EQ(back.pageSize, QStringLiteral("842 x 595"));
    const QString text = squeezed(back.text);
    EXPECT_TRUE(text.contains(QStringLiteral("Tabel Perhitungan Pemeringkatan Siswa")));
    EXPECT_TRUE(text.contains(QStringLiteral("MTs Wiramani")));
    EXPECT_TRUE(text.contains(QStringLiteral("Kelas: VIII B Semester: 1 Tahun Ajaran: 2025/2026")));
    EXPECT_TRUE(text.contains(QStringLiteral("Bobot Kategori:")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("Akademik (100 basis): 40% Akhlak (100 basis): 35% Hafalan (100 basis): 25%")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("No NISN Nama Akademik Akhlak Hafalan Total Peringkat")));
    // 84.5 → 85, 80.4 → 80, 85.25 → 85.3; a missing category 0; 99.5 → 100; 79.96 → 80.0.
    EXPECT_EQ(lineStarting(text, QStringLiteral("1 0091")), QStringLiteral("1 0091 Ani Lestari 85 90 80 85.3 1"));
    EXPECT_EQ(lineStarting(text, QStringLiteral("2 -")), QStringLiteral("2 - Budi Santoso 100 0 70 80.0 2"));
    // This pupil is third in the list, yet the first column shows "-". That column follows the
    // rank, just as the last one does, and not the position in the list.
    EXPECT_EQ(lineStarting(text, QStringLiteral("- 0093")), QStringLiteral("- 0093 Citra Dewi 0 0 0 0.0 -"));
    EXPECT_TRUE(text.contains(QStringLiteral("Mengetahui,")));
    EXPECT_TRUE(text.contains(QStringLiteral("Wali Kelas")));
    EXPECT_TRUE(text.contains(QStringLiteral("Hj. Nurul Aini, S.Ag.")));
    EXPECT_TRUE(text.contains(QStringLiteral("- Halaman 1")));

    // The signature in the right half, under the table; the header row filled #1565C0.
    const QList<PdfWord> placed = testing_support::words(pdf);
    const QRectF known = wordsReading(placed, QStringLiteral("Mengetahui,")).first().box;
    // The right half of the content has its middle at three quarters of the width: 24 + 793.89 × 3
    // / 4 ≈ 619.4.
    EXPECT_NEAR(known.center().x(), 24 + (841.89 - 48) * 3 / 4, 1);
    EXPECT_GT(known.top(), wordsReading(placed, QStringLiteral("Citra")).first().box.bottom() + 30);
    const QRectF heading = wordsReading(placed, QStringLiteral("Peringkat")).first().box;
    // Two points above and to the left of the heading word, where the fill of the cell shows and
    // no letter does.
    EXPECT_EQ(colourAt(testing_support::pageImage(pdf), {heading.left() - 2, heading.top() - 2}), 0x1565C0u);
}

TEST_F(PdfTeacherReportsTest, IncompleteWeightsGiveTheirOwnBasisAndManyCategoriesWrap)
{
    QList<RankingCategoryModel> categories;
    // Eight categories weigh 11 and the ninth weighs 2, so the sum is 8 × 11 + 2 = 90. The basis
    // is that sum and is not assumed to be 100.
    for (int i = 1; i <= 9; ++i)
        categories << category(QStringLiteral("c%1").arg(i), QStringLiteral("Kategori Penilaian Nomor %1").arg(i),
                               i == 9 ? 2 : 11);
    const QByteArray pdf =
        wait(service->generateRankingReport(QStringLiteral("2025/2026"), categories, QStringLiteral("IX A"), {},
                                            QStringLiteral("2"), QStringLiteral("Wali")));
    const QString text = squeezed(readBack(pdf, QStringLiteral("ranking_weights")).text);
    // The basis is the same for each category, hence one occurrence per category.
    EXPECT_EQ(text.count(QStringLiteral("(90 basis)")), 9) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Kategori Penilaian Nomor 9 (90 basis): 2%")));
    // An empty ranking is its header row alone.
    EXPECT_TRUE(text.contains(QStringLiteral("No NISN Nama")));
    // The weight lines wrap: the first and the last sit on different lines, each starting at the box's inset.
    const QList<PdfWord> placed = testing_support::words(pdf);
    // The category names return as headings of the table, so the word occurs more often than nine
    // times. The first nine matches are those of the weights, as the weights come before the
    // table.
    const QList<PdfWord> numbers = wordsReading(placed, QStringLiteral("Kategori"));
    ASSERT_GE(numbers.size(), 9);
    EXPECT_GT(numbers[8].box.top(), numbers[0].box.bottom());
    // The content begins at the margin of 24 and the box sets its text in by 10, which puts the
    // first entry at 34.
    EXPECT_NEAR(numbers[0].box.left(), 24 + 10, 1);
    qreal lineStarts = 0;
    // Counts how many of the nine entries stand at the left inset. Each of them opens a line, so
    // two or more prove that the text wraps back to the inset and does not run on past the edge.
    for (const PdfWord& w : numbers.mid(0, 9))
        lineStarts += std::abs(w.box.left() - 34) < 1 ? 1 : 0;
    EXPECT_GE(lineStarts, 2);
}

TEST_F(PdfTeacherReportsTest, ALongRankingRepeatsItsHeaderRowOnEveryPage)
{
    const QList<RankingCategoryModel> categories = {category(QStringLiteral("c1"), QStringLiteral("Akademik"), 100)};
    QList<RankingResult> results;
    // Pupil i gets the number "1" followed by i, the score and the total 100 - i, and the rank i.
    // The last line is therefore 50, 150, "Siswa 50", 50, 50.0 and 50.
    for (int i = 1; i <= 50; ++i)
        results << result(QStringLiteral("Siswa %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("1%1").arg(i),
                          100 - i, {{"c1", 100.0 - i}}, i);
    const PdfReadBack back =
        readBack(wait(service->generateRankingReport(QStringLiteral("2025/2026"), categories, QStringLiteral("VII A"),
                                                     results, QStringLiteral("1"), QStringLiteral("Wali"))),
                 QStringLiteral("ranking_long"));
    const QString text = squeezed(back.text);
    ASSERT_GE(back.pages, 2);
    // One heading row per page, in contrast to the teacher tables above, whose heading is printed
    // once for the whole document.
    EXPECT_EQ(text.count(QStringLiteral("No NISN Nama Akademik Total Peringkat")), back.pages);
    EXPECT_EQ(text.count(QStringLiteral("Tabel Perhitungan Pemeringkatan Siswa")), back.pages);
    EXPECT_EQ(lineStarting(text, QStringLiteral("50 150")), QStringLiteral("50 150 Siswa 50 50 50.0 50"));
}

// ---- The grade ledger --------------------------------------------------------------------------------------

RaporConfig ledgerConfig(int semester)
{
    RaporConfig config;
    config.id = QStringLiteral("rc1");
    config.classId = QStringLiteral("k1");
    config.semester = semester;
    config.academicYear = QStringLiteral("2025/2026");
    // Short keys that link the subjects to the scores, each with the heading it prints. The order
    // of this list is the order of the columns.
    const QList<std::pair<const char*, const char*>> subjects = {
        {"fiq", "Fiqih"}, {"aqd", "Aqidah Akhlak"}, {"bar", "Bahasa Arab"}};
    // The key fills the first two fields of the row, and the heading text fills the third.
    for (const auto& [key, name] : subjects)
        config.subjects << RaporSubjectRow{QString::fromUtf8(key), QString::fromUtf8(key), QString::fromUtf8(name)};
    return config;
}

// Makes a pupil's report card from pairs of subject key and final score. An empty score says that
// the subject is on the card without a final; leaving the pair out says that the subject is not on
// the card. The ledger prints "-" for both.
RaporData card(const RaporConfig& config, const QString& name,
               QList<std::pair<const char*, std::optional<double>>> finals)
{
    RaporData data;
    data.config = config;
    data.student.id = name;
    data.student.fullName = name;
    for (const auto& [key, score] : finals) {
        // Just the key is set. The subject's name stays empty, so the column headings must come
        // from the configuration, and the key is what matches a score to its column.
        RaporSubjectRow subject;
        subject.key = QString::fromUtf8(key);
        data.rows << RaporRow{subject, std::nullopt, score};
    }
    return data;
}

TEST_F(PdfTeacherReportsTest, TheLedgerRoundsEachFinalItsSumAndItsMeanAndPrintsDashesForWhatIsMissing)
{
    const RaporConfig config = ledgerConfig(2);
    // The three cards cover all finals present, one present, and none. The second one also lacks a
    // subject altogether, so a missing row and an empty final are tested side by side.
    const QList<RaporData> cards = {
        card(config, QStringLiteral("Ani Lestari"), {{"fiq", 80.4}, {"aqd", 79.6}, {"bar", 90}}),
        card(config, QStringLiteral("Budi Santoso"), {{"fiq", 84.5}, {"aqd", std::nullopt}}), // no Bahasa Arab line
        card(config, QStringLiteral("Citra Dewi"),
             {{"fiq", std::nullopt}, {"aqd", std::nullopt}, {"bar", std::nullopt}}),
    };
    const QByteArray pdf = wait(service->generateLeggerPdf(cards, QStringLiteral("VIII B"), config));
    const PdfReadBack back = readBack(pdf, QStringLiteral("ledger"));
    EXPECT_EQ(back.pages, 1);
    EXPECT_EQ(back.pageSize, QStringLiteral("842 x 595"));
    const QString text = squeezed(back.text);
    EXPECT_TRUE(text.contains(QStringLiteral("LEGGER NILAI RAPOR")));
    EXPECT_TRUE(text.contains(QStringLiteral("VIII B • Semester Genap • 2025/2026"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("No Nama Siswa Fiqih Aqidah Akhlak Bahasa Arab Jumlah Rata-rata")));
    // The finals 80.4, 79.6 and 90 are rounded for their cells to 80, 80 and 90. Their sum is 250
    // and the mean 83.33, printed as 83.
    EXPECT_EQ(lineStarting(text, QStringLiteral("1 Ani")), QStringLiteral("1 Ani Lestari 80 80 90 250 83"));
    // The mean is taken over the finals that exist: 84.5 / 1, rounded to 85. Dividing by the three
    // subjects of the class would give 28.
    EXPECT_EQ(lineStarting(text, QStringLiteral("2 Budi")), QStringLiteral("2 Budi Santoso 85 - - 85 85"));
    // With no final at all, the sum and the mean are dashes too and not 0, so a pupil without
    // grades does not look like one who scored nothing.
    EXPECT_EQ(lineStarting(text, QStringLiteral("3 Citra")), QStringLiteral("3 Citra Dewi - - - - -"));
    EXPECT_FALSE(text.contains(QStringLiteral("Halaman")));

    // The page's own margins of 2 cm: the band starts at 56.69 from the left and the top.
    const QList<PdfWord> placed = testing_support::words(pdf);
    const QRectF title = wordsReading(placed, QStringLiteral("LEGGER")).first().box;
    // Adds up what stands before the title: the margin, the inset of the band, the logo of 28 and
    // its gap of 12, which comes to 116.69.
    EXPECT_NEAR(title.left(), 56.69 + 20 + 28 + 12, 1.5); // inset, logo and its gap
    EXPECT_GT(title.top(), 56.69 + 14);
    EXPECT_LT(title.top(), 56.69 + 30);

    // Covers the other semester name and an empty class at once: the headings must be drawn even
    // when no pupil follows.
    const QString odd =
        squeezed(readBack(wait(service->generateLeggerPdf({}, QStringLiteral("IX A"), ledgerConfig(1)))).text);
    EXPECT_TRUE(odd.contains(QStringLiteral("IX A • Semester Ganjil • 2025/2026")));
    EXPECT_TRUE(odd.contains(QStringLiteral("Jumlah Rata-rata")));
}

TEST_F(PdfTeacherReportsTest, ALongLedgerShowsTheBandOnlyOnTheFirstPageAndItsHeaderRowOnEvery)
{
    const RaporConfig config = ledgerConfig(1);
    QList<RaporData> cards;
    // Dividing by 2.0 keeps the halves, so odd numbers yield finals such as 70.5. For the first
    // pupil the sum is 70.5 + 80 + 90 = 240.5, printed as 241, and the mean 80.17, printed as 80.
    for (int i = 1; i <= 40; ++i)
        cards << card(config, QStringLiteral("Siswa %1").arg(i, 2, 10, QLatin1Char('0')),
                      {{"fiq", 70.0 + i / 2.0}, {"aqd", 80}, {"bar", 90}});
    const PdfReadBack back = readBack(wait(service->generateLeggerPdf(cards, QStringLiteral("VII A"), config)),
                                      QStringLiteral("ledger_long"));
    ASSERT_GE(back.pages, 2);
    const QString text = squeezed(back.text);
    // The band belongs to the content of the first page and is not a page header, so it appears
    // once however many pages there are.
    EXPECT_EQ(text.count(QStringLiteral("LEGGER NILAI RAPOR")), 1);
    EXPECT_EQ(text.count(QStringLiteral("No Nama Siswa Fiqih Aqidah Akhlak Bahasa Arab Jumlah Rata-rata")), back.pages);
    // 70 + 40/2 = 90; 90 + 80 + 90 = 260, mean 86.67 → 87; 70.5 → 71 (half away from zero).
    EXPECT_EQ(lineStarting(text, QStringLiteral("40 Siswa")), QStringLiteral("40 Siswa 40 90 80 90 260 87"));
    EXPECT_EQ(lineStarting(text, QStringLiteral("1 Siswa")), QStringLiteral("1 Siswa 01 71 80 90 241 80"));
}

// Narrow columns: the summary's "No" column of two-digit numbers, a ledger of many subjects.
TEST_F(PdfTeacherReportsTest, NarrowColumnsKeepEveryWordAndNumberWholeAndSetTooWideOnesSmaller)
{
    // Twelve rows bring two-digit numbers into the narrow "No" column, where a number that did not
    // fit would be broken between its digits.
    QList<QVariantMap> teachers;
    for (int i = 1; i <= 12; ++i)
        teachers << teacher(QStringLiteral("Guru %1").arg(i), {{"absen", i}, {"sakit", 0}, {"izin", 0}});
    const QByteArray summary = wait(service->generateTeacherAttendanceSummaryReport(11, teachers, 2025));
    readBack(summary, QStringLiteral("teacher_summary_narrow"));

    RaporConfig config = ledgerConfig(1);
    const QStringList subjects = {
        QStringLiteral("Al-Qur'an Hadis"),
        QStringLiteral("Sejarah Kebudayaan Islam"),
        QStringLiteral("Pendidikan Kewarganegaraan"),
        QStringLiteral("Bahasa Indonesia"),
        QStringLiteral("Matematika"),
        QStringLiteral("Ilmu Pengetahuan Alam"),
        QStringLiteral("Ilmu Pengetahuan Sosial"),
        QStringLiteral("Bahasa Inggris"),
        QStringLiteral("Seni Budaya dan Prakarya"),
        QStringLiteral("Pendidikan Jasmani"),
        QStringLiteral("Informatika"),
        QStringLiteral("Muatan Lokal"),
    };
    // Added to the three subjects the configuration already has, which makes fifteen subject
    // columns. The keys m0 to m11 do not clash with the existing ones.
    for (qsizetype i = 0; i < subjects.size(); ++i)
        config.subjects << RaporSubjectRow{QStringLiteral("m%1").arg(i), QStringLiteral("m%1").arg(i), subjects[i]};
    QList<RaporData> cards;
    // The cards hold one final each. The other columns show dashes, so the pressure on the widths
    // comes from the headings.
    for (int i = 1; i <= 11; ++i)
        cards << card(config, QStringLiteral("Siswa %1").arg(i), {{"fiq", 80}});
    const QByteArray ledger = wait(service->generateLeggerPdf(cards, QStringLiteral("VII A"), config));
    readBack(ledger, QStringLiteral("ledger_narrow"));

    // Refers to the documents without copying them. Both are named variables of this test that
    // outlive the table of cases.
    struct Case {
        const char* document;
        const QByteArray& pdf;
        QStringList whole; // each read back as one word, once
    };
    const Case cases[] = {
        {"summary", summary, {QStringLiteral("No"), QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12")}},
        {"ledger",
         ledger,
         {QStringLiteral("Kebudayaan"), QStringLiteral("Prakarya"), QStringLiteral("Kewarganegaraan"),
          QStringLiteral("Pengetahuan"), QStringLiteral("Rata-rata"), QStringLiteral("11")}},
    };
    for (const Case& c : cases) {
        // Adds the document's name to each failure message inside the loop, as the checks
        // themselves print only the word.
        SCOPED_TRACE(c.document);
        const QList<PdfWord> placed = testing_support::words(c.pdf);
        for (const QString& word : c.whole)
            EXPECT_GE(wordsReading(placed, word).size(), 1) << word.toStdString();
        // Nothing of a word is left on a line of its own: no piece of one is read back.
        for (const QString& piece : {QStringLiteral("N"), QStringLiteral("o"), QStringLiteral("Kebuda"),
                                     QStringLiteral("yaan"), QStringLiteral("Prakary"), QStringLiteral("a")})
            EXPECT_TRUE(wordsReading(placed, piece).isEmpty()) << piece.toStdString();
    }
    // A subject heading wider than its column is smaller than the 7 pt of "Nama Siswa", which fits.
    const QList<PdfWord> placed = testing_support::words(ledger);
    // The height of a word's box follows its type size, so comparing heights compares sizes
    // without asking for the font.
    const qreal fitting = wordsReading(placed, QStringLiteral("Siswa")).first().box.height();
    // At 7 points, a factor of 0.8 means less than 5.6. The heading must have been set clearly
    // smaller, and the lists above show that it was not broken to make it fit.
    EXPECT_LT(wordsReading(placed, QStringLiteral("Kewarganegaraan")).first().box.height(), fitting * 0.8);
}

// ---- The duty report ----------------------------------------------------------------------------------------

TEST_F(PdfTeacherReportsTest, TheDutyBannerCarriesTheLongIndonesianDate)
{
    // The dates include a Sunday, a leap day and the last day of a year, and their months and
    // weekdays have Indonesian names that differ from the English ones. The day is printed without
    // a leading zero.
    const struct {
        QDate date;
        const char* text;
    } cases[] = {{QDate(2026, 1, 5), "Senin, 5 Januari 2026"},    {QDate(2026, 1, 11), "Minggu, 11 Januari 2026"},
                 {QDate(2025, 8, 15), "Jumat, 15 Agustus 2025"},  {QDate(2024, 2, 29), "Kamis, 29 Februari 2024"},
                 {QDate(2025, 12, 31), "Rabu, 31 Desember 2025"}, {QDate(2025, 5, 3), "Sabtu, 3 Mei 2025"}};
    for (const auto& c : cases)
        EXPECT_EQ(PdfReportService::indonesianLongDate(c.date), QString::fromUtf8(c.text));
    // An empty report still yields a complete page. The banner shows the date of the duty, 11
    // January, while the printing time comes from the fixture's clock on 5 January, so mixing up
    // the two sources would be noticed.
    const QString text =
        squeezed(readBack(wait(service->generatePiketReportPdf(QString(), QDateTime(QDate(2026, 1, 11), QTime(14, 0)))),
                          QStringLiteral("duty_empty"))
                     .text);
    EXPECT_TRUE(text.contains(QStringLiteral("LAPORAN PIKET")));
    EXPECT_TRUE(text.contains(QStringLiteral("MTs Wiramani")));
    EXPECT_TRUE(text.contains(QStringLiteral("Minggu, 11 Januari 2026")));
    EXPECT_TRUE(text.contains(QStringLiteral("Dicetak: 05/01/2026 08:30")));
    EXPECT_FALSE(text.contains(QStringLiteral("Halaman")));
}

TEST_F(PdfTeacherReportsTest, TheDutyReportStylesEachLineByItsFirstCharacters)
{
    // Each line stands for one rule or for a near miss of it: a bullet with " : " inside, digits
    // with and without a dot, a colon with and without a space before it, and a line of nothing
    // but spaces.
    const QString report = QStringLiteral("Assalamu'alaikum Warahmatullahi Wabarakatuh\n"
                                          "\n"
                                          "*📋 LAPORAN PIKET*\n"
                                          "━━━━━━━━━━━━━━━━━━━━━━\n"
                                          "A.━━ Judul Bagian\n"
                                          "*B. Kehadiran Guru & Staf*\n"
                                          "• Cuti — *Cuti* *\n"
                                          "• Label : bukan baris label\n"
                                          "--- Kelas VII ---\n"
                                          "12. Petugas Dua Belas\n"
                                          "12abc bukan butir\n"
                                          "Jam : 07.00 : 15.30\n"
                                          " Spasi : baris biasa\n"
                                          "Waktu: tanpa spasi\n"
                                          "   \n"
                                          "Sekian, terima kasih.\n");
    const QByteArray pdf = wait(service->generatePiketReportPdf(report, QDateTime(QDate(2026, 1, 5), QTime(13, 0))));
    const PdfReadBack back = readBack(pdf, QStringLiteral("duty"));
    EXPECT_EQ(back.pages, 1);
    EXPECT_EQ(back.pageSize, QStringLiteral("595 x 842"));
    const QString text = squeezed(back.text);
    EXPECT_TRUE(text.contains(QStringLiteral("Senin, 5 Januari 2026")));
    // A rule draws no characters; a line that begins "A." is a heading, its rule characters printed.
    EXPECT_FALSE(text.contains(QStringLiteral("━━━━━━━━━━━━━━━━━━━━━━")));
    // The line holds rule characters too, but the two characters at its start decide, so it must
    // be kept as a heading and not swallowed as a rule.
    EXPECT_FALSE(lineStarting(text, QStringLiteral("A.")).isEmpty());
    EXPECT_TRUE(text.contains(QStringLiteral("Judul Bagian")));
    // The chat's bold marks show as bold, not as asterisks (a lone one stays), and a marked
    // heading is a heading.
    EXPECT_EQ(lineStarting(text, QStringLiteral("B.")), QStringLiteral("B. Kehadiran Guru & Staf"));
    // The title line has an emoji and bold marks around the same words, so the second occurrence
    // also shows that they do not break up the text.
    EXPECT_EQ(text.count(QStringLiteral("LAPORAN PIKET")), 2); // the banner's and the title line's
    // The one left over is the unpaired mark at the end of the "Cuti" line. Stripping asterisks
    // blindly would remove it as well.
    EXPECT_EQ(text.count(QLatin1Char('*')), 1);
    EXPECT_FALSE(text.contains(QStringLiteral("---")));
    EXPECT_EQ(lineStarting(text, QStringLiteral("Kelas VII")), QStringLiteral("Kelas VII"));

    // From here on the positions are checked. Plain text starts at the margin of 24 and items at
    // 24 + 12 = 36.
    const QList<PdfWord> placed = testing_support::words(pdf);
    const auto first = [&](const QString& word) { return wordsReading(placed, word).first().box; };
    // Items indented 12: the bullet line (even with " : " in it) and the numbered one.
    EXPECT_NEAR(first(QStringLiteral("•")).left(), 36, 1);
    EXPECT_NEAR(first(QStringLiteral("12.")).left(), 36, 1);
    // Plain lines at the margin: digits without a dot, a colon without a space before it, and a
    // line with " : " that begins with a space (its colon right after its label, not in a column).
    EXPECT_NEAR(first(QStringLiteral("12abc")).left(), 24, 1);
    EXPECT_NEAR(first(QStringLiteral("Waktu:")).left(), 24, 1);
    EXPECT_LT(first(QStringLiteral("Spasi")).left(), 24 + 5);
    const QList<PdfWord> colons = wordsReading(placed, QStringLiteral(":"));
    // Counts colons that stand as words of their own. The one in "Waktu:" is attached to its label
    // and is not among them. The number must be exact, because the checks below pick colons by
    // their index.
    ASSERT_EQ(colons.size(), 4); // the item's, the label row's two, the plain line's
    // A label column would put this colon beyond 24 + 50 = 74. It stands left of that, so the line
    // was set as plain text.
    EXPECT_LT(colons[3].box.left(), 24 + 50);
    // The label row: the label in a column 50 wide, then " : ", then the rest with its second " : ".
    EXPECT_NEAR(first(QStringLiteral("Jam")).left(), 24, 1);
    EXPECT_NEAR(colons[1].box.left(), 24 + 50, 4);
    // Together with the line above, this places the colon just behind the label column, between 74
    // and 78: the space in front of it accounts for the small offset.
    EXPECT_GT(colons[1].box.left(), 24 + 50);
    EXPECT_TRUE(text.contains(QStringLiteral("07.00 : 15.30")));
    // A section heading in bold 11, larger than the body's 10; the sub-heading in indigo.
    EXPECT_GT(first(QStringLiteral("Judul")).height(), first(QStringLiteral("Sekian,")).height() + 0.5);
    EXPECT_GT(first(QStringLiteral("Kehadiran")).height(), first(QStringLiteral("Sekian,")).height() + 0.5);
    // The marked word in bold: wider than the same word before it in the regular face.
    const QList<PdfWord> cuti = wordsReading(placed, QStringLiteral("Cuti"));
    ASSERT_EQ(cuti.size(), 2);
    EXPECT_GT(cuti[1].box.width(), cuti[0].box.width() + 0.3);
    const QImage page = testing_support::pageImage(pdf);
    const QRectF sub = first(QStringLiteral("Kelas"));
    EXPECT_NEAR(sub.left(), 24, 1);
    // One pixel with clearly more blue than red is enough. Most pixels of the box are paper or
    // blended edges, so asking for more would make the check depend on the rendering.
    bool indigoInk = false;
    for (int x = int(sub.left()); x <= int(sub.right()); ++x)
        for (int y = int(sub.top()); y <= int(sub.bottom()); ++y) {
            const QColor ink = page.pixelColor(x, y);
            indigoInk = indigoInk || (ink.blue() > ink.red() + 60 && ink.blue() > 100);
        }
    EXPECT_TRUE(indigoInk);
    // The rule: a grey bar across the content width between the title line and the heading.
    const qreal above = wordsReading(placed, QStringLiteral("PIKET")).at(1).box.bottom(),
                below = first(QStringLiteral("Judul")).top();
    // Counts the pixel rows that are inked both at x = 30 and at x = 560. Text between the two
    // lines would hardly meet both points, so what counts is a bar that spans the content.
    int ruleRows = 0;
    for (int y = int(above); y < int(below); ++y)
        ruleRows += colourAt(page, {30, qreal(y)}) != 0xFFFFFFu && colourAt(page, {560, qreal(y)}) != 0xFFFFFFu;
    EXPECT_GE(ruleRows, 1);
    // A thin bar that does not fall exactly on the pixel grid touches two rows, so one or two are
    // accepted.
    EXPECT_LE(ruleRows, 2);
    // The blank line of spaces is a 6 pt gap: "Sekian," sits a line and 6 below "Waktu:".
    EXPECT_NEAR(first(QStringLiteral("Sekian,")).top() - first(QStringLiteral("Waktu:")).top(),
                pdf::lineHeight(service->tsRegular(10)) + 6, 1);
}

TEST_F(PdfTeacherReportsTest, ALongDutyReportCarriesItsBannerAndFooterOnEveryPage)
{
    // The text opens with a section heading and has no title line of its own, so each occurrence
    // of the report's title found below comes from a page banner.
    QStringList lines{QStringLiteral("*E. Petugas Piket*")};
    for (int i = 1; i <= 90; ++i)
        lines << QStringLiteral("%1. Petugas Nomor %1").arg(i);
    const PdfReadBack back =
        readBack(wait(service->generatePiketReportPdf(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'),
                                                      QDateTime(QDate(2026, 1, 6), QTime(7, 0)))),
                 QStringLiteral("duty_long"));
    ASSERT_GE(back.pages, 2);
    const QString text = squeezed(back.text);
    // One per page, where the complete report further down has one more because its text brings a
    // title.
    EXPECT_EQ(text.count(QStringLiteral("LAPORAN PIKET")), back.pages);
    EXPECT_EQ(text.count(QStringLiteral("Selasa, 6 Januari 2026")), back.pages);
    EXPECT_EQ(text.count(QStringLiteral("Dicetak: 05/01/2026 08:30")), back.pages);
    // The last line of the text must survive the page breaks.
    EXPECT_TRUE(text.contains(QStringLiteral("90. Petugas Nomor 90")));
}

TEST_F(PdfTeacherReportsTest, TheBuiltDutyReportPrintsEverySectionWithItsFontsEmbedded)
{
    // Sixty teachers away push the report onto further pages.
    PiketReportInput in;
    // The builder's input and the banner use the same date, as they would for a real report of
    // that day.
    in.date = QDate(2026, 1, 5);
    in.kegiatanStatus = QStringLiteral("Gangguan");
    in.kegiatanCatatan = QStringLiteral("Listrik padam pukul 09.00");
    for (int i = 1; i <= 60; ++i)
        in.teachers << TeacherAttendanceModel(QString::number(i), QString::number(i), QDateTime(in.date, QTime()),
                                              QStringLiteral("sakit"), QStringLiteral("Demam"), std::nullopt,
                                              std::nullopt, QStringLiteral("Guru Nomor %1").arg(i));
    // The pupil's name is in lower case, as is the officer's below. The printed text has capitals,
    // so the builder is expected to adjust both.
    ClassAttendanceReport klass{QStringLiteral("c"), QStringLiteral("7A"), 7, {}};
    klass.students = {{QStringLiteral("budi santoso"), QStringLiteral("s"), QStringLiteral("HT"),
                       QStringLiteral("hadir_tidak_lengkap")}};
    // The class is of grade 7, and the report lists it under the heading "Madrasah Tsanawiyah".
    in.classesByLevel = PiketReportText::byLevel({klass});
    // The key is the id of the pupil in the class above. The two numbers are printed on that
    // pupil's line as "Jam Ke-2,5"; under another id they would not belong to anyone in the list.
    in.missingTimes = {{QStringLiteral("s"), {2, 5}}};
    in.officers = {QStringLiteral("agus salim")};
    in.catatanTambahan = QStringLiteral("Kunjungan pengawas");
    // The text goes from the builder straight into the PDF, so this test covers the agreement
    // between the lines one writes and the rules by which the other styles them.
    const QByteArray pdf =
        wait(service->generatePiketReportPdf(PiketReportText::build(in), QDateTime(in.date, QTime(13, 0))));
    const PdfReadBack back = readBack(pdf, QStringLiteral("duty_built"));
    ASSERT_GE(back.pages, 2);
    // Each entry ends with its embedding flag. A font that is not embedded would depend on what
    // the reader's computer has installed.
    for (const QString& font : testing_support::fonts(pdf))
        EXPECT_TRUE(font.endsWith(QStringLiteral(" yes"))) << font.toStdString();
    const QString text = squeezed(back.text);
    // Position up to which the sections have been found. Each search starts there, so the loop
    // checks the order as well as the presence.
    qsizetype at = 0;
    for (const char* section :
         {"LAPORAN PIKET", "A. Kegiatan Belajar-Mengajar", "⚠ Gangguan", "Listrik padam pukul 09.00",
          "B. Kehadiran Guru & Staf", "• Guru Nomor 60 — Demam — SAKIT", "C. Kehadiran Siswa", "Madrasah Tsanawiyah",
          "• Budi Santoso — (HT) · Jam Ke-2,5", "D. Absensi Ibadah (Dzuhur)", "• 7A: Aman", "E. Petugas Piket",
          "1. Agus Salim", "F. Catatan Tambahan", "Kunjungan pengawas", "Sekian, terima kasih."}) {
        // indexOf gives -1 when the text is not found, which is below any value the position can
        // have, so the comparison below fails.
        const qsizetype found = text.indexOf(QString::fromUtf8(section), at);
        EXPECT_GE(found, at) << section;
        // After a miss the position stays where it was instead of dropping to -1, so the sections
        // that follow are still searched from the right place.
        at = std::max(at, found);
    }
    EXPECT_EQ(text.count(QStringLiteral("LAPORAN PIKET")), back.pages + 1); // the banner on every page, the title
    EXPECT_EQ(text.count(QStringLiteral("Dicetak: 05/01/2026 08:30")), back.pages);
    EXPECT_FALSE(text.contains(QLatin1Char('*'))) << "the chat's bold marks are shown as bold";

    // The emoji of the title and the level lines are drawn (in black and white) between the word
    // before them and the word after: ink where a left-out emoji leaves only a space. (The text
    // layer holds no character beyond the Basic Multilingual Plane, so the picture is what shows.)
    const QList<PdfWord> all = testing_support::words(pdf);
    const QImage page = testing_support::pageImage(pdf, 0);
    // Counts the dark pixels between a word and its left neighbour, over the height of the word. A
    // gap that holds just a space gives 0; a drawn picture gives many.
    const auto inkBefore = [&](const PdfWord& word) {
        // Looks for the neighbour: a word on the same page, with its middle within 2 points of
        // this one's height, that ends before this word begins. Of several, the one ending
        // furthest right is the nearest.
        const PdfWord* previous = nullptr;
        for (const PdfWord& w : all)
            if (w.page == word.page && std::abs(w.box.center().y() - word.box.center().y()) < 2
                && w.box.right() < word.box.left() && (!previous || w.box.right() > previous->box.right()))
                previous = &w;
        // From the word before, or from the margin for the first word of a line.
        const int from = previous ? int(previous->box.right()) + 1 : 24;
        int dark = 0;
        // Keeps one pixel away from the word on the right, and the start lies one beyond the word
        // on the left, so the soft edges of their letters are not counted as ink.
        for (int x = from; x < int(word.box.left()) - 1; ++x)
            for (int y = int(word.box.top()); y < int(word.box.bottom()); ++y)
                dark += qGray(page.pixel(x, y)) < 200; // thin strokes come out grey at 72 dpi
        return dark;
    };
    const QList<PdfWord> laporan = wordsReading(all, QStringLiteral("LAPORAN"));
    const QList<PdfWord> madrasah = wordsReading(all, QStringLiteral("Madrasah"));
    // Stops the test before the second element is read. The first occurrence is the banner's,
    // which has no emoji, so the title line is the one at index 1.
    ASSERT_GE(laporan.size(), 2);
    ASSERT_FALSE(madrasah.isEmpty());
    EXPECT_GT(inkBefore(laporan[1]), 10) << "📋, printed as 📝";
    EXPECT_GT(inkBefore(madrasah[0]), 10) << "🏫";
    // The counter-check: in "B. Kehadiran" a plain space stands before the word, and the measure
    // must give exactly 0. Otherwise the two counts above could be stray pixels of neighbouring
    // letters.
    EXPECT_EQ(inkBefore(wordsReading(all, QStringLiteral("Kehadiran"))[0]), 0) << "a plain space has no ink";
}

} // namespace
