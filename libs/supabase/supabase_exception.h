#pragma once
// The failures the backend client throws. Every one derives from SupabaseException, whose what()
// is its message: the backend's own text, or, where that text is the database's or the network
// layer's technical English, an Indonesian sentence a user reads (error_text.h). The original
// text stays in backendMessage().
#include <QString>
#include <exception>
#include <string>

namespace supabase {

class SupabaseException : public std::exception {
public:
    explicit SupabaseException(QString message);
    // `message` is what a user reads; `backendMessage` the text the backend or network gave.
    SupabaseException(QString message, QString backendMessage);

    const char* what() const noexcept override { return m_what.c_str(); }
    const QString& message() const { return m_message; }
    // The untranslated text: look here for a constraint's name, and log this.
    const QString& backendMessage() const { return m_backendMessage; }

private:
    QString m_message;
    QString m_backendMessage;
    std::string m_what;
};

// An error the REST interface reported for a table or procedure request (its JSON error body).
// `message` is the backend's; message() reads as error_text::restMessage makes it.
class PostgrestException : public SupabaseException {
public:
    PostgrestException(QString message, QString code, QString details, QString hint, int status);

    const QString& code() const { return m_code; }
    const QString& details() const { return m_details; }
    const QString& hint() const { return m_hint; }
    int status() const { return m_status; }

private:
    QString m_code;
    QString m_details;
    QString m_hint;
    int m_status;
};

// An error of the authentication service (a refused sign-in, an invalid refresh token, no session).
class AuthException : public SupabaseException {
public:
    AuthException(QString message, int status, QString code = {});

    int status() const { return m_status; }
    // The service's machine-readable `error_code` ("invalid_credentials", …), or empty.
    const QString& code() const { return m_code; }

private:
    int m_status;
    QString m_code;
};

// An error of the storage service (a missing object, a refused upload). `message` is the
// service's; message() reads as error_text::storageMessage makes it.
class StorageException : public SupabaseException {
public:
    StorageException(QString message, int status, QString error = {});

    int status() const { return m_status; }
    // The service's short `error` text ("not_found", "Duplicate", …), or empty.
    const QString& error() const { return m_error; }

private:
    int m_status;
    QString m_error;
};

// The backend could not be reached, the connection broke, or no answer came in time.
class NetworkException : public SupabaseException {
public:
    NetworkException(QString message, bool timedOut);
    // `message` for the user, `backendMessage` the network layer's own text.
    NetworkException(QString message, QString backendMessage, bool timedOut);

    bool timedOut() const { return m_timedOut; }

private:
    bool m_timedOut;
};

// What a call still under way gets when its client was destroyed meanwhile.
NetworkException clientShutDown();

} // namespace supabase
