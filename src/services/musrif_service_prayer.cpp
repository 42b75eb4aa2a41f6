// Prayer attendance of one prayer and day, and the girls' standing "mm" flag.
#include "services/musrif_service.h"

#include "services/musrif_service_support.h"
#include "services/write_failures.h"

#include "supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonValue>
#include <algorithm>

namespace {

// Reads, writes and clears the prayer marks of a group of students for one prayer and day, and
// reads and sets the flag kept in students.mm_active. The read and the delete narrow
// prayer_attendance by the same prayer, day text and ids, so both address the same marks, while
// writing goes through a database function. The methods share no state and can be called in any
// order.
QString prayerDayText(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

} // namespace

QCoro::Task<QList<PrayerAttendanceModel>> MusrifService::getPrayerAttendance(QDate date, QStringList studentIds,
                                                                             QString prayerType)
{
    if (studentIds.isEmpty())
        co_return QList<PrayerAttendanceModel>();
    auto query =
        m_client->from(QStringLiteral("prayer_attendance")).select(QStringLiteral("*, students(full_name, nis, nisn)"));
    query.eq(QStringLiteral("prayer_type"), prayerType)
        .eq(QStringLiteral("date"), prayerDayText(date))
        .inFilter(QStringLiteral("student_id"), musrif_detail::idValues(studentIds))
        .order(QStringLiteral("students(full_name)"));
    QList<PrayerAttendanceModel> marks = musrif_detail::records<PrayerAttendanceModel>(co_await query.fetchAll());
    // Turns the backend's descending order into an ascending one. The comparison goes by character
    // code, so "Zaki" comes before "ahmad"; a mark without a student name counts as empty text and
    // comes first, and equal names keep the order received.
    std::stable_sort(marks.begin(), marks.end(), [](const PrayerAttendanceModel& a, const PrayerAttendanceModel& b) {
        return a.studentName.value_or(QString()) < b.studentName.value_or(QString());
    });
    co_return marks;
}

QCoro::Task<> MusrifService::upsertPrayerAttendanceBatch(QList<QJsonObject> rows)
{
    if (rows.isEmpty())
        co_return;
    QJsonArray records;
    for (const QJsonObject& row : rows)
        records.append(row);
    try {
        // The whole batch travels as one JSON array in one request, so an error raised by the
        // function undoes all its rows together.
        co_await m_client
            ->rpc(QStringLiteral("upsert_prayer_attendance_batch"), {{QStringLiteral("p_records"), records}})
            .execute();
    } catch (...) {
        musrif_detail::rethrowWrite(kSaveFailed);
    }
}

QCoro::Task<> MusrifService::deletePrayerAttendance(QDate date, QString prayerType, QStringList studentIds)
{
    if (studentIds.isEmpty())
        co_return;
    try {
        auto query = m_client->from(QStringLiteral("prayer_attendance")).delete_();
        query.eq(QStringLiteral("prayer_type"), prayerType)
            .eq(QStringLiteral("date"), prayerDayText(date))
            .inFilter(QStringLiteral("student_id"), musrif_detail::idValues(studentIds));
        // The number of deleted rows is not checked: clearing a prayer that has no marks yet
        // succeeds.
        co_await query.execute();
    } catch (...) {
        musrif_detail::rethrowWrite(kDeleteFailed);
    }
}

QCoro::Task<QList<StudentModel>> MusrifService::getMmStudents(QStringList studentIds)
{
    if (studentIds.isEmpty())
        co_return QList<StudentModel>();
    try {
        auto query = m_client->from(QStringLiteral("students"))
                         .select(QStringLiteral("id, full_name, gender, mm_active, classes(name, code, grade)"));
        // Filter values are sent as text, hence "true" here, while setMmStatus writes a JSON
        // boolean.
        query.eq(QStringLiteral("mm_active"), QStringLiteral("true"))
            .inFilter(QStringLiteral("id"), musrif_detail::idValues(studentIds));
        co_return musrif_detail::records<StudentModel>(co_await query.fetchAll());
    } catch (...) {
        musrif_detail::rethrowBackend(QStringLiteral("Gagal mengambil data MM: "));
    }
}

QCoro::Task<> MusrifService::setMmStatus(QString studentId, bool active)
{
    try {
        auto query = m_client->from(QStringLiteral("students")).update({{QStringLiteral("mm_active"), active}});
        // Asking for the id back makes the reply list the changed rows, which requireWritten needs
        // to notice that none was changed.
        query.eq(QStringLiteral("id"), studentId).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        musrif_detail::rethrowBackend(QStringLiteral("Gagal update status MM: "));
    }
}
