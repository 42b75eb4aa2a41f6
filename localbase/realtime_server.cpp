#include "realtime_server.h"

#include "connection_pool.h"
#include "jwt.h"
#include "pg_result.h"
#include "server_config.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QPointer>
#include <QUrlQuery>
#include <QWebSocket>
#include <map>
#include <set>

namespace localbase {

namespace {

constexpr qsizetype kBatchSize = 200;

QString tableKey(const QString& schema, const QString& table) { return schema + QChar(0x1f) + table; }

HttpResponse gatewayError(int status, const char* message)
{
    return HttpResponse::json(status, QJsonObject{{"message", QLatin1String(message)}});
}

// What one identity may see of one change: the row at all, and which filters it passes.
struct CheckResult {
    bool visible = false;
    std::set<QString> passing;
};

struct CheckInput {
    std::shared_ptr<const TableInfo> table;
    QString type;
    QByteArray row;  // the record for inserts and updates, the old record (as sent) for deletes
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
        const QByteArray condition = policy.condition.isEmpty() ? QByteArray("false") : '(' + policy.condition.toUtf8() + ')';
        (policy.permissive ? permissive : restrictive) << condition;
    }
    QByteArray policies = permissive.isEmpty() ? QByteArray("false") : '(' + permissive.join(" OR ") + ')';
    for (const QByteArray& condition : std::as_const(restrictive))
        policies += " AND " + condition;
    return sql + " AND ((SELECT r.rolbypassrls FROM pg_roles r WHERE r.rolname = current_user) OR (" + policies + "))";
}

CheckResult runCheck(PGconn* conn, const QString& role, const CheckInput& input)
{
    const TableInfo& table = *input.table;
    const QByteArray name = table.qualifiedName();
    PgParams params{input.row, name};
    QByteArray sql = "SELECT coalesce(" + visibility(table, role, input.type) + ", false)";
    static const std::map<QString, QByteArray> operators{{"eq", " = "},  {"neq", " <> "}, {"lt", " < "},
                                                         {"lte", " <= "}, {"gt", " > "},  {"gte", " >= "}};
    for (const ChangeSubscription& filter : input.filters) {
        params << filter.filterValue;
        const QByteArray placeholder = '$' + QByteArray::number(params.size());
        const QByteArray column = quoteIdentifier(table.name) + '.' + quoteIdentifier(filter.filterColumn);
        if (filter.filterOperator == QLatin1String("in"))
            sql += ", coalesce(" + column + " = ANY (" + placeholder + "), false)";
        else
            sql += ", coalesce(" + column + operators.at(filter.filterOperator) + placeholder + ", false)";
    }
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

} // namespace

bool TableInfo::hasColumn(const QString& column) const
{
    return std::any_of(columns.begin(), columns.end(), [&](const auto& entry) { return entry.first == column; });
}

QByteArray TableInfo::qualifiedName() const { return quoteIdentifier(schema) + '.' + quoteIdentifier(name); }

struct RealtimeServer::Change {
    QString schema;
    QString table;
    QString type;
    std::shared_ptr<const TableInfo> info;
    QByteArray checkedRow;
    QJsonObject data;
};

RealtimeServer::RealtimeServer(ConnectionPool& pool, const ServerConfig& config, QObject* parent)
    : QObject(parent)
    , m_pool(pool)
    , m_config(config)
    , m_webSockets(QStringLiteral("localbase"), QWebSocketServer::NonSecureMode)
{
    connect(&m_webSockets, &QWebSocketServer::newConnection, this, &RealtimeServer::onNewConnection);
}

RealtimeServer::~RealtimeServer() { closeAll(); }

void RealtimeServer::closeAll()
{
    const auto sessions = m_sessions;
    m_sessions.clear();
    qDeleteAll(sessions);
}

void RealtimeServer::forgetTables() { m_tables.clear(); }

std::optional<HttpResponse> RealtimeServer::checkUpgrade(const HttpRequest& request) const
{
    if (request.path != QLatin1String("/realtime/v1/websocket") && request.path != QLatin1String("/realtime/v1/websocket/"))
        return gatewayError(404, "no Route matched with those values");
    if (auto refusal = checkApiKey(request, m_config.jwtSecret))
        return refusal;
    const QString vsn = request.queryValue(u"vsn");
    if (!vsn.isEmpty() && vsn != QLatin1String("1.0.0") && vsn != QLatin1String("2.0.0"))
        return gatewayError(400, "unsupported protocol version");
    return std::nullopt;
}

void RealtimeServer::onNewConnection()
{
    while (QWebSocket* socket = m_webSockets.nextPendingConnection()) {
        const QUrlQuery query(socket->requestUrl());
        QByteArray key = query.queryItemValue(QStringLiteral("apikey"), QUrl::FullyDecoded).toUtf8();
        if (key.isEmpty())
            key = socket->request().rawHeader("apikey");
        const Jwt::Verified verified = Jwt::verify(key, m_config.jwtSecret);
        const auto identity = verified.ok() ? RequestIdentity::fromClaims(verified.claims) : std::nullopt;
        if (!identity) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Invalid API key"));
            socket->deleteLater();
            continue;
        }
        const bool arrays = query.queryItemValue(QStringLiteral("vsn")) == QLatin1String("2.0.0");
        auto* session = new RealtimeSession(socket, *this, *identity, arrays, m_config.realtimeIdleTimeoutMs);
        m_sessions << session;
        connect(session, &RealtimeSession::closed, this, [this, session] { m_sessions.removeOne(session); });
    }
}

QCoro::Task<QHash<QString, std::shared_ptr<const TableInfo>>> RealtimeServer::tables(QList<QPair<QString, QString>> names)
{
    QHash<QString, std::shared_ptr<const TableInfo>> found;
    QList<QPair<QString, QString>> missing;
    for (const auto& [schema, table] : names) {
        const QString key = tableKey(schema, table);
        const auto cached = m_tables.constFind(key);
        if (cached != m_tables.constEnd())
            found.insert(key, *cached);
        else if (!missing.contains(qMakePair(schema, table)))
            missing << qMakePair(schema, table);
    }
    if (missing.isEmpty())
        co_return found;
    auto job = [missing](PGconn* conn) {
        QHash<QString, std::shared_ptr<const TableInfo>> result;
        for (const auto& [schema, table] : missing) {
            const PgResult row = pgExec(conn,
                                        "SELECT c.relrowsecurity, c.relreplident = 'f',"
                                        " coalesce((SELECT json_agg(json_build_array(a.attname, t.typname) ORDER BY a.attnum)"
                                        "   FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid"
                                        "   WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped), '[]'),"
                                        " coalesce((SELECT json_agg(a.attname ORDER BY array_position(i.indkey::int2[], a.attnum))"
                                        "   FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid"
                                        "   AND a.attnum = ANY (i.indkey::int2[])"
                                        "   WHERE i.indrelid = c.oid AND i.indisprimary), '[]'),"
                                        " coalesce((SELECT json_agg(json_build_array(p.polpermissive,"
                                        "     ARRAY(SELECT CASE WHEN r = 0 THEN 'public' ELSE pg_get_userbyid(r)::text END"
                                        "           FROM unnest(p.polroles) r),"
                                        "     pg_get_expr(p.polqual, p.polrelid)))"
                                        "   FROM pg_policy p WHERE p.polrelid = c.oid AND p.polcmd IN ('r', '*')), '[]')"
                                        " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                                        " WHERE n.nspname = $1 AND c.relname = $2 AND c.relkind IN ('r', 'p')",
                                        {schema.toUtf8(), table.toUtf8()});
            if (row.rows() == 0) {
                result.insert(tableKey(schema, table), nullptr);
                continue;
            }
            auto info = std::make_shared<TableInfo>();
            info->schema = schema;
            info->name = table;
            info->rowSecurity = row.bytes(0, 0) == "t";
            info->replicaIdentityFull = row.bytes(0, 1) == "t";
            for (const QJsonValue& column : QJsonDocument::fromJson(row.bytes(0, 2)).array())
                info->columns << qMakePair(column[0].toString(), column[1].toString());
            for (const QJsonValue& column : QJsonDocument::fromJson(row.bytes(0, 3)).array())
                info->primaryKey << column.toString();
            for (const QJsonValue& policy : QJsonDocument::fromJson(row.bytes(0, 4)).array()) {
                TableInfo::ReadPolicy read;
                read.permissive = policy[0].toBool();
                for (const QJsonValue& role : policy[1].toArray())
                    read.roles << role.toString();
                read.condition = policy[2].toString();
                info->readPolicies << read;
            }
            result.insert(tableKey(schema, table), info);
        }
        return result;
    };
    const auto fetched = co_await m_pool.run(std::move(job));
    for (auto it = fetched.begin(); it != fetched.end(); ++it) {
        m_tables.insert(it.key(), it.value());
        found.insert(it.key(), it.value());
    }
    co_return found;
}

QCoro::Task<QString> RealtimeServer::validate(QList<ChangeSubscription> subscriptions)
{
    QList<QPair<QString, QString>> names;
    for (const ChangeSubscription& subscription : subscriptions) {
        if (!subscription.table.isEmpty())
            names << qMakePair(subscription.schema, subscription.table);
    }
    const auto infos = co_await tables(names);
    for (const ChangeSubscription& subscription : subscriptions) {
        if (subscription.table.isEmpty())
            continue;
        const auto info = infos.value(tableKey(subscription.schema, subscription.table));
        if (!info) {
            co_return QStringLiteral("[event: %1, schema: %2, table: %3, filters: %4] does not name a table")
                .arg(subscription.event, subscription.schema, subscription.table, subscription.filter);
        }
        if (!subscription.filterColumn.isEmpty() && !info->hasColumn(subscription.filterColumn)) {
            co_return QStringLiteral("[event: %1, schema: %2, table: %3, filters: %4] filters on an unknown column")
                .arg(subscription.event, subscription.schema, subscription.table, subscription.filter);
        }
    }
    co_return QString();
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
        std::vector<QByteArray> batch;
        while (!m_queue.empty() && static_cast<qsizetype>(batch.size()) < kBatchSize) {
            batch.push_back(std::move(m_queue.front()));
            m_queue.pop_front();
        }
        try {
            co_await deliverBatch(std::move(batch));
        } catch (const std::exception& e) {
            qWarning("localbase: realtime delivery failed: %s", e.what());
        }
    }
    m_delivering = false;
}

QCoro::Task<> RealtimeServer::deliverBatch(std::vector<QByteArray> payloads)
{
    // Changes too large for a notification wait in localbase.change_overflow.
    std::vector<QJsonObject> notes;
    QList<qint64> overflow;
    for (const QByteArray& payload : payloads) {
        const QJsonObject note = QJsonDocument::fromJson(payload).object();
        if (note.contains("overflow"))
            overflow << static_cast<qint64>(note.value("overflow").toDouble());
        notes.push_back(note);
    }
    if (!overflow.isEmpty()) {
        QByteArray ids = "{";
        for (qsizetype i = 0; i < overflow.size(); ++i)
            ids += (i ? "," : "") + QByteArray::number(overflow[i]);
        ids += '}';
        auto job = [ids](PGconn* conn) {
            QHash<qint64, QJsonObject> found;
            const PgResult rows = pgExec(conn, "SELECT id, payload FROM localbase.change_overflow WHERE id = ANY ($1::bigint[])", {ids});
            for (int i = 0; i < rows.rows(); ++i)
                found.insert(rows.bytes(i, 0).toLongLong(), QJsonDocument::fromJson(rows.bytes(i, 1)).object());
            return found;
        };
        const auto stored = co_await m_pool.run(std::move(job));
        for (QJsonObject& note : notes) {
            if (note.contains("overflow"))
                note = stored.value(static_cast<qint64>(note.value("overflow").toDouble()));
        }
    }

    QList<QPair<QString, QString>> names;
    for (const QJsonObject& note : notes)
        names << qMakePair(note.value("schema").toString(), note.value("table").toString());
    const auto infos = co_await tables(names);

    std::vector<Change> changes;
    for (const QJsonObject& note : notes) {
        Change change;
        change.schema = note.value("schema").toString();
        change.table = note.value("table").toString();
        change.type = note.value("type").toString();
        change.info = infos.value(tableKey(change.schema, change.table));
        if (!change.info)
            continue;
        const TableInfo& info = *change.info;
        QJsonArray columns;
        for (const auto& [name, type] : info.columns)
            columns << QJsonObject{{"name", name}, {"type", type}};
        change.data = QJsonObject{{"schema", change.schema},
                                  {"table", change.table},
                                  {"commit_timestamp", note.value("commit_timestamp")},
                                  {"type", change.type},
                                  {"columns", columns},
                                  {"errors", QJsonValue()}};
        if (change.type != QLatin1String("DELETE")) {
            const QJsonObject record = note.value("record").toObject();
            change.data.insert("record", record);
            change.checkedRow = QJsonDocument(record).toJson(QJsonDocument::Compact);
        }
        if (change.type != QLatin1String("INSERT")) {
            // The old row in full only with REPLICA IDENTITY FULL and no row security; otherwise
            // its primary key, as logical replication gives it.
            const QJsonObject old = note.value("old_record").toObject();
            QJsonObject sent;
            if (info.replicaIdentityFull && !info.rowSecurity) {
                sent = old;
            } else {
                for (const QString& key : info.primaryKey)
                    sent.insert(key, old.value(key));
            }
            change.data.insert("old_record", sent);
            if (change.type == QLatin1String("DELETE"))
                change.checkedRow = QJsonDocument(sent).toJson(QJsonDocument::Compact);
        }
        changes.push_back(std::move(change));
    }

    // Who would receive what: per channel the matching subscriptions, per identity the checks.
    struct Delivery {
        QPointer<RealtimeSession> session;
        QString topic;
        size_t change;
        QList<ChangeSubscription> subscriptions;
        size_t group;
    };
    struct Group {
        RequestIdentity identity;
        std::map<size_t, std::map<QString, ChangeSubscription>> filters; // change → filter text → subscription
        std::vector<size_t> changes;
    };
    std::vector<Delivery> deliveries;
    std::vector<Group> groups;
    std::map<QByteArray, size_t> groupOf;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    std::vector<std::pair<QPointer<RealtimeSession>, QString>> expired;
    for (RealtimeSession* session : std::as_const(m_sessions)) {
        for (const auto& [topic, channel] : session->channels()) {
            if (channel.subscriptions.isEmpty())
                continue;
            if (channel.identity.expiresAt > 0 && channel.identity.expiresAt <= now) {
                expired.emplace_back(session, topic);
                continue;
            }
            for (size_t i = 0; i < changes.size(); ++i) {
                QList<ChangeSubscription> matching;
                for (const ChangeSubscription& subscription : channel.subscriptions) {
                    if (subscription.matches(changes[i].schema, changes[i].table, changes[i].type))
                        matching << subscription;
                }
                if (matching.isEmpty())
                    continue;
                const QByteArray key = channel.identity.role.toUtf8() + '\n' + channel.identity.claimsJson;
                auto [slot, added] = groupOf.try_emplace(key, groups.size());
                if (added)
                    groups.push_back(Group{channel.identity, {}, {}});
                Group& group = groups[slot->second];
                if (!group.filters.count(i))
                    group.changes.push_back(i);
                auto& filters = group.filters[i];
                for (const ChangeSubscription& subscription : std::as_const(matching)) {
                    if (!subscription.filter.isEmpty())
                        filters.emplace(subscription.filter, subscription);
                }
                deliveries.push_back(Delivery{session, topic, i, matching, slot->second});
            }
        }
    }
    for (const auto& [session, topic] : expired) {
        if (session)
            session->closeChannel(topic, QStringLiteral("Token has expired"));
    }
    if (deliveries.empty())
        co_return;

    // Each identity's checks run in one read-only transaction as that identity.
    const int timeout = m_config.statementTimeoutMs;
    std::vector<QCoro::Task<std::map<size_t, CheckResult>>> running;
    for (const Group& group : groups) {
        std::vector<std::pair<size_t, CheckInput>> inputs;
        for (size_t index : group.changes) {
            CheckInput input{changes[index].info, changes[index].type, changes[index].checkedRow, {}};
            for (const auto& [text, subscription] : group.filters.at(index))
                input.filters.push_back(subscription);
            inputs.emplace_back(index, std::move(input));
        }
        running.push_back(m_pool.run([identity = group.identity, inputs = std::move(inputs), timeout](PGconn* conn) {
            std::map<size_t, CheckResult> results;
            pgExec(conn, "BEGIN READ ONLY");
            identity.apply(conn, timeout);
            for (const auto& [index, input] : inputs)
                results[index] = runCheck(conn, identity.role, input);
            pgExec(conn, "ROLLBACK");
            return results;
        }));
    }
    std::vector<std::map<size_t, CheckResult>> results;
    for (auto& task : running)
        results.push_back(co_await task);

    std::stable_sort(deliveries.begin(), deliveries.end(),
                     [](const Delivery& a, const Delivery& b) { return a.change < b.change; });
    for (const Delivery& delivery : deliveries) {
        if (!delivery.session || !delivery.session->channels().count(delivery.topic))
            continue;
        const CheckResult& result = results[delivery.group][delivery.change];
        if (!result.visible)
            continue;
        QJsonArray ids;
        for (const ChangeSubscription& subscription : delivery.subscriptions) {
            if (subscription.filter.isEmpty() || result.passing.count(subscription.filter))
                ids << subscription.id;
        }
        if (!ids.isEmpty())
            delivery.session->sendChange(delivery.topic, ids, changes[delivery.change].data);
    }
}

} // namespace localbase
