#pragma once
// One kind of item in the office's own inventory (table `office_assets`), with the same four
// counts by condition as a class's inventory and no class.
#include <QJsonObject>
#include <QString>

class OfficeAssetModel {
public:
    QString id; // "" for a row not stored yet
    QString assetName;
    QString kategori = QStringLiteral("Lainnya");
    int qtyBaik = 0;
    int qtyRusakRingan = 0;
    int qtyRusakBerat = 0;
    int qtyHilang = 0;
    QString notes;

    // id and asset_name are required texts; a count is any number truncated toward zero, 0 when
    // missing; created_at and updated_at, when present, must be valid date-times.
    static OfficeAssetModel fromMap(const QJsonObject& row);
    // Exactly asset_name, kategori, the four counts and notes.
    QJsonObject toMap() const;

    int total() const { return qtyBaik + qtyRusakRingan + qtyRusakBerat + qtyHilang; }
    int damagedCount() const { return qtyRusakRingan + qtyRusakBerat + qtyHilang; }
    // The counts above 0 as "Baik: 5, RB: 2, Hilang: 1"; "" when none is.
    QString summary() const;
};
