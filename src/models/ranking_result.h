#pragma once
// One student's line of a computed class ranking; built by the ranking screen, never stored.
#include "models/student_model.h"

#include <QHash>
#include <QString>
#include <optional>

struct RankingResult {
    StudentModel student;
    double totalScore = 0;                 // the weighted total
    QHash<QString, double> categoryScores; // by category id
    std::optional<int> rank;               // from 1; none until ranked

    // The score in a category; a category without an entry counts 0.
    double scoreFor(const QString& categoryId) const { return categoryScores.value(categoryId, 0.0); }
};
