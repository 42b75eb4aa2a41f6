#pragma once
// Checks the JSON body of a write and generates the INSERT (or upsert), UPDATE and DELETE
// statements. The body travels as one JSON parameter that PostgreSQL turns into rows of the
// table's type, so every value is converted by the column's own type.
#include "schema.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace localbase::rest {

struct WriteBody {
    QByteArray rows;     // a JSON array of objects
    QByteArray object;   // the JSON object of a PATCH
    QStringList columns; // the columns the body writes
    int count = 0;       // objects in the body
};

struct ConflictAction {
    QStringList target; // the conflict columns
    bool update = true; // merge-duplicates; false for ignore-duplicates
};

class MutationBuilder {
public:
    // A POST body: one object or an array of objects with the same keys (all keys when `columns`
    // is given: then only those columns are written). Throws PGRST102 / PGRST204.
    static WriteBody insertBody(const QByteArray& body, const Table& table, const std::optional<QStringList>& columns);
    // A PATCH body: one object. Throws PGRST102 / PGRST204.
    static WriteBody updateBody(const QByteArray& body, const Table& table);

    // `rowsParam` is the parameter ($n) that carries WriteBody::rows.
    static QString insert(const Table& table, const WriteBody& body, const QString& rowsParam,
                          const std::optional<ConflictAction>& conflict, bool returning);
    // `objectParam` is the parameter ($n) that carries WriteBody::object; `where` is over alias t0.
    static QString update(const Table& table, const WriteBody& body, const QString& objectParam, const QString& where,
                          bool returning);
    static QString remove(const Table& table, const QString& where, bool returning);
};

} // namespace localbase::rest
