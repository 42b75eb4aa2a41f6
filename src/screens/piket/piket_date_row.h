#pragma once
// The date row of the duty screens of a chosen date (report, notes): a calendar icon, the long date
// and a chevron ("dateRow", the date in "dateText"); a tap runs `onTap`. And the picker it opens:
// the days from 30 days before now to today, by the device clock.
#include <QCoroTask>
#include <QDate>
#include <functional>
#include <optional>

class QWidget;

QWidget* piketDateRow(const QDate& date, std::function<void()> onTap);
// The day picked starting from `current`; none when cancelled.
QCoro::Task<std::optional<QDate>> pickPiketDate(QWidget* context, QDate current);
