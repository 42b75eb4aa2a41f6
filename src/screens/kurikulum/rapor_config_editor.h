#pragma once
// The full page on which the curriculum coordinator creates or changes one report-card
// configuration (`rapor_configs`): class, semester and year, letterhead profile, report date and
// place of issue, the subject lines (26 at most) and the activity kinds. The Arabic of every name
// is worked out locally as the user types; an optional switch ("rapor_arabic_online" in the
// settings store) adds an online suggestion per line, asked 400 ms after the last keystroke and
// dropped when it comes back for a name that has changed since. Suggestions are never saved.
// The page pops with the stored configuration (a QVariant of RaporConfig), or with nothing. It
// reads the classes, subjects, profiles and configurations after the first frame; a failed read
// shows its reason with "Coba Lagi" in place of the form, never an empty form.
//
// A new configuration never lands on the class, semester and year of another, and an existing one
// is saved under its id, so the manual parts filed under its line keys stay with it.
#include "models/class_model.h"
#include "models/institution_profile.h"
#include "models/rapor_config_model.h"
#include "models/subject_model.h"
#include "services/rapor_service.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class LoadCycle;
class PageStates;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;
class ScreenFrame;

namespace toolkit {
class DropDown;
class Switch;
class TextField;
} // namespace toolkit

// One subject line being edited. `key` stays while the line exists, whatever its name or kind.
struct SubjectRowEdit {
    QString key;
    std::optional<QString> subjectId; // none: an additional subject scored by hand
    QString name;
    int handle = 0; // the line's identity on this page (its timer and suggestion)

    // A given key (the empty one included) is kept; none makes "r_<µs since epoch>_<counter>".
    static SubjectRowEdit make(std::optional<QString> key = std::nullopt, QString name = {},
                               std::optional<QString> subjectId = std::nullopt);
};

class RaporConfigEditor : public toolkit::Scaffold {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 26;
    static constexpr int kDebounceMs = 400;

    explicit RaporConfigEditor(std::optional<RaporConfig> existing = std::nullopt, QWidget* parent = nullptr);
    ~RaporConfigEditor() override;

    bool isLoading() const;
    bool isSaving() const { return m_saving; }
    const std::vector<SubjectRowEdit>& rows() const { return m_rows; }
    const QList<RaporActivity>& activities() const { return m_activities; }
    std::optional<QString> suggestion(int row) const;

    void _addRow();
    void _addTemplate();
    void _addActivity();
    QCoro::Task<> _copyFromClass();
    QCoro::Task<> _save();
    QCoro::Task<> _setOnline(bool on);
    void setRowName(int row, const QString& name);
    static QString _configSummary(const RaporConfig& config);

private:
    QCoro::Task<> _load();
    void _loadOnlinePref();
    void _onRowChanged(int index);
    QCoro::Task<> translateRow(int handle, QString text);
    void cancelTranslation(int handle);
    void cancelAll();
    int indexOf(int handle) const;

    void buildForm();
    void render();
    void renderRows();
    void renderActivities();
    void updateRowLabels(int index);
    void updateHeader();
    QWidget* _rowEditor(int index);
    QString dateText() const;

    std::optional<RaporConfig> m_existing;
    bool m_isEdit;
    RaporService m_service;
    std::optional<QString> m_classId;
    int m_semester = 1;
    QString m_year;
    std::optional<QString> m_profileId;
    std::optional<QDate> m_date;
    std::vector<SubjectRowEdit> m_rows;
    QList<RaporActivity> m_activities;
    QList<ClassModel> m_classes;
    QList<SubjectModel> m_subjects;
    QList<InstitutionProfile> m_profiles;
    QList<RaporConfig> m_configs;
    bool m_saving = false;
    bool m_online = false;
    QHash<int, QTimer*> m_pending;
    QHash<int, QString> m_suggestions;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the form's load cycle
    PageStates* m_page = nullptr;
    LoadCycle* m_loads = nullptr;
    QWidget* m_form = nullptr;
    toolkit::DropDown* m_classBox = nullptr;
    toolkit::DropDown* m_semesterBox = nullptr;
    toolkit::TextField* m_yearField = nullptr;
    toolkit::DropDown* m_profileBox = nullptr;
    QPushButton* m_dateButton = nullptr;
    toolkit::TextField* m_tempatCtl = nullptr;
    QLabel* m_placePreview = nullptr;
    toolkit::Switch* m_onlineSwitch = nullptr;
    QLabel* m_rowsHeading = nullptr;
    QVBoxLayout* m_rowsColumn = nullptr;
    QLabel* m_activityHeading = nullptr;
    toolkit::DropDown* m_presetBox = nullptr;
    toolkit::TextField* m_actCustomCtl = nullptr;
    QLabel* m_activityPreview = nullptr;
    QVBoxLayout* m_activityColumn = nullptr;
    QPushButton* m_saveButton = nullptr;
    QWidget* m_saveAction = nullptr;
    bool m_filling = false; // the form is being set from the state: its signals change nothing
};
