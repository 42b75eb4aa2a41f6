#include "services/kepala_madrasah_service.h"

#include "helpers/app_exception.h"
#include "helpers/month_window.h"
#include "models/row_reader.h"
#include "services/wali_kelas_service_support.h"
#include "services/write_failures.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/auth_client.h"
#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using wali_kelas_detail::rethrowWrite;

// The exact number of rows a filtered head request matches; no row travels.
QCoro::Task<qint64> kmCount(supabase::PostgrestFilterBuilder query)
{
    const supabase::PostgrestResponse response = co_await query.executeWithCount();
    co_return response.count.value_or(0);
}

QList<supabase::FilterValue> kmFilterValues(const QStringList& texts)
{
    QList<supabase::FilterValue> values;
    values.reserve(texts.size());
    for (const QString& text : texts)
        values << text;
    return values;
}

KmTeacher kmTeacherOf(const QJsonObject& row)
{
    KmTeacher teacher;
    teacher.id = row::requireText(row, QStringLiteral("id"));
    teacher.fullName = row::optText(row, QStringLiteral("full_name"));
    teacher.role = row::textOr(row, QStringLiteral("role"), QString());
    teacher.email = row::optText(row, QStringLiteral("email"));
    return teacher;
}

} // namespace

const QStringList& KepalaMadrasahService::teachingRoles()
{
    static const QStringList roles{QStringLiteral("wali_kelas"), QStringLiteral("musrif"), QStringLiteral("guru_mapel"),
                                   QStringLiteral("kurikulum"), QStringLiteral("piket")};
    return roles;
}

int KmDashboardStats::attendancePercent() const
{
    if (totalToday < 1)
        return 0;
    // std::round takes halves away from zero.
    return int(std::round(double(hadirToday) * 100.0 / double(totalToday)));
}

KepalaMadrasahService::KepalaMadrasahService() : KepalaMadrasahService(supabase::SupabaseClient::instance()) {}

KepalaMadrasahService::KepalaMadrasahService(supabase::SupabaseClient& client) : m_client(&client) {}

QCoro::Task<KmDashboardStats> KepalaMadrasahService::getDashboardStats()
{
    KepalaMadrasahService self = *this; // kept in this frame: the caller may drop its service meanwhile
    const QDate today = platform::Services::clock().currentDate();
    const QString todayText = today.toString(QStringLiteral("yyyy-MM-dd"));
    const QString monthStart = QDate(today.year(), today.month(), 1).toString(QStringLiteral("yyyy-MM-dd"));
    auto head = [&self](const char* table) {
        return self.m_client->from(QString::fromLatin1(table))
            .select(QStringLiteral("*"), supabase::Count::Exact, true);
    };
    std::vector<QCoro::Task<qint64>> counts;
    counts.push_back(kmCount(head("students")));
    counts.push_back(kmCount(head("users")));
    counts.push_back(kmCount(head("attendance")
                                 .eq(QStringLiteral("date"), todayText)
                                 .eq(QStringLiteral("status"), QStringLiteral("hadir"))));
    counts.push_back(kmCount(head("attendance").eq(QStringLiteral("date"), todayText)));
    counts.push_back(kmCount(head("permission_requests").eq(QStringLiteral("status"), QStringLiteral("menunggu"))));
    counts.push_back(kmCount(head("class_assets")));
    counts.push_back(kmCount(head("memorizations").gte(QStringLiteral("date"), monthStart)));
    counts.push_back(kmCount(head("student_records").eq(QStringLiteral("type"), QStringLiteral("prestasi"))));
    counts.push_back(kmCount(head("teacher_attendance").eq(QStringLiteral("date"), todayText)));
    const std::vector<qint64> n = co_await toolkit::whenAll(std::move(counts));

    KmDashboardStats stats;
    stats.totalStudents = n[0];
    stats.totalUsers = n[1];
    stats.hadirToday = n[2];
    stats.totalToday = n[3];
    stats.permissionMenunggu = n[4];
    stats.assetCount = n[5];
    stats.memorizationMonth = n[6];
    stats.achievementCount = n[7];
    stats.teacherAttendanceToday = n[8];

    const QJsonArray cash =
        co_await self.m_client->from(QStringLiteral("class_cash")).select(QStringLiteral("type, amount")).fetchAll();
    for (const QJsonValue& value : cash) {
        const QJsonObject row = value.toObject();
        // A null amount counts as 0; a decimal one is cut to its whole part.
        const qint64 amount = qint64(std::trunc(row.value(QStringLiteral("amount")).toDouble()));
        if (row.value(QStringLiteral("type")).toString() == QStringLiteral("pemasukan"))
            stats.cashBalance += amount;
        else
            stats.cashBalance -= amount;
    }
    co_return stats;
}

QCoro::Task<QList<KmTeacher>> KepalaMadrasahService::getTeachers()
{
    KepalaMadrasahService self = *this;
    const QStringList& teaching = teachingRoles();
    const QString columns = QStringLiteral("id, full_name, role, email");

    auto mainRoles = self.m_client->from(QStringLiteral("users")).select(columns);
    mainRoles.inFilter(QStringLiteral("role"), kmFilterValues(teaching)).order(QStringLiteral("role"));
    const QJsonArray users = co_await mainRoles.fetchAll();

    // Each user's further roles in the order the rows arrive.
    auto roleRows = self.m_client->from(QStringLiteral("user_roles")).select(QStringLiteral("user_id, role"));
    const QJsonArray further = co_await roleRows.fetchAll({QStringLiteral("user_id"), QStringLiteral("role")});
    QHash<QString, QStringList> rolesOf;
    QStringList rolesOrder;
    for (const QJsonValue& value : further) {
        const QJsonObject row = value.toObject();
        const QString userId = row.value(QStringLiteral("user_id")).toString();
        if (!rolesOf.contains(userId))
            rolesOrder << userId;
        rolesOf[userId] << row.value(QStringLiteral("role")).toString();
    }

    QList<KmTeacher> list;
    QHash<QString, qsizetype> indexOf;
    for (const QJsonValue& value : users) {
        KmTeacher teacher = kmTeacherOf(value.toObject());
        if (indexOf.contains(teacher.id))
            continue;
        indexOf.insert(teacher.id, list.size());
        list << teacher;
    }

    // Staff whose main role is another (the headmaster, the counsellor) but who also teach.
    QStringList extra;
    for (const QString& userId : rolesOrder) {
        if (indexOf.contains(userId))
            continue;
        const QStringList& roles = rolesOf.value(userId);
        if (std::any_of(roles.begin(), roles.end(), [&](const QString& r) { return teaching.contains(r); }))
            extra << userId;
    }
    if (!extra.isEmpty()) {
        auto query = self.m_client->from(QStringLiteral("users")).select(columns);
        query.inFilter(QStringLiteral("id"), kmFilterValues(extra));
        for (const QJsonValue& value : co_await query.fetchAll()) {
            KmTeacher teacher = kmTeacherOf(value.toObject());
            if (indexOf.contains(teacher.id))
                continue;
            indexOf.insert(teacher.id, list.size());
            list << teacher;
        }
    }
    for (KmTeacher& teacher : list) {
        if (teaching.contains(teacher.role))
            continue; // a teaching main role stays, whatever else the user holds
        for (const QString& role : rolesOf.value(teacher.id))
            if (teaching.contains(role)) {
                teacher.role = role;
                break;
            }
    }
    std::stable_sort(list.begin(), list.end(), [](const KmTeacher& a, const KmTeacher& b) {
        if (a.role != b.role)
            return a.role < b.role;
        return a.fullName.value_or(QString()).toLower() < b.fullName.value_or(QString()).toLower();
    });

    QStringList homeroomIds;
    for (const KmTeacher& teacher : list)
        if (teacher.role == QStringLiteral("wali_kelas"))
            homeroomIds << teacher.id;
    if (homeroomIds.isEmpty())
        co_return list;
    auto classes = self.m_client->from(QStringLiteral("classes")).select(QStringLiteral("id, name, wali_kelas_id"));
    classes.inFilter(QStringLiteral("wali_kelas_id"), kmFilterValues(homeroomIds));
    QHash<QString, QString> classOf;
    for (const QJsonValue& value : co_await classes.fetchAll()) {
        const QJsonObject row = value.toObject();
        const QJsonValue teacherId = row.value(QStringLiteral("wali_kelas_id"));
        const QJsonValue name = row.value(QStringLiteral("name"));
        if (teacherId.isString() && name.isString())
            classOf.insert(teacherId.toString(), name.toString());
    }
    for (KmTeacher& teacher : list)
        if (teacher.role == QStringLiteral("wali_kelas"))
            teacher.className = classOf.value(teacher.id);
    co_return list;
}

QCoro::Task<QList<StudentRecordModel>> KepalaMadrasahService::getRecentAchievements()
{
    auto query =
        m_client->from(QStringLiteral("student_records")).select(QStringLiteral("*, students(full_name, nis)"));
    query.eq(QStringLiteral("type"), QStringLiteral("prestasi")).order(QStringLiteral("created_at")).limit(5);
    co_return wali_kelas_detail::modelRows<StudentRecordModel>(co_await query.execute());
}

QCoro::Task<QList<MemorizationModel>> KepalaMadrasahService::getRecentMemorizations()
{
    auto query = m_client->from(QStringLiteral("memorizations")).select(QStringLiteral("*, students(full_name, nis)"));
    query.order(QStringLiteral("created_at")).limit(5);
    co_return wali_kelas_detail::modelRows<MemorizationModel>(co_await query.execute());
}

QCoro::Task<QList<KmGuruJournalModel>> KepalaMadrasahService::getGuruJournals()
{
    auto query = m_client->from(QStringLiteral("km_guru_journals"))
                     .select(QStringLiteral("*, teacher:users!km_guru_journals_teacher_id_fkey(full_name, role)"));
    query.order(QStringLiteral("created_at"));
    co_return wali_kelas_detail::recordsOf<KmGuruJournalModel>(co_await query.fetchAll());
}

QCoro::Task<> KepalaMadrasahService::createGuruJournal(QString teacherId, QString notes)
{
    const auto user = m_client->auth().currentUser();
    if (!user)
        throw AppException(QStringLiteral("Sesi tidak valid"));
    try {
        co_await m_client->from(QStringLiteral("km_guru_journals"))
            .insert(QJsonObject{{QStringLiteral("kepala_madrasah_id"), user->id},
                                {QStringLiteral("teacher_id"), teacherId},
                                {QStringLiteral("notes"), notes}})
            .execute();
    } catch (...) {
        rethrowWrite(kSaveFailed);
    }
}

QCoro::Task<> KepalaMadrasahService::updateGuruJournal(QString id, QString notes)
{
    try {
        auto query = m_client->from(QStringLiteral("km_guru_journals")).update({{QStringLiteral("notes"), notes}});
        query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        rethrowWrite(kUpdateFailed);
    }
}

QCoro::Task<> KepalaMadrasahService::deleteGuruJournal(QString id)
{
    try {
        auto query = m_client->from(QStringLiteral("km_guru_journals")).delete_();
        query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        rethrowWrite(kDeleteFailed);
    }
}

QCoro::Task<QList<KmPermission>> KepalaMadrasahService::getPermissionsMonthly(int year, int month)
{
    const MonthWindow window = MonthWindow::of(year, month);
    auto query = m_client->from(QStringLiteral("permission_requests"))
                     .select(QStringLiteral("*, students(full_name, nis, nisn, gender, classes(name), "
                                            "student_rooms(rooms(musrif_room_assignments(users(full_name)))))"));
    query.gte(QStringLiteral("departure_time"), window.startText())
        .lt(QStringLiteral("departure_time"), window.endBeforeText())
        .order(QStringLiteral("departure_time"));
    QList<KmPermission> list;
    for (const QJsonValue& value : co_await query.fetchAll()) {
        const QJsonObject row = value.toObject();
        KmPermission entry{PermissionRequestModel::fromMap(row), std::nullopt, {}};
        if (const auto student = row::optObject(row, QStringLiteral("students"))) {
            entry.gender = row::optText(*student, QStringLiteral("gender"));
            for (const QJsonValue& stay : student->value(QStringLiteral("student_rooms")).toArray()) {
                const QJsonObject room = stay.toObject().value(QStringLiteral("rooms")).toObject();
                for (const QJsonValue& duty : room.value(QStringLiteral("musrif_room_assignments")).toArray()) {
                    const QJsonValue name =
                        duty.toObject().value(QStringLiteral("users")).toObject().value(QStringLiteral("full_name"));
                    if (name.isString())
                        entry.musrifNames << name.toString();
                }
            }
        }
        list << entry;
    }
    co_return list;
}

QCoro::Task<QList<AttendanceModel>> KepalaMadrasahService::getStudentAttendanceByClassMonthly(QString classId, int year,
                                                                                              int month)
{
    const MonthWindow window = MonthWindow::of(year, month);
    auto query = m_client->from(QStringLiteral("attendance"))
                     .select(QStringLiteral("id, student_id, date, status, students(full_name, nis, nisn)"));
    query.eq(QStringLiteral("class_id"), classId)
        .gte(QStringLiteral("date"), window.firstDayText())
        .lte(QStringLiteral("date"), window.lastDayText())
        .order(QStringLiteral("date"));
    co_return wali_kelas_detail::recordsOf<AttendanceModel>(co_await query.fetchAll());
}
