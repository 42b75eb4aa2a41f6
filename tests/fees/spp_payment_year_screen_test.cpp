// The yearly fee grid offscreen on 15 March 2025 as the treasurer, on the small fee school: 7A's
// Citra has July to March stored (March with "Simpan Saja", no posting), Ani a half scholarship.
// Arrears and the semester counter, "Pilih Semester" over an unsaved February and a locked March,
// the grouped save dialog cancelled and then posted (every touched month), a cancellation that
// rebuilds a posting, one in a month without a posting beside a pending tick (none made), and a
// refused write shown in "Error Simpan SPP" with nothing stored and the ticks kept; a refused
// posting keeps the stored changes offered, and the next save posts the month as stored. A
// cancellation whose posting the ledger refuses leaves the month locked, so it is cancelled again.
#include "config/routes.h"
#include "providers/class_provider.h"
#include "screens/bendahara/spp_payment_screen.h"
#include "screens/bendahara/spp_payment_year_screen.h"

#include "fee_school.h"

#include "app_support/layout_checks.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "localbase/testing/test_server.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QLabel>
#include <gtest/gtest.h>

namespace ts = testing_support;
using namespace fee_school;

namespace {

const QString kCitra = QStringLiteral("5a000000-0000-4000-8000-000000000003");

class SppPaymentYearScreenTest : public ts::ScreenTest<localbase::testing::LocalbaseTest> {
protected:
    localbase::testing::TestServerOptions options() const override
    {
        localbase::testing::TestServerOptions o;
        o.setupSql = kFeeSchool
                     + QStringLiteral("INSERT INTO spp_scholarships (student_id, type, value, source) VALUES "
                                      "('%1', 'persen', 50, 'Yayasan');"
                                      "INSERT INTO spp_payments (student_id, year, month, amount, paid, locked) "
                                      "SELECT '%2', 2024, m, 150000, true, true FROM generate_series(1, 9) m;")
                           .arg(kStudent2, kCitra);
        return o;
    }
    void prepare() override
    {
        ScreenTest::prepare();
        providers.registerLazy<ClassProvider>();
        ts::createStaff(localbase(), QStringLiteral("bendahara@t.id"), QStringLiteral("Sri"),
                        QStringLiteral("bendahara"));
    }

    BendaharaSppPaymentYearScreen* grid() const
    {
        return qobject_cast<BendaharaSppPaymentYearScreen*>(navigator->currentPage());
    }
    void waitIdle()
    {
        ASSERT_TRUE(ts::waitUntil([&] { return grid() && !grid()->isLoading() && !grid()->isSaving(); }, 8000));
    }
    QWidget* cell(const QString& studentId, int month) const
    {
        for (QWidget* c : grid()->findChildren<QWidget*>("monthCell"))
            if (c->property("studentId").toString() == studentId && c->property("month").toInt() == month)
                return c;
        return nullptr;
    }
    void tick(const QString& studentId, int month)
    {
        QWidget* c = cell(studentId, month);
        ASSERT_NE(c, nullptr);
        click(c->findChild<toolkit::CheckBox*>("monthTick"));
    }
    void cancelMonth(const QString& studentId, int month)
    {
        auto* lock = cell(studentId, month)->findChild<toolkit::IconButton*>("monthLock");
        ASSERT_TRUE(lock->isVisible());
        click(lock);
        ASSERT_NE(ts::waitForDialog(&window), nullptr);
        EXPECT_EQ(inDialog<QAbstractButton>("reasonChoice")->text(), "Salah tekan");
        click(inDialog<QAbstractButton>("confirmButton"));
        waitIdle();
    }
    void pressSave()
    {
        auto* button = grid()->findChild<toolkit::FloatingActionButton*>("saveButton");
        ASSERT_TRUE(button->isVisible());
        click(button);
        ASSERT_NE(ts::waitForDialog(&window), nullptr);
    }
    QString label(const char* name) const { return grid()->findChild<QLabel*>(name)->text(); }
    QString sql(const QString& text) { return localbase().db().scalar(text); }
    QString postings()
    {
        return sql("SELECT string_agg(spp_month || ':' || amount::bigint, ',' ORDER BY spp_month) FROM "
                   "bendahara_transactions WHERE category = 'spp'");
    }
    QString storedMonths(const QString& studentId)
    {
        return sql(QStringLiteral("SELECT string_agg(month || ':' || amount::bigint || ':' || locked, ',' ORDER BY "
                                  "month) FROM spp_payments WHERE paid AND student_id = '%1'")
                       .arg(studentId));
    }

    platform::ScopedOverride<platform::ManualClock> clock{QDateTime(QDate(2025, 3, 15), QTime(9, 0))};
};

TEST_F(SppPaymentYearScreenTest, GridCountsSavesPostsCancelsAndReportsRefusals)
{
    signIn(QStringLiteral("bendahara@t.id"), QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::bendaharaSppPaymentYear);
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    EXPECT_EQ(label("gridMessage"), "Pilih kelas untuk mulai pencatatan.");
    auto* picker = grid()->findChild<toolkit::DropDown*>("classPicker");
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(picker, picker->findData(kClassA)));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    ASSERT_EQ(grid()->students().size(), 3);
    const QString budi = kStudent1, ani = kStudent2;

    // July 2024 to March 2025 are due; Citra paid all nine and is not in arrears.
    EXPECT_EQ(label("yearLabel"), "Tahun Ajaran 2024/2025");
    const struct {
        int month;
        bool due;
    } dues[] = {{1, true}, {7, true}, {9, true}, {10, false}, {12, false}};
    for (const auto& d : dues)
        EXPECT_EQ(grid()->isDue(d.month), d.due) << d.month;
    EXPECT_EQ(label("arrearsCount"), "Siswa menunggak (jatuh tempo): 2");
    EXPECT_EQ(label("semesterCount"), "Siswa lunas SPP 1 semester (≥6 bln): 1");
    EXPECT_EQ(label("fullYearCount"), "Siswa lunas SPP sepenuhnya (12/12): 0");
    EXPECT_EQ(grid()->netFee(grid()->students().at(0)), 75000); // Ani, half scholarship

    // "Pilih Semester" clears an unsaved February and keeps the locked March.
    tick(budi, 8);
    EXPECT_TRUE(grid()->isTicked(budi, 8));
    click(grid()->findChild<QAbstractButton*>("semesterButton"));
    EXPECT_FALSE(grid()->isTicked(budi, 8));
    EXPECT_TRUE(grid()->isTicked(kCitra, 9));
    EXPECT_TRUE(grid()->isLocked(kCitra, 9));
    EXPECT_TRUE(grid()->isTicked(ani, 6));
    EXPECT_EQ(grid()->pending().size(), 13);
    EXPECT_EQ(label("paidTotal"), "Rp2.700.000"); // 9 × 150.000 + 6 × 150.000 + 6 × 75.000
    // Ani carries both badge lines, "Lunas 1 Semester" and "Beasiswa": her name box is as tall as
    // its three lines need and each line is drawn whole, at the test's width, a phone's and a
    // desktop's.
    const auto badgesWhole = [&](const char* size) {
        QWidget* name = nullptr;
        for (QWidget* box : grid()->findChildren<QWidget*>("studentName"))
            if (box->property("studentId").toString() == ani)
                name = box;
        ASSERT_NE(name, nullptr) << size;
        ASSERT_NE(name->findChild<QLabel*>("scholarshipBadge"), nullptr) << size;
        EXPECT_EQ(name->findChild<QLabel*>("statusBadge")->text(), "Lunas 1 Semester") << size;
        EXPECT_TRUE(ts::notSqueezed(name)) << size;
        EXPECT_TRUE(ts::labelsFitOrElide(name)) << size;
    };
    ASSERT_NO_FATAL_FAILURE(badgesWhole("420x860"));
    ts::saveGrab(&window, "spp_payment_year_grid");
    // At a phone's width the title, its two buttons and the legend wrap inside the window.
    const QSize wide = window.size();
    window.resize(400, 800);
    ASSERT_TRUE(ts::waitUntil([&] { return window.width() == 400; })) << "the grid lets the window narrow";
    for (const char* name : {"semesterButton", "wholeYearButton"}) {
        auto* button = grid()->findChild<QAbstractButton*>(name);
        const QRect inWindow(button->mapTo(&window, QPoint()), button->size());
        EXPECT_TRUE(button->isVisible() && window.rect().contains(inWindow)) << name;
    }
    ASSERT_NO_FATAL_FAILURE(badgesWhole("400x800"));
    ts::saveGrab(&window, "spp_payment_year_grid_phone");
    window.resize(1366, 768);
    ASSERT_TRUE(ts::waitUntil([&] { return window.width() == 1366; }));
    ASSERT_NO_FATAL_FAILURE(badgesWhole("1366x768"));
    ts::saveGrab(&window, "spp_payment_year_grid_1366");
    window.resize(wide);

    // The grouped dialog; "Batal" writes nothing.
    ASSERT_NO_FATAL_FAILURE(pressSave());
    const QString summary = inDialog<QLabel>("dialogText")->text();
    EXPECT_TRUE(summary.contains("• SPP reguler: Rp900.000 (1 siswa)")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("• SPP beasiswa: Rp450.000 (1 siswa)")) << summary.toStdString();
    EXPECT_EQ(inDialog<QAbstractButton>("saveAndPostButton")->text(), "Simpan && Catat Kas"); // shown with one "&"
    ts::saveGrab(ts::openDialog(&window), "spp_payment_year_dialog");
    click(inDialog<QAbstractButton>("cancelButton"));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    EXPECT_TRUE(noticeShows("Simpan dibatalkan, tidak ada data yang diubah"));
    EXPECT_EQ(sql("SELECT count(*) FROM spp_payments"), "9");
    EXPECT_EQ(grid()->pending().size(), 13);

    // Posted: every touched month gets one posting of its stored students; February, where Budi's
    // tick was undone, is posted with Citra alone, and the untouched months get none.
    ASSERT_NO_FATAL_FAILURE(pressSave());
    click(inDialog<QAbstractButton>("saveAndPostButton"));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    EXPECT_TRUE(noticeShows("SPP tersimpan & terekap ke Uang Masuk"));
    EXPECT_EQ(postings(), "1:375000,2:375000,3:375000,4:375000,5:375000,6:375000,8:150000");
    EXPECT_EQ(storedMonths(ani), "1:75000:true,2:75000:true,3:75000:true,4:75000:true,5:75000:true,6:75000:true");
    EXPECT_EQ(sql(QStringLiteral("SELECT paid::text || amount::bigint FROM spp_payments WHERE student_id = '%1' AND "
                                 "month = 8")
                      .arg(budi)),
              "false0");
    EXPECT_TRUE(grid()->pending().isEmpty());
    EXPECT_EQ(label("arrearsCount"), "Siswa menunggak (jatuh tempo): 2");
    EXPECT_EQ(label("semesterCount"), "Siswa lunas SPP 1 semester (≥6 bln): 3");

    // A cancellation rebuilds its month's posting from the students stored as paid.
    ASSERT_NO_FATAL_FAILURE(cancelMonth(kCitra, 1));
    EXPECT_TRUE(noticeShows("Pembatalan SPP: transaksi diperbarui"));
    EXPECT_EQ(postings(), "1:225000,2:375000,3:375000,4:375000,5:375000,6:375000,8:150000");
    EXPECT_FALSE(grid()->isTicked(kCitra, 1));
    EXPECT_FALSE(grid()->isLocked(kCitra, 1));
    EXPECT_EQ(storedMonths(kCitra).left(2), "2:");

    // In a month stored without a posting, beside an unsaved tick: no posting is made.
    tick(budi, 9);
    ASSERT_NO_FATAL_FAILURE(cancelMonth(kCitra, 9));
    EXPECT_EQ(postings(), "1:225000,2:375000,3:375000,4:375000,5:375000,6:375000,8:150000");
    EXPECT_TRUE(grid()->isTicked(budi, 9));
    EXPECT_EQ(grid()->pending(), QStringList{budi + "|9"});

    // A refused write: "Error Simpan SPP", nothing stored, the tick still pending.
    localbase().db().exec(
        "CREATE FUNCTION refuse_payment() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION "
        "'pembayaran ditolak'; END $$; CREATE TRIGGER refuse_payment BEFORE INSERT OR UPDATE ON spp_payments "
        "FOR EACH ROW EXECUTE FUNCTION refuse_payment();");
    tick(ani, 9);
    ASSERT_NO_FATAL_FAILURE(pressSave());
    click(inDialog<QAbstractButton>("saveAndPostButton"));
    ASSERT_TRUE(ts::waitUntil(
        [&] {
            auto* title = inDialog<QLabel>("dialogTitle");
            return title && title->text() == "Error Simpan SPP";
        },
        8000));
    EXPECT_TRUE(inDialog<QLabel>("dialogText")->text().contains("pembayaran ditolak"));
    EXPECT_TRUE(notice().startsWith("Gagal menyimpan: ")) << notice().toStdString();
    EXPECT_TRUE(notice().contains("pembayaran ditolak")) << notice().toStdString();
    ts::saveGrab(&window, "spp_payment_year_refused");
    click(inDialog<QAbstractButton>("closeButton"));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    EXPECT_EQ(sql("SELECT count(*) FROM spp_payments WHERE month = 9 AND paid"), "0");
    EXPECT_EQ(grid()->pending().size(), 2);
    EXPECT_FALSE(grid()->isLocked(ani, 9));

    // The payments are stored but the ledger refuses their posting: the save stays offered with
    // both changes under the error, and the next save posts the month as stored.
    localbase().db().exec(
        "DROP TRIGGER refuse_payment ON spp_payments;"
        "CREATE FUNCTION refuse_posting() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION "
        "'posting ditolak'; END $$; CREATE TRIGGER refuse_posting BEFORE INSERT ON bendahara_transactions "
        "FOR EACH ROW EXECUTE FUNCTION refuse_posting();");
    ASSERT_NO_FATAL_FAILURE(pressSave());
    click(inDialog<QAbstractButton>("saveAndPostButton"));
    ASSERT_TRUE(ts::waitUntil(
        [&] {
            auto* text = inDialog<QLabel>("dialogText");
            return text && text->text().contains("posting ditolak");
        },
        8000));
    EXPECT_EQ(grid()->findChild<toolkit::FloatingActionButton*>("saveButton")->text(), "Simpan (2)");
    click(inDialog<QAbstractButton>("closeButton"));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    EXPECT_TRUE(storedMonths(ani).endsWith(",9:75000:true")) << storedMonths(ani).toStdString();
    EXPECT_EQ(postings(), "1:225000,2:375000,3:375000,4:375000,5:375000,6:375000,8:150000");
    localbase().db().exec("DROP TRIGGER refuse_posting ON bendahara_transactions");
    ASSERT_NO_FATAL_FAILURE(pressSave());
    click(inDialog<QAbstractButton>("saveAndPostButton"));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    EXPECT_TRUE(noticeShows("SPP tersimpan & terekap ke Uang Masuk"));
    EXPECT_EQ(postings(), "1:225000,2:375000,3:375000,4:375000,5:375000,6:375000,8:150000,9:225000");
    EXPECT_EQ(sql("SELECT round(sum(amount))::bigint FROM spp_payments WHERE year = 2024 AND month = 9 AND paid"),
              "225000");
    EXPECT_TRUE(grid()->pending().isEmpty());
}

// One save button at a time: the card's, disabled, while nothing is pending; the floating one,
// with the count, once a month is ticked, and the card's gone meanwhile.
TEST_F(SppPaymentYearScreenTest, OneSaveButtonShowsAtATime)
{
    signIn(QStringLiteral("bendahara@t.id"), QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::bendaharaSppPaymentYear);
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    auto* picker = grid()->findChild<toolkit::DropDown*>("classPicker");
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(picker, picker->findData(kClassA)));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    const auto shownSaves = [&] {
        QStringList texts;
        for (QAbstractButton* b : grid()->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->text().startsWith(QLatin1String("Simpan")))
                texts << b->objectName() + QLatin1Char(':') + b->text() + (b->isEnabled() ? "" : " (off)");
        return texts;
    };
    EXPECT_EQ(shownSaves(), QStringList({"cardSaveButton:Simpan (0) (off)"}));
    ASSERT_NO_FATAL_FAILURE(tick(kStudent1, 1));
    ASSERT_TRUE(ts::waitUntil([&] { return shownSaves() == QStringList({"saveButton:Simpan (1)"}); }))
        << shownSaves().join(", ").toStdString();
    ts::saveGrab(&window, QStringLiteral("spp_year_one_save_button"));
}

TEST_F(SppPaymentYearScreenTest, ACancellationTheLedgerRefusesKeepsTheMonthLockedAndIsTriedAgain)
{
    signIn(QStringLiteral("bendahara@t.id"), QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::bendaharaSppPaymentYear);
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    auto* picker = grid()->findChild<toolkit::DropDown*>("classPicker");
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(picker, picker->findData(kClassA)));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    // July posted with Budi and Citra.
    tick(kStudent1, 1);
    ASSERT_NO_FATAL_FAILURE(pressSave());
    click(inDialog<QAbstractButton>("saveAndPostButton"));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    ASSERT_EQ(postings(), "1:300000");

    localbase().db().exec(
        "CREATE FUNCTION refuse_posting() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION "
        "'buku kas ditutup'; END $$; CREATE TRIGGER refuse_posting BEFORE INSERT OR UPDATE OR DELETE ON "
        "bendahara_transactions FOR EACH ROW EXECUTE FUNCTION refuse_posting();");
    ASSERT_NO_FATAL_FAILURE(cancelMonth(kCitra, 1));
    EXPECT_TRUE(notice().startsWith("Gagal membatalkan: ")) << notice().toStdString();
    EXPECT_TRUE(notice().contains("buku kas ditutup")) << notice().toStdString();
    EXPECT_EQ(postings(), "1:300000");
    EXPECT_TRUE(grid()->isTicked(kCitra, 1));
    EXPECT_TRUE(grid()->isLocked(kCitra, 1));
    EXPECT_TRUE(grid()->pending().isEmpty());

    // The ledger takes postings again: the same lock cancels the month, and July is Budi's alone.
    localbase().db().exec("DROP TRIGGER refuse_posting ON bendahara_transactions");
    ASSERT_NO_FATAL_FAILURE(cancelMonth(kCitra, 1));
    EXPECT_TRUE(noticeShows("Pembatalan SPP: transaksi diperbarui"));
    EXPECT_EQ(postings(), "1:150000");
    EXPECT_FALSE(grid()->isTicked(kCitra, 1));
    EXPECT_FALSE(grid()->isLocked(kCitra, 1));
}

// Both fee sheets, refused the prices, show the reason with "Coba Lagi" instead of a sheet without
// classes; refused the chosen class's payments, the reason with the sheet's own prefix instead of
// "Belum ada siswa di kelas ini."; each retry, once the table may be read, goes on.
TEST_F(SppPaymentYearScreenTest, BothSheetsShowAFailedReadWithItsReasonAndARetry)
{
    signIn(QStringLiteral("bendahara@t.id"), QString::fromLatin1(ts::kStaffPassword));
    const struct {
        QString route;
        const char* message;
        const char* prefix;
    } cases[] = {
        {AppRoutes::bendaharaSppPayment, "sheetMessage", "Gagal memuat: "},
        {AppRoutes::bendaharaSppPaymentYear, "gridMessage", "Gagal memuat siswa: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route.toStdString());
        localbase().db().exec("REVOKE SELECT ON spp_settings FROM authenticated");
        navigator->pushNamed(c.route);
        auto* sheet = qobject_cast<FeeSheet*>(navigator->currentPage());
        ASSERT_NE(sheet, nullptr);
        QString failure = ts::waitForLoadError(sheet);
        EXPECT_TRUE(failure.startsWith("Gagal memuat: ")) << failure.toStdString();
        QWidget* retry = ts::shownRetryButton(sheet);
        ASSERT_NE(retry, nullptr);
        localbase().db().exec("GRANT SELECT ON spp_settings TO authenticated");
        click(retry);
        auto* picker = sheet->findChild<toolkit::DropDown*>("classPicker");
        ASSERT_TRUE(ts::waitUntil([&] { return !sheet->isLoading() && picker->isVisible() && picker->count() > 0; }));

        localbase().db().exec("REVOKE SELECT ON spp_payments FROM authenticated");
        ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(picker, picker->findData(kClassA)));
        failure = ts::waitForLoadError(sheet);
        EXPECT_TRUE(failure.startsWith(QString::fromLatin1(c.prefix))) << failure.toStdString();
        EXPECT_TRUE(noticeShows(failure));
        EXPECT_FALSE(sheet->findChild<QLabel*>(QString::fromLatin1(c.message))->isVisible());
        retry = ts::shownRetryAtBothSizes(&window, sheet, QStringLiteral("fee_sheet_refused_") + c.message);
        ASSERT_NE(retry, nullptr);
        localbase().db().exec("GRANT SELECT ON spp_payments TO authenticated");
        click(retry);
        // While the class is read again its refresh is off.
        ASSERT_TRUE(sheet->isLoading());
        EXPECT_FALSE(sheet->findChild<QWidget*>("refreshAction")->isEnabled());
        ASSERT_TRUE(ts::waitUntil([&] { return !sheet->isLoading() && sheet->students().size() == 3; }));
        EXPECT_TRUE(sheet->findChild<QWidget*>("refreshAction")->isEnabled());
        EXPECT_FALSE(sheet->findChild<QLabel*>(QString::fromLatin1(c.message))->isVisible());
        EXPECT_EQ(ts::shownRetryButton(sheet), nullptr);
        navigator->pop();
        ts::runPosted();
    }
}

} // namespace
