#include "models/user_model.h"

#include "models/row_reader.h"

UserModel UserModel::fromMap(const QJsonObject& row, const std::optional<QStringList>& roles)
{
    UserModel user;
    user.id = row::textOr(row, QStringLiteral("id"), QString());
    user.email = row::textOr(row, QStringLiteral("email"), QString());
    user.fullName = row::textOr(row, QStringLiteral("full_name"), QStringLiteral("-"));
    user.role = row::textOr(row, QStringLiteral("role"), QStringLiteral("unknown"));
    user.createdAt = row::optDateTimeLenient(row, QStringLiteral("created_at"));
    // Read for their types only.
    row::optText(row, QStringLiteral("phone"));
    row::optDateTimeLenient(row, QStringLiteral("updated_at"));
    user.roles = roles ? *roles : QStringList{user.role};
    return user;
}
