#include "platform/safe_file_name.h"

#include <gtest/gtest.h>

using platform::safeFileName;

namespace {

TEST(PlatformSafeFileName, ReplacesEverythingOutsideThePortableSet)
{
    struct Case {
        QString name;
        QString expected;
    };
    const QList<Case> cases{
        {QStringLiteral("Rapor_Kelas-7A.v2.pdf"), QStringLiteral("Rapor_Kelas-7A.v2.pdf")},
        {QStringLiteral("Rapor Siswa 7A.pdf"), QStringLiteral("Rapor_Siswa_7A.pdf")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral(".._.._etc_passwd")},
        {QStringLiteral("..\\..\\Windows\\win.ini"), QStringLiteral(".._.._Windows_win.ini")},
        {QStringLiteral("C:\\Users\\guru\\nilai.xlsx"), QStringLiteral("C__Users_guru_nilai.xlsx")},
        {QStringLiteral("a/b:c*d?e\"f<g>h|i"), QStringLiteral("a_b_c_d_e_f_g_h_i")},
        {QStringLiteral("Nilai Siswa Kelas Ⅶ – Ganjil"), QStringLiteral("Nilai_Siswa_Kelas_____Ganjil")},
        {QStringLiteral("Muhammad Fauzi Ramadhani (Dwi) née Müller"),
         QStringLiteral("Muhammad_Fauzi_Ramadhani__Dwi__n_e_M_ller")},
        {QStringLiteral("شهادة أحمد.pdf"), QStringLiteral("__________.pdf")},
        {QStringLiteral("Daftar 😀.xlsx"), QStringLiteral("Daftar__.xlsx")}, // one '_' for the emoji's two UTF-16 units
        {QStringLiteral("tab\tnew\nline\r"), QStringLiteral("tab_new_line_")},
        {QStringLiteral("  "), QStringLiteral("__")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(safeFileName(c.name), c.expected) << c.name.toStdString();
}

TEST(PlatformSafeFileName, NeverNamesAFolderOrADevice)
{
    struct Case {
        QString name;
        QString expected;
    };
    const QList<Case> cases{
        {QString(), QStringLiteral("_")},
        {QStringLiteral("."), QStringLiteral("_")},
        {QStringLiteral(".."), QStringLiteral("__")},
        {QStringLiteral("..."), QStringLiteral("___")},
        {QStringLiteral("CON"), QStringLiteral("_CON")},
        {QStringLiteral("nul.txt"), QStringLiteral("_nul.txt")},
        {QStringLiteral("Com1.pdf"), QStringLiteral("_Com1.pdf")},
        {QStringLiteral("LPT9"), QStringLiteral("_LPT9")},
        {QStringLiteral("COM0"), QStringLiteral("COM0")},
        {QStringLiteral("CONSOLE.pdf"), QStringLiteral("CONSOLE.pdf")},
        {QStringLiteral(".hidden"), QStringLiteral(".hidden")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(safeFileName(c.name), c.expected) << c.name.toStdString();
}

TEST(PlatformSafeFileName, CapsTheLengthAndKeepsTheExtension)
{
    struct Case {
        QString name;
        int maxLength;
        QString expected;
    };
    const QString longName = QString(200, u'a');
    const QList<Case> cases{
        {longName + QStringLiteral(".xlsx"), 120, QString(115, u'a') + QStringLiteral(".xlsx")},
        {longName, 120, QString(120, u'a')},
        {QStringLiteral("Rapor Semester Ganjil.pdf"), 10, QStringLiteral("Rapor_.pdf")},
        {QStringLiteral("abc.") + QString(30, u'x'), 10,
         QStringLiteral("abc.xxxxxx")}, // an extension that does not fit is cut like the rest
        {QStringLiteral(".profile-data"), 5, QStringLiteral(".prof")},
        {QStringLiteral("con.pdf"), 7, QStringLiteral("_co.pdf")},
        {QStringLiteral("...."), 2, QStringLiteral("__")},
        {QStringLiteral("name"), 0, QStringLiteral("n")},
        {QStringLiteral("short.pdf"), 120, QStringLiteral("short.pdf")},
    };
    for (const Case& c : cases) {
        const QString safe = safeFileName(c.name, c.maxLength);
        EXPECT_EQ(safe, c.expected) << c.name.toStdString() << " / " << c.maxLength;
        EXPECT_LE(safe.size(), std::max(c.maxLength, 1));
    }
}

} // namespace
