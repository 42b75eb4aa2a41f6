#pragma once
// How values and column lists are written into the REST interface's query grammar, so that no
// value can change the structure of a query.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <QUuid>
#include <concepts>

namespace supabase {

// A filter operand as text: numbers in C locale, dates as "yyyy-MM-dd", points in time in ISO
// form with their offset, ids without braces.
class FilterValue {
public:
    FilterValue(const QString& text) : m_text(text) {}
    FilterValue(const char* text) : m_text(QString::fromUtf8(text)) {}
    FilterValue(QStringView text) : m_text(text.toString()) {}
    FilterValue(QLatin1StringView text) : m_text(text) {}
    FilterValue(bool value) : m_text(value ? QStringLiteral("true") : QStringLiteral("false")) {}
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    FilterValue(T value) : m_text(QString::number(value))
    {
    }
    FilterValue(double value);
    FilterValue(const QDate& date);
    FilterValue(const QTime& time);
    FilterValue(const QDateTime& dateTime);
    FilterValue(const QUuid& id);

    const QString& text() const { return m_text; }

private:
    QString m_text;
};

class PostgrestSyntax {
public:
    // A select list with the whitespace outside double quotes removed.
    static QString cleanColumns(const QString& columns);
    // A list item of `in.(…)`: kept as it is, or double-quoted with `"` and `\` escaped when it
    // is empty or holds a character the grammar reserves (`,` `.` `:` `(` `)` `"` `\`, blanks).
    static QString listItem(const QString& value);
    // "(a,b,\"c,d\")" for `in` filters.
    static QString list(const QList<FilterValue>& values);
    // A value inside a logic tree (`or=(…)`): always double-quoted and escaped.
    static QString quoted(const QString& value);
    // Percent-encodes everything but the unreserved characters, as UTF-8.
    static QByteArray encode(const QString& text);
};

} // namespace supabase
