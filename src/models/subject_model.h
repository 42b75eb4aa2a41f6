#pragma once
// A school subject (rows of `subjects`).
#include <QJsonObject>
#include <QString>
#include <optional>

class SubjectModel {
public:
    QString id; // "" for a subject not stored yet
    QString name;
    std::optional<QString> code;

    // Fails when `id` or `name` is missing or not text, or `created_at` is not a date-time text.
    static SubjectModel fromMap(const QJsonObject& row);
    // name and code (a missing code as null); the id is never written.
    QJsonObject toMap() const;
};
