#include "toolkit/widgets/date_picker.h"

#include "toolkit/dialogs.h"
#include "toolkit/widgets/confirm_dialog.h"

#include <QCalendarWidget>
#include <QFont>
#include <QLabel>
#include <QTextCharFormat>
#include <QVBoxLayout>
#include <algorithm>

namespace toolkit {

DatePickerDialog::DatePickerDialog(const DatePickerOptions& options, QWidget* parent)
    : QDialog(parent)
    , m_locale(options.locale)
{
    setObjectName(QStringLiteral("datePickerDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);

    m_heading = new QLabel;
    m_heading->setObjectName(QStringLiteral("datePickerHeading"));
    QFont font = m_heading->font();
    font.setPixelSize(22);
    font.setWeight(QFont::DemiBold);
    m_heading->setFont(font);
    layout->addWidget(m_heading);

    m_calendar = new QCalendarWidget;
    m_calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    m_calendar->setLocale(m_locale);
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    // Weekends look like every other day; only dates outside the range are dimmed.
    QTextCharFormat weekend;
    weekend.setForeground(palette().color(QPalette::WindowText));
    m_calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    m_calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    if (options.firstDate.isValid())
        m_calendar->setMinimumDate(options.firstDate);
    if (options.lastDate.isValid())
        m_calendar->setMaximumDate(options.lastDate);
    // The days of the first and last month's page that lie outside the range are dimmed.
    QTextCharFormat outside;
    outside.setForeground(palette().color(QPalette::Disabled, QPalette::WindowText).lighter(150));
    for (int d = 1; d <= 42; ++d) {
        if (options.lastDate.isValid())
            m_calendar->setDateTextFormat(options.lastDate.addDays(d), outside);
        if (options.firstDate.isValid())
            m_calendar->setDateTextFormat(options.firstDate.addDays(-d), outside);
    }
    QDate initial = options.initialDate.isValid() ? options.initialDate : QDate::currentDate();
    if (options.firstDate.isValid())
        initial = std::max(initial, options.firstDate);
    if (options.lastDate.isValid())
        initial = std::min(initial, options.lastDate);
    m_calendar->setSelectedDate(initial);
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, &DatePickerDialog::showHeading);
    layout->addWidget(m_calendar);

    addDialogAnswers(layout, this, options.cancelText, options.confirmText);
    // A double click or Enter on a day picks it.
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    setMinimumWidth(360);
    showHeading();
}

QDate DatePickerDialog::selectedDate() const { return m_calendar->selectedDate(); }

void DatePickerDialog::showHeading()
{
    m_heading->setText(m_locale.toString(m_calendar->selectedDate(), QStringLiteral("ddd, d MMM yyyy")));
}

QCoro::Task<std::optional<QDate>> showDatePicker(QWidget* context, DatePickerOptions options)
{
    auto* dialog = new DatePickerDialog(options);
    const int result = co_await showDialog(context, dialog);
    // The dialog lives until this coroutine's next wait, so its date can still be read.
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return dialog->selectedDate();
}

} // namespace toolkit
