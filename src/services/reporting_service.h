#pragma once
// The reporting data service behind the monitoring screens: here the counselling services that the
// homeroom teacher's dashboard and the semester progress report read. Created over the process's
// backend client by each user; it holds nothing else.
#include "models/bk_layanan_model.h"
#include "supabase/client_ref.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

namespace supabase {
class SupabaseClient;
}

class ReportingService {
public:
    ReportingService();
    explicit ReportingService(supabase::SupabaseClient& client);

    // The individual and group counselling services ("perorangan", "kelompok"), newest first, at
    // most `limit`. With a class id only services with a student of that class, each listing only
    // its students of that class. Failures pass to the caller.
    QCoro::Task<QList<BkLayananModel>> getBkKonseling(std::optional<QString> classId, int limit);

private:
    supabase::ClientRef m_client;
};
