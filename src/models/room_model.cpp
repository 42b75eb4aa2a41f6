/*
 * Turns a backend row into a room record and back, and gives the label for its gender code.
 * Reading goes through the typed row readers, so a value of the wrong type throws before a room is
 * returned.
 */
#include "models/room_model.h"

#include "models/row_reader.h"

RoomModel RoomModel::fromMap(const QJsonObject& row)
{
    RoomModel r;
    r.id = row::requireText(row, QStringLiteral("id"));
    r.name = row::requireText(row, QStringLiteral("name"));
    r.code = row::optText(row, QStringLiteral("code"));
    r.gender = row::optText(row, QStringLiteral("gender"));
    // A row without a capacity (a narrower select) is a room of capacity 0; a mistyped one still fails.
    r.capacity = row::optInt(row, QStringLiteral("capacity")).value_or(0);
    // Read only for its check: the result is dropped, but a text that is no date-time still fails
    // the row.
    row::optDateTimeStrict(row, QStringLiteral("created_at"));
    return r;
}

QJsonObject RoomModel::toMap() const
{
    return {
        {QStringLiteral("name"), name},
        {QStringLiteral("code"), row::toJson(code)},
        {QStringLiteral("gender"), row::toJson(gender)},
        {QStringLiteral("capacity"), capacity},
    };
}

QString RoomModel::genderLabel() const
{
    // An empty optional equals no text, so none falls through both tests to the mixed label.
    if (gender == QStringLiteral("L"))
        return QStringLiteral("Putra");
    if (gender == QStringLiteral("P"))
        return QStringLiteral("Putri");
    return QStringLiteral("Campur");
}
