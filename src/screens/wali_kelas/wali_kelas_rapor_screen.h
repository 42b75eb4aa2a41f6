#pragma once
// "/wali-kelas/rapor" ("Rapor Arab"): the homeroom teacher's report cards. The teacher picks one
// report-card configuration (`rapor_configs`; the backend returns those of the teacher's own class),
// sees the class roster with the fill state of each student's manual part (`rapor_extras`), opens
// the manual-part editor on one aspect of one student, records the semester-2 decision for one
// student or the whole class, and prints one student's card. The action row under the selector
// imports a filled workbook, writes the template, and gives the class's workbook, ledger, combined
// PDF and ranking. The configurations load after the first frame (a failed load is a notice, and with
// nothing shown yet its reason with "Coba Lagi"); the roster loads when another configuration is
// chosen and after the class-wide decision and the import; the screen does not follow backend changes. Long
// actions run one at a time under a busy dialog that closes itself and nothing else.
#include "models/class_model.h"
#include "models/rapor_config_model.h"
#include "models/rapor_data.h"
#include "models/student_model.h"
#include "screens/shared/rapor_screen_parts.h"
#include "screens/wali_kelas/wali_kelas_rapor_screen_parts.h"
#include "services/excel_service.h"
#include "services/rapor_service.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class LoadCycle;
class PageStates;
class QVBoxLayout;
class QWidget;
class QLabel;
class QScrollArea;
class ScreenFrame;

namespace toolkit {
class DropDown;
}

// What one workbook would change: the change lines, the skipped and warned texts, and the students
// to save, each with its rows in the order found.
struct RaporImportPlan {
    QList<RaporImportChange> changes;
    QStringList skipped;
    QStringList warnings;
    struct Student {
        StudentModel student;
        QList<RaporImportRow> rows;
    };
    QList<Student> toApply;
};

class WaliKelasRaporScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit WaliKelasRaporScreen(QWidget* parent = nullptr);
    ~WaliKelasRaporScreen() override;

    bool isLoading() const;
    bool isRosterLoading() const { return m_rosterLoading; }
    bool isBusy() const { return m_busy.isBusy(); }
    const QList<RaporConfig>& configs() const { return m_configs; }
    const QList<StudentModel>& roster() const { return m_roster; }
    const QMap<QString, RaporExtra>& extras() const { return m_extras; }

    // Derived from the selection, afresh on every use.
    std::optional<RaporConfig> _config() const;
    bool _isLocked() const;
    bool _showKeputusan() const;
    QList<RaporSubjectRow> _extraKeys() const;
    std::optional<QString> _waliKelasName() const;

    QCoro::Task<> _load();
    QCoro::Task<> _loadRoster();
    // The drop-down's choice: selects the configuration and loads its roster.
    QCoro::Task<> selectConfig(QString id);
    // Every roster student's card in roster order; none (after a warning for an empty roster)
    // without a configuration or students.
    QCoro::Task<std::optional<QList<RaporData>>> _buildAllData();
    // True when a card may be printed; otherwise names the students without a decision.
    bool _ensureKeputusan();
    RaporExtra _baseExtra(const StudentModel& student) const;
    QCoro::Task<> _openAspect(StudentModel student, QString section);
    QCoro::Task<> _luluskan(StudentModel student);
    QCoro::Task<> _luluskanSemua();
    QCoro::Task<> _previewPdf(StudentModel student);

    // The action row.
    QCoro::Task<> _runBusy(QString label, std::function<QCoro::Task<>()> action);
    QCoro::Task<> _exportExcel();
    QCoro::Task<> _exportLegger();
    QCoro::Task<> _exportPdfKelas();
    QCoro::Task<> _showRanking();
    QCoro::Task<> _downloadTemplate();
    QCoro::Task<> _importNilai();
    // The base with the row's values laid over it; an empty cell (a value the row lacks) keeps
    // what is stored.
    static RaporExtra _mergeImportRow(const RaporExtra& base, const RaporImportRow& row,
                                      const QHash<QString, QString>& keyByName);
    // Compares the rows with the stored parts of the roster (pure).
    static RaporImportPlan planImport(const RaporConfig& config, const QList<StudentModel>& roster,
                                      const QMap<QString, RaporExtra>& extras, const QList<RaporImportRow>& rows);
    QCoro::Task<bool> _confirmImport(QList<RaporImportChange> changes, QStringList skipped, QStringList warnings);

private:
    // An output over the class's cards (none when there are none), run under the busy dialog.
    using ClassOutput =
        std::function<QCoro::Task<>(QPointer<WaliKelasRaporScreen> self, RaporConfig config, QList<RaporData> cards)>;
    QCoro::Task<> runClassOutput(QString label, ClassOutput output);
    // A configuration of semester 2 that is not locked; otherwise says why not.
    bool decisionsAllowed();
    void render();
    void renderRoster();
    QWidget* _empty();
    QWidget* _configSelector();
    QString subtitleOf(const RaporExtra* extra) const;

    RaporService m_service;
    ExcelService m_excelService;
    bool m_rosterLoading = false;
    RaporBusyRun m_busy;
    bool m_configsRead = false; // a load has read the configurations at least once
    int m_rosterSerial = 0;
    QList<RaporConfig> m_configs;
    QList<ClassModel> m_classes;
    QList<StudentModel> m_roster;
    QMap<QString, RaporExtra> m_extras;
    std::optional<QString> m_selectedId;

    // The configuration whose roster is drawn, and the scroll position a reload of it comes back to.
    QString m_shownConfigId;
    int m_keptScroll = 0;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the page's load cycle
    PageStates* m_page = nullptr;
    LoadCycle* m_loads = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_headerColumn = nullptr;
    QVBoxLayout* m_rosterColumn = nullptr;
};
