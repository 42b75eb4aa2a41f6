// The low-income register offscreen on 15 March 2026 as the treasurer on the small fee school: who
// is listed (never another status, whatever its scholarships), the order with a student without
// class first, the scholarship texts cut to whole numbers, the class filter, and the PDF read back.
#include "config/routes.h"
#include "screens/bendahara/kurang_mampu_screen.h"
#include "widgets/painted_list.h"
#include "widgets/resizable_table.h"

#include "fee_school.h"

#include "app_support/painted_rows.h"
#include "app_support/pdf_read_back.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "localbase/testing/test_server.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/opener.h"
#include "platform/services.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/drop_down.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ts = testing_support;
using namespace fee_school;

namespace {

// Signs in the treasurer against a test server, opens the low-income register and compares what
// the screen paints with what its PDF says when read back. Database rows, clock and documents
// folder are fixed before the screen exists, so each expected text follows from the SQL set up
// here. The PDF builder takes a plain register, a signer and a date, so one test calls it without
// a server or a screen. The screen tests read and print asynchronously: each step waits for a
// visible result before the next, and later steps build on the filter and rows earlier ones left.
class KurangMampuTest : public ts::ScreenTest<localbase::testing::LocalbaseTest> {
protected:
    // Adds one case of each kind to the shared school: Ani with an active percentage, Fajar with
    // an active amount and a nisn, Gita without a class and with an inactive scholarship. Budi
    // holds an active 100 percent but keeps the status "mampu", so a list built from scholarships
    // instead of status would show him.
    localbase::testing::TestServerOptions options() const override
    {
        localbase::testing::TestServerOptions o;
        // The call to arg binds before the plus, so the placeholders are filled in the second text
        // alone: %1 becomes Ani's id and %2 Budi's.
        o.setupSql = kFeeSchool
                     + QStringLiteral("UPDATE students SET economic_status = 'kurang_mampu', nisn = '0099' "
                                      "WHERE nis = '1006';"
                                      "UPDATE students SET economic_status = 'kurang_mampu' WHERE nis = '1007';"
                                      "INSERT INTO spp_scholarships (student_id, type, value, active) VALUES "
                                      "('%1', 'persen', 12.7, true), "
                                      "('5c000000-0000-4000-8000-000000000006', 'nominal', 1500000.9, true), "
                                      "('5c000000-0000-4000-8000-000000000007', 'persen', 50, false), "
                                      "('%2', 'persen', 100, true);")
                           .arg(kStudent2, kStudent1);
        return o;
    }
    // The base preparation runs first; the staff account is then created in the server it works
    // with, ahead of any sign-in.
    void prepare() override
    {
        ScreenTest::prepare();
        ts::createStaff(localbase(), QStringLiteral("bendahara@t.id"), QStringLiteral("Sri Wahyuni"),
                        QStringLiteral("bendahara"));
    }
    // Null while another page is current, which is why the first wait tests the pointer before
    // asking whether the page is loading. The page is looked up anew on each call.
    BendaharaKurangMampuScreen* screen() const
    {
        return qobject_cast<BendaharaKurangMampuScreen*>(navigator->currentPage());
    }
    // The texts of the cells named `name`, row by row, as the painted rows draw them ("…" where cut).
    QStringList cells(const QString& name) const
    {
        QStringList texts;
        const auto* rows = screen()->table()->findChild<PaintedList*>(QStringLiteral("tableRows"));
        // Missing or hidden rows give an empty list, so a wait for a non-empty result also waits
        // for the rows to be visible.
        if (!rows || !rows->isVisible())
            return texts;
        // The totals are a row of the same view, but their cells carry other names, so asking for
        // "studentName" yields students alone.
        for (int row = 0; row < rows->rowCount(); ++row)
            for (int column = 0; column < rows->rowAt(row).cells.size(); ++column)
                if (rows->rowAt(row).cells.at(column).name == name)
                    texts << rows->cellLayout(row, column).shownText;
        return texts;
    }

    // Any moment in March 2026 falls in the school year 2025/2026, which the year label and the
    // PDF's file name both depend on.
    platform::ScopedOverride<platform::ManualClock> clock{QDateTime(QDate(2026, 3, 15), QTime(9, 0))};
    // Must stay declared before the folders override, whose initialiser takes its path; members
    // are built in declaration order and destroyed in reverse, so the directory also outlives the
    // override.
    QTemporaryDir home;
    platform::ScopedOverride<platform::TempFolders> folders{home.path()};
    platform::ScopedOverride<platform::RecordingOpener> opener;
};

// One continuous session: list, keyboard search, PDF, class filter, saved PDF, then two failures.
// The order matters, since the final check expects the single row left by the filter chosen
// midway.
TEST_F(KurangMampuTest, ListsLowIncomeStudentsWithTheirScholarshipByClassAndPrintsThem)
{
    signIn(QStringLiteral("bendahara@t.id"), QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::bendaharaKurangMampu);
    ASSERT_TRUE(ts::waitUntil([&] { return screen() && !screen()->isLoading(); }, 8000));
    EXPECT_EQ(screen()->findChild<QLabel*>("yearLabel")->text(), "Tahun Ajaran 2025/2026");
    EXPECT_EQ(screen()->findChild<QLabel*>("studentCount")->text(), "Siswa: 3");
    EXPECT_EQ(cells("studentName"), QStringList({"Gita Ayu", "Ani Lestari", "Fajar Nugroho"}));
    // Gita's 50 percent is inactive and counts as no scholarship, so her amount is a dash and the
    // total below is 2 for three students.
    EXPECT_EQ(cells("hasScholarship"), QStringList({"Tidak", "Ya", "Ya"}));
    // A percentage keeps its decimals after a comma; an amount is whole rupiah.
    EXPECT_EQ(cells("amount"), QStringList({"—", "12,7%", "Rp 1.500.000"}));
    EXPECT_EQ(cells("totalText"), QStringList({"Total 3 siswa"}));
    EXPECT_EQ(cells("totalScholarships"), QStringList({"2"}));
    // One view paints the rows, the totals last, drawn under the last student; typed letters find a
    // student and never the totals.
    PaintedList* rows = ts::paintedList(screen()->table(), QStringLiteral("tableRows"));
    ASSERT_EQ(rows->rowCount(), 4);
    EXPECT_EQ(rows->rowAt(3).key, "total");
    EXPECT_GE(rows->cellRect(3, 2).top(), rows->cellRect(2, 2).bottom());
    EXPECT_EQ(rows->rowAt(1).key, kStudent2) << "a row is its student's";
    // The click puts the focus on the rows and starts from row 0, so reaching row 2 proves that
    // the typed "fa" found Fajar.
    ASSERT_NO_FATAL_FAILURE(ts::clickRow(rows, 0, 2));
    ASSERT_NO_FATAL_FAILURE(ts::typeIntoFocus(&window, QStringLiteral("fa")));
    EXPECT_EQ(rows->currentRow(), 2);
    // The letter extends the search to "fat". Taken as a new search, "t" would match the totals
    // row, whose text begins with "Total".
    ASSERT_NO_FATAL_FAILURE(ts::typeIntoFocus(&window, QStringLiteral("t")));
    EXPECT_EQ(rows->currentRow(), 2) << "no name starts with \"fat\"; the totals are never found";
    EXPECT_EQ(screen()->table()->widths(), QList<double>({24, 90, 130, 80, 56, 60, 100}));
    ts::saveGrab(&window, "kurang_mampu");

    // A copy of the register with all classes, so choosing a filter later does not alter it.
    const LowIncomeRegister all = screen()->shown();
    EXPECT_EQ(all.fileName(), "arsip_kurang_mampu_2025.pdf");
    const QByteArray bytes = ts::waitFor(kurangMampuPdf(all, QStringLiteral("Sri Wahyuni"), QDate(2026, 3, 15)));
    const ts::PdfReadBack read = ts::readBack(bytes, QStringLiteral("/tmp/shots/kurang_mampu"), QStringLiteral("all"));
    for (const QString& font : ts::fonts(bytes))
        EXPECT_TRUE(font.endsWith(" yes")) << font.toStdString();
    EXPECT_TRUE(read.text.contains("ARSIP SISWA KURANG MAMPU"));
    EXPECT_TRUE(read.text.contains("Arsip hanya-baca — Dicetak 15/03/2026"));
    // Fajar is printed under his nisn 0099 instead of his nis 1006, while Gita, who has no nisn,
    // falls back to 1007. The amount 1500000.9 is cut, not rounded up to 1.500.001.
    EXPECT_EQ(ts::lineStarting(read.text, "3 0099"), "3 0099 Fajar Nugroho 9C Ya Ya Rp 1.500.000");
    EXPECT_EQ(ts::lineStarting(read.text, "1 1007"), "1 1007 Gita Ayu - Ya Tidak —");
    // The two figures after the label are the low-income students, 3, and those with an active
    // scholarship, 2.
    EXPECT_EQ(ts::lineStarting(read.text, "Total 3"), "Total 3 siswa 3 2");
    EXPECT_TRUE(read.text.contains("( Sri Wahyuni )"));

    auto* filter = screen()->findChild<toolkit::DropDown*>("classFilter");
    QStringList options;
    for (int i = 0; i < filter->count(); ++i)
        options << filter->comboBox()->itemText(i);
    // Classes come from the listed students: 7B has none and is not offered, and Gita's missing
    // class adds no entry.
    EXPECT_EQ(options, QStringList({"Semua kelas", "7A (7)", "9C (9)"}));
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(filter, QStringLiteral("9C (9)")));
    // The count and the table are drawn anew after the choice's own signal has returned.
    EXPECT_TRUE(ts::waitUntil([&] {
        return screen()->findChild<QLabel*>("studentCount")->text() == "Siswa: 1" && !cells("studentName").isEmpty();
    })) << screen()->findChild<QLabel*>("studentCount")->text().toStdString();
    EXPECT_EQ(cells("studentName"), QStringList({"Fajar Nugroho"}));
    EXPECT_EQ(cells("totalText"), QStringList({"Total 1 siswa"}));
    EXPECT_EQ(screen()->shown().students.size(), 1);

    // The printed register follows the filter and is saved from its own dialog.
    click(screen()->findChild<QWidget*>(QStringLiteral("pdfAction")));
    ASSERT_NE(ts::waitForDialog(&window, 20000), nullptr);
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("dialogTitle"))->text(), "Arsip Kurang Mampu PDF");
    click(inDialog(QStringLiteral("action_save")));
    // The name carries the year but not the class, so a filtered register is saved under the same
    // name as the full one.
    const QString file = QDir(folders->documents()).filePath(QStringLiteral("arsip_kurang_mampu_2025.pdf"));
    ASSERT_TRUE(noticeShows(QStringLiteral("Tersimpan di ") + file, 15000)) << notice().toStdString();
    // The notice can show before the export has ended; the next click on the PDF action needs the
    // previous export finished.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen()->isExporting(); }, 5000));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const ts::PdfReadBack filtered = ts::readBack(saved.readAll());
    EXPECT_EQ(ts::lineStarting(filtered.text, "Total 1"), "Total 1 siswa 1 1");
    EXPECT_FALSE(filtered.text.contains("Gita Ayu"));

    // Faces that cannot be read end the export with its notice.
    QTemporaryDir noFaces;
    // An empty directory holds no font files, so building the PDF fails. The setting stays for the
    // rest of the test, which prints nothing more.
    screen()->setFontFolder(noFaces.path());
    click(screen()->findChild<QWidget*>(QStringLiteral("pdfAction")));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal: ")); }, 8000))
        << notice().toStdString();
    EXPECT_TRUE(ts::waitUntil([&] { return !screen()->isExporting(); }, 5000));

    // A refused read says so; the rows shown stay.
    localbase().db().exec("REVOKE SELECT ON spp_scholarships FROM authenticated;");
    click(screen()->findChild<QWidget*>(QStringLiteral("refreshAction")));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal memuat: ")); }, 5000))
        << notice().toStdString();
    // Given back after the failure notice has appeared; earlier, the refresh might still have
    // succeeded.
    localbase().db().exec("GRANT SELECT ON spp_scholarships TO authenticated;");
    EXPECT_FALSE(screen()->isLoading());
    // The failed refresh leaves both the rows and the chosen class in place: Fajar alone, not an
    // empty table and not all three.
    EXPECT_EQ(cells("studentName"), QStringList({"Fajar Nugroho"}));
}

TEST(KurangMampuPdf, AnEmptyRegisterStillPrintsItsHeaderOnceAndTheTotalRow)
{
    LowIncomeRegister none;
    none.year = 2025;
    const ts::PdfReadBack empty =
        ts::readBack(ts::waitFor(kurangMampuPdf(none, QStringLiteral("Bendahara"), QDate(2026, 1, 2))));
    EXPECT_EQ(empty.pages, 1);
    // Zero students, zero low-income and zero scholarships: the total row is printed even with no
    // rows above it.
    EXPECT_EQ(ts::lineStarting(empty.text, "Total 0"), "Total 0 siswa 0 0");
    EXPECT_TRUE(empty.text.contains("( Bendahara )"));

    // Many students run over pages with the table's header printed once.
    LowIncomeRegister many;
    many.year = 2025;
    // Ninety rows, named "Siswa 1" to "Siswa 90", are more than one page holds. They have no class
    // and no scholarship, which the builder must accept.
    for (int i = 0; i < 90; ++i) {
        StudentModel s;
        s.id = QStringLiteral("s%1").arg(i);
        s.nis = QStringLiteral("%1").arg(2000 + i);
        s.fullName = QStringLiteral("Siswa %1").arg(i + 1);
        s.economicStatus = QStringLiteral("kurang_mampu");
        many.students << s;
    }
    const ts::PdfReadBack long_ =
        ts::readBack(ts::waitFor(kurangMampuPdf(many, QStringLiteral("Sri"), QDate(2026, 1, 2))),
                     QStringLiteral("/tmp/shots/kurang_mampu"), QStringLiteral("many"));
    EXPECT_GE(long_.pages, 2);
    // "Besaran" is a heading of the table, so one occurrence means the header is not repeated,
    // while the title below is counted once for each page.
    EXPECT_EQ(long_.text.count("Besaran"), 1);
    EXPECT_EQ(long_.text.count("ARSIP SISWA KURANG MAMPU"), long_.pages);
    EXPECT_TRUE(long_.text.contains("- Halaman 2"));
}

// Refused from the start, the register is its reason with "Coba Lagi", never "Siswa: 0" over
// "Belum ada data."; the retry, once the scholarships may be read, shows the register.
TEST_F(KurangMampuTest, AFailedFirstLoadShowsItsReasonAndTheRetryShowsTheRegister)
{
    signIn(QStringLiteral("bendahara@t.id"), QString::fromLatin1(ts::kStaffPassword));
    // Revoked before the page is pushed, because opening the page starts its first read.
    localbase().db().exec("REVOKE SELECT ON spp_scholarships FROM authenticated");
    navigator->pushNamed(AppRoutes::bendaharaKurangMampu);
    ASSERT_NE(screen(), nullptr);
    const QString failure = ts::waitForLoadError(screen());
    EXPECT_TRUE(failure.startsWith("Gagal memuat: ")) << failure.toStdString();
    // The same wording appears twice, as the page's own reason and as a notice.
    EXPECT_TRUE(noticeShows(failure));
    EXPECT_FALSE(screen()->findChild<QLabel*>("studentCount")->isVisible());
    EXPECT_FALSE(screen()->findChild<QLabel*>("emptyText")->isVisible());
    QWidget* retry = ts::shownRetryAtBothSizes(&window, screen(), QStringLiteral("kurang_mampu_refused"));
    ASSERT_NE(retry, nullptr);

    // The right must be back before the click, since the retry reads at once and would otherwise
    // be refused again.
    localbase().db().exec("GRANT SELECT ON spp_scholarships TO authenticated");
    click(retry);
    // Waits for the three rows as well as the end of loading, as the table may be drawn after the
    // read is done.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen()->isLoading() && cells("studentName").size() == 3; }, 8000));
    EXPECT_EQ(screen()->findChild<QLabel*>("studentCount")->text(), "Siswa: 3");
    EXPECT_EQ(ts::shownRetryButton(screen()), nullptr);
}

} // namespace
