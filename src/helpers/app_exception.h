#pragma once
// The failure a data service reports to its screen: what() reads "Exception: " followed by the
// message, which begins with the service's Indonesian prefix ("Gagal menyimpan data: " …) and ends
// with the reason in its own words (the backend's message, or the service's). A screen that puts
// a prefix of its own before a failure shows the reason alone after it (failureText), one that
// shows the failure by itself shows the message (failureMessage): a failure reads with one prefix.
#include <QString>
#include <stdexcept>

class AppException : public std::runtime_error {
public:
    // A failure the service words as one text of its own, with no prefix before the reason.
    explicit AppException(const QString& message) : AppException(QString(), message) {}
    // The operation's prefix ("Gagal mengubah data: ") and the reason after it.
    AppException(const QString& prefix, const QString& reason)
        : std::runtime_error(QString(QStringLiteral("Exception: ") + prefix + reason).toStdString())
        , m_message(prefix + reason)
        , m_reason(reason)
    {
    }
    // The prefix and the reason, as a failure shown by itself reads.
    const QString& message() const { return m_message; }
    // The reason alone, as it reads after a screen's own prefix.
    const QString& reason() const { return m_reason; }

private:
    QString m_message;
    QString m_reason;
};

// A write refused because its row is no longer there (another user deleted it meanwhile): the
// screen that still shows the row takes it away.
class RowGoneException : public AppException {
public:
    using AppException::AppException;
};
