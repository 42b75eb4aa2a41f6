// The version record, the update rule against versions stored in localbase, and the installer
// download from a local HTTP server: the HTML check, the code-signature check with the installers
// of the signing kit, the hand-over to the system's opener and cancellation.
#include "models/app_version_model.h"
#include "models/row_reader.h"
#include "services/installer_verifier.h"
#include "services/update_service.h"

#include "file_server.h"
#include "signing_kit.h"

#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/connectivity.h"
#include "platform/credential_store.h"
#include "platform/folders.h"
#include "platform/opener.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"

#include "support/async.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using update_test::kPublisher;

// Set by SetUpTestSuite before the first test of the fixture runs. SetUp asserts that it isn't
// null, and a fatal failure there makes gtest skip the test body, which is why the bodies
// dereference it without a check.
const update_test::SigningKit* kit = nullptr;

// Gives each test its own signed-in client, temporary home folder, HTTP server and service that
// expects kPublisher. Tests that need another publisher or verifier build a second service on the
// same client.
class UpdateServiceTest : public localbase::testing::LocalbaseTest {
protected:
    static void SetUpTestSuite() { kit = update_test::signingKit(); }

    // The order matters: the base class brings up localbase first, the staff account is created
    // before the client signs in with the same address, and the folder override needs a valid home
    // path.
    void SetUp() override
    {
        ASSERT_NE(kit, nullptr) << "signing kit";
        LocalbaseTest::SetUp();
        testing_support::createStaff(localbase(), QStringLiteral("admin@sekolah.test"), QStringLiteral("Admin"),
                                     QStringLiteral("admin"));
        client = testing_support::signedInClient(localbase(), m_store, QStringLiteral("admin@sekolah.test"));
        ASSERT_TRUE(home.isValid());
        // From here on platform::Services::folders() answers with folders under home, so downloads
        // land in the temporary directory and not in the real Downloads folder of the machine.
        folders = std::make_unique<platform::ScopedOverride<platform::TempFolders>>(home.path());
        service = makeService(kPublisher);
    }
    void TearDown() override
    {
        // Takes things down in reverse order of use: the service was handed *client, so it goes
        // first, and the client goes before the base class ends localbase. The resets also work on
        // null pointers, as left by a SetUp that stopped early.
        service.reset();
        client.reset();
        folders.reset();
        LocalbaseTest::TearDown();
    }

    // Varies the publisher alone; an empty one stands for an installation where none was
    // configured. Signatures are checked against the kit's own CA file. The file server base
    // matters for relative links only, as the download tests pass full URLs of the local server.
    std::unique_ptr<UpdateService> makeService(const QString& publisher)
    {
        UpdateSettings settings;
        settings.fileServerBase = QStringLiteral("https://update.sekolah.test/files");
        settings.expectedPublisher = publisher;
        return std::make_unique<UpdateService>(*client, settings, std::make_shared<OsslsigncodeVerifier>(kit->caFile));
    }

    // Writes the row by SQL and not through the service, so tests of reading don't depend on
    // createVersion. The code fills both %1 places: 28 gives version_name '24.05.28'. With withExe
    // false the column is NULL, which differs from an empty exeUrl, stored as ''. The link is
    // pasted into a quoted literal, so it must hold no single quote.
    void insertVersion(int code, const QString& exeUrl, bool withExe = true)
    {
        localbase().db().exec(QStringLiteral("INSERT INTO public.app_versions (version_code, version_name, exe_url, "
                                             "released_at) VALUES (%1, '24.05.%1', %2, now())")
                                  .arg(code)
                                  .arg(withExe ? QStringLiteral("'%1'").arg(exeUrl) : QStringLiteral("NULL")));
    }

    // Asks the platform services at call time, so it follows the override made in SetUp.
    QString downloads() { return platform::Services::folders().downloads(); }
    // Lists whatever plain files lie in the folder, not just the installer, so comparing it with
    // an expected list also catches leftover side files. Hidden files and subfolders are not
    // listed.
    QStringList downloadedFiles() { return QDir(downloads()).entryList(QDir::Files); }

    // Holds both results of a download, so that a test can check the failure text and the path
    // together. The progress tuples are fraction, bytes received and total bytes, in the order the
    // callback gets them.
    struct Outcome {
        QString path;
        QString error; // what() of the failure, empty on success
        QList<std::tuple<double, qint64, qint64>> progress;
    };
    // Runs a download to its end and turns an exception into text. On failure the assignment to
    // path never happens, so path stays empty, while progress reported before the failure is kept.
    // The callback may hold outcome by reference because waitFor returns only after the task has
    // finished.
    Outcome download(const QString& url, const QString& fileName = QStringLiteral("WiramaniApps-v24.05.28.exe"),
                     DownloadCancellation* cancellation = nullptr)
    {
        Outcome outcome;
        // Stands in when the caller passes no handle; it is declared outside the try so that it
        // outlives the awaited task.
        DownloadCancellation own;
        try {
            outcome.path = testing_support::waitFor(service->downloadUpdate(
                url, fileName,
                [&outcome](double f, qint64 r, qint64 t) {
                    outcome.progress.append({f, r, t});
                },
                cancellation ? cancellation : &own));
        } catch (const std::exception& e) {
            outcome.error = QString::fromUtf8(e.what());
        }
        return outcome;
    }

    // Declared ahead of client, which signs in with this store, so that the store is destroyed
    // after it.
    platform::MemoryCredentialStore m_store;
    std::unique_ptr<supabase::SupabaseClient> client;
    // Removes its directory and all contents on destruction. As gtest builds a new fixture object
    // for each test, no test sees files downloaded by another.
    QTemporaryDir home;
    std::unique_ptr<platform::ScopedOverride<platform::TempFolders>> folders;
    std::unique_ptr<UpdateService> service;
    update_test::FileServer server;
};

// A row that fromMap accepts, built anew on each call so that tests can alter their copy. The null
// apk_url and is_critical are deliberate parts of it: they show which nulls are allowed.
QJsonObject goodRow()
{
    return QJsonObject{{"id", "v1"},
                       {"version_code", 28},
                       {"version_name", "24.05.28"},
                       {"changelog", "Perbaikan\nFitur baru"},
                       {"apk_url", QJsonValue()},
                       {"exe_url", "setup/app.exe"},
                       {"is_critical", QJsonValue()},
                       {"released_at", "2024-05-28T10:00:00+07:00"},
                       {"created_at", "2024-05-27T03:00:00+00:00"}};
}

TEST(AppVersionModelTest, ReadsAGoodRow)
{
    const AppVersionModel v = AppVersionModel::fromMap(goodRow());
    EXPECT_EQ(v.id, "v1");
    EXPECT_EQ(v.versionCode, 28);
    EXPECT_EQ(v.versionName, "24.05.28");
    EXPECT_EQ(v.changelog, std::optional<QString>("Perbaikan\nFitur baru"));
    EXPECT_FALSE(v.apkUrl.has_value());
    EXPECT_EQ(v.exeUrl, std::optional<QString>("setup/app.exe"));
    EXPECT_FALSE(v.isCritical) << "null reads as false";
    // 10:00 at offset +07:00 is 03:00 UTC; a reader that dropped the offset would end up at
    // another instant on most machines.
    EXPECT_EQ(v.releasedAt.toUTC(), QDateTime(QDate(2024, 5, 28), QTime(3, 0), Qt::UTC));
    EXPECT_EQ(v.createdAt.toUTC(), QDateTime(QDate(2024, 5, 27), QTime(3, 0), Qt::UTC));
}

// Each case spoils one column of an otherwise good row, so the exception can be put down to that
// column. Optional columns are covered too: changelog may be null, yet a number in it is refused
// and not converted. Likewise 28.5 is not cut down to 28.
TEST(AppVersionModelTest, RejectsRowsWithMissingOrWrongRequiredColumns)
{
    struct Case {
        const char* name;
        QString key;
        QJsonValue value; // undefined: the key is removed
    };
    const QList<Case> cases{
        {"id missing", "id", QJsonValue(QJsonValue::Undefined)},
        {"id a number", "id", 5},
        {"code missing", "version_code", QJsonValue(QJsonValue::Undefined)},
        {"code as text", "version_code", "28"},
        {"code with a fraction", "version_code", 28.5},
        {"name missing", "version_name", QJsonValue(QJsonValue::Undefined)},
        {"name null", "version_name", QJsonValue()},
        {"released_at missing", "released_at", QJsonValue(QJsonValue::Undefined)},
        {"released_at null", "released_at", QJsonValue()},
        {"released_at not a date", "released_at", "kemarin"},
        {"created_at missing", "created_at", QJsonValue(QJsonValue::Undefined)},
        {"changelog a number", "changelog", 1},
        {"exe_url an object", "exe_url", QJsonObject{}},
        {"is_critical as text", "is_critical", "true"},
    };
    for (const Case& c : cases) {
        QJsonObject row = goodRow();
        // Undefined and null are different cases here: QJsonValue() is null and goes to the else
        // branch, which leaves the key present with a null value, while Undefined takes the key
        // out.
        if (c.value.isUndefined())
            row.remove(c.key);
        else
            row.insert(c.key, c.value);
        EXPECT_THROW(AppVersionModel::fromMap(row), RowFormatException) << c.name;
    }
}

TEST(AppVersionModelTest, ToMapWritesEveryColumnAndTheIdOnlyWhenSet)
{
    AppVersionModel v = AppVersionModel::fromMap(goodRow());
    QJsonObject map = v.toMap();
    EXPECT_EQ(map.value("id").toString(), "v1");
    for (const char* key : {"version_code", "version_name", "changelog", "apk_url", "exe_url", "is_critical",
                            "released_at", "created_at"})
        EXPECT_TRUE(map.contains(QString::fromLatin1(key))) << key;
    EXPECT_TRUE(map.value("apk_url").isNull());
    // The row came in with a null is_critical; it was read as false and is written back as false,
    // not as null.
    EXPECT_EQ(map.value("is_critical"), QJsonValue(false));
    EXPECT_EQ(AppVersionModel::fromMap(map).releasedAt, v.releasedAt) << "the time round-trips";

    // An empty id must leave the key out altogether. The test that creates versions relies on
    // this: it clears the id and later uses the ids that come back from the backend.
    v.id.clear();
    v.releasedAt = QDateTime(QDate(2024, 6, 1), QTime(8, 30), Qt::LocalTime);
    map = v.toMap();
    EXPECT_FALSE(map.contains("id"));
    // A device time is written with its offset: the same instant, read back in no session's zone.
    const QDateTime written = QDateTime::fromString(map.value("released_at").toString(), Qt::ISODateWithMs);
    // Compares milliseconds since the epoch, since the wall-clock text depends on the time zone of
    // the machine that runs the test.
    EXPECT_EQ(written.toMSecsSinceEpoch(), v.releasedAt.toMSecsSinceEpoch());
    // Qt parses ISO text without an offset as Qt::LocalTime, so any other time spec proves that
    // the text carried an offset or a Z.
    EXPECT_NE(written.timeSpec(), Qt::LocalTime) << map.value("released_at").toString().toStdString();
}

// The highest version code alone decides. With 29 linked and 30 without a link nothing is offered,
// although 29 is newer than the built-in 27: the check does not fall back to a lower version. An
// empty link counts the same as none.
TEST_F(UpdateServiceTest, CheckForUpdateOffersOnlyAHigherTopVersionWithAWindowsLink)
{
    struct Case {
        const char* name;
        QList<std::tuple<int, QString, bool>> rows; // code, exe_url, has exe_url
        std::optional<int> offered;
    };
    const QList<Case> cases{
        {"no versions", {}, std::nullopt},
        {"same as built in", {{27, "setup/a.exe", true}}, std::nullopt},
        {"older", {{20, "setup/a.exe", true}}, std::nullopt},
        {"newer with link", {{27, "a.exe", true}, {28, "setup/b.exe", true}}, 28},
        {"top without link, lower with", {{29, "setup/b.exe", true}, {30, "", false}}, std::nullopt},
        {"top with empty link", {{28, "", true}}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Cases share one table. A row left from an earlier case could be the top version of the
        // next, and code 27 is inserted by two cases although codes must be unique.
        localbase().db().exec(QStringLiteral("DELETE FROM public.app_versions"));
        for (const auto& [code, url, hasUrl] : c.rows)
            insertVersion(code, url, hasUrl);
        const std::optional<AppVersionModel> offered = testing_support::waitFor(service->checkForUpdate());
        // Stops the test on a mismatch, so that below a present offer also means a present
        // c.offered and dereferencing it is valid.
        ASSERT_EQ(offered.has_value(), c.offered.has_value()) << c.name;
        if (offered) {
            EXPECT_EQ(offered->versionCode, *c.offered) << c.name;
        }
    }
}

TEST_F(UpdateServiceTest, OfflineCheckOffersNothingAndOnlineCheckReadsTheBackend)
{
    // The newer version is stored before going offline, so the empty answer comes from the missing
    // connection and not from an empty table.
    insertVersion(28, QStringLiteral("setup/b.exe"));
    platform::ScopedOverride<platform::ManualConnectivity> connectivity;
    connectivity->setOnline(false);
    EXPECT_FALSE(testing_support::waitFor(service->isOnline()));
    EXPECT_FALSE(testing_support::waitFor(service->checkForUpdate()).has_value());
    // Naming a connection kind is enough to count as online again; the same stored row is then
    // offered.
    connectivity->setConnectionKinds({platform::ConnectionKind::Ethernet});
    EXPECT_TRUE(testing_support::waitFor(service->isOnline()));
    EXPECT_TRUE(testing_support::waitFor(service->checkForUpdate()).has_value());
}

TEST_F(UpdateServiceTest, LatestVersionIsNoneWhenTheBackendFails)
{
    insertVersion(28, QStringLiteral("setup/b.exe"));
    testing_support::waitFor(client->auth().signOut());
    // Signed out, row-level security hides every row: no version and no failure.
    EXPECT_FALSE(testing_support::waitFor(service->getLatestVersion()).has_value());
    // With the table renamed the query itself fails, unlike the signed-out case, where it succeeds
    // with no rows. getLatestVersion and checkForUpdate turn both into an empty result.
    localbase().db().exec(QStringLiteral("ALTER TABLE public.app_versions RENAME TO app_versions_old"));
    EXPECT_FALSE(testing_support::waitFor(service->getLatestVersion()).has_value());
    EXPECT_FALSE(testing_support::waitFor(service->checkForUpdate()).has_value());
    // The version list passes the failure on, for its screen to tell.
    EXPECT_ANY_THROW(testing_support::waitFor(service->getAllVersions()));
}

TEST_F(UpdateServiceTest, VersionsAreCreatedListedHighestFirstUpdatedAndDeleted)
{
    AppVersionModel v = AppVersionModel::fromMap(goodRow());
    v.id.clear();
    // The codes go in neither ascending nor descending order, so the expected 31, 29, 28 can come
    // only from sorting and not from insertion order or its reverse.
    for (int code : {28, 31, 29}) {
        v.versionCode = code;
        v.versionName = QStringLiteral("24.05.%1").arg(code);
        testing_support::waitFor(service->createVersion(v));
    }
    QList<AppVersionModel> all = testing_support::waitFor(service->getAllVersions());
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].versionCode, 31);
    EXPECT_EQ(all[1].versionCode, 29);
    EXPECT_EQ(all[2].versionCode, 28);
    EXPECT_EQ(all[0].changelog, v.changelog);

    // The change names one column, and the row is found by the id the list returned. Then 28 is
    // deleted, so the next list holds 31, now critical, followed by 29, untouched.
    testing_support::waitFor(service->updateVersion(all[0].id, QJsonObject{{"is_critical", true}}));
    testing_support::waitFor(service->deleteVersion(all[2].id));
    all = testing_support::waitFor(service->getAllVersions());
    ASSERT_EQ(all.size(), 2);
    EXPECT_TRUE(all[0].isCritical);
    EXPECT_FALSE(all[1].isCritical);

    v.versionCode = 31; // taken: the backend's failure reaches the caller
    EXPECT_ANY_THROW(testing_support::waitFor(service->createVersion(v)));
}

TEST_F(UpdateServiceTest, ResolvesLinksAndNamesTheInstaller)
{
    const QList<std::pair<std::optional<QString>, std::optional<QString>>> cases{
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
        {"setup/app.exe", "https://update.sekolah.test/files/setup/app.exe"},
        {"/setup/app.exe", "https://update.sekolah.test/files//setup/app.exe"},
        {" app.exe", "https://update.sekolah.test/files/ app.exe"},
        {"http://cdn.test/a.exe", "http://cdn.test/a.exe"},
        {"https://cdn.test/a.exe", "https://cdn.test/a.exe"},
    };
    for (const auto& [link, expected] : cases)
        EXPECT_EQ(service->resolvedDownloadUrl(link), expected) << link.value_or("<null>").toStdString();
    AppVersionModel v;
    v.versionName = QStringLiteral("24.05.28");
    EXPECT_EQ(UpdateService::filenameFor(v), "WiramaniApps-v24.05.28.exe");
}

TEST_F(UpdateServiceTest, SignedInstallerOfTheExpectedPublisherIsDownloadedWithProgressAndOpened)
{
    // The third value says whether the reply states its length; progress depends on it, as the
    // test of a reply without length shows.
    server.setRoute("/files/ok.exe", {200, kit->validExe, true, -1});
    // Replaces the system's opener with one that records paths, so installUpdate launches nothing
    // on the machine that runs the test.
    platform::ScopedOverride<platform::RecordingOpener> opener;
    const Outcome outcome = download(server.url("/files/ok.exe"));
    ASSERT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    EXPECT_EQ(outcome.path, QDir(downloads()).filePath("WiramaniApps-v24.05.28.exe"));
    QFile file(outcome.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kit->validExe);
    EXPECT_EQ(downloadedFiles(), QStringList{"WiramaniApps-v24.05.28.exe"}) << "no side file left";

    ASSERT_FALSE(outcome.progress.isEmpty());
    // The closing report must cover the whole file: fraction 1.0, with received and total both
    // equal to the size of the installer.
    const auto [fraction, received, total] = outcome.progress.last();
    EXPECT_DOUBLE_EQ(fraction, 1.0);
    EXPECT_EQ(received, kit->validExe.size());
    EXPECT_EQ(total, kit->validExe.size());
    for (const auto& [f, r, t] : outcome.progress) {
        // The fraction is received divided by total, so reports of a half-received file carry 0.5,
        // not a percentage.
        EXPECT_DOUBLE_EQ(f, double(r) / double(t));
        EXPECT_GE(f, 0.0);
        EXPECT_LE(f, 1.0);
    }

    testing_support::waitFor(service->installUpdate(outcome.path));
    EXPECT_EQ(opener->openedFiles(), QStringList{outcome.path});
}

// Each refusal must give its own reason after the common prefix, leave the path empty and remove
// the downloaded file. The last case uses a validly signed installer: without a configured
// publisher there is nothing to compare the signer with, so it is refused as well.
TEST_F(UpdateServiceTest, InstallersThatFailTheSignatureCheckAreDeletedAndNeverOpened)
{
    struct Case {
        const char* name;
        QByteArray body;
        QString expectedPublisher;
        QString reason;
    };
    const QList<Case> cases{
        {"unsigned", kit->unsignedExe, kPublisher, "installer tidak bertanda tangan"},
        {"other publisher", kit->wrongPublisherExe, kPublisher,
         "installer ditandatangani oleh \"Penerbit Lain\", bukan \"" + kPublisher + "\""},
        {"untrusted CA", kit->untrustedExe, kPublisher, "tanda tangan installer tidak valid atau tidak tepercaya"},
        {"no expected publisher configured", kit->validExe, QString(), "penerbit installer yang sah belum diatur"},
    };
    platform::ScopedOverride<platform::RecordingOpener> opener;
    for (const Case& c : cases) {
        // The expected publisher is fixed when a service is built, hence a new service for each
        // case.
        service = makeService(c.expectedPublisher);
        server.setRoute("/files/x.exe", {200, c.body, true, -1});
        const Outcome outcome = download(server.url("/files/x.exe"));
        EXPECT_EQ(outcome.error, "Exception: Download gagal: " + c.reason) << c.name;
        EXPECT_TRUE(outcome.path.isEmpty()) << c.name;
        EXPECT_TRUE(downloadedFiles().isEmpty()) << c.name;
    }
    EXPECT_TRUE(opener->openedFiles().isEmpty());
}

// The HTML check looks at small bodies only: 2048 bytes are still reported as HTML, while the same
// page padded to 12000 is not. Whatever it lets through goes on to the signature check and fails
// there, so the error text tells which of the two checks refused the body.
TEST_F(UpdateServiceTest, SmallHtmlPageFailsTheHtmlCheckAndALargeOneTheSignatureCheck)
{
    QByteArray page = "<!doctype html><html><body>Not found</body></html>";
    // Pads with spaces to an exact size: the markup is 50 bytes long, so 1998 spaces are added.
    // The size is asserted because the case is about that number.
    page.append(QByteArray(2048 - page.size(), ' '));
    ASSERT_EQ(page.size(), 2048);
    QByteArray large = page;
    large.append(QByteArray(12000 - large.size(), ' '));
    QByteArray upper = "<!DOCTYPE HTML><HTML>"; // other letter case: not an HTML page for the check
    upper.append(QByteArray(100, ' '));

    const QString html = "Exception: Download gagal: server mengembalikan HTML.\nKemungkinan URL tidak valid atau "
                         "file belum di-upload.";
    // Not a PE file at all: the signature check refuses it.
    const QString unsignedText = "Exception: Download gagal: tanda tangan installer tidak valid atau tidak tepercaya";
    // The last body holds <html> between bytes that are not valid UTF-8. It is not taken for text,
    // so the tag inside doesn't make it an HTML page. Its length of 10 includes the literal's
    // closing NUL.
    const QList<std::tuple<const char*, QByteArray, QString>> cases{
        {"2048 bytes with doctype", page, html},
        {"only an <html tag", QByteArray("<html lang=\"id\">"), html},
        {"12000 bytes", large, unsignedText},
        {"upper case", upper, unsignedText},
        {"not text", QByteArray("\xff\xfe<html>\xc3", 10), unsignedText},
    };
    for (const auto& [name, body, expected] : cases) {
        server.setRoute("/files/page", {200, body, true, -1});
        const Outcome outcome = download(server.url("/files/page"));
        EXPECT_EQ(outcome.error, expected) << name;
        EXPECT_TRUE(downloadedFiles().isEmpty()) << name;
    }
}

// With no total there is no fraction to work out, so the callback isn't called at all. The size of
// the saved file shows that the download is complete nonetheless.
TEST_F(UpdateServiceTest, ReplyWithoutLengthCompletesWithoutProgress)
{
    server.setRoute("/files/nolength.exe", {200, kit->validExe, false, -1});
    const Outcome outcome = download(server.url("/files/nolength.exe"));
    ASSERT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.progress.isEmpty());
    EXPECT_EQ(QFileInfo(outcome.path).size(), kit->validExe.size());
}

TEST_F(UpdateServiceTest, HttpFailureLeavesNoFileAndAnEarlierInstallerIsReplaced)
{
    // Puts a file under the very name that download() uses by default, so the first download has
    // to overwrite it.
    QFile old(QDir(downloads()).filePath("WiramaniApps-v24.05.28.exe"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old installer");
    old.close();

    server.setRoute("/files/ok.exe", {200, kit->validExe, true, -1});
    Outcome outcome = download(server.url("/files/ok.exe"));
    ASSERT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    EXPECT_EQ(QFileInfo(outcome.path).size(), kit->validExe.size()) << "the earlier file is replaced";

    // No route was set for this path, so the request fails. The valid installer from the step
    // before has the same name and is gone afterwards too: a failed download doesn't leave the
    // earlier file behind to be mistaken for the new one.
    outcome = download(server.url("/files/missing.exe"));
    EXPECT_TRUE(outcome.error.startsWith("Exception: Download gagal: ")) << outcome.error.toStdString();
    EXPECT_TRUE(downloadedFiles().isEmpty()) << "a failed download leaves no file of that name";
    // The body is a properly signed installer, so the 500 status alone must make the download
    // fail.
    server.setRoute("/files/broken.exe", {500, kit->validExe, true, -1});
    outcome = download(server.url("/files/broken.exe"));
    EXPECT_FALSE(outcome.error.isEmpty());
    EXPECT_TRUE(downloadedFiles().isEmpty());
}

TEST_F(UpdateServiceTest, FileNameIsMadeSafeAndStaysInTheDownloadsFolder)
{
    server.setRoute("/files/ok.exe", {200, kit->validExe, true, -1});
    // Slashes and the space each become an underscore while dots stay: "../../WiramaniApps-v1
    // 2/x.exe" turns into ".._.._WiramaniApps-v1_2_x.exe". Without separators the leading dots no
    // longer climb out of the folder.
    const Outcome outcome = download(server.url("/files/ok.exe"), QStringLiteral("../../WiramaniApps-v1 2/x.exe"));
    ASSERT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    EXPECT_EQ(QFileInfo(outcome.path).absolutePath(), QDir(downloads()).absolutePath());
    EXPECT_EQ(QFileInfo(outcome.path).fileName(), ".._.._WiramaniApps-v1_2_x.exe");
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList{}) << "nothing written outside Downloads";
}

TEST_F(UpdateServiceTest, InstallChecksTheSignatureAgainAndReportsAnOpenerFailure)
{
    server.setRoute("/files/ok.exe", {200, kit->validExe, true, -1});
    const Outcome outcome = download(server.url("/files/ok.exe"));
    ASSERT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();

    platform::ScopedOverride<platform::RecordingOpener> opener;
    // The recorder now reports failure but still notes the path, which is why the count at the end
    // is 1 and not 0.
    opener->setResult(false);
    try {
        testing_support::waitFor(service->installUpdate(outcome.path));
        // Reached only when installUpdate returns normally. An exception of another type isn't
        // caught here and fails the test through gtest.
        ADD_FAILURE() << "an opener failure must fail the install";
    } catch (const UpdateException& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  "Exception: Gagal membuka file: sistem tidak dapat membuka " + outcome.path);
    }

    // The file swapped for unsigned bytes after the download: it is not opened.
    opener->setResult(true);
    const QList<std::pair<const char*, QByteArray>> swaps{{"unsigned", kit->unsignedExe},
                                                          {"other publisher", kit->wrongPublisherExe}};
    for (const auto& [name, bytes] : swaps) {
        QFile file(outcome.path);
        // Overwrites the file at the same path that passed the check during the download, so a
        // service that remembered the earlier verdict and skipped the second check would be
        // caught.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        try {
            testing_support::waitFor(service->installUpdate(outcome.path));
            ADD_FAILURE() << name;
        } catch (const UpdateException& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Exception: Gagal membuka file: ")) << name;
        }
    }
    EXPECT_EQ(opener->openedFiles().size(), 1) << "only the first, failed attempt reached the opener";
}

// Cancels the download while the signature is being checked, then vouches for the file.
class CancellingVerifier : public InstallerVerifier {
public:
    // Not owned. It has to point to a live handle before verify runs, since verify uses it without
    // a null check.
    DownloadCancellation* cancellation = nullptr;
    QCoro::Task<InstallerSignature> verify(QString) override
    {
        cancellation->cancel();
        // A valid signature by the expected publisher leaves the cancellation as the sole reason
        // for the download to fail.
        co_return InstallerSignature{true, kPublisher, {}};
    }
};

TEST_F(UpdateServiceTest, CancellingARunningDownloadDeletesItsFile)
{
    // The server sends the headers and part of the body, then goes quiet; the caller cancels.
    server.setRoute("/files/slow.exe", {200, QByteArray(100000, 'x'), true, 5000});
    DownloadCancellation cancellation;
    QTimer poll;
    // Waits until the request has reached the server and a file has appeared in Downloads, so the
    // cancellation falls in the middle of the transfer. Polling stops at that point, which keeps
    // the cancellation from being scheduled twice; the extra 200 ms let some of the body arrive.
    QObject::connect(&poll, &QTimer::timeout, &cancellation, [&] {
        if (server.requestCount("/files/slow.exe") > 0 && !QDir(downloads()).entryList(QDir::Files).isEmpty()) {
            poll.stop();
            QTimer::singleShot(200, &cancellation, &DownloadCancellation::cancel);
        }
    });
    // Must start before the wait below: the timer fires from the event loop that runs while
    // waitFor blocks.
    poll.start(20);
    QString error;
    try {
        testing_support::waitFor(service->downloadUpdate(
            server.url("/files/slow.exe"), QStringLiteral("WiramaniApps-v24.05.28.exe"), {}, &cancellation));
    } catch (const DownloadCancelledException& e) {
        error = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(cancellation.isCancelled());
    EXPECT_EQ(error, "Exception: Download dibatalkan");
    EXPECT_TRUE(downloadedFiles().isEmpty()) << "no partial file remains";

    // A handle cancelled before the start stops the download at once.
    const Outcome outcome = download(server.url("/files/slow.exe"), QStringLiteral("a.exe"), &cancellation);
    EXPECT_EQ(outcome.error, "Exception: Download dibatalkan");
    // The count is still 1 from the first download, so the handle cancelled beforehand kept the
    // second one from sending a request.
    EXPECT_EQ(server.requestCount("/files/slow.exe"), 1);

    // Cancelled while the signature is checked: cancelled all the same, and nothing is kept.
    server.setRoute("/files/done.exe", {200, QByteArray(20000, 'x')});
    auto verifier = std::make_shared<CancellingVerifier>();
    UpdateSettings settings;
    settings.expectedPublisher = kPublisher;
    // A separate service, because the fixture's one uses the real verifier, which would refuse
    // these filler bytes. The link is a full URL, so the settings need no file server base.
    UpdateService checking(*client, settings, verifier);
    DownloadCancellation during;
    // Set before the download starts, and to the same handle that is passed to it, so that the
    // cancel made inside verify reaches this download.
    verifier->cancellation = &during;
    EXPECT_THROW(testing_support::waitFor(
                     checking.downloadUpdate(server.url("/files/done.exe"), QStringLiteral("b.exe"), {}, &during)),
                 DownloadCancelledException);
    EXPECT_TRUE(downloadedFiles().isEmpty());
}

// The subject may come as /CN=.../O=... or as CN=..., O=..., and CN needn't come first. The
// issuer's CN, Root in the first case, must not be picked up, and a subject that isn't preceded by
// the "Signer's certificate:" heading is ignored. No signer gives an empty string.
TEST(OsslsigncodeVerifierTest, ReadsTheSignerOfBothSubjectForms)
{
    const QList<std::pair<QString, QString>> cases{
        {"Signer's certificate:\n\tSigner #0:\n\t\tSubject: /CN=Yayasan A/O=Sekolah\n\t\tIssuer : /CN=Root",
         "Yayasan A"},
        {"Signer's certificate:\n\t\tSubject: CN=Yayasan B, O=Sekolah\n", "Yayasan B"},
        {"Signer's certificate:\n\t\tSubject: /O=Sekolah/CN=Yayasan C\n", "Yayasan C"},
        {"Subject: /CN=Before the signer block\n", ""},
        {"No signature found\n", ""},
    };
    for (const auto& [report, signer] : cases)
        EXPECT_EQ(OsslsigncodeVerifier::signerFromReport(report), signer) << report.toStdString();
}

} // namespace
