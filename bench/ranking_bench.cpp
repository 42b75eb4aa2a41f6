// The class ranking's calculation on the device: 40 students in five weighted categories with a
// stored score for every student in every category, ranked highest first.
#include "models/ranking_category_model.h"
#include "models/ranking_score_model.h"
#include "models/student_model.h"
#include "screens/wali_kelas/wali_kelas_ranking_screen.h"

#include <benchmark/benchmark.h>

namespace {

// Builds the whole class in memory before the timed loop, so an iteration covers only the ranking
// call and the release of its result list.
void rankingOfAClass(benchmark::State& state)
{
    const int studentCount = int(state.range(0));
    const int categoryCount = int(state.range(1));
    QList<StudentModel> students;
    for (int i = 0; i < studentCount; ++i) {
        StudentModel s;
        s.id = QStringLiteral("s%1").arg(i);
        s.fullName = QStringLiteral("Siswa %1").arg(i, 2, 10, QLatin1Char('0'));
        students << s;
    }
    QList<RankingCategoryModel> categories;
    QMap<QString, QList<RankingScoreModel>> scores;
    for (int k = 0; k < categoryCount; ++k) {
        RankingCategoryModel c;
        c.id = QStringLiteral("k%1").arg(k);
        c.name = QStringLiteral("Kategori %1").arg(k);
        // Integer division: five categories get 20 each and sum to 100, while three would get 33
        // each and sum to 99.
        c.weight = 100 / categoryCount;
        categories << c;
        for (int i = 0; i < studentCount; ++i) {
            RankingScoreModel s;
            s.categoryId = c.id;
            s.studentId = students.at(i).id;
            // Scores stay within 60 to 99. As 7 and 40 share no factor, 40 students get 40
            // different scores in a category; student 3 in category 2 gets 60 + 47 % 40 = 67.
            s.score = 60 + (i * 7 + k * 13) % 40;
            scores[c.id] << s;
        }
    }
    for (auto _ : state) {
        const QList<RankingResult> results = WaliKelasRankingScreen::rankStudents(students, categories, scores);
        // Keeps the otherwise unread result from being optimised away.
        benchmark::DoNotOptimize(results.constData());
    }
    state.counters["students"] = studentCount;
    state.counters["categories"] = categoryCount;
}
// The order matters: 40 is read as range(0), the students, and 5 as range(1), the categories.
BENCHMARK(rankingOfAClass)->Args({40, 5})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
