// Reads schema public from the PostgreSQL catalog into a Schema snapshot.
#include "rest_handler.h"
#include "schema.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <atomic>
#include <optional>
#include <stdexcept>

namespace localbase::rest {

namespace {

const char* const kColumnsSql = R"SQL(
SELECT c.relname, c.relkind, a.attname, format_type(a.atttypid, a.atttypmod), NOT a.attnotnull
FROM pg_class c
JOIN pg_namespace n ON n.oid = c.relnamespace
LEFT JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v', 'm', 'f', 'p')
ORDER BY c.relname, a.attnum
)SQL";

// Primary keys and foreign keys (to tables of schema public), columns in key order.
const char* const kConstraintsSql = R"SQL(
SELECT con.contype, con.conname, cl.relname,
       (SELECT json_agg(a.attname ORDER BY k.i)
          FROM unnest(con.conkey) WITH ORDINALITY k(attnum, i)
          JOIN pg_attribute a ON a.attrelid = con.conrelid AND a.attnum = k.attnum)::text,
       fcl.relname,
       (SELECT json_agg(a.attname ORDER BY k.i)
          FROM unnest(con.confkey) WITH ORDINALITY k(attnum, i)
          JOIN pg_attribute a ON a.attrelid = con.confrelid AND a.attnum = k.attnum)::text
FROM pg_constraint con
JOIN pg_class cl ON cl.oid = con.conrelid
JOIN pg_namespace n ON n.oid = cl.relnamespace
LEFT JOIN pg_class fcl ON fcl.oid = con.confrelid
LEFT JOIN pg_namespace fn ON fn.oid = fcl.relnamespace
WHERE n.nspname = 'public' AND con.contype IN ('p', 'f') AND con.conparentid = 0
  AND (con.contype = 'p' OR fn.nspname = 'public')
ORDER BY cl.relname, con.conname
)SQL";

// Unique indexes on plain columns (unique constraints included), without predicates.
const char* const kUniqueSql = R"SQL(
SELECT cl.relname,
       (SELECT json_agg(a.attname ORDER BY k.i)
          FROM unnest(i.indkey::int2[]) WITH ORDINALITY k(attnum, i)
          JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum)::text
FROM pg_index i
JOIN pg_class cl ON cl.oid = i.indrelid
JOIN pg_namespace n ON n.oid = cl.relnamespace
WHERE n.nspname = 'public' AND i.indisunique AND i.indpred IS NULL AND i.indexprs IS NULL
ORDER BY cl.relname, i.indexrelid
)SQL";

const char* const kFunctionsSql = R"SQL(
SELECT p.proname, p.proretset, p.provolatile, format_type(p.prorettype, NULL),
       p.prorettype = 'void'::regtype, t.typtype, t.typrelid <> 0,
       CASE WHEN rn.nspname = 'public' AND rc.relkind IN ('r', 'v', 'm', 'f', 'p') THEN rc.relname END,
       p.pronargdefaults,
       (SELECT json_agg(json_build_object('name', coalesce(p.proargnames[u.i], ''),
                                          'type', format_type(u.typ, NULL),
                                          'mode', coalesce(p.proargmodes[u.i], 'i')) ORDER BY u.i)
          FROM unnest(coalesce(p.proallargtypes, p.proargtypes::oid[])) WITH ORDINALITY u(typ, i))::text,
       (SELECT json_agg(json_build_object('name', a.attname, 'type', format_type(a.atttypid, a.atttypmod))
                        ORDER BY a.attnum)
          FROM pg_attribute a
         WHERE a.attrelid = t.typrelid AND a.attnum > 0 AND NOT a.attisdropped)::text
FROM pg_proc p
JOIN pg_namespace n ON n.oid = p.pronamespace
JOIN pg_type t ON t.oid = p.prorettype
LEFT JOIN pg_class rc ON rc.oid = t.typrelid
LEFT JOIN pg_namespace rn ON rn.oid = rc.relnamespace
WHERE n.nspname = 'public' AND p.prokind = 'f'
  AND p.prorettype NOT IN ('trigger'::regtype, 'event_trigger'::regtype)
ORDER BY p.proname, p.oid
)SQL";

// The statement time limits set on the API roles (ALTER ROLE ... SET statement_timeout), for this
// database or for every database; a setting for this database comes first, as PostgreSQL orders them.
const char* const kRoleTimeoutsSql = R"SQL(
SELECT r.rolname, substr(c, length('statement_timeout=') + 1)
FROM pg_db_role_setting s
JOIN pg_roles r ON r.oid = s.setrole
CROSS JOIN LATERAL unnest(s.setconfig) c
WHERE r.rolname IN ('anon', 'authenticated', 'service_role')
  AND s.setdatabase IN (0, (SELECT oid FROM pg_database WHERE datname = current_database()))
  AND c LIKE 'statement_timeout=%'
ORDER BY s.setdatabase = 0
)SQL";

// A finished query; throws with the server's message when it failed.
class Result {
public:
    Result(PGconn* conn, const char* sql) : m_result(PQexecParams(conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0))
    {
        if (PQresultStatus(m_result) != PGRES_TUPLES_OK) {
            const std::string message = PQresultErrorMessage(m_result);
            PQclear(m_result);
            throw std::runtime_error("schema cache: " + message);
        }
    }
    ~Result() { PQclear(m_result); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    int rows() const { return PQntuples(m_result); }
    bool isNull(int row, int col) const { return PQgetisnull(m_result, row, col); }
    QString text(int row, int col) const { return QString::fromUtf8(PQgetvalue(m_result, row, col)); }
    bool boolean(int row, int col) const { return PQgetvalue(m_result, row, col)[0] == 't'; }
    QJsonArray json(int row, int col) const
    {
        return QJsonDocument::fromJson(QByteArray(PQgetvalue(m_result, row, col))).array();
    }
    QStringList names(int row, int col) const
    {
        QStringList list;
        for (const QJsonValue& v : json(row, col))
            list << v.toString();
        return list;
    }

private:
    PGresult* m_result;
};

void readTables(PGconn* conn, Schema& schema)
{
    Result r(conn, kColumnsSql);
    for (int i = 0; i < r.rows(); ++i) {
        const QString name = r.text(i, 0);
        Table& table = schema.tables[name];
        table.name = name;
        table.isView = r.text(i, 1) == QLatin1String("v") || r.text(i, 1) == QLatin1String("m");
        if (!r.isNull(i, 2))
            table.columns << Column{r.text(i, 2), r.text(i, 3), r.boolean(i, 4)};
    }
}

void readKeys(PGconn* conn, Schema& schema)
{
    Result r(conn, kConstraintsSql);
    for (int i = 0; i < r.rows(); ++i) {
        const QString table = r.text(i, 2);
        if (!schema.tables.contains(table))
            continue;
        if (r.text(i, 0) == QLatin1String("p")) {
            schema.tables[table].primaryKey = r.names(i, 3);
        } else {
            schema.foreignKeys << ForeignKey{r.text(i, 1), table, r.names(i, 3), r.text(i, 4), r.names(i, 5)};
        }
    }
    Result u(conn, kUniqueSql);
    for (int i = 0; i < u.rows(); ++i) {
        auto it = schema.tables.find(u.text(i, 0));
        if (it != schema.tables.end())
            it->uniqueKeys << u.names(i, 1);
    }
}

void readFunctions(PGconn* conn, Schema& schema)
{
    Result r(conn, kFunctionsSql);
    for (int i = 0; i < r.rows(); ++i) {
        Function f;
        f.name = r.text(i, 0);
        f.returnsSet = r.boolean(i, 1);
        f.volatility = r.text(i, 2).isEmpty() ? 'v' : r.text(i, 2).at(0).toLatin1();
        f.returnType = r.text(i, 3);
        const bool isVoid = r.boolean(i, 4);
        const QString typtype = r.text(i, 5);
        const bool hasRelation = r.boolean(i, 6);
        if (!r.isNull(i, 7))
            f.returnTable = r.text(i, 7);
        const int defaults = r.text(i, 8).toInt();

        QList<Column> outColumns;
        bool tableResult = false;
        for (const QJsonValue& v : r.json(i, 9)) {
            const QJsonObject arg = v.toObject();
            const QString mode = arg.value(QStringLiteral("mode")).toString();
            const QString name = arg.value(QStringLiteral("name")).toString();
            const QString type = arg.value(QStringLiteral("type")).toString();
            if (mode == QLatin1String("i") || mode == QLatin1String("b") || mode == QLatin1String("v"))
                f.params << FunctionParam{name, type, false, mode == QLatin1String("v")};
            if (mode == QLatin1String("o") || mode == QLatin1String("b") || mode == QLatin1String("t"))
                outColumns << Column{name, type, true};
            tableResult = tableResult || mode == QLatin1String("t");
        }
        for (int d = 0; d < defaults && d < f.params.size(); ++d)
            f.params[f.params.size() - 1 - d].hasDefault = true;

        if (isVoid) {
            f.shape = ReturnShape::Void;
        } else if (typtype == QLatin1String("c") && hasRelation) {
            f.shape = ReturnShape::Composite;
            for (const QJsonValue& v : r.json(i, 10)) {
                const QJsonObject col = v.toObject();
                f.returnColumns.columns << Column{col.value(QStringLiteral("name")).toString(),
                                                  col.value(QStringLiteral("type")).toString(), true};
            }
        } else if (tableResult || (f.returnType == QLatin1String("record") && outColumns.size() > 1)) {
            f.shape = ReturnShape::Composite;
            f.returnColumns.columns = outColumns;
        } else {
            f.shape = ReturnShape::Scalar;
        }
        f.returnColumns.name = f.returnTable.isEmpty() ? f.name : f.returnTable;
        f.returnColumns.synthetic = f.returnTable.isEmpty();
        schema.functions.insert(f.name, f);
    }
}

// A time setting as PostgreSQL reads it ("3s", "500ms", "1min", or a number of milliseconds).
std::optional<qint64> milliseconds(const QString& value)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*'?([0-9]+(?:\\.[0-9]+)?)\\s*(us|ms|s|min|h|d)?'?\\s*$"));
    const QRegularExpressionMatch m = pattern.match(value);
    if (!m.hasMatch())
        return std::nullopt;
    const double number = m.captured(1).toDouble();
    const QString unit = m.captured(2);
    const double factor = unit == QLatin1String("us")    ? 0.001
                          : unit == QLatin1String("s")   ? 1000.0
                          : unit == QLatin1String("min") ? 60000.0
                          : unit == QLatin1String("h")   ? 3600000.0
                          : unit == QLatin1String("d")   ? 86400000.0
                                                         : 1.0;
    return qint64(number * factor);
}

void readRoleTimeouts(PGconn* conn, Schema& schema)
{
    Result r(conn, kRoleTimeoutsSql);
    for (int i = 0; i < r.rows(); ++i) {
        const QString role = r.text(i, 0);
        if (schema.roleStatementTimeoutMs.contains(role))
            continue;
        if (const std::optional<qint64> ms = milliseconds(r.text(i, 1)))
            schema.roleStatementTimeoutMs.insert(role, *ms);
    }
}

std::atomic<quint64> generations{0};

} // namespace

SchemaCache::SchemaCache() = default;

SchemaCache::~SchemaCache() = default;

void SchemaCache::reload(PGconn* conn)
{
    auto schema = std::make_shared<Schema>();
    readTables(conn, *schema);
    readKeys(conn, *schema);
    readFunctions(conn, *schema);
    readRoleTimeouts(conn, *schema);
    schema->deriveRelationships();
    schema->generation = ++generations;
    std::shared_ptr<const Schema> ready = std::move(schema);
    std::lock_guard lock(m_mutex);
    m_snapshot.swap(ready);
}

std::shared_ptr<const Schema> SchemaCache::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_snapshot;
}

} // namespace localbase::rest
