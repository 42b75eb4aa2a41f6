/*
 * Keeps reusable purchase templates with their items, maintains the categories and units they draw
 * on, and turns template items into plan lines of a budget. Three services share the helpers at
 * the top, which build records from rows, find the signed-in user and reword a duplicate-key
 * refusal. Updates and deletes ask for the touched id back and hand the reply to `requireWritten`.
 * The bulk creation of items stores row by row and tolerates refusals, whereas plan lines go out
 * in a single insert that succeeds or fails as a whole.
 */
#include "services/bos_template_service.h"

#include "helpers/app_exception.h"
#include "models/row_reader.h"
#include "services/write_failures.h"

#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"
#include "supabase/supabase_exception.h"

#include <QJsonArray>
#include <QJsonValue>
#include <exception>

namespace {

// Works for any record type with a static `fromMap` taking a JSON object. The rows keep the order
// of the query.
template <typename Record> QList<Record> bosRecords(const QJsonArray& rows)
{
    QList<Record> records;
    records.reserve(rows.size());
    for (const QJsonValue& row : rows)
        records << Record::fromMap(row.toObject());
    return records;
}

QString bosUserOf(supabase::SupabaseClient& client)
{
    // Callers run this before they send anything, so without a signed-in user the operation ends
    // with no request made.
    const auto user = client.auth().currentUser();
    if (!user || user->id.isEmpty())
        throw AppException(QStringLiteral("Tidak ada pengguna yang masuk"));
    return user->id;
}

// Shared by the single create, the update and the bulk create. `template_id` is left out on
// purpose of the column set: the two creating paths add it themselves, and an update therefore
// cannot move an item to another template. All six columns are sent even when an optional is
// unset, so an update replaces the item as a whole and does not merge.
QJsonObject bosItemColumns(const BosTemplateItemWrite& item)
{
    return {
        {QStringLiteral("nama_item"), item.namaItem},
        {QStringLiteral("jenjang"), row::toJson(item.jenjang)},
        {QStringLiteral("kelas"), row::toJson(item.kelas)},
        {QStringLiteral("satuan"), row::toJson(item.satuan)},
        {QStringLiteral("kategori_id"), row::toJson(item.kategoriId)},
        {QStringLiteral("harga"), row::toJson(item.harga)},
    };
}

// A second code or unit name is refused by its unique key; the user reads what is meant.
[[noreturn]] void bosRethrowDuplicate(const char* constraint, const QString& text)
{
    // Rethrows the exception being handled in order to look at its type, so this may only be
    // called from inside a catch block; a bare `throw` with nothing in flight ends the program.
    // Exceptions of other types pass through to the caller unchanged.
    try {
        throw;
    } catch (const supabase::PostgrestException& e) {
        // 23505 is PostgreSQL's code for a unique violation. The constraint name is checked too,
        // so that a clash on a different unique key does not get this text. Code, details, hint
        // and status go along into the new exception, and only the message changes.
        if (e.code() == QStringLiteral("23505")
            && (e.backendMessage().contains(QLatin1StringView(constraint))
                || e.details().contains(QLatin1StringView(constraint))))
            throw supabase::PostgrestException(text, e.code(), e.details(), e.hint(), e.status());
        throw;
    }
}

} // namespace

// ---- Templates and their items --------------------------------------------------------------------

BosTemplateService::BosTemplateService() : BosTemplateService(supabase::SupabaseClient::instance()) {}

BosTemplateService::BosTemplateService(supabase::SupabaseClient& client) : m_client(&client) {}

QCoro::Task<QList<BosTemplateModel>> BosTemplateService::fetchTemplates()
{
    co_return bosRecords<BosTemplateModel>(
        co_await m_client->from(QStringLiteral("bos_template")).select().order(QStringLiteral("name")).fetchAll());
}

QCoro::Task<BosTemplateModel> BosTemplateService::createTemplate(QString name, std::optional<QString> description)
{
    // The user is looked up while the values are built, ahead of the request.
    const QJsonObject values{{QStringLiteral("name"), name},
                             {QStringLiteral("description"), row::toJson(description)},
                             {QStringLiteral("created_by"), bosUserOf(*m_client)}};
    auto query = m_client->from(QStringLiteral("bos_template")).insert(values);
    // `single()` turns the reply into one object, which `toObject()` below relies on.
    query.select().single();
    co_return BosTemplateModel::fromMap((co_await query.execute()).toObject());
}

QCoro::Task<> BosTemplateService::updateTemplate(QString id, QString name, std::optional<QString> description)
{
    // The description is sent even when unset, so leaving it out of the call does not preserve the
    // stored one.
    auto query =
        m_client->from(QStringLiteral("bos_template"))
            .update({{QStringLiteral("name"), name}, {QStringLiteral("description"), row::toJson(description)}});
    // An update that the access rules filter away raises no error and returns an empty list.
    // Asking for the id gives `requireWritten` something to tell the two cases apart.
    query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
    requireWritten(co_await query.execute());
}

QCoro::Task<> BosTemplateService::deleteTemplate(QString id)
{
    auto query = m_client->from(QStringLiteral("bos_template")).delete_();
    // The filter limits the delete to one template, and the returned id shows whether a row was
    // really removed.
    query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
    requireWritten(co_await query.execute());
}

QCoro::Task<QList<BosTemplateItemModel>> BosTemplateService::fetchItems(QString templateId)
{
    auto query = m_client->from(QStringLiteral("bos_template_item")).select();
    query.eq(QStringLiteral("template_id"), templateId).order(QStringLiteral("nama_item"));
    co_return bosRecords<BosTemplateItemModel>(co_await query.fetchAll());
}

QCoro::Task<QList<BosTemplateItemModel>> BosTemplateService::fetchAllItems()
{
    // No template filter here, so items of different templates come mixed, ordered by name alone.
    co_return bosRecords<BosTemplateItemModel>(co_await m_client->from(QStringLiteral("bos_template_item"))
                                                   .select()
                                                   .order(QStringLiteral("nama_item"))
                                                   .fetchAll());
}

QCoro::Task<BosTemplateItemModel> BosTemplateService::createItem(QString templateId, BosTemplateItemWrite item)
{
    QJsonObject values = bosItemColumns(item);
    // Ties the new item to its template, which `bosItemColumns` does not do.
    values.insert(QStringLiteral("template_id"), templateId);
    auto query = m_client->from(QStringLiteral("bos_template_item")).insert(values);
    query.select().single();
    co_return BosTemplateItemModel::fromMap((co_await query.execute()).toObject());
}

QCoro::Task<> BosTemplateService::updateItem(QString id, BosTemplateItemWrite item)
{
    // Pass the complete item, including the fields that did not change, because each column is
    // overwritten.
    auto query = m_client->from(QStringLiteral("bos_template_item")).update(bosItemColumns(item));
    query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
    requireWritten(co_await query.execute());
}

QCoro::Task<> BosTemplateService::deleteItem(QString id)
{
    auto query = m_client->from(QStringLiteral("bos_template_item")).delete_();
    query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
    requireWritten(co_await query.execute());
}

QCoro::Task<int> BosTemplateService::bulkCreateItems(QList<BosTemplateItemWrite> rows, QString templateId)
{
    // The loop waits once per row, and the local copy keeps those later requests from going back
    // to `m_client`.
    supabase::ClientRef client = m_client;
    int stored = 0;
    for (BosTemplateItemWrite row : rows) {
        // The defaults fill only fields that are unset. A unit given as an empty string, or a
        // price given as 0, is sent as it is.
        if (!row.satuan)
            row.satuan = QStringLiteral("Buah");
        if (!row.harga)
            row.harga = 0;
        QJsonObject values = bosItemColumns(row);
        values.insert(QStringLiteral("template_id"), templateId);
        // One request per row keeps a refusal from taking the other rows with it, at the price of
        // as many round trips as there are rows. The counter moves only after the insert has
        // returned, so 10 rows with 2 refused give 8. An exception of another type leaves the
        // loop, and the rows stored until then remain.
        try {
            co_await client->from(QStringLiteral("bos_template_item")).insert(values).execute();
            ++stored;
        } catch (const supabase::PostgrestException&) {
            // A refused row is skipped; the rest go on.
        }
    }
    co_return stored;
}

QCoro::Task<> BosTemplateService::insertItemsToRencana(QString anggaranId, QList<BosTemplateItemModel> items)
{
    // Comes before the check for an empty list, so a call without a signed-in user fails even when
    // there are no items.
    const QString userId = bosUserOf(*m_client);
    QJsonArray lines;
    // A template item carries no quantity into the plan, so each line starts at 1 with the item's
    // own price, and with a null category to be chosen later.
    for (const BosTemplateItemModel& item : items)
        lines.append(QJsonObject{{QStringLiteral("anggaran_id"), anggaranId},
                                 {QStringLiteral("nama_item"), item.namaItem},
                                 {QStringLiteral("jumlah"), 1},
                                 {QStringLiteral("satuan"), item.satuan},
                                 {QStringLiteral("harga_satuan"), item.harga},
                                 {QStringLiteral("kategori_id"), QJsonValue()},
                                 {QStringLiteral("created_by"), userId}});
    // Avoids sending an insert with an empty array.
    if (lines.isEmpty())
        co_return;
    co_await m_client->from(QStringLiteral("bos_rencana_pembelanjaan")).insert(lines).execute();
}

QCoro::Task<> BosTemplateService::insertExpandedItemsToRencana(QString anggaranId, QList<BosExpandedEntry> entries,
                                                               std::optional<QString> kategoriId)
{
    const QString userId = bosUserOf(*m_client);
    QJsonArray lines;
    // What the entry sets wins over the defaults: quantity falls back to 1, price to 0 and
    // category to `kategoriId`. An entry with quantity 3, price 2500 and no category, called with
    // category K, gives a line of 3 at 2500 under K. If both categories are unset, the line has
    // none.
    for (const BosExpandedEntry& entry : entries)
        lines.append(
            QJsonObject{{QStringLiteral("anggaran_id"), anggaranId},
                        {QStringLiteral("nama_item"), entry.item.namaItem},
                        {QStringLiteral("jumlah"), entry.jumlah.value_or(1)},
                        {QStringLiteral("satuan"), entry.item.satuan},
                        {QStringLiteral("harga_satuan"), entry.hargaSatuan.value_or(0)},
                        {QStringLiteral("kategori_id"), row::toJson(entry.kategoriId ? entry.kategoriId : kategoriId)},
                        {QStringLiteral("created_by"), userId}});
    if (lines.isEmpty())
        co_return;
    // One insert for all entries, so the plan never receives only part of the expansion.
    co_await m_client->from(QStringLiteral("bos_rencana_pembelanjaan")).insert(lines).execute();
}

// ---- Categories ---------------------------------------------------------------------------------

BosKategoriService::BosKategoriService() : BosKategoriService(supabase::SupabaseClient::instance()) {}

BosKategoriService::BosKategoriService(supabase::SupabaseClient& client) : m_client(&client) {}

QCoro::Task<QList<BosKategoriModel>> BosKategoriService::fetchKategoriList()
{
    // Ordered by code in the database, following its collation.
    co_return bosRecords<BosKategoriModel>(
        co_await m_client->from(QStringLiteral("bos_kategori")).select().order(QStringLiteral("code")).fetchAll());
}

QCoro::Task<BosKategoriModel> BosKategoriService::createKategori(QString code, QString name,
                                                                 std::optional<QString> description)
{
    const QJsonObject values{{QStringLiteral("code"), code},
                             {QStringLiteral("name"), name},
                             {QStringLiteral("description"), row::toJson(description)},
                             {QStringLiteral("created_by"), bosUserOf(*m_client)}};
    auto query = m_client->from(QStringLiteral("bos_kategori")).insert(values);
    query.select().single();
    // Declared outside the `try` so that the guarded part is the request alone; a failure to read
    // the stored row below is not taken for a refused insert.
    QJsonValue stored;
    try {
        stored = co_await query.execute();
    } catch (...) {
        // Does not return: it throws either the reworded error or the original one, so `stored` is
        // filled whenever the code below runs.
        bosRethrowDuplicate("bos_kategori_code_key", QStringLiteral("Kode kategori sudah ada"));
    }
    co_return BosKategoriModel::fromMap(stored.toObject());
}

QCoro::Task<> BosKategoriService::updateKategori(QString id, QString code, QString name,
                                                 std::optional<QString> description)
{
    // Code, name and description are written together, so the caller has to pass the current value
    // of whichever is not changing.
    auto query = m_client->from(QStringLiteral("bos_kategori"))
                     .update({{QStringLiteral("code"), code},
                              {QStringLiteral("name"), name},
                              {QStringLiteral("description"), row::toJson(description)}});
    query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
    // Two failures can come out of this block: a code already used by another category, which gets
    // the friendlier text, and an update that touched no row, which `bosRethrowDuplicate` lets
    // through as it is.
    try {
        requireWritten(co_await query.execute());
    } catch (...) {
        bosRethrowDuplicate("bos_kategori_code_key", QStringLiteral("Kode kategori sudah ada"));
    }
}

QCoro::Task<> BosKategoriService::deleteKategori(QString id)
{
    auto query = m_client->from(QStringLiteral("bos_kategori")).delete_();
    // Returns the id of the removed category; an empty reply means that the id is unknown or
    // hidden from this user.
    query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
    requireWritten(co_await query.execute());
}

// ---- Units --------------------------------------------------------------------------------------

BosSatuanService::BosSatuanService() : BosSatuanService(supabase::SupabaseClient::instance()) {}

BosSatuanService::BosSatuanService(supabase::SupabaseClient& client) : m_client(&client) {}

QCoro::Task<QList<BosSatuanModel>> BosSatuanService::fetchSatuanList()
{
    co_return bosRecords<BosSatuanModel>(
        co_await m_client->from(QStringLiteral("bos_satuan")).select().order(QStringLiteral("name")).fetchAll());
}

QCoro::Task<BosSatuanModel> BosSatuanService::createSatuan(QString name)
{
    // A unit consists of its name and its creator, and the name has to be unique.
    const QJsonObject values{{QStringLiteral("name"), name}, {QStringLiteral("created_by"), bosUserOf(*m_client)}};
    auto query = m_client->from(QStringLiteral("bos_satuan")).insert(values);
    query.select().single();
    QJsonValue stored;
    try {
        stored = co_await query.execute();
    } catch (...) {
        // Same pattern as for category codes, with the key on the unit's name; other refusals keep
        // the backend's own message.
        bosRethrowDuplicate("bos_satuan_name_key", QStringLiteral("Satuan sudah ada"));
    }
    co_return BosSatuanModel::fromMap(stored.toObject());
}

QCoro::Task<> BosSatuanService::deleteSatuan(QString id)
{
    auto query = m_client->from(QStringLiteral("bos_satuan")).delete_();
    // As with the other deletes, the id asked back is the only sign that a row was removed.
    query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
    requireWritten(co_await query.execute());
}
