// The permission monitor: its filters and late texts as tables on rows made here, and the screen on
// the demo school as the curriculum coordinator: the month's permissions with the active
// suspensions, a filter chosen from its sheet and cleared, a month change the backend refuses
// (the rows and the month band stay those shown), a failed first load, and an overtaken load.
#include "config/routes.h"
#include "models/skorsing_model.h"
#include "screens/kepala_madrasah/keputra_madrasah_permission_screen.h"

#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"

#include "support/async.h"
#include "support/screenshots.h"
#include "support/time_zone.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

using Row = KeputraMadrasahPermissionScreen::Row;
using Filters = KeputraMadrasahPermissionScreen::Filters;

// Table test on hand-made rows. The reference day is handed to filtered() as an argument, so the
// outcome doesn't depend on the day the test runs.
TEST(PermissionMonitorLogicTest, FiltersKeepTheRowsTheirValuesName)
{
    const QDate wednesday(2026, 12, 16);
    // Qt counts Monday as 1, so 3 is Wednesday. The row offsets below lean on this: +6 falls on
    // the next Tuesday and -1 on the day before. A changed date would make those notes untrue, so
    // the test stops here first.
    ASSERT_EQ(wednesday.dayOfWeek(), 3);
    // Builds a local time a number of days from the reference Wednesday, at ten unless told
    // otherwise: at(-1) is Tuesday 10:00 and at(1, 9) is Thursday 09:00.
    auto at = [&](int days, int hour = 10) { return QDateTime(wednesday.addDays(days), QTime(hour, 0)); };
    // A trip that is back gets a return at 09:00 on its expected day, an hour before the expected
    // 10:00, which fits its on-time status. One still out leaves the actual return unset, and the
    // two return-state cases below tell the rows apart by this.
    auto permission = [&](const char* name, const char* gender, const char* musrif, int expected, bool back) {
        Row r;
        r.studentName = QString::fromLatin1(name);
        r.gender = QString::fromLatin1(gender);
        r.musrifName = QString::fromLatin1(musrif);
        r.status = back ? QStringLiteral("tepat_waktu") : QStringLiteral("menunggu");
        r.departureTime = at(-1);
        r.expectedReturnTime = at(expected);
        if (back)
            r.actualReturnTime = at(expected, 9);
        return r;
    };
    // The suspension runs from Tuesday to Friday 18 December and becomes a row through
    // fromSkorsing. It is given neither gender nor supervisor, so the boys, girls and supervisor
    // cases must all drop it.
    SkorsingModel s;
    s.studentName = QStringLiteral("Skors");
    s.tanggalMulai = QDateTime(wednesday.addDays(-1), QTime(0, 0));
    s.tanggalSelesai = QDateTime(wednesday.addDays(2), QTime(0, 0));
    // The order counts twice: the expected texts list the names in this order, since filtering
    // must keep it, and the suspension is read back later as the last row.
    const QList<Row> rows = {
        permission("Ahmad", "L", "Ustadz Fauzan", 0, false),    // today
        permission("Budi", "L", "Ustadz Fauzan", 1, true),      // tomorrow
        permission("Citra", "P", "Ustadzah Halimah", 6, false), // next Tuesday
        permission("Dina", "P", "Ustadzah Halimah", 7, false),  // a week on
        permission("Eko", "L", "Ustadz Fauzan", -1, false),     // yesterday
        Row::fromSkorsing(s),
    };
    // Joins the kept names into one text, so a single comparison checks which rows stay and in
    // what order. A row without a name would show up as an empty entry rather than vanish.
    auto names = [](const QList<Row>& kept) {
        QStringList list;
        for (const Row& r : kept)
            list << r.studentName.value_or("");
        return list.join(",");
    };
    // The designated initialisers below name just the filters a case sets. The others stay without
    // a value and must not narrow the list, as the first case shows by keeping all six rows.
    struct Case {
        const char* what;
        Filters filters;
        const char* kept;
    };
    // The week case fixes a window of seven days starting today: Citra at +6 is in, Dina at +7 is
    // out, and so is Eko at -1, although Tuesday belongs to the same calendar week. The last case
    // shows that filters combine: the boys are Ahmad, Budi and Eko, and of these only Budi is
    // back.
    const Case cases[] = {
        {"none", {}, "Ahmad,Budi,Citra,Dina,Eko,Skors"},
        {"supervisor", {.musrif = QStringLiteral("Ustadzah Halimah")}, "Citra,Dina"},
        {"boys", {.gender = QStringLiteral("L")}, "Ahmad,Budi,Eko"},
        {"girls", {.gender = QStringLiteral("P")}, "Citra,Dina"},
        {"not back", {.returnState = QStringLiteral("belum_kembali")}, "Ahmad,Citra,Dina,Eko"},
        {"back", {.returnState = QStringLiteral("sudah_kembali")}, "Budi,Skors"},
        {"today", {.expected = QStringLiteral("hari_ini")}, "Ahmad"},
        {"tomorrow", {.expected = QStringLiteral("besok")}, "Budi"},
        {"this week", {.expected = QStringLiteral("minggu_ini")}, "Ahmad,Budi,Citra,Skors"},
        {"boys back this week",
         {.gender = QStringLiteral("L"),
          .returnState = QStringLiteral("sudah_kembali"),
          .expected = QStringLiteral("minggu_ini")},
         "Budi"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(KeputraMadrasahPermissionScreen::filtered(rows, c.filters, wednesday)), c.kept) << c.what;
    // A suspension carries its last day as its actual return. That is why the "back" case keeps it
    // on Wednesday although the day, Friday, is still to come.
    const Row suspension = rows.last();
    EXPECT_TRUE(suspension.isSkorsing);
    EXPECT_EQ(suspension.reason, QStringLiteral("Skorsing"));
    EXPECT_EQ(suspension.actualReturnTime, QDateTime(wednesday.addDays(2), QTime(0, 0)));
}

TEST(PermissionMonitorLogicTest, ExpectedReturnsAreComparedOnTheDevicesCalendar)
{
    // Must be in place before the rows are filtered and stay alive until the loop ends, as the
    // local date of a UTC time depends on it. Jakarta is seven hours ahead of UTC.
    ts::ScopedTimeZone zone("Asia/Jakarta");
    const QDate wednesday(2026, 12, 16);
    // 20:00 UTC on Wednesday is 03:00 on Thursday in the device's zone.
    Row r;
    r.expectedReturnTime = QDateTime(wednesday, QTime(20, 0), Qt::UTC);
    struct Case {
        const char* expected;
        bool kept;
    };
    // Comparing the dates in UTC would put the return on Wednesday and turn the first two results
    // round: today would keep the row and tomorrow would drop it.
    for (const Case& c : {Case{"hari_ini", false}, Case{"besok", true}, Case{"minggu_ini", true}})
        EXPECT_EQ(
            KeputraMadrasahPermissionScreen::filtered({r}, {.expected = QString::fromLatin1(c.expected)}, wednesday)
                .size(),
            c.kept ? 1 : 0)
            << c.expected;
}

TEST(PermissionMonitorLogicTest, LateTextsNameHoursAndMinutes)
{
    // 135 minutes split into 2 hours and 15 minutes, while 120 drops the minutes part and 45 the
    // hours part. Zero and an unset value both give no text at all. In a failure message -1 stands
    // for the unset value.
    struct Case {
        std::optional<int> minutes;
        std::optional<QString> text;
    };
    for (const Case& c : {Case{45, QStringLiteral("Terlambat 45 menit")}, Case{120, QStringLiteral("Terlambat 2 jam")},
                          Case{135, QStringLiteral("Terlambat 2 jam 15 menit")}, Case{0, std::nullopt},
                          Case{std::nullopt, std::nullopt}})
        EXPECT_EQ(KeputraMadrasahPermissionScreen::lateText(c.minutes), c.text) << c.minutes.value_or(-1);
}

class PermissionMonitorTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    // Goes to the coordinator's route whoever is signed in; the headmaster's test uses it too. It
    // returns null when the page is of another class, so callers assert on the result. A load that
    // outlasts the 15 seconds marks the test failed but still hands back the screen.
    KeputraMadrasahPermissionScreen* open()
    {
        navigator->pushNamed(AppRoutes::kurikulumPermission);
        auto* screen = qobject_cast<KeputraMadrasahPermissionScreen*>(navigator->currentPage());
        EXPECT_NE(screen, nullptr);
        if (screen)
            EXPECT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }, 15000));
        return screen;
    }
    // Reads what the month band publishes as a property, such as its month or its entry text. A
    // missing band gives an empty text, which then fails the caller's comparison instead of
    // crashing.
    QString band(QWidget* screen, const char* property) const
    {
        QWidget* b = screen->findChild<QWidget*>(QStringLiteral("monthBand"));
        return b ? b->property(property).toString() : QString();
    }
};

TEST_F(PermissionMonitorTest, TheCoordinatorWatchesTheMonthAndNarrowsItWithAFilter)
{
    signIn(QStringLiteral("kurikulum@demo.wiramani.id"));
    KeputraMadrasahPermissionScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    const QDate today = QDate::currentDate();
    const QString tz = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    // Counts the month as the device sees it: local midnight on the first is turned into an
    // instant in the device's zone, and the end is the first of the next month, left out. In
    // December that is from 1 December up to but not including 1 January, so a departure at
    // midnight falls in one month only.
    const int permissions =
        sql(QStringLiteral(
                "SELECT count(*) FROM permission_requests WHERE departure_time >= '%1'::timestamp AT TIME ZONE '%2'"
                " AND departure_time < '%3'::timestamp AT TIME ZONE '%2'")
                .arg(QDate(today.year(), today.month(), 1).toString(Qt::ISODate), tz,
                     QDate(today.year(), today.month(), 1).addMonths(1).toString(Qt::ISODate)))
            .toInt();
    const int suspensions = sql("SELECT count(*) FROM bk_skorsing WHERE status = 'aktif'").toInt();
    // Without an active suspension the sums below would hold even if the screen left suspensions
    // out.
    ASSERT_GT(suspensions, 0);
    EXPECT_EQ(screen->rows().size(), permissions + suspensions);
    EXPECT_EQ(screen->appBar()->title(), "Perizinan Siswa");
    EXPECT_EQ(band(screen, "entries"), QString::number(permissions + suspensions) + " entri");
    // The boxes add up to the month's entries: one per status a permission takes, whose sum is the
    // dashboards' "Perizinan Bln Ini", and the suspensions.
    QStringList labels;
    int counted = 0;
    for (QWidget* box : screen->findChildren<QWidget*>(QStringLiteral("summaryBox"))) {
        labels << box->property("label").toString();
        if (box->property("label").toString() == "Skorsing")
            EXPECT_EQ(box->property("count").toInt(), suspensions);
        else
            counted += box->property("count").toInt();
    }
    EXPECT_EQ(labels, QStringList({"Menunggu", "Tepat Waktu", "Terlambat", "Ditolak", "Skorsing"}));
    EXPECT_EQ(counted, permissions);
    EXPECT_GT(sql("SELECT count(*) FROM permission_requests WHERE status IN ('tepat_waktu', 'terlambat')").toInt(), 0);
    ts::saveGrab(&window, QStringLiteral("permission_monitor"));
    // The resize reaches the screen through the event loop, so the width is waited for before the
    // picture is taken. The rest of the test runs at the narrow size set after it.
    window.resize(1366, 768);
    ASSERT_TRUE(ts::waitUntil([&] { return screen->width() == 1366; }));
    ts::saveGrab(&window, QStringLiteral("permission_monitor_1366"));
    window.resize(420, 860);
    ASSERT_TRUE(ts::waitUntil([&] { return screen->width() == 420; }));
    // "Kembali Aktual" only for returns that have happened: an active suspension carries its last
    // day there, which is still ahead.
    int returned = 0;
    // Returns up to now count as returned, later ones as ahead. At least one must be ahead, or the
    // comparison with the cards could not tell a screen that prints each actual return from one
    // that prints only those that have happened.
    int ahead = 0;
    for (const Row& r : screen->rows())
        if (r.actualReturnTime)
            ++(*r.actualReturnTime <= QDateTime::currentDateTime() ? returned : ahead);
    ASSERT_GT(ahead, 0);
    int actualLines = 0;
    // A card adds one when it holds the actual-return line, as the comparison with null yields 0
    // or 1.
    for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("permissionCard")))
        actualLines += card->findChild<QWidget*>(QStringLiteral("infoActual")) != nullptr;
    EXPECT_EQ(actualLines, returned);

    // A chip without a value does not look chosen while its sheet is open, nor once the sheet is
    // dismissed.
    auto* gender = screen->findChild<QAbstractButton*>(QStringLiteral("genderChip"));
    click(gender);
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("sheetTitle"))->text(), "Pilih Gender");
    EXPECT_FALSE(gender->isChecked());
    ts::saveGrab(gender, QStringLiteral("permission_monitor_gender_chip_open"));
    ts::pressKey(dialog(), Qt::Key_Escape);
    EXPECT_TRUE(dialogClosed());
    EXPECT_FALSE(screen->filters().gender.has_value());
    // The chip is looked up again instead of reusing the earlier pointer, so the check also holds
    // if closing the sheet has rebuilt the chips.
    gender = screen->findChild<QAbstractButton*>(QStringLiteral("genderChip"));
    EXPECT_FALSE(gender->isChecked());

    // "Status" → "Sudah Kembali": the suspensions stay, the trips still out drop.
    click(screen->findChild<QWidget*>(QStringLiteral("returnChip")));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    QWidget* sheet = dialog();
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("sheetTitle"))->text(), "Pilih Status");
    QPushButton* back = nullptr;
    for (QPushButton* option : sheet->findChildren<QPushButton*>(QStringLiteral("sheetOption")))
        if (option->property("label").toString() == "Sudah Kembali")
            back = option;
    ASSERT_NE(back, nullptr);
    click(back);
    ASSERT_TRUE(ts::waitUntil([&] { return screen->filters().returnState.has_value(); }));
    // Applies the same filter function to the screen's full row list, so the band's count is
    // checked against an independent call. rows() is therefore expected to stay unfiltered while a
    // filter is set.
    const QList<Row> kept = KeputraMadrasahPermissionScreen::filtered(screen->rows(), screen->filters(), today);
    EXPECT_EQ(band(screen, "entries"), QString::number(kept.size()) + " entri");
    for (const Row& r : kept)
        EXPECT_TRUE(r.isSkorsing || r.actualReturnTime);
    ASSERT_NE(screen->findChild<QWidget*>(QStringLiteral("resetChip")), nullptr);
    // Each chip carries its icon before its label: in the primary colour, white once chosen.
    const auto iconInks = [&](const char* name) {
        QWidget* chip = screen->findChild<QWidget*>(QString::fromLatin1(name));
        // Renders the chip and counts pixels in its leftmost 24 columns, where the icon sits. A
        // dark violet such as (103, 58, 183) counts as primary, and near-white counts as white.
        // More than 8 such pixels are asked for, so a few stray edge pixels don't pass as an icon.
        const QImage image = chip->grab().toImage();
        int primary = 0;
        int white = 0;
        for (int x = 0; x < 24; ++x)
            for (int y = 0; y < image.height(); ++y) {
                const QColor c = image.pixelColor(x, y);
                primary += c.red() < 140 && c.blue() > 120 && c.green() < 90;
                white += c.lightness() > 240;
            }
        return std::pair(primary, white);
    };
    EXPECT_GT(iconInks("musrifChip").first, 8);
    EXPECT_GT(iconInks("returnChip").second, 8);
    click(screen->findChild<QWidget*>(QStringLiteral("resetChip")));
    EXPECT_FALSE(screen->filters().any());
}

// Opened by the headmaster's "Perizinan" tile, the monitor reloads on F5, the focus still where the
// tile's press left it, and F5 while a load runs does nothing more.
TEST_F(PermissionMonitorTest, FFiveReloadsTheMonitorATileOpened)
{
    signIn(QStringLiteral("kepalamadrasah@demo.wiramani.id"));
    navigator->pushNamed(AppRoutes::kepalaMadrasahDashboard);
    QWidget* tile = nullptr;
    // The dashboard may still be filling in, so the search is repeated until a visible tile with
    // that accessible name turns up.
    ASSERT_TRUE(ts::waitUntil([&] {
        for (QWidget* w : navigator->currentPage()->findChildren<QWidget*>(QStringLiteral("dashboardQuickAction")))
            if (w->isVisible() && w->accessibleName() == QStringLiteral("Perizinan"))
                tile = w;
        return tile != nullptr;
    }));
    click(tile);
    KeputraMadrasahPermissionScreen* screen = nullptr;
    // Until the monitor is the current page the cast gives null, so the lambda tests the pointer
    // before asking whether it is visible and has finished loading.
    ASSERT_TRUE(ts::waitUntil([&] {
        screen = qobject_cast<KeputraMadrasahPermissionScreen*>(navigator->currentPage());
        return screen && screen->isVisible() && !screen->isLoading();
    }));
    // Taken before the key press, so that the wait below can tell the new load from the one that
    // opened the page. The final check then demands exactly one more load.
    const int begun = ts::loadsBegun(screen);
    // Keys go to the focused widget as they would for a user; with no focus at all, the window
    // gets them.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    ts::pressKey(focus, Qt::Key_F5);
    EXPECT_TRUE(ts::waitForLoadAfter(screen, begun));
    EXPECT_EQ(ts::loadsBegun(screen), begun + 1);
}

TEST_F(PermissionMonitorTest, ARefusedMonthChangeKeepsTheRowsAndTheMonthShown)
{
    signIn(QStringLiteral("kepalamadrasah@demo.wiramani.id"));
    KeputraMadrasahPermissionScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    const QString month = band(screen, "month");
    const qsizetype rows = screen->rows().size();
    // Reading is taken away only after the first load has filled the screen, so there are rows and
    // a month to keep when the next load fails.
    sql("REVOKE SELECT ON public.permission_requests FROM authenticated");
    // The notice is watched for while the read runs: on a loaded machine its display time may end
    // before the step after the read comes.
    const int begun = ts::loadsBegun(screen);
    screen->showMonth(QDate::currentDate().addMonths(-2));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal memuat: ")); }))
        << notice().toStdString();
    // The notice may appear before the load has wound up, so the rows and the month are compared
    // only after its end.
    ASSERT_TRUE(ts::waitForLoadAfter(screen, begun));
    EXPECT_EQ(band(screen, "month"), month);
    EXPECT_EQ(screen->rows().size(), rows);
    EXPECT_EQ(screen->shownMonth(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    // With rows still on show the notice is enough; the retry button belongs to a first load that
    // left nothing, as the second monitor shows next.
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);

    // A monitor opened while the backend refuses says it failed, not that the month is empty.
    navigator->pushNamed(AppRoutes::kurikulumPermission);
    auto* second = qobject_cast<KeputraMadrasahPermissionScreen*>(navigator->currentPage());
    ASSERT_NE(second, nullptr);
    const QString failure = ts::waitForLoadError(second);
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Gagal memuat: "))) << failure.toStdString();
    EXPECT_EQ(second->findChild<QLabel*>(QStringLiteral("emptyText")), nullptr);
    QWidget* retry = ts::shownRetryAtBothSizes(&window, second, QStringLiteral("permission_monitor_refused"));
    ASSERT_NE(retry, nullptr);
    // The right has to be back before the press, or the retry would be refused as well.
    sql("GRANT SELECT ON public.permission_requests TO authenticated");
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return second->shownMonth().has_value() && !second->isLoading(); }));
    EXPECT_EQ(band(second, "month"), month);
    EXPECT_EQ(ts::shownRetryButton(second), nullptr);

    // Two month changes in a row: the later one decides.
    const QDate first = QDate::currentDate().addMonths(-1);
    // Going back by months may shift the day: from 31 May, three months back is the last day of
    // February. The screen reports the first of the month, so the comparisons build that date from
    // year and month.
    const QDate last = QDate::currentDate().addMonths(-3);
    second->showMonth(first);
    // Called straight after the first change, without waiting for its load, so the earlier request
    // is overtaken. Had its result won, the month shown would be one back instead of three.
    second->showMonth(last);
    ASSERT_TRUE(ts::waitUntil([&] { return second->shownMonth() == QDate(last.year(), last.month(), 1); }));
    EXPECT_EQ(second->shownMonth(), QDate(last.year(), last.month(), 1));
}

} // namespace
