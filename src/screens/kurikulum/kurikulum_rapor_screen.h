#pragma once
// "/kurikulum/rapor" ("Rapor Arab"): the curriculum coordinator's overview of every report-card
// configuration (`rapor_configs`), one card per configuration with its class, term, subject count,
// profile, lock, and how far the homeroom teacher has filled the students' manual parts
// (`rapor_extras`), counted per aspect over the class roster. From here configurations are created
// and edited (RaporConfigEditor), locked and unlocked, wiped of their manual parts and deleted; and
// a class's report cards go out as its class PDF, ledger, ranking or recap workbook.
// The list loads after the first frame, on a pull-down or F5 and after every write (a load asked for
// during another runs after it; a load overtaken by a newer one is dropped); a failed load is a
// notice over the list kept, and with none shown yet its reason with "Coba Lagi". The filters stay
// across loads while they still match something. Long actions run one at a time under a busy dialog that closes itself
// and nothing else.
#include "models/class_model.h"
#include "models/rapor_config_model.h"
#include "models/rapor_data.h"
#include "models/student_model.h"
#include "screens/shared/rapor_screen_parts.h"
#include "services/excel_service.h"
#include "services/rapor_service.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class LoadCycle;
class PageStates;
class QDialog;
class QVBoxLayout;
class ScreenFrame;

// How far one configuration's manual parts are filled.
struct RaporProgress {
    QMap<QString, int> aspekDone; // "nilai", "absen", "aktivitas", "sikap", "catatan"
    int done = 0;                 // students who are complete
    double pct = 0.0;
    int total = 0; // students in the roster

    // Counts the roster's students against their parts (by student id). A student is complete with
    // "nilai", "absen", "sikap", "catatan" and, in semester 2, a decision; activities do not count.
    static RaporProgress of(const RaporConfig& config, const QList<StudentModel>& roster,
                            const QMap<QString, RaporExtra>& extras);
};

class KurikulumRaporScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit KurikulumRaporScreen(QWidget* parent = nullptr);
    ~KurikulumRaporScreen() override;

    bool isLoading() const;
    bool isBusy() const { return m_busy.isBusy(); }
    const QList<RaporConfig>& configs() const { return m_configs; }
    QList<RaporConfig> _filtered() const;
    RaporProgress progressOf(const QString& configId) const { return m_progress.value(configId); }

    std::optional<QString> m_filterYear;
    std::optional<QString> m_filterClassId;
    std::optional<int> m_filterGrade;

    QCoro::Task<> _load();
    void _resetFilter();
    QCoro::Task<> _openEditor(std::optional<RaporConfig> existing = std::nullopt);
    QCoro::Task<> _toggleLock(RaporConfig config);
    QCoro::Task<> _resetExtras(RaporConfig config);
    QCoro::Task<> _delete(RaporConfig config);
    // Every roster student's report card of the configuration, in roster order (A to Z by name).
    QCoro::Task<QList<RaporData>> _buildAll(RaporConfig config);
    // The class outputs of a card and the top three of a year and semester.
    QCoro::Task<> _showTop3();
    QCoro::Task<> _showRanking(RaporConfig config);
    QCoro::Task<> _exportLegger(RaporConfig config);
    QCoro::Task<> _exportExcel(RaporConfig config);
    QCoro::Task<> _exportPdf(RaporConfig config);
    // Ranking order: average descending (none counting -1), then full name in character order.
    static QList<RaporData> ranked(QList<RaporData> cards);
    // "<prefix><class>_S<semester>_<year with - for />.pdf", made safe for any folder.
    static QString outputFileName(const QString& prefix, const RaporConfig& config);
    // Runs `action` under the busy dialog; does nothing while another busy action runs.
    QCoro::Task<> _runBusy(QString text, std::function<QCoro::Task<>()> action);

private:
    // Awaits a write: its failure shows "Gagal: " and the text; otherwise `done` and a full reload.
    QCoro::Task<> writeAndReload(QCoro::Task<> write, QString done);
    void render();
    QWidget* _filterBar();
    QWidget* _empty();
    QWidget* _configCard(const RaporConfig& config);
    QWidget* _progressRow(const RaporConfig& config);
    QStringList years() const;
    QList<int> grades() const;
    std::optional<int> gradeOf(const RaporConfig& config) const;

    RaporService m_service;
    ExcelService m_excelService;
    RaporBusyRun m_busy;
    bool m_configsRead = false; // a load has read the configurations at least once
    QList<RaporConfig> m_configs;
    QList<ClassModel> m_classes;
    QHash<QString, RaporProgress> m_progress;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the page's load cycle
    PageStates* m_page = nullptr;
    LoadCycle* m_loads = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
    QWidget* m_emptyView = nullptr;
    QWidget* m_listView = nullptr;
    QWidget* m_top3Button = nullptr;
};
