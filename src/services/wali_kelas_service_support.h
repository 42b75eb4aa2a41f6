#pragma once
// What the homeroom data service's source files share: the write error convention, reading a
// reply's rows and the check that a write reached a row.
#include "services/app_exception.h"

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
        throw AppException(prefix + e.message());
    } catch (const std::exception&) {
        throw;
    } catch (...) {
        throw AppException(QStringLiteral("Terjadi kesalahan: kegagalan tak dikenal"));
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

// An update or delete that the access rules hide from the caller changes nothing and answers
// with no rows; that is a refusal, not a success.
inline void requireWritten(const QJsonValue& returned)
{
    if (returned.toArray().isEmpty())
        throw supabase::PostgrestException(QStringLiteral("data tidak ditemukan atau Anda tidak berhak mengubahnya"),
                                           QStringLiteral("42501"), QString(), QString(), 403);
}

} // namespace wali_kelas_detail
