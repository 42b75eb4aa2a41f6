#pragma once
// The statuses a student's daily attendance row can hold, as one table: the stored key, the
// letter the sheets and printed grids show, the label of the counters and filters, the longer
// label of the reports' cards, and the two colours the screens draw a status in. The sheet's
// buttons, the monitor's letters and counters, the reports and the printed grids all read it.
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
};

// "hadir" … "skor" in the order the sheet shows them.
const QList<AttendanceStatus>& attendanceStatuses();

// The status of a stored key; none (nullptr) for a key the table does not hold.
const AttendanceStatus* attendanceStatus(const QString& key);
