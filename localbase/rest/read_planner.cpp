#include "read_planner.h"

#include "rest_error.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <algorithm>

namespace localbase::rest {

namespace {

bool matchesHint(const Relationship& r, const QString& hint)
{
    if (r.constraintName == hint)
        return true;
    if (r.cardinality == Cardinality::ManyToMany)
        return r.junction == hint || r.junctionTargetConstraint == hint;
    return r.originColumns == QStringList{hint} || r.targetColumns == QStringList{hint};
}

// Every select item gives its key, in order, as the hosted service gives them: two items of one
// name both come back (a reader of the JSON keeps the later one, so an embed after `*` wins over
// a column of its name), but two embeds of one name are refused, as the hosted service's query
// refuses them (its joins would take one name twice).
ReadNode buildNode(const Schema& schema, const Table& table, const QList<SelectItem>& select)
{
    ReadNode node;
    node.table = &table;
    QSet<QString> embedKeys;
    auto addColumn = [&](const QString& column, const QString& key) { node.fields << PlanField{key, column, -1}; };
    for (const SelectItem& item : select) {
        switch (item.kind) {
        case SelectItem::Kind::Star:
            for (const Column& c : table.columns)
                addColumn(c.name, c.name);
            break;
        case SelectItem::Kind::Column:
            if (!table.column(item.name))
                throw RestError::unknownColumn(table.name, item.name);
            addColumn(item.name, item.alias.isEmpty() ? item.name : item.alias);
            break;
        case SelectItem::Kind::Embed: {
            const Relationship rel = ReadPlanner::resolve(schema, table, item.name, item.hint);
            const Table* target = schema.table(rel.target);
            ReadNode child = buildNode(schema, *target, item.children);
            child.relationship = rel;
            child.name = item.name;
            child.key = item.alias.isEmpty() ? item.name : item.alias;
            child.inner = item.inner;
            if (embedKeys.contains(child.key))
                throw RestError(
                    400, QStringLiteral("42712"),
                    QStringLiteral("table name \"%1_%2_1\" specified more than once").arg(table.name, child.key),
                    QJsonValue::Null);
            embedKeys.insert(child.key);
            const int index = int(node.children.size());
            // An embed with an empty select list only filters; it adds no key.
            if (!item.children.isEmpty())
                node.fields << PlanField{child.key, QString(), index};
            node.children.push_back(std::move(child));
            break;
        }
        }
    }
    return node;
}

// The child a path segment names: by alias first, then by relation name.
int findChild(const ReadNode& node, const QString& segment)
{
    for (size_t i = 0; i < node.children.size(); ++i)
        if (node.children[i].key == segment)
            return int(i);
    for (size_t i = 0; i < node.children.size(); ++i)
        if (node.children[i].name == segment)
            return int(i);
    return -1;
}

RestError notEmbedded(const QString& name)
{
    return RestError(400, QStringLiteral("PGRST108"),
                     QStringLiteral("'%1' is not an embedded resource in this request").arg(name), QJsonValue::Null,
                     QStringLiteral("Verify that '%1' is included in the 'select' query parameter.").arg(name));
}

PlanCondition resolveCondition(const ReadNode& node, const Condition& condition)
{
    PlanCondition plan;
    if (condition.kind != Condition::Kind::Filter) {
        plan.kind = condition.kind == Condition::Kind::And ? PlanCondition::Kind::And : PlanCondition::Kind::Or;
        plan.negated = condition.negated;
        for (const Condition& c : condition.children)
            plan.children.push_back(resolveCondition(node, c));
        return plan;
    }
    if (node.table->column(condition.field)) {
        plan.kind = PlanCondition::Kind::Filter;
        plan.column = condition.field;
        plan.op = condition.op;
        return plan;
    }
    const int child = findChild(node, condition.field);
    if (child < 0)
        throw RestError::unknownColumn(node.table->name, condition.field);
    if (condition.op.op != QLatin1String("is") || condition.op.value != QLatin1String("null"))
        throw RestError(400, QStringLiteral("PGRST120"),
                        QStringLiteral("Bad operator on the '%1' embedded resource").arg(condition.field),
                        QStringLiteral("Only is null or not is null filters are allowed on embedded resources"));
    plan.kind = PlanCondition::Kind::EmbedNull;
    plan.child = child;
    plan.negated = condition.op.negated;
    return plan;
}

void applyOrder(ReadNode& node, const QList<OrderTerm>& terms)
{
    node.order.clear();
    for (const OrderTerm& term : terms) {
        PlanOrder order;
        order.descending = term.descending;
        order.nulls = term.nulls;
        order.column = term.column;
        if (term.relation.isEmpty()) {
            if (!node.table->column(term.column))
                throw RestError::unknownColumn(node.table->name, term.column);
        } else {
            const int child = findChild(node, term.relation);
            if (child < 0)
                throw notEmbedded(term.relation);
            ReadNode& target = node.children[size_t(child)];
            if (!target.toOne())
                throw RestError(400, QStringLiteral("PGRST118"),
                                QStringLiteral("A related order on '%1' is not possible").arg(term.relation),
                                QStringLiteral("'%1' and '%2' do not form a many-to-one or one-to-one relationship")
                                    .arg(node.table->name, target.table->name));
            if (!target.table->column(term.column))
                throw RestError::unknownColumn(target.table->name, term.column);
            order.child = child;
            order.exported = int(target.exports.size());
            target.exports << term.column;
        }
        node.order << order;
    }
}

} // namespace

Relationship ReadPlanner::resolve(const Schema& schema, const Table& origin, const QString& target, const QString& hint)
{
    QList<Relationship> candidates;
    if (!origin.synthetic) {
        for (const Relationship& r : schema.relationshipsFrom(origin.name))
            if (r.target == target && (hint.isEmpty() || matchesHint(r, hint)))
                candidates << r;
    }
    if (candidates.size() == 1)
        return candidates.first();
    // A table whose key refers to itself has that key both ways: embedded without a hint it gives
    // the rows that refer to each row (one-to-many), and with a hint (the key, its column) the row
    // each refers to (many-to-one).
    if (candidates.size() == 2 && origin.name == target && candidates[0].constraintName == candidates[1].constraintName
        && candidates[0].fkOnOrigin != candidates[1].fkOnOrigin) {
        for (const Relationship& r : candidates)
            if (r.fkOnOrigin == !hint.isEmpty())
                return r;
    }
    if (candidates.isEmpty()) {
        const QString using_ = hint.isEmpty() ? QString() : QStringLiteral(" using the hint '%1'").arg(hint);
        throw RestError(400, QStringLiteral("PGRST200"),
                        QStringLiteral("Could not find a relationship between '%1' and '%2' in the schema cache")
                            .arg(origin.name, target),
                        QStringLiteral("Searched for a foreign key relationship between '%1' and '%2'%3 in the schema "
                                       "'public', but no matches were found.")
                            .arg(origin.name, target, using_));
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Relationship& a, const Relationship& b) { return a.description() < b.description(); });
    QJsonArray details;
    QStringList options;
    for (const Relationship& r : candidates) {
        details.append(QJsonObject{{QStringLiteral("cardinality"), r.cardinalityName()},
                                   {QStringLiteral("embedding"), QStringLiteral("%1 with %2").arg(origin.name, target)},
                                   {QStringLiteral("relationship"), r.description()}});
        const QString name = r.cardinality == Cardinality::ManyToMany ? r.junction : r.constraintName;
        const QString option = QStringLiteral("'%1!%2'").arg(target, name);
        if (!options.contains(option))
            options << option;
    }
    throw RestError(300, QStringLiteral("PGRST201"),
                    QStringLiteral("Could not embed because more than one relationship was found for '%1' and '%2'")
                        .arg(origin.name, target),
                    details,
                    QStringLiteral("Try changing '%1' to one of the following: %2. Find the desired relationship "
                                   "in the 'details' key.")
                        .arg(target, options.join(QStringLiteral(", "))));
}

ReadNode ReadPlanner::plan(const Schema& schema, const Table& root, const ApiQuery& query)
{
    static const QList<SelectItem> star = {SelectItem{SelectItem::Kind::Star, {}, {}, {}, false, {}}};
    ReadNode tree = buildNode(schema, root, query.select ? *query.select : star);

    for (auto it = query.resources.constBegin(); it != query.resources.constEnd(); ++it) {
        ReadNode* node = &tree;
        if (!it.key().isEmpty()) {
            for (const QString& segment : it.key().split(u'.')) {
                const int child = findChild(*node, segment);
                if (child < 0)
                    throw notEmbedded(segment);
                node = &node->children[size_t(child)];
            }
        }
        const ResourceOptions& options = it.value();
        for (const Condition& c : options.conditions)
            node->conditions.push_back(resolveCondition(*node, c));
        if (options.order)
            applyOrder(*node, *options.order);
        if (node != &tree) {
            node->limit = options.limit;
            node->offset = options.offset;
        }
    }
    return tree;
}

} // namespace localbase::rest
