#pragma once
// What the homeroom data service's source files share: the write error convention and reading a
// reply's rows (the check that a write reached a row is write_failures.h's requireWritten).
#include "helpers/app_exception.h"
#include "services/write_failures.h"

#include "supabase/supabase_exception.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <exception>

namespace wali_kelas_detail {

// Inside a catch block: a backend error becomes `prefix` and its message; other exceptions pass.
[[noreturn]] inline void rethrowWrite(const QString& prefix)
{
    try {
        throw;
    } catch (const supabase::PostgrestException& e) {
        throw AppException(prefix, e.message());
    } catch (const std::exception&) {
        throw;
    } catch (...) {
        throw AppException(QStringLiteral("Terjadi kesalahan: "), QStringLiteral("kegagalan tak dikenal"));
    }
}

inline QList<QJsonObject> plainRows(const QJsonValue& value)
{
    QList<QJsonObject> rows;
    for (const QJsonValue& v : value.toArray())
        rows.append(v.toObject());
    return rows;
}

template <typename Model> QList<Model> modelRows(const QJsonValue& value)
{
    QList<Model> rows;
    for (const QJsonValue& v : value.toArray())
        rows.append(Model::fromMap(v.toObject()));
    return rows;
}

template <typename Model> QList<Model> recordsOf(const QJsonArray& rows) { return modelRows<Model>(QJsonValue(rows)); }

} // namespace wali_kelas_detail
