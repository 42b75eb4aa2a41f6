// The subject teacher's home: its counts and assignments against a small school, a refused read
// named with a retry while the other read shows, a refused reload that keeps its old figure, the
// quick actions and the routes they ask for, the greeting that follows the signed-in user, nobody
// signed in; and, on the demo school, the sign-in through the form that lands on the home and
// reaches the week through the drawer.
#include "guru_mapel_fixture.h"

#include "config/routes.h"
#include "purnama_app.h"
#include "screens/guru_mapel/guru_mapel_dashboard.h"
#include "screens/guru_mapel/schedule_screen.h"

#include "app_support/app_sign_in.h"
#include "app_support/open_drawer.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "support/async.h"
#include "support/screenshots.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/scaffold.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

QString stat(const QWidget* page, const QString& title)
{
    for (QWidget* card : page->findChildren<QWidget*>(QStringLiteral("statCard")))
        if (card->property("title").toString() == title)
            return card->property("value").toString();
    return QStringLiteral("<none>");
}

// "subject / class" of every assignment card, in the order shown.
QStringList assignmentCards(const QWidget* page)
{
    QStringList cards;
    for (QWidget* card : page->findChildren<QWidget*>(QStringLiteral("assignmentCard")))
        cards << card->property("subject").toString() + " / " + card->property("className").toString();
    return cards;
}

QString headerName(const QWidget* page)
{
    QWidget* header = page->findChild<QWidget*>(QStringLiteral("dashboardHeader"));
    return header ? header->property("name").toString() : QStringLiteral("<none>");
}

class HomeScreenTest : public GuruMapelScreenTest {
protected:
    // The dashboard is searched for below the current page. A miss only records a failure and
    // returns null, so callers assert on the result before using it.
    GuruMapelDashboard* openHome()
    {
        open(AppRoutes::guruMapelDashboard);
        GuruMapelDashboard* screen = page()->findChild<GuruMapelDashboard*>();
        EXPECT_NE(screen, nullptr);
        return screen;
    }
    // Presses the title bar's refresh; the caller waits for what the reload brings.
    void refresh() { click(page()->findChild<QWidget*>(QStringLiteral("refreshAction"))); }
    // True only when the empty-state widget is visible and one of its labels has exactly this
    // text; a widget that exists but is hidden does not count.
    bool emptyShown() const
    {
        QWidget* empty = page()->findChild<QWidget*>(QStringLiteral("assignmentsEmpty"));
        if (!empty || !empty->isVisible())
            return false;
        for (QLabel* label : empty->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("Anda belum ditugaskan mengajar."))
                return true;
        return false;
    }
};

TEST_F(HomeScreenTest, TheHomeCountsSubjectsClassesAndLinksAndListsTheAssignmentsByClass)
{
    // Links are added without any assignment, so the first opening shows a real link count next to
    // zeros and the empty state.
    addLink(QStringLiteral("EMIS"));
    addLink(QStringLiteral("Bank Soal"));
    GuruMapelDashboard* screen = openHome();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(qobject_cast<toolkit::Scaffold*>(screen)->appBar()->title(), "Dashboard Guru Mapel");
    EXPECT_EQ(stat(page(), "Mata Pelajaran"), "0");
    EXPECT_EQ(stat(page(), "Kelas Diampu"), "0");
    EXPECT_EQ(stat(page(), "Link"), "2");
    EXPECT_TRUE(emptyShown());

    // The same subject in two classes, given as an assignment and as a timetable entry, plus
    // another teacher's assignment: one subject, two classes.
    addAssignment("8B", "Matematika");
    addLesson(1, "07:30", "08:10", "Matematika", "7A");
    // Repeats the pair of the line above on another day. The rows give Matematika in 8B once and
    // in 7A twice, which must come out as one subject, two classes and two cards.
    addLesson(2, "07:30", "08:10", "Matematika", "7A");
    addAssignment("7A", "Fikih", otherTeacher);
    refresh();
    // The refresh returns before its reads end, so the test waits for a figure that has to change,
    // here from 0 to 2, before checking the rest.
    ASSERT_TRUE(ts::waitUntil([&] { return stat(page(), "Kelas Diampu") == "2"; }));
    EXPECT_EQ(stat(page(), "Mata Pelajaran"), "1");
    // 7A comes first although 8B was inserted first, so the order is by class and not by
    // insertion.
    EXPECT_EQ(assignmentCards(page()), QStringList({"Matematika / 7A", "Matematika / 8B"}));
    EXPECT_FALSE(emptyShown());
    ts::saveGrab(&window, QStringLiteral("guru_mapel_home_small"));
}

// A read the backend refuses is named in the error card and the notice, the other read's
// figures show, and the card's retry reads again.
TEST_F(HomeScreenTest, ARefusedReadIsNamedWithARetryWhileTheOtherReadShows)
{
    // Each case refuses one table and lists what must show meanwhile. With links refused, the link
    // count is 0 while the one subject and its card appear; with teacher_assignments refused, it
    // is the other way round.
    const struct {
        const char* table;
        const char* named;
        const char* subjects; // shown while the read is refused
        const char* links;
        QStringList cards;
    } cases[] = {
        {"links", "Link: ", "1", "0", {"Matematika / 7A"}},
        {"teacher_assignments", "Tugas mengajar: ", "0", "1", {}},
    };
    addAssignment("7A", "Matematika");
    addLink(QStringLiteral("EMIS"));
    // The earlier home is not popped, so each case pushes a fresh dashboard on top. It has no
    // previous figures to keep, which is why the refused figure reads 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table);
        const QString named = QString::fromLatin1(c.named);
        refuseReads(table);
        GuruMapelDashboard* screen = openHome();
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(ts::waitUntil([&] { return !screen->loadErrors().isEmpty(); }));
        // Exactly one error means the refusal of one table did not fail the other read as well.
        ASSERT_EQ(screen->loadErrors().size(), 1);
        EXPECT_TRUE(screen->loadErrors().first().startsWith(named)) << screen->loadErrors().first().toStdString();
        // The same failure is checked in three places: the screen's own list, the notice and the
        // text of the error card, each with its own lead-in before the named read.
        EXPECT_FALSE(noticeStarting(QStringLiteral("Gagal memuat data: ") + named).isEmpty()) << noticesSaid();
        auto* text = page()->findChild<QLabel*>(QStringLiteral("loadErrorText"));
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->isVisible());
        EXPECT_TRUE(text->text().startsWith(QStringLiteral("Sebagian data gagal dimuat:\n") + named))
            << text->text().toStdString();
        EXPECT_FALSE(ts::loadingShown(page()));
        EXPECT_EQ(stat(page(), "Mata Pelajaran"), c.subjects);
        EXPECT_EQ(stat(page(), "Link"), c.links);
        EXPECT_EQ(assignmentCards(page()), c.cards);
        EXPECT_NE(page()->findChild<QWidget*>(QStringLiteral("quickActions")), nullptr) << "the page still shows";
        ts::saveGrab(&window, QStringLiteral("guru_mapel_home_refused_") + table);

        // The right is given back before the press, because the retry reads again and would
        // otherwise be refused once more.
        allowReads(table);
        auto* retry = page()->findChild<QWidget*>(QStringLiteral("retryButton"));
        ASSERT_NE(retry, nullptr);
        click(retry);
        // The card's disappearance marks the end of a successful retry; only then do both figures
        // have to read 1.
        ASSERT_TRUE(ts::waitUntil(
            [&] { return page()->findChild<QWidget*>(QStringLiteral("loadErrorCard")) == nullptr; }, 10000));
        EXPECT_TRUE(screen->loadErrors().isEmpty());
        EXPECT_EQ(stat(page(), "Mata Pelajaran"), "1");
        EXPECT_EQ(stat(page(), "Link"), "1");
        EXPECT_EQ(assignmentCards(page()), QStringList{"Matematika / 7A"});
        ts::beginNoticeStep(); // the next case reads only the notices of its own opening
    }
}

// A later load whose link count is refused keeps the count of the load before and shows the
// assignments that arrived.
TEST_F(HomeScreenTest, ARefusedReloadKeepsThePreviousFigureOfTheReadThatFailed)
{
    addAssignment("7A", "Matematika");
    addLink(QStringLiteral("EMIS"));
    ASSERT_NE(openHome(), nullptr);
    // The first load must have shown a link count of 1, otherwise there would be no earlier figure
    // for the refused reload to keep.
    ASSERT_TRUE(ts::waitUntil([&] { return stat(page(), "Link") == "1"; }));
    EXPECT_EQ(page()->findChild<QWidget*>(QStringLiteral("loadErrorCard")), nullptr);

    refuseReads(QStringLiteral("links"));
    // The table now holds two links, but the reload may not read them. A count that still says 1
    // is therefore the kept figure, neither a fresh 2 nor a reset 0.
    addLink(QStringLiteral("Bank Soal"));
    addAssignment("8B", "Fikih");
    refresh();
    // The notice shows that the reload has met the refusal, so the figures below belong to the
    // second load.
    ASSERT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal memuat data: Link: ")); }))
        << notice().toStdString();
    EXPECT_NE(page()->findChild<QWidget*>(QStringLiteral("loadErrorCard")), nullptr);
    // The assignments were readable, so Fikih in 8B joins Matematika in 7A and both counts rise to
    // 2 despite the failed link read.
    EXPECT_EQ(stat(page(), "Mata Pelajaran"), "2");
    EXPECT_EQ(stat(page(), "Kelas Diampu"), "2");
    EXPECT_EQ(stat(page(), "Link"), "1");
    EXPECT_EQ(assignmentCards(page()), QStringList({"Matematika / 7A", "Fikih / 8B"}));
}

TEST_F(HomeScreenTest, QuickActionsOpenTheirRoutesAboveTheHomeWhichDoesNotReloadOnReturn)
{
    const struct {
        const char* label;
        QString route;
    } actions[] = {
        {"Nilai / Rapor", AppRoutes::guruMapelGrades},
        {"Presensi", AppRoutes::guruMapelAttendance},
        {"Jadwal", AppRoutes::guruMapelSchedule},
        {"Jurnal Siswa", AppRoutes::guruMapelJournal},
    };
    // With plain pages behind the four routes, a press tests only the navigation and not the
    // loading of the target screens.
    for (const auto& action : actions)
        standIn(action.route);
    ASSERT_NE(openHome(), nullptr);
    // Kept so that the test can tell, after each pop, that the very same page is back and not a
    // rebuilt one.
    QWidget* home = page();
    QStringList labels;
    for (QWidget* tile : home->findChildren<QWidget*>(QStringLiteral("dashboardQuickAction")))
        labels << tile->property("label").toString();
    // Compares the whole list, so a missing, additional or reordered tile fails here.
    EXPECT_EQ(labels, QStringList({"Nilai / Rapor", "Presensi", "Jadwal", "Jurnal Siswa"}));

    for (const auto& action : actions) {
        SCOPED_TRACE(action.label);
        QWidget* tile = nullptr;
        for (QWidget* t : home->findChildren<QWidget*>(QStringLiteral("dashboardQuickAction")))
            if (t->property("label").toString() == QString::fromUtf8(action.label))
                tile = t;
        // Meanwhile an assignment is added: the home shows it only after a refresh.
        addAssignment("7A", "Matematika");
        click(tile);
        EXPECT_EQ(navigator->currentRouteName(), action.route);
        // Two names on the stack mean the action was pushed above the home and did not replace it.
        EXPECT_EQ(navigator->routeNames().size(), 2);
        navigator->pop();
        ts::runPosted(); // the popped screen goes
        EXPECT_EQ(page(), home);
        // The home was opened before any assignment existed. The row is in the table by now, so a
        // reload on return would show a card.
        EXPECT_TRUE(assignmentCards(home).isEmpty());
        // Clears the row so that the next round starts from an empty table and can insert the same
        // pair again.
        exec(QStringLiteral("DELETE FROM public.teacher_assignments"));
    }
}

TEST_F(HomeScreenTest, TheGreetingFollowsTheSignedInUserAndNobodySignedInLoadsNothing)
{
    GuruMapelDashboard* screen = openHome();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(headerName(page()), "Dedi Kurniawan");
    const QList<QLabel*> labels = page()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->text() == QStringLiteral("Assalamu\u2019alaikum,"); }));

    // The user changes while the home stays open: nothing is pushed or refreshed, so the new name
    // has to reach the existing header by itself.
    ASSERT_NO_THROW(ts::waitFor(session->auth->logout()));
    ASSERT_TRUE(ts::waitFor(
        session->auth->login(QStringLiteral("lain@sekolah.test"), QString::fromLatin1(ts::kStaffPassword))));
    ASSERT_TRUE(ts::waitUntil([&] { return headerName(page()) == "Guru Lain"; })) << headerName(page()).toStdString();

    ASSERT_NO_THROW(ts::waitFor(session->auth->logout()));
    EXPECT_EQ(headerName(page()), "");
    // Pushed directly instead of through openHome, which waits for the loading state to end and
    // would report a failure here, where it is expected to stay.
    navigator->pushNamed(AppRoutes::guruMapelDashboard);
    ts::settle(800); // time for a load to end, which must not without a session
    EXPECT_TRUE(ts::loadingShown(page()));
    auto* refreshButton = page()->findChild<toolkit::IconButton*>(QStringLiteral("refreshAction"));
    ASSERT_NE(refreshButton, nullptr);
    // Without a session the refresh is disabled too, so no load can be started by hand.
    EXPECT_FALSE(refreshButton->isEnabled());
}

// ---- The demo school, through the sign-in form ------------------------------------------------

class GuruMapelDemoTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
};

// Expected figures are queried from the demo database instead of being written out, so the test
// follows the seed when its rows change.
TEST_F(GuruMapelDemoTest, TheSubjectTeacherSignsInToHisHomeAndReachesHisWeekFromTheDrawer)
{
    // The helper can raise fatal failures of its own, which would end only the helper; this
    // wrapper ends the test as well.
    ASSERT_NO_FATAL_FAILURE(openApp(QSize(720, 900)));
    signIn(QStringLiteral("gurumapel@demo.wiramani.id"), kDemoPassword);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::guruMapelDashboard; }, 30000))
        << navigator()->currentRouteName().toStdString();
    auto* home = currentPage()->findChild<GuruMapelDashboard*>();
    ASSERT_NE(home, nullptr);
    // Reaching the route does not mean the data is there, so the figures are compared only after
    // the dashboard has stopped loading.
    ASSERT_TRUE(ts::waitUntil([&] { return !home->isLoading(); }, 15000));

    const QString me = sql("SELECT id FROM users WHERE email = 'gurumapel@demo.wiramani.id'");
    // UNION drops duplicates, so a class and subject that are both assigned and on the timetable,
    // or taught several times a week, count as one pair. The trailing p is the alias for the
    // derived table.
    const QString pairs = "(SELECT class_id, subject_id FROM teacher_assignments WHERE user_id = '" + me
                          + "' UNION SELECT class_id, subject_id FROM schedules WHERE teacher_id = '" + me + "') p";
    EXPECT_EQ(headerName(currentPage()), "Dedi Kurniawan");
    EXPECT_EQ(stat(currentPage(), "Mata Pelajaran"), sql("SELECT count(DISTINCT subject_id) FROM " + pairs));
    EXPECT_EQ(stat(currentPage(), "Kelas Diampu"), sql("SELECT count(DISTINCT class_id) FROM " + pairs));
    EXPECT_EQ(stat(currentPage(), "Link"), sql("SELECT count(*) FROM links"));
    const QStringList cards = assignmentCards(currentPage());
    // One card is expected for each distinct pair, while the two counts above look at subjects and
    // classes separately.
    EXPECT_EQ(QString::number(cards.size()), sql("SELECT count(*) FROM " + pairs));
    QStringList classes;
    // Takes what follows the first separator, so "Matematika / 7A" gives "7A".
    for (const QString& card : cards)
        classes << card.section(" / ", 1);
    // Sorting a copy and comparing it checks the order without knowing the class names; several
    // cards of one class may stand next to each other.
    QStringList sorted = classes;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(classes, sorted) << "by class name";
    // Guards against an empty seed, with which the comparisons above would hold as zero against
    // zero.
    EXPECT_NE(stat(currentPage(), "Mata Pelajaran"), "0") << "the seed gives the teacher lessons";
    ts::saveGrab(currentPage(), QStringLiteral("guru_mapel_home"));

    // The home is wrapped in the back guard: its drawer is the dashboard's own.
    ASSERT_TRUE(ts::chooseFromDrawer(home, QStringLiteral("Jadwal")));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::guruMapelSchedule; }));
    // The full stack is checked: the week lies above the home, which in turn lies above the root
    // route.
    EXPECT_EQ(navigator()->routeNames(), QStringList({"/", "/guru-mapel/dashboard", "/guru-mapel/schedule"}));
    // Here the page itself is cast, whereas the home had to be searched for beneath its page.
    auto* week = qobject_cast<GuruMapelScheduleScreen*>(currentPage());
    ASSERT_NE(week, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return !week->isLoading(); }, 15000));
    EXPECT_EQ(QString::number(week->entries().size()),
              sql("SELECT count(*) FROM schedules WHERE teacher_id = '" + me + "'"));
    // Lessons that start at the same time on different days share one row of the week, so the rows
    // must equal the distinct start times and not the number of lessons.
    EXPECT_EQ(QString::number(GuruMapelScheduleScreen::rowTimes(week->entries()).size()),
              sql("SELECT count(DISTINCT start_time) FROM schedules WHERE teacher_id = '" + me + "'"));
    QSet<int> duties;
    // The helper returns a single value, so the days are joined in SQL and split again here: "1,3"
    // becomes the set of 1 and 3. Skipping empty parts makes an empty answer an empty set instead
    // of a day 0.
    for (const QString& day :
         sql("SELECT string_agg(day::text, ',') FROM piket_schedule WHERE day <= 6 AND user_id = '" + me + "'")
             .split(',', Qt::SkipEmptyParts))
        duties.insert(day.toInt());
    EXPECT_EQ(week->dutyDays(), duties);
    // Two empty sets would also be equal, so the roster must hold at least one day for the
    // comparison to mean anything.
    EXPECT_FALSE(duties.isEmpty()) << "the seed puts the teacher on the duty roster";
    ts::saveGrab(currentPage(), QStringLiteral("guru_mapel_week_demo"));
}

} // namespace
