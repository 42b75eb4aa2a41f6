#include "models/app_version_model.h"

#include "models/row_reader.h"

namespace {

QDateTime requireDateTime(const QJsonObject& row, const QString& key)
{
    const std::optional<QDateTime> value = row::optDateTimeStrict(row, key);
    if (!value)
        throw RowFormatException(QStringLiteral("kolom '%1' tidak ada").arg(key));
    return *value;
}

int requireInt(const QJsonObject& row, const QString& key)
{
    const std::optional<int> value = row::optInt(row, key);
    if (!value)
        throw RowFormatException(QStringLiteral("kolom '%1' tidak ada").arg(key));
    return *value;
}

} // namespace

AppVersionModel AppVersionModel::fromMap(const QJsonObject& row)
{
    AppVersionModel v;
    v.id = row::requireText(row, QStringLiteral("id"));
    v.versionCode = requireInt(row, QStringLiteral("version_code"));
    v.versionName = row::requireText(row, QStringLiteral("version_name"));
    v.changelog = row::optText(row, QStringLiteral("changelog"));
    v.apkUrl = row::optText(row, QStringLiteral("apk_url"));
    v.exeUrl = row::optText(row, QStringLiteral("exe_url"));
    v.isCritical = row::optBool(row, QStringLiteral("is_critical")).value_or(false);
    v.releasedAt = requireDateTime(row, QStringLiteral("released_at"));
    v.createdAt = requireDateTime(row, QStringLiteral("created_at"));
    return v;
}

QJsonObject AppVersionModel::toMap() const
{
    // Every time travels with its offset, so one made on the device means the same instant to the
    // backend whatever zone its session has.
    const auto iso = [](const QDateTime& t) -> QJsonValue {
        return t.isValid() ? QJsonValue(row::instantText(t)) : QJsonValue();
    };
    QJsonObject map{
        {QStringLiteral("version_code"), versionCode},         {QStringLiteral("version_name"), versionName},
        {QStringLiteral("changelog"), row::toJson(changelog)}, {QStringLiteral("apk_url"), row::toJson(apkUrl)},
        {QStringLiteral("exe_url"), row::toJson(exeUrl)},      {QStringLiteral("is_critical"), isCritical},
        {QStringLiteral("released_at"), iso(releasedAt)},      {QStringLiteral("created_at"), iso(createdAt)},
    };
    if (!id.isEmpty())
        map.insert(QStringLiteral("id"), id);
    return map;
}
