#include "helpers/academic_year.h"

QString academicYearOf(const QDate& date)
{
    const int firstYear = date.month() >= 7 ? date.year() : date.year() - 1;
    return QStringLiteral("%1/%2").arg(firstYear).arg(firstYear + 1);
}

int semesterOf(const QDate& date) { return date.month() >= 7 ? 1 : 2; }
