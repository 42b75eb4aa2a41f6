/*
 * Reads and writes the counselling data: students and classes, student records, counselling
 * services, class programmes, suspensions and classical guidance with its attendance. Reads select
 * a table with its related rows embedded and convert the reply through bkRows or studentRows,
 * letting failures pass to the caller. Writes catch a failure and rethrow it with a message
 * prefix; updates and deletes ask for the ids they touched, so that reaching no row can be
 * noticed. A suspension moves from "diajukan" through "aktif" to "selesai", and its updates name
 * the state they expect. The shared state is the client, whose session supplies the acting user.
 */
#include "services/bk_service.h"

#include "helpers/app_exception.h"
#include "models/row_reader.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "services/wali_kelas_service_support.h"
#include "services/write_failures.h"
#include "supabase/auth_client.h"
#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"
#include "supabase/supabase_exception.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

namespace {

// Shared by both suspension reads, so their records carry the same student and class names.
const QString kSkorsingJoin = QStringLiteral("*, students(full_name, nis, nisn, classes(name))");

// Embeds two levels: the programme's class, and its entries with their students, who bring their
// own class along. Both programme reads use it.
const QString kProgramJoin =
    QStringLiteral("*, classes(name, code), bk_program_siswa(*, students(full_name, nis, classes(name, code)))");

// Each row through the record's reader, in the order returned.
template <typename Model> QList<Model> bkRows(const QJsonArray& rows)
{
    QList<Model> list;
    list.reserve(rows.size());
    for (const QJsonValue& v : rows)
        list.append(Model::fromMap(v.toObject()));
    return list;
}

// Used by both student reads. The local sort replaces the backend's order, and students whose
// names differ only in case keep the order in which they arrived.
QList<StudentModel> studentRows(const QJsonArray& rows)
{
    QList<StudentModel> students;
    students.reserve(rows.size());
    for (const QJsonValue& v : rows)
        students.append(StudentModel::fromMap(v.toObject()));
    // By the lower-cased full names in plain character order, A to Z.
    std::stable_sort(students.begin(), students.end(), [](const StudentModel& a, const StudentModel& b) {
        return a.fullName.toLower() < b.fullName.toLower();
    });
    return students;
}

// inFilter takes filter values, not strings, so the ids are wrapped one by one.
QList<supabase::FilterValue> bkFilterValues(const QStringList& texts)
{
    QList<supabase::FilterValue> values;
    values.reserve(texts.size());
    for (const QString& text : texts)
        values.append(text);
    return values;
}

// The order here is the order of the groups in getPihakUsers.
const QStringList kPihakRoles{QStringLiteral("guru_mapel"), QStringLiteral("kepala_madrasah"),
                              QStringLiteral("wali_kelas")};

} // namespace

// The id is required, since a person could not be referred to without it; a missing name falls
// back to a dash.
PihakPerson PihakPerson::fromMap(const QJsonObject& row)
{
    return {row::requireText(row, QStringLiteral("id")),
            row::textOr(row, QStringLiteral("full_name"), QStringLiteral("-"))};
}

BkService::BkService() : BkService(supabase::SupabaseClient::instance()) {}

BkService::BkService(supabase::SupabaseClient& client) : m_client(&client) {}

// Looks the session up on each call, so a change of user is noticed at the next operation. Callers
// treat a missing user differently: createLayanan, createProgram and addKlasikalMateri refuse,
// while getKlasikal answers with no record.
std::optional<QString> BkService::_uid() const
{
    const auto user = m_client->auth().currentUser();
    if (!user)
        return std::nullopt;
    return user->id;
}

// Orders by grade, then by name. Names are compared as text, so within one grade "VII-10" comes
// before "VII-2".
void BkService::sortClasses(QList<ClassModel>& classes)
{
    std::stable_sort(classes.begin(), classes.end(), [](const ClassModel& a, const ClassModel& b) {
        // A class without a grade counts as 9999 and so comes after the real grades.
        const int ga = a.grade.value_or(9999);
        const int gb = b.grade.value_or(9999);
        if (ga != gb)
            return ga < gb;
        return a.name < b.name; // by character code: upper case before lower case
    });
}

QCoro::Task<QList<StudentModel>> BkService::getStudents()
{
    auto query = m_client->from(QStringLiteral("students")).select(QStringLiteral("*, classes(name, code)"));
    query.order(QStringLiteral("full_name"));
    co_return studentRows(co_await query.fetchAll());
}

QCoro::Task<QList<StudentModel>> BkService::getStudentsByClass(QString classId)
{
    auto query = m_client->from(QStringLiteral("students")).select(QStringLiteral("*, classes(name, code, grade)"));
    query.eq(QStringLiteral("class_id"), classId).order(QStringLiteral("full_name"));
    co_return studentRows(co_await query.fetchAll());
}

QCoro::Task<QList<ClassModel>> BkService::getClasses()
{
    auto query = m_client->from(QStringLiteral("classes")).select(QStringLiteral("id, name, code, grade"));
    query.order(QStringLiteral("name"));
    // The name order of the query is not the final one: sortClasses puts the grade first.
    // getClassesByName below keeps the backend's order instead.
    QList<ClassModel> classes = bkRows<ClassModel>(co_await query.fetchAll());
    sortClasses(classes);
    co_return classes;
}

QCoro::Task<QList<ClassModel>> BkService::getClassesByName()
{
    auto query = m_client->from(QStringLiteral("classes")).select(QStringLiteral("*"));
    query.order(QStringLiteral("name"));
    co_return bkRows<ClassModel>(co_await query.fetchAll());
}

QCoro::Task<QList<StudentRecordModel>> BkService::getStudentRecords()
{
    auto query = m_client->from(QStringLiteral("student_records"))
                     .select(QStringLiteral("*, students(full_name, nis, nisn, classes(name))"));
    // The limit applies after the ordering, which is newest first, so the 300 latest records are
    // returned and older ones are left out. A single reply is enough for that, hence execute
    // instead of fetchAll.
    query.order(QStringLiteral("date")).limit(300);
    const QJsonValue rows = co_await query.execute();
    co_return bkRows<StudentRecordModel>(rows.toArray());
}

QCoro::Task<QList<StudentRecordModel>> BkService::getStudentRecordsOfStudents(QStringList studentIds)
{
    // With no students there is nothing to ask for, and the empty list is returned without a
    // request.
    if (studentIds.isEmpty())
        co_return {};
    const QList<supabase::FilterValue> ids = bkFilterValues(studentIds);
    auto query = m_client->from(QStringLiteral("student_records"))
                     .select(QStringLiteral("*, students(full_name, nis, nisn, classes(name))"));
    // Unlike getStudentRecords this has no limit: the full history of the given students is read.
    query.inFilter(QStringLiteral("student_id"), ids).order(QStringLiteral("date"));
    co_return bkRows<StudentRecordModel>(co_await query.fetchAll());
}

QCoro::Task<QList<BkLayananModel>> BkService::getLayanan()
{
    // The participants come through the link table, with the student and the class embedded in
    // each link, so one request brings a service together with its students.
    auto query =
        m_client->from(QStringLiteral("bk_layanan"))
            .select(QStringLiteral("*, bk_layanan_siswa(student_id, students(full_name, nis, classes(id, name)))"));
    query.order(QStringLiteral("created_at"));
    co_return bkRows<BkLayananModel>(co_await query.fetchAll());
}

QCoro::Task<QList<BkProgramModel>> BkService::getPrograms()
{
    auto query = m_client->from(QStringLiteral("bk_program")).select(kProgramJoin);
    query.order(QStringLiteral("created_at"));
    co_return bkRows<BkProgramModel>(co_await query.fetchAll());
}

QCoro::Task<QList<BkProgramModel>> BkService::getProgramsByClass(QString classId)
{
    auto query = m_client->from(QStringLiteral("bk_program")).select(kProgramJoin);
    query.eq(QStringLiteral("class_id"), classId).order(QStringLiteral("created_at"));
    co_return bkRows<BkProgramModel>(co_await query.fetchAll());
}

QCoro::Task<PihakUsers> BkService::getPihakUsers()
{
    // The loop waits once per role, and the later requests still need the client. The copy keeps
    // it available if the caller's object goes away in between.
    BkService self = *this;
    PihakUsers result;
    for (const QString& role : kPihakRoles) {
        const QJsonValue answer =
            co_await self.m_client
                ->rpc(QStringLiteral("get_users_by_role"), QJsonObject{{QStringLiteral("p_role"), role}})
                .execute();
        // toArray() on another kind of value would give an empty list, and a wrong answer would
        // look like a role without people. The check turns it into an error, and the groups
        // already read are dropped with it.
        if (!answer.isArray())
            throw RowFormatException(QStringLiteral("get_users_by_role: diharapkan daftar"));
        // A role without people still gets its group, with an empty list.
        result.append({role, bkRows<PihakPerson>(answer.toArray())});
    }
    co_return result;
}

QCoro::Task<QList<SkorsingModel>> BkService::getSkorsing(bool aktifOnly)
{
    auto query = m_client->from(QStringLiteral("bk_skorsing")).select(kSkorsingJoin);
    // Goes by the status alone. A finished suspension whose return lies in the future is left out
    // here, though getSkorsingAktifForStudents includes it.
    if (aktifOnly)
        query.eq(QStringLiteral("status"), QStringLiteral("aktif"));
    query.order(QStringLiteral("tanggal_mulai"));
    co_return bkRows<SkorsingModel>(co_await query.fetchAll());
}

QCoro::Task<QList<SkorsingModel>> BkService::getSkorsingAktifForStudents(QStringList studentIds)
{
    if (studentIds.isEmpty())
        co_return {};
    const QList<supabase::FilterValue> ids = bkFilterValues(studentIds);
    auto query = m_client->from(QStringLiteral("bk_skorsing")).select(kSkorsingJoin);
    // Running ones, and those whose return was recorded for a day still to come: their days up to
    // the return stay locked (SkorsingModel::covers).
    const QString today = platform::Services::clock().currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    using Filter = supabase::PostgrestFilterBuilder;
    // The two conditions are alternatives, and the student filter applies on top of them. With
    // today at 2026-03-10, a finished suspension returning on 2026-03-12 is included, while one
    // returning on 2026-03-10 is not, because the comparison is strictly greater.
    query
        .orFilter(Filter::condition(QStringLiteral("status"), QStringLiteral("eq"), QStringLiteral("aktif"))
                  + QLatin1Char(',')
                  + Filter::condition(QStringLiteral("tanggal_kembali"), QStringLiteral("gt"), today))
        .inFilter(QStringLiteral("student_id"), ids)
        .order(QStringLiteral("tanggal_mulai"));
    co_return bkRows<SkorsingModel>(co_await query.fetchAll());
}

// ---- Counselling services ------------------------------------------------------------------------

namespace {

// Builds the JSON list of student ids that both callers of save_bk_layanan send.
QJsonArray idArray(const QStringList& ids)
{
    QJsonArray array;
    for (const QString& id : ids)
        array.append(id);
    return array;
}

} // namespace

QCoro::Task<QString> BkService::createLayanan(BkLayananModel layanan, QStringList studentIds)
{
    // Checked before the request is built, because the user's id goes into the row.
    const std::optional<QString> uid = _uid();
    if (!uid)
        throw AppException(QStringLiteral("Sesi tidak valid"));
    try {
        // A null p_id marks a new service; updateLayanan calls the same function with the existing
        // id. Row and participants travel in one call, which PostgREST runs in one transaction, so
        // a failure does not leave a service without its students.
        auto call =
            m_client->rpc(QStringLiteral("save_bk_layanan"), {{QStringLiteral("p_id"), QJsonValue()},
                                                              {QStringLiteral("p_row"), layanan.copyWith(*uid).toMap()},
                                                              {QStringLiteral("p_student_ids"), idArray(studentIds)}});
        const QJsonValue id = co_await call.execute();
        // Without this check toString() would turn another kind of answer into an empty string,
        // and the caller would take that for the new id. The exception passes through the handler
        // below like a failed request.
        if (!id.isString())
            throw std::runtime_error("save_bk_layanan answered without an id");
        co_return id.toString();
    } catch (...) {
        rethrowGuarded(kSaveFailed);
    }
}

QCoro::Task<> BkService::updateLayanan(QString id, BkLayananModel layanan, QStringList studentIds)
{
    QJsonObject values = layanan.toMap();
    // Leaves the owner out of an edit, so a change made by another user does not send a new owner
    // for the service.
    values.remove(QStringLiteral("bk_id"));
    try {
        // The complete list of participants is sent, not the difference from the stored one, so
        // the caller must include the students who stay.
        auto call =
            m_client->rpc(QStringLiteral("save_bk_layanan"), {{QStringLiteral("p_id"), id},
                                                              {QStringLiteral("p_row"), values},
                                                              {QStringLiteral("p_student_ids"), idArray(studentIds)}});
        co_await call.execute();
    } catch (...) {
        rethrowGuarded(kUpdateFailed);
    }
}

QCoro::Task<> BkService::deleteLayanan(QString id)
{
    try {
        auto query = m_client->from(QStringLiteral("bk_layanan")).delete_();
        // The returned ids show whether a row was deleted. A delete that matches nothing is no
        // error to the backend, so requireWritten has to raise it.
        query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        rethrowGuarded(kDeleteFailed);
    }
}

// ---- Class programmes ------------------------------------------------------------------------------

QCoro::Task<BkProgramModel> BkService::createProgram(QString classId, QString kategori)
{
    const std::optional<QString> uid = _uid();
    if (!uid)
        throw AppException(QStringLiteral("Sesi tidak valid"));
    try {
        // The user is written as the programme's owner from the session, not taken from the
        // caller.
        auto query = m_client->from(QStringLiteral("bk_program"))
                         .insert(QJsonObject{{QStringLiteral("bk_id"), *uid},
                                             {QStringLiteral("class_id"), classId},
                                             {QStringLiteral("kategori"), kategori}});
        // Returns the new row with its class, so the caller can show it without another read.
        // single() makes the reply one object instead of a list, which toObject() needs. The
        // programme's student entries are not requested here.
        query.select(QStringLiteral("*, classes(name, code, grade)")).single();
        co_return BkProgramModel::fromMap((co_await query.execute()).toObject());
    } catch (...) {
        rethrowGuarded(kSaveFailed);
    }
}

QCoro::Task<> BkService::deleteProgram(QString programId)
{
    try {
        auto query = m_client->from(QStringLiteral("bk_program")).delete_();
        query.eq(QStringLiteral("id"), programId).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        rethrowGuarded(kDeleteFailed);
    }
}

QCoro::Task<> BkService::addProgramSiswa(BkProgramSiswaModel entry)
{
    try {
        // No check for rows is needed as with updates: PostgreSQL reports an insert refused by the
        // access rules as an error, whereas an update or delete simply finds no row.
        co_await m_client->from(QStringLiteral("bk_program_siswa")).insert(entry.toMap()).execute();
    } catch (...) {
        rethrowGuarded(kSaveFailed);
    }
}

QCoro::Task<> BkService::updateProgramSiswa(BkProgramSiswaModel entry)
{
    try {
        // Sends the entry's complete set of values, not just the changed ones, so the caller
        // should start from the stored entry. The row is chosen by entry.id.
        auto query = m_client->from(QStringLiteral("bk_program_siswa")).update(entry.toMap());
        query.eq(QStringLiteral("id"), entry.id).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        rethrowGuarded(kUpdateFailed);
    }
}

QCoro::Task<> BkService::deleteProgramSiswa(QString entryId)
{
    try {
        auto query = m_client->from(QStringLiteral("bk_program_siswa")).delete_();
        query.eq(QStringLiteral("id"), entryId).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        rethrowGuarded(kDeleteFailed);
    }
}

// ---- Suspensions writes ----------------------------------------------------------------------------

QCoro::Task<QString> BkService::createSkorsing(SkorsingModel skorsing)
{
    QJsonObject values = skorsing.toMap();
    // insert() replaces a key that is already there, so whatever owner and status the model holds,
    // the suspension belongs to the session's user and starts as a proposal awaiting
    // setujuiSkorsing.
    values.insert(QStringLiteral("bk_id"), row::toJson(_uid()));
    values.insert(QStringLiteral("status"), QStringLiteral("diajukan"));
    try {
        auto query = m_client->from(QStringLiteral("bk_skorsing")).insert(values);
        // The insert returns just the new id, as a single object, and requireText insists that it
        // is there.
        query.select(QStringLiteral("id")).single();
        const QJsonObject inserted = (co_await query.execute()).toObject();
        co_return row::requireText(inserted, QStringLiteral("id"));
    } catch (...) {
        rethrowGuarded(kSaveFailed);
    }
}

// Tells the conditional writes below why they changed nothing. It is asked after the write, inside
// the caller's try block, so a failure of this read is reported as a failure of that operation. No
// value means that no such row could be read.
QCoro::Task<std::optional<QString>> BkService::_skorsingStatus(QString id)
{
    auto current = m_client->from(QStringLiteral("bk_skorsing")).select(QStringLiteral("status"));
    current.eq(QStringLiteral("id"), id).maybeSingle();
    const QJsonValue row = co_await current.execute();
    if (!row.isObject())
        co_return std::nullopt;
    co_return row.toObject().value(QStringLiteral("status")).toString();
}

// Returns true when this call made the approval, and false when the suspension had already been
// approved, whether it is still running or finished. A missing row or a refused change is an
// exception.
QCoro::Task<bool> BkService::setujuiSkorsing(QString id)
{
    const QJsonObject values{
        {QStringLiteral("status"), QStringLiteral("aktif")},
        {QStringLiteral("disetujui_oleh"), row::toJson(_uid())},
        {QStringLiteral("disetujui_pada"), row::instantText(platform::Services::clock().now())},
    };
    try {
        // Only a proposal takes the approval: a second one, after another user's, changes nothing
        // and is told so.
        auto query = m_client->from(QStringLiteral("bk_skorsing")).update(values);
        // The expected status is part of the update itself, not read beforehand. Of two approvals
        // sent at the same moment, one matches the row and the other finds none.
        query.eq(QStringLiteral("id"), id)
            .eq(QStringLiteral("status"), QStringLiteral("diajukan"))
            .select(QStringLiteral("id"));
        // The reply lists the rows changed, so a non-empty list means the approval was stored.
        if (!(co_await query.execute()).toArray().isEmpty())
            co_return true;
        const std::optional<QString> status = co_await _skorsingStatus(id);
        if (!status)
            throw RowGoneException(kUpdateFailed, noRowChangedText());
        // Somebody else approved it first. That is no failure, but the caller learns that its own
        // approval was not the one recorded.
        if (*status == QLatin1String("aktif") || *status == QLatin1String("selesai"))
            co_return false;
        // The row can be read but the update did not reach it, for instance because the access
        // rules refused. The empty array stands for a write without rows and makes requireWritten
        // raise its usual failure.
        requireWritten(QJsonArray());
    } catch (...) {
        rethrowGuarded(kUpdateFailed);
    }
    // Closes the path on which requireWritten would return; a coroutine that yields a value must
    // not run off its end.
    co_return false;
}

QCoro::Task<bool> BkService::selesaiSkorsing(QString id, QDateTime tanggalKembali)
{
    // The arguments are moved on, since this coroutine has no further use for them.
    co_return co_await _kembalikanSkorsing(std::move(id), std::move(tanggalKembali));
}

// Same scheme as the approval, one state later: true when this call recorded the return, false
// when it was recorded already. In the second case the stored return date stays as it is.
QCoro::Task<bool> BkService::_kembalikanSkorsing(QString id, QDateTime tanggalKembali)
{
    const QJsonObject values{
        {QStringLiteral("status"), QStringLiteral("selesai")},
        {QStringLiteral("tanggal_kembali"), tanggalKembali.date().toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("dikembalikan_oleh"), row::toJson(_uid())},
    };
    try {
        // Only a suspension still running takes the return, so a second recording changes nothing
        // instead of being read as a change of the finished row.
        auto query = m_client->from(QStringLiteral("bk_skorsing")).update(values);
        query.eq(QStringLiteral("id"), id)
            .eq(QStringLiteral("status"), QStringLiteral("aktif"))
            .select(QStringLiteral("id"));
        if (!(co_await query.execute()).toArray().isEmpty())
            co_return true;
        // The update reached no row, and the present status decides between the three answers:
        // gone, already finished, or not permitted.
        const std::optional<QString> status = co_await _skorsingStatus(id);
        if (!status)
            throw RowGoneException(kUpdateFailed, QStringLiteral("skorsing ini sudah dihapus"));
        if (*status == QLatin1String("selesai"))
            co_return false;
        // Left are a suspension still in "diajukan" and a running one that the user may not
        // change. One message covers both.
        throw AppException(kUpdateFailed, QStringLiteral("skorsing ini belum disetujui atau Anda tidak berhak"
                                                         " mencatat kembalinya"));
    } catch (...) {
        rethrowGuarded(kUpdateFailed);
    }
}

QCoro::Task<> BkService::deleteSkorsing(QString id)
{
    try {
        auto query = m_client->from(QStringLiteral("bk_skorsing")).delete_();
        query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
        // A deleted row ends the matter. Otherwise the status is read to separate a suspension
        // that is already gone from one that still exists but could not be deleted.
        if (!(co_await query.execute()).toArray().isEmpty())
            co_return;
        if (!co_await _skorsingStatus(id))
            throw RowGoneException(kDeleteFailed, noRowChangedText());
        // The row is still there, so the delete was refused; the empty array makes requireWritten
        // report that.
        requireWritten(QJsonArray());
    } catch (...) {
        rethrowGuarded(kDeleteFailed);
    }
}

// ---- Classical guidance ------------------------------------------------------------------------

QCoro::Task<std::optional<BkKlasikalModel>> BkService::getKlasikal(QString classId)
{
    // The record belongs to a class and a user together, so without a session there is none to
    // look for.
    const std::optional<QString> uid = _uid();
    if (!uid)
        co_return std::nullopt;
    auto query = m_client->from(QStringLiteral("bk_klasikal")).select(QStringLiteral("*, bk_klasikal_materi(*)"));
    // maybeSingle() expects one row at most, which holds as long as a class and user pair has a
    // single record. addKlasikalMateri relies on the same uniqueness when two adds meet.
    query.eq(QStringLiteral("class_id"), classId).eq(QStringLiteral("bk_id"), *uid).maybeSingle();
    const QJsonValue row = co_await query.execute();
    if (!row.isObject())
        co_return std::nullopt;
    co_return BkKlasikalModel::fromMap(row.toObject());
}

QCoro::Task<> BkService::addKlasikalMateri(QString classId, QDateTime tanggal, QString materi, QString jamMulai,
                                           QString jamSelesai)
{
    // Up to four requests follow one another here, and the later ones use this copy instead of the
    // caller's object.
    BkService self = *this;
    try {
        const std::optional<QString> uid = self._uid();
        if (!uid)
            throw AppException(QStringLiteral("Sesi tidak valid"));
        // The first meeting of a class creates its record, and later ones reuse it. The record and
        // the meeting are stored by separate requests: if the second fails, the record remains and
        // the next attempt finds it here.
        std::optional<BkKlasikalModel> record = co_await self.getKlasikal(classId);
        QString klasikalId;
        if (record) {
            klasikalId = record->id;
        } else {
            // Carries the result out of the handler below, because C++ does not allow co_await
            // inside a catch block and the record has to be read again.
            bool taken = false;
            try {
                auto insert =
                    self.m_client->from(QStringLiteral("bk_klasikal"))
                        .insert(QJsonObject{{QStringLiteral("bk_id"), *uid}, {QStringLiteral("class_id"), classId}});
                insert.select(QStringLiteral("id")).single();
                klasikalId = (co_await insert.execute()).toObject().value(QStringLiteral("id")).toString();
            } catch (const supabase::PostgrestException& e) {
                // Another add of this class made the record first: the meeting goes to that one.
                if (e.code() != QLatin1String("23505"))
                    throw;
                // 23505 is PostgreSQL's code for a violated unique constraint. Errors with another
                // code were rethrown above and reach the outer handler.
                taken = true;
            }
            if (taken) {
                // The other add has won, so its record is read to get the id. If it cannot be
                // found even now, the meeting has nothing to belong to and the operation fails.
                record = co_await self.getKlasikal(classId);
                if (!record)
                    throw AppException(kSaveFailed, QStringLiteral("data bimbingan kelas tidak ditemukan"));
                klasikalId = record->id;
            }
        }
        // By now klasikalId names either the record found, the one just created or the one made by
        // the other add. The meeting keeps the day without the time, and its text without
        // surrounding spaces.
        auto insert = self.m_client->from(QStringLiteral("bk_klasikal_materi"))
                          .insert(QJsonObject{
                              {QStringLiteral("klasikal_id"), klasikalId},
                              {QStringLiteral("tanggal"), tanggal.date().toString(QStringLiteral("yyyy-MM-dd"))},
                              {QStringLiteral("materi"), materi.trimmed()},
                              {QStringLiteral("jam_mulai"), jamMulai},
                              {QStringLiteral("jam_selesai"), jamSelesai},
                          });
        co_await insert.execute();
    } catch (...) {
        wali_kelas_detail::rethrowWrite(QStringLiteral("Gagal menyimpan data: "));
    }
}

QCoro::Task<> BkService::deleteKlasikalMateri(QString materiId)
{
    try {
        auto query = m_client->from(QStringLiteral("bk_klasikal_materi")).delete_();
        query.eq(QStringLiteral("id"), materiId).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        wali_kelas_detail::rethrowWrite(QStringLiteral("Gagal menghapus data: "));
    }
}

QCoro::Task<QList<BkKlasikalAbsensi>> BkService::getAbsensi(QString materiId)
{
    // No order is requested, so callers should match the entries by student and not by position.
    auto query = m_client->from(QStringLiteral("bk_klasikal_absensi")).select(QStringLiteral("*"));
    query.eq(QStringLiteral("materi_id"), materiId);
    co_return bkRows<BkKlasikalAbsensi>(co_await query.fetchAll());
}

QCoro::Task<> BkService::saveAbsensi(QString materiId, QList<BkKlasikalAbsensi> rows)
{
    // An empty list sends nothing and leaves the stored attendance as it is; it does not clear the
    // meeting.
    if (rows.isEmpty())
        co_return;
    // The meeting comes from the parameter for all rows, whatever meeting the entries themselves
    // name.
    QJsonArray values;
    for (const BkKlasikalAbsensi& entry : rows)
        values.append(QJsonObject{
            {QStringLiteral("materi_id"), materiId},
            {QStringLiteral("student_id"), entry.studentId},
            {QStringLiteral("status"), entry.status},
            {QStringLiteral("keterangan"), row::toJson(entry.keterangan)},
        });
    try {
        // Meeting and student form the conflict key, so saving again corrects a student's entry
        // instead of adding a second. Students missing from the list keep what is stored, and a
        // student may appear only once, since PostgreSQL refuses to update a row twice in one
        // upsert.
        co_await m_client->from(QStringLiteral("bk_klasikal_absensi"))
            .upsert(values, QStringLiteral("materi_id,student_id"))
            .execute();
    } catch (...) {
        wali_kelas_detail::rethrowWrite(QStringLiteral("Gagal menyimpan data: "));
    }
}

QCoro::Task<BkKlasikalRekap> BkService::getKlasikalRekap(QString classId)
{
    // The reads below run one after another, all on this copy, so they do not depend on the
    // caller's object between requests.
    BkService self = *this;
    BkKlasikalRekap rekap;
    rekap.students = BkKlasikalRekap::sortedByName(co_await self.getStudentsByClass(classId));
    // Without a record, or without a session, the meetings stay empty. The loop below then does
    // nothing, and the result holds just the students.
    if (const std::optional<BkKlasikalModel> record = co_await self.getKlasikal(classId))
        rekap.materi = record->materi;
    // Sends one request per meeting, in sequence: 12 meetings mean 12 requests after the two
    // above. The entries end up in one flat list, in the order of the meetings. Appending to
    // absensi does not disturb the loop, which runs over materi.
    for (const BkKlasikalMateri& meeting : rekap.materi)
        rekap.absensi += co_await self.getAbsensi(meeting.id);
    co_return rekap;
}
