#include "server.h"

#include "auth_service.h"
#include "caller_share.h"
#include "connection_pool.h"
#include "http_server.h"
#include "jwt.h"
#include "notification_listener.h"
#include "pg_result.h"
#include "realtime_server.h"
#include "request_identity.h"
#include "rest/rest_error.h"
#include "rest/rest_handler.h"
#include "storage_service.h"
#include "transaction.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonObject>
#include <QPointer>
#include <optional>

namespace localbase {

namespace {

// The API gateway passes the request on without the API key (header and query parameter).
void hideApiKey(HttpRequest& request)
{
    request.headers.removeIf([](const auto& header) { return header.first == "apikey"; });
    if (!request.rawQuery.contains("apikey"))
        return;
    QList<QByteArray> kept;
    for (const QByteArray& pair : request.rawQuery.split('&')) {
        const QByteArray name = pair.left(pair.indexOf('='));
        if (QByteArray::fromPercentEncoding(name) != "apikey")
            kept << pair;
    }
    request.rawQuery = kept.join('&');
}

// Request bodies larger than this are parsed on a worker thread, not on the server's.
constexpr qsizetype kPlanOnWorkerBytes = 256 * 1024;

HttpResponse notFound()
{
    return HttpResponse::json(404, QJsonObject{{"message", "no Route matched with those values"}});
}

// Who a REST request counts against: a signed-in user by their account, everyone else by the
// address they come from.
QByteArray callerOf(const RequestIdentity& identity, const HttpRequest& request)
{
    if (identity.role == QLatin1String("authenticated") && !identity.subject.isEmpty())
        return "user:" + identity.subject.toUtf8();
    return identity.role.toUtf8() + '@' + request.peer.toString().toUtf8();
}

} // namespace

struct Server::Private {
    explicit Private(ServerConfig configuration)
        : config(std::move(configuration))
        , pool(config.conninfo, config.poolSize)
        , callerShare(config.poolSize / 2)
        , auth(pool, config)
        , storage(pool, config)
        , realtime(pool, config)
        , listener(pool, {QStringLiteral("pgrst"), QStringLiteral("localbase_changes"),
                          QStringLiteral("localbase_sign_outs")})
        , anonKey(Jwt::apiKey(config.jwtSecret, QStringLiteral("anon")))
        , serviceKey(Jwt::apiKey(config.jwtSecret, QStringLiteral("service_role")))
    {
    }

    ServerConfig config;
    ConnectionPool pool;
    CallerShare callerShare; // half the pool at most for one caller's REST requests
    rest::SchemaCache schema;
    AuthService auth;
    StorageService storage;
    RealtimeServer realtime;
    NotificationListener listener;
    std::unique_ptr<HttpServer> http;
    QByteArray anonKey;
    QByteArray serviceKey;
    int reloads = 0; // schema reloads in flight
    bool reloadQueued = false;
};

Server::Server(ServerConfig config, QObject* parent) : QObject(parent), d(std::make_unique<Private>(std::move(config)))
{
    d->http = std::make_unique<HttpServer>([this](HttpRequest request) { return handle(std::move(request)); },
                                           [this](const HttpRequest& request) {
                                               return StorageService::isUpload(request) ? d->config.maxUploadBytes
                                                                                        : d->config.maxBodyBytes;
                                           });
    d->http->setUpgradeHandling([this](const HttpRequest& request) { return d->realtime.checkUpgrade(request); },
                                d->realtime.webSocketServer());
    d->http->setLimits(HttpServer::Limits::fromConfig(d->config));
    connect(&d->listener, &NotificationListener::notified, this, &Server::onNotification);
    connect(&d->listener, &NotificationListener::reconnected, this, [this] { reloadSoon(); });
}

Server::~Server()
{
    d->http->close();
    d->realtime.closeAll();
    // Handlers still waiting for the database resume through the event loop; let them finish
    // before the services they use go away. Each one is bounded by the statement time limit.
    while (d->http->activeRequests() > 0 || d->realtime.busy() || d->reloads > 0) {
        d->pool.waitForDone();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

const ServerConfig& Server::config() const { return d->config; }
quint16 Server::port() const { return d->http->port(); }
QByteArray Server::anonKey() const { return d->anonKey; }
QByteArray Server::serviceKey() const { return d->serviceKey; }

QUrl Server::url() const
{
    QHostAddress address = d->config.listenAddress;
    if (address == QHostAddress::Any || address == QHostAddress::AnyIPv4)
        address = QHostAddress(QHostAddress::LocalHost);
    else if (address == QHostAddress::AnyIPv6)
        address = QHostAddress(QHostAddress::LocalHostIPv6);
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(address.toString());
    url.setPort(port());
    return url;
}

QCoro::Task<> Server::start()
{
    d->storage.prepare();
    // Listen first, so that no reload request between reading the schema and listening is lost.
    co_await d->listener.start();
    co_await reloadSchema();
    if (!d->http->listen(d->config.listenAddress, d->config.port)) {
        throw std::runtime_error(QStringLiteral("cannot listen on %1:%2: %3")
                                     .arg(d->config.listenAddress.toString())
                                     .arg(d->config.port)
                                     .arg(d->http->errorString())
                                     .toStdString());
    }
    d->auth.setIssuer(url().toString() + QStringLiteral("/auth/v1"));
}

QCoro::Task<> Server::reloadSchema()
{
    ++d->reloads;
    rest::SchemaCache* schema = &d->schema;
    try {
        auto job = [schema](PGconn* conn) { schema->reload(conn); };
        co_await d->pool.run(std::move(job));
    } catch (...) {
        --d->reloads;
        throw;
    }
    --d->reloads;
    d->realtime.forgetTables();
}

// Reloads after a notification; notifications that arrive meanwhile make one more reload.
QCoro::Task<> Server::reloadSoon()
{
    if (d->reloads > 0) {
        d->reloadQueued = true;
        co_return;
    }
    do {
        d->reloadQueued = false;
        try {
            co_await reloadSchema();
        } catch (const std::exception& e) {
            qWarning("localbase: schema reload failed: %s", e.what());
        }
    } while (d->reloadQueued);
}

void Server::onNotification(const QString& channel, const QByteArray& payload)
{
    if (channel == QLatin1String("localbase_changes"))
        d->realtime.onChangeNotification(payload);
    else if (channel == QLatin1String("localbase_sign_outs"))
        d->realtime.onSignOut(payload);
    else if (channel == QLatin1String("pgrst") && (payload.isEmpty() || payload == "reload schema"))
        reloadSoon();
}

QByteArray Server::accessTokenFor(const QString& userId, const QString& email, qint64 lifetimeSeconds) const
{
    const QJsonObject user{{"id", userId},
                           {"aud", "authenticated"},
                           {"role", "authenticated"},
                           {"email", email},
                           {"app_metadata", QJsonObject{{"provider", "email"}}},
                           {"user_metadata", QJsonObject()}};
    return d->auth.accessToken(user, QString(), QDateTime::currentSecsSinceEpoch(), lifetimeSeconds);
}

QCoro::Task<HttpResponse> Server::handle(HttpRequest request)
{
    const QString& path = request.path;
    if (path == QLatin1String("/rest/v1") || path.startsWith(QLatin1String("/rest/v1/"))) {
        if (auto refusal = checkApiKey(request, d->config.jwtSecret))
            co_return *refusal;
        co_return co_await handleRest(std::move(request));
    }
    if (path.startsWith(QLatin1String("/auth/v1/"))) {
        if (auto refusal = checkApiKey(request, d->config.jwtSecret))
            co_return *refusal;
        const QString subpath = path.mid(9);
        co_return co_await d->auth.handle(std::move(request), subpath);
    }
    if (path.startsWith(QLatin1String("/storage/v1/"))) {
        const QString subpath = path.mid(12);
        co_return co_await d->storage.handle(std::move(request), subpath);
    }
    if (path == QLatin1String("/realtime/v1/websocket"))
        co_return HttpResponse::json(426, QJsonObject{{"message", "WebSocket upgrade required"}});
    co_return notFound();
}

QCoro::Task<HttpResponse> Server::handleRest(HttpRequest request)
{
    auto resolved = RequestIdentity::forRestRequest(request, d->config.jwtSecret);
    if (auto* error = std::get_if<HttpResponse>(&resolved))
        co_return *error;
    const RequestIdentity identity = std::get<RequestIdentity>(resolved);
    hideApiKey(request);
    const std::shared_ptr<const rest::Schema> schema = d->schema.snapshot();
    if (!schema)
        co_return restError(503, QStringLiteral("PGRST002"),
                            QStringLiteral("Could not query the database for the schema cache. Retrying."));
    rest::HttpRequest restRequest{request.method, request.path.mid(9), request.rawQuery, request.headers, request.body};
    rest::Limits limits;
    limits.maxRows = d->config.maxRows;
    limits.maxResponseBytes = d->config.maxResponseBytes;
    const qint64 timeout = schema->statementTimeoutMs(identity.role, d->config.statementTimeoutMs);
    rest::HttpResponse response;
    std::optional<HttpResponse> failure;
    try {
        // Planning is quick, but reading a large body is not: that is left to a worker thread.
        std::optional<rest::PlannedRequest> planned;
        if (restRequest.body.size() > kPlanOnWorkerBytes) {
            auto planning = [=] { return rest::PlannedRequest::plan(restRequest, *schema, limits); };
            planned = co_await d->pool.onWorker(std::move(planning));
        } else {
            planned = rest::PlannedRequest::plan(restRequest, *schema, limits);
        }
        if (planned->answer()) {
            response = *planned->answer();
        } else {
            // One round trip on this thread: BEGIN, the identity's settings, the statement and
            // COMMIT. The statement refuses its own result by raising, so COMMIT runs only behind
            // an answer that stands.
            const CallerShare::Turn turn = co_await d->callerShare.enter(callerOf(identity, request));
            const ConnectionPool::Lease lease = co_await d->pool.lease();
            PGconn* conn = lease.connection();
            PreparedStatements& prepared = lease.preparedStatements();
            prepared.setGeneration(schema->generation);
            PgPipeline pipeline(conn, &prepared);
            const int steps[] = {
                pipeline.add("BEGIN"),
                pipeline.add(RequestIdentity::kSettingsSql, identity.settings(timeout, &request), true),
                pipeline.add(planned->statement(true), planned->params().values(), true),
                pipeline.add("COMMIT"),
            };
            Transaction transaction = Transaction::adopt(conn); // rolls back what a failure left open
            co_await pipeline.runAsync();
            const bool authenticated = identity.role != QLatin1String("anon");
            std::optional<rest::HttpResponse> refused;
            for (const int step : steps) {
                if (!refused && PQresultStatus(pipeline.result(step)) == PGRES_FATAL_ERROR)
                    refused = rest::errorResponse(pipeline.result(step), conn, authenticated);
            }
            response = refused ? *refused : planned->finish(pipeline.result(steps[2]));
            co_await transaction.rollbackAsync();
        }
    } catch (const PgError& error) {
        if (error.sqlstate.isEmpty() || error.sqlstate.startsWith("08")) {
            failure = restError(503, QStringLiteral("PGRST000"), QStringLiteral("Could not connect with the database"),
                                QString::fromUtf8(error.message));
        } else {
            failure = restError(rest::httpStatusForSqlState(error.sqlstate, identity.role != QLatin1String("anon"),
                                                            QString::fromUtf8(error.message)),
                                QString::fromUtf8(error.sqlstate), QString::fromUtf8(error.message),
                                QString::fromUtf8(error.detail), QString::fromUtf8(error.hint));
        }
    }
    if (failure)
        co_return *failure;
    HttpResponse out;
    out.status = response.status;
    out.headers = response.headers;
    out.body = response.body;
    co_return out;
}

} // namespace localbase
