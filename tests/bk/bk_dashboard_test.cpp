// The counsellor's home: its counts and distribution worked out of a list of services (a kind
// outside the label table, a group service, one student in two services), and the demo counsellor
// signing in through the login form to the home with the seed's counts, the empty distribution,
// and a refused read named with a retry while the other counts show.
#include "config/routes.h"
#include "purnama_app.h"
#include "screens/bk/bk_dashboard.h"
#include "screens/bk/klasikal_absensi_screen.h"
#include "screens/bk/klasikal_screen.h"

#include "app_support/app_sign_in.h"
#include "app_support/screen_reads.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/drop_down.h"

#include "app_support/layout_checks.h"
#include "support/async.h"
#include "support/screenshots.h"
#include "support/user_input.h"

#include <QLabel>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// The SQL that looks up the full name spells this account out again, so change both together.
const QString kHomeCounsellor = QStringLiteral("bk@demo.wiramani.id");

// Fills the kind and the students and leaves the remaining fields of the model at their defaults.
BkLayananModel service(const QString& kind, QStringList students)
{
    BkLayananModel m;
    m.jenisLayanan = kind;
    m.studentIds = std::move(students);
    return m;
}

// Checks the arithmetic on plain lists, without an app or a database: first the totals, then the
// bars made from them.
TEST(BkDashboardCounts, ServicesKindsStudentsAndTheBarsOfTheLabelTable)
{
    struct Case {
        const char* what;
        QList<BkLayananModel> services;
        int layanan, perorangan, siswa;
        QList<int> bars; // counts of kelompok, perorangan, konsultasi, rujukan; empty: no bars
        QList<double> fractions;
    };
    // Students are counted once per service, not per person: the group gives 5 and "a" twice more,
    // so 7. A bar's fraction is its count over all services, including kinds without a bar: with
    // "mediasi" among four services, konsultasi gets 1/4 and rujukan 2/4, and the bars add up to
    // 0.75 only.
    const QList<Case> cases = {
        {"no services", {}, 0, 0, 0, {}, {}},
        {"a group of five and one student in two services",
         {service("kelompok", {"a", "b", "c", "d", "e"}), service("perorangan", {"a"}), service("perorangan", {"a"})},
         3,
         2,
         7,
         {1, 2, 0, 0},
         {1.0 / 3, 2.0 / 3, 0, 0}},
        {"a kind outside the table counts but has no bar",
         {service("rujukan", {"a"}), service("mediasi", {"b", "c"}), service("konsultasi", {}), service("rujukan", {})},
         4,
         0,
         3,
         {0, 0, 1, 2},
         {0, 0, 0.25, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BkServiceCounts counts = BkServiceCounts::of(c.services);
        EXPECT_EQ(counts.layanan, c.layanan);
        EXPECT_EQ(counts.perorangan, c.perorangan);
        EXPECT_EQ(counts.siswa, c.siswa);
        const QList<BkDistributionRow> rows = bkDistributionRows(counts);
        // Either no rows or the full four: as soon as there is one service, kinds with a count of
        // 0 get a row too. Fatal, because the loop indexes the expected lists by row.
        ASSERT_EQ(rows.size(), c.bars.isEmpty() ? 0 : 4);
        for (int i = 0; i < rows.size(); ++i) {
            // Rows follow the label table's order, whatever order the services came in.
            EXPECT_EQ(rows[i].kind, bkJenisLayananKeys().at(i));
            EXPECT_EQ(rows[i].label, bkJenisLayananLabel(rows[i].kind));
            EXPECT_EQ(rows[i].count, c.bars[i]);
            EXPECT_DOUBLE_EQ(rows[i].fraction, c.fractions[i]);
        }
    }
    // Unlike the bars, perKind keeps "mediasi", which the label table does not have, and the two
    // rujukan services merge into the place of the first.
    const BkServiceCounts order =
        BkServiceCounts::of({service("rujukan", {}), service("mediasi", {}), service("rujukan", {})});
    EXPECT_EQ(order.perKind, (QList<std::pair<QString, int>>{{"rujukan", 2}, {"mediasi", 1}}))
        << "kinds in the order first met";
}

// Signs in through the real form on the demo school's data, and compares what the home shows with
// SQL run on the same database.
class BkHomeTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
    // Returns the first value as text, hence the toInt() calls around it. It also serves for
    // DELETE, REVOKE and GRANT, where the result is ignored.
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    // Searches the page that is current at the time of the call, so it follows navigation; null
    // when nothing there has that name.
    template <typename T = QWidget> T* find(const QString& name) const { return currentPage()->findChild<T*>(name); }

    // Returns once the home has finished loading, so callers can read the counts straight away.
    // Null when the route or the widget did not come, which callers must assert on before going
    // further.
    BkDashboard* signInToHome()
    {
        openApp(QSize(480, 900));
        signIn(kHomeCounsellor, kDemoPassword);
        if (!ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::bkDashboard; }, 30000)) {
            // A non-fatal failure with a return, since ASSERT cannot be used in a function that
            // returns a value.
            ADD_FAILURE() << navigator()->currentRouteName().toStdString();
            return nullptr;
        }
        auto* home = currentPage()->findChild<BkDashboard*>();
        if (home)
            EXPECT_TRUE(ts::waitUntil([home] { return !home->isLoading(); }, 20000));
        return home;
    }
    // The five count cards' labels and values, in order.
    QList<std::pair<QString, int>> cards() const
    {
        QList<std::pair<QString, int>> shown;
        for (QWidget* card : currentPage()->findChildren<QWidget*>(QStringLiteral("bkStatCard")))
            shown.append({card->property("label").toString(), card->property("value").toInt()});
        return shown;
    }
    // The distribution's rows as "kind count".
    QStringList bars() const
    {
        QStringList rows;
        for (QWidget* row : currentPage()->findChildren<QWidget*>(QStringLiteral("distributionRow")))
            rows << row->property("kind").toString() + " " + row->property("count").toString();
        return rows;
    }
};

// Takes one signed-in home through its counts, its layout at several window sizes and a refresh
// after the services are gone; each stage starts from the state the one before it left.
TEST_F(BkHomeTest, TheCounsellorSignsInToTheHomeWithTheSeedsCountsAndDistribution)
{
    BkDashboard* home = signInToHome();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(navigator()->routeNames(), QStringList({"/", AppRoutes::bkDashboard}));
    EXPECT_EQ(home->appBar()->title(), "Dashboard BK");
    EXPECT_EQ(find<QLabel>(QStringLiteral("bkUser"))->text(),
              "Pengguna: " + sql("SELECT full_name FROM users WHERE email = 'bk@demo.wiramani.id'"));
    // Worked out of the database, so the seed can grow without a change here. The served students
    // are the rows linking students to services, not distinct students, which matches the counting
    // rule tested above.
    const QList<std::pair<QString, int>> expected = {
        {"Layanan BK", sql("SELECT count(*) FROM bk_layanan").toInt()},
        {"Konseling Perorangan", sql("SELECT count(*) FROM bk_layanan WHERE jenis_layanan = 'perorangan'").toInt()},
        {"Siswa Terlayani", sql("SELECT count(*) FROM bk_layanan_siswa").toInt()},
        {"Program Kelas", sql("SELECT count(*) FROM bk_program").toInt()},
        {"Link", sql("SELECT count(*) FROM links").toInt()},
    };
    EXPECT_EQ(cards(), expected);
    // Guards the comparison itself: with an empty seed, zeros would equal zeros and prove nothing.
    EXPECT_GT(expected.first().second, 3) << "the seed keeps services of several kinds";
    QStringList expectedBars;
    // The kinds are listed in the order of the bars, since the two lists are compared position by
    // position.
    for (const QString& kind : {"kelompok", "perorangan", "konsultasi", "rujukan"})
        expectedBars << kind + " " + sql("SELECT count(*) FROM bk_layanan WHERE jenis_layanan = '" + kind + "'");
    EXPECT_EQ(bars(), expectedBars);
    // No notice means that none of the reads was reported as failed.
    EXPECT_EQ(notice(), "");
    ts::saveGrab(currentPage(), QStringLiteral("bk_dashboard"));
    // However wide the window, each count card spreads its icon, label and count over its height.
    for (const QSize size : {QSize(1366, 768), QSize(400, 800)}) {
        SCOPED_TRACE(size.width());
        currentPage()->window()->resize(size);
        // The card takes its height from its width (1.6 : 1) once the grid has sized it.
        ASSERT_TRUE(ts::waitUntil([&] {
            const QList<QWidget*> cards = currentPage()->findChildren<QWidget*>(QStringLiteral("bkStatCard"));
            // The window's size is checked first, because right after a resize the old layout
            // could still meet the other conditions. The height may fall one pixel short for
            // rounding: at 240 wide, 240 / 1.6 - 1 asks for at least 149.
            return currentPage()->window()->size() == size && !cards.isEmpty()
                   && std::all_of(cards.begin(), cards.end(),
                                  [](const QWidget* c) { return c->height() >= int(c->width() / 1.6) - 1; })
                   && ts::siblingsApart(cards.first()->parentWidget());
        }));
        ts::saveGrab(currentPage(), QStringLiteral("bk_dashboard_%1").arg(size.width()));
        for (QWidget* card : currentPage()->findChildren<QWidget*>(QStringLiteral("bkStatCard"))) {
            // The card's contents area and its children's positions share the card's own
            // coordinates, so these comparisons hold as long as the three parts are direct
            // children of the card.
            const QRect inside = card->contentsRect();
            auto* icon = card->findChild<QWidget*>(QStringLiteral("bkStatIcon"));
            auto* label = card->findChild<QWidget*>(QStringLiteral("bkStatLabel"));
            auto* value = card->findChild<QWidget*>(QStringLiteral("bkStatValue"));
            ASSERT_TRUE(icon && label && value);
            // At most 16 pixels of slack at the top here and at the foot below; the strict
            // comparisons after that keep the three parts from touching or changing order.
            EXPECT_LE(icon->y() - inside.top(), 16);
            EXPECT_GE(value->geometry().bottom(), inside.bottom() - 16) << "the count at the card's foot";
            EXPECT_GT(label->y(), icon->geometry().bottom());
            EXPECT_LT(label->geometry().bottom(), value->y());
        }
    }

    // The count tiles keep their shape: two columns at phone width; a wide window adds columns
    // instead of stretching each tile around its one number.
    const auto tiles = [&] { return currentPage()->findChildren<QWidget*>(QStringLiteral("bkStatCard")); };
    // Counts columns as the number of different left edges, since cards in one column share
    // theirs.
    const auto columns = [&] {
        QSet<int> lefts;
        for (QWidget* card : tiles())
            lefts << card->x();
        return lefts.size();
    };
    EXPECT_EQ(columns(), 2);
    // Measured while the window is still 400 wide from the loop above; it is the height the wide
    // layout is compared with.
    const int phoneHeight = tiles().first()->height();
    app->resize(1280, 900);
    // Prints the number of columns when the wait runs out, which tells a layout that never changed
    // from one that is merely slow.
    ASSERT_TRUE(ts::waitUntil([&] { return columns() > 2; })) << columns();
    // The height limit is the larger of the phone height and 240 × 10 / 16 + 1 = 151, so a wide
    // window may not make tiles taller than both.
    for (QWidget* card : tiles()) {
        EXPECT_LE(card->width(), 240);
        // The tile's shape at its widest (240 × 150), where it was 290 high around one number.
        EXPECT_LE(card->height(), std::max(phoneHeight, 240 * 10 / 16 + 1)) << "a tile stays its shape";
    }
    ts::saveGrab(currentPage(), QStringLiteral("bk_dashboard_1280"));
    app->resize(480, 900);
    ASSERT_TRUE(ts::waitUntil([&] { return columns() == 2; }));

    // Without services the card says so; the programmes and links still count.
    sql("DELETE FROM bk_layanan");
    click(find(QStringLiteral("refreshButton")));
    // Not loading would also be true just before the refresh begins; the empty-state label appears
    // only once the new, empty result is shown, so the two together mark the end.
    ASSERT_TRUE(ts::waitUntil([&] { return !home->isLoading() && find(QStringLiteral("distributionEmpty")); }, 15000));
    EXPECT_EQ(find<QLabel>(QStringLiteral("distributionEmpty"))->text(), "Belum ada data layanan.");
    EXPECT_TRUE(bars().isEmpty());
    EXPECT_EQ(cards().at(0).second, 0);
    // The student count falls to 0 with the services, although the DELETE named just their table.
    EXPECT_EQ(cards().at(2).second, 0);
    EXPECT_EQ(cards().at(3), expected.at(3));
}

// One refused table must not spoil the rest of the home, and the retry must recover without a new
// sign-in.
TEST_F(BkHomeTest, ARefusedReadIsNamedWithARetryWhileTheOtherCountsShow)
{
    // Taken away before signing in, so that the home's very first load meets the refusal.
    sql("REVOKE SELECT ON public.bk_program FROM authenticated");
    BkDashboard* home = signInToHome();
    ASSERT_NE(home, nullptr);
    // Exactly one error: the other reads have to come through. Fatal, as the next line takes the
    // first entry.
    ASSERT_EQ(home->loadErrors().size(), 1);
    EXPECT_TRUE(home->loadErrors().first().startsWith("Program Kelas: ")) << home->loadErrors().first().toStdString();
    // Waited for separately, because the notice may show after the home has stopped loading.
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal memuat: Program Kelas: "); }))
        << notice().toStdString();
    EXPECT_EQ(cards().at(0).second, sql("SELECT count(*) FROM bk_layanan").toInt());
    // The refused count shows as 0 on its card; the notice is what tells it from a real zero.
    EXPECT_EQ(cards().at(3).second, 0);
    ts::saveGrab(currentPage(), QStringLiteral("bk_dashboard_refused_read"));

    sql("GRANT SELECT ON public.bk_program TO authenticated");
    click(find(QStringLiteral("retryButton")));
    // The error card has to be gone as well, since not loading alone could be seen before the
    // retry starts.
    ASSERT_TRUE(ts::waitUntil([&] { return !home->isLoading() && !find(QStringLiteral("loadErrorCard")); }, 15000));
    EXPECT_EQ(cards().at(3).second, sql("SELECT count(*) FROM bk_program").toInt());
}

// Walks the whole way from the home to a saved sheet, then checks the result in the database and
// the pages left on the navigator.
TEST_F(BkHomeTest, TheCounsellorGoesFromTheHomeToAMeetingAndSavesItsAttendance)
{
    BkDashboard* home = signInToHome();
    ASSERT_NE(home, nullptr);
    openFromDrawer(QStringLiteral("Bimbingan Klasikal"));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::bkKlasikal; }, 10000));
    auto* meetings = qobject_cast<BkBimbinganKlasikalScreen*>(currentPage());
    ASSERT_NE(meetings, nullptr);
    // The class picker is used next, so the screen's first load has to be over.
    ASSERT_TRUE(ts::waitUntil([&] { return !meetings->isLoading(); }, 15000));
    auto* classes = meetings->findChild<toolkit::DropDown*>(QStringLiteral("classPicker"));
    // Finds the entry by the class's id and not by its label. A fatal failure inside the helper
    // ends just the helper, so the wrapper is needed to stop the test as well.
    ASSERT_NO_FATAL_FAILURE(
        ts::chooseEntryAt(classes, classes->findData(sql("SELECT id FROM classes WHERE name = '8B'"))));
    ASSERT_TRUE(ts::waitUntil([&] { return !meetings->isLoading(); }, 15000));
    const QList<QWidget*> cards = currentPage()->findChildren<QWidget*>(QStringLiteral("materiCard"));
    ASSERT_EQ(cards.size(), 4);
    // The latest meeting has no attendance yet: everyone is saved present.
    click(cards.first()->findChild<QWidget*>(QStringLiteral("absensiButton")));
    // Read without waiting: the sheet has to be the current page by the time the click returns.
    auto* sheet = qobject_cast<BkKlasikalAbsensiScreen*>(currentPage());
    ASSERT_NE(sheet, nullptr);
    // Both flags are asked for, so that attendance is not saved from a sheet that has stopped
    // loading without having loaded.
    ASSERT_TRUE(ts::waitUntil([&] { return sheet->isLoaded() && !sheet->isLoading(); }, 10000));
    // Fetched before saving, so the query below does not depend on the card once the sheet has
    // closed.
    const QString materiId = cards.first()->property("materiId").toString();
    click(sheet->findChild<QWidget*>(QStringLiteral("saveAction")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Absensi disimpan")));
    // Compares pointers: going back must show the same screen object, not a new one, and the lines
    // below read its students.
    EXPECT_TRUE(ts::waitUntil([&] { return currentPage() == meetings; }));
    // Joins those present and all saved rows into one text. For a class of 30 it must read
    // "30/30"; a student left out changes both numbers, one saved as absent just the first.
    EXPECT_EQ(sql("SELECT count(*) FILTER (WHERE status = 'hadir') || '/' || count(*) FROM bk_klasikal_absensi WHERE "
                  "materi_id = '"
                  + materiId + "'"),
              QStringLiteral("%1/%1").arg(meetings->students().size()));
    // The home is still beneath the meetings, so going back from there leads to it.
    EXPECT_EQ(navigator()->routeNames().mid(0, 3), QStringList({"/", AppRoutes::bkDashboard, AppRoutes::bkKlasikal}));
}

} // namespace
