#pragma once
// What the boarding data service's source files share: the write guard, the id lists of `in`
// filters and the check that a write reached a row.
#include "helpers/app_exception.h"
#include "services/write_failures.h"

#include "supabase/postgrest_syntax.h"
#include "supabase/supabase_exception.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>

namespace musrif_detail {

// Inside a catch block: the services' one write guard.
[[noreturn]] inline void rethrowWrite(const QString& prefix) { rethrowGuarded(prefix); }

// Inside a catch block, for the operations whose other failures pass unchanged.
[[noreturn]] inline void rethrowBackend(const QString& prefix)
{
    try {
        throw;
    } catch (const supabase::PostgrestException& e) {
        throw AppException(prefix, e.message());
    }
}

inline QList<supabase::FilterValue> idValues(const QStringList& ids)
{
    QList<supabase::FilterValue> values;
    values.reserve(ids.size());
    for (const QString& id : ids)
        values << id;
    return values;
}

template <typename Record> QList<Record> records(const QJsonArray& rows)
{
    QList<Record> list;
    list.reserve(rows.size());
    for (const auto& row : rows)
        list << Record::fromMap(row.toObject());
    return list;
}

} // namespace musrif_detail
