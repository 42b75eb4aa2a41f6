#include "models/grade_model.h"

#include "models/row_reader.h"

GradeModel GradeModel::fromMap(const QJsonObject& row)
{
    GradeModel g;
    g.id = row::requireText(row, QStringLiteral("id"));
    g.studentId = row::requireText(row, QStringLiteral("student_id"));
    g.subjectId = row::requireText(row, QStringLiteral("subject_id"));
    g.classId = row::requireText(row, QStringLiteral("class_id"));
    g.teacherId = row::optText(row, QStringLiteral("teacher_id"));
    g.type = row::requireText(row, QStringLiteral("type"));
    g.label = row::optText(row, QStringLiteral("label")).value_or(g.type);
    g.score = row::requireNumber(row, QStringLiteral("score"));
    g.semester = row::requireInt(row, QStringLiteral("semester"));
    g.academicYear = row::requireText(row, QStringLiteral("academic_year"));
    g.date = row::requireDay(row, QStringLiteral("date"));
    if (const auto student = row::optObject(row, QStringLiteral("students")))
        g.studentName = row::optText(*student, QStringLiteral("full_name"));
    return g;
}

QJsonObject GradeModel::toMap() const
{
    return {{QStringLiteral("student_id"), studentId},
            {QStringLiteral("subject_id"), subjectId},
            {QStringLiteral("class_id"), classId},
            {QStringLiteral("teacher_id"), row::toJson(teacherId)},
            {QStringLiteral("type"), type},
            {QStringLiteral("label"), label},
            {QStringLiteral("score"), score},
            {QStringLiteral("semester"), semester},
            {QStringLiteral("academic_year"), academicYear},
            {QStringLiteral("date"), date.date().toString(QStringLiteral("yyyy-MM-dd"))}};
}

QString GradeModel::scoreText(double score) { return QString::number(score, 'g', 10); }

QString GradeModel::labelForType(const QString& type)
{
    return type.isEmpty() ? type : type.left(1).toUpper() + type.mid(1);
}
