#include "models/class_asset_model.h"

#include "models/row_reader.h"

#include <cmath>

int assetConditionCount(const QJsonObject& row, const QString& key)
{
    return int(std::trunc(row::optNumber(row, key).value_or(0)));
}

ClassAssetModel ClassAssetModel::fromMap(const QJsonObject& row)
{
    ClassAssetModel a;
    a.id = row::requireText(row, QStringLiteral("id"));
    a.classId = row::requireText(row, QStringLiteral("class_id"));
    a.assetName = row::requireText(row, QStringLiteral("asset_name"));
    a.kategori = row::textOr(row, QStringLiteral("kategori"), QStringLiteral("Lainnya"));
    a.qtyBaik = assetConditionCount(row, QStringLiteral("qty_baik"));
    a.qtyRusakRingan = assetConditionCount(row, QStringLiteral("qty_rusak_ringan"));
    a.qtyRusakBerat = assetConditionCount(row, QStringLiteral("qty_rusak_berat"));
    a.qtyHilang = assetConditionCount(row, QStringLiteral("qty_hilang"));
    a.notes = row::textOr(row, QStringLiteral("notes"), QString());
    row::optText(row, QStringLiteral("updated_by"));
    row::optDateTimeStrict(row, QStringLiteral("updated_at"));
    if (const auto klass = row::optObject(row, QStringLiteral("classes"))) {
        a.className = row::optText(*klass, QStringLiteral("name"));
        row::optText(*klass, QStringLiteral("code"));
    }
    return a;
}

QJsonObject ClassAssetModel::toMap() const
{
    return {
        {QStringLiteral("class_id"), classId},
        {QStringLiteral("asset_name"), assetName},
        {QStringLiteral("kategori"), kategori},
        {QStringLiteral("qty_baik"), qtyBaik},
        {QStringLiteral("qty_rusak_ringan"), qtyRusakRingan},
        {QStringLiteral("qty_rusak_berat"), qtyRusakBerat},
        {QStringLiteral("qty_hilang"), qtyHilang},
        {QStringLiteral("notes"), notes},
    };
}
