#pragma once
// The date picker: a dialog with a month calendar limited to a range of dates, a "Batal" text
// button and an "OK" filled button. Awaited like every dialog:
//   std::optional<QDate> day = co_await showDatePicker(this, {.initialDate = today, ...});
// Closing it any other way than "OK" (Escape, the barrier, a back action) picks nothing.
#include <QCoroTask>
#include <QDate>
#include <QDialog>
#include <QLocale>
#include <QString>
#include <optional>

class QCalendarWidget;
class QLabel;

namespace toolkit {

struct DatePickerOptions {
    QDate initialDate;
    QDate firstDate;
    QDate lastDate;
    QString cancelText = QStringLiteral("Batal");
    QString confirmText = QStringLiteral("OK");
    // Month and day names of the calendar and of the heading.
    QLocale locale = QLocale(QLocale::Indonesian, QLocale::Indonesia);
};

class DatePickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit DatePickerDialog(const DatePickerOptions& options, QWidget* parent = nullptr);

    QCalendarWidget* calendar() const { return m_calendar; }
    QDate selectedDate() const;

private:
    void showHeading();

    QCalendarWidget* m_calendar;
    QLabel* m_heading;
    QLocale m_locale;
};

// Opens the picker over the window of `context`; the chosen date, or none when cancelled. The
// initial date is held inside the range.
QCoro::Task<std::optional<QDate>> showDatePicker(QWidget* context, DatePickerOptions options);

} // namespace toolkit
