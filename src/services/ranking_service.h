#pragma once
// The class ranking's data: one configuration per class, semester and academic year, its ordered
// weighted categories and one score per student and category. Created over the process's backend
// client by the ranking screen; it keeps no state of its own, and an operation that waits more
// than once works on a copy of itself so that the screen may close meanwhile.
//
// No failure is worded here: backend refusals and rows that do not read pass to the caller as
// they are. Replacing the categories runs as one remote procedure, so it happens whole or not at
// all, and it refuses categories of another configuration.
#include "models/ranking_category_model.h"
#include "models/ranking_config_model.h"
#include "models/ranking_score_model.h"
#include "supabase/client_ref.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace supabase {
class SupabaseClient;
}

class RankingService {
public:
    RankingService();
    explicit RankingService(supabase::SupabaseClient& client);

    // The class's configuration of the term, none when there is none.
    QCoro::Task<std::optional<RankingConfigModel>> getConfig(QString classId, int semester, QString academicYear);
    // The class's configuration of the term, created when missing; an existing one keeps its id.
    QCoro::Task<RankingConfigModel> createConfig(QString classId, int semester, QString academicYear);
    // The configuration's categories in ascending sort order, those without one last.
    QCoro::Task<QList<RankingCategoryModel>> getCategories(QString configId);
    // Makes the stored categories exactly `categories`, in their order: those left out are removed
    // with their scores, those with an id rewritten in place (keeping their scores), the others
    // created. One transaction (`sync_ranking_categories`).
    QCoro::Task<> syncCategories(QList<RankingCategoryModel> categories, QString configId);
    // The category's scores with each student's name and NISN.
    QCoro::Task<QList<RankingScoreModel>> getScoresByCategory(QString categoryId);
    // The scores of every category of the configuration, by category id (a category without
    // scores maps to an empty list).
    QCoro::Task<QMap<QString, QList<RankingScoreModel>>> getScoresByConfig(QString configId);
    // Stores the scores of the category by student id in one request, replacing a student's
    // earlier score; an empty map still sends its (empty) request.
    QCoro::Task<> inputScoresBulk(QString categoryId, QMap<QString, double> scores);

private:
    supabase::ClientRef m_client;
};
