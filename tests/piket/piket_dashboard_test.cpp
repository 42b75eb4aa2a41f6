// The duty teacher's dashboard in the whole application on the demo school: the demo duty teacher
// signs in through the login form, chooses the duty role and reaches the dashboard, whose officers
// and counts match the seed's rows of today and follow another client's change; taken off today's
// roster, the refresh shows the notice instead, and the drawer's "Generate Laporan" opens the report;
// "Guru Tidak Hadir" and "Jadwal Aktif" open above the dashboard as start screens of their own; opened
// from another role's drawer, "Jadwal Aktif" has a back arrow that returns to that role's dashboard.
#include "config/routes.h"
#include "purnama_app.h"
#include "screens/piket/piket_dashboard.h"
#include "screens/piket/piket_report_screen.h"

#include "app_support/app_client.h"
#include "app_support/app_sign_in.h"
#include "app_support/screen_reads.h"
#include "localbase/testing/localbase_test.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/icon_button.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

const QString kDutyTeacher = QStringLiteral("piket@demo.wiramani.id");
// The dashboard's today is the device's, which may be another day than the school's (WIB).
QString deviceToday()
{
    return QStringLiteral("'%1'::date").arg(platform::Services::clock().currentDate().toString(Qt::ISODate));
}

QString labelText(const QWidget* root, const QString& name)
{
    const auto* label = root->findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<none>");
}

class PiketDashboardAppTest : public ts::AppSignInTest {
protected:
    PiketDashboardAppTest() = default;
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
    QString sql(const QString& statement) { return localbase().db().scalar(statement.arg(deviceToday())); }
    PiketDashboard* dashboard() const { return currentPage()->findChild<PiketDashboard*>(); }
    // The dashboard's figures as its cards show them, in the cards' order.
    QStringList shownCounts() const
    {
        QStringList values;
        for (const QWidget* card : dashboard()->findChildren<QWidget*>())
            if (card->property("countKey").isValid())
                values << card->property("value").toString();
        return values;
    }
    // The four figures of today as the database holds them.
    QStringList expectedCounts()
    {
        return {sql("SELECT count(*) FROM teacher_attendance WHERE date = %1 AND status = 'hadir'"),
                sql("SELECT count(*) FROM teacher_attendance WHERE date = %1 AND status <> 'hadir'"),
                sql("SELECT count(*) FROM attendance a JOIN students s ON s.id = a.student_id"
                    " WHERE a.date = %1 AND s.class_id IS NOT NULL AND a.status IN ('hadir', 'hadir_mulai')"),
                sql("SELECT count(*) FROM attendance a JOIN students s ON s.id = a.student_id"
                    " WHERE a.date = %1 AND s.class_id IS NOT NULL AND a.status IN ('absen', 'sakit', 'izin')")};
    }
};

TEST_F(PiketDashboardAppTest, TheDutyTeacherSignsInChoosesTheDutyRoleAndSeesTodaysDuty)
{
    ASSERT_NO_FATAL_FAILURE(openApp(QSize(420, 900)));
    signIn(kDutyTeacher, kDemoPassword);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::roleSelection; }, 20000))
        << navigator()->currentRouteName().toStdString();
    ASSERT_FALSE(ts::waitShown(currentPage(), QStringLiteral("role_piket")).isEmpty());
    click(currentPage()->findChild<QWidget*>(QStringLiteral("role_piket")));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::piketDashboard; }, 15000));
    PiketDashboard* home = dashboard();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(ts::waitUntil([home] { return !home->isLoading(); }, 20000));
    ASSERT_TRUE(home->isOnRoster()) << home->loadErrors().join('\n').toStdString();
    EXPECT_TRUE(home->loadErrors().isEmpty());

    // Today's officers by name, Z to A: the demo duty teacher and one or two more.
    QStringList officers;
    for (const QWidget* chip : home->findChildren<QWidget*>(QStringLiteral("officerChip")))
        officers << chip->property("name").toString();
    const QString expected = sql("SELECT string_agg(u.full_name, ',' ORDER BY u.full_name DESC) FROM piket_schedule p"
                                 " JOIN users u ON u.id = p.user_id WHERE p.day = extract(isodow FROM %1)");
    EXPECT_EQ(officers.join(','), expected);
    EXPECT_GE(officers.size(), 1);
    if (sql("SELECT extract(isodow FROM %1) <= 6") == "t")
        EXPECT_GE(officers.size(), 2);
    EXPECT_EQ(labelText(home, QStringLiteral("officerCount")), QStringLiteral("Ditugaskan (%1)").arg(officers.size()));
    EXPECT_EQ(shownCounts(), expectedCounts());
    EXPECT_EQ(home->findChild<QWidget*>(QStringLiteral("dashboardHeader"))->property("name").toString(), "Agus Salim");
    QStringList actions;
    for (const QWidget* tile : home->findChildren<QWidget*>())
        if (tile->property("route").isValid() && tile->property("label").isValid())
            actions << tile->property("label").toString();
    EXPECT_EQ(actions, QStringList({"Absensi Guru", "Monitoring Siswa", "Guru Tidak Hadir"}));
    ts::saveGrab(app.get(), QStringLiteral("piket_dashboard"));

    // The duty screens the drawer opens above the dashboard are start screens too: the menu button
    // and no back arrow, and a back action only hints; the drawer's "Dashboard" leads home.
    const struct {
        const char* item;
        QString route;
    } pushed[] = {{"Guru Tidak Hadir", AppRoutes::piketTeacherAbsent}, {"Jadwal Aktif", AppRoutes::piketLiveSchedule}};
    for (const auto& c : pushed) {
        openFromDrawer(QString::fromUtf8(c.item));
        ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == c.route; }, 10000)) << c.item;
        auto* bar = currentPage()->findChild<toolkit::AppBar*>();
        ASSERT_NE(bar, nullptr) << c.item;
        ASSERT_TRUE(ts::waitUntil([bar] { return bar->menuButton() && bar->menuButton()->isVisible(); })) << c.item;
        EXPECT_EQ(bar->backButton(), nullptr) << c.item;
        ts::pressKey(nullptr, Qt::Key_Left, Qt::AltModifier);
        EXPECT_TRUE(noticeShows(QStringLiteral("Tekan sekali lagi untuk keluar aplikasi"))) << c.item;
        EXPECT_EQ(navigator()->currentRouteName(), c.route) << c.item;
        openFromDrawer(QStringLiteral("Dashboard"));
        ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::piketDashboard; }))
            << c.item << ": the drawer leads to " << navigator()->currentRouteName().toStdString();
        home = dashboard();
        ASSERT_NE(home, nullptr) << c.item;
        ASSERT_TRUE(ts::waitUntil([home] { return !home->isLoading(); }, 20000)) << c.item;
    }

    // Another client marks a present teacher sick: the counts follow after the quiet time.
    localbase().db().exec(QStringLiteral("UPDATE teacher_attendance SET status = 'sakit' WHERE id = (SELECT id FROM"
                                         " teacher_attendance WHERE date = %1 AND status = 'hadir' LIMIT 1)")
                              .arg(deviceToday()));
    const QStringList changed = expectedCounts();
    EXPECT_TRUE(ts::waitUntil([&] { return shownCounts() == changed; }, 15000))
        << shownCounts().join(',').toStdString();

    // Off today's roster, the refresh shows only the notice.
    localbase().db().exec(QStringLiteral("DELETE FROM piket_schedule WHERE day = extract(isodow FROM %1) AND user_id ="
                                         " (SELECT id FROM users WHERE email = '%2')")
                              .arg(deviceToday(), kDutyTeacher));
    click(home->findChild<QWidget*>(QStringLiteral("refreshButton")));
    ASSERT_TRUE(ts::waitUntil([home] { return !home->isOnRoster(); }, 15000));
    ASSERT_TRUE(
        ts::waitUntil([&] { return labelText(home, QStringLiteral("noScheduleTitle")) == "Tidak Ada Jadwal Piket"; }));
    EXPECT_EQ(labelText(home, QStringLiteral("noScheduleTitle")), "Tidak Ada Jadwal Piket");
    EXPECT_EQ(labelText(home, QStringLiteral("noScheduleMessage")),
              "Anda tidak ditugaskan sebagai petugas piket hari ini.\nHubungi kurikulum untuk penugasan.");
    EXPECT_TRUE(home->findChildren<QWidget*>(QStringLiteral("officerChip")).isEmpty());
    ts::saveGrab(app.get(), QStringLiteral("piket_dashboard_off_roster"));

    // The drawer leads to the report, which checks the roster itself.
    openFromDrawer(QStringLiteral("Generate Laporan"));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::piketReport; }, 10000));
    auto* report = currentPage()->findChild<PiketReportScreen*>();
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(ts::waitUntil([report] { return !report->isLoading(); }, 20000));
    EXPECT_FALSE(report->isOnDuty());
    EXPECT_EQ(labelText(report, QStringLiteral("noScheduleTitle")), "Tidak Ada Jadwal Piket");
}

// "Jadwal Aktif" in the drawers of other roles: an ordinary screen above that role's dashboard,
// with a back arrow, and Alt+Left returns to the dashboard without asking to leave the application.
TEST_F(PiketDashboardAppTest, TheLiveBoardOpenedInAnotherRoleGoesBackToThatRolesDashboard)
{
    ASSERT_NO_FATAL_FAILURE(openApp(QSize(420, 900)));
    const struct {
        const char* email;
        const char* role; // chosen on the role screen of an account with more than one
        QString home;
    } roles[] = {{"tatausaha@demo.wiramani.id", "tata_usaha", AppRoutes::tataUsahaDashboard},
                 {"kurikulum@demo.wiramani.id", "kurikulum", AppRoutes::kurikulumDashboard},
                 {"kepalamadrasah@demo.wiramani.id", "kepala_madrasah", AppRoutes::kepalaMadrasahDashboard}};
    for (const auto& role : roles) {
        SCOPED_TRACE(role.email);
        signIn(QString::fromLatin1(role.email), kDemoPassword);
        ASSERT_TRUE(ts::waitUntil(
            [&] {
                const QString route = navigator()->currentRouteName();
                return route == role.home || route == AppRoutes::roleSelection;
            },
            20000))
            << navigator()->currentRouteName().toStdString();
        if (navigator()->currentRouteName() == AppRoutes::roleSelection) {
            const QString chooser = QStringLiteral("role_") + QString::fromLatin1(role.role);
            ASSERT_FALSE(ts::waitShown(currentPage(), chooser).isEmpty());
            click(currentPage()->findChild<QWidget*>(chooser));
        }
        ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == role.home; }, 20000))
            << navigator()->currentRouteName().toStdString();
        for (const char* way : {"back arrow", "Alt+Left"}) {
            SCOPED_TRACE(way);
            openFromDrawer(QStringLiteral("Jadwal Aktif"));
            ASSERT_TRUE(
                ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::piketLiveSchedule; }, 10000));
            auto* bar = currentPage()->findChild<toolkit::AppBar*>();
            ASSERT_NE(bar, nullptr);
            ASSERT_TRUE(ts::waitUntil([bar] { return bar->backButton() && bar->backButton()->isVisible(); }));
            if (QLatin1String(way) == QLatin1String("back arrow"))
                click(bar->backButton());
            else
                ts::pressKey(nullptr, Qt::Key_Left, Qt::AltModifier);
            ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == role.home; }, 10000))
                << navigator()->currentRouteName().toStdString();
            // The guard would show its hint at once, in the back action itself.
            EXPECT_NE(notice(), QStringLiteral("Tekan sekali lagi untuk keluar aplikasi"));
        }
        // Signed out as the drawer's "Keluar" leaves the application: on the login form alone.
        ts::waitFor(auth->logout());
        navigator()->pushNamedAndRemoveUntil(AppRoutes::login, toolkit::Navigator::none());
        ASSERT_FALSE(ts::waitShown(currentPage(), QStringLiteral("loginButton")).isEmpty());
    }
}

} // namespace
