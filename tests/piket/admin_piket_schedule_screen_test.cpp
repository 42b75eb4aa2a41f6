// The duty roster screen offscreen as the curriculum coordinator on a pinned Monday: the day chips
// with their counts, adding an officer through the dialog (the role "piket" comes with it), a
// second remove ignored while the first runs, and the notice when everybody is on the day.
#include "config/routes.h"
#include "screens/admin/admin_piket_schedule_screen.h"

#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/chip.h"

#include "piket/piket_screen_test.h"
#include "support/async.h"
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// Drives the roster screen against a seeded database and checks both sides: what the widgets show
// and what the tables hold. Each test inserts its rows and sets any refused permission first, then
// signs in and opens the route, so that the first load already meets that state. A step counts as
// finished only when the screen is neither loading nor busy. The helpers use fatal assertions,
// which leave just the helper itself, so the tests wrap those calls in ASSERT_NO_FATAL_FAILURE to
// stop as well. Days run from 1 for Monday to 7 for Sunday.
class AdminPiketScheduleTest : public ts::PiketScreenTest {
protected:
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    void loaded(AdminPiketScheduleScreen* screen)
    {
        ASSERT_TRUE(ts::waitUntil([screen] { return !screen->isLoading() && !screen->isBusy(); }, 10000));
    }
    // Taps `staff` in the open dialog and waits until the day's chip counts the officer the write
    // and its reload brought.
    void addOfficer(AdminPiketScheduleScreen* screen, QWidget* staff)
    {
        // Taken before the tap, since the wait below recognises the finished reload by the chip's
        // text having changed.
        const QString before = chip(screen, screen->selectedDay());
        click(staff);
        // Idle flags alone would not prove that the new count has arrived, so the closed dialog
        // and a changed chip are required too.
        ASSERT_TRUE(ts::waitUntil([&] {
            return !dialog() && !screen->isLoading() && !screen->isBusy()
                   && chip(screen, screen->selectedDay()) != before;
        }));
    }
    static void chipsClearOfScrollBar(AdminPiketScheduleScreen* screen)
    {
        auto* area = screen->findChild<QScrollArea*>(QStringLiteral("dayChips"));
        ASSERT_NE(area, nullptr);
        ASSERT_TRUE(area->horizontalScrollBar()->isVisible()) << "the seven chips are wider than the window";
        // Bar and chips are both mapped into the scroll area's coordinates, so their heights can
        // be compared although they have different parents.
        const int barTop = area->horizontalScrollBar()->mapTo(area, QPoint(0, 0)).y();
        for (int day = 1; day <= 7; ++day) {
            auto* c = screen->findChild<toolkit::Chip*>(QStringLiteral("dayChip%1").arg(day));
            ASSERT_NE(c, nullptr);
            // The point at y = height() lies just below the chip, and 6 more pixels must stay
            // free: with the bar's top at 48, a chip may reach down to 42 at most.
            EXPECT_LE(c->mapTo(area, QPoint(0, c->height())).y() + 6, barTop) << day;
        }
    }
    QString chip(AdminPiketScheduleScreen* screen, int day)
    {
        auto* c = screen->findChild<toolkit::Chip*>(QStringLiteral("dayChip%1").arg(day));
        return c ? c->text() : QStringLiteral("<none>");
    }
};

// One continuous story in which every step builds on the rows left by the one before: Monday's
// count goes 1, 2, 3, 4 and, after the remove, back to 3. Reordering the steps changes the
// expected counts.
TEST_F(AdminPiketScheduleTest, TheCoordinatorKeepsEachDaysOfficers)
{
    ts::createStaff(localbase(), "kurikulum@sekolah.test", "Nurhayati", "kurikulum");
    const QString agus = ts::createStaff(localbase(), "agus@sekolah.test", "Agus Salim", "guru_mapel", {"piket"});
    const QString rina = ts::createStaff(localbase(), "rina@sekolah.test", "Rina Marlina", "guru_mapel");
    const QString dewi = ts::createStaff(localbase(), "dewi@sekolah.test", "Dewi TU", "tata_usaha");
    // Both rows are Agus's, which gives Monday and Wednesday a count of one and leaves Tuesday
    // empty.
    localbase().db().exec(
        QStringLiteral("INSERT INTO piket_schedule (user_id, day) VALUES ('%1', 1), ('%1', 3)").arg(agus));
    signIn("kurikulum@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::adminPiketSchedule);
    auto* screen = window.findChild<AdminPiketScheduleScreen*>();
    ASSERT_NE(screen, nullptr);
    ASSERT_NO_FATAL_FAILURE(loaded(screen));
    EXPECT_EQ(screen->selectedDay(), 1);
    EXPECT_EQ(chip(screen, 1), "Senin (1)");
    // A day without officers shows its bare name, not a zero in brackets.
    EXPECT_EQ(chip(screen, 2), "Selasa");
    EXPECT_EQ(chip(screen, 3), "Rabu (1)");

    // The dialog offers the staff not yet on Monday; one tap adds Rina, who gets the duty role.
    click(screen->findChild<QWidget*>(QStringLiteral("addOfficerButton")));
    // This pointer serves the first dialog only, which closes with the tap on Rina. The later
    // rounds find their rows through inDialog instead.
    QDialog* dialog = ts::waitForDialog(&window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(label(dialog, "dialogTitle"), "Tambah Petugas Senin");
    EXPECT_EQ(dialog->findChild<QWidget*>(QStringLiteral("staff_") + agus), nullptr);
    ASSERT_NO_FATAL_FAILURE(addOfficer(screen, dialog->findChild<QWidget*>(QStringLiteral("staff_") + rina)));
    EXPECT_EQ(chip(screen, 1), "Senin (2)");
    // Rina was created without "piket", so the one row found here must have come from adding her
    // to the day.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM user_roles WHERE user_id = '%1' AND role = 'piket'").arg(rina)),
              "1");
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("officerCard")).size(), 2);
    ts::saveGrab(&window, QStringLiteral("admin_piket_schedule"));
    // On a narrow window the chips scroll sideways, their scroll bar clear below them.
    ASSERT_NO_FATAL_FAILURE(chipsClearOfScrollBar(screen));

    // Dewi and the coordinator herself join Monday; with everybody on it, the notice instead of
    // the dialog.
    click(screen->findChild<QWidget*>(QStringLiteral("addOfficerButton")));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    ASSERT_NO_FATAL_FAILURE(addOfficer(screen, inDialog(QStringLiteral("staff_") + dewi)));
    EXPECT_EQ(chip(screen, 1), "Senin (3)");
    click(screen->findChild<QWidget*>(QStringLiteral("addOfficerButton")));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    // The coordinator's id was not kept when her account was created, so it is looked up by email.
    // She is the last of the four accounts, and after her nobody is left to offer.
    ASSERT_NO_FATAL_FAILURE(addOfficer(
        screen,
        inDialog(QStringLiteral("staff_") + sql("SELECT id FROM users WHERE email = 'kurikulum@sekolah.test'"))));
    click(screen->findChild<QWidget*>(QStringLiteral("addOfficerButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Semua user sudah ditugaskan di hari ini.")));

    // Two removes at once: while the first runs, the other rows' remove icons are off and a click
    // on one does nothing; the role stays.
    auto removeOf = [&](const QString& userId) -> QWidget* {
        // Searches the cards shown at the time of the call, matching on their "userId" property,
        // and gives null when that officer has no card.
        for (QWidget* card : ts::shownChildren(screen, QStringLiteral("officerCard")))
            if (card->property("userId").toString() == userId)
                return card->findChild<QWidget*>(QStringLiteral("removeOfficerButton"));
        return nullptr;
    };
    click(removeOf(rina));
    // Looked up without waiting after the first click, because the disabled state exists only
    // while Rina's remove is running.
    QWidget* second = removeOf(agus);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->isEnabled());
    ts::click(second, 0, false);
    ASSERT_NO_FATAL_FAILURE(loaded(screen));
    // The sorted names come back as one string, so a single comparison shows that Rina is gone and
    // that the click on Agus's button removed nobody.
    EXPECT_EQ(sql("SELECT string_agg(u.full_name, ',' ORDER BY u.full_name) FROM piket_schedule p JOIN users u"
                  " ON u.id = p.user_id WHERE p.day = 1"),
              "Agus Salim,Dewi TU,Nurhayati");
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM user_roles WHERE user_id = '%1' AND role = 'piket'").arg(rina)),
              "1");
    EXPECT_EQ(chip(screen, 1), "Senin (3)");
}

TEST_F(AdminPiketScheduleTest, ARefusedReadShowsItsReasonWithARetryInsteadOfAnEmptyRoster)
{
    ts::createStaff(localbase(), "kurikulum@sekolah.test", "Nurhayati", "kurikulum");
    const QString agus = ts::createStaff(localbase(), "agus@sekolah.test", "Agus Salim", "guru_mapel", {"piket"});
    localbase().db().exec(QStringLiteral("INSERT INTO piket_schedule (user_id, day) VALUES ('%1', 1)").arg(agus));
    // Revoked before the sign-in, so the very first load is refused and there is no earlier roster
    // to fall back on.
    localbase().db().exec("REVOKE SELECT ON public.piket_schedule FROM authenticated");
    signIn("kurikulum@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::adminPiketSchedule);
    auto* screen = window.findChild<AdminPiketScheduleScreen*>();
    ASSERT_NE(screen, nullptr);
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal: ")) << failure.toStdString();
    // The chips must not exist at all, while the add button exists but is hidden, hence the two
    // different checks.
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("dayChip1")), nullptr);
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("addOfficerButton"))->isVisible());
    QWidget* retry = ts::shownRetryAtBothSizes(&window, screen, QStringLiteral("admin_piket_schedule_refused"));
    ASSERT_NE(retry, nullptr);

    localbase().db().exec("GRANT SELECT ON public.piket_schedule TO authenticated");
    click(retry);
    // The count can only come from the repeated read, as no chip existed before the retry.
    ASSERT_TRUE(ts::waitUntil([&] { return chip(screen, 1) == "Senin (1)"; }));
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("addOfficerButton"))->isVisible());
    ASSERT_NO_FATAL_FAILURE(loaded(screen));
}

// A Sunday: the screen opens on "Minggu", its chip chosen and scrolled into view, with Sunday's
// officers (none here) rather than Monday's.
class AdminPiketScheduleSundayTest : public AdminPiketScheduleTest {
protected:
    // 11 January 2026 is a Sunday, which the screen numbers 7.
    QDateTime pinnedNow() const override { return QDateTime(QDate(2026, 1, 11), QTime(7, 30)); }
};

TEST_F(AdminPiketScheduleSundayTest, OpensOnSunday)
{
    ts::createStaff(localbase(), "kurikulum@sekolah.test", "Nurhayati", "kurikulum");
    const QString agus = ts::createStaff(localbase(), "agus@sekolah.test", "Agus Salim", "guru_mapel", {"piket"});
    // Agus is on Monday only, so a screen that wrongly opened on Monday would show his card and
    // fail the checks on the empty day.
    localbase().db().exec(QStringLiteral("INSERT INTO piket_schedule (user_id, day) VALUES ('%1', 1)").arg(agus));
    signIn("kurikulum@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::adminPiketSchedule);
    auto* screen = window.findChild<AdminPiketScheduleScreen*>();
    ASSERT_NE(screen, nullptr);
    ASSERT_NO_FATAL_FAILURE(loaded(screen));
    EXPECT_EQ(screen->selectedDay(), 7);
    auto* sunday = screen->findChild<toolkit::Chip*>(QStringLiteral("dayChip7"));
    ASSERT_NE(sunday, nullptr);
    EXPECT_TRUE(sunday->isChecked());
    EXPECT_FALSE(screen->findChild<toolkit::Chip*>(QStringLiteral("dayChip1"))->isChecked());
    EXPECT_EQ(chip(screen, 1), "Senin (1)");
    EXPECT_EQ(chip(screen, 7), "Minggu");
    auto* area = screen->findChild<QScrollArea*>(QStringLiteral("dayChips"));
    const QRect shown = area->viewport()->rect();
    // Measured in the viewport's coordinates, where the chip's whole rectangle must fit. Sunday is
    // the last of seven chips in a row wider than the window, so an unscrolled row would fail
    // here.
    EXPECT_TRUE(shown.contains(QRect(sunday->mapTo(area->viewport(), QPoint(0, 0)), sunday->size())))
        << "Sunday's chip is scrolled into view";
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("noOfficers")), nullptr);
    EXPECT_TRUE(screen->findChildren<QWidget*>(QStringLiteral("officerCard")).isEmpty());
    ASSERT_NO_FATAL_FAILURE(chipsClearOfScrollBar(screen));
    ts::saveGrab(&window, QStringLiteral("admin_piket_schedule_sunday"));
}

} // namespace
