#pragma once
// "/kurikulum/attendance-monitoring" and, through the homeroom wrapper with the teacher's class,
// "/wali-kelas/attendance-monitoring": today's students who are not fully present, a summary and
// one card per status. With a class it reads that class; without one a homeroom teacher reads the
// class he leads (none: nobody listed) and every other role reads all classes. It reloads after
// the first frame, on the refresh action and the pull-down, and whenever the realtime notifier
// reports a change, one load at a time (a change reported during a load reloads once after it); a
// load that ends after the screen closed changes nothing. A failure is the notice "Gagal: …" over
// the rows shown before; with none shown, its reason with "Coba Lagi", never "everybody present".
#include "models/absent_student_model.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class FrameStates;
class LoadCycle;
class ScreenFrame;

class AttendanceMonitoringScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    AttendanceMonitoringScreen(std::optional<QString> classId, const QString& title, QWidget* parent = nullptr);
    ~AttendanceMonitoringScreen() override;

    bool isLoading() const;
    const QList<AbsentStudentModel>& rows() const { return m_rows; }
    // How many loads have begun.
    int loadsBegun() const;

    QCoro::Task<> _load();

private:
    void _onRealtimeChanged();
    void render();
    QWidget* buildPage() const;

    std::optional<QString> m_classId;
    QList<AbsentStudentModel> m_rows;
    std::unique_ptr<ScreenFrame> m_frame; // the bar, the page and its load cycle
    FrameStates* m_states = nullptr;      // the frame's
    LoadCycle* m_loads = nullptr;         // the frame's
};
