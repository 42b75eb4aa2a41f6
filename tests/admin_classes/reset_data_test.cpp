// The data reset, reached as the demo administrator reaches it: signing in through the form and
// choosing "Reset Data" in the drawer.
//
// The screen: the groups and their options in order, a selection that keeps the order of ticking
// (also through a group's button and "Pilih Semua"), a cancelled question that deletes nothing,
// and a reset whose rows, result lines and "Selesai" are checked against the database. Then the
// fee payments alone (no procedure call, a line without a count, the dialog closed another way
// keeping the screen), a key counted as 0, a failing procedure that leaves its keys' rows and the
// ledger in place, and a failing payment deletion that stops before the ledger; each failure is
// told as a notice.
#include "config/routes.h"
#include "screens/admin/reset_data_screen.h"

#include "app_support/app_sign_in.h"
#include "app_support/screen_reads.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/check_box.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

class ResetDataTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    QString count(const QString& table) { return sql(QStringLiteral("SELECT count(*) FROM ") + table); }

    ResetDataScreen* screen() const { return qobject_cast<ResetDataScreen*>(currentPage()); }
    void openScreen()
    {
        openApp(QSize(440, 900));
        signIn(QStringLiteral("admin@demo.wiramani.id"), kDemoPassword);
        ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminDashboard; }, 30000));
        openFromDrawer(QStringLiteral("Reset Data"));
        ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminResetData; }, 8000));
        ASSERT_NE(screen(), nullptr);
        EXPECT_TRUE(ts::waitForFirstLoad(screen()));
    }
    QWidget* card(const QString& key) const
    {
        for (QWidget* c : screen()->findChildren<QWidget*>(QStringLiteral("optionCard")))
            if (c->property("key").toString() == key)
                return c;
        return nullptr;
    }
    void tick(const QString& key) { click(card(key)->findChild<toolkit::CheckBox*>(QStringLiteral("optionCheck"))); }
    QPushButton* groupButton(const QString& group) const
    {
        for (QWidget* h : screen()->findChildren<QWidget*>(QStringLiteral("groupHeader")))
            if (h->property("group").toString() == group)
                return h->findChild<QPushButton*>(QStringLiteral("groupToggle"));
        return nullptr;
    }
    QStringList ticked() const
    {
        QStringList keys;
        for (const ResetDataScreen::ResetOption& option : ResetDataScreen::options())
            if (card(option.key)->findChild<toolkit::CheckBox*>()->isChecked())
                keys << option.key;
        return keys;
    }
    QPushButton* resetButton() const { return screen()->findChild<QPushButton*>(QStringLiteral("resetButton")); }
    QStringList dialogTexts(const char* name) const
    {
        QStringList texts;
        for (QLabel* label : dialog()->findChildren<QLabel*>(QString::fromLatin1(name)))
            texts << label->text();
        return texts;
    }
    // Presses the bottom button and waits for the question.
    void askToReset()
    {
        click(resetButton());
        ASSERT_NE(ts::waitForDialog(screenWindow()), nullptr);
        ASSERT_EQ(dialog()->objectName(), "resetConfirmDialog");
    }
    // Confirms and waits for the result dialog.
    void confirmAndWaitForResult()
    {
        click(inDialog(QStringLiteral("confirmButton")));
        ASSERT_TRUE(ts::waitUntil(
            [&] { return dialog() && dialog()->objectName() == QStringLiteral("resetResultDialog"); }, 20000));
        ASSERT_TRUE(ts::waitUntil([&] { return dialog()->isVisible(); }));
    }
};

TEST_F(ResetDataTest, TheAdministratorChoosesInOrderConfirmsAndSeesWhatWasRemoved)
{
    ASSERT_NO_FATAL_FAILURE(openScreen());
    QStringList groups;
    for (QLabel* name : screen()->findChildren<QLabel*>(QStringLiteral("groupName")))
        groups << name->text();
    EXPECT_EQ(groups,
              QStringList({"Siswa & Kelas", "Presensi & Ibadah", "Perizinan & BK", "Akademik & Lainnya", "Keuangan"}));
    QStringList cardsShown;
    for (QWidget* c : screen()->findChildren<QWidget*>(QStringLiteral("optionCard")))
        cardsShown << c->property("key").toString();
    EXPECT_EQ(cardsShown.size(), 22);
    EXPECT_EQ(cardsShown.mid(0, 5),
              QStringList({"students", "classes", "books", "book_assignments", "presensi_siswa"}));
    EXPECT_EQ(cardsShown.mid(20), QStringList({"spp_payments", "bendahara_transactions"}));
    EXPECT_EQ(resetButton()->text(), "Pilih data yang akan direset");
    EXPECT_FALSE(resetButton()->isEnabled());
    ts::saveGrab(screen(), QStringLiteral("reset_data"));

    // Ticking "hafalan" and then "students" keeps that order; a group's "Pilih" appends the rest
    // of the group in option order and turns to "Batal", which unticks the whole group.
    tick(QStringLiteral("hafalan"));
    tick(QStringLiteral("students"));
    EXPECT_EQ(screen()->_selectedTables(), QStringList({"hafalan", "students"}));
    EXPECT_EQ(resetButton()->text(), "Reset 2 Item");
    const QString presensi = QStringLiteral("Presensi & Ibadah");
    EXPECT_EQ(groupButton(presensi)->text(), "Pilih");
    click(groupButton(presensi));
    EXPECT_EQ(screen()->_selectedTables(),
              QStringList({"hafalan", "students", "presensi_siswa", "presensi_guru", "ibadah", "ngaji_tahfidz"}));
    EXPECT_EQ(groupButton(presensi)->text(), "Batal");
    tick(QStringLiteral("ibadah"));
    EXPECT_EQ(groupButton(presensi)->text(), "Pilih");
    click(groupButton(presensi));
    EXPECT_EQ(screen()->_selectedTables(),
              QStringList({"hafalan", "students", "presensi_siswa", "presensi_guru", "ngaji_tahfidz", "ibadah"}));
    click(groupButton(presensi));
    EXPECT_EQ(screen()->_selectedTables(), QStringList({"students"}));
    EXPECT_EQ(ticked(), QStringList({"students"}));

    // "Pilih Semua" keeps what is ticked and adds the rest in option order.
    click(screen()->findChild<QPushButton*>(QStringLiteral("selectAllAction")));
    EXPECT_EQ(screen()->_selectedTables().size(), 22);
    EXPECT_EQ(screen()->_selectedTables().mid(0, 3), QStringList({"students", "classes", "books"}));
    EXPECT_EQ(resetButton()->text(), "Reset 22 Item");
    for (const QString& group : ResetDataScreen::groups())
        EXPECT_EQ(groupButton(group)->text(), "Batal") << group.toStdString();
    // The question lists all 22 in a list no taller than two fifths of the window.
    ASSERT_NO_FATAL_FAILURE(askToReset());
    EXPECT_EQ(dialogTexts("confirmItemLabel").size(), 22);
    EXPECT_EQ(dialogTexts("confirmItemLabel").first(), "Siswa & Seluruh Data Terkait");
    EXPECT_LE(inDialog(QStringLiteral("confirmItems"))->height(), screenWindow()->height() * 2 / 5);
    ts::saveGrab(screenWindow(), QStringLiteral("reset_data_confirm_all"));
    click(inDialog(QStringLiteral("cancelButton")));
    for (const QString& group : ResetDataScreen::groups())
        click(groupButton(group));
    EXPECT_EQ(ticked(), QStringList());

    // Three options across the procedure and the ledger; the question lists them in that order.
    tick(QStringLiteral("presensi_guru"));
    tick(QStringLiteral("bendahara_transactions"));
    tick(QStringLiteral("hafalan"));
    const QString teacherRows = count("teacher_attendance");
    const QString memorizations = count("memorizations");
    const QString prayersLearnt = count("doa_memorizations");
    const QString payments = count("spp_payments");
    const QString accounts = count("users") + "/" + count("auth.users") + "/" + count("user_roles");
    ASSERT_NE(teacherRows, "0");
    ASSERT_NE(memorizations, "0");
    ASSERT_NE(count("bendahara_transactions"), "0");
    auto* list = screen()->findChild<QScrollArea*>(QStringLiteral("resetList"));
    ASSERT_NO_FATAL_FAILURE(ts::turnWheelUntil(list->viewport(), -20, [&] {
        return list->verticalScrollBar()->value() == list->verticalScrollBar()->maximum();
    }));
    ts::saveGrab(screenWindow(), QStringLiteral("reset_data_selected"));
    ASSERT_NO_FATAL_FAILURE(askToReset());
    EXPECT_EQ(dialogTexts("confirmItemLabel"), QStringList({"Presensi Guru", "Transaksi Keuangan", "Hafalan"}));
    EXPECT_EQ(inDialog<QPushButton>(QStringLiteral("confirmButton"))->text(), "Reset 3");
    EXPECT_EQ(dialogTexts("confirmWarning"), QStringList({"Akun Admin & Wali Kelas aman. Tidak dapat dibatalkan!"}));
    ts::saveGrab(screenWindow(), QStringLiteral("reset_data_confirm"));
    click(inDialog(QStringLiteral("cancelButton")));
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(count("teacher_attendance"), teacherRows) << "a cancelled question deletes nothing";
    EXPECT_EQ(screen()->_selectedTables(), QStringList({"presensi_guru", "bendahara_transactions", "hafalan"}));

    ASSERT_NO_FATAL_FAILURE(askToReset());
    ASSERT_NO_FATAL_FAILURE(confirmAndWaitForResult());
    EXPECT_EQ(dialogTexts("resultItem"),
              QStringList({"Presensi Guru: " + teacherRows, "Transaksi Keuangan",
                           "Hafalan: " + QString::number(memorizations.toInt() + prayersLearnt.toInt())}));
    EXPECT_EQ(dialogTexts("resultItemAlso"), QStringList()) << "nothing of another option went with these";
    EXPECT_EQ(dialogTexts("resultNote"), QStringList({"Akun aman."}));
    ts::saveGrab(screenWindow(), QStringLiteral("reset_data_result"));
    EXPECT_EQ(count("teacher_attendance"), "0");
    EXPECT_EQ(count("memorizations"), "0");
    EXPECT_EQ(count("doa_memorizations"), "0");
    EXPECT_EQ(count("bendahara_transactions"), "0") << "fee postings too";
    EXPECT_EQ(count("spp_payments"), payments);
    EXPECT_EQ(count("users") + "/" + count("auth.users") + "/" + count("user_roles"), accounts);

    // "Selesai" puts the dashboard in the reset screen's place.
    click(inDialog(QStringLiteral("doneButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminDashboard; }, 8000));
    EXPECT_FALSE(navigator()->routeNames().contains(AppRoutes::adminResetData));
}

// A class reset takes the grades, journals, cards and more with it: the question names those
// options (but not one chosen too), and the result counts what went of each.
TEST_F(ResetDataTest, TheRowsOfOtherOptionsThatGoWithAClassAreNamedAndCounted)
{
    ASSERT_NO_FATAL_FAILURE(openScreen());
    tick(QStringLiteral("classes"));
    tick(QStringLiteral("kas_aset"));
    const int grades = count("grades").toInt() + count("grade_contracts").toInt();
    const int cash = count("class_cash").toInt() + count("class_assets").toInt();
    ASSERT_GT(grades, 0);
    ASSERT_GT(cash, 0);
    ASSERT_NO_FATAL_FAILURE(askToReset());
    EXPECT_EQ(dialogTexts("confirmItemAlso"),
              QStringList({"Ikut terhapus: Distribusi Buku, Presensi Siswa, Bimbingan & BK, Kartu Siswa, Nilai & "
                           "Kontrak, Jurnal, Peringkat"}));
    ASSERT_NO_FATAL_FAILURE(confirmAndWaitForResult());
    const QStringList also = dialogTexts("resultItemAlso");
    EXPECT_TRUE(also.contains(QStringLiteral("Ikut terhapus Nilai & Kontrak: %1").arg(grades)))
        << also.join('|').toStdString();
    // Chosen after the classes, the class cash and assets had already gone with them.
    EXPECT_TRUE(also.contains(QStringLiteral("Ikut terhapus Kas & Aset Kelas: %1").arg(cash)))
        << also.join('|').toStdString();
    EXPECT_TRUE(dialogTexts("resultItem").contains(QStringLiteral("Kas & Aset Kelas: 0")));
    ts::saveGrab(screenWindow(), QStringLiteral("reset_data_result_with_dependents"));
    EXPECT_EQ(count("grades"), "0");
    click(inDialog(QStringLiteral("doneButton")));
}

TEST_F(ResetDataTest, TheFeePaymentsAloneAKeyWithNothingLeftAndTwoFailures)
{
    ASSERT_NO_FATAL_FAILURE(openScreen());
    // The payments alone: no procedure call (it refuses an empty list and this key alike), a line
    // without a count; closing the result without "Selesai" keeps the screen and its selection.
    ASSERT_NE(count("spp_payments"), "0");
    tick(QStringLiteral("spp_payments"));
    ASSERT_NO_FATAL_FAILURE(askToReset());
    ASSERT_NO_FATAL_FAILURE(confirmAndWaitForResult());
    EXPECT_EQ(dialogTexts("resultItem"), QStringList({"Pembayaran SPP"}));
    EXPECT_EQ(count("spp_payments"), "0");
    QTest::keyClick(dialog(), Qt::Key_Escape);
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() == nullptr && !screen()->isLoading(); }, 5000));
    EXPECT_EQ(navigator()->currentRouteName(), AppRoutes::adminResetData);
    EXPECT_EQ(screen()->_selectedTables(), QStringList({"spp_payments"}));

    // A key with nothing left to remove is counted as 0, not left out.
    localbase().db().exec(QStringLiteral("DELETE FROM student_cards"));
    tick(QStringLiteral("spp_payments"));
    tick(QStringLiteral("kartu"));
    ASSERT_NO_FATAL_FAILURE(askToReset());
    ASSERT_NO_FATAL_FAILURE(confirmAndWaitForResult());
    EXPECT_EQ(dialogTexts("resultItem"), QStringList({"Kartu Siswa: 0"}));
    QTest::keyClick(dialog(), Qt::Key_Escape);
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() == nullptr && !screen()->isLoading(); }, 5000));
    tick(QStringLiteral("kartu"));

    // A procedure that fails deletes nothing of its keys (one transaction) and stops before the
    // ledger; the notice carries the service's message.
    localbase().db().exec(QStringLiteral("CREATE FUNCTION public.refuse_delete() RETURNS trigger LANGUAGE plpgsql AS"
                                         " $$ BEGIN RAISE EXCEPTION 'hafalan terkunci'; END $$;"
                                         " CREATE TRIGGER refuse_delete BEFORE DELETE ON public.doa_memorizations"
                                         " FOR EACH ROW EXECUTE FUNCTION public.refuse_delete()"));
    tick(QStringLiteral("presensi_siswa"));
    tick(QStringLiteral("hafalan"));
    tick(QStringLiteral("bendahara_transactions"));
    const QString attendance = count("attendance");
    const QString ledger = count("bendahara_transactions");
    ASSERT_NE(attendance, "0");
    ASSERT_NO_FATAL_FAILURE(askToReset());
    click(inDialog(QStringLiteral("confirmButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Gagal: hafalan terkunci")));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen()->isLoading(); }, 5000));
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(count("attendance"), attendance);
    EXPECT_NE(count("memorizations"), "0");
    EXPECT_EQ(count("bendahara_transactions"), ledger);
    EXPECT_EQ(screen()->_selectedTables(), QStringList({"presensi_siswa", "hafalan", "bendahara_transactions"}));

    // A failed payment deletion comes before the ledger's, whatever the order of ticking, and
    // leaves the ledger untouched.
    localbase().db().exec(QStringLiteral("CREATE FUNCTION public.refuse_payments() RETURNS trigger LANGUAGE plpgsql AS"
                                         " $$ BEGIN RAISE EXCEPTION 'pembayaran terkunci'; END $$;"
                                         " CREATE TRIGGER refuse_payments BEFORE DELETE ON public.spp_payments"
                                         " FOR EACH STATEMENT EXECUTE FUNCTION public.refuse_payments()"));
    tick(QStringLiteral("presensi_siswa"));
    tick(QStringLiteral("hafalan"));
    tick(QStringLiteral("spp_payments"));
    ASSERT_NO_FATAL_FAILURE(askToReset());
    click(inDialog(QStringLiteral("confirmButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Gagal: pembayaran terkunci")));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen()->isLoading(); }, 5000));
    EXPECT_EQ(count("bendahara_transactions"), ledger);
}

} // namespace
