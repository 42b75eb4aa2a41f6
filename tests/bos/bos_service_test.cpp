// The budget records and their four services against localbase: how rows read (a table of rows and
// what each gives or why it fails), the budget list's order and totals, names and latest prices,
// carry-over, both recaps (the worked examples and 2,500 lines past the reply cap against SQL sums),
// the bulk item insert that skips a refused row, duplicate codes and units, and who may write budgets,
// plan lines and groups (a table of roles and writes; a refused write is reported, never a success).
#include "helpers/bos_format.h"
#include "models/bos_models.h"
#include "services/bos_service.h"
#include "services/bos_template_service.h"

#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/credential_store.h"
#include "supabase/supabase_client.h"

#include "support/async.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

namespace ts = testing_support;

namespace {

// QJsonDocument::fromJson gives a null document for malformed text, and object() then gives an
// empty object, so a typo in a literal arrives here as a row with no fields rather than as a parse
// error. Keep that in mind when adding a row that is expected to fail.
QJsonObject bosJson(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// Runs a write to its end and reduces it to one text: "ok" when it returns, or the exception's
// message when it throws. The task's own value is dropped, so a test that needs the created record
// waits for the task directly instead.
template <typename T> QString bosOutcome(QCoro::Task<T> task)
{
    try {
        ts::waitFor(std::move(task));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("ok");
}

class BosServiceTest : public localbase::testing::LocalbaseTest {
protected:
    // The clients go first, so none of them still exists when the base class takes down what they
    // were built on.
    void TearDown() override
    {
        m_clients.clear();
        LocalbaseTest::TearDown();
    }
    QString staff(const QString& email, const QString& role)
    {
        return m_ids[email] = ts::createStaff(localbase(), email, email.section('@', 0, 0), role);
    }
    // Each call signs in a further client, even for an email used before. The reference stays good
    // until TearDown, because the vector holds pointers: when it grows, the pointers move and the
    // clients stay where they are.
    supabase::SupabaseClient& clientAs(const QString& email)
    {
        m_clients.push_back(ts::signedInClient(localbase(), m_sessionStore, email));
        return *m_clients.back();
    }
    // Runs a statement on the database directly and gives back a single value as text. Expected
    // values come from here, so they do not depend on the services under test or on the signed-in
    // user's rights.
    QString sql(const QString& text) { return localbase().db().scalar(text); }
    void exec(const QString& text) { localbase().db().exec(text); }
    // A budget row made directly; returns its id.
    QString budget(const QString& tingkat, int tahun, const QString& tahap, double nominal,
                   const QString& headId = QString())
    {
        // The values are spliced into the statement as text, so they must not contain quotes. The
        // head's id gets its quotes inside the last argument, since an empty id has to become a
        // bare NULL and not the string 'NULL'. The amount is written with format 'f', which keeps
        // a large number out of exponent form.
        return sql(
            QStringLiteral("INSERT INTO bos_anggaran (tingkat, tahun, tahap, nominal, kepala_madrasah_id) "
                           "VALUES ('%1', %2, '%3', %4, %5) RETURNING id")
                .arg(tingkat)
                .arg(tahun)
                .arg(tahap)
                .arg(nominal, 0, 'f', 2)
                .arg(headId.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + headId + QLatin1Char('\'')));
    }
    // Adds a plan line and leaves its total to the database. ageSeconds moves created_at into the
    // past, so a larger number means an older line; tests that depend on which line is latest must
    // give distinct ages.
    void line(const QString& anggaranId, const QString& name, double jumlah, double harga, int ageSeconds = 0)
    {
        exec(QStringLiteral(
                 "INSERT INTO bos_rencana_pembelanjaan (anggaran_id, nama_item, jumlah, satuan, harga_satuan, "
                 "created_at) VALUES ('%1', '%2', %3, 'Buah', %4, now() - interval '%5 seconds')")
                 .arg(anggaranId, name)
                 .arg(jumlah)
                 .arg(harga, 0, 'f', 2)
                 .arg(ageSeconds));
    }

    // User id by email, filled by staff(); an email that was not passed to it reads as an empty id
    // through operator[].
    std::map<QString, QString> m_ids;

private:
    // Shared by every client of a test. It is declared before m_clients so that it is destroyed
    // after them.
    platform::MemoryCredentialStore m_sessionStore;
    std::vector<std::unique_ptr<supabase::SupabaseClient>> m_clients;
};

} // namespace

// ---- Records and formats ----------------------------------------------------------------------------

TEST(BosRecords, RowsReadStrictlyWithTheirDefaults)
{
    struct Case {
        const char* row;
        const char* gives; // what the record reads as, or "fails"
    };
    // Prints the fields worth checking as one text, so each table row needs a single comparison. A
    // missing headmaster name shows as "-".
    const auto budget = [](const QJsonObject& row) {
        const BosAnggaranModel a = BosAnggaranModel::fromMap(row);
        return QStringLiteral("%1 %2 %3 belanja=%4 sisa=%5 km=%6")
            .arg(a.tingkat)
            .arg(a.tahun)
            .arg(a.tahap)
            .arg(a.totalBelanja)
            .arg(a.sisa)
            .arg(a.kepalaMadrasahName.value_or(QStringLiteral("-")));
    };
    // The first three rows fix the defaults: without total_belanja the spending is 0, without sisa
    // the rest is worked out (100 - 130 = -30), and a sisa in the row wins over that sum (7, not
    // 100). The others must be refused: a fractional year, a year or an amount given as text, and
    // a missing level.
    const Case budgets[] = {
        {R"({"id":"a","tingkat":"MA","tahun":2025,"tahap":"Tahap 1","nominal":100})",
         "MA 2025 Tahap 1 belanja=0 sisa=100 km=-"},
        {R"({"id":"a","tingkat":"MA","tahun":2025,"tahap":"T","nominal":100,"total_belanja":130,"kepala_madrasah":{"full_name":"Pak H"}})",
         "MA 2025 T belanja=130 sisa=-30 km=Pak H"},
        {R"({"id":"a","tingkat":"MA","tahun":2025,"tahap":"T","nominal":100,"kepala_madrasah":null,"sisa":7})",
         "MA 2025 T belanja=0 sisa=7 km=-"},
        {R"({"id":"a","tingkat":"MA","tahun":2025.5,"tahap":"T","nominal":100})", "fails"},
        {R"({"id":"a","tingkat":"MA","tahun":"2025","tahap":"T","nominal":100})", "fails"},
        {R"({"id":"a","tingkat":"MA","tahun":2025,"tahap":"T","nominal":"100"})", "fails"},
        {R"({"id":"a","tahun":2025,"tahap":"T","nominal":100})", "fails"},
    };
    for (const Case& c : budgets) {
        // The exception is caught inside the loop so that a refused row becomes the text "fails"
        // and the remaining rows are still checked.
        QString got;
        try {
            got = budget(bosJson(c.row));
        } catch (const std::exception&) {
            got = QStringLiteral("fails");
        }
        EXPECT_EQ(got, QString::fromUtf8(c.gives)) << c.row;
    }

    const auto item = [](const char* text) {
        const BosTemplateItemModel i = BosTemplateItemModel::fromMap(bosJson(text));
        return QStringLiteral("%1|%2").arg(i.satuan).arg(i.harga);
    };
    // Null and empty differ for the unit: null falls back to "Buah", while an empty text in the
    // next check is kept as it is. A null price reads as 0.
    EXPECT_EQ(item(R"({"id":"i","template_id":"t","nama_item":"Kertas","satuan":null,"harga":null})"), "Buah|0");
    EXPECT_EQ(item(R"({"id":"i","template_id":"t","nama_item":"Kertas","satuan":"","harga":1500.5})"), "|1500.5");
    // A plan line's total has no default, unlike the template item's price above: null makes the
    // whole row fail.
    EXPECT_THROW(
        BosRencanaModel::fromMap(bosJson(
            R"({"id":"r","anggaran_id":"a","nama_item":"x","jumlah":1,"satuan":"Buah","harga_satuan":1,"total":null})")),
        std::exception);

    // Categories and units compare by id alone.
    const auto k1 = BosKategoriModel::fromMap(
        bosJson(R"({"id":"k","code":"1","name":"A","created_at":"2025-01-02T03:04:05+07:00"})"));
    // The copy gets a new code and name, yet it still equals the original. Since == cannot reveal
    // a changed field, the creation time and the name are checked separately.
    const auto k2 = k1.copyWith(QStringLiteral("2"), std::nullopt, QStringLiteral("B"));
    EXPECT_TRUE(k1 == k2);
    EXPECT_EQ(k2.createdAt, k1.createdAt);
    EXPECT_EQ(k2.name, "B");

    // The insert maps carry exactly their columns, nulls included.
    BosAnggaranModel a;
    a.tingkat = QStringLiteral("MI");
    a.tahun = 2026;
    a.tahap = QStringLiteral("Tahap 1");
    a.nominal = 5;
    const QJsonObject insert = a.toInsert();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical. A computed field
    // such as sisa, or the id, would show up here as an extra key.
    EXPECT_EQ(insert.keys(), (QStringList{"created_by", "kepala_madrasah_id", "nominal", "tahap", "tahun", "tingkat"}));
    // This also proves that the key is present: a missing key reads as undefined, for which
    // isNull() is false.
    EXPECT_TRUE(insert.value("created_by").isNull());

    struct Money {
        double amount;
        const char* money;
        const char* quantity;
    };
    // Amounts round to whole rupiah with halves going up (2.5 gives 3), and rounding may open a
    // new thousands group (999.6 gives 1.000). Quantities keep at most one decimal, after a comma,
    // so 1250.25 gives 1.250,3. In money the minus sign stands before "Rp".
    for (const Money& m : {Money{1500000, "Rp 1.500.000", "1.500.000"}, Money{-250000, "-Rp 250.000", "-250.000"},
                           Money{2.5, "Rp 3", "2,5"}, Money{1.0 / 3, "Rp 0", "0,3"}, Money{999.6, "Rp 1.000", "999,6"},
                           Money{1250.25, "Rp 1.250", "1.250,3"}}) {
        EXPECT_EQ(bos::fmt(m.amount), QString::fromUtf8(m.money));
        EXPECT_EQ(bos::fmtNum(m.amount), QString::fromUtf8(m.quantity));
    }
}

// Both recap functions are called on the class with hand-made rows, so this test needs neither a
// server nor a client.
TEST(BosRecords, RecapsGroupByLevelInOrder)
{
    // MA 10 000 000 + 5 000 000 with lines 3 000 000 and 7 000 000, RA 8 000 000 without lines,
    // and a level of another name.
    const QJsonArray budgets = QJsonDocument::fromJson(R"([
        {"tingkat":"MA","nominal":10000000,"bos_rencana_pembelanjaan":[{"total":3000000}]},
        {"tingkat":"X","nominal":1,"bos_rencana_pembelanjaan":null},
        {"tingkat":"RA","nominal":8000000,"bos_rencana_pembelanjaan":[]},
        {"tingkat":"MA","nominal":5000000,"bos_rencana_pembelanjaan":[{"total":7000000},{"total":null}]}
    ])")
                                   .array();
    QStringList totals;
    // Format 'f' is needed because the default number format keeps six significant digits and
    // would print 15000000 as 1.5e+07.
    for (const BosRekapTotal& t : BosService::rekapTotalOf(budgets))
        totals << QStringLiteral("%1 %2 %3 %4")
                      .arg(t.tingkat)
                      .arg(t.totalAnggaran, 0, 'f', 0)
                      .arg(t.totalBelanja, 0, 'f', 0)
                      .arg(t.sisa, 0, 'f', 0);
    // The two MA budgets merge although other levels stand between them: 10 000 000 + 5 000 000
    // set against 3 000 000 + 7 000 000, with the null total counted as 0. A null list of lines
    // means no spending. The unknown level X keeps its own entry, after the known ones.
    EXPECT_EQ(totals, (QStringList{"RA 8000000 0 8000000", "MA 15000000 10000000 5000000", "X 1 0 1"}));

    const QJsonArray lines = QJsonDocument::fromJson(R"([
        {"nama_item":"Buku","satuan":"Pak","jumlah":2,"harga_satuan":50000,"anggaran":{"tingkat":"MI"}},
        {"nama_item":"Tinta","satuan":"Botol","jumlah":1,"harga_satuan":1000,"anggaran":null},
        {"nama_item":"Buku","satuan":"Buah","jumlah":3,"harga_satuan":40000,"anggaran":{"tingkat":"MI"}},
        {"nama_item":"Spidol","satuan":"Buah","jumlah":1,"harga_satuan":null,"anggaran":{"tingkat":"MA"}},
        {"nama_item":"spidol","satuan":"Buah","jumlah":9,"harga_satuan":10,"anggaran":{"tingkat":"MA"}}
    ])")
                                 .array();
    QStringList items;
    for (const BosRekapTingkat& level : BosService::rekapItemsOf(lines))
        for (const BosRekapItem& i : level.items)
            items << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(level.tingkat, i.namaItem, i.satuan)
                         .arg(i.totalJumlah)
                         .arg(i.totalHarga);
    // Lines merge by level and exact name. Buku gives 2 + 3 = 5 pieces and 2 × 50000 + 3 × 40000 =
    // 220000, under the unit of its first line, although the second line has another. Spidol and
    // spidol stay apart because case counts. A null price adds 0, and a line without a budget
    // falls under "Lainnya", which comes last.
    EXPECT_EQ(items, (QStringList{"MI Buku Pak 5 220000", "MA spidol Buah 9 90", "MA Spidol Buah 1 0",
                                  "Lainnya Tinta Botol 1 1000"}));
}

// ---- Reads --------------------------------------------------------------------------------------

TEST_F(BosServiceTest, ListsBudgetsWithTotalsNamesAndLatestPrices)
{
    const QString head = staff("km@t.id", "kepala_madrasah");
    staff("km2@t.id", "wali_kelas");
    // Gives km2 the headmaster role as an additional one while the user's own role remains
    // wali_kelas. The list of heads at the end must leave this user out.
    exec(QStringLiteral(
        "INSERT INTO user_roles (user_id, role) SELECT id, 'kepala_madrasah' FROM users WHERE email = 'km2@t.id'"));
    const QString ma = budget("MA", 2025, "Tahap 1", 1000, head);
    budget("MI", 2025, "Tahap 1", 10);
    budget("RA", 2025, "Tahap 1", 10);
    const QString mts = budget("MTs", 2025, "Tahap 1", 10);
    budget("MA", 2024, "Tahap 1", 10);
    budget("MA", 2026, "Tahap 1", 10);
    // The ages put a zero-priced Spidol after the one at 50000, so a lookup that took the newest
    // line regardless of its price would return 0.
    line(ma, "Spidol", 2, 45000, 30);
    line(ma, "Spidol", 1, 50000, 20);
    line(mts, "Spidol", 1.5, 0, 10);
    line(mts, "spidol", 1, 0, 5);
    line(ma, "Kapur", 3, 0, 1);

    BosService service(clientAs("km@t.id"));
    QStringList order;
    for (const BosAnggaranModel& a : ts::waitFor(service.getAnggaranList(2025)))
        order << a.tingkat + QLatin1Char(' ') + QString::number(a.totalBelanja) + QLatin1Char(' ')
                     + QString::number(a.sisa) + QLatin1Char(' ') + a.kepalaMadrasahName.value_or(QStringLiteral("-"));
    // Within one year the levels come in descending text order, which differs from the order of
    // the recaps. MA has 2 × 45000 + 1 × 50000 = 140000 in lines against a budget of 1000, so its
    // rest is negative. The MTs lines have no price and add nothing.
    EXPECT_EQ(order, (QStringList{"RA 0 10 -", "MTs 0 10 -", "MI 0 10 -", "MA 140000 -139000 km"}));
    // Without a year the list covers all years, newest first. An unknown id, checked next, gives
    // an empty result and not an exception.
    EXPECT_EQ(ts::waitFor(service.getAnggaranList()).first().tahun, 2026);
    EXPECT_FALSE(ts::waitFor(service.getAnggaranById(QStringLiteral("00000000-0000-4000-8000-000000000000"))));

    EXPECT_EQ(ts::waitFor(service.getUniqueItemNames()), (QStringList{"Kapur", "Spidol", "spidol"}));
    const auto prices = ts::waitFor(service.getUniqueItemNamesWithPrice());
    // Kapur and spidol have no line with a price above zero, so they are left out here although
    // the plain name list includes them. The size is asserted first because the following checks
    // index into the list.
    ASSERT_EQ(prices.size(), 1u);
    EXPECT_EQ(prices[0].first, "Spidol");
    EXPECT_EQ(prices[0].second, 50000);

    // Only the users whose own role is the headmaster's.
    const auto heads = ts::waitFor(service.getKepalaMadrasahUsers());
    ASSERT_EQ(heads.size(), 1);
    EXPECT_EQ(heads[0].id, head);
}

TEST_F(BosServiceTest, CarriesOverAPlanInOneInsert)
{
    staff("km@t.id", "kepala_madrasah");
    const QString head = m_ids["km@t.id"];
    const QString source = budget("MTs", 2024, "Tahap 1", 1000, head);
    const QString empty = budget("MTs", 2024, "Tahap 2", 1000, head);
    const QString target = budget("MTs", 2025, "Tahap 1", 1000, head);
    // The category has a fixed id so that the UPDATE below can refer to it without looking it up.
    exec(QStringLiteral(
        "INSERT INTO bos_kategori (id, code, name) VALUES ('0b000000-0000-4000-8000-000000000001', '1', 'ATK')"));
    for (int i = 1; i <= 12; ++i)
        line(source, QStringLiteral("Barang %1").arg(i), i * 0.5, 1000 * i);
    // This has to run before the target gets its own line: that line then stays without a
    // category, and the final count can tell copied lines from the existing one.
    exec(QStringLiteral("UPDATE bos_rencana_pembelanjaan SET kategori_id = '0b000000-0000-4000-8000-000000000001'"));
    line(target, "Sudah ada", 1, 1);

    BosService service(clientAs("km@t.id"));
    // A plan without lines is not an error: it returns 0, and the final count confirms that it
    // added nothing.
    EXPECT_EQ(ts::waitFor(service.carryOverRencana(empty, target)), 0);
    EXPECT_EQ(ts::waitFor(service.carryOverRencana(source, target)), 12);
    // Line i costs 0.5i × 1000i = 500i², and the squares from 1 to 12 add up to 650, which makes
    // 325000. The target's own line adds 1, giving 13 lines and 325001. The 12 copies keep their
    // category and carry the signed-in user as creator; the existing line has neither.
    EXPECT_EQ(
        sql(QStringLiteral(
                "SELECT count(*) || '|' || sum(total)::bigint || '|' || count(kategori_id) || '|' || "
                "count(*) FILTER (WHERE created_by = '%2') FROM bos_rencana_pembelanjaan WHERE anggaran_id = '%1'")
                .arg(target, head)),
        "13|325001|12|12");
    const auto offered = ts::waitFor(service.getAnggaranForCarryOver(target, QStringLiteral("MTs")));
    // Both 2024 budgets of the level are offered, including the one without lines, while the
    // target itself is left out.
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered[0].tahap, "Tahap 2");
}

TEST_F(BosServiceTest, RecapsReadEveryLinePastTheReplyCap)
{
    staff("yay@t.id", "yayasan");
    QStringList budgets;
    for (const char* level : {"MA", "RA", "MTs", "MI"})
        budgets << budget(QString::fromLatin1(level), 2025, "Tahap 1", 1000000);
    // 2,500 lines spread over the four budgets and 30 names.
    exec(QStringLiteral(
             "INSERT INTO bos_rencana_pembelanjaan (anggaran_id, nama_item, jumlah, satuan, harga_satuan) "
             "SELECT (ARRAY['%1','%2','%3','%4']::uuid[])[1 + g % 4], 'Item ' || (g % 30), 1 + g % 3, 'Buah', 100 + g "
             "FROM generate_series(1, 2500) g")
             .arg(budgets[0], budgets[1], budgets[2], budgets[3]));
    BosService service(clientAs("yay@t.id"));

    QStringList got;
    for (const BosRekapTotal& t : ts::waitFor(service.getRekapTotal()))
        got << t.tingkat + QLatin1Char(' ') + QString::number(qint64(t.totalBelanja));
    // The SQL sorts the levels by position in a fixed array, matching the recap's order, so both
    // sides can be compared as one string. The prices and quantities are whole numbers, so casting
    // the sums to integers loses nothing.
    EXPECT_EQ(
        got.join(QLatin1Char(';')),
        sql("SELECT string_agg(tingkat || ' ' || s, ';' ORDER BY array_position(ARRAY['RA','MI','MTs','MA'], tingkat)) "
            "FROM (SELECT a.tingkat, sum(r.total)::bigint s FROM bos_anggaran a JOIN bos_rencana_pembelanjaan r "
            "ON r.anggaran_id = a.id GROUP BY a.tingkat) x"));

    // The summed quantity shows whether a line was lost or read twice while the replies were put
    // together. The number of entries shows whether one item was split into several.
    double quantity = 0;
    int entries = 0;
    for (const BosRekapTingkat& level : ts::waitFor(service.getRekapItemPerTingkat()))
        for (const BosRekapItem& item : level.items) {
            quantity += item.totalJumlah;
            ++entries;
        }
    EXPECT_EQ(QString::number(qint64(quantity)), sql("SELECT sum(jumlah)::bigint FROM bos_rencana_pembelanjaan"));
    EXPECT_EQ(
        QString::number(entries),
        sql("SELECT count(DISTINCT (a.tingkat, r.nama_item)) FROM bos_rencana_pembelanjaan r JOIN bos_anggaran a ON a.id = r.anggaran_id"));
    EXPECT_EQ(ts::waitFor(service.getRencanaList(budgets[0])).size(), 625);
    EXPECT_EQ(ts::waitFor(service.getUniqueItemNames()).size(), 30);
}

// ---- Template, category and unit writes ----------------------------------------------------------

TEST_F(BosServiceTest, VocabularyWritesSkipRefusedRowsAndNameDuplicates)
{
    staff("admin@t.id", "admin");
    auto& client = clientAs("admin@t.id");
    BosTemplateService templates(client);
    BosKategoriService kategori(client);
    BosSatuanService satuan(client);

    const BosTemplateModel t = ts::waitFor(templates.createTemplate(QStringLiteral("ATK"), std::nullopt));
    // The refused row stands in the middle, so the row after it proves that the insert goes on.
    // The first row leaves out unit and price to get the defaults. The last one passes a unit that
    // is set but empty, which is not the same as leaving it out.
    const QList<BosTemplateItemWrite> rows{
        {QStringLiteral("Kertas"), QStringLiteral("MTs"), QStringLiteral("7,8"), std::nullopt, std::nullopt,
         std::nullopt},
        // A category that does not exist: refused by its foreign key.
        {QStringLiteral("Tinta"), std::nullopt, std::nullopt, QStringLiteral("Botol"),
         QStringLiteral("00000000-0000-4000-8000-00000000dead"), 5000},
        {QStringLiteral("Map"), std::nullopt, std::nullopt, QString(), std::nullopt, 12500.75},
    };
    EXPECT_EQ(ts::waitFor(templates.bulkCreateItems(rows, t.id)), 2);
    // The '~' would mark a NULL unit, so "Map||" proves that an empty text was stored. Kertas
    // received "Buah" and 0.00.
    EXPECT_EQ(
        sql("SELECT string_agg(nama_item || '|' || coalesce(satuan, '~') || '|' || harga, ';' ORDER BY nama_item) "
            "FROM bos_template_item"),
        "Kertas|Buah|0.00;Map||12500.75");

    ts::waitFor(kategori.createKategori(QStringLiteral("1"), QStringLiteral("ATK"), std::nullopt));
    ts::waitFor(satuan.createSatuan(QStringLiteral("Rim")));
    // The database's refusal has to reach the caller as a readable sentence. For units the
    // comparison ignores case: "rim" collides with "Rim".
    EXPECT_EQ(bosOutcome(kategori.createKategori(QStringLiteral("1"), QStringLiteral("Lain"), std::nullopt)),
              "Kode kategori sudah ada");
    EXPECT_EQ(bosOutcome(satuan.createSatuan(QStringLiteral("rim"))), "Satuan sudah ada");

    // Template items into a plan: one line each, each under its own entry's category.
    const QString a = budget("MA", 2025, "Tahap 1", 100);
    exec(QStringLiteral(
        "INSERT INTO bos_kategori (id, code, name) VALUES ('0b000000-0000-4000-8000-000000000002', '2', 'B')"));
    const QString k1 = sql("SELECT id FROM bos_kategori WHERE code = '1'");
    QList<BosTemplateItemModel> items = ts::waitFor(templates.fetchItems(t.id));
    ASSERT_EQ(items.size(), 2);
    // fetchItems returns Map first here, so items[0] is Map and items[1] is Kertas. An entry
    // without a quantity or price becomes 1 piece at 0, even though Map's template price is
    // 12500.75.
    ts::waitFor(templates.insertExpandedItemsToRencana(
        a,
        {BosExpandedEntry{items[0], std::nullopt, std::nullopt, k1},
         BosExpandedEntry{items[1], 2.5, 100, QStringLiteral("0b000000-0000-4000-8000-000000000002")}},
        std::nullopt));
    ts::waitFor(templates.insertItemsToRencana(a, {items[1]}));
    // Kertas appears twice: 2.5 × 100 = 250 under category 2 from the expanded entry, and 1 piece
    // at 0 without a category from the plain insert. Sorting by name and then quantity fixes their
    // order, and the float8 casts drop trailing zeros.
    EXPECT_EQ(
        sql(QStringLiteral("SELECT string_agg(nama_item || '|' || jumlah::float8 || '|' || total::float8 || '|' || "
                           "coalesce((SELECT code FROM bos_kategori k WHERE k.id = kategori_id), '-'), ';' ORDER BY "
                           "nama_item, jumlah) FROM bos_rencana_pembelanjaan WHERE anggaran_id = '%1'")
                .arg(a)),
        "Kertas|1|0|-;Kertas|2.5|250|2;Map|1|0|1");

    // Nobody signed in: nothing is sent.
    supabase::SupabaseClient anonymous(localbase().endpoint(), localbase().anonKey());
    BosKategoriService signedOut(anonymous);
    // The text of the error is left open here; what counts is that the call fails and that no row
    // with code 9 appears.
    EXPECT_NE(bosOutcome(signedOut.createKategori(QStringLiteral("9"), QStringLiteral("X"), std::nullopt)), "ok");
    EXPECT_EQ(sql("SELECT count(*) FROM bos_kategori WHERE code = '9'"), "0");
}

// ---- Who may write what ------------------------------------------------------------------------

TEST_F(BosServiceTest, OnlyTheAdministratorAndTheAssignedHeadmasterWrite)
{
    staff("admin@t.id", "admin");
    staff("km@t.id", "kepala_madrasah");
    staff("km2@t.id", "kepala_madrasah");
    staff("wali@t.id", "wali_kelas");
    staff("yay@t.id", "yayasan");
    const QString assigned = m_ids["km@t.id"];

    // One kind of write, given the ids it may need. The lambdas capture nothing and take the ids
    // by reference, so the caller's strings must live until the task has finished; the loop below
    // waits for each task before they go out of scope.
    struct Write {
        const char* name;
        std::function<QCoro::Task<>(BosService&, const QString& budgetId, const QString& lineId, const QString& me)>
            run;
    };
    const Write writes[] = {
        {"insert own budget",
         [](BosService& s, const QString&, const QString&, const QString& me) -> QCoro::Task<> {
             // Head and creator are both the signed-in user, so this write does not depend on who
             // heads the prepared budget. That is why km2 is allowed here and refused everywhere
             // else.
             BosAnggaranModel a;
             a.tingkat = QStringLiteral("MA");
             a.tahun = 2030;
             a.tahap = QStringLiteral("T");
             a.nominal = 1;
             a.kepalaMadrasahId = me;
             a.createdBy = me;
             co_await s.createAnggaran(a);
         }},
        {"update budget",
         [](BosService& s, const QString& b, const QString&, const QString&) -> QCoro::Task<> {
             co_await s.updateAnggaran(b, {{QStringLiteral("tahap"), QStringLiteral("Diubah")}});
         }},
        {"insert line",
         [](BosService& s, const QString& b, const QString&, const QString&) -> QCoro::Task<> {
             BosRencanaModel r;
             r.anggaranId = b;
             r.namaItem = QStringLiteral("Baru");
             r.jumlah = 1;
             r.satuan = QStringLiteral("Buah");
             co_await s.createRencana(r);
         }},
        {"update line",
         [](BosService& s, const QString&, const QString& l, const QString&) -> QCoro::Task<> {
             co_await s.updateRencana(l, {{QStringLiteral("nama_item"), QStringLiteral("Diubah")}});
         }},
        {"group",
         [](BosService& s, const QString& b, const QString& l, const QString&) -> QCoro::Task<> {
             // Replacing one line by another can leave the count unchanged, so the new row has a
             // name of its own, which the snapshot of names picks up.
             co_await s.replaceRencanaGroup(b, std::nullopt, {l},
                                            {BosRencanaRow{QStringLiteral("G"), 2, QStringLiteral("Buah"), 5}});
         }},
        {"delete line",
         [](BosService& s, const QString&, const QString& l, const QString&) -> QCoro::Task<> {
             co_await s.deleteRencana(l);
         }},
        {"delete budget",
         [](BosService& s, const QString& b, const QString&, const QString&) -> QCoro::Task<> {
             co_await s.deleteAnggaran(b);
         }},
    };
    // Who → whether each write above takes effect.
    const std::pair<const char*, bool> whos[] = {
        {"admin@t.id", true}, {"km@t.id", true}, {"km2@t.id", false}, {"wali@t.id", false}, {"yay@t.id", false}};
    for (const auto& [email, allowed] : whos) {
        BosService service(clientAs(QString::fromLatin1(email)));
        const QString me = m_ids[QString::fromLatin1(email)];
        for (const Write& w : writes) {
            // Each write gets a fresh budget headed by km, with a single line, so an earlier write
            // cannot affect the next one.
            const QString b = budget("MA", 2025, "Tahap 1", 100, assigned);
            line(b, "Lama", 1, 1);
            const QString l =
                sql(QStringLiteral("SELECT id FROM bos_rencana_pembelanjaan WHERE anggaran_id = '%1'").arg(b));
            // The state of both tables as one text, read directly from the database. Counts reveal
            // inserts and deletes, names and stages reveal updates. When a table is empty,
            // string_agg is NULL and so is its whole half, which still differs from the text
            // before.
            const QString before =
                sql("SELECT count(*) || '|' || string_agg(tahap, ',') FROM bos_anggaran")
                + sql(
                    "SELECT count(*) || '|' || string_agg(nama_item, ',' ORDER BY nama_item) FROM bos_rencana_pembelanjaan");
            const QString outcome = bosOutcome(w.run(service, b, l, me));
            const QString after =
                sql("SELECT count(*) || '|' || string_agg(tahap, ',') FROM bos_anggaran")
                + sql(
                    "SELECT count(*) || '|' || string_agg(nama_item, ',' ORDER BY nama_item) FROM bos_rencana_pembelanjaan");
            const bool self = QString::fromLatin1(w.name) == QLatin1StringView("insert own budget");
            // Writing a budget naming oneself: the headmasters may, the others may not.
            const bool expected =
                self ? (allowed || QString::fromLatin1(email) == QLatin1StringView("km2@t.id")) : allowed;
            // The outcome and the stored rows are checked separately. Under row-level security an
            // update or delete of a hidden row matches nothing and raises no error, so unchanged
            // tables alone would not show that the user was told.
            EXPECT_EQ(outcome == QLatin1StringView("ok"), expected)
                << email << " " << w.name << " " << outcome.toStdString();
            EXPECT_EQ(before != after, expected) << email << " " << w.name;
            // Also clears the budget that the first write may have added, so that the next
            // snapshot starts from one budget again.
            exec(QStringLiteral("DELETE FROM bos_anggaran"));
        }
    }

    // A refused update is reported in the form the screens show.
    const QString b = budget("MA", 2025, "Tahap 1", 100, assigned);
    // km2 has the right role but is not the head of this budget, so the refusal comes from the
    // assignment and not from the role.
    BosService other(clientAs("km2@t.id"));
    EXPECT_EQ(bosOutcome(other.updateAnggaran(b, {{QStringLiteral("tahap"), QStringLiteral("X")}})),
              "Exception: Gagal mengubah anggaran. Pastikan Anda memiliki akses.");
    EXPECT_EQ(bosOutcome(other.deleteAnggaran(b)),
              "Exception: Gagal menghapus anggaran. Pastikan Anda memiliki akses.");
}
