/*
 * Reads and writes the school's administrative tables through the Supabase client, mostly as
 * coroutines. Reads build a query, await its rows and turn them into models, and some sort the
 * result again here. Simple writes go through insertInto, updateById and deleteById, while changes
 * that must hold together call a database procedure. Write failures pass through rethrowGuarded,
 * which gets an Indonesian prefix for the action. The only member used is the client pointer, so a
 * service is cheap to copy, and several methods that await more than once work on such a copy.
 */
#include "services/admin_service.h"

#include "helpers/app_exception.h"
#include "helpers/log_categories.h"
#include "models/row_reader.h"

#include "services/write_failures.h"
#include "supabase/bcrypt.h"
#include "supabase/supabase_client.h"
#include "supabase/supabase_exception.h"
#include "toolkit/async.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <vector>

namespace {

// Each prefix ends in a colon and a space because the detail of the failure follows it directly.
const QString kInsertFailed = QStringLiteral("Gagal menambah data: ");
const QString kProcessFailed = QStringLiteral("Gagal memproses: ");
const QString kTransferFailed = QStringLiteral("Gagal memindahkan siswa: ");
const QString kUndoFailed = QStringLiteral("Gagal membatalkan perpindahan: ");
const QString kHistoryFailed = QStringLiteral("Gagal memuat riwayat: ");

// What an assignment refused as a duplicate says in place of the backend's own text, which is
// English and names the unique constraint.
const QString kTeacherAssignmentExists =
    QStringLiteral("Guru tersebut sudah ditugaskan untuk kelas dan mata pelajaran ini");
const QString kMusrifAssignmentExists = QStringLiteral("Musrif/Musrifah tersebut sudah ditugaskan di kamar ini");

// Every row of a reply as a record; a row that is no object fails like an empty one.
template <typename Record> QList<Record> adminRecords(const QJsonArray& rows)
{
    QList<Record> records;
    records.reserve(rows.size());
    // An exception from fromMap leaves the loop, so the caller gets the whole list or none of it.
    for (const QJsonValue& row : rows)
        records << Record::fromMap(row.toObject());
    return records;
}

// Procedure parameters that take a list need a JSON array; an empty list gives an empty array, not
// null.
QJsonArray textArray(const QStringList& texts)
{
    QJsonArray array;
    for (const QString& text : texts)
        array.append(text);
    return array;
}

// The columns of `data` whose text values are kept trimmed; an emptied optional column is null.
QJsonObject trimmedColumns(QJsonObject data, const QStringList& columns, const QStringList& nullWhenEmpty = {})
{
    // `data` is a copy, so the caller's object stays as it was. A column that is absent stays
    // absent, and an update then leaves it alone; null and numbers pass unchanged. With "nisn" in
    // nullWhenEmpty, " 123 " becomes "123" and "   " becomes null, while a blank column outside
    // that list becomes an empty text.
    for (const QString& column : columns) {
        const auto found = data.find(column);
        if (found == data.end() || !found->isString())
            continue;
        const QString trimmed = found->toString().trimmed();
        if (trimmed.isEmpty() && nullWhenEmpty.contains(column))
            *found = QJsonValue();
        else
            *found = trimmed;
    }
    return data;
}

const QStringList kStudentTextColumns = {QStringLiteral("nis"), QStringLiteral("nisn"), QStringLiteral("full_name")};

// The administrator sets passwords of 6 to 72 bytes in UTF-8; the hasher refuses longer ones
// itself (its message names the argument, never the password).
QString hashPassword(const QString& password)
{
    // The length is counted in UTF-8 bytes, not characters: "ééé" has three characters but six
    // bytes and passes, while "abcde" has five and is refused.
    if (password.toUtf8().size() < 6)
        throw std::invalid_argument(
            "Invalid argument(s) (password): Password is too short (The length should be at least 6)");
    QString hash = supabase::Bcrypt::hash(password);
    // Only the four characters of the version marker change; the cost, salt and digest after it
    // stay as the hasher made them.
    const qsizetype b = hash.indexOf(QStringLiteral("$2b$"));
    if (b >= 0)
        hash.replace(b, 4, QStringLiteral("$2a$"));
    return hash;
}

// A room's capacity may not be below 0.
void checkRoom(const QJsonObject& data, const QString& prefix)
{
    // Only a number below 0 is refused. A missing capacity, a null and a 0 all pass, so an update
    // that leaves the capacity out is not stopped here.
    const QJsonValue capacity = data.value(QStringLiteral("capacity"));
    if (capacity.isDouble() && capacity.toDouble() < 0)
        throw AppException(prefix, QStringLiteral("Kapasitas kamar tidak boleh kurang dari 0"));
}

} // namespace

AdminService::AdminService() : AdminService(supabase::SupabaseClient::instance()) {}

// The client is kept as a plain pointer and not owned, so it has to outlive this service and every
// copy made of it.
AdminService::AdminService(supabase::SupabaseClient& client) : m_client(&client) {}

// ---- Users, roles and sign-in accounts ----------------------------------------------------------

QCoro::Task<QHash<QString, QStringList>> AdminService::_loadRolesMap()
{
    QHash<QString, QStringList> roles;
    try {
        auto query = m_client->from(QStringLiteral("user_roles")).select(QStringLiteral("user_id, role"));
        const QJsonArray rows = co_await query.fetchAll({QStringLiteral("user_id"), QStringLiteral("role")});
        for (const QJsonValue& value : rows) {
            const QJsonObject row = value.toObject();
            const QJsonValue userId = row.value(QStringLiteral("user_id"));
            const QJsonValue role = row.value(QStringLiteral("role"));
            // One malformed row empties the whole map instead of leaving it partial, which gives
            // the caller the same result as a failed request.
            if (!userId.isString() || !role.isString())
                co_return QHash<QString, QStringList>();
            roles[userId.toString()].append(role.toString());
        }
    } catch (const std::exception&) {
        // Users then carry their primary role alone.
        co_return QHash<QString, QStringList>();
    }
    co_return roles;
}

QCoro::Task<QList<UserModel>> AdminService::usersWithRoles()
{
    AdminService self = *this; // kept in this frame: the caller may drop its service meanwhile
    auto query = self.m_client->from(QStringLiteral("users")).select();
    query.order(QStringLiteral("full_name"));
    const QJsonArray rows = co_await query.fetchAll();
    // The roles are read after the users and a failure there yields an empty map, so it never
    // costs the caller the user list. A failure of the users query itself does reach the caller.
    const QHash<QString, QStringList> rolesMap = co_await self._loadRolesMap();
    QList<UserModel> users;
    users.reserve(rows.size());
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        const QJsonValue primary = row.value(QStringLiteral("role"));
        // The primary role is required, unlike the extra ones: a single user without it fails the
        // whole list.
        if (!primary.isString())
            throw RowFormatException(QStringLiteral("kolom 'role': diharapkan string"));
        // The primary role stays first and the extra roles follow without repeats. A primary role
        // "a" with role rows "b" and "a" gives "a", "b".
        QStringList merged{primary.toString()};
        for (const QString& role : rolesMap.value(row.value(QStringLiteral("id")).toString()))
            if (!merged.contains(role))
                merged << role;
        users << UserModel::fromMap(row, merged);
    }
    co_return users;
}

namespace {

void sortByLowerName(QList<UserModel>& users)
{
    // Lower-casing both names makes "ali" and "Ali" equal, and the stable sort then leaves them in
    // the order the rows arrived. The sort works in place on the caller's list.
    std::stable_sort(users.begin(), users.end(), [](const UserModel& a, const UserModel& b) {
        return a.fullName.toLower() < b.fullName.toLower();
    });
}

} // namespace

QCoro::Task<QList<UserModel>> AdminService::getUsers()
{
    QList<UserModel> users = co_await usersWithRoles();
    // The final order is set here, whatever rules the database used for upper and lower case in
    // its own ordering.
    sortByLowerName(users);
    co_return users;
}

QCoro::Task<QList<UserModel>> AdminService::getUsersByRole(QString role)
{
    // All users are loaded and filtered here because a role may be held through user_roles and not
    // only in the users row. If the role rows could not be read, only users with this primary role
    // are found.
    const QList<UserModel> all = co_await usersWithRoles();
    QList<UserModel> users;
    for (const UserModel& user : all)
        if (user.roles.contains(role))
            users << user;
    sortByLowerName(users);
    co_return users;
}

QCoro::Task<QString> AdminService::createUser(QString email, QString password, QString fullName, QStringList roles)
{
    try {
        // Hashing happens inside the try, so a password that is too short is reported under the
        // same prefix as a refused call. Only the hash goes into the request.
        const QString hash = hashPassword(password);
        // This procedure takes the roles as one comma-separated text, so "a" and "b" go as "a,b";
        // syncUserRoles sends a JSON array instead. The two forms are not interchangeable.
        auto call = m_client->rpc(QStringLiteral("admin_create_user"),
                                  {{QStringLiteral("p_email"), email.trimmed()},
                                   {QStringLiteral("p_hash"), hash},
                                   {QStringLiteral("p_full_name"), fullName.trimmed()},
                                   {QStringLiteral("p_roles"), roles.join(QLatin1Char(','))}});
        const QJsonValue answer = co_await call.execute();
        const QJsonValue id = answer.toObject().value(QStringLiteral("id"));
        // The caller needs the new id, so a reply without a text id counts as a failure even
        // though the call itself went through.
        if (!id.isString())
            throw std::runtime_error("admin_create_user answered without an id");
        co_return id.toString();
    } catch (...) {
        rethrowGuarded(kProcessFailed);
    }
}

QCoro::Task<> AdminService::updateUser(QString userId, QJsonObject data)
{
    try {
        auto query =
            m_client->from(QStringLiteral("users")).update(trimmedColumns(data, {QStringLiteral("full_name")}));
        // An update whose filter matches nothing is no error for PostgREST. Asking for the ids of
        // the changed rows lets requireWritten tell a real write from one that touched no row.
        query.eq(QStringLiteral("id"), userId).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        rethrowGuarded(kUpdateFailed);
    }
}

QCoro::Task<> AdminService::syncUserRoles(QString userId, QStringList roles)
{
    try {
        // Thrown inside the try, so an empty selection is refused before any request and reaches
        // the caller by the same path as a backend failure.
        if (roles.isEmpty())
            throw std::invalid_argument("Minimal satu peran harus dipilih");
        // One procedure, one transaction: the primary role and the role rows change together.
        auto call =
            m_client->rpc(QStringLiteral("admin_set_user_roles"),
                          {{QStringLiteral("p_user_id"), userId}, {QStringLiteral("p_roles"), textArray(roles)}});
        co_await call.execute();
    } catch (...) {
        rethrowGuarded(kUpdateFailed);
    }
}

QCoro::Task<> AdminService::updateUserEmail(QString userId, QString newEmail)
{
    try {
        auto call = m_client->rpc(QStringLiteral("admin_update_user_email"),
                                  {{QStringLiteral("p_user_id"), userId}, {QStringLiteral("p_new_email"), newEmail}});
        co_await call.execute();
    } catch (...) {
        rethrowGuarded(kProcessFailed);
    }
}

QCoro::Task<> AdminService::changePassword(QString email, QString newPassword)
{
    try {
        // The password rules are those of createUser, since both go through hashPassword. The
        // account is named by its email here and not by a user id.
        const QString hash = hashPassword(newPassword);
        auto call = m_client->rpc(QStringLiteral("admin_set_password_hash"),
                                  {{QStringLiteral("p_email"), email}, {QStringLiteral("p_hash"), hash}});
        co_await call.execute();
    } catch (...) {
        rethrowGuarded(kProcessFailed);
    }
}

QCoro::Task<> AdminService::deleteUser(QString userId)
{
    try {
        // Deletion goes through a procedure and not through deleteById on the users table, so no
        // returned row is checked; success means that the call did not throw.
        auto call = m_client->rpc(QStringLiteral("admin_delete_user"), {{QStringLiteral("p_user_id"), userId}});
        co_await call.execute();
    } catch (...) {
        rethrowGuarded(kProcessFailed);
    }
}

// ---- Table writes shared by the operations below ------------------------------------------------

QCoro::Task<> AdminService::insertInto(QString table, QJsonValue values, QString prefix, QString duplicateText)
{
    try {
        // `values` goes out as given, so trimming and checks belong to the callers. No row is
        // asked back, and duplicateText is passed along only for the callers that have their own
        // words for a duplicate.
        auto query = m_client->from(table).insert(values);
        co_await query.execute();
    } catch (...) {
        rethrowGuarded(prefix, duplicateText);
    }
}

QCoro::Task<> AdminService::updateById(QString table, QString id, QJsonObject data, QString prefix)
{
    try {
        auto query = m_client->from(table).update(data);
        // The id filter is what limits the update to one row; without it the statement would
        // address the whole table. The returned id is for requireWritten, as in updateUser.
        query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        rethrowGuarded(prefix);
    }
}

QCoro::Task<> AdminService::deleteById(QString table, QString id)
{
    try {
        auto query = m_client->from(table).delete_();
        // The id comes back only if a row was really deleted, so an id that is already gone is
        // reported as a failure. The prefix is fixed here because all callers delete.
        query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        rethrowGuarded(kDeleteFailed);
    }
}

// ---- Classes and students -----------------------------------------------------------------------

QCoro::Task<QList<ClassModel>> AdminService::getClasses()
{
    auto query = m_client->from(QStringLiteral("classes"))
                     .select(QStringLiteral("*, users!classes_wali_kelas_id_fkey(full_name, email)"));
    query.order(QStringLiteral("name"));
    const QJsonArray rows = co_await query.fetchAll();
    QList<ClassModel> classes;
    classes.reserve(rows.size());
    for (const QJsonValue& row : rows)
        classes << ClassModel::fromMap(row.toObject());
    std::stable_sort(classes.begin(), classes.end(), [](const ClassModel& a, const ClassModel& b) {
        // A class without a grade counts as 9999 and so comes after the graded ones. Grade 7 "B"
        // comes before grade 8 "A", and names decide only within the same grade.
        const int gradeA = a.grade.value_or(9999);
        const int gradeB = b.grade.value_or(9999);
        if (gradeA != gradeB)
            return gradeA < gradeB;
        return a.name < b.name;
    });
    co_return classes;
}

QCoro::Task<> AdminService::createClass(ClassModel classModel)
{
    // The model is a parameter taken by value, so trimming it here leaves the caller's object
    // unchanged.
    classModel.name = classModel.name.trimmed();
    co_await insertInto(QStringLiteral("classes"), classModel.toMap(), kInsertFailed);
}

QCoro::Task<> AdminService::updateClass(QString classId, QJsonObject data)
{
    co_await updateById(QStringLiteral("classes"), classId, trimmedColumns(data, {QStringLiteral("name")}),
                        kUpdateFailed);
}

QCoro::Task<> AdminService::deleteClass(QString classId) { co_await deleteById(QStringLiteral("classes"), classId); }

namespace {

QList<StudentModel> studentsByLowerName(const QJsonArray& rows)
{
    QList<StudentModel> students;
    students.reserve(rows.size());
    for (const QJsonValue& row : rows)
        students << StudentModel::fromMap(row.toObject());
    // Both student lists go through this function, so they share one order: names without regard
    // to case, with equal names left as the reply had them.
    std::stable_sort(students.begin(), students.end(), [](const StudentModel& a, const StudentModel& b) {
        return a.fullName.toLower() < b.fullName.toLower();
    });
    return students;
}

} // namespace

QCoro::Task<QList<StudentModel>> AdminService::getStudents()
{
    auto query = m_client->from(QStringLiteral("students")).select(QStringLiteral("*, classes(name, code, grade)"));
    query.order(QStringLiteral("full_name"));
    co_return studentsByLowerName(co_await query.fetchAll());
}

QCoro::Task<QList<StudentModel>> AdminService::getStudentsByClass(QString classId)
{
    auto query = m_client->from(QStringLiteral("students")).select(QStringLiteral("*, classes(name, code)"));
    query.eq(QStringLiteral("class_id"), classId).order(QStringLiteral("full_name"));
    co_return studentsByLowerName(co_await query.fetchAll());
}

QCoro::Task<int> AdminService::countStudents()
{
    // The total is read from the count that comes with the response and not from the number of
    // rows. A response without a count gives 0.
    auto query = m_client->from(QStringLiteral("students")).select(QStringLiteral("id"), supabase::Count::Exact, true);
    const supabase::PostgrestResponse answer = co_await query.executeWithCount();
    co_return int(answer.count.value_or(0));
}

QCoro::Task<QHash<QString, int>> AdminService::getStudentCountByClass()
{
    auto query = m_client->from(QStringLiteral("students")).select(QStringLiteral("id, class_id"));
    const QJsonArray rows = co_await query.fetchAll();
    QHash<QString, int> counts;
    for (const QJsonValue& row : rows) {
        // Students without a class are not counted, and a class without students gets no entry at
        // all, so a caller must read a missing key as 0.
        const QJsonValue classId = row.toObject().value(QStringLiteral("class_id"));
        if (classId.isString())
            ++counts[classId.toString()];
    }
    co_return counts;
}

QCoro::Task<> AdminService::createStudent(StudentModel student)
{
    student.nis = student.nis.trimmed();
    student.fullName = student.fullName.trimmed();
    // A blank nisn is turned into no value instead of an empty text: "  " is reset and " 123 " is
    // kept as "123". updateStudent keeps the same rule by sending null.
    if (student.nisn) {
        student.nisn = student.nisn->trimmed();
        if (student.nisn->isEmpty())
            student.nisn.reset();
    }
    co_await insertInto(QStringLiteral("students"), student.toMap(), kInsertFailed);
}

QCoro::Task<> AdminService::updateStudent(QString studentId, QJsonObject data)
{
    // Of the three trimmed columns only nisn may become null; a blank nis or full_name is sent as
    // an empty text. Columns missing from `data` are not touched.
    co_await updateById(QStringLiteral("students"), studentId,
                        trimmedColumns(data, kStudentTextColumns, {QStringLiteral("nisn")}), kUpdateFailed);
}

QCoro::Task<> AdminService::deleteStudent(QString studentId)
{
    co_await deleteById(QStringLiteral("students"), studentId);
}

QCoro::Task<> AdminService::deleteStudentsByClass(QString classId)
{
    // Emptying a class that has no students left is no failure: no row back is fine here.
    try {
        // The filter is the class and not an id, so one request can remove many students.
        auto query = m_client->from(QStringLiteral("students")).delete_();
        query.eq(QStringLiteral("class_id"), classId);
        co_await query.execute();
    } catch (...) {
        rethrowGuarded(kDeleteFailed);
    }
}

QCoro::Task<bool> AdminService::isNisnExists(QString nisn, std::optional<QString> excludeStudentId)
{
    const QString trimmed = nisn.trimmed();
    // A blank number means that the student has none, so it matches nobody and needs no request.
    if (trimmed.isEmpty())
        co_return false;
    try {
        auto query = m_client->from(QStringLiteral("students")).select(QStringLiteral("id"));
        query.eq(QStringLiteral("nisn"), trimmed);
        // While a student is being edited, the row of that student must not count as a duplicate
        // of itself.
        if (excludeStudentId)
            query.neq(QStringLiteral("id"), *excludeStudentId);
        // One match is enough for the answer, however many rows share the number.
        query.limit(1);
        const QJsonValue rows = co_await query.execute();
        co_return !rows.toArray().isEmpty();
    } catch (const std::exception&) {
        // A failed check never blocks a save.
        co_return false;
    }
}

// ---- Transfers ----------------------------------------------------------------------------------

QCoro::Task<QJsonObject> AdminService::transferStudent(QString studentId, std::optional<QString> fromClassId,
                                                       QString toClassId, QString reason)
{
    // The procedure takes the class left from the student's row itself.
    Q_UNUSED(fromClassId);
    // A single move is a bulk move of one student, so both follow the same procedure. The await
    // stands outside the try because bulkTransferStudents has already passed its failures through
    // rethrowGuarded with the same prefix.
    const QList<QJsonObject> rows = co_await bulkTransferStudents(std::move(reason), {studentId}, std::move(toClassId));
    try {
        if (rows.isEmpty())
            throw std::runtime_error("transfer_students answered no row");
        co_return rows.first();
    } catch (...) {
        rethrowGuarded(kTransferFailed);
    }
}

QCoro::Task<QList<QJsonObject>> AdminService::bulkTransferStudents(QString reason, QStringList studentIds,
                                                                   QString toClassId)
{
    // With nobody to move there is no request, and the empty list is a normal result and not a
    // failure.
    if (studentIds.isEmpty())
        co_return QList<QJsonObject>();
    try {
        // One procedure, one transaction: every student moves with the attendance rows kept under
        // the class left, and every move is recorded, or nothing changes.
        auto call = m_client->rpc(QStringLiteral("transfer_students"),
                                  {{QStringLiteral("p_student_ids"), textArray(studentIds)},
                                   {QStringLiteral("p_to_class_id"), toClassId},
                                   {QStringLiteral("p_reason"),
                                    reason.trimmed().isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(reason)}});
        const QJsonValue answer = co_await call.execute();
        // A reply of another kind is treated as a failure, so that it cannot pass for a transfer
        // that moved nobody.
        if (!answer.isArray())
            throw std::runtime_error("transfer_students answered no list of rows");
        co_return row::objects(answer.toArray());
    } catch (...) {
        rethrowGuarded(kTransferFailed);
    }
}

QCoro::Task<QJsonObject> AdminService::undoTransfer(QString studentId, std::optional<QString> fromClassId,
                                                    QString toClassId)
{
    AdminService self = *this; // kept in this frame: the caller may drop its service meanwhile
    try {
        // The student's latest transfer between the two classes; the procedure undoes it in one
        // transaction and refuses when the student has moved on since.
        auto find = self.m_client->from(QStringLiteral("student_transfers")).select(QStringLiteral("id"));
        find.eq(QStringLiteral("student_id"), studentId).eq(QStringLiteral("to_class_id"), toClassId);
        // A student may have come from no class. In SQL a comparison with null never matches, so
        // that case needs the IS filter instead of eq.
        if (fromClassId)
            find.eq(QStringLiteral("from_class_id"), *fromClassId);
        else
            find.isFilter(QStringLiteral("from_class_id"), nullptr);
        find.order(QStringLiteral("created_at")).limit(1);
        const QJsonArray found = (co_await find.execute()).toArray();
        // Without a matching transfer there is no id to undo, so the method stops before the
        // procedure is called.
        if (found.isEmpty())
            throw AppException(kUndoFailed, QStringLiteral("Riwayat perpindahan tidak ditemukan"));
        const QString transferId = found.first().toObject().value(QStringLiteral("id")).toString();
        auto call = self.m_client->rpc(QStringLiteral("undo_student_transfer"),
                                       {{QStringLiteral("p_transfer_id"), transferId}});
        const QJsonValue answer = co_await call.execute();
        if (!answer.isObject())
            throw std::runtime_error("undo_student_transfer answered no row");
        co_return answer.toObject();
    } catch (...) {
        rethrowGuarded(kUndoFailed);
    }
}

QCoro::Task<QList<StudentTransferModel>> AdminService::getTransferHistory(int loadedCount)
{
    // Declared outside the try so that the rows can be turned into models after it.
    QJsonArray rows;
    try {
        // Each transfer points to the classes table twice, so every embed names its own foreign
        // key and gets an alias. Without the aliases both classes would arrive under one name.
        auto query =
            m_client->from(QStringLiteral("student_transfers"))
                .select(QStringLiteral("*, students(full_name, nis, nisn), "
                                       "from_class:classes!student_transfers_from_class_id_fkey(name, code), "
                                       "to_class:classes!student_transfers_to_class_id_fkey(name, code), "
                                       "transfer_user:users!student_transfers_transferred_by_fkey(full_name)"));
        // Both ends of the range are included, so a page holds up to 50 rows: 0 to 49 for a
        // loadedCount of 0, then 50 to 99 for 50. The second sort by id fixes the order of
        // transfers made at the same moment; otherwise a row could appear on two pages or on none.
        query.order(QStringLiteral("created_at")).order(QStringLiteral("id")).range(loadedCount, loadedCount + 49);
        rows = (co_await query.execute()).toArray();
    } catch (...) {
        rethrowGuarded(kHistoryFailed);
    }
    // A row that does not read as a transfer fails unchanged, not under the backend's prefix.
    co_return adminRecords<StudentTransferModel>(rows);
}

// ---- Rooms, assignments, subjects and verifications --------------------------------------------

QCoro::Task<QList<RoomModel>> AdminService::getRooms()
{
    auto query = m_client->from(QStringLiteral("rooms")).select();
    query.order(QStringLiteral("name"));
    co_return adminRecords<RoomModel>(co_await query.fetchAll());
}

QCoro::Task<> AdminService::createRoom(QJsonObject data)
{
    // The check runs before any request, and its exception already carries the prefix, so it needs
    // no try here.
    checkRoom(data, kInsertFailed);
    co_await insertInto(QStringLiteral("rooms"), trimmedColumns(data, {QStringLiteral("name")}), kInsertFailed);
}

QCoro::Task<> AdminService::updateRoom(QString roomId, QJsonObject data)
{
    checkRoom(data, kUpdateFailed);
    co_await updateById(QStringLiteral("rooms"), roomId, trimmedColumns(data, {QStringLiteral("name")}), kUpdateFailed);
}

QCoro::Task<> AdminService::deleteRoom(QString roomId) { co_await deleteById(QStringLiteral("rooms"), roomId); }

QCoro::Task<QList<MusrifAssignmentModel>> AdminService::getMusrifAssignments()
{
    auto query = m_client->from(QStringLiteral("musrif_room_assignments"))
                     .select(QStringLiteral("*, users(full_name, email), rooms(name, code)"));
    // The order follows a column of the embedded user, not one of the assignment itself.
    query.order(QStringLiteral("users(full_name)"));
    co_return adminRecords<MusrifAssignmentModel>(co_await query.fetchAll());
}

QCoro::Task<> AdminService::createMusrifAssignment(QString userId, QString roomId)
{
    // There is no look-up for an existing pair beforehand. The database refuses a duplicate, and
    // the last argument is what the administrator then reads.
    co_await insertInto(QStringLiteral("musrif_room_assignments"),
                        QJsonObject{{QStringLiteral("user_id"), userId}, {QStringLiteral("room_id"), roomId}},
                        kInsertFailed, kMusrifAssignmentExists);
}

QCoro::Task<> AdminService::deleteMusrifAssignment(QString assignmentId)
{
    co_await deleteById(QStringLiteral("musrif_room_assignments"), assignmentId);
}

QCoro::Task<QList<TeacherAssignmentModel>> AdminService::getTeacherAssignments()
{
    auto query = m_client->from(QStringLiteral("teacher_assignments"))
                     .select(QStringLiteral("*, users(full_name, email), classes(name, code), subjects(name, code)"));
    query.order(QStringLiteral("users(full_name)"));
    co_return adminRecords<TeacherAssignmentModel>(co_await query.fetchAll());
}

QCoro::Task<> AdminService::createTeacherAssignment(QString userId, QString classId, QString subjectId)
{
    // The user, class and subject go in as one row; as with the rooms, a refusal as a duplicate is
    // what brings up the text given last.
    co_await insertInto(QStringLiteral("teacher_assignments"),
                        QJsonObject{{QStringLiteral("user_id"), userId},
                                    {QStringLiteral("class_id"), classId},
                                    {QStringLiteral("subject_id"), subjectId}},
                        kInsertFailed, kTeacherAssignmentExists);
}

QCoro::Task<> AdminService::deleteTeacherAssignment(QString assignmentId)
{
    co_await deleteById(QStringLiteral("teacher_assignments"), assignmentId);
}

QCoro::Task<QList<SubjectModel>> AdminService::getSubjects()
{
    auto query = m_client->from(QStringLiteral("subjects")).select();
    query.order(QStringLiteral("name"));
    co_return adminRecords<SubjectModel>(co_await query.fetchAll());
}

QCoro::Task<QList<StudentVerificationModel>> AdminService::getVerificationsReport(std::optional<QString> classId)
{
    try {
        // A filter on an embedded table normally only blanks the embedded part and keeps the outer
        // row. The inner join also drops verifications whose student is in another class. Without
        // a class filter the plain join keeps every verification.
        const QString student = classId ? QStringLiteral("students!inner") : QStringLiteral("students");
        auto query = m_client->from(QStringLiteral("student_verifications"))
                         .select(QStringLiteral("*, %1(*, classes(name, code)), "
                                                "users!student_verifications_wali_kelas_id_fkey(full_name, email)")
                                     .arg(student));
        if (classId)
            query.eq(QStringLiteral("students.class_id"), *classId);
        QList<StudentVerificationModel> rows = adminRecords<StudentVerificationModel>(co_await query.fetchAll());
        // Sorting is done here by the student's name as the model read it. A missing name counts
        // as an empty text and so comes first, and upper and lower case are distinct, unlike in
        // the student lists.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const StudentVerificationModel& a, const StudentVerificationModel& b) {
                             return a.studentName.value_or(QString()) < b.studentName.value_or(QString());
                         });
        co_return rows;
    } catch (const std::exception& e) {
        qCDebug(lcData).noquote() << QStringLiteral("getVerificationsReport error: ") + QString::fromUtf8(e.what());
        // The exception goes on unchanged after it is logged, so a caller sees the original
        // failure without a prefix.
        throw;
    }
}

// ---- Configuration values and logos -------------------------------------------------------------

QCoro::Task<std::optional<QString>> AdminService::getConfig(QString key)
{
    auto query = m_client->from(QStringLiteral("app_config")).select(QStringLiteral("value"));
    // With maybeSingle a key that is not there is no error but an empty reply, which the lines
    // below turn into no value.
    query.eq(QStringLiteral("key"), key).maybeSingle();
    const QJsonValue found = co_await query.execute();
    const QJsonValue value = found.toObject().value(QStringLiteral("value"));
    // A missing key, a null and a value that is no text all give the same empty result, so a
    // caller cannot tell them apart. An empty text, however, is returned as a value.
    if (!value.isString())
        co_return std::optional<QString>();
    co_return std::optional<QString>(value.toString());
}

QCoro::Task<std::optional<QString>> AdminService::getLogoUrl()
{
    AdminService self = *this; // kept in this frame: the caller may drop its service meanwhile
    QString logoKey = QStringLiteral("logo_url");
    std::optional<QString> logo = co_await self.getConfig(std::move(logoKey));
    // An empty logo_url counts as not set and leads on to the second key. The value of that second
    // key is returned as it is, even when it is empty.
    if (logo && !logo->isEmpty())
        co_return logo;
    QString fallbackKey = QStringLiteral("logo_base64");
    co_return co_await self.getConfig(std::move(fallbackKey));
}

QCoro::Task<QList<LinkModuleModel>> AdminService::getLinkModules()
{
    auto query = m_client->from(QStringLiteral("link_modules")).select();
    query.order(QStringLiteral("name"));
    const QJsonArray rows = co_await query.fetchAll();
    QList<LinkModuleModel> modules;
    modules.reserve(rows.size());
    for (const QJsonValue& row : rows)
        modules << LinkModuleModel::fromMap(row.toObject());
    co_return modules;
}

QCoro::Task<QList<LinkModel>> AdminService::getLinks(QString moduleId)
{
    AdminService self = *this; // kept in this frame: the caller may drop its service meanwhile
    auto query = self.m_client->from(QStringLiteral("links")).select();
    query.eq(QStringLiteral("module_id"), moduleId).order(QStringLiteral("created_at"));
    QJsonArray rows = co_await query.fetchAll();
    // The rows hold only class ids, so they pass through linksWithClassNames before becoming
    // models; the order of the query is kept.
    co_return co_await self.linksWithClassNames(std::move(rows));
}

QCoro::Task<QList<AdminService::ModuleWithLinks>> AdminService::getModulesWithLinks()
{
    AdminService self = *this; // kept in this frame: the caller may drop its service meanwhile
    const QList<LinkModuleModel> modules = co_await self.getLinkModules();
    QList<ModuleWithLinks> result;
    result.reserve(modules.size());
    QList<supabase::FilterValue> moduleIds;
    QHash<QString, qsizetype> indexOfModule;
    for (const LinkModuleModel& module : modules) {
        // The size before the append is the position the module is about to get: the first is
        // stored as 0, the second as 1. The insert must therefore stay ahead of the append below.
        indexOfModule.insert(module.id, result.size());
        moduleIds << module.id;
        result << ModuleWithLinks{module, {}};
    }
    // Without modules the filter would have an empty list of ids, so the links are not queried at
    // all.
    if (modules.isEmpty())
        co_return result;
    auto query = self.m_client->from(QStringLiteral("links")).select();
    // One query brings the links of all modules together, so the number of requests does not grow
    // with the number of modules.
    query.inFilter(QStringLiteral("module_id"), moduleIds).order(QStringLiteral("created_at"));
    QJsonArray rows = co_await query.fetchAll();
    const QList<LinkModel> links = co_await self.linksWithClassNames(std::move(rows));
    // Each link finds its module through the stored position, and links within a module keep the
    // order of the query. A link whose module is not in the list is skipped.
    for (const LinkModel& link : links)
        if (const auto found = indexOfModule.constFind(link.moduleId); found != indexOfModule.cend())
            result[*found].links << link;
    co_return result;
}

QCoro::Task<int> AdminService::getLinksCount()
{
    auto query = m_client->from(QStringLiteral("links")).select(QStringLiteral("id"));
    // The count is the number of ids actually fetched, where countStudents relies on the count in
    // the response.
    co_return int((co_await query.fetchAll()).size());
}

QCoro::Task<QSet<QString>> AdminService::getHomeroomClassIds(QString userId)
{
    auto query = m_client->from(QStringLiteral("classes")).select(QStringLiteral("id"));
    query.eq(QStringLiteral("wali_kelas_id"), userId);
    const QJsonArray rows = co_await query.fetchAll();
    QSet<QString> ids;
    // One user may be the homeroom teacher of several classes, so the result is a set; it is empty
    // for a user who has none.
    for (const QJsonValue& row : rows)
        ids.insert(row.toObject().value(QStringLiteral("id")).toString());
    co_return ids;
}

QCoro::Task<QList<LinkModel>> AdminService::linksWithClassNames(QJsonArray rows)
{
    // The ids are gathered over all links first, each once, so that one query can fetch every
    // name. Links open to classes [A, B] and [B] ask for A and B only. Entries that are no text
    // are passed over.
    QList<supabase::FilterValue> classIds;
    QSet<QString> seen;
    for (const QJsonValue& row : rows)
        for (const QJsonValue& id : row.toObject().value(QStringLiteral("access_class_ids")).toArray())
            if (id.isString() && !seen.contains(id.toString())) {
                seen.insert(id.toString());
                classIds << id.toString();
            }
    QHash<QString, QString> classNames;
    // When no link is limited to classes, there is nothing to look up and the map stays empty.
    if (!classIds.isEmpty()) {
        auto query = m_client->from(QStringLiteral("classes")).select(QStringLiteral("id,name"));
        query.inFilter(QStringLiteral("id"), classIds);
        const QJsonArray classes = co_await query.fetchAll();
        for (const QJsonValue& value : classes) {
            const QJsonObject row = value.toObject();
            classNames.insert(row.value(QStringLiteral("id")).toString(), row.value(QStringLiteral("name")).toString());
        }
    }
    QList<LinkModel> links;
    links.reserve(rows.size());
    for (const QJsonValue& value : rows) {
        QJsonObject row = value.toObject();
        QJsonArray accessClasses;
        // The names follow the order of the ids in the row. An id that has no class behind it adds
        // no name, though it remains in access_class_ids.
        for (const QJsonValue& id : row.value(QStringLiteral("access_class_ids")).toArray())
            if (const auto name = classNames.constFind(id.toString()); name != classNames.cend())
                accessClasses.append(QJsonObject{{QStringLiteral("name"), *name}});
        // The names are put in as objects with a "name" field before the model reads the row.
        // Every link gets this array, even an empty one, and it replaces any value the row already
        // had under that key.
        row.insert(QStringLiteral("access_classes"), accessClasses);
        links << LinkModel::fromMap(row);
    }
    co_return links;
}

QCoro::Task<> AdminService::setConfig(QString key, QString value)
{
    try {
        // The last argument names the column that decides a conflict, so a key that exists gets
        // the new value and an unknown key gets a new row.
        auto query = m_client->from(QStringLiteral("app_config"))
                         .upsert(QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("value"), value}},
                                 QStringLiteral("key"));
        co_await query.execute();
    } catch (...) {
        rethrowGuarded(kSaveFailed);
    }
}

QCoro::Task<std::optional<QString>> AdminService::getKemenagLogoUrl()
{
    QString key = QStringLiteral("kemenag_logo_url");
    const std::optional<QString> logo = co_await getConfig(std::move(key));
    // An empty text counts as no logo. There is no second key to fall back on, unlike in
    // getLogoUrl.
    if (logo && !logo->isEmpty())
        co_return logo;
    co_return std::optional<QString>();
}

// ---- Institution profiles -----------------------------------------------------------------------

QCoro::Task<QList<InstitutionProfile>> AdminService::getInstitutionProfiles()
{
    auto query = m_client->from(QStringLiteral("institution_profiles")).select();
    query.order(QStringLiteral("name"));
    const QJsonArray rows = co_await query.fetchAll();
    QList<InstitutionProfile> profiles;
    profiles.reserve(rows.size());
    for (const QJsonValue& row : rows)
        profiles << InstitutionProfile::fromMap(row.toObject());
    co_return profiles;
}

QCoro::Task<> AdminService::createInstitutionProfile(InstitutionProfile profile)
{
    co_await insertInto(QStringLiteral("institution_profiles"), profile.toMap(), kInsertFailed);
}

QCoro::Task<> AdminService::updateInstitutionProfile(InstitutionProfile profile)
{
    // The row is chosen by the profile's own id and receives all that toMap gives, so the caller
    // should start from a loaded profile and not from one with only the changed fields filled.
    co_await updateById(QStringLiteral("institution_profiles"), profile.id, profile.toMap(), kUpdateFailed);
}

QCoro::Task<> AdminService::deleteInstitutionProfile(QString profileId)
{
    co_await deleteById(QStringLiteral("institution_profiles"), profileId);
}

// ---- Link directory writes ----------------------------------------------------------------------

QCoro::Task<> AdminService::createLinkModule(LinkModuleModel module)
{
    co_await insertInto(QStringLiteral("link_modules"), module.toMap(), kInsertFailed);
}

QCoro::Task<> AdminService::updateLinkModule(QString moduleId, QJsonObject data)
{
    // Only the columns present in `data` change, and their values go out as given; unlike updates
    // of classes, rooms and students, nothing is trimmed on the way.
    co_await updateById(QStringLiteral("link_modules"), moduleId, data, kUpdateFailed);
}

QCoro::Task<> AdminService::deleteLinkModule(QString moduleId)
{
    co_await deleteById(QStringLiteral("link_modules"), moduleId);
}

QCoro::Task<> AdminService::createLink(LinkModel link)
{
    co_await insertInto(QStringLiteral("links"), link.toMap(), kInsertFailed);
}

QCoro::Task<> AdminService::updateLink(QString linkId, QJsonObject data)
{
    co_await updateById(QStringLiteral("links"), linkId, data, kUpdateFailed);
}

QCoro::Task<> AdminService::deleteLink(QString linkId) { co_await deleteById(QStringLiteral("links"), linkId); }

// ---- Student cards ------------------------------------------------------------------------------

QCoro::Task<QList<StudentCardRecord>> AdminService::getAllStudentCards()
{
    // Like the other reads here, this one adds no prefix, so a failure reaches the caller as the
    // query raised it.
    auto query =
        m_client->from(QStringLiteral("student_cards")).select(QStringLiteral("*, classes(name, code, grade)"));
    query.order(QStringLiteral("full_name"));
    co_return adminRecords<StudentCardRecord>(co_await query.fetchAll());
}

QCoro::Task<QList<StudentCardRecord>> AdminService::getStudentCards(QString classId)
{
    auto query = m_client->from(QStringLiteral("student_cards")).select(QStringLiteral("*, classes(name, code)"));
    query.eq(QStringLiteral("class_id"), classId).order(QStringLiteral("full_name"));
    co_return adminRecords<StudentCardRecord>(co_await query.fetchAll());
}

QCoro::Task<> AdminService::createStudentCard(QJsonObject data)
{
    // The caller's object becomes the row directly, so its keys must be the column names of
    // student_cards.
    co_await insertInto(QStringLiteral("student_cards"), data, kInsertFailed);
}

QCoro::Task<> AdminService::updateStudentCard(QString cardId, QJsonObject data)
{
    co_await updateById(QStringLiteral("student_cards"), cardId, data, kUpdateFailed);
}

QCoro::Task<> AdminService::deleteStudentCard(QString cardId)
{
    co_await deleteById(QStringLiteral("student_cards"), cardId);
}

// ---- Textbooks ----------------------------------------------------------------------------------

QCoro::Task<QList<BookModel>> AdminService::getBooks()
{
    auto query = m_client->from(QStringLiteral("books")).select();
    query.order(QStringLiteral("name"));
    const QJsonArray rows = co_await query.fetchAll();
    QList<BookModel> books;
    books.reserve(rows.size());
    for (const QJsonValue& row : rows)
        books << BookModel::fromMap(row.toObject());
    co_return books;
}

QCoro::Task<QString> AdminService::createBook(BookModel book)
{
    // Kept outside the try because the id is taken from the reply after it.
    QJsonValue inserted;
    try {
        auto query = m_client->from(QStringLiteral("books")).insert(book.toMap());
        // An insert answers without rows unless they are asked for, and the caller needs the id of
        // the new book, for instance to assign classes to it.
        query.select(QStringLiteral("id"));
        inserted = co_await query.execute();
    } catch (...) {
        rethrowGuarded(kInsertFailed);
    }
    // The reply is a list even for a single insert, so the id is read from its first row.
    co_return inserted.toArray().first().toObject().value(QStringLiteral("id")).toString();
}

QCoro::Task<> AdminService::updateBook(QString bookId, QJsonObject data)
{
    co_await updateById(QStringLiteral("books"), bookId, data, kUpdateFailed);
}

QCoro::Task<> AdminService::deleteBook(QString bookId) { co_await deleteById(QStringLiteral("books"), bookId); }

QCoro::Task<> AdminService::deleteAllBooks()
{
    AdminService self = *this; // kept in this frame: the caller may drop its service meanwhile
    const QList<BookModel> books = co_await self.getBooks();
    // The books go one after another, each in its own request and not in one transaction. A
    // failure ends the loop, and the books before it stay deleted. With no books nothing happens.
    for (const BookModel& book : books)
        co_await self.deleteBook(book.id);
}

QCoro::Task<QStringList> AdminService::getClassIdsForBook(QString bookId)
{
    auto query = m_client->from(QStringLiteral("book_class_assignments")).select(QStringLiteral("id, class_id"));
    // A book without assignments gives an empty list, which is no failure.
    query.eq(QStringLiteral("book_id"), bookId);
    const QJsonArray rows = co_await query.fetchAll();
    QStringList classIds;
    for (const QJsonValue& row : rows)
        classIds << row.toObject().value(QStringLiteral("class_id")).toString();
    co_return classIds;
}

QCoro::Task<QList<BookClassAssignmentModel>> AdminService::getBookClassAssignments()
{
    auto query = m_client->from(QStringLiteral("book_class_assignments"))
                     .select(QStringLiteral("*, books(name, subject, abbreviation), classes(name)"));
    query.order(QStringLiteral("created_at"));
    const QJsonArray rows = co_await query.fetchAll();
    QList<BookClassAssignmentModel> assignments;
    assignments.reserve(rows.size());
    for (const QJsonValue& row : rows)
        assignments << BookClassAssignmentModel::fromMap(row.toObject());
    co_return assignments;
}

QCoro::Task<> AdminService::syncBookClassAssignments(QString bookId, QStringList classIds)
{
    try {
        // One procedure, one transaction: the old rows go and the new ones come together.
        auto call = m_client->rpc(
            QStringLiteral("sync_book_class_assignments"),
            {{QStringLiteral("p_book_id"), bookId}, {QStringLiteral("p_class_ids"), textArray(classIds)}});
        co_await call.execute();
    } catch (...) {
        rethrowGuarded(kUpdateFailed);
    }
}

QCoro::Task<QList<QJsonObject>> AdminService::getBookShortageReport()
{
    AdminService self = *this; // kept in this frame: the caller may drop its service meanwhile
    // The catalogue, the books' classes, the classes, the students and the copies of mandatory
    // books handed out, side by side: the round trips stay the same however many classes the
    // school has.
    auto copies = self.m_client->from(QStringLiteral("book_assignments"))
                      .select(QStringLiteral("id, student_id, book_id, class_id, books!inner(type)"));
    // Together with the inner join above, this leaves out copies of books of any other type, so
    // the sets built from them hold mandatory books alone.
    copies.eq(QStringLiteral("books.type"), QStringLiteral("wajib"));
    // The names on the left take the results by position and must stay in the order of the calls.
    // Every call runs on the copy of the service held in this frame.
    auto [books, bookClasses, classes, everyStudent, held] = co_await toolkit::whenAll(
        self.getBooks(), self.getBookClassAssignments(), self.getClasses(), self.getStudents(), copies.fetchAll());
    QList<BookModel> mandatory;
    for (const BookModel& book : books)
        if (book.isWajib())
            mandatory << book;
    // Without mandatory books nobody can be short of one, so the report is empty and has no class
    // entries.
    if (mandatory.isEmpty())
        co_return QList<QJsonObject>();

    // Maps each book to the classes it is assigned to, as booksForClass needs it; the set makes a
    // repeated assignment count once.
    QHash<QString, QSet<QString>> classesOfBook;
    for (const BookClassAssignmentModel& assignment : bookClasses)
        classesOfBook[assignment.bookId].insert(assignment.classId);

    // Each class's students, by lower-cased name, and the books its students hold as its copies.
    QHash<QString, QList<StudentModel>> studentsOfClass;
    // getStudents has already sorted the list by name, so appending in that order keeps each class
    // sorted. Students without a class are left out of the report.
    for (const StudentModel& student : everyStudent)
        if (student.classId)
            studentsOfClass[*student.classId] << student;
    QHash<QString, QJsonArray> heldInClass;
    // A copy is filed under the class recorded on it and not under the student's present class. A
    // book handed out in class A is therefore not counted once the student is listed in class B,
    // unless its row carries B.
    for (const QJsonValue& copy : held)
        heldInClass[copy.toObject().value(QStringLiteral("class_id")).toString()].append(copy);

    QList<QJsonObject> report;
    for (const ClassModel& klass : classes) {
        const QList<StudentModel> students = studentsOfClass.value(klass.id);
        // A class without students gets no entry, and neither does one that no mandatory book
        // applies to, so the report can be shorter than the list of classes.
        if (students.isEmpty())
            continue;
        // From here to the end of the loop `books` means the books of this class and hides the
        // full catalogue of the same name.
        const QList<BookModel> books = booksForClass(mandatory, classesOfBook, klass.id);
        if (books.isEmpty())
            continue;

        // Books grouped by subject (a book without one by its name), groups in order of first use.
        QStringList groupKeys;
        // QHash has no fixed order, so groupKeys carries the order of the groups and the hash
        // serves only to find them.
        QHash<QString, QList<BookModel>> groups;
        for (const BookModel& book : books) {
            // Two books with the subject "Fikih" form one group, while a book called "Atlas"
            // without a subject forms the group "Atlas". Only an absent subject falls back to the
            // name.
            const QString key = book.subject.value_or(book.name);
            if (!groups.contains(key))
                groupKeys << key;
            groups[key] << book;
        }
        QJsonArray subjects;
        for (const QString& key : groupKeys) {
            const QList<BookModel>& group = groups[key];
            QJsonArray bookMaps;
            for (const BookModel& book : group)
                bookMaps.append(QJsonObject{{QStringLiteral("bookId"), book.id},
                                            {QStringLiteral("bookName"), book.name},
                                            {QStringLiteral("abbreviation"), book.abbreviation}});
            // The first book of the group speaks for the subject. If it has no abbreviation, the
            // first four characters of the key are used: "Matematika" gives "Mate", while "IPA" is
            // short enough to stay whole.
            const QString abbreviation = !group.first().abbreviation.isEmpty() ? group.first().abbreviation
                                         : key.size() > 4                      ? key.left(4)
                                                                               : key;
            subjects.append(QJsonObject{{QStringLiteral("subject"), key},
                                        {QStringLiteral("abbreviation"), abbreviation},
                                        {QStringLiteral("books"), bookMaps}});
        }

        QStringList bookIds;
        for (const BookModel& book : books)
            bookIds << book.id;
        // Sets again, so that two copies of the same book in one student's hands count as one book
        // held.
        QHash<QString, QSet<QString>> booksOfStudent;
        for (const QJsonValue& value : heldInClass.value(klass.id)) {
            const QJsonObject row = value.toObject();
            booksOfStudent[row.value(QStringLiteral("student_id")).toString()].insert(
                row.value(QStringLiteral("book_id")).toString());
        }

        QJsonArray studentMaps;
        int shortageCount = 0;
        for (const StudentModel& student : students) {
            const QSet<QString> holds = booksOfStudent.value(student.id);
            QJsonArray assigned;
            // Going through bookIds and not through the set keeps the same order for every student
            // and leaves out held books that do not apply to this class.
            for (const QString& bookId : bookIds)
                if (holds.contains(bookId))
                    assigned.append(bookId);
            QJsonArray missing;
            for (const QString& key : groupKeys) {
                const QList<BookModel>& group = groups[key];
                // A subject counts as missing unless the student holds every book of its group.
                // With two books in the group and one held, the subject is listed once as missing
                // and the held book still appears under "assigned".
                if (!std::all_of(group.cbegin(), group.cend(),
                                 [&holds](const BookModel& book) { return holds.contains(book.id); }))
                    missing.append(key);
            }
            // This counts students and not subjects: a student who lacks three subjects adds 1
            // here and has a missingCount of 3.
            if (!missing.isEmpty())
                ++shortageCount;
            // Every student of the class is listed, including those who lack nothing. The "nisn"
            // field shows the nis for a student without a nisn.
            studentMaps.append(QJsonObject{{QStringLiteral("studentId"), student.id},
                                           {QStringLiteral("name"), student.fullName},
                                           {QStringLiteral("nisn"), student.nisn.value_or(student.nis)},
                                           {QStringLiteral("assigned"), assigned},
                                           {QStringLiteral("missingCount"), missing.size()},
                                           {QStringLiteral("missingSubjects"), missing}});
        }
        report << QJsonObject{{QStringLiteral("classId"), klass.id},
                              {QStringLiteral("className"), klass.name},
                              {QStringLiteral("waliKelas"), row::toJson(klass.waliKelasName)},
                              {QStringLiteral("totalStudents"), students.size()},
                              {QStringLiteral("shortageCount"), shortageCount},
                              {QStringLiteral("subjects"), subjects},
                              {QStringLiteral("students"), studentMaps}};
    }
    co_return report;
}

// ---- Data reset ---------------------------------------------------------------------------------

QStringList AdminService::resetRemovesWith(const QString& key)
{
    // The cascades of the database: rows that hang on a student, a class or a book.
    static const QHash<QString, QStringList> removedWith{
        {QStringLiteral("students"),
         {QStringLiteral("book_assignments"), QStringLiteral("presensi_siswa"), QStringLiteral("ibadah"),
          QStringLiteral("ngaji_tahfidz"), QStringLiteral("hafalan"), QStringLiteral("perizinan"),
          QStringLiteral("prestasi_pelanggaran"), QStringLiteral("bk"), QStringLiteral("verifikasi"),
          QStringLiteral("kartu"), QStringLiteral("nilai"), QStringLiteral("jurnal"), QStringLiteral("ranking"),
          QStringLiteral("spp_payments")}},
        {QStringLiteral("classes"),
         {QStringLiteral("book_assignments"), QStringLiteral("presensi_siswa"), QStringLiteral("bk"),
          QStringLiteral("kartu"), QStringLiteral("nilai"), QStringLiteral("jurnal"), QStringLiteral("kas_aset"),
          QStringLiteral("ranking")}},
        {QStringLiteral("books"), {QStringLiteral("book_assignments")}},
    };
    // A key without an entry, such as "book_assignments", gives an empty list. The table only
    // describes what goes along: resetData does not consult it, so it has to be kept in step with
    // the cascades of the database by hand.
    return removedWith.value(key);
}

QCoro::Task<QJsonObject> AdminService::resetData(QStringList keys)
{
    try {
        // Only the keys the caller chose are sent, in one call; what hangs on them is left to the
        // database.
        auto call = m_client->rpc(QStringLiteral("admin_reset_data"), {{QStringLiteral("p_tables"), textArray(keys)}});
        const QJsonValue answer = co_await call.execute();
        // The object is handed to the caller as the procedure gave it. Any other kind of reply is
        // a failure, so that a reset without a result is not taken for a finished one.
        if (!answer.isObject())
            throw std::runtime_error("admin_reset_data answered no object");
        co_return answer.toObject();
    } catch (...) {
        rethrowGuarded(kProcessFailed);
    }
}
