/*
 * Reads and writes the budgets and their plan lines in the backend's tables and sums them into
 * recaps per level. Budget reads run through `bosBudgets`, which folds each budget's embedded plan
 * lines into one total before the record is built. Updates and deletes ask for the touched ids
 * back, since a write hidden by the access rules looks like success otherwise. Each recap is a
 * fetch followed by a static function over the raw rows, so the sums can be run without a backend.
 * The service keeps no state besides its client, so its calls need no particular order.
 */
#include "services/bos_service.h"

#include "helpers/app_exception.h"
#include "models/row_reader.h"

#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QSet>
#include <algorithm>

namespace {

// `total_belanja` arrives as a list of objects with a `total` each, not as a number, so rows read
// with this select have to go through `bosBudgets`. The foreign key named after `users!` tells
// PostgREST which relation to join the headmaster through.
const QString kAnggaranSelect =
    QStringLiteral("*, kepala_madrasah:users!bos_anggaran_kepala_madrasah_id_fkey(full_name), "
                   "total_belanja:bos_rencana_pembelanjaan(total)");
const QString kRencanaTable = QStringLiteral("bos_rencana_pembelanjaan");
const QString kAnggaranTable = QStringLiteral("bos_anggaran");

// The sum of an embedded list of plan lines' `total` (missing, null or empty: 0).
double bosLinesSum(const QJsonValue& lines)
{
    double sum = 0;
    // A `total` that is not a JSON number counts as 0, so totals of 150000, null and 50000 give
    // 200000.
    for (const QJsonValue& line : lines.toArray())
        sum += line.toObject().value(QStringLiteral("total")).toDouble(0);
    return sum;
}

QList<BosAnggaranModel> bosBudgets(const QJsonArray& rows)
{
    QList<BosAnggaranModel> budgets;
    budgets.reserve(rows.size());
    for (const QJsonValue& value : rows) {
        QJsonObject row = value.toObject();
        // The sum replaces the list under the same key before `fromMap` sees the row: `[{total:
        // 100}, {total: 250}]` becomes 350, and a budget without lines gets 0.
        row.insert(QStringLiteral("total_belanja"), bosLinesSum(row.value(QStringLiteral("total_belanja"))));
        budgets << BosAnggaranModel::fromMap(row);
    }
    return budgets;
}

// A write the access rules filtered away touches no row and raises nothing.
void bosRequireTouched(const QJsonValue& returned, const QString& what)
{
    // Expects the array that a `select("id")` on the write gives back. A null or a single object
    // also reads as an empty array here, so a query checked this way must ask for ids and must not
    // use `single()`.
    if (returned.toArray().isEmpty())
        throw AppException(QStringLiteral("Gagal %1. ").arg(what), QStringLiteral("Pastikan Anda memiliki akses."));
}

QString bosSignedInUser(supabase::SupabaseClient& client)
{
    // An account with an empty id is treated like no account, so no row is written with an empty
    // `created_by`.
    const auto user = client.auth().currentUser();
    if (!user || user->id.isEmpty())
        throw AppException(QStringLiteral("Tidak ada pengguna yang masuk"));
    return user->id;
}

} // namespace

BosService::BosService() : BosService(supabase::SupabaseClient::instance()) {}

BosService::BosService(supabase::SupabaseClient& client) : m_client(&client) {}

// ---- Budgets -------------------------------------------------------------------------------------

QCoro::Task<QList<BosAnggaranModel>> BosService::getAnggaranList(std::optional<int> tahun)
{
    // The builder calls change `query` in place, which is why their results are dropped in the
    // optional filter below.
    auto query = m_client->from(kAnggaranTable).select(kAnggaranSelect);
    if (tahun)
        query.eq(QStringLiteral("tahun"), *tahun);
    query.order(QStringLiteral("tahun")).order(QStringLiteral("tingkat"));
    co_return bosBudgets(co_await query.fetchAll());
}

QCoro::Task<std::optional<BosAnggaranModel>> BosService::getAnggaranById(QString id)
{
    auto query = m_client->from(kAnggaranTable).select(kAnggaranSelect);
    query.eq(QStringLiteral("id"), id).limit(1);
    // Reading a list of at most one row lets an unknown id, or one the access rules hide, come
    // back as `nullopt`. With `single()` the backend would answer an empty result with an error.
    const QList<BosAnggaranModel> found = bosBudgets((co_await query.execute()).toArray());
    if (found.isEmpty())
        co_return std::nullopt;
    co_return found.first();
}

QCoro::Task<BosAnggaranModel> BosService::createAnggaran(BosAnggaranModel anggaran)
{
    auto query = m_client->from(kAnggaranTable).insert(anggaran.toInsert());
    // The plan lines are left out of this select because a budget just stored has none. `single()`
    // makes the reply one object; from an array, `toObject()` would give an empty row.
    query.select(QStringLiteral("*, kepala_madrasah:users!bos_anggaran_kepala_madrasah_id_fkey(full_name)")).single();
    co_return BosAnggaranModel::fromMap((co_await query.execute()).toObject());
}

QCoro::Task<> BosService::updateAnggaran(QString id, QJsonObject values)
{
    // Only the columns present in `values` are sent, so the others keep what is stored.
    auto query = m_client->from(kAnggaranTable).update(values);
    // Without this select the reply carries no rows and `bosRequireTouched` would report a failure
    // after a good update.
    query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
    bosRequireTouched(co_await query.execute(), QStringLiteral("mengubah anggaran"));
}

QCoro::Task<> BosService::deleteAnggaran(QString id)
{
    auto query = m_client->from(kAnggaranTable).delete_();
    // The id filter is what limits the delete to one row; a delete without a filter addresses the
    // whole table.
    query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
    bosRequireTouched(co_await query.execute(), QStringLiteral("menghapus anggaran"));
}

// ---- Plan lines ----------------------------------------------------------------------------------

QCoro::Task<QList<BosRencanaModel>> BosService::getRencanaList(QString anggaranId)
{
    // The category is embedded as an object and not used as a filter, so a line without a category
    // is still listed, with a null there.
    auto query = m_client->from(kRencanaTable).select(QStringLiteral("*, kategori:bos_kategori(name)"));
    query.eq(QStringLiteral("anggaran_id"), anggaranId).order(QStringLiteral("created_at"));
    const QJsonArray rows = co_await query.fetchAll();
    QList<BosRencanaModel> lines;
    lines.reserve(rows.size());
    for (const QJsonValue& row : rows)
        lines << BosRencanaModel::fromMap(row.toObject());
    co_return lines;
}

QCoro::Task<BosRencanaModel> BosService::createRencana(BosRencanaModel rencana)
{
    auto query = m_client->from(kRencanaTable).insert(rencana.toInsert());
    // Asks for the whole stored row, so the record returned also holds the columns the database
    // filled in.
    query.select().single();
    co_return BosRencanaModel::fromMap((co_await query.execute()).toObject());
}

QCoro::Task<> BosService::createRencanaBatch(QList<BosRencanaModel> lines)
{
    // Nothing to store means no request at all.
    if (lines.isEmpty())
        co_return;
    QJsonArray rows;
    for (const BosRencanaModel& line : lines)
        rows.append(line.toInsert());
    // The array goes out as one INSERT statement, so one refused line refuses them all. No ids are
    // asked back: unlike an update, an insert that breaks a row-level rule raises an error by
    // itself.
    co_await m_client->from(kRencanaTable).insert(rows).execute();
}

QCoro::Task<> BosService::updateRencana(QString id, QJsonObject values)
{
    auto query = m_client->from(kRencanaTable).update(values);
    query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
    bosRequireTouched(co_await query.execute(), QStringLiteral("mengubah rencana"));
}

QCoro::Task<> BosService::deleteRencana(QString id)
{
    auto query = m_client->from(kRencanaTable).delete_();
    query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
    bosRequireTouched(co_await query.execute(), QStringLiteral("menghapus rencana"));
}

QCoro::Task<> BosService::deleteRencanaBatch(QString anggaranId, QStringList ids)
{
    // An empty list has to end here: the delete would match no row, and `bosRequireTouched` would
    // report missing access although nothing was asked.
    if (ids.isEmpty())
        co_return;
    QList<supabase::FilterValue> values;
    for (const QString& id : ids)
        values << id;
    auto query = m_client->from(kRencanaTable).delete_();
    // The budget filter stands beside the ids so that an id belonging to another budget is left
    // alone.
    query.eq(QStringLiteral("anggaran_id"), anggaranId).inFilter(QStringLiteral("id"), values);
    query.select(QStringLiteral("id"));
    bosRequireTouched(co_await query.execute(), QStringLiteral("menghapus rencana"));
}

QCoro::Task<int> BosService::replaceRencanaGroup(QString anggaranId, std::optional<QString> kategoriId,
                                                 QStringList oldIds, QList<BosRencanaRow> rows)
{
    // The exchange runs in a database function and not as a delete and an insert from here,
    // because a failure between two requests would leave the group without its lines. The JSON
    // keys of the rows and the `p_` names are the contract with that function and have to change
    // together with it.
    QJsonArray rowsJson;
    for (const BosRencanaRow& r : rows)
        rowsJson.append(QJsonObject{{QStringLiteral("nama_item"), r.namaItem},
                                    {QStringLiteral("jumlah"), r.jumlah},
                                    {QStringLiteral("satuan"), r.satuan},
                                    {QStringLiteral("harga_satuan"), r.hargaSatuan}});
    const QJsonObject params{
        {QStringLiteral("p_anggaran_id"), anggaranId},
        {QStringLiteral("p_kategori_id"), row::toJson(kategoriId)},
        {QStringLiteral("p_old_ids"), QJsonArray::fromStringList(oldIds)},
        {QStringLiteral("p_rows"), rowsJson},
    };
    // A reply that is not a whole number reads as 0.
    co_return (co_await m_client->rpc(QStringLiteral("replace_rencana_group"), params).execute()).toInt();
}

// ---- Names, prices, headmasters ------------------------------------------------------------------

QCoro::Task<QStringList> BosService::getUniqueItemNames()
{
    // The id is read only to page in a stable order.
    const QJsonArray rows = co_await m_client->from(kRencanaTable)
                                .select(QStringLiteral("id, nama_item"))
                                .order(QStringLiteral("nama_item"))
                                .fetchAll();
    // Names are compared exactly, so "Buku" and "buku" both stay in the list.
    QSet<QString> seen;
    QStringList names;
    for (const QJsonValue& row : rows) {
        const QString name = row::requireText(row.toObject(), QStringLiteral("nama_item"));
        if (!seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    }
    // The order of the query serves the paging and follows the database's collation. Sorting again
    // by character code gives a fixed order in which capitals come first: "Zat" stands before
    // "buku".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    co_return names;
}

QCoro::Task<std::vector<std::pair<QString, double>>> BosService::getUniqueItemNamesWithPrice()
{
    // Rows come newest first, and the loop depends on it: the first usable price met for a name is
    // its latest.
    const QJsonArray rows = co_await m_client->from(kRencanaTable)
                                .select(QStringLiteral("id, nama_item, harga_satuan"))
                                .order(QStringLiteral("created_at"))
                                .fetchAll();
    std::vector<std::pair<QString, double>> prices;
    QSet<QString> seen;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        const QString name = row::requireText(row, QStringLiteral("nama_item"));
        const double price = row::optNumber(row, QStringLiteral("harga_satuan")).value_or(0);
        // A line priced 0 or without a price does not mark its name as seen, so an older price can
        // still be found. With a newest line at 0 and an older one at 5000 the name gets 5000; a
        // name that never had a price is left out.
        if (price > 0 && !seen.contains(name)) {
            seen.insert(name);
            prices.emplace_back(name, price);
        }
    }
    co_return prices;
}

QCoro::Task<QList<BosKepalaMadrasah>> BosService::getKepalaMadrasahUsers()
{
    auto query = m_client->from(QStringLiteral("users")).select(QStringLiteral("id, full_name, email"));
    query.eq(QStringLiteral("role"), QStringLiteral("kepala_madrasah")).order(QStringLiteral("full_name"));
    QList<BosKepalaMadrasah> users;
    for (const QJsonValue& value : co_await query.fetchAll()) {
        const QJsonObject row = value.toObject();
        // Full name and email may be missing, so whoever shows the list has to cope with a user
        // that has only an id.
        users << BosKepalaMadrasah{row::requireText(row, QStringLiteral("id")),
                                   row::optText(row, QStringLiteral("full_name")),
                                   row::optText(row, QStringLiteral("email"))};
    }
    co_return users;
}

// ---- Carry-over ----------------------------------------------------------------------------------

QCoro::Task<QList<BosAnggaranModel>> BosService::getAnggaranForCarryOver(QString currentId, QString tingkat)
{
    auto query = m_client->from(kAnggaranTable).select(kAnggaranSelect);
    // Leaves out the budget being filled, so it is not offered as its own source.
    query.eq(QStringLiteral("tingkat"), tingkat).neq(QStringLiteral("id"), currentId);
    query.order(QStringLiteral("tahun")).order(QStringLiteral("tahap"));
    co_return bosBudgets(co_await query.fetchAll());
}

QCoro::Task<int> BosService::carryOverRencana(QString sourceId, QString targetId)
{
    // A local copy of the reference lives in the coroutine's frame, so the insert after the first
    // wait does not read `m_client` from the service again.
    supabase::ClientRef client = m_client;
    // Checked before the source is read, so without a signed-in user no request is made. The
    // copies carry this user as their creator, not the one who wrote the source line.
    const QString userId = bosSignedInUser(*client);
    auto query =
        client->from(kRencanaTable).select(QStringLiteral("id, nama_item, jumlah, satuan, harga_satuan, kategori_id"));
    query.eq(QStringLiteral("anggaran_id"), sourceId);
    const QJsonArray source = co_await query.fetchAll();
    if (source.isEmpty())
        co_return 0;
    QJsonArray copies;
    for (const QJsonValue& value : source) {
        const QJsonObject line = value.toObject();
        // The values pass over as raw JSON, so a null category stays null. The source's id and
        // total are not copied. Lines already in the target are neither compared nor removed, so a
        // second run adds the same lines again.
        copies.append(QJsonObject{
            {QStringLiteral("anggaran_id"), targetId},
            {QStringLiteral("nama_item"), line.value(QStringLiteral("nama_item"))},
            {QStringLiteral("jumlah"), line.value(QStringLiteral("jumlah"))},
            {QStringLiteral("satuan"), line.value(QStringLiteral("satuan"))},
            {QStringLiteral("harga_satuan"), line.value(QStringLiteral("harga_satuan"))},
            {QStringLiteral("kategori_id"), line.value(QStringLiteral("kategori_id"))},
            {QStringLiteral("created_by"), userId},
        });
    }
    co_await client->from(kRencanaTable).insert(copies).execute();
    // The number sent is also the number stored, because the single insert takes all rows or none.
    co_return int(copies.size());
}

// ---- Recaps --------------------------------------------------------------------------------------

QCoro::Task<QList<BosRekapTotal>> BosService::getRekapTotal()
{
    // The plan lines are nested inside their budget and not joined row by row, so a budget with
    // three lines still brings its `nominal` once.
    const QJsonArray rows = co_await m_client->from(kAnggaranTable)
                                .select(QStringLiteral(R"(
                                    id,
                                    tingkat,
                                    nominal,
                                    bos_rencana_pembelanjaan(total)
                                )"))
                                .fetchAll();
    co_return rekapTotalOf(rows);
}

QList<BosRekapTotal> BosService::rekapTotalOf(const QJsonArray& rows)
{
    QList<BosRekapTotal> groups;
    // Maps a level to its position in `groups`. Positions stay right while the list grows, where
    // pointers into it could be left dangling.
    QHash<QString, qsizetype> at;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        const QString tingkat = row::requireText(row, QStringLiteral("tingkat"));
        const double nominal = row::requireNumber(row, QStringLiteral("nominal"));
        if (!at.contains(tingkat)) {
            at.insert(tingkat, groups.size());
            groups << BosRekapTotal{tingkat, 0, 0, 0};
        }
        // Taken after the append above, which may move the elements.
        BosRekapTotal& group = groups[at.value(tingkat)];
        group.totalAnggaran += nominal;
        group.totalBelanja += bosLinesSum(row.value(QStringLiteral("bos_rencana_pembelanjaan")));
    }
    // The remainder is worked out once the sums are complete, and it may be negative. Budgets of
    // 10000000 and 5000000 with plans of 4000000 and 12000000 give 15000000, 16000000 and
    // -1000000.
    for (BosRekapTotal& group : groups)
        group.sisa = group.totalAnggaran - group.totalBelanja;
    // The stable sort keeps levels of equal rank in the order their first row was met.
    std::stable_sort(groups.begin(), groups.end(), [](const BosRekapTotal& a, const BosRekapTotal& b) {
        return bos::levelOrder(a.tingkat) < bos::levelOrder(b.tingkat);
    });
    return groups;
}

QCoro::Task<QList<BosRekapTingkat>> BosService::getRekapItemPerTingkat()
{
    // Starts from the plan lines, so a budget without lines does not appear in this recap, while
    // `getRekapTotal` does count it.
    const QJsonArray rows =
        co_await m_client->from(kRencanaTable)
            .select(QStringLiteral("id, nama_item, satuan, jumlah, harga_satuan, anggaran:bos_anggaran(tingkat)"))
            .fetchAll();
    co_return rekapItemsOf(rows);
}

QList<BosRekapTingkat> BosService::rekapItemsOf(const QJsonArray& rows)
{
    QList<BosRekapTingkat> levels;
    QHash<QString, qsizetype> levelAt;
    // Item positions are kept per level, so the same name under two levels makes two separate
    // items.
    QHash<QString, QHash<QString, qsizetype>> itemAt;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        // The fallback stays both when the line has no budget object and when that budget has no
        // level.
        QString tingkat = QStringLiteral("Lainnya");
        if (const auto anggaran = row::optObject(row, QStringLiteral("anggaran")))
            tingkat = row::optText(*anggaran, QStringLiteral("tingkat")).value_or(tingkat);
        const QString name = row::requireText(row, QStringLiteral("nama_item"));
        const QString satuan = row::requireText(row, QStringLiteral("satuan"));
        const double jumlah = row::optNumber(row, QStringLiteral("jumlah")).value_or(0);
        const double harga = row::optNumber(row, QStringLiteral("harga_satuan")).value_or(0);
        if (!levelAt.contains(tingkat)) {
            levelAt.insert(tingkat, levels.size());
            levels << BosRekapTingkat{tingkat, {}};
        }
        BosRekapTingkat& level = levels[levelAt.value(tingkat)];
        QHash<QString, qsizetype>& items = itemAt[tingkat];
        // The first line of a name sets the unit, and later lines only add to the sums. Each line
        // counts with its own price: 10 at 5000 and then 4 at 6000 give a quantity of 14 and a
        // cost of 74000.
        if (!items.contains(name)) {
            items.insert(name, level.items.size());
            level.items << BosRekapItem{name, satuan, jumlah, harga * jumlah};
        } else {
            BosRekapItem& item = level.items[items.value(name)];
            item.totalJumlah += jumlah;
            item.totalHarga += harga * jumlah;
        }
    }
    // Sorting has to wait until every row is placed, because `levelAt` and `itemAt` hold positions
    // in the unsorted lists.
    std::stable_sort(levels.begin(), levels.end(), [](const BosRekapTingkat& a, const BosRekapTingkat& b) {
        return bos::levelOrder(a.tingkat) < bos::levelOrder(b.tingkat);
    });
    // Items with equal quantities stay in the order they were first read.
    for (BosRekapTingkat& level : levels)
        std::stable_sort(level.items.begin(), level.items.end(),
                         [](const BosRekapItem& a, const BosRekapItem& b) { return a.totalJumlah > b.totalJumlah; });
    return levels;
}
