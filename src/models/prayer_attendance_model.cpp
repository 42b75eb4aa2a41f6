/*
 * Builds a prayer mark from a nested backend row and makes changed copies of it. Reading goes down
 * the embedded levels student, placement, room, supervisor assignment and user, and stops at the
 * first one that is absent, handing back what was filled so far.
 */
#include "models/prayer_attendance_model.h"

#include "models/row_reader.h"

#include <QJsonArray>

namespace {

// The first object of an embedded list, none for a missing, empty or non-list value.
std::optional<QJsonObject> firstEmbedded(const QJsonObject& row, const QString& key)
{
    const QJsonValue value = row.value(key);
    // Only the first entry is looked at: a list such as [5, {...}] gives none although an object
    // follows.
    if (!value.isArray() || value.toArray().isEmpty() || !value.toArray().first().isObject())
        return std::nullopt;
    return value.toArray().first().toObject();
}

} // namespace

PrayerAttendanceModel PrayerAttendanceModel::fromMap(const QJsonObject& row)
{
    PrayerAttendanceModel r;
    r.id = row::requireText(row, QStringLiteral("id"));
    r.studentId = row::requireText(row, QStringLiteral("student_id"));
    r.prayerType = row::requireText(row, QStringLiteral("prayer_type"));
    // The text is read once just to demand that the column holds text, before the next line reads
    // it as a day.
    row::requireText(row, QStringLiteral("date"));
    r.date = row::requireDay(row, QStringLiteral("date"));
    r.status = row::requireText(row, QStringLiteral("status"));
    r.notes = row::optText(row, QStringLiteral("notes"));
    r.createdBy = row::optText(row, QStringLiteral("created_by"));
    r.createdAt = row::optDateTimeStrict(row, QStringLiteral("created_at"));
    r.updatedBy = row::optText(row, QStringLiteral("updated_by"));
    r.updatedAt = row::optDateTimeStrict(row, QStringLiteral("updated_at"));
    // The mark's own columns are complete by here, so the early returns below lose only joined
    // names and the room.
    const std::optional<QJsonObject> student = row::optObject(row, QStringLiteral("students"));
    if (!student)
        return r;
    r.studentName = row::optText(*student, QStringLiteral("full_name"));
    r.studentNis = row::optText(*student, QStringLiteral("nis"));
    r.studentNisn = row::optText(*student, QStringLiteral("nisn"));
    const std::optional<QJsonObject> placement = firstEmbedded(*student, QStringLiteral("student_rooms"));
    if (!placement)
        return r;
    r.roomId = row::optText(*placement, QStringLiteral("room_id"));
    const std::optional<QJsonObject> room = row::optObject(*placement, QStringLiteral("rooms"));
    if (!room)
        return r;
    r.roomName = row::optText(*room, QStringLiteral("name"));
    const std::optional<QJsonObject> assignment = firstEmbedded(*room, QStringLiteral("musrif_room_assignments"));
    if (!assignment)
        return r;
    if (const std::optional<QJsonObject> user = row::optObject(*assignment, QStringLiteral("users")))
        r.musrifName = row::optText(*user, QStringLiteral("full_name"));
    return r;
}

// An omitted argument means keep, so a room field can't be set back to none through this call. An
// empty text counts as given: passing "" as status makes the copy's status not filled.
PrayerAttendanceModel PrayerAttendanceModel::copyWith(std::optional<QString> status, std::optional<QString> roomId,
                                                      std::optional<QString> roomName,
                                                      std::optional<QString> musrifName) const
{
    PrayerAttendanceModel copy = *this;
    if (status)
        copy.status = *status;
    if (roomId)
        copy.roomId = roomId;
    if (roomName)
        copy.roomName = roomName;
    if (musrifName)
        copy.musrifName = musrifName;
    return copy;
}
