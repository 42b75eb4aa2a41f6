#include "models/student_record_model.h"

#include "models/row_reader.h"

StudentRecordModel StudentRecordModel::fromMap(const QJsonObject& row)
{
    StudentRecordModel r;
    r.id = row::requireText(row, QStringLiteral("id"));
    r.studentId = row::requireText(row, QStringLiteral("student_id"));
    r.type = row::requireText(row, QStringLiteral("type"));
    r.title = row::requireText(row, QStringLiteral("title"));
    r.description = row::optText(row, QStringLiteral("description"));
    r.date = row::requireDay(row, QStringLiteral("date"));
    r.imageUrl = row::optText(row, QStringLiteral("image_url"));
    if (const auto student = row::optObject(row, QStringLiteral("students"))) {
        r.studentName = row::optText(*student, QStringLiteral("full_name"));
        r.studentNis = row::optText(*student, QStringLiteral("nis"));
        r.studentNisn = row::optText(*student, QStringLiteral("nisn"));
        if (const auto klass = row::optObject(*student, QStringLiteral("classes")))
            r.className = row::optText(*klass, QStringLiteral("name"));
    }
    return r;
}

QJsonObject StudentRecordModel::toMap() const
{
    QJsonObject map{
        {QStringLiteral("student_id"), studentId},
        {QStringLiteral("type"), type},
        {QStringLiteral("title"), title},
        {QStringLiteral("description"), row::toJson(description)},
        {QStringLiteral("date"), date.date().toString(QStringLiteral("yyyy-MM-dd"))},
    };
    if (hasImage())
        map.insert(QStringLiteral("image_url"), *imageUrl);
    return map;
}
