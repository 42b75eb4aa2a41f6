/*
 * Builds a student's category score from a backend row, with the student's name and NISN filled
 * only when the student is embedded.
 */
#include "models/ranking_score_model.h"

#include "models/row_reader.h"

RankingScoreModel RankingScoreModel::fromMap(const QJsonObject& row)
{
    RankingScoreModel s;
    s.id = row::requireText(row, QStringLiteral("id"));
    s.categoryId = row::requireText(row, QStringLiteral("category_id"));
    s.studentId = row::requireText(row, QStringLiteral("student_id"));
    // Read as a number, not an integer, so 87.5 keeps its fraction and 87 becomes 87.0.
    s.score = row::requireNumber(row, QStringLiteral("score"));
    if (const std::optional<QJsonObject> student = row::optObject(row, QStringLiteral("students"))) {
        s.studentName = row::optText(*student, QStringLiteral("full_name"));
        s.studentNisn = row::optText(*student, QStringLiteral("nisn"));
    }
    s.createdAt = row::optDateTimeStrict(row, QStringLiteral("created_at"));
    s.updatedAt = row::optDateTimeStrict(row, QStringLiteral("updated_at"));
    return s;
}
