#pragma once
// Reading backend rows into records: every reader checks the value's type and throws
// RowFormatException when a required key is missing or a value has another type than expected.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

class RowFormatException : public std::runtime_error {
public:
    explicit RowFormatException(const QString& message) : std::runtime_error(message.toStdString()) {}
};

namespace row {

// Required text: present and a string.
QString requireText(const QJsonObject& row, const QString& key);
// Text or none: a missing key or null gives none; any other non-string value fails.
std::optional<QString> optText(const QJsonObject& row, const QString& key);
// Text with a fallback for a missing key or null.
QString textOr(const QJsonObject& row, const QString& key, const QString& fallback);
// Whole number or none (a JSON number without a fraction).
std::optional<int> optInt(const QJsonObject& row, const QString& key);
// Any number or none.
std::optional<double> optNumber(const QJsonObject& row, const QString& key);
std::optional<bool> optBool(const QJsonObject& row, const QString& key);
// Required whole number (a JSON number without a fraction).
int requireInt(const QJsonObject& row, const QString& key);
// Required number of any kind.
double requireNumber(const QJsonObject& row, const QString& key);
// A calendar day: "yyyy-MM-dd" reads as local midnight of that day, a date-time text as that
// moment in local time; a text that is neither fails. optDay gives none for a missing key or null.
QDateTime requireDay(const QJsonObject& row, const QString& key);
std::optional<QDateTime> optDay(const QJsonObject& row, const QString& key);
// An embedded object or none (missing or null); any other value fails.
std::optional<QJsonObject> optObject(const QJsonObject& row, const QString& key);
// ISO 8601 date-time. Strict: a present value that is not a valid date-time fails; lenient: it
// gives none. Both fail on a non-string value.
std::optional<QDateTime> optDateTimeStrict(const QJsonObject& row, const QString& key);
std::optional<QDateTime> optDateTimeLenient(const QJsonObject& row, const QString& key);

QDateTime parseDateTime(const QString& text);
// The rows of a reply as objects (a value that is no object becomes an empty object).
QList<QJsonObject> objects(const QJsonArray& rows);
// Writes an optional value as JSON (none as null).
QJsonValue toJson(const std::optional<QString>& value);
QJsonValue toJson(const std::optional<int>& value);
QJsonValue toJson(const std::optional<double>& value);
// A point in time as ISO 8601 text with milliseconds and the device's offset (none as null).
QString instantText(const QDateTime& time);
QJsonValue toJson(const std::optional<QDateTime>& time);

} // namespace row
