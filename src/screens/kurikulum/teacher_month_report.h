#pragma once
// What the monthly teacher attendance screens (the grid, the summary, the recap) share around
// their month: the month picker (any day from 1 January 2020 to today; its month is taken), the
// hand-over of a printed month through the report's own four-action dialog under `title`, and the
// parts of their pages: the month's title, the empty month, the tinted count chips and the
// footer with the head count that the chips and the attendance percentage follow.
#include "services/kurikulum_service.h"

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class QLabel;
class QVBoxLayout;
class QWidget;

// The first day of the picked day's month; none when cancelled or `context` closed meanwhile.
QCoro::Task<std::optional<QDate>> pickReportMonth(QWidget* context, QDate shown);
// Asks what to do with `pdf` and does it ("Tersimpan di …" after a save); nothing when the dialog
// is closed without a choice or `context` closed. Failures pass to the caller.
QCoro::Task<> offerMonthReport(QWidget* context, QString title, QByteArray pdf, QString fileName);

// Awaits the printout `pdf` and offers it under `title` as "<fileStem>_<yyyyMM>.pdf"; a failure
// shows "Gagal membuat PDF: " and the failure's text.
QCoro::Task<> printMonthReport(QWidget* context, QString title, QString fileStem, QDate month,
                               QCoro::Task<QByteArray> pdf);
// The month and the staff list read again before printing; none when the read fails (the print
// goes on with what the screen holds).
QCoro::Task<std::optional<KurikulumService::TeacherMonth>> rereadTeacherMonth(KurikulumService service, QDate month);

// "MMMM yyyy" in Indonesian ("monthText").
QLabel* monthTitle(const QDate& month);
// A month without records: the event-busy icon and "Tidak ada data absensi" ("emptyText"), centred
// between stretches, or `topGap` below the header when it is given.
void addNoMonthData(QVBoxLayout* column, std::optional<int> topGap = std::nullopt);
// A small label in `color` on a light tint of it, with rounded corners.
QLabel* tintedChip(const QString& text, const QColor& color, const QString& name);
// "Kehadiran <percent>%" in the percentage's colour.
QString attendancePercentText(int percent);
// The month's footer ("name"), wrapping on a narrow window: "Total: <n> guru" ("totalText"),
// then `items`.
QWidget* monthFooter(const QString& name, int teachers, const QList<QWidget*>& items);
