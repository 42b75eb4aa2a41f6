#pragma once
// The subject teacher's grade book ("/guru-mapel/grades"): for one class-and-subject assignment,
// one semester and one academic year the teacher enters scores of four kinds ("Input Nilai"),
// keeps the grade contract that weights them and reads every student's final score in the recap
// ("Rekap Nilai"), which also goes to a spreadsheet.
//
// The screen's parts live in four files: the frame and its loads (grades_screen.cpp), the input
// tab (grades_screen_input.cpp), the contract (grades_screen_contract.cpp) and the recap with its
// export (grades_screen_summary.cpp). The recap's figures come from grade_summary.h.
//
// Two load cycles drive the screen: the sheet's (the teacher's assignments on the first run, then
// the chosen class's students and stored scores of the chosen kind) and the recap's (every score
// and the contract). Either shows the progress indicator in place of the whole body while it runs.
// A load asked for while one of its kind runs (the refresh action, F5, Enter in a term field, a
// new assignment or kind) runs once after it; a result read for an assignment or kind that is no
// longer the chosen one is dropped, since the load for the new choice follows. A failed load is a
// notice over what the screen shows; when nothing is shown yet (the first load, a recap never
// loaded) it is the failure's reason with "Coba Lagi", never the page of a teacher without
// assignments or of a recap without scores. Every sheet load rebuilds the score fields from the
// stored scores, so typed values not saved are gone; the fields keep the texts they were loaded
// with, so a save sends only the scores the teacher changed. A master-data change only brings a
// notice.
//
// Writes go to the term whose data is on screen: scores (and a column's delete) to the class,
// subject, semester and year the score fields were loaded for, the contract to those the recap
// was loaded for. A semester or year typed and not yet loaded (Enter loads it) writes nothing.
#include "models/grade_model.h"
#include "models/student_model.h"
#include "models/teaching_assignment_model.h"
#include "services/guru_mapel_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QValidator>
#include <memory>
#include <optional>

class LoadCycle;
class PageStates;
class QButtonGroup;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class ScreenFrame;

namespace toolkit {
class Button;
class Chip;
class DropDown;
class IconButton;
class TabBar;
class TextField;
} // namespace toolkit

// The score and weight fields' filter: digits only (and, for score fields, a decimal point with
// at most two decimals, so that a stored 87.5 can be shown and edited as it is), nothing above
// 100 (a larger number becomes "100"); an edit that does not read as a number is refused.
class ScoreRangeFormatter : public QValidator {
public:
    explicit ScoreRangeFormatter(bool decimals, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;

private:
    bool m_decimals;
};

class GuruMapelGradesScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit GuruMapelGradesScreen(QWidget* parent = nullptr);
    ~GuruMapelGradesScreen() override;

    // The state as the screen shows it, for tests.
    // Whether a sheet or recap load runs (or the first has not ended yet).
    bool isLoading() const;
    bool isSaving() const { return m_saving; }
    bool isSavingContract() const { return m_savingContract; }
    bool isDeleting() const { return m_deleting; }
    const QList<TeachingAssignmentModel>& assignments() const { return m_assignments; }
    const std::optional<TeachingAssignmentModel>& selectedAssignment() const { return m_selectedAssignment; }
    const QList<StudentModel>& students() const { return m_students; }
    int typeIndex() const { return m_typeIndex; }
    const QStringList& harianLabels() const { return m_harianLabels; }
    const QString& activeHarian() const { return m_activeHarian; }
    const QList<GradeModel>& summaryGrades() const { return m_summaryGrades; }
    const QMap<QString, int>& weights() const { return m_weights; }
    const QString& contractStatus() const { return m_contractStatus; }
    const std::optional<QString>& contractId() const { return m_contractId; }
    // The text of a student's field under `label`; none without such a field.
    std::optional<QString> scoreText(const QString& label, const QString& studentId) const;

private:
    // ---- frame and loading (grades_screen.cpp)
    QCoro::Task<> loadStudentsAndGrades();
    void onMasterDataChanged();
    // The sheet's and the recap's reload, the recap's only while its tab is shown.
    void reloadAll();
    void chooseAssignment(int index);
    int semesterNumber() const;
    QString academicYear() const;
    QString activeLabel() const;
    // The fields' texts of the active label by student id (empty without any).
    QHash<QString, QString> activeCtlMap() const;
    void disposeScoreCtl();
    QWidget* buildFilterBar();
    void buildBody();
    // Draws the actions and both tabs from what the screen holds.
    void render();
    // The refresh and save actions, off while a load (or, for save, a save) runs.
    void renderActions();
    // The body's state: the progress indicator while a load runs, else the page of a teacher
    // without assignments or the sheet; nothing new before a sheet was ever loaded (the cycle
    // then shows why).
    void renderBody();

    // ---- input tab (grades_screen_input.cpp)
    QWidget* buildInputTab();
    QWidget* buildTypeSelector();
    QWidget* buildHarianTabs();
    void renderInputTab();
    void renderHarianTabs();
    void renderStudentScoreList();
    void showActiveScores();
    void chooseType(int index);
    void addHarian();
    QCoro::Task<> confirmDeleteHarian(QString label);
    QCoro::Task<> deleteHarian(QString label);
    QCoro::Task<> showFillAllDialog();
    void fillAllScores(int value);
    QCoro::Task<> save();

    // ---- contract (grades_screen_contract.cpp)
    QCoro::Task<> loadSummary();
    // The recap's state: the table, or "Belum ada nilai" when the loaded recap holds no score.
    void renderSummaryState();
    QWidget* buildWeightEditor();
    void renderWeightEditor();
    void onWeightEdited(const QString& kind, const QString& text);
    QCoro::Task<> saveContract();
    QCoro::Task<> approveContract();
    QCoro::Task<> storeContract(bool approve);

    // ---- recap and export (grades_screen_summary.cpp)
    QWidget* buildSummaryTab();
    void renderSummaryTab();
    QWidget* buildGradeTable();
    QCoro::Task<> exportExcel();

    // The class, subject, semester and year a load read.
    struct LoadContext {
        QString classId;
        QString subjectId;
        int semester = 1;
        QString academicYear;
    };

    GuruMapelService m_service;

    // State.
    bool m_saving = false;
    bool m_savingContract = false;
    bool m_deleting = false;
    // Whether the teacher's assignments were read; until then a sheet load reads them first.
    bool m_assignmentsRead = false;
    QList<TeachingAssignmentModel> m_assignments;
    std::optional<TeachingAssignmentModel> m_selectedAssignment;
    QList<StudentModel> m_students;
    int m_typeIndex = 0;
    QStringList m_harianLabels;
    QString m_activeHarian;
    // The score fields' texts: label → student id → text, and the texts they were loaded with.
    QMap<QString, QHash<QString, QString>> m_scoreCtl;
    QMap<QString, QHash<QString, QString>> m_loadedScores;
    std::optional<LoadContext> m_loadedContext; // of the score fields
    QList<GradeModel> m_summaryGrades;
    std::optional<LoadContext> m_summaryContext; // of the recap, its weights and its contract
    QMap<QString, int> m_weights;
    QString m_contractStatus = QStringLiteral("draft");
    std::optional<QString> m_contractId;

    // Widgets.
    std::unique_ptr<ScreenFrame> m_frame; // the bar and the sheet's load cycle
    toolkit::TabBar* m_tabBar = nullptr;
    toolkit::IconButton* m_refreshAction = nullptr;
    toolkit::IconButton* m_exportAction = nullptr;
    toolkit::IconButton* m_saveAction = nullptr;
    PageStates* m_body = nullptr;
    LoadCycle* m_loads = nullptr;
    PageStates* m_summaryPage = nullptr;
    LoadCycle* m_summaryLoads = nullptr;
    toolkit::DropDown* m_assignmentDropDown = nullptr;
    toolkit::TextField* m_semesterCtl = nullptr;
    toolkit::TextField* m_yearCtl = nullptr;
    QStackedWidget* m_tabPages = nullptr;
    // Input tab.
    QButtonGroup* m_typeGroup = nullptr;
    QList<toolkit::Chip*> m_typeSegments;
    toolkit::IconButton* m_fillAllButton = nullptr;
    QWidget* m_harianStrip = nullptr;
    QWidget* m_harianChips = nullptr;
    QStackedWidget* m_studentListStates = nullptr;
    QVBoxLayout* m_studentRows = nullptr;
    QHash<QString, toolkit::TextField*> m_scoreFields;
    QStringList m_scoreFieldOrder;
    // Recap tab.
    QWidget* m_weightEditor = nullptr;
    QLabel* m_contractBadge = nullptr;
    QMap<QString, toolkit::TextField*> m_weightCtl;
    QLabel* m_totalLabel = nullptr;
    QLabel* m_totalHint = nullptr;
    toolkit::Button* m_saveContractButton = nullptr;
    toolkit::Button* m_approveContractButton = nullptr;
    QLabel* m_approvedNote = nullptr;
    QLabel* m_summaryCounts = nullptr;
    QVBoxLayout* m_tableHolder = nullptr;
    QWidget* m_gradeTable = nullptr;
    // What the drawn table shows: the recap load, the class's students and the weights.
    int m_summaryVersion = 0;
    QStringList m_tableSignature;
};
