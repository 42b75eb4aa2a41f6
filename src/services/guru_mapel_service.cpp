/*
 * Reads and writes a subject teacher's data in the database: classes taught, students, grades,
 * grade contracts, attendance, timetable and journal notes. Each method builds a query on one
 * shared client, awaits it and turns the JSON rows into models. Two of the reads that combine
 * several tables run them together through a retry helper, while writes go out once and hand their
 * failures to a common rethrow helper. An empty subject id is a real value throughout, standing
 * for rows whose subject is null. The most involved path works out each student's status for one
 * lesson from suspensions, the daily record and the day's earlier lessons.
 */
#include "services/guru_mapel_service.h"

#include "models/row_reader.h"
#include "models/skorsing_model.h"
#include "services/bk_service.h"
#include "services/wali_kelas_service_support.h"

#include "services/write_failures.h"
#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"
#include "supabase/supabase_exception.h"
#include "toolkit/async.h"

#include <QCoroTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <tuple>

namespace {

using wali_kelas_detail::rethrowWrite;

// Used on both teacher_assignments and schedules, so both tables must offer these columns and
// relations. The related class and subject arrive as nested objects, which assignmentOf flattens.
const QString kAssignmentColumns = QStringLiteral("class_id, subject_id, classes(name, code), subjects(name, code)");
const QString kScheduleColumns = QStringLiteral("*, classes(name, code), subjects(name, code)");
const QString kGradeColumns = QStringLiteral("*, students(full_name, nis)");

// Every row of a read, each made into a record by `fromMap`.
using wali_kelas_detail::recordsOf;

// "" stands for a slot without a subject.
void filterSubject(supabase::PostgrestFilterBuilder& query, const QString& subjectId)
{
    // In SQL an equality test against null is never true, so rows without a subject can only be
    // found with an IS NULL filter. Passing the empty id to eq would miss them.
    if (subjectId.isEmpty())
        query.isFilter(QStringLiteral("subject_id"), nullptr);
    else
        query.eq(QStringLiteral("subject_id"), subjectId);
}

// The grades of one class, subject, semester and year.
supabase::PostgrestFilterBuilder gradesOfTerm(supabase::SupabaseClient& client, const QString& columns,
                                              const QString& academicYear, const QString& classId, int semester,
                                              const QString& subjectId)
{
    // The query is returned unsent, so callers can still add filters and ordering. Filters add up:
    // getGrades narrows the result further by type, while getAllGradesForSummary keeps all types.
    auto query = client.from(QStringLiteral("grades")).select(columns);
    query.eq(QStringLiteral("class_id"), classId);
    filterSubject(query, subjectId);
    query.eq(QStringLiteral("semester"), semester).eq(QStringLiteral("academic_year"), academicYear);
    return query;
}

// Reads one key of a nested related record. The fallback is used when the relation is missing,
// null or not an object, and when the key itself is missing or null. For example, a row with
// classes = null and the fallback "-" gives "-", but an empty name that is present is returned as
// it is.
QJsonValue embeddedOr(const QJsonObject& row, const QString& resource, const QString& key, const QJsonValue& fallback)
{
    const QJsonValue embedded = row.value(resource);
    const QJsonValue value = embedded.isObject() ? embedded.toObject().value(key) : QJsonValue();
    return (value.isUndefined() || value.isNull()) ? fallback : value;
}

// Flattens a row of either source table into the shape that getMyAssignments returns and
// TeachingAssignmentModel::fromMap reads. Missing names become "-", while missing codes become
// null.
QJsonObject assignmentOf(const QJsonObject& row)
{
    // An undefined value would leave the key out of the new object, so it is turned into null to
    // keep subject_id present in every result.
    const QJsonValue subject = row.value(QStringLiteral("subject_id"));
    return {{QStringLiteral("class_id"), row.value(QStringLiteral("class_id"))},
            {QStringLiteral("subject_id"), subject.isUndefined() ? QJsonValue() : subject},
            {QStringLiteral("class_name"),
             embeddedOr(row, QStringLiteral("classes"), QStringLiteral("name"), QStringLiteral("-"))},
            {QStringLiteral("class_code"), embeddedOr(row, QStringLiteral("classes"), QStringLiteral("code"), {})},
            {QStringLiteral("subject_name"),
             embeddedOr(row, QStringLiteral("subjects"), QStringLiteral("name"), QStringLiteral("-"))},
            {QStringLiteral("subject_code"), embeddedOr(row, QStringLiteral("subjects"), QStringLiteral("code"), {})}};
}

// ISO text compares equal to the date columns used in the filters. An invalid QDate gives an empty
// string.
QString dayText(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

// Default wait between retries. The QCoro qualifier is essential, as an unqualified call would
// find this function again and recurse.
QCoro::Task<> sleepFor(std::chrono::milliseconds delay) { co_await QCoro::sleepFor(delay); }

} // namespace

GuruMapelService::GuruMapelService() : GuruMapelService(supabase::SupabaseClient::instance()) {}

GuruMapelService::GuruMapelService(supabase::SupabaseClient& client) : GuruMapelService(client, sleepFor) {}

// The client is held by pointer and not owned, so it must outlive the service and every copy of
// it. The wait function can be replaced, which lets a caller run the retry path without real
// delays.
GuruMapelService::GuruMapelService(supabase::SupabaseClient& client, RetryWait retryWait)
    : m_client(&client)
    , m_retryWait(std::move(retryWait))
{
}

// Decides whether a failed read is worth repeating. A NetworkException always is; other exceptions
// are judged by their message text.
bool GuruMapelService::isTransient(const std::exception& failure)
{
    if (dynamic_cast<const supabase::NetworkException*>(&failure))
        return true;
    // The text is lowered before the search, so every fragment in the list must be lower case to
    // match. "Connection Timed Out" is found this way.
    const QString text = QString::fromUtf8(failure.what()).toLower();
    static const QStringList fragments{QStringLiteral("522"),
                                       QStringLiteral("connection timed out"),
                                       QStringLiteral("connection closed"),
                                       QStringLiteral("timed out"),
                                       QStringLiteral("timeout"),
                                       QStringLiteral("socketexception")};
    return std::any_of(fragments.begin(), fragments.end(),
                       [&text](const QString& fragment) { return text.contains(fragment); });
}

// Runs the operation up to three times, waiting kRetryDelay after the first and second transient
// failures; the third failure goes to the caller. A failure that is not transient is rethrown at
// once. The operation is called afresh for each attempt, so it has to build its requests inside
// itself and must be harmless to repeat. That suits reads; a write that timed out may already have
// been applied.
template <typename T> QCoro::Task<T> GuruMapelService::_retry(std::function<QCoro::Task<T>()> operation) const
{
    constexpr int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        // C++ does not allow co_await inside a catch handler, so the handler only sets this flag
        // and the wait happens after it has ended.
        bool again = false;
        try {
            co_return co_await operation();
        } catch (const std::exception& e) {
            if (attempt >= kAttempts || !isTransient(e))
                throw;
            again = true;
        }
        if (again)
            co_await m_retryWait(kRetryDelay);
    }
}

// --- assignments, students, subjects ------------------------------------------------------------

QCoro::Task<QList<QJsonObject>> GuruMapelService::getMyAssignments(QString teacherId)
{
    // _retry is a member coroutine that still uses m_retryWait after a suspension, so the object
    // it runs on has to live until it finishes. Copies share the same client.
    GuruMapelService self = *this; // kept in this frame: the caller may drop its service meanwhile
    using Rows = std::tuple<QJsonArray, QJsonArray>;
    // Both reads run together and count as one operation: if either fails with a transient error,
    // both are sent again. Capturing self by reference works because this frame stays alive during
    // the await.
    const Rows rows = co_await self._retry<Rows>([&self, teacherId]() {
        auto assigned = self.m_client->from(QStringLiteral("teacher_assignments")).select(kAssignmentColumns);
        assigned.eq(QStringLiteral("user_id"), teacherId);
        auto timetabled = self.m_client->from(QStringLiteral("schedules")).select(kAssignmentColumns);
        timetabled.eq(QStringLiteral("teacher_id"), teacherId);
        return toolkit::whenAll(assigned.fetchAll(), timetabled.fetchAll());
    });

    QList<QJsonObject> assignments;
    QSet<QString> seen;
    // Assignments come first, so when the same class and subject also appear in the timetable, the
    // assignment row is the one kept. A teacher with five weekly lessons of one subject in one
    // class still gets a single entry.
    for (const QJsonArray& source : {std::get<0>(rows), std::get<1>(rows)}) {
        for (const QJsonValue& value : source) {
            const QJsonObject row = value.toObject();
            // A row without a subject shares its key with every subject-less row of its class.
            const QString key = row.value(QStringLiteral("class_id")).toString() + QLatin1Char('_')
                                + row.value(QStringLiteral("subject_id")).toString();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            assignments.append(assignmentOf(row));
        }
    }
    // Compares class names case-sensitively. The sort is stable, so entries of the same class keep
    // the order in which they were collected.
    std::stable_sort(assignments.begin(), assignments.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(QStringLiteral("class_name")).toString() < b.value(QStringLiteral("class_name")).toString();
    });
    co_return assignments;
}

QCoro::Task<QList<StudentModel>> GuruMapelService::getStudentsByClass(QString classId)
{
    auto query = m_client->from(QStringLiteral("students")).select(QStringLiteral("*, classes(name, code)"));
    query.eq(QStringLiteral("class_id"), classId).order(QStringLiteral("full_name"));
    QList<StudentModel> students = recordsOf<StudentModel>(co_await query.fetchAll());
    // The database order may follow different rules for upper and lower case, so the list is
    // sorted again on lowered names. A plain comparison would put "Zaki" before "budi". Names that
    // differ only in case keep the database order.
    std::stable_sort(students.begin(), students.end(), [](const StudentModel& a, const StudentModel& b) {
        return a.fullName.toLower() < b.fullName.toLower();
    });
    co_return students;
}

QCoro::Task<QList<SubjectModel>> GuruMapelService::getSubjects()
{
    auto query = m_client->from(QStringLiteral("subjects")).select(QStringLiteral("*"));
    query.order(QStringLiteral("name"));
    co_return recordsOf<SubjectModel>(co_await query.fetchAll());
}

// --- grades and contracts -----------------------------------------------------------------------

QCoro::Task<QList<GradeModel>> GuruMapelService::getGrades(QString academicYear, QString classId, int semester,
                                                           QString subjectId, QString type)
{
    auto query = gradesOfTerm(*m_client, kGradeColumns, academicYear, classId, semester, subjectId);
    query.eq(QStringLiteral("type"), type).order(QStringLiteral("label")).order(QStringLiteral("date"));
    QList<GradeModel> grades = recordsOf<GradeModel>(co_await query.fetchAll());
    // Groups the grades by student name. Because the sort is stable, each name's grades stay in
    // the label and date order set by the query; an unstable sort would lose it. Grades without a
    // student name compare as empty text and come first.
    std::stable_sort(grades.begin(), grades.end(), [](const GradeModel& a, const GradeModel& b) {
        return a.studentName.value_or(QString()) < b.studentName.value_or(QString());
    });
    co_return grades;
}

QCoro::Task<QList<GradeModel>> GuruMapelService::getAllGradesForSummary(QString academicYear, QString classId,
                                                                        int semester, QString subjectId)
{
    auto query = gradesOfTerm(*m_client, kGradeColumns, academicYear, classId, semester, subjectId);
    query.order(QStringLiteral("label")).order(QStringLiteral("student_id"));
    co_return recordsOf<GradeModel>(co_await query.fetchAll());
}

// Having no contract is a normal result, not an error: maybeSingle accepts zero rows, the answer
// is then not an object, and nullopt is returned.
QCoro::Task<std::optional<GradeContractModel>> GuruMapelService::getGradeContract(QString academicYear, QString classId,
                                                                                  int semester, QString subjectId)
{
    auto query = m_client->from(QStringLiteral("grade_contracts")).select(QStringLiteral("*"));
    query.eq(QStringLiteral("class_id"), classId);
    filterSubject(query, subjectId);
    query.eq(QStringLiteral("semester"), semester).eq(QStringLiteral("academic_year"), academicYear).maybeSingle();
    const QJsonValue found = co_await query.execute();
    if (!found.isObject())
        co_return std::nullopt;
    co_return GradeContractModel::fromMap(found.toObject());
}

QCoro::Task<GradeContractModel> GuruMapelService::upsertGradeContract(GradeContractModel contract)
{
    QJsonValue stored;
    try {
        // The conflict columns are the same four that getGradeContract filters on, so saving again
        // for the same class, subject, semester and year targets the existing contract instead of
        // adding another.
        auto query = m_client->from(QStringLiteral("grade_contracts"))
                         .upsert(contract.toMap(), QStringLiteral("class_id,subject_id,semester,academic_year"));
        // Asks for the stored row back, so the caller receives the contract as the database holds
        // it, including values filled in there.
        query.select().single();
        stored = co_await query.execute();
    } catch (...) {
        rethrowWrite(kSaveFailed);
    }
    // Converted outside the try block, so an error while reading the answer is not reported as a
    // failed save.
    co_return GradeContractModel::fromMap(stored.toObject());
}

QCoro::Task<> GuruMapelService::upsertGrade(GradeModel grade)
{
    try {
        // The conflict columns name neither class nor type. A grade's identity here is its
        // student, subject, label, semester and year.
        co_await m_client->from(QStringLiteral("grades"))
            .upsert(grade.toMap(), QStringLiteral("student_id, subject_id, label, semester, academic_year"))
            .execute();
    } catch (...) {
        rethrowWrite(kSaveFailed);
    }
}

// Deletes a whole column of grades, one label for every student of the class, and returns how many
// rows went. The type is not part of the filter, so grades sharing the label are removed whatever
// their type. Zero means nothing matched and is not treated as a failure, unlike in deleteJournal.
QCoro::Task<int> GuruMapelService::deleteGradesByLabel(QString academicYear, QString classId, int semester,
                                                       QString subjectId, QString label)
{
    QJsonValue deleted;
    try {
        auto query = m_client->from(QStringLiteral("grades")).delete_();
        query.eq(QStringLiteral("class_id"), classId);
        filterSubject(query, subjectId);
        // Selecting the id makes the delete answer with the removed rows; the count below is the
        // length of that list.
        query.eq(QStringLiteral("semester"), semester)
            .eq(QStringLiteral("academic_year"), academicYear)
            .eq(QStringLiteral("label"), label)
            .select(QStringLiteral("id"));
        deleted = co_await query.execute();
    } catch (...) {
        rethrowWrite(kDeleteFailed);
    }
    co_return int(deleted.toArray().size());
}

// --- attendance and permissions -----------------------------------------------------------------

QCoro::Task<QList<TeachingAssignmentModel>> GuruMapelService::getMyTeachingAssignments(QString teacherId)
{
    GuruMapelService self = *this; // kept in this frame: the caller may drop its service meanwhile
    const QList<QJsonObject> rows = co_await self.getMyAssignments(teacherId);
    QList<TeachingAssignmentModel> assignments;
    assignments.reserve(rows.size());
    for (const QJsonObject& row : rows)
        assignments.append(TeachingAssignmentModel::fromMap(row));
    co_return assignments;
}

QCoro::Task<QList<AttendanceModel>> GuruMapelService::getDailyAttendance(QString classId, QString date)
{
    // The inner join matters: with it, a filter on the student's class removes the attendance row
    // itself. With a plain embed, rows of other classes would still come back, only without their
    // student.
    auto query =
        m_client->from(QStringLiteral("attendance"))
            .select(QStringLiteral("id, student_id, date, status, notes, is_manual, students!inner(class_id)"));
    query.eq(QStringLiteral("students.class_id"), classId).eq(QStringLiteral("date"), date);
    co_return recordsOf<AttendanceModel>(co_await query.fetchAll());
}

// A request counts as active while no actual return time is recorded and its status is not
// "ditolak". Since SQL comparisons with null are not true, a request whose status is null is left
// out too.
QCoro::Task<QList<PermissionRequestModel>> GuruMapelService::getActivePermissionsByClass(QString classId)
{
    auto query = m_client->from(QStringLiteral("permission_requests"))
                     .select(QStringLiteral("*, students(full_name, nis, nisn, classes(name))"));
    query.eq(QStringLiteral("students.class_id"), classId)
        .isFilter(QStringLiteral("actual_return_time"), nullptr)
        .neq(QStringLiteral("status"), QStringLiteral("ditolak"))
        .order(QStringLiteral("departure_time"));
    co_return recordsOf<PermissionRequestModel>(co_await query.fetchAll());
}

// Builds one row per student of the class for one lesson, in the order of getStudentsByClass. A
// suspension overrides everything; otherwise the lesson's own recorded status wins, then the
// latest earlier lesson of that day, then the daily record, and finally "hadir". periodStatus
// stays empty when nothing has been recorded for this lesson, which lets the caller tell a saved
// status from a suggested one.
QCoro::Task<QList<PeriodAttendanceRow>> GuruMapelService::getPeriodAttendance(QString classId, QDate date,
                                                                              QString scheduleId)
{
    GuruMapelService self = *this; // kept in this frame: the caller may drop its service meanwhile
    const QString day = dayText(date);
    // Has to finish before the reads below, because the suspension lookup needs the student ids.
    const QList<StudentModel> students = co_await self.getStudentsByClass(classId);
    QStringList studentIds;
    for (const StudentModel& s : students)
        studentIds.append(s.id);

    // Declared in this frame because the retried operation refers to it on every attempt.
    BkService bk(*self.m_client);
    using Reads = std::tuple<QJsonArray, QJsonArray, QJsonValue, QList<SkorsingModel>>;
    const Reads reads = co_await self._retry<Reads>([&self, &bk, classId, day, scheduleId, studentIds]() {
        auto daily =
            self.m_client->from(QStringLiteral("attendance")).select(QStringLiteral("student_id, status, notes"));
        daily.eq(QStringLiteral("class_id"), classId).eq(QStringLiteral("date"), day);
        // Every class's rows of the date come back; only the class's students are used.
        auto periods = self.m_client->from(QStringLiteral("student_period_attendance"))
                           .select(QStringLiteral("student_id, status, schedule_id, schedules!inner(start_time)"));
        periods.eq(QStringLiteral("date"), day);
        auto entry = self.m_client->from(QStringLiteral("schedules")).select(QStringLiteral("start_time"));
        entry.eq(QStringLiteral("id"), scheduleId).maybeSingle();
        return toolkit::whenAll(daily.fetchAll(), periods.fetchAll(), entry.execute(),
                                bk.getSkorsingAktifForStudents(studentIds));
    });
    const auto& [dailyRows, periodRows, entry, suspensions] = reads;

    // Only lessons that start before this time can pass their status on. If the schedule id
    // matches no row, the end of the day is used, so nearly every recorded lesson of the date
    // counts as earlier. Times are compared as text, which gives the right order as long as they
    // share the zero-padded form: "07:00:00" is less than "10:00:00".
    const QString cutOff =
        entry.isObject() ? entry.toObject().value(QStringLiteral("start_time")).toString() : QStringLiteral("23:59:59");
    QSet<QString> suspended;
    // The lookup may return suspensions that do not include the requested date, so each one is
    // checked before the student is marked.
    for (const SkorsingModel& s : suspensions) {
        if (s.covers(date))
            suspended.insert(s.studentId);
    }
    QHash<QString, QString> dailyStatus;
    for (const QJsonValue& v : dailyRows) {
        const QJsonObject r = v.toObject();
        // If a student has more than one daily record for the date, the last row read replaces the
        // earlier ones.
        dailyStatus.insert(r.value(QStringLiteral("student_id")).toString(),
                           r.value(QStringLiteral("status")).toString());
    }
    struct PeriodRow {
        QString startTime;
        QString scheduleId;
        QString status;
    };
    QHash<QString, QList<PeriodRow>> periodsOf;
    for (const QJsonValue& v : periodRows) {
        const QJsonObject r = v.toObject();
        // A period without a start time gets empty text, which sorts before all real times and so
        // can only supply a status that later periods override.
        periodsOf[r.value(QStringLiteral("student_id")).toString()].append(
            {embeddedOr(r, QStringLiteral("schedules"), QStringLiteral("start_time"), QString()).toString(),
             r.value(QStringLiteral("schedule_id")).toString(), r.value(QStringLiteral("status")).toString()});
    }

    QList<PeriodAttendanceRow> result;
    result.reserve(students.size());
    for (const StudentModel& student : students) {
        PeriodAttendanceRow row{student, QStringLiteral("hadir"), std::nullopt, false, std::nullopt};
        // Both statuses are set and the row is locked without looking at recorded attendance, so a
        // status saved earlier for this lesson does not show for a suspended student.
        if (suspended.contains(student.id)) {
            row.baseStatus = QStringLiteral("skor");
            row.periodStatus = QStringLiteral("skor");
            row.isSkorsing = true;
            row.lockReason = QStringLiteral("BO");
            result.append(row);
            continue;
        }
        QList<PeriodRow> own = periodsOf.value(student.id);
        // The query sets no order, and the loop below relies on ascending start times so that the
        // last assignment to carried comes from the latest earlier lesson.
        std::stable_sort(own.begin(), own.end(),
                         [](const PeriodRow& a, const PeriodRow& b) { return a.startTime < b.startTime; });
        QString carried = dailyStatus.value(student.id, QStringLiteral("hadir"));
        for (const PeriodRow& period : own) {
            // Strictly earlier, so the lesson itself and others starting at the same moment are
            // not carried. Say the daily status is "hadir" and the student has "sakit" at 07:00:00
            // and "izin" at 08:30:00. For a lesson at 10:00:00 with no record, carried ends as
            // "izin"; for one at 08:30:00 it ends as "sakit".
            if (period.startTime < cutOff)
                carried = period.status;
            // Matched by id and not by time, so the lesson's own record is found even when another
            // lesson starts at the same time.
            if (period.scheduleId == scheduleId)
                row.periodStatus = period.status;
        }
        row.baseStatus = row.periodStatus.value_or(carried);
        result.append(row);
    }
    co_return result;
}

// --- timetable ----------------------------------------------------------------------------------

QCoro::Task<QList<ScheduleModel>> GuruMapelService::getSchedulesForAssignment(QString classId, QString subjectId)
{
    auto query = m_client->from(QStringLiteral("schedules")).select(kScheduleColumns);
    query.eq(QStringLiteral("class_id"), classId);
    // An empty subject id selects the class's timetable slots that have no subject, not the slots
    // of all subjects.
    filterSubject(query, subjectId);
    query.order(QStringLiteral("day")).order(QStringLiteral("start_time"));
    co_return recordsOf<ScheduleModel>(co_await query.fetchAll());
}

// Returns the class's slots for the day across all teachers and subjects, including those without
// a subject.
QCoro::Task<QList<ScheduleModel>> GuruMapelService::getClassSchedulesForDay(QString classId, int day)
{
    auto query = m_client->from(QStringLiteral("schedules")).select(kScheduleColumns);
    query.eq(QStringLiteral("class_id"), classId).eq(QStringLiteral("day"), day).order(QStringLiteral("start_time"));
    co_return recordsOf<ScheduleModel>(co_await query.fetchAll());
}

QCoro::Task<QList<ScheduleModel>> GuruMapelService::getMySchedules(QString teacherId)
{
    auto query = m_client->from(QStringLiteral("schedules"))
                     .select(QStringLiteral("*, classes(name, code), subjects(name, code), activity"));
    query.eq(QStringLiteral("teacher_id"), teacherId).order(QStringLiteral("day")).order(QStringLiteral("start_time"));
    co_return recordsOf<ScheduleModel>(co_await query.fetchAll());
}

// --- journal ------------------------------------------------------------------------------------

QCoro::Task<QList<StudentJournalModel>> GuruMapelService::getJournals(QString classId, QString subjectId)
{
    auto query = m_client->from(QStringLiteral("student_journals"))
                     .select(QStringLiteral("*, students(full_name, nis, nisn), subjects(name), users(full_name)"));
    // Notes are limited by class and subject but not by author, so those written by other teachers
    // are included, with the writer's name from the users relation.
    query.eq(QStringLiteral("class_id"), classId);
    filterSubject(query, subjectId);
    query.order(QStringLiteral("date"));
    co_return recordsOf<StudentJournalModel>(co_await query.fetchAll());
}

QCoro::Task<> GuruMapelService::createJournal(StudentJournalModel entry)
{
    try {
        // A plain insert, so saving the same entry twice is not merged into one note the way a
        // repeated grade or contract is.
        co_await m_client->from(QStringLiteral("student_journals")).insert(entry.toMap()).execute();
    } catch (...) {
        rethrowWrite(kSaveFailed);
    }
}

QCoro::Task<> GuruMapelService::deleteJournal(QString id)
{
    try {
        auto query = m_client->from(QStringLiteral("student_journals")).delete_();
        // Selecting the id makes the delete answer with the removed rows, which is what the check
        // below examines. The check sits inside the try block, so its failure takes the same route
        // as a failed request.
        query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
        // A note the access rules hide from the user is not deleted and answers with no rows.
        requireWritten(co_await query.execute());
    } catch (...) {
        rethrowWrite(kDeleteFailed);
    }
}
