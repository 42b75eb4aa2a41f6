/*
 * Builds the bar that one-month screens share and narrows the date picker's answer to a month.
 * Both actions run the caller's callbacks with the screen as context, so the connections end with
 * it. F5 goes through the refresh button's own click, so the enabled state of the returned button
 * governs both ways to refresh.
 */
#include "widgets/month_title_bar.h"

#include "widgets/app_drawer.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/scaffold.h"

#include <QKeySequence>
#include <QShortcut>

toolkit::IconButton* setUpMonthTitleBar(toolkit::Scaffold* screen, const QString& title,
                                        std::function<void()> pickMonth, std::function<void()> refresh)
{
    auto* bar = new toolkit::AppBar(title);
    toolkit::IconButton* calendar = bar->addAction(toolkit::Icon("calendar_month"), QStringLiteral("Pilih bulan"));
    calendar->setObjectName(QStringLiteral("monthButton"));
    QObject::connect(calendar, &QAbstractButton::clicked, screen, std::move(pickMonth));
    toolkit::IconButton* reload = bar->addAction(toolkit::Icon("refresh"), QStringLiteral("Muat ulang"));
    reload->setObjectName(QStringLiteral("refreshButton"));
    QObject::connect(reload, &QAbstractButton::clicked, screen, std::move(refresh));
    // F5 is the refresh action, wherever the focus stands (a tile of the screen below that opened
    // this one, say), and does nothing while the action is off.
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), screen);
    QObject::connect(f5, &QShortcut::activated, reload, [reload] {
        if (reload->isEnabled())
            reload->click();
    });
    screen->setAppBar(bar);
    screen->setDrawer(new AppDrawer);
    return reload;
}

QCoro::Task<std::optional<QDate>> pickMonth(QWidget* context, QDate month)
{
    // The upper bound is read from the clock service at each call, so it moves on with the day
    // while the application stays open.
    const std::optional<QDate> picked = co_await toolkit::showDatePicker(
        context,
        {.initialDate = month, .firstDate = QDate(2020, 1, 1), .lastDate = platform::Services::clock().currentDate()});
    if (!picked)
        co_return std::nullopt;
    // The day is dropped: 17 March 2024 gives 1 March 2024, so two picks within one month compare
    // equal.
    co_return QDate(picked->year(), picked->month(), 1);
}
