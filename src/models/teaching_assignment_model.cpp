#include "models/teaching_assignment_model.h"

#include "models/row_reader.h"

TeachingAssignmentModel TeachingAssignmentModel::fromMap(const QJsonObject& row)
{
    TeachingAssignmentModel a;
    a.classId = row::requireText(row, QStringLiteral("class_id"));
    a.subjectId = row::optText(row, QStringLiteral("subject_id"));
    // Both names are NOT NULL in their tables: an embedded row without one is malformed.
    if (const auto klass = row::optObject(row, QStringLiteral("classes"))) {
        a.className = row::requireText(*klass, QStringLiteral("name"));
        a.classCode = row::optText(*klass, QStringLiteral("code"));
    }
    if (const auto subject = row::optObject(row, QStringLiteral("subjects"))) {
        a.subjectName = row::requireText(*subject, QStringLiteral("name"));
        a.subjectCode = row::optText(*subject, QStringLiteral("code"));
    }
    return a;
}

QJsonObject TeachingAssignmentModel::toMap() const
{
    return {
        {QStringLiteral("class_id"), classId},
        {QStringLiteral("subject_id"), row::toJson(subjectId)},
    };
}
