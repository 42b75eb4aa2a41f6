#include "screens/kurikulum/teacher_month_report.h"

#include "services/pdf_report_service.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/widgets/pickers.h"

#include <QPointer>
#include <QWidget>

QCoro::Task<std::optional<QDate>> pickReportMonth(QWidget* context, QDate shown)
{
    QPointer<QWidget> guard(context);
    const std::optional<QDate> picked = co_await toolkit::showDatePicker(
        context,
        {.initialDate = shown, .firstDate = QDate(2020, 1, 1), .lastDate = platform::Services::clock().currentDate()});
    if (!guard || !picked)
        co_return std::nullopt;
    co_return QDate(picked->year(), picked->month(), 1);
}

QCoro::Task<> offerMonthReport(QWidget* context, QString title, QByteArray pdf, QString fileName)
{
    QPointer<QWidget> guard(context);
    const QString action = co_await PdfReportService::chooseReportAction(context, std::move(title));
    if (!guard || action.isEmpty())
        co_return;
    PdfReportService reports;
    co_await reports.runReportAction(context, action, std::move(pdf), std::move(fileName));
}
