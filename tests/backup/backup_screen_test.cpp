// The backup screen on a test's localbase with the agent stand-in: a request watched from
// "pending" through "running" to its success and announced once, a failure without a message,
// the refresh timer's life (5 s while a request is busy, stopped when none is, gone with the
// screen), a request stuck at 600 and 601 seconds and its release, the heartbeat's 90-second window
// either way in the connection test, the restart's heartbeat poll, the drive test with the real
// rclone, a failed first read with its retry, the size texts, and the administrator who signs in
// through the form, opens "Backup Database" from the drawer, requests a backup and sees it succeed.
#include "config/routes.h"
#include "config/theme.h"
#include "purnama_app.h"
#include "screens/admin/backup_screen.h"
#include "screens/admin/backup_screen_parts.h"

#include "app_support/app_sign_in.h"
#include "app_support/database_gate.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "backup_agent.h"
#include "platform/clock.h"
#include "platform/process_runner.h"
#include "platform/services.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/circular_progress.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

const QString kBackupAdmin = QStringLiteral("admin.layar@sekolah.test");

TEST(BackupSizeTest, SizesReadInBytesKilobytesAndMegabytes)
{
    struct Case {
        std::optional<qint64> bytes;
        const char* text;
    } cases[] = {
        {std::nullopt, ""},
        {0, ""},
        {-5, ""},
        {1, "1 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {5452595, "5.2 MB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BackupScreen::_formatSize(c.bytes), QString::fromLatin1(c.text)) << c.bytes.value_or(-1);
}

class BackupScreenTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::DatabaseGate::serverOptions({}); }
    void SetUp() override
    {
        ts::ScreenTest<>::SetUp();
        adminId = ts::createStaff(localbase(), kBackupAdmin, QStringLiteral("Admin Layar"), QStringLiteral("admin"));
        agent = std::make_unique<ts::BackupAgentStandIn>(localbase());
    }
    void TearDown() override
    {
        agent.reset();
        ts::ScreenTest<>::TearDown();
    }
    BackupScreen* screen() const { return window.findChild<BackupScreen*>(); }
    // Signs in as the administrator and opens the screen; waits for its first read.
    void open()
    {
        signIn(kBackupAdmin, QString::fromLatin1(ts::kStaffPassword));
        navigator->pushNamed(AppRoutes::adminBackup);
        ASSERT_TRUE(ts::waitUntil([&] { return screen() && !screen()->isLoading(); }, 8000));
    }
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    // The status labels of the history, top to bottom.
    QStringList statuses() const
    {
        QList<QLabel*> labels;
        for (QLabel* label : screen()->findChildren<QLabel*>(QStringLiteral("statusLabel")))
            if (label->isVisibleTo(screen()))
                labels << label;
        std::sort(labels.begin(), labels.end(), [&](QLabel* a, QLabel* b) {
            return a->mapTo(screen(), QPoint()).y() < b->mapTo(screen(), QPoint()).y();
        });
        QStringList texts;
        for (QLabel* label : labels)
            texts << label->text();
        return texts;
    }
    QWidget* named(const char* name) const { return screen()->findChild<QWidget*>(QString::fromLatin1(name)); }
    // The messages of the result dialog's rows, which it then closes.
    QStringList dialogRows()
    {
        QStringList rows;
        if (!ts::waitForDialog(&window, 8000))
            return rows;
        for (QWidget* row : dialog()->findChildren<QWidget*>(QStringLiteral("connRow")))
            rows << row->findChild<QLabel*>(QStringLiteral("connTitle"))->text() + QStringLiteral(": ")
                        + row->findChild<QLabel*>(QStringLiteral("connMessage"))->text();
        return rows;
    }
    void closeDialog()
    {
        click(inDialog(QStringLiteral("closeButton")));
        ASSERT_TRUE(ts::waitUntil([&] { return dialog() == nullptr; }));
    }
    QString adminId;
    std::unique_ptr<ts::BackupAgentStandIn> agent;
};

TEST_F(BackupScreenTest, ARequestIsWatchedUntilTheAgentEndsIt)
{
    localbase().db().exec("INSERT INTO backup_log (status, type, requested_at, completed_at, file_name, file_size)"
                          " VALUES ('success', 'scheduled', now() - interval '3 days', now() - interval '3 days',"
                          " 'backup_senin.sql', 1536)");
    open();
    EXPECT_EQ(statuses(), QStringList({"Berhasil"}));
    EXPECT_EQ(notice(), QString()) << "an old outcome is not announced";
    EXPECT_EQ(screen()->refreshTimer(), nullptr) << "nothing busy, nothing watched";
    EXPECT_FALSE(named("watching")->isVisible());
    EXPECT_EQ(static_cast<QLabel*>(named("fileSize"))->text(), QStringLiteral("Ukuran: 1.5 KB"));
    EXPECT_EQ(static_cast<QLabel*>(named("requestType"))->text(), QStringLiteral("Terjadwal"));

    click(named("requestBackupButton"));
    // Only the request's own button is busy meanwhile.
    auto* request = static_cast<QPushButton*>(named("requestBackupButton"));
    EXPECT_EQ(request->text(), QStringLiteral("Mengirim…"));
    EXPECT_FALSE(request->isEnabled());
    for (const char* other : {"checkConnectionButton", "restartListenerButton", "connectDriveButton"})
        EXPECT_TRUE(named(other)->isEnabled()) << other;
    ts::saveGrab(&window, QStringLiteral("backup_screen_requesting"));
    ASSERT_TRUE(noticeShows(QStringLiteral("Permintaan backup dikirim")));
    ASSERT_TRUE(ts::waitUntil([&] { return statuses() == QStringList({"Menunggu", "Berhasil"}); }));
    EXPECT_EQ(request->text(), QStringLiteral("Backup Sekarang"));
    EXPECT_TRUE(request->isEnabled());
    EXPECT_EQ(sql("SELECT requested_by::text || ' ' || type FROM backup_log WHERE status = 'pending'"),
              adminId + QStringLiteral(" manual"));
    ASSERT_NE(screen()->refreshTimer(), nullptr);
    EXPECT_TRUE(screen()->refreshTimer()->isActive());
    EXPECT_EQ(screen()->refreshTimer()->interval(), 5000);
    EXPECT_TRUE(named("watching")->isVisible());
    EXPECT_TRUE(named("busyIndicator")->isVisible());
    screen()->refreshTimer()->setInterval(100);
    ts::saveGrab(&window, QStringLiteral("backup_screen_pending"));

    // The newest card stays the same card while its status changes, its icon fading over.
    auto newestIcon = [&] {
        StatusIcon* top = nullptr;
        for (StatusIcon* icon : screen()->findChildren<StatusIcon*>(QStringLiteral("statusIcon")))
            if (!top || icon->mapTo(screen(), QPoint()).y() < top->mapTo(screen(), QPoint()).y())
                top = icon;
        return top;
    };
    QPointer<StatusIcon> pendingIcon = newestIcon();
    ASSERT_NE(pendingIcon, nullptr);
    EXPECT_EQ(pendingIcon->icon(), toolkit::Icon("hourglass_empty"));
    const std::optional<QString> id = agent->startNext();
    ASSERT_TRUE(id.has_value());
    ASSERT_TRUE(ts::waitUntil([&] { return statuses().value(0) == QStringLiteral("Sedang Backup…"); }));
    EXPECT_EQ(newestIcon(), pendingIcon.data());
    EXPECT_EQ(pendingIcon->icon(), toolkit::Icon("sync"));
    ts::saveGrab(&window, QStringLiteral("backup_screen_running"));
    const qint64 size = agent->succeed(*id);
    ASSERT_TRUE(noticeShows(QStringLiteral("✅ Backup berhasil!")));
    EXPECT_EQ(statuses(), QStringList({"Berhasil", "Berhasil"}));
    ASSERT_FALSE(pendingIcon.isNull());
    EXPECT_EQ(pendingIcon->icon(), toolkit::Icon("check_circle"));
    EXPECT_EQ(screen()->refreshTimer(), nullptr) << "the watch ends with the last busy request";
    EXPECT_FALSE(named("watching")->isVisible());
    EXPECT_EQ(screen()->requests().first().fileSize, std::optional<qint64>(size));
    ts::saveGrab(&window, QStringLiteral("backup_screen_success"));

    // Another read of the same outcome (F5, as the administrator reloads) announces nothing. The
    // older request's size, changed meanwhile, shows when that read has been drawn.
    localbase().db().exec("UPDATE backup_log SET file_size = 2048 WHERE file_name = 'backup_senin.sql'");
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(named("backupList"), Qt::Key_F5));
    ASSERT_TRUE(ts::waitUntil([&] {
        for (QLabel* label : screen()->findChildren<QLabel*>(QStringLiteral("fileSize")))
            if (label->text() == QStringLiteral("Ukuran: 2.0 KB"))
                return true;
        return false;
    }));
    ts::settle(100); // time for a notice that must not come
    EXPECT_EQ(notice(), QString());

    // A failure without a message.
    click(named("requestBackupButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return screen()->refreshTimer() != nullptr; }));
    screen()->refreshTimer()->setInterval(100);
    const std::optional<QString> second = agent->startNext();
    ASSERT_TRUE(second.has_value());
    agent->fail(*second, std::nullopt);
    ASSERT_TRUE(noticeShows(QStringLiteral("❌ Backup gagal: ")));
    EXPECT_EQ(statuses(), QStringList({"Gagal", "Berhasil", "Berhasil"}));

    // A busy request's timer goes with the screen.
    click(named("requestBackupButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return screen()->refreshTimer() != nullptr; }));
    QPointer<QTimer> timer = screen()->refreshTimer();
    navigator->pushBelow(new QWidget, {.name = QStringLiteral("/below")});
    ASSERT_TRUE(navigator->pop());
    ASSERT_TRUE(ts::waitUntil([&] { return timer.isNull(); }));
}

TEST_F(BackupScreenTest, ADoubleClickSendsOneRequestAndTheBarsCircleTakesTheBarsForeground)
{
    open();
    QWidget* request = named("requestBackupButton");
    // The second press on the heels of the first, while the request is on its way.
    ts::doubleClick(request);
    EXPECT_FALSE(request->isEnabled()) << "off while the request is on its way";
    ASSERT_TRUE(noticeShows(QStringLiteral("Permintaan backup dikirim")));
    ASSERT_TRUE(ts::waitUntil([&] { return request->isEnabled(); }));
    EXPECT_EQ(statuses(), QStringList({"Menunggu"})) << "the list shows the request when the button is back";
    EXPECT_EQ(sql("SELECT count(*) FROM backup_log"), QStringLiteral("1"));
    // The second press after the backend stored and listed the first request, still within the
    // double click: one more request, no more.
    ts::doubleClick(request, [&] { return request->isEnabled() && statuses().size() == 2; });
    EXPECT_TRUE(request->isEnabled()) << "the second press started no request";
    ASSERT_TRUE(ts::waitUntil([&] { return request->isEnabled() && statuses().size() == 2; }));
    EXPECT_EQ(sql("SELECT count(*) FROM backup_log"), QStringLiteral("2"));

    // The circle beside the bar's title is drawn in the title's colour, not in the bar's own.
    auto* busy = qobject_cast<toolkit::CircularProgress*>(named("busyIndicator"));
    ASSERT_NE(busy, nullptr);
    ASSERT_TRUE(busy->isVisible());
    const QColor title = screen()->appBar()->titleLabel()->palette().color(QPalette::WindowText);
    EXPECT_EQ(busy->property("color").value<QColor>().name(), title.name());
    EXPECT_NE(title.name(), AppTheme::light().colorScheme.primary.name()) << "the bar itself is the primary";
}

// A watch's read that a reload overtakes answers into nothing: the reload's newer status stays on
// screen and its change is announced once.
TEST_F(BackupScreenTest, AWatchReadOvertakenByAReloadChangesNothing)
{
    open();
    click(named("requestBackupButton"));
    ASSERT_TRUE(noticeShows(QStringLiteral("Permintaan backup dikirim")));
    ASSERT_TRUE(ts::waitUntil([&] { return screen()->refreshTimer() != nullptr; }));
    screen()->refreshTimer()->setInterval(100);
    const std::optional<QString> id = agent->startNext();
    ASSERT_TRUE(id.has_value());
    ASSERT_TRUE(ts::waitUntil([&] { return statuses().value(0) == QStringLiteral("Sedang Backup…"); }));

    // The next watch read is held while it sees the request running; meanwhile the request fails
    // and the administrator reloads (F5), which reads the failure.
    ts::DatabaseGate gate = ts::DatabaseGate::holdingFirstRead(localbase(), QStringLiteral("backup_log"),
                                                               QStringLiteral("status = 'running'"));
    ASSERT_TRUE(gate.waitUntilHeld());
    agent->fail(*id, QStringLiteral("disk penuh"));
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(named("backupList"), Qt::Key_F5));
    ASSERT_TRUE(noticeShows(QStringLiteral("❌ Backup gagal: disk penuh")));
    ASSERT_TRUE(ts::waitUntil([&] { return statuses().value(0) == QStringLiteral("Gagal"); }));

    // The held read answers last: still "Gagal", and no second announcement.
    ASSERT_TRUE(gate.open()) << "the watch's read ran out of time before the gate opened";
    ASSERT_TRUE(gate.waitUntilAnswered(client));
    EXPECT_EQ(statuses().value(0), QStringLiteral("Gagal"));
    int failures = 0;
    for (const toolkit::ShownNotice& n : ts::noticesShown(&window))
        failures += n.text.startsWith(QStringLiteral("❌ Backup gagal")) ? 1 : 0;
    EXPECT_EQ(failures, 1) << noticesSaid();
}

TEST_F(BackupScreenTest, ARequestRunningOverTenMinutesIsStuckAndReleased)
{
    // The stuck request lies under a newer finished one, so the release's notice is the last word.
    localbase().db().exec("INSERT INTO backup_log (status, type, requested_at, started_at, file_name, file_size) VALUES"
                          " ('running', 'scheduled', now() - interval '700 seconds', now() - interval '650 seconds',"
                          " NULL, NULL),"
                          " ('success', 'manual', now() - interval '100 seconds', now() - interval '95 seconds',"
                          " 'b.sql', 2048)");
    const QDateTime started =
        QDateTime::fromString(sql("SELECT to_char(started_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')"
                                  " FROM backup_log WHERE status = 'running'"),
                              Qt::ISODateWithMs);
    platform::ScopedOverride<platform::ManualClock> clock(started.addSecs(600).toLocalTime());
    open();
    EXPECT_EQ(statuses(), QStringList({"Berhasil", "Sedang Backup…"}));
    EXPECT_FALSE(named("stuckCard")->isVisible()) << "exactly 600 seconds is not stuck";
    clock->advance(std::chrono::seconds(1));
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(screen()->findChild<QScrollArea*>(), Qt::Key_F5)); // read again
    EXPECT_TRUE(ts::waitUntil([&] { return named("stuckCard")->isVisible(); })) << "601 seconds is";
    ts::saveGrab(&window, QStringLiteral("backup_screen_stuck"));

    click(named("recoverButton"));
    ASSERT_TRUE(noticeShows(QStringLiteral("✅ 1 backup macet ditandai gagal"))) << notice().toStdString();
    ASSERT_TRUE(ts::waitUntil([&] { return statuses() == QStringList({"Berhasil", "Gagal"}); }));
    EXPECT_FALSE(named("stuckCard")->isVisible());

    // The device's clock runs ahead of the backend's: the screen sees a stuck request that the
    // backend does not release.
    localbase().db().exec("INSERT INTO backup_log (status, type, requested_at, started_at)"
                          " VALUES ('running', 'manual', now() - interval '1 minute', now() - interval '50 seconds')");
    clock->set(QDateTime::currentDateTime().addSecs(3600));
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(screen()->findChild<QScrollArea*>(), Qt::Key_F5));
    ASSERT_TRUE(ts::waitUntil([&] { return named("stuckCard")->isVisible(); }));
    click(named("recoverButton"));
    EXPECT_TRUE(noticeShows(QStringLiteral("Tidak ada backup yang macet")));

    // A refused release says so and reads nothing again.
    localbase().db().exec("DROP FUNCTION public.recover_stale_backups(integer)");
    localbase().reloadSchema();
    localbase().db().exec("DELETE FROM backup_log");
    screen()->refreshTimer()->stop();
    click(named("recoverButton"));
    EXPECT_TRUE(noticeShows(QStringLiteral("Gagal memulihkan — cek koneksi")));
    ts::settle(200); // time for a reload that must not come
    EXPECT_EQ(statuses(), QStringList({"Sedang Backup…", "Berhasil", "Gagal"})) << "no reload after a failed release";
}

TEST_F(BackupScreenTest, TheConnectionTestCountsHeartbeatsWithinNinetySeconds)
{
    agent->heartbeat(QStringLiteral("online"), false, QStringLiteral("Token Drive kedaluwarsa"));
    const QDateTime seen =
        QDateTime::fromString(sql("SELECT to_char(last_seen AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')"
                                  " FROM private.backup_agent_state"),
                              Qt::ISODateWithMs);
    platform::ScopedOverride<platform::ManualClock> clock(seen.toLocalTime());
    open();
    // The heartbeat's time reads on the school's clock (UTC+7), not the computer's (UTC here).
    const QString alive =
        QStringLiteral("Agen Backup (PC): Aktif · terakhir ") + seen.toOffsetFromUtc(7 * 3600).toString("HH:mm:ss");
    const QString absent =
        QStringLiteral("Agen Backup (PC): Tidak terdeteksi — pastikan listener berjalan (setup_scheduler.bat)");
    struct Case {
        int secondsAfter;
        QString agentRow;
    } cases[] = {{89, alive}, {90, absent}, {-80, alive}, {-90, absent}};
    for (const Case& c : cases) {
        clock->set(seen.addSecs(c.secondsAfter).toLocalTime());
        click(named("checkConnectionButton"));
        EXPECT_EQ(dialogRows(),
                  QStringList({"Supabase: Terhubung", c.agentRow, "Google Drive: Token Drive kedaluwarsa"}))
            << c.secondsAfter;
        if (c.secondsAfter == 89)
            ts::saveGrab(&window, QStringLiteral("backup_connection_dialog"));
        closeDialog();
    }

    // An agent that never reported has no heartbeat; a drive without a message gets the hint.
    localbase().db().exec("UPDATE private.backup_agent_state SET last_seen = NULL, drive_message = NULL");
    click(named("checkConnectionButton"));
    EXPECT_EQ(dialogRows(),
              QStringList({"Supabase: Terhubung", absent, "Google Drive: Tidak terhubung — cek rclone config"}));
    closeDialog();
    localbase().db().exec("DROP FUNCTION public.get_backup_agent()");
    localbase().reloadSchema();
    click(named("checkConnectionButton"));
    EXPECT_EQ(dialogRows(),
              QStringList({"Supabase: Terhubung", "Agen Backup (PC): RPC belum ada — apply migration 0096 dulu",
                           "Google Drive: Tidak diketahui"}));
    closeDialog();
}

TEST_F(BackupScreenTest, TheRestartWaitsForTheHeartbeatAndTheDriveTestUsesTheCopyTool)
{
    open();
    screen()->setTiming({.refresh = std::chrono::milliseconds(5000),
                         .pollStep = std::chrono::milliseconds(50),
                         .pollLimit = std::chrono::milliseconds(400)});
    {
        platform::ScopedOverride<platform::ScriptedProcessRunner> runner;
        runner->enqueue({.exitCode = 0});
        runner->enqueue({.exitCode = 0});
        agent->heartbeat();
        click(named("restartListenerButton"));
        EXPECT_TRUE(noticeShows(QStringLiteral("Listener dimulai ulang — menunggu heartbeat…")));
        EXPECT_EQ(dialogRows(),
                  QStringList({"Agen Backup (PC): Aktif — listener berjalan", "Google Drive: Terhubung"}));
        ts::saveGrab(&window, QStringLiteral("backup_restart_dialog"));
        closeDialog();

        // No heartbeat within the poll.
        localbase().db().exec("UPDATE private.backup_agent_state SET status = 'offline', drive_message = NULL,"
                              " drive_ok = false");
        runner->enqueue({.exitCode = 0});
        runner->enqueue({.exitCode = 0});
        click(named("restartListenerButton"));
        EXPECT_EQ(dialogRows(),
                  QStringList({"Agen Backup (PC): Belum terdeteksi — cek Task Scheduler / jalankan setup_scheduler.bat",
                               "Google Drive: Belum dicek — cek ulang beberapa saat lagi"}));
        closeDialog();

        runner->enqueue({.exitCode = 0});
        runner->enqueue({.exitCode = 1});
        click(named("restartListenerButton"));
        EXPECT_TRUE(noticeShows(QStringLiteral("Gagal me-restart listener — cek izin Task Scheduler")));
        EXPECT_EQ(dialog(), nullptr);
        EXPECT_EQ(runner->pending(), 0);
    }

    QTemporaryDir folder;
    const QString conf = folder.filePath(QStringLiteral("rclone.conf"));
    QFile file(conf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[gdrive]\ntype = local\n");
    file.close();
    const QByteArray previous = qgetenv("RCLONE_CONFIG");
    qputenv("RCLONE_CONFIG", QFile::encodeName(conf));
    click(named("connectDriveButton"));
    EXPECT_EQ(dialogRows(), QStringList({"Google Drive: Terhubung ke Google Drive"}));
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("dialogText"))->text(), QStringLiteral("Terhubung ke Google Drive"));
    closeDialog();
    qputenv("RCLONE_CONFIG", QFile::encodeName(folder.filePath(QStringLiteral("none.conf"))));
    click(named("connectDriveButton"));
    EXPECT_EQ(dialogRows(), QStringList({"Google Drive: Belum terhubung — cek rclone config"}));
    EXPECT_TRUE(inDialog<QLabel>(QStringLiteral("dialogText"))->text().contains(QStringLiteral("rclone config")));
    ts::saveGrab(&window, QStringLiteral("backup_drive_dialog"));
    closeDialog();
    qputenv("RCLONE_CONFIG", previous);
}

TEST_F(BackupScreenTest, AFailedFirstReadIsToldAndOffersAnotherTry)
{
    localbase().db().exec(
        "INSERT INTO backup_log (status, type, error_message) VALUES ('failed', 'scheduled', 'Disk penuh');"
        "REVOKE SELECT ON public.backup_log FROM authenticated");
    signIn(kBackupAdmin, QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::adminBackup);
    ASSERT_NE(screen(), nullptr);
    const QString error = ts::waitForLoadError(screen());
    EXPECT_TRUE(error.startsWith(QStringLiteral("Gagal memuat: "))) << error.toStdString();
    EXPECT_TRUE(notice().startsWith(QStringLiteral("Gagal memuat: "))) << notice().toStdString();
    EXPECT_FALSE(named("emptyHistory") && named("emptyHistory")->isVisible()) << "a failed read is no empty history";
    EXPECT_FALSE(named("requestBackupButton")->isVisible());
    QWidget* retry = ts::shownRetryAtBothSizes(&window, screen(), QStringLiteral("backup_screen_failed_read"));
    ASSERT_NE(retry, nullptr);
    localbase().db().exec("GRANT SELECT ON public.backup_log TO authenticated");
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return statuses() == QStringList({"Gagal"}); }));
    EXPECT_EQ(static_cast<QLabel*>(named("errorMessage"))->text(), QStringLiteral("Disk penuh"));
    EXPECT_TRUE(named("requestBackupButton")->isVisible());

    // F5 reads again; a refused reread keeps the list under its notice.
    localbase().db().exec("DELETE FROM backup_log");
    int begun = ts::loadsBegun(screen());
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(screen()->findChild<QScrollArea*>(), Qt::Key_F5));
    ASSERT_TRUE(ts::waitForLoadAfter(screen(), begun));
    ASSERT_NE(named("emptyHistory"), nullptr);
    EXPECT_EQ(static_cast<QLabel*>(named("emptyText"))->text(), QStringLiteral("Belum ada riwayat backup"));
    localbase().db().exec("INSERT INTO backup_log (status, type) VALUES ('success', 'manual');"
                          "REVOKE SELECT ON public.backup_log FROM authenticated");
    begun = ts::loadsBegun(screen());
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(screen()->findChild<QScrollArea*>(), Qt::Key_F5));
    ASSERT_TRUE(ts::waitForLoadAfter(screen(), begun));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal memuat: ")); }));
    EXPECT_EQ(ts::shownRetryButton(screen()), nullptr);
    EXPECT_TRUE(named("emptyHistory")->isVisible());
    localbase().db().exec("GRANT SELECT ON public.backup_log TO authenticated");
}

class BackupSignInTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
};

TEST_F(BackupSignInTest, TheAdministratorRequestsABackupAndSeesTheAgentSucceed)
{
    ts::BackupAgentStandIn agent(localbase());
    openApp(QSize(480, 900));
    signIn(QStringLiteral("admin@demo.wiramani.id"), kDemoPassword);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminDashboard; }, 30000));
    openFromDrawer(QStringLiteral("Backup Database"));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminBackup; }, 8000));
    auto* backup = screenWindow()->findChild<BackupScreen*>();
    ASSERT_NE(backup, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return !backup->isLoading(); }, 8000));
    // The demo history, newest first, on the school's clock.
    QStringList demo;
    for (const BackupLog& log : backup->requests())
        demo << log.type + QLatin1Char(' ') + log.status;
    EXPECT_EQ(demo, QStringList({"manual success", "manual failed", "scheduled success"}));
    // Times come with the backend's offset and are shown on the school's clock, whatever the
    // device's zone (UTC here): the scheduled backup ran at 09:00 at the school on a Monday.
    const BackupLog& monday = backup->requests().at(2);
    EXPECT_EQ(monday.requestedAt.offsetFromUtc(), 7 * 3600);
    EXPECT_EQ(monday.requestedAt.time(), QTime(9, 0));
    const QString shown = QStringLiteral("Senin, %1 09:00")
                              .arg(QLocale(QLocale::Indonesian, QLocale::Indonesia)
                                       .toString(monday.requestedAt.date(), QStringLiteral("dd MMM yyyy")));
    // The history is drawn after the read.
    QStringList times;
    EXPECT_TRUE(ts::waitUntil([&] {
        times.clear();
        for (QLabel* label : backup->findChildren<QLabel*>(QStringLiteral("requestTime")))
            times << label->text();
        return times.contains(shown);
    })) << shown.toStdString()
        << " among " << times.join(QStringLiteral(", ")).toStdString();
    ts::saveGrab(screenWindow(), QStringLiteral("backup_screen_demo"));

    click(backup->findChild<QWidget*>(QStringLiteral("requestBackupButton")));
    ASSERT_TRUE(noticeShows(QStringLiteral("Permintaan backup dikirim")));
    ASSERT_TRUE(ts::waitUntil([&] { return backup->refreshTimer() != nullptr; }));
    backup->refreshTimer()->setInterval(100);
    const std::optional<QString> id = agent.startNext();
    ASSERT_TRUE(id.has_value());
    agent.heartbeat();
    agent.succeed(*id);
    ASSERT_TRUE(noticeShows(QStringLiteral("✅ Backup berhasil!")));
    ts::saveGrab(screenWindow(), QStringLiteral("backup_screen_demo_success"));
}

} // namespace
