// The attendance monitoring screen on the demo school: today's absences grouped by status with the
// summary, as the curriculum coordinator (every class), as a homeroom teacher through his route
// (his class) and as one who leads no class; a change reported by the realtime notifier reloads it,
// and a screen closed meanwhile loads no more.
#include "config/routes.h"
#include "screens/shared/attendance_monitoring_screen.h"
#include "screens/shared/route_wrappers.h"

#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "supabase/realtime_channel.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

const QString kMonitorToday = QStringLiteral("'%1'::date").arg(QDate::currentDate().toString(Qt::ISODate));

class AttendanceMonitoringTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Today everybody is present but four of 7A and one of 8A.
        localbase().db().exec(
            QStringLiteral(
                "DELETE FROM attendance WHERE date = %1;"
                "INSERT INTO attendance (student_id, class_id, date, status) SELECT id, class_id, %1, 'hadir' FROM students;"
                "UPDATE attendance a SET status = s.status, notes = s.notes FROM ("
                "  SELECT st.id, (ARRAY['absen','absen','izin','pulang_izin'])[k] AS status,"
                "         (ARRAY['Tanpa keterangan',NULL,NULL,NULL])[k] AS notes"
                "    FROM (SELECT s.id, row_number() OVER (ORDER BY s.nis) AS k FROM students s JOIN classes c"
                "          ON c.id = s.class_id WHERE c.name = '7A') st WHERE k <= 4"
                "  UNION ALL SELECT s.id, 'sakit', NULL FROM students s JOIN classes c ON c.id = s.class_id"
                "   WHERE c.name = '8A' AND s.nis = (SELECT min(nis) FROM students s2 WHERE s2.class_id = c.id)) s"
                " WHERE a.student_id = s.id AND a.date = %1;")
                .arg(kMonitorToday));
    }
    AttendanceMonitoringScreen* open(const QString& route)
    {
        navigator->pushNamed(route);
        AttendanceMonitoringScreen* screen = nullptr;
        EXPECT_TRUE(ts::waitUntil(
            [&] {
                QWidget* page = navigator->currentPage();
                screen = qobject_cast<AttendanceMonitoringScreen*>(page);
                if (!screen && page)
                    screen = page->findChild<AttendanceMonitoringScreen*>();
                return screen && !screen->isLoading();
            },
            15000));
        return screen;
    }
    static QStringList groups(QWidget* screen)
    {
        QStringList list;
        for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("statusGroup")))
            list << card->property("label").toString() + QStringLiteral(" ") + card->property("count").toString();
        return list;
    }
    static QStringList chips(QWidget* screen)
    {
        QStringList list;
        for (QWidget* chip : screen->findChildren<QWidget*>(QStringLiteral("summaryChip")))
            if (chip->parentWidget()->parentWidget()->objectName() == QStringLiteral("monitoringSummary"))
                list << chip->property("text").toString();
        return list;
    }
};

TEST_F(AttendanceMonitoringTest, EachRoleSeesTheClassesItWatchesGroupedByStatus)
{
    struct Case {
        const char* email;
        const QString* route;
        int total;
        QStringList groups;
        QStringList chips;
        const char* shot;
    };
    const Case cases[] = {
        {"kurikulum@demo.wiramani.id",
         &AppRoutes::kurikulumAttendanceMonitoring,
         5,
         {"Alpha / Tidak Hadir 2", "Izin 1", "Sakit 1", "Pulang Izin 1"},
         {"Absen: 2", "Izin: 1", "Sakit: 1", "Pulang Izin: 1"},
         "attendance_monitoring_coordinator"},
        {"walikelas@demo.wiramani.id",
         &AppRoutes::waliKelasAttendanceMonitoring,
         4,
         {"Alpha / Tidak Hadir 2", "Izin 1", "Pulang Izin 1"},
         {"Absen: 2", "Izin: 1", "Sakit: 0", "Pulang Izin: 1"},
         "attendance_monitoring_homeroom"},
        // A homeroom teacher on the coordinator's route still sees only his own class.
        {"walikelas@demo.wiramani.id",
         &AppRoutes::kurikulumAttendanceMonitoring,
         4,
         {"Alpha / Tidak Hadir 2", "Izin 1", "Pulang Izin 1"},
         {"Absen: 2", "Izin: 1", "Sakit: 0", "Pulang Izin: 1"},
         nullptr},
        // A student of 7A present for part of the day: counted, and named as what he is.
        {"walikelas@demo.wiramani.id",
         &AppRoutes::waliKelasAttendanceMonitoring,
         5,
         {"Alpha / Tidak Hadir 2", "Izin 1", "Hadir Tidak Lengkap 1", "Pulang Izin 1"},
         {"Absen: 2", "Izin: 1", "Sakit: 0", "Hadir Tidak Lengkap: 1", "Pulang Izin: 1"},
         "attendance_monitoring_partly_present"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.email) + " " + c.route->toStdString());
        if (c.groups.contains(QStringLiteral("Hadir Tidak Lengkap 1")))
            localbase().db().exec(
                QStringLiteral("UPDATE attendance SET status = 'hadir_tidak_lengkap' WHERE id = (SELECT a.id "
                               "FROM attendance a JOIN classes c ON c.id = a.class_id WHERE c.name = '7A' AND "
                               "a.date = %1 AND a.status = 'hadir' ORDER BY a.student_id LIMIT 1)")
                    .arg(kMonitorToday));
        signIn(QString::fromLatin1(c.email));
        AttendanceMonitoringScreen* screen = open(*c.route);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->appBar()->title(), "Monitoring Kehadiran");
        EXPECT_EQ(screen->rows().size(), c.total);
        EXPECT_EQ(groups(screen), c.groups);
        EXPECT_EQ(chips(screen), c.chips);
        // The total over the chips that add up to it, named for what it counts.
        int chipSum = 0;
        for (const QString& chip : chips(screen))
            chipSum += chip.section(QStringLiteral(": "), 1).toInt();
        EXPECT_EQ(chipSum, c.total);
        EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("totalText"))->text(),
                  QStringLiteral("Total Tidak Hadir Penuh: %1").arg(c.total));
        if (c.shot) {
            window.resize(1366, 768);
            ASSERT_TRUE(ts::waitUntil([&] { return screen->width() == 1366; }));
            ts::saveGrab(&window, QString::fromLatin1(c.shot));
        }
        navigator->pop();
        ts::runPosted(); // the closed screen goes before the session does
        ts::waitFor(auth->logout());
    }

    // The homeroom teacher of 12B gives up his class: nobody is listed.
    localbase().db().exec(QStringLiteral("UPDATE classes SET wali_kelas_id = NULL WHERE name = '12B'"));
    signIn(QStringLiteral("guru.taufik@demo.wiramani.id"));
    AttendanceMonitoringScreen* screen = open(AppRoutes::waliKelasAttendanceMonitoring);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->rows().isEmpty());
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("allPresent")), nullptr);
}

TEST_F(AttendanceMonitoringTest, AReportedChangeReloadsAndAClosedScreenLoadsNoMore)
{
    signIn(QStringLiteral("kurikulum@demo.wiramani.id"));
    realtime->start();
    ASSERT_TRUE(ts::waitForJoined(*realtime));
    navigator->push(new QLabel(QStringLiteral("/kurikulum/dashboard")), {QStringLiteral("/kurikulum/dashboard"), {}});
    QPointer<AttendanceMonitoringScreen> screen = open(AppRoutes::kurikulumAttendanceMonitoring);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->rows().size(), 5);
    localbase().db().exec(QStringLiteral("UPDATE attendance SET status = 'hadir' WHERE date = %1 AND status = 'sakit'")
                              .arg(kMonitorToday));
    ASSERT_TRUE(ts::waitUntil([&] { return screen && screen->rows().size() == 4; }, 10000));
    EXPECT_EQ(groups(screen), QStringList({"Alpha / Tidak Hadir 2", "Izin 1", "Pulang Izin 1"}));

    navigator->pop();
    EXPECT_TRUE(ts::waitUntil([&] { return screen.isNull(); }, 3000));
    // A change after the screen closed reaches no screen (nothing to crash on, nothing to load).
    localbase().db().exec(QStringLiteral("UPDATE attendance SET status = 'sakit' WHERE date = %1 AND status = 'izin'")
                              .arg(kMonitorToday));
    ts::settle(600); // time for the change to be announced: nothing may happen meanwhile
    realtime->stop();
}

TEST_F(AttendanceMonitoringTest, ARefusedReadIsNeverShownAsEverybodyPresentAndARefusedReloadKeepsTheRows)
{
    signIn(QStringLiteral("kurikulum@demo.wiramani.id"));
    localbase().db().exec("REVOKE SELECT ON attendance FROM authenticated");
    navigator->pushNamed(AppRoutes::kurikulumAttendanceMonitoring);
    auto* screen = qobject_cast<AttendanceMonitoringScreen*>(navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal: ")) << failure.toStdString();
    EXPECT_TRUE(noticeShows(failure));
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("allPresent")), nullptr);
    QWidget* retry = ts::shownRetryButton(screen);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(static_cast<QAbstractButton*>(retry)->text(), "Coba Lagi");

    localbase().db().exec("GRANT SELECT ON attendance TO authenticated");
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && screen->rows().size() == 5; }));
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);

    // Refused later, the reload is a notice over the rows shown.
    localbase().db().exec("REVOKE SELECT ON attendance FROM authenticated");
    const int before = screen->loadsBegun();
    click(screen->findChild<QWidget*>(QStringLiteral("refreshButton")));
    ASSERT_TRUE(ts::waitForLoadAfter(screen, before));
    EXPECT_TRUE(noticeShows(failure)) << notice().toStdString();
    EXPECT_EQ(screen->rows().size(), 5);
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("monitoringContent")), nullptr);
}

} // namespace
