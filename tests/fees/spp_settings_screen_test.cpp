// The grade price screen offscreen as the treasurer on the small fee school: one row per grade a
// class has, stored prices shown grouped (0 as an empty field), edits saved in the order made (an
// emptied field as 0), a save without edits that writes nothing, a refused save named in the notice
// and the "Error Simpan SPP" dialog with the edits kept, and grades 1 to 6 when no class has one.
#include "config/routes.h"
#include "providers/class_provider.h"
#include "screens/bendahara/spp_settings_screen.h"

#include "fee_school.h"

#include "app_support/screen_fixture.h"
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "localbase/testing/test_server.h"
#include "toolkit/navigator.h"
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

// Drives the grade price screen through key presses and clicks, then checks both what it shows and
// what the database holds. Each test calls open(), which signs in with the account that prepare()
// created and waits until loading ends. From there rows() reads the screen, field() and retype()
// make edits, and prices() reads the table directly, so a save is judged by its stored result and
// not only by its notice. The tests also change rows and grants behind the screen's back to set up
// the next step.
class SppSettingsScreenTest : public ts::ScreenTest<localbase::testing::LocalbaseTest> {
protected:
    localbase::testing::TestServerOptions options() const override
    {
        localbase::testing::TestServerOptions o;
        // Runs after the school's own rows exist, so grade 9 has a stored price of 0 and must open
        // as an empty field.
        o.setupSql = kFeeSchool + QStringLiteral("UPDATE spp_settings SET amount = 0 WHERE grade = 9;");
        return o;
    }
    void prepare() override
    {
        ScreenTest::prepare();
        providers.registerLazy<ClassProvider>();
        m_treasurer = ts::createStaff(localbase(), QStringLiteral("bendahara@t.id"), QStringLiteral("Sri"),
                                      QStringLiteral("bendahara"));
    }
    BendaharaSppSettingsScreen* open()
    {
        signIn(QStringLiteral("bendahara@t.id"), QString::fromLatin1(ts::kStaffPassword));
        navigator->pushNamed(AppRoutes::bendaharaSppSettings);
        auto* screen = qobject_cast<BendaharaSppSettingsScreen*>(navigator->currentPage());
        EXPECT_NE(screen, nullptr);
        // The lambda tests the pointer first, so a failed cast times out here instead of crashing.
        // EXPECT does not stop the test, so null can still be returned and callers assert on it.
        EXPECT_TRUE(ts::waitUntil([&] { return screen && !screen->isBusy(); }, 8000));
        return screen;
    }
    // Each shown row as "<label>=<field text>".
    static QStringList rows(QWidget* screen)
    {
        QStringList shown;
        for (QWidget* row : screen->findChildren<QWidget*>("gradeRow"))
            if (!row->isHidden())
                shown << row->findChild<QLabel*>("gradeLabel")->text() + "="
                             + row->findChild<toolkit::TextField*>("priceField")->prefixText()
                             + row->findChild<toolkit::TextField*>("priceField")->text();
        return shown;
    }
    // Finds the row by its "grade" property. The result is null for a grade without a row, and the
    // callers use it unchecked, so ask only for grades on screen.
    static QLineEdit* field(QWidget* screen, int grade)
    {
        for (QWidget* row : screen->findChildren<QWidget*>("gradeRow"))
            if (row->property("grade").toInt() == grade)
                return row->findChild<toolkit::TextField*>("priceField")->lineEdit();
        return nullptr;
    }
    void retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        // Typing an empty string sends no keys, so without this Backspace retype(edit, "") would
        // leave the old price in place.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    // One "grade:amount:written" entry per stored price, in grade order. The last part is true
    // when updated_by is set, which tells a written row from an untouched one even if its amount
    // is the same.
    QString prices()
    {
        return localbase().db().scalar("SELECT string_agg(grade || ':' || amount::bigint || ':' || "
                                       "(updated_by IS NOT NULL), ',' ORDER BY grade) FROM spp_settings");
    }
    QString m_treasurer;
};

TEST_F(SppSettingsScreenTest, SavesEditedGradesInTheOrderMadeAndKeepsThemWhenRefused)
{
    BendaharaSppSettingsScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(rows(screen), QStringList({"Jenjang 7=Rp 150.000", "Jenjang 9=Rp "}));

    retype(field(screen, 9), "120000");
    EXPECT_EQ(field(screen, 9)->text(), "120.000");
    retype(field(screen, 7), "");
    // Grade 9 was edited before 7, so a list sorted by grade would fail here.
    EXPECT_EQ(screen->edited(), QList<int>({9, 7}));
    ts::saveGrab(&window, "spp_settings");
    click(screen->findChild<QAbstractButton*>("saveButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy(); }, 8000));
    EXPECT_TRUE(noticeShows("Harga SPP per jenjang tersimpan"));
    // Grade 8 has a price but no row on screen, and its false shows the save left it alone.
    EXPECT_EQ(prices(), "7:0:true,8:160000:false,9:120000:true");
    EXPECT_TRUE(screen->edited().isEmpty());

    // Nothing edited: the notice, and nothing written.
    localbase().db().exec("UPDATE spp_settings SET updated_by = NULL");
    click(screen->findChild<QAbstractButton*>("saveAction"));
    EXPECT_TRUE(noticeShows("Harga SPP per jenjang tersimpan"));
    // The amounts alone could not reveal a rewrite of equal values. With updated_by cleared
    // beforehand, one would turn a false into true.
    EXPECT_EQ(prices(), "7:0:false,8:160000:false,9:120000:false");

    // Refused: the notice, the dialog, and the edit kept for the next save.
    localbase().db().exec("REVOKE INSERT, UPDATE ON spp_settings FROM authenticated");
    retype(field(screen, 7), "95000");
    click(screen->findChild<QAbstractButton*>("saveButton"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    EXPECT_EQ(inDialog<QLabel>("dialogTitle")->text(), "Error Simpan SPP");
    EXPECT_TRUE(inDialog<QLabel>("dialogText")->text()
                == "Gagal menyimpan data: Anda tidak memiliki akses untuk melakukan tindakan ini.");
    EXPECT_EQ(notice(), "Gagal menyimpan: Anda tidak memiliki akses untuk melakukan tindakan ini.");
    ts::saveGrab(&window, "spp_settings_refused");
    click(inDialog<QAbstractButton>("closeButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy(); }, 8000));
    // Only 7 is pending: the earlier successful save cleared 9 and 7, and the refusal kept the new
    // edit.
    EXPECT_EQ(screen->edited(), QList<int>({7}));
    localbase().db().exec("GRANT INSERT, UPDATE ON spp_settings TO authenticated");
    click(screen->findChild<QAbstractButton*>("saveButton"));
    EXPECT_TRUE(noticeShows("Harga SPP per jenjang tersimpan"));
    // Stored without retyping once the grant is back, and 9 stays false because only the pending
    // grade is written.
    EXPECT_EQ(prices(), "7:95000:true,8:160000:false,9:120000:false");
}

TEST_F(SppSettingsScreenTest, WithoutAGradedClassOffersGradesOneToSix)
{
    // Must come before open(), which loads the screen. The prices for 7 to 9 remain stored, yet
    // they bring no rows, and grades 1 to 6 have none, so each field is empty.
    localbase().db().exec("UPDATE classes SET grade = NULL");
    BendaharaSppSettingsScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(rows(screen), QStringList({"Jenjang 1=Rp ", "Jenjang 2=Rp ", "Jenjang 3=Rp ", "Jenjang 4=Rp ",
                                         "Jenjang 5=Rp ", "Jenjang 6=Rp "}));
}

} // namespace
