#pragma once
// Western Indonesian Time (UTC+7), whatever the computer's own time zone: the school lives by this
// clock. The duty teacher's current lesson period and today's timetable follow it, and so does
// every time of day the screens and documents show or propose (note and sync times, "Dicetak: …",
// the departure and return times of a new leave permission), so that two screens never disagree
// by the hours between the school's zone and the computer's.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include "platform/clock.h"

// The school's offset from UTC.
inline constexpr int kWibOffsetSeconds = platform::kSchoolUtcOffsetSeconds;

// Makes the process's local time the school's (TZ set to UTC+7, named WIB), before anything reads
// the local zone: every date a screen computes, every stored time it converts for display and
// every month or day range it asks for then falls on the school's calendar, on a computer set to
// any zone. Indonesia keeps no daylight saving time, so a fixed offset is the whole rule.
void useSchoolTimeZone();

// The device clock's instant in UTC plus 7 hours, flagged as UTC, so that its calendar fields read
// as the Western Indonesian wall clock. Read its fields directly; never convert it to local time.
QDateTime wibNow();
// "HH:mm:00" of wibNow() (the seconds always 00).
QString wibNowFormatted();
// Weekday of wibNow(): 1 = Monday … 7 = Sunday.
int wibWeekday();

// The same instant as `time`, kept with the school's offset (+07:00): its fields and its text read
// as the school's wall clock, and it still compares and converts as the true instant. Invalid in,
// invalid out.
QDateTime toWib(const QDateTime& time);
// The device clock's instant on the school's clock (+07:00).
QDateTime wibCurrentDateTime();
// The school's wall-clock date and time as an instant (+07:00): what a field that shows the
// school's clock means.
QDateTime wibDateTime(const QDate& date, const QTime& time);
