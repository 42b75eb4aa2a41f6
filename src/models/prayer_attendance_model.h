#pragma once
// One prayer attendance mark of the boarding house (rows of `prayer_attendance`): a student's
// status for one prayer of one day. The client writes marks only through
// `upsert_prayer_attendance_batch` and removes them by prayer, date and student. A record made on
// the sheet and not stored yet has an empty id; a change replaces the record by a copy.
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

class PrayerAttendanceModel {
public:
    QString id; // "" while the mark exists only on the sheet
    QString studentId;
    QString prayerType;
    QDateTime date; // a stored row: local midnight of its date
    QString status; // "" when not filled
    std::optional<QString> notes;
    std::optional<QString> createdBy;
    std::optional<QDateTime> createdAt;
    std::optional<QString> updatedBy;
    std::optional<QDateTime> updatedAt;
    std::optional<QString> studentName;
    std::optional<QString> studentNis;
    std::optional<QString> studentNisn;
    std::optional<QString> roomId;
    std::optional<QString> roomName;
    std::optional<QString> musrifName;

    // `id`, `student_id`, `prayer_type`, `date` and `status` are required texts. The embedded
    // `students` row gives the name, NIS and NISN; its first `student_rooms` entry the room id, that
    // entry's `rooms` the room name, and the room's first `musrif_room_assignments` entry's `users`
    // the supervisor's name. A missing level leaves the fields below it empty.
    static PrayerAttendanceModel fromMap(const QJsonObject& row);

    // A copy with the given values; an omitted one keeps this record's.
    PrayerAttendanceModel copyWith(std::optional<QString> status = std::nullopt,
                                   std::optional<QString> roomId = std::nullopt,
                                   std::optional<QString> roomName = std::nullopt,
                                   std::optional<QString> musrifName = std::nullopt) const;
};
