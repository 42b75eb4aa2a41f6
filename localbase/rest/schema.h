#pragma once
// The schema cache's content: tables and views of schema public with their columns and keys, the
// relationships derived from foreign keys, and the functions callable as remote procedures.
#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QString>
#include <QStringList>

namespace localbase::rest {

struct Column {
    QString name;
    QString type; // format_type() of the column, e.g. "timestamp with time zone"
    bool nullable = true;
};

struct Table {
    QString name;
    bool isView = false;
    bool synthetic = false; // the row shape of a function's RETURNS TABLE, not a relation
    QList<Column> columns;
    QStringList primaryKey;
    QList<QStringList> uniqueKeys; // unique constraints and unique indexes on plain columns

    const Column* column(const QString& name) const;
    bool isUnique(const QStringList& columns) const; // the set equals the primary key or a unique key
};

struct ForeignKey {
    QString name; // constraint name
    QString table;
    QStringList columns;
    QString foreignTable;
    QStringList foreignColumns;
};

enum class Cardinality { ManyToOne, OneToMany, OneToOne, ManyToMany };

// A way to embed `target` into rows of `origin`.
struct Relationship {
    QString origin;
    QString target;
    Cardinality cardinality = Cardinality::ManyToOne;
    QString constraintName;    // the foreign key (direct), or the junction's key to the origin (M2M)
    QStringList originColumns; // direct: joined to targetColumns pairwise
    QStringList targetColumns;
    bool fkOnOrigin = false; // direct: the foreign key lives on the origin table
    // Many-to-many through a junction table.
    QString junction;
    QString junctionTargetConstraint;
    QStringList junctionOriginColumns; // junction columns referencing originColumns
    QStringList junctionTargetColumns; // junction columns referencing targetColumns

    bool toOne() const { return cardinality == Cardinality::ManyToOne || cardinality == Cardinality::OneToOne; }
    QString cardinalityName() const;
    QString description() const; // "<fk> using <origin>(<cols>) and <target>(<cols>)"
};

struct FunctionParam {
    QString name; // empty for an unnamed parameter
    QString type; // format_type() of the parameter
    bool hasDefault = false;
    bool variadic = false;
};

enum class ReturnShape { Void, Scalar, Composite };

struct Function {
    QString name;
    QList<FunctionParam> params; // IN, INOUT and VARIADIC parameters in order
    ReturnShape shape = ReturnShape::Scalar;
    bool returnsSet = false;
    QString returnType;  // format_type() of the return type
    QString returnTable; // for a composite of a table or view of schema public: its name
    Table returnColumns; // for any composite: the columns of one result row
    char volatility = 'v';
};

struct Schema {
    QHash<QString, Table> tables;
    QList<ForeignKey> foreignKeys;
    QMultiHash<QString, Function> functions;
    QMultiHash<QString, Relationship> relationshipsByOrigin;
    // The statement_timeout set on each API role (anon, authenticated, service_role) that has one,
    // in milliseconds. Taking on a role (SET ROLE) does not apply it, so requests set it themselves.
    QHash<QString, qint64> roleStatementTimeoutMs;
    quint64 generation = 0; // distinct for every reload: what was prepared for another is stale

    // The statement time limit of a request as `role`: the role's own, or `serverLimitMs` when
    // that is shorter or the role has none (0 for no limit).
    qint64 statementTimeoutMs(const QString& role, qint64 serverLimitMs) const;

    const Table* table(const QString& name) const;
    QList<Function> functionsNamed(const QString& name) const;
    QList<Relationship> relationshipsFrom(const QString& origin) const;

    // Derives relationshipsByOrigin from the tables and foreign keys; call after filling them.
    void deriveRelationships();
};

} // namespace localbase::rest
