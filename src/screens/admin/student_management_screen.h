#pragma once
// "/admin/students" and "/tata-usaha/students": the students of the school, class by class. A
// grid of the classes with their numbers of students; a chosen class shows its students with a
// search, the add and edit form, deletes, the class's workbooks (template, import of new students,
// export, bulk update) and the way to the transfer screen. The students are the shared student
// state's (`students` of the class), drawn as lazy cards so that a class of thousands opens at
// once; the search filters the cards without remaking them. Reloads on F5 and when the realtime
// notifier reports a change of master data; a failed load shows the list's error state with
// "Coba Lagi". Student writes go through the student state, which reloads after each.
#include "models/student_model.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class AdminService;
class CardList;
class ClassProvider;
class ExcelService;
class LoadCycle;
class QLabel;
class QStackedWidget;
class ScreenFrame;
class SearchField;
class StudentProvider;
namespace toolkit {
class TileGrid;
}

class ManageStudentsScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit ManageStudentsScreen(QWidget* parent = nullptr);
    ~ManageStudentsScreen() override;

    // The class whose students are shown, none while the class grid shows.
    std::optional<QString> selectedClassId() const;
    bool isImporting() const { return m_importing; }
    // The selected class's student list and its load cycle.
    CardList* cards() const { return m_list; }
    LoadCycle* loads() const { return m_loads; }

private:
    void _onMasterDataChanged();
    void _loadClassCounts();
    void _selectClass(const QString& classId);
    void _deleteStudent(const StudentModel& student);
    void _deleteAllStudents();
    void _openTransfer(const std::optional<QString>& studentId);
    void _openForm(const std::optional<StudentModel>& student);
    void _downloadTemplate();
    void _importExcel();
    void _exportExcel();
    void _showBulkUpdateDialog();
    // The identity cards of one student, or of the selected class's whole list (not narrowed by
    // the search): year, profile, document, then preview or save (student_management_cards.cpp).
    QCoro::Task<> _printSingleCard(StudentModel student);
    QCoro::Task<> _printCards();
    // One load of the selected class's students through the load cycle.
    QCoro::Task<> _loadStudents();
    // Whether the student `index` of the drawn list matches the search.
    bool _matches(int index) const;
    void _applySearch();
    void rebuildClasses();
    // Draws the selected class's students from the student state.
    void render();
    QWidget* studentCard(int index);
    // The running number the card of student `index` shows: its place among those shown.
    int positionOf(int index) const;

    ClassProvider& m_classes;
    StudentProvider& m_students;
    std::unique_ptr<AdminService> m_service;
    std::unique_ptr<ExcelService> m_excel;
    std::unique_ptr<ScreenFrame> m_frame;
    bool m_importing = false;
    QHash<QString, int> m_classCounts;
    std::optional<QString> m_selectedClassId;
    QString m_selectedClassName;
    QString m_query;
    // The students the cards show, and whether the selected class's first load has arrived.
    QList<StudentModel> m_shown;
    bool m_classLoaded = false;

    QStackedWidget* m_pages;
    // The class grid and its states.
    QStackedWidget* m_classStates;
    toolkit::TileGrid* m_classGrid;
    // The student list of the selected class.
    QLabel* m_header;
    SearchField* m_search;
    QLabel* m_notFoundText;
    CardList* m_list;
    LoadCycle* m_loads;
};
