#pragma once
// The statuses of a teacher's day and how every teacher attendance screen and printout shows
// them: the short label of counters and columns, the letter of the month grid, the colour, the
// light tint a grid cell's badge is filled with, the pale tint of a printout's count card, and the
// icon (none for "libur", which the grid draws as a bold "-"). One table, so that a status reads
// alike on the day sheets, the month grid, the recaps, the live board and the PDFs.
#include "toolkit/widgets/icons.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

struct TeacherStatusLook {
    QString key;
    QString label;  // "Hadir", "HT", "Libur", "Absen", "Sakit", "Izin", "Cuti"
    QString letter; // "H", "HT", "L", "A", "S", "I", "C"
    QColor color;
    QColor light;
    QColor pale;
    std::optional<toolkit::Icon> icon;
};

// "hadir", "hadir_tidak_lengkap", "libur", "absen", "sakit", "izin", "cuti": the month grid's order.
const QList<TeacherStatusLook>& teacherStatuses();
// The look of `key`; none for a key outside the table.
const TeacherStatusLook* findTeacherStatus(const QString& key);
// The look of a key of the table (a key outside it is a programming fault).
const TeacherStatusLook& teacherStatus(const QString& key);
// The looks of `keys`, in their order.
QList<TeacherStatusLook> teacherStatusesOf(std::initializer_list<const char*> keys);

// The colour a share of days present is shown in: red below 80 %, green from 80 % on.
QColor attendancePercentColor(int percent);
