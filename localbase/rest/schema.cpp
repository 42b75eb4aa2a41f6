#include "schema.h"

#include <QSet>
#include <algorithm>

namespace localbase::rest {

namespace {

QSet<QString> asSet(const QStringList& list) { return QSet<QString>(list.begin(), list.end()); }

} // namespace

const Column* Table::column(const QString& wanted) const
{
    for (const Column& c : columns)
        if (c.name == wanted)
            return &c;
    return nullptr;
}

bool Table::isUnique(const QStringList& cols) const
{
    const QSet<QString> wanted = asSet(cols);
    if (!primaryKey.isEmpty() && asSet(primaryKey) == wanted)
        return true;
    return std::any_of(uniqueKeys.begin(), uniqueKeys.end(),
                       [&](const QStringList& key) { return asSet(key) == wanted; });
}

QString Relationship::cardinalityName() const
{
    switch (cardinality) {
    case Cardinality::ManyToOne:
        return QStringLiteral("many-to-one");
    case Cardinality::OneToMany:
        return QStringLiteral("one-to-many");
    case Cardinality::OneToOne:
        return QStringLiteral("one-to-one");
    case Cardinality::ManyToMany:
        return QStringLiteral("many-to-many");
    }
    return {};
}

QString Relationship::description() const
{
    if (cardinality == Cardinality::ManyToMany)
        return QStringLiteral("%1 using %2(%3) and %4(%5)")
            .arg(junction, constraintName, junctionOriginColumns.join(QStringLiteral(", ")), junctionTargetConstraint,
                 junctionTargetColumns.join(QStringLiteral(", ")));
    return QStringLiteral("%1 using %2(%3) and %4(%5)")
        .arg(constraintName, origin, originColumns.join(QStringLiteral(", ")), target,
             targetColumns.join(QStringLiteral(", ")));
}

const Table* Schema::table(const QString& name) const
{
    const auto it = tables.constFind(name);
    return it == tables.constEnd() ? nullptr : &it.value();
}

QList<Function> Schema::functionsNamed(const QString& name) const { return functions.values(name); }

QList<Relationship> Schema::relationshipsFrom(const QString& origin) const
{
    QList<Relationship> list = relationshipsByOrigin.values(origin);
    // QMultiHash returns the most recently inserted first; keep the derivation order.
    std::reverse(list.begin(), list.end());
    return list;
}

void Schema::deriveRelationships()
{
    relationshipsByOrigin.clear();
    for (const ForeignKey& fk : foreignKeys) {
        const Table* owner = table(fk.table);
        if (!owner || !table(fk.foreignTable))
            continue;
        const bool unique = owner->isUnique(fk.columns);

        Relationship forward;
        forward.origin = fk.table;
        forward.target = fk.foreignTable;
        forward.cardinality = unique ? Cardinality::OneToOne : Cardinality::ManyToOne;
        forward.constraintName = fk.name;
        forward.originColumns = fk.columns;
        forward.targetColumns = fk.foreignColumns;
        forward.fkOnOrigin = true;
        relationshipsByOrigin.insert(forward.origin, forward);

        Relationship backward;
        backward.origin = fk.foreignTable;
        backward.target = fk.table;
        backward.cardinality = unique ? Cardinality::OneToOne : Cardinality::OneToMany;
        backward.constraintName = fk.name;
        backward.originColumns = fk.foreignColumns;
        backward.targetColumns = fk.columns;
        backward.fkOnOrigin = false;
        relationshipsByOrigin.insert(backward.origin, backward);
    }

    // Junction tables: two foreign keys whose columns are all part of the junction's primary key.
    for (auto it = tables.constBegin(); it != tables.constEnd(); ++it) {
        const Table& junction = it.value();
        if (junction.primaryKey.isEmpty())
            continue;
        const QSet<QString> pk = asSet(junction.primaryKey);
        QList<const ForeignKey*> keys;
        for (const ForeignKey& fk : foreignKeys)
            if (fk.table == junction.name && asSet(fk.columns).subtract(pk).isEmpty() && table(fk.foreignTable))
                keys << &fk;
        for (const ForeignKey* a : keys) {
            for (const ForeignKey* b : keys) {
                if (a == b)
                    continue;
                Relationship m2m;
                m2m.origin = a->foreignTable;
                m2m.target = b->foreignTable;
                m2m.cardinality = Cardinality::ManyToMany;
                m2m.constraintName = a->name;
                m2m.originColumns = a->foreignColumns;
                m2m.junctionOriginColumns = a->columns;
                m2m.junction = junction.name;
                m2m.junctionTargetConstraint = b->name;
                m2m.junctionTargetColumns = b->columns;
                m2m.targetColumns = b->foreignColumns;
                relationshipsByOrigin.insert(m2m.origin, m2m);
            }
        }
    }
}

qint64 Schema::statementTimeoutMs(const QString& role, qint64 serverLimitMs) const
{
    const qint64 own = roleStatementTimeoutMs.value(role, 0);
    if (own <= 0)
        return serverLimitMs;
    return serverLimitMs > 0 ? std::min(own, serverLimitMs) : own;
}

} // namespace localbase::rest
