#pragma once
// Checks a parsed query against the schema cache and turns it into a tree of ReadNodes: the
// columns and embeds to return, the conditions and orders of every resource, with every name
// resolved to a table, column or relationship of the cache.
#include "query_parser.h"
#include "schema.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace localbase::rest {

struct PlanCondition {
    enum class Kind { Filter, EmbedNull, And, Or };
    Kind kind = Kind::Filter;
    bool negated = false; // and/or: NOT (...); embed null: "not.is.null"
    QString column;       // filter: a column of the node's table
    FilterOp op;          // filter
    int child = -1;       // embed null: the child whose presence is tested
    std::vector<PlanCondition> children;
};

struct PlanField {
    QString key;    // key in the JSON object
    QString column; // a column of the node's table, or empty for an embed
    int child = -1; // an embed: index into ReadNode::children
};

struct PlanOrder {
    QString column;    // a column of the node's table, or of the child when child >= 0
    int child = -1;    // ordering by a to-one child's column: that child
    int exported = -1; // index into the child's exports
    bool descending = false;
    OrderTerm::Nulls nulls = OrderTerm::Nulls::Default;
};

struct ReadNode {
    const Table* table = nullptr;
    Relationship relationship; // how this node joins its parent (not for the root)
    QString name;              // the relation name as requested
    QString key;               // alias, or the name
    bool inner = false;
    QList<PlanField> fields;
    std::vector<PlanCondition> conditions;
    QList<PlanOrder> order;
    std::optional<qint64> limit;
    std::optional<qint64> offset;
    QStringList exports; // columns the parent orders by (to-one children)
    std::vector<ReadNode> children;

    bool toOne() const { return relationship.toOne(); }
};

class ReadPlanner {
public:
    // `root` is the table (or a function's row shape) the request reads; `select` defaults to "*".
    static ReadNode plan(const Schema& schema, const Table& root, const ApiQuery& query);

    // The relationship an embed names from `origin`, or PGRST200/PGRST201.
    static Relationship resolve(const Schema& schema, const Table& origin, const QString& target, const QString& hint);
};

} // namespace localbase::rest
