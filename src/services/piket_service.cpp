#include "services/piket_service.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>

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

QCoro::Task<bool> PiketService::isUserScheduledForPiketToday(QString userId)
{
    co_return co_await isUserScheduledForPiket(userId, platform::Services::clock().now());
}

QCoro::Task<QList<ClassModel>> PiketService::getClasses()
{
    auto query = m_client->from(QStringLiteral("classes")).select(QStringLiteral("*"));
    query.order(QStringLiteral("name"));
    const QJsonArray rows = co_await query.fetchAll();
    QList<ClassModel> classes;
    classes.reserve(rows.size());
    for (const QJsonValue& v : rows)
        classes.append(ClassModel::fromMap(v.toObject()));
    sortClasses(classes);
    co_return classes;
}

void PiketService::sortClasses(QList<ClassModel>& classes)
{
    std::stable_sort(classes.begin(), classes.end(), [](const ClassModel& a, const ClassModel& b) {
        const int ga = a.grade.value_or(9999);
        const int gb = b.grade.value_or(9999);
        if (ga != gb)
            return ga < gb;
        return a.name < b.name;
    });
}

QCoro::Task<QList<PiketScheduleModel>> PiketService::getAllPiketSchedules()
{
    auto query = m_client->from(QStringLiteral("piket_schedule")).select(QStringLiteral("*, users(full_name)"));
    query.order(QStringLiteral("day")).order(QStringLiteral("users(full_name)"));
    const QJsonArray rows = co_await query.fetchAll();
    QList<PiketScheduleModel> schedules;
    schedules.reserve(rows.size());
    for (const QJsonValue& v : rows)
        schedules.append(PiketScheduleModel::fromMap(v.toObject()));
    co_return schedules;
}
