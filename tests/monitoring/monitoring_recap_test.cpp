// The problem students recap: its lines as a table of cases on records and services made here,
// and the screen on the demo school from the foundation's and the headmaster's routes, with a
// refused load that is a notice over the lines read before.
#include "config/routes.h"
#include "screens/shared/reporting_siswa_bermasalah_screen.h"

#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// Builds one record for a student. The NIS is always "11" and no class is set, so a student met in
// records shows "11" in the third cell of the line and "-" in the fourth, while one known only
// from counselling shows "-" in both.
StudentRecordModel recapRecord(const char* id, const char* name, const char* type)
{
    StudentRecordModel r;
    r.studentId = QString::fromLatin1(id);
    r.studentName = QString::fromLatin1(name);
    r.studentNis = QStringLiteral("11");
    r.type = QString::fromLatin1(type);
    return r;
}

// Builds one counselling service for a single student. The id and name lists run in parallel and
// must stay the same length. The warning has no default, so each case has to say which one it
// means.
BkLayananModel recapService(const char* id, const char* name, const char* type, const char* title, int minutesAgo,
                            std::optional<QString> warning, std::optional<QString> intro = std::nullopt)
{
    BkLayananModel s;
    s.jenisLayanan = QString::fromLatin1(type);
    s.judul = QString::fromLatin1(title);
    s.jenisPeringatan = std::move(warning);
    s.pendahuluan = std::move(intro);
    // Times count back from a fixed noon instead of the clock, so a larger minutesAgo is an older
    // service: 10 gives 11:50 and 20 gives 11:40. Equal values make an exact tie.
    s.createdAt = QDateTime(QDate(2026, 12, 1), QTime(12, 0)).addSecs(-60 * minutesAgo);
    s.studentIds = {QString::fromLatin1(id)};
    s.studentNames = {QString::fromLatin1(name)};
    return s;
}

TEST(SiswaBermasalahRowsTest, LinesCountRecordsAndKeepTheLatestServiceAndTheStrongestWarning)
{
    struct Case {
        const char* what;
        QList<StudentRecordModel> records;
        QList<BkLayananModel> services;
        QList<QStringList> lines;
    };
    // In the second case Budi's two "pelanggaran" and one "prestasi" give "2" and "1". Title and
    // "Baru" come from the 12:00 service, yet the warning is "sp3" from the one ten minutes older,
    // so the two are picked independently. "adi" stands before "Budi", which a plain character
    // comparison would reverse.
    const Case cases[] = {
        {"nothing", {}, {}, {}},
        {"records and warnings",
         {recapRecord("b", "Budi", "pelanggaran"), recapRecord("b", "Budi", "pelanggaran"),
          recapRecord("b", "Budi", "prestasi"), recapRecord("a", "adi", "prestasi")},
         {recapService("b", "Budi", "perorangan", "Terlambat", 0, QStringLiteral("sp1"), QStringLiteral("Baru")),
          recapService("b", "Budi", "kelompok", "Bolos", 10, QStringLiteral("sp3"), QStringLiteral("Lama")),
          recapService("b", "Budi", "kelompok", "Ribut", 20, QStringLiteral("peringatan"))},
         {{"1", "adi", "11", "-", "0", "1", "-", "-", "-", "-", "-"},
          {"2", "Budi", "11", "-", "2", "1", "Konseling Perorangan: Terlambat", "sp3", "Baru", "-", "-"}}},
        {"known only from counselling; do beats an unlisted value; a tie keeps the first met",
         {},
         {recapService("c", "Citra", "kelompok", "Pertama", 5, QStringLiteral("do")),
          recapService("c", "Citra", "perorangan", "Kedua", 5, QStringLiteral("lain"))},
         {{"1", "Citra", "-", "-", "0", "0", "Konseling Kelompok: Pertama", "do", "-", "-", "-"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportingSiswaBermasalahScreen::tableRows(c.records, c.services), c.lines) << c.what;
}

class SiswaBermasalahScreenTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    // Runs a statement directly on the test database. Besides reading counts it carries the
    // REVOKE, GRANT and DELETE steps below, whose result is dropped.
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    // Pushes the route and waits up to 15 seconds for the first load to end. The checks here are
    // non-fatal, because a function returning a value cannot use ASSERT, so each caller must test
    // the result for null before using it.
    ReportingSiswaBermasalahScreen* open(const QString& route)
    {
        navigator->pushNamed(route);
        auto* screen = qobject_cast<ReportingSiswaBermasalahScreen*>(navigator->currentPage());
        EXPECT_NE(screen, nullptr);
        if (screen)
            EXPECT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }, 15000));
        return screen;
    }
};

TEST_F(SiswaBermasalahScreenTest, WatchingRolesSeeEveryStudentWithRecordsOrCounselling)
{
    // The expected number of lines. UNION drops duplicates, so a student with several records and
    // a counselling service counts once, and services of other kinds add nobody.
    const int students = sql("SELECT count(*) FROM (SELECT student_id FROM student_records UNION"
                             " SELECT ls.student_id FROM bk_layanan_siswa ls JOIN bk_layanan l ON l.id = ls.layanan_id"
                             " WHERE l.jenis_layanan IN ('perorangan', 'kelompok')) s")
                             .toInt();
    // With no students the size comparisons below would pass on an empty recap and prove nothing.
    ASSERT_GT(students, 0);
    for (const char* email : {"yayasan@demo.wiramani.id", "kepalamadrasah@demo.wiramani.id"}) {
        SCOPED_TRACE(email);
        signIn(QString::fromLatin1(email));
        ReportingSiswaBermasalahScreen* screen =
            open(QString::fromLatin1(email).startsWith("yayasan") ? AppRoutes::reportingSiswaBermasalah
                                                                  : AppRoutes::kepalaMadrasahSiswaBermasalah);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->appBar()->title(), "Rekap Siswa Bermasalah & Prestasi");
        EXPECT_EQ(screen->shownRows().size(), students);
        ts::saveGrab(&window, QStringLiteral("siswa_bermasalah"));
        navigator->pop();
        ts::runPosted(); // the closed screen goes before the session does
        ts::waitFor(auth->logout());
    }

    // A third role loads the recap successfully first, so that there are lines on screen for the
    // refused reload to keep.
    signIn(QStringLiteral("kesiswaan@demo.wiramani.id"));
    ReportingSiswaBermasalahScreen* screen = open(AppRoutes::reportingSiswaBermasalah);
    ASSERT_NE(screen, nullptr);
    // Only the records table is closed; the counselling tables keep their grants. One refused read
    // is therefore enough to fail the whole reload.
    sql("REVOKE SELECT ON public.student_records FROM authenticated");
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(screen->findChild<QScrollArea*>(QStringLiteral("dashboardList")), Qt::Key_F5));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal memuat: ")); }, 5000))
        << notice().toStdString();
    EXPECT_EQ(screen->shownRows().size(), students) << "the lines read before stay";
    // The retry button belongs to a screen that has nothing to show. Here the old lines remain and
    // the notice alone reports the failure.
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
    navigator->pop();
    ts::runPosted();

    // Refused before anything was read: the reason with "Coba Lagi", which reads again.
    navigator->pushNamed(AppRoutes::reportingSiswaBermasalah);
    // The page is taken directly instead of through open(), since waitForLoadError does the
    // waiting and hands back the message to check.
    screen = qobject_cast<ReportingSiswaBermasalahScreen*>(navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal memuat: ")) << failure.toStdString();
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("siswaBermasalahTable")), nullptr);
    QWidget* retry = ts::shownRetryButton(screen);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(static_cast<QPushButton*>(retry)->text(), "Coba Lagi");
    // The grant has to return before the click, or the retry would be refused as well.
    sql("GRANT SELECT ON public.student_records TO authenticated");
    click(retry);
    // Both conditions are needed: the line count proves that the new read arrived, where an idle
    // screen alone could still be the failed one.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && screen->shownRows().size() == students; }));
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("emptyText")), nullptr);

    // Nobody with a record or an individual or group service: the recap says so in words.
    sql("DELETE FROM student_records");
    // Services of any other kind stay in the table, and the recap must still come out empty.
    sql("DELETE FROM bk_layanan WHERE jenis_layanan IN ('perorangan', 'kelompok')");
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(screen->findChild<QScrollArea*>(QStringLiteral("dashboardList")), Qt::Key_F5));
    // The screen held lines until now, so an empty list can only come from the reload and not from
    // the state before the key press.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && screen->shownRows().isEmpty(); }));
    auto* empty = screen->findChild<QLabel*>(QStringLiteral("emptyText"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), "Tidak ada data siswa bermasalah atau prestasi");
    EXPECT_TRUE(empty->isVisibleTo(screen));
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("siswaBermasalahTable")), nullptr);
    ts::saveGrab(&window, QStringLiteral("siswa_bermasalah_empty"));
}

} // namespace
