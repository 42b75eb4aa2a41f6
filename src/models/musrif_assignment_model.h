#pragma once
// A boarding supervisor's room (rows of `musrif_room_assignments`) with the supervisor embedded
// as `users(full_name, email)` and the room as `rooms(name, code)`.
#include <QJsonObject>
#include <QString>
#include <optional>

class MusrifAssignmentModel {
public:
    QString id;
    QString userId;
    QString roomId;
    // The embedded names, "-" when the embedded row or its name is missing (as the list shows it).
    QString musrifName;
    QString roomName;
    std::optional<QString> musrifEmail;
    std::optional<QString> roomCode;

    // Fails when `id`, `user_id` or `room_id` is missing or not text, or a present value has
    // another type than its column's.
    static MusrifAssignmentModel fromMap(const QJsonObject& row);
    // user_id and room_id: the row an assignment is created from.
    QJsonObject toMap() const;
};
