// The treasurer's data service and the database's rules for the fee tables, on a small school of
// three classes behind a reply cap of five rows: who may delete payments and ledger entries, write
// fee postings and keep the class cash books (a table of roles and writes); the fee posting built
// from the stored payments, one per class and month through renames, shared names, cancellations
// and two syncs at once; the
// newest scholarship as the current one; a bulk save stored whole or not at all; and every read
// whole past the cap.
#include "services/bendahara_service.h"

#include "fee_school.h"

#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"
#include "supabase/supabase_exception.h"

#include "support/async.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

namespace ts = testing_support;
using localbase::testing::TestServer;

namespace {

using namespace fee_school;

// Gives a case its own small school on a local server, staff accounts made by role, signed-in
// clients, and direct SQL that bypasses the clients. A case first calls staff() for an address,
// then clientAs() with that address, drives the service or a bare client, and reads the outcome
// back through sql() or postings(), so the result is judged by what the tables hold and not by
// what the service reports.
class BendaharaServiceTest : public localbase::testing::LocalbaseTest {
protected:
    localbase::testing::TestServerOptions options() const override
    {
        localbase::testing::TestServerOptions o;
        // The class with three students already yields 36 payment rows a year, so a read that took
        // just the first reply would be visibly short.
        o.maxRows = 5;
        o.setupSql = kFeeSchool;
        return o;
    }
    void TearDown() override
    {
        // The clients were built on the server's endpoint and hold a pointer to m_sessionStore, so
        // they are destroyed before the base class tears down.
        m_clients.clear();
        LocalbaseTest::TearDown();
    }

    // A staff account of `role` (further roles after it), made on the case's server.
    void staff(const QString& email, const QString& role, const QStringList& further = {})
    {
        m_ids[email] = ts::createStaff(localbase(), email, email.section('@', 0, 0), role, further);
    }
    // Throws std::out_of_range when staff() was not called for the address first.
    QString idOf(const QString& email) const { return m_ids.at(email); }
    // A client signed in as `email`, paging by five rows.
    supabase::SupabaseClient& clientAs(const QString& email)
    {
        supabase::SupabaseClientOptions o;
        o.sessionStore = &m_sessionStore;
        o.persistSession = false;
        // Matches maxRows, so a full page and a capped reply have the same length and the client
        // has to go on asking.
        o.fetchAllPageSize = 5;
        auto client = std::make_unique<supabase::SupabaseClient>(localbase().endpoint(), localbase().anonKey(), o);
        // Sign-in waits until the client's auth part has finished starting up.
        ts::waitFor(client->auth().ready());
        QString login = email;
        QString password = QString::fromLatin1(ts::kStaffPassword);
        ts::waitFor(client->auth().signInWithPassword(std::move(login), std::move(password)));
        m_clients.push_back(std::move(client));
        // The reference stays valid while more clients are added, because the vector moves the
        // owning pointers and not the clients; it ends with TearDown.
        return *m_clients.back();
    }
    // Runs on the database directly, not through a signed-in client, so a case can prepare and
    // inspect rows whatever the acting role may do.
    QString sql(const QString& text) { return localbase().db().scalar(text); }
    void exec(const QString& text) { localbase().db().exec(text); }

    // Lists fee postings as "class id|key|amount" joined by semicolons, ordered by class id with
    // classless ones first, so one comparison shows both the number of postings and their content.
    // With no posting string_agg gives NULL, which compares equal to an empty QString. The
    // condition is appended after AND, so one containing OR needs its own brackets; it is joined
    // with + and not arg(), which lets a LIKE pattern such as '%9C' through untouched.
    QString postings(const QString& where = QStringLiteral("true"))
    {
        return sql(QStringLiteral(
                       "SELECT string_agg(coalesce(spp_class_id::text, '-') || '|' || with_who || '|' || "
                       "amount::bigint, ';' ORDER BY spp_class_id NULLS FIRST, with_who) FROM bendahara_transactions "
                       "WHERE category = 'spp' AND ")
                   + where);
    }

private:
    // Declared before m_clients, so it is destroyed after the clients that point to it.
    platform::MemoryCredentialStore m_sessionStore;
    std::vector<std::unique_ptr<supabase::SupabaseClient>> m_clients;
    std::map<QString, QString> m_ids;
};

// Runs a task: "ok", or the failure's text.
template <typename T> QString feeOutcome(QCoro::Task<T> task)
{
    // Turning a failure into text lets a case compare success and the exact message in the same
    // way; exceptions not derived from std::exception still escape.
    try {
        ts::waitFor(std::move(task));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("ok");
}
// Drops the result, so tasks of different result types can be waited for alike; a failure still
// passes through. The task is moved into the coroutine's own frame, which keeps it alive until it
// finishes.
template <typename T> QCoro::Task<> feeIgnoreResult(QCoro::Task<T> task) { co_await std::move(task); }

const QString kStudentDodi = QStringLiteral("5b000000-0000-4000-8000-000000000004");
const QString kStudentEka = QStringLiteral("5b000000-0000-4000-8000-000000000005");
const QString kStudentFajar = QStringLiteral("5c000000-0000-4000-8000-000000000006");

// ---- Who may write what --------------------------------------------------------------------

TEST_F(BendaharaServiceTest, EachRoleWritesOnlyWhatItsWorkAllows)
{
    // Runs nine writes as six roles and compares the outcome with the table further down. Two
    // class teachers are needed: the cash entries all belong to class A, so the teacher of A must
    // succeed where the teacher of B is refused.
    staff("bendahara@t.id", "bendahara");
    staff("admin@t.id", "admin");
    staff("kepala@t.id", "kepala_madrasah");
    staff("yayasan@t.id", "yayasan");
    staff("wali@t.id", "wali_kelas");
    staff("walib@t.id", "wali_kelas");
    exec(QStringLiteral("UPDATE classes SET wali_kelas_id = '%1' WHERE id = '%2';"
                        "UPDATE classes SET wali_kelas_id = '%3' WHERE id = '%4';")
             .arg(idOf("wali@t.id"), kClassA, idOf("walib@t.id"), kClassB));

    // Each write, run as the role on fresh rows; whether it took effect is read from the database.
    struct Write {
        // One row of the table: prepare runs first and its id goes to both run and tookEffect.
        // Writes that make their own row ignore the id, and some tookEffect functions also remove
        // that row so the next role starts without it.
        const char* name;
        std::function<QString()> prepare; // SQL that makes the row, returning its id
        std::function<QCoro::Task<QJsonValue>(supabase::SupabaseClient&, QString)> run;
        std::function<bool(QString)> tookEffect;
    };
    // For deletes: the write took effect when no row with the prepared id is left.
    const auto gone = [this](const char* table) {
        return [this, table](QString id) {
            return sql(QStringLiteral("SELECT count(*) FROM %1 WHERE id = '%2'").arg(table, id)) == "0";
        };
    };
    // A delete whose row is hidden from the role by a row policy matches nothing and comes back
    // without an error, which is why the caller looks into the table instead of trusting the
    // reply.
    const auto deleteFrom = [](const char* table) {
        return [table](supabase::SupabaseClient& c, QString id) {
            auto q = c.from(QString::fromLatin1(table)).delete_();
            q.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
            return q.execute();
        };
    };
    // A ledger row of `category`, as the fee sync or the ledger form stores it.
    const auto ledgerRow = [this](const QString& category, const QString& classId, int year) {
        // The year goes into both the key and spp_year, so rows prepared with different years do
        // not collide. The first arg() call fills %1 and %2 together; the second then fills both
        // places of %3.
        return sql(QStringLiteral("INSERT INTO bendahara_transactions (type, category, amount, tx_date, with_who, "
                                  "spp_class_id, spp_year, spp_month) VALUES ('masuk', '%1', 1000, '2025-07-10', "
                                  "'key %3', %2, %3, 1) RETURNING id")
                       .arg(category, classId.isEmpty() ? QStringLiteral("NULL") : "'" + classId + "'")
                       .arg(year));
    };
    // This is the statement, not a row: prepare runs it anew for each role, so an update or delete
    // does not meet a row that an earlier role already changed or removed.
    const QString cashRow = QStringLiteral("INSERT INTO class_cash (class_id, date, type, amount) VALUES ('%1', "
                                           "'2025-08-01', 'pemasukan', 5000) RETURNING id")
                                .arg(kClassA);
    // Refused deletes leave their row behind, and a student has one payment row per year and
    // month, so prepared rows take fresh years: 2001, 2002 and 2003 for the first role, 2004 to
    // 2006 for the second.
    int serial = 0;
    // The lambdas refer to serial, ledgerRow and cashRow by reference, so the list must not
    // outlive this function.
    const std::vector<Write> writes = {
        {"delete a locked payment",
         [&] {
             return sql(QStringLiteral("INSERT INTO spp_payments (student_id, year, month, amount, paid, locked) "
                                       "VALUES ('%1', %2, 1, 150000, true, true) RETURNING id")
                            .arg(kStudent1)
                            .arg(2000 + ++serial));
         },
         deleteFrom("spp_payments"), gone("spp_payments")},
        {"delete a fee posting", [&] { return ledgerRow("spp", kClassA, 2000 + ++serial); },
         deleteFrom("bendahara_transactions"), gone("bendahara_transactions")},
        {"delete a ledger entry", [&] { return ledgerRow("setoran", QString(), 2000 + ++serial); },
         deleteFrom("bendahara_transactions"), gone("bendahara_transactions")},
        {"insert a fee posting by hand", [] { return QStringLiteral("hand"); },
         [](supabase::SupabaseClient& c, QString) {
             // Names no class, as a person typing an entry would; the table admits this for no
             // role, not even the admin.
             return c.from(QStringLiteral("bendahara_transactions"))
                 .insert(QJsonObject{{"type", "masuk"},
                                     {"category", "spp"},
                                     {"amount", 5},
                                     {"tx_date", "2025-07-10"},
                                     {"with_who", "tangan"}})
                 .execute();
         },
         [this](QString) {
             // Nothing is removed here because no role is expected to get the row in; if one did,
             // the row would stay and fail the later roles as well.
             return sql("SELECT count(*) FROM bendahara_transactions WHERE with_who = 'tangan'") != "0";
         }},
        {"insert a ledger entry", [] { return QStringLiteral("setoran"); },
         [](supabase::SupabaseClient& c, QString) {
             return c.from(QStringLiteral("bendahara_transactions"))
                 .insert(QJsonObject{{"type", "masuk"},
                                     {"category", "setoran"},
                                     {"amount", 5},
                                     {"tx_date", "2025-07-10"},
                                     {"with_who", "setor"}})
                 .execute();
         },
         [this](QString) {
             // The count is read before the row is removed, since a row left over would make a
             // refused role look admitted.
             const bool made = sql("SELECT count(*) FROM bendahara_transactions WHERE with_who = 'setor'") != "0";
             exec("DELETE FROM bendahara_transactions WHERE with_who = 'setor'");
             return made;
         }},
        {"sync a fee posting",
         [&] {
             // The payment survives from one role to the next, hence DO NOTHING on the repeat. Fee
             // month 1 is July, so month 2 of 2025 is August 2025.
             exec(QStringLiteral("INSERT INTO spp_payments (student_id, year, month, amount, paid, locked) VALUES "
                                 "('%1', 2025, 2, 150000, true, true) ON CONFLICT DO NOTHING")
                      .arg(kStudentDodi));
             return QString();
         },
         [](supabase::SupabaseClient& c, QString) {
             // Calls the database function directly, without the service, so what is tested is the
             // database's own decision about the role.
             return c
                 .rpc(QStringLiteral("sync_spp_posting"),
                      QJsonObject{{"p_class_id", kClassB}, {"p_year", 2025}, {"p_month", 2}})
                 .execute();
         },
         [this](QString) {
             // The other writes put their postings on class A, so a posting on class B can only
             // come from this sync.
             const bool made = sql(QStringLiteral("SELECT count(*) FROM bendahara_transactions WHERE spp_class_id "
                                                  "= '%1'")
                                       .arg(kClassB))
                               != "0";
             exec(QStringLiteral("DELETE FROM bendahara_transactions WHERE spp_class_id = '%1'").arg(kClassB));
             return made;
         }},
        {"add to a class cash book", [] { return QString(); },
         [](supabase::SupabaseClient& c, QString) {
             return c.from(QStringLiteral("class_cash"))
                 .insert(QJsonObject{{"class_id", kClassA},
                                     {"date", "2025-08-02"},
                                     {"type", "pemasukan"},
                                     {"amount", 7000},
                                     {"description", "iuran baru"}})
                 .execute();
         },
         [this](QString) {
             const bool made = sql("SELECT count(*) FROM class_cash WHERE description = 'iuran baru'") != "0";
             exec("DELETE FROM class_cash WHERE description = 'iuran baru'");
             return made;
         }},
        {"change a class cash entry", [&] { return sql(cashRow); },
         [](supabase::SupabaseClient& c, QString id) {
             // As with deletes, an update that the role's policies filter out changes no row and
             // reports no error.
             auto q = c.from(QStringLiteral("class_cash")).update(QJsonObject{{"amount", 9000}});
             q.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
             return q.execute();
         },
         [this](QString id) {
             return sql(QStringLiteral("SELECT amount FROM class_cash WHERE id = '%1'").arg(id)) == "9000";
         }},
        {"delete a class cash entry", [&] { return sql(cashRow); }, deleteFrom("class_cash"), gone("class_cash")},
    };
    // Admitted writes by role, in the order of `writes`.
    const struct {
        // Positions follow writes: 0 to 2 are deletes of a payment, a fee posting and a ledger
        // entry, 3 and 4 are inserts by hand, 5 is the sync, 6 to 8 are the cash book. The
        // treasurer, for example, is admitted at 2, 4 and 5. A write added to the list needs a
        // value at the same position in all six rows, because admitted[i] is read without a bounds
        // check.
        const char* email;
        std::vector<bool> admitted;
    } roles[] = {
        {"bendahara@t.id", {false, false, true, false, true, true, false, false, false}},
        {"admin@t.id", {true, true, true, false, true, true, true, true, true}},
        {"kepala@t.id", {false, false, false, false, false, false, true, true, true}},
        {"yayasan@t.id", {false, false, false, false, false, false, false, false, false}},
        {"wali@t.id", {false, false, false, false, false, false, true, true, true}},
        {"walib@t.id", {false, false, false, false, false, false, false, false, false}},
    };
    for (const auto& role : roles) {
        supabase::SupabaseClient& client = clientAs(QString::fromLatin1(role.email));
        for (std::size_t i = 0; i < writes.size(); ++i) {
            const Write& w = writes[i];
            const QString id = w.prepare();
            QString code;
            // Only an error answered by the database interface counts as a refusal; any other
            // exception leaves the test and fails it.
            try {
                ts::waitFor(w.run(client, id));
            } catch (const supabase::PostgrestException& e) {
                code = e.code();
            }
            // Called exactly once per write, because it may also clean up.
            const bool took = w.tookEffect(id);
            EXPECT_EQ(took, role.admitted[i]) << role.email << ": " << w.name << " (" << code.toStdString() << ")";
            // A refusal is 42501 or no row at all, never another error.
            if (!took && !code.isEmpty())
                EXPECT_EQ(code, "42501") << role.email << ": " << w.name;
        }
    }
}

// Goes from a column-level rule on students, through the stamping of the ledger entry's author, to
// how the service reports refusals that the database may express as an error or as an untouched
// row.
TEST_F(BendaharaServiceTest, TheTreasurerChangesOnlyTheEconomicStatusAndHisOwnNameStampsHisWrites)
{
    staff("bendahara@t.id", "bendahara");
    staff("yayasan@t.id", "yayasan");
    supabase::SupabaseClient& client = clientAs("bendahara@t.id");
    // Sends just the given fields for one student, so what is refused can be traced to the column
    // named in the call.
    const auto update = [&](QJsonObject values) {
        auto q = client.from(QStringLiteral("students")).update(values);
        q.eq(QStringLiteral("id"), kStudent1).select(QStringLiteral("id"));
        return feeOutcome(q.execute());
    };
    EXPECT_EQ(update({{"economic_status", "kurang_mampu"}, {"economic_note", "Yatim"}}), "ok");
    EXPECT_EQ(sql("SELECT economic_status || '/' || economic_note FROM students WHERE nis = '1001'"),
              "kurang_mampu/Yatim");
    // Must be an error: an update filtered down to no rows would come out as "ok" here and leave
    // the user believing it was saved.
    EXPECT_NE(update({{"full_name", "Nama Lain"}}), "ok");
    EXPECT_EQ(sql("SELECT full_name FROM students WHERE nis = '1001'"), "budi santoso");

    // The acting user comes from the session, whatever the row names.
    BendaharaService service(client);
    BendaharaTransactionModel entry;
    entry.type = QStringLiteral("keluar");
    entry.category = QStringLiteral("gaji");
    entry.amount = 250000;
    entry.txDate = QDateTime(QDate(2025, 8, 1), QTime(9, 0));
    // Passes another user's id on purpose; the row must still carry the signed-in treasurer's.
    EXPECT_EQ(feeOutcome(service.createTransaction(entry, idOf("yayasan@t.id"))), "ok");
    EXPECT_EQ(sql("SELECT created_by FROM bendahara_transactions WHERE category = 'gaji'"), idOf("bendahara@t.id"));
    // Typed as a new category, "spp" is refused with a readable reason.
    entry.category = QStringLiteral("spp");
    EXPECT_EQ(feeOutcome(service.createTransaction(entry, idOf("bendahara@t.id"))),
              "Exception: Gagal menambah data: Kategori SPP hanya dicatat otomatis dari pembayaran SPP");
    // A refused delete is a failure, not a success.
    exec(QStringLiteral("INSERT INTO bendahara_transactions (type, category, amount, tx_date, with_who, spp_class_id, "
                        "spp_year, spp_month) VALUES ('masuk', 'spp', 1000, '2025-07-10', 'SPP Jul 2025 - 7A', '%1', "
                        "2025, 1)")
             .arg(kClassA));
    const QString posting = sql("SELECT id FROM bendahara_transactions WHERE category = 'spp'");
    // Without an id the delete below would match nothing and its failure would prove nothing.
    ASSERT_FALSE(posting.isEmpty());
    EXPECT_TRUE(feeOutcome(service.deleteTransaction(posting)).startsWith("Exception: Gagal menghapus data: "));
    // One row means both that the refused delete left the posting and that the refused "spp" entry
    // above was not stored.
    EXPECT_EQ(sql("SELECT count(*) FROM bendahara_transactions WHERE category = 'spp'"), "1");
}

// ---- The fee posting -----------------------------------------------------------------------

TEST_F(BendaharaServiceTest, APostingIsTheStoredPaymentsOnePerClassAndMonthThroughRenamesAndCancellations)
{
    // The steps build on one another: names, payments and postings carry over from step to step,
    // so moving one changes the amounts expected after it.
    staff("bendahara@t.id", "bendahara");
    BendaharaService service(clientAs("bendahara@t.id"));
    // Stores a student's payment of January 2026 (fee month 7); 0 stores it unpaid.
    const auto pay = [&](const QString& student, double amount) {
        // Repeating a student overwrites the same row, so an unpaid student keeps a row with
        // amount 0 and paid false instead of losing it. The third argument fills both paid and
        // locked.
        exec(QStringLiteral("INSERT INTO spp_payments (student_id, year, month, amount, paid, locked) "
                            "VALUES ('%1', 2025, 7, %2, %3, %3) ON CONFLICT (student_id, year, month) DO UPDATE "
                            "SET amount = EXCLUDED.amount, paid = EXCLUDED.paid, locked = EXCLUDED.locked")
                 .arg(student)
                 .arg(amount, 0, 'f', 2)
                 .arg(amount > 0 ? "true" : "false"));
    };
    // With onlyIfExists a sync may refresh or remove a posting but not create one, which is the
    // mode for a cancelled payment.
    const auto sync = [&](const QString& classId, bool onlyIfExists = false) {
        return feeOutcome(service.syncSppTransaction(2025, classId, 7, onlyIfExists));
    };
    // Reads a single value, so it relies on the class having one posting.
    const auto note = [&](const QString& classId) {
        return sql(QStringLiteral("SELECT note FROM bendahara_transactions WHERE spp_class_id = '%1'").arg(classId));
    };

    pay(kStudent1, 150000);
    pay(kStudent2, 75000.5);
    // A cancellation in a month without a posting creates none.
    EXPECT_EQ(sync(kClassA, true), "ok");
    // Two students have paid by now, so the empty result comes from onlyIfExists and not from a
    // lack of payments.
    EXPECT_EQ(postings(), QString());

    // The sum of the stored payments, rounded half away from zero; the students in name order.
    EXPECT_EQ(sync(kClassA), "ok");
    // 150000 + 75000.5 = 225000.5, stored as 225001; rounding half to even would give 225000.
    EXPECT_EQ(postings(), kClassA + "|SPP Jan 2026 - 7A|225001");
    // The posting is dated the 10th of its calendar month: month 7 of fee year 2025 is January
    // 2026. Its author is the user who ran the sync.
    EXPECT_EQ(sql("SELECT tx_date::text || ' ' || qty || ' ' || created_by FROM bendahara_transactions"),
              "2026-01-10 1 " + idOf("bendahara@t.id"));
    // The students are listed because two of the three in the class paid. Amounts are rounded in
    // the text too, 75000.5 showing as 75.001.
    EXPECT_EQ(note(kClassA), "PEMBAYARAN SPP — JAN 2026\n"
                             "Jumlah siswa lunas: 2 orang\n"
                             "----------------------------------------\n"
                             "1. Ani Lestari\n"
                             "   Rp75.001 × 1 bulan = Rp75.001\n"
                             "2. budi santoso\n"
                             "   Rp150.000 × 1 bulan = Rp150.000\n"
                             "----------------------------------------\n"
                             "TOTAL SPP DITERIMA: Rp225.001\n");

    // Renamed, the class's posting is replaced under the new key.
    exec(QStringLiteral("UPDATE classes SET name = '7Z' WHERE id = '%1'").arg(kClassA));
    pay(kStudent2, 0);
    EXPECT_EQ(sync(kClassA), "ok");
    // The old key ended in 7A, so the earlier posting can only have been found by its class id; a
    // search by the new key would have left both.
    EXPECT_EQ(postings(), kClassA + "|SPP Jan 2026 - 7Z|150000");

    // Another class takes the old name: both postings stay, each its own.
    exec(QStringLiteral("UPDATE classes SET name = '7A' WHERE id = '%1'").arg(kClassB));
    pay(kStudentDodi, 150000);
    pay(kStudentEka, 150000);
    EXPECT_EQ(sync(kClassB), "ok");
    // The second run must replace the first one's posting: the total stays 300000 with a single
    // entry.
    EXPECT_EQ(sync(kClassB), "ok");
    EXPECT_EQ(postings(), kClassA + "|SPP Jan 2026 - 7Z|150000;" + kClassB + "|SPP Jan 2026 - 7A|300000");
    // Two classes of one name keep their postings when one of them syncs again.
    exec(QStringLiteral("UPDATE classes SET name = '7A' WHERE id = '%1'").arg(kClassA));
    pay(kStudent2, 75000);
    EXPECT_EQ(sync(kClassA), "ok");
    // Both postings now have the same key, so the class id alone tells them apart. Replacing by
    // key would have removed class B's 300000 along with class A's old row.
    EXPECT_EQ(postings(), kClassA + "|SPP Jan 2026 - 7A|225000;" + kClassB + "|SPP Jan 2026 - 7A|300000");

    // An older posting stored without a class is found by its text key and replaced; a class
    // whose every student paid is named instead of listed.
    exec("INSERT INTO bendahara_transactions (type, category, amount, tx_date, with_who) VALUES "
         "('masuk', 'spp', 99, '2026-01-10', 'SPP Jan 2026 - 9C')");
    pay(kStudentFajar, 90000);
    EXPECT_EQ(sync(kClassC), "ok");
    // One entry with the class id filled in shows that the classless row of 99 was taken over and
    // not joined by a second one.
    EXPECT_EQ(postings(QStringLiteral("with_who LIKE '%9C'")), kClassC + "|SPP Jan 2026 - 9C|90000");
    EXPECT_EQ(note(kClassC), "PEMBAYARAN SPP — JAN 2026\n"
                             "Seluruh siswa 9C membayar SPP\n"
                             "TOTAL SPP DITERIMA: Rp90.000\n");

    // Nothing paid any more: the month's posting goes, the other class's stays.
    pay(kStudent1, 0);
    pay(kStudent2, 0);
    // The posting exists, so onlyIfExists does not stop the sync; with a sum of zero it removes
    // the posting instead of storing an empty one.
    EXPECT_EQ(sync(kClassA, true), "ok");
    EXPECT_EQ(postings(QStringLiteral("with_who NOT LIKE '%9C'")), kClassB + "|SPP Jan 2026 - 7A|300000");

    // A class that does not exist gets no posting, whatever is paid.
    EXPECT_EQ(feeOutcome(service.syncSppTransaction(2025, QStringLiteral("0d000000-0000-4000-8000-00000000000d"), 7)),
              "Exception: Gagal memproses: Kelas tidak ditemukan");
    // The two left are those of class B and 9C; the failed sync added none.
    EXPECT_EQ(sql("SELECT count(*) FROM bendahara_transactions WHERE category = 'spp'"), "2");
}

// Two users with separate sessions sync the same class and month, so nothing inside a single
// client can put the calls in order; the outcome has to hold in the database.
TEST_F(BendaharaServiceTest, TwoSyncsAtOnceLeaveOnePostingOfTheStoredPayments)
{
    staff("bendahara@t.id", "bendahara");
    staff("admin@t.id", "admin");
    BendaharaService first(clientAs("bendahara@t.id"));
    BendaharaService second(clientAs("admin@t.id"));
    exec(QStringLiteral("INSERT INTO spp_payments (student_id, year, month, amount, paid, locked) VALUES "
                        "('%1', 2025, 3, 150000, true, true), ('%2', 2025, 3, 75000, true, true)")
             .arg(kStudent1, kStudent2));
    // The first round races to create the posting, the later ones to replace an existing one.
    for (int round = 0; round < 3; ++round) {
        // A QCoro task starts running when it is called, so both syncs are under way before the
        // first wait.
        auto a = feeIgnoreResult(first.syncSppTransaction(2025, kClassA, 3));
        auto b = feeIgnoreResult(second.syncSppTransaction(2025, kClassA, 3));
        ts::waitFor(std::move(a));
        ts::waitFor(std::move(b));
        // 150000 + 75000 = 225000 in one entry; a lost race would show as a second entry or a
        // different sum.
        EXPECT_EQ(postings(), kClassA + "|SPP Sep 2025 - 7A|225000");
    }
}

// ---- Reads, payments and scholarships ------------------------------------------------------

TEST_F(BendaharaServiceTest, ReadsLoseNoRowPastTheReplyCap)
{
    staff("bendahara@t.id", "bendahara");
    // Makes 3 × 12 = 36 payments for 2025, one for 2024 that the year filter must leave out, and
    // 31 ledger rows of 1000 × d. The space in "d % 3" matters: written as %3 it would look like a
    // placeholder to arg().
    exec(QStringLiteral("INSERT INTO spp_payments (student_id, year, month, amount, paid) "
                        "SELECT s.id, 2025, m, 150000, true FROM students s, generate_series(1, 12) m "
                        "WHERE s.class_id = '%1';"
                        "INSERT INTO spp_payments (student_id, year, month, amount) VALUES ('%2', 2024, 1, 0);"
                        "INSERT INTO bendahara_transactions (type, category, amount, tx_date) "
                        "SELECT CASE WHEN d % 3 = 0 THEN 'keluar' ELSE 'masuk' END, 'setoran', 1000 * d, "
                        "date '2025-07-01' + d FROM generate_series(0, 30) d;")
             .arg(kClassA, kStudent1));
    BendaharaService service(clientAs("bendahara@t.id"));
    // Pages of five need eight replies here, seven full ones and a last one of a single row.
    EXPECT_EQ(ts::waitFor(service.getPayments(2025)).size(), 36);

    const QList<StudentModel> students = ts::waitFor(service.getStudentsWithClass());
    // The fallbacks make absent values visible: "-" and 0 for a student without a class, -1 for
    // one without a fee of their own, which a plain 0 would not distinguish from a fee of zero.
    QStringList names;
    for (const StudentModel& s : students)
        names << s.fullName + "/" + s.className.value_or("-") + "/" + QString::number(s.grade.value_or(0)) + "/"
                     + QString::number(s.sppAmount.value_or(-1));
    EXPECT_EQ(names,
              QStringList({"Ani Lestari/7A/7/-1", "Budi Santoso/7A/7/-1", "Citra Dewi/7A/7/-1", "Dodi Pratama/7B/7/-1",
                           "Eka Putri/7B/7/-1", "Fajar Nugroho/9C/9/90000", "Gita Ayu/-/0/-1"}));
    // The fees by grade; a student's own amount, such as the 90000 above, is separate from these.
    EXPECT_EQ(ts::waitFor(service.getSppSettingsMap()), (QMap<int, double>{{7, 150000}, {8, 160000}, {9, 175000}}));

    // Days 1–30 of July without multiples of 3 in, multiples out; the 31st included.
    double expected = 0;
    // Mirrors the CASE in the insert: the days that are not multiples of 3 add up to 300, the
    // multiples to 165, so the balance is 135 × 1000 = 135000.
    for (int d = 0; d <= 30; ++d)
        expected += (d % 3 == 0 ? -1000.0 : 1000.0) * d;
    EXPECT_DOUBLE_EQ(ts::waitFor(service.getBalance()), expected);
    const auto july =
        ts::waitFor(service.getTransactionsSafe(QDateTime(QDate(2025, 7, 1), QTime(0, 0)),
                                                QDateTime(QDate(2025, 7, 31), QTime(0, 0)), QStringLiteral("masuk")));
    // Of the 31 days, 11 have a d divisible by 3, counting d = 0, which leaves 20 incoming
    // entries, again more than one page holds.
    EXPECT_EQ(july.size(), 20);
    EXPECT_EQ(july.first().txDate.date(), QDate(2025, 7, 30)); // newest first; the 31st (d 30) is "keluar"
}

TEST_F(BendaharaServiceTest, ABulkSaveIsStoredWholeOrNotAtAllAndPaymentsCarryTheirMoment)
{
    staff("bendahara@t.id", "bendahara");
    BendaharaService service(clientAs("bendahara@t.id"));
    // Fixes the time for the rest of the case at 10:30 in a zone seven hours ahead of UTC, so a
    // payment's moment must be stored as 03:30 UTC.
    platform::ScopedOverride<platform::ManualClock> clock(
        QDateTime(QDate(2025, 9, 15), QTime(10, 30), Qt::OffsetFromUTC, 7 * 3600));

    // One row with a negative amount spoils the save: nothing is stored.
    EXPECT_TRUE(feeOutcome(service.upsertPayments(
                               2025, {{kStudent1, 3, 150000, true, true}, {kStudent2, 3, -5000, true, true}}))
                    .startsWith("Exception: Gagal menyimpan data: "));
    // The first row was valid by itself, so an empty table shows that it was not stored apart from
    // the bad one.
    EXPECT_EQ(sql("SELECT count(*) FROM spp_payments"), "0");

    EXPECT_EQ(feeOutcome(service.upsertPayments(2025, {{kStudent1, 3, 150000, true, false},
                                                       {kStudent2, 3, 75000, true, false},
                                                       {kStudent2, 4, 0, false, false}})),
              "ok");
    // Sorted by month and then amount, so 75000 comes before 150000. The unpaid row of month 4 has
    // no payment moment, shown as "-".
    EXPECT_EQ(sql("SELECT string_agg(month || ':' || amount::bigint || ':' || paid || ':' || "
                  "coalesce(to_char(paid_at AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI'), '-'), ',' ORDER BY month, "
                  "amount) FROM spp_payments"),
              "3:75000:true:2025-09-15 03:30,3:150000:true:2025-09-15 03:30,4:0:false:-");
    // A second save of the same month updates its row.
    EXPECT_EQ(feeOutcome(service.upsertPayment(kStudent1, 2025, 3, 0, false, false)), "ok");
    // One row that is no longer paid: the second save overwrote the payment of 150000 instead of
    // adding a row beside it.
    EXPECT_EQ(sql("SELECT count(*) || '/' || bool_or(paid) FROM spp_payments WHERE student_id = '" + kStudent1 + "'"),
              "1/false");
}

TEST_F(BendaharaServiceTest, TheNewestActiveScholarshipIsTheCurrentOneAndTheOnlyActiveOne)
{
    staff("bendahara@t.id", "bendahara");
    BendaharaService service(clientAs("bendahara@t.id"));
    // Sets no id, so each call adds a new scholarship for the same student.
    const auto grant = [&](const char* type, double value) {
        SppScholarshipModel s;
        s.studentId = kStudent2;
        s.type = QString::fromLatin1(type);
        s.value = value;
        s.source = QStringLiteral("Yayasan");
        return feeOutcome(service.upsertScholarship(s, idOf("bendahara@t.id")));
    };
    EXPECT_EQ(grant("persen", 50), "ok");
    // Moves the first grant a day back, so which of the two is newer does not hang on how quickly
    // the calls follow each other.
    exec("UPDATE spp_scholarships SET created_at = now() - interval '1 day'");
    EXPECT_EQ(grant("nominal", 25000), "ok");
    // Granting the second switched the first to inactive but kept it as a record.
    EXPECT_EQ(sql("SELECT string_agg(type || ':' || active, ',' ORDER BY created_at) FROM spp_scholarships"),
              "persen:false,nominal:true");
    const auto current = ts::waitFor(service.getScholarshipMapByStudent());
    ASSERT_TRUE(current.contains(kStudent2));
    EXPECT_EQ(current.value(kStudent2).type, "nominal");

    // Saved again with its id, the row changes in place.
    SppScholarshipModel changed = current.value(kStudent2);
    // The copy from the map carries the stored id, which is what makes the next save an update.
    changed.value = 30000;
    EXPECT_EQ(feeOutcome(service.upsertScholarship(changed, QString())), "ok");
    // Still two rows, and the largest value is now 30000 where it was 25000, so the newer row
    // itself changed.
    EXPECT_EQ(sql("SELECT count(*) || '/' || max(value)::bigint FROM spp_scholarships"), "2/30000");
    // By default inactive scholarships are included; passing false leaves the active one.
    EXPECT_EQ(ts::waitFor(service.getScholarships()).size(), 2);
    EXPECT_EQ(ts::waitFor(service.getScholarships(false)).size(), 1);
    EXPECT_EQ(feeOutcome(service.deleteScholarship(changed.id)), "ok");
    // The row is already gone, so the repeated delete matches nothing, and the service reports
    // that as a failure.
    EXPECT_TRUE(feeOutcome(service.deleteScholarship(changed.id)).startsWith("Exception: Gagal menghapus data: "));
}

} // namespace
