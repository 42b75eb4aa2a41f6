// What the numeric columns a school fills accept: money, budget amounts, plan-line quantities and
// prices, fee prices, scholarships and ranking scores refuse NaN and ±Infinity (NaN orders above
// every number, so a bound "x >= 0" alone lets it through), and a negative where no school has one;
// the same through the budget's group procedure. Ledger dates and fee years stay inside the range
// the treasurer's reset filters reach, and a reset of the payments and of the ledger with those
// filters leaves nothing behind.
#include "school_fixture.h"

#include <gtest/gtest.h>

using namespace database_tests;

namespace {

// Every test starts from the same small school: one headmaster, one class with its homeroom
// teacher and one pupil, one budget and one ranking category. The tests write mostly through the
// superuser session, so that a refusal comes from the tables' own rules; only the group procedure
// and the final reset run as staff.
class NumberAndDateBoundsTest : public SchoolDatabaseTest {
protected:
    // The order follows the references: the class takes the teacher's id, the pupil the class's,
    // the budget the headmaster's and the ranking configuration the class's. The base SetUp comes
    // first because each of these steps already writes to the database.
    void SetUp() override
    {
        SchoolDatabaseTest::SetUp();
        headmaster = staff("kamad", {"kepala_madrasah"});
        teacher = staff("wali", {"wali_kelas"});
        klass = schoolClass("7A", 7, teacher);
        pupil = student("Budi", klass);
        // This row is level MTs, stage 1. The bos_anggaran case in kColumns inserts level MA,
        // stage 2, so it never repeats this one.
        budget =
            super().value(QStringLiteral("INSERT INTO bos_anggaran (tingkat, tahun, tahap, nominal, kepala_madrasah_id)"
                                         " VALUES ('MTs', 2026, '1', 1000000, $1) RETURNING id"),
                          {headmaster});
        // Configuration and category are written in one statement: the CTE hands the new
        // configuration's id to the second insert, and only the category's id comes back, which is
        // all that the ranking_scores case needs.
        category =
            super().value(QStringLiteral("WITH c AS (INSERT INTO ranking_configs (class_id, semester, academic_year)"
                                         " VALUES ($1, 1, '2026/2027') RETURNING id)"
                                         " INSERT INTO ranking_categories (config_id, name, weight)"
                                         " SELECT id, 'Nilai', 100 FROM c RETURNING id"),
                          {klass});
    }

    QString headmaster;
    QString teacher;
    QString klass;
    QString pupil;
    QString budget;
    QString category;
};

// One write per column; :v is the value under test, the rest a valid row.
struct ColumnCase {
    // Used only as the trace label of a failure; the SQL names its table and column itself.
    const char* column;
    // A template, not a prepared statement. The names after a colon are replaced as text by the
    // test and carry no quotes here, because the replacement brings them.
    const char* sql;
    // True in every row of kColumns, so -1 is tried on each column. A column that may hold
    // negatives would set it to false and still be tested with NaN and both infinities.
    bool negativeRefused; // a school never stores a negative here
};

// Two rows take a parent through a subselect, from bos_template and from subjects. The test must
// create those parents before the loop, or the subselect yields NULL instead of an id.
const ColumnCase kColumns[] = {
    {"bendahara_transactions.amount",
     "INSERT INTO bendahara_transactions (type, category, amount, tx_date) VALUES ('keluar', 'operasional', :v, "
     "current_date)",
     true},
    {"spp_payments.amount", "INSERT INTO spp_payments (student_id, year, month, amount) VALUES (:pupil, 2026, 7, :v)",
     true},
    {"spp_settings.amount", "INSERT INTO spp_settings (grade, amount) VALUES (9, :v)", true},
    {"spp_scholarships.value (nominal)",
     "INSERT INTO spp_scholarships (student_id, type, value) VALUES (:pupil, 'nominal', :v)", true},
    {"spp_scholarships.value (persen)",
     "INSERT INTO spp_scholarships (student_id, type, value) VALUES (:pupil, 'persen', :v)", true},
    {"classes.spp_amount", "UPDATE classes SET spp_amount = :v WHERE id = :class", true},
    {"bos_anggaran.nominal", "INSERT INTO bos_anggaran (tingkat, tahun, tahap, nominal) VALUES ('MA', 2026, '2', :v)",
     true},
    {"bos_rencana_pembelanjaan.jumlah",
     "INSERT INTO bos_rencana_pembelanjaan (anggaran_id, nama_item, jumlah, satuan, harga_satuan)"
     " VALUES (:budget, 'Kertas', :v, 'rim', 50000)",
     true},
    {"bos_rencana_pembelanjaan.harga_satuan",
     "INSERT INTO bos_rencana_pembelanjaan (anggaran_id, nama_item, jumlah, satuan, harga_satuan)"
     " VALUES (:budget, 'Kertas', 2, 'rim', :v)",
     true},
    {"bos_template_item.harga",
     "INSERT INTO bos_template_item (template_id, nama_item, harga)"
     " VALUES ((SELECT id FROM bos_template LIMIT 1), 'Spidol', :v)",
     true},
    {"ranking_scores.score",
     "INSERT INTO ranking_scores (category_id, student_id, score) VALUES (:category, :pupil, :v)", true},
    {"grades.score",
     "INSERT INTO grades (student_id, subject_id, class_id, type, label, score, semester, academic_year, date)"
     " VALUES (:pupil, (SELECT id FROM subjects LIMIT 1), :class, 'harian', 'H1', :v, 1, '2026/2027', current_date)",
     true},
};

TEST_F(NumberAndDateBoundsTest, EveryNumericColumnRefusesNaNInfinityAndNegatives)
{
    // Parents for the subselects in kColumns: the template for bos_template_item, the subject for
    // grades. They are written outside the per-case transactions, so the rollbacks leave them in
    // place.
    super().must(QStringLiteral("INSERT INTO bos_template (name) VALUES ('Template')"));
    subject("Fikih");
    for (const ColumnCase& c : kColumns) {
        SCOPED_TRACE(c.column);
        // Returns the outcome instead of failing the test, since most of the values passed in are
        // meant to be refused.
        auto write = [&](const char* value) {
            QString sql = QString::fromLatin1(c.sql);
            // Ids get their quotes here, while the value arrives already quoted: for spp_settings,
            // 'NaN' gives "VALUES (9, 'NaN')". The quotes matter, because PostgreSQL would read a
            // bare NaN as a column name; a quoted literal is converted to the column's type.
            sql.replace(QLatin1String(":pupil"), QLatin1Char('\'') + pupil + QLatin1Char('\''))
                .replace(QLatin1String(":class"), QLatin1Char('\'') + klass + QLatin1Char('\''))
                .replace(QLatin1String(":budget"), QLatin1Char('\'') + budget + QLatin1Char('\''))
                .replace(QLatin1String(":category"), QLatin1Char('\'') + category + QLatin1Char('\''))
                .replace(QLatin1String(":v"), QLatin1String(value));
            // Each write in a transaction of its own, rolled back, so one case never meets another's row.
            super().must(QStringLiteral("BEGIN"));
            const SqlOutcome outcome = super().run(sql);
            // Needed after a refusal too: PostgreSQL keeps a failed transaction aborted and
            // rejects each further statement until it ends, so the next case would otherwise fail
            // for the wrong reason.
            super().run(QStringLiteral("ROLLBACK"));
            return outcome;
        };
        // The control for the refusals below. If 12.5 is stored, the rest of the row is valid, and
        // a later refusal can only be due to the value.
        const SqlOutcome good = write("'12.5'");
        EXPECT_TRUE(good.ok) << "a plain value is refused: " << good.message.toStdString();
        for (const char* bad : {"'NaN'", "'Infinity'", "'-Infinity'", "'-1'"}) {
            if (QLatin1String(bad) == QLatin1String("'-1'") && !c.negativeRefused)
                continue;
            // NaN fits a numeric column whatever its declared precision, so only a check can stop
            // it. An infinity does not fit a declared precision and may fail with 22003 before any
            // check is reached, which is why both codes count.
            const SqlOutcome refused = write(bad);
            EXPECT_FALSE(refused.ok) << bad << " is stored";
            // A check (23514) or the column's precision (22003) refuses it, never something else.
            EXPECT_TRUE(refused.sqlstate == QLatin1String("23514") || refused.sqlstate == QLatin1String("22003"))
                << bad << ": " << refused.sqlstate.toStdString() << " " << refused.message.toStdString();
        }
    }
}

TEST_F(NumberAndDateBoundsTest, TheBudgetGroupProcedureRefusesNaNQuantitiesAndPrices)
{
    // JSON has no number form for NaN or Infinity, so they travel as strings, and the procedure
    // meets them only when it turns the text into a number. The first row is the control that must
    // be stored.
    const struct {
        const char* rows;
        bool stored;
    } cases[] = {
        {R"([{"nama_item":"Kertas","jumlah":2,"satuan":"rim","harga_satuan":50000}])", true},
        {R"([{"nama_item":"Kertas","jumlah":"NaN","satuan":"rim","harga_satuan":50000}])", false},
        {R"([{"nama_item":"Kertas","jumlah":2,"satuan":"rim","harga_satuan":"NaN"}])", false},
        {R"([{"nama_item":"Kertas","jumlah":2,"satuan":"rim","harga_satuan":"Infinity"}])", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        // The call runs as the headmaster who owns the budget row, so the control case also shows
        // that this caller is allowed and that the other three fail because of their values.
        const SqlOutcome outcome =
            as(headmaster)
                .run(QStringLiteral("SELECT replace_rencana_group($1, NULL, '{}', $2::jsonb)"), {budget, c.rows});
        EXPECT_EQ(outcome.ok, c.stored) << outcome.sqlstate.toStdString() << " " << outcome.message.toStdString();
    }
    // PostgreSQL treats NaN as equal to NaN, unlike IEEE arithmetic, so this comparison does find
    // such rows. The total is checked because a NaN in either factor would carry over into the
    // product.
    EXPECT_EQ(super().value(QStringLiteral("SELECT count(*) FROM bos_rencana_pembelanjaan WHERE total = 'NaN'")), "0");
}

// The treasurer's reset deletes "tx_date >= 2000-01-01" and "year >= 0": every date and year a
// row may hold lies inside, so nothing stays behind.
TEST_F(NumberAndDateBoundsTest, LedgerDatesAndFeeYearsStayWhereTheResetReaches)
{
    // Accepted rows are not rolled back here: they are the stock for the reset at the end. Four
    // cases are stored, ledger entries on 2000-01-01 and 2099-12-31 and payments for 2000/7 and
    // 2099/6. Adding another accepted case changes the deleted counts expected below.
    const struct {
        const char* what;
        const char* sql;
        bool stored;
    } cases[] = {
        {"ledger on 1 January 2000",
         "INSERT INTO bendahara_transactions (type, category, amount, tx_date)"
         " VALUES ('masuk', 'lain', 1, '2000-01-01')",
         true},
        {"ledger on 31 December 2099",
         "INSERT INTO bendahara_transactions (type, category, amount, tx_date)"
         " VALUES ('masuk', 'lain', 1, '2099-12-31')",
         true},
        {"ledger on 31 December 1999",
         "INSERT INTO bendahara_transactions (type, category, amount, tx_date)"
         " VALUES ('masuk', 'lain', 1, '1999-12-31')",
         false},
        {"ledger on 31 December 1899",
         "INSERT INTO bendahara_transactions (type, category, amount, tx_date)"
         " VALUES ('masuk', 'lain', 1, '1899-12-31')",
         false},
        {"ledger in 2100",
         "INSERT INTO bendahara_transactions (type, category, amount, tx_date)"
         " VALUES ('masuk', 'lain', 1, '2100-01-01')",
         false},
        {"posting for year 1999",
         "INSERT INTO bendahara_transactions (type, category, amount, tx_date, spp_year, "
         "spp_month) VALUES ('masuk', 'lain', 1, current_date, 1999, 7)",
         false},
        {"payment for year 2000", "INSERT INTO spp_payments (student_id, year, month) VALUES (:pupil, 2000, 7)", true},
        // Fee months run 1 = July … 12 = June of the next calendar year: the last month a posting can
        // be dated is month 6 of fee year 2099 (December 2099).
        {"payment for December 2099", "INSERT INTO spp_payments (student_id, year, month) VALUES (:pupil, 2099, 6)",
         true},
        {"payment for January 2100", "INSERT INTO spp_payments (student_id, year, month) VALUES (:pupil, 2099, 7)",
         false},
        {"payment for June 2100", "INSERT INTO spp_payments (student_id, year, month) VALUES (:pupil, 2099, 12)",
         false},
        {"posting for June 2100",
         "INSERT INTO bendahara_transactions (type, category, amount, tx_date, spp_year, "
         "spp_month) VALUES ('masuk', 'spp', 1, '2099-12-31', 2099, 12)",
         false},
        {"payment for year -1", "INSERT INTO spp_payments (student_id, year, month) VALUES (:pupil, -1, 7)", false},
        {"payment for year 0", "INSERT INTO spp_payments (student_id, year, month) VALUES (:pupil, 0, 7)", false},
        {"payment for year 2100", "INSERT INTO spp_payments (student_id, year, month) VALUES (:pupil, 2100, 7)", false},
        {"ledger quantity -1",
         "INSERT INTO bendahara_transactions (type, category, amount, qty, tx_date)"
         " VALUES ('keluar', 'lain', 1, -1, current_date)",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A statement without :pupil passes through unchanged, so ledger and payment cases share
        // this one call.
        const SqlOutcome outcome = super().run(
            QString::fromLatin1(c.sql).replace(QLatin1String(":pupil"), QLatin1Char('\'') + pupil + QLatin1Char('\'')));
        EXPECT_EQ(outcome.ok, c.stored) << outcome.message.toStdString();
        // Stricter than the column test: only a check violation counts, so a missing column or a
        // bad reference cannot pass for a bound.
        if (!c.stored)
            EXPECT_EQ(outcome.sqlstate, "23514");
    }
    const QString admin = staff("admin", {"admin"});
    // Both payments sit at the edges of the accepted range, so a count of 2 shows that the filter
    // reaches either end.
    EXPECT_EQ(as(admin).must(QStringLiteral("DELETE FROM spp_payments WHERE year >= 0")).affected, 2);
    EXPECT_EQ(
        as(admin).must(QStringLiteral("DELETE FROM bendahara_transactions WHERE tx_date >= '2000-01-01'")).affected, 2);
    // Counted by the superuser, so a row that the administrator's session could not see would
    // still show up. Counts are never negative, so a sum of 0 means that both tables are empty.
    EXPECT_EQ(super().value(QStringLiteral("SELECT (SELECT count(*) FROM spp_payments) + (SELECT count(*) FROM "
                                           "bendahara_transactions)")),
              "0");
}

} // namespace
