/*
 * Lays out the tappable date row and asks for a new date. The row gets its tap from runOnTap(),
 * which works for other widgets too, through a TapFilter that watches the mouse. pickPiketDate()
 * stands apart: the row doesn't open it, that is up to the caller's `onTap`.
 */
#include "screens/piket/piket_date_row.h"

#include "config/theme.h"
#include "services/pdf_report_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/icon_view.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <utility>

namespace {

// Runs its action when the left button is released over the widget it watches.
class TapFilter : public QObject {
public:
    // The watched widget is the filter's parent and deletes it along with itself, so nobody has to
    // keep it.
    TapFilter(QWidget* watched, std::function<void()> onTap) : QObject(watched), m_onTap(std::move(onTap)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            auto* widget = static_cast<QWidget*>(watched);
            // A release off the widget does nothing: on a row 40 high, one at y 45 is outside.
            if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint()))
                m_onTap();
        }
        return false;
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

QWidget* piketDateRow(const QDate& date, std::function<void()> onTap)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("dateRow"));
    runOnTap(row, std::move(onTap));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 8);
    line->addWidget(new IconView(toolkit::Icon("calendar_today"), 20, AppTheme::scheme().primary));
    line->addWidget(styledLabel(PdfReportService::indonesianLongDate(date), toolkit::TextStyle::TitleSmall,
                                QStringLiteral("dateText")),
                    1);
    line->addWidget(new IconView(toolkit::Icon("chevron_right"), 20, AppTheme::scheme().onSurface));
    return dashboardPadded(row);
}

void runOnTap(QWidget* widget, std::function<void()> onTap)
{
    widget->setCursor(Qt::PointingHandCursor);
    widget->installEventFilter(new TapFilter(widget, std::move(onTap)));
}

QCoro::Task<bool> pickPiketDate(QWidget* context, QDateTime& date)
{
    QPointer<QWidget> alive(context);
    const QDateTime now = platform::Services::clock().now();
    // 2592000 seconds are 30 days: on 31 May the first day offered is 1 May.
    const std::optional<QDate> picked = co_await toolkit::showDatePicker(
        context, {.initialDate = date.date(), .firstDate = now.addSecs(-2592000).date(), .lastDate = now.date()});
    // Tested before `date` is written, as that member goes when `context` does.
    if (!alive || !picked)
        co_return false;
    // The time of day is kept: 14:20 stays 14:20 on the new day.
    date = QDateTime(*picked, date.time());
    co_return true;
}
