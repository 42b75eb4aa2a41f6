#include "platform/clock.h"

namespace platform {

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

ManualClock::ManualClock(QDateTime start) { set(start); }

QDateTime ManualClock::now() const { return now_; }

void ManualClock::set(const QDateTime& value) { now_ = value.toLocalTime(); }

void ManualClock::advance(std::chrono::milliseconds step) { now_ = now_.addMSecs(step.count()); }

} // namespace platform
