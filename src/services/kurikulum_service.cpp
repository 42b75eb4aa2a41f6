/*
 * Reads and writes subjects, lesson periods, the timetable, teacher attendance and teacher leave
 * through the backend client held in m_client. Reads build one query or procedure call and turn
 * its rows into models, or into plain JSON objects where a screen wants the joined columns. Writes
 * run inside a try block whose handler rethrows the failure behind a prefix, and changes addressed
 * by row also pass their reply to requireWritten. Approved leave feeds attendance: its days are
 * cut to the month, compared with the stored rows and sent in one batch when they differ. A method
 * that needs the client again after a first wait works on a copy of the service, self, held in its
 * own coroutine frame.
 */
#include "services/kurikulum_service.h"

#include "helpers/clock_time.h"
#include "helpers/log_categories.h"
#include "toolkit/async.h"

#include "helpers/app_exception.h"
#include "models/row_reader.h"
#include "services/piket_service.h"
#include "services/teacher_attendance_generation.h"
#include "services/wali_kelas_service_support.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "services/write_failures.h"
#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"

#include <QDate>
#include <QDebug>
#include <QJsonArray>
#include <QJsonValue>
#include <QSet>
#include <QTime>
#include <algorithm>

namespace {

using wali_kelas_detail::rethrowWrite;

const QString kSubjects = QStringLiteral("subjects");
const QString kPeriods = QStringLiteral("period_settings");
const QString kSchedules = QStringLiteral("schedules");

// The hint after "users!" names the foreign key to join through, so renaming that constraint in
// the database makes this select fail.
const QString kTimetableColumns = QStringLiteral(
    "*, classes(name, code), subjects(name, code), users!schedules_teacher_id_fkey(full_name), activity");
const QString kTeacherAttendanceColumns =
    QStringLiteral("*, users!teacher_attendance_teacher_id_fkey(full_name, role)");
// With "!inner" an attendance row whose student can't be read drops out of the result, where a
// plain embed would return it with a null student.
const QString kAbsentColumns = QStringLiteral(
    "id, student_id, status, notes, date, students!inner(full_name, nis, nisn, class_id, classes(name))");
// A status outside this list, "hadir" among them, doesn't count as an absence; a new kind of
// absence has to be added here before the day's list shows it.
const QList<supabase::FilterValue> kAbsenceStatuses = {
    QStringLiteral("sakit"),       QStringLiteral("izin"),         QStringLiteral("absen"), QStringLiteral("cuti"),
    QStringLiteral("pulang_izin"), QStringLiteral("pulang_sakit"), QStringLiteral("skor")};

using wali_kelas_detail::recordsOf;

// Throws the check's text behind `prefix` when the times are not a valid period.
void requireValidTimes(const QString& start, const QString& end, const QString& prefix)
{
    if (const auto error = KurikulumService::periodTimeError(start, end))
        throw AppException(prefix, *error);
}

// The times a column map carries: each present one must be a valid time, and both together a
// valid period.
void requireValidTimeColumns(const QJsonObject& data, const QString& prefix)
{
    // value() gives undefined for a missing key, so a column set to an explicit null still counts
    // as present and goes through the check, while an absent one is left alone.
    const QJsonValue start = data.value(QStringLiteral("start_time"));
    const QJsonValue end = data.value(QStringLiteral("end_time"));
    const bool hasStart = !start.isUndefined();
    const bool hasEnd = !end.isUndefined();
    // Only here can the order of the two times be judged, since both are at hand;
    // requireValidTimes checks each time as well, so nothing is left to do afterwards.
    if (hasStart && hasEnd) {
        requireValidTimes(start.toString(), end.toString(), prefix);
        return;
    }
    if (hasStart && !secondsOfDay(start.toString()))
        throw AppException(prefix, KurikulumService::kStartTimeInvalid);
    if (hasEnd && !secondsOfDay(end.toString()))
        throw AppException(prefix, KurikulumService::kEndTimeInvalid);
}

} // namespace

KurikulumService::KurikulumService() : KurikulumService(supabase::SupabaseClient::instance()) {}

KurikulumService::KurikulumService(supabase::SupabaseClient& client) : m_client(&client) {}

// ---- Shared writes ----------------------------------------------------------------------------

QCoro::Task<> KurikulumService::_updateWhereId(QString table, QString id, QJsonObject data, QString prefix)
{
    // The parameters are taken by value because the coroutine outlives the call: the prefix is
    // still needed in the handler after the wait, when the caller's strings may be gone.
    try {
        auto query = m_client->from(table).update(data);
        // A filter that matches no row is no error to the backend. Asking for the id back makes
        // the reply list the rows that changed, which gives requireWritten something to judge.
        query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        // Called inside the handler because it works on the exception in flight; the same holds
        // for the other rethrow calls below.
        rethrowWrite(prefix);
    }
}

QCoro::Task<> KurikulumService::_deleteWhereId(QString table, QString id)
{
    try {
        auto query = m_client->from(table).delete_();
        // The eq filter is what confines the delete to one row, and the returned ids show whether
        // a row was reached, as in _updateWhereId.
        query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        rethrowWrite(kDeleteFailed);
    }
}

// ---- Subjects ---------------------------------------------------------------------------------

QCoro::Task<QList<SubjectModel>> KurikulumService::getSubjects()
{
    auto query = m_client->from(kSubjects).select();
    query.order(QStringLiteral("name"));
    co_return recordsOf<SubjectModel>(co_await query.fetchAll());
}

QCoro::Task<> KurikulumService::createSubject(SubjectModel subject)
{
    try {
        // An insert has no filter that could miss, so unlike the updates it asks for no rows back
        // and relies on the request itself failing.
        auto query = m_client->from(kSubjects).insert(subject.toMap());
        co_await query.execute();
    } catch (...) {
        rethrowWrite(kSaveFailed);
    }
}

QCoro::Task<> KurikulumService::updateSubject(QString id, QJsonObject data)
{
    // The map is sent as given, so only the columns it names change.
    co_await _updateWhereId(kSubjects, id, data, kUpdateFailed);
}

QCoro::Task<> KurikulumService::deleteSubject(QString id) { co_await _deleteWhereId(kSubjects, id); }

// ---- Lesson periods ---------------------------------------------------------------------------

std::optional<QString> KurikulumService::periodTimeError(const QString& start, const QString& end)
{
    // The start is judged first, so when both times are bad the caller gets the text about the
    // start. An empty optional means the pair is valid.
    const auto startSeconds = secondsOfDay(start);
    if (!startSeconds)
        return kStartTimeInvalid;
    const auto endSeconds = secondsOfDay(end);
    if (!endSeconds)
        return kEndTimeInvalid;
    // Equal times are refused too, and a period can't run past midnight: 07:00 to 07:45 passes,
    // 07:00 to 07:00 fails, and 23:30 to 00:15 fails because the end comes earlier in the day.
    if (*endSeconds <= *startSeconds)
        return kEndNotAfterStart;
    return std::nullopt;
}

QCoro::Task<QStringList> KurikulumService::getPeriodLevels()
{
    // The query returns one level name per period, so repeats are removed on the device: rows
    // "SMP", "SMA", "SMP" give the list "SMA", "SMP".
    auto query = m_client->from(kPeriods).select(QStringLiteral("level_name"));
    const QJsonArray rows = co_await query.fetchAll();
    QSet<QString> seen;
    QStringList levels;
    for (const QJsonValue& v : rows) {
        const QJsonValue name = v.toObject().value(QStringLiteral("level_name"));
        // A null or non-text name is skipped; otherwise toString would turn it into an empty level
        // in the list.
        if (!name.isString() || seen.contains(name.toString()))
            continue;
        seen.insert(name.toString());
        levels << name.toString();
    }
    // QString's own comparison goes by character code, so upper-case names come before lower-case
    // ones.
    std::sort(levels.begin(), levels.end());
    co_return levels;
}

QCoro::Task<QList<PeriodSettingModel>> KurikulumService::getPeriodSettings(std::optional<QString> levelName)
{
    auto query = m_client->from(kPeriods).select();
    // Without a level the filter is left off and the periods of every level come back together,
    // ordered by sort_order alone.
    if (levelName)
        query.eq(QStringLiteral("level_name"), *levelName);
    query.order(QStringLiteral("sort_order"));
    co_return recordsOf<PeriodSettingModel>(co_await query.fetchAll());
}

QCoro::Task<> KurikulumService::createPeriodSetting(PeriodSettingModel period)
{
    try {
        // Checked before the query is built, so a bad time costs no request.
        requireValidTimes(period.startTime, period.endTime, kSaveFailed);
        auto query = m_client->from(kPeriods).insert(period.toMap());
        co_await query.execute();
    } catch (...) {
        rethrowWrite(kSaveFailed);
    }
}

QCoro::Task<> KurikulumService::updatePeriodSetting(QString id, QJsonObject data)
{
    // Only the time columns present in the map are checked, which lets a change of another column
    // pass without repeating the times.
    requireValidTimeColumns(data, kUpdateFailed);
    co_await _updateWhereId(kPeriods, id, data, kUpdateFailed);
}

QCoro::Task<> KurikulumService::deletePeriodSetting(QString id) { co_await _deleteWhereId(kPeriods, id); }

// Replaces a level's whole set of periods. Each row's level and position are set here, so whatever
// the caller left in those two fields doesn't matter.
QCoro::Task<> KurikulumService::savePeriodSettingsForLevel(QString levelName, QList<PeriodSettingModel> periods)
{
    try {
        // All periods are checked before anything is sent, so one bad time refuses the whole set
        // and leaves the stored periods untouched.
        for (const PeriodSettingModel& period : periods)
            requireValidTimes(period.startTime, period.endTime, kSaveFailed);
        // The times are compared as text, which matches clock order as long as hours are
        // zero-padded, as in "07:45" before "08:30". Periods with the same start keep the caller's
        // order because the sort is stable.
        std::stable_sort(periods.begin(), periods.end(), [](const PeriodSettingModel& a, const PeriodSettingModel& b) {
            return a.startTime < b.startTime;
        });
        QJsonArray rows;
        for (qsizetype i = 0; i < periods.size(); ++i) {
            PeriodSettingModel row = periods.at(i);
            row.levelName = levelName;
            // Positions count from 0 in start order: periods given as 08:30, 07:00, 07:45 are
            // stored with 07:00 at 0, 07:45 at 1 and 08:30 at 2. getPeriodSettings orders by this
            // column.
            row.sortOrder = int(i);
            rows.append(row.toMap());
        }
        // One procedure, one transaction: the level's old periods go only when the new ones are in.
        auto call = m_client->rpc(QStringLiteral("save_period_settings_for_level"),
                                  {{QStringLiteral("p_level_name"), levelName}, {QStringLiteral("p_rows"), rows}});
        co_await call.execute();
    } catch (...) {
        rethrowWrite(kSaveFailed);
    }
}

// ---- Timetable --------------------------------------------------------------------------------

QCoro::Task<QList<ScheduleModel>> KurikulumService::getSchedules()
{
    auto query = m_client->from(kSchedules).select(kTimetableColumns);
    query.order(QStringLiteral("day")).order(QStringLiteral("start_time"));
    co_return recordsOf<ScheduleModel>(co_await query.fetchAll());
}

QCoro::Task<QString> KurikulumService::createScheduleReturningId(QJsonObject data)
{
    try {
        auto query = m_client->from(kSchedules).insert(data);
        // single() makes the reply one object instead of an array, which is why the id is read
        // straight from toObject().
        query.select(QStringLiteral("id")).single();
        const QJsonValue id = (co_await query.execute()).toObject().value(QStringLiteral("id"));
        // The insert has already succeeded by this point, so a caller that simply tries again
        // after this error would add a second timetable row.
        if (!id.isString())
            throw AppException(kSaveFailed, QStringLiteral("jadwal tersimpan tanpa id"));
        co_return id.toString();
    } catch (...) {
        rethrowWrite(kSaveFailed);
    }
}

QCoro::Task<> KurikulumService::updateSchedule(QString id, QJsonObject data)
{
    co_await _updateWhereId(kSchedules, id, data, kUpdateFailed);
}

QCoro::Task<> KurikulumService::deleteSchedule(QString id) { co_await _deleteWhereId(kSchedules, id); }

// ---- Classes and teachers ---------------------------------------------------------------------

QCoro::Task<QList<ClassModel>> KurikulumService::getClasses()
{
    auto query = m_client->from(QStringLiteral("classes")).select();
    QList<ClassModel> classes = recordsOf<ClassModel>(co_await query.fetchAll());
    // The order of classes is decided by PiketService and not by the query, so a change there
    // shows here as well.
    PiketService::sortClasses(classes);
    co_return classes;
}

QCoro::Task<QList<UserModel>> KurikulumService::getTeachers()
{
    // The users read below needs the client again after the first wait.
    KurikulumService self = *this; // kept in this frame: the caller may drop its service meanwhile
    try {
        auto call = self.m_client->rpc(QStringLiteral("get_all_teachers_for_piket"));
        const QJsonValue rows = co_await call.execute();
        QList<UserModel> teachers = recordsOf<UserModel>(rows.toArray());
        // Names are compared in lower case so that capitals don't split the list; names that
        // differ only in case keep the order of the reply.
        std::stable_sort(teachers.begin(), teachers.end(), [](const UserModel& a, const UserModel& b) {
            return a.fullName.toLower() < b.fullName.toLower();
        });
        co_return teachers;
    } catch (const std::exception& e) {
        // The failure is only logged and control leaves the handler, because C++ forbids co_await
        // inside a catch block; the fallback read therefore stands after it.
        qCDebug(lcData) << "[KurikulumService] getTeachers: get_all_teachers_for_piket failed, reading users:"
                        << e.what();
    }
    auto query = self.m_client->from(QStringLiteral("users")).select();
    // The fallback leaves out the role "yayasan" itself. Rows whose role is null drop out as well,
    // since SQL's "not equal" isn't true for null.
    query.neq(QStringLiteral("role"), QStringLiteral("yayasan")).order(QStringLiteral("full_name"));
    co_return recordsOf<UserModel>(co_await query.fetchAll());
}

// ---- The day's attendance ---------------------------------------------------------------------

QCoro::Task<QList<QJsonObject>> KurikulumService::getAllAbsentStudentsWithSubject()
{
    // The day comes from the platform clock and not straight from QDate, so whatever clock the
    // services supply decides what "today" is.
    const QString today = platform::Services::clock().currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    auto query = m_client->from(QStringLiteral("attendance")).select(kAbsentColumns);
    query.eq(QStringLiteral("date"), today)
        .inFilter(QStringLiteral("status"), kAbsenceStatuses)
        .order(QStringLiteral("students(full_name)"));
    co_return wali_kelas_detail::plainRows(co_await query.fetchAll());
}

QCoro::Task<QList<TeacherAttendanceModel>> KurikulumService::getTeacherAttendance(QDateTime date)
{
    auto query = m_client->from(QStringLiteral("teacher_attendance")).select(kTeacherAttendanceColumns);
    // Only the calendar day of the given moment counts; its time of day is dropped.
    query.eq(QStringLiteral("date"), date.date().toString(QStringLiteral("yyyy-MM-dd")))
        .order(QStringLiteral("users(full_name)"));
    co_return recordsOf<TeacherAttendanceModel>(co_await query.fetchAll());
}

// ---- Teacher attendance of a month, the day's context ------------------------------------------

namespace {

const QString kTeacherAttendance = QStringLiteral("teacher_attendance");
const QString kLeaves = QStringLiteral("teacher_leave_requests");
// Two foreign keys lead from a leave request to users, the teacher and the reviewer. Each embed
// therefore names its key, and the aliases keep the two apart in the row.
const QString kLeaveColumns =
    QStringLiteral("*, teacher:users!teacher_leave_requests_teacher_id_fkey(full_name, role), "
                   "reviewer:users!teacher_leave_requests_reviewed_by_fkey(full_name)");
const QString kDayScheduleColumns =
    QStringLiteral("id, day, start_time, end_time, class_id, subject_id, teacher_id, subjects(name), classes(name), "
                   "users!schedules_teacher_id_fkey(full_name)");

// Writes a day the way the backend's date columns take it. leaveDaysStored also compares days as
// this text, so both sides must go through here. An invalid date gives an empty string.
QString isoDay(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

} // namespace

QCoro::Task<KurikulumService::TeacherMonth> KurikulumService::getTeacherMonth(QDate month)
{
    // Both reads run on this copy, which lives in the frame until whenAll has finished, even if
    // the caller's service is gone by then.
    KurikulumService self = *this;
    auto [records, teachers] =
        co_await toolkit::whenAll(self.getTeacherAttendanceMonthly(month.year(), month.month()), self.getTeachers());
    co_return TeacherMonth{std::move(records), std::move(teachers)};
}

QCoro::Task<QList<TeacherAttendanceModel>> KurikulumService::getTeacherAttendanceMonthly(int year, int month)
{
    auto query = m_client->from(kTeacherAttendance).select(kTeacherAttendanceColumns);
    // Both ends are included, so monthEnd has to be the month's last day itself and not the first
    // day of the next month.
    query.gte(QStringLiteral("date"), isoDay(monthStart(year, month)))
        .lte(QStringLiteral("date"), isoDay(monthEnd(year, month)))
        .order(QStringLiteral("date"));
    co_return recordsOf<TeacherAttendanceModel>(co_await query.fetchAll());
}

QCoro::Task<QList<QJsonObject>> KurikulumService::getSchedulesForDay(int weekday)
{
    KurikulumService self = *this;
    // A failed read is logged and answered with an empty list, so a caller can't tell it from a
    // day without lessons.
    try {
        auto query = self.m_client->from(kSchedules).select(kDayScheduleColumns);
        query.eq(QStringLiteral("day"), weekday).order(QStringLiteral("start_time"));
        co_return wali_kelas_detail::plainRows(co_await query.fetchAll());
    } catch (const std::exception& e) {
        qCDebug(lcData) << "[KurikulumService] getSchedulesForDay failed:" << e.what();
    }
    co_return QList<QJsonObject>{};
}

QCoro::Task<QSet<QString>> KurikulumService::getUserIdsWithRole()
{
    KurikulumService self = *this;
    // Holds the ids of users with the fixed role "piket"; the role is not a parameter. The set
    // removes repeats, and on failure it comes back empty just as when nobody has the role.
    QSet<QString> ids;
    try {
        const QJsonValue rows =
            co_await self.m_client->rpc(QStringLiteral("get_users_by_role"), {{QStringLiteral("p_role"), "piket"}})
                .execute();
        for (const QJsonValue& row : rows.toArray()) {
            const QJsonValue id = row.toObject().value(QStringLiteral("id"));
            if (id.isString())
                ids.insert(id.toString());
        }
    } catch (const std::exception& e) {
        qCDebug(lcData) << "[KurikulumService] getUserIdsWithRole failed:" << e.what();
        ids.clear();
    }
    co_return ids;
}

// ---- Teacher attendance writes ------------------------------------------------------------------

QCoro::Task<> KurikulumService::updateTeacherAttendanceStatus(QString id, QString status, std::optional<QString> notes)
{
    try {
        // The note is sent along with every status, so a caller that wants to keep the stored text
        // has to pass it again.
        auto query = m_client->from(kTeacherAttendance)
                         .update({{QStringLiteral("status"), status}, {QStringLiteral("notes"), row::toJson(notes)}});
        query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        rethrowGuarded(kUpdateFailed);
    }
}

QCoro::Task<> KurikulumService::upsertTeacherAttendance(QDateTime date, std::optional<QString> notes, QString status,
                                                        QString teacherId, std::optional<QString> updatedBy)
{
    try {
        // The keys are the procedure's parameter names and must match its definition in the
        // database. The moment is reduced to its day, so two calls at different hours of one day
        // mean the same date.
        const QJsonObject params{
            {QStringLiteral("p_teacher_id"), teacherId},
            {QStringLiteral("p_date"), isoDay(date.date())},
            {QStringLiteral("p_status"), status},
            {QStringLiteral("p_notes"), row::toJson(notes)},
            {QStringLiteral("p_updated_by"), row::toJson(updatedBy)},
        };
        co_await m_client->rpc(QStringLiteral("upsert_teacher_attendance"), params).execute();
    } catch (...) {
        rethrowGuarded(kSaveFailed);
    }
}

QCoro::Task<> KurikulumService::upsertTeacherAttendanceBatch(QJsonArray records)
{
    // Nothing to write means no request at all; applyApprovedLeavesToMonth relies on this in a
    // month without approved leave.
    if (records.isEmpty())
        co_return;
    try {
        co_await m_client
            ->rpc(QStringLiteral("upsert_teacher_attendance_batch"), {{QStringLiteral("p_records"), records}})
            .execute();
    } catch (...) {
        rethrowGuarded(kSaveFailed);
    }
}

QCoro::Task<> KurikulumService::deleteTeacherAttendance(QDateTime date, QString teacherId)
{
    try {
        auto query = m_client->from(kTeacherAttendance).delete_();
        // The row is found by teacher and day and not by its id. Both filters are needed: with one
        // missing, the delete would reach a teacher's whole history or everybody's rows of that
        // day.
        query.eq(QStringLiteral("teacher_id"), teacherId)
            .eq(QStringLiteral("date"), isoDay(date.date()))
            .select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        rethrowGuarded(kDeleteFailed);
    }
}

QCoro::Task<int> KurikulumService::generateTeacherAttendance(QDateTime date, QString userId)
{
    Q_UNUSED(userId); // the database records the acting user from the session
    KurikulumService self = *this;
    // getTeachers brings its own fallback, so staff can still be listed when the procedure fails;
    // an error in the fallback read ends the call before anything is written.
    QList<UserModel> staff = co_await self.getTeachers();
    // Every listed member of staff but the foundation's, whatever the role and the day's lessons.
    co_return co_await insertMissingTeacherAttendance(self.m_client, isoDay(date.date()), std::move(staff),
                                                      [](const UserModel&) { return true; });
}

namespace {

// The month's days that the approved requests cover, as the "cuti" rows written for them, in the
// order of the requests and their days (a later request over the same day wins, as it would one
// call at a time).
QJsonArray leaveDaysOfMonth(const QList<TeacherLeaveModel>& leaves, int year, int month)
{
    // Requests may begin before the month or end after it, so each is cut to these bounds: leave
    // from 28 January to 3 February gives February three rows, the 1st to the 3rd, and January
    // four, the 28th to the 31st.
    const QDate first = KurikulumService::monthStart(year, month);
    const QDate last = KurikulumService::monthEnd(year, month);
    QJsonArray days;
    for (const TeacherLeaveModel& leave : leaves) {
        const QDate from = std::max(leave.startDate.date(), first);
        const QDate to = std::min(leave.endDate.date(), last);
        // The last day is included. A request that doesn't touch the month has its start after its
        // end once cut, so the loop adds nothing.
        for (QDate day = from; day <= to; day = day.addDays(1))
            days.append(
                QJsonObject{{QStringLiteral("teacher_id"), leave.teacherId},
                            {QStringLiteral("date"), isoDay(day)},
                            {QStringLiteral("status"), QStringLiteral("cuti")},
                            {QStringLiteral("notes"), QString(QStringLiteral("Cuti (auto): ") + leave.reason)}});
    }
    return days;
}

// Whether the month's rows already hold every day as writing `days` would leave it: the status
// and the note of the last row given for the day.
bool leaveDaysStored(const QJsonArray& days, const QList<TeacherAttendanceModel>& records)
{
    // Teacher and day together identify a row; the separator keeps the two parts of the key apart.
    const auto key = [](const QString& teacherId, const QString& day) -> QString {
        return teacherId + QLatin1Char('|') + day;
    };
    // insert replaces an earlier entry with the same key, so when two requests cover one day only
    // the later one is compared, matching the order in which leaveDaysOfMonth lists them.
    QHash<QString, QJsonObject> wanted;
    for (const QJsonValue& day : days) {
        const QJsonObject row = day.toObject();
        wanted.insert(
            key(row.value(QStringLiteral("teacher_id")).toString(), row.value(QStringLiteral("date")).toString()), row);
    }
    // The pointers refer to elements of `records`, which must stay unchanged while this map is in
    // use.
    QHash<QString, const TeacherAttendanceModel*> stored;
    for (const TeacherAttendanceModel& record : records)
        stored.insert(key(record.teacherId, isoDay(record.date.date())), &record);
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        const TeacherAttendanceModel* record = stored.value(it.key());
        // A missing row, another status or another note each count as not stored. So a covered day
        // that was edited by hand to a different status makes the caller send the leave rows
        // again. With no days wanted the loop doesn't run and the answer is true.
        if (!record || record->status != it->value(QStringLiteral("status")).toString()
            || record->notes != std::optional<QString>(it->value(QStringLiteral("notes")).toString()))
            return false;
    }
    return true;
}

} // namespace

// Wraps the leave read so that its failure carries the prefix of a failed save, because both
// callers read these requests in order to write attendance from them.
QCoro::Task<QList<TeacherLeaveModel>> KurikulumService::approvedLeavesToApply(int year, int month)
{
    KurikulumService self = *this;
    QList<TeacherLeaveModel> leaves;
    try {
        leaves = co_await self.getApprovedLeavesForMonth(year, month);
    } catch (...) {
        rethrowGuarded(kSaveFailed);
    }
    co_return leaves;
}

QCoro::Task<> KurikulumService::applyApprovedLeavesToMonth(int year, int month)
{
    KurikulumService self = *this;
    const QList<TeacherLeaveModel> leaves = co_await self.approvedLeavesToApply(year, month);
    // Every covered day in one call.
    co_await self.upsertTeacherAttendanceBatch(leaveDaysOfMonth(leaves, year, month));
}

QCoro::Task<KurikulumService::TeacherMonth> KurikulumService::getTeacherMonthWithLeaves(QDate month)
{
    // The copy serves three concurrent reads and then, when needed, a write and a second read.
    KurikulumService self = *this;
    const int year = month.year();
    const int number = month.month();
    // The tuple keeps the order of the arguments, so the std::get indices below must change with
    // it.
    auto read = co_await toolkit::whenAll(self.approvedLeavesToApply(year, number),
                                          self.getTeacherAttendanceMonthly(year, number), self.getTeachers());
    const QList<TeacherLeaveModel> leaves = std::move(std::get<0>(read));
    QList<TeacherAttendanceModel> records = std::move(std::get<1>(read));
    QList<UserModel> teachers = std::move(std::get<2>(read));
    // Once the month's leave is in its rows, opening the month again reads it in one round trip.
    const QJsonArray days = leaveDaysOfMonth(leaves, year, number);
    // The rows were read alongside the requests and so show the state before the batch. After a
    // write they are read again, otherwise the screen would miss the new "cuti" days; the teachers
    // need no second read.
    if (!leaveDaysStored(days, records)) {
        co_await self.upsertTeacherAttendanceBatch(days);
        records = co_await self.getTeacherAttendanceMonthly(year, number);
    }
    co_return TeacherMonth{std::move(records), std::move(teachers)};
}

// ---- Leave requests -----------------------------------------------------------------------------

QCoro::Task<QList<TeacherLeaveModel>> KurikulumService::getTeacherLeaves()
{
    auto query = m_client->from(kLeaves).select(kLeaveColumns);
    query.order(QStringLiteral("created_at"));
    co_return recordsOf<TeacherLeaveModel>(co_await query.fetchAll());
}

QCoro::Task<QList<TeacherLeaveModel>> KurikulumService::getTeacherLeavesForDate(QDateTime date)
{
    const QString day = isoDay(date.date());
    auto query = m_client->from(kLeaves).select(kLeaveColumns);
    // A request covers the day when it starts on or before it and ends on or after it, so its
    // first and last days both count.
    query.eq(QStringLiteral("status"), TeacherLeaveModel::kApproved)
        .lte(QStringLiteral("start_date"), day)
        .gte(QStringLiteral("end_date"), day);
    co_return recordsOf<TeacherLeaveModel>(co_await query.fetchAll());
}

QCoro::Task<QList<TeacherLeaveModel>> KurikulumService::getApprovedLeavesForMonth(int year, int month)
{
    auto query = m_client->from(kLeaves).select();
    // This is the overlap test for two ranges: start no later than the month's end, and end no
    // earlier than its start. Leave from 28 January to 3 February is found for both months;
    // leaveDaysOfMonth then cuts it.
    query.eq(QStringLiteral("status"), TeacherLeaveModel::kApproved)
        .lte(QStringLiteral("start_date"), isoDay(monthEnd(year, month)))
        .gte(QStringLiteral("end_date"), isoDay(monthStart(year, month)));
    co_return recordsOf<TeacherLeaveModel>(co_await query.fetchAll());
}

QCoro::Task<> KurikulumService::createTeacherLeave(TeacherLeaveModel leave)
{
    try {
        co_await m_client->from(kLeaves).insert(leave.toMap()).execute();
    } catch (...) {
        rethrowGuarded(kSaveFailed);
    }
}

// An empty result means this review was stored. A returned request means somebody else's review
// was there first, and it carries that review with the names for display.
QCoro::Task<std::optional<TeacherLeaveModel>> KurikulumService::reviewTeacherLeave(QString id, QString status,
                                                                                   QString reviewerId)
{
    KurikulumService self = *this;
    const QDateTime now = platform::Services::clock().now();
    const QJsonObject data{
        {QStringLiteral("status"), status},
        {QStringLiteral("reviewed_by"), reviewerId},
        {QStringLiteral("reviewed_at"), now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs)}};
    QJsonValue stored;
    try {
        // Only a waiting request takes the review: a second one, after another user's, changes
        // nothing and answers the review that stands.
        auto query = self.m_client->from(kLeaves).update(data);
        // The status filter is part of the update itself, so of two reviewers acting at once only
        // one can match the waiting row; reading first and updating afterwards would leave a gap
        // between them.
        query.eq(QStringLiteral("id"), id)
            .eq(QStringLiteral("status"), TeacherLeaveModel::kWaiting)
            .select(QStringLiteral("id"));
        if (!(co_await query.execute()).toArray().isEmpty())
            co_return std::nullopt;
        auto current = self.m_client->from(kLeaves).select(kLeaveColumns);
        // maybeSingle answers a missing row with null instead of an error, which lets the check
        // below tell a deleted request from a failed read.
        current.eq(QStringLiteral("id"), id).maybeSingle();
        stored = co_await current.execute();
    } catch (...) {
        rethrowWrite(kUpdateFailed);
    }
    // Thrown outside the try block, so this exception type reaches the caller as it is and doesn't
    // pass through rethrowWrite.
    if (!stored.isObject())
        throw RowGoneException(kUpdateFailed, QStringLiteral("pengajuan cuti ini sudah dihapus pengguna lain"));
    TeacherLeaveModel leave = TeacherLeaveModel::fromMap(stored.toObject());
    // The request still waits although the update matched nothing, so no other review explains the
    // result; returning it would wrongly present it as already reviewed.
    if (leave.status == TeacherLeaveModel::kWaiting)
        throw AppException(kUpdateFailed, noRowChangedText());
    co_return leave;
}

QCoro::Task<> KurikulumService::deleteTeacherLeave(QString id) { co_await _deleteWhereId(kLeaves, id); }
