// The treasurer's ledger offscreen on the small fee school: totals, balances after each row and
// the quantity line, the money-out filter, a fee posting shown locked and kept, a two-row entry
// stored as one row titled with its count, "spp" typed as a new category refused with the
// database's reason with the form kept open and its fields as typed, a unit amount of 0 that keeps
// the form open, and a removal.
#include "config/routes.h"
#include "screens/bendahara/transactions_screen.h"

#include "fee_school.h"

#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "localbase/testing/test_server.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/text_field.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace ts = testing_support;
using namespace fee_school;

namespace {

class TransactionsScreenTest : public ts::ScreenTest<localbase::testing::LocalbaseTest> {
protected:
    localbase::testing::TestServerOptions options() const override
    {
        localbase::testing::TestServerOptions o;
        o.setupSql =
            kFeeSchool
            + QStringLiteral(
                  "INSERT INTO bendahara_transactions (type, category, amount, qty, tx_date, with_who, note) VALUES "
                  "('masuk', 'koperasi', 100000, 1, '2026-01-05', NULL, NULL), "
                  "('masuk', 'sumbangan', 50000, 3, '2026-01-10', 'Komite', NULL), "
                  "('keluar', 'gaji', 200000, 1, '2026-01-20', 'Guru', NULL);"
                  "INSERT INTO bendahara_transactions (type, category, amount, tx_date, with_who, note, spp_class_id, "
                  "spp_year, spp_month) VALUES ('masuk', 'spp', 300000, '2026-01-10', 'SPP Jan 2026 - 7A', "
                  "E'PEMBAYARAN SPP — JAN 2026\\n1. Budi\\n   Rp150.000\\n2. Citra\\n   Rp150.000\\n', '%1', 2025, 7);")
                  .arg(kClassA);
        return o;
    }
    void prepare() override
    {
        ScreenTest::prepare();
        ts::createStaff(localbase(), QStringLiteral("bendahara@t.id"), QStringLiteral("Sri"),
                        QStringLiteral("bendahara"));
    }
    BendaharaTransactionsScreen* ledger() const
    {
        return qobject_cast<BendaharaTransactionsScreen*>(navigator->currentPage());
    }
    void waitIdle()
    {
        ASSERT_TRUE(ts::waitUntil([&] { return ledger() && !ledger()->isLoading(); }, 8000));
    }
    QString chip(const char* name) const { return ledger()->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    // Each card as "<title> | <amount> | <balance>".
    QStringList cards() const
    {
        QStringList shown;
        for (QWidget* card : ledger()->findChildren<QWidget*>("ledgerRow"))
            if (card->isVisible())
                shown << card->findChild<QLabel*>("rowTitle")->text() + " | "
                             + card->findChild<QLabel*>("rowAmount")->text() + " | "
                             + card->findChild<QLabel*>("rowBalance")->text();
        return shown;
    }
    // Opens the form and fills its item rows with (category index or custom text, unit, quantity).
    struct Item {
        int category;       // index in the picker
        const char* custom; // for the last entry, "Lainnya…"
        const char* unit;
        const char* qty;
    };
    void fillForm(const QList<Item>& items, const char* note = "")
    {
        click(ledger()->findChild<toolkit::FloatingActionButton*>("addButton"));
        ASSERT_NE(ts::waitForDialog(&window), nullptr);
        for (int i = 0; i < items.size(); ++i) {
            if (i > 0) {
                click(inDialog<QAbstractButton>("addItemButton"));
                ASSERT_TRUE(ts::waitUntil([&] { return dialog()->findChildren<QWidget*>("itemRow").size() == i + 1; }));
            }
            QList<QWidget*> rows = dialog()->findChildren<QWidget*>("itemRow");
            ASSERT_EQ(rows.size(), i + 1);
            ts::chooseEntryAt(rows[i]->findChild<toolkit::DropDown*>("categoryPicker"), items[i].category);
            ts::runPosted();
            rows = dialog()->findChildren<QWidget*>("itemRow");
            QWidget* row = rows[i];
            if (items[i].custom)
                ASSERT_NO_FATAL_FAILURE(ts::typeInto(row->findChild<toolkit::TextField*>("customCategoryField"),
                                                     QString::fromUtf8(items[i].custom)));
            ASSERT_NO_FATAL_FAILURE(ts::typeInto(row->findChild<toolkit::TextField*>("unitField"), items[i].unit));
            ASSERT_NO_FATAL_FAILURE(ts::typeInto(row->findChild<toolkit::TextField*>("qtyField"), items[i].qty));
        }
        QTest::keyClicks(inDialog<toolkit::TextField>("noteField")->lineEdit(), QString::fromUtf8(note));
    }
};

TEST_F(TransactionsScreenTest, ShowsBalancesFiltersKeepsFeePostingsAndStoresAFormAsOneRow)
{
    signIn(QStringLiteral("bendahara@t.id"), QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::bendaharaTransactions);
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    // Totals add amounts (not amount × qty); so do the balances.
    EXPECT_EQ(chip("totalIn"), "Rp 450.000");
    EXPECT_EQ(chip("totalOut"), "Rp 200.000");
    EXPECT_EQ(chip("moneyLeft"), "Rp 250.000");
    const QStringList all = cards();
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all.first(), "Gaji | Rp 200.000 | Sisa: Rp 250.000");
    EXPECT_EQ(all.last(), "Pendapatan Koperasi | Rp 100.000 | Sisa: Rp 100.000");
    EXPECT_TRUE(all.contains("Sumbangan | Rp 150.000 | Sisa: Rp 150.000")
                || all.contains("Sumbangan | Rp 150.000 | Sisa: Rp 450.000"))
        << all.join("\n").toStdString();
    EXPECT_TRUE(all.contains("SPP (2 rincian) | Rp 300.000 | Sisa: Rp 450.000")
                || all.contains("SPP (2 rincian) | Rp 300.000 | Sisa: Rp 400.000"));
    // The fee posting shows its lock and no delete button (the database refuses the treasurer's
    // delete of a posting: the service test shows it), nor any other control that removes it.
    for (QWidget* card : ledger()->findChildren<QWidget*>("ledgerRow")) {
        const bool fee = card->findChild<QLabel*>("rowTitle")->text().startsWith("SPP");
        EXPECT_EQ(card->findChild<QLabel*>("rowLock") != nullptr, fee);
        EXPECT_EQ(card->findChild<QAbstractButton*>("deleteButton") != nullptr, !fee);
        if (fee) {
            click(card);
            EXPECT_EQ(dialog(), nullptr) << "a tap on the posting asks nothing";
        }
    }
    ts::saveGrab(&window, "ledger");

    // The title bar's filter and its menu, as the treasurer chooses.
    click(ledger()->findChild<QAbstractButton*>("filterAction"));
    ASSERT_NO_FATAL_FAILURE(ts::clickMenuEntry(QStringLiteral("Uang Keluar")));
    ASSERT_TRUE(ts::waitUntil([&] { return cards() == QStringList({"Gaji | Rp 200.000 | Sisa: Rp -200.000"}); }));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    EXPECT_EQ(cards(), QStringList({"Gaji | Rp 200.000 | Sisa: Rp -200.000"}));
    EXPECT_EQ(chip("totalIn"), "Rp 0");
    click(ledger()->findChild<QAbstractButton*>("filterAction"));
    ASSERT_NO_FATAL_FAILURE(ts::clickMenuEntry(QStringLiteral("Semua")));
    ASSERT_TRUE(ts::waitUntil([&] { return chip("totalIn") != "Rp 0"; }));
    ASSERT_NO_FATAL_FAILURE(waitIdle());

    // A unit amount of 0 keeps the form open.
    ASSERT_NO_FATAL_FAILURE(fillForm({{4, nullptr, "0", "1"}}));
    click(inDialog<QAbstractButton>("saveButton"));
    EXPECT_TRUE(noticeShows("Nominal tiap baris harus lebih dari 0"));
    ASSERT_NE(dialog(), nullptr);
    click(inDialog<QAbstractButton>("cancelButton"));
    ASSERT_TRUE(dialogClosed());

    // Two item rows, stored as one row of the first row's category.
    ASSERT_NO_FATAL_FAILURE(fillForm({{4, nullptr, "1500000", "1"}, {5, nullptr, "50000", "3"}}, "Bulan Maret"));
    EXPECT_EQ(inDialog<QLabel>("formTotal")->text(), "Rp 1.650.000");
    ts::runPosted();
    // The first row, drawn again when the second was added, keeps its grouped amount.
    QStringList units;
    for (auto* field : dialog()->findChildren<toolkit::TextField*>("unitField"))
        if (field->isVisible())
            units << field->prefixText() + field->lineEdit()->text();
    // Each amount reads "Rp " inside its field, before the digits.
    EXPECT_EQ(units, QStringList({"Rp 1.500.000", "Rp 50.000"}));
    ts::saveGrab(&window, "ledger_form");
    click(inDialog<QAbstractButton>("saveButton"));
    EXPECT_TRUE(noticeShows("1 transaksi tersimpan (2 rincian)"));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    EXPECT_EQ(localbase().db().scalar("SELECT type || '|' || category || '|' || amount::bigint || '|' || qty || '|' "
                                      "|| note FROM bendahara_transactions WHERE amount = 1650000"),
              "masuk|gaji|1650000|1|1. Gaji: Rp 1.500.000\n2. Kebersihan: 3 × Rp 50.000 = Rp 150.000\nTotal: Rp "
              "1.650.000\n— Bulan Maret");
    EXPECT_TRUE(cards().first().startsWith("Gaji (2 rincian) | Rp 1.650.000")) << cards().first().toStdString();

    // "spp" typed as a new category: the database refuses it, with its reason.
    ASSERT_NO_FATAL_FAILURE(fillForm({{9, "spp", "1000", "1"}}));
    click(inDialog<QAbstractButton>("saveButton"));
    EXPECT_TRUE(noticeShows("Gagal: Kategori SPP hanya dicatat otomatis dari pembayaran SPP"));
    EXPECT_EQ(localbase().db().scalar("SELECT count(*) FROM bendahara_transactions WHERE category = 'spp'"), "1");
    // The refused form stays open with what was typed; mended, it is stored and closes.
    ASSERT_NE(dialog(), nullptr);
    auto* custom = inDialog<toolkit::TextField>("customCategoryField");
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->lineEdit()->text(), "spp");
    EXPECT_EQ(inDialog<toolkit::TextField>("unitField")->lineEdit()->text(), "1.000");
    custom->lineEdit()->selectAll();
    QTest::keyClicks(custom->lineEdit(), "Infaq");
    click(inDialog<QAbstractButton>("saveButton"));
    EXPECT_TRUE(noticeShows("1 transaksi tersimpan (1 rincian)"));
    EXPECT_TRUE(ts::waitUntil([&] { return dialog() == nullptr; }));
    EXPECT_EQ(localbase().db().scalar("SELECT amount::bigint FROM bendahara_transactions WHERE category = 'Infaq'"),
              "1000");

    // A removal, confirmed.
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    QWidget* first = nullptr;
    for (QWidget* card : ledger()->findChildren<QWidget*>("ledgerRow"))
        if (card->isVisible() && card->findChild<QLabel*>("rowTitle")->text().startsWith("Gaji (2 rincian)"))
            first = card;
    ASSERT_NE(first, nullptr);
    click(first->findChild<QAbstractButton*>("deleteButton"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Transaksi dihapus"));
    EXPECT_EQ(localbase().db().scalar("SELECT count(*) FROM bendahara_transactions WHERE amount = 1650000"), "0");
}

TEST_F(TransactionsScreenTest, ARefusedReadShowsItsReasonAndTheRetryLoadsTheLedger)
{
    signIn(QStringLiteral("bendahara@t.id"), QString::fromLatin1(ts::kStaffPassword));
    localbase().db().exec("REVOKE SELECT ON bendahara_transactions FROM authenticated");
    navigator->pushNamed(AppRoutes::bendaharaTransactions);
    const QString failure = ts::waitForLoadError(ledger());
    EXPECT_TRUE(failure.startsWith("Gagal memuat: ")) << failure.toStdString();
    EXPECT_FALSE(ledger()->isLoading());
    // Neither the empty ledger's text nor its zero totals stand in for the failure.
    EXPECT_FALSE(ledger()->findChild<QLabel*>("emptyText")->isVisible());
    EXPECT_FALSE(ledger()->findChild<QWidget*>("summaryStrip")->isVisible());
    QWidget* retry = ts::shownRetryButton(ledger());
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(static_cast<QAbstractButton*>(retry)->text(), "Coba Lagi");
    for (const QSize size : {QSize(1366, 768), QSize(400, 800)}) {
        window.resize(size);
        ts::runPosted();
        ts::saveGrab(&window, QStringLiteral("ledger_read_refused_%1").arg(size.width()));
    }

    localbase().db().exec("GRANT SELECT ON bendahara_transactions TO authenticated");
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return cards().size() == 4; }, 8000)) << cards().join("\n").toStdString();
    EXPECT_EQ(chip("moneyLeft"), "Rp 250.000");
    EXPECT_EQ(ts::shownRetryButton(ledger()), nullptr);
}

} // namespace
