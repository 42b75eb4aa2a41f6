#include "helpers/timezone_helper.h"

#include "platform/clock.h"
#include "platform/services.h"

QDateTime wibNow()
{
    QDateTime utc = platform::Services::clock().now().toUTC();
    return utc.addSecs(7 * 3600);
}

QString wibNowFormatted()
{
    const QTime t = wibNow().time();
    return QStringLiteral("%1:%2:00").arg(t.hour(), 2, 10, QLatin1Char('0')).arg(t.minute(), 2, 10, QLatin1Char('0'));
}

int wibWeekday() { return wibNow().date().dayOfWeek(); }
