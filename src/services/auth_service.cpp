#include "services/auth_service.h"

#include "helpers/log_categories.h"
#include "models/row_reader.h"
#include "supabase/supabase_client.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <exception>

AuthService::AuthService(supabase::SupabaseClient& client) : m_client(&client) {}

AuthService::AuthService() : AuthService(supabase::SupabaseClient::instance()) {}

QCoro::Task<std::optional<UserModel>> AuthService::signIn(QString email, QString password)
{
    AuthService self = *this; // kept in this frame: the caller may drop its service meanwhile
    supabase::AuthResponse response =
        co_await self._client().auth().signInWithPassword(std::move(email), std::move(password));
    if (!response.user)
        co_return std::optional<UserModel>();
    QString userId = response.user->id;
    co_return co_await self._getUserProfile(std::move(userId));
}

QCoro::Task<std::optional<UserModel>> AuthService::getCurrentUser()
{
    AuthService self = *this; // kept in this frame: the caller may drop its service meanwhile
    co_await self._client().auth().ready();
    const std::optional<supabase::User> user = self._client().auth().currentUser();
    if (!user)
        co_return std::optional<UserModel>();
    QString userId = user->id;
    co_return co_await self._getUserProfile(std::move(userId));
}

QCoro::Task<> AuthService::signOut() { co_await _client().auth().signOut(); }

QCoro::Task<std::optional<UserModel>> AuthService::_getUserProfile(QString userId)
{
    AuthService self = *this; // kept in this frame: the caller may drop its service meanwhile
    auto profileQuery = self._client().from(QStringLiteral("users")).select(QStringLiteral("*"));
    profileQuery.eq(QStringLiteral("id"), userId).maybeSingle();
    const QJsonValue found = co_await profileQuery.execute();
    if (!found.isObject())
        co_return std::optional<UserModel>();
    const QJsonObject row = found.toObject();

    // The primary role must be a text; a row without one fails to load.
    const QString primary = row::requireText(row, QStringLiteral("role"));
    QStringList roles{primary};

    try {
        auto rolesQuery = self._client().from(QStringLiteral("user_roles")).select(QStringLiteral("role"));
        rolesQuery.eq(QStringLiteral("user_id"), userId);
        const QJsonValue extra = co_await rolesQuery.execute();
        for (const QJsonValue& entry : extra.toArray()) {
            const QString role = row::requireText(entry.toObject(), QStringLiteral("role"));
            if (!roles.contains(role))
                roles.append(role);
        }
    } catch (const std::exception& error) {
        // The roles gathered so far stay; the sign-in goes on with them.
        qCDebug(lcAuth).noquote() << QStringLiteral("AuthService._getUserProfile: gagal memuat user_roles -> ")
                                         + QString::fromUtf8(error.what());
    }
    co_return std::optional<UserModel>(UserModel::fromMap(row, roles));
}
