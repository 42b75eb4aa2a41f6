// The subject teacher's week against a small school on the local backend: lessons in their day and
// start-time rows with the rows' colours, activities, duty days with and without lessons, the
// empty states, a refresh that shows changes made elsewhere, failed reads, and reads past the
// backend's reply cap.
#include "guru_mapel_fixture.h"

#include "config/routes.h"
#include "screens/guru_mapel/guru_mapel_dashboard.h"
#include "screens/guru_mapel/schedule_screen.h"

#include "app_support/screen_reads.h"
#include "support/async.h"
#include "support/screenshots.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/icon_button.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// Seeds lessons and duty days in the local database, opens the week through its route and reads
// back what was drawn from object names and dynamic properties. The helpers look up page() anew on
// each call, so they follow whichever screen is on top. Rows belong in the database before
// openWeek; later ones need refresh and a wait, because an open week does not pick them up by
// itself. CappedRepliesTest runs the same helpers against a backend with short replies.
class WeekScreenTest : public GuruMapelScreenTest {
protected:
    // The cast gives null if another page is on top. EXPECT_NE records that without ending the
    // test, so callers assert on the result before using it.
    GuruMapelScheduleScreen* openWeek()
    {
        open(AppRoutes::guruMapelSchedule);
        auto* screen = qobject_cast<GuruMapelScheduleScreen*>(page());
        EXPECT_NE(screen, nullptr);
        return screen;
    }
    // rowTime is the start time of a row, such as "08:10", not its full label. Null means that the
    // grid has no such cell, which differs from a drawn cell of kind "empty". Visibility is not
    // checked, so a cell in a hidden grid is found too.
    QWidget* cell(int weekday, const QString& rowTime) const
    {
        for (QWidget* w : page()->findChildren<QWidget*>(QStringLiteral("weekCell")))
            if (w->property("weekday").toInt() == weekday && w->property("rowTime").toString() == rowTime)
                return w;
        return nullptr;
    }
    // Labels that are hidden, or stand in a hidden parent, are left out, so an empty list means
    // that nothing of that name is on show.
    QStringList texts(const QString& name) const
    {
        QStringList shown;
        for (QLabel* label : page()->findChildren<QLabel*>(name))
            if (label->isVisible())
                shown << label->text();
        return shown;
    }
    // The header over the time column counts as well, hence "Jam" before the days. A header
    // without the highlight property reads as not highlighted.
    QStringList headers(bool highlightedOnly = false) const
    {
        QStringList shown;
        for (QWidget* w : page()->findChildren<QWidget*>(QStringLiteral("weekHeader")))
            if (!highlightedOnly || w->property("highlight").toBool())
                shown << w->property("text").toString();
        return shown;
    }
    // False both when no grid was built and when one exists but is hidden.
    bool gridShown() const
    {
        QWidget* grid = page()->findChild<QWidget*>(QStringLiteral("weekGrid"));
        return grid && grid->isVisible();
    }
    bool emptyTextShown() const
    {
        auto* empty = page()->findChild<QLabel*>(QStringLiteral("weekEmpty"));
        return empty && empty->isVisible() && empty->text() == QStringLiteral("Belum ada jadwal untuk Anda.");
    }
    // Presses the title bar's refresh; the caller waits for what the reload brings.
    void refresh() { click(page()->findChild<QWidget*>(QStringLiteral("refreshAction"))); }
};

TEST_F(WeekScreenTest, LessonsStandInTheirDayAndStartRowWithTheRowColoursActivitiesAndDutyDays)
{
    addLesson(1, "07:30", "08:10", "Matematika", "7A");
    addLesson(1, "08:10", "08:50", "Fikih", "8B");
    // Read later than Monday's (day descending): its end time does not head the row.
    addLesson(3, "08:10", "09:00", "Matematika", "7A");
    // No subject but an activity name: the cell takes the activity as its title and the kind
    // "activity".
    addLesson(2, "07:30", "08:10", "", "7A", "Upacara / Kultum");
    // Two entries in one slot: the first in read order (id descending) is shown.
    addLesson(6, "09:30", "10:10", "Matematika", "8B", {}, {}, "00000000-0000-4000-8000-000000000001");
    // Descending order puts the id starting with ffffffff before the one starting with zeros, so
    // Fikih in 7A is the entry expected on Saturday at 09:30.
    addLesson(6, "09:30", "10:10", "Fikih", "7A", {}, {}, "ffffffff-0000-4000-8000-000000000001");
    // Thursday is also a duty day, so this slot becomes a "dutyLesson" while the other Thursday
    // rows show plain duty.
    addLesson(4, "07:30", "08:10", "Matematika", "7A");
    // Another teacher's lesson, and his duty below, must leave no trace: Friday at 07:30 is
    // expected empty and its header without highlight.
    addLesson(5, "07:30", "08:10", "Fikih", "7A", {}, otherTeacher);
    addDuty(4);
    addDuty(7); // Sunday has no column
    addDuty(5, otherTeacher);

    GuruMapelScheduleScreen* screen = openWeek();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(qobject_cast<toolkit::Scaffold*>(screen)->appBar()->title(), "Jadwal Mengajar");
    // Sunday's duty is left out of the set itself, not just of the headers.
    EXPECT_EQ(screen->dutyDays(), QSet<int>{4});
    EXPECT_EQ(headers(), QStringList({"Jam", "Senin", "Selasa", "Rabu", "Kamis", "Jumat", "Sabtu"}));
    EXPECT_EQ(headers(true), QStringList{"Kamis"});
    // Three different start times give three rows. The 08:10 row carries 09:00, the end of
    // Wednesday's lesson, not Monday's 08:50.
    EXPECT_EQ(texts(QStringLiteral("weekTime")), QStringList({"07:30 - 08:10", "08:10 - 09:00", "09:30 - 10:10"}));

    // Lesson colours follow the row, not the subject: Matematika is #42A5F5 at 07:30 and #66BB6A
    // at 08:10. The activity at 07:30 has a colour of its own instead of the row's, and duty and
    // empty cells carry none.
    const struct {
        int weekday;
        const char* row;
        const char* kind;
        const char* title;
        const char* className;
        const char* accent;
        const char* background;
    } expected[] = {
        {1, "07:30", "lesson", "Matematika", "7A", "#42A5F5", "#BBDEFB"},
        {1, "08:10", "lesson", "Fikih", "8B", "#66BB6A", "#C8E6C9"},
        {3, "08:10", "lesson", "Matematika", "7A", "#66BB6A", "#C8E6C9"},
        {2, "07:30", "activity", "Upacara / Kultum", "7A", "#AB47BC", "#F3E5F5"},
        {6, "09:30", "lesson", "Fikih", "7A", "#FFA726", "#FFE0B2"},
        {4, "07:30", "dutyLesson", "Matematika", "7A", "", ""},
        {4, "08:10", "duty", "Piket", "", "", ""},
        {4, "09:30", "duty", "Piket", "", "", ""},
        {5, "07:30", "empty", "", "", "", ""},
        {2, "09:30", "empty", "", "", "", ""},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(std::to_string(e.weekday) + " " + e.row);
        QWidget* c = cell(e.weekday, QString::fromLatin1(e.row));
        // Ends the test at a missing cell, since the lines below dereference it.
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->property("kind").toString(), e.kind);
        EXPECT_EQ(c->property("title").toString(), QString::fromUtf8(e.title));
        EXPECT_EQ(c->property("className").toString(), e.className);
        EXPECT_EQ(c->property("accent").toString(), e.accent);
        EXPECT_EQ(c->property("background").toString(), e.background);
    }
    EXPECT_EQ(texts(QStringLiteral("legendDuty")), QStringList{"Piket (full hari)"});
    EXPECT_EQ(texts(QStringLiteral("legendNote")),
              QStringList{"Sel berisi nama mapel/kegiatan dan kelas tempat mengajar."});
    ts::saveGrab(&window, QStringLiteral("guru_mapel_week"));
}

TEST_F(WeekScreenTest, LessonRowsTakeTheTwelveColourCycleAgainFromTheThirteenthRow)
{
    // Thirteen rows on Monday, ten minutes apart from 07:00.
    exec(QStringLiteral("INSERT INTO public.schedules (class_id, subject_id, teacher_id, day, start_time, end_time)"
                        " SELECT (SELECT id FROM classes WHERE name = '7A'), (SELECT id FROM subjects WHERE name ="
                        " 'Fikih'), '%1', 1, time '07:00' + n * interval '10 min', time '07:10' + n * interval"
                        " '10 min' FROM generate_series(0, 12) AS n")
             .arg(teacher));
    ASSERT_NE(openWeek(), nullptr);
    // Counted from zero, 08:50 is row 11 and takes the last colour; 09:00 is row 12, and 12 modulo
    // 12 is 0, so it has the colours of 07:00 again.
    const struct {
        const char* row;
        const char* accent;
        const char* background;
    } expected[] = {{"07:00", "#42A5F5", "#BBDEFB"},
                    {"07:10", "#66BB6A", "#C8E6C9"},
                    {"08:50", "#EC407A", "#F8BBD0"},
                    {"09:00", "#42A5F5", "#BBDEFB"}};
    for (const auto& e : expected) {
        QWidget* c = cell(1, QString::fromLatin1(e.row));
        ASSERT_NE(c, nullptr) << e.row;
        EXPECT_EQ(c->property("accent").toString(), e.accent) << e.row;
        EXPECT_EQ(c->property("background").toString(), e.background) << e.row;
    }
    EXPECT_EQ(texts(QStringLiteral("weekTime")).size(), 13);
}

TEST_F(WeekScreenTest, WithoutLessonsTheWeekShowsTheEmptyTextOrTheDutyDaysAlone)
{
    // A grid needs at least one duty day from Monday to Saturday here. Sunday alone has no column
    // to mark, so it ends in the empty text like no duty at all.
    const struct {
        const char* name;
        QList<int> duties;
        bool grid;
        QStringList highlighted;
    } cases[] = {
        {"nothing", {}, false, {}},
        {"Sunday duty only", {7}, false, {}},
        {"duty days, no lessons", {1, 3}, true, {"Senin", "Rabu"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so the previous case's duty days must go before the next
        // are added.
        exec(QStringLiteral("DELETE FROM public.piket_schedule"));
        for (int day : c.duties)
            addDuty(day);
        ASSERT_NE(openWeek(), nullptr);
        EXPECT_EQ(emptyTextShown(), !c.grid);
        EXPECT_EQ(gridShown(), c.grid);
        if (c.grid) {
            EXPECT_EQ(headers(true), c.highlighted);
            EXPECT_TRUE(texts(QStringLiteral("weekTime")).isEmpty()) << "only the header row";
            EXPECT_EQ(texts(QStringLiteral("legendDuty")), QStringList{"Piket (full hari)"});
        }
        // Each case needs a newly opened screen, as only a new load reads the changed roster.
        navigator->pop();
        ts::runPosted(); // the popped screen goes
    }
}

TEST_F(WeekScreenTest, RefreshShowsChangesMadeElsewhereAndAFailedReadKeepsTheGrid)
{
    addLesson(1, "07:30", "08:10", "Matematika", "7A");
    GuruMapelScheduleScreen* screen = openWeek();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->entries().size(), 1);
    auto* refreshButton = page()->findChild<toolkit::IconButton*>(QStringLiteral("refreshAction"));
    ASSERT_NE(refreshButton, nullptr);
    EXPECT_TRUE(refreshButton->isEnabled());

    // Another screen adds a lesson: nothing changes until the refresh.
    addLesson(2, "08:10", "08:50", "Fikih", "8B");
    ts::settle(300); // time for a redraw, which must not come before the refresh
    // The only lesson drawn so far starts at 07:30, so an 08:10 row would mean that the week had
    // been read again.
    EXPECT_EQ(cell(2, "08:10"), nullptr);
    refresh();
    ASSERT_TRUE(ts::waitUntil([&] { return cell(2, "08:10") != nullptr; }));
    EXPECT_EQ(cell(2, "08:10")->property("title").toString(), "Fikih");

    // The roster cannot be read: the notice, and the grid as it was.
    refuseReads(QStringLiteral("piket_schedule"));
    // Only the roster is refused. This lesson would show up if the screen applied part of a load
    // whose other read failed.
    addLesson(3, "09:30", "10:10", "Fikih", "7A");
    refresh();
    ASSERT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal: ")); }))
        << notice().toStdString();
    EXPECT_EQ(notice(), QStringLiteral("Gagal: Anda tidak memiliki akses untuk melakukan tindakan ini."));
    // Monday's and Tuesday's lessons, as before the failed refresh.
    EXPECT_EQ(screen->entries().size(), 2);
    EXPECT_EQ(cell(3, "09:30"), nullptr);
    EXPECT_TRUE(gridShown());

    // A first load that fails shows its reason with "Coba Lagi", never the empty text; the retry
    // loads the week.
    navigator->pop();
    // The roster is still refused, so this new screen has no earlier week to fall back on.
    ASSERT_NE(openWeek(), nullptr);
    EXPECT_EQ(ts::waitForLoadError(page()),
              QStringLiteral("Gagal: Anda tidak memiliki akses untuk melakukan tindakan ini."));
    EXPECT_FALSE(emptyTextShown());
    QWidget* retry = ts::shownRetryButton(page());
    ASSERT_NE(retry, nullptr);
    // Reading must be allowed again before the press, or the retry would fail like the first load.
    allowReads(QStringLiteral("piket_schedule"));
    click(retry);
    // cell alone would also match in a hidden grid, so both are awaited. The lesson added during
    // the refusal now appears.
    ASSERT_TRUE(ts::waitUntil([&] { return gridShown() && cell(3, "09:30") != nullptr; }));
    EXPECT_EQ(ts::shownRetryButton(page()), nullptr);
}

// Replies capped at three rows: the roster and the link directory are read past the cap.
class CappedRepliesTest : public WeekScreenTest {
protected:
    localbase::testing::TestServerOptions options() const override
    {
        // Starts from the default options and changes only the cap.
        localbase::testing::TestServerOptions capped;
        capped.maxRows = 3;
        return capped;
    }
};

TEST_F(CappedRepliesTest, TheDutyRosterAndTheLinkCountArePagedPastTheReplyCap)
{
    for (int day = 2; day <= 6; ++day)
        addDuty(day, otherTeacher);
    // Weekdays descending, a first reply of three holds days 6, 5 and 4, and the next 3, 2 and 1.
    // Stopping after one reply would lose the teacher's only duty day.
    addDuty(1); // last in read order (weekday descending)
    // Five links take one reply of three and one of two; a count from the first alone would be 3.
    for (int i = 1; i <= 5; ++i)
        addLink(QStringLiteral("Tautan %1").arg(i));
    GuruMapelScheduleScreen* week = openWeek();
    ASSERT_NE(week, nullptr);
    EXPECT_EQ(week->dutyDays(), QSet<int>{1});
    EXPECT_EQ(headers(true), QStringList{"Senin"});

    navigator->pop();
    open(AppRoutes::guruMapelDashboard);
    // Searched for below the page, since findChild does not consider the page itself.
    auto* home = page()->findChild<GuruMapelDashboard*>();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->linkCount(), 5);
}

} // namespace
