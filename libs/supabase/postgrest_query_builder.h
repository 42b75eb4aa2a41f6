#pragma once
// The start of a REST request on one table: a read or one kind of write, each giving a
// PostgrestFilterBuilder for its filters and shape.
#include "supabase/postgrest_filter_builder.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace supabase {

class PostgrestQueryBuilder {
public:
    PostgrestQueryBuilder(SupabaseClient* client, QString table);

    // Reads `columns` (whitespace outside double quotes is removed; embeds such as
    // "*, classes(name), users!classes_wali_kelas_id_fkey(full_name)" and "students!inner(nis)").
    // With `count` the reply carries the total; with `head` only the total is asked for.
    PostgrestFilterBuilder select(const QString& columns = QStringLiteral("*"), Count count = Count::None,
                                  bool head = false) const;
    // Inserts one object or an array of objects (of the same keys).
    PostgrestFilterBuilder insert(const QJsonValue& values) const;
    // Inserts, or on a conflict of `onConflict` (columns joined by ","; the primary key when empty)
    // updates only the columns sent, or with `ignoreDuplicates` leaves the stored row alone.
    PostgrestFilterBuilder upsert(const QJsonValue& values, const QString& onConflict = {},
                                  bool ignoreDuplicates = false) const;
    // Updates the rows the filters match with the columns of `values`.
    PostgrestFilterBuilder update(const QJsonObject& values) const;
    // Deletes the rows the filters match.
    PostgrestFilterBuilder delete_() const;

private:
    PostgrestFilterBuilder::State write(const QByteArray& method, const QJsonValue& values) const;

    SupabaseClient* m_client;
    QString m_table;
};

} // namespace supabase
