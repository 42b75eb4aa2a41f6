#pragma once
// "/kurikulum/subjects": the school's subjects (table `subjects`), each a name with an optional
// short code, one card each in the order the backend gives (names from Z to A), under a header
// with their number and the workbook buttons. The curriculum coordinator and the administrator
// add, edit, delete and import subjects from the subject workbook; anybody else sees the list and
// may download the template, and the database refuses their writes as well. The screen loads after
// its first frame, after every write and on its refresh button, never two loads side by side; a
// refused load is a notice over the subjects held before. Its body is more than a list (the header,
// an empty page with the workbook buttons), so it owns its list body and load cycle.
#include "models/subject_model.h"
#include "services/excel_service.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <memory>
#include <optional>

class CardList;
class KurikulumService;
class LoadCycle;
class QLabel;
class QPushButton;
class ScreenFrame;

namespace toolkit {
class IconButton;
}

class KurikulumSubjectsScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit KurikulumSubjectsScreen(QWidget* parent = nullptr);
    ~KurikulumSubjectsScreen() override;

    // From the screen's opening until its first load has ended, and while any reload runs.
    bool isLoading() const;
    bool isImporting() const { return m_importing; }
    // Whether the signed-in user holds a role that may change subjects ("kurikulum" or "admin").
    bool canEdit() const { return m_canEdit; }
    const QList<SubjectModel>& subjects() const { return m_subjects; }
    CardList* cards() const { return m_cards; }
    LoadCycle* loads() const { return m_loads; }

    // The add form without `subject`, the edit form for it otherwise; saves and reloads.
    QCoro::Task<> _showForm(std::optional<SubjectModel> subject = std::nullopt);
    // Asks, deletes and reloads.
    QCoro::Task<> _delete(SubjectModel subject);
    // Imports the subjects of a workbook the user picks; ignored while an import runs.
    QCoro::Task<> _importExcel();
    // Writes the subject template into the documents folder and opens it.
    QCoro::Task<> _downloadTemplate();

private:
    QWidget* _buildHeader();
    QWidget* _buildEmpty();

    // Reads the subjects through the load cycle, then draws them.
    QCoro::Task<> _load();
    void render();
    QWidget* subjectCard(const SubjectModel& subject);
    void setImporting(bool importing);
    QCoro::Task<> openMenu();

    std::unique_ptr<KurikulumService> m_service;
    ExcelService m_excel;
    bool m_canEdit = false;
    bool m_importing = false;
    QList<SubjectModel> m_subjects;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the list's load cycle
    toolkit::IconButton* m_menuButton;
    toolkit::IconButton* m_refreshButton;
    QWidget* m_header = nullptr;
    QLabel* m_countLabel = nullptr;
    QPushButton* m_listImportButton = nullptr;
    QPushButton* m_emptyImportButton = nullptr;
    CardList* m_cards = nullptr;
    LoadCycle* m_loads = nullptr;
};
