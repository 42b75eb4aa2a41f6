// The boarding supervisor's dashboard on the demo school: his counts and rooms, the student count
// raised by a placement made elsewhere through the dashboard's own channel, a supervisor without
// rooms, the rooms' subtitles, and the demo supervisor reaching it by signing in through the form.
#include "config/routes.h"
#include "providers/prayer_attendance_provider.h"
#include "purnama_app.h"
#include "screens/musrif/musrif_dashboard.h"
#include "screens/musrif/musrif_prayer_attendance_screen.h"
#include "screens/musrif/prayer_attendance_parts.h"
#include "screens/shared/widgets/app_back_guard.h"

#include "app_support/app_sign_in.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// Serves both for signing in and inside the SQL that computes the expected counts, so the two
// speak of the same account.
const QString kDemoMusrif = QStringLiteral("musrif@demo.wiramani.id");

// The value shown on the count card of `key`; "<none>" without such a card.
QString dashboardCount(const QWidget* page, const QString& key)
{
    // The cards share one object name and are told apart by their countKey property. The marker
    // for a missing card keeps it distinct from a card that shows 0.
    for (QWidget* card : page->findChildren<QWidget*>(QStringLiteral("statCard")))
        if (card->property("countKey").toString() == key)
            return card->property("value").toString();
    return QStringLiteral("<none>");
}

// "title | subtitle" of every room card, in the order shown.
QStringList roomCards(const QWidget* page)
{
    QStringList cards;
    for (QWidget* card : page->findChildren<QWidget*>(QStringLiteral("roomCard"))) {
        // A card without one of its labels gives an empty text on that side of the bar, so the
        // comparison fails readably instead of crashing on a null pointer.
        auto* title = card->findChild<QLabel*>(QStringLiteral("roomTitle"));
        auto* subtitle = card->findChild<QLabel*>(QStringLiteral("roomSubtitle"));
        cards << (title ? title->text() : QString()) + " | " + (subtitle ? subtitle->text() : QString());
    }
    return cards;
}

// The labels of the tiles in the order found. A tile is a descendant that carries a route
// property; other widgets inside the container are skipped, and without the container the list is
// empty.
QStringList quickActions(const QWidget* page)
{
    QStringList labels;
    if (QWidget* tiles = page->findChild<QWidget*>(QStringLiteral("quickActions")))
        for (QWidget* tile : tiles->findChildren<QWidget*>())
            if (tile->property("route").isValid())
                labels << tile->property("label").toString();
    return labels;
}

class MusrifDashboardTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }

    // Pushes the route and waits up to ten seconds for a dashboard that has finished loading. A
    // timeout is recorded as a failure but does not end the test, and the result may then be null,
    // so callers assert on it.
    MusrifDashboard* openDashboard()
    {
        navigator->pushNamed(AppRoutes::musrifDashboard);
        MusrifDashboard* screen = nullptr;
        EXPECT_TRUE(ts::waitUntil(
            [&] {
                screen = window.findChild<MusrifDashboard*>();
                return screen && !screen->isLoading();
            },
            10000));
        return screen;
    }
    // Asks the database itself, past the app's client, and returns the value as text, which is the
    // form the cards hold it in.
    QString sql(const QString& query) { return localbase().db().scalar(query); }
};

TEST_F(MusrifDashboardTest, CountsHisRoomsStudentsAndMemorisationsAndFollowsPlacementsMadeElsewhere)
{
    signIn(kDemoMusrif);
    MusrifDashboard* screen = openDashboard();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->appBar()->title(), "Dashboard Musrif/Musrifah");
    EXPECT_NE(qobject_cast<AppBackGuard*>(navigator->currentPage()), nullptr) << "a back press there asks first";
    // The tail of a query, from FROM onwards. It is used once behind a count and once inside a
    // subselect of student ids, so both figures rest on the same set of boarders.
    const QString mine = QStringLiteral("FROM student_rooms sr JOIN musrif_room_assignments m ON m.room_id = "
                                        "sr.room_id JOIN users u ON u.id = m.user_id WHERE u.email = '%1'")
                             .arg(kDemoMusrif);
    // Taken before the placement further down, which is expected to raise exactly this number by
    // one.
    const int placed = sql("SELECT count(*) " + mine).toInt();
    EXPECT_EQ(dashboardCount(screen, "rooms"), "3");
    EXPECT_EQ(dashboardCount(screen, "students"), QString::number(placed));
    EXPECT_EQ(dashboardCount(screen, "memorization"),
              sql("SELECT count(*) FROM memorizations WHERE student_id IN (SELECT sr.student_id " + mine + ")"));
    EXPECT_EQ(dashboardCount(screen, "links"), sql("SELECT count(*) FROM links"));
    EXPECT_EQ(roomCards(screen),
              QStringList({"Kamar Umar bin Khattab | Putra • PA-02", "Kamar Ali bin Abi Thalib | Putra • PA-03",
                           "Kamar Abu Bakar | Putra • PA-01"}));
    EXPECT_EQ(quickActions(screen),
              QStringList({"Hafalan", "Absensi Ibadah", "Perizinan", "Rekap Perizinan", "Cetak Laporan"}));
    // The insert below has to wait until the channel is joined; a change made earlier could pass
    // without the dashboard hearing of it.
    ASSERT_NE(screen->reloadChannel(), nullptr);
    ASSERT_TRUE(ts::waitUntil([&] {
        return screen->reloadChannel()->channel()
               && screen->reloadChannel()->channel()->state() == supabase::ChannelState::Joined;
    }));
    ts::saveGrab(&window, QStringLiteral("musrif_dashboard"));

    // Another client places a boy in his third room: "Santri" rises without a touch.
    localbase().db().exec(QStringLiteral(
        "INSERT INTO student_rooms (student_id, room_id) SELECT s.id, (SELECT id FROM rooms WHERE code = 'PA-03') "
        "FROM students s WHERE s.gender = 'L' AND NOT EXISTS (SELECT 1 FROM student_rooms r WHERE r.student_id = "
        "s.id) ORDER BY s.nis LIMIT 1"));
    // The insert places one boy, the first by nis among those without a room, hence placed + 1.
    // Nothing on the screen is pressed, so the new number can come from the change notice alone.
    EXPECT_TRUE(ts::waitUntil([&] { return dashboardCount(screen, "students") == QString::number(placed + 1); }, 10000))
        << dashboardCount(screen, "students").toStdString();
}

TEST_F(MusrifDashboardTest, ASupervisorWithoutRoomsSeesNoughtsTheEmptyStateAndTheQuickActions)
{
    // The account gets no row in musrif_room_assignments, which is what makes it a supervisor
    // without rooms.
    ts::createStaff(localbase(), QStringLiteral("baru@sekolah.test"), QStringLiteral("Ustadz Baru"),
                    QStringLiteral("musrif"));
    signIn(QStringLiteral("baru@sekolah.test"), QString::fromLatin1(ts::kStaffPassword));
    MusrifDashboard* screen = openDashboard();
    ASSERT_NE(screen, nullptr);
    // The links card is left out because it counts the whole links table and does not depend on
    // his rooms.
    for (const char* key : {"rooms", "students", "memorization"})
        EXPECT_EQ(dashboardCount(screen, QString::fromLatin1(key)), "0") << key;
    QWidget* empty = screen->findChild<QWidget*>(QStringLiteral("noRoomsState"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_TRUE(roomCards(screen).isEmpty());
    EXPECT_EQ(quickActions(screen).size(), 5);
    ts::saveGrab(&window, QStringLiteral("musrif_dashboard_no_rooms"));

    // The second half of a subtitle hangs on whether a code is present, not on whether it has
    // text: no code gives "Putra" alone, while an empty code still gives the separator, as in
    // "Campur • ". A gender other than L or P, such as X, reads like none.
    const struct {
        std::optional<QString> gender;
        std::optional<QString> code;
        const char* subtitle;
    } rooms[] = {
        {"P", "A1", "Putri • A1"},
        {"L", std::nullopt, "Putra"},
        {std::nullopt, std::nullopt, "Campur"},
        {"X", "", "Campur • "},
    };
    for (const auto& r : rooms) {
        RoomModel room;
        room.gender = r.gender;
        room.code = r.code;
        EXPECT_EQ(MusrifDashboard::roomSubtitle(room), QString::fromUtf8(r.subtitle));
    }
}

// Goes through the real login form, where the tests above open the dashboard route directly.
class MusrifSignInTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
};

// Follows one sign-in from the form to the dashboard, on through the drawer to the prayer sheet,
// and ends with a save whose notice must name the right number of boys.
TEST_F(MusrifSignInTest, TheDemoSupervisorSignedInThroughTheFormReachesHisDashboard)
{
    // A fatal failure inside a helper leaves just that helper, so this wrapper is needed to end
    // the test as well.
    ASSERT_NO_FATAL_FAILURE(openApp());
    signIn(kDemoMusrif, kDemoPassword);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::musrifDashboard; }, 30000));
    MusrifDashboard* screen = nullptr;
    ASSERT_TRUE(ts::waitUntil(
        [&] {
            // The dashboard is sought inside the page because the page on the navigator is the
            // back guard wrapped around it.
            screen = currentPage()->findChild<MusrifDashboard*>();
            return screen && !screen->isLoading();
        },
        10000));
    EXPECT_EQ(dashboardCount(screen, "rooms"), "3");
    auto* header = screen->findChild<QWidget*>(QStringLiteral("dashboardHeader"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->property("name").toString(), "Ustadz Fauzan Lubis");

    // "Absensi Ibadah" from the drawer, and a save of the sheet there.
    openFromDrawer(QStringLiteral("Absensi Ibadah"));
    ASSERT_TRUE(
        ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::musrifPrayerAttendance; }, 10000));
    // This page is the screen itself, so a cast is enough here.
    auto* sheet = qobject_cast<MusrifPrayerAttendanceScreen*>(currentPage());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(
        ts::waitUntil([&] { return !sheet->findChildren<prayer_sheet::PrayerStudentTile*>().isEmpty(); }, 10000));
    // The save waits for the sheet's marks and locks: it may be pressed earlier, and then sends
    // what has arrived so far.
    const PrayerAttendanceProvider& marks = toolkit::read<PrayerAttendanceProvider>();
    ASSERT_TRUE(ts::waitUntil([&] { return !marks.isLoading() && !marks.isReadOnly(); }));
    // Every boy marked when nothing is stored yet, so the save sends one row a tile.
    if (QWidget* markAll = sheet->findChild<QWidget*>(QStringLiteral("markAllButton")); markAll->isVisible())
        click(markAll);
    // Counted before the save: a redraw after it holds the old tiles until they are deleted.
    const qsizetype tiles = sheet->findChildren<prayer_sheet::PrayerStudentTile*>().size();
    click(sheet->findChild<QWidget*>(QStringLiteral("saveButton")));
    // Collects the different notices seen while waiting, so a failure reports what the app said
    // instead, for example the reason a save was refused.
    QStringList seen;
    // The count in the notice must equal the number of tiles: with 8 tiles the text reads "Absensi
    // ibadah 8 siswa tersimpan".
    const QString expected = QStringLiteral("Absensi ibadah %1 siswa tersimpan").arg(tiles);
    EXPECT_TRUE(ts::waitUntil([&] {
        const QString now = notice();
        if (!now.isEmpty() && !seen.contains(now))
            seen << now;
        return now == expected;
    })) << seen.join(QStringLiteral(" / ")).toStdString()
        << " saving " << sheet->isSaving();
}

} // namespace
