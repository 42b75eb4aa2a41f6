#pragma once
// "/admin/student-transfer": moves students to another class, one or many at a time, and shows
// the history of every transfer with an undo for each entry. Opened with a class, it works on
// that class's students; with a student too, that student is selected from the start.
// Tables: students, student_transfers (through the student state's transfer procedures). The
// students and the first page of the history load after the first frame and again after a move
// or an undo; further pages of the history load when its end comes into view, F5 reloads the
// history. A refused load is a notice over the records shown before; nothing reloads by itself.
#include "models/student_model.h"
#include "models/student_transfer_model.h"

#include "toolkit/async.h"
#include "toolkit/widgets/scaffold.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class AdminService;
class CardList;
class ClassProvider;
class LoadCycle;
class QLabel;
class ScreenFrame;
class SearchField;
class StudentProvider;

namespace toolkit {
class Button;
class CircularProgress;
class DropDown;
class TabBar;
class TextArea;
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
    bool isLoadingHistory() const;
    LoadCycle* studentLoads() const { return m_studentLoads; }
    LoadCycle* historyLoads() const { return m_historyLoads; }

private:
    QCoro::Task<> _loadAllStudents();
    QCoro::Task<> _loadHistory(bool append = false);
    QCoro::Task<> _executeTransfer();
    QCoro::Task<> _undoTransfer(StudentTransferModel transfer);
    void _filterStudents(const QString& text);
    void _onTabChanged(int index);
    void rebuildTargets();
    void renderStudents();
    void rebuildSelection();
    void renderHistory();
    void keepHistory();
    bool studentKept(int index) const;
    bool historyKept(int index) const;
    QWidget* studentRow(const StudentModel& s);
    QWidget* historyCard(int index);
    void maybeLoadNextPage();

    std::optional<QString> m_studentId;
    std::optional<QString> m_classId;
    ClassProvider& m_classes;
    StudentProvider& m_students;
    std::unique_ptr<AdminService> m_service;
    std::unique_ptr<ScreenFrame> m_frame;

    QList<StudentModel> m_allStudents;
    QString m_studentQuery; // lower case
    QStringList m_selected; // in the order of selection
    std::optional<QString> m_targetClassId;
    bool m_transferring = false;
    QList<StudentTransferModel> m_history;
    bool m_moreHistory = true;
    QString m_historySearch;
    std::vector<bool> m_historyKept; // per history entry: whether the search keeps it
    bool m_historyAnyKept = false;

    toolkit::TabBar* m_tabs;
    toolkit::DropDown* m_target;
    toolkit::TextArea* m_reason;
    SearchField* m_search;
    QWidget* m_selectionBar;
    QLabel* m_selectionCount;
    CardList* m_studentList;
    LoadCycle* m_studentLoads;
    toolkit::Button* m_transferButton;
    toolkit::CircularProgress* m_transferProgress;
    SearchField* m_historySearchField;
    CardList* m_historyList;
    LoadCycle* m_historyLoads;
    QPointer<QWidget> m_moreEntry; // the progress entry after the last history card, while made
};
