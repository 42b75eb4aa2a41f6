#include "mutation_builder.h"

#include "rest_error.h"
#include "sql_builder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace localbase::rest {

namespace {

RestError invalidBody(const QString& message) { return RestError(400, QStringLiteral("PGRST102"), message); }

RestError unknownColumn(const Table& table, const QString& column)
{
    return RestError(
        400, QStringLiteral("PGRST204"),
        QStringLiteral("Could not find the '%1' column of '%2' in the schema cache").arg(column, table.name));
}

QJsonDocument parseJson(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || doc.isNull())
        throw invalidBody(QStringLiteral("Empty or invalid json"));
    return doc;
}

void checkColumns(const Table& table, const QStringList& columns)
{
    for (const QString& c : columns)
        if (!table.column(c))
            throw unknownColumn(table, c);
}

QStringList quotedList(const QStringList& names, const QString& prefix = QString())
{
    QStringList out;
    for (const QString& n : names)
        out << prefix + quoteIdentifier(n);
    return out;
}

} // namespace

WriteBody MutationBuilder::insertBody(const QByteArray& body, const Table& table,
                                      const std::optional<QStringList>& columns)
{
    const QJsonDocument doc = parseJson(body);
    WriteBody out;
    QJsonArray objects;
    if (doc.isObject()) {
        objects.append(doc.object());
        out.rows = '[' + body + ']';
    } else {
        objects = doc.array();
        out.rows = body;
    }
    for (const QJsonValue& v : objects)
        if (!v.isObject())
            throw invalidBody(QStringLiteral("All object keys must match"));
    out.count = int(objects.size());

    if (columns) {
        out.columns = *columns;
    } else if (!objects.isEmpty()) {
        out.columns = objects.first().toObject().keys();
        const QSet<QString> first(out.columns.begin(), out.columns.end());
        for (const QJsonValue& v : objects) {
            const QStringList keys = v.toObject().keys();
            if (QSet<QString>(keys.begin(), keys.end()) != first)
                throw invalidBody(QStringLiteral("All object keys must match"));
        }
    }
    checkColumns(table, out.columns);
    return out;
}

WriteBody MutationBuilder::updateBody(const QByteArray& body, const Table& table)
{
    const QJsonDocument doc = parseJson(body);
    if (!doc.isObject())
        throw invalidBody(QStringLiteral("Empty or invalid json"));
    WriteBody out;
    out.object = body;
    out.columns = doc.object().keys();
    out.count = 1;
    checkColumns(table, out.columns);
    return out;
}

QString MutationBuilder::insert(const Table& table, const WriteBody& body, const QString& rowsParam,
                                const std::optional<ConflictAction>& conflict, bool returning)
{
    const QString name = qualifiedName(table.name);
    QString sql = QStringLiteral("INSERT INTO ") + name;
    if (!body.columns.isEmpty())
        sql += QStringLiteral(" (") + quotedList(body.columns).join(QStringLiteral(", ")) + QLatin1Char(')');
    sql += QStringLiteral(" SELECT ") + quotedList(body.columns, QStringLiteral("_b.")).join(QStringLiteral(", "))
           + QStringLiteral(" FROM json_populate_recordset(NULL::") + name + QStringLiteral(", ") + rowsParam
           + QStringLiteral("::json) _b");
    if (conflict) {
        for (const QString& c : conflict->target)
            if (!table.column(c))
                throw RestError(400, QStringLiteral("42703"), QStringLiteral("column \"%1\" does not exist").arg(c));
        sql += QStringLiteral(" ON CONFLICT (") + quotedList(conflict->target).join(QStringLiteral(", "))
               + QLatin1Char(')');
        if (conflict->update && !body.columns.isEmpty()) {
            QStringList sets;
            for (const QString& c : body.columns)
                sets << quoteIdentifier(c) + QStringLiteral(" = EXCLUDED.") + quoteIdentifier(c);
            sql += QStringLiteral(" DO UPDATE SET ") + sets.join(QStringLiteral(", "));
        } else {
            sql += QStringLiteral(" DO NOTHING");
        }
    }
    if (returning) {
        sql += QStringLiteral(" RETURNING ") + name + QStringLiteral(".*");
        // A row that an upsert inserted has no deleting transaction yet; one it updated has.
        if (conflict)
            sql += QStringLiteral(", ") + name + QStringLiteral(".xmax = 0 AS pgrst_inserted");
    }
    return sql;
}

QString MutationBuilder::update(const Table& table, const WriteBody& body, const QString& objectParam,
                                const QString& where, bool returning)
{
    const QString name = qualifiedName(table.name);
    QStringList sets;
    for (const QString& c : body.columns)
        sets << quoteIdentifier(c) + QStringLiteral(" = _b.") + quoteIdentifier(c);
    QString sql = QStringLiteral("UPDATE ") + name + QStringLiteral(" AS t0 SET ") + sets.join(QStringLiteral(", "))
                  + QStringLiteral(" FROM (SELECT * FROM json_populate_record(NULL::") + name + QStringLiteral(", ")
                  + objectParam + QStringLiteral("::json)) _b WHERE ") + where;
    if (returning)
        sql += QStringLiteral(" RETURNING t0.*");
    return sql;
}

QString MutationBuilder::remove(const Table& table, const QString& where, bool returning)
{
    QString sql = QStringLiteral("DELETE FROM ") + qualifiedName(table.name) + QStringLiteral(" AS t0 WHERE ") + where;
    if (returning)
        sql += QStringLiteral(" RETURNING t0.*");
    return sql;
}

} // namespace localbase::rest
