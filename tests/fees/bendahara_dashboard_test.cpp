// The treasurer's dashboard offscreen on a pinned clock (February of a leap year): the balance and
// this month's money in and out with the month's edges, the four shortcuts dimmed while their
// screens are not in the route table, a failed read named with a retry instead of zeros, and the
// demo treasurer reaching the dashboard by signing in through the login form.
#include "config/routes.h"
#include "providers/class_provider.h"
#include "purnama_app.h"
#include "screens/bendahara/bendahara_dashboard.h"
#include "screens/bendahara/transactions_screen.h"

#include "app_support/app_sign_in.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"

#include "support/async.h"
#include "support/screenshots.h"

#include "localbase/testing/test_server.h"

#include <QAbstractButton>
#include <QLabel>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// Used both to create the account and to sign in with it, so the two cannot drift apart.
const QString kTreasurer = QStringLiteral("bendahara@t.id");

class BendaharaDashboardTest : public ts::ScreenTest<> {
protected:
    // The account must exist before openDashboard signs in, so it is created here, after the base
    // class has prepared the backend.
    void prepare() override
    {
        ScreenTest::prepare();
        providers.registerLazy<ClassProvider>();
        ts::createStaff(localbase(), kTreasurer, QStringLiteral("Sri Wahyuni"), QStringLiteral("bendahara"));
    }
    // Signs in, opens the route and waits until loading is over, so the tests can read the figures
    // at once. Returns null if another kind of page is on top; callers must check for that.
    BendaharaDashboard* openDashboard()
    {
        signIn(kTreasurer, QString::fromLatin1(ts::kStaffPassword));
        navigator->pushNamed(AppRoutes::bendaharaDashboard);
        auto* screen = qobject_cast<BendaharaDashboard*>(navigator->currentPage());
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_NE(screen, nullptr) << "the dashboard stands in no back guard";
        if (screen)
            EXPECT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && !ts::loadingShown(screen); }, 8000));
        return screen;
    }
    // "(none)" for a missing label keeps that case apart from "-", which the screen shows after a
    // failed read.
    static QString figure(QWidget* screen, const char* name)
    {
        auto* label = screen->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("(none)");
    }

    // A member is built before SetUp runs, so the date is fixed before a screen asks for it.
    // February 2028 has 29 days, which puts a posting on the 29th inside the month.
    platform::ScopedOverride<platform::ManualClock> clock{QDateTime(QDate(2028, 2, 15), QTime(9, 0))};
};

TEST_F(BendaharaDashboardTest, ShowsTheBalanceAndThisMonthsMoneyAndDimsShortcutsNotBuiltYet)
{
    // The dates sit on the edges: 1 and 29 February belong to the month, 31 January and 1 March do
    // not. The amount with 0.75 tests how fractions are shown.
    localbase().db().exec(
        "INSERT INTO bendahara_transactions (type, category, amount, tx_date) VALUES "
        "('masuk', 'setoran', 1000000.75, '2028-02-01'), ('masuk', 'koperasi', 500000, '2028-02-29'), "
        "('masuk', 'sumbangan', 200000, '2028-01-31'), ('keluar', 'gaji', 200000, '2028-03-01'), "
        "('keluar', 'kebersihan', 100000, '2028-02-10');");
    BendaharaDashboard* screen = openDashboard();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->appBar()->title(), "Bendahara");
    // The balance covers all dates, also the one after today: 1,000,000.75 + 500,000 + 200,000 -
    // 200,000 - 100,000 = 1,400,000.75. The month's income is 1,500,000.75. Rounding would give
    // 1.400.001 and 1.500.001, so the fraction is cut off.
    EXPECT_EQ(figure(screen, "balanceValue"), "Rp 1.400.000");
    EXPECT_EQ(figure(screen, "monthIncomeValue"), "Rp 1.500.000");
    EXPECT_EQ(figure(screen, "monthSpendingValue"), "Rp 100.000");
    EXPECT_EQ(screen->findChild<QWidget*>("loadErrorCard"), nullptr);

    QStringList titles;
    QList<QWidget*> tiles;
    for (QWidget* tile : screen->findChildren<QWidget*>("shortcut")) {
        titles << tile->property("label").toString();
        tiles << tile;
    }
    EXPECT_EQ(titles, QStringList({"Rekap Pembayaran SPP", "Pembayaran SPP per Tahun", "Siswa Kurang Mampu & Beasiswa",
                                   "Transaksi Keuangan"}));
    ts::saveGrab(&window, "bendahara_dashboard");
    // A tile whose screen is in the route table opens it above the dashboard; one whose screen is not
    // built yet is dimmed and a tap stays here.
    ASSERT_EQ(tiles.size(), 4);
    const auto table = AppRoutes::routes();
    // Dimmed tiles are tapped as well, so the click helper must not insist on an enabled widget.
    clickNeedsEnabled = false;
    for (int i = 0; i < tiles.size(); ++i) {
        // Looked up again on each pass, so a tile rebuilt after coming back is no problem.
        QWidget* tile = screen->findChildren<QWidget*>("shortcut").at(i);
        const QString route = tile->property("route").toString();
        // The expectation is taken from the route table itself, so the test still holds when a
        // screen is added.
        const bool built = table.contains(route);
        EXPECT_EQ(tile->property("available").toBool(), built) << route.toStdString();
        click(tile);
        ASSERT_TRUE(ts::waitUntil([&] {
            return navigator->currentRouteName() == (built ? route : AppRoutes::bendaharaDashboard);
        })) << route.toStdString();
        if (built) {
            navigator->pop();
            ASSERT_TRUE(ts::waitUntil([&] { return navigator->currentRouteName() == AppRoutes::bendaharaDashboard; }));
            // Lets events posted by the pop run before the next tile is tapped.
            ts::runPosted();
        }
    }
}

TEST_F(BendaharaDashboardTest, AFailedReadIsNamedWithARetryInsteadOfZeros)
{
    // Done before the dashboard opens, so its very first load fails. Signing in still works, as
    // the right is withdrawn on this one table.
    localbase().db().exec("REVOKE SELECT ON bendahara_transactions FROM authenticated;");
    BendaharaDashboard* screen = openDashboard();
    ASSERT_NE(screen, nullptr);
    // The second condition accepts a notice that names another figure first, as long as it has the
    // common start.
    EXPECT_TRUE(noticeShows(QStringLiteral("Gagal memuat: Saldo Saat Ini: "), 100)
                || notice().startsWith(QStringLiteral("Gagal memuat: ")))
        << notice().toStdString();
    // One error for each of the three figures, so a single failure does not hide the others.
    EXPECT_EQ(screen->loadErrors().size(), 3);
    // A dash says the figure is unknown; "Rp 0" would claim an empty ledger.
    EXPECT_EQ(figure(screen, "balanceValue"), "-");
    EXPECT_EQ(figure(screen, "monthIncomeValue"), "-");
    EXPECT_EQ(figure(screen, "monthSpendingValue"), "-");
    ASSERT_NE(screen->findChild<QWidget*>("loadErrorCard"), nullptr);
    ts::saveGrab(&window, "bendahara_dashboard_failed");

    // Readable again, the retry shows the empty ledger's zeros.
    localbase().db().exec("GRANT SELECT ON bendahara_transactions TO authenticated;");
    click(screen->findChild<QAbstractButton*>("retryButton"));
    // The errors are still there right after the click, so this cannot pass before the new load
    // has succeeded.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && screen->loadErrors().isEmpty(); }, 8000));
    // The labels may follow the screen's state a little later, so the first figure is waited for
    // before the others are read.
    EXPECT_TRUE(ts::waitUntil([&] { return figure(screen, "balanceValue") == "Rp 0"; }));
    EXPECT_EQ(figure(screen, "balanceValue"), "Rp 0");
    EXPECT_EQ(figure(screen, "monthIncomeValue"), "Rp 0");
    EXPECT_EQ(figure(screen, "monthSpendingValue"), "Rp 0");
    EXPECT_EQ(screen->findChild<QWidget*>("loadErrorCard"), nullptr);
}

class BendaharaSignInTest : public ts::AppSignInTest {
protected:
    // Runs the server with the demo school's data instead of rows inserted by the test.
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
};

TEST_F(BendaharaSignInTest, TheDemoTreasurerSignsInThroughTheFormToTheDashboard)
{
    // A fatal failure inside a helper only leaves the helper; this macro makes it end the test
    // too.
    ASSERT_NO_FATAL_FAILURE(openApp());
    signIn(QStringLiteral("bendahara@demo.wiramani.id"), kDemoPassword);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::bendaharaDashboard; }, 30000));
    auto* screen = qobject_cast<BendaharaDashboard*>(currentPage());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading(); }, 8000));
    EXPECT_TRUE(screen->loadErrors().isEmpty()) << screen->loadErrors().join("; ").toStdString();
    EXPECT_TRUE(screen->balance().has_value());

    // The demo's fee postings are those the client would write for its payments.
    auto& db = localbase().db();
    // Payments are grouped by class and month, so one posting stands for a whole class. Groups
    // whose paid amounts add up to zero are left out, as they have no posting.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM (SELECT s.class_id, p.month FROM spp_payments p JOIN students s ON "
                        "s.id = p.student_id WHERE p.paid GROUP BY 1, 2 HAVING sum(p.amount) > 0) AS m"),
              db.scalar("SELECT count(*) FROM bendahara_transactions WHERE category = 'spp'"));
    // Counts the postings whose amount differs from the rounded sum of that class's payments for
    // the same month and year; there must be none.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM bendahara_transactions t WHERE t.category = 'spp' AND t.amount <> "
                        "(SELECT round(sum(p.amount)) FROM spp_payments p JOIN students s ON s.id = p.student_id "
                        "WHERE s.class_id = t.spp_class_id AND p.month = t.spp_month AND p.year = t.spp_year)"),
              "0");
    // The fee of needy students in grade 10 classes that set no amount of their own. DISTINCT
    // folds equal amounts into one, and the cast to bigint drops the decimals from the text.
    EXPECT_EQ(db.scalar("SELECT DISTINCT p.amount::bigint FROM spp_payments p JOIN students s ON s.id = p.student_id "
                        "JOIN classes c ON c.id = s.class_id WHERE c.grade = 10 AND s.economic_status = 'kurang_mampu' "
                        "AND c.spp_amount IS NULL"),
              "75000");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM bendahara_transactions WHERE category IN ('donasi', 'atk', 'listrik')"),
              "0");
    // DISTINCT inside string_agg sorts the values, so the order is fixed: an active fixed amount,
    // and percentages both inactive and active.
    EXPECT_EQ(db.scalar("SELECT string_agg(DISTINCT type || ':' || active, ',') FROM spp_scholarships"),
              "nominal:true,persen:false,persen:true");
    // Worked out by the database without the app's code, with money in counted as plus and the
    // rest as minus.
    const double balance = db.scalar("SELECT sum(CASE WHEN type = 'masuk' THEN amount ELSE -amount END) FROM "
                                     "bendahara_transactions")
                               .toDouble();
    // value_or keeps a missing balance from being dereferenced; the check then fails by comparison
    // instead.
    EXPECT_EQ(screen->balance().value_or(-1), balance);

    // The drawer leads on to the ledger, where the demo's fee postings stand locked.
    openFromDrawer(QStringLiteral("Transaksi Keuangan"));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::bendaharaTransactions; }));
    auto* ledger = qobject_cast<BendaharaTransactionsScreen*>(currentPage());
    ASSERT_NE(ledger, nullptr);
    // Waits for rows as well as for the end of loading, so a list not yet filled is not taken for
    // the result.
    ASSERT_TRUE(ts::waitUntil([&] { return !ledger->isLoading() && !ledger->rows().isEmpty(); }, 15000));
    // The ledger must hold as many rows as the table, so none is lost to a limit on the reply.
    EXPECT_EQ(QString::number(ledger->rows().size()), db.scalar("SELECT count(*) FROM bendahara_transactions"));
    ts::saveGrab(currentPage()->window(), "ledger_demo");
    ts::saveGrab(currentPage()->window(), "bendahara_dashboard_demo");
}

} // namespace
