#include "request_headers.h"

#include "rest_error.h"

#include <QRegularExpression>

namespace localbase::rest {

namespace {

// The media type of one Accept or Content-Type entry, lower-cased, without parameters.
QString mediaType(const QString& entry) { return entry.section(u';', 0, 0).trimmed().toLower(); }

} // namespace

RequestHeaders::RequestHeaders(const HttpRequest& request) : m_request(request) {}

QByteArray RequestHeaders::value(const QByteArray& name) const
{
    QList<QByteArray> values;
    for (const auto& [key, v] : m_request.headers)
        if (key == name)
            values << v;
    return values.join(", ");
}

Preferences RequestHeaders::preferences() const
{
    Preferences p;
    bool strict = false;
    QStringList invalid;
    for (const QString& raw : QString::fromUtf8(value("prefer")).split(u',', Qt::SkipEmptyParts)) {
        const QString token = raw.trimmed();
        if (token.isEmpty())
            continue;
        bool understood = true;
        if (token == QLatin1String("return=minimal")) {
            p.returning = Preferences::Return::Minimal;
            p.returnGiven = true;
        } else if (token == QLatin1String("return=representation")) {
            p.returning = Preferences::Return::Representation;
            p.returnGiven = true;
        } else if (token == QLatin1String("return=headers-only")) {
            p.returning = Preferences::Return::HeadersOnly;
            p.returnGiven = true;
        } else if (token == QLatin1String("count=exact")) {
            p.count = Preferences::Count::Exact;
        } else if (token == QLatin1String("count=planned")) {
            p.count = Preferences::Count::Planned;
        } else if (token == QLatin1String("count=estimated")) {
            p.count = Preferences::Count::Estimated;
        } else if (token == QLatin1String("resolution=merge-duplicates")) {
            p.resolution = Preferences::Resolution::MergeDuplicates;
        } else if (token == QLatin1String("resolution=ignore-duplicates")) {
            p.resolution = Preferences::Resolution::IgnoreDuplicates;
        } else if (token == QLatin1String("handling=strict")) {
            strict = true;
            continue;
        } else if (token == QLatin1String("handling=lenient")) {
            strict = false;
            continue;
        } else {
            understood = false;
        }
        if (understood)
            p.applied << token;
        else
            invalid << token;
    }
    if (strict && !invalid.isEmpty())
        throw RestError(400, QStringLiteral("PGRST122"),
                        QStringLiteral("Invalid preferences given with handling=strict"),
                        QString(QStringLiteral("Invalid preferences: ") + invalid.join(QStringLiteral(", "))));
    return p;
}

RequestHeaders::Media RequestHeaders::accepted() const
{
    const QString accept = QString::fromUtf8(value("accept")).trimmed();
    if (accept.isEmpty())
        return Media::Json;
    for (const QString& entry : accept.split(u',', Qt::SkipEmptyParts)) {
        const QString type = mediaType(entry);
        if (type == QLatin1String("application/vnd.pgrst.object+json")
            || type == QLatin1String("application/vnd.pgrst.object"))
            return Media::Object;
        if (type == QLatin1String("text/csv"))
            return Media::Csv;
        if (type == QLatin1String("application/json") || type == QLatin1String("*/*")
            || type == QLatin1String("application/*"))
            return Media::Json;
    }
    throw RestError(406, QStringLiteral("PGRST107"),
                    QStringLiteral("None of these media types are available: ") + accept);
}

std::optional<RowRange> RequestHeaders::range() const
{
    const QString header = QString::fromUtf8(value("range")).trimmed();
    if (header.isEmpty())
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("^(?:items=)?(\\d+)-(\\d*)$"));
    const QRegularExpressionMatch m = pattern.match(header);
    if (!m.hasMatch())
        return std::nullopt; // an unreadable Range header is ignored, as the hosted service does
    RowRange range;
    bool ok = false;
    range.first = m.captured(1).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    if (!m.captured(2).isEmpty()) {
        const qint64 last = m.captured(2).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        if (last < range.first)
            throw RestError(416, QStringLiteral("PGRST103"), QStringLiteral("Requested range not satisfiable"),
                            QStringLiteral("The lower boundary must be lower than or equal to the upper boundary "
                                           "in the Range header."));
        range.last = last;
    }
    return range;
}

void RequestHeaders::requireJsonBody() const
{
    const QString type = mediaType(QString::fromUtf8(value("content-type")));
    if (type.isEmpty() || type == QLatin1String("application/json"))
        return;
    throw RestError(415, QStringLiteral("PGRST107"), QStringLiteral("Content-Type not acceptable: ") + type);
}

} // namespace localbase::rest
