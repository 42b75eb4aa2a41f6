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

// A row that runs `onTap` when pressed and released on it.
class DateTapRow : public QWidget {
public:
    explicit DateTapRow(std::function<void()> onTap) : m_onTap(std::move(onTap)) { setCursor(Qt::PointingHandCursor); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

QWidget* piketDateRow(const QDate& date, std::function<void()> onTap)
{
    auto* row = new DateTapRow(std::move(onTap));
    row->setObjectName(QStringLiteral("dateRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 8);
    line->addWidget(new IconView(toolkit::Icon("calendar_today"), 20, AppTheme::light().colorScheme.primary));
    line->addWidget(styledLabel(PdfReportService::indonesianLongDate(date), toolkit::TextStyle::TitleSmall,
                                QStringLiteral("dateText")),
                    1);
    line->addWidget(new IconView(toolkit::Icon("chevron_right"), 20, AppTheme::light().colorScheme.onSurface));
    return dashboardPadded(row);
}

QCoro::Task<bool> pickPiketDate(QWidget* context, QDateTime& date)
{
    QPointer<QWidget> alive(context);
    const QDateTime now = platform::Services::clock().now();
    const std::optional<QDate> picked = co_await toolkit::showDatePicker(
        context, {.initialDate = date.date(), .firstDate = now.addSecs(-2592000).date(), .lastDate = now.date()});
    if (!alive || !picked)
        co_return false;
    date = QDateTime(*picked, date.time());
    co_return true;
}
