// The homeroom data service's class cash book, class assets and textbooks lent to the class.
#include "services/wali_kelas_service.h"

#include "models/book_model.h"
#include "models/class_asset_model.h"
#include "models/class_cash_model.h"
#include "services/wali_kelas_service_support.h"

#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"

#include <QSet>
#include <cmath>

namespace {

using wali_kelas_detail::modelRows;
using wali_kelas_detail::plainRows;
using wali_kelas_detail::rethrowWrite;

// The embedded students and books rows come back as nested objects inside each assignment. Without
// `!inner` this is a left join, so an assignment whose student or book can't be read still
// appears, with null in that place.
const QString kAssignmentJoin = QStringLiteral("*, students(full_name, nis, nisn), books(name, subject)");

// A stored number truncated to a whole number; a missing one counts 0.
qint64 wholeNumber(const QJsonValue& value) { return value.isDouble() ? qint64(std::trunc(value.toDouble())) : 0; }

// The strings and the row are taken by value because the coroutine frame must own them while the
// request is pending; the client is a reference and has to outlive the call.
QCoro::Task<> insertRow(supabase::SupabaseClient& client, QString table, QJsonObject row)
{
    try {
        co_await client.from(table).insert(row).execute();
    } catch (...) {
        rethrowWrite(QStringLiteral("Gagal menambah data: "));
    }
}

// Changes the columns named in `values` on one row and asks for its id back. An update that
// matches nothing is no error to the backend, so the returned id is the sign that a row was
// written.
QCoro::Task<> updateRow(supabase::SupabaseClient& client, QString table, QString id, QJsonObject values)
{
    try {
        auto query = client.from(table).update(values);
        query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
        // Stays inside the try: on an empty reply it throws a PostgrestException, which the catch
        // below turns into an AppException with this operation's prefix.
        requireWritten(co_await query.execute());
    } catch (...) {
        rethrowWrite(QStringLiteral("Gagal mengubah data: "));
    }
}

// Uses the same row check as updateRow, so deleting an id that is already gone ends in an
// AppException, not in a quiet success.
QCoro::Task<> removeRow(supabase::SupabaseClient& client, QString table, QString id)
{
    try {
        auto query = client.from(table).delete_();
        query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        rethrowWrite(QStringLiteral("Gagal menghapus data: "));
    }
}

// The given columns of every row of the class, summed.
QCoro::Task<qint64> sumOfColumns(supabase::SupabaseClient& client, QString table, QString classId, QStringList columns)
{
    auto query = client.from(table).select(columns.join(QStringLiteral(", ")));
    query.eq(QStringLiteral("class_id"), classId);
    qint64 total = 0;
    for (const QJsonValue& v : co_await query.fetchAll()) {
        const QJsonObject row = v.toObject();
        // A null column adds 0: a row of 5, null, 2 and 1 adds 8. A class without rows leaves the
        // total at 0.
        for (const QString& column : columns)
            total += wholeNumber(row.value(column));
    }
    co_return total;
}

} // namespace

// ---- Class cash book --------------------------------------------------------------------------

QCoro::Task<> WaliKelasService::createCashTransaction(ClassCashModel entry)
{
    co_await insertRow(*m_client, QStringLiteral("class_cash"), entry.toMap());
}

QCoro::Task<> WaliKelasService::updateCashTransaction(QString entryId, QJsonObject values)
{
    co_await updateRow(*m_client, QStringLiteral("class_cash"), entryId, values);
}

QCoro::Task<> WaliKelasService::deleteCashTransaction(QString entryId)
{
    co_await removeRow(*m_client, QStringLiteral("class_cash"), entryId);
}

// ---- Class assets -----------------------------------------------------------------------------

QCoro::Task<qint64> WaliKelasService::getTotalAssetItems(QString classId)
{
    // Units in qty_hilang count as well: 10, 2, 1 and 1 in the four columns give 14.
    co_return co_await sumOfColumns(*m_client, QStringLiteral("class_assets"), classId,
                                    {QStringLiteral("qty_baik"), QStringLiteral("qty_rusak_ringan"),
                                     QStringLiteral("qty_rusak_berat"), QStringLiteral("qty_hilang")});
}

QCoro::Task<qint64> WaliKelasService::getDamagedAssetCount(QString classId)
{
    // The same sum without qty_baik: a row of 10, 2, 1 and 1 gives 4.
    co_return co_await sumOfColumns(
        *m_client, QStringLiteral("class_assets"), classId,
        {QStringLiteral("qty_rusak_ringan"), QStringLiteral("qty_rusak_berat"), QStringLiteral("qty_hilang")});
}

QCoro::Task<> WaliKelasService::createAsset(ClassAssetModel asset)
{
    co_await insertRow(*m_client, QStringLiteral("class_assets"), asset.toMap());
}

QCoro::Task<> WaliKelasService::updateAsset(QString assetId, QJsonObject values)
{
    co_await updateRow(*m_client, QStringLiteral("class_assets"), assetId, values);
}

QCoro::Task<> WaliKelasService::deleteAsset(QString assetId)
{
    co_await removeRow(*m_client, QStringLiteral("class_assets"), assetId);
}

// Sends the amount to move, not a new count: nothing is read here and written back, so the
// arithmetic is left to the database function. The reply isn't checked for rows; a failure reaches
// the caller when the backend raises an error.
QCoro::Task<> WaliKelasService::reportAssetUnits(QString assetId, QString column, int n, bool fromGood)
{
    try {
        co_await m_client
            ->rpc(QStringLiteral("move_asset_units"), {{QStringLiteral("p_table"), QStringLiteral("class_assets")},
                                                       {QStringLiteral("p_id"), assetId},
                                                       {QStringLiteral("p_to"), column},
                                                       {QStringLiteral("p_n"), n},
                                                       {QStringLiteral("p_from_good"), fromGood}})
            .execute();
    } catch (...) {
        rethrowWrite(QStringLiteral("Gagal mengubah data: "));
    }
}

// ---- Textbooks --------------------------------------------------------------------------------

QCoro::Task<QList<BookModel>> WaliKelasService::getBooks(QString classId)
{
    auto books = m_client->from(QStringLiteral("books")).select(QStringLiteral("*"));
    books.order(QStringLiteral("name"));
    const QList<BookModel> all = modelRows<BookModel>(co_await books.fetchAll());

    // Every class link, so that a book linked to no class is offered to every class, as the
    // shortage report counts it.
    auto links = m_client->from(QStringLiteral("book_class_assignments")).select(QStringLiteral("book_id, class_id"));
    // Book id to the classes it is linked to. A book without links gets no key at all, which is
    // how booksForClass can tell it from one linked to other classes. The set makes a repeated
    // link count once.
    QHash<QString, QSet<QString>> classesOfBook;
    for (const QJsonValue& v : co_await links.fetchAll()) {
        const QJsonObject link = v.toObject();
        classesOfBook[link.value(QStringLiteral("book_id")).toString()].insert(
            link.value(QStringLiteral("class_id")).toString());
    }
    co_return booksForClass(all, classesOfBook, classId);
}

QCoro::Task<QList<BookAssignmentModel>> WaliKelasService::getAssignments(QString classId, QString bookId)
{
    auto query = m_client->from(QStringLiteral("book_assignments")).select(kAssignmentJoin);
    query.eq(QStringLiteral("class_id"), classId)
        .eq(QStringLiteral("book_id"), bookId)
        .order(QStringLiteral("created_at"));
    co_return modelRows<BookAssignmentModel>(co_await query.fetchAll());
}

// Sends one request per row, in order, with no transaction around them. If the third of five
// fails, the first two stay stored and the last two are not sent. Saving the whole list again is
// harmless to the stored rows, because the upsert finds them by book and student and updates them.
// An empty list sends nothing.
QCoro::Task<> WaliKelasService::saveAssignments(QList<QJsonObject> rows)
{
    try {
        for (const QJsonObject& row : rows)
            co_await m_client->from(QStringLiteral("book_assignments"))
                .upsert(row, QStringLiteral("book_id,student_id"))
                .execute();
    } catch (...) {
        rethrowWrite(QStringLiteral("Gagal menyimpan data: "));
    }
}

QCoro::Task<> WaliKelasService::deleteAssignment(QString assignmentId)
{
    co_await removeRow(*m_client, QStringLiteral("book_assignments"), assignmentId);
}

// Writes both columns on each call. A missing condition is stored as null and missing notes as an
// empty text, so a caller who changes one of them must pass the current value of the other to keep
// it.
QCoro::Task<> WaliKelasService::updateBookCondition(QString assignmentId, std::optional<QString> condition,
                                                    std::optional<QString> notes)
{
    // The column admits only the three conditions or null, never "".
    co_await updateRow(*m_client, QStringLiteral("book_assignments"), assignmentId,
                       {{QStringLiteral("condition"), condition ? QJsonValue(*condition) : QJsonValue()},
                        {QStringLiteral("condition_notes"), notes.value_or(QString())}});
}

namespace {

// The moment travels with its offset (UTC), never as a zone-less local time.
QJsonObject bookReturnValues(bool isReturned, const std::optional<QDateTime>& returnedAt)
{
    // Without a moment the column is set to null, which clears an earlier return time. A return at
    // 07:00 in UTC+7 is sent as 00:00:00.000Z of the same day.
    const QJsonValue when = returnedAt ? QJsonValue(returnedAt->toUTC().toString(Qt::ISODateWithMs)) : QJsonValue();
    return {{QStringLiteral("is_returned"), isReturned}, {QStringLiteral("returned_at"), when}};
}

} // namespace

// Writes the new state whatever the row held before; tickBookReturn is the variant that notices
// when someone else was first.
QCoro::Task<> WaliKelasService::updateBookReturnStatus(QString assignmentId, bool isReturned,
                                                       std::optional<QDateTime> returnedAt)
{
    co_await updateRow(*m_client, QStringLiteral("book_assignments"), assignmentId,
                       bookReturnValues(isReturned, returnedAt));
}

// Flips the return mark only if it still stands the other way. Returns true when this call changed
// it and false when it already stood as wished; a row that is gone or can't be changed raises an
// exception.
QCoro::Task<bool> WaliKelasService::tickBookReturn(QString assignmentId, bool isReturned,
                                                   std::optional<QDateTime> returnedAt)
{
    // The coroutine keeps its own copy of the service, so the second request can still reach
    // m_client if the object it was called on has gone during the first.
    WaliKelasService self = *this;
    QJsonValue stood;
    try {
        auto query =
            self.m_client->from(QStringLiteral("book_assignments")).update(bookReturnValues(isReturned, returnedAt));
        // The old state is part of the filter, so test and write are one statement in the
        // database. When two users tick the same book, one gets the id back and the other an empty
        // reply.
        query.eq(QStringLiteral("id"), assignmentId)
            .isFilter(QStringLiteral("is_returned"), !isReturned)
            .select(QStringLiteral("id"));
        if (!(co_await query.execute()).toArray().isEmpty())
            co_return true;
        // An empty reply may mean a removed row, a mark already set, or a row this user may not
        // change. Reading the row again tells these apart.
        auto current = self.m_client->from(QStringLiteral("book_assignments")).select(QStringLiteral("is_returned"));
        current.eq(QStringLiteral("id"), assignmentId).maybeSingle();
        stood = co_await current.execute();
    } catch (...) {
        rethrowWrite(QStringLiteral("Gagal mengubah data: "));
    }
    // maybeSingle gives no object when no row matches. This and the later throw stand after the
    // try block because they already carry their prefix.
    if (!stood.isObject())
        throw RowGoneException(QStringLiteral("Gagal mengubah data: "),
                               QStringLiteral("arsip ini sudah dihapus pengguna lain"));
    // Someone else set the same mark first. Their returned_at is left as it is, and the caller
    // learns that nothing was written.
    if (stood.toObject().value(QStringLiteral("is_returned")).toBool() == isReturned)
        co_return false;
    // The row is readable but still in the other state, so the update was kept from it or the mark
    // was turned back in between.
    throw AppException(QStringLiteral("Gagal mengubah data: "), noRowChangedText());
}
