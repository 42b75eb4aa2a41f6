#include "models/period_setting_model.h"

#include "models/row_reader.h"

PeriodSettingModel PeriodSettingModel::fromMap(const QJsonObject& row)
{
    PeriodSettingModel p;
    p.id = row::requireText(row, QStringLiteral("id"));
    p.levelName = row::requireText(row, QStringLiteral("level_name"));
    p.startTime = row::requireText(row, QStringLiteral("start_time"));
    p.endTime = row::requireText(row, QStringLiteral("end_time"));
    p.sortOrder = row::optInt(row, QStringLiteral("sort_order")).value_or(0);
    p.isBreak = row::optBool(row, QStringLiteral("is_break")).value_or(false);
    row::optDateTimeStrict(row, QStringLiteral("created_at"));
    return p;
}

QJsonObject PeriodSettingModel::toMap() const
{
    return {{QStringLiteral("level_name"), levelName},
            {QStringLiteral("start_time"), startTime},
            {QStringLiteral("end_time"), endTime},
            {QStringLiteral("sort_order"), sortOrder},
            {QStringLiteral("is_break"), isBreak}};
}
