#pragma once
// One day row of a teacher's printed monthly sign-in sheet, as the sheet screen fills it.
#include <QString>
#include <optional>

struct TeacherAttendanceSheetDay {
    int dayOfMonth = 1;
    QString weekdayName;            // as printed, "Senin" … "Minggu"
    std::optional<QString> timeIn;  // as printed; the screen's default "07.00"
    std::optional<QString> timeOut; // as printed; "15.30", on Fridays "12.00"
    bool isHoliday = false;         // no duty that day: times are not printed, the reason is
    QString absenceReason;          // printed on holiday rows only
};
