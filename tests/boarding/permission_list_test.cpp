// The supervisor's permission list offscreen on the demo school: his students' permissions beside
// their suspensions, the search and the sort, the channel's filter (another supervisor's student's
// permission reloads nothing, his own does), deleting a returned permission, and recording a
// suspended boy's return from his card.
#include "config/routes.h"
#include "screens/musrif/musrif_permission_screen.h"
#include "widgets/card_list.h"
#include "widgets/load_cycle.h"
#include "widgets/search_field.h"

#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "localbase/testing/localbase_test.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "support/user_input.h"
#include "toolkit/dialogs.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/pickers.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// Drives the supervisor's permission list through its widgets and compares it with SQL run
// directly on the test database. Permissions and suspensions are loaded separately but shown as
// cards in one list, and the titles of the visible cards, read in list order, are what the search
// and sort checks rest on. The first test also inserts rows behind the screen's back to see which
// changes on its channel start a load. The second sets the clock, then ends a suspension through
// the date picker. Both must sign in before they open the list.
QStringList shownTitles(CardList* list)
{
    QStringList titles;
    for (QWidget* card : list->cards())
        if (card->isVisible())
            if (auto* title = card->findChild<QLabel*>(QStringLiteral("cardTitle")))
                titles << title->text();
    return titles;
}

class PermissionListTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    // Reads a single value as text straight from the database, so an expected figure does not pass
    // through the screen's own loading; counts are turned into numbers by the caller.
    QString sql(const QString& query) { return localbase().db().scalar(query); }
    // Needs a signed-in user. It waits for the student ids as well as for the end of loading,
    // since the tests build on his students being known. The wait is an EXPECT because an ASSERT
    // cannot be used in a function that returns a value; after a timeout the result may be null or
    // a page still loading, so callers check it for null.
    MusrifPermissionScreen* openList()
    {
        navigator->pushNamed(AppRoutes::musrifPermission);
        MusrifPermissionScreen* screen = nullptr;
        EXPECT_TRUE(ts::waitUntil(
            [&] {
                screen = qobject_cast<MusrifPermissionScreen*>(navigator->currentPage());
                return screen && !screen->loads()->isLoading() && !screen->studentIds().isEmpty();
            },
            10000));
        return screen;
    }
};

TEST_F(PermissionListTest, HisStudentsPermissionsAndSuspensionsAreSearchedSortedAndFollowed)
{
    signIn(QStringLiteral("musrif@demo.wiramani.id"));
    MusrifPermissionScreen* screen = openList();
    ASSERT_NE(screen, nullptr);
    // Works out his students from the room assignments in SQL, independently of the ids the screen
    // holds.
    const QString mine = QStringLiteral("(SELECT sr.student_id FROM student_rooms sr JOIN musrif_room_assignments m "
                                        "ON m.room_id = sr.room_id JOIN users u ON u.id = m.user_id WHERE u.email = "
                                        "'musrif@demo.wiramani.id')");
    EXPECT_EQ(screen->permissions().size(),
              sql("SELECT count(*) FROM permission_requests WHERE student_id IN " + mine).toInt());
    // Only suspensions still running count; one that is "selesai" has no card.
    EXPECT_EQ(screen->skorsing().size(),
              sql("SELECT count(*) FROM bk_skorsing WHERE status = 'aktif' AND student_id IN " + mine).toInt());
    // With no search typed, each permission and each suspension has its card.
    EXPECT_EQ(screen->cards()->shownCount(), screen->permissions().size() + screen->skorsing().size());
    ASSERT_GE(screen->cards()->shownCount(), 6);
    ts::saveGrab(&window, QStringLiteral("musrif_permission_list"));

    // The search is case-blind on the name; nothing found says what was looked for.
    const QString name = screen->permissions().first().studentName.value_or(QString());
    // Three letters from the second one on, in capitals: "Ahmad" would give "HMA". That finds a
    // name only if the search matches inside it and ignores case.
    const QString part = name.mid(1, 3).toUpper();
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(screen->findChild<SearchField*>(QStringLiteral("searchField")), part));
    // The list may follow the typing with a delay, hence the poll. `all_of` is true for an empty
    // list, so that case is ruled out first.
    ASSERT_TRUE(ts::waitUntil([&] {
        const QStringList titles = shownTitles(screen->cards());
        return !titles.isEmpty() && std::all_of(titles.begin(), titles.end(), [&](const QString& t) {
            return t.toLower().contains(part.toLower());
        });
    }));
    ASSERT_GT(screen->cards()->shownCount(), 0);
    for (const QString& title : shownTitles(screen->cards()))
        EXPECT_TRUE(title.toLower().contains(part.toLower())) << title.toStdString();
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(screen->findChild<SearchField*>(QStringLiteral("searchField")), QStringLiteral("zzzz")));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->cards()->shownCount() == 0; }));
    EXPECT_EQ(screen->cards()->shownCount(), 0);
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("emptyText"))->text(), "Tidak ada data untuk \"zzzz\"");
    // Clears the search again, as the sort and the steps after it need the full list.
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(screen->findChild<SearchField*>(QStringLiteral("searchField")), QString()));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->cards()->shownCount() > 0; }));

    // Z to A.
    auto* sort = screen->findChild<toolkit::IconButton*>(QStringLiteral("sortButton"));
    click(sort);
    // The tooltip names the order now in force, so it tells when the click has taken effect.
    EXPECT_TRUE(ts::waitUntil([&] { return sort->toolTip() == "Urut Z-A"; }));
    const QStringList titles = shownTitles(screen->cards());
    ASSERT_FALSE(titles.isEmpty());
    // Compares the two ends of the list in lower case, so that capitals do not affect the order;
    // equal names pass.
    EXPECT_GE(titles.first().toLower(), titles.last().toLower());

    // Another supervisor's student's permission asks for no load; one of his own does.
    ASSERT_TRUE(ts::waitUntil([&] {
        return screen->reloadChannel()->channel()
               && screen->reloadChannel()->channel()->state() == supabase::ChannelState::Joined;
    }));
    // Counts loads begun, not finished, so even a load still under way after the pause would show.
    const int loads = screen->loads()->loadsBegun();
    // Takes a student without any permission from a room outside his care. The row is written
    // directly to the database, so the screen can learn of it only from its channel.
    localbase().db().exec("INSERT INTO permission_requests (student_id, reason, departure_time, expected_return_time) "
                          "SELECT sr.student_id, 'pangkas', now(), now() + interval '1 hour' FROM student_rooms sr "
                          "JOIN rooms r ON r.id = sr.room_id WHERE r.code = 'PI-02' AND NOT EXISTS (SELECT 1 FROM "
                          "permission_requests p WHERE p.student_id = sr.student_id) LIMIT 1");
    ts::settle(1500); // a request of a room the musrif does not keep reloads nothing
    EXPECT_EQ(screen->loads()->loadsBegun(), loads);
    // Taken before his own student's row is added; the deletion at the end must bring the list
    // back to this number.
    const int before = int(screen->permissions().size());
    localbase().db().exec("INSERT INTO permission_requests (student_id, reason, departure_time, expected_return_time) "
                          "SELECT sr.student_id, 'pangkas', now(), now() + interval '1 hour' FROM student_rooms sr "
                          "JOIN rooms r ON r.id = sr.room_id WHERE r.code = 'PA-02' AND NOT EXISTS (SELECT 1 FROM "
                          "permission_requests p WHERE p.student_id = sr.student_id) LIMIT 1");
    // Nothing here asks the screen to reload, so the extra permission can arrive only through the
    // channel.
    EXPECT_TRUE(ts::waitUntil([&] { return int(screen->permissions().size()) == before + 1; }, 10000));

    // A returned permission goes after the question.
    QWidget* remove = nullptr;
    // Not every card offers deletion, so the loop stops at the first that does. The assignment
    // inside the condition is intended, and `remove` stays null when no card has the button.
    for (QWidget* card : screen->cards()->cards())
        if ((remove = card->findChild<QWidget*>(QStringLiteral("deletePermissionButton"))))
            break;
    ASSERT_NE(remove, nullptr);
    click(remove);
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    // The click on the card only opens the question; the confirm button carries out the deletion.
    click(inDialog<QPushButton>(QStringLiteral("confirmButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Izin berhasil dihapus")));
    // One permission was added and one deleted, so the count is `before` + 1 - 1.
    EXPECT_TRUE(ts::waitUntil([&] { return int(screen->permissions().size()) == before; }, 10000));
}

TEST_F(PermissionListTest, ASuspendedBoysReturnIsRecordedFromHisCardOnTheChosenDayWithoutAttendance)
{
    // The device's clock on the school's day (the seed's suspensions start on it in Western
    // Indonesian Time).
    const QDate today = QDateTime::currentDateTimeUtc().addSecs(7 * 3600).date();
    // Set before the screen opens and held at ten in the morning, so the day cannot change during
    // the test. With the seven hours added, 20:00 UTC on 9 March already counts as 10 March.
    const platform::ScopedOverride<platform::ManualClock> clock(QDateTime(today, QTime(10, 0)));
    signIn(QStringLiteral("musrif@demo.wiramani.id"));
    MusrifPermissionScreen* screen = openList();
    ASSERT_NE(screen, nullptr);
    ASSERT_FALSE(screen->skorsing().isEmpty());
    const qsizetype suspended = screen->skorsing().size();
    QWidget* back = nullptr;
    for (QWidget* card : screen->cards()->cards())
        if ((back = card->findChild<QWidget*>(QStringLiteral("skorsingReturnButton"))))
            break;
    ASSERT_NE(back, nullptr);
    // Adds the rows of both attendance tables into one figure, read once before the return and
    // once after it.
    const QString attendanceRows = QStringLiteral("SELECT (SELECT count(*) FROM attendance) + (SELECT count(*) FROM "
                                                  "prayer_attendance)");
    const QString before = sql(attendanceRows);

    // The picker opens on today, from the suspension's first day to 30 days on.
    click(back);
    // The cast gives null both when no dialog came and when it is of another kind.
    auto* picker = qobject_cast<toolkit::DatePickerDialog*>(ts::waitForDialog(&window));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->calendar()->selectedDate(), today);
    EXPECT_EQ(picker->calendar()->maximumDate(), today.addDays(30));
    // Finds the row behind the clicked card by the picker's first day, so the test need not know
    // which suspension comes first. The ids are joined into an array literal such as {a,b} to keep
    // the search to his students.
    const QString id = sql(
        QStringLiteral("SELECT id FROM bk_skorsing WHERE status = 'aktif' AND tanggal_mulai = '%1' "
                       "AND student_id IN (SELECT unnest('{%2}'::uuid[]))")
            .arg(picker->calendar()->minimumDate().toString(Qt::ISODate), screen->studentIds().join(QLatin1Char(','))));
    ASSERT_FALSE(id.isEmpty()) << "the first day offered is the suspension's own";
    // Accepts the day the picker opened on, so the return is recorded for `today`.
    click(picker->findChild<QWidget*>(QStringLiteral("pickerOkButton")));

    EXPECT_TRUE(noticeShows(QStringLiteral("Skorsing selesai, siswa kembali")));
    // A finished suspension leaves the list, since only active ones are shown.
    EXPECT_TRUE(ts::waitUntil([&] { return screen->skorsing().size() == suspended - 1; }, 10000));
    // Checks status, day and the account that recorded the return in one string. The inner join
    // gives no row when `dikembalikan_oleh` is empty, so a missing account fails too.
    EXPECT_EQ(sql(QStringLiteral("SELECT status || ' ' || tanggal_kembali || ' ' || u.email FROM bk_skorsing k JOIN "
                                 "users u ON u.id = k.dikembalikan_oleh WHERE k.id = '%1'")
                      .arg(id)),
              QStringLiteral("selesai %1 musrif@demo.wiramani.id").arg(today.toString(Qt::ISODate)));
    EXPECT_EQ(sql(attendanceRows), before) << "recording the return writes no attendance";
}

} // namespace
