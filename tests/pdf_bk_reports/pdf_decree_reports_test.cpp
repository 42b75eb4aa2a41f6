// The quality-assurance team decree with its appendices and the election signing list, on the real
// PDF bytes: pages, texts, the member table's grouping, the fallbacks and the embedded Bookman face.
#include "pdf_read_back.h"

#include "app_support/pdf_read_back.h"

#include <QFile>
#include <QMap>
#include <algorithm>

namespace pdf_bk_tests {
namespace {

// Builds the decree that the full layout test and the long list test start from. Its values come
// back word for word in the strings those tests expect, so a change here has to be carried over to
// them. The number and the NIP are padded with blanks and three members have an empty field, which
// brings the clean-up of raw input into the ordinary case.
SkTpmDoc decree()
{
    SkTpmDoc d;
    d.id = QStringLiteral("d");
    d.nomor = QStringLiteral(" 017/MA.LW/2026 ");
    d.tahun = 2026;
    d.periode = QStringLiteral("2026/2027 - 2027/2028");
    d.tempat = QStringLiteral("Marunggi");
    d.tanggalDitetapkan = QDate(2026, 1, 5);
    d.tanggalMusyawarah = QDate(2025, 12, 20);
    d.namaKepala = QStringLiteral("H. Ahmad Fauzi, S.Pd.I");
    d.nipKepala = QStringLiteral(" 197501012005011001 ");
    // Five members make four numbers in the printed table: Pengarah is 1, Ketua is 2, the two
    // sections sit together under a group row numbered 3, and Anggota is 4. The empty fields are
    // expected as "-".
    d.members = {{"Pengarah", "Komite Madrasah", ""},
                 {"Ketua", "Drs. Hasan", "Wakamad Kurikulum"},
                 {"Seksi a. Aspek Kurikulum", "Siti Aminah", "Guru"},
                 {"Seksi b. Aspek Pengembangan Diri Guru", "", "Guru BK"},
                 {"Anggota", "Rahmat", ""}};
    return d;
}

TEST(DecreeMemberRows, SectionsShareOneNumberUnderTheGroupRow)
{
    using Row = PdfReportService::SkTpmMemberRow;
    // Each case pairs the members put in with the rows expected: number, position, name, position
    // at school. A section is "Seksi", one letter and a period; its letter is lowered, its title
    // trimmed and its own number left empty. The first section brings in the group row, which
    // takes the next number. A later one adds neither row nor number, so section d after "2.
    // Bendahara" just follows unnumbered. An empty position stays empty, while an empty name or
    // school position becomes "-".
    const struct {
        const char* name;
        QList<SkTpmMember> members;
        QList<Row> rows;
    } cases[] = {
        {"no members", {}, {{"1.", "-", "-", "-"}}},
        {"the sections between plain positions",
         {{"Ketua", "A", "Guru"},
          {"Sekretaris", "B", "TU"},
          {"Seksi A. Kurikulum", "C", "Guru"},
          {"Seksi B.  Humas ", "D", ""},
          {"Anggota", "", "Guru"}},
         {{"1.", "Ketua", "A", "Guru"},
          {"2.", "Sekretaris", "B", "TU"},
          {"3.", "Seksi :", "-", "-"},
          {"", "a. Kurikulum", "C", "Guru"},
          {"", "b. Humas", "D", "-"},
          {"4.", "Anggota", "-", "Guru"}}},
        {"only one group row for sections apart",
         {{"Seksi c.Sarana", "A", "B"}, {"Bendahara", "C", "D"}, {"Seksi d. Keuangan", "E", "F"}},
         {{"1.", "Seksi :", "-", "-"},
          {"", "c. Sarana", "A", "B"},
          {"2.", "Bendahara", "C", "D"},
          {"", "d. Keuangan", "E", "F"}}},
        {"what is no section",
         {{"seksi a. Humas", "A", "B"},
          {"Seksi ab. Humas", "A", "B"},
          {"Seksi a Humas", "A", "B"},
          {"  Seksi e. Humas", "A", "B"},
          {"", "A", "B"}},
         {{"1.", "seksi a. Humas", "A", "B"},
          {"2.", "Seksi ab. Humas", "A", "B"},
          {"3.", "Seksi a Humas", "A", "B"},
          {"4.", "Seksi :", "-", "-"},
          {"", "e. Humas", "A", "B"},
          {"5.", "", "A", "B"}}},
    };
    for (const auto& c : cases) {
        const QList<Row> rows = PdfReportService::skTpmMemberRows(c.members);
        // The loop below indexes both lists with one counter, so unequal sizes must end the test
        // here instead of reading past the shorter list.
        ASSERT_EQ(rows.size(), c.rows.size()) << c.name;
        for (qsizetype i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i], c.rows[i]) << c.name << " row " << i << ": " << rows[i].number.toStdString() << "|"
                                          << rows[i].jabatan.toStdString();
    }
}

TEST(DecreeDate, DayIndonesianMonthAndYear)
{
    // The day is written without a leading zero, so 5 January gives "5 Januari 2026" and not "05
    // Januari 2026".
    const struct {
        QDate date;
        const char* text;
    } cases[] = {{QDate(2026, 1, 5), "5 Januari 2026"},
                 {QDate(2026, 2, 28), "28 Februari 2026"},
                 {QDate(2025, 5, 1), "1 Mei 2025"},
                 {QDate(2024, 8, 17), "17 Agustus 2024"},
                 {QDate(2026, 12, 31), "31 Desember 2026"}};
    for (const auto& c : cases)
        EXPECT_EQ(PdfReportService::skTanggal(c.date), QString::fromUtf8(c.text));
}

TEST_F(ReportTest, TheDecreePrintsFourPageGroupsInBookmanWithThreeSignatures)
{
    // The logo comes from the Qt resources, so the resource file has to be linked into this test
    // program; without it the test stops before any PDF is made.
    QFile logo(QStringLiteral(":/image/OIP.jpg"));
    ASSERT_TRUE(logo.open(QIODevice::ReadOnly));
    // Both arguments are temporaries. They live until the end of this full expression, and wait()
    // runs the task to its end within it.
    const QByteArray pdf = wait(service->generateSkTpmPdf(decree(), logo.readAll()));
    const ReadBack back = readBack(pdf, QStringLiteral("sk_tpm"));
    // Page 1, page 2, Lampiran I, Lampiran II running onto a second page.
    EXPECT_EQ(back.pageCount(), 5);
    EXPECT_EQ(back.pageSize, QStringLiteral("595 x 842"));
    // The face is looked up by a part of its name, because poppler lists an embedded subset with a
    // tag in front of the font's name.
    const auto bonum = std::find_if(back.fonts.begin(), back.fonts.end(),
                                    [](const QString& f) { return f.contains(QStringLiteral("Bonum")); });
    ASSERT_NE(bonum, back.fonts.end()) << back.fonts.join(", ").toStdString();
    // Each entry is the font's name followed by whether it is embedded, so the ending " yes"
    // demands that no font is left for the reader's machine to supply.
    for (const QString& font : back.fonts)
        EXPECT_TRUE(font.endsWith(QStringLiteral(" yes"))) << font.toStdString();
    EXPECT_EQ(std::count_if(back.fonts.begin(), back.fonts.end(),
                            [](const QString& f) { return f.contains(QStringLiteral("Bonum")); }),
              2)
        << "regular and bold: " << back.fonts.join(", ").toStdString();

    // The flattened page is searched because the phrases wrap: a line end counts as one space.
    // Labels and items stand in columns side by side, which is why "Menimbang : a." reads as one
    // phrase and the "b." of the next item follows directly on "Wiramani;".
    const QString p1 = back.flatPage(0);
    for (const char* text :
         {"KEPUTUSAN KEPALA MADRASAH ALIYAH SWASTA LESTARA WIRAMANI", "NOMOR 017/MA.LW/2026 TAHUN 2026", "TENTANG",
          "PENETAPAN TIM PENJAMINAN MUTU (TPM)", "DENGAN RAHMAT TUHAN YANG MAHA ESA",
          "KEPALA MADRASAH ALIYAH SWASTA LESTARA WIRAMANI", "Menimbang : a.",
          "perlu dibentuk Tim Penjamin Mutu Madrasah Aliyah Swasta Lestara Wiramani; b.",
          "d. bahwa pembentukan Tim Penjamin Mutu Madrasah Aliyah Swasta Lestara Wiramani baru",
          "Mengingat : 1. Undang-undang No.20 tahun 2003 tentang Sistem Pendidikan Nasional;",
          "7. Permendiknas No.13 tahun 2007 tentang Standar Kepala Madrasah/Madrasah;"})
        EXPECT_TRUE(p1.contains(QString::fromUtf8(text))) << text;
    // The list of legal bases breaks between items 7 and 8. Item 7 is expected above, and item 8
    // must open the next page under a repeated "Mengingat :" label.
    EXPECT_FALSE(p1.contains(QStringLiteral("8. Permendiknas")));
    EXPECT_FALSE(p1.contains(QStringLiteral("Wiramani Mobile"))) << "no frame header or footer";

    const QString p2 = back.flatPage(1);
    // The strings are looked for one by one, so their order in this list proves nothing about the
    // order on the page. The decree's number is cut after "017/MA.LW/" because the line may wrap
    // there, and flatPage() would then put a space inside the number.
    for (const char* text :
         {"Mengingat : 8. Permendiknas No.19 tahun 2007", "10. Permendikbud No.15 tahun 2010",
          "Memperhatikan : 1. Tingginya tuntutan masyarakat",
          "Hasil musyawarah warga Madrasah Aliyah Swasta Lestara Wiramani tanggal 20 Desember 2025;", "MEMUTUSKAN",
          "Menetapkan : KEPUTUSAN KEPALA MAS LESTARA WIRAMANI NOMOR 017/MA.LW/",
          "2026 TAHUN 2026 TENTANG PENETAPAN TIM PENJAMINAN MUTU (TPM) MAS LESTARA WIRAMANI",
          "KESATU : Susunan Tim Penjamin Mutu Madrasah periode 2026/2027 - 2027/2028,",
          "KEDUA : Pembagian tugas Tim Penjamin Mutu Madrasah sebagaimana tersebut dalam Lampiran II.",
          "sebagaimana tercantum dalam Lampiran I Keputusan ini.", "KETIGA : Jika dikemudian hari",
          "KEEMPAT : Keputusan ini mulai berlaku pada tanggal", "Ditetapkan di Marunggi", "pada tanggal 5 Januari 2026",
          "KEPALA MADRASAH,", "H. Ahmad Fauzi, S.Pd.I", "NIP. 197501012005011001"})
        EXPECT_TRUE(p2.contains(QString::fromUtf8(text))) << text << "\n" << p2.toStdString();

    const QString l1 = back.flatPage(2);
    // A wrapped cell is read line by line across the whole row. "Aspek Pengembangan Diri Guru"
    // does not fit its column, so its last word comes after the other cells: "b. Aspek
    // Pengembangan Diri", then "-" for the empty name, "Guru BK", and the left-over "Guru".
    for (const char* text :
         {"LAMPIRAN I", "KEPUTUSAN KEPALA MADRASAH ALIYAH SWASTA LESTARA WIRAMANI", "NOMOR 017/MA.LW/2026 TENTANG",
          "PENETAPAN TIM PENJAMINAN MUTU (TPM) MADRASAH ALIYAH", "SUSUNAN TIM PENJAMINAN MUTU (TPM)",
          "PERIODE 2026/2027 - 2027/2028", "No Jabatan Nama / NIP Jabatan di Sekolah", "1. Pengarah Komite Madrasah -",
          "2. Ketua Drs. Hasan Wakamad Kurikulum", "3. Seksi : - -", "a. Aspek Kurikulum Siti Aminah Guru",
          "b. Aspek Pengembangan Diri - Guru BK Guru", "4. Anggota Rahmat -", "pada tanggal 5 Januari 2026"})
        EXPECT_TRUE(l1.contains(QString::fromUtf8(text))) << text << "\n" << l1.toStdString();

    // Lampiran II fills the last two pages. They are joined with a space so that a phrase is found
    // whichever page it is on, and even when it runs over the break.
    const QString l2 = back.flatPage(3) + QLatin1Char(' ') + back.flatPage(4);
    for (const char* text :
         {"LAMPIRAN II", "PEMBAGIAN TUGAS TIM PENJAMINAN MUTU (TPM)", "I. PEMBAGIAN UMUM",
          "Seluruh Tim Penjamin Mutu Madrasah Aliyah Swasta Lestara Wiramani periode 2026/2027 - "
          "2027/2028 secara umum sebagai berikut :",
          "II. TUGAS KHUSUS", "1. Pengarah (Komite Madrasah dan Pengawas Madrasah)", "1.1 Memberikan pengarahan",
          "6. Anggota/Seksi-seksi", "6.5 Membantu dan bekerja sama dengan Tim Penjamin Mutu lainnya.",
          "NIP. 197501012005011001"})
        EXPECT_TRUE(l2.contains(QString::fromUtf8(text))) << text << "\n" << l2.toStdString();
    // The comma tells a signature block from the headings, which go on with "KEPALA MADRASAH
    // ALIYAH". One block each is expected for the decree and for its two appendices.
    EXPECT_EQ(back.text.count(QStringLiteral("KEPALA MADRASAH,")), 3) << "three signature blocks";

    // The considerations and legal bases are justified: every line of a paragraph but its last
    // ends at the right margin (595.28 - 44), none beyond it.
    QMap<int, qreal> lineEnds; // by the line's top, on page 1
    // Words whose tops round to the same whole point count as one line, and the line keeps the
    // largest right edge among them. Tops of 100.2 and 100.4, for instance, both go under 100.
    for (const testing_support::PdfWord& word : testing_support::words(pdf))
        if (word.page == 0)
            lineEnds[qRound(word.box.top())] = std::max(lineEnds.value(qRound(word.box.top())), word.box.right());
    // A4 is 595.28 points wide, so the margin lies at 551.28. With one point of tolerance either
    // way, no line may end beyond 552.28, and a line ending past 550.28 counts as reaching the
    // margin.
    const qreal margin = 595.28 - 44;
    int atMargin = 0;
    for (const qreal end : lineEnds) {
        EXPECT_LE(end, margin + 1);
        atMargin += end > margin - 1 ? 1 : 0;
    }
    // A lower bound is enough, since headings and the last lines of paragraphs rightly end short.
    // Text set flush left would bring few lines to the margin and fall below 14.
    EXPECT_GE(atMargin, 14) << "of " << lineEnds.size() << " lines";
}

TEST_F(ReportTest, ADecreeWithoutDatesNumberPeriodMembersOrFontsStillComesOut)
{
    // Just the id, the year and a blank number are set; everything else keeps what SkTpmDoc starts
    // with. The tests below show what is printed in place of each missing value.
    SkTpmDoc d;
    d.id = QStringLiteral("d");
    d.tahun = 2027;
    d.nomor = QStringLiteral("   ");
    // Two kinds of missing font are tried at once: a resource path that does not exist and a file
    // path that does not exist.
    service->decreeRegularFontPath = QStringLiteral(":/fonts/NoSuchFace.ttf");
    service->decreeBoldFontPath = QStringLiteral("/nonexistent/BookmanOldStyle-Bold.ttf");
    const ReadBack back = readBack(wait(service->generateSkTpmPdf(d)), QStringLiteral("sk_tpm_kosong"));
    EXPECT_EQ(back.pageCount(), 5);
    EXPECT_FALSE(back.fonts.join(",").contains(QStringLiteral("Bonum")));
    EXPECT_TRUE(back.fonts.join(",").contains(QStringLiteral("LiberationSerif"))) << back.fonts.join(",").toStdString();
    // A number of nothing but blanks counts as missing and leaves dots to fill in by hand. The
    // pages[] entries keep their line ends, so these phrases must stand on one line, while the
    // flatPage() checks accept a wrapped one.
    EXPECT_TRUE(back.pages[0].contains(QStringLiteral("NOMOR ........ TAHUN 2027")));
    // Where a date is missing the year still comes from tahun, so dots stand for the day and month
    // and 2027 follows them.
    EXPECT_TRUE(back.flatPage(1).contains(QStringLiteral("tanggal ........ 2027;")));
    EXPECT_TRUE(back.pages[1].contains(QStringLiteral("pada tanggal .................... 2027")));
    EXPECT_TRUE(back.flatPage(1).contains(QStringLiteral("periode ....................,")));
    EXPECT_TRUE(back.pages[1].contains(QStringLiteral("............................")));
    // Without a NIP the whole line is left out; it gets no dots, unlike the name above it.
    EXPECT_FALSE(back.text.contains(QStringLiteral("NIP.")));
    // No place was set in this test, so "Marunggi" comes from a default.
    EXPECT_TRUE(back.pages[1].contains(QStringLiteral("Ditetapkan di Marunggi")));
    // This is the row of dashes that skTpmMemberRows() returns for an empty member list.
    EXPECT_TRUE(back.pages[2].contains(QStringLiteral("1. - - -")));
    // The search minds upper and lower case, so the "periode" of the running text, checked
    // separately on two pages, is not counted here.
    EXPECT_EQ(back.text.count(QStringLiteral("PERIODE ....................")), 2);
    EXPECT_TRUE(back.flatPage(3).contains(QStringLiteral("periode .................... secara umum")));

    // A font that failed is tried again on the next decree.
    service->decreeRegularFontPath = QStringLiteral(":/fonts/TeXGyreBonum-Regular.otf");
    service->decreeBoldFontPath = QStringLiteral(":/fonts/TeXGyreBonum-Bold.otf");
    // The same service object is used again with the same decree, so a service that held on to the
    // earlier fallback would still print without Bonum here.
    EXPECT_TRUE(readBack(wait(service->generateSkTpmPdf(d))).fonts.join(",").contains(QStringLiteral("Bonum")));
}

TEST_F(ReportTest, ALongMemberListRunsOntoAFurtherPageWithoutRepeatingTheHeader)
{
    SkTpmDoc d = decree();
    d.members.clear();
    // "Anggota 1" to "Anggota 40" do not have the form of a section, so each takes a number of its
    // own and row 40 is surely the last.
    for (int i = 1; i <= 40; ++i)
        d.members.push_back(
            {QStringLiteral("Anggota %1").arg(i), QStringLiteral("Guru %1").arg(i), QStringLiteral("Guru")});
    const ReadBack back = readBack(wait(service->generateSkTpmPdf(d)), QStringLiteral("sk_tpm_panjang"));
    // One page more than the usual five. The test stops on any other count because the checks
    // below index pages up to number 4.
    ASSERT_EQ(back.pageCount(), 6) << "Lampiran I on two pages";
    EXPECT_TRUE(back.pages[2].contains(QStringLiteral("1. Anggota 1 Guru 1 Guru")));
    EXPECT_FALSE(back.pages[2].contains(QStringLiteral("40. Anggota 40")));
    EXPECT_TRUE(back.pages[3].contains(QStringLiteral("40. Anggota 40 Guru 40 Guru")));
    EXPECT_EQ(back.text.count(QStringLiteral("Jabatan di Sekolah")), 1) << "the header row is not repeated";
    EXPECT_TRUE(back.pages[3].contains(QStringLiteral("KEPALA MADRASAH,"))) << "the signature follows the last row";
    EXPECT_FALSE(back.pages[3].contains(QStringLiteral("LAMPIRAN")));
    EXPECT_TRUE(back.pages[4].contains(QStringLiteral("LAMPIRAN II")));
}

TEST_F(ReportTest, TheSigningListNumbersTheNamesThenTheBlankRows)
{
    // Two blank rows are asked for and four names given, of which one is all blanks and one is
    // null. Those two are dropped before numbering, so Ani and Budi become 1 and 2 and the blank
    // rows become 3 and 4. The second heading is passed in mixed case and expected in capitals.
    const ReadBack back =
        readBack(wait(service->generatePemiluPdf(
                     2, {QStringLiteral("  Ani Lestari "), QStringLiteral("   "), QString(), QStringLiteral("Budi")},
                     QStringLiteral(" Pemilihan Ketua OSIS "), QStringLiteral("Pemilihan pekan raya"),
                     QStringLiteral(" 7A "), QStringLiteral("Siti Aminah"))),
                 QStringLiteral("pemilu"));
    EXPECT_EQ(back.pageCount(), 1);
    EXPECT_EQ(back.pageSize, QStringLiteral("595 x 842"));
    EXPECT_TRUE(back.text.contains(QStringLiteral("PEMILIHAN PEKAN RAYA\n")));
    EXPECT_TRUE(back.text.contains(QStringLiteral("Pemilihan Ketua OSIS\n")));
    EXPECT_TRUE(back.text.contains(QStringLiteral("KELAS : 7A\n")));
    EXPECT_TRUE(back.text.contains(QStringLiteral("WALI KELAS : Siti Aminah\n")));
    EXPECT_TRUE(back.text.contains(QStringLiteral("NO NAMA TTD")));
    EXPECT_EQ(back.line(QStringLiteral("1 ")), QStringLiteral("1 Ani Lestari"));
    EXPECT_EQ(back.line(QStringLiteral("2 ")), QStringLiteral("2 Budi"));
    // A blank row prints its number and nothing after it, so the line must equal "3" exactly. No
    // space is put in the search text, as the line may end right after the digit.
    EXPECT_EQ(back.line(QStringLiteral("3")), QStringLiteral("3"));
    EXPECT_EQ(back.line(QStringLiteral("4")), QStringLiteral("4"));
    EXPECT_TRUE(back.line(QStringLiteral("5")).isEmpty());
    EXPECT_FALSE(back.text.contains(QStringLiteral("Wiramani Mobile")));

    // The expected row count follows from the names that are not blank plus the blank rows, with a
    // negative number taken as zero and the result raised to at least 1.
    const struct {
        const char* name;
        int blank;
        QStringList names;
        int rows;
    } cases[] = {{"negative blank rows add none", -3, {QStringLiteral("Ani")}, 1},
                 {"no name and no blank row keep row 1", 0, {}, 1},
                 {"blank names only", 0, {QStringLiteral(" ")}, 1},
                 {"blank rows only", 3, {}, 3}};
    for (const auto& c : cases) {
        const ReadBack b = readBack(wait(service->generatePemiluPdf(c.blank, c.names, QStringLiteral("  "),
                                                                    QStringLiteral("pemilu"), QStringLiteral(" "))));
        // line() returns an empty string when nothing matches, so this pair fixes the number of
        // rows: for 3 there is a line starting with "3" and none starting with "4".
        EXPECT_TRUE(b.line(QString::number(c.rows)).startsWith(QString::number(c.rows))) << c.name;
        EXPECT_TRUE(b.line(QString::number(c.rows + 1)).isEmpty()) << c.name;
        // The class is blank and no homeroom teacher is passed, so both "KELAS :" and "WALI KELAS
        // :" must be gone; the one search covers both.
        EXPECT_FALSE(b.text.contains(QStringLiteral("KELAS"))) << c.name;
        EXPECT_TRUE(b.text.contains(QStringLiteral("PEMILU\n"))) << c.name;
    }
}

TEST_F(ReportTest, ALongSigningListFlowsOntoFurtherPagesWithoutItsHeaderRow)
{
    QStringList names;
    // The names are padded to two digits, "Pemilih 01" to "Pemilih 45". With the 5 blank rows the
    // list has 50 rows, which do not fit on one page.
    for (int i = 1; i <= 45; ++i)
        names << QStringLiteral("Pemilih %1").arg(i, 2, 10, QLatin1Char('0'));
    const ReadBack back =
        readBack(wait(service->generatePemiluPdf(5, names, QString(), QStringLiteral("Daftar Hadir"))),
                 QStringLiteral("pemilu_panjang"));
    ASSERT_EQ(back.pageCount(), 2);
    EXPECT_EQ(back.text.count(QStringLiteral("NO NAMA TTD")), 1);
    EXPECT_TRUE(back.pages[1].contains(QStringLiteral("45 Pemilih 45")));
    // Row 50 is blank and the last one, so its number is either alone on a line or the very end of
    // the page's text, depending on what follows it.
    EXPECT_TRUE(back.pages[1].contains(QStringLiteral("\n50\n"))
                || back.pages[1].trimmed().endsWith(QStringLiteral("50")));
}

} // namespace
} // namespace pdf_bk_tests
