#pragma once
// One lesson of a class's timetable as the homeroom sheet reads it (rows of `schedules` with the
// subject embedded as `subjects` {name, color} and the teacher as `users` {full_name}); the
// embeds are absent when the read went without them or the slot has no subject or teacher.
#include <QJsonObject>
#include <QString>
#include <optional>

class ClassLessonModel {
public:
    QString id;
    int day = 1;       // 1 = Monday
    QString startTime; // "07:30:00"
    QString endTime;
    std::optional<QString> subjectName;
    std::optional<QString> subjectColor;
    std::optional<QString> teacherName;

    // Fails when `id`, `start_time` or `end_time` is missing or not text, `day` is missing or not
    // a whole number, or an embed is present and not an object.
    static ClassLessonModel fromMap(const QJsonObject& row);
    // The row again: id, day, start_time, end_time, and `subjects` / `users` when known.
    QJsonObject toMap() const;
};
