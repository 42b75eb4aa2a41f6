// The fee archive offscreen on 15 March 2026 as the treasurer on the small fee school: the month
// cells and arrears of a student without payments, the counters over every student and over the
// class filter, the badges of a low-income student with a scholarship, and "Tanpa Kelas"; a school
// of 207 drawn a batch of rows at a time as the view scrolls; and the demo school's counters, which
// say what they count beside a table of ticked months.
#include "config/routes.h"
#include "screens/bendahara/spp_archive_screen.h"
#include "services/bendahara_service.h"
#include "widgets/elided_label.h"
#include "widgets/resizable_table.h"
#include "widgets/zoomable_scroll_view.h"

#include "fee_school.h"

#include "app_support/layout_checks.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "localbase/testing/test_server.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/drop_down.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace ts = testing_support;
using namespace fee_school;

namespace {

class SppArchiveScreenTest : public ts::ScreenTest<localbase::testing::LocalbaseTest> {
protected:
    localbase::testing::TestServerOptions options() const override
    {
        localbase::testing::TestServerOptions o;
        o.setupSql =
            kFeeSchool
            + QStringLiteral("INSERT INTO spp_payments (student_id, year, month, amount, paid, locked) "
                             "SELECT '%1', 2025, m, 150000, true, true FROM generate_series(1, 12) m;"
                             "INSERT INTO spp_payments (student_id, year, month, amount, paid, locked) "
                             "SELECT '%2', 2025, m, 75000, true, true FROM generate_series(1, 9) m;"
                             "INSERT INTO spp_scholarships (student_id, type, value) VALUES ('%2', 'persen', 50);")
                  .arg(kStudent1, kStudent2);
        return o;
    }
    void prepare() override
    {
        ScreenTest::prepare();
        ts::createStaff(localbase(), QStringLiteral("bendahara@t.id"), QStringLiteral("Sri"),
                        QStringLiteral("bendahara"));
    }
    BendaharaSppArchiveScreen* archive() const
    {
        return qobject_cast<BendaharaSppArchiveScreen*>(navigator->currentPage());
    }
    QWidget* rowOf(const QString& studentId) const
    {
        for (QWidget* strip : archive()->findChildren<QWidget*>("tableStrip"))
            if (strip->isVisible() && strip->property("studentId").toString() == studentId)
                return strip;
        return nullptr;
    }
    QStringList cellsOf(const QString& studentId) const
    {
        QStringList kinds;
        QWidget* row = rowOf(studentId);
        if (!row)
            return kinds;
        for (QWidget* cell : row->findChildren<QWidget*>())
            if (cell->objectName().startsWith("month"))
                kinds << cell->objectName().mid(5, 1);
        return kinds;
    }

    platform::ScopedOverride<platform::ManualClock> clock{QDateTime(QDate(2026, 3, 15), QTime(9, 0))};
};

TEST_F(SppArchiveScreenTest, CountsArrearsOverEveryStudentAndTheFilteredOnes)
{
    signIn(QStringLiteral("bendahara@t.id"), QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::bendaharaSppArchive);
    ASSERT_TRUE(ts::waitUntil([&] { return archive() && !archive()->isLoading(); }, 8000));
    EXPECT_EQ(
        archive()->findChild<QLabel*>("archiveSummary")->text(),
        "Tahun Ajaran 2025/2026\nTotal siswa terekap: 7 (semua siswa, tanpa batas kelas)\n"
        "Siswa lunas (12/12): 1 • Siswa belum lunas (12/12): 6\nBelum lunas (jatuh tempo): 45 • Total sel (12 bulan × "
        "7 siswa): 84");
    EXPECT_EQ(archive()->findChild<QLabel*>("archiveArrears")->text(), "Siswa menunggak: 5");
    // No payment: nine crosses (July to March), three dashes (April to June).
    const QString citra = QStringLiteral("5a000000-0000-4000-8000-000000000003");
    EXPECT_EQ(cellsOf(citra).join(""), "AAAAAAAAANNN");
    EXPECT_EQ(rowOf(citra)->property("arrears").toInt(), 9);
    EXPECT_EQ(cellsOf(kStudent1).join(""), "PPPPPPPPPPPP");
    EXPECT_EQ(rowOf(kStudent2)->property("arrears").toInt(), 0);
    EXPECT_NE(rowOf(kStudent2)->findChild<QLabel*>("badgeKm"), nullptr);
    EXPECT_NE(rowOf(kStudent2)->findChild<QLabel*>("badgeB"), nullptr);
    ts::saveGrab(&window, "spp_archive");

    auto* filter = archive()->findChild<toolkit::DropDown*>("classFilter");
    QStringList options;
    for (int i = 0; i < filter->count(); ++i)
        options << filter->comboBox()->itemText(i);
    EXPECT_EQ(options, QStringList({"Semua kelas", "7A (7)", "7B (7)", "9C (9)", "Tanpa Kelas (-)"}));
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(filter, QStringLiteral("7A (7)")));
    EXPECT_TRUE(
        ts::waitUntil([&] { return archive()->findChild<QLabel*>("archiveArrears")->text() == "Siswa menunggak: 1"; }));
    EXPECT_TRUE(archive()
                    ->findChild<QLabel*>("archiveSummary")
                    ->text()
                    .endsWith("Belum lunas (jatuh tempo): 45 • Total sel (12 bulan × 3 siswa): 36"));
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(filter, QStringLiteral("Tanpa Kelas (-)")));
    EXPECT_TRUE(ts::waitUntil([&] { return archive()->filteredStudents().size() == 1; }));
    EXPECT_EQ(archive()->filteredStudents().first().fullName, "Gita Ayu");
    EXPECT_EQ(archive()->table()->widths().size(), 16);
}

// Refused from the start, the archive is its reason with "Coba Lagi", never zero counters over
// "Belum ada data siswa."; the retry shows the grid, and a refused reload later is a notice over it.
TEST_F(SppArchiveScreenTest, AFailedFirstLoadShowsItsReasonAndARefusedReloadKeepsTheGrid)
{
    signIn(QStringLiteral("bendahara@t.id"), QString::fromLatin1(ts::kStaffPassword));
    localbase().db().exec("REVOKE SELECT ON spp_payments FROM authenticated");
    navigator->pushNamed(AppRoutes::bendaharaSppArchive);
    ASSERT_NE(archive(), nullptr);
    const QString failure = ts::waitForLoadError(archive());
    EXPECT_TRUE(failure.startsWith("Gagal memuat: ")) << failure.toStdString();
    EXPECT_TRUE(noticeShows(failure));
    EXPECT_FALSE(archive()->findChild<QLabel*>("archiveSummary")->isVisible());
    EXPECT_FALSE(archive()->findChild<QLabel*>("emptyText")->isVisible());
    QWidget* retry = ts::shownRetryAtBothSizes(&window, archive(), QStringLiteral("spp_archive_refused"));
    ASSERT_NE(retry, nullptr);

    localbase().db().exec("GRANT SELECT ON spp_payments TO authenticated");
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return !archive()->isLoading() && rowOf(kStudent1); }, 8000));
    EXPECT_EQ(cellsOf(kStudent1).join(""), "PPPPPPPPPPPP");

    localbase().db().exec("REVOKE SELECT ON spp_payments FROM authenticated");
    const int before = ts::loadsBegun(archive());
    click(archive()->findChild<QWidget*>("refreshAction"));
    ASSERT_TRUE(ts::waitForLoadAfter(archive(), before));
    EXPECT_TRUE(noticeShows(failure)) << notice().toStdString();
    EXPECT_NE(rowOf(kStudent1), nullptr);
    EXPECT_EQ(ts::shownRetryButton(archive()), nullptr);
}

// The month headers read whole ("Ags", "Sep", "Des"), the badges stand beside the name, not over
// it, and a name longer than its column ends in "…": at the desktop size and at a phone's.
TEST_F(SppArchiveScreenTest, MonthHeadersReadWholeAndBadgesStandBesideTheName)
{
    signIn(QStringLiteral("bendahara@t.id"), QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::bendaharaSppArchive);
    ASSERT_TRUE(ts::waitUntil([&] { return archive() && !archive()->isLoading() && rowOf(kStudent2); }, 8000));
    for (const QSize size : {QSize(1366, 768), QSize(400, 800)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        ASSERT_TRUE(ts::waitUntil([&] { return archive()->width() == size.width(); }));
        ts::saveGrab(&window, QStringLiteral("spp_archive_fit_%1").arg(size.width()));
        QWidget* header = archive()->table()->findChildren<QWidget*>("tableStrip").first();
        QStringList headers;
        for (QLabel* label : header->findChildren<QLabel*>("headerText"))
            headers << label->text();
        EXPECT_TRUE(headers.contains(QStringLiteral("Ags")));
        EXPECT_TRUE(ts::labelsFitOrElide(header));
        QWidget* row = rowOf(kStudent2);
        EXPECT_TRUE(ts::labelsFitOrElide(row));
        auto* name = row->findChild<QLabel*>("studentName");
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(ts::siblingsApart(name->parentWidget()));
        for (const char* badge : {"badgeKm", "badgeB"})
            EXPECT_TRUE(ts::textFitsOrElides(row->findChild<QLabel*>(badge))) << badge;
        // The names take the room the window leaves: whole on the desktop, and the table no
        // narrower than its view; a phone's table scrolls sideways with the names cut at 100.
        if (size.width() == 1366) {
            auto* elided = qobject_cast<ElidedLabel*>(name);
            ASSERT_NE(elided, nullptr);
            EXPECT_FALSE(elided->isElided()) << name->text().toStdString() << " in " << name->width();
            EXPECT_GE(archive()->table()->width(), archive()->table()->parentWidget()->width() - 20);
        }
    }
}

// Two hundred more students in 9C, named so they sort after the seven.
class LargeSppArchiveTest : public SppArchiveScreenTest {
protected:
    localbase::testing::TestServerOptions options() const override
    {
        auto o = SppArchiveScreenTest::options();
        o.setupSql += QStringLiteral("INSERT INTO students (nis, full_name, class_id, economic_status) "
                                     "SELECT 'Z' || n, 'Zaki ' || lpad(n::text, 3, '0'), '%1', 'mampu' "
                                     "FROM generate_series(1, 200) n;")
                          .arg(kClassC);
        return o;
    }
};

TEST_F(LargeSppArchiveTest, DrawsTheFirstRowsAtOnceAndTheRestAsTheViewScrolls)
{
    signIn(QStringLiteral("bendahara@t.id"), QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::bendaharaSppArchive);
    ASSERT_TRUE(ts::waitUntil([&] { return archive() && !archive()->isLoading(); }, 8000));
    ASSERT_EQ(archive()->shownRows(), 207);
    EXPECT_GE(archive()->builtRows(), 40);
    EXPECT_LT(archive()->builtRows(), 207);
    // The counters cover every student, drawn or not.
    EXPECT_TRUE(archive()->findChild<QLabel*>("archiveSummary")->text().contains("Total siswa terekap: 207"));

    auto* bar = archive()->findChild<ZoomableScrollView*>()->verticalScrollBar();
    for (int i = 0; i < 10 && archive()->builtRows() < 207; ++i) {
        const int built = archive()->builtRows();
        ASSERT_NO_FATAL_FAILURE(ts::turnWheelUntil(archive()->findChild<ZoomableScrollView*>(), -20,
                                                   [&] { return bar->value() == bar->maximum(); }));
        ts::waitUntil([&] { return archive()->builtRows() > built; }, 5000);
    }
    EXPECT_EQ(archive()->builtRows(), 207);
    ts::runPosted();
    EXPECT_NE(rowOf(archive()->filteredStudents().last().id), nullptr);

    // A filter starts the drawing over from its first rows.
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(archive()->findChild<toolkit::DropDown*>("classFilter"), 3));
    EXPECT_TRUE(ts::waitUntil([&] { return archive()->shownRows() == 201; })) << archive()->shownRows();
    EXPECT_LT(archive()->builtRows(), 201);
}

// The demo school in the middle of the year: nearly every due month is ticked while no student has
// paid all twelve yet. The counters say what they count, so the two read together.
class SppArchiveDemoTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    int count(const QString& query) { return localbase().db().scalar(query).toInt(); }
};

TEST_F(SppArchiveDemoTest, TheCountersOfTheDemoYearSayWhatTheyCountBesideTheTicks)
{
    signIn(QStringLiteral("bendahara@demo.wiramani.id"));
    navigator->pushNamed(AppRoutes::bendaharaSppArchive);
    BendaharaSppArchiveScreen* screen = nullptr;
    ASSERT_TRUE(ts::waitUntil(
        [&] {
            screen = qobject_cast<BendaharaSppArchiveScreen*>(navigator->currentPage());
            return screen && !screen->isLoading();
        },
        15000));
    const int start = BendaharaService::getCurrentAcademicYear(QDateTime::currentDateTime());
    const int students = count("SELECT count(*) FROM students");
    const int fullYear = count(QStringLiteral("SELECT count(*) FROM (SELECT student_id FROM spp_payments WHERE year = "
                                              "%1 AND paid GROUP BY student_id HAVING count(DISTINCT month) = 12) f")
                                   .arg(start));
    const int paidAllDue =
        students
        - count(QStringLiteral("SELECT count(DISTINCT s.id) FROM students s CROSS JOIN generate_series(1, 12) m "
                               "WHERE make_date(%1 + (m + 5) / 12, 1 + (m + 5) % 12, 1) <= current_date AND NOT "
                               "EXISTS (SELECT 1 FROM spp_payments p WHERE p.student_id = s.id AND p.year = %1 "
                               "AND p.month = m AND p.paid)")
                    .arg(start));
    ASSERT_GT(paidAllDue, students / 2) << "most rows are ticked through this month";
    const QString summary = screen->findChild<QLabel*>(QStringLiteral("archiveSummary"))->text();
    EXPECT_TRUE(summary.contains(QStringLiteral("Siswa lunas (12/12): %1 • Siswa belum lunas (12/12): %2")
                                     .arg(fullYear)
                                     .arg(students - fullYear)))
        << summary.toStdString();
    EXPECT_FALSE(summary.contains(QStringLiteral("belum bayar"))) << "they have paid what is due";
    // The month boxes of the table: twelve for each student shown.
    EXPECT_TRUE(
        summary.endsWith(QStringLiteral("Total sel (12 bulan × %1 siswa): %2").arg(students).arg(12 * students)))
        << summary.toStdString();
    window.resize(1366, 768);
    ASSERT_TRUE(ts::waitUntil([&] { return screen->width() == 1366; }));
    ts::saveGrab(&window, QStringLiteral("spp_archive_demo"));
}

} // namespace
