/*
 * Builds a ranking configuration from a backend row: the required keys first, then the class name
 * from the embedded class, then the two times.
 */
#include "models/ranking_config_model.h"

#include "models/row_reader.h"

RankingConfigModel RankingConfigModel::fromMap(const QJsonObject& row)
{
    RankingConfigModel c;
    c.id = row::requireText(row, QStringLiteral("id"));
    c.classId = row::requireText(row, QStringLiteral("class_id"));
    c.semester = row::requireInt(row, QStringLiteral("semester"));
    c.academicYear = row::requireText(row, QStringLiteral("academic_year"));
    // Without the embedded class the name stays none, and the row is still accepted.
    if (const std::optional<QJsonObject> klass = row::optObject(row, QStringLiteral("classes")))
        c.className = row::optText(*klass, QStringLiteral("name"));
    c.createdAt = row::optDateTimeStrict(row, QStringLiteral("created_at"));
    c.updatedAt = row::optDateTimeStrict(row, QStringLiteral("updated_at"));
    return c;
}
