#pragma once
// The date picker of the recap screens: a help text, the chosen day in large type, a month
// calendar between a first and a last day, and optionally a year list shown first (choosing a
// year opens that year's calendar), with "Batal" and "OK". A cancel gives none.
#include <QCoroTask>
#include <QDate>
#include <QDialog>
#include <QString>
#include <optional>

class QCalendarWidget;
class QLabel;
class QStackedLayout;

struct RecapDatePickerOptions {
    QString helpText;
    QDate initialDate;
    QDate firstDate;
    QDate lastDate;
    bool startWithYears = false;
};

class RecapDatePickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit RecapDatePickerDialog(const RecapDatePickerOptions& options, QWidget* parent = nullptr);

    QCalendarWidget* calendar() const { return m_calendar; }
    bool showsYears() const;
    // Chooses a year in the year list: the calendar opens on that year (same month and day, kept
    // inside the range).
    void chooseYear(int year);
    QDate selectedDate() const;

private:
    void showSelection();
    QDate m_first;
    QDate m_last;
    QCalendarWidget* m_calendar = nullptr;
    QLabel* m_headline = nullptr;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_years = nullptr;
};

QCoro::Task<std::optional<QDate>> showRecapDatePicker(QWidget* context, RecapDatePickerOptions options);
