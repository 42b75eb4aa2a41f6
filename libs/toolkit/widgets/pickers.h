#pragma once
// The date picker (a month calendar between a first and a last selectable day, optionally opening
// on the list of their years) and the time picker (hour and minute, 24-hour clock), each a small
// dialog with a help text, the chosen value in large type ("Sel, 1 Des 2026" for a day), "Batal"
// and "OK". Awaited like every dialog; a cancel gives none.
//     std::optional<QDate> day = co_await showDatePicker(this, {.initialDate = today, ...});
#include <QCoroTask>
#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>

class QCalendarWidget;
class QLabel;
class QSpinBox;
class QStackedLayout;

namespace toolkit {

struct DatePickerOptions {
    QDate initialDate;
    QDate firstDate;
    QDate lastDate;
    QString helpText = QStringLiteral("Pilih tanggal");
    QString cancelText = QStringLiteral("Batal");
    QString confirmText = QStringLiteral("OK");
    // Opens on the years of the range; choosing one shows that year's calendar.
    bool startWithYears = false;
};

class DatePickerDialog : public QDialog {
    Q_OBJECT
public:
    // An initial day outside the selectable days opens on the nearest selectable one.
    explicit DatePickerDialog(const DatePickerOptions& options, QWidget* parent = nullptr);

    QCalendarWidget* calendar() const { return m_calendar; }
    QDate selectedDate() const;
    // Chooses `date` as a tap on its day would (a day outside the range is refused: false).
    bool selectDate(const QDate& date);
    QDate minimumDate() const;
    QDate maximumDate() const;
    bool showsYears() const;
    // Chooses a year in the year list: the calendar opens on the same month and day of that year,
    // kept inside the range.
    void chooseYear(int year);

private:
    void showSelection();
    void greyUnselectableDays(int year, int month);
    QCalendarWidget* m_calendar;
    QList<QDate> m_greyed; // the days drawn greyed on the page shown
    QLabel* m_headline;
    QStackedLayout* m_pages;
    QWidget* m_years = nullptr; // only when the picker opens on the years
};

class TimePickerDialog : public QDialog {
    Q_OBJECT
public:
    TimePickerDialog(const QTime& initialTime, const QString& helpText = QStringLiteral("Pilih waktu"),
                     QWidget* parent = nullptr);

    QSpinBox* hourBox() const { return m_hour; }
    QSpinBox* minuteBox() const { return m_minute; }
    // The chosen hour and minute, seconds 0.
    QTime selectedTime() const;
    void setTime(const QTime& time);

private:
    QSpinBox* m_hour;
    QSpinBox* m_minute;
};

QCoro::Task<std::optional<QDate>> showDatePicker(QWidget* context, DatePickerOptions options);
QCoro::Task<std::optional<QTime>> showTimePicker(QWidget* context, QTime initialTime,
                                                 QString helpText = QStringLiteral("Pilih waktu"));

} // namespace toolkit
