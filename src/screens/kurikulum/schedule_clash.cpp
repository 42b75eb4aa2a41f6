/*
 * Decides whether two lessons hold one teacher at the same time, and checks typed clock times, by
 * turning the texts into seconds of the day and comparing those.
 */
#include "screens/kurikulum/schedule_clash.h"

#include "helpers/clock_time.h"

namespace schedule_clash {

namespace {

// "07:30" of "07:30:00"; shorter texts as they are.
QString shortStart(const QString& time) { return time.size() >= 5 ? time.left(5) : time; }

} // namespace

bool isClockTime(const QString& hhmm) { return hhmm.size() == 5 && secondsOfDay(hhmm).has_value(); }

bool isTimeRange(const QString& start, const QString& end)
{
    // The order of the tests matters: both optionals are dereferenced only after isClockTime has
    // found a value in each.
    return isClockTime(start) && isClockTime(end) && *secondsOfDay(start) < *secondsOfDay(end);
}

bool clashes(const Booking& a, const Booking& b)
{
    if (a.teacherId.isEmpty() || a.teacherId != b.teacherId || a.day != b.day)
        return false;
    if (shortStart(a.startTime) == shortStart(b.startTime))
        return true;
    const auto aStart = secondsOfDay(a.startTime);
    const auto aEnd = secondsOfDay(a.endTime);
    const auto bStart = secondsOfDay(b.startTime);
    const auto bEnd = secondsOfDay(b.endTime);
    if (!aStart || !aEnd || !bStart || !bEnd)
        return false;
    // 07:30–08:10 against 08:10–08:50 fails on 08:10 < 08:10, so there is no clash.
    return *aStart < *bEnd && *bStart < *aEnd;
}

} // namespace schedule_clash
