// The update dialog shown in a real window: what each state shows, the installer download from a
// local HTTP server (the signing kit's installers for complete downloads), the connection watch,
// the application's one download at a time, the hand-over to the opener, and closing.
#include "screens/shared/widgets/update_dialog.h"

#include "config/theme.h"
#include "services/installer_verifier.h"

#include "file_server.h"
#include "signing_kit.h"

#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/connectivity.h"
#include "platform/credential_store.h"
#include "platform/folders.h"
#include "platform/opener.h"
#include "platform/services.h"
#include "toolkit/dialogs.h"
#include "toolkit/fonts.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/linear_progress.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

using State = UpdateDialog::DialogState;
using platform::ConnectionKind;
using testing_support::settle;
using testing_support::waitUntil;
using toolkit::Icon;

namespace {

const QColor kGreen(0x4C, 0xAF, 0x50);
const QColor kOrange(0xFF, 0x98, 0x00);
const QString kInstallerName = QStringLiteral("WiramaniApps-v24.05.28.exe");
const QString kRoute = QStringLiteral("/files/WiramaniApps.exe");
constexpr int kDownloadTimeoutMs = 30000;

// A transfer that sends the headers and `sent` bytes, then goes quiet.
update_test::Route stalled(qsizetype size, qsizetype sent, bool sendLength = true)
{
    return update_test::Route{200, QByteArray(size, 'x'), sendLength, sent};
}

class UpdateDialogTest : public localbase::testing::LocalbaseTest {
protected:
    static void SetUpTestSuite()
    {
        toolkit::registerBundledFonts();
        AppTheme::light().applyTo(qApp);
    }

    void SetUp() override
    {
        LocalbaseTest::SetUp();
        testing_support::createStaff(localbase(), QStringLiteral("guru@sekolah.test"), QStringLiteral("Guru"),
                                     QStringLiteral("admin"));
        client = testing_support::signedInClient(localbase(), store, QStringLiteral("guru@sekolah.test"));
        ASSERT_TRUE(home.isValid());
        window = newWindow();
    }
    void TearDown() override
    {
        windows.clear(); // the dialogs go with their windows and cancel what they run
        window = nullptr;
        testing_support::runPosted();
        client.reset();
        LocalbaseTest::TearDown();
    }

    QWidget* newWindow()
    {
        auto& w = windows.emplace_back(std::make_unique<QWidget>());
        w->resize(720, 720);
        w->show();
        return w.get();
    }

    // The installers are signed by a CA that only this kit's verifier trusts.
    void useSigningKit()
    {
        kit = update_test::signingKit();
        ASSERT_NE(kit, nullptr) << "signing kit";
    }

    static AppVersionModel version(std::optional<QString> exeUrl = QStringLiteral("WiramaniApps.exe"),
                                   bool critical = false,
                                   std::optional<QString> changelog = QStringLiteral("Perbaikan absensi"))
    {
        AppVersionModel v;
        v.id = QStringLiteral("v28");
        v.versionCode = 28;
        v.versionName = QStringLiteral("24.05.28");
        v.changelog = std::move(changelog);
        v.exeUrl = std::move(exeUrl);
        v.isCritical = critical;
        return v;
    }

    // The dialog as the root view shows it.
    UpdateDialog* open(const AppVersionModel& v, QWidget* in = nullptr)
    {
        UpdateSettings settings;
        settings.fileServerBase = server.url(QStringLiteral("/files"));
        settings.expectedPublisher = update_test::kPublisher;
        auto verifier = std::make_shared<OsslsigncodeVerifier>(kit ? kit->caFile : QString());
        auto* dialog = new UpdateDialog(v, std::make_unique<UpdateService>(*client, settings, verifier));
        toolkit::showDialog(in ? in : window, dialog, {.barrierDismissible = !v.isCritical});
        settle();
        return dialog;
    }

    static bool isClosed(const QPointer<UpdateDialog>& dialog) { return !dialog || !dialog->isVisible(); }

    template <typename W = QLabel> static W* part(UpdateDialog* dialog, const char* name)
    {
        return dialog->findChild<W*>(QString::fromLatin1(name));
    }
    static bool shows(UpdateDialog* dialog, const char* name)
    {
        QWidget* w = part<QWidget>(dialog, name);
        return w && w->isVisibleTo(dialog);
    }
    // The text of a label that the user sees; empty when it is hidden.
    static QString text(UpdateDialog* dialog, const char* name)
    {
        return shows(dialog, name) ? part(dialog, name)->text() : QString();
    }
    static QStringList texts(UpdateDialog* dialog, const char* name)
    {
        QStringList result;
        for (QLabel* label : dialog->findChildren<QLabel*>(QString::fromLatin1(name)))
            if (label->isVisibleTo(dialog))
                result.append(label->text());
        return result;
    }
    // The buttons the user sees, left to right.
    static QStringList buttons(UpdateDialog* dialog)
    {
        dialog->layout()->activate();
        QList<QPushButton*> shown;
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->isVisibleTo(dialog))
                shown.append(button);
        std::sort(shown.begin(), shown.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
        QStringList result;
        for (QPushButton* button : shown)
            result.append(button->text());
        return result;
    }
    static void press(UpdateDialog* dialog, const char* name)
    {
        auto* button = part<QPushButton>(dialog, name);
        ASSERT_TRUE(button && button->isVisibleTo(dialog)) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The state's icon is `icon` in `colour` at 48.
    static bool showsIcon(UpdateDialog* dialog, Icon icon, const QColor& colour)
    {
        const QPixmap shown = part(dialog, "stateIcon")->pixmap();
        return shown.toImage() == toolkit::iconPixmap(icon, colour, 48).toImage();
    }

    // The error or the offline state with its message, hint and buttons.
    static void expectProblem(UpdateDialog* dialog, State state, const QString& message, const QStringList& shown)
    {
        EXPECT_EQ(dialog->state(), state);
        EXPECT_TRUE(showsIcon(dialog, Icon("error"), kOrange));
        EXPECT_EQ(text(dialog, "titleLabel"), "Terjadi Kesalahan");
        EXPECT_EQ(text(dialog, "messageLabel"), message);
        EXPECT_EQ(text(dialog, "hintLabel"),
                  state == State::offline ? "Periksa koneksi internet Anda." : "Coba lagi atau periksa koneksi.");
        EXPECT_EQ(buttons(dialog), shown);
    }

    QString downloads() { return platform::Services::folders().downloads(); }
    QStringList downloadedFiles() { return QDir(downloads()).entryList(QDir::Files); }
    // Bytes of the transfer under way have reached its partial file.
    bool receiving(qint64 atLeast = 1)
    {
        const QFileInfo partial(QDir(downloads()).filePath(kInstallerName + QStringLiteral(".part")));
        return partial.exists() && partial.size() >= atLeast;
    }

    platform::MemoryCredentialStore store;
    std::unique_ptr<supabase::SupabaseClient> client;
    QTemporaryDir home;
    platform::ScopedOverride<platform::TempFolders> folders{home.path()};
    platform::ScopedOverride<platform::ManualConnectivity> connectivity;
    platform::ScopedOverride<platform::RecordingOpener> opener;
    update_test::FileServer server;
    const update_test::SigningKit* kit = nullptr;
    std::vector<std::unique_ptr<QWidget>> windows;
    QWidget* window = nullptr;
};

TEST(UpdateDialogProgressLineTest, MegabytesHaveOneDecimalAndThePercentageNone)
{
    const QList<std::tuple<double, qint64, qint64, QString>> cases{
        {0.5, 5242880, 10485760, "5.0 MB / 10.0 MB (50%)"},
        {1.0, 10485760, 10485760, "10.0 MB / 10.0 MB (100%)"},
        {0.25, 262144, 1048576, "0.3 MB / 1.0 MB (25%)"},
        {52429.0 / 10485760, 52429, 10485760, "0.1 MB / 10.0 MB (1%)"},
        {0.999, 47952000, 48000000, "45.7 MB / 45.8 MB (100%)"},
    };
    for (const auto& [progress, received, total, expected] : cases)
        EXPECT_EQ(UpdateDialog::progressLine(progress, received, total), expected) << expected.toStdString();
}

TEST_F(UpdateDialogTest, ReadyStateShowsTheVersionLineTheMandatoryNoticeAndTheChangelog)
{
    struct Case {
        const char* name;
        std::optional<QString> changelog;
        bool critical;
        QStringList lines; // empty with no heading when the changelog is null
    };
    const QList<Case> cases{
        {"two lines",
         QStringLiteral("Perbaikan absensi\nRapor lebih cepat"),
         false,
         {"• Perbaikan absensi", "• Rapor lebih cepat"}},
        {"null", std::nullopt, false, {}},
        {"empty", QString(), false, {"• "}},
        {"critical, with empty and untrimmed parts",
         QStringLiteral("Keamanan\n\n  spasi "),
         true,
         {"• Keamanan", "• ", "•   spasi "}},
    };
    for (const Case& c : cases) {
        QPointer<UpdateDialog> dialog = open(version(QStringLiteral("WiramaniApps.exe"), c.critical, c.changelog));
        EXPECT_EQ(dialog->state(), State::ready) << c.name;
        EXPECT_TRUE(showsIcon(dialog, Icon("system_update"), AppTheme::primary())) << c.name;
        EXPECT_EQ(text(dialog, "titleLabel"), "Update Tersedia!") << c.name;
        EXPECT_EQ(text(dialog, "versionLabel"), "v24.04.27 → v24.05.28") << c.name;
        EXPECT_TRUE(part(dialog, "versionLabel")->font().bold()) << c.name;
        EXPECT_EQ(shows(dialog, "criticalNotice"), c.critical) << c.name;
        EXPECT_EQ(text(dialog, "criticalText"),
                  c.critical ? "Update ini wajib. Anda harus update untuk melanjutkan." : QString())
            << c.name;
        EXPECT_EQ(text(dialog, "changelogTitle"), c.changelog ? "Yang baru:" : QString()) << c.name;
        EXPECT_EQ(texts(dialog, "changelogLine"), c.lines) << c.name;
        EXPECT_FALSE(shows(dialog, "progressBar")) << c.name;
        if (c.critical)
            testing_support::saveGrab(window, QStringLiteral("update_dialog_ready_critical"));
        dialog->reject();
        ASSERT_TRUE(waitUntil([&] { return !dialog; })) << c.name;
    }
}

TEST_F(UpdateDialogTest, StatesShowTheirIconTitleAndButtonsAndACriticalVersionCannotBePutOff)
{
    ASSERT_NO_FATAL_FAILURE(useSigningKit());
    server.setRoute(kRoute, {200, kit->validExe, true, -1});
    server.setRoute(QStringLiteral("/files/slow.exe"), stalled(4 << 20, 64 << 10));
    struct Case {
        bool critical;
        QStringList ready, problem;
    };
    const QList<Case> cases{
        {false, {"Nanti", "Update Sekarang"}, {"Tutup", "Coba Lagi"}},
        {true, {"Update Sekarang"}, {"Coba Lagi"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.critical ? "critical" : "not critical");
        const QPoint outside(5, 5);

        // Ready; a tap outside (and Escape) closes only a version that is not critical.
        QPointer<UpdateDialog> dialog = open(version(std::nullopt, c.critical));
        EXPECT_EQ(buttons(dialog), c.ready);
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_EQ(isClosed(dialog), !c.critical) << "Escape";
        if (!c.critical) {
            dialog = open(version(std::nullopt, c.critical));
        }
        QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, outside);
        EXPECT_EQ(isClosed(dialog), !c.critical) << "a tap outside";
        if (!c.critical) {
            dialog = open(version(std::nullopt, c.critical));
        }

        // No installer link: error.
        press(dialog, "updateNowButton");
        expectProblem(dialog, State::error, "URL download tidak tersedia untuk platform ini.", c.problem);
        dialog->reject();

        // Offline at the start, then downloading; "Batalkan" closes even a critical version.
        dialog = open(version(QStringLiteral("slow.exe"), c.critical));
        connectivity->setOnline(false);
        press(dialog, "updateNowButton");
        expectProblem(dialog, State::offline, "Tidak ada koneksi internet. Silakan coba lagi.", c.problem);
        connectivity->setOnline(true);
        press(dialog, "retryButton");
        EXPECT_EQ(dialog->state(), State::downloading);
        EXPECT_TRUE(showsIcon(dialog, Icon("system_update"), AppTheme::primary()));
        EXPECT_EQ(text(dialog, "titleLabel"), "Update Tersedia!");
        EXPECT_EQ(buttons(dialog), QStringList{"Batalkan"});
        QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, outside);
        EXPECT_EQ(isClosed(dialog), !c.critical) << "a tap outside while downloading";
        if (c.critical) {
            ASSERT_TRUE(waitUntil([&] { return receiving(); }));
            press(dialog, "cancelButton");
            EXPECT_TRUE(isClosed(dialog));
        }
        EXPECT_TRUE(waitUntil([&] { return downloadedFiles().isEmpty(); })) << "the partial file is deleted";

        // Downloaded; "Nanti" closes even a critical version and the installer stays.
        dialog = open(version(QStringLiteral("WiramaniApps.exe"), c.critical));
        press(dialog, "updateNowButton");
        ASSERT_TRUE(waitUntil([&] { return dialog->state() == State::downloaded; }, kDownloadTimeoutMs));
        EXPECT_TRUE(showsIcon(dialog, Icon("check_circle"), kGreen));
        EXPECT_EQ(text(dialog, "titleLabel"), "Download Selesai!");
        EXPECT_EQ(buttons(dialog), (QStringList{"Nanti", "Install Sekarang"}));
        press(dialog, "laterButton");
        EXPECT_TRUE(isClosed(dialog));
        EXPECT_EQ(downloadedFiles(), QStringList{kInstallerName});
        QFile::remove(QDir(downloads()).filePath(kInstallerName));
    }
}

TEST_F(UpdateDialogTest, DownloadShowsMegabytesAndPercentageAndClosingDeletesThePartialFile)
{
    // The network reports progress at most every 150 ms: the last byte before the pause comes late.
    server.setRoute(kRoute, stalled(10485760, 5242879));
    QPointer<UpdateDialog> dialog = open(version());
    press(dialog, "updateNowButton");
    ASSERT_TRUE(waitUntil([&] { return receiving(5242879); }));
    // The network holds a report back until 150 ms have passed since the last: the pause lets that
    // time pass, so that the last byte is reported on its own (no state tells when it has).
    settle(200); // the network's 150 ms report pause passes
    server.sendMore(kRoute, 1);
    // One byte short already reads "5.0 MB / 10.0 MB (50%)": wait for the bar's exact half too.
    auto* bar = part<toolkit::LinearProgress>(dialog, "progressBar");
    ASSERT_TRUE(waitUntil([&] { return bar->value() == 0.5; }, 10000)) << bar->value();
    EXPECT_EQ(text(dialog, "progressText"), "5.0 MB / 10.0 MB (50%)");
    EXPECT_EQ(text(dialog, "downloadingLabel"), "Mengunduh v24.05.28...");
    EXPECT_TRUE(bar->isVisibleTo(dialog));
    EXPECT_DOUBLE_EQ(bar->value(), 0.5);
    EXPECT_EQ(bar->height(), 8);
    EXPECT_TRUE(bar->roundedEnds());
    testing_support::saveGrab(window, QStringLiteral("update_dialog_downloading"));

    // A tap outside closes it: the transfer stops, its file goes, and the cancellation is not
    // reported as a failure.
    QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(isClosed(dialog));
    if (dialog) {
        EXPECT_EQ(dialog->state(), State::downloading);
    }
    EXPECT_TRUE(waitUntil([&] { return downloadedFiles().isEmpty(); }));
    connectivity->setOnline(false); // the watch has ended with the dialog
    settle(10);                     // time for a request that must not be made
    EXPECT_EQ(server.requestCount(kRoute), 1);
}

TEST_F(UpdateDialogTest, WithoutAContentLengthTheBarStaysIndeterminateAndNoMegabytesShow)
{
    server.setRoute(kRoute, stalled(1 << 20, 200000, false));
    QPointer<UpdateDialog> dialog = open(version());
    press(dialog, "updateNowButton");
    // The file takes the bytes through its write buffer: wait for part of what was sent.
    ASSERT_TRUE(waitUntil([&] { return receiving(100000); }));
    auto* bar = part<toolkit::LinearProgress>(dialog, "progressBar");
    ASSERT_TRUE(waitUntil([&] { return bar->isIndeterminate(); }));
    EXPECT_EQ(dialog->state(), State::downloading);
    EXPECT_TRUE(bar->isIndeterminate());
    EXPECT_TRUE(bar->isAnimating());
    EXPECT_FALSE(shows(dialog, "progressText"));
}

TEST_F(UpdateDialogTest, LosingTheConnectionCancelsTheDownloadAndRetryWhileOfflineSaysSo)
{
    server.setRoute(kRoute, stalled(4 << 20, 64 << 10));
    struct Case {
        const char* name;
        QList<ConnectionKind> report;
        bool lost;
    };
    const QList<Case> cases{
        {"no connection", {ConnectionKind::None}, true},
        {"only Bluetooth", {ConnectionKind::Bluetooth}, true},
        {"another kind", {ConnectionKind::Other}, true},
        {"mobile", {ConnectionKind::Mobile}, false},
        {"the system cannot tell", {ConnectionKind::Unknown}, false},
        {"Ethernet beside Bluetooth", {ConnectionKind::Ethernet, ConnectionKind::Bluetooth}, false},
    };
    for (const Case& c : cases) {
        connectivity->setConnectionKinds({ConnectionKind::WiFi});
        QPointer<UpdateDialog> dialog = open(version());
        press(dialog, "updateNowButton");
        ASSERT_TRUE(waitUntil([&] { return receiving(); })) << c.name;
        connectivity->setConnectionKinds(c.report);
        if (!c.lost) {
            EXPECT_EQ(dialog->state(), State::downloading) << c.name;
            press(dialog, "cancelButton");
        } else {
            SCOPED_TRACE(c.name);
            expectProblem(dialog, State::offline, "Koneksi terputus. Download dijeda.", {"Tutup", "Coba Lagi"});
        }
        EXPECT_TRUE(waitUntil([&] { return downloadedFiles().isEmpty(); })) << c.name << ": the partial file is gone";
        if (c.report == QList<ConnectionKind>{ConnectionKind::None}) {
            testing_support::saveGrab(window, QStringLiteral("update_dialog_offline"));
            const int requests = server.requestCount(kRoute);
            press(dialog, "retryButton");
            EXPECT_EQ(dialog->state(), State::offline);
            EXPECT_EQ(text(dialog, "messageLabel"), "Tidak ada koneksi internet. Silakan coba lagi.");
            // The connection returns: the dialog does not resume by itself.
            connectivity->setOnline(true);
            settle(50); // time for a resume that must not happen
            EXPECT_EQ(dialog->state(), State::offline);
            EXPECT_EQ(server.requestCount(kRoute), requests);
        }
        if (dialog)
            dialog->reject();
    }
}

TEST_F(UpdateDialogTest, OnlyOneDownloadRunsInTheApplication)
{
    server.setRoute(kRoute, stalled(4 << 20, 64 << 10));
    QPointer<UpdateDialog> first = open(version());
    QPointer<UpdateDialog> second = open(version(), newWindow());

    // Pressed twice before anything changed on screen: one transfer.
    auto* updateNow = part<QPushButton>(first, "updateNowButton");
    for (int press = 0; press < 2; ++press)
        QTest::mouseClick(updateNow, Qt::LeftButton, {}, updateNow->rect().center());
    ASSERT_TRUE(waitUntil([&] { return receiving(); }));
    EXPECT_EQ(server.requestCount(kRoute), 1);

    // Another update dialog cannot start while it runs.
    press(second, "updateNowButton");
    settle(50); // time for a second download that must not start
    EXPECT_EQ(second->state(), State::ready);
    EXPECT_EQ(server.requestCount(kRoute), 1);

    press(first, "cancelButton");
    ASSERT_TRUE(waitUntil([&] { return downloadedFiles().isEmpty(); }));
    press(second, "updateNowButton");
    EXPECT_EQ(second->state(), State::downloading);
    EXPECT_TRUE(waitUntil([&] { return server.requestCount(kRoute) == 2; }));
}

TEST_F(UpdateDialogTest, DownloadedInstallerShowsWhereItLiesAndItsSizeAndOpensIt)
{
    ASSERT_NO_FATAL_FAILURE(useSigningKit());
    server.setRoute(kRoute, {200, kit->validExe, true, -1});
    QPointer<UpdateDialog> dialog = open(version());
    press(dialog, "updateNowButton");
    ASSERT_TRUE(waitUntil([&] { return dialog->state() == State::downloaded; }, kDownloadTimeoutMs))
        << text(dialog, "messageLabel").toStdString();
    const QString path = QDir(downloads()).filePath(kInstallerName);
    EXPECT_EQ(text(dialog, "savedAtLabel"), "File tersimpan di:");
    EXPECT_EQ(text(dialog, "pathLabel"), path);
    // A monospaced path in the bundled Liberation Mono, asked for by name (a generic monospace
    // would be whatever the machine has).
    const QFont pathFont = part(dialog, "pathLabel")->font();
    EXPECT_EQ(pathFont.family(), "Liberation Mono");
    EXPECT_EQ(QFontInfo(pathFont).family(), "Liberation Mono");
    EXPECT_TRUE(QFontInfo(pathFont).fixedPitch()) << "a monospaced path";
    EXPECT_TRUE(toolkit::registerInterfaceFonts().contains("Liberation Mono")) << "registered from the bundle";
    const QString size = QString::number(double(kit->validExe.size()) / 1048576, 'f', 1);
    EXPECT_NE(size, "0.0");
    EXPECT_EQ(text(dialog, "sizeLabel"), "Ukuran: " + size + " MB");
    testing_support::saveGrab(window, QStringLiteral("update_dialog_downloaded"));

    // Opened: nothing changes, the installer runs on its own.
    press(dialog, "installButton");
    ASSERT_TRUE(waitUntil([&] { return opener->openedFiles() == QStringList{path}; }, kDownloadTimeoutMs));
    settle(10); // time for a change of state that must not come
    EXPECT_EQ(dialog->state(), State::downloaded);
    EXPECT_EQ(buttons(dialog), (QStringList{"Nanti", "Install Sekarang"}));

    // The system cannot open it: the failure, then "Coba Lagi" downloads again.
    opener->setResult(false);
    press(dialog, "installButton");
    ASSERT_TRUE(waitUntil([&] { return dialog->state() == State::error; }, kDownloadTimeoutMs));
    EXPECT_EQ(text(dialog, "messageLabel"), "Gagal install: sistem tidak dapat membuka " + path);
    press(dialog, "retryButton");
    ASSERT_TRUE(waitUntil([&] { return dialog->state() == State::downloaded; }, kDownloadTimeoutMs));
    EXPECT_EQ(server.requestCount(kRoute), 2);

    // The size is read from the file whenever the dialog is drawn.
    ASSERT_TRUE(QFile::remove(path));
    dialog->grab();
    EXPECT_EQ(text(dialog, "sizeLabel"), "Ukuran: 0.0 MB");
}

TEST_F(UpdateDialogTest, FailedDownloadsShowGagalDownloadAndTheNextFailureReplacesIt)
{
    QByteArray page = "<!doctype html><html><body>Not found</body></html>";
    page.append(QByteArray(2048 - page.size(), ' '));
    server.setRoute(QStringLiteral("/files/page.exe"), {200, page, true, -1});
    server.setRoute(QStringLiteral("/files/broken.exe"), {500, QByteArrayLiteral("broken"), true, -1});

    QPointer<UpdateDialog> dialog = open(version(QStringLiteral("page.exe")));
    press(dialog, "updateNowButton");
    ASSERT_TRUE(waitUntil([&] { return dialog->state() == State::error; }, kDownloadTimeoutMs));
    expectProblem(dialog, State::error,
                  "Gagal download: server mengembalikan HTML.\n"
                  "Kemungkinan URL tidak valid atau file belum di-upload.",
                  {"Tutup", "Coba Lagi"});
    EXPECT_TRUE(downloadedFiles().isEmpty());
    dialog->reject();

    dialog = open(version(QStringLiteral("broken.exe")));
    press(dialog, "updateNowButton");
    ASSERT_TRUE(waitUntil([&] { return dialog->state() == State::error; }, kDownloadTimeoutMs));
    const QString first = text(dialog, "messageLabel");
    EXPECT_EQ(first, "Gagal download: HTTP 500") << "a failed transfer is named once";
    server.setRoute(QStringLiteral("/files/broken.exe"), {200, page, true, -1});
    press(dialog, "retryButton");
    ASSERT_TRUE(waitUntil([&] { return dialog->state() == State::error && text(dialog, "messageLabel") != first; },
                          kDownloadTimeoutMs));
    EXPECT_TRUE(text(dialog, "messageLabel").contains("server mengembalikan HTML"));
    EXPECT_EQ(server.requestCount(QStringLiteral("/files/broken.exe")), 2);
}

} // namespace
