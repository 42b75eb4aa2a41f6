#pragma once
// "/piket/report": the daily duty report form, inside the back guard. For an officer on the roster
// of the chosen date's weekday it gathers the day (teacher attendance, the students not present by
// class with their missed periods, the officers, the saved draft; five reads side by side after the
// roster check), takes what only the officer knows (how teaching went, who missed the midday prayer
// in each class, additional notes), saves the officer's part as the date's draft, and turns all of
// it into the report text, copied to the clipboard or printed as a PDF. Everybody else sees the
// "Tidak Ada Jadwal Piket" panel under the date row. It reloads on its refresh button, a picked
// date, a saved draft and the master-data notifier; a reload by the notifier keeps the fields the
// officer changed since the last load, every other load takes the draft's values. One load runs at
// a time: a reload asked for meanwhile runs once after it. A failed load is a notice over the form
// shown, or with none shown (nor a day without duty) its reason and "Coba Lagi". The prayer texts
// live only while the screen is open. Times show in the device's local time.
#include "models/class_attendance_report.h"
#include "models/piket_report_draft_model.h"
#include "models/teacher_attendance_model.h"
#include "services/piket_report_text.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class FrameStates;
class LoadCycle;
class ScreenFrame;
class PiketService;
class QWidget;

namespace toolkit {
class CircularProgress;
class IconButton;
} // namespace toolkit

class PiketReportScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit PiketReportScreen(QWidget* parent = nullptr);
    ~PiketReportScreen() override;

    bool isLoading() const;
    bool isOnDuty() const { return m_onDuty; }
    const QDateTime& reportDate() const { return m_date; }
    // The report text of what the form holds now.
    QString reportText() const;

    // A load; it keeps the fields changed since the last load when only the notifier asked for it.
    QCoro::Task<> _load();
    QCoro::Task<> _pickDate();
    QCoro::Task<> _saveDraft();
    QCoro::Task<> _copyText();
    QCoro::Task<> _makePdf();

private:
    // Asks for a load; `keepEdits` for the notifier's, which keeps the fields changed since the
    // last load (unless another cause asks for the same load).
    void reload(bool keepEdits);
    void render();
    QWidget* buildPage();
    QWidget* buildActivity();
    QWidget* buildTeachers();
    QWidget* buildStudents();
    QWidget* buildPrayers();
    QWidget* buildOfficers();
    QWidget* buildNotes();
    QWidget* buildButtons();
    QStringList presentLevels() const;

    std::unique_ptr<PiketService> m_service;
    std::unique_ptr<ScreenFrame> m_frame; // the bar, the page and its load cycle
    FrameStates* m_states = nullptr;      // the frame's
    LoadCycle* m_loads = nullptr;         // the frame's
    toolkit::IconButton* m_saveButton = nullptr;
    toolkit::CircularProgress* m_saveRing = nullptr;
    QDateTime m_date;
    bool m_generating = false;
    bool m_saving = false;
    bool m_onDuty = false;
    // Whether the next load takes the draft's values (every load but the notifier's).
    bool m_takeDraft = true;
    // The officer's part, and the values the last load put into it.
    QString m_status = QStringLiteral("Aman");
    QString m_remark;
    QString m_notes;
    QString m_loadedStatus = QStringLiteral("Aman");
    QString m_loadedRemark;
    QString m_loadedNotes;
    QList<TeacherAttendanceModel> m_teachers;
    QMap<QString, QList<ClassAttendanceReport>> m_levels;
    QMap<QString, QList<int>> m_missing;
    QStringList m_officers;
    QHash<QString, QString> m_prayers; // class id → what was typed
    std::optional<PiketReportDraftModel> m_draft;
};
