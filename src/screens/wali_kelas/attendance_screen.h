#pragma once
// The daily class attendance sheet: one row per student of a class for one date, where the
// teacher sets each student's status, ticks the lessons a partly present student missed, and
// saves the whole class in one call. Homeroom mode ("/wali-kelas/attendance") shows the class of
// the signed-in homeroom teacher; duty mode (the duty teacher's wrapper) first picks any class
// of the school and can switch at any time.
//
// The sheet's state (rows, the day's lessons, the ticked missed periods) lives in the shared
// AttendanceProvider, which loads it in one load; the screen adds the class choice, search and
// filter, the save and reset flows, draws the state, and reloads when another client
// changes master data (at most once per 3 s, never over unsaved edits). A reload of the class and
// day on show keeps the rows, the counts and the lessons until the new ones arrive; only a change
// of class or day shows the loading indicator in their place. The rows are the shared
// list's lazy cards, each fed from the provider's state; the cards that exist are updated in place
// on each change of the state, so one tap repaints one row.
#include "models/class_lesson_model.h"
#include "models/class_model.h"
#include "models/student_model.h"
#include "services/piket_service.h"
#include "services/wali_kelas_service.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

class AttendanceProvider;
class CardList;
class LoadingWidget;
class ScreenFrame;
class SearchField;
class QButtonGroup;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace toolkit {
class Button;
class Chip;
class FloatingActionButton;
} // namespace toolkit

namespace attendance_sheet {
class ClassDropdown;
class DateSelector;
class StudentAttendanceTile;
class SummaryBar;
class TooltipMessage;
} // namespace attendance_sheet

// In the duty teacher's mode a back action (the title bar's arrow, Alt+Left) leaves a chosen class
// for the class list first, then leaves the screen.
class AttendanceScreen : public toolkit::Scaffold, public toolkit::BackHandler {
    Q_OBJECT
public:
    explicit AttendanceScreen(bool piketMode, QWidget* parent = nullptr);
    bool handleBack() override;
    ~AttendanceScreen() override;

    bool piketMode() const { return m_piketMode; }
    const std::optional<QString>& selectedClassId() const { return m_selectedClassId; }
    bool isLoadingClass() const { return m_isLoadingClass; }
    // True while the sheet loads (the day's lessons are part of every load but a change feed's).
    bool isLoadingLessons() const;
    bool isSaving() const { return m_isSaving; }
    bool isJustSaved() const { return m_justSaved; }
    bool isSwitchingClass() const { return m_isSwitchingClass; }
    // How many loads of the sheet have begun.
    int loadsBegun() const;
    // The day's lessons as the timetable returned them, and each label's lesson number.
    const QList<ClassLessonModel>& lessons() const;
    const QMap<QString, int>& lessonNumbers() const;
    // Student id to the lesson labels ticked for the student, in the order they were ticked.
    const QMap<QString, QStringList>& missedPeriodSelection() const;
    // The status filter (none for "Semua").
    const std::optional<QString>& statusFilter() const { return m_statusFilter; }
    // The student ids of the rows on show, in order.
    QStringList visibleStudentIds() const;

    // Operations behind the controls, for the pull-down refresh and for tests.
    QCoro::Task<> refresh();
    QCoro::Task<> selectClass(QString classId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Pages of the body.
    enum class Page { Loading, ClassPicker, NoClass, Sheet };

    QCoro::Task<> _findClass();
    QCoro::Task<> _loadSheet(QString classId, bool fromRealtime);
    void _onMasterDataChanged();
    QCoro::Task<> _pickDate();
    void _onStatusTapped(const QString& studentId, const QString& status);
    void _onMissedPeriodsChanged(const QString& studentId, const QStringList& ticked);
    QCoro::Task<> _save();
    QCoro::Task<> _reset();
    void _markAllHadir();

    QWidget* buildSheetPage();
    QWidget* buildMessagePage(const QString& text, const char* name);
    QWidget* buildFloatingActions();
    QWidget* buildListStates();

    // Draws the state once after a burst of changes.
    void scheduleRender();
    void render();
    void renderClassPicker();
    void renderRows();
    void showPage(Page page);
    QWidget* makeTile(int index);
    void feedTile(attendance_sheet::StudentAttendanceTile* tile, const QStringList& lessonLabels);
    bool keepsRecord(int index) const;
    bool matches(const StudentModel& student) const;
    bool isFiltering() const;
    QStringList lessonLabels() const;

    bool m_piketMode;
    AttendanceProvider& m_provider;
    WaliKelasService m_service;
    PiketService m_piketService;

    std::optional<QString> m_selectedClassId;
    QList<ClassModel> m_classes;
    bool m_isLoadingClass = true;
    bool m_isSaving = false;
    bool m_justSaved = false;
    bool m_isSwitchingClass = false;
    std::optional<qint64> m_lastRealtimeReloadUs;
    QString m_searchText;
    std::optional<QString> m_statusFilter;
    bool m_renderPending = false;

    // Widgets.
    std::unique_ptr<ScreenFrame> m_frame; // the bar, the drawer and the first load
    QStackedWidget* m_pages = nullptr;
    LoadingWidget* m_classLoading = nullptr;
    QWidget* m_classPicker = nullptr;
    QVBoxLayout* m_classPickerRows = nullptr;
    QStringList m_pickerSignature;
    QWidget* m_noClass = nullptr;
    QWidget* m_sheet = nullptr;
    attendance_sheet::ClassDropdown* m_classDropdown = nullptr;
    attendance_sheet::DateSelector* m_dateSelector = nullptr;
    attendance_sheet::SummaryBar* m_summary = nullptr;
    SearchField* m_search = nullptr;
    QButtonGroup* m_filterGroup = nullptr;
    QList<toolkit::Chip*> m_filterChips;
    QLabel* m_countLabel = nullptr;
    attendance_sheet::TooltipMessage* m_lockHint = nullptr;
    QLabel* m_filledLabel = nullptr;
    CardList* m_list = nullptr;
    // The students the list's records stand for (the provider's, as of the last time they
    // changed), and what they were told apart by; the record after the last student is the room
    // below the list.
    QList<StudentModel> m_students;
    QStringList m_studentsSignature;
    QWidget* m_floating = nullptr;
    QWidget* m_sheetHeader = nullptr; // the counters, search, filters and count line
    toolkit::FloatingActionButton* m_markAllButton = nullptr;
    toolkit::FloatingActionButton* m_resetButton = nullptr;
    toolkit::FloatingActionButton* m_saveButton = nullptr;
    QString m_saveLook;
};
