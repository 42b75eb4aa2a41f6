#pragma once
// Western Indonesian Time (UTC+7), whatever the computer's own time zone: the duty teacher's
// current lesson period and today's timetable follow the school's wall clock.
#include <QDateTime>
#include <QString>

// The device clock's instant in UTC plus 7 hours, flagged as UTC, so that its calendar fields read
// as the Western Indonesian wall clock. Read its fields directly; never convert it to local time.
QDateTime wibNow();
// "HH:mm:00" of wibNow() (the seconds always 00).
QString wibNowFormatted();
// Weekday of wibNow(): 1 = Monday … 7 = Sunday.
int wibWeekday();
