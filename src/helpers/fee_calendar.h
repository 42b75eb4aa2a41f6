#pragma once
// The fee calendar: fee years run from July to June and are named by their start year; fee months
// are numbered 1 = July … 6 = December, 7 = January … 12 = June.
#include <QDate>
#include <QString>

// The academic start year of a date: the calendar year from July on, the year before until June.
int academicStartYear(const QDate& date);
// The fee month of calendar month 1–12, and back.
int feeMonthOfCalendarMonth(int calendarMonth);
int calendarMonthOfFeeMonth(int feeMonth);
// The calendar year of fee month `feeMonth` in the academic year starting in `startYear`.
int calendarYearForMonth(int startYear, int feeMonth);
// "Jul", "Ags", … "Jun" by fee month.
QString feeMonthShortName(int feeMonth);
// The short name, a space and the calendar year ("Jan 2026").
QString feeMonthLabel(int startYear, int feeMonth);
// The first day of the month: a month not paid by then is in arrears.
QDate feeMonthDueDate(int startYear, int feeMonth);
// The date of the month's automatic ledger posting: the 10th of its calendar month.
QDate feePostingDate(int startYear, int feeMonth);
