#include "models/exam_number_model.h"

QJsonObject ExamNumberModel::toMap() const
{
    return {{QStringLiteral("student_id"), studentId},
            {QStringLiteral("academic_year"), academicYear},
            {QStringLiteral("semester"), semester},
            {QStringLiteral("exam_number"), examNumber}};
}

QList<QJsonObject> ExamNumberModel::toMaps(const QList<ExamNumberModel>& numbers)
{
    QList<QJsonObject> rows;
    rows.reserve(numbers.size());
    for (const ExamNumberModel& number : numbers)
        rows << number.toMap();
    return rows;
}
