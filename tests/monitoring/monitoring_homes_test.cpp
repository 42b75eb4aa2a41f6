// The homes of the headmaster, the foundation, the boarding head, student affairs and the
// administrative office on the demo school, each signed in through the login form as its role:
// the headmaster's counters, recent lists and staff groups at 600 and 601 pixels, a failed read
// that shows "–" or "Gagal memuat …" and not figures, the retry; the watching roles' tiles and
// their exact figures; the office's table. Each home leaves a screenshot.
#include "config/routes.h"
#include "purnama_app.h"
#include "screens/kepala_madrasah/kepala_madrasah_dashboard.h"
#include "screens/reporting/kepala_asrama_dashboard.h"
#include "screens/reporting/kesiswaan_dashboard.h"
#include "screens/reporting/tata_usaha_dashboard.h"
#include "screens/reporting/yayasan_dashboard.h"
#include "screens/shared/widgets/app_back_guard.h"
#include "screens/shared/widgets/office_asset_summary_widget.h"
#include "widgets/report_table.h"
#include "widgets/reporting_infographic.h"
#include "widgets/student_demographics_widget.h"
#include "widgets/tata_usaha_infographic.h"

#include "app_support/app_sign_in.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QFont>
#include <QLabel>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

const QString kHomeHeadmaster = QStringLiteral("kepalamadrasah@demo.wiramani.id");
const QString kHomeOffice = QStringLiteral("tatausaha@demo.wiramani.id");
// A piece of SQL such as '2025-03-07'::date, meant to be put into statements with arg(). It is
// fixed when the program starts and holds the date of this machine, not the database's own current
// date.
const QString kHomeToday = QStringLiteral("'%1'::date").arg(QDate::currentDate().toString(Qt::ISODate));

// Signs in through the real form and then reads the homes through object names and dynamic
// properties of their widgets. The expected figures come from `sql`, so most checks follow the
// demo school's data instead of fixed numbers.
class MonitoringHomesTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }

    QString sql(const QString& statement) { return localbase().db().scalar(statement); }

    // Signs in through the form as `email` and waits for the home at `route`.
    template <typename Home> Home* signInTo(const QString& email, const QString& route, QSize size = QSize(420, 900))
    {
        // The window gets its size before the sign-in, so the home is laid out at that width from
        // the start.
        openApp(size);
        signIn(email, kDemoPassword);
        EXPECT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == route; }, 30000))
            << navigator()->currentRouteName().toStdString();
        // The page on the navigator is the guard, and the home sits inside it. That is why the
        // home is searched for below instead of cast from the page.
        EXPECT_NE(qobject_cast<AppBackGuard*>(currentPage()), nullptr) << "a home asks before leaving";
        // Gives null when no such home is there; the expectation after it does not stop the test,
        // so callers assert on the result before they use it.
        Home* home = currentPage() ? currentPage()->findChild<Home*>() : nullptr;
        EXPECT_NE(home, nullptr);
        return home;
    }
    template <typename T = QWidget> QList<T*> all(const QString& name) const
    {
        // Looks the widgets up anew at each call, so it also finds those that a reload has just
        // made. Hidden ones are included, unlike in `propertyOf`.
        return currentPage()->findChildren<T*>(name);
    }
    QStringList propertyOf(const QString& name, const char* property) const
    {
        QStringList values;
        for (QWidget* w : all(name))
            if (w->isVisibleTo(currentPage()))
                values << w->property(property).toString();
        return values;
    }
    QString counter(const QString& title) const
    {
        for (QWidget* w : all(QStringLiteral("counter")))
            if (w->property("title").toString() == title)
                return w->property("value").toString();
        // A text that neither a count nor the "–" of a failed read can equal, so a missing counter
        // fails the comparison and does not pass as an empty value.
        return QStringLiteral("<none>");
    }
    // True once the block exists and its load has ended, whether it succeeded or failed; tests
    // that care about the outcome look at `error()` as well.
    bool infographicLoaded() const
    {
        auto* block = currentPage()->findChild<ReportingInfographic*>();
        return block && !block->isLoading();
    }
};

// ---- The headmaster ----------------------------------------------------------------------------------

TEST_F(MonitoringHomesTest, TheHeadmasterSignsInToHisOverviewLaidOutByTheWindowsWidth)
{
    // Today's memorisations come first among the newest; a note of his own on a teacher.
    sql(QStringLiteral("UPDATE users SET full_name = 'h. abdul  KARIM nasution' WHERE email = '%1'")
            .arg(kHomeHeadmaster));
    // The name was changed in the database before this sign-in, so the header's first read already
    // gets it.
    KepalaMadrasahDashboard* home =
        signInTo<KepalaMadrasahDashboard>(kHomeHeadmaster, AppRoutes::kepalaMadrasahDashboard);
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(ts::waitUntil([home] { return !home->isLoading(); }, 20000));
    EXPECT_EQ(home->appBar()->title(), "Dashboard Kepala Madrasah");
    EXPECT_EQ(home->findChild<QWidget*>(QStringLiteral("dashboardHeader"))->property("name").toString(),
              "H. Abdul  Karim Nasution"); // each word capitalised, the double blank kept

    EXPECT_EQ(counter("Total Siswa"), sql("SELECT count(*) FROM students"));
    // Counts all user accounts, not just those with a teaching role.
    EXPECT_EQ(counter("Tenaga Pendidik"), sql("SELECT count(*) FROM users"));
    EXPECT_EQ(counter("Hafalan Bulan Ini"),
              sql(QStringLiteral("SELECT count(*) FROM memorizations WHERE date >= date_trunc('month', %1)")
                      .arg(kHomeToday)));
    EXPECT_EQ(counter("Prestasi"), sql("SELECT count(*) FROM student_records WHERE type = 'prestasi'"));
    EXPECT_EQ(counter("Jumlah Aset"), sql("SELECT count(*) FROM class_assets"));
    EXPECT_EQ(counter("Link"), sql("SELECT count(*) FROM links"));
    // `propertyOf` skips hidden widgets, so this asks for exactly one visible block of quick
    // actions.
    EXPECT_EQ(propertyOf("quickActions", "objectName").size(), 1);
    QStringList routes;
    // The search also returns the tiles' inner labels and icons; only widgets that carry a "route"
    // property are tiles. The expected list fixes their order as well.
    for (QWidget* tile : home->findChild<QWidget*>(QStringLiteral("quickActions"))->findChildren<QWidget*>())
        if (tile->property("route").isValid())
            routes << tile->property("route").toString();
    EXPECT_EQ(routes,
              QStringList({"/kepala-madrasah/student-absent", "/kepala-madrasah/teacher-attendance",
                           "/kepala-madrasah/permission", "/admin/assets", "/kepala-madrasah/siswa-bermasalah"}));
    EXPECT_EQ(all("recentTile").size(), 10);
    // The staff by role key; a homeroom teacher with his class.
    EXPECT_EQ(propertyOf("roleGroup", "role"),
              QStringList({"guru_mapel", "kurikulum", "musrif", "piket", "wali_kelas"}));
    EXPECT_TRUE(propertyOf("staffChip", "text").contains("Siti Aminah (7A)"));
    // The office member who also teaches is listed once, under "Guru Mapel".
    QStringList subjectTeachers;
    // Goes through the chips of one role group only, as the same name could also stand in another
    // group.
    for (QWidget* group : all("roleChips"))
        if (group->property("role").toString() == QStringLiteral("guru_mapel"))
            for (QWidget* chip : group->findChildren<QWidget*>(QStringLiteral("staffChip")))
                subjectTeachers << chip->property("text").toString();
    EXPECT_TRUE(subjectTeachers.contains("Fitri Handayani")) << subjectTeachers.join(", ").toStdString();
    // Counts over the whole page. With the check before it, the one chip must be the one under
    // "Guru Mapel".
    EXPECT_EQ(propertyOf("staffChip", "text").count("Fitri Handayani"), 1);
    auto* demographics = home->findChild<StudentDemographicsWidget*>();
    ASSERT_NE(demographics, nullptr);
    // The demographics block loads on its own, so the home's end of loading says nothing about it.
    ASSERT_TRUE(ts::waitUntil([demographics] { return !demographics->isLoading(); }, 20000));
    // On a wide window both tables take their card's whole width, 3 : 2 : 2 : 1.4 (a narrow one
    // scrolls them sideways where their texts need more).
    app->resize(1366, 900);
    ASSERT_TRUE(ts::waitUntil([&] { return app->width() == 1366; }));
    for (const char* name : {"classTableGrid", "levelTableGrid"}) {
        auto* table = demographics->findChild<ReportTable*>(QString::fromLatin1(name));
        ASSERT_NE(table, nullptr) << name;
        // Up to 4 pixels may be missing for the frame around the table. The check is repeated
        // because the table may get its new width after the window does.
        EXPECT_TRUE(ts::waitUntil([&] { return table->width() > 0 && table->table()->width() >= table->width() - 4; }))
            << name << " " << table->table()->width() << " of " << table->width();
        // A table wider than its view would have to scroll sideways, which must not happen at this
        // width.
        EXPECT_LE(table->table()->width(), table->width()) << name;
        const QRect first = table->cellRect(0, 0);
        const QRect second = table->cellRect(0, 1);
        // The first two columns have shares 3 and 2, hence 1.5; the tolerance takes up the
        // rounding to whole pixels.
        EXPECT_NEAR(double(first.width()) / second.width(), 1.5, 0.05) << name;
    }
    EXPECT_FALSE(demographics->error().has_value());

    struct Width {
        int width;
        int columns;
        bool sideBySide;
        double ratio;
    };
    // 600 is the last narrow width and 601 the first wide one. 420 comes after them to show that
    // the layout also goes back from four columns to two.
    for (const Width& w : {Width{600, 2, false, 2.0}, Width{601, 4, true, 2.2}, Width{420, 2, false, 2.0}}) {
        app->resize(w.width, 900);
        // Waits for the column count along with the window's width, since the grid may be
        // rearranged after the resize.
        ASSERT_TRUE(ts::waitUntil([&] {
            return app->width() == w.width
                   && home->findChild<QWidget*>(QStringLiteral("countsGrid"))->property("columns").toInt() == w.columns;
        })) << w.width;
        EXPECT_EQ(home->findChild<QWidget*>(QStringLiteral("countsGrid"))->property("columns").toInt(), w.columns)
            << w.width;
        // The counters keep the grid's proportion (the card's margin aside), unless that would make
        // a counter shorter than what it holds: then it is as high as its content.
        for (QWidget* counter : all("counter")) {
            // Within this loop `counter` is the widget and hides the fixture's method of that
            // name. An example at 601 pixels: a counter 154 wide should be 70 high for 2.2. If its
            // content needs 80, the ratio falls to 1.9, which the second branch accepts because it
            // only sets an upper limit.
            const double ratio = double(counter->width()) / counter->height();
            if (counter->height() > counter->minimumSizeHint().height())
                EXPECT_NEAR(ratio, w.ratio, 0.08) << w.width;
            else
                EXPECT_LT(ratio, w.ratio + 0.08) << w.width;
        }
        EXPECT_EQ(home->findChild<QWidget*>(QStringLiteral("recentSections"))->property("sideBySide").toBool(),
                  w.sideBySide)
            << w.width;
        ts::saveGrab(app.get(), QStringLiteral("kepala_madrasah_dashboard_%1").arg(w.width));
    }
    // The demographics block was made once and kept its figures through the relayouts.
    EXPECT_EQ(home->findChild<StudentDemographicsWidget*>(), demographics);
}

TEST_F(MonitoringHomesTest, FailedReadsShowNoFiguresUntilTheRetryBringsThem)
{
    KepalaMadrasahDashboard* home =
        signInTo<KepalaMadrasahDashboard>(kHomeHeadmaster, AppRoutes::kepalaMadrasahDashboard);
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(ts::waitUntil([home] { return !home->isLoading(); }, 20000));
    // The statistics and the staff list fail; the recent lists and the links still arrive.
    sql("REVOKE SELECT ON public.class_cash FROM authenticated");
    // Withdrawn after the first load has ended, so real figures are on the screen and the refresh
    // has to take them away.
    sql("REVOKE SELECT ON public.user_roles FROM authenticated");
    click(home->findChild<QWidget*>(QStringLiteral("refreshButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return counter("Total Siswa") == QStringLiteral("–"); }, 15000));
    // One refused table blanks all five, although none of them counts that table: they come from
    // one set of statistics that arrives whole or not at all. "Link" has its own read and keeps
    // its figure.
    for (const char* title : {"Total Siswa", "Tenaga Pendidik", "Hafalan Bulan Ini", "Prestasi", "Jumlah Aset"})
        EXPECT_EQ(counter(QString::fromUtf8(title)), "–") << title;
    EXPECT_EQ(counter("Link"), sql("SELECT count(*) FROM links"));
    // The chips of the earlier load must go too; old names beside a failure text would look
    // current.
    EXPECT_EQ(all("staffChip").size(), 0);
    EXPECT_TRUE(all("teachersEmpty").isEmpty()) << "a failure is not the empty text";
    auto* failure = currentPage()->findChild<QLabel*>(QStringLiteral("teachersFailureText"));
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->text(), "Gagal memuat tenaga pendidik");
    EXPECT_EQ(all("recentTile").size(), 10);
    ts::saveGrab(app.get(), QStringLiteral("kepala_madrasah_dashboard_failed"));

    sql("GRANT SELECT ON public.class_cash TO authenticated");
    sql("GRANT SELECT ON public.user_roles TO authenticated");
    // The retry stands in the staff section, yet this one click must also bring the statistics
    // back, as the wait below shows.
    click(currentPage()->findChild<QWidget*>(QStringLiteral("teachersFailureRetry")));
    ASSERT_TRUE(ts::waitUntil([&] { return counter("Total Siswa") == sql("SELECT count(*) FROM students"); }, 15000));
    EXPECT_FALSE(all("staffChip").isEmpty());
    // The failure block must be gone from the page, not left standing above the new chips.
    EXPECT_EQ(currentPage()->findChild<QWidget*>(QStringLiteral("teachersFailure")), nullptr);
}

// ---- The homes of the roles that watch ----------------------------------------------------------------

TEST_F(MonitoringHomesTest, EachWatchingRoleSeesItsOwnFiguresCountedExactly)
{
    // 600 readings today, past any cap of a read of rows.
    sql(QStringLiteral("INSERT INTO quran_readings (student_id, juz, surah, from_ayat, to_ayat, date)"
                       " SELECT s.id, 30, 'An-Naba', 1, 10, %1 FROM students s, generate_series(1, 2) g"
                       "  ORDER BY s.nis LIMIT 600")
            .arg(kHomeToday));
    // The first day of the current month as a piece of SQL, shared by the statements below.
    const QString month = QStringLiteral("date_trunc('month', %1)").arg(kHomeToday);
    // The expected figures by tile label, read once as no sign-in below changes them. Permissions
    // store a moment, not a date, so the month runs from midnight on its first day to just before
    // midnight on the next month's first, both in this machine's time zone. In a zone seven hours
    // ahead of UTC, March begins at 17:00 UTC on the last day of February.
    const QHash<QString, QString> truth{
        {"Total Santri", sql("SELECT count(*) FROM students")},
        {"Perizinan Bln Ini",
         sql(QStringLiteral(
                 "SELECT count(*) FROM permission_requests WHERE departure_time >= %1::timestamp AT TIME ZONE "
                 "'%2' AND departure_time < (%1 + interval '1 month')::timestamp AT TIME ZONE '%2'")
                 .arg(month, QString::fromUtf8(QTimeZone::systemTimeZoneId())))},
        {"Siswa Bermasalah Bln Ini",
         sql(QStringLiteral("SELECT count(*) FROM student_records WHERE type = 'pelanggaran'"
                            " AND date_trunc('month', date) = %1")
                 .arg(month))},
        {"Ibadah Hari Ini",
         sql(QStringLiteral("SELECT count(*) FROM prayer_attendance WHERE date = %1").arg(kHomeToday))},
        {"Ngaji Hari Ini", sql(QStringLiteral("SELECT count(*) FROM quran_readings WHERE date = %1").arg(kHomeToday))},
        {"Tahfidz (penanda)", sql("SELECT count(*) FROM tahfidz")},
        {"Ketidakhadiran Bln Ini",
         sql(QStringLiteral("SELECT count(*) FROM attendance WHERE date_trunc('month', date) = %1 AND status IN"
                            " ('absen','sakit','izin','pulang_izin','pulang_sakit','skor')")
                 .arg(month))},
    };
    // Each student gives two of the inserted rows, so the insert reaches 600 only with at least
    // 300 students. Without this check the exact count could pass on a number too small to meet a
    // cap.
    EXPECT_GE(truth.value("Ngaji Hari Ini").toInt(), 600);

    // What one role must see. The tiles and routes are listed in the order shown, and `route`
    // points to the long-lived constant in `AppRoutes`, so the entry holds no copy.
    struct Home {
        const char* email;
        const char* role;
        const QString* route;
        const char* title;
        const char* badge;
        QStringList tiles;
        QStringList routes;
    };
    // The foundation and the boarding head share these four links; student affairs has a list of
    // its own.
    const QStringList recap{"/quran-room", "/kepala-madrasah/permission", "/reporting/siswa-bermasalah",
                            "/reporting/prayer"};
    const Home homes[] = {
        {"yayasan@demo.wiramani.id",
         "yayasan",
         &AppRoutes::yayasanDashboard,
         "Dashboard Yayasan",
         "Yayasan",
         {"Total Santri", "Perizinan Bln Ini", "Siswa Bermasalah Bln Ini", "Ibadah Hari Ini", "Ngaji Hari Ini",
          "Tahfidz (penanda)"},
         recap},
        {"kepalaasrama@demo.wiramani.id",
         "kepala_asrama",
         &AppRoutes::kepalaAsramaDashboard,
         "Dashboard Kepala Asrama",
         "Kepala Asrama",
         {"Ngaji Hari Ini", "Tahfidz (penanda)", "Ibadah Hari Ini", "Perizinan Bln Ini", "Siswa Bermasalah Bln Ini"},
         recap},
        {"kesiswaan@demo.wiramani.id",
         "kesiswaan",
         &AppRoutes::kesiswaanDashboard,
         "Dashboard Kesiswaan",
         "Kesiswaan",
         {"Siswa Bermasalah Bln Ini", "Perizinan Bln Ini", "Ketidakhadiran Bln Ini", "Ibadah Hari Ini",
          "Ngaji Hari Ini", "Tahfidz (penanda)"},
         {"/kepala-madrasah/permission", "/kesiswaan/skorsing", "/kurikulum/student-attendance-report",
          "/reporting/siswa-bermasalah"}},
    };
    for (const Home& h : homes) {
        // Adds the role to each failure message in this pass, as the same checks run for three
        // homes.
        SCOPED_TRACE(h.role);
        openApp(QSize(420, 900));
        signIn(QString::fromLatin1(h.email), kDemoPassword);
        ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == *h.route; }, 30000));
        // Found by the type that the three homes have in common, so one loop body serves them all.
        auto* home = currentPage()->findChild<RoleHomeDashboard*>();
        ASSERT_NE(home, nullptr);
        EXPECT_EQ(home->appBar()->title(), QString::fromUtf8(h.title));
        EXPECT_EQ(home->findChild<QWidget*>(QStringLiteral("dashboardHeader"))->property("badge").toString(),
                  QString::fromUtf8(h.badge));
        // The end of the load is not enough: the tiles may become visible a moment later, and
        // `propertyOf` would then return an empty list.
        ASSERT_TRUE(ts::waitUntil(
            [&] { return infographicLoaded() && !ts::shownChildren(home, "infographicTile").isEmpty(); }, 20000));
        EXPECT_EQ(propertyOf("infographicTile", "label"), h.tiles);
        // The value is looked up by the tile's own label, so a right number under the wrong label
        // fails.
        for (QWidget* tile : all("infographicTile"))
            EXPECT_EQ(tile->property("value").toString(), truth.value(tile->property("label").toString()))
                << tile->property("label").toString().toStdString();
        QStringList routes;
        for (QWidget* tile : home->findChild<QWidget*>(QStringLiteral("quickActions"))->findChildren<QWidget*>())
            if (tile->property("route").isValid())
                routes << tile->property("route").toString();
        EXPECT_EQ(routes, h.routes);
        EXPECT_EQ(currentPage()->findChild<ReportingInfographic*>()->columns(), 2);
        ts::saveGrab(app.get(), QStringLiteral("%1_dashboard").arg(QString::fromLatin1(h.role)));
        // The window goes before the session ends, so no open page is left to follow the sign-out.
        // The next pass then opens a new window and starts at the login form.
        app.reset();
        ts::waitFor(auth->logout());
    }
}

TEST_F(MonitoringHomesTest, AFailedSummaryShowsNoFiguresUntilItsRetryLoadsThem)
{
    // Withdrawn before the sign-in, so the very first load fails and no earlier figures exist that
    // could be shown.
    sql("REVOKE SELECT ON public.tahfidz FROM authenticated");
    openApp(QSize(420, 900));
    signIn(QStringLiteral("kepalaasrama@demo.wiramani.id"), kDemoPassword);
    ASSERT_TRUE(
        ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::kepalaAsramaDashboard; }, 30000));
    ASSERT_TRUE(ts::waitUntil([&] { return infographicLoaded(); }, 20000));
    // The dashboard may be drawn anew at any step (a change it follows), so the block is looked up
    // again after each wait instead of kept.
    const auto shownBlock = [&] { return currentPage()->findChild<ReportingInfographic*>(); };
    ReportingInfographic* block = shownBlock();
    // `infographicLoaded` is also true after a failure, so the error is checked separately.
    EXPECT_TRUE(block->error().has_value());
    // One refused table empties the whole summary: the other four figures are not shown alone, as
    // a partial set could be taken for the complete one.
    EXPECT_TRUE(all("infographicTile").isEmpty());
    auto* text = block->findChild<QLabel*>(QStringLiteral("summaryFailureText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Gagal memuat ringkasan");

    sql("GRANT SELECT ON public.tahfidz TO authenticated");
    click(shownBlock()->findChild<QWidget*>(QStringLiteral("summaryFailureRetry")));
    // The tiles are shown by a queued call of the layout after the load has ended: wait for them.
    ASSERT_TRUE(ts::waitUntil(
        [&] {
            // The block can be missing for a moment while the dashboard is redrawn, hence the null
            // check. The error has to be gone as well, because the failed state already counts as
            // loaded and would end the wait at once.
            ReportingInfographic* now = shownBlock();
            return now && infographicLoaded() && !now->error() && !ts::shownChildren(now, "infographicTile").isEmpty();
        },
        20000));
    // Fetched again, as the block from before the retry may have been replaced.
    block = shownBlock();
    EXPECT_EQ(propertyOf("infographicTile", "label").size(), 5);
    // Compares the number held by the block itself, for the table whose read was refused before.
    EXPECT_EQ(block->counts().tahfidz, sql("SELECT count(*) FROM tahfidz").toLongLong());
    EXPECT_EQ(block->findChild<QWidget*>(QStringLiteral("summaryFailure")), nullptr);
}

TEST_F(MonitoringHomesTest, TheOfficeSignsInToItsSummaryOfStudentsAndClassAssets)
{
    TataUsahaDashboard* home =
        signInTo<TataUsahaDashboard>(kHomeOffice, AppRoutes::tataUsahaDashboard, QSize(480, 1000));
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->appBar()->title(), "Dashboard Tata Usaha");
    EXPECT_EQ(home->findChild<QWidget*>(QStringLiteral("dashboardHeader"))->property("badge").toString(), "Tata Usaha");
    auto* summary = home->findChild<TataUsahaInfographic*>();
    ASSERT_NE(summary, nullptr);
    ASSERT_TRUE(ts::waitUntil([summary] { return !summary->isLoading(); }, 20000));
    // The message is only evaluated when the assertion fails, which is when an error is present,
    // so reading it here cannot touch an empty optional.
    ASSERT_FALSE(summary->error().has_value()) << summary->error()->toStdString();
    EXPECT_EQ(summary->summary().totalStudents, sql("SELECT count(*) FROM students").toInt());
    // A class asset's units are the sum of its four conditions, lost ones included.
    EXPECT_EQ(summary->summary().totalUnits,
              sql("SELECT sum(qty_baik + qty_rusak_ringan + qty_rusak_berat + qty_hilang) FROM class_assets").toInt());
    const QList<QStringList> rows = TataUsahaInfographic::tableRows(summary->summary());
    // One row per class and one for the total. The rows are made from the class names found on
    // students and assets, so this holds while each class has at least one of either and nobody is
    // without a class; a "Tanpa Kelas" row would add one more.
    EXPECT_EQ(rows.size(), sql("SELECT count(*) FROM classes").toInt() + 1);
    EXPECT_EQ(rows.last().value(0), "TOTAL");
    // Checks the figure on the card against the summary, which has just been compared with the
    // database.
    EXPECT_EQ(currentPage()->findChild<QWidget*>(QStringLiteral("totalSantri"))->property("value").toInt(),
              summary->summary().totalStudents);
    // The two totals read large and bold.
    for (const char* name : {"totalSantriValue", "totalAsetValue"}) {
        auto* value = currentPage()->findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(value, nullptr) << name;
        EXPECT_GE(value->font().weight(), QFont::Bold) << name;
    }
    QStringList routes;
    for (QWidget* tile : home->findChild<QWidget*>(QStringLiteral("quickActions"))->findChildren<QWidget*>())
        if (tile->property("route").isValid())
            routes << tile->property("route").toString();
    EXPECT_EQ(routes, QStringList({"/tata-usaha/students", "/admin/assets", "/admin/manual-card"}));
    auto* demographics = home->findChild<StudentDemographicsWidget*>();
    ASSERT_NE(demographics, nullptr);
    ASSERT_TRUE(ts::waitUntil([demographics] { return !demographics->isLoading(); }, 20000));
    // The office's own inventory closes the home, after its section title.
    auto* officeAssets = home->findChild<OfficeAssetSummaryWidget*>();
    ASSERT_NE(officeAssets, nullptr);
    EXPECT_EQ(officeAssets->title(), "Aset Kantor");
    // This block has its own load, apart from those of the summary and the demographics.
    ASSERT_TRUE(ts::waitUntil([officeAssets] { return !officeAssets->isLoading(); }, 20000));
    EXPECT_EQ(officeAssets->findChild<QWidget*>(QStringLiteral("officeTotalCard"))->property("value").toString(),
              sql("SELECT sum(qty_baik + qty_rusak_ringan + qty_rusak_berat + qty_hilang) FROM office_assets"));
    EXPECT_EQ(officeAssets->assets().size(), sql("SELECT count(*) FROM office_assets").toInt());
    ts::saveGrab(app.get(), QStringLiteral("tata_usaha_dashboard"));
    // The tile to the student list opens it above the home.
    QWidget* students = nullptr;
    for (QWidget* tile : home->findChild<QWidget*>(QStringLiteral("quickActions"))->findChildren<QWidget*>())
        if (tile->property("route").toString() == AppRoutes::tataUsahaStudents)
            students = tile;
    click(students);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::tataUsahaStudents; }));
    // The names run from the bottom of the stack to the top. The home is still beneath the list,
    // so going back returns to it; a replaced route would be missing here.
    EXPECT_EQ(navigator()->routeNames(), QStringList({"/", "/tata-usaha/dashboard", "/tata-usaha/students"}));
}

TEST(TataUsahaSummaryTest, RowsGroupByClassNameAndAssetNamesByTheirExactText)
{
    // The class is optional, so a test can tell a student with no class name from one whose class
    // name is empty.
    auto student = [](std::optional<QString> className) {
        StudentModel s;
        s.className = std::move(className);
        return s;
    };
    // Sets two of the four conditions and leaves the other two as the model makes them, so an
    // asset's units here are `good` plus `lost`.
    auto asset = [](std::optional<QString> className, const QString& name, int good, int lost) {
        ClassAssetModel a;
        a.className = std::move(className);
        a.assetName = name;
        a.qtyBaik = good;
        a.qtyHilang = lost;
        return a;
    };
    struct Case {
        const char* what;
        QList<StudentModel> students;
        QList<ClassAssetModel> assets;
        QStringList headers;
        QList<QStringList> rows;
    };
    // With no data the three fixed headers and a total row of zeros remain. In the second case 7A
    // has 2 + 1 "Meja" and 4 "Kursi", 7 in all, while "meja" is a column of its own and sorts
    // after "Meja". A missing and an empty class name both fall under "Tanpa Kelas", which
    // therefore has 2 students. In the third, "10A" comes before "8B" because names sort as text,
    // and 8B gets a row with zeros though it has no assets.
    const Case cases[] = {
        {"nothing", {}, {}, {"Kelas", "Santri", "Total"}, {{"TOTAL", "0", "0"}}},
        {"no class and case",
         {student("7A"), student(std::nullopt), student(QString())},
         {asset("7A", "Meja", 2, 1), asset(std::nullopt, "meja", 3, 0), asset("7A", "Kursi", 4, 0)},
         {"Kelas", "Santri", "Total", "Kursi", "Meja", "meja"},
         {{"7A", "1", "7", "4", "3", "0"},
          {"Tanpa Kelas", "2", "3", "0", "0", "3"},
          {"TOTAL", "3", "10", "4", "3", "3"}}},
        {"same name, two classes",
         {student("8B"), student("8B"), student("10A")},
         {asset("10A", "Papan", 1, 0)},
         {"Kelas", "Santri", "Total", "Papan"},
         {{"10A", "1", "1", "1"}, {"8B", "2", "0", "0"}, {"TOTAL", "3", "1", "1"}}},
    };
    // Headers and rows are made from the same summary, so their columns must match: after the
    // class, the students and the total, there is one cell for each asset name, with "0" where a
    // class has none of it.
    for (const Case& c : cases) {
        const TataUsahaInfographic::Summary s = TataUsahaInfographic::summarize(c.students, c.assets);
        EXPECT_EQ(TataUsahaInfographic::tableHeaders(s), c.headers) << c.what;
        EXPECT_EQ(TataUsahaInfographic::tableRows(s), c.rows) << c.what;
    }
}

TEST(CapitalizeNameTest, EveryWordStartsUpperAndBlanksStay)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // The rest of each word is lowered, so "AMINAH" becomes "Aminah". Blanks at the start, at the
    // end and doubled inside are kept, which a split and join on single blanks would lose. A text
    // without letters and an empty one come back unchanged.
    for (const Case& c : {Case{"siti AMINAH", "Siti Aminah"}, Case{"  ahmad  fauzi ", "  Ahmad  Fauzi "},
                          Case{"-", "-"}, Case{"", ""}, Case{"h. abdul", "H. Abdul"}})
        EXPECT_EQ(KepalaMadrasahDashboard::_capitalizeName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

} // namespace
