#pragma once
// Prayer texts to be memorised (table `doa_items`) and a student's progress on one of them
// (table `doa_memorizations`, optionally with the embedded `students(full_name)` and
// `doa_items(name, category)`).
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

class DoaItemModel {
public:
    QString id;
    QString name;
    QString category = QStringLiteral("lainnya");
    std::optional<QString> description;

    static DoaItemModel fromMap(const QJsonObject& row);

    // The category's label; "Lainnya" for any other category.
    QString categoryLabel() const;
    // The category keys in the order the choosers list them.
    static QStringList categories();
};

class DoaMemorizationModel {
public:
    QString id;
    QString studentId;
    QString doaItemId;
    QString status = QStringLiteral("belum"); // "belum", "sedang" or "lengkap"
    QDateTime date;                           // the row's date, else the moment of conversion
    std::optional<QString> studentName;
    std::optional<QString> doaName;
    std::optional<QString> doaCategory;

    // id, student_id and doa_item_id are required texts.
    static DoaMemorizationModel fromMap(const QJsonObject& row);
};
