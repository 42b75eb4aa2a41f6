/*
 * Reads a ranking category from a backend row and writes it back for saving. The creation time is
 * read but not written.
 */
#include "models/ranking_category_model.h"

#include "models/row_reader.h"

RankingCategoryModel RankingCategoryModel::fromMap(const QJsonObject& row)
{
    RankingCategoryModel c;
    c.id = row::requireText(row, QStringLiteral("id"));
    c.configId = row::requireText(row, QStringLiteral("config_id"));
    c.name = row::requireText(row, QStringLiteral("name"));
    // Read as an optional so that an absent weight is told apart from a weight of 0, which is
    // accepted.
    const std::optional<int> weight = row::optInt(row, QStringLiteral("weight"));
    if (!weight)
        throw RowFormatException(QStringLiteral("kolom 'weight' tidak ada"));
    c.weight = *weight;
    c.sortOrder = row::optInt(row, QStringLiteral("sort_order"));
    c.createdAt = row::optDateTimeStrict(row, QStringLiteral("created_at"));
    return c;
}

QJsonObject RankingCategoryModel::toMap() const
{
    QJsonObject map{{QStringLiteral("config_id"), configId},
                    {QStringLiteral("name"), name},
                    {QStringLiteral("weight"), weight},
                    {QStringLiteral("sort_order"), row::toJson(sortOrder)}};
    // A category not stored yet sends no id key at all, not an empty text.
    if (!id.isEmpty())
        map.insert(QStringLiteral("id"), id);
    return map;
}
