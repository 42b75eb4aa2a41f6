// The prayer attendance screen offscreen as the demo supervisor on the seed's day: his boarders'
// rows with seven buttons, the suspended boy's inert locked row, "Absensi Semua (Hadir)" only
// without stored rows, a save of another prayer, saving nothing, a custom type kept on the device,
// the date picker up to tomorrow, another supervisor's save reloading the sheet without losing its
// unsaved marks, and the second supervisor's flagged girl with her badge.
#include "config/routes.h"
#include "providers/prayer_attendance_provider.h"
#include "screens/musrif/musrif_prayer_attendance_screen.h"
#include "screens/musrif/prayer_attendance_parts.h"
#include "screens/shared/widgets/attendance_screen_parts.h"

#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "localbase/testing/localbase_test.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "supabase/realtime_channel.h"
#include "support/user_input.h"
#include "toolkit/dialogs.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/pickers.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>
#include <memory>

namespace ts = testing_support;

namespace {

using Tile = prayer_sheet::PrayerStudentTile;

class PrayerScreenTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    // The device's clock on the school's day (the seed's dates are in Western Indonesian Time).
    void prepare() override
    {
        ts::applyInterfaceLook();
        const QDate today = QDateTime::currentDateTimeUtc().addSecs(7 * 3600).date();
        m_clock = std::make_unique<platform::ScopedOverride<platform::ManualClock>>(QDateTime(today, QTime(5, 30)));
        // The demo holds today's prayers whose time has passed on the real clock when it was loaded;
        // at the pinned 05:30 only Subuh's has.
        localbase().db().exec(
            QStringLiteral("DELETE FROM prayer_attendance WHERE date = '%1' AND prayer_type <> 'Subuh'")
                .arg(today.toString(Qt::ISODate)));
        providers.registerLazy<PrayerAttendanceProvider>();
    }
    void TearDown() override
    {
        ScreenTest::TearDown();
        m_clock.reset();
    }
    MusrifPrayerAttendanceScreen* openSheet()
    {
        navigator->pushNamed(AppRoutes::musrifPrayerAttendance);
        MusrifPrayerAttendanceScreen* screen = nullptr;
        EXPECT_TRUE(ts::waitUntil(
            [&] {
                screen = qobject_cast<MusrifPrayerAttendanceScreen*>(navigator->currentPage());
                return screen && !sheet().isLoading() && !sheet().students().isEmpty();
            },
            10000));
        return screen;
    }
    PrayerAttendanceProvider& sheet() { return providers.read<PrayerAttendanceProvider>(); }
    QString sql(const QString& query) { return localbase().db().scalar(query); }
    Tile* tileOf(QWidget* screen, const QString& studentId)
    {
        for (Tile* tile : screen->findChildren<Tile*>())
            if (tile->studentId() == studentId)
                return tile;
        return nullptr;
    }
    // The chip of the prayer `type` on the sheet.
    QWidget* prayerChip(QWidget* screen, const QString& type)
    {
        for (QWidget* chip : screen->findChildren<QWidget*>(QStringLiteral("typeChip")))
            if (chip->property("type").toString() == type)
                return chip;
        return nullptr;
    }
    std::unique_ptr<platform::ScopedOverride<platform::ManualClock>> m_clock;
};

TEST_F(PrayerScreenTest, TheSupervisorsSheetLocksTheSuspendedBoyAndSavesAnotherPrayer)
{
    signIn(QStringLiteral("musrif@demo.wiramani.id"));
    MusrifPrayerAttendanceScreen* screen = openSheet();
    ASSERT_NE(screen, nullptr);
    const QList<Tile*> tiles = screen->findChildren<Tile*>();
    EXPECT_EQ(tiles.size(), sheet().students().size());
    EXPECT_EQ(tiles.first()->buttons().size(), 7) << "boys get no MM button";
    EXPECT_EQ(screen->types().first(), "Subuh");

    // The seed's Subuh is stored: no "mark all"; the suspended boy's row is locked and inert.
    auto* markAll = screen->findChild<toolkit::FloatingActionButton*>(QStringLiteral("markAllButton"));
    ASSERT_NE(markAll, nullptr);
    EXPECT_FALSE(markAll->isVisible());
    const QString suspended = sql("SELECT k.student_id FROM bk_skorsing k JOIN student_rooms sr ON sr.student_id = "
                                  "k.student_id JOIN rooms r ON r.id = sr.room_id WHERE r.code LIKE 'PA-%' AND "
                                  "k.status = 'aktif' AND k.tanggal_mulai = (now() AT TIME ZONE 'Asia/Jakarta')::date "
                                  "LIMIT 1");
    Tile* locked = tileOf(screen, suspended);
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(locked->state().locked);
    EXPECT_EQ(locked->state().status, "skor");
    EXPECT_EQ(locked->state().lockReason, "BO");
    clickNeedsEnabled = false;
    click(locked->buttons().first()); // a locked button answers nothing, at once
    clickNeedsEnabled = true;
    EXPECT_EQ(sheet().getStatusForStudent(suspended), "skor");
    ts::saveGrab(&window, QStringLiteral("musrif_prayer_sheet_locks"));

    // Isya of today holds nothing yet: mark everyone present and save. The keyboard reaches the
    // type chips first; then Isya's chip is chosen by a tap, and no chip is left with a focus
    // ring: the chips draw one only for focus that came from the keyboard.
    const auto typeChip = [&](const QString& type) -> QWidget* {
        for (QWidget* chip : screen->findChildren<QWidget*>(QStringLiteral("typeChip")))
            if (chip->property("type").toString() == type)
                return chip;
        return nullptr;
    };
    // Pixels of the primary colour on a chip's outer edge: the focus ring's.
    const auto ringInk = [&](QWidget* chip) {
        const QImage image = chip->grab().toImage();
        int ink = 0;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y) {
                if (x > 2 && x < image.width() - 3 && y > 2 && y < image.height() - 3)
                    continue;
                const QColor c = image.pixelColor(x, y);
                ink += c.alpha() > 128 && c.red() > 80 && c.red() < 140 && c.green() < 60 && c.blue() > 120;
            }
        return ink;
    };
    const auto keyedChip = [] {
        QWidget* focused = QApplication::focusWidget();
        return focused && focused->objectName() == QLatin1String("typeChip");
    };
    for (int presses = 0; presses < 20 && !keyedChip(); ++presses)
        ts::pressKey(QApplication::focusWidget() ? QApplication::focusWidget() : screen, Qt::Key_Tab);
    ASSERT_TRUE(keyedChip());
    QWidget* keyed = QApplication::focusWidget();
    EXPECT_GT(ringInk(keyed), 20) << "a chip reached by the keyboard shows its ring";
    ASSERT_NE(typeChip(QStringLiteral("Isya")), nullptr);
    ts::scrollIntoView(typeChip(QStringLiteral("Isya")));
    click(typeChip(QStringLiteral("Isya")));
    ASSERT_TRUE(ts::waitUntil([&] { return !sheet().isLoading() && sheet().prayerType() == "Isya"; }, 10000));
    QStringList chosen;
    for (auto* chip : screen->findChildren<QAbstractButton*>(QStringLiteral("typeChip")))
        if (chip->isChecked())
            chosen << chip->property("type").toString();
    EXPECT_EQ(chosen, QStringList{"Isya"});
    for (QWidget* chip : screen->findChildren<QWidget*>(QStringLiteral("typeChip")))
        if (chip->property("type").toString() != "Isya")
            EXPECT_EQ(ringInk(chip), 0) << chip->property("type").toString().toStdString() << " shows a focus ring";
    EXPECT_TRUE(markAll->isVisible());
    click(markAll);
    EXPECT_TRUE(ts::waitUntil([&] { return sheet().filledCount() == sheet().students().size(); }));
    const int filled = sheet().filledCount();
    click(screen->findChild<QWidget*>(QStringLiteral("saveButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Absensi ibadah %1 siswa tersimpan").arg(filled)));
    EXPECT_EQ(sql("SELECT count(*) FROM prayer_attendance WHERE prayer_type = 'Isya' AND date = (now() AT TIME ZONE "
                  "'Asia/Jakarta')::date")
                  .toInt(),
              filled);
    // Saved, the sheet is read again and holds stored rows: "mark all" is gone with it.
    EXPECT_TRUE(ts::waitUntil([&] { return !sheet().isLoading() && sheet().hasSavedRecords(); }, 10000));
    EXPECT_TRUE(ts::waitUntil([&] { return !markAll->isVisible(); }));
    ts::saveGrab(&window, QStringLiteral("musrif_prayer_sheet_saved"));

    // A type of his own, kept on the device; a sheet with only its automatic rows saves those.
    // "+ Tambah", a name typed into its dialog: the type is offered and chosen.
    auto addType = [&](const QString& name) {
        QWidget* add = nullptr;
        ASSERT_TRUE(ts::waitUntil([&] {
            const QList<QWidget*> shown = ts::shownChildren(screen, QStringLiteral("addTypeChip"));
            add = shown.size() == 1 ? shown.first() : nullptr;
            return add != nullptr;
        }));
        ASSERT_NO_FATAL_FAILURE(ts::scrollIntoView(add));
        click(add);
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(dialogControl<QWidget>(QStringLiteral("ibadahField")), name));
        click(inDialog(QStringLiteral("confirmButton")));
        ASSERT_TRUE(dialogClosed());
        ASSERT_TRUE(ts::waitUntil([&] {
            for (QWidget* chip : ts::shownChildren(screen, QStringLiteral("typeChip")))
                if (chip->property("type").toString() == name)
                    return static_cast<QAbstractButton*>(chip)->isChecked();
            return false;
        })) << name.toStdString();
    };
    ASSERT_NO_FATAL_FAILURE(addType(QStringLiteral("Sholawat")));
    EXPECT_EQ(platform::Services::settings().getStringList(MusrifPrayerAttendanceScreen::customTypesKey),
              QStringList{"Sholawat"});
    ASSERT_NO_FATAL_FAILURE(addType(QStringLiteral("Tahajud")));
    EXPECT_EQ(screen->types().size(), 10) << "a fixed type is only chosen";
    ASSERT_TRUE(ts::waitUntil([&] { return !sheet().isLoading() && sheet().prayerType() == "Tahajud"; }, 10000));
    const int automatic = sheet().filledCount();
    EXPECT_LT(automatic, sheet().students().size());
    click(screen->findChild<QWidget*>(QStringLiteral("saveButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Absensi ibadah %1 siswa tersimpan").arg(automatic)));
    navigator->pop();
    MusrifPrayerAttendanceScreen* again = openSheet();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->types().last(), "Sholawat");
    EXPECT_EQ(again->chosenType(), "Subuh");
}

TEST_F(PrayerScreenTest, TheDatePickerOffersTomorrowButNotTheDayAfterAndLoadsThePickedDay)
{
    signIn(QStringLiteral("musrif@demo.wiramani.id"));
    MusrifPrayerAttendanceScreen* screen = openSheet();
    ASSERT_NE(screen, nullptr);
    const QDate today = platform::Services::clock().now().date();
    // An unsaved mark of today's sheet does not go over to another day.
    QString marked;
    for (const StudentModel& s : sheet().students())
        if (marked.isEmpty() && sheet().autoStatusFor(s.id).isEmpty() && !sheet().isMm(s.id))
            marked = s.id;
    ASSERT_FALSE(marked.isEmpty());
    Tile* tile = tileOf(screen, marked);
    ASSERT_NE(tile, nullptr);
    attendance_sheet::StatusButton* sakit = nullptr;
    for (attendance_sheet::StatusButton* button : tile->buttons())
        if (button->status() == "sakit")
            sakit = button;
    ASSERT_NE(sakit, nullptr);
    ASSERT_NO_FATAL_FAILURE(ts::scrollIntoView(sakit));
    click(sakit);
    ASSERT_TRUE(ts::waitUntil([&] { return sheet().getStatusForStudent(marked) == "sakit"; }));
    click(screen->findChild<QWidget*>(QStringLiteral("dateSelector")));
    auto* picker = qobject_cast<toolkit::DatePickerDialog*>(ts::waitForDialog(&window));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->calendar()->selectedDate(), today);
    EXPECT_EQ(picker->calendar()->maximumDate(), today.addDays(1));
    ASSERT_NO_FATAL_FAILURE(ts::expectDayRefused(picker, today.addDays(2))); // the day after tomorrow
    ASSERT_NO_FATAL_FAILURE(ts::clickDay(picker, today.addDays(1)));
    ASSERT_EQ(picker->calendar()->selectedDate(), today.addDays(1));
    click(picker->findChild<QWidget*>(QStringLiteral("pickerOkButton")));
    ASSERT_TRUE(ts::waitUntil(
        [&] { return !sheet().isLoading() && sheet().date().date() == today.addDays(1) && sheet().rowsLoaded(); },
        8000));
    EXPECT_FALSE(sheet().hasSavedRecords()) << "tomorrow's Subuh holds nothing yet";
    EXPECT_EQ(sheet().getStatusForStudent(marked), "");
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("markAllButton"))->isVisible());
}

// With the backend refusing, the sheet never shows another prayer's rows under the chip chosen:
// choosing Subuh after a stored Dzuhur, or opening the screen again on Subuh, gives the failure
// with "Coba Lagi" (no rows, no counters, nothing to save); the retry, once the backend answers,
// brings Subuh's own sheet.
TEST_F(PrayerScreenTest, AFailedReadNeverShowsAnotherPrayersRowsUnderTheChosenOne)
{
    signIn(QStringLiteral("musrif@demo.wiramani.id"));
    MusrifPrayerAttendanceScreen* screen = openSheet();
    ASSERT_NE(screen, nullptr);
    const auto chipOf = [&](QWidget* on, const QString& type) -> QWidget* {
        for (QWidget* chip : ts::shownChildren(on, QStringLiteral("typeChip")))
            if (chip->property("type").toString() == type)
                return chip;
        return nullptr;
    };
    const auto choose = [&](QWidget* on, const QString& type) {
        QWidget* chip = chipOf(on, type);
        ASSERT_NE(chip, nullptr) << type.toStdString();
        ASSERT_NO_FATAL_FAILURE(ts::scrollIntoView(chip));
        click(chip);
    };
    // Dzuhur of today with one stored "sakit".
    ASSERT_NO_FATAL_FAILURE(choose(screen, QStringLiteral("Dzuhur")));
    ASSERT_TRUE(ts::waitUntil([&] { return !sheet().isLoading() && sheet().prayerType() == "Dzuhur"; }, 10000));
    QString marked;
    for (const StudentModel& s : sheet().students())
        if (marked.isEmpty() && sheet().autoStatusFor(s.id).isEmpty() && !sheet().isMm(s.id))
            marked = s.id;
    ASSERT_FALSE(marked.isEmpty());
    attendance_sheet::StatusButton* sakit = nullptr;
    for (attendance_sheet::StatusButton* button : tileOf(screen, marked)->buttons())
        if (button->status() == "sakit")
            sakit = button;
    ASSERT_NO_FATAL_FAILURE(ts::scrollIntoView(sakit));
    click(sakit);
    ASSERT_TRUE(ts::waitUntil([&] { return sheet().getStatusForStudent(marked) == "sakit"; }));
    const int filled = sheet().filledCount();
    click(screen->findChild<QWidget*>(QStringLiteral("saveButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Absensi ibadah %1 siswa tersimpan").arg(filled)));
    ASSERT_TRUE(ts::waitUntil([&] { return !sheet().isLoading() && sheet().hasSavedRecords(); }, 10000));
    const auto stored = [&]() -> QString {
        return sql("SELECT string_agg(prayer_type || ':' || n, ',' ORDER BY prayer_type) FROM (SELECT prayer_type, "
                   "count(*) AS n FROM prayer_attendance WHERE date = (now() AT TIME ZONE 'Asia/Jakarta')::date "
                   "GROUP BY prayer_type) t")
               + "|"
               + sql("SELECT string_agg(prayer_type || '=' || status, ',' ORDER BY prayer_type) FROM "
                     "prayer_attendance WHERE student_id = '"
                     + marked + "'");
    };
    const QString before = stored();

    // What a failed read leaves on the page: the failure and its retry, nothing of a sheet.
    const auto expectFailurePage = [&](MusrifPrayerAttendanceScreen* on, const QString& type) {
        auto* error = on->findChild<QWidget*>(QStringLiteral("errorView"));
        ASSERT_NE(error, nullptr);
        ASSERT_TRUE(ts::waitUntil([&] { return error->isVisible(); }, 10000)) << "no failure page";
        EXPECT_TRUE(on->findChild<QLabel*>(QStringLiteral("errorText"))->text().startsWith("Gagal memuat: "));
        EXPECT_TRUE(on->findChild<QWidget*>(QStringLiteral("retryButton"))->isVisible());
        EXPECT_EQ(on->chosenType(), type);
        EXPECT_FALSE(on->findChild<QWidget*>(QStringLiteral("sheetSummary"))->isVisible()) << "counters shown";
        EXPECT_TRUE(ts::shownChildren(on, QStringLiteral("saveButton")).isEmpty()) << "a save is offered";
        for (Tile* tile : on->findChildren<Tile*>())
            EXPECT_FALSE(tile->isVisible()) << "a row is shown";
    };

    // The rows of Subuh refused: Dzuhur's are not kept under Subuh's chip.
    localbase().db().exec(QStringLiteral("REVOKE SELECT ON public.prayer_attendance FROM authenticated"));
    ASSERT_NO_FATAL_FAILURE(choose(screen, QStringLiteral("Subuh")));
    ASSERT_NO_FATAL_FAILURE(expectFailurePage(screen, QStringLiteral("Subuh")));
    EXPECT_FALSE(sheet().rowsLoaded());
    EXPECT_TRUE(sheet().records().isEmpty()) << "Dzuhur's rows kept under Subuh";
    ts::saveGrab(&window, QStringLiteral("musrif_prayer_sheet_failed"));
    click(screen->findChild<QWidget*>(QStringLiteral("retryButton")));
    ASSERT_NO_FATAL_FAILURE(expectFailurePage(screen, QStringLiteral("Subuh")));
    localbase().db().exec(QStringLiteral("GRANT SELECT ON public.prayer_attendance TO authenticated"));

    // Dzuhur's sheet read again, then the screen opened anew (on Subuh) while the supervisor's
    // students cannot be read: the sheet state still holds Dzuhur, which the page does not show.
    ASSERT_NO_FATAL_FAILURE(choose(screen, QStringLiteral("Dzuhur")));
    ASSERT_TRUE(ts::waitUntil([&] { return !sheet().isLoading() && sheet().rowsLoaded(); }, 10000));
    EXPECT_EQ(sheet().getStatusForStudent(marked), "sakit");
    navigator->pop();
    ts::runPosted();
    localbase().db().exec(QStringLiteral("REVOKE SELECT ON public.student_rooms FROM authenticated"));
    navigator->pushNamed(AppRoutes::musrifPrayerAttendance);
    auto* again = qobject_cast<MusrifPrayerAttendanceScreen*>(navigator->currentPage());
    ASSERT_NE(again, nullptr);
    ASSERT_NO_FATAL_FAILURE(expectFailurePage(again, QStringLiteral("Subuh")));
    EXPECT_EQ(sheet().prayerType(), "Dzuhur") << "the sheet state keeps its last sheet";
    EXPECT_EQ(stored(), before) << "nothing was written";

    // The backend answers again: "Coba Lagi" brings Subuh's own rows.
    localbase().db().exec(QStringLiteral("GRANT SELECT ON public.student_rooms TO authenticated"));
    click(again->findChild<QWidget*>(QStringLiteral("retryButton")));
    ASSERT_TRUE(ts::waitUntil(
        [&] { return !sheet().isLoading() && sheet().prayerType() == "Subuh" && sheet().rowsLoaded(); }, 10000));
    EXPECT_TRUE(ts::waitUntil([&] { return again->findChild<QWidget*>(QStringLiteral("sheetSummary"))->isVisible(); }));
    EXPECT_FALSE(again->findChild<QWidget*>(QStringLiteral("errorView"))->isVisible());
    EXPECT_EQ(sheet().getStatusForStudent(marked),
              sql("SELECT coalesce((SELECT status FROM prayer_attendance WHERE student_id = '" + marked
                  + "' AND prayer_type = 'Subuh' AND date = (now() AT TIME ZONE 'Asia/Jakarta')::date), '')"))
        << "Subuh's own mark";
    EXPECT_TRUE(tileOf(again, marked)->isVisible());
}

TEST_F(PrayerScreenTest, AnotherSupervisorsSaveReloadsTheSheetAndKeepsItsUnsavedMarks)
{
    signIn(QStringLiteral("musrif@demo.wiramani.id"));
    MusrifPrayerAttendanceScreen* screen = openSheet();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(prayerChip(screen, QStringLiteral("Isya")), nullptr);
    ts::scrollIntoView(prayerChip(screen, QStringLiteral("Isya")));
    click(prayerChip(screen, QStringLiteral("Isya")));
    ASSERT_TRUE(ts::waitUntil([&] { return !sheet().isLoading() && sheet().prayerType() == "Isya"; }, 10000));
    ASSERT_TRUE(ts::waitUntil([&] {
        return screen->reloadChannel() && screen->reloadChannel()->channel()
               && screen->reloadChannel()->channel()->state() == supabase::ChannelState::Joined;
    }));
    QStringList free;
    for (const StudentModel& student : sheet().students())
        if (!sheet().isLocked(student.id))
            free << student.id;
    ASSERT_GE(free.size(), 2);
    Tile* marked = tileOf(screen, free[0]);
    ASSERT_NE(marked, nullptr);
    click(marked->buttons().at(1));
    ASSERT_TRUE(ts::waitUntil([&] { return !sheet().unsavedMarks().value(free[0]).isEmpty(); }));
    const QString mark = sheet().unsavedMarks().value(free[0]);
    ASSERT_FALSE(mark.isEmpty());

    // The second supervisor of the house stores another boy's Isya: the sheet shows it and keeps
    // the mark not saved yet.
    localbase().db().exec(QStringLiteral("INSERT INTO prayer_attendance (student_id, prayer_type, date, status, "
                                         "created_by, updated_by) SELECT '%1', 'Isya', (now() AT TIME ZONE "
                                         "'Asia/Jakarta')::date, 'sakit', id, id FROM users WHERE email = "
                                         "'musrifah@demo.wiramani.id'")
                              .arg(free[1]));
    // The reload has ended and the sheet is drawn from it.
    EXPECT_TRUE(ts::waitUntil(
        [&] {
            return sheet().getStatusForStudent(free[1]) == "sakit" && !sheet().isLoading()
                   && tileOf(screen, free[1])->state().status == "sakit";
        },
        10000));
    EXPECT_EQ(sheet().getStatusForStudent(free[0]), mark);
    EXPECT_EQ(sheet().unsavedMarks().value(free[0]), mark);
    EXPECT_EQ(tileOf(screen, free[0])->state().status, mark);
    EXPECT_EQ(tileOf(screen, free[1])->state().status, "sakit");
}

TEST_F(PrayerScreenTest, AFlaggedGirlShowsHerBadgeAndEightButtons)
{
    signIn(QStringLiteral("musrifah@demo.wiramani.id"));
    MusrifPrayerAttendanceScreen* screen = openSheet();
    ASSERT_NE(screen, nullptr);
    const QString flagged = sql("SELECT s.id FROM students s WHERE s.mm_active LIMIT 1");
    Tile* tile = tileOf(screen, flagged);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->buttons().size(), 8);
    EXPECT_TRUE(tile->state().mm);
    EXPECT_EQ(tile->state().status, "mm");
    auto* badge = tile->findChild<QLabel*>(QStringLiteral("mmBadge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->isVisible());
    ts::saveGrab(&window, QStringLiteral("musrif_prayer_sheet_mm"));
}

} // namespace
