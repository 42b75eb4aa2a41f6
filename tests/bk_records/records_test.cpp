// Reading and writing the counselling, classical-guidance and decree records, and the labels of
// their keys.
#include "models/bk_klasikal_model.h"
#include "models/bk_layanan_model.h"
#include "models/sk_tpm_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A parse failure yields an empty object, which would also make many reads throw. The check on the
// error keeps a typing mistake in a test row from passing as an expected failure. It is an EXPECT
// because ASSERT cannot be used in a function that returns a value.
QJsonObject json(const char* text)
{
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(text, &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return object;
}

const std::optional<QString> kNone;

// Wraps the text for the label functions that take an optional key.
std::optional<QString> key(const char* text) { return QString::fromUtf8(text); }

// Each table pairs its keys with the expected labels by position, so a change in the order of a
// key list fails as well as a changed label.
TEST(BkLabels, EveryTableInItsOrderAndTheFallbackForOtherKeys)
{
    using Fn = std::function<QString(const std::optional<QString>&)>;
    // The label functions come in two shapes, some taking a plain key and some an optional one.
    // The lambdas give them one signature. Those that dereference the key must not be handed none,
    // which is why their noneGives is nullptr.
    const struct {
        const char* name;
        Fn label;
        QStringList keys;
        QStringList labels;
        const char* noneGives;    // nullptr: none is not a key of this table
        const char* unknownGives; // nullptr: the key itself
    } tables[] = {
        {"jenis layanan",
         [](const auto& k) { return bkJenisLayananLabel(*k); },
         bkJenisLayananKeys(),
         {"Konseling Kelompok", "Konseling Perorangan", "Konsultasi", "Rujukan"},
         nullptr,
         nullptr},
        {"bentuk",
         [](const auto& k) { return bkBentukLabel(*k); },
         {"individu", "kelompok"},
         {"Individu", "Kelompok"},
         nullptr,
         nullptr},
        {"peringatan",
         [](const auto& k) { return bkPeringatanLabel(k); },
         bkPeringatanKeys(),
         {"Peringatan", "SP 1", "SP 2", "SP 3", "Drop Out"},
         "-",
         nullptr},
        {"pihak",
         [](const auto& k) { return bkPihakTerlibatLabel(*k); },
         bkPihakTerlibatKeys(),
         {"Guru Mapel", "Kepala Madrasah", "Wali Kelas"},
         nullptr,
         nullptr},
        {"tes",
         [](const auto& k) { return bkTestLabel(*k); },
         bkTestKeys(),
         {"Tes IQ", "Tes EQ", "Tes Psikologi", "Observasi Perkembangan"},
         nullptr,
         nullptr},
        {"minat",
         [](const auto& k) { return bkMinatLabel(k); },
         bkMinatKeys(),
         {"IPA", "IPS", "Bahasa", "Keagamaan"},
         "-",
         nullptr},
        {"jalur",
         [](const auto& k) { return bkJalurLabel(k); },
         bkJalurKeys(),
         {"SNBP", "SNBT", "SPAN", "UMPTKIN"},
         "-",
         nullptr},
        {"bidang karir",
         [](const auto& k) { return bkBidangKarirLabel(k); },
         bkBidangKarirKeys(),
         {"Pendidikan", "Kesehatan", "Teknologi / IT", "Ekonomi & Bisnis", "Hukum", "Seni & Desain",
          "Pertanian & Lingkungan", "Engineering", "Sosial & Humaniora", "Militer / Kepolisian", "Keagamaan / Dakwah",
          "Olahraga"},
         "-",
         nullptr},
        {"kategori",
         [](const auto& k) { return bkProgramKategoriLabel(*k); },
         {"peminatan", "studi", "karier"},
         {"Pendampingan Peminatan Siswa", "Perencanaan Studi", "Perencanaan Karier"},
         nullptr,
         nullptr},
        {"jenjang",
         [](const auto& k) { return bkJenjangSekolahLabel(k); },
         bkJenjangSekolahKeys(),
         {"SMA", "SMK", "MA", "MAK", "Tentara"},
         "-",
         "-"},
        {"jurusan sekolah",
         [](const auto& k) { return bkJurusanSekolahLabel(k); },
         bkJurusanSekolahKeys(),
         {"IPA",       "IPS",       "Bahasa",      "Agama",      "Akuntansi",  "Perhotelan", "TKJ",
          "RPL",       "Mesin",     "Otomotif",    "Kesehatan",  "Kecantikan", "Pertanian",  "Peternakan",
          "Perikanan", "Tata Boga", "Tata Busana", "Pariwisata", "Seni",       "Olahraga"},
         "-",
         "-"},
    };
    for (const auto& t : tables) {
        // The loop reads the labels with an index taken from the keys, so it must not start when
        // the two lists differ in length.
        ASSERT_EQ(t.keys.size(), t.labels.size()) << t.name;
        for (qsizetype i = 0; i < t.keys.size(); ++i)
            EXPECT_EQ(t.label(t.keys[i]), t.labels[i]) << t.name << " " << t.keys[i].toStdString();
        const QString unknown = QStringLiteral("Tes Bakat Lain");
        // A key outside the table usually comes back as its own text, so free entries stay
        // readable. The two school tables, jenjang and jurusan sekolah, give "-" instead.
        EXPECT_EQ(t.label(unknown), t.unknownGives ? QString::fromUtf8(t.unknownGives) : unknown) << t.name;
        if (t.noneGives)
            EXPECT_EQ(t.label(kNone), QString::fromUtf8(t.noneGives)) << t.name;
    }
    EXPECT_EQ(bkPeringatanLabel(key("skor")), QStringLiteral("skor")) << "a level outside the table stays itself";
    // The loop takes its keys from the same function it checks and would pass if a key text and
    // its label entry changed together. This line pins the stored texts themselves.
    EXPECT_EQ(bkJenisLayananKeys(), (QStringList{"kelompok", "perorangan", "konsultasi", "rujukan"}));
}

// The rows carry just the required columns and, in some cases, embedded students, so the same
// defaults are expected from each of them.
TEST(BkLayananRecord, DefaultsEmbeddedStudentsAndClassIds)
{
    const struct {
        const char* name;
        const char* row;
        // The three lists need not line up. In the last case four students give four names, with
        // "-" for a null name and for a student without details. The class ids hold c1 twice, once
        // for each student with a class, and nothing for the other two. An index into studentIds
        // therefore must not be used on classIds.
        QStringList ids, names, classIds;
    } cases[] = {
        {"no embed", R"({"id":"l","bk_id":"b","jenis_layanan":"konsultasi","judul":"J"})", {}, {}, {}},
        {"null embed",
         R"({"id":"l","bk_id":"b","jenis_layanan":"konsultasi","judul":"J","bk_layanan_siswa":null})",
         {},
         {},
         {}},
        {"two of one class and one without class or name",
         R"({"id":"l","bk_id":"b","jenis_layanan":"kelompok","judul":"J","bk_layanan_siswa":[
             {"student_id":"s1","students":{"full_name":"Ani","classes":{"id":"c1","name":"7A"}}},
             {"student_id":"s2","students":{"full_name":"Budi","classes":{"id":"c1"}}},
             {"student_id":"s3","students":{"full_name":null,"classes":null}},
             {"student_id":"s4"}]})",
         {"s1", "s2", "s3", "s4"},
         {"Ani", "Budi", "-", "-"},
         {"c1", "c1"}},
    };
    for (const auto& c : cases) {
        const BkLayananModel m = BkLayananModel::fromMap(json(c.row));
        EXPECT_EQ(m.studentIds, c.ids) << c.name;
        EXPECT_EQ(m.studentNames, c.names) << c.name;
        EXPECT_EQ(m.classIds, c.classIds) << c.name;
        // The default form is the same for 'konsultasi' and 'kelompok' rows, so it does not depend
        // on the kind of service.
        EXPECT_EQ(m.bentuk, QStringLiteral("kelompok")) << c.name;
        EXPECT_EQ(m.tahap, 1) << c.name;
        EXPECT_TRUE(m.pihakTerlibat.isEmpty() && m.pihakOrang.isEmpty()) << c.name;
        EXPECT_FALSE(m.jenisPeringatan || m.waktuTahap1 || m.createdAt) << c.name;
    }
}

// One row mixes readable and unreadable values to show which faults are read over and which stop
// the read. The model is then written back to a row, and the last loop lists the faults that
// throw.
TEST(BkLayananRecord, PartiesStageTimesAndWhatFailsTheRead)
{
    const BkLayananModel m = BkLayananModel::fromMap(
        json(R"({"id":"l","bk_id":"b","jenis_layanan":"perorangan","bentuk":"individu","judul":"Bolos",
                 "jenis_peringatan":"sp1","tahap":3,"pihak_terlibat":["wali_kelas"],
                 "pihak_orang":["teks",{"role":"wali_kelas","user_id":"u","name":"Siti"},7],
                 "waktu_tahap1":"2026-03-10T08:15:00+07:00","waktu_tahap2":"bukan tanggal","waktu_tahap3":42,
                 "created_at":"2026-03-10T08:00:00.123456+07:00"})"));
    EXPECT_EQ(m.pihakOrang, (QList<BkPihakOrang>{{"wali_kelas", "u", "Siti"}})) << "non-objects are skipped";
    ASSERT_TRUE(m.waktuTahap1);
    EXPECT_EQ(m.waktuTahap1->timeSpec(), Qt::LocalTime);
    // 08:15 at seven hours ahead is 01:15 UTC. The stage time is held in local time, so comparing
    // it in UTC keeps the check independent of the device's zone.
    EXPECT_EQ(m.waktuTahap1->toUTC(), QDateTime(QDate(2026, 3, 10), QTime(1, 15), Qt::UTC));
    EXPECT_FALSE(m.waktuTahap2) << "unreadable text reads as none";
    EXPECT_FALSE(m.waktuTahap3) << "a value that is not text reads as none";
    ASSERT_TRUE(m.createdAt);
    // Unlike the stage times, the creation time is kept in UTC.
    EXPECT_EQ(m.createdAt->timeSpec(), Qt::UTC);
    // 08:00 becomes 01:00 UTC, and of the fraction .123456 the milliseconds 123 remain, the finest
    // step a QTime holds.
    EXPECT_EQ(*m.createdAt, QDateTime(QDate(2026, 3, 10), QTime(1, 0, 0, 123), Qt::UTC));
    // An object where the list of persons belongs reads as an empty list. The embedded students
    // are stricter: the same mistake there throws, as the loop below shows.
    EXPECT_TRUE(BkLayananModel::fromMap(json(R"({"id":"l","bk_id":"b","jenis_layanan":"kelompok","judul":"J",
                                                  "pihak_orang":{"role":"x"}})"))
                    .pihakOrang.isEmpty());

    const QJsonObject row = m.toMap();
    // Pins the number of columns written, so a new field in toMap() has to be noted here too.
    EXPECT_EQ(row.keys().size(), 17);
    EXPECT_EQ(row.value("pihak_orang").toArray().first().toObject().value("name").toString(), QStringLiteral("Siti"));
    // Values that read as none are written as explicit nulls. The unreadable stage time in the
    // source row therefore goes back as null and not as its old text.
    EXPECT_TRUE(row.value("catatan").isNull() && row.value("waktu_tahap2").isNull());
    EXPECT_EQ(QDateTime::fromString(row.value("waktu_tahap1").toString(), Qt::ISODateWithMs).toUTC(),
              m.waktuTahap1->toUTC())
        << "a stage time travels with its offset: " << row.value("waktu_tahap1").toString().toStdString();
    // Neither the id nor the creation time belongs to the written row.
    EXPECT_FALSE(row.contains("id") || row.contains("created_at"));

    // In order: no id, embedded students that are not a list, an embedded entry without
    // student_id, a party that is not text, a stage with a fraction, and a person object without
    // user_id. The last differs from the skipped non-objects above: an entry that is an object
    // must be complete.
    for (const char* bad : {
             R"({"bk_id":"b","jenis_layanan":"kelompok","judul":"J"})",
             R"({"id":"l","bk_id":"b","jenis_layanan":"kelompok","judul":"J","bk_layanan_siswa":{"student_id":"s"}})",
             R"({"id":"l","bk_id":"b","jenis_layanan":"kelompok","judul":"J","bk_layanan_siswa":[{"students":{}}]})",
             R"({"id":"l","bk_id":"b","jenis_layanan":"kelompok","judul":"J","pihak_terlibat":[1]})",
             R"({"id":"l","bk_id":"b","jenis_layanan":"kelompok","judul":"J","tahap":1.5})",
             R"({"id":"l","bk_id":"b","jenis_layanan":"kelompok","judul":"J","pihak_orang":[{"role":"x","name":"n"}]})",
         })
        EXPECT_THROW(BkLayananModel::fromMap(json(bad)), std::runtime_error) << bad;
}

// The first entry has embedded student details and odd values, the second just its three ids, so
// together they show the filled and the bare form of an entry.
TEST(BkProgramRecord, EntriesJoinedValuesAndCertificateCounts)
{
    const BkProgramModel p = BkProgramModel::fromMap(
        json(R"({"id":"p","bk_id":"b","class_id":"c","kategori":"studi","classes":{"name":"9A","code":null},
                 "bk_program_siswa":[
                   {"id":"e1","program_id":"p","student_id":"s","test_dilakukan":["iq","Tes Bakat"],
                    "sertifikat_internasional":2.9,"sertifikat_nasional":null,
                    "students":{"full_name":"Ani","nis":"101","classes":{"name":"9A"}}},
                   {"id":"e2","program_id":"p","student_id":"t"}]})"));
    EXPECT_EQ(p.className, QStringLiteral("9A"));
    // A null code in the embedded class reads as none, while the name beside it is still taken.
    EXPECT_FALSE(p.classCode);
    ASSERT_EQ(p.siswa.size(), 2);
    const BkProgramSiswaModel& e = p.siswa[0];
    EXPECT_EQ(e.studentName(), QStringLiteral("Ani"));
    EXPECT_EQ(e.nis(), QStringLiteral("101"));
    EXPECT_EQ(e.className(), QStringLiteral("9A"));
    // A test name outside the known keys is kept as it stands and in its place.
    EXPECT_EQ(e.testDilakukan, (QStringList{"iq", "Tes Bakat"}));
    // 2.9 is cut to 2, not rounded to 3. A null count and an absent one both read as 0, as the
    // next two checks show.
    EXPECT_EQ(e.sertifikatInternasional, 2) << "the integer part";
    EXPECT_EQ(e.sertifikatNasional, 0);
    EXPECT_EQ(e.sertifikatKabupaten, 0);
    // Without embedded details the name is none, not the "-" that the counselling record puts in
    // its list of names. A caller has to handle the empty case itself.
    EXPECT_FALSE(p.siswa[1].studentName());
    EXPECT_TRUE(p.siswa[1].testDilakukan.isEmpty());
    const QJsonObject row = e.toMap();
    // Pins the number of columns an entry writes. The cut count goes out as 2, so reading and
    // saving an entry loses the fraction for good.
    EXPECT_EQ(row.keys().size(), 22);
    EXPECT_EQ(row.value("sertifikat_internasional").toInt(), 2);
    EXPECT_TRUE(row.value("minat").isNull());

    // Text in place of the list of entries gives a program without entries instead of an error.
    EXPECT_TRUE(BkProgramModel::fromMap(json(R"({"id":"p","bk_id":"b","class_id":"c","kategori":"karier",
                                                  "bk_program_siswa":"x"})"))
                    .siswa.isEmpty());
    // In order: no bk_id, no class_id, and a test list given as plain text. The fault in the last
    // row sits in a single entry, yet it makes the read of the whole program fail.
    for (const char* bad :
         {R"({"id":"p","class_id":"c","kategori":"karier"})", R"({"id":"p","bk_id":"b","kategori":"karier"})",
          R"({"id":"p","bk_id":"b","class_id":"c","kategori":"studi",
                                "bk_program_siswa":[{"id":"e","program_id":"p","student_id":"s","test_dilakukan":"iq"}]})"})
        EXPECT_THROW(BkProgramModel::fromMap(json(bad)), std::runtime_error) << bad;
}

// Sets just the id and the name, which are what the recap test and the sorting check use.
StudentModel student(const char* id, const char* name)
{
    StudentModel s;
    s.id = QString::fromUtf8(id);
    s.fullName = QString::fromUtf8(name);
    return s;
}

// Sets just the student and the status; the recap figures are worked out from these two.
BkKlasikalAbsensi row(const char* studentId, const char* status)
{
    BkKlasikalAbsensi a;
    a.studentId = QString::fromUtf8(studentId);
    a.status = QString::fromUtf8(status);
    return a;
}

// The rows are chosen so that the figure of a student and that of the class rest on different
// totals: a status outside the usual four, a student without rows, and rows of a student who is
// not in the list.
TEST(BkKlasikalRecap, CountsAndPercentages)
{
    BkKlasikalRekap rekap;
    rekap.students = {student("a", "Ani"), student("b", "Budi"), student("c", "Citra"), student("d", "Dedi")};
    // Ani 3 hadir 1 izin; Budi 2 of 3 hadir; Citra 1 of 8; Dedi none; a student who left: 1 alpa, 1 hadir.
    for (const char* s : {"hadir", "hadir", "hadir", "izin"})
        rekap.absensi << row("a", s);
    for (const char* s : {"hadir", "sakit", "hadir"})
        rekap.absensi << row("b", s);
    for (const char* s : {"hadir", "alpa", "alpa", "izin", "sakit", "alpa", "alpa", "terlambat"})
        rekap.absensi << row("c", s);
    // This student is not in the list, so perStudent() leaves the rows out and the student's own
    // percentage is 0. In the class figure they do count, adding 1 hadir and 2 rows.
    rekap.absensi << row("x", "alpa") << row("x", "hadir");

    const auto counts = rekap.perStudent();
    EXPECT_EQ(counts.size(), 4) << "rows of students not in the list are passed over";
    // A student without rows still gets an entry with the four usual statuses at 0, so a reader
    // finds a number for each of them.
    EXPECT_EQ(counts.value("d"), (QMap<QString, int>{{"hadir", 0}, {"izin", 0}, {"sakit", 0}, {"alpa", 0}}));
    EXPECT_EQ(counts.value("c").value("terlambat"), 1) << "a status of its own";
    EXPECT_EQ(counts.value("c").value("alpa"), 4);

    // Citra has 8 rows, but the percentage is taken over 7: 1 hadir, 4 alpa, 1 izin and 1 sakit,
    // with 'terlambat' left out of the total. Dedi has no rows and gets 0 rather than a division
    // by zero. The class figure below is taken over all 17 rows, 'terlambat' included, so it
    // cannot be rebuilt from the students' percentages.
    const struct {
        const char* id;
        double pct;
    } cases[] = {{"a", 75.0}, {"b", 200.0 / 3}, {"c", 100.0 / 7}, {"d", 0}, {"x", 0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(rekap.kehadiranPct(QString::fromUtf8(c.id)), c.pct) << c.id;
    // 3 + 2 + 1 + 1 hadir of 4 + 3 + 8 + 2 rows.
    EXPECT_DOUBLE_EQ(rekap.kehadiranKelas(), 7.0 / 17 * 100);
    // With no rows at all the class figure is 0 and not the result of dividing by zero.
    EXPECT_DOUBLE_EQ(BkKlasikalRekap{}.kehadiranKelas(), 0);

    // The names go in as budi, Ani, Adi and must come out reversed; joining them checks the three
    // places at once.
    const auto sorted = BkKlasikalRekap::sortedByName({student("1", "budi"), student("2", "Ani"), student("3", "Adi")});
    EXPECT_EQ(sorted[0].fullName + sorted[1].fullName + sorted[2].fullName, QStringLiteral("AdiAnibudi"));
}

// Covers the class record with its meetings, a single attendance row, and the columns without
// which a meeting or an attendance row cannot be read.
TEST(BkKlasikalRecords, MeetingsNewestFirstAndRequiredColumns)
{
    const BkKlasikalModel k =
        BkKlasikalModel::fromMap(json(R"({"id":"k","bk_id":"b","class_id":"c","bk_klasikal_materi":[
                 {"id":"m1","klasikal_id":"k","tanggal":"2025-03-01","materi":"Belajar","jam_mulai":"07:30"},
                 {"id":"m2","klasikal_id":"k","tanggal":"2025-03-10","materi":"Karier","jam_selesai":null}]})"));
    ASSERT_EQ(k.materi.size(), 2);
    // The row lists 1 March before 10 March, and reading it puts the later meeting first. The
    // start time 07:30 belongs to the March 1 meeting and is therefore found at index 1.
    EXPECT_EQ(k.materi[0].tanggal, QDate(2025, 3, 10));
    EXPECT_EQ(k.materi[1].jamMulai, QStringLiteral("07:30"));
    EXPECT_TRUE(BkKlasikalModel::fromMap(json(R"({"id":"k","bk_id":"b","class_id":"c","bk_klasikal_materi":null})"))
                    .materi.isEmpty());
    const BkKlasikalAbsensi a = BkKlasikalAbsensi::fromMap(
        json(R"({"id":"a","materi_id":"m","student_id":"s","status":"izin","keterangan":null})"));
    EXPECT_EQ(a.status, QStringLiteral("izin"));
    EXPECT_FALSE(a.keterangan);
    // In order: no date, a date written day first with slashes, and no klasikal_id. A meeting
    // needs its date, so an unreadable one throws here, whereas the decree record below reads such
    // a date as none.
    for (const char* bad : {R"({"id":"m","klasikal_id":"k","materi":"x"})",
                            R"({"id":"m","klasikal_id":"k","tanggal":"10/03/2025","materi":"x"})",
                            R"({"id":"m","tanggal":"2025-03-10","materi":"x"})"})
        EXPECT_THROW(BkKlasikalMateri::fromMap(json(bad)), std::runtime_error) << bad;
    // The status is required although the remark may be null: a missing status is an error and is
    // not counted as absence or presence.
    EXPECT_THROW(BkKlasikalAbsensi::fromMap(json(R"({"id":"a","materi_id":"m","student_id":"s"})")),
                 std::runtime_error);
}

// Each case pairs a row with its own checks, run on the document read from it. The part after the
// loop covers what fails the read and what toMap() writes.
TEST(SkTpmRecord, DefaultsDatesAndMembers)
{
    const struct {
        const char* name;
        const char* row;
        std::function<void(const SkTpmDoc&)> check;
    } cases[] = {
        {"empty row", R"({"id":"d"})",
         [](const SkTpmDoc& d) {
             // A row with nothing but an id gets these values for the year, the place and the
             // school's names, while the other text columns stay empty and the dates none.
             EXPECT_EQ(d.tahun, 2026);
             EXPECT_EQ(d.tempat, QStringLiteral("Marunggi"));
             EXPECT_EQ(d.namaMadrasah, QStringLiteral("Madrasah Aliyah Swasta Lestara Wiramani"));
             EXPECT_EQ(d.namaSingkat, QStringLiteral("MAS Lestara Wiramani"));
             EXPECT_EQ(d.namaPendek, QStringLiteral("MAS LE"));
             EXPECT_TRUE(d.nomor.isEmpty() && d.periode.isEmpty() && d.namaKepala.isEmpty() && d.members.isEmpty());
             EXPECT_FALSE(d.tanggalDitetapkan || d.tanggalMusyawarah);
         }},
        {"decimal year, blank names, empty place", R"({"id":"d","tahun":2025.0,"nama_madrasah":"   ",
                                                       "nama_singkat":"","tempat":""})",
         [](const SkTpmDoc& d) {
             // A JSON number written as 2025.0 is a whole year and is accepted. The same year as
             // text is not, as the check on "2026" below shows.
             EXPECT_EQ(d.tahun, 2025);
             // A name made up of spaces counts as missing and gets the default, and so does the
             // empty short name. The place is treated differently: just an absent one gets the
             // default, so a place cleared on purpose stays cleared.
             EXPECT_EQ(d.namaMadrasah, QStringLiteral("Madrasah Aliyah Swasta Lestara Wiramani"));
             EXPECT_EQ(d.namaSingkatUpper(), QStringLiteral("MAS LESTARA WIRAMANI"));
             EXPECT_EQ(d.tempat, QString()) << "an empty place stays empty";
         }},
        {"dates", R"({"id":"d","tanggal_ditetapkan":"2026-03-05","tanggal_musyawarah":"2026-03-05T00:00:00"})",
         [](const SkTpmDoc& d) {
             EXPECT_EQ(d.tanggalDitetapkan, QDate(2026, 3, 5));
             // A date that carries a time part is read too, and the day alone is kept.
             EXPECT_EQ(d.tanggalMusyawarah, QDate(2026, 3, 5));
         }},
        {"unreadable dates", R"({"id":"d","tanggal_ditetapkan":"05/03/2026","tanggal_musyawarah":""})",
         [](const SkTpmDoc& d) { EXPECT_FALSE(d.tanggalDitetapkan || d.tanggalMusyawarah); }},
        {"members", R"({"id":"d","members":[3,{"jabatan":"Ketua","nama_nip":null},"x",{"jabatan_sekolah":"Guru"}]})",
         [](const SkTpmDoc& d) {
             // The number and the text in the list are skipped, and the two objects keep their
             // order. A null or absent field of a member becomes empty text, so a member is never
             // refused for being incomplete.
             EXPECT_EQ(d.members, (QList<SkTpmMember>{{"Ketua", "", ""}, {"", "", "Guru"}}));
         }},
        {"members null", R"({"id":"d","members":null})", [](const SkTpmDoc& d) { EXPECT_TRUE(d.members.isEmpty()); }},
    };
    for (const auto& c : cases) {
        // The expectations inside the check functions do not name their case, so the trace adds it
        // to a failure.
        SCOPED_TRACE(c.name);
        c.check(SkTpmDoc::fromMap(json(c.row)));
    }
    // The id has to be text; a number is not converted.
    EXPECT_THROW(SkTpmDoc::fromMap(json(R"({"id":5})")), std::runtime_error);
    EXPECT_THROW(SkTpmDoc::fromMap(json(R"({"id":"d","tahun":"2026"})")), std::runtime_error);

    SkTpmDoc d = SkTpmDoc::fromMap(
        json(R"({"id":"d","members":[{"jabatan":"Ketua","nama_nip":"Ani","jabatan_sekolah":"Guru"}]})"));
    // Set by hand after reading, which leaves the other date at none, so one written row shows
    // both a filled date and an empty one.
    d.tanggalDitetapkan = QDate(2026, 3, 5);
    const QJsonObject row = d.toMap();
    // Pins the number of columns written; the id is not one of them.
    EXPECT_EQ(row.keys().size(), 12);
    EXPECT_FALSE(row.contains("id"));
    EXPECT_EQ(row.value("tanggal_ditetapkan").toString(), QStringLiteral("2026-03-05"));
    EXPECT_TRUE(row.value("tanggal_musyawarah").isNull()) << "saving clears a date stored before";
    EXPECT_EQ(row.value("members").toArray().first().toObject().value("nama_nip").toString(), QStringLiteral("Ani"));
    // A year below 1000 is padded to four digits, so 987 is written as 0987 and the text keeps the
    // year-month-day form with its fixed width.
    d.tanggalDitetapkan = QDate(987, 1, 2);
    EXPECT_EQ(d.toMap().value("tanggal_ditetapkan").toString(), QStringLiteral("0987-01-02"));
}

} // namespace
