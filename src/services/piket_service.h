#pragma once
// The duty teacher's data service: the weekly duty roster and what the duty teacher's screens
// read and write. Created without arguments over the process's backend client wherever it is
// used; it keeps no state of its own.
#include "models/class_model.h"
#include "models/piket_schedule_model.h"
#include "supabase/client_ref.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

namespace supabase {
class SupabaseClient;
}

class PiketService {
public:
    PiketService();
    explicit PiketService(supabase::SupabaseClient& client);

    // Whether `userId` is on the roster for the weekday of `date` (1 = Monday to 7 = Sunday, the
    // weekday of the date as given). Only the weekday counts, never the calendar date. Failures
    // pass to the caller unchanged.
    QCoro::Task<bool> isUserScheduledForPiket(QString userId, QDateTime date);
    // Whether `userId` is on duty today by the device clock (platform::Services::clock()).
    QCoro::Task<bool> isUserScheduledForPiketToday(QString userId);
    // Every class of the school, by grade ascending (a class without a grade after every graded
    // one) and then by name (plain text order), as the duty teacher picks them. Failures pass to
    // the caller unchanged.
    QCoro::Task<QList<ClassModel>> getClasses();
    // The sort that getClasses applies.
    static void sortClasses(QList<ClassModel>& classes);

    // The whole duty roster with each officer's name, by weekday and then by name (both
    // descending, nulls last), every row past the backend's reply cap. Failures pass to the caller.
    QCoro::Task<QList<PiketScheduleModel>> getAllPiketSchedules();

private:
    supabase::ClientRef m_client;
};
