// Routes a REST request to a read, a write or a remote procedure call and shapes the reply.
#include "rest_handler.h"

#include "mutation_builder.h"
#include "query_parser.h"
#include "read_planner.h"
#include "request_headers.h"
#include "rest_error.h"
#include "rpc_call.h"
#include "schema.h"
#include "sql_builder.h"
#include "statement_runner.h"

#include <QUrl>
#include <algorithm>

namespace localbase::rest {

namespace {

const QByteArray kJson = "application/json; charset=utf-8";
const QByteArray kObject = "application/vnd.pgrst.object+json; charset=utf-8";

// What a request asks for, read once from its headers and query string.
struct Request {
    const HttpRequest& http;
    RequestHeaders headers;
    ApiQuery query;
    Preferences prefs;
    bool single = false;
};

HttpResponse errorResponse(const RestError& e)
{
    HttpResponse r;
    r.status = e.status();
    r.headers << qMakePair(QByteArray("content-type"), kJson);
    r.body = e.body();
    return r;
}

RestError singularityError(qint64 rows)
{
    return RestError(406, QStringLiteral("PGRST116"), QStringLiteral("Cannot coerce the result to a single JSON object"),
                     QStringLiteral("The result contains %1 rows").arg(rows));
}

void addPreferenceApplied(HttpResponse& r, const Preferences& p)
{
    if (!p.applied.isEmpty())
        r.headers << qMakePair(QByteArray("preference-applied"), p.applied.join(QStringLiteral(", ")).toUtf8());
}

// Runs SELECT over the page: the rows as a JSON array, their number, the first row alone when a
// single object is asked for, and the total count when one is preferred.
struct PageResult {
    QByteArray body;
    qint64 rows = 0;
    std::optional<qint64> total;
};

PageResult runPage(PGconn* conn, const QString& with, const ReadSql& read, SqlParams& params, bool single,
                   bool withTotal, bool withBody)
{
    QString sql = with;
    sql += QStringLiteral("SELECT ");
    sql += withBody ? QStringLiteral("coalesce(json_agg(_p), '[]')::text") : QStringLiteral("NULL::text");
    sql += QStringLiteral(", count(*), ");
    sql += single && withBody ? QStringLiteral("(json_agg(_p) -> 0)::text") : QStringLiteral("NULL::text");
    sql += QStringLiteral(", ");
    sql += withTotal ? QStringLiteral("(") + read.count + QStringLiteral(")") : QStringLiteral("NULL::bigint");
    sql += QStringLiteral(" FROM (") + read.page + QStringLiteral(") _p");
    const StatementResult result = StatementRunner(conn).run(sql, params);
    PageResult page;
    page.rows = result.number(0, 1);
    if (!result.isNull(0, 3))
        page.total = result.number(0, 3);
    if (single) {
        if (page.rows != 1)
            throw singularityError(page.rows);
        page.body = result.value(0, 2);
    } else {
        page.body = result.value(0, 0);
    }
    return page;
}

// The rows a read returns: the intersection of offset/limit and the Range header, capped at maxRows.
struct Window {
    qint64 offset = 0;
    std::optional<qint64> limit;
};

Window window(const ResourceOptions& root, const std::optional<RowRange>& range, int maxRows)
{
    qint64 lower = root.offset.value_or(0);
    std::optional<qint64> upper;
    if (root.limit)
        upper = lower + *root.limit - 1;
    if (range) {
        lower = std::max(lower, range->first);
        if (range->last)
            upper = upper ? std::min(*upper, *range->last) : *range->last;
    }
    if (maxRows > 0)
        upper = upper ? std::min(*upper, lower + maxRows - 1) : lower + maxRows - 1;
    Window w;
    w.offset = lower;
    if (upper)
        w.limit = std::max<qint64>(0, *upper - lower + 1);
    return w;
}

HttpResponse read(const Request& req, PGconn* conn, const Schema& schema, const Table& table, int maxRows)
{
    const bool head = req.http.method == "HEAD";
    const std::optional<RowRange> range = req.headers.range();
    const ReadNode plan = ReadPlanner::plan(schema, table, req.query);
    const Window w = window(req.query.resources.value(QString()), range, maxRows);

    SqlParams params;
    SqlBuilder builder(params);
    const ReadSql sql = builder.read(plan, qualifiedName(table.name) + QStringLiteral(" t0"), w.limit, w.offset);
    const bool counted = req.prefs.count != Preferences::Count::None;
    const PageResult page = runPage(conn, QString(), sql, params, req.single && !head, counted, !head);

    HttpResponse r;
    const QString total = page.total ? QString::number(*page.total) : QStringLiteral("*");
    if (page.total && w.offset > *page.total)
        throw RestError(416, QStringLiteral("PGRST103"), QStringLiteral("Requested range not satisfiable"),
                        QStringLiteral("An offset of %1 was requested, but there are only %2 rows.")
                            .arg(w.offset)
                            .arg(*page.total));
    const QString shown = page.rows > 0
        ? QStringLiteral("%1-%2").arg(w.offset).arg(w.offset + page.rows - 1)
        : QStringLiteral("*");
    r.status = page.total && page.rows < *page.total ? 206 : 200;
    r.headers << qMakePair(QByteArray("content-type"), req.single ? kObject : kJson);
    r.headers << qMakePair(QByteArray("content-range"), (shown + QLatin1Char('/') + total).toUtf8());
    addPreferenceApplied(r, req.prefs);
    if (!head)
        r.body = page.body;
    return r;
}

// The conditions of a PATCH or DELETE; refused without any, as the hosted service's safeupdate does.
QString writeFilter(SqlBuilder& builder, const ReadNode& plan, const QByteArray& verb)
{
    for (const PlanCondition& c : plan.conditions)
        if (c.kind == PlanCondition::Kind::EmbedNull)
            throw RestError(400, QStringLiteral("PGRST108"),
                            QStringLiteral("Embedded resources cannot be filtered in a %1 request")
                                .arg(QString::fromLatin1(verb)));
    const QString where = builder.whereClause(plan, QStringLiteral("t0"));
    if (where.isEmpty())
        throw RestError(400, QStringLiteral("21000"), QStringLiteral("%1 requires a WHERE clause")
                                                          .arg(verb == "PATCH" ? QStringLiteral("UPDATE")
                                                                               : QStringLiteral("DELETE")));
    return where;
}

HttpResponse write(const Request& req, PGconn* conn, const Schema& schema, const Table& table)
{
    const QByteArray& method = req.http.method;
    const bool representation = req.prefs.returning == Preferences::Return::Representation;
    ReadNode plan = ReadPlanner::plan(schema, table, req.query);
    const ResourceOptions root = req.query.resources.value(QString());
    SqlParams params;
    SqlBuilder builder(params);

    QString statement;
    int status = 200;
    if (method == "POST") {
        req.headers.requireJsonBody();
        const WriteBody body = MutationBuilder::insertBody(req.http.body, table, req.query.columns);
        std::optional<ConflictAction> conflict;
        if (req.prefs.resolution != Preferences::Resolution::None) {
            ConflictAction action;
            action.target = req.query.onConflict ? *req.query.onConflict : table.primaryKey;
            action.update = req.prefs.resolution == Preferences::Resolution::MergeDuplicates;
            if (!action.target.isEmpty())
                conflict = action;
        }
        statement = MutationBuilder::insert(table, body, params.add(body.rows), conflict, representation);
        status = 201;
        plan.conditions.clear(); // filters do not apply to the rows of an insert
    } else if (root.limit || root.offset) {
        // Limited updates and deletes are not built: refuse them rather than touch more rows.
        throw RestError(400, QStringLiteral("PGRST100"),
                        QStringLiteral("limit and offset on %1 are not supported by localbase")
                            .arg(QString::fromLatin1(method)));
    } else if (method == "PATCH") {
        req.headers.requireJsonBody();
        const WriteBody body = MutationBuilder::updateBody(req.http.body, table);
        const QString where = writeFilter(builder, plan, method);
        if (body.columns.isEmpty()) {
            // Nothing to change: the matching rows stay as they are.
            statement = QStringLiteral("SELECT t0.* FROM ") + qualifiedName(table.name) + QStringLiteral(" t0 WHERE ")
                      + where + QStringLiteral(" AND false");
        } else {
            statement = MutationBuilder::update(table, body, params.add(body.object), where, representation);
        }
        status = representation ? 200 : 204;
    } else {
        const QString where = writeFilter(builder, plan, method);
        statement = MutationBuilder::remove(table, where, representation);
        status = representation ? 200 : 204;
    }

    HttpResponse r;
    r.status = status;
    addPreferenceApplied(r, req.prefs);
    if (!representation) {
        StatementRunner(conn).run(statement, params);
        return r;
    }
    plan.conditions.clear(); // they already chose the written rows
    plan.order.clear();
    const ReadSql sql = builder.read(plan, QStringLiteral("pgrst_source t0"), std::nullopt, std::nullopt);
    const PageResult page = runPage(conn, QStringLiteral("WITH pgrst_source AS (") + statement + QStringLiteral(") "),
                                    sql, params, req.single, false, true);
    r.headers << qMakePair(QByteArray("content-type"), req.single ? kObject : kJson);
    r.body = page.body;
    return r;
}

HttpResponse rpc(const Request& req, PGconn* conn, const Schema& schema, const QString& name, int maxRows)
{
    req.headers.requireJsonBody();
    RpcCall call(schema, name, req.http.body);
    const Function& fn = call.function();
    SqlParams params;
    const QString args = call.argumentsItem(params);
    const QString fromArgs = args.isEmpty() ? QString() : QStringLiteral(" FROM ") + args;

    HttpResponse r;
    r.headers << qMakePair(QByteArray("content-type"), req.single ? kObject : kJson);
    if (fn.shape == ReturnShape::Void) {
        StatementRunner(conn).run(QStringLiteral("SELECT ") + call.callExpression() + fromArgs, params);
        r.status = 204;
        r.headers.clear();
        return r;
    }
    if (fn.shape == ReturnShape::Scalar && !fn.returnsSet) {
        const StatementResult result = StatementRunner(conn).run(
            QStringLiteral("SELECT to_json(") + call.callExpression() + QStringLiteral(")::text") + fromArgs, params);
        r.body = result.isNull(0, 0) ? QByteArray("null") : result.value(0, 0);
        return r;
    }
    if (fn.shape == ReturnShape::Scalar) {
        QString inner = QStringLiteral("SELECT ") + call.callExpression() + QStringLiteral(" AS v") + fromArgs;
        if (maxRows > 0)
            inner += QStringLiteral(" LIMIT ") + QString::number(maxRows);
        const StatementResult result = StatementRunner(conn).run(
            QStringLiteral("SELECT coalesce(json_agg(_p.v), '[]')::text FROM (") + inner + QStringLiteral(") _p"),
            params);
        r.body = result.value(0, 0);
        return r;
    }

    // Rows of a table type or of RETURNS TABLE: read like a table, from the function's result.
    const Table* shape = fn.returnTable.isEmpty() ? &fn.returnColumns : schema.table(fn.returnTable);
    if (!shape)
        shape = &fn.returnColumns;
    const ReadNode plan = ReadPlanner::plan(schema, *shape, req.query);
    const QString fromItem = (args.isEmpty() ? QString() : args + QStringLiteral(" CROSS JOIN LATERAL "))
                           + call.callExpression() + QStringLiteral(" t0");
    const Window w = fn.returnsSet ? window(req.query.resources.value(QString()), std::nullopt, maxRows) : Window{};
    SqlBuilder builder(params);
    const ReadSql sql = builder.read(plan, fromItem, w.limit, w.offset);
    const bool single = req.single || !fn.returnsSet;
    const PageResult page = runPage(conn, QString(), sql, params, single, false, true);
    r.body = page.body;
    return r;
}

} // namespace

HttpResponse handle(const HttpRequest& request, PGconn* conn, const Schema& schema, int maxRows)
{
    try {
        const QString path = QUrl::fromPercentEncoding(request.path.toUtf8());
        const bool isRpc = path.startsWith(QLatin1String("rpc/"));
        if (isRpc && (request.method == "GET" || request.method == "HEAD"))
            throw RestError(405, QStringLiteral("PGRST101"),
                            QStringLiteral("Calling functions with GET is not supported by localbase; use POST"));
        if (isRpc && request.method != "POST")
            throw RestError(405, QStringLiteral("PGRST101"), QStringLiteral("Only GET and POST are allowed for functions"));
        Request req{request, RequestHeaders(request), {}, {}, false};
        req.query = QueryParser::parse(request.rawQuery);
        req.prefs = req.headers.preferences();
        req.single = req.headers.wantsSingleObject();

        if (isRpc)
            return rpc(req, conn, schema, path.mid(4), maxRows);
        if (path.isEmpty() || path.contains(u'/'))
            throw RestError(404, QStringLiteral("PGRST125"), QStringLiteral("Invalid path specified in request URL"));
        const Table* table = schema.table(path);
        if (!table)
            throw RestError(404, QStringLiteral("PGRST205"),
                            QStringLiteral("Could not find the table 'public.%1' in the schema cache").arg(path));
        const QByteArray& m = request.method;
        if (m == "GET" || m == "HEAD")
            return read(req, conn, schema, *table, maxRows);
        if (m == "POST" || m == "PATCH" || m == "DELETE")
            return write(req, conn, schema, *table);
        if (m == "OPTIONS") {
            HttpResponse r;
            r.headers << qMakePair(QByteArray("allow"), QByteArray("OPTIONS,GET,HEAD,POST,PATCH,DELETE"));
            return r;
        }
        throw RestError(405, QStringLiteral("PGRST117"),
                        QStringLiteral("Unsupported HTTP method: ") + QString::fromLatin1(m));
    } catch (const RestError& e) {
        return errorResponse(e);
    }
}

} // namespace localbase::rest
