#pragma once
// The REST service under "/rest/v1": parses a request into a plan, checks it against the schema
// cache and runs it as SQL on a connection the caller has already put inside a transaction.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <libpq-fe.h>
#include <memory>
#include <mutex>

namespace localbase::rest {

struct HttpRequest {
    QByteArray method;
    QString path;        // after "/rest/v1/", e.g. "students" or "rpc/fn"
    QByteArray rawQuery; // without '?'
    QList<QPair<QByteArray, QByteArray>> headers; // lower-cased names
    QByteArray body;
};

struct HttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

struct Schema;

// The tables, views, columns, keys, foreign keys and functions of schema public. Thread-safe:
// readers take a snapshot that stays valid while a reload builds and swaps in a new one.
class SchemaCache {
public:
    SchemaCache();
    ~SchemaCache();
    SchemaCache(const SchemaCache&) = delete;
    SchemaCache& operator=(const SchemaCache&) = delete;

    // Reads schema public through `conn` and replaces the snapshot; throws std::runtime_error
    // when the catalog cannot be read (the previous snapshot stays in place).
    void reload(PGconn* conn);
    // The latest schema, or null before the first successful reload.
    std::shared_ptr<const Schema> snapshot() const;

private:
    mutable std::mutex m_mutex; // guards the pointer swap only
    std::shared_ptr<const Schema> m_snapshot;
};

// Runs one REST request on `conn`, which the caller has put inside a transaction (BEGIN;
// SET LOCAL ROLE …; request.jwt.claims set; statement_timeout set). Never commits or rolls back;
// the caller commits when status < 400, otherwise rolls back. maxRows caps replies (hosted
// default 1000). The request's role is read from the transaction (current_user) to tell 401
// from 403 on permission errors.
HttpResponse handle(const HttpRequest& request, PGconn* conn, const Schema& schema, int maxRows);

} // namespace localbase::rest
