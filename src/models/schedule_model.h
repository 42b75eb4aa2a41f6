#pragma once
// One entry of the class timetable (rows of `schedules`), with the names of the embedded class,
// subject and teacher where the read joined them. A slot that is no lesson of a subject carries
// its label in `activity`. Entries are written as field maps, so the record has no toMap.
#include <QJsonObject>
#include <QString>
#include <optional>

class ScheduleModel {
public:
    QString id;
    QString classId;
    std::optional<QString> subjectId; // none for a slot without a subject
    std::optional<QString> teacherId;
    int day = 1;       // 1 = Monday
    QString startTime; // "07:30:00"
    QString endTime;
    std::optional<QString> className;   // embedded `classes.name`
    std::optional<QString> subjectName; // embedded `subjects.name`
    std::optional<QString> teacherName; // embedded `users.full_name`, else `teacher.full_name`
    std::optional<QString> activity;

    // Fails when `id`, `class_id`, `start_time` or `end_time` is missing or not text, `day` is not
    // a whole number, an optional text holds another type, an embedded resource is not an object,
    // or an embedded subject's `color` is present and not text.
    static ScheduleModel fromMap(const QJsonObject& row);
};
