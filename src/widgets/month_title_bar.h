#pragma once
// What the screens that show one month share: the title bar with the calendar action
// ("monthButton", always usable, so a month can be chosen while one loads) and the refresh action
// ("refreshButton", also on F5), the role's drawer, and the month picker from 1 January 2020 to today.
#include <QCoroTask>
#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace toolkit {
class IconButton;
class Scaffold;
} // namespace toolkit

// Gives `screen` its bar titled `title`; returns the refresh action.
toolkit::IconButton* setUpMonthTitleBar(toolkit::Scaffold* screen, const QString& title,
                                        std::function<void()> pickMonth, std::function<void()> refresh);

// Opens the date picker on `month`; the first day of the chosen date's month, none when cancelled.
QCoro::Task<std::optional<QDate>> pickMonth(QWidget* context, QDate month);
