// Teacher attendance of the duty teacher's sheet: one teacher's status of one date, and the
// generation of the date's missing rows. The generation chooses the staff on the client and
// creates their rows in one call of `insert_missing_teacher_attendance`, which never touches a
// row that exists by then (a status set meanwhile stays) and counts only the rows it created, so
// two generations at once create each row once.
#include "services/piket_service.h"
#include "services/piket_service_support.h"
#include "services/teacher_attendance_generation.h"
#include "services/write_failures.h"
#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

namespace {

// The roles that are always expected at school.
const QSet<QString>& alwaysExpectedRoles()
{
    static const QSet<QString> roles{QStringLiteral("admin"),     QStringLiteral("kepala_madrasah"),
                                     QStringLiteral("musrif"),    QStringLiteral("tata_usaha"),
                                     QStringLiteral("bendahara"), QStringLiteral("kepala_asrama"),
                                     QStringLiteral("kesiswaan"), QStringLiteral("piket")};
    return roles;
}

} // namespace

QCoro::Task<> PiketService::upsertTeacherAttendance(QDateTime date, std::optional<QString> notes, QString status,
                                                    QString teacherId, QString updatedBy)
{
    try {
        const QJsonObject params{
            {QStringLiteral("p_teacher_id"), teacherId},
            {QStringLiteral("p_date"), dateKey(date)},
            {QStringLiteral("p_status"), status},
            {QStringLiteral("p_notes"), notes ? QJsonValue(*notes) : QJsonValue()},
            {QStringLiteral("p_updated_by"), updatedBy},
        };
        co_await m_client->rpc(QStringLiteral("upsert_teacher_attendance"), params).execute();
    } catch (...) {
        rethrowGuarded(kSaveFailed);
    }
}

QCoro::Task<QSet<QString>> PiketService::getTeacherIdsWithScheduleForDay(int weekday)
{
    auto query = m_client->from(QStringLiteral("schedules")).select(QStringLiteral("id, teacher_id"));
    query.eq(QStringLiteral("day"), weekday)
        .notFilter(QStringLiteral("teacher_id"), QStringLiteral("is"), QStringLiteral("null"));
    QSet<QString> ids;
    for (const QJsonValue& v : co_await query.fetchAll())
        ids.insert(v.toObject().value(QStringLiteral("teacher_id")).toString());
    co_return ids;
}

QCoro::Task<int> PiketService::generateTeacherAttendance(QDateTime date, QString userId)
{
    Q_UNUSED(userId); // the database records the acting user from the session
    PiketService self = *this;
    QList<UserModel> teachers = co_await self.getTeachers();
    const QSet<QString> teaching = co_await self.getTeacherIdsWithScheduleForDay(date.date().dayOfWeek());
    const QSet<QString> dutyHolders = co_await self.getUserIdsWithRole();
    co_return co_await insertMissingTeacherAttendance(
        self.m_client, dateKey(date), std::move(teachers), [teaching, dutyHolders](const UserModel& t) {
            return alwaysExpectedRoles().contains(t.role) || teaching.contains(t.id) || dutyHolders.contains(t.id);
        });
}
