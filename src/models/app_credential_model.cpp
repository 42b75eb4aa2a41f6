#include "models/app_credential_model.h"

#include "models/row_reader.h"

AppCredentialModel AppCredentialModel::fromMap(const QJsonObject& row)
{
    AppCredentialModel entry;
    entry.id = row::requireText(row, QStringLiteral("id"));
    entry.appName = row::requireText(row, QStringLiteral("app_name"));
    entry.username = row::requireText(row, QStringLiteral("username"));
    entry.password = row::requireText(row, QStringLiteral("password"));
    entry.description = row::optText(row, QStringLiteral("description"));
    return entry;
}

QJsonObject AppCredentialModel::toMap() const
{
    return {
        {QStringLiteral("app_name"), appName},
        {QStringLiteral("username"), username},
        {QStringLiteral("password"), password},
        {QStringLiteral("description"), row::toJson(description)},
    };
}
