#include "models/tahfidz_mark_model.h"

#include "models/row_reader.h"

TahfidzMarkModel TahfidzMarkModel::fromMap(const QJsonObject& row)
{
    TahfidzMarkModel m;
    m.id = row::optText(row, QStringLiteral("id"));
    m.studentId = row::requireText(row, QStringLiteral("student_id"));
    m.juz = row::requireInt(row, QStringLiteral("juz"));
    m.markedAt = row::optDateTimeLenient(row, QStringLiteral("marked_at"));
    if (const auto student = row::optObject(row, QStringLiteral("students")))
        m.studentName = row::optText(*student, QStringLiteral("full_name"));
    return m;
}
