#include "models/class_lesson_model.h"

#include "models/row_reader.h"

ClassLessonModel ClassLessonModel::fromMap(const QJsonObject& row)
{
    ClassLessonModel l;
    l.id = row::requireText(row, QStringLiteral("id"));
    l.day = row::requireInt(row, QStringLiteral("day"));
    l.startTime = row::requireText(row, QStringLiteral("start_time"));
    l.endTime = row::requireText(row, QStringLiteral("end_time"));
    if (const auto subject = row::optObject(row, QStringLiteral("subjects"))) {
        l.subjectName = row::optText(*subject, QStringLiteral("name"));
        l.subjectColor = row::optText(*subject, QStringLiteral("color"));
    }
    if (const auto teacher = row::optObject(row, QStringLiteral("users")))
        l.teacherName = row::optText(*teacher, QStringLiteral("full_name"));
    return l;
}

QJsonObject ClassLessonModel::toMap() const
{
    QJsonObject row{
        {QStringLiteral("id"), id},
        {QStringLiteral("day"), day},
        {QStringLiteral("start_time"), startTime},
        {QStringLiteral("end_time"), endTime},
    };
    if (subjectName || subjectColor)
        row.insert(QStringLiteral("subjects"), QJsonObject{{QStringLiteral("name"), row::toJson(subjectName)},
                                                           {QStringLiteral("color"), row::toJson(subjectColor)}});
    if (teacherName)
        row.insert(QStringLiteral("users"), QJsonObject{{QStringLiteral("full_name"), *teacherName}});
    return row;
}
