/*
 * Builds table queries and one remote procedure call for the ranking data and turns the JSON
 * replies into models. The reads share one path: build a query, await its reply, run the rows
 * through fromMap. getScoresByConfig is put together from getCategories and getScoresByCategory,
 * so it reads the categories once and then the scores of one category after another. Arguments
 * come in by value because a coroutine's frame has to own them while it is suspended.
 */
#include "services/ranking_service.h"

#include "models/row_reader.h"
#include "supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

const QString kRankingConfigColumns = QStringLiteral("*, classes(name)");

} // namespace

RankingService::RankingService() : RankingService(supabase::SupabaseClient::instance()) {}

RankingService::RankingService(supabase::SupabaseClient& client) : m_client(&client) {}

QCoro::Task<std::optional<RankingConfigModel>> RankingService::getConfig(QString classId, int semester,
                                                                         QString academicYear)
{
    auto query = m_client->from(QStringLiteral("ranking_configs")).select(kRankingConfigColumns);
    query.eq(QStringLiteral("class_id"), classId)
        .eq(QStringLiteral("semester"), semester)
        .eq(QStringLiteral("academic_year"), academicYear)
        .maybeSingle();
    const QJsonValue found = co_await query.execute();
    if (!found.isObject())
        co_return std::nullopt;
    co_return RankingConfigModel::fromMap(found.toObject());
}

QCoro::Task<RankingConfigModel> RankingService::createConfig(QString classId, int semester, QString academicYear)
{
    // The row holds just the three columns of the conflict key, so meeting an existing
    // configuration gives the upsert nothing else to overwrite.
    const QJsonObject row{{QStringLiteral("class_id"), classId},
                          {QStringLiteral("semester"), semester},
                          {QStringLiteral("academic_year"), academicYear}};
    auto query = m_client->from(QStringLiteral("ranking_configs"))
                     .upsert(row, QStringLiteral("class_id,semester,academic_year"));
    // Asking for the columns back returns the stored row with the class name joined in, which the
    // sent row lacks.
    query.select(kRankingConfigColumns).single();
    const QJsonValue stored = co_await query.execute();
    co_return RankingConfigModel::fromMap(stored.toObject());
}

QCoro::Task<QList<RankingCategoryModel>> RankingService::getCategories(QString configId)
{
    auto query = m_client->from(QStringLiteral("ranking_categories")).select(QStringLiteral("*"));
    query.eq(QStringLiteral("config_id"), configId).order(QStringLiteral("sort_order"), true);
    const QJsonValue rows = co_await query.execute();
    QList<RankingCategoryModel> categories;
    for (const QJsonObject& r : row::objects(rows.toArray()))
        categories << RankingCategoryModel::fromMap(r);
    co_return categories;
}

QCoro::Task<> RankingService::syncCategories(QList<RankingCategoryModel> categories, QString configId)
{
    QJsonArray list;
    for (const RankingCategoryModel& c : categories) {
        QJsonObject item{{QStringLiteral("name"), c.name}, {QStringLiteral("weight"), c.weight}};
        // The id is sent only for a category that already has one; its absence marks the entry as
        // new. No position is sent, so the array's order is what carries the order.
        if (!c.id.isEmpty())
            item.insert(QStringLiteral("id"), c.id);
        list.append(item);
    }
    co_await m_client
        ->rpc(QStringLiteral("sync_ranking_categories"),
              QJsonObject{{QStringLiteral("p_config_id"), configId}, {QStringLiteral("p_categories"), list}})
        .execute();
}

QCoro::Task<QList<RankingScoreModel>> RankingService::getScoresByCategory(QString categoryId)
{
    auto query =
        m_client->from(QStringLiteral("ranking_scores")).select(QStringLiteral("*, students(full_name, nisn)"));
    query.eq(QStringLiteral("category_id"), categoryId).order(QStringLiteral("students(full_name)"));
    const QJsonArray rows = co_await query.fetchAll();
    QList<RankingScoreModel> scores;
    for (const QJsonObject& r : row::objects(rows))
        scores << RankingScoreModel::fromMap(r);
    co_return scores;
}

QCoro::Task<QMap<QString, QList<RankingScoreModel>>> RankingService::getScoresByConfig(QString configId)
{
    // Copied before the first wait: after it `this` may be gone, while the copy lives in the
    // coroutine's frame and serves the remaining calls.
    RankingService self = *this;
    const QList<RankingCategoryModel> categories = co_await self.getCategories(configId);
    QMap<QString, QList<RankingScoreModel>> scores;
    for (const RankingCategoryModel& c : categories)
        scores.insert(c.id, co_await self.getScoresByCategory(c.id));
    co_return scores;
}

QCoro::Task<> RankingService::inputScoresBulk(QString categoryId, QMap<QString, double> scores)
{
    // A map holds a student once, so the request cannot name the same category and student twice,
    // which an upsert on that key would refuse.
    QJsonArray rows;
    for (auto it = scores.cbegin(); it != scores.cend(); ++it)
        rows.append(QJsonObject{{QStringLiteral("category_id"), categoryId},
                                {QStringLiteral("student_id"), it.key()},
                                {QStringLiteral("score"), it.value()}});
    co_await m_client->from(QStringLiteral("ranking_scores"))
        .upsert(rows, QStringLiteral("category_id,student_id"))
        .execute();
}
