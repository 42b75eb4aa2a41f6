#include "models/office_asset_model.h"

#include "models/class_asset_model.h"
#include "models/row_reader.h"

#include <QStringList>

OfficeAssetModel OfficeAssetModel::fromMap(const QJsonObject& row)
{
    OfficeAssetModel a;
    a.id = row::requireText(row, QStringLiteral("id"));
    a.assetName = row::requireText(row, QStringLiteral("asset_name"));
    a.kategori = row::textOr(row, QStringLiteral("kategori"), QStringLiteral("Lainnya"));
    a.qtyBaik = assetConditionCount(row, QStringLiteral("qty_baik"));
    a.qtyRusakRingan = assetConditionCount(row, QStringLiteral("qty_rusak_ringan"));
    a.qtyRusakBerat = assetConditionCount(row, QStringLiteral("qty_rusak_berat"));
    a.qtyHilang = assetConditionCount(row, QStringLiteral("qty_hilang"));
    a.notes = row::textOr(row, QStringLiteral("notes"), QString());
    row::optText(row, QStringLiteral("updated_by"));
    row::optDateTimeStrict(row, QStringLiteral("created_at"));
    row::optDateTimeStrict(row, QStringLiteral("updated_at"));
    return a;
}

QJsonObject OfficeAssetModel::toMap() const
{
    return {
        {QStringLiteral("asset_name"), assetName},
        {QStringLiteral("kategori"), kategori},
        {QStringLiteral("qty_baik"), qtyBaik},
        {QStringLiteral("qty_rusak_ringan"), qtyRusakRingan},
        {QStringLiteral("qty_rusak_berat"), qtyRusakBerat},
        {QStringLiteral("qty_hilang"), qtyHilang},
        {QStringLiteral("notes"), notes},
    };
}

QString OfficeAssetModel::summary() const
{
    const std::pair<const char*, int> parts[] = {
        {"Baik: ", qtyBaik}, {"RR: ", qtyRusakRingan}, {"RB: ", qtyRusakBerat}, {"Hilang: ", qtyHilang}};
    QStringList shown;
    for (const auto& [prefix, count] : parts)
        if (count > 0)
            shown << QString::fromUtf8(prefix) + QString::number(count);
    return shown.join(QStringLiteral(", "));
}
