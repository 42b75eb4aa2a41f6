#pragma once
// The administration data service: the one through which screens read and write the school's
// master data and configuration values. Created without arguments over the process's backend
// client wherever it is used; it keeps no state of its own.
#include <QCoroTask>
#include <QString>
#include <optional>

namespace supabase {
class SupabaseClient;
}

class AdminService {
public:
    AdminService();
    explicit AdminService(supabase::SupabaseClient& client);

    // The value of configuration key `key` in `app_config`; none without a row or for a null value.
    QCoro::Task<std::optional<QString>> getConfig(QString key);
    // The application logo's stored reference: "logo_url" when it is a non-empty text, otherwise
    // "logo_base64" (which may be none or empty). Failures pass to the caller.
    QCoro::Task<std::optional<QString>> getLogoUrl();

private:
    supabase::SupabaseClient* m_client;
};
