#include "platform/clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

TEST(PlatformClock, SystemClockGivesLocalNow)
{
    const platform::SystemClock clock;
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = clock.now();
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    EXPECT_EQ(now.timeSpec(), Qt::LocalTime);
    EXPECT_TRUE(clock.currentDate() == before.date() || clock.currentDate() == after.date());
}

TEST(PlatformClock, ManualClockStandsStillUntilSetOrAdvanced)
{
    platform::ManualClock clock(QDateTime(QDate(2024, 7, 14), QTime(23, 30)));
    EXPECT_EQ(clock.now(), QDateTime(QDate(2024, 7, 14), QTime(23, 30)));

    clock.advance(45min);
    EXPECT_EQ(clock.now(), QDateTime(QDate(2024, 7, 15), QTime(0, 15)));
    EXPECT_EQ(clock.currentDate(), QDate(2024, 7, 15));

    // A point given in another zone is the same instant, shown in local time.
    const QDateTime utc(QDate(2025, 1, 2), QTime(3, 0), Qt::UTC);
    clock.set(utc);
    EXPECT_EQ(clock.now(), utc);
    EXPECT_EQ(clock.now().timeSpec(), Qt::LocalTime);
}

} // namespace
