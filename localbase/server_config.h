#pragma once
// The settings of a localbase server and the command line that gives them.
#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace localbase {

struct ServerConfig {
    QByteArray conninfo; // libpq connection string; the role must own the database (or be a superuser)
    QHostAddress listenAddress{QHostAddress::LocalHost};
    quint16 port = 54321;        // 0 picks a free port
    QByteArray jwtSecret;        // at least 32 characters
    QString storageDir;          // where object bytes are kept
    int maxRows = 1000;          // REST replies are cut after this many rows
    int accessTokenLifetime = 3600; // seconds
    int poolSize = 10;           // database connections for requests
    int statementTimeoutMs = 8000;
    qint64 maxBodyBytes = 16 * 1024 * 1024;   // REST and auth request bodies
    qint64 maxUploadBytes = 50 * 1024 * 1024; // storage uploads
    int realtimeIdleTimeoutMs = 60000;        // a socket that sends nothing (not even heartbeats)

    // Reads the server's options (see `usage()`); throws std::invalid_argument with a message.
    static ServerConfig fromArguments(const QStringList& arguments);
    // The secret from a file, surrounding whitespace removed; throws std::invalid_argument.
    static QByteArray readSecretFile(const QString& path);
    static QString usage();

    // Realtime limits of one socket, as the hosted service's defaults: the channels it may have
    // joined at once, and the messages it may send per second (a bucket of one second's worth,
    // where a message counts once per started 16 KB; a socket that sends faster is closed).
    int realtimeMaxChannels = 100;
    int realtimeMessagesPerSecond = 100;
};

} // namespace localbase
