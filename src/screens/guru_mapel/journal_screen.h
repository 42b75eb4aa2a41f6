#pragma once
// "/guru-mapel/journal": the subject teacher's dated notes about students. The teacher picks one
// of his class-and-subject assignments, reads its notes newest first, filters them by category,
// adds a note in a dialog and deletes his own notes. Reloads when master data changes; a load
// that a newer one overtook is dropped, so the list always belongs to the chosen assignment.
#include "models/student_journal_model.h"
#include "models/student_model.h"
#include "services/guru_mapel_service.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/scaffold.h"

#include <QColor>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class CardList;
class QLabel;
class QScrollArea;
class QStackedLayout;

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

    bool isLoading() const { return m_loading; }
    // The assignments offered (those with a subject), and the chosen one's index (-1: none).
    const QList<QJsonObject>& assignments() const { return m_assignments; }
    int selectedIndex() const { return m_selected; }
    const QList<StudentJournalModel>& journals() const { return m_journals; }
    const QList<StudentModel>& students() const { return m_students; }
    const std::optional<QString>& categoryFilter() const { return m_filter; }
    // The notes on show: all, or those of the chosen category, in the order read (newest first).
    QList<StudentJournalModel> _filteredJournals() const;

    // Chooses the assignment at `index`, as the drop-down does, and waits for its load.
    QCoro::Task<> selectAssignment(int index);
    // The students and notes of the chosen assignment read again (what a pull does); a failure
    // keeps what is shown.
    QCoro::Task<> _loadData();
    QCoro::Task<> _addJournal();
    QCoro::Task<> _deleteJournal(StudentJournalModel journal);

    static QColor _categoryColor(const QString& category);
    static toolkit::Icon _categoryIcon(const QString& category);

private:
    QCoro::Task<> _loadAssignments();
    // The reads of _loadData; throws what they throw. False when a newer load overtook this one
    // (or the screen closed) and its result was dropped.
    QCoro::Task<bool> fetchData();
    void _onMasterDataChanged();
    toolkit::Chip* _buildFilterChip(const QString& label, const std::optional<QString>& category, const QColor& colour);

    void render();
    void renderList();
    QWidget* journalCard(const StudentJournalModel& journal);

    GuruMapelService m_service;
    bool m_loading = true;
    QList<QJsonObject> m_assignments;
    int m_selected = -1;
    QList<StudentJournalModel> m_journals;
    QList<StudentModel> m_students;
    std::optional<QString> m_filter;
    QString m_userId;     // the signed-in teacher the notes were loaded for
    int m_loadSerial = 0; // every load takes the next number; only the newest one's result is kept

    toolkit::IconButton* m_addAction = nullptr;
    QStackedLayout* m_pages = nullptr;
    QLabel* m_noAssignment = nullptr;
    toolkit::DropDown* m_assignmentField = nullptr;
    QScrollArea* m_chipBar = nullptr;
    QList<std::pair<toolkit::Chip*, std::optional<QString>>> m_chips;
    CardList* m_cards = nullptr;
};
