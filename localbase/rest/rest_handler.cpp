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

#include <algorithm>

namespace localbase::rest {

namespace {

const QByteArray kJson = "application/json; charset=utf-8";
const QByteArray kObject = "application/vnd.pgrst.object+json; charset=utf-8";
const QByteArray kCsv = "text/csv; charset=utf-8";

using Media = RequestHeaders::Media;

// What a request asks for, read once from its headers and query string.
struct Request {
    const HttpRequest& http;
    RequestHeaders headers;
    ApiQuery query;
    Preferences prefs;
    Media media = Media::Json;
    bool single = false; // media is Media::Object
};

QByteArray contentType(Media media) { return media == Media::Object ? kObject : media == Media::Csv ? kCsv : kJson; }

HttpResponse errorResponse(const RestError& e)
{
    HttpResponse r;
    r.status = e.status();
    r.headers << qMakePair(QByteArray("content-type"), kJson);
    r.body = e.body();
    return r;
}

void addPreferenceApplied(HttpResponse& r, const Preferences& p)
{
    if (!p.applied.isEmpty())
        r.headers << qMakePair(QByteArray("preference-applied"), p.applied.join(QStringLiteral(", ")).toUtf8());
}

// A SQL string literal of text that the server writes (never the client's).
QString literal(QString text)
{
    return QLatin1Char('\'') + text.replace(u'\'', QLatin1String("''")) + QLatin1Char('\'');
}

// A refusal as the statement builds it: the error body with its HTTP status, as jsonb.
QString refusal(int status, const QString& code, const QString& message, const QString& detailsExpr,
                const QString& hint = {})
{
    return QStringLiteral("jsonb_build_object('status', %1, 'code', %2, 'message', %3, 'details', %4, 'hint', %5)")
        .arg(status)
        .arg(literal(code), literal(message), detailsExpr, hint.isEmpty() ? QStringLiteral("NULL") : literal(hint));
}

// The checks of a page's result, made in the statement (see PlannedRequest).
QString singularityCheck()
{
    return QStringLiteral("WHEN _b.rows <> 1 THEN ")
           + refusal(406, QStringLiteral("PGRST116"),
                     QStringLiteral("Cannot coerce the result to a single JSON object"),
                     QStringLiteral("'The result contains ' || _b.rows || ' rows'"));
}

QString rangeCheck(qint64 offset)
{
    return QStringLiteral("WHEN _b.total < %1 THEN ").arg(offset)
           + refusal(416, QStringLiteral("PGRST103"), QStringLiteral("Requested range not satisfiable"),
                     QStringLiteral("'An offset of %1 was requested, but there are only ' || _b.total || ' rows.'")
                         .arg(offset));
}

// A reply over the bound is refused as PostgreSQL refuses a value over one of its own limits
// (program_limit_exceeded, which the hosted service answers with 500).
QString sizeCheck(qint64 maxBytes)
{
    return QStringLiteral("WHEN octet_length(_b.body) > %1 THEN ").arg(maxBytes)
           + refusal(500, QStringLiteral("54000"),
                     QStringLiteral("The response exceeds the limit of %1 bytes").arg(maxBytes),
                     QStringLiteral("'The response body is ' || octet_length(_b.body) || ' bytes'"),
                     QStringLiteral("Ask for fewer rows (limit and offset, or a Range header) or fewer columns"));
}

// How a page's rows become its body: a JSON array, the first row alone (a single object), or CSV
// as the hosted service writes it: a line of the keys when there are rows, then each row in
// PostgreSQL's record text form without its parentheses (quoted where it must be, null empty).
struct BodyFormat {
    Media media = Media::Json;
    QStringList keys; // CSV: the header
};

BodyFormat bodyFormat(Media media, const ReadNode& plan)
{
    BodyFormat format{media, {}};
    for (const PlanField& field : plan.fields)
        format.keys << field.key;
    return format;
}

QString pageBody(const BodyFormat& format, bool withBody)
{
    if (!withBody)
        return QStringLiteral("NULL::text");
    switch (format.media) {
    case Media::Object:
        return QStringLiteral("(json_agg(_p) -> 0)::text");
    case Media::Csv:
        return QStringLiteral("CASE WHEN count(*) = 0 THEN '' ELSE %1 END || chr(10)"
                              " || coalesce(string_agg(substring(_p::text, 2, length(_p::text) - 2), chr(10)), '')")
            .arg(literal(format.keys.join(u',')));
    case Media::Json:
        break;
    }
    return QStringLiteral("coalesce(json_agg(_p), '[]')::text");
}

// The rows of a read: the intersection of offset/limit and the Range header, capped at maxRows.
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

// The conditions of a PATCH or DELETE; refused without any, as the hosted service's safeupdate does.
QString writeFilter(SqlBuilder& builder, const ReadNode& plan, const QByteArray& verb)
{
    for (const PlanCondition& c : plan.conditions)
        if (c.kind == PlanCondition::Kind::EmbedNull)
            throw RestError(
                400, QStringLiteral("PGRST108"),
                QStringLiteral("Embedded resources cannot be filtered in a %1 request").arg(QString::fromLatin1(verb)));
    const QString where = builder.whereClause(plan, QStringLiteral("t0"));
    if (where.isEmpty())
        throw RestError(400, QStringLiteral("21000"),
                        QStringLiteral("%1 requires a WHERE clause")
                            .arg(verb == "PATCH" ? QStringLiteral("UPDATE") : QStringLiteral("DELETE")));
    return where;
}

// A profile header names the schema a request is for; only schema public is exposed.
void checkProfile(const HttpRequest& http, const RequestHeaders& headers)
{
    const QByteArray& m = http.method;
    const bool writes = m == "POST" || m == "PATCH" || m == "PUT" || m == "DELETE";
    const QByteArray profile = headers.value(writes ? "content-profile" : "accept-profile");
    if (!profile.isEmpty() && profile != "public")
        throw RestError(406, QStringLiteral("PGRST106"),
                        QStringLiteral("The schema must be one of the following: public"));
}

} // namespace

// Builds the statements of reads, writes and procedure calls.
struct Planner {
    const Request& req;
    const Schema& schema;
    const Limits& limits;
    PlannedRequest& out;

    // A statement that returns one page row; `checks` are the refusals of its result, in order.
    void page(QString with, QString aggregate, QStringList checks, bool withBody)
    {
        if (withBody && limits.maxResponseBytes > 0)
            checks << sizeCheck(limits.maxResponseBytes);
        out.m_page = PlannedRequest::PageSql{std::move(with), std::move(aggregate), std::move(checks)};
    }

    // SELECT over the rows of a read node: their JSON, their number and, when asked, the total.
    QString aggregate(const ReadSql& read, const BodyFormat& format, bool withTotal, bool withBody) const
    {
        return QStringLiteral("SELECT ") + pageBody(format, withBody) + QStringLiteral(" AS body, count(*) AS rows, ")
               + (withTotal ? QStringLiteral("(") + read.count + QStringLiteral(")") : QStringLiteral("NULL::bigint"))
               + QStringLiteral(" AS total FROM (") + read.page + QStringLiteral(") _p");
    }

    void read(const Table& table)
    {
        const bool head = req.http.method == "HEAD";
        const std::optional<RowRange> range = req.headers.range();
        const ReadNode plan = ReadPlanner::plan(schema, table, req.query);
        const Window w = window(req.query.resources.value(QString()), range, limits.maxRows);

        SqlBuilder builder(out.m_params);
        const ReadSql sql = builder.read(plan, qualifiedName(table.name) + QStringLiteral(" t0"), w.limit, w.offset);
        const bool counted = req.prefs.count != Preferences::Count::None;
        const bool single = req.single && !head;
        QStringList checks;
        if (single)
            checks << singularityCheck();
        if (counted && w.offset > 0)
            checks << rangeCheck(w.offset);
        page(QString(), aggregate(sql, bodyFormat(head ? Media::Json : req.media, plan), counted, !head), checks,
             !head);

        const QByteArray type = contentType(req.media);
        const Preferences prefs = req.prefs;
        const qint64 offset = w.offset;
        out.m_shape = [=](const PlannedRequest::Page& page) {
            HttpResponse r;
            const QString total = page.total ? QString::number(*page.total) : QStringLiteral("*");
            const QString shown =
                page.rows > 0 ? QStringLiteral("%1-%2").arg(offset).arg(offset + page.rows - 1) : QStringLiteral("*");
            r.status = page.total && page.rows < *page.total ? 206 : 200;
            r.headers << qMakePair(QByteArray("content-type"), type);
            r.headers << qMakePair(QByteArray("content-range"), (shown + QLatin1Char('/') + total).toUtf8());
            addPreferenceApplied(r, prefs);
            if (!head)
                r.body = page.body;
            return r;
        };
    }

    void write(const Table& table)
    {
        const QByteArray& method = req.http.method;
        const bool representation = req.prefs.returning == Preferences::Return::Representation;
        ReadNode plan = ReadPlanner::plan(schema, table, req.query);
        const ResourceOptions root = req.query.resources.value(QString());
        SqlParams& params = out.m_params;
        SqlBuilder builder(params);

        QString statement;
        int status = 200;
        bool upsert = false;
        bool merging = false;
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
            upsert = conflict.has_value();
            // A merge returns its rows even without a representation, to tell inserted from
            // updated (ignoring duplicates inserts exactly the rows it counts).
            merging = conflict && conflict->update;
            statement =
                MutationBuilder::insert(table, body, params.add(body.rows), conflict, representation || merging);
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
                statement = QStringLiteral("SELECT t0.* FROM ") + qualifiedName(table.name)
                            + QStringLiteral(" t0 WHERE ") + where + QStringLiteral(" AND false");
            } else {
                statement = MutationBuilder::update(table, body, params.add(body.object), where, representation);
            }
            status = representation ? 200 : 204;
        } else {
            const QString where = writeFilter(builder, plan, method);
            statement = MutationBuilder::remove(table, where, representation);
            status = representation ? 200 : 204;
        }

        const Preferences prefs = req.prefs;
        const bool single = req.single;
        const QByteArray type = contentType(req.media);
        // As the hosted service answers a write: an upsert that inserted no row answers 200, and
        // an asked-for count of the written rows comes back in Content-Range ("*/N", or the range
        // of the rows returned).
        const bool counted = prefs.count != Preferences::Count::None;
        auto answer = [status, upsert, counted, prefs](const PlannedRequest::Page& page) {
            HttpResponse r;
            // (Without a representation the written rows are counted, not told apart.)
            const bool insertedNone = upsert && (page.total ? *page.total == 0 : page.rows == 0);
            r.status = insertedNone ? 200 : status;
            if (counted) {
                const QString shown = page.body.isNull() || page.rows == 0 ? QStringLiteral("*")
                                                                           : QStringLiteral("0-%1").arg(page.rows - 1);
                r.headers << qMakePair(QByteArray("content-range"),
                                       (shown + QLatin1Char('/') + QString::number(page.rows)).toUtf8());
            }
            addPreferenceApplied(r, prefs);
            return r;
        };
        if (!representation && !merging) {
            out.m_plain = statement;
            out.m_shape = answer;
            return;
        }
        plan.conditions.clear(); // they already chose the written rows
        plan.order.clear();
        ReadSql sql = builder.read(plan, QStringLiteral("pgrst_source t0"), std::nullopt, std::nullopt);
        if (upsert)
            sql.count = QStringLiteral("SELECT count(*) FROM pgrst_source WHERE pgrst_inserted");
        page(QStringLiteral("WITH pgrst_source AS (") + statement + QStringLiteral(") "),
             aggregate(sql, bodyFormat(req.media, plan), upsert, representation),
             single && representation ? QStringList{singularityCheck()} : QStringList{}, representation);
        if (!representation) {
            out.m_shape = answer;
            return;
        }
        out.m_shape = [answer, type](const PlannedRequest::Page& page) {
            HttpResponse r = answer(page);
            r.headers << qMakePair(QByteArray("content-type"), type);
            r.body = page.body;
            return r;
        };
    }

    void rpc(const QString& name)
    {
        req.headers.requireJsonBody();
        RpcCall call(schema, name, req.http.body);
        const Function& fn = call.function();
        SqlParams& params = out.m_params;
        const QString args = call.argumentsItem(params);
        const QString fromArgs = args.isEmpty() ? QString() : QStringLiteral(" FROM ") + args;

        const bool objectType = req.single;
        auto reply = [objectType](const PlannedRequest::Page& page) {
            HttpResponse r;
            r.headers << qMakePair(QByteArray("content-type"), objectType ? kObject : kJson);
            r.body = page.body.isNull() ? QByteArray("null") : page.body;
            return r;
        };
        out.m_shape = reply;
        if (fn.shape == ReturnShape::Void) {
            out.m_plain = QStringLiteral("SELECT ") + call.callExpression() + fromArgs;
            out.m_shape = [](const PlannedRequest::Page&) {
                HttpResponse r;
                r.status = 204;
                return r;
            };
            return;
        }
        // A scalar result has no columns to write as CSV.
        if (req.media == Media::Csv && fn.shape == ReturnShape::Scalar)
            throw RestError(406, QStringLiteral("PGRST107"),
                            QStringLiteral("None of these media types are available: text/csv"));
        if (fn.shape == ReturnShape::Scalar && !fn.returnsSet) {
            // OFFSET 0 keeps the call in its own subquery, so that it runs once.
            page(QString(),
                 QStringLiteral("SELECT to_json(") + call.callExpression()
                     + QStringLiteral(")::text AS body, 1::bigint AS rows, NULL::bigint AS total") + fromArgs
                     + QStringLiteral(" OFFSET 0"),
                 {}, true);
            return;
        }
        if (fn.shape == ReturnShape::Scalar) {
            QString inner = QStringLiteral("SELECT ") + call.callExpression() + QStringLiteral(" AS v") + fromArgs;
            if (limits.maxRows > 0)
                inner += QStringLiteral(" LIMIT ") + QString::number(limits.maxRows);
            page(
                QString(),
                QStringLiteral("SELECT coalesce(json_agg(_p.v), '[]')::text AS body, count(*) AS rows, NULL::bigint AS "
                               "total FROM (")
                    + inner + QStringLiteral(") _p"),
                {}, true);
            return;
        }

        // Rows of a table type or of RETURNS TABLE: read like a table, from the function's result.
        const Table* shape = fn.returnTable.isEmpty() ? &fn.returnColumns : schema.table(fn.returnTable);
        if (!shape)
            shape = &fn.returnColumns;
        const ReadNode plan = ReadPlanner::plan(schema, *shape, req.query);
        const QString fromItem = (args.isEmpty() ? QString() : args + QStringLiteral(" CROSS JOIN LATERAL "))
                                 + call.callExpression() + QStringLiteral(" t0");
        const Window w =
            fn.returnsSet ? window(req.query.resources.value(QString()), std::nullopt, limits.maxRows) : Window{};
        SqlBuilder builder(params);
        const ReadSql sql = builder.read(plan, fromItem, w.limit, w.offset);
        const bool single = req.single || !fn.returnsSet;
        const Media media = req.media == Media::Csv ? Media::Csv : single ? Media::Object : Media::Json;
        page(QString(), aggregate(sql, bodyFormat(media, plan), false, true),
             single ? QStringList{singularityCheck()} : QStringList{}, true);
        if (req.media == Media::Csv)
            out.m_shape = [](const PlannedRequest::Page& page) {
                HttpResponse r;
                r.headers << qMakePair(QByteArray("content-type"), kCsv);
                r.body = page.body;
                return r;
            };
    }
};

PlannedRequest PlannedRequest::plan(const HttpRequest& request, const Schema& schema, const Limits& limits)
{
    PlannedRequest out;
    try {
        // The path arrives decoded (by the HTTP layer); decoding it again would let "%2561" name "a".
        const QString& path = request.path;
        Request req{request, RequestHeaders(request), {}, {}, Media::Json, false};
        checkProfile(request, req.headers);
        const bool isRpc = path.startsWith(QLatin1String("rpc/"));
        if (isRpc && (request.method == "GET" || request.method == "HEAD"))
            throw RestError(405, QStringLiteral("PGRST101"),
                            QStringLiteral("Calling functions with GET is not supported by localbase; use POST"));
        if (isRpc && request.method != "POST")
            throw RestError(405, QStringLiteral("PGRST101"),
                            QStringLiteral("Only GET and POST are allowed for functions"));
        req.query = QueryParser::parse(request.rawQuery);
        req.prefs = req.headers.preferences();
        req.media = req.headers.accepted();
        req.single = req.media == Media::Object;

        Planner planner{req, schema, limits, out};
        if (isRpc) {
            planner.rpc(path.mid(4));
            return out;
        }
        if (path.isEmpty() || path.contains(u'/'))
            throw RestError(404, QStringLiteral("PGRST125"), QStringLiteral("Invalid path specified in request URL"));
        const Table* table = schema.table(path);
        if (!table)
            throw RestError(404, QStringLiteral("PGRST205"),
                            QStringLiteral("Could not find the table 'public.%1' in the schema cache").arg(path));
        const QByteArray& m = request.method;
        if (m == "GET" || m == "HEAD") {
            planner.read(*table);
        } else if (m == "POST" || m == "PATCH" || m == "DELETE") {
            planner.write(*table);
        } else if (m == "OPTIONS") {
            HttpResponse r;
            r.headers << qMakePair(QByteArray("allow"), QByteArray("OPTIONS,GET,HEAD,POST,PATCH,DELETE"));
            out.m_answer = r;
        } else {
            throw RestError(405, QStringLiteral("PGRST117"),
                            QStringLiteral("Unsupported HTTP method: ") + QString::fromLatin1(m));
        }
    } catch (const RestError& e) {
        out = PlannedRequest();
        out.m_answer = errorResponse(e);
    }
    return out;
}

QByteArray PlannedRequest::statement(bool raising) const
{
    if (!m_page)
        return m_plain.toUtf8();
    // _b is the page's one row; _a adds the refusal of it, or null when the result stands.
    const QString refused = m_page->checks.isEmpty()
                                ? QStringLiteral("NULL::jsonb")
                                : QStringLiteral("CASE ") + m_page->checks.join(u' ') + QStringLiteral(" END");
    const QString refusalColumn =
        raising ? QStringLiteral("CASE WHEN _a.refused IS NOT NULL THEN localbase_request.refuse(_a.refused) END")
                : QStringLiteral("_a.refused::text");
    const QString sql = m_page->with
                        + QStringLiteral("SELECT CASE WHEN _a.refused IS NULL THEN _a.body END, _a.rows, _a.total, ")
                        + refusalColumn + QStringLiteral(" FROM (SELECT _b.body, _b.rows, _b.total, ") + refused
                        + QStringLiteral(" AS refused FROM (") + m_page->aggregate + QStringLiteral(") _b) _a");
    return sql.toUtf8();
}

HttpResponse PlannedRequest::finish(const PGresult* result) const
{
    try {
        Page page;
        if (!m_page)
            page.rows = QByteArray(PQcmdTuples(const_cast<PGresult*>(result))).toLongLong();
        if (m_page && PQntuples(result) > 0) {
            if (!PQgetisnull(result, 0, 3))
                throw refusalError(QByteArray(PQgetvalue(result, 0, 3), PQgetlength(result, 0, 3)));
            if (!PQgetisnull(result, 0, 0))
                page.body = QByteArray(PQgetvalue(result, 0, 0), PQgetlength(result, 0, 0));
            page.rows = QByteArray(PQgetvalue(result, 0, 1)).toLongLong();
            if (!PQgetisnull(result, 0, 2))
                page.total = QByteArray(PQgetvalue(result, 0, 2)).toLongLong();
        }
        return m_shape(page);
    } catch (const RestError& e) {
        return errorResponse(e);
    }
}

HttpResponse errorResponse(const PGresult* result, PGconn* conn, bool authenticated)
{
    return errorResponse(databaseError(result, conn, authenticated));
}

HttpResponse handle(const HttpRequest& request, PGconn* conn, const Schema& schema, const Limits& limits)
{
    const PlannedRequest planned = PlannedRequest::plan(request, schema, limits);
    if (planned.answer())
        return *planned.answer();
    try {
        const StatementResult result =
            StatementRunner(conn).run(QString::fromUtf8(planned.statement(false)), planned.params());
        return planned.finish(result.get());
    } catch (const RestError& e) {
        return errorResponse(e);
    }
}

HttpResponse handle(const HttpRequest& request, PGconn* conn, const Schema& schema, int maxRows)
{
    Limits limits;
    limits.maxRows = maxRows;
    return handle(request, conn, schema, limits);
}

} // namespace localbase::rest
