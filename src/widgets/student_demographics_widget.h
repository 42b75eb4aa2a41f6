#pragma once
// A summary of the student body by school level and gender, computed from one list of students:
// five statistic cards, the composition bars, a table per class and a table per level. The
// caller shows the section title; the widget only reads, through the loader it is given, and
// loads, fails and retries as every dashboard summary block does.
#include "models/student_model.h"
#include "widgets/summary_block.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class StudentDemographicsWidget : public SummaryBlock {
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<QList<StudentModel>>()>;

    // One line of a table: a class (with its grade) or a level.
    struct Agg {
        QString name;
        std::optional<int> grade;
        int male = 0;
        int female = 0;
        int count = 0;
        int total() const { return count; }
    };
    struct Summary {
        int students = 0;
        int male = 0;
        int female = 0;
        int mts = 0;
        int ma = 0;
        QList<Agg> classes; // by grade (none last), then name
        QList<Agg> levels;  // "MTs", "MA", "Lainnya", only those with students
    };
    // "MTs" for grades 7 to 9, "MA" for 10 to 12, "Lainnya" otherwise.
    static QString levelOf(const std::optional<int>& grade);
    static Summary aggregate(const QList<StudentModel>& students);
    // Columns of the statistic grid for the width the widget has.
    static int statColumnsFor(int width);

    StudentDemographicsWidget(Loader loader, const QString& title, QWidget* parent = nullptr);
    ~StudentDemographicsWidget() override;

    QString title() const { return m_title; }
    // Loads the students again (the "Coba lagi" button).
    void reload() override;

private:
    QCoro::Task<> load();
    QWidget* buildLoaded() override;

    Loader m_loader;
    QString m_title;
    QList<StudentModel> m_students;
};
