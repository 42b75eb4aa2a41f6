#include "sql_builder.h"

#include "rest_error.h"

#include <QSet>

namespace localbase::rest {

namespace {

QString joined(const QStringList& parts, const QString& separator)
{
    QStringList nonEmpty;
    for (const QString& p : parts)
        if (!p.isEmpty())
            nonEmpty << p;
    return nonEmpty.join(separator);
}

// A PostgreSQL array literal whose every element is quoted: {"a","b\"c"}.
QString arrayLiteral(const QStringList& items)
{
    QStringList quoted;
    for (QString item : items) {
        item.replace(QLatin1String("\\"), QLatin1String("\\\\"));
        item.replace(QLatin1String("\""), QLatin1String("\\\""));
        quoted << QLatin1Char('"') + item + QLatin1Char('"');
    }
    return QLatin1Char('{') + quoted.join(u',') + QLatin1Char('}');
}

QString comparison(const QString& op)
{
    if (op == QLatin1String("eq"))
        return QStringLiteral("=");
    if (op == QLatin1String("neq"))
        return QStringLiteral("<>");
    if (op == QLatin1String("gt"))
        return QStringLiteral(">");
    if (op == QLatin1String("gte"))
        return QStringLiteral(">=");
    if (op == QLatin1String("lt"))
        return QStringLiteral("<");
    if (op == QLatin1String("lte"))
        return QStringLiteral("<=");
    if (op == QLatin1String("like"))
        return QStringLiteral("LIKE");
    if (op == QLatin1String("ilike"))
        return QStringLiteral("ILIKE");
    if (op == QLatin1String("match"))
        return QStringLiteral("~");
    if (op == QLatin1String("imatch"))
        return QStringLiteral("~*");
    if (op == QLatin1String("isdistinct"))
        return QStringLiteral("IS DISTINCT FROM");
    if (op == QLatin1String("cs"))
        return QStringLiteral("@>");
    if (op == QLatin1String("cd"))
        return QStringLiteral("<@");
    if (op == QLatin1String("ov"))
        return QStringLiteral("&&");
    return {};
}

QString textSearchFunction(const QString& op)
{
    if (op == QLatin1String("plfts"))
        return QStringLiteral("plainto_tsquery");
    if (op == QLatin1String("phfts"))
        return QStringLiteral("phraseto_tsquery");
    if (op == QLatin1String("wfts"))
        return QStringLiteral("websearch_to_tsquery");
    return QStringLiteral("to_tsquery");
}

QString paging(std::optional<qint64> limit, std::optional<qint64> offset)
{
    QString sql;
    if (limit)
        sql += QStringLiteral(" LIMIT ") + QString::number(*limit);
    if (offset && *offset > 0)
        sql += QStringLiteral(" OFFSET ") + QString::number(*offset);
    return sql;
}

void collectEmbedTests(const PlanCondition& c, QSet<int>& children)
{
    if (c.kind == PlanCondition::Kind::EmbedNull)
        children.insert(c.child);
    for (const PlanCondition& sub : c.children)
        collectEmbedTests(sub, children);
}

} // namespace

QString SqlParams::add(const QString& value) { return add(value.toUtf8()); }

QString SqlParams::add(const QByteArray& value)
{
    m_values << value;
    return QLatin1Char('$') + QString::number(m_values.size());
}

QString SqlParams::addNull()
{
    m_values << std::nullopt;
    return QLatin1Char('$') + QString::number(m_values.size());
}

QString quoteIdentifier(const QString& name)
{
    if (name.contains(QChar(0)))
        throw RestError::parse(QStringLiteral("\"invalid identifier\""), QStringLiteral("NUL in a name"));
    QString quoted = name;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString qualifiedName(const QString& table) { return QStringLiteral("\"public\".") + quoteIdentifier(table); }

QString SqlBuilder::filter(const QString& column, const FilterOp& f)
{
    QString sql;
    if (f.op == QLatin1String("in")) {
        sql = column + QStringLiteral(" = ANY (") + m_params.add(arrayLiteral(f.list)) + QLatin1Char(')');
    } else if (f.op == QLatin1String("is")) {
        sql = column + QStringLiteral(" IS ") + f.value.toUpper();
    } else if (f.op == QLatin1String("fts") || f.op == QLatin1String("plfts") || f.op == QLatin1String("phfts")
               || f.op == QLatin1String("wfts")) {
        const QString config =
            f.language.isEmpty() ? QString() : m_params.add(f.language) + QStringLiteral("::regconfig, ");
        sql = column + QStringLiteral(" @@ ") + textSearchFunction(f.op) + QLatin1Char('(') + config
              + m_params.add(f.value) + QLatin1Char(')');
    } else {
        QString value = f.value;
        if (f.op == QLatin1String("like") || f.op == QLatin1String("ilike"))
            value.replace(u'*', u'%');
        sql = column + QLatin1Char(' ') + comparison(f.op) + QLatin1Char(' ') + m_params.add(value);
    }
    return f.negated ? QStringLiteral("NOT (") + sql + QLatin1Char(')') : sql;
}

QString SqlBuilder::condition(const PlanCondition& c, const QString& alias, const QStringList& childAliases,
                              const ReadNode& node)
{
    switch (c.kind) {
    case PlanCondition::Kind::Filter:
        return filter(alias + QLatin1Char('.') + quoteIdentifier(c.column), c.op);
    case PlanCondition::Kind::EmbedNull: {
        const QString child = childAliases.value(c.child);
        if (node.children[size_t(c.child)].toOne())
            return child + (c.negated ? QStringLiteral(".j IS NOT NULL") : QStringLiteral(".j IS NULL"));
        return child + (c.negated ? QStringLiteral(".n > 0") : QStringLiteral(".n = 0"));
    }
    case PlanCondition::Kind::And:
    case PlanCondition::Kind::Or: {
        QStringList parts;
        for (const PlanCondition& sub : c.children)
            parts << condition(sub, alias, childAliases, node);
        const QString sql =
            QLatin1Char('(')
            + parts.join(c.kind == PlanCondition::Kind::And ? QStringLiteral(" AND ") : QStringLiteral(" OR "))
            + QLatin1Char(')');
        return c.negated ? QStringLiteral("NOT ") + sql : sql;
    }
    }
    return {};
}

QString SqlBuilder::whereClause(const ReadNode& node, const QString& alias)
{
    QStringList parts;
    for (const PlanCondition& c : node.conditions)
        parts << condition(c, alias, {}, node);
    return parts.join(QStringLiteral(" AND "));
}

SqlBuilder::Rendered SqlBuilder::render(const ReadNode& node, const QString& alias)
{
    Rendered out;
    QStringList childAliases;
    QStringList childJoins;
    for (const ReadNode& child : node.children) {
        const QString tableAlias = nextAlias(u't');
        const QString lateralAlias = nextAlias(u'e');
        const Rendered parts = render(child, tableAlias);
        childAliases << lateralAlias;
        childJoins << (child.inner ? QStringLiteral(" JOIN LATERAL (") : QStringLiteral(" LEFT JOIN LATERAL ("))
                          + lateral(child, alias, parts, tableAlias) + QStringLiteral(") ") + lateralAlias
                          + QStringLiteral(" ON true");
    }

    QSet<int> tested;
    for (const PlanCondition& c : node.conditions)
        collectEmbedTests(c, tested);
    for (int i = 0; i < childJoins.size(); ++i) {
        out.joins += childJoins[i];
        if (node.children[size_t(i)].inner || tested.contains(i))
            out.restrictingJoins += childJoins[i];
    }

    QStringList fields;
    for (const PlanField& f : node.fields) {
        const QString value = f.child >= 0 ? QString(childAliases[f.child] + QStringLiteral(".j"))
                                           : QString(alias + QLatin1Char('.') + quoteIdentifier(f.column));
        fields << value + QStringLiteral(" AS ") + quoteIdentifier(f.key);
    }
    out.fields = fields.join(QStringLiteral(", "));

    QStringList where;
    for (const PlanCondition& c : node.conditions)
        where << condition(c, alias, childAliases, node);
    out.where = where.join(QStringLiteral(" AND "));

    QStringList order;
    for (const PlanOrder& o : node.order) {
        QString term = o.child >= 0
                           ? QString(childAliases[o.child] + QStringLiteral(".o") + QString::number(o.exported))
                           : QString(alias + QLatin1Char('.') + quoteIdentifier(o.column));
        term += o.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
        if (o.nulls == OrderTerm::Nulls::First)
            term += QStringLiteral(" NULLS FIRST");
        else if (o.nulls == OrderTerm::Nulls::Last)
            term += QStringLiteral(" NULLS LAST");
        order << term;
    }
    out.orderBy = order.join(QStringLiteral(", "));

    for (int i = 0; i < node.exports.size(); ++i)
        out.exports += QStringLiteral(", ") + alias + QLatin1Char('.') + quoteIdentifier(node.exports[i])
                       + QStringLiteral(" AS o") + QString::number(i);
    return out;
}

QString SqlBuilder::lateral(const ReadNode& child, const QString& parentAlias, const Rendered& parts,
                            const QString& alias)
{
    const Relationship& r = child.relationship;
    QString from = qualifiedName(child.table->name) + QLatin1Char(' ') + alias;
    QStringList join;
    if (r.cardinality == Cardinality::ManyToMany) {
        const QString junction = nextAlias(u'j');
        QStringList on;
        for (int i = 0; i < r.targetColumns.size(); ++i)
            on << junction + QLatin1Char('.') + quoteIdentifier(r.junctionTargetColumns[i]) + QStringLiteral(" = ")
                      + alias + QLatin1Char('.') + quoteIdentifier(r.targetColumns[i]);
        from += QStringLiteral(" JOIN ") + qualifiedName(r.junction) + QLatin1Char(' ') + junction
                + QStringLiteral(" ON ") + on.join(QStringLiteral(" AND "));
        for (int i = 0; i < r.originColumns.size(); ++i)
            join << junction + QLatin1Char('.') + quoteIdentifier(r.junctionOriginColumns[i]) + QStringLiteral(" = ")
                        + parentAlias + QLatin1Char('.') + quoteIdentifier(r.originColumns[i]);
    } else {
        for (int i = 0; i < r.targetColumns.size(); ++i)
            join << alias + QLatin1Char('.') + quoteIdentifier(r.targetColumns[i]) + QStringLiteral(" = ") + parentAlias
                        + QLatin1Char('.') + quoteIdentifier(r.originColumns[i]);
    }
    const QString where =
        QStringLiteral(" WHERE ") + joined({join.join(QStringLiteral(" AND ")), parts.where}, QStringLiteral(" AND "));
    if (child.toOne()) {
        return QStringLiteral("SELECT (SELECT row_to_json(_r) FROM (SELECT ") + parts.fields
               + QStringLiteral(") _r) AS j") + parts.exports + QStringLiteral(" FROM ") + from + parts.joins + where;
    }
    QString inner = QStringLiteral("SELECT ") + parts.fields + QStringLiteral(" FROM ") + from + parts.joins + where;
    if (!parts.orderBy.isEmpty())
        inner += QStringLiteral(" ORDER BY ") + parts.orderBy;
    inner += paging(child.limit, child.offset);
    return QStringLiteral("SELECT coalesce(json_agg(_r), '[]') AS j, count(*) AS n FROM (") + inner
           + QStringLiteral(") _r") + (child.inner ? QStringLiteral(" HAVING count(*) > 0") : QString());
}

ReadSql SqlBuilder::read(const ReadNode& root, const QString& fromItem, std::optional<qint64> limit,
                         std::optional<qint64> offset)
{
    const Rendered parts = render(root, QStringLiteral("t0"));
    const QString where = parts.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.where;
    ReadSql sql;
    sql.page = QStringLiteral("SELECT ") + parts.fields + QStringLiteral(" FROM ") + fromItem + parts.joins + where;
    if (!parts.orderBy.isEmpty())
        sql.page += QStringLiteral(" ORDER BY ") + parts.orderBy;
    sql.page += paging(limit, offset);
    sql.count = QStringLiteral("SELECT count(*) FROM ") + fromItem + parts.restrictingJoins + where;
    return sql;
}

} // namespace localbase::rest
