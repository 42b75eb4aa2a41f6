// The teacher clash rule of the timetable and the clock times a row of the grid accepts.
#include "screens/kurikulum/schedule_clash.h"

#include <gtest/gtest.h>

namespace {

using schedule_clash::Booking;

// One row of the clash table. The verdict is checked with the bookings in both orders, and `name`
// is what tells a failing row apart.
struct ClashCase {
    const char* name;
    Booking a;
    Booking b;
    bool clash;
};

TEST(ScheduleClash, ATeacherIsBusyWheneverTwoOfHisLessonsShareTimeOnOneDay)
{
    const QString t = QStringLiteral("guru-1");
    // Used only in the "other teacher" row, whose day and times match exactly, so the teacher
    // alone decides that verdict.
    const QString u = QStringLiteral("guru-2");
    // Touching ends do not count as shared time: 07:30–08:10 and 08:10–08:50 are free of each
    // other, while 07:45–08:25 shares 07:45–08:10 with the first. Times come with or without
    // seconds, and an empty teacher clashes with nobody, even at identical times.
    const ClashCase cases[] = {
        {"same start", {t, 1, "07:30:00", "08:10:00"}, {t, 1, "07:30:00", "08:10:00"}, true},
        {"same start, other end", {t, 1, "07:30:00", "08:10:00"}, {t, 1, "07:30", "08:15"}, true},
        {"overlapping", {t, 1, "07:30:00", "08:10:00"}, {t, 1, "08:00:00", "08:40:00"}, true},
        {"one inside the other", {t, 3, "07:00:00", "09:00:00"}, {t, 3, "07:45:00", "08:30:00"}, true},
        {"touching, the other after", {t, 1, "07:30:00", "08:10:00"}, {t, 1, "08:10:00", "08:50:00"}, false},
        {"touching, the other before", {t, 1, "08:10:00", "08:50:00"}, {t, 1, "07:30:00", "08:10:00"}, false},
        {"apart", {t, 1, "07:30:00", "08:10:00"}, {t, 1, "10:00:00", "10:40:00"}, false},
        {"other day", {t, 1, "07:30:00", "08:10:00"}, {t, 2, "07:30:00", "08:10:00"}, false},
        {"other teacher", {t, 1, "07:30:00", "08:10:00"}, {u, 1, "07:30:00", "08:10:00"}, false},
        // The two levels' periods: a senior 07:45–08:25 lesson against a junior 07:30–08:10 one.
        {"across levels", {t, 4, "07:30:00", "08:10:00"}, {t, 4, "07:45:00", "08:25:00"}, true},
        {"across levels, touching", {t, 4, "07:30:00", "08:10:00"}, {t, 4, "08:10:00", "08:45:00"}, false},
        {"no teacher", {"", 1, "07:30:00", "08:10:00"}, {"", 1, "07:30:00", "08:10:00"}, false},
        {"unreadable end, other start", {t, 1, "07:30:00", "?"}, {t, 1, "07:45:00", "08:25:00"}, false},
    };
    for (const ClashCase& c : cases) {
        EXPECT_EQ(schedule_clash::clashes(c.a, c.b), c.clash) << c.name;
        // The swapped call matters most for uneven rows, such as the one where only one booking
        // has an unreadable end.
        EXPECT_EQ(schedule_clash::clashes(c.b, c.a), c.clash) << c.name << " (the other way round)";
    }
}

TEST(ScheduleClash, ARowTakesTwoClockTimesWithTheStartFirst)
{
    struct Case {
        const char* start;
        const char* end;
        bool accepted;
    };
    // Most refused rows break a single rule: 24:00–24:30 is in order but has no valid hour,
    // 08:00–08:00 has an end that is not later. Seconds are refused here, though bookings may
    // carry them.
    const Case cases[] = {
        {"07:00", "07:45", true},  {"00:00", "23:59", true},  {"7:00", "07:45", false},     {"07:00", "7:45", false},
        {"24:00", "24:30", false}, {"23:00", "24:00", false}, {"07:60", "08:00", false},    {"09:00", "08:00", false},
        {"08:00", "08:00", false}, {"", "08:00", false},      {"07:00:00", "08:00", false}, {"ab:cd", "08:00", false},
    };
    // EXPECT lets the loop go on after a failure, so one run reports every wrong row by its times.
    for (const Case& c : cases)
        EXPECT_EQ(schedule_clash::isTimeRange(QString::fromLatin1(c.start), QString::fromLatin1(c.end)), c.accepted)
            << c.start << " - " << c.end;
}

} // namespace
