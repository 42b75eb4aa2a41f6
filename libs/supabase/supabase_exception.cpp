#include "supabase/supabase_exception.h"

#include "supabase/error_text.h"

#include <utility>

namespace supabase {

SupabaseException::SupabaseException(QString message)
    : m_message(std::move(message))
    , m_backendMessage(m_message)
    , m_what(m_message.toStdString())
{
}

SupabaseException::SupabaseException(QString message, QString backendMessage)
    : m_message(std::move(message))
    , m_backendMessage(std::move(backendMessage))
    , m_what(m_message.toStdString())
{
}

PostgrestException::PostgrestException(QString message, QString code, QString details, QString hint, int status)
    : SupabaseException(error_text::restMessage(code, message, details, status), message)
    , m_code(std::move(code))
    , m_details(std::move(details))
    , m_hint(std::move(hint))
    , m_status(status)
{
}

AuthException::AuthException(QString message, int status, QString code)
    : SupabaseException(std::move(message))
    , m_status(status)
    , m_code(std::move(code))
{
}

StorageException::StorageException(QString message, int status, QString error)
    : SupabaseException(error_text::storageMessage(message, status), message)
    , m_status(status)
    , m_error(std::move(error))
{
}

NetworkException::NetworkException(QString message, bool timedOut)
    : SupabaseException(std::move(message))
    , m_timedOut(timedOut)
{
}

NetworkException::NetworkException(QString message, QString backendMessage, bool timedOut)
    : SupabaseException(std::move(message), std::move(backendMessage))
    , m_timedOut(timedOut)
{
}

NetworkException clientShutDown()
{
    return NetworkException(QStringLiteral("Aplikasi sedang ditutup; permintaan ke server dibatalkan."),
                            QStringLiteral("The backend client has been shut down"), false);
}

} // namespace supabase
