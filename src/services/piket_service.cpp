#include "services/piket_service.h"

#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonValue>

PiketService::PiketService() : PiketService(supabase::SupabaseClient::instance()) {}

PiketService::PiketService(supabase::SupabaseClient& client) : m_client(&client) {}

QCoro::Task<bool> PiketService::isUserScheduledForPiket(QString userId, QDateTime date)
{
    const int weekday = date.date().dayOfWeek();
    auto query = m_client->from(QStringLiteral("piket_schedule")).select(QStringLiteral("id"));
    query.eq(QStringLiteral("user_id"), userId).eq(QStringLiteral("day"), weekday).limit(1);
    const QJsonValue rows = co_await query.execute();
    co_return !rows.toArray().isEmpty();
}
