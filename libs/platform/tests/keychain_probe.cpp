// Runs one step on the real credential store and reports the outcome as one line. The tests
// start it as a fresh process for each step and environment they try, because QtKeychain picks
// its backend, and Qt connects to D-Bus, only once per process.
//
//     keychain_probe write <key> <secret>   ->  "stored" | "refused: <message>"
//     keychain_probe read <key>             ->  "value: <secret>" | "empty"
//     keychain_probe remove <key>           ->  "removed" | "refused: <message>"
//     keychain_probe silent-wallet          ->  "ready", then serves a wallet that never opens
//
// A step's line ends in " [gave up]" when the store stopped waiting for the keyring. The time
// limit is KeychainCredentialStore's default, or KEYCHAIN_PROBE_TIME_LIMIT_MS when set.
#include "platform/credential_store.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>
#include <cstdio>

namespace {

void print(const QString& line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

// KWallet's D-Bus face as far as QtKeychain gets with it: the wallet exists, but opening it
// never gets an answer, like an unlock prompt nobody answers.
class SilentWallet : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWallet")
public slots:
    QString networkWallet() { return QStringLiteral("kdewallet"); }
    int open(const QString&, qlonglong, const QString&, const QDBusMessage& message)
    {
        message.setDelayedReply(true);
        unanswered_.append(message);
        return 0;
    }

private:
    QList<QDBusMessage> unanswered_;
};

QCoro::Task<QString> step(platform::KeychainCredentialStore& store, QString command, QString key, QString secret)
{
    try {
        if (command == u"write") {
            co_await store.write(key, secret);
            co_return QStringLiteral("stored");
        }
        if (command == u"read") {
            const std::optional<QString> value = co_await store.read(key);
            co_return value ? QStringLiteral("value: ") + *value : QStringLiteral("empty");
        }
        co_await store.remove(key);
        co_return QStringLiteral("removed");
    } catch (const platform::CredentialStoreError& error) {
        co_return QStringLiteral("refused: ") + error.message();
    }
}

QCoro::Task<> run(QStringList arguments)
{
    const int limit = qEnvironmentVariableIntValue("KEYCHAIN_PROBE_TIME_LIMIT_MS");
    platform::KeychainCredentialStore store(QStringLiteral("Wiramani Mobile"),
                                            limit > 0 ? std::chrono::milliseconds(limit)
                                                      : platform::KeychainCredentialStore::kDefaultTimeLimit);
    const QString outcome = co_await step(store, arguments[1], arguments[2], arguments.value(3));
    print(store.gaveUp() ? outcome + QStringLiteral(" [gave up]") : outcome);
    QCoreApplication::exit(0);
}

int serveSilentWallet()
{
    static SilentWallet wallet;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/modules/kwalletd5"), &wallet, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.kde.kwalletd5"))) {
        std::fputs(qPrintable(bus.lastError().message() + u'\n'), stderr);
        return 1;
    }
    print(QStringLiteral("ready"));
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("wiramani-tests"));
    QCoreApplication::setApplicationName(QStringLiteral("keychain-probe"));
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.value(1) == u"silent-wallet")
        return serveSilentWallet();
    const QStringList commands{QStringLiteral("write"), QStringLiteral("read"), QStringLiteral("remove")};
    if (arguments.size() < 3 || !commands.contains(arguments[1])
        || (arguments[1] == u"write") != (arguments.size() == 4)) {
        std::fputs("usage: keychain_probe write <key> <secret> | read <key> | remove <key> | silent-wallet\n", stderr);
        return 2;
    }
    QTimer::singleShot(0, [&] { run(arguments); });
    return app.exec();
}

#include "keychain_probe.moc"
