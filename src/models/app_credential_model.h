#pragma once
// One entry of the accounts archive (a row of `app_credentials`): an outside application's name,
// the user name and password used there, and an optional note. The password arrives in clear; the
// backend keeps it encrypted at rest and the client holds it only in the open screen's memory.
#include <QJsonObject>
#include <QString>
#include <optional>

class AppCredentialModel {
public:
    QString id;
    QString appName;
    QString username;
    QString password;
    std::optional<QString> description;

    // `id`, `app_name`, `username` and `password` must be texts; `description` is text or null.
    // The other columns are not kept.
    static AppCredentialModel fromMap(const QJsonObject& row);
    // app_name, username, password, description (null when none).
    QJsonObject toMap() const;
};
