#include "models/schedule_model.h"

#include "models/row_reader.h"

namespace {

// A text of an embedded resource; none when the resource or the value is missing or null.
std::optional<QString> embeddedText(const std::optional<QJsonObject>& embedded, const QString& key)
{
    return embedded ? row::optText(*embedded, key) : std::nullopt;
}

} // namespace

ScheduleModel ScheduleModel::fromMap(const QJsonObject& row)
{
    ScheduleModel s;
    s.id = row::requireText(row, QStringLiteral("id"));
    s.classId = row::requireText(row, QStringLiteral("class_id"));
    s.subjectId = row::optText(row, QStringLiteral("subject_id"));
    s.teacherId = row::optText(row, QStringLiteral("teacher_id"));
    s.day = row::requireInt(row, QStringLiteral("day"));
    s.startTime = row::requireText(row, QStringLiteral("start_time"));
    s.endTime = row::requireText(row, QStringLiteral("end_time"));
    s.className = embeddedText(row::optObject(row, QStringLiteral("classes")), QStringLiteral("name"));
    const auto subject = row::optObject(row, QStringLiteral("subjects"));
    s.subjectName = embeddedText(subject, QStringLiteral("name"));
    embeddedText(subject, QStringLiteral("color"));
    // The teacher under `users`, or under `teacher` when the row has no `users` object.
    const auto users = row::optObject(row, QStringLiteral("users"));
    s.teacherName = users ? embeddedText(users, QStringLiteral("full_name"))
                          : embeddedText(row::optObject(row, QStringLiteral("teacher")), QStringLiteral("full_name"));
    s.activity = row::optText(row, QStringLiteral("activity"));
    return s;
}
