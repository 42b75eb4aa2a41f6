#include "models/student_transfer_model.h"

#include "models/row_reader.h"

StudentTransferModel StudentTransferModel::fromMap(const QJsonObject& row)
{
    StudentTransferModel t;
    t.id = row::requireText(row, QStringLiteral("id"));
    t.studentId = row::requireText(row, QStringLiteral("student_id"));
    t.fromClassId = row::optText(row, QStringLiteral("from_class_id"));
    t.toClassId = row::optText(row, QStringLiteral("to_class_id"));
    t.reason = row::optText(row, QStringLiteral("reason"));
    t.createdAt = row::optDateTimeLenient(row, QStringLiteral("created_at"));
    row::optText(row, QStringLiteral("transferred_by"));
    row::optText(row, QStringLiteral("notes"));
    if (const auto student = row::optObject(row, QStringLiteral("students"))) {
        t.studentName = row::optText(*student, QStringLiteral("full_name"));
        row::optText(*student, QStringLiteral("nis"));
        row::optText(*student, QStringLiteral("nisn"));
    }
    if (const auto from = row::optObject(row, QStringLiteral("from_class"))) {
        t.fromClassName = row::optText(*from, QStringLiteral("name"));
        row::optText(*from, QStringLiteral("code"));
    }
    if (const auto to = row::optObject(row, QStringLiteral("to_class"))) {
        t.toClassName = row::optText(*to, QStringLiteral("name"));
        row::optText(*to, QStringLiteral("code"));
    }
    if (const auto user = row::optObject(row, QStringLiteral("transfer_user")))
        t.transferredByName = row::optText(*user, QStringLiteral("full_name"));
    return t;
}
