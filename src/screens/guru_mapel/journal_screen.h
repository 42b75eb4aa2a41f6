#pragma once
// "/guru-mapel/journal": the subject teacher's dated notes about students (table
// `student_journals`, beside the class's `students`). The teacher picks one of his
// class-and-subject assignments (`teacher_assignments` and his timetable), reads its notes newest
// first, filters them by category, adds a note in a dialog and deletes his own notes; he never
// edits a note. One load reads the assignments (until they have been read once), then the chosen
// assignment's students and notes. It runs after the first frame, on the pull-down refresh, on
// "Coba Lagi" and when master data changes, one at a time (`loads()->reload()`); choosing another
// assignment and a write of this screen load at once, and a load that a newer one overtook is
// dropped, so the list always belongs to the chosen assignment. A refused read (of the assignments,
// the students or the notes) shows the list's error with its reason and "Coba Lagi", never "Belum
// ada penugasan mengajar"; the assignments are read again until they have arrived once.
#include "models/student_journal_model.h"
#include "models/student_model.h"
#include "models/teaching_assignment_model.h"
#include "services/guru_mapel_service.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/scaffold.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

class CardList;
class LoadCycle;
class QLabel;
class QScrollArea;
class QStackedLayout;
class ScreenFrame;

namespace toolkit {
class Chip;
class DropDown;
class IconButton;
} // namespace toolkit

class GuruMapelJournalScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit GuruMapelJournalScreen(QWidget* parent = nullptr);
    ~GuruMapelJournalScreen() override;

    // Whether a load runs or none has ended yet.
    bool isLoading() const;
    LoadCycle* loads() const { return m_loads; }
    // The assignments offered (those with a subject), and the chosen one's index (-1: none).
    const QList<TeachingAssignmentModel>& assignments() const { return m_assignments; }
    int selectedIndex() const { return m_selected; }
    const QList<StudentJournalModel>& journals() const { return m_journals; }
    const QList<StudentModel>& students() const { return m_students; }
    const std::optional<QString>& categoryFilter() const { return m_filter; }
    // The notes on show: all, or those of the chosen category, in the order read (newest first).
    QList<StudentJournalModel> _filteredJournals() const;

    // Chooses the assignment at `index`, as the drop-down does, and waits for its load.
    QCoro::Task<> selectAssignment(int index);
    // The screen's load, started at once and awaited (a load under way is overtaken).
    QCoro::Task<> _loadData();
    QCoro::Task<> _addJournal();
    QCoro::Task<> _deleteJournal(StudentJournalModel journal);

    static QColor _categoryColor(const QString& category);
    static toolkit::Icon _categoryIcon(const QString& category);

private:
    toolkit::Chip* _buildFilterChip(const QString& label, const std::optional<QString>& category, const QColor& colour);

    void render();
    void applyFilter();
    QWidget* journalCard(const StudentJournalModel& journal);

    GuruMapelService m_service;
    bool m_assignmentsKnown = false; // read once: later loads read only the chosen one's notes
    QList<TeachingAssignmentModel> m_assignments;
    int m_selected = -1;
    QList<StudentJournalModel> m_journals;
    QList<StudentModel> m_students;
    std::optional<QString> m_filter;
    QString m_userId; // the signed-in teacher the notes were loaded for

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the journal's load cycle
    toolkit::IconButton* m_addAction = nullptr;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_assignmentBar = nullptr;
    toolkit::DropDown* m_assignmentField = nullptr;
    QScrollArea* m_chipBar = nullptr;
    QList<std::pair<toolkit::Chip*, std::optional<QString>>> m_chips;
    CardList* m_cards = nullptr;
    LoadCycle* m_loads = nullptr;
};
