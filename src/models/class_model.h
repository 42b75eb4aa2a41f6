#pragma once
// A class (rows of `classes`), optionally with its homeroom teacher embedded as `users`.
#include <QJsonObject>
#include <QString>
#include <optional>

class ClassModel {
public:
    QString id;
    QString name;
    QString code;
    std::optional<int> grade;        // 7–9 junior level, 10–12 senior level
    std::optional<double> sppAmount; // the class's own school-fee amount
    std::optional<QString> waliKelasId;
    std::optional<QString> waliKelasName;

    static ClassModel fromMap(const QJsonObject& row);
    // name, code, grade, spp_amount, wali_kelas_id — always all five, none as null.
    QJsonObject toMap() const;
};
