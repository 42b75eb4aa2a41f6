#pragma once
// One kind of item in a class's inventory (table `class_assets`, optionally with the embedded
// `classes(name, code)`), with four counts by condition: good, lightly damaged, heavily damaged
// and lost.
#include <QJsonObject>
#include <QString>
#include <optional>

// A condition count of an inventory row: any number truncated toward zero, 0 when missing or null.
int assetConditionCount(const QJsonObject& row, const QString& key);

class ClassAssetModel {
public:
    QString id; // "" for a row not stored yet
    QString classId;
    QString assetName;
    QString kategori = QStringLiteral("Lainnya");
    int qtyBaik = 0;
    int qtyRusakRingan = 0;
    int qtyRusakBerat = 0;
    int qtyHilang = 0;
    QString notes;
    std::optional<QString> className;

    // id, class_id and asset_name are required texts; a count is any number truncated toward
    // zero, 0 when missing.
    static ClassAssetModel fromMap(const QJsonObject& row);
    // Exactly class_id, asset_name, kategori, the four counts and notes.
    QJsonObject toMap() const;

    int total() const { return qtyBaik + qtyRusakRingan + qtyRusakBerat + qtyHilang; }
    // Lightly damaged, heavily damaged and lost units.
    int damagedCount() const { return qtyRusakRingan + qtyRusakBerat + qtyHilang; }
};
