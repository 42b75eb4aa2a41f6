// The fee archive offscreen on 15 March 2026 as the treasurer on the small fee school: the month
// cells and arrears of a student without payments, the counters over every student and over the
// class filter, the badges of a low-income student with a scholarship, and "Tanpa Kelas"; a school
// of 207 painted at once, its last row reached by the wheel; and the demo school's counters, which
// say what they count beside a table of ticked months.
#include "config/routes.h"
#include "screens/bendahara/spp_archive_screen.h"
#include "services/bendahara_service.h"
#include "widgets/painted_list.h"
#include "widgets/resizable_table.h"
#include "widgets/zoomable_scroll_view.h"

#include "fee_school.h"

#include "app_support/layout_checks.h"
#include "app_support/painted_rows.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "localbase/testing/test_server.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/drop_down.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <algorithm>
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
    PaintedList* rows() const { return archive()->table()->paintedBody(); }
    // The student's row as drawn: -1 when the table does not list it.
    int rowOf(const QString& studentId) const { return rows()->rowOf(studentId); }
    // A letter per month box: P paid, A due and unpaid, N not due yet.
    QStringList cellsOf(const QString& studentId) const
    {
        QStringList kinds;
        for (const QString& name : ts::cellNames(rows(), studentId))
            if (name.startsWith("month"))
                kinds << name.mid(5, 1);
        return kinds;
    }
    // The count of due unpaid months the row shows: its badge, or none beside a tick.
    int arrearsOf(const QString& studentId) const
    {
        const RowCell& cell = rows()->rowAt(rowOf(studentId)).cells.at(3);
        return cell.name == "noArrears" ? 0 : cell.chips.value(0).text.toInt();
    }
    QStringList badgesOf(const QString& studentId) const
    {
        QStringList names;
        for (const RowChip& chip : rows()->rowAt(rowOf(studentId)).cells.at(1).chips)
            names << chip.name;
        return names;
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
    EXPECT_EQ(arrearsOf(citra), 9);
    EXPECT_EQ(cellsOf(kStudent1).join(""), "PPPPPPPPPPPP");
    EXPECT_EQ(arrearsOf(kStudent2), 0);
    EXPECT_EQ(badgesOf(kStudent2), QStringList({"badgeKm", "badgeB"}));
    EXPECT_TRUE(badgesOf(kStudent1).isEmpty());
    EXPECT_EQ(rows()->rowCount(), 7);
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
    ASSERT_TRUE(ts::waitUntil([&] { return !archive()->isLoading() && rowOf(kStudent1) >= 0; }, 8000));
    EXPECT_EQ(cellsOf(kStudent1).join(""), "PPPPPPPPPPPP");

    localbase().db().exec("REVOKE SELECT ON spp_payments FROM authenticated");
    const int before = ts::loadsBegun(archive());
    click(archive()->findChild<QWidget*>("refreshAction"));
    ASSERT_TRUE(ts::waitForLoadAfter(archive(), before));
    EXPECT_TRUE(noticeShows(failure)) << notice().toStdString();
    EXPECT_GE(rowOf(kStudent1), 0);
    EXPECT_EQ(ts::shownRetryButton(archive()), nullptr);
}

// The month headers read whole ("Ags", "Sep", "Des"), the badges stand beside the name, not over
// it, and a name longer than its column ends in "…": at the desktop size and at a phone's.
TEST_F(SppArchiveScreenTest, MonthHeadersReadWholeAndBadgesStandBesideTheName)
{
    signIn(QStringLiteral("bendahara@t.id"), QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::bendaharaSppArchive);
    ASSERT_TRUE(ts::waitUntil([&] { return archive() && !archive()->isLoading() && rowOf(kStudent2) >= 0; }, 8000));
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
        // The rows under the header's columns: each cell as wide as its header cell and divider.
        QList<QWidget*> heads = header->findChildren<QWidget*>("tableCell", Qt::FindDirectChildrenOnly);
        std::sort(heads.begin(), heads.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        ASSERT_EQ(heads.size(), 16);
        const int row = rowOf(kStudent2);
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(rows()->cellRect(row, c).width(), heads.at(c)->width()) << c;
        // Every text whole or ending in "…"; the badges whole, one after the other before the name.
        for (int c = 0; c < 16; ++c) {
            const RowCellLayout cell = rows()->cellLayout(row, c);
            EXPECT_TRUE(!cell.elided || cell.shownText.endsWith(QStringLiteral("…"))) << c;
        }
        const RowCellLayout name = rows()->cellLayout(row, 1);
        ASSERT_EQ(name.chips.size(), 2);
        EXPECT_LE(name.chips.at(0).right(), name.chips.at(1).left());
        EXPECT_LE(name.chips.at(1).right(), name.text.left());
        for (const QRect& chip : name.chips)
            EXPECT_TRUE(rows()->cellRect(row, 1).contains(chip));
        // The names take the room the window leaves: whole on the desktop, and the table no
        // narrower than its view; a phone's table scrolls sideways with the names cut at 100.
        if (size.width() == 1366) {
            EXPECT_FALSE(name.elided) << name.shownText.toStdString() << " in " << name.text.width();
            EXPECT_GE(archive()->table()->width(), archive()->table()->parentWidget()->width() - 20);
        }
    }
}

// A drag on the divider of a row, as on the header's, moves the column in the header and in every
// row, with the divider lit down the table while it is dragged, and the widths are kept.
TEST_F(SppArchiveScreenTest, ADragOnARowsDividerMovesItsColumnInEveryStripAndIsKept)
{
    signIn(QStringLiteral("bendahara@t.id"), QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::bendaharaSppArchive);
    ASSERT_TRUE(ts::waitUntil([&] { return archive() && !archive()->isLoading() && rowOf(kStudent1) >= 0; }, 8000));
    window.resize(1366, 768);
    ASSERT_TRUE(ts::waitUntil([&] { return archive()->width() == 1366; }));
    ResizableTable* table = archive()->table();
    const int before = table->drawnWidth(2);
    const int row = rowOf(kStudent1);
    const QRect klass = rows()->cellRect(row, 2);
    // The divider after "Kelas": the six pixels right of its cell.
    ASSERT_NO_FATAL_FAILURE(ts::dragAcross(rows()->viewport(), QPoint(klass.right() + 4, klass.center().y()), 30));
    EXPECT_EQ(table->drawnWidth(2), before + 30);
    EXPECT_EQ(rows()->cellRect(row, 2).width(), before + 30);
    EXPECT_EQ(rows()->cellRect(0, 2).width(), before + 30) << "every row";
    QList<QWidget*> heads = table->findChildren<QWidget*>("tableStrip")
                                .first()
                                ->findChildren<QWidget*>("tableCell", Qt::FindDirectChildrenOnly);
    std::sort(heads.begin(), heads.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    ASSERT_EQ(heads.size(), 16);
    EXPECT_EQ(heads.at(2)->width(), before + 30) << "the header's column too";
    EXPECT_FALSE(table->activeDivider().has_value()) << "the drag has ended";
    const std::optional<QString> stored = platform::Services::settings().getString("spp_archive_col_widths");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->split(',').value(2).toInt(), before + 30) << stored->toStdString();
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

TEST_F(LargeSppArchiveTest, PaintsEveryRowAtOnceAndTheWheelReachesTheLast)
{
    signIn(QStringLiteral("bendahara@t.id"), QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::bendaharaSppArchive);
    ASSERT_TRUE(ts::waitUntil([&] { return archive() && !archive()->isLoading(); }, 8000));
    ASSERT_EQ(archive()->shownRows(), 207);
    EXPECT_EQ(rows()->rowCount(), 207);
    EXPECT_TRUE(archive()->findChild<QLabel*>("archiveSummary")->text().contains("Total siswa terekap: 207"));
    // The running numbers read whole, "207" too.
    for (int row : {0, 99, 206})
        EXPECT_FALSE(rows()->cellLayout(row, 0).elided) << rows()->cellLayout(row, 0).shownText.toStdString();
    // One view paints the rows: no widget a row or a cell.
    EXPECT_TRUE(archive()->table()->findChildren<QWidget*>("tableStrip").size() == 1) << "the header alone";

    auto* view = archive()->findChild<ZoomableScrollView*>();
    auto* bar = view->verticalScrollBar();
    ASSERT_NO_FATAL_FAILURE(ts::turnWheelUntil(view, -20, [&] { return bar->value() == bar->maximum(); }));
    const QString last = archive()->filteredStudents().last().id;
    const QRect cell = rows()->cellRect(rowOf(last), 1);
    const QRect inView(rows()->viewport()->mapTo(view, cell.topLeft()), cell.size());
    EXPECT_TRUE(view->rect().contains(inView.center())) << "the last row is in view at the end";
    EXPECT_EQ(rows()->rowAt(rowOf(last)).cells.at(1).text, archive()->filteredStudents().last().fullName);

    // A filter shows its rows from the top.
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(archive()->findChild<toolkit::DropDown*>("classFilter"), 3));
    EXPECT_TRUE(ts::waitUntil([&] { return archive()->shownRows() == 201; })) << archive()->shownRows();
    EXPECT_EQ(rows()->rowCount(), 201);
    EXPECT_EQ(bar->value(), 0);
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
    // Every row of the school under the header's columns, its texts whole on the desktop.
    for (const QSize size : {QSize(1366, 768), QSize(400, 800)}) {
        window.resize(size);
        ASSERT_TRUE(ts::waitUntil([&] { return screen->width() == size.width(); }));
        ts::saveGrab(&window, QStringLiteral("spp_archive_demo_%1").arg(size.width()));
        PaintedList* rows = screen->table()->paintedBody();
        ASSERT_EQ(rows->rowCount(), students);
        QList<QWidget*> heads = screen->table()
                                    ->findChildren<QWidget*>("tableStrip")
                                    .first()
                                    ->findChildren<QWidget*>("tableCell", Qt::FindDirectChildrenOnly);
        std::sort(heads.begin(), heads.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        ASSERT_EQ(heads.size(), 16);
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(rows->cellRect(0, c).width(), heads.at(c)->width()) << c;
        for (int row = 0; row < students && size.width() == 1366; ++row)
            for (int c = 0; c < 16; ++c)
                EXPECT_FALSE(rows->cellLayout(row, c).elided)
                    << row << ", " << c << ": " << rows->rowAt(row).cells.at(c).text.toStdString();
    }
}

} // namespace
