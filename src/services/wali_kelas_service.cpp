#include "services/wali_kelas_service.h"

#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"

#include <QJsonObject>
#include <QJsonValue>

WaliKelasService::WaliKelasService() : WaliKelasService(supabase::SupabaseClient::instance()) {}

WaliKelasService::WaliKelasService(supabase::SupabaseClient& client) : m_client(&client) {}

QCoro::Task<std::optional<ClassModel>> WaliKelasService::getMyClass(QString userId)
{
    auto query = m_client->from(QStringLiteral("classes")).select(QStringLiteral("*"));
    query.eq(QStringLiteral("wali_kelas_id"), userId).maybeSingle();
    const QJsonValue found = co_await query.execute();
    if (found.isNull() || found.isUndefined())
        co_return std::nullopt;
    co_return ClassModel::fromMap(found.toObject());
}
