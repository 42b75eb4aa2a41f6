#include "helpers/timezone_helper.h"

#include "platform/clock.h"
#include "platform/services.h"

#include <QtGlobal>

#include <ctime>

QDateTime wibNow()
{
    QDateTime utc = platform::Services::clock().now().toUTC();
    return utc.addSecs(kWibOffsetSeconds);
}

QString wibNowFormatted()
{
    const QTime t = wibNow().time();
    return QStringLiteral("%1:%2:00").arg(t.hour(), 2, 10, QLatin1Char('0')).arg(t.minute(), 2, 10, QLatin1Char('0'));
}

int wibWeekday() { return wibNow().date().dayOfWeek(); }

QDateTime toWib(const QDateTime& time)
{
    return time.isValid() ? time.toOffsetFromUtc(kWibOffsetSeconds) : QDateTime();
}

QDateTime wibCurrentDateTime() { return toWib(platform::Services::clock().now()); }

QDateTime wibDateTime(const QDate& date, const QTime& time)
{
    return QDateTime(date, time, Qt::OffsetFromUTC, kWibOffsetSeconds);
}

void useSchoolTimeZone()
{
    // POSIX form: "WIB-7" is seven hours east of UTC with no daylight rule, so it needs no zone
    // database on the machine; the C library (and Qt's local time, which asks it) reads it at tzset().
    qputenv("TZ", QByteArrayLiteral("WIB-7"));
#ifdef Q_OS_WIN
    _tzset();
#else
    tzset();
#endif
}
