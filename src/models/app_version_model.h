#pragma once
// A registered application version (rows of `app_versions`): the newest one is offered to every
// client whose built-in version code is lower.
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

class AppVersionModel {
public:
    QString id; // "" for a version not yet stored
    int versionCode = 0;
    QString versionName;
    std::optional<QString> changelog; // one change per line
    std::optional<QString> apkUrl;
    std::optional<QString> exeUrl; // a full link, or a path under the file server's base
    bool isCritical = false;
    QDateTime releasedAt;
    QDateTime createdAt;

    // Throws RowFormatException when a required column is missing or of another type.
    static AppVersionModel fromMap(const QJsonObject& row);
    // Every column (nulls included); `id` only when it is not empty.
    QJsonObject toMap() const;
};
