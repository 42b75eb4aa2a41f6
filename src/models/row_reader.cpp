/*
 * Reads single fields out of JSON rows with a type check and writes optional values back as JSON.
 * The optional readers return none for a missing key or null and throw on another type; the
 * required number and day readers build on them and check presence first. Date texts pass through
 * one parser that only reports an invalid result, and its callers choose between none and an
 * exception. On the way out, a point in time becomes text carrying its UTC offset.
 */
#include "models/row_reader.h"

namespace row {

namespace {

// Does not return, so a caller can use the value as the expected type right after its check.
[[noreturn]] void wrongType(const QString& key, const char* expected, const QJsonValue& value)
{
    static const char* names[] = {"null", "bool", "number", "string", "array", "object"};
    const int t = value.type();
    // The names follow the numeric order of QJsonValue::Type, null = 0 to object = 5. Undefined
    // has a value outside that range and needs the bounds test.
    const char* actual = (t >= 0 && t <= 5) ? names[t] : "undefined";
    throw RowFormatException(QStringLiteral("kolom '%1': diharapkan %2, didapat %3")
                                 .arg(key, QString::fromLatin1(expected), QString::fromLatin1(actual)));
}

bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

} // namespace

QString requireText(const QJsonObject& row, const QString& key)
{
    const QJsonValue v = row.value(key);
    if (v.isUndefined())
        throw RowFormatException(QStringLiteral("kolom '%1' tidak ada").arg(key));
    // A null value also ends here, reported as a wrong type and not as a missing column. An empty
    // string passes.
    if (!v.isString())
        wrongType(key, "string", v);
    return v.toString();
}

std::optional<QString> optText(const QJsonObject& row, const QString& key)
{
    const QJsonValue v = row.value(key);
    if (absent(v))
        return std::nullopt;
    if (!v.isString())
        wrongType(key, "string", v);
    return v.toString();
}

QString textOr(const QJsonObject& row, const QString& key, const QString& fallback)
{
    return optText(row, key).value_or(fallback);
}

std::optional<int> optInt(const QJsonObject& row, const QString& key)
{
    const QJsonValue v = row.value(key);
    if (absent(v))
        return std::nullopt;
    if (!v.isDouble())
        wrongType(key, "integer", v);
    const double d = v.toDouble();
    // JSON numbers arrive as doubles; the round trip through an integer drops any fraction, so 3.0
    // equals itself and passes while 3.5 is compared with 3 and fails.
    if (d != double(qint64(d)))
        wrongType(key, "integer", v);
    return int(d);
}

std::optional<double> optNumber(const QJsonObject& row, const QString& key)
{
    const QJsonValue v = row.value(key);
    if (absent(v))
        return std::nullopt;
    if (!v.isDouble())
        wrongType(key, "number", v);
    return v.toDouble();
}

std::optional<bool> optBool(const QJsonObject& row, const QString& key)
{
    const QJsonValue v = row.value(key);
    if (absent(v))
        return std::nullopt;
    if (!v.isBool())
        wrongType(key, "bool", v);
    return v.toBool();
}

int requireInt(const QJsonObject& row, const QString& key)
{
    // optInt gives none for both a missing key and null. Testing for the missing key first leaves
    // null as the one cause of an empty result below, so each gets its own message.
    if (row.value(key).isUndefined())
        throw RowFormatException(QStringLiteral("kolom '%1' tidak ada").arg(key));
    const auto value = optInt(row, key);
    if (!value)
        wrongType(key, "integer", row.value(key));
    return *value;
}

double requireNumber(const QJsonObject& row, const QString& key)
{
    if (row.value(key).isUndefined())
        throw RowFormatException(QStringLiteral("kolom '%1' tidak ada").arg(key));
    const auto value = optNumber(row, key);
    if (!value)
        wrongType(key, "number", row.value(key));
    return *value;
}

std::optional<QJsonObject> optObject(const QJsonObject& row, const QString& key)
{
    const QJsonValue v = row.value(key);
    if (absent(v))
        return std::nullopt;
    if (!v.isObject())
        wrongType(key, "object", v);
    return v.toObject();
}

QList<QJsonObject> objects(const QJsonArray& rows)
{
    QList<QJsonObject> list;
    list.reserve(rows.size());
    for (const QJsonValue& value : rows)
        list << value.toObject();
    return list;
}

// Rewrites the text into a form Qt reads, then parses it. Unreadable text gives an invalid
// QDateTime and no exception, so callers must test isValid(). "2025-03-10 07:15:00.123456+07"
// becomes "2025-03-10T07:15:00.123+07:00".
QDateTime parseDateTime(const QString& text)
{
    // The backend writes "2025-03-10T07:15:00.123456+07:00"; Qt reads at most milliseconds.
    QString t = text.trimmed();
    t.replace(QLatin1Char(' '), QLatin1Char('T'));
    // Keeps three fraction digits and cuts the rest without rounding; a fraction of three digits
    // or fewer does not match and stays as it is.
    static const QRegularExpression fraction(QStringLiteral("\\.(\\d{3})\\d+"));
    t.replace(fraction, QStringLiteral(".\\1"));
    // "+07" (no minutes) as PostgreSQL writes it.
    static const QRegularExpression shortOffset(QStringLiteral("(T\\d{2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?[+-]\\d{2})$"));
    // The pattern needs a "T" and a time before the sign, so the "-10" ending a plain "2025-03-10"
    // is not taken for an offset.
    t.replace(shortOffset, QStringLiteral("\\1:00"));
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    return dt;
}

std::optional<QDateTime> optDateTimeLenient(const QJsonObject& row, const QString& key)
{
    const auto text = optText(row, key);
    if (!text)
        return std::nullopt;
    const QDateTime dt = parseDateTime(*text);
    return dt.isValid() ? std::optional<QDateTime>(dt) : std::nullopt;
}

std::optional<QDateTime> optDateTimeStrict(const QJsonObject& row, const QString& key)
{
    const auto text = optText(row, key);
    if (!text)
        return std::nullopt;
    const QDateTime dt = parseDateTime(*text);
    if (!dt.isValid())
        throw RowFormatException(QStringLiteral("kolom '%1': tanggal tidak valid: %2").arg(key, *text));
    return dt;
}

std::optional<QDateTime> optDay(const QJsonObject& row, const QString& key)
{
    const auto text = optText(row, key);
    if (!text)
        return std::nullopt;
    // The plain day is tried first and gets local midnight directly, so no offset conversion can
    // move it to a neighbouring day.
    const QDate day = QDate::fromString(*text, QStringLiteral("yyyy-MM-dd"));
    if (day.isValid())
        return QDateTime(day, QTime(0, 0));
    const QDateTime time = parseDateTime(*text);
    if (!time.isValid())
        throw RowFormatException(QStringLiteral("kolom '%1': tanggal tidak valid: %2").arg(key, *text));
    // The conversion can change the calendar day: "2025-03-10T20:00:00Z" on a device at +07:00
    // becomes 03:00 on 11 March.
    return time.toLocalTime();
}

QDateTime requireDay(const QJsonObject& row, const QString& key)
{
    // Called for its exceptions: once it passes, the key holds a string, so optDay either returns
    // a value or throws, and the dereference below is never of an empty optional.
    requireText(row, key);
    return *optDay(row, key);
}

// A default-built QJsonValue is null, not undefined, so a key written with it stays in the object.
QJsonValue toJson(const std::optional<QString>& value) { return value ? QJsonValue(*value) : QJsonValue(); }
QJsonValue toJson(const std::optional<int>& value) { return value ? QJsonValue(*value) : QJsonValue(); }
QJsonValue toJson(const std::optional<double>& value) { return value ? QJsonValue(*value) : QJsonValue(); }

QString instantText(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    // Qt writes no offset for a plain local time; fixing the offset first makes it part of the
    // text, as in "2025-03-10T07:15:00.123+07:00".
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QJsonValue toJson(const std::optional<QDateTime>& time) { return time ? QJsonValue(instantText(*time)) : QJsonValue(); }

} // namespace row
