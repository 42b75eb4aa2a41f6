#pragma once
// Files in the storage buckets ("cards", "misconduct", "logos") that rows refer to.
#include <QCoroTask>
#include <QString>

namespace supabase {
class SupabaseClient;
}

class StorageService {
public:
    // The lifetime of every signed link the screens ask for, in seconds.
    static constexpr int kSignedUrlLifetime = 3600;

    StorageService();
    explicit StorageService(supabase::SupabaseClient& client);

    // A link that grants reading `path` in `bucket` for `expiresIn` seconds. Failures pass to the caller.
    QCoro::Task<QString> getSignedUrl(QString bucket, QString path, int expiresIn = kSignedUrlLifetime);

private:
    supabase::SupabaseClient* m_client;
};
