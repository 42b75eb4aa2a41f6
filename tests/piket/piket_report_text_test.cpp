// The daily duty report's text, character for character, for the report's edge cases: teachers
// away in each form, students by level with their letters and missed periods, the prayer lines,
// the officers in title case, the optional notes, and the day with nothing to report.
#include "services/piket_report_text.h"
#include "services/piket_service.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// Builds the duty report from hand-made values and compares it with a literal, with no server or
// clock involved. `teacherRow` and `studentRow` make one record each, and the tests put them into
// a `PiketReportInput` that `PiketReportText::build` turns into the finished message. One test
// gives the special cases a record each, the other leaves nearly everything empty. Since the whole
// text is compared, a change of wording, spacing or section order in the builder has to be made in
// the literals too.
TeacherAttendanceModel teacherRow(const char* name, const char* status, std::optional<QString> notes = std::nullopt)
{
    // A null `name` becomes an empty optional, printed as "-" in the report.
    return TeacherAttendanceModel(QStringLiteral("t"), QStringLiteral("t"), QDateTime(QDate(2026, 1, 5), QTime()),
                                  QString::fromUtf8(status), std::move(notes), std::nullopt, std::nullopt,
                                  name ? std::optional<QString>(QString::fromUtf8(name)) : std::nullopt);
}

StudentStatusReport studentRow(const char* id, const char* name, const char* status)
{
    // The name comes first in the record but second in the parameters. The letter is taken from
    // `PiketService::statusCode`, so the expected text also depends on that table.
    return {QString::fromUtf8(name), QString::fromUtf8(id), PiketService::statusCode(QString::fromUtf8(status)),
            QString::fromUtf8(status)};
}

TEST(PiketReportText, TitleCaseCapitalisesEveryWordAndKeepsTheSpaces)
{
    // A letter after an apostrophe does not start a word, and the rest of a word is lowered:
    // "o'NEIL" gives "O'neil".
    const std::map<QString, QString> cases{{"", ""},
                                           {"AHMAD  fauzi", "Ahmad  Fauzi"},
                                           {" siti aminah ", " Siti Aminah "},
                                           {"o'NEIL", "O'neil"},
                                           {"élodie", "Élodie"}};
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(PiketReportText::titleCase(name), expected) << name.toStdString();
}

TEST(PiketReportText, AFullDayReadsCharacterForCharacter)
{
    PiketReportInput in;
    in.date = QDate(2026, 1, 5);
    in.kegiatanStatus = QStringLiteral("Aman");
    in.kegiatanCatatan = QStringLiteral("tidak dicetak saat aman");
    // The present teacher is not listed. "Kelas:" and the outer spaces are cut from an incomplete
    // day's note, the note of "cuti" is dropped, "dinas_luar" is printed in capitals, and an empty
    // status leaves "**".
    in.teachers = {teacherRow("Dedi Kurniawan", "hadir"),
                   teacherRow("Siti Aminah", "hadir_tidak_lengkap", QStringLiteral("Kelas:  7A, 8B ")),
                   teacherRow("Rudi Hartono", "hadir_tidak_lengkap"),
                   teacherRow("Lina Marpaung", "hadir_tidak_lengkap", QStringLiteral("terlambat")),
                   teacherRow("Yanti Pohan", "sakit", QStringLiteral("Demam")),
                   teacherRow("Samsul Arifin", "sakit", QString()),
                   teacherRow("Ratna Sari", "cuti", QStringLiteral("melahirkan")),
                   teacherRow(nullptr, "dinas_luar"),
                   teacherRow("Fadli Rangkuti", "")};
    ClassAttendanceReport a7{QStringLiteral("c7a"), QStringLiteral("7A"), 7, {}};
    a7.students = {
        studentRow("s1", "AHMAD  fauzi", "absen"),        studentRow("s2", "budi santoso", "hadir_tidak_lengkap"),
        studentRow("s3", "citra", "hadir_tidak_lengkap"), studentRow("s4", "dewi", "izin"),
        studentRow("s5", "eko", "pulang_izin"),           studentRow("s6", "fitri", "cuti")};
    const ClassAttendanceReport b7{QStringLiteral("c7b"), QStringLiteral("7B"), 7, {}};
    const ClassAttendanceReport other{QStringLiteral("ck"), QStringLiteral("Kelas Khusus"), 99, {}};
    in.classesByLevel = PiketReportText::byLevel({a7, b7, other});
    // Keyed by student id. `s2` gets "Jam Ke-2,5"; `s3` has the same status but no entry, so its
    // line ends after "(HT)".
    in.missingTimes = {{QStringLiteral("s2"), {2, 5}}};
    // Keyed by class id. A blank text and a class with no entry, here `ck`, both print as "Aman".
    in.prayerAbsences = {{QStringLiteral("c7a"), QStringLiteral("  Ahmad, Budi (haid: Dewi) ")},
                         {QStringLiteral("c7b"), QStringLiteral("   ")}};
    in.officers = {QStringLiteral("AGUS  SALIM"), QStringLiteral("yanti pohan")};
    in.catatanTambahan = QStringLiteral("  Hujan deras pukul 10.00\n1. Lapangan tergenang  ");

    // Rudi's line ends in a space, because nothing follows "(HT)" without a note; an editor that
    // strips trailing spaces would break the comparison.
    const char* expected = R"(Assalamu'alaikum Warahmatullahi Wabarakatuh

*📋 LAPORAN PIKET*
*Senin, 5 Januari 2026*

━━━━━━━━━━━━━━━━━━━━━━

*A. Kegiatan Belajar-Mengajar*
✅ Aman

*B. Kehadiran Guru & Staf*
• Siti Aminah — *(HT)* 7A, 8B
• Rudi Hartono — *(HT)* 
• Lina Marpaung — *(HT)* terlambat
• Yanti Pohan — Demam — *SAKIT*
• Samsul Arifin — *SAKIT*
• Ratna Sari — *Cuti*
• - — *DINAS_LUAR*
• Fadli Rangkuti — **

*C. Kehadiran Siswa*

*── 🏫 Madrasah Tsanawiyah ──*
*7A*
• Ahmad  Fauzi — *A*
• Budi Santoso — *(HT)* · Jam Ke-2,5
• Citra — *(HT)*
• Dewi — *I*
• Eko — *PI*
• Fitri — *cuti*
*7B* — ✅ Aman

*── 🏫 Lainnya ──*
*Kelas Khusus* — ✅ Aman

*D. Absensi Ibadah (Dzuhur)*

*── 🏫 Madrasah Tsanawiyah ──*
• 7A: Ahmad, Budi (haid: Dewi)
• 7B: Aman ✅

*── 🏫 Lainnya ──*
• Kelas Khusus: Aman ✅

*E. Petugas Piket*
1. Agus  Salim
2. Yanti Pohan

*F. Catatan Tambahan*
Hujan deras pukul 10.00
1. Lapangan tergenang

*Keterangan:*
H = Hadir, A = Alpha, S = Sakit, I = Izin
PS = Pulang Sakit, PI = Pulang Izin
HT = Hadir Tidak Lengkap, BO = Skorsing, C = Cuti

Sekian, terima kasih.
Wassalamu'alaikum Warahmatullahi Wabarakatuh
)";
    EXPECT_EQ(PiketReportText::build(in).toStdString(), std::string(expected));
}

TEST(PiketReportText, ADisturbedDayWithNothingElseToReport)
{
    PiketReportInput in;
    in.date = QDate(2026, 1, 11);
    in.kegiatanStatus = QStringLiteral("Gangguan");
    in.kegiatanCatatan = QStringLiteral("  Listrik padam\nGenset menyala  ");
    in.teachers = {teacherRow("Dedi Kurniawan", "hadir")};
    // White space alone counts as no notes, so section F is left out with its heading, while C, D
    // and E keep theirs when empty.
    in.catatanTambahan = QStringLiteral(" \n ");

    const char* expected = R"(Assalamu'alaikum Warahmatullahi Wabarakatuh

*📋 LAPORAN PIKET*
*Minggu, 11 Januari 2026*

━━━━━━━━━━━━━━━━━━━━━━

*A. Kegiatan Belajar-Mengajar*
⚠️ Gangguan
Listrik padam
Genset menyala

*B. Kehadiran Guru & Staf*
✅ Semua hadir

*C. Kehadiran Siswa*

*D. Absensi Ibadah (Dzuhur)*

*E. Petugas Piket*

*Keterangan:*
H = Hadir, A = Alpha, S = Sakit, I = Izin
PS = Pulang Sakit, PI = Pulang Izin
HT = Hadir Tidak Lengkap, BO = Skorsing, C = Cuti

Sekian, terima kasih.
Wassalamu'alaikum Warahmatullahi Wabarakatuh
)";
    EXPECT_EQ(PiketReportText::build(in).toStdString(), std::string(expected));
    // A draft's stored status other than the two choices is printed as it is, without a remark.
    in.kegiatanStatus = QStringLiteral("Kurang Kondusif");
    in.kegiatanCatatan.clear();
    EXPECT_TRUE(PiketReportText::build(in).contains(QStringLiteral("⚠️ Kurang Kondusif\n\n*B.")));
}

} // namespace
