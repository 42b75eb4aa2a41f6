#include "services/storage_service.h"

#include "supabase/storage_client.h"
#include "supabase/supabase_client.h"

StorageService::StorageService() : StorageService(supabase::SupabaseClient::instance()) {}

StorageService::StorageService(supabase::SupabaseClient& client) : m_client(&client) {}

QCoro::Task<QString> StorageService::getSignedUrl(QString bucket, QString path, int expiresIn)
{
    const supabase::StorageFileApi files = m_client->storage().from(bucket);
    co_return co_await files.createSignedUrl(path, expiresIn);
}
