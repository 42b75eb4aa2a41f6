// The homeroom teacher's permission screens offscreen against a local backend, signed in as the
// teacher of 7A: the list with its search, sort, empty texts, deletion and the suspended
// student's return; the new-permission form with its checks, the open-permission refusals and the
// attendance days it writes; the return screen's "Kembali" at the one-minute boundary with the
// clock at the press, its edits and deletion; and the way in through the sign-in form.
#include "attendance/attendance_fixture.h"

#include "config/routes.h"
#include "config/theme.h"
#include "providers/auth_provider.h"
#include "providers/permission_provider.h"
#include "purnama_app.h"
#include "screens/shared/widgets/permission_widgets.h"
#include "screens/wali_kelas/create_permission_screen.h"
#include "screens/wali_kelas/permission_screen.h"
#include "screens/wali_kelas/return_permission_screen.h"
#include "services/musrif_service.h"
#include "services/realtime_service.h"
#include "services/wali_kelas_service.h"
#include "supabase/realtime_channel.h" // the state object's channel pointer
#include "widgets/app_drawer.h"
#include "widgets/load_cycle.h"

#include "app_support/app_sign_in.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "platform/clock.h"
#include "platform/connectivity.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "supabase/supabase_client.h"
#include "support/user_input.h"
#include "toolkit/dialogs.h"
#include "toolkit/fonts.h"
#include "toolkit/navigator.h"
#include "toolkit/notice_host.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace ts = testing_support;
using namespace attendance_tests;

namespace {

const QString kPassword = QString::fromLatin1(ts::kStaffPassword);

// A copy of a screenshot in $PERMISSION_SHOTS_DIR, when it is set, for a look outside the build.
void keep(const QString& path, const QString& name)
{
    const QString dir = qEnvironmentVariable("PERMISSION_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    const QString target = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    // QFile::copy does not overwrite an existing file, so the picture of an earlier run has to go
    // first. Neither result is checked: a folder that cannot be written to leaves no copy and does
    // not fail the test.
    QFile::remove(target);
    QFile::copy(path, target);
}

// A screen standing in for a dashboard: a scaffold with the drawer.
QWidget* dashboardStandIn(const QString& route)
{
    // The drawer is the app's own, so the sign-in test can reach the permissions through it the
    // way a user would. The body just shows the route, enough to recognise the page.
    auto* scaffold = new toolkit::Scaffold;
    scaffold->setBody(new QLabel(route));
    scaffold->setDrawer(new AppDrawer);
    return scaffold;
}

// Each test starts signed in as the homeroom teacher of `klass`, with a dashboard at the bottom of
// the navigator, four students in the class and the clock at 10:00 school time. The helpers fall
// into two groups: permission(), row() and days() go straight to the database, while open(),
// find(), pickVia() and choose() work the screen. Tests set up or check one side against the
// other.
class PermissionScreensTest : public ts::ScreenTest<SchoolTest> {
protected:
    void prepare() override
    {
        ScreenTest::prepare();
        // The date is taken on the school's clock, not the computer's: at 18:30 UTC it is already
        // 01:30 of the next day at UTC+7. It has to be set before the line below, because at()
        // counts from it.
        today = QDateTime::currentDateTimeUtc().toOffsetFromUtc(kSchoolOffset).date();
        clock = std::make_unique<platform::ScopedOverride<platform::ManualClock>>(at(0, 10));
    }
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The provider is registered before any page is pushed, and TearDown() discards it again,
        // so no test sees the permissions another one loaded.
        providers.registerLazy<PermissionProvider>();
        navigator->addRoute(AppRoutes::waliKelasDashboard,
                            [](const QVariant&) { return dashboardStandIn(AppRoutes::waliKelasDashboard); });
        // The dashboard goes in first so that the screens opened on top of it have a page to
        // return to when they close; several tests wait for just that change of route.
        navigator->pushNamed(AppRoutes::waliKelasDashboard);
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so a failed sign-in is
        // reported once instead of as a row of missing widgets.
        ASSERT_TRUE(ts::waitFor(auth->login(kHomeroom, kPassword)));

        // Rania is added before Citra, so a list sorted by name differs from one in order of
        // insertion. The screens show the student numbers padded to six digits: "1001" appears as
        // 001001.
        ani = student(QStringLiteral("Ani Rahma"), klass, QStringLiteral("1001"));
        budi = student(QStringLiteral("Budi Santoso"), klass, QStringLiteral("1002"));
        rania = student(QStringLiteral("Rania Putri"), klass, QStringLiteral("1003"));
        citra = student(QStringLiteral("Citra Lestari"), klass, QStringLiteral("1004"));
    }
    void TearDown() override
    {
        // The screens close first, while the provider, the session and the clock they may still
        // use exist. The clock override ends before the base class cleans up.
        closeScreens();
        providers.discard<PermissionProvider>();
        session.reset();
        clock.reset();
        ScreenTest::TearDown();
    }

    // The first star goes through the unique_ptr, the second through the override to the clock it
    // holds. Tests set this clock before opening a screen or pressing a button, so times the app
    // takes from it are known to the second.
    platform::ManualClock& theClock() { return **clock; }
    // A time on the school's clock (UTC+7): the forms show and take the school's times, whatever
    // zone the computer running the tests is set to.
    static constexpr int kSchoolOffset = 7 * 3600;
    QDateTime at(int daysFromToday, int h, int m = 0, int s = 0) const
    {
        // A fixed offset is used instead of the local zone, so at(-1, 11, 15) is yesterday 11:15
        // at the school and 04:15 UTC on any computer. Minus signs count days back from `today`.
        return QDateTime(today.addDays(daysFromToday), QTime(h, m, s), QTimeZone(kSchoolOffset));
    }
    // The model's own conversion is used, so the times in rows and queries written here have the
    // same form as the app's.
    static QString utc(const QDateTime& t) { return PermissionRequestModel::toUtcText(t); }

    // A permission row written as the owner: `back` none leaves it waiting.
    QString permission(const QString& studentId, const QString& reason, const QDateTime& departure,
                       const QDateTime& expected, std::optional<QDateTime> back = std::nullopt,
                       const QString& status = QStringLiteral("menunggu"), int lateMinutes = 0,
                       const QString& companion = QStringLiteral("NULL, NULL, NULL"))
    {
        // Status and lateness are stored as passed, not worked out from the times, so the caller
        // must give values that fit each other. Without `back`, the late minutes are NULL whatever
        // was passed. `companion` goes into the statement as it stands and must be three SQL
        // values, with quotes around its texts. The insert writes the permission alone, no
        // attendance days, and returns the new id.
        return scalar(
            QStringLiteral("INSERT INTO permission_requests (student_id, reason, departure_time,"
                           " expected_return_time, actual_return_time, status, late_minutes, companion_type,"
                           " companion_detail, companion_name, created_by) VALUES ('%1', '%2', '%3', '%4', %5,"
                           " '%6', %7, %8, '%9') RETURNING id")
                .arg(studentId, reason, utc(departure), utc(expected),
                     back ? QLatin1Char('\'') + utc(*back) + QLatin1Char('\'') : QStringLiteral("NULL"), status,
                     back ? QString::number(lateMinutes) : QStringLiteral("NULL"), companion, homeroom));
    }
    QString row(const QString& id, const QString& columns)
    {
        // `columns` can be any SQL expression, so one call can join several columns with || or ask
        // for count(*) once a row is gone. Two PostgreSQL habits matter to the expected texts:
        // joining anything with NULL gives NULL, and a boolean on its own reads "t" but joined to
        // text reads "true".
        return scalar(QStringLiteral("SELECT %1 FROM permission_requests WHERE id = '%2'").arg(columns, id));
    }
    // The student's attendance days as "<days from today>=<status>", in date order.
    QString days(const QString& studentId)
    {
        // Subtracting two dates gives a whole number of days, so the result does not depend on
        // when the test runs: a trip from yesterday to today reads "-1=pulang_sakit
        // 0=pulang_sakit". Without any rows string_agg gives NULL, which the tests compare with an
        // empty QString.
        return scalar(QStringLiteral("SELECT string_agg((date - '%1'::date)::text || '=' || status, ' ' ORDER BY date)"
                                     " FROM attendance WHERE student_id = '%2'")
                          .arg(today.toString(Qt::ISODate), studentId));
    }

    // Opens `route` and waits until its loads have arrived.
    QWidget* open(const QString& route, const QVariant& argument = {})
    {
        // The first wait covers the screen's first load, the second anything that still shows as
        // loading after it. They are expectations, not assertions, because GoogleTest's ASSERT
        // macros cannot be used in a function that returns a value; the test therefore goes on
        // after a timeout and checks the returned page itself.
        navigator->pushNamed(route, argument);
        EXPECT_TRUE(ts::waitForFirstLoad(page(), 8000));
        EXPECT_TRUE(ts::waitUntil([this] { return !loadingShown(); }, 8000));
        return page();
    }
    // The namespace is needed: inside the class the plain name means this member, which takes no
    // argument and hides the helper.
    bool loadingShown() const { return testing_support::loadingShown(page()); }
    QWidget* page() const { return navigator->currentPage(); }
    // Looks in the page that is current at the moment of the call, so the same name can give
    // another widget after a change of route. Hidden widgets are found too, and a name that is not
    // there gives null; tests rely on both.
    template <typename T = QWidget> T* find(const QString& name) const { return page()->findChild<T*>(name); }
    QList<QWidget*> shown(const QString& name) const
    {
        // findChildren also returns hidden widgets and follows the object tree, not the layout.
        // Both are corrected here: hidden ones are dropped and the rest sorted by their height on
        // the screen.
        QList<QWidget*> list;
        for (QWidget* w : page()->findChildren<QWidget*>(name))
            if (w->isVisible())
                list << w;
        // In the order they stand on screen.
        std::sort(list.begin(), list.end(),
                  [](QWidget* a, QWidget* b) { return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y(); });
        return list;
    }
    QStringList titles() const
    {
        // Gives "name/izin" or "name/skorsing", permissions first and suspensions after them, so
        // this is not the order on screen. It serves to tell the two kinds apart; orderedTitles()
        // is the one for checking order.
        QStringList texts;
        for (QWidget* card : shown(QStringLiteral("permissionCard")) + shown(QStringLiteral("skorsingCard")))
            texts << card->findChild<QLabel*>(QStringLiteral("cardTitle"))->text() + QLatin1Char('/')
                         + (card->objectName() == QStringLiteral("skorsingCard") ? QStringLiteral("skorsing")
                                                                                 : QStringLiteral("izin"));
        return texts;
    }
    QStringList orderedTitles() const
    {
        // Each of the two lists is sorted by itself, but one after the other they are not, so the
        // joined list is sorted again. Without that a suspension would always come after the
        // permissions, wherever its card stands.
        QList<QWidget*> cards = shown(QStringLiteral("permissionCard")) + shown(QStringLiteral("skorsingCard"));
        std::sort(cards.begin(), cards.end(),
                  [](QWidget* a, QWidget* b) { return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y(); });
        QStringList texts;
        for (QWidget* card : cards)
            texts << card->findChild<QLabel*>(QStringLiteral("cardTitle"))->text();
        return texts;
    }
    QWidget* cardOf(const QString& title, const QString& kind = QStringLiteral("permissionCard")) const
    {
        // A student can have a permission card and a suspension card at once, as Rania does, so
        // the kind has to be given to reach the right one. Of several cards of one kind the
        // topmost wins. No match gives nullptr, which callers must check before using a card that
        // may be gone.
        for (QWidget* card : shown(kind))
            if (card->findChild<QLabel*>(QStringLiteral("cardTitle"))->text() == title)
                return card;
        return nullptr;
    }
    void clickIn(QDialog* d, const char* name, int settleMs = 0)
    {
        // A fatal failure leaves this helper alone, not the test that called it. The test goes on
        // with its next line, so later checks may fail as a result of this one.
        ASSERT_NE(d, nullptr);
        click(d->findChild<QWidget*>(QString::fromLatin1(name)), settleMs);
    }
    // Answers the date picker and then the time picker that a box opened.
    void pick(const QDateTime& value)
    {
        // The date has to be answered before the time, in the order in which the box opens its
        // pickers. The wrappers stop here when the first one fails; a plain call would go on to
        // answer a picker that never opened.
        ASSERT_NO_FATAL_FAILURE(ts::answerDatePicker(&window, value.date()));
        ASSERT_NO_FATAL_FAILURE(ts::answerTimePicker(&window, value.time()));
    }
    void pickVia(const QString& boxName, const QDateTime& value)
    {
        // Works a whole date-and-time box: opens it, answers both pickers and makes sure no dialog
        // stays open, since one left behind would get in the way of the next click.
        click(find(boxName));
        ASSERT_NO_FATAL_FAILURE(pick(value));
        ASSERT_TRUE(dialogClosed());
    }
    static void choose(toolkit::DropDown* field, const QString& text)
    {
        ASSERT_NE(field, nullptr);
        // findText gives -1 for a text that is not in the list. Asserting on it, with the text in
        // the message, shows which entry was missing instead of choosing by a bad index.
        const int index = field->comboBox()->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(field, index));
    }
    void shot(const QString& name)
    {
        // Events still waiting in the queue are run first, so that changes just made are in the
        // picture.
        ts::runPosted();
        keep(ts::saveGrab(&window, name), name);
    }
    PermissionProvider& state() { return providers.read<PermissionProvider>(); }

    std::unique_ptr<platform::ScopedOverride<platform::ManualClock>> clock;
    QDate today;
    QString ani, budi, rania, citra;
};

// ---- The list ------------------------------------------------------------------------------------

TEST_F(PermissionScreensTest, TheListSearchesPermissionsAndSuspensionsSortsAndDeletesReturnedOnes)
{
    auto* screen = qobject_cast<PermissionScreen*>(open(AppRoutes::waliKelasPermissions));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->appBar()->title(), "Perizinan Siswa");
    EXPECT_EQ(screen->classId(), klass);
    // The same label serves both empty lists, "no permissions yet" and "nothing found for this
    // search", so the pointer is kept and its text checked again further down.
    auto* empty = find<QLabel>(QStringLiteral("emptyText"));
    ASSERT_TRUE(ts::waitUntil([&] { return empty->isVisible(); }));
    EXPECT_EQ(empty->text(), "Belum ada izin");
    EXPECT_TRUE(screen->floatingActionButton()->isVisible());

    // Ani came back 90 minutes late with her mother; Budi is away; Rania is suspended and was
    // back on time from an earlier trip; Citra went with a teacher.
    const QString late = permission(ani, "sakit", at(-2, 8), at(-2, 10), at(-2, 11, 30), "terlambat", 90,
                                    "'orang_tua', 'ibu', 'Ibu Sari'");
    // Budi is the one without a return, so his late minutes are stored as NULL and his card must
    // show neither a lateness nor a delete button.
    permission(budi, "pangkas", at(0, 8, 15), at(0, 11), std::nullopt, "menunggu", 0, "'sendiri', NULL, NULL");
    permission(rania, "keperluan", at(-5, 13), at(-5, 16), at(-5, 15), "tepat_waktu", 0, "'teman', NULL, ''");
    permission(citra, "acara_keluarga", at(-3, 9), at(-3, 12), at(-3, 12), "tepat_waktu", 0,
               "'guru', NULL, 'Ust. Hendra'");
    // A student of another class has nothing to do with this list.
    const QString zaki = student(QStringLiteral("Zaki Lain"), otherClass, QStringLiteral("2001"));
    // Three suspensions, of which one may show: Rania's is running in this class, Zaki's runs in
    // another class, and Budi's is finished. With the four permissions that makes five cards.
    sql(QStringLiteral(
            "INSERT INTO bk_skorsing (student_id, class_id, tanggal_mulai, tanggal_selesai, alasan, status)"
            " VALUES ('%1', '%2', '%3', '%4', 'Berkelahi', 'aktif'), ('%5', '%6', '%3', '%4', NULL, 'aktif'),"
            " ('%7', '%2', '%3', '%4', NULL, 'selesai')")
            .arg(rania, klass, today.addDays(-1).toString(Qt::ISODate), today.addDays(2).toString(Qt::ISODate), zaki,
                 otherClass, budi));
    // The count is taken before the key press. Waiting just for "not loading" could succeed before
    // the reload had begun; a higher count shows that a new load started, and the second half that
    // it ended.
    const int loads = screen->loads()->loadsBegun();
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(screen, Qt::Key_F5));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->loads()->loadsBegun() > loads && !screen->loads()->isLoading(); }));
    // The inserts also reach the screen as changes, whose reload can still be running.
    const QStringList expected({"Ani Rahma", "Budi Santoso", "Citra Lestari", "Rania Putri", "Rania Putri"});
    // Rania stands twice, once with her old permission and once with her suspension: both kinds
    // are sorted together by name.
    EXPECT_TRUE(ts::waitUntil([&] { return orderedTitles() == expected; }, 10000))
        << orderedTitles().join(u'|').toStdString();

    // The late card: its lateness, the companion, the status chip and the delete button.
    QWidget* lateCard = cardOf(QStringLiteral("Ani Rahma"));
    ASSERT_NE(lateCard, nullptr);
    // Due at 10:00 and back at 11:30 is 90 minutes, shown as 1 hour and 30 minutes.
    EXPECT_EQ(lateCard->findChild<QLabel*>(QStringLiteral("cardLate"))->text(), "Terlambat 1 jam 30 menit");
    EXPECT_EQ(lateCard->findChild<QLabel*>(QStringLiteral("cardCompanion"))->text(),
              "Pergi dengan: Orang Tua - Ibu - Ibu Sari");
    EXPECT_EQ(lateCard->findChild<QLabel*>(QStringLiteral("cardReason"))->text(),
              "Sakit — " + at(-2, 8).toString("dd/MM HH:mm"));
    EXPECT_EQ(lateCard->findChild<QLabel*>(QStringLiteral("statusChipText"))->text(), "Terlambat");
    EXPECT_NE(lateCard->findChild<QWidget*>(QStringLiteral("deletePermissionButton")), nullptr);
    // A waiting permission has no delete button here.
    QWidget* waiting = cardOf(QStringLiteral("Budi Santoso"));
    EXPECT_EQ(waiting->findChild<QWidget*>(QStringLiteral("deletePermissionButton")), nullptr);
    EXPECT_EQ(waiting->findChild<QLabel*>(QStringLiteral("statusChipText"))->text(), "Menunggu Kembali");
    EXPECT_EQ(waiting->findChild<QLabel*>(QStringLiteral("cardCompanion"))->text(), "Pergi dengan: Sendiri");
    // Rania's companion has a type but a blank name; the card then shows the type alone, without a
    // dash and nothing behind it.
    EXPECT_EQ(cardOf(QStringLiteral("Rania Putri"))->findChild<QLabel*>(QStringLiteral("cardCompanion"))->text(),
              "Pergi dengan: Teman");
    QWidget* suspended = cardOf(QStringLiteral("Rania Putri"), QStringLiteral("skorsingCard"));
    ASSERT_NE(suspended, nullptr);
    EXPECT_EQ(suspended->findChild<QLabel*>(QStringLiteral("cardClass"))->text(), "7A  •  001003");
    EXPECT_EQ(suspended->findChild<QLabel*>(QStringLiteral("cardDays"))->text(),
              today.addDays(-1).toString("dd/MM/yyyy") + " – " + today.addDays(2).toString("dd/MM/yyyy"));
    EXPECT_EQ(suspended->findChild<QLabel*>(QStringLiteral("cardAlasan"))->text(), "Alasan: Berkelahi");
    shot(QStringLiteral("permission_list"));

    // Search, in any case, over permissions and suspensions alike.
    auto* search = find<toolkit::TextField>(QStringLiteral("searchField"));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(search, QStringLiteral("ANI")));
    // "ANI" is found inside names, not just at their start: it matches Ani and also R-ani-a, who
    // has two cards, so three remain.
    EXPECT_TRUE(ts::waitUntil([&] { return orderedTitles().size() == 3; }));
    EXPECT_EQ(orderedTitles(), QStringList({"Ani Rahma", "Rania Putri", "Rania Putri"}));
    EXPECT_EQ(titles().filter("skorsing").size(), 1);
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(search, QStringLiteral("Xyz")));
    EXPECT_TRUE(ts::waitUntil([&] { return empty->isVisible(); }));
    EXPECT_TRUE(empty->isVisible());
    // The text repeats the search as it was typed, capital letter included, although the
    // comparison ignores case.
    EXPECT_EQ(empty->text(), "Tidak ada data untuk \"Xyz\"");
    click(search->findChild<QWidget*>(QStringLiteral("clearSearchButton")));
    EXPECT_TRUE(ts::waitUntil([&] { return search->text().isEmpty() && orderedTitles().size() == 5; }));

    // Z to A and back; the button is blue while it sorts backwards.
    auto* sort = find<toolkit::IconButton>(QStringLiteral("sortButton"));
    // The button's usual colour is read before the first press, so the check after the second
    // press does not depend on the theme's value.
    const QColor normal = sort->palette().color(QPalette::Active, QPalette::ButtonText);
    click(sort);
    EXPECT_TRUE(ts::waitUntil([&] {
        return orderedTitles()
               == QStringList({"Rania Putri", "Rania Putri", "Citra Lestari", "Budi Santoso", "Ani Rahma"});
    }));
    EXPECT_EQ(sort->toolTip(), "Urut Z-A");
    EXPECT_EQ(sort->palette().color(QPalette::Active, QPalette::ButtonText), QColor(0x21, 0x96, 0xF3));
    click(sort);
    EXPECT_TRUE(ts::waitUntil([&] { return orderedTitles().value(0) == "Ani Rahma"; }));
    EXPECT_EQ(sort->toolTip(), "Urut A-Z");
    EXPECT_EQ(sort->palette().color(QPalette::Active, QPalette::ButtonText), normal);

    // Deleting asks first; "Batal" keeps the permission.
    click(cardOf(QStringLiteral("Ani Rahma"))->findChild<QWidget*>(QStringLiteral("deletePermissionButton")));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), "Hapus Izin");
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("dialogMessage"))->text(), "Hapus izin untuk Ani Rahma?");
    clickIn(dialog(), "cancelButton");
    // The count is read from the database, because a card still on screen would not prove that the
    // row is still stored.
    EXPECT_EQ(row(late, "count(*)"), "1");
    // The card is looked up again for each press instead of reusing `lateCard`, so the test does
    // not depend on a card widget living through the searches and sorts above.
    click(cardOf(QStringLiteral("Ani Rahma"))->findChild<QWidget*>(QStringLiteral("deletePermissionButton")));
    clickIn(dialog(), "confirmButton", 600);
    EXPECT_TRUE(ts::waitUntil([&] { return row(late, "count(*)") == "0"; }));
    EXPECT_EQ(notice(), "Izin berhasil dihapus");
    EXPECT_TRUE(ts::waitUntil([&] { return cardOf(QStringLiteral("Ani Rahma")) == nullptr; }));
}

// A read of the permissions the backend refuses: the list's error with "Coba Lagi", one load and
// no second behind it; the retry, once the backend answers again, lists the permissions.
TEST_F(PermissionScreensTest, ARefusedLoadShowsTheErrorWithARetryAndRunsOnce)
{
    // A permission is stored first, so an empty screen would be wrong: the error must not be
    // mistaken for a class without permissions.
    permission(budi, "pangkas", at(0, 8, 15), at(0, 11), std::nullopt, "menunggu", 0, "'sendiri', NULL, NULL");
    // The app's requests run with the signed-in role, so they lose the table while this fixture's
    // own SQL still works and can grant it back. The grant is restored by the test itself before
    // the retry.
    sql(QStringLiteral("REVOKE SELECT ON permission_requests FROM authenticated"));
    auto* screen = qobject_cast<PermissionScreen*>(open(AppRoutes::waliKelasPermissions));
    ASSERT_NE(screen, nullptr);
    auto* error = find<QLabel>(QStringLiteral("errorText"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(ts::waitUntil([&] { return error->isVisible(); }));
    EXPECT_TRUE(error->text().contains("Anda tidak memiliki akses untuk melakukan tindakan ini."))
        << error->text().toStdString();
    EXPECT_TRUE(shown(QStringLiteral("permissionCard")).isEmpty());
    // A read that failed says nothing about how many permissions there are, so the text for an
    // empty list must stay hidden.
    EXPECT_FALSE(find(QStringLiteral("emptyText"))->isVisible());
    ts::settle(300); // time for a second load that must not begin
    EXPECT_EQ(screen->loads()->loadsBegun(), 1);
    EXPECT_FALSE(screen->loads()->isLoading());

    sql(QStringLiteral("GRANT SELECT ON permission_requests TO authenticated"));
    click(find(QStringLiteral("retryButton")));
    EXPECT_TRUE(ts::waitUntil([&] { return shown(QStringLiteral("permissionCard")).size() == 1; }));
    // One load for opening and one for the retry. An exact count also catches a retry that starts
    // two.
    EXPECT_EQ(screen->loads()->loadsBegun(), 2);
}

TEST_F(PermissionScreensTest, TheFormsRefusedClassLookupShowsItsReasonAndItsRetryOpensTheForm)
{
    sql(QStringLiteral("REVOKE SELECT ON classes FROM authenticated"));
    auto* screen = qobject_cast<CreatePermissionScreen*>(open(AppRoutes::waliKelasCreatePermission));
    ASSERT_NE(screen, nullptr);
    // Waits for the failed load and returns the text shown on the screen, which the next checks
    // compare with the notice.
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal memuat: ")) << failure.toStdString();
    EXPECT_TRUE(noticeShows(failure));
    // Without its class the form has no students to offer, so it shows no save button until a load
    // has succeeded.
    EXPECT_FALSE(find(QStringLiteral("saveButton"))->isVisible());
    QWidget* retry = ts::shownRetryButton(screen);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(static_cast<QPushButton*>(retry)->text(), "Coba Lagi");

    sql(QStringLiteral("GRANT SELECT ON classes TO authenticated"));
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && find(QStringLiteral("saveButton"))->isVisible(); }));
    EXPECT_EQ(screen->classId(), klass);
    // The four students SetUp() added to the class. The retry has to load them along with the
    // class, not just remove the error.
    EXPECT_EQ(find<toolkit::DropDown>(QStringLiteral("studentField"))->comboBox()->count(), 4);
}

TEST_F(PermissionScreensTest, ARefusedReadOfOnePermissionShowsItsReasonNotNotFoundAndItsRetryOpensIt)
{
    // The permission exists, so "not found" would be a false answer; the read below fails for lack
    // of rights, and the screen has to keep the two cases apart.
    const QString id = permission(ani, "pangkas", at(0, 8), at(0, 10));
    sql(QStringLiteral("REVOKE SELECT ON permission_requests FROM authenticated"));
    // The route is pushed directly because the load is meant to fail; the wait for its error below
    // takes the place of open()'s waits.
    navigator->pushNamed(AppRoutes::waliKelasReturnPermission, id);
    auto* screen = qobject_cast<ReturnPermissionScreen*>(page());
    ASSERT_NE(screen, nullptr);
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal memuat: ")) << failure.toStdString();
    EXPECT_TRUE(noticeShows(failure));
    EXPECT_FALSE(find(QStringLiteral("notFoundText"))->isVisible()) << "a refused read is not a missing permission";
    QWidget* retry = ts::shownRetryButton(screen);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(static_cast<QPushButton*>(retry)->text(), "Coba Lagi");

    sql(QStringLiteral("GRANT SELECT ON permission_requests TO authenticated"));
    click(retry);
    // Both conditions are needed: the permission must have arrived and the load must be over
    // before the fields are compared.
    ASSERT_TRUE(ts::waitUntil([&] { return screen->permission().has_value() && !screen->isLoading(); }));
    EXPECT_EQ(screen->permission()->id, id);
    EXPECT_EQ(find<QLabel>(QStringLiteral("studentName"))->text(), "Ani Rahma");
    EXPECT_TRUE(find(QStringLiteral("studentName"))->isVisible());
}

TEST_F(PermissionScreensTest, ASuspendedStudentsReturnIsPickedBetweenTheFirstDayAndThirtyDaysAhead)
{
    // This one began three days ago and ends tomorrow, so today lies inside it. The other begins
    // in four days, so today lies before its first day. The picker has to open differently for the
    // two.
    const QString running =
        scalar(QStringLiteral("INSERT INTO bk_skorsing (student_id, class_id, tanggal_mulai,"
                              " tanggal_selesai, status) VALUES ('%1', '%2', '%3', '%4', 'aktif')"
                              " RETURNING id")
                   .arg(rania, klass, today.addDays(-3).toString(Qt::ISODate), today.addDays(1).toString(Qt::ISODate)));
    // One that starts later opens on its own first day.
    sql(QStringLiteral("INSERT INTO bk_skorsing (student_id, class_id, tanggal_mulai, tanggal_selesai, status)"
                       " VALUES ('%1', '%2', '%3', '%4', 'aktif')")
            .arg(citra, klass, today.addDays(4).toString(Qt::ISODate), today.addDays(6).toString(Qt::ISODate)));
    open(AppRoutes::waliKelasPermissions);
    ASSERT_TRUE(ts::waitUntil([&] { return shown(QStringLiteral("skorsingCard")).size() == 2; }));
    // No permissions, but the suspensions are listed: no "Belum ada izin".
    EXPECT_FALSE(find(QStringLiteral("emptyText"))->isVisible());

    click(cardOf(QStringLiteral("Citra Lestari"), QStringLiteral("skorsingCard"))
              ->findChild<QWidget*>(QStringLiteral("skorsingReturnButton")));
    auto* later = qobject_cast<toolkit::DatePickerDialog*>(dialog());
    ASSERT_NE(later, nullptr);
    // The picker opens on today unless the suspension has not begun yet; then it opens on the
    // first day, here four days ahead, because today would be outside the range.
    EXPECT_EQ(later->selectedDate(), today.addDays(4));
    clickIn(later, "pickerCancelButton");
    EXPECT_EQ(dialog(), nullptr);

    QWidget* button = cardOf(QStringLiteral("Rania Putri"), QStringLiteral("skorsingCard"))
                          ->findChild<QWidget*>(QStringLiteral("skorsingReturnButton"));
    EXPECT_EQ(button->toolTip(), "Kembali");
    click(button);
    auto* picker = qobject_cast<toolkit::DatePickerDialog*>(dialog());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->findChild<QLabel*>(QStringLiteral("pickerHelpText"))->text(), "Tanggal Siswa Kembali");
    EXPECT_EQ(picker->minimumDate(), today.addDays(-3));
    // The latest day counts from today, not from the planned end, which is tomorrow here: a
    // student may come back later than planned.
    EXPECT_EQ(picker->maximumDate(), today.addDays(30));
    EXPECT_EQ(picker->selectedDate(), today);
    // Days outside the range take no tap.
    for (const QDate& refused : {today.addDays(31), today.addDays(-4)}) {
        // The selection has to stay on today after a tap one day past either end, which also shows
        // that both limits are part of the range.
        ASSERT_NO_FATAL_FAILURE(ts::clickDay(picker, refused));
        EXPECT_EQ(picker->selectedDate(), today) << refused.toString(Qt::ISODate).toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(ts::clickDay(picker, today.addDays(-1)));
    ASSERT_EQ(picker->selectedDate(), today.addDays(-1));
    clickIn(picker, "pickerOkButton");
    // The stored day is the picked one, yesterday, not the day of the press, and the row keeps the
    // teacher who recorded it.
    EXPECT_TRUE(ts::waitUntil([&] {
        return scalar(QStringLiteral("SELECT status || ',' || tanggal_kembali || ',' || dikembalikan_oleh FROM"
                                     " bk_skorsing WHERE id = '%1'")
                          .arg(running))
               == "selesai," + today.addDays(-1).toString(Qt::ISODate) + "," + homeroom;
    }));
    EXPECT_TRUE(noticeShows("Skorsing selesai, siswa kembali")) << notice().toStdString();
    EXPECT_TRUE(ts::waitUntil([&] { return shown(QStringLiteral("skorsingCard")).size() == 1; }));

    // Citra's return recorded meanwhile by someone else: the teacher is told so and the row stays.
    const QString recorded = QStringLiteral("selesai,") + today.addDays(5).toString(Qt::ISODate);
    const auto citraRow = [&] {
        // Joining with a NULL would make the whole text NULL, so the last part is wrapped in
        // coalesce. The update below names nobody who recorded the return, so the expected text
        // ends after the date.
        return scalar(QStringLiteral("SELECT status || ',' || tanggal_kembali || coalesce(',' || dikembalikan_oleh, '')"
                                     " FROM bk_skorsing WHERE student_id = '%1'")
                          .arg(citra));
    };
    sql(QStringLiteral("UPDATE bk_skorsing SET status = 'selesai', tanggal_kembali = '%1' WHERE student_id = '%2'")
            .arg(today.addDays(5).toString(Qt::ISODate), citra));
    // The card is pressed straight after the update, with no wait between them, while the screen
    // still lists the suspension as running.
    click(cardOf(QStringLiteral("Citra Lestari"), QStringLiteral("skorsingCard"))
              ->findChild<QWidget*>(QStringLiteral("skorsingReturnButton")));
    auto* again = qobject_cast<toolkit::DatePickerDialog*>(dialog());
    ASSERT_NE(again, nullptr);
    // The picker is confirmed on the day it opened with. For Citra that is four days ahead, while
    // the return already recorded is five days ahead, so a row that was overwritten would differ
    // from `recorded`.
    clickIn(again, "pickerOkButton", 600);
    EXPECT_TRUE(noticeShows(QStringLiteral("Kembalinya siswa sudah dicatat sebelumnya.")));
    EXPECT_EQ(citraRow(), recorded);
}

// ---- The new-permission form ---------------------------------------------------------------------

struct CompanionCase {
    const char* type;
    // Null means the field is left unchosen; an empty text would be looked up as an entry.
    const char* detail;
    const char* name;
    const char* message; // under the type, detail and name fields
};

TEST_F(PermissionScreensTest, TheFormChecksItsFieldsAndTheCompanionRules)
{
    // The clock is set before the form opens, because the form takes its two starting times from
    // it: the departure is the time of opening and the expected return two hours later.
    theClock().set(at(0, 8, 0, 0));
    // The form is reached through the list so that there is a list to go back to; the successful
    // save at the end waits for that route.
    open(AppRoutes::waliKelasPermissions);
    click(find(QStringLiteral("createPermissionButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator->currentRouteName() == AppRoutes::waliKelasCreatePermission; }));
    auto* screen = qobject_cast<CreatePermissionScreen*>(page());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading(); }));
    EXPECT_EQ(screen->appBar()->title(), "Buat Izin");
    // Opened at 08:00: today 08:00 and today 10:00.
    EXPECT_EQ(find<DateTimeBox>(QStringLiteral("departureTimeBox"))->text(), at(0, 8).toString("dd/MM/yyyy HH:mm"));
    EXPECT_EQ(find<DateTimeBox>(QStringLiteral("expectedReturnTimeBox"))->text(),
              at(0, 10).toString("dd/MM/yyyy HH:mm"));
    auto* students = find<toolkit::DropDown>(QStringLiteral("studentField"));
    // The whole list is compared, so the order by name, the padded numbers and the absence of
    // other entries are checked together.
    QStringList entries;
    for (int i = 0; i < students->count(); ++i)
        entries << students->comboBox()->itemText(i);
    EXPECT_EQ(entries, QStringList({"Ani Rahma (001001)", "Budi Santoso (001002)", "Citra Lestari (001004)",
                                    "Rania Putri (001003)"}));

    auto* type = find<toolkit::DropDown>(QStringLiteral("companionTypeField"));
    auto* detail = find<toolkit::DropDown>(QStringLiteral("companionDetailField"));
    auto* name = find<toolkit::TextField>(QStringLiteral("companionNameField"));
    auto* save = find<toolkit::Button>(QStringLiteral("saveButton"));
    // Neither field shows until a type of companion is chosen that needs it: parents need both, a
    // teacher or friend the name alone, and "Sendiri" neither.
    EXPECT_FALSE(detail->isVisible());
    EXPECT_FALSE(name->isVisible());

    // Nothing chosen: every field says what is missing, nothing is written.
    click(save);
    EXPECT_EQ(students->errorText(), "Pilih siswa");
    EXPECT_EQ(find<toolkit::DropDown>(QStringLiteral("reasonField"))->errorText(), "Pilih alasan");
    EXPECT_EQ(type->errorText(), "Pilih pendamping");
    EXPECT_EQ(detail->errorText(), "") << "a hidden field carries no message";
    EXPECT_EQ(name->errorText(), "");
    shot(QStringLiteral("create_permission_validation"));
    choose(students, QStringLiteral("Budi Santoso (001002)"));
    choose(find<toolkit::DropDown>(QStringLiteral("reasonField")), QStringLiteral("Pangkas"));
    // A valid choice takes its field's message away; a companion's fields just shown start without
    // one, while the type's message follows the check.
    EXPECT_EQ(students->errorText(), "");
    EXPECT_EQ(find<toolkit::DropDown>(QStringLiteral("reasonField"))->errorText(), "");
    choose(type, QStringLiteral("Orang Tua"));
    ASSERT_TRUE(detail->isVisible() && name->isVisible());
    EXPECT_EQ(detail->errorText(), "");
    EXPECT_EQ(name->errorText(), "");
    // Once a save has been refused, a choice checks its own field again at once: the message turns
    // from "choose a companion" into "choose father or mother". The two fields that have just
    // appeared wait for the next save before they complain.
    EXPECT_EQ(type->errorText(), "Pilih ayah/ibu");
    // The two-line notes field.
    auto* notes = find<toolkit::TextArea>(QStringLiteral("descriptionField"));
    ASSERT_NE(notes, nullptr);
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(
        notes, QStringLiteral("Potong rambut di pangkas depan sekolah, dijemput ayah sesudah jam ketiga")));
    shot(QStringLiteral("create_permission_followed"));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(notes, QString()));

    // The cases share one form and build on each other, so their order matters: the first needs
    // the parent still unchosen and therefore stands before the one that picks "Ayah". A name of
    // two spaces counts as empty. For "Guru" no parent is asked for, just the name.
    const CompanionCase cases[] = {
        {"Orang Tua", nullptr, "", "Pilih ayah/ibu"},
        {"Orang Tua", "Ayah", "  ", "Isi nama pendamping"},
        {"Guru", nullptr, "", "Isi nama pendamping"},
    };
    for (const CompanionCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + (c.detail ? c.detail : "-") + "/" + c.name);
        choose(type, QString::fromUtf8(c.type));
        if (c.detail)
            choose(detail, QString::fromUtf8(c.detail));
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(name, QString::fromUtf8(c.name)));
        click(save);
        // One companion rule is broken at a time, and its message appears under the type and under
        // each companion field that is visible, not just under the field at fault.
        EXPECT_TRUE(ts::waitUntil([&] { return type->errorText() == QString::fromUtf8(c.message); }));
        EXPECT_EQ(detail->isVisible(), QString::fromUtf8(c.type) == "Orang Tua");
        if (detail->isVisible())
            EXPECT_EQ(detail->errorText(), QString::fromUtf8(c.message));
        EXPECT_TRUE(name->isVisible());
        EXPECT_EQ(name->errorText(), QString::fromUtf8(c.message));
        // Counted after each refused save, so a row written in spite of the message is noticed in
        // the case that caused it.
        EXPECT_EQ(scalar("SELECT count(*) FROM permission_requests"), "0");
    }
    // "Sendiri" empties and hides the name; another type shows it again, empty.
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(name, QStringLiteral("Pak Guru")));
    choose(type, QStringLiteral("Sendiri"));
    EXPECT_FALSE(name->isVisible());
    EXPECT_EQ(name->text(), QString());
    choose(type, QStringLiteral("Teman"));
    EXPECT_TRUE(name->isVisible());
    EXPECT_EQ(name->text(), QString());
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(name, QStringLiteral(" Rizki ")));
    click(save);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator->currentRouteName() == AppRoutes::waliKelasPermissions; }, 8000));
    // "Teman" with " Rizki ": the name is stored trimmed, the detail not at all.
    EXPECT_EQ(scalar("SELECT companion_type || ',' || coalesce(companion_detail, '-') || ',[' || companion_name || ']'"
                     " FROM permission_requests"),
              "teman,-,[Rizki]");
}

TEST_F(PermissionScreensTest, AnExpectedReturnBeforeTheDepartureIsRefusedWithAFieldMessage)
{
    open(AppRoutes::waliKelasCreatePermission);
    auto* screen = qobject_cast<CreatePermissionScreen*>(page());
    ASSERT_NE(screen, nullptr);
    // Everything else is filled in correctly, so the order of the two times is the one thing that
    // can stop this save.
    choose(find<toolkit::DropDown>(QStringLiteral("studentField")), QStringLiteral("Ani Rahma (001001)"));
    choose(find<toolkit::DropDown>(QStringLiteral("reasonField")), QStringLiteral("Sakit"));
    choose(find<toolkit::DropDown>(QStringLiteral("companionTypeField")), QStringLiteral("Sendiri"));
    // Opened at 10:00, due back at 12:00: a departure after that moves the expected return to two
    // hours after it, an earlier one leaves it; an earlier expected return can be picked, but not
    // saved.
    EXPECT_EQ(screen->expectedReturnTime(), at(0, 12));
    // 13:00 is after the expected 12:00, so the expected return moves along to 15:00. The 09:00
    // picked next is before 15:00 and leaves it alone; the expected return is not pulled back to
    // 11:00.
    pickVia(QStringLiteral("departureTimeBox"), at(0, 13));
    EXPECT_EQ(screen->expectedReturnTime(), at(0, 15));
    pickVia(QStringLiteral("departureTimeBox"), at(0, 9));
    EXPECT_EQ(screen->expectedReturnTime(), at(0, 15));
    pickVia(QStringLiteral("expectedReturnTimeBox"), at(0, 8, 30));
    EXPECT_EQ(screen->expectedReturnTime(), at(0, 8, 30));
    // The form now holds a departure at 09:00 and a return at 08:30. The picker allowed that, so
    // the check at the save is what keeps it out of the database.
    click(find(QStringLiteral("saveButton")));
    auto* message = find<QLabel>(QStringLiteral("expectedReturnTimeError"));
    ASSERT_TRUE(ts::waitUntil([&] { return message->isVisible(); }));
    EXPECT_EQ(message->text(), "Waktu kembali diharapkan tidak boleh sebelum waktu pergi");
    EXPECT_EQ(scalar("SELECT count(*) FROM permission_requests"), "0");
    EXPECT_EQ(navigator->currentRouteName(), AppRoutes::waliKelasCreatePermission);
    // Picking a later one clears the message.
    pickVia(QStringLiteral("expectedReturnTimeBox"), at(0, 12));
    EXPECT_FALSE(message->isVisible());
}

TEST_F(PermissionScreensTest, ARecordedPermissionWritesItsDaysOnceEvenWhenTheButtonIsPressedTwice)
{
    open(AppRoutes::waliKelasPermissions);
    click(find(QStringLiteral("createPermissionButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return qobject_cast<CreatePermissionScreen*>(page()) && !loadingShown(); }));
    auto* screen = qobject_cast<CreatePermissionScreen*>(page());
    ASSERT_NE(screen, nullptr);
    choose(find<toolkit::DropDown>(QStringLiteral("studentField")), QStringLiteral("Ani Rahma (001001)"));
    // The reason decides the status of the attendance days: "Sakit" leads to pulang_sakit, which
    // is checked at the end.
    choose(find<toolkit::DropDown>(QStringLiteral("reasonField")), QStringLiteral("Sakit"));
    choose(find<toolkit::DropDown>(QStringLiteral("companionTypeField")), QStringLiteral("Orang Tua"));
    choose(find<toolkit::DropDown>(QStringLiteral("companionDetailField")), QStringLiteral("Ibu"));
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(find<toolkit::TextField>(QStringLiteral("companionNameField")), QStringLiteral("  Ibu Nur ")));
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(find<toolkit::TextArea>(QStringLiteral("descriptionField")), QStringLiteral(" Demam ")));
    // Sick since yesterday morning, due back at noon today.
    pickVia(QStringLiteral("departureTimeBox"), at(-1, 8));
    pickVia(QStringLiteral("expectedReturnTimeBox"), at(0, 12));

    auto* save = find<toolkit::Button>(QStringLiteral("saveButton"));
    // QTest's own click is used because it returns as soon as the press has been handled, before
    // the backend's answer can arrive. A wait here would let the first save finish and the second
    // press would prove nothing.
    QTest::mouseClick(save, Qt::LeftButton);
    // The second press comes while the first one's check is still on its way.
    EXPECT_FALSE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator->currentRouteName() == AppRoutes::waliKelasPermissions; }, 8000));
    EXPECT_EQ(notice(), "Izin berhasil dibuat");
    EXPECT_EQ(scalar("SELECT count(*) FROM permission_requests"), "1");
    // The notes are stored as typed, with their spaces, while the companion's name is trimmed; the
    // brackets make the difference visible.
    EXPECT_EQ(scalar("SELECT reason || ',' || status || ',[' || description || '],' || companion_type || ',' ||"
                     " companion_detail || ',[' || companion_name || '],' || created_by FROM permission_requests"),
              "sakit,menunggu,[ Demam ],orang_tua,ibu,[Ibu Nur]," + homeroom);
    // The times are compared inside the database, so the result does not depend on how it would
    // print a time in its own zone.
    EXPECT_EQ(scalar("SELECT departure_time = '" + utc(at(-1, 8)) + "' AND expected_return_time = '" + utc(at(0, 12))
                     + "' FROM permission_requests"),
              "t");
    // The trip runs from yesterday 08:00 to today 12:00, and each day it touches gets one
    // attendance entry, the last one too although it is only half covered.
    EXPECT_EQ(days(ani), "-1=pulang_sakit 0=pulang_sakit");
    // The list reloaded when the form closed.
    ASSERT_TRUE(ts::waitUntil([&] { return cardOf(QStringLiteral("Ani Rahma")) != nullptr; }));
}

TEST_F(PermissionScreensTest, AnOpenPermissionIsRefusedByTheCheckAndByTheDatabaseAndAFailedCheckStopsTheSave)
{
    // The fields are looked up on each call and set in full, so the same open form can be filled
    // again for the next student after a refusal.
    const auto fill = [&](const QString& who) {
        choose(find<toolkit::DropDown>(QStringLiteral("studentField")), who);
        choose(find<toolkit::DropDown>(QStringLiteral("reasonField")), QStringLiteral("Keperluan"));
        choose(find<toolkit::DropDown>(QStringLiteral("companionTypeField")), QStringLiteral("Sendiri"));
    };
    // Ani was due back at 09:00 and it is 10:00 now. A trip past its time still counts as open,
    // because no return has been recorded.
    permission(ani, "pangkas", at(0, 8), at(0, 9));
    open(AppRoutes::waliKelasCreatePermission);
    fill(QStringLiteral("Ani Rahma (001001)"));
    click(find(QStringLiteral("saveButton")));
    EXPECT_TRUE(noticeShows("Siswa ini masih memiliki izin aktif yang belum kembali")) << notice().toStdString();
    EXPECT_EQ(scalar("SELECT count(*) FROM permission_requests"), "1");
    // The button has to work again after a refusal; the next two saves of this test use the same
    // form.
    EXPECT_TRUE(find(QStringLiteral("saveButton"))->isEnabled());

    // Another computer records Budi's trip between the check and the insert: the database's own
    // refusal reads the same.
    sql(QStringLiteral(
        "CREATE FUNCTION public.race_open_permission() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$ BEGIN"
        " IF pg_trigger_depth() = 1 THEN INSERT INTO public.permission_requests (student_id, reason,"
        " departure_time, expected_return_time) VALUES (NEW.student_id, 'lainnya', now(), now()); END IF;"
        " RETURN NEW; END $$; CREATE TRIGGER race BEFORE INSERT ON permission_requests FOR EACH ROW"
        " EXECUTE FUNCTION public.race_open_permission()"));
    // For Budi the form's check finds nothing open, so the insert goes out. The trigger then
    // stores another trip for him first, which makes the database refuse the form's row. The
    // condition on the trigger depth keeps that inner insert, which fires the trigger again at
    // depth 2, from inserting without end.
    fill(QStringLiteral("Budi Santoso (001002)"));
    click(find(QStringLiteral("saveButton")));
    EXPECT_TRUE(noticeShows("Siswa ini masih memiliki izin aktif yang belum kembali")) << notice().toStdString();
    // The refused statement takes the other row back with it; nothing of Budi's is stored.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM permission_requests WHERE student_id = '%1'").arg(budi)),
              "0");
    // The attendance days belong to the permission: when it is refused, none may be left behind.
    EXPECT_EQ(days(budi), QString());
    // Removed before the next case, where the save must stop at the check and not at this trigger.
    sql(QStringLiteral("DROP TRIGGER race ON permission_requests"));

    // The check cannot be made: an error, not a "no".
    sql(QStringLiteral("REVOKE SELECT ON permission_requests FROM authenticated"));
    // The form can still be filled because its students are already loaded. Just reading was taken
    // away, not inserting, so the missing row below shows that the failed check stopped the save.
    fill(QStringLiteral("Citra Lestari (001004)"));
    click(find(QStringLiteral("saveButton")));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().contains("Gagal memeriksa izin aktif: "); }))
        << notice().toStdString();
    sql(QStringLiteral("GRANT SELECT ON permission_requests TO authenticated"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM permission_requests WHERE student_id = '%1'").arg(citra)),
              "0");
    EXPECT_EQ(navigator->currentRouteName(), AppRoutes::waliKelasCreatePermission);
    EXPECT_TRUE(find(QStringLiteral("saveButton"))->isEnabled());
}

// ---- The return screen ---------------------------------------------------------------------------

TEST(ReturnPermissionDuration, FormatsDaysHoursAndMinutes)
{
    // Seconds are cut, not rounded, so 59 seconds are 0 minutes. Larger units appear once they are
    // reached, and from then on the smaller ones stay even at zero: a day and 59 seconds reads "1
    // hari 0 jam 0 menit".
    const struct {
        qint64 seconds;
        const char* text;
    } cases[] = {
        {59, "0 menit"},
        {60, "1 menit"},
        {45 * 60, "45 menit"},
        {75 * 60, "1 jam 15 menit"},
        {2 * 3600, "2 jam 0 menit"},
        {(2 * 24 + 3) * 3600 + 5 * 60, "2 hari 3 jam 5 menit"},
        {24 * 3600 + 59, "1 hari 0 jam 0 menit"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReturnPermissionScreen::_formatDuration(c.seconds * 1000), QString::fromUtf8(c.text)) << c.seconds;
}

TEST_F(PermissionScreensTest, KembaliIsJudgedAtThePressAgainstTheStoredExpectedReturn)
{
    // Lateness counts in full minutes. At 10:00:59 less than one has passed and the return is on
    // time; at 10:01:00 it is one minute late. The two cases stand on either side of that limit.
    const struct {
        int pressSecond; // after 10:00, the stored expected return
        const char* status;
        int lateMinutes;
    } cases[] = {{59, "tepat_waktu", 0}, {60, "terlambat", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressSecond);
        // Both rounds use the same student, so the trip of the round before is removed and each
        // starts with a single permission.
        sql(QStringLiteral("DELETE FROM permission_requests"));
        const QString id = permission(ani, "pangkas", at(0, 8), at(0, 10));
        // The screen opens half an hour before the trip is due, and the clock moves on just before
        // the press. A verdict worked out when the screen opened would come out on time in both
        // rounds.
        theClock().set(at(0, 9, 30));
        auto* screen = qobject_cast<ReturnPermissionScreen*>(open(AppRoutes::waliKelasReturnPermission, id));
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(screen->permission());
        EXPECT_EQ(screen->appBar()->title(), "Detail Izin");
        EXPECT_EQ(find<QLabel>(QStringLiteral("statusText"))->text(), "Status: Menunggu Kembali");
        // While the student is away, the widget for the actual return does not exist at all; it is
        // not merely hidden.
        EXPECT_EQ(find(QStringLiteral("actualReturnTime")), nullptr);
        // If the unsaved 09:00 were used, the press at 10:00:59 would be 60 minutes late and not
        // on time, so this round would fail.
        if (c.pressSecond == 59) {
            // An expected return picked on screen but not saved with "Edit" plays no part.
            pickVia(QStringLiteral("expectedReturnTimeBox"), at(0, 9));
            shot(QStringLiteral("return_permission_waiting"));
        }
        theClock().set(at(0, 10).addSecs(c.pressSecond));
        click(find(QStringLiteral("returnButton")));
        ASSERT_TRUE(
            ts::waitUntil([&] { return navigator->currentRouteName() != AppRoutes::waliKelasReturnPermission; }));
        EXPECT_EQ(notice(), "Kembali berhasil dicatat");
        EXPECT_EQ(row(id, "status || ',' || late_minutes"), QStringLiteral("%1,%2").arg(c.status).arg(c.lateMinutes));
        // The return is stored to the second, as the clock stood at the press, and the expected
        // return keeps its saved 10:00 in spite of the one picked on screen.
        EXPECT_EQ(row(id, QStringLiteral("actual_return_time = '%1' AND expected_return_time = '%2'")
                              .arg(utc(at(0, 10).addSecs(c.pressSecond)), utc(at(0, 10)))),
                  "t");
    }
    // Recording a return writes no attendance.
    EXPECT_EQ(days(ani), QString());
}

// Two signed-in clients: the room supervisor records Ani's return at 09:55 on his computer while
// the homeroom teacher's screen still shows her away. The teacher's "Kembali" at 10:20 leaves the
// stored return and its verdict as they were, says when it was recorded, and shows it. The database
// takes a return once: a second call changes nothing, and a table update by id alone that records
// a return is refused.
TEST_F(PermissionScreensTest, KembaliOnAStaleScreenLeavesTheReturnAnotherUserRecordedAndShowsIt)
{
    sql(QStringLiteral("INSERT INTO student_rooms (student_id, room_id) VALUES ('%1', '%2')").arg(ani, room));
    const QString id = permission(ani, "pangkas", at(0, 8), at(0, 10));
    theClock().set(at(0, 9, 30));
    auto* screen = qobject_cast<ReturnPermissionScreen*>(open(AppRoutes::waliKelasReturnPermission, id));
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(find(QStringLiteral("returnButton")), nullptr);

    // The supervisor's client is a second sign-in that calls the service directly, so nothing on
    // the teacher's screen takes part in this return.
    const PermissionReturn first =
        ts::waitFor(MusrifService(as(kMusrif)).recordPermissionReturn(id, at(0, 9, 55), QStringLiteral("Diantar")));
    EXPECT_TRUE(first.recorded);
    // The time of the last update is part of the comparison, so a second write that stored the
    // same return again would be noticed as well.
    const QString columns = QStringLiteral("actual_return_time || '|' || status || '|' || late_minutes || '|' || "
                                           "late_notes || '|' || updated_at");
    const QString stored = row(id, columns);
    // 09:55 is five minutes before the trip was due, so the first verdict is on time with 0
    // minutes.
    EXPECT_EQ(row(id, QStringLiteral("status || ',' || late_minutes || ',' || (actual_return_time = '%1')")
                          .arg(utc(at(0, 9, 55)))),
              "tepat_waktu,0,true");

    // Had this press counted, the row would now say 20 minutes late. That makes the first return
    // easy to tell from a replaced one.
    theClock().set(at(0, 10, 20));
    click(find(QStringLiteral("returnButton")));
    // The message carries the time and the verdict of the stored return, not those of this press.
    EXPECT_TRUE(noticeShows(QStringLiteral("Kembali sudah dicatat sebelumnya pada %1 09:55 (Tepat Waktu).")
                                .arg(today.toString(QStringLiteral("dd/MM/yyyy")))))
        << notice().toStdString();
    EXPECT_EQ(row(id, columns), stored) << "the first return was replaced";
    // The screen stays and shows the permission as stored: returned, at 09:55, on time.
    ASSERT_TRUE(ts::waitUntil([&] {
        // The screen itself has to stay: the same page object changes from the view of a waiting
        // trip to the one of a returned trip, so its title, the actual return and the missing
        // return button all follow the stored row.
        return navigator->currentPage() == screen && screen->appBar()->title() == "Edit Izin"
               && find(QStringLiteral("actualReturnTime"));
    }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("statusText"))->text(), "Status: Tepat Waktu");
    EXPECT_EQ(screen->actualReturnTime(), at(0, 9, 55));
    EXPECT_EQ(find(QStringLiteral("returnButton")), nullptr);
    shot(QStringLiteral("return_permission_recorded_elsewhere"));

    // The database's own guard, whichever client asks.
    const PermissionReturn again =
        ts::waitFor(WaliKelasService(as(kHomeroom)).recordPermissionReturn(id, at(0, 11), std::nullopt));
    // The refused call is not an error. It answers that nothing was recorded and hands back the
    // return already there, 09:55 and on time, not the 11:00 it was asked to store.
    EXPECT_FALSE(again.recorded);
    EXPECT_EQ(again.actualReturnTime, at(0, 9, 55));
    EXPECT_EQ(again.status, "tepat_waktu");
    EXPECT_EQ(row(id, columns), stored);
    const QString waiting = permission(budi, "sakit", at(0, 8), at(0, 10));
    // The model needs no more than the expected return to work out the values of a return; at
    // 10:30 against 10:00 these would mark Budi late.
    PermissionRequestModel budiTrip;
    budiTrip.expectedReturnTime = at(0, 10);
    EXPECT_NE(ts::outcome(
                  WaliKelasService(as(kHomeroom)).updatePermission(waiting, budiTrip.returnValues(at(0, 10, 30), {}))),
              "ok");
    // The refused update must leave no half-written return: the status is still waiting and there
    // is no time of return.
    EXPECT_EQ(row(waiting, QStringLiteral("status || ',' || (actual_return_time IS NULL)")), "menunggu,true");
}

TEST_F(PermissionScreensTest, EditRewritesTheTripsAttendanceRefusesAnEarlierReturnAndDeleteWorksWhileWaiting)
{
    // The trip covers three days, from two days ago until noon today, and is still open.
    const QString id = permission(ani, "pangkas", at(-2, 8), at(0, 12));
    // The permission was written straight into the table, which creates no attendance, so the
    // three days it would have left are added by hand. The edit below needs them in order to have
    // something to rewrite.
    sql(QStringLiteral("INSERT INTO attendance (student_id, class_id, date, status, is_manual) SELECT '%1', '%2',"
                       " d::date, 'pulang_izin', true FROM generate_series('%3'::date, '%4'::date, '1 day') AS d")
            .arg(ani, klass, today.addDays(-2).toString(Qt::ISODate), today.toString(Qt::ISODate)));
    open(AppRoutes::waliKelasReturnPermission, id);
    ASSERT_NE(find(QStringLiteral("editButton")), nullptr);

    // Before the departure: refused under the field, nothing stored.
    pickVia(QStringLiteral("expectedReturnTimeBox"), at(-3, 12));
    click(find(QStringLiteral("editButton")));
    EXPECT_TRUE(ts::waitUntil([&] {
        return find<QLabel>(QStringLiteral("expectedReturnTimeError"))->text()
               == "Waktu kembali diharapkan tidak boleh sebelum waktu pergi";
    }));
    // The row still has noon today, so the refused date stayed on the screen alone.
    EXPECT_EQ(row(id, QStringLiteral("expected_return_time = '%1'").arg(utc(at(0, 12)))), "t");

    // Due back yesterday: today becomes "absen", the trip's earlier days stay "pulang_izin".
    pickVia(QStringLiteral("expectedReturnTimeBox"), at(-1, 12));
    choose(find<toolkit::DropDown>(QStringLiteral("companionTypeField")), QStringLiteral("Guru"));
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(find<toolkit::TextField>(QStringLiteral("companionNameField")), QStringLiteral(" Ust. Hendra ")));
    click(find(QStringLiteral("editButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator->currentRouteName() != AppRoutes::waliKelasReturnPermission; }));
    EXPECT_EQ(notice(), "Izin berhasil diperbarui");
    // Changing the expected return does not record a return: the trip is still waiting, although
    // it is now overdue.
    EXPECT_EQ(row(id, QStringLiteral("expected_return_time = '%1' AND status = 'menunggu'").arg(utc(at(-1, 12)))), "t");
    EXPECT_EQ(row(id, "companion_type || ',[' || companion_name || ']'"), "guru,[Ust. Hendra]");
    // The shortened trip covers two of the three days. Today is past the expected return with the
    // student not back, so its entry changes; no day is added or lost.
    EXPECT_EQ(days(ani), "-2=pulang_izin -1=pulang_izin 0=absen");

    // A waiting permission can be deleted here.
    open(AppRoutes::waliKelasReturnPermission, id);
    // The list offers no delete button for a trip that is still open, so this action on the detail
    // screen is the way to remove one.
    click(find(QStringLiteral("deletePermissionAction")));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("dialogMessage"))->text(), "Hapus izin untuk Ani Rahma?");
    clickIn(dialog(), "confirmButton", 100);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator->currentRouteName() != AppRoutes::waliKelasReturnPermission; }));
    EXPECT_EQ(notice(), "Izin berhasil dihapus");
    EXPECT_EQ(row(id, "count(*)"), "0");
}

TEST_F(PermissionScreensTest, AReturnedPermissionIsEditedWholeAndItsVerdictFollowsTheEditedTimes)
{
    // Back exactly at the expected 10:00, which counts as on time, so the change of the time below
    // is what turns the verdict.
    const QString id = permission(ani, "sakit", at(-1, 8), at(-1, 10), at(-1, 10), "tepat_waktu", 0,
                                  "'orang_tua', 'ayah', 'Pak Ahmad'");
    auto* screen = qobject_cast<ReturnPermissionScreen*>(open(AppRoutes::waliKelasReturnPermission, id));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->appBar()->title(), "Edit Izin");
    EXPECT_EQ(find<QLabel>(QStringLiteral("statusText"))->text(), "Status: Tepat Waktu");
    EXPECT_EQ(find<QLabel>(QStringLiteral("verdictText"))->text(), "Tepat waktu");
    // The stored companion is a parent, so the field for father or mother has to be visible as
    // soon as the screen opens, without a new choice of type.
    EXPECT_TRUE(find(QStringLiteral("companionDetailField"))->isVisible());
    EXPECT_EQ(find(QStringLiteral("returnButton")), nullptr);

    // Back at 11:15 instead: red, "1 jam 15 menit".
    pickVia(QStringLiteral("actualReturnTimeBox"), at(-1, 11, 15));
    // The verdict changes with the pick, before anything is saved: 11:15 against 10:00 is 75
    // minutes. The card, its text and the colour of the save button have to agree.
    EXPECT_TRUE(find(QStringLiteral("verdictCard"))->property("late").toBool());
    EXPECT_EQ(find<QLabel>(QStringLiteral("verdictText"))->text(),
              "Terlambat 1 jam 15 menit dari waktu yang diharapkan");
    EXPECT_TRUE(find(QStringLiteral("saveFullButton"))->styleSheet().contains("#f44336"));
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(find<toolkit::TextArea>(QStringLiteral("lateNotesField")), QStringLiteral("Macet")));
    // The verdict sits low in the form: scrolled down for the picture.
    auto* form = find<QScrollArea>(QStringLiteral("permissionForm"));
    // The wheel is turned until the scroll bar reaches its maximum, so the picture does not depend
    // on how long the form is.
    ASSERT_NO_FATAL_FAILURE(ts::turnWheelUntil(form->viewport(), -20, [&] {
        return form->verticalScrollBar()->value() == form->verticalScrollBar()->maximum();
    }));
    shot(QStringLiteral("return_permission_returned_late"));
    click(find(QStringLiteral("saveFullButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator->currentRouteName() != AppRoutes::waliKelasReturnPermission; }));
    EXPECT_EQ(notice(), "Perubahan berhasil disimpan");
    // Status and minutes are worked out again from the edited times when saving: the row was
    // stored as on time with 0 and now holds 75.
    EXPECT_EQ(row(id, "status || ',' || late_minutes || ',' || late_notes"), "terlambat,75,Macet");

    // The expected return moved too: the verdict is against the new one, which is stored with it.
    open(AppRoutes::waliKelasReturnPermission, id);
    pickVia(QStringLiteral("expectedReturnTimeBox"), at(-1, 11, 15));
    // Expected and actual return are now both 11:15, the difference is 0 and the verdict turns
    // back, although the actual return was not touched.
    EXPECT_EQ(find<QLabel>(QStringLiteral("verdictText"))->text(), "Tepat waktu");
    EXPECT_TRUE(find(QStringLiteral("saveFullButton"))->styleSheet().contains("#4caf50"));
    click(find(QStringLiteral("saveFullButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator->currentRouteName() != AppRoutes::waliKelasReturnPermission; }));
    // The stored 75 minutes go back to 0 along with the status, so no trace of the old verdict is
    // left in the row.
    EXPECT_EQ(row(id, QStringLiteral("status || ',' || late_minutes || ',' || (expected_return_time = '%1')")
                          .arg(utc(at(-1, 11, 15)))),
              "tepat_waktu,0,true");
    // Editing a returned permission writes no attendance.
    EXPECT_EQ(days(ani), QString());
}

// ---- Through the sign-in form --------------------------------------------------------------------

class PermissionSignInTest : public ts::AppSignInTest {
protected:
    PermissionSignInTest() = default;
    // The backend starts with the demo school instead of rows made by the test. Its contents are
    // therefore checked with lower limits, at least six permissions and more than twenty students,
    // so that adding demo data does not break the test.
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
};

TEST_F(PermissionSignInTest, TheDemoHomeroomTeacherOpensThePermissionsFromTheDrawerThenACardAndTheForm)
{
    openApp();
    toolkit::Navigator* nav = navigator();
    nav->addRoute(AppRoutes::waliKelasDashboard,
                  [](const QVariant&) { return dashboardStandIn(AppRoutes::waliKelasDashboard); });
    signIn(QStringLiteral("walikelas@demo.wiramani.id"), kDemoPassword);
    // The teacher also teaches: the role is chosen first.
    ASSERT_TRUE(ts::waitUntil([&] { return nav->currentRouteName() == AppRoutes::roleSelection; }, 10000))
        << nav->currentRouteName().toStdString();
    // The page is asked for on each call, since it changes during the sign-in. A widget that is
    // not there yet gives null, so the waits below test the pointer before they use it.
    const auto find = [&](const char* name) { return currentPage()->findChild<QWidget*>(QString::fromLatin1(name)); };
    ASSERT_TRUE(ts::waitUntil([&] { return find("role_wali_kelas") && find("role_wali_kelas")->isVisible(); }));
    QTest::mouseClick(find("role_wali_kelas"), Qt::LeftButton);
    ASSERT_TRUE(ts::waitUntil([&] { return nav->currentRouteName() == AppRoutes::waliKelasDashboard; }, 10000));

    openFromDrawer(QStringLiteral("Perizinan"));
    ASSERT_TRUE(ts::waitUntil([&] { return nav->currentRouteName() == AppRoutes::waliKelasPermissions; }));
    // The role selection is no longer in the stack: going back from the permissions leads to the
    // dashboard and not to the choice of role.
    EXPECT_EQ(nav->routeNames(), QStringList({"/", "/wali-kelas/dashboard", "/wali-kelas/permissions"}));
    auto* list = qobject_cast<PermissionScreen*>(nav->currentPage());
    ASSERT_NE(list, nullptr);

    // The demo class shows waiting, on-time and late trips and a suspended student.
    const auto cards = [&](const char* name) {
        QList<QWidget*> found;
        for (QWidget* w : list->findChildren<QWidget*>(QString::fromLatin1(name)))
            if (w->isVisible())
                found << w;
        return found;
    };
    // Both kinds of card are waited for together, since the checks below need the permissions and
    // a suspension on screen.
    ASSERT_TRUE(
        ts::waitUntil([&] { return cards("permissionCard").size() >= 6 && !cards("skorsingCard").isEmpty(); }, 10000));
    QStringList chips;
    for (QWidget* card : cards("permissionCard"))
        chips << card->findChild<QLabel*>(QStringLiteral("statusChipText"))->text();
    EXPECT_TRUE(chips.contains("Menunggu Kembali"));
    EXPECT_TRUE(chips.contains("Tepat Waktu"));
    EXPECT_TRUE(chips.contains("Terlambat"));
    ts::runPosted();
    keep(ts::saveGrab(app.get(), QStringLiteral("permission_list_demo")), QStringLiteral("permission_list_demo"));

    QWidget* late = nullptr;
    // Just late trips have this label, so its presence finds the card without relying on a name
    // from the demo data. If there are several, the last one found is taken.
    for (QWidget* card : cards("permissionCard"))
        if (card->findChild<QLabel*>(QStringLiteral("cardLate")))
            late = card;
    ASSERT_NE(late, nullptr);
    // The press lands 60 pixels from the left edge instead of in the middle of the card, on the
    // card's own area and away from its right side.
    QTest::mouseClick(late, Qt::LeftButton, {}, QPoint(60, late->height() / 2));
    ASSERT_TRUE(ts::waitUntil([&] { return nav->currentRouteName() == AppRoutes::waliKelasReturnPermission; }));
    auto* detail = qobject_cast<ReturnPermissionScreen*>(nav->currentPage());
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return !detail->isLoading(); }, 8000));
    ASSERT_TRUE(detail->permission());
    EXPECT_EQ(detail->appBar()->title(), "Edit Izin");
    // The card carries the id of its permission as a property; comparing it with the opened one
    // shows that the tap led to that trip and not to another late one.
    EXPECT_EQ(detail->permission()->id, late->property("permissionId").toString());
    nav->pop();
    ASSERT_TRUE(ts::waitUntil([&] { return nav->currentRouteName() == AppRoutes::waliKelasPermissions; }));
    // After the return from the detail screen the button is waited for, because a click sent while
    // it is hidden would open nothing.
    ASSERT_TRUE(ts::waitUntil([&] { return list->floatingActionButton()->isVisible(); }, 8000));

    QTest::mouseClick(list->floatingActionButton(), Qt::LeftButton);
    ASSERT_TRUE(ts::waitUntil([&] { return nav->currentRouteName() == AppRoutes::waliKelasCreatePermission; }));
    auto* form = qobject_cast<CreatePermissionScreen*>(nav->currentPage());
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return !form->isLoading(); }, 8000));
    EXPECT_GT(form->findChild<toolkit::DropDown*>(QStringLiteral("studentField"))->count(), 20);
}

} // namespace
