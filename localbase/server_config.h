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
    quint16 port = 54321;           // 0 picks a free port
    QByteArray jwtSecret;           // at least 32 characters
    QString storageDir;             // where object bytes are kept
    int maxRows = 1000;             // REST replies are cut after this many rows
    int accessTokenLifetime = 3600; // seconds
    int poolSize = 10;              // database connections for requests
    int statementTimeoutMs = 8000;
    qint64 maxBodyBytes = 16 * 1024 * 1024;   // REST and auth request bodies
    qint64 maxUploadBytes = 50 * 1024 * 1024; // storage uploads
    // Request bodies held at once, from the head that announces a body (or each chunk of it) until
    // the request is answered: overall and from one client address. A request past either bound
    // is answered 503 before its body is read, one that could never fit 413; 0 lifts a bound. The
    // bound per address must leave room for one upload.
    qint64 maxBodyBytesInFlight = 256 * 1024 * 1024;
    qint64 maxBodyBytesInFlightPerPeer = 64 * 1024 * 1024;
    int realtimeIdleTimeoutMs = 60000; // a socket that sends nothing (not even heartbeats)

    // The REST request path. statementTimeoutMs above is the longest any statement of a request
    // may run; a REST request runs under its role's own statement_timeout (ALTER ROLE ... SET, read
    // with the schema cache) when that is shorter.
    qint64 maxResponseBytes = 32 * 1024 * 1024; // a longer REST reply body is refused (0: no bound)

    // Reads the server's options (see `usage()`); throws std::invalid_argument with a message.
    static ServerConfig fromArguments(const QStringList& arguments);
    // The secret from a file, surrounding whitespace removed; throws std::invalid_argument.
    static QByteArray readSecretFile(const QString& path);
    static QString usage();

    // Password sign-ins. Failed attempts allowed per account (e-mail) and per client address
    // within a sliding window; past either bound the token endpoint answers 429 without looking
    // at the password (0 turns that bound off). Each of the two tables keeps at most
    // `signInTrackedMax` entries (the least recently used one goes first), so a flood of new
    // e-mails or addresses cannot grow them.
    int signInFailuresPerAccount = 5;
    int signInFailuresPerPeer = 30;
    int signInWindowSeconds = 60;
    int signInTrackedMax = 10000;

    // Connection limits of the HTTP server; a WebSocket holds its connection's slot while it is open.
    int headTimeoutMs = 5000;        // from the first byte of a request to the end of its head
    int requestTimeoutMs = 30000;    // from the first byte of a request to the last of its body
    int keepAliveTimeoutMs = 5000;   // a connection that waits for its first or next request
    int maxConnections = 512;        // open connections overall
    int maxConnectionsPerPeer = 128; // open connections from one client address

    // Realtime limits of one socket, as the hosted service's defaults: the channels it may have
    // joined at once, and the messages it may send per second (a bucket of one second's worth,
    // where a message counts once per started 16 KB; a socket that sends faster is closed).
    int realtimeMaxChannels = 100;
    int realtimeMessagesPerSecond = 100;
    // Row changes a socket has not taken yet: past this many unsent bytes it does not keep up with
    // them and is closed, as the hosted service disconnects clients that are sent more than its
    // message rate (its client connects again); 0 lifts the bound.
    qint64 realtimeMaxQueuedBytes = 16 * 1024 * 1024;
};

} // namespace localbase
