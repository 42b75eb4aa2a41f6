#pragma once
// The device clock. Code that needs "now" or "today" asks this clock, so tests can fix the time.
// "Today" is the school's: Western Indonesian Time (UTC+7), whatever the computer's own zone, the
// same day the database (kept in Asia/Jakarta) means by CURRENT_DATE.
#include <QDate>
#include <QDateTime>
#include <chrono>

namespace platform {

// The school's offset from UTC.
inline constexpr int kSchoolUtcOffsetSeconds = 7 * 3600;

class Clock {
public:
    using Interface = Clock;
    virtual ~Clock() = default;

    // The current point in time, in the device's local time.
    virtual QDateTime now() const = 0;
    // Today's date on the school's clock (UTC+7).
    QDate currentDate() const { return now().toUTC().addSecs(kSchoolUtcOffsetSeconds).date(); }
};

// The operating system's clock.
class SystemClock : public Clock {
public:
    QDateTime now() const override;
};

// A clock that stands still until it is set or advanced.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2024, 1, 1), QTime(8, 0)));

    QDateTime now() const override;
    void set(const QDateTime& value);
    void advance(std::chrono::milliseconds step);

private:
    QDateTime now_;
};

} // namespace platform
