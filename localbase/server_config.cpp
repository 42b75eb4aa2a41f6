#include "server_config.h"

#include <QFile>

#include <limits>
#include <stdexcept>

namespace localbase {

namespace {

[[noreturn]] void invalid(const QString& message) { throw std::invalid_argument(message.toStdString()); }

qint64 number(const QString& option, const QString& value, bool zeroAllowed)
{
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    if (!ok || n < 0 || (n == 0 && !zeroAllowed) || n > std::numeric_limits<int>::max())
        invalid(QString::fromLatin1(zeroAllowed ? "%1 needs a number of 0 or more, not \"%2\""
                                                : "%1 needs a positive number, not \"%2\"")
                    .arg(option, value));
    return n;
}

// The numeric options: each sets one field; where 0 is allowed it turns that bound off.
struct NumericOption {
    const char* name;
    int ServerConfig::*field;
    bool zeroAllowed;
};

constexpr NumericOption kNumericOptions[] = {
    {"--max-rows", &ServerConfig::maxRows, false},
    {"--access-token-lifetime", &ServerConfig::accessTokenLifetime, false},
    {"--pool-size", &ServerConfig::poolSize, false},
    {"--statement-timeout", &ServerConfig::statementTimeoutMs, false},
    {"--head-timeout", &ServerConfig::headTimeoutMs, false},
    {"--request-timeout", &ServerConfig::requestTimeoutMs, false},
    {"--keep-alive-timeout", &ServerConfig::keepAliveTimeoutMs, false},
    {"--max-connections", &ServerConfig::maxConnections, false},
    {"--max-connections-per-peer", &ServerConfig::maxConnectionsPerPeer, false},
    {"--sign-in-failures-per-account", &ServerConfig::signInFailuresPerAccount, true},
    {"--sign-in-failures-per-peer", &ServerConfig::signInFailuresPerPeer, true},
    {"--sign-in-window", &ServerConfig::signInWindowSeconds, false},
    {"--sign-in-tracked", &ServerConfig::signInTrackedMax, false},
    {"--realtime-max-channels", &ServerConfig::realtimeMaxChannels, false},
    {"--realtime-messages-per-second", &ServerConfig::realtimeMessagesPerSecond, false},
};

// Byte counts, where 0 lifts the bound.
struct ByteOption {
    const char* name;
    qint64 ServerConfig::*field;
};

constexpr ByteOption kByteOptions[] = {
    {"--max-response-bytes", &ServerConfig::maxResponseBytes},
    {"--max-body-bytes-in-flight", &ServerConfig::maxBodyBytesInFlight},
    {"--max-body-bytes-in-flight-per-peer", &ServerConfig::maxBodyBytesInFlightPerPeer},
    {"--realtime-max-queued-bytes", &ServerConfig::realtimeMaxQueuedBytes},
};

bool setNumericOption(const QString& option, const QString& value, ServerConfig& config)
{
    for (const NumericOption& known : kNumericOptions) {
        if (option == QLatin1String(known.name)) {
            config.*known.field = static_cast<int>(number(option, value, known.zeroAllowed));
            return true;
        }
    }
    for (const ByteOption& known : kByteOptions) {
        if (option == QLatin1String(known.name)) {
            bool ok = false;
            const qint64 n = value.toLongLong(&ok);
            if (!ok || n < 0)
                invalid(QStringLiteral("%1 needs a number of 0 or more, not \"%2\"").arg(option, value));
            config.*known.field = n;
            return true;
        }
    }
    return false;
}

void parseListen(const QString& value, ServerConfig& config)
{
    const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        invalid(QStringLiteral("--listen needs HOST:PORT, not \"%1\"").arg(value));
    QString host = value.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint port = value.mid(colon + 1).toUInt(&ok);
    if (!ok || port > 65535)
        invalid(QStringLiteral("--listen has an invalid port in \"%1\"").arg(value));
    config.port = static_cast<quint16>(port);
    if (host == QLatin1String("localhost"))
        config.listenAddress = QHostAddress(QHostAddress::LocalHost);
    else if (!config.listenAddress.setAddress(host))
        invalid(QStringLiteral("--listen needs a numeric address or localhost, not \"%1\"").arg(host));
}

} // namespace

QString ServerConfig::usage()
{
    const ServerConfig defaults;
    return QStringLiteral(
               "usage: localbase --db CONNINFO --jwt-secret-file FILE --storage-dir DIR [--listen HOST:PORT]\n"
               "                 [--max-rows N] [--access-token-lifetime SECONDS] [--pool-size N]\n"
               "                 [--statement-timeout MILLISECONDS] [--head-timeout MILLISECONDS]\n"
               "                 [--request-timeout MILLISECONDS] [--keep-alive-timeout MILLISECONDS]\n"
               "                 [--max-connections N] [--max-connections-per-peer N]\n"
               "                 [--max-response-bytes N] [--max-body-bytes-in-flight N]\n"
               "                 [--max-body-bytes-in-flight-per-peer N] [--sign-in-failures-per-account N]\n"
               "                 [--sign-in-failures-per-peer N] [--sign-in-window SECONDS]\n"
               "                 [--sign-in-tracked N] [--realtime-max-channels N]\n"
               "                 [--realtime-messages-per-second N] [--realtime-max-queued-bytes N]\n"
               "       localbase keys --jwt-secret-file FILE\n"
               "The server listens on 127.0.0.1:54321 unless --listen says otherwise.\n"
               "A request's head must arrive within --head-timeout (%1 ms) of its first byte and the whole\n"
               "request within --request-timeout (%2 ms); a connection waiting for a request is closed after\n"
               "--keep-alive-timeout (%3 ms). At most --max-connections (%4) are open at once, WebSockets\n"
               "included, and at most --max-connections-per-peer (%5) from one client address.\n"
               "A REST reply longer than --max-response-bytes (%6) is refused; 0 lifts the bound.\n"
               "Request bodies held at once are bounded by --max-body-bytes-in-flight (%10) and, from one\n"
               "address, --max-body-bytes-in-flight-per-peer (%11): past them a request is answered 503\n"
               "before its body is read (413 when it could never fit); 0 lifts a bound.\n"
               "Password sign-ins answer 429 after --sign-in-failures-per-account (%7) failures for one\n"
               "e-mail or --sign-in-failures-per-peer (%8) from one address within --sign-in-window (%9 s);\n"
               "0 turns that bound off.\n"
               "A realtime socket with more than --realtime-max-queued-bytes (%12) of row changes unsent is\n"
               "closed; 0 lifts the bound.\n")
        .arg(defaults.headTimeoutMs)
        .arg(defaults.requestTimeoutMs)
        .arg(defaults.keepAliveTimeoutMs)
        .arg(defaults.maxConnections)
        .arg(defaults.maxConnectionsPerPeer)
        .arg(defaults.maxResponseBytes)
        .arg(defaults.signInFailuresPerAccount)
        .arg(defaults.signInFailuresPerPeer)
        .arg(defaults.signInWindowSeconds)
        .arg(defaults.maxBodyBytesInFlight)
        .arg(defaults.maxBodyBytesInFlightPerPeer)
        .arg(defaults.realtimeMaxQueuedBytes);
}

QByteArray ServerConfig::readSecretFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        invalid(QStringLiteral("cannot read the JWT secret file %1").arg(path));
    const QByteArray secret = file.read(4096).trimmed();
    if (secret.size() < 32)
        invalid(QStringLiteral("the JWT secret in %1 must be at least 32 characters").arg(path));
    return secret;
}

ServerConfig ServerConfig::fromArguments(const QStringList& arguments)
{
    ServerConfig config;
    bool haveSecret = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        if (i + 1 >= arguments.size())
            invalid(QStringLiteral("%1 needs a value").arg(option));
        const QString value = arguments[++i];
        if (option == QLatin1String("--db")) {
            config.conninfo = value.toUtf8();
        } else if (option == QLatin1String("--listen")) {
            parseListen(value, config);
        } else if (option == QLatin1String("--jwt-secret-file")) {
            config.jwtSecret = readSecretFile(value);
            haveSecret = true;
        } else if (option == QLatin1String("--storage-dir")) {
            config.storageDir = value;
        } else if (setNumericOption(option, value, config)) {
        } else {
            invalid(QStringLiteral("unknown option %1").arg(option));
        }
    }
    if (config.conninfo.isEmpty())
        invalid(QStringLiteral("--db is required"));
    if (!haveSecret)
        invalid(QStringLiteral("--jwt-secret-file is required"));
    if (config.storageDir.isEmpty())
        invalid(QStringLiteral("--storage-dir is required"));
    return config;
}

} // namespace localbase
