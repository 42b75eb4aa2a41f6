#pragma once
// A staff account (rows of `users`) with its roles: the primary role first, then the further roles.
#include <QDateTime>
#include <QJsonObject>
#include <QStringList>
#include <optional>

class UserModel {
public:
    QString id;
    QString email;
    QString fullName = QStringLiteral("-");
    QString role = QStringLiteral("unknown");
    QStringList roles;
    std::optional<QDateTime> createdAt;

    // `roles` is the merged role list when the caller has it; otherwise the primary role alone.
    static UserModel fromMap(const QJsonObject& row, const std::optional<QStringList>& roles = std::nullopt);

    bool isAdmin() const { return roles.contains(QStringLiteral("admin")); }
    bool isWaliKelas() const { return roles.contains(QStringLiteral("wali_kelas")); }
    bool isKepalaMadrasah() const { return roles.contains(QStringLiteral("kepala_madrasah")); }
    bool isBk() const { return roles.contains(QStringLiteral("bk")); }
};
