#include "localbase/testing/test_server.h"

#include "localbase/password_hash.h"
#include "localbase/pg_result.h"
#include "support/async.h"
#include "support/shared_fixture.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <stdexcept>

namespace localbase::testing {

namespace {

QByteArray randomSecret()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray secret;
    for (int i = 0; i < 48; ++i)
        secret += alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))];
    return secret;
}

} // namespace

// A libpq session on the clone for the helpers that need bound parameters, opened on first use and
// kept: a new session on a fresh clone pays for its catalogue caches again.
struct TestServer::Session {
    explicit Session(const QString& conninfo) : conn(PQconnectdb(conninfo.toUtf8().constData()))
    {
        if (PQstatus(conn) != CONNECTION_OK) {
            const std::string message = PQerrorMessage(conn);
            PQfinish(conn);
            throw std::runtime_error(message);
        }
    }
    ~Session() { PQfinish(conn); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    PGconn* conn;
};

QByteArray TestReply::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

TestServer::TestServer(TestServerOptions options) : m_db(options.setupSql)
{
    if (!m_storage.isValid())
        throw std::runtime_error("cannot create a storage folder for the test server");

    ServerConfig config;
    config.conninfo = m_db.conninfo().toUtf8();
    config.port = 0;
    config.jwtSecret = randomSecret();
    config.storageDir = m_storage.path();
    config.maxRows = options.maxRows;
    config.accessTokenLifetime = options.accessTokenLifetime;
    config.statementTimeoutMs = options.statementTimeoutMs;
    config.poolSize = options.poolSize;
    if (options.adjustConfig)
        options.adjustConfig(config);
    m_server = std::make_unique<localbase::Server>(config);
    testing_support::waitFor(m_server->start());
}

TestServer::~TestServer()
{
    m_session.reset();
    m_network.reset();
    m_server.reset();
}

QUrl TestServer::url() const { return m_server->url(); }
QString TestServer::endpoint() const { return m_server->url().toString(); }
QByteArray TestServer::anonKey() const { return m_server->anonKey(); }
QByteArray TestServer::serviceKey() const { return m_server->serviceKey(); }

QString TestServer::createUser(const QString& email, const QString& password, const QJsonObject& userMetadata)
{
    if (!m_session)
        m_session = std::make_unique<Session>(m_db.conninfo());
    const QByteArray hash = PasswordHash::hash(password.toUtf8(), 4);
    const PgResult created =
        pgExec(m_session->conn,
               "WITH u AS ("
               " INSERT INTO auth.users (instance_id, id, aud, role, email, encrypted_password,"
               "  email_confirmed_at, raw_app_meta_data, raw_user_meta_data, created_at, updated_at)"
               " VALUES ('00000000-0000-0000-0000-000000000000', gen_random_uuid(), 'authenticated',"
               "  'authenticated', $1, $2, now(), '{\"provider\":\"email\",\"providers\":[\"email\"]}',"
               "  $3::jsonb, now(), now()) RETURNING id, email)"
               " INSERT INTO auth.identities (provider_id, user_id, identity_data, provider,"
               "  created_at, updated_at)"
               " SELECT id::text, id, jsonb_build_object('sub', id::text, 'email', email,"
               "  'email_verified', true), 'email', now(), now() FROM u RETURNING user_id",
               {email.toUtf8(), hash, QJsonDocument(userMetadata).toJson(QJsonDocument::Compact)});
    return created.text(0, 0);
}

QByteArray TestServer::accessToken(const QString& userId, qint64 lifetimeSeconds) const
{
    const QString email = m_db.scalar(
        QStringLiteral("SELECT email FROM auth.users WHERE id = '%1'").arg(QString(userId).remove(QLatin1Char('\''))));
    return m_server->accessTokenFor(userId, email, lifetimeSeconds);
}

void TestServer::reloadSchema() { testing_support::waitFor(m_server->reloadSchema()); }

TestReply TestServer::request(const QByteArray& method, const QString& path, const QByteArray& body,
                              QList<QPair<QByteArray, QByteArray>> headers, int timeoutMs)
{
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(QUrl(endpoint() + path));
    bool hasKey = false;
    for (const auto& [name, value] : headers) {
        request.setRawHeader(name, value);
        hasKey = hasKey || name.compare("apikey", Qt::CaseInsensitive) == 0;
    }
    if (!hasKey)
        request.setRawHeader("apikey", anonKey());
    QNetworkReply* reply = m_network->sendCustomRequest(request, method, body);
    const bool finished = testing_support::waitUntil([reply] { return reply->isFinished(); }, timeoutMs);
    TestReply answer;
    if (finished) {
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        for (const auto& [name, value] : reply->rawHeaderPairs())
            answer.headers.append({name.toLower(), value});
        answer.body = reply->readAll();
    }
    reply->abort();
    reply->deleteLater();
    return answer;
}

TestServer& sharedTestServer(const QString& key, const TestServerOptions& options)
{
    return testing_support::processShared<TestServer>(key,
                                                      [&options] { return std::make_unique<TestServer>(options); });
}

} // namespace localbase::testing
