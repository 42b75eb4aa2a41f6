#include "supabase/postgrest_syntax.h"

#include <QUrl>

namespace supabase {

FilterValue::FilterValue(double value) : m_text(QString::number(value, 'g', 17)) {}

FilterValue::FilterValue(const QDate& date) : m_text(date.toString(QStringLiteral("yyyy-MM-dd"))) {}

FilterValue::FilterValue(const QTime& time)
    : m_text(time.msec() ? time.toString(QStringLiteral("HH:mm:ss.zzz")) : time.toString(QStringLiteral("HH:mm:ss")))
{
}

FilterValue::FilterValue(const QDateTime& dateTime)
{
    // Points in time always travel with their offset, never as zone-less text.
    if (dateTime.timeSpec() == Qt::UTC)
        m_text = dateTime.toString(Qt::ISODateWithMs);
    else
        m_text = dateTime.toOffsetFromUtc(dateTime.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

FilterValue::FilterValue(const QUuid& id) : m_text(id.toString(QUuid::WithoutBraces)) {}

QString PostgrestSyntax::cleanColumns(const QString& columns)
{
    QString cleaned;
    cleaned.reserve(columns.size());
    bool quoted = false;
    for (const QChar c : columns) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c.isSpace())
            continue;
        cleaned.append(c);
    }
    return cleaned;
}

QString PostgrestSyntax::quoted(const QString& value)
{
    QString result;
    result.reserve(value.size() + 2);
    result.append(u'"');
    for (const QChar c : value) {
        if (c == u'"' || c == u'\\')
            result.append(u'\\');
        result.append(c);
    }
    result.append(u'"');
    return result;
}

QString PostgrestSyntax::listItem(const QString& value)
{
    if (value.isEmpty())
        return QStringLiteral("\"\"");
    for (const QChar c : value) {
        if (c == u',' || c == u'.' || c == u':' || c == u'(' || c == u')' || c == u'"' || c == u'\\' || c.isSpace())
            return quoted(value);
    }
    return value;
}

QString PostgrestSyntax::list(const QList<FilterValue>& values)
{
    QString result(u'(');
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i)
            result.append(u',');
        result.append(listItem(values[i].text()));
    }
    result.append(u')');
    return result;
}

QByteArray PostgrestSyntax::encode(const QString& text) { return QUrl::toPercentEncoding(text); }

} // namespace supabase
