#pragma once
// The failure a data service reports to its screen: what() reads "Exception: " followed by the
// message, which begins with the service's Indonesian prefix ("Gagal menyimpan data: " …).
#include <QString>
#include <stdexcept>

class AppException : public std::runtime_error {
public:
    explicit AppException(const QString& message)
        : std::runtime_error(QString(QStringLiteral("Exception: ") + message).toStdString())
        , m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A write refused because its row is no longer there (another user deleted it meanwhile): the
// screen that still shows the row takes it away.
class RowGoneException : public AppException {
public:
    using AppException::AppException;
};
