#pragma once
// "/admin/student-transfer": moves students to another class, one or many at a time, and shows
// the history of every transfer with an undo for each entry. Opened with a class, it works on
// that class's students; with a student too, that student is selected from the start.
#include "models/student_model.h"
#include "models/student_transfer_model.h"

#include "toolkit/async.h"
#include "toolkit/widgets/scaffold.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class AdminService;
class ClassProvider;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class SearchField;
class StudentProvider;

namespace toolkit {
class Button;
class CircularProgress;
class DropDown;
class TabBar;
class TextField;
} // namespace toolkit

class StudentTransferScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    static constexpr int kHistoryPageSize = 50;

    StudentTransferScreen(std::optional<QString> studentId, std::optional<QString> classId, QWidget* parent = nullptr);
    ~StudentTransferScreen() override;

    const QStringList& selection() const { return m_selected; }
    const QList<StudentTransferModel>& history() const { return m_history; }
    bool hasMoreHistory() const { return m_moreHistory; }
    bool isLoadingHistory() const { return m_loadingHistory; }

private:
    QCoro::Task<> _loadAllStudents();
    QCoro::Task<> _loadHistory(bool append = false);
    QCoro::Task<> _executeTransfer();
    QCoro::Task<> _undoTransfer(StudentTransferModel transfer);
    void _filterStudents(const QString& text);
    void _onTabChanged(int index);
    void rebuildTargets();
    void rebuildStudents();
    void rebuildSelection();
    void rebuildHistory();
    void maybeLoadNextPage();

    std::optional<QString> m_studentId;
    std::optional<QString> m_classId;
    ClassProvider& m_classes;
    StudentProvider& m_students;
    std::unique_ptr<AdminService> m_service;

    QList<StudentModel> m_allStudents;
    QList<StudentModel> m_shownStudents;
    QStringList m_selected; // in the order of selection
    std::optional<QString> m_targetClassId;
    bool m_loadingStudents = true;
    bool m_transferring = false;
    QList<StudentTransferModel> m_history;
    bool m_loadingHistory = true;
    bool m_moreHistory = true;
    QString m_historySearch;
    toolkit::LoadCounter m_studentLoads;
    toolkit::LoadCounter m_historyLoads;

    toolkit::TabBar* m_tabs;
    toolkit::DropDown* m_target;
    toolkit::TextField* m_reason;
    SearchField* m_search;
    QWidget* m_selectionBar;
    QLabel* m_selectionCount;
    QStackedWidget* m_studentStates;
    QVBoxLayout* m_studentColumn;
    toolkit::Button* m_transferButton;
    toolkit::CircularProgress* m_transferProgress;
    SearchField* m_historySearchField;
    QStackedWidget* m_historyStates;
    QScrollArea* m_historyScroll;
    QVBoxLayout* m_historyColumn;
    QWidget* m_moreEntry = nullptr;
};
