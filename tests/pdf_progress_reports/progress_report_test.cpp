// The progress report for the parents: the rubric of an entry as tables of cases, and the pages on
// the real PDF bytes (pdftotext for the texts, Qt PDF's rendering for the pie, the layout for the
// bars and the foot of the page).
#include "models/student_progress_entry.h"
#include "services/pdf_report_service.h"

#include "pdf/document.h"

#include "app_support/pdf_read_back.h"
#include "support/async.h"
#include "toolkit/fonts.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

using testing_support::lineStarting;
using testing_support::squeezed;

// Allowed deviation, in points, when a rectangle from the layout is compared with the position
// worked out by hand. Pixel colours are compared exactly and don't use it.
constexpr qreal kTolerance = 0.6;

// The document read back, with the text of each page; WIRAMANI_PDF_SHOTS=<folder> keeps the
// document and its pages as pictures there to look at.
struct ReadBack : testing_support::PdfReadBack {
    // One text per page, in page order, so index i is the page that prints "Halaman i+1".
    QStringList pageTexts;
};

// Adds the page split to the shared read-back. An empty shotName is passed on as it is; a test
// that wants its pages kept as pictures gives a name of its own so that shots don't overwrite each
// other.
ReadBack readBackPdf(const QByteArray& pdf, const QString& shotName = {})
{
    // The first initialiser fills the PdfReadBack base, the empty braces the page texts, which are
    // then cut from back.text.
    ReadBack back{testing_support::readBack(pdf, qEnvironmentVariable("WIRAMANI_PDF_SHOTS"), shotName), {}};
    // pdftotext closes each page with a form feed, so a document of two pages splits into three
    // pieces, the last one empty. That piece is dropped below; otherwise pageTexts.size() would be
    // one more than the page count.
    back.pageTexts = back.text.split(QLatin1Char('\f'));
    // At most one piece is removed, so blank pages earlier in the document keep their index.
    if (!back.pageTexts.isEmpty() && back.pageTexts.last().trimmed().isEmpty())
        back.pageTexts.removeLast();
    return back;
}

// Page `page` (from 0) rendered at `scale` pixels per point.
QImage renderPage(const QByteArray& pdf, int page, qreal scale)
{
    // QBuffer wants a non-const array to work on. The copy, the buffer and the document are
    // declared in this order because each is used by the next one and they are destroyed in
    // reverse.
    QByteArray copy = pdf;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    // A document that doesn't load, or a page past the end, gives a null image. Its pixelColor()
    // is an invalid colour whose name is "#000000", which matches none of the expected colours, so
    // the calling test fails instead of passing by accident.
    if (document.status() != QPdfDocument::Status::Ready || page >= document.pageCount())
        return {};
    // The size is rounded to whole pixels: an A4 page of 595.28 × 841.89 points at scale 3 becomes
    // 1786 × 2526. Callers turn layout points into pixels by multiplying with the same scale.
    const QImage rendered = document.render(page, (document.pagePointSize(page) * scale).toSize());
    // On white paper: the rendering leaves what is not drawn transparent.
    QImage paper(rendered.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    // The temporary painter is destroyed at the end of this statement, so painting is finished
    // before the image is returned.
    QPainter(&paper).drawImage(0, 0, rendered);
    return paper;
}

// An entry with the seven attendance counts in category order (HT, Sakit, Izin, Alpha, PS, PI, BO).
StudentProgressEntry entryWith(const QString& name, std::array<qint64, 7> counts)
{
    // Everything not set here keeps the default of a fresh entry, so a test adds only what it is
    // about: lateness, prestasi, warnings or notes. The id is the name in lower case, so entries
    // with different names also get different ids.
    StudentProgressEntry e;
    e.studentId = name.toLower();
    e.name = name;
    e.nis = QStringLiteral("2201");
    e.nisn = QStringLiteral("0087654321");
    e.htCount = counts[0];
    e.sakitCount = counts[1];
    e.izinCount = counts[2];
    e.alphaCount = counts[3];
    e.pulangSakitCount = counts[4];
    e.pulangIzinCount = counts[5];
    // The seventh count is the one the pages label BO, although the field is called skorCount.
    e.skorCount = counts[6];
    return e;
}

// ---- The rubric ---------------------------------------------------------------------------------------

TEST(ProgressRubric, KehadiranFollowsTheTotalOfTheSevenCounts)
{
    // The cases sit on both sides of each limit: 0 is Sangat Baik, 1 to 2 Baik, 3 to 5 Cukup, 6
    // and more Kurang. Only the sum matters, so {0, 0, 0, 0, 1, 1, 0} and a single kind of absence
    // with the same total would grade alike.
    const struct {
        std::array<qint64, 7> counts;
        const char* capaian;
        const char* predikat;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0}, "Nihil absensi — hadir penuh", "Sangat Baik"},
        {{1, 0, 0, 0, 0, 0, 0}, "1 absensi", "Baik"},
        {{0, 0, 0, 0, 1, 1, 0}, "2 absensi", "Baik"},
        {{0, 3, 0, 0, 0, 0, 0}, "3 absensi", "Cukup"}, // three sick days, no alpha
        {{1, 1, 1, 1, 1, 0, 0}, "5 absensi", "Cukup"},
        {{0, 0, 0, 0, 0, 0, 6}, "6 absensi", "Kurang"},
    };
    for (const auto& c : cases) {
        const StudentProgressEntry e = entryWith(QStringLiteral("Ani"), c.counts);
        EXPECT_EQ(e.kehadiranCapaian(), QString::fromUtf8(c.capaian));
        EXPECT_EQ(e.kehadiranPredikat(), QString::fromUtf8(c.predikat)) << c.capaian;
    }
}

TEST(ProgressRubric, KedisiplinanPrestasiAndPerilakuTakeTheFirstMatchingRow)
{
    // The rows these cases pin down, tried from the top: no alpha and no lateness is Sangat Baik,
    // no alpha with up to 3 late is Baik, up to 2 alpha with up to 6 late is Cukup, the rest is
    // Kurang. So one alpha without any lateness skips Baik and lands on Cukup, and 2 alpha tip
    // over to Kurang at the seventh lateness.
    const struct {
        qint64 alpha, late;
        const char* predikat;
    } discipline[] = {{0, 0, "Sangat Baik"}, {0, 1, "Baik"},  {0, 3, "Baik"},  {0, 4, "Cukup"},  {0, 6, "Cukup"},
                      {0, 7, "Kurang"},      {1, 0, "Cukup"}, {2, 6, "Cukup"}, {2, 7, "Kurang"}, {3, 0, "Kurang"}};
    for (const auto& c : discipline) {
        // Alpha is the fourth of the seven counts, so it also counts as an absence for Kehadiran;
        // only the Kedisiplinan grade is looked at here.
        StudentProgressEntry e = entryWith(QStringLiteral("Ani"), {0, 0, 0, c.alpha, 0, 0, 0});
        e.lateCount = c.late;
        // grades() has a fixed order: Kehadiran, Kedisiplinan, Prestasi, Perilaku. The index picks
        // the category, and the comparison covers its title, its achievement text and its grade
        // together.
        EXPECT_EQ(e.grades()[1],
                  (StudentProgressEntry::Grade{QStringLiteral("Kedisiplinan"),
                                               QStringLiteral("%1 alpha • %2× terlambat").arg(c.alpha).arg(c.late),
                                               QString::fromUtf8(c.predikat)}))
            << c.alpha << " alpha, " << c.late << " late";
    }

    // Having no prestasi costs no more than Cukup; two are enough for the best grade and further
    // ones change nothing.
    const struct {
        qint64 count;
        const char* predikat;
    } prestasi[] = {{0, "Cukup"}, {1, "Baik"}, {2, "Sangat Baik"}, {5, "Sangat Baik"}};
    for (const auto& c : prestasi) {
        StudentProgressEntry e;
        e.prestasiCount = c.count;
        EXPECT_EQ(e.grades()[2],
                  (StudentProgressEntry::Grade{QStringLiteral("Prestasi"), QStringLiteral("%1 prestasi").arg(c.count),
                                               QString::fromUtf8(c.predikat)}));
    }

    // The grade depends on the warning's level and the misconduct count together. No warning and
    // no misconduct is Sangat Baik; no warning or a mere "peringatan" with up to 2 is Baik; Kurang
    // needs both level 2 or higher and at least 5. So "sp1" with 9 stays Cukup, while "sp2" goes
    // from Cukup at 4 to Kurang at 5.
    const struct {
        const char* warning; // "" for none
        qint64 misconduct;
        const char* capaian;
        const char* predikat;
    } behaviour[] = {
        {"", 0, "Tanpa catatan", "Sangat Baik"},
        {"", 1, "1 pelanggaran", "Baik"},
        {"", 2, "2 pelanggaran", "Baik"},
        {"", 3, "3 pelanggaran", "Cukup"},
        {"peringatan", 0, "Peringatan", "Baik"},
        {"peringatan", 2, "Peringatan • 2 pelanggaran", "Baik"},
        {"peringatan", 3, "Peringatan • 3 pelanggaran", "Cukup"},
        {"sp1", 0, "SP 1", "Cukup"},
        {"sp1", 9, "SP 1 • 9 pelanggaran", "Cukup"},
        {"sp2", 4, "SP 2 • 4 pelanggaran", "Cukup"},
        {"sp2", 5, "SP 2 • 5 pelanggaran", "Kurang"},
        {"sp3", 5, "SP 3 • 5 pelanggaran", "Kurang"},
        {"skor", 1, "skor • 1 pelanggaran", "Cukup"},
        {"do", 6, "Drop Out • 6 pelanggaran", "Kurang"},
        {"teguran", 5, "teguran • 5 pelanggaran", "Kurang"}, // another key: level 2, shown as itself
    };
    for (const auto& c : behaviour) {
        StudentProgressEntry e;
        // Without a warning the field is left untouched instead of being given an empty string, so
        // these cases go through an entry that has no warning at all.
        if (*c.warning)
            e.topPeringatan = QString::fromUtf8(c.warning);
        e.pelanggaranCount = c.misconduct;
        EXPECT_EQ(e.perilakuCapaian(), QString::fromUtf8(c.capaian));
        EXPECT_EQ(e.perilakuPredikat(), QString::fromUtf8(c.predikat)) << c.warning << " " << c.misconduct;
    }

    // "sp3" and "skor" share level 3, and a key outside the list gets the middle level 2, so an
    // unknown warning can still lead to Kurang. An empty key has no level at all, which is not the
    // same as level 0 of "peringatan".
    const struct {
        const char* key;
        std::optional<int> level;
    } levels[] = {{"peringatan", 0}, {"sp1", 1}, {"sp2", 2},  {"sp3", 3},
                  {"skor", 3},       {"do", 4},  {"lain", 2}, {"", std::nullopt}};
    for (const auto& c : levels)
        EXPECT_EQ(StudentProgressEntry::peringatanLevel(QString::fromUtf8(c.key)), c.level) << c.key;
    // An absent key behaves like the empty one above.
    EXPECT_EQ(StudentProgressEntry::peringatanLevel(std::nullopt), std::nullopt);
    // A better grade has a higher rank; the two ends of the scale are 3 and 0.
    EXPECT_EQ(StudentProgressEntry::predikatRank(QStringLiteral("Sangat Baik")), 3);
    EXPECT_EQ(StudentProgressEntry::predikatRank(QStringLiteral("Kurang")), 0);
}

TEST(ProgressRubric, LateTextClipAndRange)
{
    // Minutes win over the count when they are positive: 75 minutes in 2 cases read "1 jam 15
    // mnt". With zero or negative minutes the count is shown, so −5 and 2 give "2x", and a dash
    // appears when both are zero. Whole hours drop the minutes part: 120 is "2 jam".
    const struct {
        qint64 minutes, count;
        const char* text;
    } late[] = {{0, 0, "-"},       {0, 1, "1x"},           {-5, 2, "2x"},
                {45, 1, "45 mnt"}, {60, 1, "1 jam"},       {75, 2, "1 jam 15 mnt"},
                {120, 3, "2 jam"}, {121, 3, "2 jam 1 mnt"}};
    for (const auto& c : late) {
        StudentProgressEntry e;
        e.lateMinutes = c.minutes;
        e.lateCount = c.count;
        EXPECT_EQ(e.lateText(), QString::fromUtf8(c.text)) << c.minutes << " / " << c.count;
    }
    // Exactly 70 characters is still allowed and comes back unchanged.
    const QString seventy(70, QLatin1Char('a'));
    EXPECT_EQ(StudentProgressEntry::clip(seventy), seventy);
    // 67 letters and 13 more characters make 80. The three dots count towards the limit of 70, so
    // only the first 67 survive and the result is 70 long, not 73.
    const QString eighty = QString(67, QLatin1Char('b')) + QStringLiteral("0123456789abc");
    EXPECT_EQ(StudentProgressEntry::clip(eighty), QString(67, QLatin1Char('b')) + QStringLiteral("..."));
    EXPECT_EQ(StudentProgressEntry::clip(eighty).size(), 70);

    // Both end dates belong to the period with their whole day: midnight at the start of the first
    // day and 23:59 on the last are inside, while one minute before the first day and midnight
    // after the last are outside.
    const QDate first(2024, 7, 15), last(2024, 12, 20);
    EXPECT_TRUE(StudentProgressEntry::inRange(QDateTime(first, QTime(0, 0)), first, last));
    EXPECT_TRUE(StudentProgressEntry::inRange(QDateTime(last, QTime(23, 59)), first, last));
    EXPECT_FALSE(StudentProgressEntry::inRange(QDateTime(first.addDays(-1), QTime(23, 59)), first, last));
    EXPECT_FALSE(StudentProgressEntry::inRange(QDateTime(last.addDays(1), QTime(0, 0)), first, last));
}

TEST(ProgressRubric, AnEntryWithoutDataIsNotPraisedForItsPrestasiAndAGoodOneIs)
{
    // No absences, no lateness and no misconduct give three times Sangat Baik, but zero prestasi
    // is Cukup.
    StudentProgressEntry none = entryWith(QStringLiteral("Ani Lestari"), {0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(
        none.grades(),
        (QList<StudentProgressEntry::Grade>{
            {QStringLiteral("Kehadiran"), QStringLiteral("Nihil absensi — hadir penuh"), QStringLiteral("Sangat Baik")},
            {QStringLiteral("Kedisiplinan"), QStringLiteral("0 alpha • 0× terlambat"), QStringLiteral("Sangat Baik")},
            {QStringLiteral("Prestasi"), QStringLiteral("0 prestasi"), QStringLiteral("Cukup")},
            {QStringLiteral("Perilaku"), QStringLiteral("Tanpa catatan"), QStringLiteral("Sangat Baik")}}));
    // A single grade below Baik is enough to withhold the praise, so an entry without any records
    // gets the text that asks for improvement, naming just Prestasi.
    EXPECT_FALSE(none.isPraised());
    EXPECT_EQ(none.conclusion(QStringLiteral("Ganjil 2024/2025")),
              QStringLiteral("Ananda Ani Lestari perlu meningkatkan Prestasi (Cukup) pada semester mendatang. Kami "
                             "mengharapkan kerja sama Ayah/Bunda untuk membimbing ananda agar berkembang lebih baik. "
                             "InsyaAllah dengan usaha bersama, ananda bisa meraih predikat Baik di semua kategori."));

    // Three sick days give Cukup, zero prestasi Cukup, and "sp2" with 5 misconducts Kurang.
    // Kedisiplinan stays Sangat Baik because sick days are not alpha, so it must be missing from
    // the list, which keeps the order of the rubric.
    StudentProgressEntry weak = entryWith(QStringLiteral("Budi"), {0, 3, 0, 0, 0, 0, 0});
    weak.topPeringatan = QStringLiteral("sp2");
    weak.pelanggaranCount = 5;
    EXPECT_TRUE(weak.conclusion(QStringLiteral("Genap 2024/2025"))
                    .startsWith(QStringLiteral("Ananda Budi perlu meningkatkan Kehadiran (Cukup), Prestasi (Cukup), "
                                               "Perilaku (Kurang) pada semester mendatang.")));

    // Praise asks for Baik or better everywhere, not for perfection: one absence, one prestasi and
    // two late arrivals without alpha are each just Baik, and the clean behaviour is Sangat Baik.
    StudentProgressEntry good = entryWith(QStringLiteral("Citra"), {1, 0, 0, 0, 0, 0, 0});
    good.prestasiCount = 1;
    good.lateCount = 2;
    EXPECT_TRUE(good.isPraised());
    EXPECT_EQ(good.conclusion(QStringLiteral("Ganjil 2024/2025")),
              QStringLiteral("Alhamdulillah, ananda Citra menunjukkan perkembangan yang BAIK pada semester Ganjil "
                             "2024/2025 di seluruh kategori (kehadiran, kedisiplinan, prestasi, dan perilaku). "
                             "Pertahankan prestasi dan akhlak mulia, serta tingkatkan kembali pada semester "
                             "mendatang. Jazakumullah khairan atas kerja sama Ayah/Bunda."));
}

// ---- The pages ---------------------------------------------------------------------------------------

class ProgressReportTest : public ::testing::Test {
protected:
    // Registered once for the whole suite, before any test of the fixture builds a page.
    static void SetUpTestSuite() { toolkit::registerBundledFonts(); }
    // Each test has a new fixture and so a new service, whose fonts have to be there before it
    // lays out a page. Loading them is asynchronous, hence the wait.
    void SetUp() override { testing_support::waitFor(service.initFonts()); }

    // The bytes as the service delivers them, waited for. Class, period and semester are fixed
    // texts that the tests look for on the pages.
    QByteArray report(const QList<StudentProgressEntry>& entries,
                      const QString& teacher = QStringLiteral("Siti Aminah"))
    {
        return testing_support::waitFor(service.generateStudentProgressReport(
            QStringLiteral("VIII B"), entries, QStringLiteral("Periode 15/07/2024 — 20/12/2024"),
            QStringLiteral("Ganjil 2024/2025"), teacher));
    }
    pdf::Layout layoutOf(const QList<StudentProgressEntry>& entries)
    {
        // The arguments have to stay the same as those in report(): tests take positions from this
        // layout and look them up in the rendered bytes, which only works while both describe the
        // same pages.
        return service
            .studentProgressDocument(QStringLiteral("VIII B"), entries,
                                     QStringLiteral("Periode 15/07/2024 — 20/12/2024"),
                                     QStringLiteral("Ganjil 2024/2025"), QStringLiteral("Siti Aminah"))
            .layout();
    }

    // No backend: the header goes without the institution name.
    PdfReportService service;
};

// One entry with something in each section, so that a single page shows them all. The expected
// texts follow from the numbers set here.
TEST_F(ProgressReportTest, APagePrintsTheIdentityCardsChartRubricListsConclusionAndSignature)
{
    // These add up to 8 absences, which is over 5 and so Kurang for Kehadiran; the same 8 has to
    // turn up as the total under the pie.
    StudentProgressEntry e = entryWith(QStringLiteral("Ani Lestari"), {1, 3, 2, 1, 0, 1, 0});
    // An empty number is printed as a dash in the identity line.
    e.nis.clear();
    e.prestasiCount = 4;
    e.recentPrestasi = {QStringLiteral("Juara 1 Tahfidz (12/11)"), QStringLiteral("Lomba Pidato (03/10)"),
                        QStringLiteral("Cerdas Cermat (21/08)")};
    e.pelanggaranCount = 1;
    // Deliberately different from the three notes given below: the card prints this count, and the
    // list prints the notes.
    e.bkCount = 2;
    // A note in capitals is wider than its half of the page: it keeps to one line.
    const QString longNote = QStringLiteral("PEMBINAAN KEDISIPLINAN DAN TATA TERTIB ASRAMA BERSAMA ORANG TUA • SP 2");
    // Makes sure the note is within the 70 characters. If clip() already cut it, the check further
    // down would no longer show that the page itself cuts a note that is too wide.
    ASSERT_EQ(StudentProgressEntry::clip(longNote), longNote);
    e.bkNotes = {QStringLiteral("Konseling keterlambatan • SP 1"), QStringLiteral("Bimbingan belajar"), longNote};
    e.topPeringatan = QStringLiteral("sp1");
    e.lateCount = 2;
    // Shown on the card next to the count, as "2x (1 jam 15 mnt)".
    e.lateMinutes = 75;

    const ReadBack back = readBackPdf(report({e}), QStringLiteral("progress_one"));
    EXPECT_EQ(back.pages, 1);
    EXPECT_EQ(back.pageSize, QStringLiteral("595 x 842"));
    const QString text = squeezed(back.text);
    // Texts that stand side by side on the page come out on one line of the read-back, which is
    // why the cards are expected as a row of values followed by a row of labels, and why a
    // prestasi and a note share a line.
    for (const QString& expected : {
             QStringLiteral("REKAP PERKEMBANGAN SISWA"),
             QStringLiteral("Wiramani Mobile v24.04.27"),
             QStringLiteral("Ani Lestari"),
             QStringLiteral("NIS - • NISN 0087654321 • Kelas VIII B"),
             QStringLiteral("Semester Ganjil 2024/2025"),
             QStringLiteral("Periode 15/07/2024 — 20/12/2024"),
             QStringLiteral("1 3 2 1 0 1\n"), // the first card row's values, then its labels
             QStringLiteral("HT Sakit Izin Alpha PS PI"),
             QStringLiteral("0 4 2 2x (1 jam 15 mnt)"),
             QStringLiteral("BO Prestasi Catatan BK Terlambat"),
             QStringLiteral("DIAGRAM ABSENSI"),
             QStringLiteral("HT 1 Sakit 3"),
             QStringLiteral("Izin 2 Alpha 1"),
             QStringLiteral("PS 0 PI 1"),
             QStringLiteral("BO 0"),
             QStringLiteral("Total 8 absensi"),
             QStringLiteral("PENILAIAN KATEGORI"),
             QStringLiteral("Kategori Capaian Predikat"),
             QStringLiteral("Kehadiran 8 absensi Kurang"),
             QStringLiteral("Kedisiplinan 1 alpha • 2× terlambat Cukup"),
             QStringLiteral("Prestasi 4 prestasi Sangat Baik"),
             QStringLiteral("Perilaku SP 1 • 1 pelanggaran Cukup"),
             QStringLiteral("Rubrik: Kehadiran 0/≤2/≤5 absensi; Kedisiplinan 0 alpha & 0 telat = Sangat Baik; "
                            "Prestasi ≥2/1; Perilaku bersih = Sangat Baik."),
             QStringLiteral("PRESTASI CATATAN BK"),
             QStringLiteral("• Juara 1 Tahfidz (12/11) • Konseling keterlambatan • SP 1"),
             QStringLiteral("• Lomba Pidato (03/10) • Bimbingan belajar"),
             QStringLiteral("• Cerdas Cermat (21/08)"),
             QStringLiteral("KESIMPULAN & PESAN UNTUK ORANG TUA"),
             QStringLiteral("Ananda Ani Lestari perlu meningkatkan Kehadiran (Kurang), Kedisiplinan (Cukup), "),
             QStringLiteral("— Wali Kelas"),
             QStringLiteral("Mengetahui,"),
             QStringLiteral("Halaman 1 dari 1"),
             QStringLiteral("Siti Aminah"),
         })
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // The start of the long note is printed and a later part of it is not, so it was cut at the
    // width of its column and did not wrap onto a second line.
    EXPECT_TRUE(text.contains(QStringLiteral("• PEMBINAAN KEDISIPLINAN DAN"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("BERSAMA ORANG"))) << "the rest of a long note is left out";
    // The bars, one per category, each value at the right of its track.
    for (const char* bar : {"HT 1", "Sakit 3", "Izin 2", "Alpha 1", "PS 0", "PI 1", "BO 0"})
        EXPECT_FALSE(lineStarting(text, QString::fromUtf8(bar)).isEmpty()) << bar;
    EXPECT_FALSE(text.contains(QStringLiteral("Belum ada data siswa.")));
}

TEST_F(ProgressReportTest, EmptyListsShowADashAndAnEmptyTeacherLeavesTheSignatureBlank)
{
    StudentProgressEntry e = entryWith(QStringLiteral("Budi Santoso"), {0, 0, 0, 0, 0, 0, 0});
    e.nisn.clear();
    const QString text = squeezed(readBackPdf(report({e}, QString()), QStringLiteral("progress_zero")).text);
    EXPECT_TRUE(text.contains(QStringLiteral("NIS 2201 • NISN - • Kelas VIII B")));
    EXPECT_TRUE(text.contains(QStringLiteral("Nihil — hadir penuh")));
    // The card puts the late text in brackets behind the count, and for no lateness at all that
    // text is a dash.
    EXPECT_TRUE(text.contains(QStringLiteral("0x (-)")));
    // Both lists are empty, so there is one dash under each heading, and the two land on the same
    // line of text.
    EXPECT_TRUE(text.contains(QStringLiteral("PRESTASI CATATAN BK\n- -"))) << text.toStdString();
    // Under "Mengetahui," only "Wali Kelas" and the page number at the left: no name.
    const QString foot = text.mid(text.lastIndexOf(QStringLiteral("Mengetahui,")));
    // Compared as a whole instead of with contains(), so anything extra after "Mengetahui," would
    // fail, be it a name or a leftover dash.
    EXPECT_EQ(foot.simplified(), QStringLiteral("Mengetahui, Wali Kelas Halaman 1 dari 1")) << foot.toStdString();
}

// Covers how entries map to pages: none still gives a valid A4 page, and otherwise each entry
// takes exactly one page, in the order of the list.
TEST_F(ProgressReportTest, AnEmptyListGivesOnePageThatSaysSoAndThirtyEntriesThirtyPages)
{
    const ReadBack empty = readBackPdf(report({}), QStringLiteral("progress_empty"));
    EXPECT_EQ(empty.pages, 1);
    EXPECT_EQ(empty.pageSize, QStringLiteral("595 x 842"));
    const QString emptyText = squeezed(empty.text);
    EXPECT_TRUE(emptyText.contains(QStringLiteral("REKAP PERKEMBANGAN SISWA")));
    EXPECT_TRUE(emptyText.contains(QStringLiteral("Kelas VIII B • Semester Ganjil 2024/2025")));
    EXPECT_TRUE(emptyText.contains(QStringLiteral("Belum ada data siswa.")));
    // The page without entries carries no page number.
    EXPECT_FALSE(emptyText.contains(QStringLiteral("Halaman")));

    QList<StudentProgressEntry> entries;
    // Numbers are padded to two digits because "Siswa 1" would also be found inside "Siswa 10".
    // The sick days run through 0 to 3, so Kehadiran varies from Sangat Baik to Cukup between the
    // pages.
    for (int i = 0; i < 30; ++i)
        entries << entryWith(QStringLiteral("Siswa %1").arg(i + 1, 2, 10, QLatin1Char('0')), {0, i % 4, 0, 0, 0, 0, 0});
    const ReadBack many = readBackPdf(report(entries), QStringLiteral("progress_thirty"));
    // Fatal, like the next check, because the loop indexes pageTexts up to 29.
    ASSERT_EQ(many.pages, 30);
    ASSERT_EQ(many.pageTexts.size(), 30);
    for (int i = 0; i < 30; ++i) {
        const QString page = squeezed(many.pageTexts[i]);
        EXPECT_TRUE(page.contains(QStringLiteral("Halaman %1 dari 30").arg(i + 1))) << i;
        EXPECT_TRUE(page.contains(QStringLiteral("Siswa %1").arg(i + 1, 2, 10, QLatin1Char('0')))) << i;
        // Exactly once: the header is repeated on each page, and no page holds the start of a
        // second entry.
        EXPECT_EQ(page.count(QStringLiteral("REKAP PERKEMBANGAN SISWA")), 1) << i;
    }
}

// The closing box and the signature are tied to the bottom of the page, not to the end of the
// content above them, so both entries must give the same positions although their texts differ.
TEST_F(ProgressReportTest, TheClosingBoxAndTheSignatureSitAtTheFootOfTheFixedPage)
{
    // One absence is Baik and two prestasi are Sangat Baik, so the first page is praised. The
    // second entry has 3 alpha, which is Kurang for Kedisiplinan, and is not. The colour arrays
    // below rely on this order.
    StudentProgressEntry praised = entryWith(QStringLiteral("Citra"), {1, 0, 0, 0, 0, 0, 0});
    praised.prestasiCount = 2;
    const StudentProgressEntry other = entryWith(QStringLiteral("Dodi"), {0, 0, 0, 3, 0, 0, 0});
    const QByteArray pdf = report({praised, other});
    const ReadBack back = readBackPdf(pdf);
    ASSERT_EQ(back.pages, 2);
    EXPECT_TRUE(back.pageTexts[0].contains(QStringLiteral("KESIMPULAN: PERKEMBANGAN BAIK — PERTAHANKAN")));
    EXPECT_TRUE(back.pageTexts[1].contains(QStringLiteral("KESIMPULAN & PESAN UNTUK ORANG TUA")));

    const pdf::Layout layout = layoutOf({praised, other});
    const QList<pdf::Placement> boxes = layout.find(QStringLiteral("progress-conclusion"));
    const QList<pdf::Placement> feet = layout.find(QStringLiteral("progress-foot"));
    // These two stop the test early, since the loops index both lists by page.
    ASSERT_EQ(boxes.size(), 2);
    ASSERT_EQ(feet.size(), 2);
    for (int page = 0; page < 2; ++page) {
        // In points on an A4 page: the foot ends 20 above the lower edge, at 821.89, and begins 8
        // below the box. The box keeps 24 free on either side, which leaves a width of 547.28.
        EXPECT_NEAR(feet[page].rect.bottom(), 841.89 - 20, kTolerance) << page;
        EXPECT_NEAR(feet[page].rect.top(), boxes[page].rect.bottom() + 8, kTolerance) << page;
        EXPECT_NEAR(boxes[page].rect.left(), 24, kTolerance);
        EXPECT_NEAR(boxes[page].rect.width(), 595.28 - 48, kTolerance);
    }
    // The accent bar along the box's left edge: green when praised, orange otherwise.
    const QColor accents[] = {QColor(0x2E, 0x7D, 0x32), QColor(0xF5, 0x7C, 0x00)};
    const QColor fills[] = {QColor(0xE8, 0xF5, 0xE9), QColor(0xFF, 0xF3, 0xE0)};
    for (int page = 0; page < 2; ++page) {
        const QImage image = renderPage(pdf, page, 4);
        const QRectF box = boxes[page].rect;
        // 1.5 points inside the left edge at half the height, which is within the accent bar; at 4
        // pixels per point that is 6 pixels in, clear of the blended edge.
        const QColor bar = image.pixelColor(int((box.left() + 1.5) * 4), int(box.center().y() * 4));
        // The opposite corner, 3 points in from the right and from the top, shows the background
        // of the box.
        const QColor fill = image.pixelColor(int((box.right() - 3) * 4), int((box.top() + 3) * 4));
        EXPECT_EQ(bar.name(), accents[page].name()) << page;
        EXPECT_EQ(fill.name(), fills[page].name()) << page;
    }
}

TEST_F(ProgressReportTest, BarsAreRelativeToTheLargestCount)
{
    const struct {
        const char* name;
        std::array<qint64, 7> counts;
    } cases[] = {{"uneven", {1, 0, 0, 3, 0, 0, 0}},
                 {"one category", {0, 4, 0, 0, 0, 0, 0}},
                 {"all zero", {0, 0, 0, 0, 0, 0, 0}},
                 {"every category", {2, 1, 3, 1, 1, 1, 3}}};
    // In the order of the counts in entryWith(); the labels are also part of the names under which
    // the layout lists the bars.
    const char* labels[] = {"HT", "Sakit", "Izin", "Alpha", "PS", "PI", "BO"};
    for (const auto& c : cases) {
        const pdf::Layout layout = layoutOf({entryWith(QStringLiteral("Ani"), c.counts)});
        // The floor of 1 keeps the divisor from being zero when there are no absences.
        const qint64 largest = std::max<qint64>(*std::max_element(c.counts.begin(), c.counts.end()), 1);
        for (int i = 0; i < 7; ++i) {
            const QList<pdf::Placement> track = layout.find(QStringLiteral("bar-track-%1").arg(labels[i]));
            ASSERT_EQ(track.size(), 1) << c.name << " " << labels[i];
            const QList<pdf::Placement> fill = layout.find(QStringLiteral("bar-fill-%1").arg(labels[i]));
            // A count of zero has no fill element at all, not one of zero width; the track is
            // still there.
            if (c.counts[i] == 0) {
                EXPECT_TRUE(fill.isEmpty()) << c.name << " " << labels[i] << ": an empty track";
                continue;
            }
            ASSERT_EQ(fill.size(), 1) << c.name << " " << labels[i];
            EXPECT_NEAR(fill.first().rect.left(), track.first().rect.left(), kTolerance);
            // For {1, 0, 0, 3, 0, 0, 0} Alpha fills its whole track and HT a third of it. The
            // scale is the largest count, not the total, so a single category with 4 is full as
            // well.
            EXPECT_NEAR(fill.first().rect.width(), track.first().rect.width() * c.counts[i] / largest, kTolerance)
                << c.name << " " << labels[i];
        }
    }
}

// The pie against its geometry: the colour at points of the rendered pie is that of the slice the
// counts put at their angle (from −90°, counter-clockwise, each count's share of the full turn).
TEST_F(ProgressReportTest, PieSlicesFollowTheCountsFromTheBottomCounterClockwise)
{
    // One colour per category, in the order of the counts.
    const QRgb colors[] = {0xF9A825, 0xE65100, 0x1565C0, 0xC62828, 0x6D4C41, 0x0277BD, 0x880E4F};
    // Each slice needs more than 10° so that the samples 5° from its two edges stay inside it and
    // in order. The narrowest here is 1 of 20, which is 18°.
    const struct {
        const char* name;
        std::array<qint64, 7> counts;
        const char* totalLine;
    } cases[] = {
        {"one category", {0, 4, 0, 0, 0, 0, 0}, "Total 4 absensi"},
        {"all zero", {0, 0, 0, 0, 0, 0, 0}, "Nihil — hadir penuh"},
        {"uneven", {1, 0, 0, 3, 0, 0, 0}, "Total 4 absensi"},
        {"every category", {2, 1, 3, 1, 1, 1, 3}, "Total 12 absensi"},
        {"one of many", {0, 0, 0, 0, 0, 1, 19}, "Total 20 absensi"},
    };
    QList<StudentProgressEntry> entries;
    // One entry for each case, so case p is found on page p; the pies are checked against that
    // below.
    for (const auto& c : cases)
        entries << entryWith(QString::fromUtf8(c.name), c.counts);
    const QByteArray pdf = report(entries);
    const ReadBack back = readBackPdf(pdf, QStringLiteral("progress_pies"));
    const QList<pdf::Placement> pies = layoutOf(entries).find(QStringLiteral("progress-pie"));
    ASSERT_EQ(pies.size(), int(std::size(cases)));

    constexpr qreal kScale = 3;                         // pixels per point
    constexpr qreal kEdge = 5 * std::numbers::pi / 180; // samples keep 5° from a slice's edges
    for (int p = 0; p < int(std::size(cases)); ++p) {
        const auto& c = cases[p];
        EXPECT_EQ(pies[p].page, p);
        EXPECT_NEAR(pies[p].rect.width(), 74, kTolerance);
        EXPECT_NEAR(pies[p].rect.height(), 74, kTolerance);
        EXPECT_TRUE(squeezed(back.pageTexts[p]).contains(QString::fromUtf8(c.totalLine))) << c.name;

        const QImage image = renderPage(pdf, p, kScale);
        const QPointF centre = pies[p].rect.center() * kScale;
        const qreal radius = 37 * kScale;
        // Gives the colour at an angle in radians and a fraction of the radius: 0 is the centre, 1
        // the rim, and more than 1 lies outside the circle.
        const auto colourAt = [&](qreal angle, qreal fraction) {
            // y upwards in the drawing, downwards in the image.
            const QPointF at = centre + QPointF(std::cos(angle), -std::sin(angle)) * radius * fraction;
            return image.pixelColor(at.toPoint()).name();
        };
        qint64 total = 0;
        for (qint64 v : c.counts)
            total += v;
        // Without absences there are no slices to follow, so a plain grey disc is expected,
        // sampled every 30° all the way round.
        if (total == 0) {
            for (int step = 0; step < 12; ++step)
                EXPECT_EQ(colourAt(step * std::numbers::pi / 6, 0.6), QStringLiteral("#eeeeee")) << c.name << step;
            continue;
        }
        qreal start = -std::numbers::pi / 2;
        for (int i = 0; i < 7; ++i) {
            if (c.counts[i] == 0)
                continue;
            // The conversion to qreal comes first, as dividing the integers would give 0 for all
            // but a full circle. With counts 1 and 3, HT covers 90° from −90° to 0° and Alpha the
            // remaining 270°.
            const qreal sweep = qreal(c.counts[i]) / total * 2 * std::numbers::pi;
            const QString expected = QColor::fromRgb(colors[i]).name();
            // Near both edges and in the middle, each close to the centre and close to the rim:
            // this catches a slice that is shifted, turned the other way or not filled through.
            for (qreal angle : {start + kEdge, start + sweep / 2, start + sweep - kEdge})
                for (qreal fraction : {0.35, 0.85})
                    EXPECT_EQ(colourAt(angle, fraction), expected)
                        << c.name << ": category " << i << " at " << angle * 180 / std::numbers::pi << "°";
            // Skipped categories take no angle, so the next slice begins where the last drawn one
            // ended.
            start += sweep;
        }
        // Outside the circle the page stays white.
        EXPECT_EQ(colourAt(std::numbers::pi / 4, 1.15), QStringLiteral("#ffffff")) << c.name;
    }
}

TEST(ProgressReport, FileNameAndChartValues)
{
    // The space becomes an underscore and the slash a hyphen; a slash left in the name would be
    // read as a folder.
    EXPECT_EQ(PdfReportService::studentProgressFileName(QStringLiteral("Ganjil 2024/2025")),
              QStringLiteral("rekap_perkembangan_Ganjil_2024-2025.pdf"));
    // Seven different values, so two categories swapped in the chart would show up.
    const StudentProgressEntry e = entryWith(QStringLiteral("Ani"), {1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(PdfReportService::chartValues(e), (QList<qint64>{1, 2, 3, 4, 5, 6, 7}));
    // Any other word falls back to grey, so an unknown grade still gets a readable style.
    const struct {
        const char* predikat;
        QRgb text, fill;
    } styles[] = {{"Sangat Baik", 0xFFFFFF, 0x2E7D32},
                  {"Baik", 0x1B5E20, 0xE8F5E9},
                  {"Cukup", 0xF57C00, 0xFFF8E1},
                  {"Kurang", 0xC62828, 0xFFEBEE},
                  {"lain", 0x616161, 0xF5F5F5}};
    for (const auto& s : styles) {
        const PdfReportService::PredikatStyle style = PdfReportService::predikatStyle(QString::fromUtf8(s.predikat));
        // fromRgb() makes the colour opaque whatever the top byte holds, so the table can leave
        // the alpha out.
        EXPECT_EQ(style.text, QColor::fromRgb(s.text)) << s.predikat;
        EXPECT_EQ(style.fill, QColor::fromRgb(s.fill)) << s.predikat;
    }
}

} // namespace
