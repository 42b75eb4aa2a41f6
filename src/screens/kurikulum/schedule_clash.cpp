#include "screens/kurikulum/schedule_clash.h"

#include <QRegularExpression>

namespace schedule_clash {

namespace {

// "07:30" of "07:30:00"; shorter texts as they are.
QString shortStart(const QString& time) { return time.size() >= 5 ? time.left(5) : time; }

} // namespace

std::optional<int> secondsOfDay(const QString& time)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{2}):(\\d{2})(?::(\\d{2}))?$"));
    const QRegularExpressionMatch match = pattern.match(time);
    if (!match.hasMatch())
        return std::nullopt;
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    const int seconds = match.hasCaptured(3) ? match.captured(3).toInt() : 0;
    if (hours > 23 || minutes > 59 || seconds > 59)
        return std::nullopt;
    return hours * 3600 + minutes * 60 + seconds;
}

bool isClockTime(const QString& hhmm) { return hhmm.size() == 5 && secondsOfDay(hhmm).has_value(); }

bool isTimeRange(const QString& start, const QString& end)
{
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
    return *aStart < *bEnd && *bStart < *aEnd;
}

} // namespace schedule_clash
