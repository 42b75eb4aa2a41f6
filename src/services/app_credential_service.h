#pragma once
// The accounts archive over `app_credentials`: the user names and passwords of the outside
// services the staff use. The backend encrypts every password it stores and gives it back in
// clear only to the administrator and the administrative office; only the administrator writes.
// Failures of the backend reach the caller unchanged.
#include "models/app_credential_model.h"

#include "supabase/client_ref.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class AppCredentialService {
public:
    explicit AppCredentialService(supabase::SupabaseClient& client);

    // Every entry, by application name from Z to A (nulls last), passwords in clear.
    QCoro::Task<QList<AppCredentialModel>> fetchCredentials();
    // Inserts the entry stamped with the signed-in user and gives the stored row back. Without a
    // signed-in user "Sesi tidak valid" before any request.
    QCoro::Task<AppCredentialModel> createCredential(QString appName, std::optional<QString> description,
                                                     QString password, QString username);
    // Replaces the four values of entry `id`.
    QCoro::Task<> updateCredential(QString id, QString appName, std::optional<QString> description, QString password,
                                   QString username);
    QCoro::Task<> deleteCredential(QString id);

private:
    supabase::ClientRef m_client;
};
