#pragma once
// One calendar month as the monitoring reads ask for it: its first and last day ("yyyy-MM-dd")
// for date columns, and for columns that hold an instant the half-open window from the first day
// 00:00 up to, not including, the next month's first day 00:00, both in the device's local time
// and written with the device's offset, so that no second of the last day is lost and the backend
// never reads a zone-less text in a zone of its own.
#include <QDate>
#include <QDateTime>
#include <QString>

struct MonthWindow {
    QDate firstDay;
    QDate lastDay;       // February 29 in a leap year, December 31 for month 12
    QDateTime start;     // local 00:00 of the first day
    QDateTime endBefore; // local 00:00 of the next month's first day

    static MonthWindow of(int year, int month);

    QString firstDayText() const { return firstDay.toString(QStringLiteral("yyyy-MM-dd")); }
    QString lastDayText() const { return lastDay.toString(QStringLiteral("yyyy-MM-dd")); }
    // "2024-02-01T00:00:00+07:00" for a device seven hours ahead of UTC.
    QString startText() const { return withOffset(start); }
    QString endBeforeText() const { return withOffset(endBefore); }

    // `time` in local time as ISO 8601 with its UTC offset ("+hh:mm", "-hh:mm").
    static QString withOffset(const QDateTime& time);
};
