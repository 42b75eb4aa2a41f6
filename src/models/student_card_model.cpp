#include "models/student_card_model.h"

#include "models/row_reader.h"

StudentCardRecord StudentCardRecord::fromMap(const QJsonObject& row)
{
    StudentCardRecord c;
    c.id = row::requireText(row, QStringLiteral("id"));
    c.nis = row::requireText(row, QStringLiteral("nis"));
    c.nisn = row::optText(row, QStringLiteral("nisn"));
    c.fullName = row::requireText(row, QStringLiteral("full_name"));
    c.gender = row::optText(row, QStringLiteral("gender"));
    c.tempatTanggalLahir = row::optText(row, QStringLiteral("tempat_tanggal_lahir"));
    c.classId = row::optText(row, QStringLiteral("class_id"));
    c.photo = row::optText(row, QStringLiteral("photo"));
    c.academicYear = row::requireText(row, QStringLiteral("academic_year"));
    row::optDateTimeStrict(row, QStringLiteral("created_at"));
    row::optDateTimeStrict(row, QStringLiteral("updated_at"));
    if (const auto klass = row::optObject(row, QStringLiteral("classes"))) {
        c.className = row::optText(*klass, QStringLiteral("name"));
        c.classCode = row::optText(*klass, QStringLiteral("code"));
        c.classGrade = row::optInt(*klass, QStringLiteral("grade"));
    }
    return c;
}

QJsonObject StudentCardRecord::toMap() const
{
    return {
        {QStringLiteral("nis"), nis},
        {QStringLiteral("nisn"), row::toJson(nisn)},
        {QStringLiteral("full_name"), fullName},
        {QStringLiteral("gender"), row::toJson(gender)},
        {QStringLiteral("tempat_tanggal_lahir"), row::toJson(tempatTanggalLahir)},
        {QStringLiteral("class_id"), row::toJson(classId)},
        {QStringLiteral("photo"), row::toJson(photo)},
        {QStringLiteral("academic_year"), academicYear},
    };
}
