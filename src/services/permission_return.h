#pragma once
// Recording a leave permission's return, for the homeroom and the boarding services alike: one
// call of the database procedure that takes a return only while none is stored and judges it
// against the stored expected return. A return already stored is left as it is and answered.
#include "helpers/app_exception.h"
#include "models/permission_request_model.h"
#include "services/write_failures.h"

#include "supabase/client_ref.h"
#include "supabase/postgrest_filter_builder.h"
#include "supabase/supabase_client.h"
#include "supabase/supabase_exception.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// "Gagal mengubah data: " and the reason; a permission deleted meanwhile fails with
// RowGoneException.
inline QCoro::Task<PermissionReturn> recordPermissionReturnOn(supabase::ClientRef client, QString id,
                                                              QDateTime actualReturn, std::optional<QString> lateNotes)
{
    const QJsonObject args{
        {QStringLiteral("p_id"), id},
        {QStringLiteral("p_actual_return_time"), PermissionRequestModel::toUtcText(actualReturn)},
        {QStringLiteral("p_late_notes"), lateNotes && !lateNotes->isEmpty() ? QJsonValue(*lateNotes) : QJsonValue()},
    };
    QJsonValue reply;
    try {
        reply = co_await client->rpc(QStringLiteral("record_permission_return"), args).execute();
    } catch (const supabase::PostgrestException& e) {
        if (e.code() == QStringLiteral("P0002"))
            throw RowGoneException(kUpdateFailed, QStringLiteral("izin ini sudah dihapus pengguna lain"));
        rethrowGuarded(kUpdateFailed);
    } catch (...) {
        rethrowGuarded(kUpdateFailed);
    }
    co_return PermissionReturn::fromMap(reply.toObject());
}
