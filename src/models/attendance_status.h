#pragma once
// The statuses a student's daily attendance row can hold, as one table: the stored key, the
// letter the sheets and printed grids show, the label of the counters and filters, the longer
// label of the reports' cards, and the colours the screens draw a status in. The sheet's buttons,
// the monitor's letters and counters, the headmaster's absence grid, the duty report, the reports
// and the printed grids all read it.
#include <QColor>
#include <QList>
#include <QString>

struct AttendanceStatus {
    QString key;       // as stored in `attendance.status`: "hadir", "hadir_tidak_lengkap", …
    QString letter;    // "H", "HT", "A", …
    QString label;     // the counters' and filters' label: "Hadir", "HT", "Absen", …
    QString longLabel; // the report cards' label: "Hadir Tdk Lengkap" for "hadir_tidak_lengkap"
    QColor color;      // the strong colour: the status buttons and letters, the monitor's counters
    QColor countColor; // the lighter colour of the homeroom sheet's counters and the reports
    QColor tint;       // the light fill of a grid cell holding the status
};

// "hadir" … "skor" in the order the sheet shows them.
const QList<AttendanceStatus>& attendanceStatuses();

// Every status a row can hold: the sheet's, then those only other writers set ("hadir_mulai" from
// a late arrival, "cuti" and "libur" of the timetable, "mm").
const QList<AttendanceStatus>& storedAttendanceStatuses();

// The status of a stored key (any of storedAttendanceStatuses()); none (nullptr) for a key the
// table does not hold.
const AttendanceStatus* attendanceStatus(const QString& key);
