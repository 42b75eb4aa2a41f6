#pragma once
// "/kurikulum/subjects": the school's subjects, each a name with an optional short code, one card
// each in the order the backend gives (names from Z to A). The curriculum coordinator and the
// administrator add, edit, delete and import subjects from the subject workbook; anybody else sees
// the list and may download the template, and the database refuses their writes as well. The
// screen loads after its first frame and again after every write and on its refresh button.
#include "models/subject_model.h"
#include "services/excel_service.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <memory>
#include <optional>

class KurikulumService;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace toolkit {
class IconButton;
}

class KurikulumSubjectsScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit KurikulumSubjectsScreen(QWidget* parent = nullptr);
    ~KurikulumSubjectsScreen() override;

    bool isLoading() const { return m_loading; }
    bool isImporting() const { return m_importing; }
    // Whether the signed-in user holds a role that may change subjects ("kurikulum" or "admin").
    bool canEdit() const { return m_canEdit; }
    const QList<SubjectModel>& subjects() const { return m_subjects; }

    // Reads the subjects; the refresh button's action.
    QCoro::Task<> _load();
    // The add form without `subject`, the edit form for it otherwise; saves and reloads.
    QCoro::Task<> _showForm(std::optional<SubjectModel> subject = std::nullopt);
    // Asks, deletes and reloads.
    QCoro::Task<> _delete(SubjectModel subject);
    // Imports the subjects of a workbook the user picks; ignored while an import runs.
    QCoro::Task<> _importExcel();
    // Writes the subject template into the documents folder and opens it.
    QCoro::Task<> _downloadTemplate();

private:
    QCoro::Task<> openMenu();
    void render();
    QWidget* _buildList();
    QWidget* _buildEmpty();
    QWidget* subjectCard(const SubjectModel& subject);

    std::unique_ptr<KurikulumService> m_service;
    ExcelService m_excel;
    bool m_canEdit = false;
    bool m_loading = true;
    bool m_importing = false;
    int m_loadNumber = 0;
    QList<SubjectModel> m_subjects;

    toolkit::IconButton* m_menuButton;
    toolkit::IconButton* m_refreshButton;
    QStackedLayout* m_states;
    QWidget* m_loadingView;
    QWidget* m_emptyView;
    QPushButton* m_emptyImportButton = nullptr;
    QWidget* m_listView;
    QLabel* m_countLabel = nullptr;
    QPushButton* m_listImportButton = nullptr;
    QScrollArea* m_scroll = nullptr;
};
