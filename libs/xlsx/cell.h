#pragma once
// One cell of a workbook as the reader gives it, cell references ("B7" ↔ row 6, column 1) and the
// spreadsheet's date serial numbers.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace xlsx {

// What the reader and writer throw; message() is the text without the std::string round trip.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The format's own bounds: 1,048,576 rows and 16,384 columns (A … XFD).
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;

// Where a workbook's date serial numbers count from: the 1900 system (serial 1 is 1900-01-01,
// with the spreadsheet's fictitious 1900-02-29 as serial 60) or the 1904 system (serial 0 is
// 1904-01-01).
enum class DateSystem { Date1900, Date1904 };

// "A" → 0, "Z" → 25, "AA" → 26, … "XFD" → 16383; -1 when the text is not a column name in range.
int columnIndex(QStringView letters);
// 0 → "A", 16383 → "XFD".
QString columnName(int column);

struct CellRef {
    int row = 0;    // 0-based
    int column = 0; // 0-based
    bool operator==(const CellRef&) const = default;
};
// "B7" → {6, 1}; none when the text is not a reference inside the format's bounds.
std::optional<CellRef> parseCellRef(QStringView ref);
std::optional<CellRef> parseCellRef(std::string_view ref); // the same of UTF-8 text
// {6, 1} → "B7".
QString cellRefName(int row, int column);

// The day and time of a date serial number (fractions are the time of day, kept to the
// millisecond); none for a serial before the system's first day, for the 1900 system's
// non-existent 1900-02-29, or beyond the year 9999.
std::optional<QDateTime> serialToDateTime(double serial, DateSystem system = DateSystem::Date1900);
double dateToSerial(const QDate& date, DateSystem system = DateSystem::Date1900);
double dateTimeToSerial(const QDateTime& dateTime, DateSystem system = DateSystem::Date1900);

class Cell {
public:
    enum class Type : quint8 {
        Empty,   // no value (the file lacks the cell, or it holds only a style)
        Text,    // shared, inline or formula text
        Number,  // any number, dates included (see isDate)
        Boolean, // TRUE / FALSE
        Error,   // "#DIV/0!", "#N/A", … kept as their text
    };

    Cell() = default;
    static Cell text(QString value, bool fromFormula = false);
    static Cell number(double value, bool isDate = false, bool fromFormula = false);
    static Cell boolean(bool value, bool fromFormula = false);
    static Cell error(QString code, bool fromFormula = false);

    Type type() const { return m_type; }
    bool isEmpty() const { return m_type == Type::Empty; }
    bool isText() const { return m_type == Type::Text; }
    bool isNumber() const { return m_type == Type::Number; }
    bool isBoolean() const { return m_type == Type::Boolean; }
    bool isError() const { return m_type == Type::Error; }
    // A number whose cell style shows it as a date or time.
    bool isDate() const { return m_isDate; }
    // The value is a formula's cached result (the formula itself is not kept).
    bool isFormula() const { return m_fromFormula; }

    // The text of a Text or Error cell, "" otherwise.
    const QString& textValue() const { return m_text; }
    // The number of a Number cell (1 or 0 for a Boolean), 0 otherwise.
    double numberValue() const { return m_number; }
    bool booleanValue() const { return m_type == Type::Boolean && m_number != 0; }
    // A Number cell's serial as a date and time in the given system; none for other cells.
    std::optional<QDateTime> dateTimeValue(DateSystem system) const;

    bool operator==(const Cell&) const = default;

private:
    static Cell made(Type type, double number, QString text, bool isDate, bool fromFormula);

    Type m_type = Type::Empty;
    bool m_isDate = false;
    bool m_fromFormula = false;
    double m_number = 0;
    QString m_text;
};

} // namespace xlsx
