#pragma once
// "/wali-kelas/ranking": the homeroom teacher's class ranking by weighted categories, in three
// tabs. "Konfigurasi" edits the categories of the semester and academic year in its fields (the
// year starts at the device date's academic year) and saves them as one replacement of the stored
// list; "Input Nilai" enters, downloads and imports the scores of a category; "Hasil Peringkat"
// computes every student's weighted total and rank from the stored scores and exports the table as
// a workbook or a PDF. A load, a category's scores and a calculation show the loading view in
// place of the tabs. The load runs after the first frame, after a save and on Enter in the term
// fields, one at a time (one asked for meanwhile runs after it); a failed first load shows its
// reason with "Coba Lagi" instead of "Tidak ada siswa di kelas ini", a failed reload is a notice
// over the tabs, whose typed categories stay. A save whose semester or year no longer names the configuration on screen
// saves nothing and reloads, so categories never move from one configuration to another.
#include "models/ranking_category_model.h"
#include "models/ranking_result.h"
#include "models/ranking_score_model.h"
#include "models/student_model.h"
#include "services/excel_service.h"
#include "services/ranking_service.h"
#include "services/wali_kelas_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

class LoadCycle;
class PageStates;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class ScreenFrame;

namespace toolkit {
class Button;
class DropDown;
class IconButton;
class TabBar;
class TextField;
} // namespace toolkit

class WaliKelasRankingScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit WaliKelasRankingScreen(QWidget* parent = nullptr);
    ~WaliKelasRankingScreen() override;

    // The longest beginning of `text` that a score field keeps: digits, at most one point, at most
    // two digits after it ("85.255" → "85.25", "8a" → "8", "," → "").
    static QString scoreInputRule(const QString& text);
    // A stored score as its field shows it: the shortest text that reads back as the number (85,
    // 87.5, 87.25).
    static QString scoreText(double score);
    // The ranking of `students` (in class order) over the categories and their stored scores: per
    // student the sum of score × weight ÷ D (D the weights' sum, or 100 when that is 0), highest
    // first, equal totals in class order, ranks 1, 2, 3, … without ties.
    static QList<RankingResult> rankStudents(const QList<StudentModel>& students,
                                             const QList<RankingCategoryModel>& categories,
                                             const QMap<QString, QList<RankingScoreModel>>& scores);
    // The academic year of `day`: from July "Y/Y+1", before it "Y-1/Y".
    static QString academicYearOf(const QDate& day);

    // Whether the load, a category's scores or a calculation runs (or no load has ended yet).
    bool isLoading() const;
    bool isSaving() const { return m_saving; }
    bool isExporting() const { return m_exporting; }
    const std::optional<QString>& configId() const { return m_configId; }
    const QList<RankingCategoryModel>& categories() const { return m_categories; }
    const QList<StudentModel>& students() const { return m_students; }
    const QList<RankingResult>& results() const { return m_results; }
    int _totalWeight() const;

    QCoro::Task<> _load();
    void _addCategory();
    void _removeCategory(int row);
    QCoro::Task<> _saveConfig();
    QCoro::Task<> _loadScoresForCategory();
    QCoro::Task<> _saveScores();
    QCoro::Task<> _downloadTemplate();
    QCoro::Task<> _importExcel();
    QCoro::Task<> _calculateRanking();
    // Asks for the homeroom teacher's name, then exports the workbook (`pdf` false) or the PDF.
    QCoro::Task<> _showExportDialog(bool pdf);

private:
    // One editor row: its fields and the stored category it came from ("" for a new row).
    struct CategoryRow {
        QString categoryId;
        QWidget* line = nullptr;
        toolkit::TextField* name = nullptr;
        toolkit::TextField* weight = nullptr;
    };

    void _buildConfigTab(QWidget* page);
    void _buildInputTab(QWidget* page);
    void _buildRankingTab(QWidget* page);
    void _buildScoreInputList();
    void _buildRankingTable();
    void addRow(const QString& categoryId, const QString& name, const QString& weight);
    void renumberRows();
    void renderTotal();
    void renderBody();
    void renderCategoryChoice();
    // A category's scores or a calculation under way: the loading view in place of the tabs.
    void setBusy(bool busy);
    void setSaving(bool saving);
    void setExporting(bool exporting);
    int semester() const;
    QString academicYear() const;
    QCoro::Task<> _exportRankingExcel(QString name);
    QCoro::Task<> _exportRankingPdf(QString name);

    RankingService m_rankingService;
    WaliKelasService m_waliService;
    ExcelService m_excelService;

    bool m_busy = false;
    bool m_saving = false;
    bool m_exporting = false;
    std::optional<QString> m_classId;
    std::optional<QString> m_className;
    std::optional<QString> m_configId;
    // The semester and year that the last load read (with or without a configuration).
    std::optional<std::pair<int, QString>> m_loadedTerm;
    QList<RankingCategoryModel> m_categories;
    QList<CategoryRow> m_rows;
    QList<StudentModel> m_students;
    std::optional<QString> m_selectedCategoryId;
    QHash<QString, toolkit::TextField*> m_scoreFields;
    QList<RankingResult> m_results;

    std::unique_ptr<ScreenFrame> m_frame; // the bar with its tabs and the body's load cycle
    toolkit::TabBar* m_tabs = nullptr;
    PageStates* m_body = nullptr;
    LoadCycle* m_loads = nullptr;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_noStudents = nullptr;
    toolkit::TextField* m_semester = nullptr;
    toolkit::TextField* m_year = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_noCategories = nullptr;
    QVBoxLayout* m_rowColumn = nullptr;
    toolkit::Button* m_saveConfig = nullptr;
    toolkit::DropDown* m_categoryChoice = nullptr;
    QLabel* m_chooseHint = nullptr;
    QWidget* m_scoreArea = nullptr;
    QVBoxLayout* m_scoreColumn = nullptr;
    toolkit::Button* m_saveScores = nullptr;
    QWidget* m_rankingEmpty = nullptr;
    QWidget* m_rankingFull = nullptr;
    QLabel* m_resultCount = nullptr;
    QVBoxLayout* m_tableHolder = nullptr;
    QWidget* m_table = nullptr;
    toolkit::IconButton* m_exportExcel = nullptr;
    toolkit::IconButton* m_exportPdf = nullptr;
};
