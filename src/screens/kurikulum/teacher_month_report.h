#pragma once
// What the monthly teacher attendance screens (the grid, the summary, the recap) share around
// their month: the month picker (any day from 1 January 2020 to today; its month is taken) and the
// hand-over of a printed month through the report's own four-action dialog under `title`.
#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QString>
#include <optional>

class QWidget;

// The first day of the picked day's month; none when cancelled or `context` closed meanwhile.
QCoro::Task<std::optional<QDate>> pickReportMonth(QWidget* context, QDate shown);
// Asks what to do with `pdf` and does it ("Tersimpan di …" after a save); nothing when the dialog
// is closed without a choice or `context` closed. Failures pass to the caller.
QCoro::Task<> offerMonthReport(QWidget* context, QString title, QByteArray pdf, QString fileName);
