#include "helpers/month_window.h"

#include <QTime>
#include <cstdlib>

MonthWindow MonthWindow::of(int year, int month)
{
    MonthWindow window;
    window.firstDay = QDate(year, month, 1);
    const QDate next = window.firstDay.addMonths(1);
    window.lastDay = next.addDays(-1);
    window.start = QDateTime(window.firstDay, QTime(0, 0));
    window.endBefore = QDateTime(next, QTime(0, 0));
    return window;
}

QString MonthWindow::withOffset(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
           + QStringLiteral("%1:%2")
                 .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}
