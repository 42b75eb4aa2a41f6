#pragma once
// A class ranking configuration (rows of `ranking_configs`): one per class, semester and academic
// year, read with the class embedded as `classes(name)`.
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

class RankingConfigModel {
public:
    QString id;
    QString classId;
    int semester = 0;
    QString academicYear;
    std::optional<QString> className; // none without the embedded class
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    // Fails (RowFormatException) unless id, class_id and academic_year are texts, semester an
    // integer, and created_at and updated_at, when present, date-time texts.
    static RankingConfigModel fromMap(const QJsonObject& row);
};
