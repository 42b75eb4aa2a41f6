#pragma once
// The parts of the boarding house's prayer sheet: one student's row with its status buttons (seven,
// and "MM" for a girl), its lock badge or the "Halangan" badge, and the table of the sheet's
// statuses. Plain views: the screen feeds them and listens to their signals. A row repaints only
// what changed (setState).
#include "models/attendance_status.h"
#include "models/student_model.h"
#include "toolkit/widgets/card.h"

#include <QList>
#include <QString>
#include <optional>

class InitialAvatar;
class QLabel;

namespace attendance_sheet {
class StatusButton;
}

namespace prayer_sheet {

// "hadir", "absen", "sakit", "izin", "pulang_izin", "pulang_sakit", "skor", then "mm" (girls only).
const QList<AttendanceStatus>& prayerStatuses();

class PrayerStudentTile : public toolkit::Card {
    Q_OBJECT
public:
    struct State {
        QString status;
        bool locked = false;
        std::optional<QString> lockReason; // "BO" or "Izin"
        bool mm = false;
        friend bool operator==(const State&, const State&) = default;
    };

    explicit PrayerStudentTile(const StudentModel& student, QWidget* parent = nullptr);

    const QString& studentId() const { return m_student.id; }
    const State& state() const { return m_state; }
    void setState(const State& state);
    QList<attendance_sheet::StatusButton*> buttons() const { return m_buttons; }

signals:
    void statusTapped(const QString& studentId, const QString& status);

private:
    StudentModel m_student;
    State m_state;
    bool m_drawn = false;
    InitialAvatar* m_avatar;
    QLabel* m_name;
    QLabel* m_lockBadge;
    QLabel* m_mmBadge;
    QList<attendance_sheet::StatusButton*> m_buttons;
};

} // namespace prayer_sheet
