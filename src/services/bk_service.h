#pragma once
// The counselling data service: here the suspension queries the attendance sheets and the
// permission lists use, and the recording of a suspended student's return. Created over the
// process's backend client wherever it is needed; it holds nothing else.
#include "models/skorsing_model.h"
#include "supabase/client_ref.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace supabase {
class SupabaseClient;
}

class BkService {
public:
    BkService();
    explicit BkService(supabase::SupabaseClient& client);

    // Every suspension, latest first day first; only the running ones ("aktif") with `aktifOnly`.
    QCoro::Task<QList<SkorsingModel>> getSkorsing(bool aktifOnly = false);
    // The running suspensions of the students, whatever their days, latest first day first; no
    // request for an empty list. Failures pass unchanged.
    QCoro::Task<QList<SkorsingModel>> getSkorsingAktifForStudents(QStringList studentIds);
    // Ends a suspension: "selesai", the return date, and the signed-in user as who recorded it.
    // Prefix "Gagal mengubah data: ".
    QCoro::Task<> selesaiSkorsing(QString id, QDateTime tanggalKembali);

private:
    supabase::ClientRef m_client;
};
