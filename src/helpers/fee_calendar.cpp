#include "helpers/fee_calendar.h"

#include <QStringList>

int academicStartYear(const QDate& date) { return date.month() >= 7 ? date.year() : date.year() - 1; }

int feeMonthOfCalendarMonth(int calendarMonth) { return (calendarMonth + 5) % 12 + 1; }

int calendarMonthOfFeeMonth(int feeMonth) { return (feeMonth + 5) % 12 + 1; }

int calendarYearForMonth(int startYear, int feeMonth) { return feeMonth <= 6 ? startYear : startYear + 1; }

QString feeMonthShortName(int feeMonth)
{
    static const QStringList names = {"Jul", "Ags", "Sep", "Okt", "Nov", "Des",
                                      "Jan", "Feb", "Mar", "Apr", "Mei", "Jun"};
    return feeMonth >= 1 && feeMonth <= 12 ? names.at(feeMonth - 1) : QString();
}

QString feeMonthLabel(int startYear, int feeMonth)
{
    return feeMonthShortName(feeMonth) + QLatin1Char(' ') + QString::number(calendarYearForMonth(startYear, feeMonth));
}

QDate feeMonthDueDate(int startYear, int feeMonth)
{
    return QDate(calendarYearForMonth(startYear, feeMonth), calendarMonthOfFeeMonth(feeMonth), 1);
}

QDate feePostingDate(int startYear, int feeMonth)
{
    return QDate(calendarYearForMonth(startYear, feeMonth), calendarMonthOfFeeMonth(feeMonth), 10);
}
