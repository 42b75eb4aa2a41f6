#include "models/absent_student_model.h"

#include "models/row_reader.h"

QString AbsentStudentModel::nameText() const
{
    return studentName && !studentName->isEmpty() ? *studentName : QStringLiteral("-");
}

AbsentStudentModel AbsentStudentModel::fromMap(const QJsonObject& row)
{
    AbsentStudentModel a;
    a.id = row::requireText(row, QStringLiteral("id"));
    a.studentId = row::requireText(row, QStringLiteral("student_id"));
    a.status = row::textOr(row, QStringLiteral("status"), QString());
    a.notes = row::optText(row, QStringLiteral("notes"));
    if (const auto student = row::optObject(row, QStringLiteral("students"))) {
        a.studentName = row::optText(*student, QStringLiteral("full_name"));
        if (const auto klass = row::optObject(*student, QStringLiteral("classes")))
            a.className = row::optText(*klass, QStringLiteral("name"));
    }
    return a;
}
