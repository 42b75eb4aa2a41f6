#pragma once
// Parses the query string of a REST request (select, filters, logic trees, order, limit/offset,
// on_conflict, columns) into an ApiQuery, without looking at the schema. Errors are RestErrors
// (PGRST100 for syntax).
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace localbase::rest {

struct SelectItem {
    enum class Kind { Star, Column, Embed };
    Kind kind = Kind::Column;
    QString name;  // column or relation name
    QString alias; // empty when none
    QString hint;  // embed: foreign key, column or junction named after '!'
    bool inner = false;
    QList<SelectItem> children; // embed: its own select list (may be empty)
};

struct FilterOp {
    QString op; // eq, neq, gt, gte, lt, lte, like, ilike, match, imatch, in, is, isdistinct,
                // cs, cd, ov, fts, plfts, phfts, wfts
    bool negated = false;
    QString value;    // the operand (in: unused; is: null/true/false/unknown, lower-cased)
    QStringList list; // in: the items
    QString language; // full-text operators: the optional configuration
};

// A condition on one resource: a filter on a field, or an and/or tree of conditions.
struct Condition {
    enum class Kind { Filter, And, Or };
    Kind kind = Kind::Filter;
    bool negated = false; // and/or trees only; a filter carries its own negation in op
    QString field;        // filter: the column (or embedded resource, for is.null)
    FilterOp op;
    std::vector<Condition> children;
};

struct OrderTerm {
    enum class Nulls { Default, First, Last };
    QString relation; // non-empty for "relation(column)"
    QString column;
    bool descending = false;
    Nulls nulls = Nulls::Default;
};

// What the query string says about one resource: the root ("") or an embed path ("a.b").
struct ResourceOptions {
    std::vector<Condition> conditions;
    std::optional<QList<OrderTerm>> order;
    std::optional<qint64> limit;
    std::optional<qint64> offset;
};

struct ApiQuery {
    std::optional<QList<SelectItem>> select; // absent means "*"
    QMap<QString, ResourceOptions> resources;
    std::optional<QStringList> onConflict;
    std::optional<QStringList> columns;
};

class QueryParser {
public:
    static ApiQuery parse(const QByteArray& rawQuery);

    static QList<SelectItem> parseSelect(const QString& text);
    static QList<OrderTerm> parseOrder(const QString& text);
    static FilterOp parseFilter(const QString& text);
    // The value of an or=/and= parameter, "(a.eq.1,and(b.gt.2,c.is.null))".
    static Condition parseLogic(bool isOr, bool negated, const QString& text);
    // A comma-separated list of column names (on_conflict, columns); blanks around names are trimmed.
    static QStringList parseColumnList(const QString& parameter, const QString& text);
    // A parameter name split at '.' into its embed path and last segment; quoted segments are unquoted.
    static QStringList parseKeyPath(const QString& key);
};

} // namespace localbase::rest
