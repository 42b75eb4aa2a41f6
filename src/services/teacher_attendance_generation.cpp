/*
 * Reads who already has a row on the date, builds one record for each remaining eligible staff
 * member, and passes them all to a single database function whose count becomes the result.
 */
#include "services/teacher_attendance_generation.h"

#include "services/write_failures.h"
#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>

QCoro::Task<int> insertMissingTeacherAttendance(supabase::ClientRef client, QString dateKey, QList<UserModel> staff,
                                                std::function<bool(const UserModel&)> expected)
{
    // This read stands outside the try block, so its errors reach the caller unchanged; only a
    // failed write goes through rethrowGuarded.
    auto existingQuery = client->from(QStringLiteral("teacher_attendance")).select(QStringLiteral("id, teacher_id"));
    existingQuery.eq(QStringLiteral("date"), dateKey);
    QSet<QString> existing;
    for (const QJsonValue& v : co_await existingQuery.fetchAll())
        existing.insert(v.toObject().value(QStringLiteral("teacher_id")).toString());
    QJsonArray records;
    for (const UserModel& t : staff) {
        // The caller's predicate is tested last, so it sees only people with an id, outside the
        // "yayasan" role and without a row that date.
        if (t.id.isEmpty() || t.role == QLatin1String("yayasan") || existing.contains(t.id) || !expected(t))
            continue;
        records.append(QJsonObject{{QStringLiteral("teacher_id"), t.id},
                                   {QStringLiteral("status"), QStringLiteral("hadir")},
                                   {QStringLiteral("notes"), QJsonValue()}});
    }
    // When nobody is missing, the answer is 0 without a write call.
    if (records.isEmpty())
        co_return 0;
    try {
        const QJsonValue created =
            co_await client
                ->rpc(QStringLiteral("insert_missing_teacher_attendance"),
                      {{QStringLiteral("p_date"), dateKey}, {QStringLiteral("p_records"), records}})
                .execute();
        co_return created.toInt();
    } catch (...) {
        rethrowGuarded(kSaveFailed);
    }
}
