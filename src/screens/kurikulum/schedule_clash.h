#pragma once
// The teacher clash rule of the class timetable: one teacher cannot be in two lessons whose times
// overlap on the same day, whatever the lesson periods of the classes' levels are. Times are
// compared as times of day, so 07:30–08:10 and 07:45–08:25 clash although they start differently;
// lessons that only touch (one ends when the other starts) do not.
#include <QString>
#include <optional>

namespace schedule_clash {

// One lesson of a teacher: the day (1 = Monday) and its start and end as "HH:MM" or "HH:MM:SS".
struct Booking {
    QString teacherId;
    int day = 0;
    QString startTime;
    QString endTime;
};

// Whether "HH:MM" is a clock time (exactly two digits, ":" and two digits, hours 00–23, minutes
// 00–59).
bool isClockTime(const QString& hhmm);

// Whether `start` and `end` ("HH:MM") are clock times and `start` is before `end`.
bool isTimeRange(const QString& start, const QString& end);

// Whether `a` and `b` keep one teacher busy at the same time: the same (non-empty) teacher, the
// same day, and time ranges that share more than a moment. Two lessons with the same start always
// clash, even when a stored time cannot be read.
bool clashes(const Booking& a, const Booking& b);

} // namespace schedule_clash
