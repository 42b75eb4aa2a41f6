/*
 * Reads the rows and counts behind the reports and writes the office inventory. A list method
 * builds a PostgREST query with its embedded tables, fetches it whole or up to a limit through
 * firstRows, and as a rule turns the JSON rows into models with recordsOf. The count methods go
 * through headOf and exactCount and fetch no models. Asset writes put an Indonesian prefix on a
 * failure, while reads and counts let theirs pass. No method leaves state behind for another, so
 * calls may come in any order.
 */
#include "services/reporting_service.h"

#include "helpers/month_window.h"
#include "models/row_reader.h"
#include "services/wali_kelas_service_support.h"

#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <algorithm>

namespace {

// The hosted service's reply cap: a larger limit is read in pages of this size.
constexpr int kPage = 1000;

// The cap of the "recent" reads.
constexpr int kRecentRows = 500;

// Shared by both programme reads so that they fill the model alike. The outer classes is the
// programme's own class, the inner one the class of each participating student. Without !inner, a
// programme that has no class or no participants still comes back.
const QString kBkProgramJoin =
    QStringLiteral("*, classes(name, code), bk_program_siswa(*, students(full_name, nis, classes(name, code)))");

// The statuses of an absence day in the monthly reads.
QList<supabase::FilterValue> absenceStatuses()
{
    // The monthly absence list and its count both filter by this set, so a status added here
    // changes both together.
    return {QStringLiteral("absen"),       QStringLiteral("sakit"),        QStringLiteral("izin"),
            QStringLiteral("pulang_izin"), QStringLiteral("pulang_sakit"), QStringLiteral("skor")};
}

// At most `limit` rows of the query `make` builds (ordered down to its key), read in pages so
// that a reply cap below the limit does not cut the list short.
template <typename Make> QCoro::Task<QJsonArray> firstRows(Make make, int limit)
{
    QJsonArray all;
    while (all.size() < limit) {
        auto query = make();
        // The range is inclusive, hence the -1: a limit of 2500 asks for 0-999, 1000-1999 and
        // 2000-2499. The next start is the number of rows received, not the number asked for, so a
        // reply cut to 400 rows continues at 400 without a gap.
        query.range(all.size(), std::min<qsizetype>(all.size() + kPage, limit) - 1);
        // Only an empty page ends the list early, since a short one may just be a capped reply.
        // With 120 rows and a limit of 500, the second request, 120-499, comes back empty and
        // stops the loop.
        const QJsonArray rows = (co_await query.execute()).toArray();
        if (rows.isEmpty())
            break;
        for (const QJsonValue& row : rows)
            all.append(row);
    }
    co_return all;
}

// The zero-padded form in which days are compared with date columns: 5 March 2024 gives
// 2024-03-05. An invalid date gives an empty text.
QString dayText(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

// The builder is taken by value because callers pass a local query and return the task at once; a
// reference would dangle when the coroutine resumes. A reply without a count yields 0, so 0 alone
// does not prove that no rows matched.
QCoro::Task<qint64> exactCount(supabase::PostgrestFilterBuilder query)
{
    co_return (co_await query.executeWithCount()).count.value_or(0);
}

} // namespace

ReportingService::ReportingService() : ReportingService(supabase::SupabaseClient::instance()) {}

// Only the address is kept, so the client must outlive the service.
ReportingService::ReportingService(supabase::SupabaseClient& client) : m_client(&client) {}

QCoro::Task<QList<BkLayananModel>> ReportingService::getBkKonseling(std::optional<QString> classId, int limit)
{
    // The page lambda captures this local instead of `this`, so building a later page does not
    // touch the service's members.
    const supabase::ClientRef client = m_client;
    const QJsonArray rows = co_await firstRows(
        [client, classId] {
            // The !inner joins let the class filter below act on the sessions themselves: one
            // without a student of that class drops out, and a group session spanning two classes
            // carries only the matching students. Even without a class filter, a session with no
            // linked student is left out.
            auto query = client->from(QStringLiteral("bk_layanan"))
                             .select(QStringLiteral(
                                 "*, bk_layanan_siswa!inner(student_id, students!inner(full_name, nis, class_id))"));
            query.inFilter(QStringLiteral("jenis_layanan"), {QStringLiteral("perorangan"), QStringLiteral("kelompok")});
            if (classId)
                query.eq(QStringLiteral("bk_layanan_siswa.students.class_id"), *classId);
            // The id breaks ties between equal creation times; without it, rows could repeat or go
            // missing between two pages.
            query.order(QStringLiteral("created_at")).order(QStringLiteral("id"));
            return query;
        },
        limit);
    co_return wali_kelas_detail::recordsOf<BkLayananModel>(rows);
}

QCoro::Task<QList<StudentModel>> ReportingService::getStudents()
{
    auto query = m_client->from(QStringLiteral("students")).select(QStringLiteral("*, classes(name, code, grade)"));
    query.order(QStringLiteral("full_name"));
    QList<StudentModel> students = wali_kelas_detail::recordsOf<StudentModel>(co_await query.fetchAll());
    // The database collation may order upper and lower case differently, so the list is sorted
    // again ignoring case. The sort is stable: names that differ only in case keep the order the
    // database gave them.
    std::stable_sort(students.begin(), students.end(), [](const StudentModel& a, const StudentModel& b) {
        return a.fullName.toLower() < b.fullName.toLower();
    });
    co_return students;
}

QCoro::Task<QList<BkProgramModel>> ReportingService::getBkPrograms()
{
    auto query = m_client->from(QStringLiteral("bk_program")).select(kBkProgramJoin);
    query.order(QStringLiteral("created_at"));
    co_return wali_kelas_detail::recordsOf<BkProgramModel>(co_await query.fetchAll());
}

QCoro::Task<QList<BkProgramModel>> ReportingService::getBkProgramsByClass(QString classId)
{
    auto query = m_client->from(QStringLiteral("bk_program")).select(kBkProgramJoin);
    // Filters on the programme's own class, not on the classes of its participants.
    query.eq(QStringLiteral("class_id"), classId).order(QStringLiteral("created_at"));
    co_return wali_kelas_detail::recordsOf<BkProgramModel>(co_await query.fetchAll());
}

namespace {

// What the prayer report adds to a mark. A field is none when the value is absent or empty, so a
// reader need not test for empty text.
struct RoomPlace {
    std::optional<QString> roomId;
    std::optional<QString> roomName;
    std::optional<QString> musrifName;
};

// A present, non-empty text of `row`, none otherwise.
std::optional<QString> filledText(const QJsonObject& row, const QString& key)
{
    const std::optional<QString> text = row::optText(row, key);
    return text && !text->isEmpty() ? text : std::nullopt;
}

// Room places by student id, a later place of the same student replacing an earlier one.
QHash<QString, RoomPlace> roomPlaces(const QJsonArray& rows)
{
    QHash<QString, RoomPlace> places;
    for (const QJsonValue& value : rows) {
        const QJsonObject place = value.toObject();
        const std::optional<QString> studentId = row::optText(place, QStringLiteral("student_id"));
        if (!studentId)
            continue;
        RoomPlace info;
        info.roomId = filledText(place, QStringLiteral("room_id"));
        // A place whose room is not embedded still keeps its room id; only the two names stay
        // none.
        if (const std::optional<QJsonObject> room = row::optObject(place, QStringLiteral("rooms"))) {
            info.roomName = filledText(*room, QStringLiteral("name"));
            const QJsonArray assignments = room->value(QStringLiteral("musrif_room_assignments")).toArray();
            // A room may have several assignments, but only the first in reply order supplies the
            // name.
            if (!assignments.isEmpty()) {
                if (const std::optional<QJsonObject> user =
                        row::optObject(assignments.first().toObject(), QStringLiteral("users")))
                    info.musrifName = filledText(*user, QStringLiteral("full_name"));
            }
        }
        places.insert(*studentId, info);
    }
    return places;
}

} // namespace

// Joins two separate reads in memory: the day's marks, and the room places of all students, which
// are indexed by student id and then copied onto the marks.
QCoro::Task<QList<PrayerAttendanceModel>> ReportingService::getPrayerAttendance(QDateTime date)
{
    const supabase::ClientRef client = m_client;
    auto marks =
        client->from(QStringLiteral("prayer_attendance")).select(QStringLiteral("*, students(full_name, nis, nisn)"));
    // The moment is converted to the device's local day first: 23:30 UTC on 1 March selects 2
    // March on a device at UTC+7.
    marks.eq(QStringLiteral("date"), dayText(date.toLocalTime().date())).order(QStringLiteral("students(full_name)"));
    QList<PrayerAttendanceModel> records =
        wali_kelas_detail::recordsOf<PrayerAttendanceModel>(co_await marks.fetchAll());
    const QJsonArray placeRows =
        co_await client->from(QStringLiteral("student_rooms"))
            .select(
                QStringLiteral("student_id, room_id, rooms(name, musrif_room_assignments(user_id, users(full_name)))"))
            .fetchAll({QStringLiteral("student_id")});
    const QHash<QString, RoomPlace> places = roomPlaces(placeRows);
    for (PrayerAttendanceModel& record : records) {
        const auto place = places.constFind(record.studentId);
        // Marks of students without a room place stay as they were read.
        if (place != places.constEnd())
            record = record.copyWith(std::nullopt, place->roomId, place->roomName, place->musrifName);
    }
    // A missing name compares as empty and so comes first. Unlike getStudents, this comparison is
    // case-sensitive. Marks with equal names keep their fetched order.
    std::stable_sort(records.begin(), records.end(),
                     [](const PrayerAttendanceModel& a, const PrayerAttendanceModel& b) {
                         return a.studentName.value_or(QString()) < b.studentName.value_or(QString());
                     });
    co_return records;
}

QCoro::Task<QList<StudentRecordModel>> ReportingService::getStudentRecordsRecent(std::optional<QString> classId,
                                                                                 std::optional<QString> type)
{
    const supabase::ClientRef client = m_client;
    const QJsonArray rows = co_await firstRows(
        [client, classId, type] {
            // !inner makes the class filter remove whole records; with a plain embed it would only
            // blank the student. It also leaves out records whose student cannot be joined. An
            // absent type or class sets no filter.
            auto query = client->from(QStringLiteral("student_records"))
                             .select(QStringLiteral("*, students!inner(full_name, nis, nisn)"));
            if (type)
                query.eq(QStringLiteral("type"), *type);
            if (classId)
                query.eq(QStringLiteral("students.class_id"), *classId);
            query.order(QStringLiteral("date")).order(QStringLiteral("id"));
            return query;
        },
        kRecentRows);
    co_return wali_kelas_detail::recordsOf<StudentRecordModel>(rows);
}

QCoro::Task<QList<AttendanceModel>> ReportingService::getStudentAbsentMonthly(int year, int month)
{
    const MonthWindow window = MonthWindow::of(year, month);
    auto query = m_client->from(QStringLiteral("attendance"))
                     .select(QStringLiteral("*, students(full_name, nis, classes(name))"));
    // Both bounds are whole days and inclusive, so absences on the first and last day of the
    // window count.
    query.gte(QStringLiteral("date"), window.firstDayText())
        .lte(QStringLiteral("date"), window.lastDayText())
        .inFilter(QStringLiteral("status"), absenceStatuses())
        .order(QStringLiteral("date"));
    co_return wali_kelas_detail::recordsOf<AttendanceModel>(co_await query.fetchAll());
}

QCoro::Task<QList<QJsonObject>> ReportingService::getTahfidzAll()
{
    auto query = m_client->from(QStringLiteral("tahfidz"))
                     .select(QStringLiteral("*, students(full_name, nis, nisn, classes(name, code))"));
    query.order(QStringLiteral("juz"));
    // Rows are handed on as raw JSON objects, embedded student included, so callers depend on the
    // column names of the select above.
    co_return row::objects(co_await query.fetchAll());
}

QCoro::Task<QList<QuranReadingModel>> ReportingService::getQuranReadingsRecent()
{
    const supabase::ClientRef client = m_client;
    const QJsonArray rows = co_await firstRows(
        [client] {
            auto query = client->from(QStringLiteral("quran_readings"))
                             .select(QStringLiteral("*, students(full_name, nis, nisn)"));
            query.order(QStringLiteral("date")).order(QStringLiteral("id"));
            return query;
        },
        kRecentRows);
    co_return wali_kelas_detail::recordsOf<QuranReadingModel>(rows);
}

QCoro::Task<QList<PermissionRequestModel>> ReportingService::getPermissionsMonthly(int year, int month)
{
    const MonthWindow window = MonthWindow::of(year, month);
    auto query = m_client->from(QStringLiteral("permission_requests"))
                     .select(QStringLiteral("*, students(full_name, nis, classes(name))"));
    // departure_time is compared with a half-open window: a departure exactly at the end bound is
    // excluded, so adjoining windows sharing that bound never both claim it.
    query.gte(QStringLiteral("departure_time"), window.startText())
        .lt(QStringLiteral("departure_time"), window.endBeforeText())
        .order(QStringLiteral("departure_time"));
    co_return wali_kelas_detail::recordsOf<PermissionRequestModel>(co_await query.fetchAll());
}

QCoro::Task<QList<ClassAssetModel>> ReportingService::getClassAssets()
{
    auto query = m_client->from(QStringLiteral("class_assets")).select(QStringLiteral("*, classes(name, code)"));
    // Orders the assets themselves by the name of their embedded class, not the contents of the
    // embed.
    query.order(QStringLiteral("classes(name)"));
    co_return wali_kelas_detail::recordsOf<ClassAssetModel>(co_await query.fetchAll());
}

// ---- The office inventory ------------------------------------------------------------------------

namespace {

// Builds the row for both insert and update, so a column added here reaches both writes.
QJsonObject officeAssetRow(const OfficeAssetModel& asset, const QString& userId)
{
    QJsonObject row = asset.toMap();
    // The column is a user id: "" is no id at all, and the database stamps the signed-in user.
    if (!userId.isEmpty())
        row.insert(QStringLiteral("updated_by"), userId);
    return row;
}

} // namespace

QCoro::Task<QList<OfficeAssetModel>> ReportingService::getOfficeAssets()
{
    auto query = m_client->from(QStringLiteral("office_assets")).select(QStringLiteral("*"));
    query.order(QStringLiteral("asset_name"));
    co_return wali_kelas_detail::recordsOf<OfficeAssetModel>(co_await query.fetchAll());
}

QCoro::Task<> ReportingService::createOfficeAsset(OfficeAssetModel asset, QString userId)
{
    try {
        co_await m_client->from(QStringLiteral("office_assets")).insert(officeAssetRow(asset, userId)).execute();
    } catch (...) {
        wali_kelas_detail::rethrowWrite(QStringLiteral("Gagal menyimpan aset: "));
    }
}

QCoro::Task<> ReportingService::updateOfficeAsset(QString id, OfficeAssetModel asset, QString userId)
{
    try {
        auto query = m_client->from(QStringLiteral("office_assets")).update(officeAssetRow(asset, userId));
        // PostgREST reports success even when an update matches no row. Asking for the ids back
        // gives requireWritten something to judge by, and since it runs inside the try, its
        // failure gets the same prefix as a backend refusal.
        query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        wali_kelas_detail::rethrowWrite(QStringLiteral("Gagal mengubah aset: "));
    }
}

QCoro::Task<> ReportingService::deleteOfficeAsset(QString id)
{
    try {
        auto query = m_client->from(QStringLiteral("office_assets")).delete_();
        // As with the update, the returned ids tell a real deletion from an id that matched
        // nothing.
        query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        wali_kelas_detail::rethrowWrite(QStringLiteral("Gagal menghapus aset: "));
    }
}

// ---- Counts ----------------------------------------------------------------------------------------

namespace {

// Starts a count query and returns the builder, so that callers can add filters before exactCount
// runs it. `table` is read as Latin-1.
supabase::PostgrestFilterBuilder headOf(supabase::SupabaseClient& client, const char* table)
{
    return client.from(QString::fromLatin1(table)).select(QStringLiteral("*"), supabase::Count::Exact, true);
}

} // namespace

QCoro::Task<qint64> ReportingService::countStudents() { return exactCount(headOf(*m_client, "students")); }

// Uses the same half-open window as getPermissionsMonthly; change both together, or the figure and
// the list will disagree.
QCoro::Task<qint64> ReportingService::countPermissionsMonthly(int year, int month)
{
    const MonthWindow window = MonthWindow::of(year, month);
    auto query = headOf(*m_client, "permission_requests");
    query.gte(QStringLiteral("departure_time"), window.startText())
        .lt(QStringLiteral("departure_time"), window.endBeforeText());
    // This is a plain function, not a coroutine: `query` dies on return, and the task lives on the
    // copy held by exactCount.
    return exactCount(query);
}

// Covers one type and one month, so it is not the size of getStudentRecordsRecent, which has no
// date bound and stops at 500 rows.
QCoro::Task<qint64> ReportingService::countStudentRecordsMonthly(QString type, int year, int month)
{
    const MonthWindow window = MonthWindow::of(year, month);
    auto query = headOf(*m_client, "student_records");
    query.eq(QStringLiteral("type"), type)
        .gte(QStringLiteral("date"), window.firstDayText())
        .lte(QStringLiteral("date"), window.lastDayText());
    return exactCount(query);
}

QCoro::Task<qint64> ReportingService::countQuranReadingsOn(QDate day)
{
    auto query = headOf(*m_client, "quran_readings");
    // The day is used as given, with no time zone conversion; the caller decides which local day
    // is meant.
    query.eq(QStringLiteral("date"), dayText(day));
    return exactCount(query);
}

QCoro::Task<qint64> ReportingService::countTahfidz() { return exactCount(headOf(*m_client, "tahfidz")); }

// Counts rows of the day, not distinct students.
QCoro::Task<qint64> ReportingService::countPrayerAttendanceOn(QDate day)
{
    auto query = headOf(*m_client, "prayer_attendance");
    query.eq(QStringLiteral("date"), dayText(day));
    return exactCount(query);
}

// Repeats the window and statuses of getStudentAbsentMonthly, whose plain student embed removes no
// rows, so both select the same attendance rows.
QCoro::Task<qint64> ReportingService::countStudentAbsentMonthly(int year, int month)
{
    const MonthWindow window = MonthWindow::of(year, month);
    auto query = headOf(*m_client, "attendance");
    query.gte(QStringLiteral("date"), window.firstDayText())
        .lte(QStringLiteral("date"), window.lastDayText())
        .inFilter(QStringLiteral("status"), absenceStatuses());
    return exactCount(query);
}
