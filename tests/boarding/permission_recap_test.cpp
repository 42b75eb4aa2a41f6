// The supervisor's permission recap: a student's punctuality record as a table of cases, and the
// screen on the demo school (the counts of his students' permissions, a chosen student's record
// and history, the counts unchanged by the choice).
#include "config/routes.h"
#include "screens/musrif/musrif_permission_report_screen.h"
#include "screens/shared/widgets/permission_cards.h"

#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "localbase/testing/localbase_test.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/drop_down.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// Checks the permission recap from its arithmetic up to the screen. Permissions built in memory go
// through the function that makes a student's figures, which needs neither database nor window.
// The screen tests then compare the counts with SQL, choose one student and read his figures from
// the stat cards. The last test withdraws the right to read permissions twice, because a refusal
// must act differently before and after the first successful load.
PermissionRequestModel trip(const char* status, QDate day, std::optional<int> lateMinutes = std::nullopt)
{
    PermissionRequestModel p;
    p.status = QString::fromLatin1(status);
    p.departureTime = QDateTime(day, QTime(9, 0));
    p.lateMinutes = lateMinutes;
    return p;
}

TEST(PermissionRecapFigures, AStudentsRecordCountsStatesDistinctDaysAndLateTime)
{
    const QDate d(2026, 3, 10);
    // Trips and days are counted apart: two late returns on one day give 2 trips but 1 late day.
    // Late minutes are summed before they are split, so 90 and 45 make 135, or 2 hours 15. A late
    // trip without minutes still counts as late and adds no time, and a waiting one counts only in
    // the total.
    const struct {
        const char* what;
        QList<PermissionRequestModel> trips;
        const char* expected; // total tepat terlambat hari_tepat hari_terlambat jam menit
    } cases[] = {
        {"late minutes 90 and 45", {trip("terlambat", d, 90), trip("terlambat", d.addDays(1), 45)}, "2 0 2 0 2 2 15"},
        {"two late on one day", {trip("terlambat", d, 10), trip("terlambat", d, 5)}, "2 0 2 0 1 0 15"},
        {"two on time on two days", {trip("tepat_waktu", d), trip("tepat_waktu", d.addDays(2))}, "2 2 0 2 0 0 0"},
        {"late without minutes", {trip("terlambat", d)}, "1 0 1 0 1 0 0"},
        {"waiting", {trip("menunggu", d)}, "1 0 0 0 0 0 0"},
    };
    for (const auto& c : cases) {
        const QHash<QString, int> s = permission_ui::studentStats(c.trips);
        QStringList figures;
        // The keys must stand in the order of the figures in `expected`. A key missing from the
        // hash reads as 0, so the function may leave out what it did not count.
        for (const char* key :
             {"total", "tepat_waktu", "terlambat", "hari_tepat", "hari_terlambat", "jam_terlambat", "menit_terlambat"})
            figures << QString::number(s.value(QString::fromLatin1(key)));
        EXPECT_EQ(figures.join(' '), QString::fromLatin1(c.expected)) << c.what;
    }
}

class PermissionRecapTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    QString sql(const QString& query) { return localbase().db().scalar(query); }
};

TEST_F(PermissionRecapTest, HisStudentsCountsAndAChosenStudentsRecord)
{
    signIn(QStringLiteral("musrif@demo.wiramani.id"));
    navigator->pushNamed(AppRoutes::musrifPermissionReport);
    MusrifPermissionReportScreen* screen = nullptr;
    // `screen` is set inside the poll and is null until the recap is the current page, so the
    // loading state is asked only of the right page.
    ASSERT_TRUE(ts::waitUntil(
        [&] {
            screen = qobject_cast<MusrifPermissionReportScreen*>(navigator->currentPage());
            return screen && !screen->isLoading();
        },
        10000));
    // Follows room assignments to his students in SQL, so the expected counts do not depend on the
    // screen's own selection.
    const QString mine = QStringLiteral("(SELECT sr.student_id FROM student_rooms sr JOIN musrif_room_assignments m "
                                        "ON m.room_id = sr.room_id JOIN users u ON u.id = m.user_id WHERE u.email = "
                                        "'musrif@demo.wiramani.id')");
    EXPECT_EQ(screen->summary().value("total"),
              sql("SELECT count(*) FROM permission_requests WHERE student_id IN " + mine).toInt());
    EXPECT_EQ(
        screen->summary().value("terlambat"),
        sql("SELECT count(*) FROM permission_requests WHERE status = 'terlambat' AND student_id IN " + mine).toInt());

    // The boy back a day, two hours and five minutes late.
    const QString late = sql("SELECT student_id FROM permission_requests WHERE late_minutes = 1565 LIMIT 1");
    ASSERT_FALSE(late.isEmpty());
    // A copy taken before the choice, to compare with after it.
    const QHash<QString, int> before = screen->summary();
    auto* filter = screen->findChild<toolkit::DropDown*>(QStringLiteral("studentFilter"));
    ASSERT_NE(filter, nullptr);
    // `findData` gives -1 for a student not in the list, and there would be no entry to choose.
    ASSERT_GE(filter->findData(late), 0);
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(filter, filter->findData(late)));
    // The choice may take effect with a delay. Once it has, only this student's single permission
    // is left in the filtered history.
    ASSERT_TRUE(ts::waitUntil([&] { return screen->_filtered().size() == 1; }));
    // The counts at the top cover all his students; choosing one narrows the history and not
    // these.
    EXPECT_EQ(screen->summary(), before);
    EXPECT_EQ(screen->_filtered().size(), 1);
    QWidget* card = screen->findChild<QWidget*>(QStringLiteral("studentStatsCard"));
    ASSERT_NE(card, nullptr);
    // Reads the values from a property of each stat card, in child order, so the order of the
    // cards is checked too.
    QStringList values;
    for (QWidget* stat : card->findChildren<QWidget*>(QStringLiteral("statCard")))
        values << stat->property("value").toString();
    // One trip, none on time, one late, no day on time, one late day. The 1565 late minutes are 26
    // * 60 + 5, and the hours are not carried over into days, so they read 26j 5m.
    EXPECT_EQ(values, QStringList({"1", "0 kali", "1 kali", "0", "1", "26j 5m"}));
    ts::saveGrab(&window, QStringLiteral("musrif_permission_recap"));
}

TEST_F(PermissionRecapTest, AFailedFirstLoadShowsItsReasonAndARefusedReloadKeepsTheRecapWithoutANotice)
{
    signIn(QStringLiteral("musrif@demo.wiramani.id"));
    // Refused before the page opens, so there is no earlier recap to fall back on and the screen
    // has to show the failure itself.
    localbase().db().exec("REVOKE SELECT ON permission_requests FROM authenticated");
    navigator->pushNamed(AppRoutes::musrifPermissionReport);
    auto* screen = qobject_cast<MusrifPermissionReportScreen*>(navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal memuat: ")) << failure.toStdString();
    // Not read as a supervisor without permissions: no counts of zero, no "Belum ada izin".
    auto* totals = screen->findChild<QWidget*>(QStringLiteral("totals"));
    // The totals may be absent or merely hidden at this point; both are accepted.
    EXPECT_TRUE(!totals || !totals->isVisibleTo(screen));
    QWidget* retry = ts::shownRetryButton(screen);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(static_cast<QPushButton*>(retry)->text(), "Coba Lagi");

    localbase().db().exec("GRANT SELECT ON permission_requests TO authenticated");
    click(retry);
    // Waits for a total above zero as well, since the end of loading alone does not show that the
    // retry brought data.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && screen->summary().value("total") > 0; }, 20000));
    // Looked up again, because the widget may not have existed before the first successful load.
    totals = screen->findChild<QWidget*>(QStringLiteral("totals"));
    ASSERT_NE(totals, nullptr);
    EXPECT_TRUE(totals->isVisibleTo(screen));

    // Refused later (F5), the recap stays as it was, without a notice.
    const QHash<QString, int> shown = screen->summary();
    localbase().db().exec("REVOKE SELECT ON permission_requests FROM authenticated");
    // The count is read before the key press so that the wait is for the load F5 starts, not for
    // the one already finished.
    const int before = ts::loadsBegun(screen);
    ts::pressKey(screen->findChild<QWidget*>(QStringLiteral("permissionReportList")), Qt::Key_F5);
    ASSERT_TRUE(ts::waitForLoadAfter(screen, before, 20000));
    // Unlike the first failure, this one leaves the last good figures and the totals in view, with
    // no retry button in their place.
    EXPECT_EQ(screen->summary(), shown);
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("totals"))->isVisibleTo(screen));
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
    // The notice's text goes into the failure message, so an unexpected one can be read in the
    // test's output.
    EXPECT_FALSE(notice().startsWith("Gagal")) << notice().toStdString();
}

} // namespace
