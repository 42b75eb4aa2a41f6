#include "models/musrif_assignment_model.h"

#include "models/row_reader.h"

MusrifAssignmentModel MusrifAssignmentModel::fromMap(const QJsonObject& row)
{
    const QString none = QStringLiteral("-");
    MusrifAssignmentModel a;
    a.id = row::requireText(row, QStringLiteral("id"));
    a.userId = row::requireText(row, QStringLiteral("user_id"));
    a.roomId = row::requireText(row, QStringLiteral("room_id"));
    a.musrifName = none;
    a.roomName = none;
    if (const auto user = row::optObject(row, QStringLiteral("users"))) {
        a.musrifName = row::textOr(*user, QStringLiteral("full_name"), none);
        a.musrifEmail = row::optText(*user, QStringLiteral("email"));
    }
    if (const auto room = row::optObject(row, QStringLiteral("rooms"))) {
        a.roomName = row::textOr(*room, QStringLiteral("name"), none);
        a.roomCode = row::optText(*room, QStringLiteral("code"));
    }
    row::optDateTimeStrict(row, QStringLiteral("created_at"));
    return a;
}

QJsonObject MusrifAssignmentModel::toMap() const
{
    return {{QStringLiteral("user_id"), userId}, {QStringLiteral("room_id"), roomId}};
}
