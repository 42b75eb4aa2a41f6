#include "rest_error.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace localbase::rest {

RestError::RestError(int status, QString code, QString message, QJsonValue details, QJsonValue hint)
    : m_status(status)
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
    , m_hint(std::move(hint))
    , m_what((m_code + QStringLiteral(": ") + m_message).toUtf8())
{
}

QByteArray RestError::body() const
{
    QJsonObject object;
    object.insert(QStringLiteral("code"), m_code);
    object.insert(QStringLiteral("details"), m_details);
    object.insert(QStringLiteral("hint"), m_hint);
    object.insert(QStringLiteral("message"), m_message);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

RestError RestError::parse(const QString& message, const QString& details)
{
    return RestError(400, QStringLiteral("PGRST100"), message, details);
}

RestError RestError::unknownColumn(const QString& table, const QString& column)
{
    return RestError(400, QStringLiteral("42703"), QStringLiteral("column %1.%2 does not exist").arg(table, column));
}

int httpStatusForSqlState(const QByteArray& s, bool authenticated, const QString& message)
{
    if (s.size() != 5)
        return 500;
    if (s.startsWith("PT")) {
        bool ok = false;
        const int status = s.mid(2).toInt(&ok);
        return ok && status >= 100 && status <= 599 ? status : 500;
    }
    // Exact codes first, then classes, as the hosted mapping lists them.
    if (s == "23503" || s == "23505")
        return 409;
    if (s == "25006")
        return 405;
    if (s == "21000") // a missing WHERE clause is the client's fault; other cardinality errors are not
        return message.endsWith(QLatin1String("requires a WHERE clause")) ? 400 : 500;
    if (s == "22023") // a token whose role does not exist
        return message.startsWith(QLatin1String("role")) && message.endsWith(QLatin1String("does not exist")) ? 401
                                                                                                              : 400;
    if (s == "53400")
        return 500;
    if (s == "57P01")
        return 503;
    if (s == "P0001")
        return 400;
    if (s == "P0002") // no_data_found: nothing matched, as a missing row answers
        return 404;
    if (s == "42883")
        return message.startsWith(QLatin1String("function xmlagg(")) ? 406 : 404;
    if (s == "42P01")
        return 404;
    if (s == "42P17")
        return 500;
    if (s == "42501")
        return authenticated ? 403 : 401;
    const QByteArray cls = s.left(2);
    if (cls == "08")
        return 503;
    if (cls == "0L" || cls == "0P" || cls == "28")
        return 403;
    if (cls == "53")
        return 503;
    if (cls == "09" || cls == "25" || cls == "2D" || cls == "38" || cls == "39" || cls == "3B" || cls == "40"
        || cls == "54" || cls == "55" || cls == "57" || cls == "58" || cls == "F0" || cls == "HV" || cls == "P0"
        || cls == "XX")
        return 500;
    return 400;
}

} // namespace localbase::rest
