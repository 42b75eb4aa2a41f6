#include "realtime_server.h"

#include "connection_pool.h"
#include "jwt.h"
#include "pg_result.h"
#include "server_config.h"
#include "transaction.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <QWebSocket>
#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>
#include <variant>

namespace localbase {

namespace {

constexpr qsizetype kBatchSize = 200;
// Messages sent between two turns of the event loop.
constexpr qsizetype kFanOutSlice = 500;

HttpResponse gatewayError(int status, const QString& message)
{
    return HttpResponse::json(status, QJsonObject{{"message", message}});
}

// The API key of a socket: the one "apikey" parameter of its URL, a token of the project's
// anonymous or service role. The upgrade check and the session both take it from there (and
// from nowhere else), so the key that was checked is the identity the socket gets; a user's
// own identity comes with the access token of each join.
std::variant<RequestIdentity, QString> socketApiKey(QByteArrayView rawQuery, const QByteArray& secret)
{
    QByteArray key;
    int found = 0;
    for (const QByteArray& pair : rawQuery.toByteArray().split('&')) {
        const qsizetype equals = pair.indexOf('=');
        if (QByteArray::fromPercentEncoding(pair.left(equals)) != "apikey")
            continue;
        ++found;
        key = equals < 0 ? QByteArray() : QByteArray::fromPercentEncoding(pair.mid(equals + 1));
    }
    if (found == 0 || (found == 1 && key.isEmpty()))
        return QStringLiteral("No API key found in request");
    const Jwt::Verified verified = Jwt::verify(key, secret);
    const QString role = verified.claims.value("role").toString();
    std::optional<RequestIdentity> identity;
    if (found == 1 && verified.ok() && (role == QLatin1String("anon") || role == QLatin1String("service_role")))
        identity = RequestIdentity::fromClaims(verified.claims);
    if (!identity)
        return QStringLiteral("Invalid API key");
    return *identity;
}

// The hosted service's words for a subscription it does not take.
QString refusal(const ChangeSubscription& subscription)
{
    return QStringLiteral("Unable to subscribe to changes with given parameters. Please check Realtime is enabled for "
                          "the given connect parameters: [event: %1, schema: %2, table: %3, filters: %4]")
        .arg(subscription.event, subscription.schema,
             subscription.table.isEmpty() ? QStringLiteral("*") : subscription.table,
             subscription.filter.isEmpty() ? QStringLiteral("[]") : subscription.filter);
}

// Every table of one schema with what delivery needs: columns, key, read policies and which
// API roles may select from it.
constexpr const char* kTablesQuery = R"sql(
SELECT c.relname, c.relrowsecurity, c.relreplident = 'f',
  coalesce((SELECT json_agg(json_build_array(a.attname, t.typname) ORDER BY a.attnum)
    FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid
    WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped), '[]'),
  coalesce((SELECT json_agg(a.attname ORDER BY array_position(i.indkey::int2[], a.attnum))
    FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = ANY (i.indkey::int2[])
    WHERE i.indrelid = c.oid AND i.indisprimary), '[]'),
  coalesce((SELECT json_agg(json_build_array(p.polpermissive,
      ARRAY(SELECT CASE WHEN r = 0 THEN 'public' ELSE pg_get_userbyid(r)::text END FROM unnest(p.polroles) r),
      pg_get_expr(p.polqual, p.polrelid)))
    FROM pg_policy p WHERE p.polrelid = c.oid AND p.polcmd IN ('r', '*')), '[]'),
  to_json(ARRAY(SELECT r.rolname::text FROM pg_roles r
    WHERE r.rolname IN ('anon', 'authenticated', 'service_role') AND has_table_privilege(r.oid, c.oid, 'SELECT')))
FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE n.nspname = $1 AND c.relkind IN ('r', 'p')
)sql";

// What one identity may see of one change: the row at all, and which filters it passes.
struct CheckResult {
    bool visible = false;
    std::set<QString> passing;
};

struct CheckInput {
    std::shared_ptr<const TableInfo> table;
    QString type;
    QByteArray row; // the record for inserts and updates, the old record (as sent) for deletes
    std::vector<ChangeSubscription> filters;
};

// Row security is applied to the changed row itself (as the change feed saw it), not to the
// table as it is by now: the row may have changed again or be gone. The read policies that
// apply to the role are evaluated on the record, as PostgreSQL would evaluate them on the row.
// Their conditions come from the catalog (pg_get_expr of the policies), never from a request.
QByteArray visibility(const TableInfo& table, const QString& role, const QString& type)
{
    QByteArray sql = "has_table_privilege($2::text, 'SELECT')";
    if (type == QLatin1String("DELETE") || !table.rowSecurity)
        return sql;
    QByteArrayList permissive;
    QByteArrayList restrictive;
    for (const TableInfo::ReadPolicy& policy : table.readPolicies) {
        if (!policy.roles.contains(QLatin1String("public")) && !policy.roles.contains(role))
            continue;
        const QByteArray condition =
            policy.condition.isEmpty() ? QByteArray("false") : '(' + policy.condition.toUtf8() + ')';
        (policy.permissive ? permissive : restrictive) << condition;
    }
    QByteArray policies = permissive.isEmpty() ? QByteArray("false") : '(' + permissive.join(" OR ") + ')';
    for (const QByteArray& condition : std::as_const(restrictive))
        policies += " AND " + condition;
    return sql + " AND ((SELECT r.rolbypassrls FROM pg_roles r WHERE r.rolname = current_user) OR (" + policies + "))";
}

// The select list of a check: whether the role sees the row, then whether it passes each filter
// (whose values are appended to `params`, after the record and the table's name).
QByteArray checkColumns(const TableInfo& table, const QString& role, const QString& type,
                        const std::vector<ChangeSubscription>& filters, PgParams& params)
{
    QByteArray sql = "SELECT coalesce(" + visibility(table, role, type) + ", false)";
    static const std::map<QString, QByteArray> operators{{"eq", " = "},   {"neq", " <> "}, {"lt", " < "},
                                                         {"lte", " <= "}, {"gt", " > "},   {"gte", " >= "}};
    for (const ChangeSubscription& filter : filters) {
        params << filter.filterValue;
        const QByteArray placeholder = '$' + QByteArray::number(params.size());
        const QByteArray column = quoteIdentifier(table.name) + '.' + quoteIdentifier(filter.filterColumn);
        if (filter.filterOperator == QLatin1String("in"))
            sql += ", coalesce(" + column + " = ANY (" + placeholder + "), false)";
        else
            sql += ", coalesce(" + column + operators.at(filter.filterOperator) + placeholder + ", false)";
    }
    return sql;
}

CheckResult runCheck(PGconn* conn, const QString& role, const CheckInput& input)
{
    const TableInfo& table = *input.table;
    const QByteArray name = table.qualifiedName();
    PgParams params{input.row, name};
    QByteArray sql = checkColumns(table, role, input.type, input.filters, params);
    // The record takes the table's name, so that policies naming the table's columns with it work.
    sql += " FROM jsonb_populate_record(NULL::" + name + ", $1::jsonb) AS " + quoteIdentifier(table.name);

    CheckResult result;
    pgExec(conn, "SAVEPOINT realtime_check");
    try {
        const PgResult row = pgExec(conn, sql.constData(), params);
        result.visible = row.rows() > 0 && row.bytes(0, 0) == "t";
        for (size_t i = 0; i < input.filters.size(); ++i) {
            if (row.rows() > 0 && row.bytes(0, static_cast<int>(i) + 1) == "t")
                result.passing.insert(input.filters[i].filter);
        }
        pgExec(conn, "RELEASE SAVEPOINT realtime_check");
    } catch (const PgError&) {
        // A policy that fails for this row, or a filter value of the wrong type: nothing is visible.
        pgExec(conn, "ROLLBACK TO SAVEPOINT realtime_check");
        result = CheckResult();
    }
    return result;
}

// What one identity may see of a statement's rows, row by row: visible[i], and passing[f][i] for
// the i-th row and the f-th filter.
struct BatchCheck {
    std::vector<char> visible;
    std::vector<std::vector<char>> passing;
};

struct BatchCheckInput {
    std::shared_ptr<const TableInfo> table;
    QString type;
    qsizetype count = 0;
    // The records for inserts and updates, the old records (as sent) for deletes; left empty when
    // the check does not depend on the row.
    QJsonArray rows;
    std::vector<ChangeSubscription> filters;
};

// Rows checked by one statement: the statement time limit holds for each.
constexpr qsizetype kCheckChunk = 1000;

// Checks a statement's rows set-based, a chunk of rows per query; a chunk whose query fails (a
// policy that fails for one of its rows, say) is checked row by row, so that only the failing rows
// are withheld. A check that does not depend on the row (no filters, and a delete or a table
// without row security) runs once for the whole batch.
BatchCheck runBatchCheck(PGconn* conn, const QString& role, const BatchCheckInput& input)
{
    const TableInfo& table = *input.table;
    const qsizetype count = input.count;
    BatchCheck result;
    result.visible.assign(size_t(count), 0);
    result.passing.assign(input.filters.size(), std::vector<char>(size_t(count), 0));
    const QByteArray name = table.qualifiedName();
    if (input.filters.empty() && (input.type == QLatin1String("DELETE") || !table.rowSecurity)) {
        const QByteArray sql = "SELECT coalesce(" + visibility(table, role, input.type)
                               + ", false) FROM (SELECT $1::text) AS localbase_none";
        pgExec(conn, "SAVEPOINT realtime_check");
        try {
            const PgResult row = pgExec(conn, sql.constData(), {QByteArray(), name});
            result.visible.assign(size_t(count), row.rows() > 0 && row.bytes(0, 0) == "t");
            pgExec(conn, "RELEASE SAVEPOINT realtime_check");
        } catch (const PgError&) {
            pgExec(conn, "ROLLBACK TO SAVEPOINT realtime_check");
        }
        return result;
    }
    PgParams base{QByteArray(), name};
    QByteArray sql = checkColumns(table, role, input.type, input.filters, base);
    // Each record takes the table's name, so that policies naming the table's columns with it work.
    sql += " FROM jsonb_array_elements($1::jsonb) WITH ORDINALITY AS localbase_rows (localbase_row, localbase_n)"
           " CROSS JOIN LATERAL jsonb_populate_record(NULL::"
           + name + ", localbase_rows.localbase_row) AS " + quoteIdentifier(table.name)
           + " ORDER BY localbase_rows.localbase_n";
    for (qsizetype from = 0; from < count; from += kCheckChunk) {
        const qsizetype to = std::min(count, from + kCheckChunk);
        QJsonArray chunk;
        for (qsizetype i = from; i < to; ++i)
            chunk.append(input.rows[i]);
        PgParams params = base;
        params[0] = QJsonDocument(chunk).toJson(QJsonDocument::Compact);
        pgExec(conn, "SAVEPOINT realtime_check");
        bool failed = false;
        try {
            const PgResult rows = pgExec(conn, sql.constData(), params);
            for (int r = 0; r < rows.rows() && from + r < to; ++r) {
                const size_t at = size_t(from + r);
                result.visible[at] = rows.bytes(r, 0) == "t";
                for (size_t f = 0; f < input.filters.size(); ++f)
                    result.passing[f][at] = rows.bytes(r, int(f) + 1) == "t";
            }
            pgExec(conn, "RELEASE SAVEPOINT realtime_check");
        } catch (const PgError&) {
            pgExec(conn, "ROLLBACK TO SAVEPOINT realtime_check");
            failed = true;
        }
        if (!failed)
            continue;
        for (qsizetype i = from; i < to; ++i) {
            const CheckInput one{input.table, input.type,
                                 QJsonDocument(input.rows[i].toObject()).toJson(QJsonDocument::Compact), input.filters};
            const CheckResult checked = runCheck(conn, role, one);
            result.visible[size_t(i)] = checked.visible;
            for (size_t f = 0; f < input.filters.size(); ++f)
                result.passing[f][size_t(i)] = checked.passing.count(input.filters[f].filter) > 0;
        }
    }
    return result;
}

// The old row as the realtime service sends it: whole with REPLICA IDENTITY FULL on a table
// without row security, its primary key otherwise (as logical replication gives it).
QJsonObject sentOldRecord(const TableInfo& info, const QJsonObject& old)
{
    if (info.replicaIdentityFull && !info.rowSecurity)
        return old;
    if (old.size() == info.primaryKey.size()
        && std::all_of(info.primaryKey.begin(), info.primaryKey.end(),
                       [&](const QString& key) { return old.contains(key); }))
        return old; // the capture sent the key alone already
    QJsonObject sent;
    for (const QString& key : info.primaryKey)
        sent.insert(key, old.value(key));
    return sent;
}

} // namespace

bool TableInfo::hasColumn(const QString& column) const
{
    return std::any_of(columns.begin(), columns.end(), [&](const auto& entry) { return entry.first == column; });
}

QByteArray TableInfo::qualifiedName() const { return quoteIdentifier(schema) + '.' + quoteIdentifier(name); }

// One statement's changed rows of one table, as the capture sent them.
struct RealtimeServer::Batch {
    QString schema;
    QString table;
    QString type;
    std::shared_ptr<const TableInfo> info;
    QJsonObject shared;    // what the message data of every row holds
    QJsonArray records;    // the new rows (inserts and updates)
    QJsonArray oldRecords; // the old rows as sent (updates and deletes), unless they come as keys
    QStringList key;       // with oldKeys: the primary key's columns
    QJsonArray oldKeys;    // each old row's key values (one value, or an array for a longer key)
    qsizetype rows = 0;

    // The old row as sent, made when it is needed (a large delete sends its keys alone).
    QJsonObject oldRecord(qsizetype row) const
    {
        if (oldKeys.isEmpty())
            return oldRecords[row].toObject();
        QJsonObject old;
        const QJsonValue values = oldKeys[row];
        if (key.size() == 1) {
            old.insert(key[0], values);
        } else {
            const QJsonArray parts = values.toArray();
            for (qsizetype k = 0; k < key.size(); ++k)
                old.insert(key[k], parts.at(k));
        }
        return sentOldRecord(*info, old);
    }
    // What the checks read of each row: the record, or the old row of a delete.
    QJsonArray checkedRows() const
    {
        if (type != QLatin1String("DELETE"))
            return records;
        if (oldKeys.isEmpty())
            return oldRecords;
        QJsonArray rows;
        for (qsizetype row = 0; row < oldKeys.size(); ++row)
            rows.append(oldRecord(row));
        return rows;
    }
    // Whether the checks of an identity without filters read the rows at all.
    bool checksReadRows() const { return type != QLatin1String("DELETE") && info->rowSecurity; }
    // Takes the rows of the next statement's batch when they could have come in this one: the same
    // table and kind of change in the same transaction (a procedure that writes row by row), so
    // that they are checked together.
    bool absorb(const Batch& next)
    {
        if (next.schema != schema || next.table != table || next.type != type || next.info != info
            || next.shared.value("commit_timestamp") != shared.value("commit_timestamp") || next.key != key
            || next.oldKeys.isEmpty() != oldKeys.isEmpty())
            return false;
        for (const QJsonValue& row : next.records)
            records.append(row);
        for (const QJsonValue& row : next.oldRecords)
            oldRecords.append(row);
        for (const QJsonValue& row : next.oldKeys)
            oldKeys.append(row);
        rows += next.rows;
        return true;
    }
    QByteArray dataOf(qsizetype row) const
    {
        QJsonObject object = shared;
        if (type != QLatin1String("DELETE"))
            object.insert(QStringLiteral("record"), records[row]);
        if (type != QLatin1String("INSERT"))
            object.insert(QStringLiteral("old_record"), oldRecord(row));
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }
};

RealtimeServer::RealtimeServer(ConnectionPool& pool, const ServerConfig& config, QObject* parent)
    : QObject(parent)
    , m_pool(pool)
    , m_config(config)
    , m_serverId(QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1())
{
    connect(&m_webSockets, &QWebSocketServer::newConnection, this, &RealtimeServer::onNewConnection);
    m_shrinkWatch.setSingleShot(true);
    m_shrinkWatch.setInterval(kWatchShrinkDelayMs);
    connect(&m_shrinkWatch, &QTimer::timeout, this, [this] {
        ++m_watchRequested;
        if (!m_watchWriting)
            writeWatch();
    });
}

RealtimeServer::~RealtimeServer() { closeAll(); }

void RealtimeServer::closeAll()
{
    const auto sessions = m_sessions;
    m_sessions.clear();
    qDeleteAll(sessions);
}

void RealtimeServer::onSignOut(const QByteArray& payload)
{
    const QJsonObject ended = QJsonDocument::fromJson(payload).object();
    const QString user = ended.value("user").toString();
    const QString session = ended.value("session").toString();
    if (user.isEmpty() && session.isEmpty())
        return;
    for (RealtimeSession* socket : QList<RealtimeSession*>(m_sessions))
        socket->endSignIn(user, session);
}

QCoro::Task<bool> RealtimeServer::signInStands(RequestIdentity identity)
{
    if (QUuid::fromString(identity.subject).isNull())
        co_return true; // an API key, or a token of no account
    const QByteArray user = identity.subject.toUtf8();
    const QByteArray session = identity.claims.value("session_id").toString().toUtf8();
    auto job = [user, session](PGconn* conn) {
        const PgResult found = pgExec(
            conn,
            "SELECT EXISTS (SELECT 1 FROM auth.users u WHERE u.id = $1::uuid AND u.deleted_at IS NULL"
            "   AND NOT coalesce(u.banned_until > now(), false))"
            " AND (coalesce($2, '') = '' OR EXISTS (SELECT 1 FROM auth.sessions s JOIN auth.refresh_tokens t ON t.session_id = s.id"
            "   WHERE s.id::text = $2 AND s.user_id = $1::uuid AND t.revoked IS NOT TRUE))",
            {user, session});
        return found.bytes(0, 0) == "t";
    };
    co_return co_await m_pool.run(std::move(job));
}

void RealtimeServer::forgetTables()
{
    ++m_tablesVersion;
    m_tables.reset();
}

std::optional<HttpResponse> RealtimeServer::checkUpgrade(const HttpRequest& request) const
{
    if (request.path != QLatin1String("/realtime/v1/websocket")
        && request.path != QLatin1String("/realtime/v1/websocket/"))
        return gatewayError(404, QStringLiteral("no Route matched with those values"));
    const auto key = socketApiKey(request.rawQuery, m_config.jwtSecret);
    if (const auto* message = std::get_if<QString>(&key))
        return gatewayError(401, *message);
    const QString vsn = request.queryValue(u"vsn");
    if (!vsn.isEmpty() && vsn != QLatin1String("1.0.0") && vsn != QLatin1String("2.0.0"))
        return gatewayError(400, QStringLiteral("unsupported protocol version"));
    return std::nullopt;
}

void RealtimeServer::onNewConnection()
{
    while (QWebSocket* socket = m_webSockets.nextCheckedConnection()) {
        const QUrl url = socket->requestUrl();
        const auto key = socketApiKey(url.query(QUrl::FullyEncoded).toUtf8(), m_config.jwtSecret);
        if (const auto* message = std::get_if<QString>(&key)) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, *message);
            socket->deleteLater();
            continue;
        }
        const bool arrays = QUrlQuery(url).queryItemValue(QStringLiteral("vsn")) == QLatin1String("2.0.0");
        auto* session =
            new RealtimeSession(socket, *this, std::get<RequestIdentity>(key), arrays, m_config.realtimeIdleTimeoutMs);
        m_sessions << session;
        connect(session, &RealtimeSession::closed, this, [this, session] {
            m_sessions.removeOne(session);
            unwatch();
        });
    }
}

QCoro::Task<std::shared_ptr<const RealtimeServer::Tables>> RealtimeServer::tables()
{
    // The schema may be forgotten again between the end of a reading and this waiter's turn (a
    // schema reload): then it is read again, rather than failing without a reason.
    while (!m_tables) {
        if (!m_loadingTables)
            readTables();
        if (m_loadingTables)
            co_await qCoro(this, &RealtimeServer::tablesRead);
        if (!m_tables && !m_tablesError.isEmpty())
            throw std::runtime_error(m_tablesError.toStdString());
    }
    co_return std::shared_ptr<const Tables>(m_tables); // a copy: QCoro moves from an lvalue given to co_return
}

// One query for the whole schema: joins are then checked in memory, with no database work
// (and no connection of the pool) per join, and a name that is not a table leaves nothing behind.
QCoro::Task<> RealtimeServer::readTables()
{
    m_loadingTables = true;
    m_tablesError.clear();
    quint64 version = 0;
    do {
        version = m_tablesVersion;
        auto job = [](PGconn* conn) {
            auto read = std::make_shared<Tables>();
            const QByteArray schema = QByteArray(kExposedSchema.data(), kExposedSchema.size());
            const PgResult rows = pgExec(conn, kTablesQuery, {schema});
            for (int i = 0; i < rows.rows(); ++i) {
                auto info = std::make_shared<TableInfo>();
                info->schema = QString::fromUtf8(schema);
                info->name = rows.text(i, 0);
                info->rowSecurity = rows.bytes(i, 1) == "t";
                info->replicaIdentityFull = rows.bytes(i, 2) == "t";
                for (const QJsonValue& column : QJsonDocument::fromJson(rows.bytes(i, 3)).array())
                    info->columns << qMakePair(column[0].toString(), column[1].toString());
                for (const QJsonValue& column : QJsonDocument::fromJson(rows.bytes(i, 4)).array())
                    info->primaryKey << column.toString();
                for (const QJsonValue& policy : QJsonDocument::fromJson(rows.bytes(i, 5)).array()) {
                    TableInfo::ReadPolicy readPolicy;
                    readPolicy.permissive = policy[0].toBool();
                    for (const QJsonValue& role : policy[1].toArray())
                        readPolicy.roles << role.toString();
                    readPolicy.condition = policy[2].toString();
                    info->readPolicies << readPolicy;
                }
                for (const QJsonValue& role : QJsonDocument::fromJson(rows.bytes(i, 6)).array())
                    info->readers << role.toString();
                read->insert(info->name, std::move(info));
            }
            return std::shared_ptr<const Tables>(std::move(read));
        };
        try {
            std::shared_ptr<const Tables> read = co_await m_pool.run(std::move(job));
            if (version == m_tablesVersion)
                m_tables = std::move(read);
        } catch (const std::exception& e) {
            m_tablesError = QStringLiteral("cannot read the tables: ") + QString::fromUtf8(e.what());
            qWarning("localbase: realtime %s", qPrintable(m_tablesError));
            break;
        }
    } while (version != m_tablesVersion); // forgotten meanwhile: what was read may be old
    m_loadingTables = false;
    emit tablesRead();
}

QCoro::Task<QString> RealtimeServer::validate(QList<ChangeSubscription> subscriptions, QString role)
{
    const std::shared_ptr<const Tables> known = co_await tables();
    // Each filter's value as the column's type: (value, cast), checked in the database below.
    QList<std::pair<const ChangeSubscription*, QByteArray>> casts;
    for (const ChangeSubscription& subscription : subscriptions) {
        if (subscription.schema != kExposedSchema)
            co_return refusal(subscription);
        if (subscription.table.isEmpty())
            continue; // every table of the schema, each change checked as it comes
        const std::shared_ptr<const TableInfo> info = known->value(subscription.table);
        if (!info || !info->readers.contains(role))
            co_return refusal(subscription);
        if (!subscription.filterColumn.isEmpty() && !info->hasColumn(subscription.filterColumn)) {
            co_return QStringLiteral(
                "Subscribing to PostgreSQL failed: [event: %1, schema: %2, table: %3, filters: %4] "
                "filters on an unknown column")
                .arg(subscription.event, subscription.schema, subscription.table, subscription.filter);
        }
        if (subscription.filterColumn.isEmpty())
            continue;
        for (const auto& [column, type] : info->columns) {
            if (column == subscription.filterColumn) {
                QByteArray cast = "SELECT $1::" + quoteIdentifier(type);
                if (subscription.filterOperator == QLatin1String("in"))
                    cast += "[]";
                casts.append({&subscription, cast});
            }
        }
    }
    // A filter whose value the column cannot hold (an empty or a word for a number, say) is refused
    // here, on its own channel, as the hosted service refuses it: delivered, its comparison would
    // fail for every row.
    if (casts.isEmpty())
        co_return QString();
    QList<std::pair<QByteArray, QByteArray>> checks;
    for (const auto& [subscription, sql] : std::as_const(casts))
        checks.append({subscription->filterValue, sql});
    auto job = [checks](PGconn* conn) {
        for (qsizetype i = 0; i < checks.size(); ++i) {
            try {
                pgExec(conn, checks[i].second.constData(), {checks[i].first});
            } catch (const PgError& error) {
                if (error.sqlstate.isEmpty())
                    throw;
                return std::make_pair(i, QString::fromUtf8("ERROR " + error.sqlstate + ' ' + error.message));
            }
        }
        return std::make_pair(qsizetype(-1), QString());
    };
    const auto [failing, error] = co_await m_pool.run(std::move(job));
    if (failing < 0)
        co_return QString();
    const ChangeSubscription& subscription = *casts[failing].first;
    co_return QStringLiteral("Unable to subscribe to changes with given parameters. An exception happened so please "
                             "check your connect parameters: [event: %1, schema: %2, table: %3, filters: %4]. "
                             "Exception: %5")
        .arg(subscription.event, subscription.schema, subscription.table, subscription.filter, error);
}

QStringList RealtimeServer::watchedTables() const
{
    QStringList tables = m_pendingWatch;
    for (const RealtimeSession* session : m_sessions)
        for (const auto& [topic, channel] : session->channels())
            for (const ChangeSubscription& subscription : channel.subscriptions)
                tables << (subscription.table.isEmpty() ? QStringLiteral("*") : subscription.table);
    tables.sort();
    tables.removeDuplicates();
    return tables;
}

QCoro::Task<> RealtimeServer::watch(QList<ChangeSubscription> adding)
{
    QStringList tables;
    for (const ChangeSubscription& subscription : adding)
        tables << (subscription.table.isEmpty() ? QStringLiteral("*") : subscription.table);
    if (tables.isEmpty())
        co_return;
    m_pendingWatch << tables;
    const quint64 wanted = ++m_watchRequested;
    if (!m_watchWriting)
        writeWatch();
    // Tables the database already watches, and that no write under way drops, need no wait: joins
    // of them never wait for the database.
    auto watchedBy = [](const QStringList& set, const QString& table) {
        return set.contains(table) || set.contains(QStringLiteral("*"));
    };
    const bool stored = std::all_of(tables.begin(), tables.end(), [&](const QString& table) {
        return watchedBy(m_storedWatch, table) && (!m_watchWriting || watchedBy(m_writingWatch, table));
    });
    QPointer<RealtimeServer> self(this);
    while (!stored && self && m_watchWritten < wanted)
        co_await NextWatchWrite{this};
    if (!self)
        co_return;
    for (const QString& table : std::as_const(tables))
        m_pendingWatch.removeOne(table);
}

void RealtimeServer::unwatch() { m_shrinkWatch.start(); }

// One write at a time, each of the whole set as it is when it starts, until no request is left.
QCoro::Task<> RealtimeServer::writeWatch()
{
    m_watchWriting = true;
    QPointer<RealtimeServer> self(this);
    while (m_watchWritten < m_watchRequested) {
        const quint64 target = m_watchRequested;
        const QStringList tables = watchedTables();
        m_writingWatch = tables;
        if (tables != m_storedWatch) {
            QByteArray array = "{";
            for (qsizetype i = 0; i < tables.size(); ++i) {
                QByteArray name = tables[i].toUtf8();
                name.replace('\\', "\\\\").replace('"', "\\\"");
                array += (i ? ",\"" : "\"") + name + '"';
            }
            array += '}';
            try {
                co_await m_pool.run([id = m_serverId, array](PGconn* conn) {
                    pgExec(conn, "SELECT localbase.watch_changes($1::uuid, $2::text[])", {id, array});
                    return true;
                });
                if (!self)
                    co_return;
                m_storedWatch = tables;
            } catch (const std::exception& e) {
                if (!self)
                    co_return;
                qWarning("localbase: storing the subscribed tables failed: %s", e.what());
            }
        }
        m_watchWritten = target;
        for (std::coroutine_handle<> waiter : std::exchange(m_watchWaiters, {}))
            QTimer::singleShot(0, this, [waiter] { waiter.resume(); });
    }
    m_watchWriting = false;
}

void RealtimeServer::onChangeNotification(const QByteArray& payload)
{
    const bool anySubscription = std::any_of(m_sessions.begin(), m_sessions.end(), [](const RealtimeSession* session) {
        for (const auto& [topic, channel] : session->channels()) {
            if (!channel.subscriptions.isEmpty())
                return true;
        }
        return false;
    });
    if (!anySubscription)
        return;
    m_queue.push_back(payload);
    if (!m_delivering)
        deliver();
}

QCoro::Task<> RealtimeServer::deliver()
{
    m_delivering = true;
    while (!m_queue.empty()) {
        // Up to kBatchSize notifications a round, but a stored (large) batch in a round of its
        // own, so that a round holds at most one large statement's rows.
        std::vector<QByteArray> batch;
        while (!m_queue.empty() && static_cast<qsizetype>(batch.size()) < kBatchSize) {
            const bool stored = m_queue.front().size() < 64 && m_queue.front().contains("\"batch\"");
            if (stored && !batch.empty())
                break;
            batch.push_back(std::move(m_queue.front()));
            m_queue.pop_front();
            if (stored)
                break;
        }
        try {
            co_await deliverBatch(std::move(batch));
        } catch (const std::exception& e) {
            qWarning("localbase: realtime delivery failed: %s", e.what());
        }
    }
    m_delivering = false;
}

// One statement's changes as the capture sent them; no value when nobody could receive them.
std::optional<RealtimeServer::Batch> RealtimeServer::makeBatch(const QJsonObject& note, const Tables& infos)
{
    Batch batch;
    batch.schema = note.value("schema").toString();
    batch.table = note.value("table").toString();
    batch.type = note.value("type").toString();
    // Nobody subscribes to tables outside the exposed schema.
    if (batch.schema != kExposedSchema)
        return std::nullopt;
    batch.info = infos.value(batch.table);
    if (!batch.info)
        return std::nullopt;
    const TableInfo& info = *batch.info;
    QJsonArray columns;
    for (const auto& [name, type] : info.columns)
        columns << QJsonObject{{"name", name}, {"type", type}};
    batch.shared = QJsonObject{
        {"schema", batch.schema}, {"table", batch.table}, {"commit_timestamp", note.value("commit_timestamp")},
        {"type", batch.type},     {"columns", columns},   {"errors", QJsonValue()}};
    if (batch.type != QLatin1String("DELETE"))
        batch.records = note.value("records").toArray();
    if (batch.type != QLatin1String("INSERT") && note.contains("old_keys")
        && !(info.replicaIdentityFull && !info.rowSecurity)) {
        for (const QJsonValue& column : note.value("key").toArray())
            batch.key << column.toString();
        batch.oldKeys = note.value("old_keys").toArray();
    } else if (batch.type != QLatin1String("INSERT")) {
        for (const QJsonValue& old : note.value("old_records").toArray())
            batch.oldRecords.append(sentOldRecord(info, old.toObject()));
    }
    const qsizetype olds = batch.oldKeys.isEmpty() ? batch.oldRecords.size() : batch.oldKeys.size();
    batch.rows = batch.type == QLatin1String("DELETE") ? olds : batch.records.size();
    if (batch.type == QLatin1String("UPDATE") && batch.records.size() != olds)
        return std::nullopt; // not a pair for every row: nothing to send that could be trusted
    if (batch.rows == 0)
        return std::nullopt;
    return batch;
}

QCoro::Task<> RealtimeServer::deliverBatch(std::vector<QByteArray> payloads)
{
    const std::shared_ptr<const Tables> infos = co_await tables();
    // Each notification is one statement's changes, or names them in localbase.change_batch when
    // they were too large for it. Stored batches are read, parsed and made ready on a worker.
    std::vector<std::optional<Batch>> made(payloads.size());
    std::vector<std::pair<size_t, qint64>> stored;
    for (size_t i = 0; i < payloads.size(); ++i) {
        const QJsonObject note = QJsonDocument::fromJson(payloads[i]).object();
        if (note.contains("batch"))
            stored.emplace_back(i, note.value("batch").toInteger());
        else
            made[i] = makeBatch(note, *infos);
    }
    if (!stored.empty()) {
        QByteArray ids = "{";
        for (size_t i = 0; i < stored.size(); ++i)
            ids += (i ? "," : "") + QByteArray::number(stored[i].second);
        ids += '}';
        auto job = [ids, infos](PGconn* conn) {
            std::map<qint64, Batch> found;
            const PgResult rows =
                pgExec(conn, "SELECT id, body FROM localbase.change_batch WHERE id = ANY ($1::bigint[])", {ids});
            for (int i = 0; i < rows.rows(); ++i) {
                if (std::optional<Batch> batch = makeBatch(QJsonDocument::fromJson(rows.bytes(i, 1)).object(), *infos))
                    found.emplace(rows.bytes(i, 0).toLongLong(), std::move(*batch));
            }
            return found;
        };
        std::map<qint64, Batch> read = co_await m_pool.run(std::move(job));
        for (const auto& [at, id] : stored) {
            const auto found = read.find(id);
            if (found != read.end())
                made[at] = std::move(found->second);
        }
    }
    std::vector<Batch> batches;
    for (std::optional<Batch>& batch : made) {
        if (batch && (batches.empty() || !batches.back().absorb(*batch)))
            batches.push_back(std::move(*batch));
    }

    // Who would receive what: per channel the subscriptions that match each batch (a batch is one
    // table and one kind of change), per identity the checks of each batch it receives.
    struct Delivery {
        QPointer<RealtimeSession> session;
        QString topic;
        QList<ChangeSubscription> subscriptions;
        size_t group;
    };
    struct Group {
        RequestIdentity identity;
        std::map<size_t, std::map<QString, ChangeSubscription>> filters; // batch → filter text → subscription
    };
    std::vector<std::vector<Delivery>> deliveries(batches.size()); // by batch
    std::vector<Group> groups;
    std::map<QByteArray, size_t> groupOf;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    std::vector<std::pair<QPointer<RealtimeSession>, QString>> expired;
    bool anyDelivery = false;
    for (RealtimeSession* session : std::as_const(m_sessions)) {
        for (const auto& [topic, channel] : session->channels()) {
            if (channel.subscriptions.isEmpty())
                continue;
            if (channel.identity.expiresAt > 0 && channel.identity.expiresAt <= now) {
                expired.emplace_back(session, topic);
                continue;
            }
            for (size_t b = 0; b < batches.size(); ++b) {
                QList<ChangeSubscription> matching;
                for (const ChangeSubscription& subscription : channel.subscriptions) {
                    if (subscription.matches(batches[b].schema, batches[b].table, batches[b].type))
                        matching << subscription;
                }
                if (matching.isEmpty())
                    continue;
                const QByteArray key = channel.identity.role.toUtf8() + '\n' + channel.identity.claimsJson;
                auto [slot, added] = groupOf.try_emplace(key, groups.size());
                if (added)
                    groups.push_back(Group{channel.identity, {}});
                auto& filters = groups[slot->second].filters[b];
                for (const ChangeSubscription& subscription : std::as_const(matching)) {
                    if (!subscription.filter.isEmpty())
                        filters.emplace(subscription.filter, subscription);
                }
                deliveries[b].push_back(Delivery{session, topic, matching, slot->second});
                anyDelivery = true;
            }
        }
    }
    for (const auto& [session, topic] : expired) {
        if (session)
            session->closeChannel(topic, QStringLiteral("Token has expired"));
    }
    if (!anyDelivery)
        co_return;

    // Each identity's checks run in one read-only transaction as that identity, set-based over
    // each batch's rows.
    struct GroupResult {
        std::map<size_t, BatchCheck> checks;                     // by batch
        std::map<size_t, std::map<QString, size_t>> filterIndex; // batch → filter text → its place
    };
    const int timeout = m_config.statementTimeoutMs;
    std::vector<QCoro::Task<std::map<size_t, BatchCheck>>> running;
    std::vector<GroupResult> results(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        std::vector<std::pair<size_t, BatchCheckInput>> inputs;
        for (const auto& [b, filters] : groups[g].filters) {
            BatchCheckInput input{batches[b].info, batches[b].type, batches[b].rows, {}, {}};
            for (const auto& [text, subscription] : filters) {
                results[g].filterIndex[b][text] = input.filters.size();
                input.filters.push_back(subscription);
            }
            if (!input.filters.empty() || batches[b].checksReadRows())
                input.rows = batches[b].checkedRows();
            inputs.emplace_back(b, std::move(input));
        }
        running.push_back(
            m_pool.run([identity = groups[g].identity, inputs = std::move(inputs), timeout](PGconn* conn) {
                std::map<size_t, BatchCheck> checks;
                Transaction transaction(conn, "BEGIN READ ONLY"); // rolled back when done: it only reads
                identity.apply(conn, timeout);
                for (const auto& [b, input] : inputs)
                    checks[b] = runBatchCheck(conn, identity.role, input);
                return checks;
            }));
    }
    for (size_t g = 0; g < groups.size(); ++g)
        results[g].checks = co_await running[g];

    // The fan-out: each row's message data is written once, whatever the number of receivers, and
    // the event loop turns between slices of rows, so that sockets drain while a large batch goes out.
    QPointer<RealtimeServer> self(this);
    qsizetype sent = 0;
    for (size_t b = 0; b < batches.size(); ++b) {
        Batch& batch = batches[b];
        for (qsizetype row = 0; row < batch.rows; ++row) {
            QByteArray data; // the row's message data, written for its first receiver

            for (const Delivery& delivery : deliveries[b]) {
                if (!delivery.session || !delivery.session->channels().count(delivery.topic))
                    continue;
                const GroupResult& result = results[delivery.group];
                const BatchCheck& check = result.checks.at(b);
                if (!check.visible[size_t(row)])
                    continue;
                QJsonArray ids;
                for (const ChangeSubscription& subscription : delivery.subscriptions) {
                    if (subscription.filter.isEmpty()
                        || check.passing[result.filterIndex.at(b).at(subscription.filter)][size_t(row)])
                        ids << subscription.id;
                }
                if (ids.isEmpty())
                    continue;
                if (data.isEmpty())
                    data = batch.dataOf(row);
                delivery.session->sendChange(delivery.topic, ids, data);
                ++sent;
            }
            if (sent >= kFanOutSlice) {
                sent = 0;
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                if (!self)
                    co_return;
            }
        }
        batch = Batch(); // sent: its rows are not needed again
    }
}

} // namespace localbase
