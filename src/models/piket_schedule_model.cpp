/*
 * Builds one roster entry from a backend row, taking the officer's name from the embedded user
 * when there is one.
 */
#include "models/piket_schedule_model.h"

#include "models/row_reader.h"

PiketScheduleModel PiketScheduleModel::fromMap(const QJsonObject& row)
{
    PiketScheduleModel p;
    p.id = row::requireText(row, QStringLiteral("id"));
    p.userId = row::requireText(row, QStringLiteral("user_id"));
    p.day = row::requireInt(row, QStringLiteral("day"));
    if (const std::optional<QJsonObject> user = row::optObject(row, QStringLiteral("users")))
        p.fullName = row::optText(*user, QStringLiteral("full_name"));
    // Checked for its form only; the model has no field for it.
    row::optDateTimeStrict(row, QStringLiteral("created_at"));
    return p;
}
