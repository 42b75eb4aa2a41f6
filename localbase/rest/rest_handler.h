#pragma once
// The REST service under "/rest/v1": parses a request into a plan, checks it against the schema
// cache and turns it into one SQL statement, which the server sends in one pipeline with the
// transaction around it (or handle() runs on a connection already inside a transaction).
#include "sql_builder.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <mutex>
#include <optional>

namespace localbase::rest {

struct HttpRequest {
    QByteArray method;
    QString path;                                 // after "/rest/v1/", e.g. "students" or "rpc/fn"
    QByteArray rawQuery;                          // without '?'
    QList<QPair<QByteArray, QByteArray>> headers; // lower-cased names
    QByteArray body;
};

struct HttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

struct Schema;

// The tables, views, columns, keys, foreign keys and functions of schema public, and the statement
// time limits set on the API roles. Thread-safe:
// readers take a snapshot that stays valid while a reload builds and swaps in a new one.
class SchemaCache {
public:
    SchemaCache();
    ~SchemaCache();
    SchemaCache(const SchemaCache&) = delete;
    SchemaCache& operator=(const SchemaCache&) = delete;

    // Reads schema public (and the API roles' settings) through `conn` and replaces the snapshot; throws
    // std::runtime_error when the catalog cannot be read (the previous snapshot stays in place).
    void reload(PGconn* conn);
    // The latest schema, or null before the first successful reload.
    std::shared_ptr<const Schema> snapshot() const;

private:
    mutable std::mutex m_mutex; // guards the pointer swap only
    std::shared_ptr<const Schema> m_snapshot;
};

// The limits a REST reply is held to.
struct Limits {
    int maxRows = 1000;          // rows of a reply (hosted default 1000); 0 for no cut
    qint64 maxResponseBytes = 0; // a reply body larger than this is refused; 0 for no bound
};

// One REST request made ready for the database: either answered already (input refused before any
// SQL, OPTIONS) or one statement whose result the answer is shaped from. The statement's checks of
// its own result (a single object that is not exactly one row, an offset past the counted rows, a
// body over Limits::maxResponseBytes) are made in the statement itself, so the caller can send
// COMMIT right behind it without waiting for the result.
class PlannedRequest {
public:
    static PlannedRequest plan(const HttpRequest& request, const Schema& schema, const Limits& limits);

    // The answer given without the database, if any.
    const std::optional<HttpResponse>& answer() const { return m_answer; }

    // The statement, with $n parameters. `raising`: a refused result raises the refusal as an error
    // (SQLSTATE PGRST, through localbase_request.refuse from the bootstrap), so the transaction
    // cannot commit.
    // Otherwise the refusal comes back in the result and finish() turns it into the answer.
    QByteArray statement(bool raising) const;
    const SqlParams& params() const { return m_params; }

    // The answer from the statement's successful result.
    HttpResponse finish(const PGresult* result) const;

    struct Page {
        QByteArray body;             // null when the statement returns no body
        qint64 rows = 0;             // the page's rows; of a write that returns none, the rows it wrote
        std::optional<qint64> total; // a read's matching rows; an upsert's inserted rows
    };
    struct PageSql {
        QString with;       // "WITH pgrst_source AS (...) " for writes that return rows, else empty
        QString aggregate;  // one row: body (text), rows (bigint) and total (bigint), from alias _b
        QStringList checks; // "WHEN <condition over _b> THEN <jsonb refusal>" branches, in order
    };

private:
    std::optional<HttpResponse> m_answer;
    std::optional<PageSql> m_page; // no value: a statement whose result is not read
    QString m_plain;
    SqlParams m_params;
    std::function<HttpResponse(const Page&)> m_shape;

    friend struct Planner;
};

// The answer for a statement (or a COMMIT) that the database refused, with the hosted status
// mapping; `authenticated` tells 403 from 401 for permission errors.
HttpResponse errorResponse(const PGresult* result, PGconn* conn, bool authenticated);

// Runs one REST request on `conn`, which the caller has put inside a transaction (BEGIN;
// SET LOCAL ROLE …; request.jwt.claims set; statement_timeout set). Never commits or rolls back;
// the caller commits when status < 400, otherwise rolls back. The request's role is read from the
// transaction (current_user) to tell 401 from 403 on permission errors.
HttpResponse handle(const HttpRequest& request, PGconn* conn, const Schema& schema, const Limits& limits);
// The same with the default limits and `maxRows` (hosted default 1000).
HttpResponse handle(const HttpRequest& request, PGconn* conn, const Schema& schema, int maxRows);

} // namespace localbase::rest
