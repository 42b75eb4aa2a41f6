// Rooms, their students, the dashboard's counts and the leave permissions.
#include "services/musrif_service.h"

#include "services/musrif_service_support.h"
#include "services/permission_return.h"
#include "services/wali_kelas_service.h"
#include "services/write_failures.h"

#include "models/row_reader.h"
#include "supabase/supabase_client.h"
#include "supabase/supabase_exception.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QSet>
#include <algorithm>

namespace {

// Shared by the reads that build a PermissionRequestModel, so each of them fetches the student's
// name and numbers and the class name nested inside the student.
const QString kMusrifPermissionSelect = QStringLiteral("*, students(full_name, nis, nisn, classes(name))");
// Supplies the `students` key that musrifEmbeddedStudents looks for. getRoomStudents puts "*, " in
// front of it to get the placement's own columns too; getMyStudents uses it alone.
const QString kMusrifRoomStudentSelect = QStringLiteral("students(*, classes(name, code))");

// Compares lower-cased names, so "ani" comes before "Budi" although plain text order puts capitals
// first. The sort is stable: names that differ only in case keep the order in which the rows
// arrived.
void musrifSortByName(QList<StudentModel>& students)
{
    std::stable_sort(students.begin(), students.end(), [](const StudentModel& a, const StudentModel& b) {
        return a.fullName.toLower() < b.fullName.toLower();
    });
}

// The embedded students of `student_rooms` rows, each once (the first row wins).
QList<StudentModel> musrifEmbeddedStudents(const QJsonArray& rows)
{
    QList<StudentModel> students;
    QSet<QString> seen;
    for (const QJsonValue& row : rows) {
        const QJsonValue student = row.toObject().value(QStringLiteral("students"));
        // A placement whose embed is null or missing has no student to show and is skipped, so the
        // result can be shorter than `rows`.
        if (!student.isObject())
            continue;
        StudentModel model = StudentModel::fromMap(student.toObject());
        // Ids decide what counts as a duplicate, not names: two students with the same name both
        // stay, while a second row of the same student is dropped and the order of first
        // appearance is kept.
        if (seen.contains(model.id))
            continue;
        seen.insert(model.id);
        students << model;
    }
    return students;
}

QStringList musrifRoomIds(const QList<RoomModel>& rooms)
{
    QStringList ids;
    for (const RoomModel& room : rooms)
        ids << room.id;
    return ids;
}

// The one-open index names itself in the refusal of a second open permission.
bool musrifOpenPermissionRefusal(const supabase::PostgrestException& e)
{
    // 23505 is PostgreSQL's code for any unique violation, so the code alone could also mean
    // another constraint, such as a repeated key. The index name must appear as well, and it is
    // looked for in both the message and the details. Renaming the index in the database without
    // changing it here would turn the refusal into an ordinary save failure.
    const QString index = QStringLiteral("permission_requests_one_open");
    return e.code() == QStringLiteral("23505") && (e.backendMessage().contains(index) || e.details().contains(index));
}

} // namespace

MusrifService::MusrifService() : MusrifService(supabase::SupabaseClient::instance()) {}

MusrifService::MusrifService(supabase::SupabaseClient& client) : m_client(&client) {}

// ---- Rooms and their students ----------------------------------------------------------------------

QCoro::Task<QList<RoomModel>> MusrifService::getMyRooms(QString userId)
{
    auto query = m_client->from(QStringLiteral("musrif_room_assignments")).select(QStringLiteral("*, rooms(*)"));
    // Orders the assignment rows by a column of the embedded room, since the assignment is what is
    // being selected and the name belongs to the room.
    query.eq(QStringLiteral("user_id"), userId).order(QStringLiteral("rooms(name)"));
    const QJsonArray rows = co_await query.fetchAll();
    QList<RoomModel> rooms;
    for (const QJsonValue& row : rows) {
        const QJsonValue room = row.toObject().value(QStringLiteral("rooms"));
        // An assignment without a readable room is left out. Rooms are not made unique here: two
        // assignment rows for the same room would list it twice.
        if (room.isObject())
            rooms << RoomModel::fromMap(room.toObject());
    }
    co_return rooms;
}

QCoro::Task<QList<RoomModel>> MusrifService::getAllRooms()
{
    auto query = m_client->from(QStringLiteral("rooms")).select();
    query.order(QStringLiteral("name"));
    co_return musrif_detail::records<RoomModel>(co_await query.fetchAll());
}

QCoro::Task<QList<StudentModel>> MusrifService::getRoomStudents(QString roomId)
{
    auto query =
        m_client->from(QStringLiteral("student_rooms")).select(QStringLiteral("*, ") + kMusrifRoomStudentSelect);
    query.eq(QStringLiteral("room_id"), roomId).order(QStringLiteral("students(full_name)"));
    // The rows are read whole before sorting, so the order is right across page borders. The
    // backend's order then only decides between names that compare equal.
    QList<StudentModel> students = musrifEmbeddedStudents(co_await query.fetchAll());
    musrifSortByName(students);
    co_return students;
}

QCoro::Task<QList<StudentModel>> MusrifService::getMyStudents(QString userId)
{
    MusrifService self = *this; // kept in this frame: the caller may drop its service meanwhile
    const QList<RoomModel> rooms = co_await self.getMyRooms(userId);
    // Without rooms there is nothing to filter by, so the answer is empty and no second request is
    // sent.
    if (rooms.isEmpty())
        co_return QList<StudentModel>();
    auto query = self.m_client->from(QStringLiteral("student_rooms")).select(kMusrifRoomStudentSelect);
    query.inFilter(QStringLiteral("room_id"), musrif_detail::idValues(musrifRoomIds(rooms)));
    // The rows of all the user's rooms come in one read, so the students are made unique and
    // sorted by name across rooms, not grouped by room.
    QList<StudentModel> students = musrifEmbeddedStudents(co_await query.fetchAll({QStringLiteral("student_id")}));
    musrifSortByName(students);
    co_return students;
}

// The light counterpart of getMyStudents: the same rooms and the same filter, but only the id
// column travels. The ids come straight from the placement rows, one per row, unsorted by name and
// without checking that the student record can be read.
QCoro::Task<QStringList> MusrifService::getMyStudentIds(QString userId)
{
    // Two waits follow, so the work goes on over a copy in this frame, as in getMyStudents.
    MusrifService self = *this;
    const QList<RoomModel> rooms = co_await self.getMyRooms(userId);
    if (rooms.isEmpty())
        co_return QStringList();
    auto query = self.m_client->from(QStringLiteral("student_rooms")).select(QStringLiteral("student_id"));
    query.inFilter(QStringLiteral("room_id"), musrif_detail::idValues(musrifRoomIds(rooms)));
    const QJsonArray rows = co_await query.fetchAll({QStringLiteral("student_id")});
    QStringList ids;
    for (const QJsonValue& row : rows)
        ids << row.toObject().value(QStringLiteral("student_id")).toString();
    co_return ids;
}

QCoro::Task<QList<StudentModel>> MusrifService::getStudentsWithoutRoom()
{
    // The students with their placement embedded, read in pages past the reply cap, keeping those
    // that have none. (The id procedure's answer is one capped reply of bare ids, so it cannot be
    // read whole.)
    auto query =
        m_client->from(QStringLiteral("students")).select(QStringLiteral("*, classes(name, code), student_rooms(id)"));
    query.order(QStringLiteral("full_name"));
    const QJsonArray rows = co_await query.fetchAll();
    QList<StudentModel> students;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        // One placement at most: the embed is an object, or null without one.
        const QJsonValue placement = row.value(QStringLiteral("student_rooms"));
        // Null, a missing key and an empty array all mean no placement, so the test holds whether
        // the backend embeds one object or a list. For example, null and [] keep the student,
        // while {"id": "x"} and [{"id": "x"}] leave the student out.
        if (placement.isNull() || placement.isUndefined() || (placement.isArray() && placement.toArray().isEmpty()))
            students << StudentModel::fromMap(row);
    }
    co_return students;
}

QCoro::Task<QList<ClassModel>> MusrifService::getClasses()
{
    auto query = m_client->from(QStringLiteral("classes")).select();
    query.order(QStringLiteral("name"));
    QList<ClassModel> classes = musrif_detail::records<ClassModel>(co_await query.fetchAll());
    // Sorts by grade and then by name in plain, case-sensitive text order. A class without a grade
    // counts as 9999 and so goes last: grades 10, none and 7 come out as 7, 10, none.
    std::stable_sort(classes.begin(), classes.end(), [](const ClassModel& a, const ClassModel& b) {
        const int ga = a.grade.value_or(9999);
        const int gb = b.grade.value_or(9999);
        return ga != gb ? ga < gb : a.name < b.name;
    });
    co_return classes;
}

// Turns the procedure's flat rows, one per student, into one entry per room. Rows (A, s1), (B,
// s2), (A, s3) become A with s1 and s3, then B with s2; rooms keep the order of first appearance
// and take their names from their first row.
QCoro::Task<QList<MusrifService::RoomConflict>> MusrifService::getStudentRoomConflicts(QStringList studentIds,
                                                                                       QString targetRoomId)
{
    QList<RoomConflict> conflicts;
    if (studentIds.isEmpty())
        co_return conflicts;
    try {
        QJsonArray ids;
        for (const QString& id : studentIds)
            ids.append(id);
        const QJsonValue answer =
            co_await m_client
                ->rpc(QStringLiteral("get_student_room_conflicts"),
                      {{QStringLiteral("p_student_ids"), ids}, {QStringLiteral("p_target_room_id"), targetRoomId}})
                .execute();
        // An answer that is not an array converts to an empty one, so it reads as no conflicts.
        for (const QJsonValue& value : answer.toArray()) {
            const QJsonObject row = value.toObject();
            const QString roomId = row.value(QStringLiteral("room_id")).toString();
            auto found = std::find_if(conflicts.begin(), conflicts.end(),
                                      [&](const RoomConflict& c) { return c.roomId == roomId; });
            if (found == conflicts.end()) {
                conflicts.append({roomId,
                                  row::textOr(row, QStringLiteral("room_name"), QStringLiteral("-")),
                                  row::textOr(row, QStringLiteral("musrif_name"), QStringLiteral("-")),
                                  {}});
                // Appending can move the list's storage, which makes the old iterator invalid; it
                // has to be taken again before the student is added below.
                found = conflicts.end() - 1;
            }
            found->studentIds << row.value(QStringLiteral("student_id")).toString();
        }
    } catch (...) {
        // The check only warns; without it the assignment itself still refuses a second room.
        co_return QList<RoomConflict>();
    }
    co_return conflicts;
}

// Tries the assignment first and asks about conflicts only after a refusal, so the database
// decides and no earlier check can go stale. Success returns from inside the first try block;
// everything after that block serves the error message and ends in a throw.
QCoro::Task<> MusrifService::assignStudentToRoom(QString studentId, QString roomId)
{
    MusrifService self = *this;
    QString refusal;
    try {
        co_await self.m_client
            ->rpc(QStringLiteral("assign_student_to_room"),
                  {{QStringLiteral("p_student_id"), studentId}, {QStringLiteral("p_room_id"), roomId}})
            .execute();
        co_return;
    } catch (const supabase::PostgrestException& e) {
        // 42501 is PostgreSQL's code for insufficient privilege; it is told as having no access to
        // this room.
        if (e.code() == QStringLiteral("42501"))
            throw AppException(QStringLiteral("Gagal menambah siswa ke kamar: "),
                               QStringLiteral("Anda tidak memiliki akses ke kamar ini"));
        // Any other backend error passes on unchanged. A unique violation instead leaves the
        // handler normally, because C++ does not allow co_await inside a catch block and the
        // lookup below has to wait for a reply.
        if (e.code() != QStringLiteral("23505"))
            throw;
        refusal = e.code();
    }
    // The student has a room already: name it when the conflict check can.
    QString message = QStringLiteral("siswa tersebut telah berada di kamar lain");
    // This lookup only improves the wording. If it fails, its own error is swallowed so that the
    // user still hears about the refused assignment.
    try {
        QJsonArray ids{studentId};
        const QJsonValue answer =
            co_await self.m_client
                ->rpc(QStringLiteral("get_student_room_conflicts"),
                      {{QStringLiteral("p_student_ids"), ids}, {QStringLiteral("p_target_room_id"), roomId}})
                .execute();
        const QJsonArray rows = answer.toArray();
        // Only one student was asked about, so the first row is enough. An empty answer keeps the
        // short message.
        if (!rows.isEmpty()) {
            const QJsonObject row = rows.first().toObject();
            message = QStringLiteral("siswa tersebut telah berada di kamar ")
                      + row::textOr(row, QStringLiteral("room_name"), QStringLiteral("lain"))
                      + QStringLiteral(" dengan musrif/musrifah ")
                      + row::textOr(row, QStringLiteral("musrif_name"), QStringLiteral("-"));
        }
    } catch (...) {
        // The short form stays.
    }
    throw AppException(message);
}

QCoro::Task<> MusrifService::unassignStudent(QString studentId)
{
    try {
        co_await m_client
            ->rpc(QStringLiteral("unassign_student_from_room"), {{QStringLiteral("p_student_id"), studentId}})
            .execute();
    } catch (...) {
        // The helper is given only the prefix, not the exception, so the call has to stay inside
        // the handler, where the exception is still the current one.
        musrif_detail::rethrowWrite(kDeleteFailed);
    }
}

// ---- Dashboard ---------------------------------------------------------------------------------------

QCoro::Task<QHash<QString, int>> MusrifService::getCounts(QString userId)
{
    MusrifService self = *this;
    const QStringList ids = co_await self.getMyStudentIds(userId);
    // Stays 0 for a user without students; the count request is then skipped, as there are no ids
    // to filter by.
    int memorization = 0;
    if (!ids.isEmpty()) {
        // Only the total: no rows travel.
        auto query = self.m_client->from(QStringLiteral("memorizations"))
                         .select(QStringLiteral("id"), supabase::Count::Exact, true);
        query.inFilter(QStringLiteral("student_id"), musrif_detail::idValues(ids));
        const supabase::PostgrestResponse answer = co_await query.executeWithCount();
        // A reply without a total counts as 0.
        memorization = int(answer.count.value_or(0));
    }
    // getMyStudentIds reads the rooms too but hands back only ids, so they are read again here for
    // their number. The "students" figure is the number of placement rows in those rooms.
    const QList<RoomModel> rooms = co_await self.getMyRooms(userId);
    co_return QHash<QString, int>{{QStringLiteral("rooms"), int(rooms.size())},
                                  {QStringLiteral("students"), int(ids.size())},
                                  {QStringLiteral("memorization"), memorization}};
}

// ---- Leave permissions -------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> MusrifService::getStudentClassId(QString studentId)
{
    auto query = m_client->from(QStringLiteral("students")).select(QStringLiteral("class_id"));
    query.eq(QStringLiteral("id"), studentId).maybeSingle();
    const QJsonValue found = co_await query.execute();
    const QJsonValue classId = found.toObject().value(QStringLiteral("class_id"));
    // An unknown student gives an empty object and a student without a class gives null; neither
    // is a string, so the caller gets none in both cases and cannot tell them apart.
    if (!classId.isString())
        co_return std::nullopt;
    co_return classId.toString();
}

QCoro::Task<std::optional<PermissionRequestModel>> MusrifService::getPermissionById(QString permissionId)
{
    auto query = m_client->from(QStringLiteral("permission_requests")).select(kMusrifPermissionSelect);
    query.eq(QStringLiteral("id"), permissionId).maybeSingle();
    const QJsonValue found = co_await query.execute();
    // No matching row is an ordinary answer here, not a failure; backend errors still pass to the
    // caller.
    if (!found.isObject())
        co_return std::nullopt;
    co_return PermissionRequestModel::fromMap(found.toObject());
}

QCoro::Task<bool> MusrifService::hasActivePermission(QString studentId)
{
    try {
        auto query = m_client->from(QStringLiteral("permission_requests")).select(QStringLiteral("id"));
        // Open means that no return time is recorded, whatever the status says. One row is enough
        // to answer yes, hence the limit.
        query.eq(QStringLiteral("student_id"), studentId)
            .isFilter(QStringLiteral("actual_return_time"), nullptr)
            .limit(1);
        const QJsonValue found = co_await query.execute();
        co_return !found.toArray().isEmpty();
    } catch (const std::exception& e) {
        // A check that could not be made never lets a second open permission through.
        const auto* wrapped = dynamic_cast<const AppException*>(&e);
        // For an AppException its reason() is used instead of its what() text; any other exception
        // gives its what() text, read as UTF-8.
        throw AppException(QStringLiteral("Gagal memeriksa izin aktif: "),
                           wrapped ? wrapped->reason() : QString::fromUtf8(e.what()));
    }
}

QCoro::Task<PermissionRequestModel> MusrifService::savePermission(PermissionRequestModel permission)
{
    QJsonObject row = permission.toMap();
    // The id is sent only when the permission has one, so a new permission does not carry an empty
    // string as its id.
    if (!permission.id.isEmpty())
        row.insert(QStringLiteral("id"), permission.id);
    QJsonValue stored;
    try {
        // The procedure uses the school's own today.
        stored = co_await m_client
                     ->rpc(QStringLiteral("save_permission_with_backfill"),
                           {{QStringLiteral("p_row"), row}, {QStringLiteral("p_today"), QJsonValue()}})
                     .execute();
    } catch (const supabase::PostgrestException& e) {
        // The refusal of a second open permission gets its own exception type, so a caller can
        // tell it from other save failures, which carry the save prefix.
        if (musrifOpenPermissionRefusal(e))
            throw ActivePermissionException();
        musrif_detail::rethrowWrite(kSaveFailed);
    } catch (...) {
        musrif_detail::rethrowWrite(kSaveFailed);
    }
    // A call that succeeds without handing back a row is treated as a failure, because the stored
    // id is needed below.
    if (!stored.isObject())
        throw AppException(kSaveFailed, QStringLiteral("izin tidak tersimpan"));
    // The result is built from the stored row, so it shows what the database kept, including the
    // id. The student's name and numbers are taken from the permission passed in.
    co_return PermissionRequestModel::fromMap(stored.toObject())
        .copyWith(stored.toObject().value(QStringLiteral("id")).toString(), permission.studentName,
                  permission.studentNis, permission.studentNisn);
}

QCoro::Task<> MusrifService::updatePermission(QString permissionId, QJsonObject values)
{
    try {
        auto query = m_client->from(QStringLiteral("permission_requests")).update(values);
        // An update that matches no row is not an error to the backend. Asking for the ids of the
        // changed rows gives requireWritten something to judge by; it stays inside the try so that
        // its failure gets the update prefix as well.
        query.eq(QStringLiteral("id"), permissionId).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        musrif_detail::rethrowWrite(kUpdateFailed);
    }
}

QCoro::Task<PermissionReturn> MusrifService::recordPermissionReturn(QString permissionId, QDateTime actualReturn,
                                                                    std::optional<QString> lateNotes)
{
    // The parameters are this frame's own copies, so they can be moved on. The result and any
    // failure reach the caller as the shared function gives them.
    co_return co_await recordPermissionReturnOn(m_client, std::move(permissionId), std::move(actualReturn),
                                                std::move(lateNotes));
}

QCoro::Task<> MusrifService::deletePermission(QString permissionId)
{
    try {
        auto query = m_client->from(QStringLiteral("permission_requests")).delete_();
        // Asks for the deleted ids back for the same reason as in updatePermission: deleting
        // nothing would otherwise look like success.
        query.eq(QStringLiteral("id"), permissionId).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        musrif_detail::rethrowWrite(kDeleteFailed);
    }
}

QCoro::Task<QList<PermissionRequestModel>> MusrifService::getPermissions(QStringList studentIds)
{
    // No students means no permissions; the early return avoids a request with an empty filter.
    if (studentIds.isEmpty())
        co_return QList<PermissionRequestModel>();
    auto query = m_client->from(QStringLiteral("permission_requests")).select(kMusrifPermissionSelect);
    query.inFilter(QStringLiteral("student_id"), musrif_detail::idValues(studentIds))
        .order(QStringLiteral("created_at"));
    co_return musrif_detail::records<PermissionRequestModel>(co_await query.fetchAll());
}

// Narrows getPermissions to leave that is still open: no return time recorded and not rejected
// ("ditolak"). Under SQL comparison rules a row whose status is null does not pass the inequality
// either. The order follows the departure time instead of the creation time.
QCoro::Task<QList<PermissionRequestModel>> MusrifService::getActivePermissionsForStudents(QStringList studentIds)
{
    if (studentIds.isEmpty())
        co_return QList<PermissionRequestModel>();
    auto query = m_client->from(QStringLiteral("permission_requests")).select(kMusrifPermissionSelect);
    query.inFilter(QStringLiteral("student_id"), musrif_detail::idValues(studentIds))
        .isFilter(QStringLiteral("actual_return_time"), nullptr)
        .neq(QStringLiteral("status"), QStringLiteral("ditolak"))
        .order(QStringLiteral("departure_time"));
    co_return musrif_detail::records<PermissionRequestModel>(co_await query.fetchAll());
}

QCoro::Task<> MusrifService::upsertAttendance(QJsonObject row)
{
    const QJsonValue notes = row.value(QStringLiteral("notes"));
    const QJsonValue manual = row.value(QStringLiteral("is_manual"));
    // Turns a missing key into an explicit null. Putting an undefined value into a QJsonObject
    // drops the key, and the backend picks the procedure by the argument names it receives, so
    // each name has to be present.
    const auto value = [&](const char* key) {
        const QJsonValue v = row.value(QLatin1String(key));
        return v.isUndefined() ? QJsonValue() : v;
    };
    // Only a real boolean is taken for `is_manual`; a missing or other value becomes true. A row
    // with just a student, date and status is therefore sent with a null class, null notes and
    // p_is_manual true, while an explicit false stays false.
    const QJsonObject params{
        {QStringLiteral("p_student_id"), value("student_id")},
        {QStringLiteral("p_class_id"), value("class_id")},
        {QStringLiteral("p_date"), value("date")},
        {QStringLiteral("p_status"), value("status")},
        {QStringLiteral("p_notes"), notes.isUndefined() ? QJsonValue() : notes},
        {QStringLiteral("p_is_manual"), manual.isBool() ? manual : QJsonValue(true)},
    };
    try {
        co_await m_client->rpc(QStringLiteral("upsert_attendance"), params).execute();
    } catch (...) {
        musrif_detail::rethrowWrite(kSaveFailed);
    }
}
