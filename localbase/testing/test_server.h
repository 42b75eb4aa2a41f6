#pragma once
// A localbase server for one test: a fresh database cloned from the template (bootstrap and
// migrations) plus optional setup SQL (cloned from a derived template that already holds it),
// and the server listening on a free loopback port, started in the test's own event loop.
#include "localbase/server.h"
#include "support/test_database.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace localbase::testing {

struct TestServerOptions {
    int maxRows = 1000;
    int accessTokenLifetime = 3600; // seconds
    int statementTimeoutMs = 8000;
    int poolSize = 4;
    QString setupSql; // in the clone before the server reads the schema (see ClonedDatabase)
    std::function<void(ServerConfig&)> adjustConfig; // the last word on any other setting
};

// The answer to a request made with TestServer::request.
struct TestReply {
    int status = 0; // 0 when no HTTP answer came
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(QByteArrayView name) const;
    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
    QJsonObject object() const { return json().object(); }
};

class TestServer {
public:
    explicit TestServer(TestServerOptions options = {});
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    QUrl url() const;         // http://127.0.0.1:<port>
    QString endpoint() const; // the same as text
    QByteArray anonKey() const;
    QByteArray serviceKey() const;
    QString storageDir() const { return m_storage.path(); }
    localbase::Server& server() { return *m_server; }
    // SQL on the clone as the database superuser.
    testing_support::ClonedDatabase& db() { return m_db; }

    // An auth user whose password signs in (bcrypt hash, e-mail confirmed); returns its id.
    QString createUser(const QString& email, const QString& password, const QJsonObject& userMetadata = {});
    // An access token for the user as the token endpoint signs it (no session).
    QByteArray accessToken(const QString& userId, qint64 lifetimeSeconds = 3600) const;
    // Reads the schema cache again after DDL and waits for it.
    void reloadSchema();

    // Sends a request and waits for the answer. `path` starts with "/" (and may carry a query);
    // the anonymous key goes as "apikey" unless `headers` names one.
    TestReply request(const QByteArray& method, const QString& path, const QByteArray& body = {},
                      QList<QPair<QByteArray, QByteArray>> headers = {}, int timeoutMs = 15000);

private:
    struct Session;

    testing_support::ClonedDatabase m_db;
    QTemporaryDir m_storage;
    std::unique_ptr<localbase::Server> m_server;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<Session> m_session;
};

// A server that the cases of one test process share (for cases that only read, or put back what
// they change), made on first use with `options` under `key` and stopped after the last case.
TestServer& sharedTestServer(const QString& key, const TestServerOptions& options);

} // namespace localbase::testing
