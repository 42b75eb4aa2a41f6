#include "supabase/session.h"

#include "platform/clock.h"
#include "platform/services.h"

#include <QJsonValue>
#include <algorithm>

namespace supabase {

namespace {

QString text(const QJsonObject& json, QLatin1StringView key)
{
    const QJsonValue value = json.value(key);
    return value.isString() ? value.toString() : QString();
}

// The expiry margin: ten seconds, less for tokens that live less than forty seconds, so that a
// short-lived token is not taken for expired the moment it arrives.
qint64 expiryMarginSeconds(qint64 expiresIn) { return expiresIn > 0 ? std::min<qint64>(10, expiresIn / 4) : 10; }

} // namespace

std::optional<User> User::fromJson(const QJsonObject& json)
{
    User user;
    user.id = text(json, QLatin1StringView("id"));
    if (user.id.isEmpty())
        return std::nullopt;
    user.email = text(json, QLatin1StringView("email"));
    user.role = text(json, QLatin1StringView("role"));
    user.aud = text(json, QLatin1StringView("aud"));
    user.phone = text(json, QLatin1StringView("phone"));
    user.appMetadata = json.value(QLatin1StringView("app_metadata")).toObject();
    user.userMetadata = json.value(QLatin1StringView("user_metadata")).toObject();
    user.createdAt = text(json, QLatin1StringView("created_at"));
    user.updatedAt = text(json, QLatin1StringView("updated_at"));
    user.lastSignInAt = text(json, QLatin1StringView("last_sign_in_at"));
    user.raw = json;
    return user;
}

std::optional<Session> Session::fromJson(const QJsonObject& json, const QDateTime& now)
{
    Session session;
    session.accessToken = text(json, QLatin1StringView("access_token"));
    if (session.accessToken.isEmpty())
        return std::nullopt;
    const auto user = User::fromJson(json.value(QLatin1StringView("user")).toObject());
    if (!user)
        return std::nullopt;
    session.user = *user;
    session.tokenType = text(json, QLatin1StringView("token_type"));
    if (session.tokenType.isEmpty())
        session.tokenType = QStringLiteral("bearer");
    session.refreshToken = text(json, QLatin1StringView("refresh_token"));
    session.expiresIn = static_cast<qint64>(json.value(QLatin1StringView("expires_in")).toDouble());
    const QJsonValue expiresAt = json.value(QLatin1StringView("expires_at"));
    session.expiresAt =
        expiresAt.isDouble() ? static_cast<qint64>(expiresAt.toDouble()) : now.toSecsSinceEpoch() + session.expiresIn;
    return session;
}

QJsonObject Session::toJson() const
{
    return QJsonObject{
        {QStringLiteral("access_token"), accessToken},
        {QStringLiteral("token_type"), tokenType},
        {QStringLiteral("expires_in"), static_cast<double>(expiresIn)},
        {QStringLiteral("expires_at"), static_cast<double>(expiresAt)},
        {QStringLiteral("refresh_token"), refreshToken},
        {QStringLiteral("user"), user.toJson()},
    };
}

QDateTime Session::expiresAtTime() const { return QDateTime::fromSecsSinceEpoch(expiresAt); }

bool Session::isExpired(const QDateTime& now) const
{
    return now.toSecsSinceEpoch() + expiryMarginSeconds(expiresIn) >= expiresAt;
}

bool Session::isExpired() const { return isExpired(platform::Services::clock().now()); }

qint64 Session::refreshLeadSeconds(qint64 lead) const { return expiresIn > 0 ? std::min(lead, expiresIn / 2) : lead; }

} // namespace supabase
