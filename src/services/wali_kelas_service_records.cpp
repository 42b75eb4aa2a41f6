// The homeroom data service's dashboard counts and today's lists, the class's achievement and
// misconduct records, Quran readings and memorisations, data verifications and today's absences.
#include "services/wali_kelas_service.h"

#include "models/memorization_model.h"
#include "models/quran_reading_model.h"
#include "models/skorsing_model.h"
#include "models/student_record_model.h"
#include "services/wali_kelas_service_support.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"

#include <QTime>

namespace {

using wali_kelas_detail::modelRows;
using wali_kelas_detail::plainRows;
using wali_kelas_detail::rethrowWrite;

// For queries filtered by a column of students: `!inner` drops the rows whose student doesn't
// match. With a plain join such a filter would only blank the nested student and keep the row.
const QString kStudentInner = QStringLiteral("*, students!inner(full_name, nis, nisn)");
// For queries filtered by the row's own student_id, where the student is just extra data and needs
// no inner join.
const QString kStudentJoin = QStringLiteral("*, students(full_name, nis, nisn)");

// Takes the date from the platform clock service, so the queries for today in this file share one
// source for the day.
QDate recordsToday() { return platform::Services::clock().currentDate(); }

} // namespace

// Gives a half-open range: the first moment belongs to the day, the second already to the next. In
// UTC+7 these are 17:00 UTC of the day before and 17:00 UTC of the day itself. The end is built
// from the next calendar date, not by adding 24 hours, so a day with a clock change keeps its true
// length.
std::pair<QDateTime, QDateTime> WaliKelasService::localDayBounds(const QDate& day)
{
    return {QDateTime(day, QTime(0, 0)).toUTC(), QDateTime(day.addDays(1), QTime(0, 0)).toUTC()};
}

// ---- Counts and today's lists -----------------------------------------------------------------

QCoro::Task<int> WaliKelasService::getTodayAttendanceCount(QString classId)
{
    // Counts attendance rows of whatever status, not just the present ones. The class is known
    // only through the student, hence the inner join; the rows are fetched and counted here.
    auto query = m_client->from(QStringLiteral("attendance")).select(QStringLiteral("id, students!inner(class_id)"));
    query.eq(QStringLiteral("students.class_id"), classId)
        .eq(QStringLiteral("date"), AttendanceModel::formatDate(recordsToday()));
    co_return int((co_await query.fetchAll()).size());
}

QCoro::Task<QList<SkorsingModel>> WaliKelasService::getTodaySkorsing(QString classId)
{
    const QString day = AttendanceModel::formatDate(recordsToday());
    auto query = m_client->from(QStringLiteral("bk_skorsing"))
                     .select(QStringLiteral("*, students!inner(full_name, nis, nisn, classes(name))"));
    // Both ends are inclusive: a period from the 3rd to the 5th is listed on the 3rd, 4th and 5th
    // and gone on the 6th. One that starts and ends today is listed too.
    query.eq(QStringLiteral("status"), QStringLiteral("aktif"))
        .eq(QStringLiteral("students.class_id"), classId)
        .lte(QStringLiteral("tanggal_mulai"), day)
        .gte(QStringLiteral("tanggal_selesai"), day)
        .order(QStringLiteral("tanggal_mulai"));
    co_return modelRows<SkorsingModel>(co_await query.fetchAll());
}

QCoro::Task<QList<PermissionRequestModel>> WaliKelasService::getTodayPermissions(QString classId)
{
    // The local day, not the UTC day that bears its date: a departure at 06:30 in UTC+7 is
    // 23:30 UTC of the day before and still today's.
    const auto [start, next] = localDayBounds(recordsToday());
    auto query = m_client->from(QStringLiteral("permission_requests"))
                     .select(QStringLiteral("*, students!inner(full_name, nis, nisn, classes(name))"));
    // `gte` with `lt` matches the half-open bounds: a departure at exactly local midnight belongs
    // to the day that begins then and is not listed on two days.
    query.eq(QStringLiteral("students.class_id"), classId)
        .gte(QStringLiteral("departure_time"), PermissionRequestModel::toUtcText(start))
        .lt(QStringLiteral("departure_time"), PermissionRequestModel::toUtcText(next))
        .order(QStringLiteral("departure_time"));
    co_return modelRows<PermissionRequestModel>(co_await query.fetchAll());
}

namespace {
// Shared by the misconduct and achievement counts, which differ only in the `type` they pass. As
// in the attendance count, the class filter works through the inner join and the fetched rows are
// counted.
QCoro::Task<int> recordCount(supabase::SupabaseClient& client, QString classId, QString type)
{
    auto query = client.from(QStringLiteral("student_records")).select(QStringLiteral("id, students!inner(class_id)"));
    query.eq(QStringLiteral("students.class_id"), classId).eq(QStringLiteral("type"), type);
    co_return int((co_await query.fetchAll()).size());
}
} // namespace

QCoro::Task<int> WaliKelasService::getMisconductCount(QString classId)
{
    co_return co_await recordCount(*m_client, classId, QStringLiteral("pelanggaran"));
}

QCoro::Task<int> WaliKelasService::getAchievementCount(QString classId)
{
    co_return co_await recordCount(*m_client, classId, QStringLiteral("prestasi"));
}

// ---- Achievement and misconduct records -------------------------------------------------------

QCoro::Task<> WaliKelasService::createStudentRecord(StudentRecordModel record)
{
    try {
        // No ids are asked back, unlike in deleteRow: an insert that the backend refuses comes as
        // an error, while a delete that matches nothing does not.
        co_await m_client->from(QStringLiteral("student_records")).insert(record.toMap()).execute();
    } catch (...) {
        rethrowWrite(QStringLiteral("Gagal menambah data: "));
    }
}

namespace {
// Deletes the row `id` of `table`; a row the caller may not remove (or that is gone) is refused.
QCoro::Task<> deleteRow(supabase::SupabaseClient& client, QString table, QString id)
{
    try {
        auto query = client.from(table).delete_();
        query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
        // Must run inside the try, so that the exception for an empty reply gets the delete prefix
        // from rethrowWrite.
        requireWritten(co_await query.execute());
    } catch (...) {
        rethrowWrite(QStringLiteral("Gagal menghapus data: "));
    }
}
} // namespace

QCoro::Task<> WaliKelasService::deleteStudentRecord(QString recordId)
{
    co_await deleteRow(*m_client, QStringLiteral("student_records"), recordId);
}

// ---- Quran reading and memorisation -----------------------------------------------------------

QCoro::Task<QList<QuranReadingModel>> WaliKelasService::getQuranReadings(QString classId)
{
    // Readings carry no class of their own here, so the class is matched on the joined student.
    auto query = m_client->from(QStringLiteral("quran_readings")).select(kStudentInner);
    query.eq(QStringLiteral("students.class_id"), classId).order(QStringLiteral("date"));
    co_return modelRows<QuranReadingModel>(co_await query.fetchAll());
}

QCoro::Task<QList<QuranReadingModel>> WaliKelasService::getQuranReadingsByStudent(QString studentId)
{
    auto query = m_client->from(QStringLiteral("quran_readings")).select(kStudentJoin);
    query.eq(QStringLiteral("student_id"), studentId).order(QStringLiteral("date"));
    co_return modelRows<QuranReadingModel>(co_await query.fetchAll());
}

// Finds which of the given students have at least one reading with a surah filled in. The set
// holds each student once, however many readings match.
QCoro::Task<QSet<QString>> WaliKelasService::getQuranReadingStudentIds(QStringList studentIds)
{
    QSet<QString> found;
    // With no students there is nothing to ask, so no request with an empty `in` list is sent.
    if (studentIds.isEmpty())
        co_return found;
    QList<supabase::FilterValue> ids;
    for (const QString& id : studentIds)
        ids.append(id);
    auto query = m_client->from(QStringLiteral("quran_readings")).select(QStringLiteral("student_id, surah"));
    query.inFilter(QStringLiteral("student_id"), ids);
    for (const QJsonValue& v : co_await query.fetchAll()) {
        const QJsonObject row = v.toObject();
        // A null or missing surah reads as an empty text and doesn't count. A student with one
        // blank reading and two filled ones is found; a student with only the blank one is not.
        if (!row.value(QStringLiteral("surah")).toString().isEmpty())
            found.insert(row.value(QStringLiteral("student_id")).toString());
    }
    co_return found;
}

// The id decides the path: a filled one updates that row, an empty one inserts a new row. What
// comes back is the model as it was passed in, so after an insert its id is still empty; read the
// list again to get the stored id.
QCoro::Task<QuranReadingModel> WaliKelasService::saveQuranReading(QuranReadingModel reading)
{
    try {
        if (!reading.id.isEmpty()) {
            auto query = m_client->from(QStringLiteral("quran_readings")).update(reading.toMap());
            query.eq(QStringLiteral("id"), reading.id).select(QStringLiteral("id"));
            // An update of a reading that was deleted meanwhile fails here instead of passing as
            // saved. The insert below needs no such check.
            requireWritten(co_await query.execute());
        } else {
            co_await m_client->from(QStringLiteral("quran_readings")).insert(reading.toMap()).execute();
        }
    } catch (...) {
        rethrowWrite(QStringLiteral("Gagal menyimpan data: "));
    }
    co_return reading;
}

QCoro::Task<> WaliKelasService::deleteQuranReading(QString readingId)
{
    co_await deleteRow(*m_client, QStringLiteral("quran_readings"), readingId);
}

QCoro::Task<QList<MemorizationModel>> WaliKelasService::getMemorizationsByStudent(QString studentId)
{
    auto query = m_client->from(QStringLiteral("memorizations")).select(kStudentJoin);
    query.eq(QStringLiteral("student_id"), studentId).order(QStringLiteral("date"));
    co_return modelRows<MemorizationModel>(co_await query.fetchAll());
}

// A backend error reaches the caller as an AppException with the insert prefix, while the read
// methods of this service let it through unwrapped.
QCoro::Task<> WaliKelasService::createMemorization(MemorizationModel memorization)
{
    try {
        co_await m_client->from(QStringLiteral("memorizations")).insert(memorization.toMap()).execute();
    } catch (...) {
        rethrowWrite(QStringLiteral("Gagal menambah data: "));
    }
}

QCoro::Task<> WaliKelasService::deleteMemorization(QString memorizationId)
{
    co_await deleteRow(*m_client, QStringLiteral("memorizations"), memorizationId);
}

// ---- Data verifications -----------------------------------------------------------------------

QCoro::Task<std::optional<QJsonObject>> WaliKelasService::getVerification(QString studentId)
{
    auto query = m_client->from(QStringLiteral("student_verifications")).select(QStringLiteral("*"));
    // Relies on there being at most one row per student, which upsertVerification keeps by using
    // student_id as its conflict key.
    query.eq(QStringLiteral("student_id"), studentId).maybeSingle();
    const QJsonValue found = co_await query.execute();
    // A student without a verification is a normal result and gives nullopt; a backend error is
    // thrown by the await above.
    if (!found.isObject())
        co_return std::nullopt;
    co_return found.toObject();
}

// Inserts the student's row or updates the existing one, so `values` must hold student_id. The
// conflict key needs a unique constraint on that column in the database.
QCoro::Task<> WaliKelasService::upsertVerification(QJsonObject values)
{
    try {
        co_await m_client->from(QStringLiteral("student_verifications"))
            .upsert(values, QStringLiteral("student_id"))
            .execute();
    } catch (...) {
        rethrowWrite(QStringLiteral("Gagal menyimpan data: "));
    }
}

// ---- Today's absent students ------------------------------------------------------------------

QCoro::Task<QList<QJsonObject>> WaliKelasService::getAbsentStudentsWithSubject(QString classId)
{
    auto query =
        m_client->from(QStringLiteral("attendance"))
            .select(QStringLiteral(
                "id, student_id, status, notes, date, students!inner(full_name, nis, nisn, class_id, classes(name))"));
    // The status list decides who counts as absent. It also takes in `hadir_tidak_lengkap`, while
    // a row with a status outside the list is left out, and so is a student who has no attendance
    // row today. A new kind of absence must be added here to show up.
    query.eq(QStringLiteral("students.class_id"), classId)
        .eq(QStringLiteral("date"), AttendanceModel::formatDate(recordsToday()))
        .inFilter(QStringLiteral("status"),
                  {QStringLiteral("sakit"), QStringLiteral("izin"), QStringLiteral("absen"), QStringLiteral("cuti"),
                   QStringLiteral("pulang_izin"), QStringLiteral("pulang_sakit"), QStringLiteral("skor"),
                   QStringLiteral("hadir_tidak_lengkap")})
        .order(QStringLiteral("students(full_name)"));
    // The rows stay plain JSON, so the nested student and class objects reach the caller as they
    // came.
    co_return plainRows(co_await query.fetchAll());
}
