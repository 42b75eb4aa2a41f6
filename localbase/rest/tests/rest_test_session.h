#pragma once
// Runs REST requests through localbase::rest::handle on a cloned test database the way the
// server does: one transaction per request, as the caller's role, with the JWT claims set.
#include "rest_handler.h"
#include "support/test_database.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <libpq-fe.h>

namespace rest_testing {

// Who sends a request: the database role of its token and, for users, their id (claim "sub").
struct Caller {
    QByteArray role;
    QString sub;
};
Caller anon();
Caller user(const QString& sub);
Caller serviceRole();

// The two members of the fixture that notes and ratings belong to.
inline const char* const kAlice = "00000000-0000-4000-8000-00000000a11c";
inline const char* const kBob = "00000000-0000-4000-8000-000000000b0b";

struct RestRequest {
    QByteArray method = "GET";
    QString path;
    QByteArray query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Caller caller = anon();
};

// The fixture schema of the REST tests (tables, relationships, policies, functions) and its rows.
const char* fixtureSchemaSql();

class RestTestSession {
public:
    // Creates the fixture in `db` and loads the schema cache.
    explicit RestTestSession(const testing_support::ClonedDatabase& db, int maxRows = 1000);
    ~RestTestSession();
    RestTestSession(const RestTestSession&) = delete;
    RestTestSession& operator=(const RestTestSession&) = delete;

    // Commits when the status is below 400, otherwise rolls back, as the server does.
    localbase::rest::HttpResponse send(const RestRequest& request);
    // The protocol messages of the last send (libpq trace): what reached the server.
    const QByteArray& lastTrace() const { return m_trace; }

    void reloadSchema();
    const localbase::rest::Schema& schema() const { return *m_schema; }
    std::shared_ptr<const localbase::rest::Schema> snapshot() const { return m_schema; }
    PGconn* connection() const { return m_conn; }

private:
    void exec(const QByteArray& sql, const QList<QByteArray>& params = {});

    PGconn* m_conn = nullptr;
    int m_maxRows;
    localbase::rest::SchemaCache m_cache;
    std::shared_ptr<const localbase::rest::Schema> m_schema;
    QByteArray m_trace;
};

} // namespace rest_testing
