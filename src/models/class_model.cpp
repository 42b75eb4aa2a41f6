#include "models/class_model.h"

#include "models/row_reader.h"

ClassModel ClassModel::fromMap(const QJsonObject& row)
{
    ClassModel c;
    c.id = row::requireText(row, QStringLiteral("id"));
    c.name = row::requireText(row, QStringLiteral("name"));
    c.code = row::textOr(row, QStringLiteral("code"), QString());
    c.grade = row::optInt(row, QStringLiteral("grade"));
    c.sppAmount = row::optNumber(row, QStringLiteral("spp_amount"));
    c.waliKelasId = row::optText(row, QStringLiteral("wali_kelas_id"));
    if (const auto users = row::optObject(row, QStringLiteral("users"))) {
        c.waliKelasName = row::optText(*users, QStringLiteral("full_name"));
        row::optText(*users, QStringLiteral("email"));
    }
    row::optDateTimeStrict(row, QStringLiteral("created_at"));
    row::optDateTimeStrict(row, QStringLiteral("updated_at"));
    return c;
}

QJsonObject ClassModel::toMap() const
{
    return {
        {QStringLiteral("name"), name},
        {QStringLiteral("code"), code},
        {QStringLiteral("grade"), row::toJson(grade)},
        {QStringLiteral("spp_amount"), row::toJson(sppAmount)},
        {QStringLiteral("wali_kelas_id"), row::toJson(waliKelasId)},
    };
}
