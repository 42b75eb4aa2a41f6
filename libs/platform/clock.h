#pragma once
// The device clock. Code that needs "now" or "today" asks this clock, so tests can fix the time.
#include <QDate>
#include <QDateTime>
#include <chrono>

namespace platform {

class Clock {
public:
    using Interface = Clock;
    virtual ~Clock() = default;

    // The current point in time, in the device's local time.
    virtual QDateTime now() const = 0;
    // Today's date in the device's local time.
    QDate currentDate() const { return now().date(); }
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
