#include "services/admin_service.h"

#include "supabase/supabase_client.h"

#include <QJsonObject>

AdminService::AdminService() : AdminService(supabase::SupabaseClient::instance()) {}

AdminService::AdminService(supabase::SupabaseClient& client) : m_client(&client) {}

QCoro::Task<std::optional<QString>> AdminService::getConfig(QString key)
{
    auto query = m_client->from(QStringLiteral("app_config")).select(QStringLiteral("value"));
    query.eq(QStringLiteral("key"), key).maybeSingle();
    const QJsonValue found = co_await query.execute();
    const QJsonValue value = found.toObject().value(QStringLiteral("value"));
    if (!value.isString())
        co_return std::optional<QString>();
    co_return std::optional<QString>(value.toString());
}

QCoro::Task<std::optional<QString>> AdminService::getLogoUrl()
{
    QString logoKey = QStringLiteral("logo_url");
    std::optional<QString> logo = co_await getConfig(std::move(logoKey));
    if (logo && !logo->isEmpty())
        co_return logo;
    QString fallbackKey = QStringLiteral("logo_base64");
    co_return co_await getConfig(std::move(fallbackKey));
}
