#pragma once
// The signed-in user and the session (tokens and expiry) as the authentication service gives
// them, with the JSON form the client keeps in the credential store.
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace supabase {

struct User {
    QString id;
    QString email;
    QString role;
    QString aud;
    QString phone;
    QJsonObject appMetadata;
    QJsonObject userMetadata;
    QString createdAt;
    QString updatedAt;
    QString lastSignInAt;
    QJsonObject raw; // the whole user object as the service sent it

    // std::nullopt when `json` carries no user id.
    static std::optional<User> fromJson(const QJsonObject& json);
    QJsonObject toJson() const { return raw; }

    // Same account with the same e-mail, phone, role and metadata.
    friend bool operator==(const User& a, const User& b)
    {
        return a.id == b.id && a.email == b.email && a.phone == b.phone && a.role == b.role
               && a.appMetadata == b.appMetadata && a.userMetadata == b.userMetadata;
    }
};

class Session {
public:
    QString accessToken;
    QString tokenType;
    QString refreshToken;
    qint64 expiresIn = 0; // seconds the access token was valid for when it was issued
    qint64 expiresAt = 0; // seconds since the epoch
    User user;

    // A session from a token answer or from the kept JSON; std::nullopt when it has no access
    // token or no user. Without `expires_at`, the expiry is `now` plus `expires_in`.
    static std::optional<Session> fromJson(const QJsonObject& json, const QDateTime& now);
    QJsonObject toJson() const;

    QDateTime expiresAtTime() const;
    // Whether the access token has expired, or expires within a small margin, at `now`.
    bool isExpired(const QDateTime& now) const;
    // isExpired() at the device clock's now.
    bool isExpired() const;
    // How long before the expiry the client renews the token, at most `lead`.
    qint64 refreshLeadSeconds(qint64 lead) const;
};

} // namespace supabase
