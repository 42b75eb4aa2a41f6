#pragma once
// "/bendahara/scholarship": every student's economic status with its note and current
// scholarship (the newest active one), with a class filter and a search. The status is written to
// the student's row; a scholarship is checked before it is saved (above 0, at most 100 percent, a
// fixed amount never above the student's fee) and the percent field takes decimals after a comma
// ("2,5"); the form stays open while it is stored and keeps what was typed when the write is
// refused. Loads after the first frame, on its refresh button (and F5), after a scholarship write
// and on every master-data notice, one load at a time (one asked for during a load runs after it);
// the class and search typed stay. A failed load is a red notice over the students kept; with none
// read yet, its reason with "Coba Lagi".
#include "models/spp_models.h"
#include "models/student_model.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

class AdminService;
class QDialog;
class BendaharaService;
class CardList;
class LoadCycle;
class ScreenFrame;
class SearchField;
namespace toolkit {
class DropDown;
class IconButton;
} // namespace toolkit

class BendaharaScholarshipScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit BendaharaScholarshipScreen(QWidget* parent = nullptr);
    ~BendaharaScholarshipScreen() override;

    bool isLoading() const;
    const QList<StudentModel>& students() const { return m_students; }
    std::optional<SppScholarshipModel> scholarshipFor(const QString& studentId) const;
    double effectiveSpp(const StudentModel& student) const;
    // The refusal of a value typed for `student`, or none when it may be saved.
    std::optional<QString> refusalOf(const StudentModel& student, const QString& type, double value) const;

    QCoro::Task<> _load();
    QCoro::Task<> _editEconomic(StudentModel student);
    QCoro::Task<> _editScholarship(StudentModel student);

private:
    // Stores the scholarship with its form open; the form closes with `doneCode` once it is stored.
    QCoro::Task<> storeFromForm(QDialog* form, QWidget* saveButton, SppScholarshipModel record, int doneCode);
    void updateLocalStudent(const QString& id, const QString& status, const QString& note);
    void applyFilter();
    void render();
    QWidget* studentCard(int index);

    std::unique_ptr<BendaharaService> m_service;
    std::unique_ptr<AdminService> m_admin;
    QList<StudentModel> m_students;
    QList<SppScholarshipModel> m_scholarships;
    QMap<int, double> m_prices;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the register's load cycle
    toolkit::IconButton* m_refresh = nullptr;
    toolkit::DropDown* m_classFilter = nullptr;
    SearchField* m_search = nullptr;
    CardList* m_list = nullptr;
    LoadCycle* m_loads = nullptr;
};
