#pragma once
// "/admin/students" and "/tata-usaha/students": the students of the school, class by class. A
// grid of the classes with their numbers of students; a chosen class shows its students with a
// search, the add and edit form, deletes, the class's workbooks (template, import of new students,
// export, bulk update) and the way to the transfer screen. Reloads when the realtime notifier
// reports a change of master data.
#include "toolkit/widgets/scaffold.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

class AdminService;
class ClassProvider;
class ExcelService;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QGridLayout;
class SearchField;
class StudentModel;
class StudentProvider;

class ManageStudentsScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit ManageStudentsScreen(QWidget* parent = nullptr);
    ~ManageStudentsScreen() override;

    // The class whose students are shown, none while the class grid shows.
    std::optional<QString> selectedClassId() const;
    bool isImporting() const { return m_importing; }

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
    void _reloadStudents();
    QList<StudentModel> _filteredStudents() const;
    void rebuildClasses();
    void rebuildStudents();

    ClassProvider& m_classes;
    StudentProvider& m_students;
    std::unique_ptr<AdminService> m_service;
    std::unique_ptr<ExcelService> m_excel;
    bool m_importing = false;
    QHash<QString, int> m_classCounts;
    std::optional<QString> m_selectedClassId;
    QString m_selectedClassName;
    QString m_query;

    QStackedWidget* m_pages;
    // The class grid and its states.
    QStackedWidget* m_classStates;
    QGridLayout* m_classGrid;
    // The student list of the selected class.
    QLabel* m_header;
    SearchField* m_search;
    QStackedWidget* m_studentStates;
    QLabel* m_errorText;
    QLabel* m_notFoundText;
    QScrollArea* m_studentScroll;
    QVBoxLayout* m_studentColumn;
};
