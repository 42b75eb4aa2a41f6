// The four counselling reports on the real PDF bytes: pages and orientation, the texts, the counts
// and percentages, the empty-data notices and long tables running onto further pages.
#include "pdf_read_back.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace pdf_bk_tests {
namespace {

// A4 upright in PDF points: 210 x 297 mm is about 595.3 x 841.9, rounded here to whole points.
const QString kPortrait = QStringLiteral("595 x 842");

// A time of the fixture as the device shows it.
QString local(const char* iso, const char* format)
{
    // The expected text goes through the same conversion to local time as the device would make,
    // so the tests don't depend on the machine's time zone. With UTC, 08:15+07:00 becomes 01:15 on
    // the same day; eight hours west of UTC it is already 17:15 on the day before.
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate)
        .toLocalTime()
        .toString(QString::fromLatin1(format));
}

// Builds a record from the same kind of map the app parses. Malformed JSON would give an empty
// object and no error, so a typing slip in a row shows up as missing texts in the report.
BkLayananModel layanan(const char* row) { return BkLayananModel::fromMap(QJsonDocument::fromJson(row).object()); }

QList<BkLayananModel> serviceFixture()
{
    // The three records differ on purpose. The first is nearly complete, but has no time for stage
    // 2. The second is a consultation that carries a warning level. The third is a group with role
    // keys but no named people, and one of its two students has no joined data. Changing a row
    // shifts the card counts, the expected lines and the sums of the long list below.
    return {
        layanan(R"({"id":"1","bk_id":"b","jenis_layanan":"perorangan","bentuk":"individu","judul":"Sering Bolos",
                    "jenis_peringatan":"sp1","jenis_kasus":"Kedisiplinan","catatan":"Dipantau wali kelas",
                    "pendahuluan":"Siswa dipanggil ke ruang BK.","inti":"Wawancara dengan siswa.",
                    "analisis_kesimpulan":"Siswa kurang motivasi.","evaluasi":"Hadir penuh dua pekan.",
                    "pihak_terlibat":["guru_mapel","wali_kelas"],
                    "pihak_orang":[{"role":"wali_kelas","user_id":"u","name":"Siti Aminah"}],
                    "waktu_tahap1":"2026-03-10T08:15:00+07:00","waktu_tahap3":"2026-03-12T13:05:00+07:00",
                    "bk_layanan_siswa":[{"student_id":"s1","students":{"full_name":"Ani Lestari"}}]})"),
        layanan(R"({"id":"2","bk_id":"b","jenis_layanan":"konsultasi","judul":"Konsultasi Orang Tua",
                    "jenis_peringatan":"sp2","bk_layanan_siswa":[{"student_id":"s2","students":{"full_name":"Budi"}}]})"),
        layanan(R"({"id":"3","bk_id":"b","jenis_layanan":"kelompok","judul":"Belajar Efektif",
                    "jenis_peringatan":"peringatan","pihak_terlibat":["kepala_madrasah","guru_mapel"],
                    "bk_layanan_siswa":[{"student_id":"s1","students":{"full_name":"Ani Lestari"}},
                                        {"student_id":"s3","students":null}]})"),
    };
}

TEST_F(ReportTest, TheServiceListCountsTheServicesAndPrintsOneRowEach)
{
    const ReadBack back = readBack(wait(service->generateBkLayananReport(serviceFixture())), QStringLiteral("layanan"));
    EXPECT_EQ(back.pageCount(), 1);
    EXPECT_EQ(back.pageSize, kPortrait);
    const QString& t = back.text;
    for (const char* text : {"LAPORAN LAYANAN BK", "MA Wiramani", "16/03/2026",
                             "Rekap layanan Bimbingan Konseling (bimbingan, konseling & kasus).",
                             "SEMUA DATA LAYANAN BK", "Wiramani Mobile v24.04.27 - Halaman 1"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(text))) << text;
    // The four cards: 3 services, 4 students (Ani twice), 1 individual, 2 sanctions (sp1, and sp2 of a
    // consultation; "peringatan" is no sanction).
    EXPECT_TRUE(t.contains(QStringLiteral("3 4 1 2"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Total Layanan Total Siswa Konseling Perorangan SP/Skor/DO")));
    // Stage times print in the device's local time, the date above the time.
    EXPECT_EQ(back.line(QStringLiteral("1 Sering Bolos")),
              QStringLiteral("1 Sering Bolos Konseling SP 1 Ani Lestari %1 - %2 Siswa kurang motivasi.")
                  .arg(local("2026-03-10T08:15:00+07:00", "dd/MM/yy"), local("2026-03-12T13:05:00+07:00", "dd/MM/yy")));
    // The second line of the same row, holding the times that belong under the dates. Stage 2 adds
    // nothing here, so the two times stand side by side.
    EXPECT_TRUE(back.line(QStringLiteral("Perorangan"))
                    .startsWith(QStringLiteral("Perorangan %1 %2")
                                    .arg(local("2026-03-10T08:15:00+07:00", "HH:mm"),
                                         local("2026-03-12T13:05:00+07:00", "HH:mm"))));
    EXPECT_TRUE(back.flat.contains(QStringLiteral("(Pihak: Wali Kelas: Siti Aminah)")))
        << "named people over the role keys";
    // This is how the two role keys of the first record would read if they were printed next to,
    // or instead of, the named person.
    EXPECT_FALSE(back.flat.contains(QStringLiteral("Guru Mapel, Wali Kelas")));
    // The first dash is the warning level, hidden although the record says sp2. The four after the
    // student are the three stage times and the conclusion. The title's last word wraps to the
    // next line.
    EXPECT_EQ(back.line(QStringLiteral("2 Konsultasi Orang")),
              QStringLiteral("2 Konsultasi Orang Konsultasi - Budi - - - -"))
        << "a consultation shows no warning level";
    // The dash before Ani is the level, since "peringatan" isn't shown as one. The first dash
    // after her name stands for the student without joined data, and the remaining four for the
    // three times and the conclusion.
    EXPECT_EQ(back.line(QStringLiteral("3 Belajar Efektif")),
              QStringLiteral("3 Belajar Efektif Konseling - Ani Lestari, - - - - -"));
    // Without named people the role keys are used, turned into readable labels and kept in the
    // order of the record.
    EXPECT_TRUE(back.flat.contains(QStringLiteral("Kelompok (Pihak: Kepala Madrasah, Guru Mapel)")));
}

TEST_F(ReportTest, AnEmptyServiceListShowsZeroCardsAndTheNoticeAndALongOneRunsOn)
{
    const ReadBack empty = readBack(wait(service->generateBkLayananReport({})), QStringLiteral("layanan_kosong"));
    EXPECT_EQ(empty.pageCount(), 1);
    EXPECT_TRUE(empty.text.contains(QStringLiteral("0 0 0 0")));
    EXPECT_TRUE(empty.text.contains(QStringLiteral("ℹ Belum ada data layanan BK.")));
    // A column title of the table, so its absence shows that the notice replaces the table and
    // doesn't merely stand above an empty one.
    EXPECT_FALSE(empty.text.contains(QStringLiteral("Analisis & Kesimpulan")));

    // Seventy rows are enough to force several pages. The records repeat in turn, so indexes 0, 3
    // up to 69 use the first one 24 times, and the other two are used 23 times each.
    QList<BkLayananModel> many;
    for (int i = 0; i < 70; ++i) {
        BkLayananModel m = serviceFixture()[i % 3];
        // Numbers are padded to two digits, from "Layanan 01" to "Layanan 70", which gives every
        // row a title of its own.
        m.judul = QStringLiteral("Layanan %1").arg(i + 1, 2, 10, QLatin1Char('0'));
        many << m;
    }
    const ReadBack back = readBack(wait(service->generateBkLayananReport(many)), QStringLiteral("layanan_panjang"));
    // Stops the test here when the table didn't run on, since the checks below are about the
    // further pages.
    ASSERT_GE(back.pageCount(), 3);
    for (int p = 0; p < back.pageCount(); ++p) {
        EXPECT_TRUE(back.pages[p].contains(QStringLiteral("LAPORAN LAYANAN BK"))) << "the band on page " << p + 1;
        EXPECT_TRUE(back.pages[p].contains(QStringLiteral("- Halaman %1").arg(p + 1)));
    }
    EXPECT_EQ(back.text.count(QStringLiteral("Waktu T1")), 1) << "the table's header row is not repeated";
    // The last index, 69, is a multiple of 3 and so uses the first record, whose type begins with
    // "Konseling". Finding it on the last page shows that no rows were cut off at the end.
    EXPECT_TRUE(back.pages.last().contains(QStringLiteral("Layanan 70 Konseling")));
    // 70 services; 24 + 23 + 2 x 23 = 93 students; 24 individual sessions; 24 sp1 and 23 sp2 make
    // 47 sanctions.
    EXPECT_TRUE(back.text.contains(QStringLiteral("70 93 24 47"))) << "the cards count every service";
}

TEST_F(ReportTest, TheServiceSheetShowsTheIdentityTheThreeStagesAndTheSignature)
{
    const ReadBack back =
        readBack(wait(service->generateBkLayananDetailReport(serviceFixture()[0], QStringLiteral("Rina Wulandari"))),
                 QStringLiteral("layanan_lembar"));
    EXPECT_EQ(back.pageCount(), 1);
    EXPECT_EQ(back.pageSize, kPortrait);
    // The order matters, because the loop below looks for each text from the place of the one
    // before. "Waktu: -" belongs to stage 2, the one stage without a time in this record.
    const QStringList lines{QStringLiteral("Judul : Sering Bolos"),
                            "Jenis Layanan : Konseling Perorangan",
                            "Bentuk : Individu",
                            "Jenis Peringatan : SP 1",
                            "Jenis Kasus : Kedisiplinan",
                            "Siswa : Ani Lestari",
                            "Pihak Terlibat : Wali Kelas: Siti Aminah",
                            "Catatan : Dipantau wali kelas",
                            "Tahap 1 — Orientasi",
                            "Siswa dipanggil ke ruang BK.",
                            "Waktu: " + local("2026-03-10T08:15:00+07:00", "dd/MM/yyyy HH:mm"),
                            "Tahap 2 — Kegiatan Inti & Pihak Terlibat",
                            "Wawancara dengan siswa.",
                            "Waktu: -",
                            "Tahap 3 — Analisis, Kesimpulan & Evaluasi",
                            "Siswa kurang motivasi.",
                            "Evaluasi:",
                            "Hadir penuh dua pekan.",
                            "Waktu: " + local("2026-03-12T13:05:00+07:00", "dd/MM/yyyy HH:mm"),
                            "Rina Wulandari",
                            "Guru Bimbingan Konseling"};
    qsizetype at = 0;
    for (const QString& l : lines) {
        const qsizetype found = back.text.indexOf(l, at);
        EXPECT_GE(found, 0) << "missing or out of order: " << l.toStdString();
        // A text that isn't found gives -1. Keeping the larger value leaves the search where it
        // was, so one missing line is reported alone and the lines after it are still checked from
        // the right place.
        at = std::max(at, found);
    }
    EXPECT_TRUE(back.text.contains(QStringLiteral("LEMBAR LAYANAN BK")));

    // A group record without a level and without parties; an empty counsellor name.
    const ReadBack group = readBack(wait(service->generateBkLayananDetailReport(serviceFixture()[2], QString())),
                                    QStringLiteral("layanan_lembar_kelompok"));
    // "peringatan" counts as no level here too, and the record has no case type or note. The sheet
    // leaves out such rows entirely, unlike the list, which prints a dash.
    EXPECT_FALSE(group.text.contains(QStringLiteral("Jenis Peringatan")));
    EXPECT_FALSE(group.text.contains(QStringLiteral("Jenis Kasus")));
    EXPECT_FALSE(group.text.contains(QStringLiteral("Catatan :")));
    // The record has no "bentuk" of its own, yet the sheet still prints a form.
    EXPECT_TRUE(group.text.contains(QStringLiteral("Bentuk : Kelompok")));
    EXPECT_TRUE(group.text.contains(QStringLiteral("Pihak Terlibat : Kepala Madrasah, Guru Mapel")));
    // With an empty counsellor name the signature falls back to this short title. The line break
    // after it keeps a longer text that merely begins the same way from matching.
    EXPECT_TRUE(group.text.contains(QStringLiteral("Guru BK\n"))) << group.text.toStdString();
    // None of the three stages has a time in this record, so each prints the dash.
    EXPECT_EQ(group.text.count(QStringLiteral("Waktu: -")), 3);
}

// The name, number and class don't come from the JSON but are set separately, as joined data. A
// null pointer becomes an absent value, which differs from an empty string and lets the tests
// cover an entry whose student is unknown.
BkProgramSiswaModel entry(const char* row, const char* name, const char* nis, const char* className)
{
    BkProgramSiswaModel e = BkProgramSiswaModel::fromMap(QJsonDocument::fromJson(row).object());
    e.setJoined(name ? std::optional<QString>(QString::fromUtf8(name)) : std::nullopt,
                nis ? std::optional<QString>(QString::fromUtf8(nis)) : std::nullopt,
                className ? std::optional<QString>(QString::fromUtf8(className)) : std::nullopt);
    return e;
}

BkProgramModel program(const char* kategori, const char* name, const char* code, QList<BkProgramSiswaModel> siswa)
{
    BkProgramModel p;
    p.id = QStringLiteral("p");
    p.classId = QStringLiteral("c");
    p.kategori = QString::fromUtf8(kategori);
    // A null name or code leaves the field unset, so the heading's fallbacks can be tested.
    if (name)
        p.className = QString::fromUtf8(name);
    if (code)
        p.classCode = QString::fromUtf8(code);
    p.siswa = std::move(siswa);
    return p;
}

TEST_F(ReportTest, TheProgrammeMappingPrintsEveryCategoryWithItsClassesAndEntries)
{
    // Listed out of category order, so the order in the report can't simply follow the input. One
    // programme has no name and no entries, and the last belongs to a category the report doesn't
    // print.
    const QList<BkProgramModel> programs{
        program("karier", "12 IPA", nullptr,
                {entry(R"({"id":"e","program_id":"p","student_id":"s","bidang_karir":"teknologi",
                           "pelajaran_sejalan":"Matematika","saran_jurusan":"Informatika"})",
                       "Citra", "301", "12 IPA")}),
        program("peminatan", "10A", "X-A",
                {entry(R"({"id":"e","program_id":"p","student_id":"s","minat":"ipa","test_dilakukan":["iq","Tes Bakat"],
                           "hasil_test":"Cocok IPA"})",
                       "Ani", "101", "10A"),
                 entry(R"({"id":"e","program_id":"p","student_id":"s","minat":"seni"})", nullptr, nullptr, nullptr)}),
        program(
            "studi", "9A", "IX-A",
            {entry(R"({"id":"e","program_id":"p","student_id":"s","jenjang_sekolah":"sma","sekolah_tujuan":"SMAN 1",
                           "jurusan_sekolah":"ipa","provinsi":"Jawa Barat","kabupaten":"Bogor","kesimpulan":"Siap"})",
                   "Budi", "201", "9A"),
             entry(R"({"id":"e","program_id":"p","student_id":"s","jenjang_sekolah":"paket","jurusan_sekolah":"x"})",
                   "Dedi", "202", "9A")}),
        program("studi", "12 IPS", nullptr,
                {entry(R"({"id":"e","program_id":"p","student_id":"s","prodi_pilihan":"Hukum","jurusan":"Ilmu Hukum",
                           "nama_kampus":"UI","jalur":"snbp","sertifikat_internasional":2,"sertifikat_kabupaten":1})",
                       "Eka", "401", "12 IPS"),
                 entry(R"({"id":"e","program_id":"p","student_id":"s","jalur":"mandiri"})", "Fajar", "402", "12 IPS")}),
        program("karier", nullptr, "XII", {}),
        program("lain", "7A", nullptr, {}),
    };
    const ReadBack back = readBack(wait(service->generateBkProgramReport(programs)), QStringLiteral("program"));
    EXPECT_EQ(back.pageSize, kPortrait);
    const QString& t = back.text;
    EXPECT_TRUE(t.contains(QStringLiteral("Rekap Pemetaan & Program BK per kelas untuk evaluasi lintas portal.")));
    // The start of each section is kept so that the counts can be looked up within it. A bare "1
    // 2" or "2 4" could otherwise match somewhere else in the report.
    const qsizetype peminatan = t.indexOf(QStringLiteral("PENDAMPINGAN PEMINATAN SISWA"));
    const qsizetype studi = t.indexOf(QStringLiteral("PERENCANAAN STUDI"));
    const qsizetype karier = t.indexOf(QStringLiteral("PERENCANAAN KARIER"));
    // A missing heading gives -1 and breaks this chain, so the test covers presence as well as
    // order.
    EXPECT_TRUE(peminatan >= 0 && peminatan < studi && studi < karier) << "the three categories in their order";
    EXPECT_EQ(t.count(QStringLiteral("Program (Kelas) Jumlah Siswa")), 3);
    EXPECT_TRUE(t.mid(peminatan, studi - peminatan).contains(QStringLiteral("1 2"))) << "one programme, two students";
    // Two programmes with two entries each make 2 and 4.
    EXPECT_TRUE(t.mid(studi, karier - studi).contains(QStringLiteral("2 4")));
    // The unnamed programme counts although it is empty: two programmes, one student.
    EXPECT_TRUE(t.mid(karier).contains(QStringLiteral("2 1")));
    EXPECT_FALSE(t.contains(QStringLiteral("7A"))) << "a programme of another category is left out";

    EXPECT_TRUE(t.contains(QStringLiteral("Kelas: 10A (X-A)")));
    // Without a code no brackets follow the name, which the line break confirms.
    EXPECT_TRUE(t.contains(QStringLiteral("Kelas: 12 IPA\n")));
    // This programme has the code XII but no name. The heading shows a dash and doesn't put the
    // code in its place.
    EXPECT_TRUE(t.contains(QStringLiteral("Kelas: -\n")));
    EXPECT_TRUE(t.contains(QStringLiteral("Belum ada siswa dalam program ini.")));
    // The known key "iq" gets its label "Tes IQ", while "Tes Bakat" is no key and is printed as it
    // stands.
    EXPECT_EQ(back.line(QStringLiteral("1 Ani (101)")),
              QStringLiteral("1 Ani (101) 10A IPA Tes IQ, Tes Bakat Cocok IPA"));
    // The entry was made with three null pointers, so name, number and class each print a dash.
    EXPECT_EQ(back.line(QStringLiteral("2 - (-)")), QStringLiteral("2 - (-) - seni -"))
        << "an unknown interest shows itself";
    EXPECT_TRUE(t.contains(QStringLiteral("Sekolah Tujuan"))) << "the school form's header for the category";
    // Province and district share one cell, joined by a comma; the keys "sma" and "ipa" become
    // labels.
    EXPECT_EQ(back.line(QStringLiteral("1 Budi (201)")),
              QStringLiteral("1 Budi (201) SMA SMAN 1 IPA Jawa Barat, Bogor Siap"));
    // Here unknown keys turn into dashes, in contrast to the unknown interest above and the
    // unknown admission path "mandiri" below, which print their own text.
    EXPECT_EQ(back.line(QStringLiteral("2 Dedi (202)")), QStringLiteral("2 Dedi (202) - - - - -"))
        << "unknown school level and major show -";
    // The same category prints other columns for this class than for 9A: study programme, campus
    // and admission path instead of the school. Certificates are listed by level with their
    // number, and the levels without any are left out.
    EXPECT_EQ(back.line(QStringLiteral("1 Eka (401)")),
              QStringLiteral("1 Eka (401) Hukum Ilmu Hukum UI (-) SNBP Int 2, Kab 1 -"));
    EXPECT_EQ(back.line(QStringLiteral("2 Fajar (402)")), QStringLiteral("2 Fajar (402) - - - (-) mandiri - -"));
    EXPECT_EQ(back.line(QStringLiteral("1 Citra (301)")),
              QStringLiteral("1 Citra (301) 12 IPA Teknologi / IT Matematika Informatika"));

    const ReadBack none = readBack(wait(service->generateBkProgramReport({})), QStringLiteral("program_kosong"));
    // One pair of zeros for each of the three sections, which are printed even when there are no
    // programmes at all.
    EXPECT_EQ(none.text.count(QStringLiteral("0 0")), 3);
    for (const char* notice : {"ℹ Belum ada program Pendampingan Peminatan Siswa.",
                               "ℹ Belum ada program Perencanaan Studi.", "ℹ Belum ada program Perencanaan Karier."})
        EXPECT_TRUE(none.text.contains(QString::fromUtf8(notice))) << notice;
}

TEST_F(ReportTest, TheClassicalRecapRoundsThePercentagesAndShowsTheNoticeWithoutMeetings)
{
    // Without an nisn the field stays unset and the report falls back to the nis. That is why
    // citra and Dedi appear below as 103 and 104, but Ani and Budi as 0050 and 0051.
    const auto student = [](const char* id, const char* name, const char* nis, const char* nisn) {
        StudentModel s;
        s.id = QString::fromUtf8(id);
        s.fullName = QString::fromUtf8(name);
        s.nis = QString::fromUtf8(nis);
        if (nisn)
            s.nisn = QString::fromUtf8(nisn);
        return s;
    };
    const auto row = [](const char* id, const char* status) {
        BkKlasikalAbsensi a;
        a.studentId = QString::fromUtf8(id);
        a.status = QString::fromUtf8(status);
        return a;
    };
    BkKlasikalRekap rekap;
    // Deliberately unsorted, with one name in lower case. Sorting by character code would place
    // citra after Dedi, so her third place below shows that case is ignored.
    rekap.students = {student("c", "citra", "103", nullptr), student("a", "Budi", "102", "0051"),
                      student("b", "Ani", "101", "0050"), student("d", "Dedi", "104", nullptr)};
    // Eight meetings, while Budi has three attendance rows. His 67 % is 2 of 3; divided by the
    // meetings it would be 25 %, so the test fixes that a student's own rows are the divisor.
    for (int m = 0; m < 8; ++m) {
        BkKlasikalMateri meeting;
        meeting.id = QString::number(m);
        rekap.materi << meeting;
    }
    // Ani 1 of 8 (12.5 → 13), Budi 2 of 3 (66.7 → 67), citra 7 of 8 (87.5 → 88), Dedi none.
    for (const char* s : {"hadir", "alpa", "alpa", "izin", "sakit", "alpa", "alpa", "izin"})
        rekap.absensi << row("b", s);
    for (const char* s : {"hadir", "sakit", "hadir"})
        rekap.absensi << row("a", s);
    for (int i = 0; i < 7; ++i)
        rekap.absensi << row("c", "hadir");
    // The last row belongs to an id that isn't among the students. It gets no line in the table
    // but does enter the class figures: without it they would be 10 of 19, or 53 %, instead of 11
    // of 20.
    rekap.absensi << row("c", "izin") << row("gone", "hadir");

    const ReadBack back =
        readBack(wait(service->generateBkKlasikalRekapReport(rekap, QStringLiteral("7A"))), QStringLiteral("klasikal"));
    EXPECT_EQ(back.pageCount(), 1);
    EXPECT_EQ(back.pageSize, kPortrait);
    EXPECT_TRUE(back.flat.contains(QStringLiteral("REKAP KEHADIRAN BIMBINGAN")));
    EXPECT_TRUE(back.flat.contains(QStringLiteral("KLASIKAL")));
    EXPECT_TRUE(back.text.contains(QStringLiteral("Kelas: 7A")));
    EXPECT_TRUE(back.text.contains(
        QStringLiteral("Rekap kehadiran bimbingan klasikal per siswa. H = Hadir, I = Izin, S = Sakit, A = Alpa.")));
    // 8 meetings, 4 students, 20 rows, 11 of 20 hadir = 55 % (the row of a student who left counts).
    EXPECT_TRUE(back.text.contains(QStringLiteral("8 4 20 55%"))) << back.text.toStdString();
    EXPECT_TRUE(back.text.contains(QStringLiteral("Pertemuan Siswa Catatan Kehadiran Kelas")));
    // The columns are hadir, izin, sakit and alpa. Ani's eight rows split into 1, 2, 1 and 4, and
    // 12.5 % rounds up to 13.
    EXPECT_EQ(back.line(QStringLiteral("1 0050")), QStringLiteral("1 0050 Ani 1 2 1 4 13%"));
    EXPECT_EQ(back.line(QStringLiteral("2 0051")), QStringLiteral("2 0051 Budi 2 0 1 0 67%"));
    EXPECT_EQ(back.line(QStringLiteral("3 103")), QStringLiteral("3 103 citra 7 1 0 0 88%")) << "sorted ignoring case";
    // No rows at all means a divisor of zero, which has to come out as 0 %.
    EXPECT_EQ(back.line(QStringLiteral("4 104")), QStringLiteral("4 104 Dedi 0 0 0 0 0%"));

    // Students but no meetings and no rows: the cards still count the four students, while the
    // notice takes the place of the table, so no student's name may appear.
    BkKlasikalRekap empty;
    empty.students = rekap.students;
    const ReadBack none = readBack(wait(service->generateBkKlasikalRekapReport(empty, QStringLiteral("7B"))),
                                   QStringLiteral("klasikal_kosong"));
    EXPECT_TRUE(none.text.contains(QStringLiteral("0 4 0 0%")));
    EXPECT_TRUE(none.text.contains(QStringLiteral("ℹ Belum ada materi bimbingan klasikal untuk kelas ini.")));
    EXPECT_FALSE(none.text.contains(QStringLiteral("Kehadiran\n")));
    EXPECT_FALSE(none.text.contains(QStringLiteral("Dedi")));
}

} // namespace
} // namespace pdf_bk_tests
