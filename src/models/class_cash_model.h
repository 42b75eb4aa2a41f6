#pragma once
// One entry of a class cash book (table `class_cash`, optionally with the embedded
// `classes(name, code)`): an income ("pemasukan") or a spending ("pengeluaran") of the class fund.
// The amount is whole rupiah and positive; the sign lies in `type`.
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

class ClassCashModel {
public:
    QString id; // "" for an entry not stored yet
    QString classId;
    QDateTime date; // a plain date reads as local midnight
    QString type;
    qint64 amount = 0;
    QString description;
    std::optional<QString> className;

    // id, class_id, date, type and amount are required; a real amount is truncated toward zero.
    static ClassCashModel fromMap(const QJsonObject& row);
    // Exactly class_id, date ("yyyy-MM-dd" of the local date), type, amount and description.
    QJsonObject toMap() const;

    bool isPemasukan() const { return type == QStringLiteral("pemasukan"); }
    bool isPengeluaran() const { return type == QStringLiteral("pengeluaran"); }
};
