#include "supabase/postgrest_query_builder.h"

#include "supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace supabase {

PostgrestQueryBuilder::PostgrestQueryBuilder(SupabaseClient* client, QString table)
    : m_client(client)
    , m_table(std::move(table))
{
}

PostgrestFilterBuilder PostgrestQueryBuilder::select(const QString& columns, Count count, bool head) const
{
    PostgrestFilterBuilder::State state;
    state.client = m_client;
    state.path = QString::fromLatin1(PostgrestSyntax::encode(m_table));
    state.method = head ? QByteArray("HEAD") : QByteArray("GET");
    state.head = head;
    state.count = count;
    state.params.append({QStringLiteral("select"), PostgrestSyntax::cleanColumns(columns)});
    return PostgrestFilterBuilder(std::move(state));
}

PostgrestFilterBuilder::State PostgrestQueryBuilder::write(const QByteArray& method, const QJsonValue& values) const
{
    PostgrestFilterBuilder::State state;
    state.client = m_client;
    state.path = QString::fromLatin1(PostgrestSyntax::encode(m_table));
    state.method = method;
    if (method != "DELETE") {
        state.hasBody = true;
        state.body = values.isArray() ? QJsonDocument(values.toArray()).toJson(QJsonDocument::Compact)
                                      : QJsonDocument(values.toObject()).toJson(QJsonDocument::Compact);
    }
    return state;
}

PostgrestFilterBuilder PostgrestQueryBuilder::insert(const QJsonValue& values) const
{
    return PostgrestFilterBuilder(write("POST", values));
}

PostgrestFilterBuilder PostgrestQueryBuilder::upsert(const QJsonValue& values, const QString& onConflict,
                                                     bool ignoreDuplicates) const
{
    PostgrestFilterBuilder::State state = write("POST", values);
    state.resolution = ignoreDuplicates ? QStringLiteral("ignore-duplicates") : QStringLiteral("merge-duplicates");
    const QString columns = QString(onConflict).remove(QRegularExpression(QStringLiteral("\\s+")));
    if (!columns.isEmpty())
        state.params.append({QStringLiteral("on_conflict"), columns});
    return PostgrestFilterBuilder(std::move(state));
}

PostgrestFilterBuilder PostgrestQueryBuilder::update(const QJsonObject& values) const
{
    return PostgrestFilterBuilder(write("PATCH", values));
}

PostgrestFilterBuilder PostgrestQueryBuilder::delete_() const
{
    return PostgrestFilterBuilder(write("DELETE", QJsonValue()));
}

} // namespace supabase
