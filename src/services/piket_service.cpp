/*
 * Reads and writes the duty roster, the duty notes and the report drafts through the Supabase
 * client, and looks up staff for them. Roster rows are found by weekday number, notes and drafts
 * by the text that dateKey makes of a date. Reads turn rows into models through
 * piket_detail::recordsOf. Writes hand their failures to rethrowGuarded with an Indonesian prefix,
 * and updates and deletes ask for the touched ids so that requireWritten can judge them. Two
 * lookups answer an empty set on failure, while the other roster, note and draft reads let the
 * error reach the caller.
 */
#include "services/piket_service.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "services/piket_service_support.h"
#include "services/write_failures.h"
#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"
#include "supabase/supabase_exception.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

namespace {

// Used when the roster row is already stored but granting the role failed, so the message differs
// from a failed save.
const QString kRoleFailed = QStringLiteral("Gagal menambahkan role piket: ");

// The whole description of a backend error, as the role failure shows it.
QString describeFailure(const std::exception& e)
{
    // The cast gives null for other exceptions, which then show only their what() text. Passing
    // all four texts in one arg call fills the places in a single pass, so a "%2" inside a message
    // is not replaced again.
    if (const auto* p = dynamic_cast<const supabase::PostgrestException*>(&e))
        return QStringLiteral("PostgrestException(message: %1, code: %2, details: %3, hint: %4)")
            .arg(p->message(), p->code(), p->details(), p->hint());
    return QString::fromUtf8(e.what());
}

// An absent text becomes JSON null, while an empty one stays an empty string.
QJsonValue nullable(const std::optional<QString>& text) { return text ? QJsonValue(*text) : QJsonValue(); }

} // namespace

PiketService::PiketService() : PiketService(supabase::SupabaseClient::instance()) {}

PiketService::PiketService(supabase::SupabaseClient& client) : m_client(&client) {}

// Takes the calendar day in the value's own time zone, without converting to UTC: 23:30 on 5 March
// 2024 at +07:00 gives "2024-03-05". An invalid date gives an empty text.
QString PiketService::dateKey(const QDateTime& date) { return date.date().toString(QStringLiteral("yyyy-MM-dd")); }

// ---- Roster -------------------------------------------------------------------------------------

QCoro::Task<bool> PiketService::isUserScheduledForPiket(QString userId, QDateTime date)
{
    // Qt counts from 1 for Monday to 7 for Sunday, and the stored "day" column is compared with
    // that number; an invalid date gives 0.
    const int weekday = date.date().dayOfWeek();
    auto query = m_client->from(QStringLiteral("piket_schedule")).select(QStringLiteral("id"));
    // The calls change the builder in place, so their result need not be kept. One row is enough
    // to prove a match.
    query.eq(QStringLiteral("user_id"), userId).eq(QStringLiteral("day"), weekday).limit(1);
    const QJsonValue rows = co_await query.execute();
    co_return !rows.toArray().isEmpty();
}

QCoro::Task<bool> PiketService::isUserScheduledForPiketToday(QString userId)
{
    co_return co_await isUserScheduledForPiket(userId, platform::Services::clock().now());
}

QCoro::Task<QList<PiketScheduleModel>> PiketService::getAllPiketSchedules()
{
    auto query = m_client->from(QStringLiteral("piket_schedule")).select(QStringLiteral("*, users(full_name)"));
    // The second order only decides among rows of the same day.
    query.order(QStringLiteral("day")).order(QStringLiteral("users(full_name)"));
    co_return piket_detail::recordsOf<PiketScheduleModel>(co_await query.fetchAll());
}

QCoro::Task<QList<PiketScheduleModel>> PiketService::getPiketSchedule(int weekday)
{
    auto query = m_client->from(QStringLiteral("piket_schedule")).select(QStringLiteral("*, users(full_name)"));
    query.eq(QStringLiteral("day"), weekday).order(QStringLiteral("users(full_name)"));
    co_return piket_detail::recordsOf<PiketScheduleModel>(co_await query.fetchAll());
}

// A missing name becomes "-", so the list keeps one entry for each roster row, in the roster's
// order.
QCoro::Task<QStringList> PiketService::getPiketOfficerNames(QDateTime date)
{
    const QList<PiketScheduleModel> officers = co_await getPiketSchedule(date.date().dayOfWeek());
    QStringList names;
    for (const PiketScheduleModel& p : officers)
        names << p.fullName.value_or(QStringLiteral("-"));
    co_return names;
}

QCoro::Task<QSet<QString>> PiketService::getPiketDutyIdsForDate(QDateTime date)
{
    QSet<QString> ids;
    try {
        for (const PiketScheduleModel& p : co_await getPiketSchedule(date.date().dayOfWeek()))
            ids.insert(p.userId);
    } catch (const std::exception&) {
        // An empty set therefore means either that nobody is on duty or that the roster could not
        // be read.
        co_return QSet<QString>();
    }
    co_return ids;
}

QCoro::Task<bool> PiketService::hasSchedulesForDate(QDateTime date)
{
    // The copy lives in the coroutine's frame, so the second round of the loop does not touch the
    // original object, which may be gone after the first wait. Methods that send a single request
    // use m_client only before they suspend and need no copy.
    PiketService self = *this;
    const int weekday = date.date().dayOfWeek();
    static const QStringList tables{QStringLiteral("piket_schedule"), QStringLiteral("schedules")};
    for (const QString& table : tables) {
        auto query = self.m_client->from(table).select(QStringLiteral("id"));
        query.eq(QStringLiteral("day"), weekday).limit(1);
        // Stops at the first table with a row, so "schedules" is asked only when the duty roster
        // has none for that weekday.
        if (!(co_await query.execute()).toArray().isEmpty())
            co_return true;
    }
    co_return false;
}

QCoro::Task<bool> PiketService::hasSchedulesToday()
{
    co_return co_await hasSchedulesForDate(platform::Services::clock().now());
}

QCoro::Task<> PiketService::addPiketSchedule(QString userId, int weekday)
{
    PiketService self = *this;
    try {
        const QJsonObject row{{QStringLiteral("user_id"), userId}, {QStringLiteral("day"), weekday}};
        // The conflict columns make a repeated call for the same person and day settle on the
        // existing row instead of adding a second one. The database needs a unique constraint on
        // that pair.
        co_await self.m_client->from(QStringLiteral("piket_schedule"))
            .upsert(row, QStringLiteral("user_id,day"))
            .execute();
        // The role comes after the roster row and in a request of its own, so a failure here
        // leaves the row stored. Calling the method again is possible because the upsert accepts
        // the existing row. The exception thrown below also passes through the outer handler.
        try {
            co_await self.m_client->rpc(QStringLiteral("ensure_piket_role"), {{QStringLiteral("p_user_id"), userId}})
                .execute();
        } catch (const std::exception& e) {
            throw AppException(kRoleFailed, describeFailure(e));
        }
    } catch (...) {
        rethrowGuarded(kSaveFailed);
    }
}

QCoro::Task<> PiketService::removePiketSchedule(QString userId, int weekday)
{
    try {
        auto query = m_client->from(QStringLiteral("piket_schedule")).delete_();
        // A delete that matches no row is not an error to PostgREST; asking for the ids gives
        // requireWritten a reply that shows whether a row was hit.
        query.eq(QStringLiteral("user_id"), userId).eq(QStringLiteral("day"), weekday).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        rethrowGuarded(kDeleteFailed);
    }
}

// ---- Staff --------------------------------------------------------------------------------------

QCoro::Task<QList<UserModel>> PiketService::getTeachers()
{
    PiketService self = *this;
    try {
        // The conversion is inside the try as well, so an unusable reply leads to the table query
        // just as a failed call does.
        const QJsonValue reply = co_await self.m_client->rpc(QStringLiteral("get_all_teachers_for_piket")).execute();
        co_return piket_detail::recordsOf<UserModel>(piket_detail::requireList(reply, "get_all_teachers_for_piket"));
    } catch (const std::exception&) {
        // Falls back to the plain table below.
    }
    // Placed after the handler because C++ does not allow co_await inside a catch block. A failure
    // of this second query is not caught and reaches the caller.
    auto query = self.m_client->from(QStringLiteral("users")).select(QStringLiteral("*"));
    // In SQL a null role does not satisfy "not equal", so users without a role are left out too.
    query.neq(QStringLiteral("role"), QStringLiteral("yayasan")).order(QStringLiteral("full_name"));
    co_return piket_detail::recordsOf<UserModel>(co_await query.fetchAll());
}

QCoro::Task<QSet<QString>> PiketService::getUserIdsWithRole()
{
    QSet<QString> ids;
    try {
        const QJsonValue reply =
            co_await m_client
                ->rpc(QStringLiteral("get_users_by_role"), {{QStringLiteral("p_role"), QStringLiteral("piket")}})
                .execute();
        // A reply that is not a list gives an empty array and so an empty set; entries without a
        // text id are skipped.
        for (const QJsonValue& v : reply.toArray()) {
            const QJsonValue id = v.toObject().value(QStringLiteral("id"));
            if (id.isString())
                ids.insert(id.toString());
        }
    } catch (const std::exception&) {
        co_return QSet<QString>();
    }
    co_return ids;
}

// ---- Notes and drafts ---------------------------------------------------------------------------

QCoro::Task<QList<PiketNoteModel>> PiketService::getNotesByDate(QDateTime date)
{
    auto query = m_client->from(QStringLiteral("piket_notes")).select(QStringLiteral("*, users(full_name)"));
    query.eq(QStringLiteral("note_date"), dateKey(date)).order(QStringLiteral("created_at"));
    co_return piket_detail::recordsOf<PiketNoteModel>(co_await query.fetchAll());
}

QCoro::Task<> PiketService::createNote(QDateTime date, QString note, QString userId)
{
    try {
        const QJsonObject row{{QStringLiteral("user_id"), userId},
                              {QStringLiteral("note_date"), dateKey(date)},
                              {QStringLiteral("note"), note}};
        // A plain insert, so each call adds another note, even for the same user and day.
        co_await m_client->from(QStringLiteral("piket_notes")).insert(row).execute();
    } catch (...) {
        rethrowGuarded(QStringLiteral("Gagal menyimpan catatan: "));
    }
}

// The text comes first and the id second. Both are QString, so swapped arguments would still
// compile.
QCoro::Task<> PiketService::updateNote(QString note, QString noteId)
{
    try {
        auto query = m_client->from(QStringLiteral("piket_notes")).update({{QStringLiteral("note"), note}});
        query.eq(QStringLiteral("id"), noteId).select(QStringLiteral("id"));
        requireWritten(co_await query.execute(), QStringLiteral("catatan"));
    } catch (...) {
        rethrowGuarded(QStringLiteral("Gagal mengubah catatan: "));
    }
}

QCoro::Task<> PiketService::deleteNote(QString noteId)
{
    try {
        auto query = m_client->from(QStringLiteral("piket_notes")).delete_();
        query.eq(QStringLiteral("id"), noteId).select(QStringLiteral("id"));
        requireWritten(co_await query.execute(), QStringLiteral("catatan"));
    } catch (...) {
        rethrowGuarded(QStringLiteral("Gagal menghapus catatan: "));
    }
}

QCoro::Task<std::optional<PiketReportDraftModel>> PiketService::getDraftByDate(QDateTime date)
{
    auto query = m_client->from(QStringLiteral("piket_report_drafts")).select(QStringLiteral("*, users(full_name)"));
    // With maybeSingle a day without a draft is an ordinary answer, not an error; it arrives as
    // something other than an object and becomes nullopt.
    query.eq(QStringLiteral("report_date"), dateKey(date)).maybeSingle();
    const QJsonValue row = co_await query.execute();
    if (!row.isObject())
        co_return std::nullopt;
    co_return PiketReportDraftModel::fromMap(row.toObject());
}

// There is one draft for each date, shared by all officers: a later save replaces the row's
// values, including user_id. An absent text is sent as null and clears what was stored, so callers
// must pass all three texts each time.
QCoro::Task<> PiketService::saveDraft(QDateTime date, QString userId, std::optional<QString> kegiatanStatus,
                                      std::optional<QString> kegiatanCatatan, std::optional<QString> catatanTambahan)
{
    try {
        // Read once, so the time and its offset belong to the same moment. A local QDateTime
        // prints no offset in ISO form, but one with a fixed offset does, as in
        // "2024-03-05T07:15:00.000+07:00".
        const QDateTime now = platform::Services::clock().now();
        const QJsonObject row{
            {QStringLiteral("report_date"), dateKey(date)},
            {QStringLiteral("user_id"), userId},
            {QStringLiteral("kegiatan_status"), nullable(kegiatanStatus)},
            {QStringLiteral("kegiatan_catatan"), nullable(kegiatanCatatan)},
            {QStringLiteral("catatan_tambahan"), nullable(catatanTambahan)},
            // With its offset, so the moment means the same on every server.
            {QStringLiteral("updated_at"), now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs)},
        };
        co_await m_client->from(QStringLiteral("piket_report_drafts"))
            .upsert(row, QStringLiteral("report_date"))
            .execute();
    } catch (...) {
        rethrowGuarded(QStringLiteral("Gagal menyimpan draft: "));
    }
}
