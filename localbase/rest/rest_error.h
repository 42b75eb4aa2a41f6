#pragma once
// Errors of the REST service, in the hosted body shape {"code","details","hint","message"} with
// the HTTP status the hosted service uses for them.
#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <exception>

namespace localbase::rest {

class RestError : public std::exception {
public:
    RestError(int status, QString code, QString message, QJsonValue details = QJsonValue::Null,
              QJsonValue hint = QJsonValue::Null);

    int status() const { return m_status; }
    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    const QJsonValue& details() const { return m_details; }
    const QJsonValue& hint() const { return m_hint; }
    const char* what() const noexcept override { return m_what.constData(); }

    // The JSON body: {"code","details","hint","message"}.
    QByteArray body() const;

    // Parse errors of the query string (PGRST100, 400).
    static RestError parse(const QString& message, const QString& details);
    // An unknown column of a resource, as PostgreSQL reports it (42703, 400).
    static RestError unknownColumn(const QString& table, const QString& column);

private:
    int m_status;
    QString m_code;
    QString m_message;
    QJsonValue m_details;
    QJsonValue m_hint;
    QByteArray m_what;
};

// HTTP status for a SQLSTATE raised by the database, as the hosted REST service maps them (the one
// map of localbase: statement errors and errors at COMMIT alike). `authenticated` tells 403 from 401
// for insufficient_privilege (42501); `message` tells the few codes whose status depends on it.
// PTxyz codes answer with status xyz.
int httpStatusForSqlState(const QByteArray& sqlState, bool authenticated, const QString& message = {});

} // namespace localbase::rest
