#pragma once
// The archive of the quality-assurance team decrees (table `sk_tpm_docs`): read, written and
// deleted as `SkTpmDoc` records, and copied on the device as the next period's decree. It holds
// the backend client and nothing else, so copies are cheap; each operation awaits once.
//
// Failures are not worded here: a backend error, or a row whose `id` is not text or whose `tahun`
// is not a number, reaches the caller as the exception that raised it.
#include "models/sk_tpm_model.h"
#include "supabase/client_ref.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace supabase {
class SupabaseClient;
}

class SkTpmService {
public:
    SkTpmService();
    explicit SkTpmService(supabase::SupabaseClient& client);

    // Every decree, the newest year first and within a year the most recently created first
    // (nulls last in both), paging past the reply cap.
    QCoro::Task<QList<SkTpmDoc>> getDocs();
    // Inserts the decree with `created_by` (the signed-in user; left out when nobody is) and gives
    // the new row's id.
    QCoro::Task<QString> createDoc(SkTpmDoc doc);
    // Writes every column of `doc` into the row `id`.
    QCoro::Task<> updateDoc(QString id, SkTpmDoc doc);
    QCoro::Task<> deleteDoc(QString id);

    // The next period's decree of the same team, unsaved: no id, number, period or dates, this
    // year of the device clock, the place, headmaster and school names as they were, and copies
    // of the member rows in their order. No backend call.
    static SkTpmDoc copyAsNew(const SkTpmDoc& doc);

private:
    supabase::ClientRef m_client;
};
