#pragma once
// "/kurikulum/schedule": the curriculum coordinator's class timetable editor. One tab per class;
// for the chosen class a week grid of Monday to Saturday whose rows are the lesson periods of the
// chosen period level (twelve built-in rows when the level has none). Entries are added, looked at
// and deleted in memory and written to `schedules` only by "Simpan Jadwal"; editing the times of a
// row rewrites that level's periods at once. A teacher is refused for a lesson whose time overlaps
// another lesson of the same teacher on that day, in any class and under any level, when the
// lesson is added and again against the stored timetable when the save starts.
//
// Only the curriculum coordinator and the administrator get the edit controls; anybody else who
// opens the screen sees the timetable read-only. The screen does not listen to the realtime
// notifier: changes made elsewhere show after a reload (after the first frame, from the refresh
// button, after the lesson periods screen and after a row's times were saved). A reload shows only
// the progress indicator; a failed one is a plain notice over what was read before, and a failed
// first one its reason with "Coba Lagi".
#include "models/class_model.h"
#include "models/schedule_model.h"
#include "models/subject_model.h"
#include "models/user_model.h"
#include "services/kurikulum_service.h"
#include "toolkit/async.h"
#include "toolkit/widgets/scaffold.h"

#include <QColor>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class LoadCycle;
class PageStates;
class PeriodSettingModel;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QWidget;
class ScreenFrame;

namespace toolkit {
class CircularProgress;
class DropDown;
class IconButton;
class TabBar;
} // namespace toolkit

class KurikulumScheduleScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    // One timetable entry as the editor holds it.
    struct Cell {
        std::optional<QString> id; // none until stored
        QString classId;
        std::optional<QString> subjectId;
        std::optional<QString> teacherId;
        int day = 1;       // 1 = Monday … 6 = Saturday
        QString startTime; // "HH:MM:SS"
        QString endTime;
        std::optional<QString> activity;
        std::optional<QString> className;
        std::optional<QString> subjectName;
        std::optional<QString> teacherName;
        QString uid; // identifies the entry inside the working list; never stored

        bool isActivity() const { return activity && !activity->isEmpty(); }
    };
    // One row of the grid: a period's start and end as "HH:MM".
    struct TimeSlot {
        QString start;
        QString end;
    };

    // The seven preset activities, in the order the add dialog offers them.
    static const QStringList& presetActivities();

    explicit KurikulumScheduleScreen(QWidget* parent = nullptr);
    ~KurikulumScheduleScreen() override;

    bool isLoading() const;
    bool isSaving() const { return m_saving; }
    bool hasChanges() const { return _hasChanges(); }
    bool canEdit() const { return m_canEdit; }
    const QList<TimeSlot>& timeSlots() const { return m_timeSlots; }
    const QList<Cell>& cells() const { return m_cells; }

private:
    // Loading and the grid's rows.
    QCoro::Task<> _load();
    QCoro::Task<> _loadTimeSlots();
    // The grid's rows from a level's periods (twelve built-in rows for none).
    void _setTimeSlots(QList<PeriodSettingModel> periods);
    void _onTabChanged();
    void _replaceTabs();

    // Reading the state.
    QString _classId() const;
    QList<Cell> _filtered() const;
    std::optional<Cell> _slotAt(int day, const QString& start) const;
    // The picked teacher's entry, of any class, whose time overlaps `slot` on `day` (the last one
    // in working-list order); none when no teacher is picked or none overlaps.
    std::optional<Cell> _busyAt(int day, const TimeSlot& slot) const;
    // The first lesson in `entries` that keeps the teacher of `entry` busy at its time, `entry`
    // itself (by uid) aside.
    static std::optional<Cell> _clashOf(const Cell& entry, const QList<Cell>& entries);
    bool _hasChanges() const;
    QString _levelName() const;

    // Entries.
    void _tapSlot(int day, const TimeSlot& slot);
    QCoro::Task<> _showAddDialog(int day, TimeSlot slot);
    QCoro::Task<> _showDetail(Cell entry);
    void _deleteCell(const Cell& entry);
    QCoro::Task<> _saveAll();
    // What a save does, worked out against the stored timetable as it is now (read again through
    // `service`): the stored rows of `deleted` that still exist, and the first new lesson of
    // `added` that would double-book its teacher, with the entry it clashes with.
    struct SavePlan {
        QStringList deletions;
        std::optional<std::pair<Cell, Cell>> clash;
    };
    static QCoro::Task<SavePlan> _planSave(KurikulumService service, QList<Cell> added, QSet<QString> deleted);
    QCoro::Task<> _editTimeSlot(int index, TimeSlot slot);

    // The page.
    void _buildFrame();
    void render();
    // The class tabs and the title-bar actions, shown with the grid.
    void _renderChrome();
    void _renderActions();
    void _renderPickers();
    void _renderGrid();
    QWidget* _buildGrid();
    QWidget* _buildCell(int day, const TimeSlot& slot);
    void _refuseClash(const QString& teacherName, const std::optional<QString>& className);

    static Cell _cellOf(const ScheduleModel& row);
    // The saved copy made anew from the stored entries of the working list (after a load or a save).
    void _keepSavedCopy();
    static QString _newUid();

    KurikulumService m_service;
    bool m_canEdit = false;

    bool m_saving = false;
    bool m_listsRead = false; // a load has read the lists at least once
    QList<Cell> m_cells;
    QHash<QString, Cell> m_saved;
    QList<ClassModel> m_classes;
    QList<SubjectModel> m_subjects;
    QList<UserModel> m_teachers;
    QStringList m_levels;
    std::optional<QString> m_selectedLevel;
    QList<TimeSlot> m_timeSlots;
    QSet<int> m_breakIndexes;
    std::optional<UserModel> m_pickedTeacher;
    std::optional<SubjectModel> m_pickedSubject;
    toolkit::LoadCounter m_slotLoads;

    // Widgets.
    QWidget* m_badgeHolder = nullptr;
    QWidget* m_badge = nullptr;
    std::unique_ptr<ScreenFrame> m_frame; // the bar with its actions and tabs, and the page's load cycle
    toolkit::IconButton* m_periodsButton = nullptr;
    toolkit::IconButton* m_saveButton = nullptr;
    QStackedWidget* m_saveStack = nullptr;
    toolkit::CircularProgress* m_saveProgress = nullptr;
    toolkit::IconButton* m_refreshButton = nullptr;
    toolkit::TabBar* m_tabs = nullptr;
    PageStates* m_page = nullptr;
    LoadCycle* m_loads = nullptr;
    toolkit::DropDown* m_levelField = nullptr;
    toolkit::DropDown* m_teacherField = nullptr;
    toolkit::DropDown* m_subjectField = nullptr;
    QScrollArea* m_gridScroller = nullptr;
    bool m_gridQueued = false;
};
