#pragma once
// The date row of the duty screens of a chosen date (report, notes): a calendar icon, the long date
// and a chevron ("dateRow", the date in "dateText"); a tap runs `onTap`. And the picker it opens:
// the days from 30 days before now to today, by the device clock.
#include <QCoroTask>
#include <QDateTime>
#include <functional>
#include <optional>

class QWidget;

QWidget* piketDateRow(const QDate& date, std::function<void()> onTap);
// Makes a press and release of the left button on `widget` run `onTap` (a pointing-hand cursor).
void runOnTap(QWidget* widget, std::function<void()> onTap);
// Opens the picker on the day of `date` and, when a day is picked while `context` is still there,
// sets it as `date`'s day (a member of `context`); true then.
QCoro::Task<bool> pickPiketDate(QWidget* context, QDateTime& date);
