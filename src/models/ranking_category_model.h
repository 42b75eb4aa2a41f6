#pragma once
// A weighted category of a class ranking configuration (rows of `ranking_categories`).
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

class RankingCategoryModel {
public:
    QString id; // "" for a category not stored yet
    QString configId;
    QString name;
    int weight = 0; // percent
    std::optional<int> sortOrder;
    std::optional<QDateTime> createdAt;

    // Fails (RowFormatException) unless id, config_id and name are texts, weight an integer,
    // sort_order an integer or null and created_at, when present, a date-time text.
    static RankingCategoryModel fromMap(const QJsonObject& row);
    // The row a save writes: config_id, name, weight, sort_order (null when none), and id when
    // the category is stored.
    QJsonObject toMap() const;
};
