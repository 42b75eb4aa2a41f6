#include "models/class_attendance_report.h"

QString ClassAttendanceReport::jenjang() const
{
    if (grade >= 7 && grade <= 9)
        return QStringLiteral("Madrasah Tsanawiyah");
    if (grade >= 10 && grade <= 12)
        return QStringLiteral("Madrasah Aliyah");
    return QStringLiteral("Lainnya");
}
