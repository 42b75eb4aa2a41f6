#include "platform/credential_store.h"

#include "platform/process_runner.h"

#include "scoped_env.h"
#include "support/async.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

using platform::CredentialStoreError;
using platform::KeychainCredentialStore;
using platform::MemoryCredentialStore;

namespace ts = testing_support;

namespace {

TEST(PlatformMemoryCredentialStore, StoresReadsAndRemoves)
{
    MemoryCredentialStore store;
    EXPECT_EQ(ts::waitFor(store.read(QStringLiteral("session"))), std::nullopt);
    ts::waitFor(store.write(QStringLiteral("session"), QStringLiteral("token-1")));
    ts::waitFor(store.write(QStringLiteral("session"), QStringLiteral("token-2")));
    EXPECT_EQ(ts::waitFor(store.read(QStringLiteral("session"))), QStringLiteral("token-2"));

    ts::waitFor(store.remove(QStringLiteral("session")));
    ts::waitFor(store.remove(QStringLiteral("never-stored")));
    EXPECT_EQ(ts::waitFor(store.read(QStringLiteral("session"))), std::nullopt);
    EXPECT_TRUE(store.entries().isEmpty());
}

TEST(PlatformMemoryCredentialStore, UnavailableReadsEmptyRefusesWritesAndAllowsRemoval)
{
    MemoryCredentialStore store;
    ts::waitFor(store.write(QStringLiteral("session"), QStringLiteral("kept")));
    store.setAvailable(false);

    EXPECT_EQ(ts::waitFor(store.read(QStringLiteral("session"))), std::nullopt);
    EXPECT_THROW(ts::waitFor(store.write(QStringLiteral("other"), QStringLiteral("x"))), CredentialStoreError);
    EXPECT_NO_THROW(ts::waitFor(store.remove(QStringLiteral("session"))));
    EXPECT_EQ(store.entries().value(QStringLiteral("session")), QStringLiteral("kept"));
    EXPECT_FALSE(store.entries().contains(QStringLiteral("other")));

    store.setAvailable(true);
    EXPECT_EQ(ts::waitFor(store.read(QStringLiteral("session"))), QStringLiteral("kept"));
}

#ifndef Q_OS_WIN
// The text of every file under `root`.
QList<QByteArray> contentsOfAllFiles(const QString& root)
{
    QList<QByteArray> contents;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        contents.append(file.readAll());
    }
    return contents;
}

// Points every per-user folder into `home` and leaves no desktop session or display in sight,
// with `busAddress` as the D-Bus session bus (none when std::nullopt).
void isolateUserSession(platform_tests::ScopedEnv& env, const QTemporaryDir& home, std::optional<QByteArray> busAddress)
{
    QDir(home.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.set("HOME", home.path().toUtf8())
        .set("XDG_CONFIG_HOME", home.filePath("config").toUtf8())
        .set("XDG_DATA_HOME", home.filePath("data").toUtf8())
        .set("XDG_CACHE_HOME", home.filePath("cache").toUtf8())
        .set("XDG_STATE_HOME", home.filePath("state").toUtf8())
        .set("XDG_RUNTIME_DIR", home.filePath("run").toUtf8())
        .set("DBUS_SESSION_BUS_ADDRESS", std::move(busAddress))
        .set("XDG_CURRENT_DESKTOP", std::nullopt)
        .set("KDE_SESSION_VERSION", std::nullopt)
        .set("KDE_FULL_SESSION", std::nullopt)
        .set("DESKTOP_SESSION", std::nullopt)
        .set("GNOME_DESKTOP_SESSION_ID", std::nullopt)
        .set("DISPLAY", std::nullopt)
        .set("WAYLAND_DISPLAY", std::nullopt);
}

// One step on the real store in a fresh process (see keychain_probe.cpp); its one-line outcome.
QString probe(const QStringList& arguments)
{
    const platform::ProcessResult result =
        ts::waitFor(platform::QProcessRunner().run(QStringLiteral(KEYCHAIN_PROBE), arguments, 60000), 90000);
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    return QString::fromUtf8(result.standardOutput).trimmed();
}

// This machine has no keyring: no D-Bus session bus, no Secret Service, no KWallet. Each case
// runs the real store in a fresh process, with every per-user folder pointed at a temporary one
// so that anything written there can be found, and with the desktop session QtKeychain looks
// at to choose its backend. The KDE cases take QtKeychain's KWallet path, where a plain-text
// fallback would write the secret into a settings file.
TEST(PlatformKeychainCredentialStore, WithoutAKeyringReadsEmptyRefusesWritesAndWritesNoFile)
{
    struct Case {
        const char* what;
        std::optional<QByteArray> desktop;    // XDG_CURRENT_DESKTOP
        std::optional<QByteArray> kdeVersion; // KDE_SESSION_VERSION
        bool busAddressToNowhere;             // DBUS_SESSION_BUS_ADDRESS naming a missing socket
    };
    const QList<Case> cases{
        {"no desktop session, no bus", std::nullopt, std::nullopt, false},
        {"KDE session, no bus", QByteArray("KDE"), QByteArray("5"), false},
        {"KDE session, bus address leads nowhere", QByteArray("KDE"), QByteArray("5"), true},
        {"GNOME session, bus address leads nowhere", QByteArray("GNOME"), std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        platform_tests::ScopedEnv env;
        isolateUserSession(env, home,
                           c.busAddressToNowhere ? std::optional(("unix:path=" + home.filePath("no-bus")).toUtf8())
                                                 : std::nullopt);
        env.set("XDG_CURRENT_DESKTOP", c.desktop).set("KDE_SESSION_VERSION", c.kdeVersion);

        const QString secret = QStringLiteral("secret-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString written = probe({QStringLiteral("write"), QStringLiteral("session"), secret});
        EXPECT_TRUE(written.startsWith(QStringLiteral("refused: "))) << written.toStdString();
        EXPECT_TRUE(written.contains(QStringLiteral("\"session\""))) << written.toStdString();
        EXPECT_FALSE(written.contains(secret));
        for (const QByteArray& contents : contentsOfAllFiles(home.path()))
            EXPECT_FALSE(contents.contains(secret.toUtf8()));

        EXPECT_EQ(probe({QStringLiteral("read"), QStringLiteral("session")}), QStringLiteral("empty"));
        EXPECT_EQ(probe({QStringLiteral("remove"), QStringLiteral("session")}), QStringLiteral("removed"));
        EXPECT_EQ(probe({QStringLiteral("remove"), QStringLiteral("never-stored")}), QStringLiteral("removed"));
    }
}

// A program that runs beside the test (a bus, a service) until the test ends; its first line of
// output is what it says when it is ready.
class Companion {
public:
    Companion(const QString& program, const QStringList& arguments)
    {
        process_.start(program, arguments);
        testing_support::waitUntil([&] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; },
                                   10000);
        firstLine_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~Companion()
    {
        process_.kill();
        testing_support::waitUntil([&] { return process_.state() == QProcess::NotRunning; }, 10000);
    }
    QString firstLine() const { return firstLine_; }

private:
    QProcess process_;
    QString firstLine_;
};

// A wallet that exists but never answers (an unlock prompt nobody answers) must not hang the
// caller: after the time limit it counts as unavailable, and the store stops asking.
TEST(PlatformKeychainCredentialStore, AKeyringThatNeverAnswersCountsAsUnavailable)
{
    const QString busDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (busDaemon.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString busAddress = QStringLiteral("unix:path=") + home.filePath("bus");
    const Companion bus(busDaemon,
                        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                         QStringLiteral("--address=") + busAddress, QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus.firstLine().startsWith(busAddress)) << bus.firstLine().toStdString();

    platform_tests::ScopedEnv env;
    isolateUserSession(env, home, busAddress.toUtf8());
    env.set("XDG_CURRENT_DESKTOP", QByteArray("KDE"))
        .set("KDE_SESSION_VERSION", QByteArray("5"))
        .set("KEYCHAIN_PROBE_TIME_LIMIT_MS", QByteArray("500"));
    const Companion wallet(QStringLiteral(KEYCHAIN_PROBE), {QStringLiteral("silent-wallet")});
    ASSERT_EQ(wallet.firstLine(), QStringLiteral("ready"));

    const QString secret = QStringLiteral("secret-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString written = probe({QStringLiteral("write"), QStringLiteral("session"), secret});
    EXPECT_TRUE(written.startsWith(QStringLiteral("refused: "))) << written.toStdString();
    EXPECT_TRUE(written.endsWith(QStringLiteral("[gave up]"))) << written.toStdString();
    EXPECT_EQ(probe({QStringLiteral("read"), QStringLiteral("session")}), QStringLiteral("empty [gave up]"));
    EXPECT_EQ(probe({QStringLiteral("remove"), QStringLiteral("session")}), QStringLiteral("removed [gave up]"));
    for (const QByteArray& contents : contentsOfAllFiles(home.path()))
        EXPECT_FALSE(contents.contains(secret.toUtf8()));
}
#else
// Windows always has the Credential Manager: a secret goes in, comes back and goes away.
TEST(PlatformKeychainCredentialStore, CredentialManagerStoresReadsAndRemoves)
{
    KeychainCredentialStore store(QStringLiteral("Wiramani Mobile tests"));
    const QString key = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    ts::waitFor(store.write(key, QStringLiteral("token")));
    EXPECT_EQ(ts::waitFor(store.read(key)), QStringLiteral("token"));
    ts::waitFor(store.remove(key));
    EXPECT_EQ(ts::waitFor(store.read(key)), std::nullopt);
    EXPECT_NO_THROW(ts::waitFor(store.remove(key)));
}
#endif

} // namespace
