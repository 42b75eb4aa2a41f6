#include "helpers/academic_year.h"

#include <QRegularExpression>

QString academicYearOf(const QDate& date)
{
    const int firstYear = date.month() >= 7 ? date.year() : date.year() - 1;
    return QStringLiteral("%1/%2").arg(firstYear).arg(firstYear + 1);
}

int semesterOf(const QDate& date) { return date.month() >= 7 ? 1 : 2; }

bool isAcademicYear(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{4})/([0-9]{4})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() && match.captured(2).toInt() == match.captured(1).toInt() + 1;
}
