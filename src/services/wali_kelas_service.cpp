/*
 * Turns requests for a homeroom class into Supabase table queries and stored procedure calls, and
 * the JSON replies into models. The operations are coroutines that take their arguments by value,
 * so the arguments live in the coroutine's frame across a suspension. Reads build a query, await
 * it and pass the rows to a converter; writes made here await inside a try block, so that a
 * refusal gets its prefix. Leave permissions and attendance meet in syncAttendanceForPermission,
 * which looks up the student's class and then saves one attendance row per day through
 * upsertAttendance.
 */
#include "services/wali_kelas_service.h"

#include "helpers/log_categories.h"
#include "services/permission_return.h"
#include "services/wali_kelas_service_support.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"
#include "supabase/supabase_exception.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonValue>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <exception>

namespace {

using wali_kelas_detail::plainRows;
using wali_kelas_detail::rethrowWrite;

// A plain embed keeps the permission row even when no student matches, which suits a lookup by the
// permission's own id.
const QString kPermissionJoin = QStringLiteral("*, students(full_name, nis, nisn, classes(name))");
// With `!inner` a filter on `students.class_id` removes the permission row itself. With the plain
// embed, PostgREST would only empty the embedded student and still return the permissions of other
// classes.
const QString kPermissionInnerJoin = QStringLiteral("*, students!inner(full_name, nis, nisn, classes(name))");

QList<ClassLessonModel> classLessonRows(const QList<QJsonObject>& rows)
{
    QList<ClassLessonModel> lessons;
    lessons.reserve(rows.size());
    for (const QJsonObject& row : rows)
        lessons.append(ClassLessonModel::fromMap(row));
    return lessons;
}

// Takes the raw reply of a procedure: `toArray()` gives an empty array for null or any other
// non-array value, so such a reply becomes an empty list, not an error.
QList<AttendanceModel> attendanceRows(const QJsonValue& value)
{
    QList<AttendanceModel> rows;
    for (const QJsonValue& v : value.toArray())
        rows.append(AttendanceModel::fromMap(v.toObject()));
    return rows;
}

// Serves both the table reads and the pages gathered by getPermissions. The order of the rows is
// kept, so each caller's sorting is the one its query asked for.
QList<PermissionRequestModel> permissionRows(const QJsonValue& value)
{
    QList<PermissionRequestModel> rows;
    for (const QJsonValue& v : value.toArray())
        rows.append(PermissionRequestModel::fromMap(v.toObject()));
    return rows;
}

// Every row of a read, each made into a record by `fromMap`.
using wali_kelas_detail::recordsOf;

} // namespace

// Delegates to the other constructor with the process-wide client, so both ways of building the
// service set `m_client` in one place.
WaliKelasService::WaliKelasService() : WaliKelasService(supabase::SupabaseClient::instance()) {}

// Built from the client's address, so no client is copied. Copying the service, as the `self`
// locals below do, copies this reference alone.
WaliKelasService::WaliKelasService(supabase::SupabaseClient& client) : m_client(&client) {}

QCoro::Task<std::optional<ClassModel>> WaliKelasService::getMyClass(QString userId)
{
    auto query = m_client->from(QStringLiteral("classes")).select(QStringLiteral("*"));
    query.eq(QStringLiteral("wali_kelas_id"), userId).maybeSingle();
    const QJsonValue found = co_await query.execute();
    // No matching row is an ordinary answer here and arrives as null or undefined. Without this
    // test `toObject()` would give an empty object and the caller would get a blank class instead
    // of none.
    if (found.isNull() || found.isUndefined())
        co_return std::nullopt;
    co_return ClassModel::fromMap(found.toObject());
}

QCoro::Task<QList<StudentModel>> WaliKelasService::getStudentsByClass(QString classId)
{
    auto query = m_client->from(QStringLiteral("students")).select(QStringLiteral("*"));
    query.eq(QStringLiteral("class_id"), classId).order(QStringLiteral("full_name"));
    const QJsonArray rows = co_await query.fetchAll();
    QList<StudentModel> students;
    students.reserve(rows.size());
    for (const QJsonValue& v : rows)
        students.append(StudentModel::fromMap(v.toObject()));
    // The final order is made here and replaces the one the query asked for, which is descending
    // when `order` gets no second argument. The sort compares lower-cased names, so "budi" comes
    // before "Citra". Being stable, it leaves names that differ only in case in the order they
    // were received.
    std::stable_sort(students.begin(), students.end(), [](const StudentModel& a, const StudentModel& b) {
        return a.fullName.toLower() < b.fullName.toLower();
    });
    co_return students;
}

QCoro::Task<QList<AttendanceModel>> WaliKelasService::getAttendance(QString classId, QDate date)
{
    // The class filter is left to the procedure, which gets the date as the text made by
    // `formatDate`. There is no try block, so a failure reaches the caller as it was thrown.
    const QJsonValue rows = co_await m_client
                                ->rpc(QStringLiteral("get_attendance_for_class"),
                                      {{QStringLiteral("p_class_id"), classId},
                                       {QStringLiteral("p_date"), AttendanceModel::formatDate(date)}})
                                .execute();
    co_return attendanceRows(rows);
}

QCoro::Task<QList<AttendanceModel>> WaliKelasService::getAttendanceRange(QString classId, QDate start, QDate end)
{
    // A class of thirty has some 3,000 rows in a semester, past the reply cap: the procedure's
    // rows are read page by page in a complete order, so that no row is skipped or read twice.
    const qint64 pageSize = std::max<qint64>(1, m_client->options().fetchAllPageSize);
    // The parameters stay the same for every page; only the range moves, so all pages are cut from
    // the same question.
    const QJsonObject params{{QStringLiteral("p_class_id"), classId},
                             {QStringLiteral("p_start"), AttendanceModel::formatDate(start)},
                             {QStringLiteral("p_end"), AttendanceModel::formatDate(end)}};
    QList<AttendanceModel> rows;
    // Example with a page size of 1,000 and 2,300 rows: the ranges 0–999, 1000–1999 and 2000–2999
    // give 1,000, 1,000 and 300 rows, and the short third page ends the loop. With exactly 2,000
    // rows the third page is empty and ends it too. The minimum of 1 for the page size matters
    // here: with 0 no page could be shorter than the page size and the loop would not end.
    for (qint64 from = 0;;) {
        auto page = m_client->rpc(QStringLiteral("get_attendance_range_for_class"), params);
        // The `id` breaks ties between rows of the same date and student name. Without it the
        // backend could order such rows differently from one page to the next. The `true` asks for
        // ascending order.
        page.order(QStringLiteral("date"), true)
            .order(QStringLiteral("student_name"), true)
            .order(QStringLiteral("id"), true)
            .range(from, from + pageSize - 1);
        const QJsonArray pageRows = (co_await page.execute()).toArray();
        for (const QJsonValue& v : pageRows)
            rows.append(AttendanceModel::fromMap(v.toObject()));
        // Advances by the rows received, not by the page size.
        from += pageRows.size();
        // A short page is taken as the last one, so the page size must not exceed the number of
        // rows the backend will return in one reply; otherwise a capped page would look like the
        // end.
        if (pageRows.size() < pageSize)
            break;
    }
    co_return rows;
}

QCoro::Task<QList<ClassLessonModel>> WaliKelasService::getTodaySchedulesForClass(QString classId, QDate date)
{
    WaliKelasService self = *this; // kept in this frame: the caller may drop its service meanwhile
    // QDate numbers the days from 1 for Monday to 7 for Sunday, and the `day` column is compared
    // with that number.
    const int weekday = date.dayOfWeek();
    // `users!schedules_teacher_id_fkey` names the foreign key to follow, so the embedded user is
    // the lesson's teacher whatever other links join the two tables.
    const QString columns = QStringLiteral(
        "id, day, start_time, end_time, subjects(name, color), users!schedules_teacher_id_fkey(full_name)");
    QList<QJsonObject> rows;
    // C++ forbids `co_await` inside a catch block, so the handler only sets this flag and the
    // second query is awaited after it.
    bool embedsFailed = false;
    try {
        auto query = self.m_client->from(QStringLiteral("schedules")).select(columns);
        query.eq(QStringLiteral("class_id"), classId)
            .eq(QStringLiteral("day"), weekday)
            .order(QStringLiteral("start_time"));
        // Only a PostgrestException leads to the plain query; any other exception leaves the
        // method at once.
        rows = plainRows(co_await query.execute());
    } catch (const supabase::PostgrestException& e) {
        qCDebug(lcData) << "[WaliKelasService] jadwal dengan mapel gagal:" << e.message();
        embedsFailed = true;
    }
    // This path returns whatever the plain query finds, even nothing: the whole-week list below is
    // reached only when the embedded query worked and gave no rows. A failure of the plain query
    // goes to the caller.
    if (embedsFailed) {
        auto plain =
            self.m_client->from(QStringLiteral("schedules")).select(QStringLiteral("id, day, start_time, end_time"));
        plain.eq(QStringLiteral("class_id"), classId)
            .eq(QStringLiteral("day"), weekday)
            .order(QStringLiteral("start_time"));
        co_return classLessonRows(plainRows(co_await plain.execute()));
    }
    if (!rows.isEmpty())
        co_return classLessonRows(rows);
    // The same columns without the day filter. Since the rows are ordered by start time alone,
    // lessons of different days are mixed, and a caller has to read each lesson's own day.
    auto week = self.m_client->from(QStringLiteral("schedules")).select(columns);
    week.eq(QStringLiteral("class_id"), classId).order(QStringLiteral("start_time"));
    co_return classLessonRows(plainRows(co_await week.execute()));
}

QCoro::Task<QList<PermissionRequestModel>> WaliKelasService::getActivePermissionsByClass(QString classId)
{
    auto query = m_client->from(QStringLiteral("permission_requests")).select(kPermissionInnerJoin);
    // A permission is active while its return time is null. The status test drops refused ones,
    // and by SQL's rules for null it also drops a row whose status is null, because a comparison
    // with null is not true.
    query.eq(QStringLiteral("students.class_id"), classId)
        .isFilter(QStringLiteral("actual_return_time"), nullptr)
        .neq(QStringLiteral("status"), QStringLiteral("ditolak"))
        .order(QStringLiteral("departure_time"));
    co_return permissionRows(co_await query.fetchAll());
}

QCoro::Task<> WaliKelasService::upsertAttendanceBatch(QList<QJsonObject> rows)
{
    // An empty sheet ends here without a request, so saving nothing succeeds even when the backend
    // cannot be reached.
    if (rows.isEmpty())
        co_return;
    QJsonArray records;
    for (const QJsonObject& row : rows)
        records.append(row);
    try {
        co_await m_client->rpc(QStringLiteral("upsert_attendance_batch"), {{QStringLiteral("p_records"), records}})
            .execute();
    } catch (...) {
        // The helper is given only the prefix, so it works on the exception being handled and has
        // to be called from inside a catch block.
        rethrowWrite(QStringLiteral("Gagal menyimpan data: "));
    }
}

QCoro::Task<> WaliKelasService::deleteAttendanceByDate(QString classId, QDate date)
{
    // The reply is not looked at, so a date without stored rows ends the same way as one whose
    // rows were deleted.
    try {
        co_await m_client
            ->rpc(QStringLiteral("delete_attendance_by_date"),
                  {{QStringLiteral("p_class_id"), classId},
                   {QStringLiteral("p_date"), AttendanceModel::formatDate(date)}})
            .execute();
    } catch (...) {
        rethrowWrite(QStringLiteral("Gagal menghapus data: "));
    }
}

QCoro::Task<QList<PermissionRequestModel>> WaliKelasService::getPermissions(QString classId)
{
    // Page after page from the procedure's stable order until one comes back empty, so that a
    // class past the reply cap (whatever cap the backend sets) is read whole.
    WaliKelasService self = *this;
    QJsonArray all;
    // Example with 230 permissions and a backend that returns at most 100 per reply: the offsets
    // sent are 0, 100, 200 and 230, and the fourth page is empty and stops the loop. Unlike
    // getAttendanceRange, a short page does not end the reading, which costs one more request but
    // needs no knowledge of the cap. The procedure must honour `p_offset`, or the loop would never
    // see an empty page.
    for (;;) {
        const QJsonValue page =
            co_await self.m_client
                ->rpc(QStringLiteral("get_permissions_for_class"),
                      {{QStringLiteral("p_class_id"), classId}, {QStringLiteral("p_offset"), int(all.size())}})
                .execute();
        const QJsonArray rows = page.toArray();
        if (rows.isEmpty())
            break;
        for (const QJsonValue& row : rows)
            all.append(row);
    }
    co_return permissionRows(all);
}

QCoro::Task<std::optional<PermissionRequestModel>> WaliKelasService::getPermissionById(QString id)
{
    auto query = m_client->from(QStringLiteral("permission_requests")).select(kPermissionJoin);
    query.eq(QStringLiteral("id"), id).maybeSingle();
    const QJsonValue found = co_await query.execute();
    // Anything but an object means that no permission has this id.
    if (!found.isObject())
        co_return std::nullopt;
    co_return PermissionRequestModel::fromMap(found.toObject());
}

QCoro::Task<std::optional<QJsonObject>> WaliKelasService::createPermission(PermissionRequestModel permission)
{
    QJsonValue inserted;
    try {
        auto query = m_client->from(QStringLiteral("permission_requests")).insert(permission.toMap());
        // Asks for the inserted row back, which is where the caller finds the values the database
        // filled in.
        query.select(QStringLiteral("*")).maybeSingle();
        inserted = co_await query.execute();
    } catch (const supabase::PostgrestException& e) {
        // The partial unique index on open permissions names itself in the refusal.
        if (e.code() == QStringLiteral("23505")
            && (e.backendMessage().contains(QStringLiteral("permission_requests_one_open"))
                || e.details().contains(QStringLiteral("permission_requests_one_open"))))
            throw ActivePermissionException();
        throw AppException(QStringLiteral("Gagal menambah data: "), e.message());
    }
    if (!inserted.isObject())
        co_return std::nullopt;
    co_return inserted.toObject();
}

// The update asks for the ids of the changed rows, since PostgREST reports no error when the
// filters match nothing. With `whileWaiting`, an empty answer leads to a second read that finds
// out why: the row is gone, already has a return, or is still waiting but was not changed. Each of
// the three ends in its own exception.
QCoro::Task<> WaliKelasService::updatePermission(QString id, QJsonObject values, bool whileWaiting)
{
    // The second request starts after a suspension, so it goes through this copy and not through
    // `this`.
    WaliKelasService self = *this;
    QJsonValue stood;
    try {
        auto query = self.m_client->from(QStringLiteral("permission_requests")).update(values);
        query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
        // The condition is part of the update itself, so a return stored by someone else just
        // before it cannot be overwritten. Reading first and updating afterwards would leave a gap
        // between the two.
        if (whileWaiting)
            query.isFilter(QStringLiteral("actual_return_time"), nullptr);
        const QJsonValue written = co_await query.execute();
        if (!whileWaiting)
            requireWritten(written);
        // At least one id came back, so the update took effect and the row need not be read again.
        if (!written.toArray().isEmpty())
            co_return;
        auto current =
            self.m_client->from(QStringLiteral("permission_requests")).select(QStringLiteral("actual_return_time"));
        current.eq(QStringLiteral("id"), id).maybeSingle();
        stood = co_await current.execute();
    } catch (...) {
        rethrowWrite(QStringLiteral("Gagal mengubah data: "));
    }
    // The reasons are thrown outside the try block, so these messages do not pass through
    // rethrowWrite. The order counts: the row's existence has to be settled before its return time
    // can be read.
    if (!stood.isObject())
        throw RowGoneException(QStringLiteral("Gagal mengubah data: "),
                               QStringLiteral("izin ini sudah dihapus pengguna lain"));
    if (!stood.toObject().value(QStringLiteral("actual_return_time")).isNull())
        throw AppException(QStringLiteral("Gagal mengubah data: "),
                           QStringLiteral("Izin yang sudah kembali tidak dapat diubah"));
    // Reached when the row exists and has no return time, yet the update changed nothing.
    throw AppException(QStringLiteral("Gagal mengubah data: "), noRowChangedText());
}

QCoro::Task<PermissionReturn> WaliKelasService::recordPermissionReturn(QString id, QDateTime actualReturn,
                                                                       std::optional<QString> lateNotes)
{
    // A plain hand-over: the result and any exception of recordPermissionReturnOn go to the caller
    // as they are, with no prefix added here.
    co_return co_await recordPermissionReturnOn(m_client, std::move(id), std::move(actualReturn), std::move(lateNotes));
}

QCoro::Task<> WaliKelasService::deletePermission(QString id)
{
    try {
        auto query = m_client->from(QStringLiteral("permission_requests")).delete_();
        // A delete that matches no row is no error to PostgREST. The ids asked back are what
        // requireWritten has to judge by.
        query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        rethrowWrite(QStringLiteral("Gagal menghapus data: "));
    }
}

QCoro::Task<bool> WaliKelasService::hasActivePermission(QString studentId)
{
    try {
        auto query = m_client->from(QStringLiteral("permission_requests")).select(QStringLiteral("id"));
        // `limit(1)` keeps `maybeSingle()` from failing for a student with several open
        // permissions; one is enough for a yes. The status is not examined, so a refused
        // permission without a return counts here, though getActivePermissionsByClass leaves it
        // out.
        query.eq(QStringLiteral("student_id"), studentId)
            .isFilter(QStringLiteral("actual_return_time"), nullptr)
            .limit(1)
            .maybeSingle();
        const QJsonValue found = co_await query.execute();
        co_return found.isObject();
    } catch (const AppException&) {
        // An AppException keeps its own message, while other standard exceptions get the prefix
        // below.
        throw;
    } catch (const std::exception& e) {
        throw AppException(QStringLiteral("Gagal memeriksa izin aktif: "), QString::fromUtf8(e.what()));
    }
}

QCoro::Task<std::optional<QString>> WaliKelasService::getStudentClassId(QString studentId)
{
    auto query = m_client->from(QStringLiteral("students")).select(QStringLiteral("class_id"));
    query.eq(QStringLiteral("id"), studentId).maybeSingle();
    const QJsonValue found = co_await query.execute();
    if (!found.isObject())
        co_return std::nullopt;
    const QJsonValue classId = found.toObject().value(QStringLiteral("class_id"));
    // A student without a class has a JSON null here, which is not a string and so gives none, the
    // same answer as for an unknown student.
    if (!classId.isString())
        co_return std::nullopt;
    co_return classId.toString();
}

QString WaliKelasService::permissionDayStatus(const QDate& day, const QDate& expectedDay, const QString& reason)
{
    // The expected day itself still counts as leave. With an expected return on 4 March and the
    // reason "sakit", 4 March gives "pulang_sakit" and 5 March gives "absen", whatever the reason.
    if (day > expectedDay)
        return QStringLiteral("absen");
    return reason == QStringLiteral("sakit") ? QStringLiteral("pulang_sakit") : QStringLiteral("pulang_izin");
}

QCoro::Task<> WaliKelasService::syncAttendanceForPermission(PermissionRequestModel permission, QString fallbackClassId)
{
    WaliKelasService self = *this; // kept in this frame: the caller may drop its service meanwhile
    std::optional<QString> studentClass;
    // The lookup is a read and would pass its failure on unchanged. It is wrapped because to the
    // caller it is a step of saving, so its failure has to carry the same prefix as the saves that
    // follow.
    try {
        studentClass = co_await self.getStudentClassId(permission.studentId);
    } catch (...) {
        rethrowWrite(QStringLiteral("Gagal menyimpan data: "));
    }
    // The fallback is used only when the lookup worked and found no class; a failed lookup has
    // already thrown.
    const QString classId = studentClass.value_or(fallbackClassId);
    // Both instants are turned into local time before the date is taken. At UTC+7, a departure at
    // 18:00 UTC on 3 March is 01:00 on 4 March and belongs to the fourth.
    const QDate first = permission.departureTime.toLocalTime().date();
    const QDate expected = permission.expectedReturnTime.toLocalTime().date();
    const QDate today = platform::Services::clock().currentDate();
    // Example: departure on 3 March, expected return on 4 March, today 6 March and the reason
    // "sakit" write "pulang_sakit" for the 3rd and 4th and "absen" for the 5th and 6th. A
    // departure after today writes nothing. Days saved before a failure stay saved, and
    // upsertAttendance adds the prefix itself, so no try block is needed here.
    for (QDate day = first; day <= today; day = day.addDays(1)) {
        co_await self.upsertAttendance(
            {{QStringLiteral("student_id"), permission.studentId},
             {QStringLiteral("class_id"), classId},
             {QStringLiteral("date"), AttendanceModel::formatDate(day)},
             {QStringLiteral("status"), permissionDayStatus(day, expected, permission.reason)}});
    }
}

QCoro::Task<> WaliKelasService::upsertAttendance(QJsonObject values)
{
    const QJsonValue notes = values.value(QStringLiteral("notes"));
    const QJsonValue manual = values.value(QStringLiteral("is_manual"));
    // QJsonObject does not store undefined values, so a missing student, class, date or status
    // would drop its parameter from the call. Missing notes are therefore turned into an explicit
    // null. For `is_manual` anything but a boolean, null included, becomes true; the rows of
    // syncAttendanceForPermission, which set neither, are sent with null notes and as manual.
    const QJsonObject params{
        {QStringLiteral("p_student_id"), values.value(QStringLiteral("student_id"))},
        {QStringLiteral("p_class_id"), values.value(QStringLiteral("class_id"))},
        {QStringLiteral("p_date"), values.value(QStringLiteral("date"))},
        {QStringLiteral("p_status"), values.value(QStringLiteral("status"))},
        {QStringLiteral("p_notes"), notes.isUndefined() ? QJsonValue() : notes},
        {QStringLiteral("p_is_manual"), manual.isBool() ? manual : QJsonValue(true)},
    };
    try {
        co_await m_client->rpc(QStringLiteral("upsert_attendance"), params).execute();
    } catch (...) {
        rethrowWrite(QStringLiteral("Gagal menyimpan data: "));
    }
}

QCoro::Task<QList<PermissionRequestModel>> WaliKelasService::getPermissionsByStatus(QString classId, QString status)
{
    auto query = m_client->from(QStringLiteral("permission_requests")).select(kPermissionInnerJoin);
    query.eq(QStringLiteral("students.class_id"), classId)
        .eq(QStringLiteral("status"), status)
        .order(QStringLiteral("created_at"));
    co_return permissionRows(co_await query.fetchAll());
}

QCoro::Task<QList<PermissionRequestModel>> WaliKelasService::getLatePermissions(QString classId)
{
    co_return co_await getPermissionsByStatus(classId, QStringLiteral("terlambat"));
}

QCoro::Task<QHash<QString, int>> WaliKelasService::getPermissionSummary(QString classId)
{
    const QList<PermissionRequestModel> all = co_await getPermissions(classId);
    // The three statuses start at zero so that they are present even when no permission has them,
    // and these keys also decide which statuses are counted.
    QHash<QString, int> summary{{QStringLiteral("total"), int(all.size())},
                                {QStringLiteral("menunggu"), 0},
                                {QStringLiteral("tepat_waktu"), 0},
                                {QStringLiteral("terlambat"), 0}};
    for (const PermissionRequestModel& p : all) {
        // Other statuses count only in the total: two "menunggu", one "terlambat" and two
        // "ditolak" give total 5, menunggu 2, tepat_waktu 0 and terlambat 1. The second test keeps
        // a status spelled "total" from raising the total.
        if (summary.contains(p.status) && p.status != QStringLiteral("total"))
            ++summary[p.status];
    }
    co_return summary;
}

// ---- The class's records, verifications, cash book, assets and textbook loans -------------------

QCoro::Task<QList<StudentRecordModel>> WaliKelasService::getStudentRecords(QString classId)
{
    co_return recordsOf<StudentRecordModel>(co_await classStudentRows(QStringLiteral("student_records"), classId));
}

QCoro::Task<QList<MemorizationModel>> WaliKelasService::getMemorizations(QString classId)
{
    co_return recordsOf<MemorizationModel>(co_await classStudentRows(QStringLiteral("memorizations"), classId));
}

// Works for a table that has a `date` column and a link to `students`. The class is matched
// through the student, so a student's rows follow them when they change class.
QCoro::Task<QJsonArray> WaliKelasService::classStudentRows(QString table, QString classId)
{
    auto query = m_client->from(table).select(QStringLiteral("*, students!inner(full_name, nis, nisn)"));
    query.eq(QStringLiteral("students.class_id"), classId).order(QStringLiteral("date"));
    co_return co_await query.fetchAll();
}

QCoro::Task<QHash<QString, int>> WaliKelasService::getVerificationSummary(QString classId)
{
    auto query = m_client->from(QStringLiteral("student_verifications"))
                     .select(QStringLiteral("is_verified, students!inner(class_id)"));
    query.eq(QStringLiteral("students.class_id"), classId);
    const QJsonArray rows = co_await query.fetchAll();
    int verified = 0;
    // Only a JSON true counts as verified; null or a missing value counts as unverified. Students
    // without a verification row are in neither figure: 20 rows with 12 true give 12 and 8, even
    // in a class of 30.
    for (const QJsonValue& v : rows)
        if (v.toObject().value(QStringLiteral("is_verified")) == QJsonValue(true))
            ++verified;
    co_return QHash<QString, int>{{QStringLiteral("verified"), verified},
                                  {QStringLiteral("unverified"), int(rows.size()) - verified}};
}

QCoro::Task<QList<QJsonObject>> WaliKelasService::getVerificationsWithStudent(QString classId)
{
    auto query = m_client->from(QStringLiteral("student_verifications")).select(QStringLiteral("*, students!inner(*)"));
    query.eq(QStringLiteral("students.class_id"), classId);
    co_return plainRows(co_await query.fetchAll());
}

QCoro::Task<int> WaliKelasService::getLinksCount()
{
    auto query = m_client->from(QStringLiteral("links")).select(QStringLiteral("id"));
    co_return int((co_await query.fetchAll()).size());
}

QCoro::Task<QList<ClassCashModel>> WaliKelasService::getCashTransactions(QString classId)
{
    auto query = m_client->from(QStringLiteral("class_cash")).select(QStringLiteral("*, classes(name, code)"));
    query.eq(QStringLiteral("class_id"), classId).order(QStringLiteral("date")).order(QStringLiteral("created_at"));
    co_return recordsOf<ClassCashModel>(co_await query.fetchAll());
}

QCoro::Task<qint64> WaliKelasService::getCashBalance(QString classId)
{
    auto query = m_client->from(QStringLiteral("class_cash")).select(QStringLiteral("type, amount"));
    query.eq(QStringLiteral("class_id"), classId);
    qint64 balance = 0;
    for (const QJsonValue& v : co_await query.fetchAll()) {
        const QJsonObject row = v.toObject();
        // Fractions are cut towards zero for each row before adding, so 1500.75 counts as 1500. An
        // amount that is not a JSON number reads as 0.
        const qint64 amount = qint64(std::trunc(row.value(QStringLiteral("amount")).toDouble()));
        // Example: a "pemasukan" of 50000 and a row of another type with 20000 leave 30000. A row
        // without a type is subtracted as well.
        balance += row.value(QStringLiteral("type")) == QJsonValue(QStringLiteral("pemasukan")) ? amount : -amount;
    }
    co_return balance;
}

QCoro::Task<QList<ClassAssetModel>> WaliKelasService::getAssets(QString classId)
{
    auto query = m_client->from(QStringLiteral("class_assets")).select(QStringLiteral("*, classes(name, code)"));
    query.eq(QStringLiteral("class_id"), classId).order(QStringLiteral("asset_name"));
    co_return recordsOf<ClassAssetModel>(co_await query.fetchAll());
}

QCoro::Task<QList<QJsonObject>> WaliKelasService::getAssignmentArchive(QString classId)
{
    // The class is matched on the assignment's own `class_id`, so a copy stays in this class's
    // archive after the student moves to another. The embeds are not `!inner`, so a row is also
    // kept when its student or book cannot be embedded.
    auto query = m_client->from(QStringLiteral("book_assignments"))
                     .select(QStringLiteral("*, students(full_name, nis, nisn), books(name, subject)"));
    query.eq(QStringLiteral("class_id"), classId).order(QStringLiteral("created_at"));
    co_return plainRows(co_await query.fetchAll());
}
