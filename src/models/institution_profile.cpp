#include "models/institution_profile.h"

#include "models/row_reader.h"

InstitutionProfile InstitutionProfile::fromMap(const QJsonObject& row)
{
    InstitutionProfile p;
    p.id = row::requireText(row, QStringLiteral("id"));
    p.name = row::requireText(row, QStringLiteral("name"));
    p.address = row::requireText(row, QStringLiteral("address"));
    p.headmasterName = row::requireText(row, QStringLiteral("headmaster_name"));
    p.headmasterNip = row::textOr(row, QStringLiteral("headmaster_nip"), QString());
    p.yayasanName = row::optText(row, QStringLiteral("yayasan_name"));
    p.shortName = row::optText(row, QStringLiteral("short_name"));
    p.addressArabic = row::optText(row, QStringLiteral("address_arabic"));
    row::optDateTimeStrict(row, QStringLiteral("created_at"));
    row::optDateTimeStrict(row, QStringLiteral("updated_at"));
    return p;
}

QJsonObject InstitutionProfile::toMap() const
{
    QJsonObject map{
        {QStringLiteral("name"), name},
        {QStringLiteral("address"), address},
        {QStringLiteral("headmaster_name"), headmasterName},
        {QStringLiteral("headmaster_nip"), headmasterNip},
    };
    if (yayasanName)
        map.insert(QStringLiteral("yayasan_name"), *yayasanName);
    if (shortName)
        map.insert(QStringLiteral("short_name"), *shortName);
    if (addressArabic)
        map.insert(QStringLiteral("address_arabic"), *addressArabic);
    return map;
}
