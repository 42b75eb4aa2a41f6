// The monthly fee sheet offscreen on 15 January 2026 as the treasurer, on the small fee school with
// two more students in 7A: three ticks stored with "Simpan Saja" (no posting), a cancellation in a
// month without a posting (none made) beside a pending tick, three more posted with "Simpan & Catat
// Kas" (the whole class), a cancellation that rebuilds the posting from the stored students only,
// a silent month change, and a tick undone before saving. A scholarship above the fee makes a net
// fee of 0, never a negative one. A posting is the class's stored payments, those another client
// stored while the sheet was open included, and a refused posting is posted by the next save.
#include "config/routes.h"
#include "providers/class_provider.h"
#include "screens/bendahara/spp_payment_screen.h"
#include "services/bendahara_service.h"

#include "fee_school.h"

#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "localbase/testing/test_server.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <gtest/gtest.h>

namespace ts = testing_support;
using namespace fee_school;

namespace {

class SppPaymentScreenTest : public ts::ScreenTest<localbase::testing::LocalbaseTest> {
protected:
    localbase::testing::TestServerOptions options() const override
    {
        localbase::testing::TestServerOptions o;
        o.setupSql =
            kFeeSchool
            + QStringLiteral(
                  "INSERT INTO students (nis, full_name, class_id) VALUES ('1011', 'Dewi Sartika', '%1'), "
                  "('1012', 'Eko Wibowo', '%1');"
                  "INSERT INTO spp_scholarships (student_id, type, value, source) VALUES ('%2', 'nominal', 200000, 'Yayasan');")
                  .arg(kClassA, kStudent2);
        return o;
    }
    void prepare() override
    {
        ScreenTest::prepare();
        providers.registerLazy<ClassProvider>();
        ts::createStaff(localbase(), QStringLiteral("bendahara@t.id"), QStringLiteral("Sri"),
                        QStringLiteral("bendahara"));
    }

    BendaharaSppPaymentScreen* sheet() const
    {
        return qobject_cast<BendaharaSppPaymentScreen*>(navigator->currentPage());
    }
    void waitIdle()
    {
        ASSERT_TRUE(ts::waitUntil([&] { return sheet() && !sheet()->isLoading() && !sheet()->isSaving(); }, 8000));
    }
    QWidget* rowOf(const QString& name) const
    {
        for (QWidget* row : sheet()->findChildren<QWidget*>("studentRow"))
            if (auto* label = row->findChild<QLabel*>("studentName");
                label && label->text() == name && row->isVisible())
                return row;
        return nullptr;
    }
    void tick(const QString& name)
    {
        QWidget* row = rowOf(name);
        ASSERT_NE(row, nullptr) << name.toStdString();
        click(row->findChild<toolkit::CheckBox*>("paidTick"));
    }
    bool ticked(const QString& name) const
    {
        QWidget* row = rowOf(name);
        return row && row->findChild<toolkit::CheckBox*>("paidTick")->isChecked();
    }
    // Presses the save button and, when the dialog opens, the answer named `answer`.
    void save(const char* answer = nullptr)
    {
        auto* button = sheet()->findChild<toolkit::FloatingActionButton*>("saveButton");
        ASSERT_TRUE(button->isVisible());
        click(button);
        if (answer) {
            ASSERT_NE(ts::waitForDialog(&window), nullptr);
            click(inDialog<QAbstractButton>(QString::fromLatin1(answer)));
        }
        waitIdle();
    }
    void confirmCancellation(const QString& name)
    {
        tick(name);
        ASSERT_NE(ts::waitForDialog(&window), nullptr);
        click(inDialog<QAbstractButton>("confirmButton"));
        waitIdle();
    }
    QString sql(const QString& text) { return localbase().db().scalar(text); }
    // "<month>:<amount>" of the class's postings, and the paid months of the stored payments.
    QString postings()
    {
        return sql("SELECT string_agg(spp_month || ':' || amount::bigint, ',' ORDER BY spp_month) FROM "
                   "bendahara_transactions WHERE category = 'spp'");
    }
    QString paidRows()
    {
        return sql(
            "SELECT string_agg(p.month || ' ' || initcap(s.full_name) || ' ' || p.amount::bigint || ' ' || p.locked, "
            "', ' ORDER BY p.month, lower(s.full_name)) FROM spp_payments p JOIN students s ON s.id = p.student_id "
            "WHERE p.paid");
    }

    platform::ScopedOverride<platform::ManualClock> clock{QDateTime(QDate(2026, 1, 15), QTime(9, 0))};
};

TEST_F(SppPaymentScreenTest, TicksAreStoredPostedCancelledAndCarriedAcrossMonths)
{
    signIn(QStringLiteral("bendahara@t.id"), QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::bendaharaSppPayment);
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    EXPECT_EQ(sheet()->findChild<QLabel*>("monthLabel")->text(), "Jan (2026)");
    EXPECT_EQ(sheet()->findChild<QLabel*>("sheetMessage")->text(), "Pilih kelas dan bulan untuk mulai pencatatan.");

    auto* picker = sheet()->findChild<toolkit::DropDown*>("classPicker");
    ASSERT_EQ(picker->count(), 3);
    // "Pilih kelas" fills the field; the label stands above it, not under it.
    EXPECT_EQ(picker->currentIndex(), -1);
    EXPECT_TRUE(picker->isLabelFloating());
    ts::saveGrab(&window, QStringLiteral("spp_payment_sheet_unchosen"));
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(picker, picker->findData(kClassA)));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    ASSERT_EQ(sheet()->students().size(), 5);
    // A fixed discount above the fee leaves nothing to pay, not a negative fee.
    EXPECT_EQ(rowOf("Ani Lestari")->findChild<QLabel*>("studentFee")->text(), "Rp0");
    EXPECT_EQ(rowOf("Budi Santoso")->findChild<QLabel*>("studentFee")->text(), "Rp150.000");

    // Three stored without a posting.
    for (const char* name : {"Ani Lestari", "Budi Santoso", "Citra Dewi"})
        tick(QString::fromUtf8(name));
    EXPECT_EQ(sheet()->findChild<QLabel*>("paidTotal")->text(), "Rp300.000");
    EXPECT_EQ(sheet()->findChild<toolkit::FloatingActionButton*>("saveButton")->text(), "Simpan (3)");
    ts::saveGrab(&window, "spp_payment_sheet");
    ASSERT_NO_FATAL_FAILURE(save("saveOnlyButton"));
    EXPECT_TRUE(noticeShows("3 data SPP tersimpan"));
    EXPECT_EQ(paidRows(), "7 Ani Lestari 0 true, 7 Budi Santoso 150000 true, 7 Citra Dewi 150000 true");
    EXPECT_EQ(postings(), QString());

    // A cancellation beside a pending tick, in a month stored without a posting, makes none.
    tick("Dewi Sartika");
    ASSERT_NO_FATAL_FAILURE(confirmCancellation("Budi Santoso"));
    EXPECT_TRUE(noticeShows("Pembayaran dibatalkan"));
    EXPECT_EQ(postings(), QString());
    EXPECT_FALSE(ticked("Budi Santoso"));
    EXPECT_TRUE(ticked("Dewi Sartika"));
    EXPECT_EQ(sheet()->pending().size(), 1);

    // Three more, posted: the whole class.
    tick("Eko Wibowo");
    tick("Budi Santoso");
    ASSERT_NO_FATAL_FAILURE(save("saveAndPostButton"));
    EXPECT_TRUE(noticeShows("3 data tersimpan & terekap ke transaksi"));
    EXPECT_EQ(postings(), "7:600000");
    EXPECT_EQ(sql("SELECT note FROM bendahara_transactions"),
              "PEMBAYARAN SPP — JAN 2026\nSeluruh siswa 7A membayar SPP\nTOTAL SPP DITERIMA: Rp600.000\n");
    EXPECT_EQ(sheet()->findChild<QAbstractButton*>("toggleAllButton")->text(), "Batal Semua");

    // A cancellation rebuilds the posting from the students stored as paid.
    ASSERT_NO_FATAL_FAILURE(confirmCancellation("Citra Dewi"));
    EXPECT_EQ(postings(), "7:450000");
    EXPECT_TRUE(sql("SELECT note FROM bendahara_transactions").contains("Jumlah siswa lunas: 4 orang\n"));

    // A month change stores the pending tick silently: no dialog, no posting.
    tick("Citra Dewi");
    click(sheet()->findChild<QAbstractButton*>("nextMonthButton"));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    EXPECT_EQ(ts::openDialog(&window), nullptr);
    EXPECT_EQ(sheet()->findChild<QLabel*>("monthLabel")->text(), "Feb (2026)");
    EXPECT_EQ(postings(), "7:450000");
    EXPECT_TRUE(paidRows().contains("7 Citra Dewi 150000 true"));
    EXPECT_FALSE(ticked("Citra Dewi"));

    // February: two posted, then one cancelled beside an unsaved tick that the posting leaves out.
    tick("Budi Santoso");
    tick("Citra Dewi");
    ASSERT_NO_FATAL_FAILURE(save("saveAndPostButton"));
    EXPECT_EQ(postings(), "7:450000,8:300000");
    tick("Dewi Sartika");
    ASSERT_NO_FATAL_FAILURE(confirmCancellation("Budi Santoso"));
    EXPECT_EQ(postings(), "7:450000,8:150000");

    // Ticked and unticked before saving: an unpaid row, stored without the dialog.
    tick("Eko Wibowo");
    tick("Eko Wibowo");
    tick("Dewi Sartika");
    EXPECT_EQ(sheet()->pending().size(), 2);
    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_TRUE(noticeShows("2 data SPP tersimpan"));
    EXPECT_EQ(sql("SELECT count(*) FROM spp_payments WHERE month = 8 AND NOT paid AND amount = 0"), "3");
    ts::saveGrab(&window, "spp_payment_sheet_february");
}

// The ledger's posting of January 2026 against the sum of the class's payments stored as paid.
constexpr const char* kStoredJanuary =
    "SELECT coalesce(round(sum(p.amount))::bigint, 0) FROM spp_payments p JOIN students s ON s.id = p.student_id "
    "WHERE s.class_id = '0a000000-0000-4000-8000-00000000000a' AND p.year = 2025 AND p.month = 7 AND p.paid";

TEST_F(SppPaymentScreenTest, APostingCountsWhatAnotherClientStoredAndARefusedPostingIsPostedAgain)
{
    ts::createStaff(localbase(), QStringLiteral("bendahara2@t.id"), QStringLiteral("Rina"),
                    QStringLiteral("bendahara"));
    signIn(QStringLiteral("bendahara@t.id"), QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::bendaharaSppPayment);
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    auto* picker = sheet()->findChild<toolkit::DropDown*>("classPicker");
    ts::chooseEntryAt(picker, picker->findData(kClassA));
    ASSERT_NO_FATAL_FAILURE(waitIdle());

    // Another treasurer stores and posts Budi's January while this sheet is open.
    platform::MemoryCredentialStore otherSession;
    auto other = ts::signedInClient(localbase(), otherSession, QStringLiteral("bendahara2@t.id"));
    BendaharaService otherService(*other);
    ts::waitFor(otherService.upsertPayments(2025, {{kStudent1, 7, 150000, true, true}}));
    ts::waitFor(otherService.syncSppTransaction(2025, kClassA, 7));
    ASSERT_EQ(postings(), "7:150000");
    EXPECT_FALSE(ticked("Budi Santoso"));

    // Citra ticked here and posted: the posting holds both stored payments, and the sheet shows
    // Budi's.
    tick("Citra Dewi");
    ASSERT_NO_FATAL_FAILURE(save("saveAndPostButton"));
    EXPECT_TRUE(noticeShows("1 data tersimpan & terekap ke transaksi"));
    EXPECT_EQ(postings(), "7:300000");
    EXPECT_EQ(postings(), "7:" + sql(kStoredJanuary));
    EXPECT_TRUE(sql("SELECT note FROM bendahara_transactions").contains("Jumlah siswa lunas: 2 orang\n"));
    EXPECT_TRUE(ts::waitUntil([&] { return ticked("Budi Santoso"); }));

    // The ledger refuses the next posting: the payment is stored, the change stays pending.
    localbase().db().exec("CREATE FUNCTION refuse_posting() RETURNS trigger LANGUAGE plpgsql AS "
                          "$$BEGIN RAISE EXCEPTION 'Buku kas sedang ditutup'; END$$;"
                          "CREATE TRIGGER refuse_posting BEFORE INSERT ON bendahara_transactions "
                          "FOR EACH ROW EXECUTE FUNCTION refuse_posting();");
    tick("Dewi Sartika");
    ASSERT_NO_FATAL_FAILURE(save("saveAndPostButton"));
    EXPECT_TRUE(noticeShows("Gagal menyimpan: Buku kas sedang ditutup"));
    EXPECT_TRUE(paidRows().contains("7 Dewi Sartika 150000 true"));
    EXPECT_EQ(sheet()->findChild<toolkit::FloatingActionButton*>("saveButton")->text(), "Simpan (1)");
    ts::saveGrab(&window, "spp_payment_sheet_refused_posting");

    // The ledger takes postings again: the same save posts the month whole.
    localbase().db().exec("DROP TRIGGER refuse_posting ON bendahara_transactions");
    ASSERT_NO_FATAL_FAILURE(save("saveAndPostButton"));
    EXPECT_TRUE(noticeShows("1 data tersimpan & terekap ke transaksi"));
    EXPECT_EQ(postings(), "7:450000");
    EXPECT_EQ(postings(), "7:" + sql(kStoredJanuary));
    EXPECT_TRUE(sheet()->pending().isEmpty());
}

} // namespace
