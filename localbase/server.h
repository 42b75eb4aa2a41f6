#pragma once
// A localbase server: the hosted backend's four services on one HTTP port, on one database.
// Construct it with a configuration, await start(), and it serves until it is destroyed.
#include "server_config.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>
#include <memory>

namespace localbase {

struct HttpRequest;
struct HttpResponse;

class Server : public QObject {
    Q_OBJECT
public:
    explicit Server(ServerConfig config, QObject* parent = nullptr);
    // Stops serving, waits for the database work still running and closes every connection.
    ~Server() override;

    // Reads the schema, starts the change feed and listens; throws std::runtime_error (or PgError)
    // when the database or the port is not available.
    QCoro::Task<> start();

    // Reads the schema cache again (also done on NOTIFY pgrst, 'reload schema').
    QCoro::Task<> reloadSchema();

    const ServerConfig& config() const;
    quint16 port() const;
    QUrl url() const; // http://<address>:<port>
    QByteArray anonKey() const;
    QByteArray serviceKey() const;

    // An access token for an auth.users row as the token endpoint would sign it (no session).
    QByteArray accessTokenFor(const QString& userId, const QString& email, qint64 lifetimeSeconds) const;

private:
    struct Private;
    QCoro::Task<HttpResponse> handle(HttpRequest request);
    QCoro::Task<HttpResponse> handleRest(HttpRequest request);
    void onNotification(const QString& channel, const QByteArray& payload);
    QCoro::Task<> reloadSoon();

    std::unique_ptr<Private> d;
};

} // namespace localbase
