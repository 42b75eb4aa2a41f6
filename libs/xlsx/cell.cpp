#include "xlsx/cell.h"

#include <cmath>

namespace xlsx {

namespace {

// Column letters and references in either text form: the reader's UTF-8 or a QString's UTF-16.
template <typename Char> int columnOf(const Char* letters, size_t size)
{
    if (size == 0 || size > 3)
        return -1;
    int index = 0;
    for (size_t i = 0; i < size; ++i) {
        const auto u = char16_t(letters[i]);
        if (u >= 'a' && u <= 'z')
            index = index * 26 + (u - 'a' + 1);
        else if (u >= 'A' && u <= 'Z')
            index = index * 26 + (u - 'A' + 1);
        else
            return -1;
    }
    return index <= kMaxColumns ? index - 1 : -1;
}

template <typename Char> std::optional<CellRef> refOf(const Char* ref, size_t size)
{
    const auto isLetter = [](char16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    size_t split = 0;
    while (split < size && isLetter(char16_t(ref[split])))
        ++split;
    const int column = columnOf(ref, split);
    const size_t digits = size - split;
    if (column < 0 || digits == 0 || digits > 7 || ref[split] == '0')
        return std::nullopt;
    int row = 0;
    for (size_t i = split; i < size; ++i) {
        if (ref[i] < '0' || ref[i] > '9')
            return std::nullopt;
        row = row * 10 + int(ref[i] - '0');
    }
    if (row > kMaxRows)
        return std::nullopt;
    return CellRef{row - 1, column};
}

} // namespace

int columnIndex(QStringView letters) { return columnOf(letters.utf16(), size_t(letters.size())); }

QString columnName(int column)
{
    QString name;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

std::optional<CellRef> parseCellRef(QStringView ref) { return refOf(ref.utf16(), size_t(ref.size())); }

std::optional<CellRef> parseCellRef(std::string_view ref) { return refOf(ref.data(), ref.size()); }

QString cellRefName(int row, int column) { return columnName(column) + QString::number(row + 1); }

namespace {

constexpr qint64 kMsPerDay = 86400000;

} // namespace

std::optional<QDateTime> serialToDateTime(double serial, DateSystem system)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465.99999999) // 9999-12-31
        return std::nullopt;
    double whole = std::floor(serial);
    qint64 ms = std::llround((serial - whole) * double(kMsPerDay));
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        whole += 1;
    }
    const auto days = qint64(whole);
    QDate date;
    if (system == DateSystem::Date1904) {
        date = QDate(1904, 1, 1).addDays(days);
    } else {
        if (days == 60)
            return std::nullopt; // 1900-02-29 never was
        date = days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
    }
    if (!date.isValid() || date.year() > 9999)
        return std::nullopt;
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

double dateToSerial(const QDate& date, DateSystem system)
{
    if (system == DateSystem::Date1904)
        return double(QDate(1904, 1, 1).daysTo(date));
    qint64 days = QDate(1899, 12, 30).daysTo(date);
    if (date < QDate(1900, 3, 1))
        days -= 1;
    return double(days);
}

double dateTimeToSerial(const QDateTime& dateTime, DateSystem system)
{
    return dateToSerial(dateTime.date(), system) + double(dateTime.time().msecsSinceStartOfDay()) / double(kMsPerDay);
}

Cell Cell::made(Type type, double number, QString text, bool isDate, bool fromFormula)
{
    Cell cell;
    cell.m_type = type;
    cell.m_number = number;
    cell.m_text = std::move(text);
    cell.m_isDate = isDate;
    cell.m_fromFormula = fromFormula;
    return cell;
}

Cell Cell::text(QString value, bool fromFormula) { return made(Type::Text, 0, std::move(value), false, fromFormula); }

Cell Cell::number(double value, bool isDate, bool fromFormula)
{
    return made(Type::Number, value, QString(), isDate, fromFormula);
}

Cell Cell::boolean(bool value, bool fromFormula)
{
    return made(Type::Boolean, value ? 1 : 0, QString(), false, fromFormula);
}

Cell Cell::error(QString code, bool fromFormula) { return made(Type::Error, 0, std::move(code), false, fromFormula); }

std::optional<QDateTime> Cell::dateTimeValue(DateSystem system) const
{
    if (m_type != Type::Number)
        return std::nullopt;
    return serialToDateTime(m_number, system);
}

} // namespace xlsx
