#pragma once
// Generates SQL from resolved plans. Identifiers come from the schema cache (or are the client's
// aliases) and are always double-quoted; every value is a bound parameter ($1, $2, ...).
#include "read_planner.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace localbase::rest {

// The parameter values of one statement, as text (a null entry is SQL NULL).
class SqlParams {
public:
    QString add(const QString& value);
    QString add(const QByteArray& value);
    QString addNull();
    int size() const { return int(m_values.size()); }
    const QList<std::optional<QByteArray>>& values() const { return m_values; }

private:
    QList<std::optional<QByteArray>> m_values;
};

QString quoteIdentifier(const QString& name);
QString qualifiedName(const QString& table); // "public"."table"

// A read of the root node: the page of rows and the matching count.
struct ReadSql {
    QString page;  // SELECT <keys> FROM ... WHERE ... ORDER BY ... LIMIT ... OFFSET ...
    QString count; // SELECT count(*) FROM ... WHERE ... (same conditions, no paging)
};

class SqlBuilder {
public:
    explicit SqlBuilder(SqlParams& params) : m_params(params) {}

    // `fromItem` is the root's FROM item and must name its rows t0 (e.g. "\"public\".\"films\" t0").
    ReadSql read(const ReadNode& root, const QString& fromItem, std::optional<qint64> limit,
                 std::optional<qint64> offset);

    // The conditions of a node whose table alias is `alias` and which has no embeds (writes).
    QString whereClause(const ReadNode& node, const QString& alias);

private:
    struct Rendered {
        QString fields;           // the SELECT list
        QString joins;            // every lateral join of the children
        QString restrictingJoins; // the joins that can remove rows (inner, or tested for null)
        QString where;            // conditions, joined with AND (without "WHERE")
        QString orderBy;          // without "ORDER BY"
        QString exports;          // ", alias.col AS o0, ..." for the parent's order
    };

    Rendered render(const ReadNode& node, const QString& alias);
    QString lateral(const ReadNode& child, const QString& parentAlias, const Rendered& parts, const QString& alias);
    QString condition(const PlanCondition& c, const QString& alias, const QStringList& childAliases,
                      const ReadNode& node);
    QString filter(const QString& column, const FilterOp& op);
    QString nextAlias(QChar prefix) { return prefix + QString::number(m_next++); }

    SqlParams& m_params;
    int m_next = 1;
};

} // namespace localbase::rest
