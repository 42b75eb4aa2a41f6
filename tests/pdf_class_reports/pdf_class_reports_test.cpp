// The homeroom class reports read back from their real PDF bytes (poppler's pdftotext and pdfinfo):
// each generator against a small class in the local backend, the empty class's forms, and the
// counting rules on data built here.
#include "services/pdf_report_service.h"

#include "localbase/testing/test_server.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/fonts.h"

#include "app_support/pdf_read_back.h"
#include "app_support/staff_session.h"
#include "support/async.h"

#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace {

const QString kFull = QStringLiteral("c1000000-0000-0000-0000-000000000001");  // VII A: a bit of everything
const QString kEmpty = QStringLiteral("c1000000-0000-0000-0000-000000000002"); // VII B: nothing at all
const QString kLong = QStringLiteral("c1000000-0000-0000-0000-000000000003");  // VIII A: a long cash book

// The class fixture. Times are UTC, the zone the tests run in.
const char* kFixture = R"SQL(
INSERT INTO app_config (key, value) VALUES ('institution_name', 'MTs Wiramani');
INSERT INTO classes (id, name, code, grade) VALUES
  ('c1000000-0000-0000-0000-000000000001', 'VII A', '7A', 7),
  ('c1000000-0000-0000-0000-000000000002', 'VII B', '7B', 7),
  ('c1000000-0000-0000-0000-000000000003', 'VIII A', '8A', 8);
INSERT INTO students (id, nis, nisn, full_name, class_id) VALUES
  ('51000000-0000-0000-0000-000000000001', '1001', '0011', 'Ani Lestari', 'c1000000-0000-0000-0000-000000000001'),
  ('51000000-0000-0000-0000-000000000002', '1002', NULL, 'Budi Santoso', 'c1000000-0000-0000-0000-000000000001'),
  ('51000000-0000-0000-0000-000000000003', '1003', '0033', 'Citra Dewi', 'c1000000-0000-0000-0000-000000000001'),
  ('51000000-0000-0000-0000-000000000004', '2001', NULL, 'Dedi Kelas Lain', 'c1000000-0000-0000-0000-000000000003');
INSERT INTO student_verifications (student_id, is_verified, error_fields, notes) VALUES
  ('51000000-0000-0000-0000-000000000001', true, '{}', NULL),
  ('51000000-0000-0000-0000-000000000002', false, '{NISN,Alamat}', 'Cek akta kelahiran'),
  ('51000000-0000-0000-0000-000000000004', true, '{}', NULL);
INSERT INTO permission_requests (student_id, reason, departure_time, expected_return_time, actual_return_time, status) VALUES
  ('51000000-0000-0000-0000-000000000001', 'sakit', '2024-03-04 07:30+07', '2024-03-05 09:00+07', '2024-03-05 08:00+07', 'tepat_waktu'),
  ('51000000-0000-0000-0000-000000000001', 'pangkas', '2024-03-10 09:00+07', '2024-03-10 12:00+07', NULL, 'menunggu'),
  ('51000000-0000-0000-0000-000000000002', 'acara_keluarga', '2024-03-08 10:15+07', '2024-03-09 10:00+07', '2024-03-09 12:00+07', 'terlambat');
INSERT INTO student_records (student_id, type, title, description, date, image_url) VALUES
  ('51000000-0000-0000-0000-000000000001', 'prestasi', 'Juara 1 Tahfidz', 'Tingkat kabupaten', '2024-03-01', NULL),
  ('51000000-0000-0000-0000-000000000001', 'prestasi', 'Lomba Pidato', NULL, '2024-02-20', NULL),
  ('51000000-0000-0000-0000-000000000003', 'prestasi', 'Olimpiade Sains', 'Medali perak', '2024-02-10', NULL),
  ('51000000-0000-0000-0000-000000000002', 'pelanggaran', 'Terlambat masuk', NULL, '2024-03-05', 'misconduct/b_1.jpg'),
  ('51000000-0000-0000-0000-000000000002', 'pelanggaran', 'Tidak memakai seragam', NULL, '2024-03-06', ''),
  ('51000000-0000-0000-0000-000000000004', 'prestasi', 'Prestasi Kelas Lain', NULL, '2024-03-01', NULL);
INSERT INTO link_modules (id, name) VALUES ('a1000000-0000-0000-0000-000000000001', 'Umum');
INSERT INTO links (module_id, title, url) VALUES
  ('a1000000-0000-0000-0000-000000000001', 'Rapor', 'https://rapor.example'),
  ('a1000000-0000-0000-0000-000000000001', 'E-learning', 'https://belajar.example');
-- Eleven entries: income 520,000, spending 1,650,000; two on 10 January in the order they were made.
INSERT INTO class_cash (class_id, date, type, amount, description, created_at) VALUES
  ('c1000000-0000-0000-0000-000000000001', '2024-01-05', 'pemasukan', 500000, 'Iuran Januari', '2024-01-05 08:00+00'),
  ('c1000000-0000-0000-0000-000000000001', '2024-01-10', 'pengeluaran', 150000, 'Spidol dan penghapus', '2024-01-10 08:00+00'),
  ('c1000000-0000-0000-0000-000000000001', '2024-01-10', 'pengeluaran', 1500000, 'Kipas angin', '2024-01-10 09:00+00');
INSERT INTO class_cash (class_id, date, type, amount, description, created_at)
  SELECT 'c1000000-0000-0000-0000-000000000001', date '2024-02-01' + d, 'pemasukan', 2500,
         CASE WHEN d = 0 THEN NULL ELSE 'Kas minggu ' || (d + 1) END, timestamptz '2024-02-01 08:00+00' + d * interval '1 day'
    FROM generate_series(0, 7) AS d;
-- Seventy entries of 1,000 each: the cash book runs onto a second page.
INSERT INTO class_cash (class_id, date, type, amount, description, created_at)
  SELECT 'c1000000-0000-0000-0000-000000000003', date '2024-01-01' + d, 'pemasukan', 1000, 'Kas harian ' || (d + 1),
         timestamptz '2024-01-01 08:00+00' + d * interval '1 day'
    FROM generate_series(0, 69) AS d;
INSERT INTO class_assets (class_id, asset_name, kategori, qty_baik, qty_rusak_ringan, qty_rusak_berat, qty_hilang, notes) VALUES
  ('c1000000-0000-0000-0000-000000000001', 'Papan Tulis', 'Alat Tulis', 1, 0, 0, 0, NULL),
  ('c1000000-0000-0000-0000-000000000001', 'Meja', 'Mebel', 20, 2, 1, 0, NULL),
  ('c1000000-0000-0000-0000-000000000001', 'Kursi', 'Mebel', 30, 3, 1, 1, 'Satu dipinjam'),
  ('c1000000-0000-0000-0000-000000000003', 'Lemari', NULL, 1, 0, 0, 0, NULL);
INSERT INTO class_assets (class_id, asset_name) VALUES ('c1000000-0000-0000-0000-000000000001', 'Kipas Angin');
INSERT INTO memorizations (student_id, juz, surah, from_ayat, to_ayat, date) VALUES
  ('51000000-0000-0000-0000-000000000001', 30, 'An-Naba', 1, 40, '2024-03-02'),
  ('51000000-0000-0000-0000-000000000001', 30, 'An-Nazi''at', 1, 20, '2024-03-09'),
  ('51000000-0000-0000-0000-000000000003', 1, 'Al-Fatihah', 1, 7, '2024-02-15'),
  ('51000000-0000-0000-0000-000000000004', 1, 'Al-Baqarah', 1, 5, '2024-02-15');
INSERT INTO quran_readings (student_id, juz, surah, from_ayat, to_ayat, date) VALUES
  ('51000000-0000-0000-0000-000000000002', 30, 'Al-Fil', 1, 5, '2024-03-04'),
  ('51000000-0000-0000-0000-000000000004', 2, 'Al-Baqarah', 142, 150, '2024-03-04');
INSERT INTO books (id, name, subject) VALUES
  ('b1000000-0000-0000-0000-000000000001', 'Matematika', 'Matematika'),
  ('b1000000-0000-0000-0000-000000000002', 'Fiqih', 'Fiqih');
INSERT INTO book_assignments (book_id, student_id, class_id, book_number, is_returned, returned_at, condition, condition_notes, created_at) VALUES
  ('b1000000-0000-0000-0000-000000000001', '51000000-0000-0000-0000-000000000001', 'c1000000-0000-0000-0000-000000000001', '07', true, '2024-06-30 00:00+00', 'baik', NULL, '2024-01-08 08:00+00'),
  ('b1000000-0000-0000-0000-000000000002', '51000000-0000-0000-0000-000000000001', 'c1000000-0000-0000-0000-000000000001', NULL, false, NULL, NULL, NULL, '2024-01-08 09:00+00'),
  ('b1000000-0000-0000-0000-000000000001', '51000000-0000-0000-0000-000000000002', 'c1000000-0000-0000-0000-000000000001', '12', true, '2024-06-28 00:00+00', 'rusak', 'Sampul sobek', '2024-01-08 10:00+00'),
  ('b1000000-0000-0000-0000-000000000001', '51000000-0000-0000-0000-000000000003', 'c1000000-0000-0000-0000-000000000001', '15', true, '2024-06-29 00:00+00', 'hilang', '', '2024-01-08 11:00+00');
)SQL";

// A document as poppler reads it: each page's text with runs of spaces collapsed, and the page size.
struct Pages {
    QStringList pages;
    QString size;

    int count() const { return int(pages.size()); }
    // Joining with a line end lets has() match a text of two lines, such as a row of card figures
    // and the labels under it.
    QString all() const { return pages.join(QLatin1Char('\n')); }
    bool has(const QString& text) const { return all().contains(text); }
    // The line (spaces collapsed, trimmed) of any page that starts with `start`.
    QString line(const QString& start) const
    {
        // The first match in page order wins. Several tables may have a line starting "1 Ani
        // Lestari", so a caller has to pass enough of the line to single out the one it means.
        for (const QString& page : pages)
            for (const QString& l : page.split(QLatin1Char('\n')))
                if (l.trimmed().startsWith(start))
                    return l.trimmed();
        // An empty string means that no line matched, which is how the tests check that a row is
        // absent.
        return {};
    }
};

// Reads the bytes back and keeps the document and its 60 dpi pictures under /tmp/shots/rep1/.
Pages readPages(const QByteArray& pdf, const QString& name)
{
    const testing_support::PdfReadBack read = testing_support::readBack(pdf, QStringLiteral("/tmp/shots/rep1"), name);
    Pages back;
    // Poppler ends a page with a form feed, so the split leaves an empty part after the last page,
    // which the check below drops.
    for (const QString& page : read.text.split(QLatin1Char('\f'))) {
        if (page.trimmed().isEmpty())
            continue;
        back.pages << testing_support::squeezed(page);
    }
    back.size = read.pageSize;
    // A page with no text was dropped in the loop, so the counts differ and the test fails. It is
    // an EXPECT because the ASSERT macros return without a value and cannot stand in a function
    // that returns one.
    EXPECT_EQ(read.pages, back.count()) << "every page carries text";
    return back;
}

// Poppler's size of an A4 page in whole points. Landscape is the same pair the other way round, so
// comparing the string checks the orientation too.
const QString kPortrait = QStringLiteral("595 x 842");
const QString kLandscape = QStringLiteral("842 x 595");

class PdfClassReportsTest : public ::testing::Test {
protected:
    // The fonts are registered once for the whole suite, before the first test lays out a page.
    static void SetUpTestSuite() { toolkit::registerBundledFonts(); }
    void SetUp() override
    {
        // The server is shared under this name, and the setup SQL gives it the classes used below.
        // The tests only read those rows, and a test that changed them could upset the figures the
        // others expect.
        server = &localbase::testing::sharedTestServer(QStringLiteral("pdf_class_reports"),
                                                       {.setupSql = QString::fromUtf8(kFixture)});
        // The account belongs to the shared server, while SetUp() runs for each test. The static
        // flag makes it once; std::exchange returns the old value and leaves true behind.
        static bool staffMade = false;
        if (!std::exchange(staffMade, true))
            testing_support::createStaff(*server, QStringLiteral("wali7a@wiramani.test"), QStringLiteral("Wali 7A"),
                                         QStringLiteral("wali_kelas"));
        // Each test signs in anew with a session store of its own, so no session is carried from
        // one test to the next. The account has to exist by now.
        client = testing_support::signedInClient(*server, sessionStore, QStringLiteral("wali7a@wiramani.test"));
        service = std::make_unique<PdfReportService>(*client);
    }
    // A report of a class, read back.
    Pages report(QCoro::Task<QByteArray> (PdfReportService::*generate)(QString), const QString& classId,
                 const QString& name)
    {
        // The class reports share one signature, a class id in and a task of PDF bytes out, so a
        // pointer to the member function is enough to choose among them.
        return readPages(testing_support::waitFor((service.get()->*generate)(classId)), name);
    }
    // A layout of data built here (the fonts loaded first).
    template <typename Layout> Pages laidOut(Layout layout, const QString& name)
    {
        // The layout is called directly and does not touch the database, so a test can feed it
        // rows that the class fixture does not hold.
        testing_support::waitFor(service->initFonts());
        return readPages(layout(*service), name);
    }

    // The clock stands at 15 March 2024, which is the "15/03/2024" expected in the reports. The
    // order of these members matters as well: they are destroyed from last to first, so the
    // service goes before the client it was built on, and the client before its session store.
    platform::ScopedOverride<platform::ManualClock> clock{QDateTime(QDate(2024, 3, 15), QTime(9, 0))};
    localbase::testing::TestServer* server = nullptr;
    platform::MemoryCredentialStore sessionStore;
    std::unique_ptr<supabase::SupabaseClient> client;
    std::unique_ptr<PdfReportService> service;
};

// Makes a record with a fixed date of 1 March 2024 and no description, so in the notes report its
// row ends in "- 01/03/2024".
StudentRecordModel record(const QString& name, const QString& type, const QString& title)
{
    StudentRecordModel r;
    r.id = QStringLiteral("r");
    r.studentId = QStringLiteral("s");
    r.type = type;
    r.title = title;
    r.date = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    // An empty name leaves studentName unset, which is how a test makes a record that has no
    // student's name at all.
    if (!name.isEmpty())
        r.studentName = name;
    return r;
}

// The day serves as id, date and description, so entries with different days can be told apart. It
// has to be a day of April, 1 to 30, or the date is invalid.
ClassCashModel cashEntry(int day, const QString& type, qint64 amount)
{
    ClassCashModel c;
    c.id = QStringLiteral("k%1").arg(day);
    c.classId = QStringLiteral("c");
    c.date = QDateTime(QDate(2024, 4, day), QTime(0, 0));
    c.type = type;
    c.amount = amount;
    c.description = QStringLiteral("Entri %1").arg(day);
    return c;
}

// Text that does not parse gives an empty object and no error, so a typing mistake in a row shows
// up only as missing values in the report.
QJsonObject jsonRow(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// ---- The overall report ---------------------------------------------------------------------------------

TEST_F(PdfClassReportsTest, TheOverallReportSumsUpTheClassFromItsTenReads)
{
    const Pages back = report(&PdfReportService::generateOverallReport, kFull, QStringLiteral("overall"));
    EXPECT_EQ(back.size, kPortrait);
    // Once on the first page means that the band is the sole place for the title there; the body
    // does not repeat it.
    EXPECT_EQ(back.pages.first().count(QStringLiteral("LAPORAN KESELURUHAN")), 1);
    for (const QString& page : back.pages)
        EXPECT_TRUE(page.contains(QStringLiteral("LAPORAN KESELURUHAN"))) << "the header band on every page";
    // The footer of the last page bears the number of pages, which shows that the numbering runs
    // through to the end.
    EXPECT_TRUE(back.has(QStringLiteral("- Halaman %1").arg(back.count())));
    EXPECT_TRUE(back.has(QStringLiteral("Dokumen ini merangkum seluruh data kelas — siswa, verifikasi, keuangan, "
                                        "aset, perizinan, prestasi, dan pelanggaran.")));
    // Cards: 3 students, 1 verified, 1 waiting; 3 achievements, 2 misconduct records, 2 links.
    EXPECT_TRUE(back.has(QStringLiteral("3 1 1\n Total Siswa Terverifikasi Izin Menunggu")))
        << back.all().toStdString();
    // The space after the line end belongs to the expected text: runs of blanks are squeezed to
    // one but not removed, so an indented line of labels still begins with a space.
    EXPECT_TRUE(back.has(QStringLiteral("3 2 2\n Prestasi Pelanggaran Link")));
    // Finance: the balance, the sums, the ten newest entries and the line for the rest.
    EXPECT_TRUE(back.has(QStringLiteral("Rp -1,130,000 Rp 520,000 Rp 1,650,000\n Saldo Pemasukan Pengeluaran")));
    EXPECT_EQ(back.line(QStringLiteral("No Tanggal")), QStringLiteral("No Tanggal Jenis Keterangan Jumlah (Rp)"));
    // Newest first: the eight weekly entries run from 8 February in row 1 down to 1 February in
    // row 8, and the January entries follow.
    EXPECT_EQ(back.line(QStringLiteral("1 08/02/2024")),
              QStringLiteral("1 08/02/2024 Pemasukan Kas minggu 8 Rp 2,500"));
    // The first weekly entry was stored with a null description, which prints as "-".
    EXPECT_EQ(back.line(QStringLiteral("8 01/02/2024")), QStringLiteral("8 01/02/2024 Pemasukan - Rp 2,500"));
    // Both entries have the date 10 January, so the time they were made decides: the fan of 09:00
    // comes before the markers of 08:00, the reverse of the order in the cash report.
    EXPECT_EQ(back.line(QStringLiteral("9 10/01/2024")),
              QStringLiteral("9 10/01/2024 Pengeluaran Kipas angin Rp 1,500,000"));
    EXPECT_EQ(back.line(QStringLiteral("10 10/01/2024")),
              QStringLiteral("10 10/01/2024 Pengeluaran Spidol dan penghapus Rp 150,000"));
    EXPECT_FALSE(back.has(QStringLiteral("Iuran Januari"))) << "the eleventh entry is not printed";
    // Eleven entries less the ten printed leave one.
    EXPECT_TRUE(back.has(QStringLiteral("... dan 1 transaksi lainnya")));
    // Assets by name descending, then the totals.
    EXPECT_EQ(back.line(QStringLiteral("1 Papan Tulis")), QStringLiteral("1 Papan Tulis 1 1 0 0 0"));
    // The total is the sum of the four conditions: 20 + 2 + 1 + 0 = 23 for the tables, and 30 + 3
    // + 1 + 1 = 35 for the chairs.
    EXPECT_EQ(back.line(QStringLiteral("2 Meja")), QStringLiteral("2 Meja 23 20 2 1 0"));
    EXPECT_EQ(back.line(QStringLiteral("3 Kursi")), QStringLiteral("3 Kursi 35 30 3 1 1"));
    // This asset was stored with no quantities at all. It is still listed, with zeros, and adds
    // nothing to the totals.
    EXPECT_EQ(back.line(QStringLiteral("4 Kipas Angin")), QStringLiteral("4 Kipas Angin 0 0 0 0 0"));
    // The columns are summed over the four assets: 1 + 23 + 35 + 0 = 59 in all, of which 1 + 20 +
    // 30 = 51 are good.
    EXPECT_EQ(back.line(QStringLiteral("TOTAL 59")), QStringLiteral("TOTAL 59 51 5 2 1"));
    // Permissions grouped by name: both of Ani's numbered, the second without the name.
    EXPECT_EQ(back.line(QStringLiteral("1 Ani Lestari Pangkas")),
              QStringLiteral("1 Ani Lestari Pangkas 10/03 09:00 - menunggu"));
    // Ani's later departure, 10 March, comes first, so the sick leave of 4 March is row 2. The
    // return shown is the actual one, 08:00, not the expected 09:00. The times are stored with a
    // +07 offset and print as that clock time, 07:30 and not 00:30.
    EXPECT_EQ(back.line(QStringLiteral("2 Sakit")), QStringLiteral("2 Sakit 04/03 07:30 05/03 08:00 tepat_waktu"));
    // The stored reason "acara_keluarga" is turned into words with capitals, while the status is
    // printed just as it is stored.
    EXPECT_EQ(back.line(QStringLiteral("3 Budi Santoso")),
              QStringLiteral("3 Budi Santoso Acara Keluarga 08/03 10:15 09/03 12:00 terlambat"));
    EXPECT_TRUE(back.has(QStringLiteral("TOTAL 3 izin")));
    // Achievements, misconduct and memorisation of the class's own students only.
    EXPECT_EQ(back.line(QStringLiteral("1 Ani Lestari Juara")),
              QStringLiteral("1 Ani Lestari Juara 1 Tahfidz 01/03/2024"));
    // A student's name stands in the first row of the group alone, so the second achievement has
    // its title right after the number.
    EXPECT_EQ(back.line(QStringLiteral("2 Lomba Pidato")), QStringLiteral("2 Lomba Pidato 20/02/2024"));
    EXPECT_TRUE(back.has(QStringLiteral("TOTAL 3 prestasi")));
    // Within the group the newest record comes first. Its image path is an empty string, which
    // counts as no photo and prints "-"; the older record has a path and prints "Ada".
    EXPECT_EQ(back.line(QStringLiteral("1 Budi Santoso Tidak")),
              QStringLiteral("1 Budi Santoso Tidak memakai seragam 06/03/2024 -"));
    EXPECT_EQ(back.line(QStringLiteral("2 Terlambat masuk")), QStringLiteral("2 Terlambat masuk 05/03/2024 Ada"));
    EXPECT_TRUE(back.has(QStringLiteral("TOTAL 2 catatan")));
    EXPECT_EQ(back.line(QStringLiteral("1 Ani Lestari 30")),
              QStringLiteral("1 Ani Lestari 30 An-Nazi'at 1-20 09/03/2024"));
    // Three rows are left of the four stored: two of Ani's, the newer first, and this one of
    // Citra's. The fourth belongs to Dedi in another class.
    EXPECT_EQ(back.line(QStringLiteral("3 Citra Dewi 1")), QStringLiteral("3 Citra Dewi 1 Al-Fatihah 1-7 15/02/2024"));
    EXPECT_TRUE(back.has(QStringLiteral("TOTAL 3 catatan")));
    EXPECT_FALSE(back.has(QStringLiteral("Dedi"))) << "a student of another class";
    // The opening words of the empty boxes must not appear, as each section has at least one row
    // for this class.
    EXPECT_FALSE(back.has(QStringLiteral("Belum ada")));
}

TEST_F(PdfClassReportsTest, TheOverallReportOfAnEmptyClassPrintsZerosAndTheFiveEmptyBoxes)
{
    const Pages back = report(&PdfReportService::generateOverallReport, kEmpty, QStringLiteral("overall_empty"));
    EXPECT_TRUE(back.has(QStringLiteral("0 0 0\n Total Siswa")));
    EXPECT_TRUE(back.has(QStringLiteral("0 0 2\n Prestasi Pelanggaran Link"))) << "links are the whole directory";
    EXPECT_TRUE(back.has(QStringLiteral("Rp 0 Rp 0 Rp 0\n Saldo Pemasukan Pengeluaran")));
    // The amount column's heading stands for the whole table here. Unlike the five sections below,
    // the finance part has no empty box, just its cards with zeros.
    EXPECT_FALSE(back.has(QStringLiteral("Jumlah (Rp)"))) << "no transaction table";
    for (const char* box : {"Belum ada data aset kelas.", "Belum ada data izin.", "Belum ada data prestasi.",
                            "Tidak ada catatan pelanggaran.", "Belum ada data hafalan."})
        EXPECT_TRUE(back.has(QString::fromUtf8(box))) << box;
    // A section that shows its empty box prints no row of totals either.
    EXPECT_FALSE(back.has(QStringLiteral("TOTAL")));
}

TEST_F(PdfClassReportsTest, TheOverallReportPrintsAtMostTenTransactionsAndDropsRecordsOfOtherTypes)
{
    // The cases lie around the limit of ten: at exactly 10 there is no extra line, 11 leaves 1 and
    // 25 leaves 15.
    const struct {
        int entries;
        const char* rest; // the line under the table, "" for none
    } cases[] = {{10, ""}, {11, "... dan 1 transaksi lainnya"}, {25, "... dan 15 transaksi lainnya"}};
    for (const auto& c : cases) {
        PdfReportService::OverallReportData data;
        // The loop counts down so that the list is handed over newest first, the order in which
        // the overall report prints its transactions.
        for (int day = c.entries; day >= 1; --day)
            data.transactions << cashEntry(day, QStringLiteral("pemasukan"), 1000);
        // The type of the second record is neither "prestasi" nor "pelanggaran", so it should be
        // missing from the cards and from both tables.
        data.records = {record(QStringLiteral("Ani"), QStringLiteral("prestasi"), QStringLiteral("Juara")),
                        record(QStringLiteral("Ani"), QStringLiteral("teguran"), QStringLiteral("Lain Jenis"))};
        const Pages back = laidOut([&](PdfReportService& s) { return s.overallReportPdf(data); },
                                   QStringLiteral("overall_%1_entries").arg(c.entries));
        // The space after the number keeps the search to table rows, since a row has further cells
        // after its number. Row 10 must be there and row 11 must not, however many entries were
        // given.
        EXPECT_FALSE(back.line(QStringLiteral("10 ")).isEmpty()) << c.entries;
        EXPECT_TRUE(back.line(QStringLiteral("11 ")).isEmpty()) << c.entries;
        // The first character of an empty C string is zero, so this compares "a line is expected"
        // with "a line is printed" and covers both outcomes.
        EXPECT_EQ(back.has(QStringLiteral("transaksi lainnya")), *c.rest != 0) << c.entries;
        if (*c.rest)
            EXPECT_TRUE(back.has(QString::fromUtf8(c.rest))) << c.entries;
        EXPECT_TRUE(back.has(QStringLiteral("1 0 0\n Prestasi Pelanggaran Link"))) << "the other type counts nowhere";
        EXPECT_FALSE(back.has(QStringLiteral("Lain Jenis")));
        // With the other record dropped the misconduct section has no rows and must fall back to
        // its empty box.
        EXPECT_TRUE(back.has(QStringLiteral("Tidak ada catatan pelanggaran.")));
    }
}

TEST_F(PdfClassReportsTest, AReportWhoseReadFailsFailsWithThatFailure)
{
    // Not signed in: the permission read refuses, and with it the whole report.
    platform::MemoryCredentialStore noSession;
    // The client gets the address of an empty store in place of a signed-in session. The store is
    // declared before the client and so outlives it.
    supabase::SupabaseClientOptions options;
    options.sessionStore = &noSession;
    supabase::SupabaseClient anonymous(server->endpoint(), QString::fromLatin1(server->anonKey()), options);
    // Waits until the client has settled whether there is a session, so that the report below
    // surely starts out signed out.
    testing_support::waitFor(anonymous.auth().ready());
    PdfReportService signedOut(anonymous);
    // The failure has to come out of the awaited task as an exception, not as a PDF with empty
    // sections. The kind of exception is left open.
    EXPECT_ANY_THROW(testing_support::waitFor(signedOut.generateOverallReport(kFull)));
}

// ---- Cash, assets, notes, textbooks, verification ------------------------------------------------------

TEST_F(PdfClassReportsTest, EachAreaReportIsOnePageOfItsTitleIntroductionAndOrientation)
{
    // One row for each report: its generator, title, introduction, a section heading and the page
    // size. The textbook report is the one in landscape.
    const struct {
        QCoro::Task<QByteArray> (PdfReportService::*generate)(QString);
        const char* title;
        const char* intro;
        const char* section;
        QString size;
    } reports[] = {
        {&PdfReportService::generateCashReport, "LAPORAN KEUANGAN KELAS", "Rekap pemasukan dan pengeluaran kas kelas.",
         "RINCIAN TRANSAKSI", kPortrait},
        {&PdfReportService::generateAssetReport, "LAPORAN ASET KELAS",
         "Inventarisasi aset kelas — seluruh barang milik kelas.", "DAFTAR ASET", kPortrait},
        {&PdfReportService::generateNotesReport, "LAPORAN CATATAN SISWA", "Prestasi dan catatan pelanggaran siswa.",
         "CATATAN PELANGGARAN", kPortrait},
        {&PdfReportService::generateBookReport, "LAPORAN DISTRIBUSI BUKU",
         "Rekap distribusi buku siswa dan kondisi buku.", "DAFTAR DISTRIBUSI BUKU", kLandscape},
        {&PdfReportService::generateVerificationReport, "LAPORAN VERIFIKASI DATA SISWA",
         "Status verifikasi data setiap siswa.", "SEMUA DATA VERIFIKASI", kPortrait},
    };
    for (const auto& r : reports) {
        // r is a reference into the array, so its address less the array's start is the row's
        // index, and the files are named frame_0 to frame_4. Looping by value would break this.
        const Pages back = readPages(testing_support::waitFor((service.get()->*r.generate)(kFull)),
                                     QStringLiteral("frame_%1").arg(&r - reports));
        EXPECT_EQ(back.count(), 1) << r.title;
        EXPECT_EQ(back.size, r.size) << r.title;
        // The school's name comes from the app_config row of the setup SQL and the date from the
        // fixed clock, so both are checked on each report along with its own texts.
        for (const char* text : {r.title, r.intro, r.section, "MTs Wiramani", "15/03/2024", "- Halaman 1"})
            EXPECT_TRUE(back.has(QString::fromUtf8(text))) << r.title << ": " << text;
    }
}

TEST_F(PdfClassReportsTest, TheCashReportRunsOldestFirstWithARunningBalance)
{
    const Pages back = report(&PdfReportService::generateCashReport, kFull, QStringLiteral("cash"));
    // Income is 500,000 + 8 x 2,500 = 520,000 and spending 150,000 + 1,500,000 = 1,650,000, so the
    // balance is -1,130,000. The minus sign comes after "Rp".
    EXPECT_TRUE(
        back.has(QStringLiteral("Rp -1,130,000 Rp 520,000 Rp 1,650,000\n Saldo Total Pemasukan Total Pengeluaran")))
        << back.all().toStdString();
    EXPECT_TRUE(back.has(QStringLiteral("RINCIAN TRANSAKSI")));
    EXPECT_EQ(back.line(QStringLiteral("No Tanggal")),
              QStringLiteral("No Tanggal Jenis Keterangan Jumlah (Rp) Saldo (Rp)"));
    EXPECT_EQ(back.line(QStringLiteral("1 05/01/2024")),
              QStringLiteral("1 05/01/2024 Pemasukan Iuran Januari Rp 500,000 Rp 500,000"));
    // The two entries of one day in the order they were made; a spending is not negated.
    EXPECT_EQ(back.line(QStringLiteral("2 10/01/2024")),
              QStringLiteral("2 10/01/2024 Pengeluaran Spidol dan penghapus Rp 150,000 Rp 350,000"));
    // The balance goes from 500,000 to 350,000 and then, less 1,500,000, to -1,150,000. The amount
    // itself stays positive; its kind is told by the word "Pengeluaran".
    EXPECT_EQ(back.line(QStringLiteral("3 10/01/2024")),
              QStringLiteral("3 10/01/2024 Pengeluaran Kipas angin Rp 1,500,000 Rp -1,150,000"));
    EXPECT_EQ(back.line(QStringLiteral("4 01/02/2024")),
              QStringLiteral("4 01/02/2024 Pemasukan - Rp 2,500 Rp -1,147,500"));
    // Eight times 2,500 brings -1,150,000 up to -1,130,000, so the last running balance agrees
    // with the balance on the card.
    EXPECT_EQ(back.line(QStringLiteral("11 08/02/2024")),
              QStringLiteral("11 08/02/2024 Pemasukan Kas minggu 8 Rp 2,500 Rp -1,130,000"));

    const Pages empty = report(&PdfReportService::generateCashReport, kEmpty, QStringLiteral("cash_empty"));
    EXPECT_TRUE(empty.has(QStringLiteral("Rp 0 Rp 0 Rp 0\n Saldo Total Pemasukan Total Pengeluaran")));
    EXPECT_TRUE(empty.has(QStringLiteral("ℹ Belum ada transaksi keuangan."))) << empty.all().toStdString();
    // "Saldo (Rp)" is the heading of the running balance column, while the cards say "Saldo
    // Total", so its absence shows that no table was drawn.
    EXPECT_FALSE(empty.has(QStringLiteral("Saldo (Rp)")));
}

// The frame's tables continue row by row on further pages without repeating their header row;
// the header band and the footer are on every page.
TEST_F(PdfClassReportsTest, ALongCashBookSplitsOntoFurtherPagesRowByRow)
{
    const Pages back = report(&PdfReportService::generateCashReport, kLong, QStringLiteral("cash_long"));
    // With a single page the loop below would say nothing about continued pages, so the test stops
    // if the book did not run over.
    ASSERT_GE(back.count(), 2);
    for (int p = 0; p < back.count(); ++p) {
        EXPECT_TRUE(back.pages[p].contains(QStringLiteral("LAPORAN KEUANGAN KELAS"))) << p;
        // Two truth values are compared: the heading row must be on the first page and must be
        // missing from each later one.
        EXPECT_EQ(back.pages[p].contains(QStringLiteral("No Tanggal Jenis Keterangan Jumlah (Rp) Saldo (Rp)")), p == 0)
            << p;
        EXPECT_TRUE(back.pages[p].contains(QStringLiteral("- Halaman %1").arg(p + 1))) << p;
    }
    // The entries start on 1 January 2024, a leap year, so the 70th falls on 10 March. Its balance
    // is 70 x 1,000 = 70,000.
    EXPECT_EQ(back.line(QStringLiteral("70 10/03/2024")),
              QStringLiteral("70 10/03/2024 Pemasukan Kas harian 70 Rp 1,000 Rp 70,000"));
    EXPECT_TRUE(back.pages.last().contains(QStringLiteral("Rp 70,000")));
}

TEST_F(PdfClassReportsTest, TheAssetReportSumsTheConditionsAndEndsItsTableWithTheTotals)
{
    const Pages back = report(&PdfReportService::generateAssetReport, kFull, QStringLiteral("asset"));
    EXPECT_TRUE(back.has(QStringLiteral("59 51 5\n Total Barang Baik Rusak Ringan"))) << back.all().toStdString();
    // The last card adds up what is not good: 5 lightly damaged, 2 heavily damaged and 1 lost make
    // 8. With the 51 good ones that gives the 59 of the first card.
    EXPECT_TRUE(back.has(QStringLiteral("2 1 8\n Rusak Berat Hilang Bermasalah")));
    EXPECT_EQ(back.line(QStringLiteral("No Nama Aset")), QStringLiteral("No Nama Aset Total Baik RR RB Hilang"));
    EXPECT_EQ(back.line(QStringLiteral("1 Papan Tulis")), QStringLiteral("1 Papan Tulis 1 1 0 0 0"));
    EXPECT_EQ(back.line(QStringLiteral("4 Kipas Angin")), QStringLiteral("4 Kipas Angin 0 0 0 0 0"));
    // The cupboard of the other class is not in these sums; with it the total would be 60.
    EXPECT_EQ(back.line(QStringLiteral("TOTAL")), QStringLiteral("TOTAL 59 51 5 2 1"));

    const Pages empty = report(&PdfReportService::generateAssetReport, kEmpty, QStringLiteral("asset_empty"));
    EXPECT_TRUE(empty.has(QStringLiteral("0 0 0\n Total Barang Baik Rusak Ringan")));
    EXPECT_TRUE(empty.has(QStringLiteral("ℹ Belum ada data aset kelas.")));
    // An empty class gets the box in place of the table, so there is no row of totals, though the
    // cards above still print their zeros.
    EXPECT_FALSE(empty.has(QStringLiteral("TOTAL")));

    // The limit lies between 0 and 1: zero or less gives the first colour, and one problem already
    // gives the second, which stays the same for 40.
    const struct {
        int problems;
        QRgb color;
    } colours[] = {{-1, 0x2E7D32}, {0, 0x2E7D32}, {1, 0xE65100}, {40, 0xE65100}};
    // QColor::fromRgb() ignores the alpha byte and makes the colour opaque, which is why the
    // values above can be written without one.
    for (const auto& c : colours)
        EXPECT_EQ(PdfReportService::damagedCardColor(c.problems), QColor::fromRgb(c.color)) << c.problems;
}

TEST_F(PdfClassReportsTest, TheNotesReportGroupsAchievementsAndMisconductByStudent)
{
    const Pages back = report(&PdfReportService::generateNotesReport, kFull, QStringLiteral("notes"));
    // The cards pair records with students: three achievements by two students, Ani and Citra, and
    // two misconduct records by one, Budi.
    EXPECT_TRUE(back.has(QStringLiteral("3 2 2 1\n Total Prestasi Siswa Berprestasi Total Catatan Siswa Bermasalah")))
        << back.all().toStdString();
    EXPECT_EQ(back.line(QStringLiteral("No Nama Siswa Prestasi")),
              QStringLiteral("No Nama Siswa Prestasi Keterangan Tanggal"));
    EXPECT_EQ(back.line(QStringLiteral("1 Ani Lestari")),
              QStringLiteral("1 Ani Lestari Juara 1 Tahfidz Tingkat kabupaten 01/03/2024"));
    // This achievement has no description, hence the "-"; the name is left out because the row
    // continues Ani's group.
    EXPECT_EQ(back.line(QStringLiteral("2 Lomba Pidato")), QStringLiteral("2 Lomba Pidato - 20/02/2024"));
    EXPECT_EQ(back.line(QStringLiteral("3 Citra Dewi")),
              QStringLiteral("3 Citra Dewi Olimpiade Sains Medali perak 10/02/2024"));
    EXPECT_TRUE(back.has(QStringLiteral("TOTAL 3 prestasi")));
    // The misconduct table has a photo column in the place of a description, so its rows have a
    // different form from those above.
    EXPECT_EQ(back.line(QStringLiteral("No Nama Siswa Catatan")), QStringLiteral("No Nama Siswa Catatan Tanggal Foto"));
    EXPECT_EQ(back.line(QStringLiteral("2 Terlambat")), QStringLiteral("2 Terlambat masuk 05/03/2024 Ada"));
    EXPECT_TRUE(back.has(QStringLiteral("TOTAL 2 catatan")));

    const Pages empty = report(&PdfReportService::generateNotesReport, kEmpty, QStringLiteral("notes_empty"));
    EXPECT_TRUE(empty.has(QStringLiteral("0 0 0 0\n Total Prestasi")));
    EXPECT_TRUE(empty.has(QStringLiteral("ℹ Belum ada data prestasi siswa.")));
    // A class without misconduct is marked with V, whereas the missing achievements above get the
    // information sign.
    EXPECT_TRUE(empty.has(QStringLiteral("V Tidak ada catatan pelanggaran siswa.")));

    // Students are told apart by name: two of one name count once, a nameless record not at all.
    const QList<StudentRecordModel> records{
        record(QStringLiteral("Rina"), QStringLiteral("prestasi"), QStringLiteral("A")),
        record(QStringLiteral("Rina"), QStringLiteral("prestasi"), QStringLiteral("B")),
        record(QString(), QStringLiteral("prestasi"), QStringLiteral("C")),
        record(QStringLiteral("Rudi"), QStringLiteral("pelanggaran"), QStringLiteral("D")),
    };
    const Pages named =
        laidOut([&](PdfReportService& s) { return s.notesReportPdf(records); }, QStringLiteral("notes_names"));
    // Three achievements are counted, the nameless one included, but just one student, Rina. The
    // other pair is Rudi's single misconduct record.
    EXPECT_TRUE(named.has(QStringLiteral("3 1 1 1\n Total Prestasi"))) << named.all().toStdString();
    EXPECT_EQ(named.line(QStringLiteral("1 C")), QStringLiteral("1 C - 01/03/2024")) << "no name: first, ungrouped";
}

TEST_F(PdfClassReportsTest, TheTextbookReportIsLandscapeAndCountsLoansReturnsAndDamage)
{
    const Pages back = report(&PdfReportService::generateBookReport, kFull, QStringLiteral("book"));
    // Four loans, three of them returned. The damaged and the lost copy, 2 together, are also
    // marked as returned, so the last card overlaps the second and the cards do not add up.
    EXPECT_TRUE(back.has(QStringLiteral("4 3 1 2\n Total Buku Dikembalikan Belum Kembali Rusak/Hilang")))
        << back.all().toStdString();
    // Ani has one copy outstanding: a student, but not one who returned everything.
    EXPECT_TRUE(back.has(QStringLiteral("3 2\n Siswa Lengkap Kembali")));
    EXPECT_EQ(back.line(QStringLiteral("No Nama Siswa")),
              QStringLiteral("No Nama Siswa Buku No. Buku Kembali Tgl. Kembali Kondisi Catatan"));
    // The order of Ani's two books is left open. Whichever comes first takes number 1 and her
    // name, so the mathematics row is accepted either as row 1 with the name or as row 2 without
    // it.
    const QString ani = back.line(QStringLiteral("1 Ani Lestari"));
    const QString aniSecond = back.line(QStringLiteral("2 "));
    EXPECT_TRUE(
        QStringList({ani, aniSecond}).contains(QStringLiteral("1 Ani Lestari Matematika 07 Ya 30/06/2024 Baik -"))
        || QStringList({ani, aniSecond}).contains(QStringLiteral("2 Matematika 07 Ya 30/06/2024 Baik -")))
        << ani.toStdString() << " / " << aniSecond.toStdString();
    // This book is not returned and has no copy number, so everything but the title and "Belum"
    // falls back to "-". The row number is left out because of the open order.
    EXPECT_TRUE(back.has(QStringLiteral("Fiqih - Belum - - -")));
    EXPECT_EQ(back.line(QStringLiteral("3 Budi Santoso")),
              QStringLiteral("3 Budi Santoso Matematika 12 Ya 28/06/2024 Rusak Sampul sobek"));
    // The note is an empty string here and a null in Ani's row, and both print as "-".
    EXPECT_EQ(back.line(QStringLiteral("4 Citra Dewi")),
              QStringLiteral("4 Citra Dewi Matematika 15 Ya 29/06/2024 Hilang -"));
    // The row of totals repeats three of the card figures; the one copy still out is not named in
    // it.
    EXPECT_EQ(back.line(QStringLiteral("TOTAL")), QStringLiteral("TOTAL 4 buku 3 kembali 2 rusak/hilang"));

    const Pages empty = report(&PdfReportService::generateBookReport, kEmpty, QStringLiteral("book_empty"));
    EXPECT_TRUE(empty.has(QStringLiteral("0 0 0 0\n Total Buku")));
    EXPECT_TRUE(empty.has(QStringLiteral("0 0\n Siswa Lengkap Kembali")));
    // An empty class still gets the table with its heading and a row of zeros here, unlike the
    // cash and asset reports, which show a box.
    EXPECT_TRUE(empty.has(QStringLiteral("No Nama Siswa Buku No. Buku Kembali Tgl. Kembali Kondisi Catatan")));
    EXPECT_EQ(empty.line(QStringLiteral("TOTAL")), QStringLiteral("TOTAL 0 buku 0 kembali 0 rusak/hilang"));
}

TEST_F(PdfClassReportsTest, TheVerificationReportListsEveryRowOfTheClassesStudents)
{
    const Pages back = report(&PdfReportService::generateVerificationReport, kFull, QStringLiteral("verification"));
    // Citra has no row and is not counted; Dedi is in another class.
    EXPECT_TRUE(back.has(QStringLiteral("2 1 1\n Total Terverifikasi Belum Verifikasi"))) << back.all().toStdString();
    EXPECT_EQ(back.line(QStringLiteral("No Nama Siswa")),
              QStringLiteral("No Nama Siswa Status Kesalahan Catatan Wali Kelas"));
    // An empty list of errors and a null note both print as "-".
    EXPECT_EQ(back.line(QStringLiteral("1 Ani Lestari")), QStringLiteral("1 Ani Lestari Terverifikasi - -"));
    // The names of the wrong fields are joined with a comma and a space, in the order in which
    // they are stored.
    EXPECT_EQ(back.line(QStringLiteral("2 Budi Santoso")),
              QStringLiteral("2 Budi Santoso Belum NISN, Alamat Cek akta kelahiran"));
    // The total counts the verified students, not the rows, so it is 1 under a table of two.
    EXPECT_EQ(back.line(QStringLiteral("TOTAL")), QStringLiteral("TOTAL 1 terverifikasi"));
    EXPECT_FALSE(back.has(QStringLiteral("Citra")));

    const Pages empty =
        report(&PdfReportService::generateVerificationReport, kEmpty, QStringLiteral("verification_empty"));
    EXPECT_TRUE(empty.has(QStringLiteral("0 0 0\n Total Terverifikasi Belum Verifikasi")));
    // As in the textbook report, the table's last row is printed for an empty class too, with a
    // count of zero.
    EXPECT_EQ(empty.line(QStringLiteral("TOTAL")), QStringLiteral("TOTAL 0 terverifikasi"));

    // A row without its student sorts under "-"; a verified flag that is not the boolean true is not verified.
    const QList<QJsonObject> rows{
        jsonRow(R"({"is_verified":true,"error_fields":[],"notes":null,"students":{"full_name":"Zaki"}})"),
        jsonRow(R"({"is_verified":"true","error_fields":null,"notes":"Tanpa siswa"})"),
    };
    // The rows are handed over with Zaki first, so the numbers below show that the layout sorts by
    // name itself.
    const Pages orphan = laidOut([&](PdfReportService& s) { return s.verificationReportPdf(rows); },
                                 QStringLiteral("verification_orphan"));
    // The missing student becomes "-", which sorts before "Zaki". The flag is the text "true" and
    // therefore counts as "Belum", and a null list of errors prints like an empty one.
    EXPECT_EQ(orphan.line(QStringLiteral("1 -")), QStringLiteral("1 - Belum - Tanpa siswa"));
    EXPECT_EQ(orphan.line(QStringLiteral("2 Zaki")), QStringLiteral("2 Zaki Terverifikasi - -"));
    // Two rows, one verified and one not: the row without a student is counted as well.
    EXPECT_TRUE(orphan.has(QStringLiteral("2 1 1\n Total")));
}

} // namespace

// The two Quran reports of a class read its own students' records only.
TEST_F(PdfClassReportsTest, TheClassQuranReportsReadTheClasssOwnRecords)
{
    // Budi has the one reading of this class. Dedi, in another class, has a reading and a
    // memorisation of his own, so his absence from both reports shows that the class filter works
    // in each.
    const Pages reading = report(&PdfReportService::generateQuranReadingReport, kFull, QStringLiteral("quran_class"));
    EXPECT_TRUE(reading.has(QStringLiteral("LAPORAN NGAJI SISWA"))) << reading.all().toStdString();
    EXPECT_TRUE(reading.has(QStringLiteral("Budi Santoso")));
    EXPECT_TRUE(reading.has(QStringLiteral("Al-Fil")));
    EXPECT_FALSE(reading.has(QStringLiteral("Dedi Kelas Lain")));
    // Ani and Citra have the memorisations here, so a surah of hers and his or her name from the
    // second student show that the report is not limited to one student.
    const Pages memorized =
        report(&PdfReportService::generateMemorizationReport, kFull, QStringLiteral("memorization_class"));
    EXPECT_TRUE(memorized.has(QStringLiteral("LAPORAN HAFALAN SISWA"))) << memorized.all().toStdString();
    EXPECT_TRUE(memorized.has(QStringLiteral("An-Naba")));
    EXPECT_TRUE(memorized.has(QStringLiteral("Citra Dewi")));
    EXPECT_FALSE(memorized.has(QStringLiteral("Dedi Kelas Lain")));
}
