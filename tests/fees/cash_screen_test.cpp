// The class cash book offscreen on the small fee school, and its shared state: the homeroom
// teacher's own class with totals, filters, adding, changing and removing entries; who gets the
// class grid (the administrator, a headmaster who also holds the homeroom role but has no class)
// and who is told there is no class; a failed look-up of the homeroom class with its retry; a load
// overtaken by a newer one that never shows its class's entries; and a refused change that stays a
// failure.
#include "config/routes.h"
#include "providers/cash_provider.h"
#include "providers/class_provider.h"
#include "screens/shared/cash_screen.h"

#include "fee_school.h"

#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "localbase/testing/test_server.h"
#include "support/user_input.h"
#include "toolkit/async.h"
#include "toolkit/navigator.h"
#include "toolkit/notice_host.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/text_field.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace ts = testing_support;
using namespace fee_school;

namespace {

class CashScreenTest : public ts::ScreenTest<localbase::testing::LocalbaseTest> {
protected:
    localbase::testing::TestServerOptions options() const override
    {
        localbase::testing::TestServerOptions o;
        o.setupSql = kFeeSchool
                     + QStringLiteral("INSERT INTO class_cash (class_id, date, type, amount, description) VALUES "
                                      "('%1', '2026-03-01', 'pemasukan', 150000, 'Iuran Maret'), "
                                      "('%1', '2026-03-31', 'pengeluaran', 40000, ''), "
                                      "('%1', '2026-02-15', 'pengeluaran', 20000, 'Spidol'), "
                                      "('%2', '2026-03-02', 'pemasukan', 5000, 'Iuran 7B');")
                           .arg(kClassA, kClassB);
        return o;
    }
    void prepare() override
    {
        ScreenTest::prepare();
        providers.registerLazy<ClassProvider>();
        providers.registerLazy<CashProvider>();
        const struct {
            const char* email;
            const char* role;
            QStringList further;
        } people[] = {{"wali@t.id", "wali_kelas", {}},
                      {"walikosong@t.id", "wali_kelas", {}},
                      {"kepala@t.id", "kepala_madrasah", {"wali_kelas"}},
                      {"admin@t.id", "admin", {}}};
        for (const auto& p : people)
            ids[p.email] = ts::createStaff(localbase(), p.email, p.email, p.role, p.further);
        localbase().db().exec(
            QStringLiteral("UPDATE classes SET wali_kelas_id = '%1' WHERE id = '%2'").arg(ids["wali@t.id"], kClassA));
    }
    CashScreen* open(const char* email, const QString& route)
    {
        signIn(QString::fromLatin1(email), QString::fromLatin1(ts::kStaffPassword));
        navigator->pushNamed(route);
        ts::runPosted();
        EXPECT_TRUE(ts::waitUntil([&] { return screen() && !screen()->isLoading(); }, 8000));
        waitCash();
        return screen();
    }
    CashScreen* screen() const { return qobject_cast<CashScreen*>(navigator->currentPage()); }
    void waitCash()
    {
        ASSERT_TRUE(ts::waitUntil([&] { return !toolkit::read<CashProvider>().isLoading(); }, 8000));
    }
    QString text(const char* name) const
    {
        auto* label = screen()->findChild<QLabel*>(QString::fromLatin1(name));
        return label && label->isVisible() ? label->text() : QStringLiteral("(none)");
    }
    // Filters the book through the title bar's filter sheet: the kind chip (`kind` empty for
    // "Semua"), the date range through its two pickers, then "Terapkan Filter".
    void filterBy(const QString& kind, const QDate& from, const QDate& to)
    {
        click(screen()->findChild<QWidget*>("filterAction"));
        QWidget* apply = dialogControl("applyButton");
        ASSERT_NE(apply, nullptr);
        click(dialogControl("typeChip_" + kind));
        click(dialogControl("rangeButton"));
        ASSERT_NO_FATAL_FAILURE(ts::answerDatePicker(&window, from));
        ASSERT_NO_FATAL_FAILURE(ts::answerDatePicker(&window, to));
        const QString range = from.toString("dd/MM") + " - " + to.toString("dd/MM/yyyy");
        ASSERT_TRUE(ts::waitUntil([&] { return dialogControl<QAbstractButton>("rangeButton")->text() == range; }));
        click(apply);
        ASSERT_TRUE(dialogClosed());
    }
    // Clears every filter through the sheet's "Reset".
    void resetFilters()
    {
        click(screen()->findChild<QWidget*>("filterAction"));
        click(dialogControl("resetButton"));
        ASSERT_TRUE(dialogClosed());
    }
    QStringList entries() const
    {
        QStringList shown;
        for (QWidget* card : screen()->findChildren<QWidget*>("cashEntry"))
            if (card->isVisible())
                shown << card->findChild<QLabel*>("entryTitle")->text() + " "
                             + card->findChild<QLabel*>("entryDate")->text() + " "
                             + card->findChild<QLabel*>("entryAmount")->text();
        return shown;
    }
    void submitForm(const char* amount, int type = 0)
    {
        ASSERT_NE(ts::waitForDialog(&window), nullptr);
        ts::chooseEntryAt(inDialog<toolkit::DropDown>("typePicker"), type);
        QLineEdit* field = inDialog<toolkit::TextField>("amountField")->lineEdit();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QString::fromLatin1(amount));
        click(inDialog<QAbstractButton>("confirmButton"));
        ts::waitUntil([&] { return !ts::noticesShown(&window).isEmpty() || !dialog(); });
        waitCash();
    }
    QString sql(const QString& q) { return localbase().db().scalar(q); }
    std::map<QString, QString> ids;
};

TEST_F(CashScreenTest, TheHomeroomTeacherKeepsTheClassCashBook)
{
    ASSERT_NE(open("wali@t.id", AppRoutes::waliKelasCash), nullptr);
    EXPECT_EQ(screen()->appBar()->title(), "Kas 7A");
    EXPECT_EQ(text("saldoValue"), "Rp90,000");
    EXPECT_EQ(text("totalPemasukan"), "Rp150,000");
    EXPECT_EQ(text("totalPengeluaran"), "Rp60,000");
    EXPECT_EQ(entries(), QStringList({"Pengeluaran 31 Mar 2026 Rp40,000", "Iuran Maret 01 Mar 2026 Rp150,000",
                                      "Spidol 15 Feb 2026 Rp20,000"}));
    ts::saveGrab(&window, "cash_book");

    // Filters narrow the list, both ends of the range included; the totals still count everything.
    ASSERT_NO_FATAL_FAILURE(filterBy("", QDate(2026, 3, 1), QDate(2026, 3, 31)));
    ASSERT_TRUE(ts::waitUntil([&] { return entries().size() == 2; }));
    EXPECT_EQ(entries().size(), 2);
    ASSERT_NO_FATAL_FAILURE(filterBy("pengeluaran", QDate(2026, 3, 1), QDate(2026, 3, 31)));
    ASSERT_TRUE(ts::waitUntil([&] { return entries().size() == 1; }));
    EXPECT_EQ(entries(), QStringList({"Pengeluaran 31 Mar 2026 Rp40,000"}));
    ASSERT_NO_FATAL_FAILURE(filterBy("pemasukan", QDate(2026, 2, 1), QDate(2026, 2, 28)));
    ASSERT_TRUE(ts::waitUntil([&] { return entries().isEmpty(); }));
    EXPECT_EQ(text("emptyText"), "Tidak ada transaksi sesuai filter");
    EXPECT_EQ(text("saldoValue"), "Rp90,000");
    ASSERT_NO_FATAL_FAILURE(resetFilters());
    ASSERT_TRUE(ts::waitUntil([&] { return entries().size() > 2; }));

    // Amounts: "10.000" is 10000; "10,000" and "0" are refused; an empty amount stores nothing.
    click(screen()->findChild<toolkit::FloatingActionButton*>("addButton"));
    ASSERT_NO_FATAL_FAILURE(submitForm("10.000", 1));
    EXPECT_TRUE(noticeShows("Transaksi berhasil ditambahkan"));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM class_cash WHERE class_id = '%1' AND amount = 10000 AND type "
                                 "= 'pengeluaran'")
                      .arg(kClassA)),
              "1");
    // A refused amount keeps the form open with what was typed, for the user to mend.
    click(screen()->findChild<toolkit::FloatingActionButton*>("addButton"));
    for (const char* refused : {"10,000", "0"}) {
        ASSERT_NO_FATAL_FAILURE(submitForm(refused));
        EXPECT_TRUE(noticeShows("Jumlah harus angka positif")) << refused;
        ASSERT_NE(dialog(), nullptr) << refused;
        EXPECT_EQ(inDialog<toolkit::TextField>("amountField")->text(), refused);
    }
    // An empty amount closes the form and stores nothing.
    ASSERT_NO_FATAL_FAILURE(submitForm(""));
    ASSERT_TRUE(dialogClosed());
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM class_cash WHERE class_id = '%1'").arg(kClassA)), "4");

    // A write the database refuses keeps the form open with its values and the refusal; once
    // allowed, the same form stores its entry and closes.
    localbase().db().exec("REVOKE INSERT ON class_cash FROM authenticated");
    click(screen()->findChild<toolkit::FloatingActionButton*>("addButton"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    QTest::keyClicks(inDialog<toolkit::TextField>("descriptionField")->lineEdit(), "Kertas");
    ASSERT_NO_FATAL_FAILURE(submitForm("7.500", 1));
    // A line of no prefix of its own: the service's prefix once, before the backend's reason.
    EXPECT_TRUE(ts::waitUntil([&] {
        return notice() == "Gagal menambah data: Anda tidak memiliki akses untuk melakukan tindakan ini.";
    })) << notice().toStdString();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(inDialog<toolkit::TextField>("amountField")->text(), "7.500");
    EXPECT_EQ(inDialog<toolkit::TextField>("descriptionField")->text(), "Kertas");
    EXPECT_EQ(inDialog<toolkit::DropDown>("typePicker")->currentText(), "Pengeluaran");
    EXPECT_TRUE(inDialog<QAbstractButton>("confirmButton")->isEnabled());
    const QSize shown = window.size();
    for (const QSize size : {QSize(1366, 768), QSize(400, 800), shown}) {
        window.resize(size);
        ts::runPosted();
        ts::saveGrab(&window, QStringLiteral("cash_form_refused_%1x%2").arg(size.width()).arg(size.height()));
    }
    localbase().db().exec("GRANT INSERT ON class_cash TO authenticated");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Transaksi berhasil ditambahkan"));
    ASSERT_TRUE(dialogClosed());
    EXPECT_EQ(sql(QStringLiteral("SELECT type || ' ' || amount || ' ' || description FROM class_cash WHERE class_id = "
                                 "'%1' AND amount = 7500")
                      .arg(kClassA)),
              "pengeluaran 7500 Kertas");
    waitCash();

    // Changing the income, then removing it: the balance runs negative on a red card.
    ClassCashModel income;
    for (const ClassCashModel& e : toolkit::read<CashProvider>().transactions())
        if (e.isPemasukan())
            income = e;
    // An entry's own menu: the card of that entry, found anew each time (the list is drawn again after
    // every write).
    const auto fromMenu = [&](const QString& id, const QString& entry) {
        QWidget* card = nullptr;
        ASSERT_TRUE(ts::waitUntil([&] {
            for (QWidget* c : screen()->findChildren<QWidget*>("cashEntry"))
                if (c->isVisible() && c->property("entryId").toString() == id)
                    card = c;
            return card != nullptr;
        }));
        ASSERT_NO_FATAL_FAILURE(ts::scrollIntoView(card));
        click(card->findChild<QAbstractButton*>("entryMenuButton"));
        ASSERT_NO_FATAL_FAILURE(ts::clickMenuEntry(entry));
    };
    ASSERT_NO_FATAL_FAILURE(fromMenu(income.id, QStringLiteral("Edit")));
    ASSERT_NO_FATAL_FAILURE(submitForm("45000"));
    EXPECT_TRUE(noticeShows("Transaksi berhasil diperbarui"));
    EXPECT_TRUE(ts::waitUntil([&] { return text("saldoValue") == "Rp-32,500"; })) << text("saldoValue").toStdString();
    // The entry's menu draws its delete in red.
    for (QWidget* c : screen()->findChildren<QWidget*>("cashEntry"))
        if (c->isVisible() && c->property("entryId").toString() == income.id)
            EXPECT_EQ(ts::popupEntryTones(screen(), c->findChild<QWidget*>("entryMenuButton")),
                      QStringList({"Edit", "Hapus:danger"}));
    ASSERT_NO_FATAL_FAILURE(fromMenu(income.id, QStringLiteral("Hapus")));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    EXPECT_TRUE(dialog()->findChildren<QLabel*>().size() > 0);
    bool asked = false;
    for (QLabel* label : dialog()->findChildren<QLabel*>())
        asked = asked || label->text() == "Yakin ingin menghapus transaksi pemasukan Rp45,000?";
    EXPECT_TRUE(asked);
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Transaksi berhasil dihapus"));
    waitCash();
    EXPECT_EQ(text("saldoValue"), "Rp-77,500");
    EXPECT_FALSE(screen()->findChild<QWidget*>("saldoCard")->property("positive").toBool());
    ts::saveGrab(&window, "cash_book_negative");
}

TEST_F(CashScreenTest, WhoPicksAClassAndWhoIsToldThereIsNone)
{
    // A homeroom teacher without a class and without an office role.
    ASSERT_NE(open("walikosong@t.id", AppRoutes::waliKelasCash), nullptr);
    EXPECT_EQ(text("emptyText"), "Anda belum memiliki kelas");
    EXPECT_FALSE(screen()->findChild<toolkit::FloatingActionButton*>("addButton")->isVisible());
    EXPECT_FALSE(screen()->findChild<QWidget*>("filterAction")->isVisible());
    navigator->pop();
    ts::waitFor(auth->logout());

    // A headmaster who also holds the homeroom role but has no class gets the grid, and may write.
    ASSERT_NE(open("kepala@t.id", AppRoutes::adminCash), nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return screen()->findChildren<QWidget*>("classCard").size() == 3; }, 8000));
    ts::saveGrab(&window, "cash_class_grid");
    // Class cards a little wider than high, as on a phone.
    for (QWidget* card : screen()->findChildren<QWidget*>("classCard"))
        EXPECT_NEAR(double(card->width()) / card->height(), 1.3, 0.02) << card->width() << "x" << card->height();
    QAbstractButton* classB = nullptr;
    for (QWidget* card : screen()->findChildren<QWidget*>("classCard"))
        if (card->property("classId").toString() == kClassB)
            classB = card->findChild<QAbstractButton*>("classCardButton");
    click(classB);
    waitCash();
    EXPECT_EQ(screen()->appBar()->title(), "Kas 7B");
    EXPECT_EQ(entries(), QStringList({"Iuran 7B 02 Mar 2026 Rp5,000"}));
    click(screen()->findChild<toolkit::FloatingActionButton*>("addButton"));
    ASSERT_NO_FATAL_FAILURE(submitForm("7000"));
    EXPECT_TRUE(noticeShows("Transaksi berhasil ditambahkan"));
    EXPECT_TRUE(ts::waitUntil([&] { return text("saldoValue") == "Rp12,000"; })) << text("saldoValue").toStdString();
}

TEST_F(CashScreenTest, AFailedLookUpOfTheHomeroomClassEndsTheSpinnerWithARetry)
{
    localbase().db().exec("REVOKE SELECT ON classes FROM authenticated");
    ASSERT_NE(open("wali@t.id", AppRoutes::waliKelasCash), nullptr);
    EXPECT_TRUE(text("errorText").startsWith("Gagal memuat: ")) << text("errorText").toStdString();
    ts::saveGrab(&window, "cash_lookup_failed");
    localbase().db().exec("GRANT SELECT ON classes TO authenticated");
    click(screen()->findChild<QAbstractButton*>("retryButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return screen()->selectedClass().has_value(); }, 8000));
    waitCash();
    EXPECT_EQ(screen()->appBar()->title(), "Kas 7A");
}

// A refused read of the homeroom class's book is its reason with "Coba Lagi", never "Belum ada
// transaksi" over zero totals; the retry shows the book, and a refresh pressed while a read runs
// reads once more after it, with the filter kept.
TEST_F(CashScreenTest, AFailedReadOfTheBookShowsItsReasonAndARefreshDuringAReadRunsAfterIt)
{
    localbase().db().exec("REVOKE SELECT ON class_cash FROM authenticated");
    ASSERT_NE(open("wali@t.id", AppRoutes::waliKelasCash), nullptr);
    const QString failure = ts::waitForLoadError(screen());
    EXPECT_TRUE(failure.startsWith("Gagal memuat: ")) << failure.toStdString();
    EXPECT_TRUE(noticeShows(failure));
    EXPECT_EQ(text("emptyText"), "(none)");
    EXPECT_EQ(text("saldoValue"), "(none)");
    QWidget* retry = ts::shownRetryAtBothSizes(&window, screen(), QStringLiteral("cash_book_refused"));
    ASSERT_NE(retry, nullptr);

    localbase().db().exec("GRANT SELECT ON class_cash TO authenticated");
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen()->isLoading() && entries().size() == 3; }, 8000));
    EXPECT_EQ(ts::shownRetryButton(screen()), nullptr);

    ASSERT_NO_FATAL_FAILURE(filterBy("pengeluaran", QDate(2026, 2, 1), QDate(2026, 3, 31)));
    ASSERT_TRUE(ts::waitUntil([&] { return entries().size() == 2; }));
    const int before = ts::loadsBegun(screen());
    click(screen()->findChild<QWidget*>("refreshAction"));
    click(screen()->findChild<QWidget*>("refreshAction"));
    ASSERT_TRUE(ts::waitUntil([&] { return ts::loadsBegun(screen()) == before + 2 && !screen()->isLoading(); }));
    waitCash();
    EXPECT_EQ(entries().size(), 2);
}

TEST_F(CashScreenTest, AnOvertakenLoadNeverShowsItsClassAndARefusedChangeStaysAFailure)
{
    // Class A's book is long (several pages), B's short: A's answer comes last.
    localbase().db().exec(QStringLiteral("INSERT INTO class_cash (class_id, date, type, amount) SELECT '%1', "
                                         "date '2025-01-01' + (n % 300), 'pemasukan', 1000 FROM generate_series(1, "
                                         "3000) n")
                              .arg(kClassA));
    signIn(QStringLiteral("admin@t.id"), QString::fromLatin1(ts::kStaffPassword));
    auto& cash = toolkit::read<CashProvider>();
    auto a = cash.loadCash(kClassA);
    auto b = cash.loadCash(kClassB);
    ts::waitFor(std::move(a));
    ts::waitFor(std::move(b));
    ASSERT_EQ(cash.transactions().size(), 1);
    EXPECT_EQ(cash.transactions().first().classId, kClassB);
    EXPECT_EQ(cash.saldo(), 5000);
    EXPECT_FALSE(cash.isLoading());

    // The treasurer may not change a class cash book: the refusal answers with no rows, a failure.
    ts::waitFor(auth->logout());
    ts::createStaff(localbase(), "bendahara@t.id", "Sri", "bendahara");
    signIn(QStringLiteral("bendahara@t.id"), QString::fromLatin1(ts::kStaffPassword));
    const QString entry = cash.transactions().first().id;
    EXPECT_FALSE(ts::waitFor(cash.updateTransaction(entry, {{"amount", 1}})));
    EXPECT_EQ(cash.error().value_or(""), "Gagal mengubah data: data sudah diubah atau dihapus pengguna lain, atau "
                                         "Anda tidak berhak mengubahnya");
    ASSERT_TRUE(cash.failure().has_value());
    EXPECT_EQ(cash.failure()->reason(), "data sudah diubah atau dihapus pengguna lain, atau Anda tidak berhak "
                                        "mengubahnya");
    EXPECT_FALSE(ts::waitFor(cash.deleteTransaction(entry)));
    EXPECT_EQ(sql(QStringLiteral("SELECT amount FROM class_cash WHERE id = '%1'").arg(entry)), "5000");
}

} // namespace

namespace {

TEST_F(CashScreenTest, EntriesReadInIndonesian)
{
    // December, May and August are the months whose Indonesian names differ from the English ones.
    localbase().db().exec(QStringLiteral("INSERT INTO class_cash (class_id, date, type, amount, description) VALUES "
                                         "('%1', '2025-12-17', 'pemasukan', 25000, 'Iuran Desember'), "
                                         "('%1', '2025-05-02', 'pemasukan', 1000, 'Iuran Mei'), "
                                         "('%1', '2025-08-09', 'pengeluaran', 2000, 'Bendera')")
                              .arg(kClassA));
    ASSERT_NE(open("wali@t.id", AppRoutes::waliKelasCash), nullptr);
    const QStringList shown = entries();
    for (const char* line :
         {"Iuran Desember 17 Des 2025 Rp25,000", "Iuran Mei 02 Mei 2025 Rp1,000", "Bendera 09 Agu 2025 Rp2,000"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(line))) << line << " in " << shown.join(" | ").toStdString();
    ts::saveGrab(&window, "cash_book_indonesian");
}

} // namespace
