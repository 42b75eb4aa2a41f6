#include "models/teacher_assignment_model.h"

#include "models/row_reader.h"

TeacherAssignmentModel TeacherAssignmentModel::fromMap(const QJsonObject& row)
{
    const QString none = QStringLiteral("-");
    TeacherAssignmentModel a;
    a.id = row::requireText(row, QStringLiteral("id"));
    a.userId = row::requireText(row, QStringLiteral("user_id"));
    a.classId = row::requireText(row, QStringLiteral("class_id"));
    a.subjectId = row::requireText(row, QStringLiteral("subject_id"));
    a.teacherName = none;
    a.className = none;
    a.subjectName = none;
    if (const auto user = row::optObject(row, QStringLiteral("users"))) {
        a.teacherName = row::textOr(*user, QStringLiteral("full_name"), none);
        a.teacherEmail = row::optText(*user, QStringLiteral("email"));
    }
    if (const auto klass = row::optObject(row, QStringLiteral("classes"))) {
        a.className = row::textOr(*klass, QStringLiteral("name"), none);
        a.classCode = row::optText(*klass, QStringLiteral("code"));
    }
    if (const auto subject = row::optObject(row, QStringLiteral("subjects"))) {
        a.subjectName = row::textOr(*subject, QStringLiteral("name"), none);
        a.subjectCode = row::optText(*subject, QStringLiteral("code"));
    }
    row::optDateTimeStrict(row, QStringLiteral("created_at"));
    return a;
}

QJsonObject TeacherAssignmentModel::toMap() const
{
    return {
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("class_id"), classId},
        {QStringLiteral("subject_id"), subjectId},
    };
}
