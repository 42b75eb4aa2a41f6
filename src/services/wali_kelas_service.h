#pragma once
// The homeroom teacher's data service: the one class through which the homeroom screens and
// state objects reach the backend for the teacher's class and its data. Created without
// arguments over the process's backend client wherever it is used; it keeps no state of its own.
#include "models/class_model.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace supabase {
class SupabaseClient;
}

class WaliKelasService {
public:
    WaliKelasService();
    explicit WaliKelasService(supabase::SupabaseClient& client);

    // The class whose homeroom teacher is `userId`, none when no class names the user. Reads one
    // optional row: when several classes name the user the read fails, and every failure passes
    // to the caller unchanged.
    QCoro::Task<std::optional<ClassModel>> getMyClass(QString userId);

private:
    supabase::SupabaseClient* m_client;
};
