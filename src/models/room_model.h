#pragma once
// A dormitory room of the boarding house (rows of `rooms`).
#include <QJsonObject>
#include <QString>
#include <optional>

class RoomModel {
public:
    QString id; // "" for a room not stored yet
    QString name;
    std::optional<QString> code;
    std::optional<QString> gender; // "L" (boys), "P" (girls), none for a mixed room
    int capacity = 0;

    // Fails when `id`, `name` or `capacity` is missing or of another type, or `created_at` is not a
    // date-time text.
    static RoomModel fromMap(const QJsonObject& row);
    // name, code, gender and capacity (none as null); the id is never written.
    QJsonObject toMap() const;

    // "Putra" for "L", "Putri" for "P", "Campur" otherwise.
    QString genderLabel() const;

    // The same room when the ids are equal, whatever the other fields hold: a room chosen from one
    // list is found again in a list loaded later.
    friend bool operator==(const RoomModel& a, const RoomModel& b) { return a.id == b.id; }
};
