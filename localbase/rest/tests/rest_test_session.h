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
#include <memory>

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
// Puts the fixture's rows and identity counters back as fixtureSchemaSql() left them.
const char* fixtureRowsSql();

// Watches a database that holds the fixture and that several cases share: after a case, restore()
// compares what every table of the public schema holds (rows, sequences, which relations there
// are) with the state after loading, and when the case changed it, loads the fixture's rows
// again. A change that reloading does not undo (a new table, rows of a table outside the
// fixture) fails the case that made it.
class FixtureState {
public:
    explicit FixtureState(const testing_support::ClonedDatabase& db);
    ~FixtureState();
    FixtureState(const FixtureState&) = delete;
    FixtureState& operator=(const FixtureState&) = delete;
    void restore();

private:
    QByteArray run(const char* sql);
    PGconn* m_conn = nullptr;
    QByteArray m_loaded;
};

class RestTestSession {
public:
    enum class Fixture { Load, AlreadyThere };
    // Creates the fixture in `db` (unless it is already there) and loads the schema cache.
    explicit RestTestSession(const testing_support::ClonedDatabase& db, int maxRows = 1000,
                             Fixture fixture = Fixture::Load);
    ~RestTestSession();
    RestTestSession(const RestTestSession&) = delete;
    RestTestSession& operator=(const RestTestSession&) = delete;

    // Commits when the status is below 400, otherwise rolls back, as the server does.
    localbase::rest::HttpResponse send(const RestRequest& request);
    // The protocol messages of the last send (libpq trace): what reached the server.
    const QByteArray& lastTrace() const { return m_trace; }

    void setMaxRows(int maxRows) { m_maxRows = maxRows; }
    void reloadSchema();
    const localbase::rest::Schema& schema() const { return *m_schema; }
    std::shared_ptr<const localbase::rest::Schema> snapshot() const { return m_schema; }
    PGconn* connection() const { return m_conn; }

private:
    friend class FixtureState;
    void exec(const QByteArray& sql, const QList<QByteArray>& params = {});

    PGconn* m_conn = nullptr;
    int m_maxRows;
    localbase::rest::SchemaCache m_cache;
    std::shared_ptr<const localbase::rest::Schema> m_schema;
    QByteArray m_trace;
};

// The fixture database and the session on it that the cases of one test process share (a clone
// of the derived template that holds the fixture). Call restore() when a case is done.
class SharedFixture {
public:
    static SharedFixture& instance();
    const testing_support::ClonedDatabase& db() const { return m_db; }
    // The shared session, answering with at most `maxRows` rows.
    RestTestSession& session(int maxRows = 1000);
    void restore() { m_state.restore(); }

    SharedFixture();

private:
    testing_support::ClonedDatabase m_db;
    RestTestSession m_session;
    FixtureState m_state;
};

} // namespace rest_testing
