/*
 * Lets the user pick one day between a first and a last date, and hands it to the awaiting caller,
 * or nothing when the choice is not accepted. The dialog stacks two pages, a month calendar and a
 * grid of years; choosing a year moves the calendar's selection and turns back to the calendar.
 * The calendar's selected date is the only record of the choice: the headline and the result are
 * both read from it.
 */
#include "screens/wali_kelas/recap_date_picker.h"

#include "toolkit/dialogs.h"
#include "toolkit/widgets/button.h"
#include "widgets/styled_label.h"

#include <QCalendarWidget>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

RecapDatePickerDialog::RecapDatePickerDialog(const RecapDatePickerOptions& options, QWidget* parent)
    : QDialog(parent)
    , m_first(options.firstDate)
    , m_last(options.lastDate)
{
    setObjectName(QStringLiteral("recapDatePicker"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 12);
    layout->setSpacing(8);
    auto* help = new QLabel(options.helpText);
    help->setObjectName(QStringLiteral("pickerHelpText"));
    layout->addWidget(help);
    m_headline = styledLabel(QString(), toolkit::TextStyle::HeadlineSmall, QStringLiteral("pickerHeadline"));
    layout->addWidget(m_headline);

    auto* pages = new QWidget;
    m_pages = new QStackedLayout(pages);
    m_calendar = new QCalendarWidget;
    m_calendar->setObjectName(QStringLiteral("pickerCalendar"));
    m_calendar->setLocale(QLocale(QLocale::Indonesian, QLocale::Indonesia));
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setDateRange(m_first, m_last);
    // An initial date outside the range becomes the nearer bound. The clamp needs the first date
    // to be no later than the last.
    const QDate initial = std::clamp(options.initialDate, m_first, m_last);
    m_calendar->setSelectedDate(initial);
    // Connected after the initial selection, so that one does not reach the headline; the call at
    // the end of the constructor fills it.
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, &RecapDatePickerDialog::showSelection);
    m_pages->addWidget(m_calendar);

    m_years = new QWidget;
    m_years->setObjectName(QStringLiteral("pickerYears"));
    auto* grid = new QGridLayout(m_years);
    grid->setSpacing(4);
    int index = 0;
    for (int year = m_first.year(); year <= m_last.year(); ++year, ++index) {
        auto* button =
            new toolkit::Button(year == initial.year() ? toolkit::Button::Kind::Filled : toolkit::Button::Kind::Text,
                                QString::number(year));
        button->setObjectName(QStringLiteral("pickerYear_%1").arg(year));
        connect(button, &QPushButton::clicked, this, [this, year] { chooseYear(year); });
        // Three years to a row: the fifth year has index 4 and lands in row 1, column 1.
        grid->addWidget(button, index / 3, index % 3);
    }
    m_pages->addWidget(m_years);
    m_pages->setCurrentWidget(options.startWithYears ? m_years : m_calendar);
    layout->addWidget(pages);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new toolkit::Button(toolkit::Button::Kind::Text, QStringLiteral("Batal"));
    cancel->setObjectName(QStringLiteral("pickerCancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto* ok = new toolkit::Button(toolkit::Button::Kind::Text, QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("pickerOk"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    setMinimumWidth(340);
    showSelection();
}

bool RecapDatePickerDialog::showsYears() const { return m_pages->currentWidget() == m_years; }

void RecapDatePickerDialog::chooseYear(int year)
{
    const QDate current = m_calendar->selectedDate();
    QDate day(year, current.month(), 1);
    // Counting from the 1st keeps the date valid in a shorter month: 29 February 2024 moved to
    // 2023 adds min(29, 28) - 1 = 27 days and gives 28 February.
    day = day.addDays(std::min(current.day(), day.daysInMonth()) - 1);
    // The range may begin or end inside the chosen year: with a last date of 10 March 2024, going
    // from 20 May 2023 to 2024 selects 10 March.
    m_calendar->setSelectedDate(std::clamp(day, m_first, m_last));
    m_pages->setCurrentWidget(m_calendar);
}

QDate RecapDatePickerDialog::selectedDate() const { return m_calendar->selectedDate(); }

void RecapDatePickerDialog::showSelection()
{
    m_headline->setText(QLocale(QLocale::Indonesian, QLocale::Indonesia)
                            .toString(m_calendar->selectedDate(), QStringLiteral("EEE, d MMM yyyy")));
}

QCoro::Task<std::optional<QDate>> showRecapDatePicker(QWidget* context, RecapDatePickerOptions options)
{
    // The guarded pointer turns null if the dialog is destroyed during the wait, so the date is
    // never read from a deleted object.
    QPointer<RecapDatePickerDialog> dialog = new RecapDatePickerDialog(options);
    const int result = co_await toolkit::showDialog(context, dialog);
    if (result != QDialog::Accepted || !dialog)
        co_return std::nullopt;
    co_return dialog->selectedDate();
}
