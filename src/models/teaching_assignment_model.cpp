#include "models/teaching_assignment_model.h"

#include "models/row_reader.h"

TeachingAssignmentModel TeachingAssignmentModel::fromMap(const QJsonObject& row)
{
    TeachingAssignmentModel a;
    a.classId = row::requireText(row, QStringLiteral("class_id"));
    a.subjectId = row::optText(row, QStringLiteral("subject_id"));
    a.className = row::textOr(row, QStringLiteral("class_name"), QStringLiteral("-"));
    a.classCode = row::optText(row, QStringLiteral("class_code"));
    a.subjectName = row::textOr(row, QStringLiteral("subject_name"), QStringLiteral("-"));
    a.subjectCode = row::optText(row, QStringLiteral("subject_code"));
    return a;
}

QJsonObject TeachingAssignmentModel::toMap() const
{
    return {
        {QStringLiteral("class_id"), classId},         {QStringLiteral("subject_id"), row::toJson(subjectId)},
        {QStringLiteral("class_name"), className},     {QStringLiteral("class_code"), row::toJson(classCode)},
        {QStringLiteral("subject_name"), subjectName}, {QStringLiteral("subject_code"), row::toJson(subjectCode)},
    };
}
