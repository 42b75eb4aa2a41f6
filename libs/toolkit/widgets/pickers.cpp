/*
 * Builds modal-style date and time pickers from Qt's own widgets, with a shared header and a
 * shared pair of answer buttons. The date dialog keeps its selection and range in the
 * QCalendarWidget alone, and the headline and greyed days follow that widget's signals; the time
 * dialog keeps its state in two spin boxes. showDatePicker() and showTimePicker() create a dialog,
 * wait for its answer and return the chosen value, or nothing unless it was accepted.
 */
#include "toolkit/widgets/pickers.h"

#include "toolkit/dialogs.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/wheel_focus.h"

#include <QCalendarWidget>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSpinBox>
#include <QStackedLayout>
#include <QTextCharFormat>
#include <QVBoxLayout>
#include <algorithm>

namespace toolkit {

namespace {

const QLocale& indonesian()
{
    // Built once on first use and shared by the calendar and the headline, so both use Indonesian
    // names whatever the system's locale.
    static const QLocale locale(QLocale::Indonesian, QLocale::Indonesia);
    return locale;
}

// The dialog's frame: the help text above the headline, the content, and the two answers.
QLabel* addHeader(QDialog* dialog, QVBoxLayout* layout, const QString& helpText)
{
    auto* help = new QLabel(helpText, dialog);
    help->setObjectName(QStringLiteral("pickerHelpText"));
    QFont small = help->font();
    small.setPixelSize(12);
    small.setWeight(QFont::Medium);
    help->setFont(small);
    layout->addWidget(help);
    // Returned empty for the caller to handle: the date dialog refills it on each selection, the
    // time dialog hides it.
    auto* headline = new QLabel(dialog);
    headline->setObjectName(QStringLiteral("pickerHeadline"));
    QFont large = headline->font();
    large.setPixelSize(28);
    headline->setFont(large);
    layout->addWidget(headline);
    return headline;
}

// The buttons only set the dialog's result through reject() and accept(); the awaited functions at
// the end compare that result with QDialog::Accepted. The stretch in front pushes both to the end
// of the row.
void addAnswers(QDialog* dialog, QVBoxLayout* layout, const QString& cancelText, const QString& confirmText)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new TextButton(cancelText, dialog);
    cancel->setObjectName(QStringLiteral("pickerCancelButton"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons->addWidget(cancel);
    auto* ok = new TextButton(confirmText, dialog);
    ok->setObjectName(QStringLiteral("pickerOkButton"));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
}

// A spin box that always shows two digits ("07").
class TwoDigitBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    QString textFromValue(int value) const override { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }
};

QSpinBox* timeBox(int maximum, int value, const char* name, QWidget* parent)
{
    auto* box = new TwoDigitBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, maximum);
    // Stepping past an end goes round, so 23 is followed by 00 for hours and 59 by 00 for minutes.
    // One box wrapping does not change the other.
    box->setWrapping(true);
    box->setAlignment(Qt::AlignCenter);
    box->setMinimumWidth(96);
    QFont large = box->font();
    large.setPixelSize(40);
    box->setFont(large);
    box->setValue(value);
    passWheelToPage(box);
    return box;
}

} // namespace

// ---- DatePickerDialog ----

DatePickerDialog::DatePickerDialog(const DatePickerOptions& options, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("datePicker"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 12, 12);
    layout->setSpacing(8);
    m_headline = addHeader(this, layout, options.helpText);

    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    m_calendar->setLocale(indonesian());
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    m_calendar->setGridVisible(false);
    // QCalendarWidget draws weekends in red by default; giving them Monday's format makes them
    // look like the other weekdays.
    QTextCharFormat weekend = m_calendar->weekdayTextFormat(Qt::Monday);
    m_calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    m_calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    // The limits go in before the initial date is worked out, because the clamp below reads them
    // back from the calendar. A missing limit leaves the calendar's own default in place. The
    // calendar also keeps its minimum no later than its maximum, which std::clamp requires.
    if (options.firstDate.isValid())
        m_calendar->setMinimumDate(options.firstDate);
    if (options.lastDate.isValid())
        m_calendar->setMaximumDate(options.lastDate);
    QDate initial = options.initialDate.isValid() ? options.initialDate : QDate::currentDate();
    initial = std::clamp(initial, m_calendar->minimumDate(), m_calendar->maximumDate());
    m_calendar->setSelectedDate(initial);
    m_calendar->setMinimumSize(320, 260);
    // Connected after the initial date is set, so neither slot has run for it yet. That is why
    // greyUnselectableDays() is called by hand just below and showSelection() at the end of the
    // constructor.
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, &DatePickerDialog::showSelection);
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, &DatePickerDialog::greyUnselectableDays);
    greyUnselectableDays(m_calendar->yearShown(), m_calendar->monthShown());

    auto* pages = new QWidget(this);
    m_pages = new QStackedLayout(pages);
    m_pages->addWidget(m_calendar);
    if (options.startWithYears) {
        // The year list: three years a row, the initial day's year filled.
        m_years = new QWidget(this);
        m_years->setObjectName(QStringLiteral("datePickerYears"));
        auto* grid = new QGridLayout(m_years);
        grid->setSpacing(4);
        int index = 0;
        // Makes a button for each year of the calendar's range, so the size of the page depends on
        // how far apart the first and last dates are.
        for (int year = minimumDate().year(); year <= maximumDate().year(); ++year, ++index) {
            auto* button = new Button(year == initial.year() ? Button::Kind::Filled : Button::Kind::Text,
                                      QString::number(year), m_years);
            button->setObjectName(QStringLiteral("pickerYear_%1").arg(year));
            // The year is captured by value, as the loop variable has moved on by the time of a
            // click.
            connect(button, &QPushButton::clicked, this, [this, year] { chooseYear(year); });
            // Fills row by row: index 4, the fifth year, lands in row 1, column 1.
            grid->addWidget(button, index / 3, index % 3);
        }
        // The empty row after the last one takes the spare height, so a short list of years stays
        // packed at the top instead of spreading out.
        grid->setRowStretch(grid->rowCount(), 1);
        m_pages->addWidget(m_years);
        m_pages->setCurrentWidget(m_years);
    }
    layout->addWidget(pages, 1);
    addAnswers(this, layout, options.cancelText, options.confirmText);
    showSelection();
}

QDate DatePickerDialog::selectedDate() const { return m_calendar->selectedDate(); }
QDate DatePickerDialog::minimumDate() const { return m_calendar->minimumDate(); }
QDate DatePickerDialog::maximumDate() const { return m_calendar->maximumDate(); }
// m_years stays null when the dialog was opened without the year list, so it is tested first.
bool DatePickerDialog::showsYears() const { return m_years && m_pages->currentWidget() == m_years; }

void DatePickerDialog::chooseYear(int year)
{
    const QDate current = selectedDate();
    const QDate first(year, current.month(), 1);
    // Keeps the day and month where the new year has them. From 29 February 2024 to 2023 the day
    // becomes min(29, 28), giving 28 February 2023 rather than an invalid date.
    const QDate day = first.addDays(std::min(current.day(), first.daysInMonth()) - 1);
    // The first and last years may be only partly selectable. With a range starting on 15 March
    // 2020, going from 10 January 2021 to 2020 selects 15 March.
    m_calendar->setSelectedDate(std::clamp(day, minimumDate(), maximumDate()));
    m_pages->setCurrentWidget(m_calendar);
}

bool DatePickerDialog::selectDate(const QDate& date)
{
    // Unlike chooseYear(), this refuses a date outside the range and leaves the selection alone
    // instead of moving to the nearest allowed day.
    if (!date.isValid() || date < minimumDate() || date > maximumDate())
        return false;
    m_calendar->setSelectedDate(date);
    return true;
}

// The calendar refuses a tap on a day outside the range but draws it like the others: those days
// of the page shown take the greyed text of a disabled control, as the days of other months do.
void DatePickerDialog::greyUnselectableDays(int year, int month)
{
    // m_greyed lists the days that carry a grey format now. Resetting them before the new page is
    // marked keeps formats from piling up in the calendar as the user browses.
    for (const QDate& day : std::as_const(m_greyed))
        m_calendar->setDateTextFormat(day, QTextCharFormat());
    m_greyed.clear();
    QTextCharFormat greyed;
    greyed.setForeground(m_calendar->palette().brush(QPalette::Disabled, QPalette::Text));
    // The page shows six weeks around the month: a week before its first day at most, and the
    // days after it up to the sixth row.
    const QDate first(year, month, 1);
    // Covers 56 days, 7 before the first of the month and 49 from it on. For March 2024 that is 23
    // February to 18 April, enough for wherever the month starts in the grid.
    for (QDate day = first.addDays(-7); day < first.addDays(6 * 7 + 7); day = day.addDays(1))
        if (day < minimumDate() || day > maximumDate()) {
            m_calendar->setDateTextFormat(day, greyed);
            m_greyed << day;
        }
}

void DatePickerDialog::showSelection()
{
    m_headline->setText(indonesian().toString(m_calendar->selectedDate(), QStringLiteral("ddd, d MMM yyyy")));
}

// ---- TimePickerDialog ----

TimePickerDialog::TimePickerDialog(const QTime& initialTime, const QString& helpText, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("timePicker"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 12, 12);
    layout->setSpacing(12);
    QLabel* headline = addHeader(this, layout, helpText);
    headline->hide(); // the two boxes are the headline here

    // An invalid initial time opens the dialog at 00:00.
    const QTime start = initialTime.isValid() ? initialTime : QTime(0, 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    m_hour = timeBox(23, start.hour(), "timePickerHour", this);
    row->addWidget(m_hour);
    auto* colon = new QLabel(QStringLiteral(":"), this);
    QFont large = colon->font();
    large.setPixelSize(40);
    colon->setFont(large);
    row->addWidget(colon);
    m_minute = timeBox(59, start.minute(), "timePickerMinute", this);
    row->addWidget(m_minute);
    row->addStretch(1);
    layout->addLayout(row);
    addAnswers(this, layout, QStringLiteral("Batal"), QStringLiteral("OK"));
    setMinimumWidth(300);
}

// The boxes are limited to 0 to 23 and 0 to 59, so the result is a valid time whatever the user
// enters.
QTime TimePickerDialog::selectedTime() const { return QTime(m_hour->value(), m_minute->value()); }

void TimePickerDialog::setTime(const QTime& time)
{
    m_hour->setValue(time.hour());
    m_minute->setValue(time.minute());
}

// ---- the awaited forms ----

QCoro::Task<std::optional<QDate>> showDatePicker(QWidget* context, DatePickerOptions options)
{
    // Created without a parent; showDialog() is given the context widget and the dialog together.
    auto* dialog = new DatePickerDialog(options);
    const int result = co_await showDialog(context, dialog);
    // The dialog is deleted only after this coroutine's next wait.
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return dialog->selectedDate();
}

QCoro::Task<std::optional<QTime>> showTimePicker(QWidget* context, QTime initialTime, QString helpText)
{
    auto* dialog = new TimePickerDialog(initialTime, helpText);
    const int result = co_await showDialog(context, dialog);
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    // Must be read before any further co_await, since the dialog, and the boxes this reads, may be
    // gone after one.
    co_return dialog->selectedTime();
}

} // namespace toolkit
