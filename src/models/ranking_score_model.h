#pragma once
// One student's score in a ranking category (rows of `ranking_scores`), read with the student
// embedded as `students(full_name, nisn)`.
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

class RankingScoreModel {
public:
    QString id;
    QString categoryId;
    QString studentId;
    double score = 0; // a whole number reads with a zero fraction
    std::optional<QString> studentName;
    std::optional<QString> studentNisn;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    // Fails (RowFormatException) unless id, category_id and student_id are texts, score a number,
    // the embedded student's full_name and nisn texts or null, and the times date-time texts.
    static RankingScoreModel fromMap(const QJsonObject& row);
};
