/*
 * Reads and writes the rows of one table through the backend client, with AppCredentialModel
 * converting between rows and C++ values. Insert and update build their values in one helper, so
 * both send the same columns. Update and delete ask for the ids of the rows they touched and hand
 * that answer to requireWritten. The methods share only the client, so they need no order of
 * calls.
 */
#include "services/app_credential_service.h"

#include "helpers/app_exception.h"
#include "services/write_failures.h"

#include "supabase/auth_client.h"
#include "supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

namespace {

const QString kCredentialTable = QStringLiteral("app_credentials");

QJsonObject credentialValues(const QString& appName, const std::optional<QString>& description, const QString& password,
                             const QString& username)
{
    AppCredentialModel entry;
    entry.appName = appName;
    entry.username = username;
    entry.password = password;
    entry.description = description;
    return entry.toMap();
}

} // namespace

AppCredentialService::AppCredentialService(supabase::SupabaseClient& client) : m_client(&client) {}

QCoro::Task<QList<AppCredentialModel>> AppCredentialService::fetchCredentials()
{
    auto query = m_client->from(kCredentialTable).select(QStringLiteral("*"));
    query.order(QStringLiteral("app_name"), false, false);
    // The rows arrive in the requested order and are appended as they come, so the list needs no
    // sorting of its own.
    const QJsonArray rows = co_await query.fetchAll({QStringLiteral("id")});
    QList<AppCredentialModel> entries;
    entries.reserve(rows.size());
    for (const QJsonValue& row : rows)
        entries.append(AppCredentialModel::fromMap(row.toObject()));
    co_return entries;
}

QCoro::Task<AppCredentialModel> AppCredentialService::createCredential(QString appName,
                                                                       std::optional<QString> description,
                                                                       QString password, QString username)
{
    const auto user = m_client->auth().currentUser();
    // Checked before the insert is built, because created_by needs the user's id. The exception
    // reaches the caller when the task is awaited.
    if (!user)
        throw AppException(QStringLiteral("Sesi tidak valid"));
    QJsonObject values = credentialValues(appName, description, password, username);
    // Added after the shared values, since an update must not change who created the entry.
    values.insert(QStringLiteral("created_by"), user->id);
    auto query = m_client->from(kCredentialTable).insert(values);
    // Asks for the stored row as one object, so the returned model also carries what the backend
    // filled in.
    query.select(QStringLiteral("*")).single();
    co_return AppCredentialModel::fromMap((co_await query.execute()).toObject());
}

QCoro::Task<> AppCredentialService::updateCredential(QString id, QString appName, std::optional<QString> description,
                                                     QString password, QString username)
{
    auto query = m_client->from(kCredentialTable).update(credentialValues(appName, description, password, username));
    // Without the id filter the update would address the whole table. A filter that matches no row
    // is no error for the backend, so the returned ids are what shows whether a row was written.
    query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
    requireWritten(co_await query.execute());
}

QCoro::Task<> AppCredentialService::deleteCredential(QString id)
{
    auto query = m_client->from(kCredentialTable).delete_();
    query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
    requireWritten(co_await query.execute());
}
