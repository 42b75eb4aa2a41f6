// The homeroom teacher's screens on the demo school, signed in through the form: the dashboard's
// figures against the seeded class, a failing read with its notice and retry while the other
// figures show, the attendance recap over a month and a chosen range with its PDF, the permission
// recap with its per-student statistics, and the permission report's PDF; a failed first load of
// both recaps with its reason and retry; the recap's warning ladder on its own.
#include "config/routes.h"
#include "models/bk_layanan_model.h"
#include "models/permission_request_model.h"
#include "models/student_record_model.h"
#include "providers/auth_provider.h"
#include "providers/permission_provider.h"
#include "purnama_app.h"
#include "screens/wali_kelas/attendance_report_screen.h"
#include "screens/wali_kelas/attendance_screen.h"
#include "screens/wali_kelas/permission_report_screen.h"
#include "screens/wali_kelas/wali_kelas_dashboard.h"
#include "services/pdf_report_service.h"
#include "services/realtime_service.h"
#include "widgets/elided_label.h"

#include "app_support/app_sign_in.h"
#include "app_support/layout_checks.h"
#include "app_support/open_drawer.h"
#include "app_support/pdf_read_back.h"
#include "app_support/screen_reads.h"
#include "localbase/testing/localbase_test.h"
#include "platform/connectivity.h"
#include "platform/credential_store.h"
#include "platform/folders.h"
#include "platform/opener.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "supabase/supabase_client.h"
#include "support/user_input.h"
#include "toolkit/dialogs.h"
#include "toolkit/navigator.h"
#include "toolkit/notice_host.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/text_field.h"

#include "support/async.h"
#include "support/screenshots.h"
#include "support/time_zone.h"
#include "support/user_input.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <ctime>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// The demo account each application test here signs in with. The expected figures come from class
// 7A, so this account has to stay that class's homeroom teacher.
const QString kHomeroom = QStringLiteral("walikelas@demo.wiramani.id");

// The PDF's text (runs of spaces as one); the file and its rendered pages are kept to look at.
QString pdfText(const QByteArray& pdf, const QString& name)
{
    // simplified() folds line breaks as well as spaces, so a phrase that wraps inside the PDF can
    // still be found with contains().
    return ts::readBack(pdf, QStringLiteral("/tmp/shots/homeroom2"), name).text.simplified();
}

// Expected figures are not written into the tests: they are asked of the test database with SQL
// and compared as text with what the widgets show. A changed seed therefore moves both sides
// together, and separate assertions guard against both sides being zero.
class HomeroomAppTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
    void SetUp() override
    {
        // The base set-up comes first, because the class look-up below needs the test server's
        // database.
        AppSignInTest::SetUp();
        realtime->setQuietTime(100);
        // count() pastes this id into its statements, so it has to be known before a test body
        // runs.
        klass = sql("SELECT id FROM classes WHERE name = '7A'");
    }

    // Gives a statement's single value as text, which compares directly with a widget's text. The
    // tests also send it statements that change data or rights, and ignore the result.
    // Placeholders such as :class are not expanded here, only in count().
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    // `statement` with :class for the quoted id of 7A and :today for the seed's day.
    QString count(QString statement)
    {
        // The statement is taken by value, so replacing in place leaves the caller's string alone.
        // The replacement is plain text and hits every occurrence, so a name that merely begins
        // with :class would be changed too. The day is computed in Jakarta time because the
        // database's own date may differ: at 18:00 UTC it is already 01:00 of the next day there.
        return sql(statement.replace(QStringLiteral(":class"), QLatin1Char('\'') + klass + QLatin1Char('\''))
                       .replace(QStringLiteral(":today"), QStringLiteral("(now() AT TIME ZONE 'Asia/Jakarta')::date")));
    }

    // The application on its login screen, then the homeroom teacher's sign-in through the form.
    void signInThroughTheForm()
    {
        // A fatal assertion in a helper only returns from that helper. The wrapper makes this
        // function stop too, instead of signing in to an application that did not open.
        ASSERT_NO_FATAL_FAILURE(openApp(QSize(480, 900)));
        signIn(kHomeroom, kDemoPassword);
        // The demo homeroom teacher also teaches a subject: the chooser comes first.
        ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::roleSelection; }, 10000))
            << navigator()->currentRouteName().toStdString();
        // find() gives null for a widget that does not exist yet, so the role's card has to be
        // shown before it is clicked.
        ASSERT_FALSE(ts::waitShown(page(), QStringLiteral("role_wali_kelas")).isEmpty());
        QTest::mouseClick(find<QWidget>("role_wali_kelas"), Qt::LeftButton);
        ASSERT_TRUE(
            ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::waliKelasDashboard; }, 10000));
        // The route being current does not mean that the figures have arrived. The tests read them
        // right after this call, so the sign-in ends only when loading has.
        waitForDashboard();
    }
    // findChild looks at descendants and not at the page itself, so this finds a dashboard inside
    // the current page and gives null when another screen is on top.
    WaliKelasDashboard* dashboard() const { return page()->findChild<WaliKelasDashboard*>(); }
    void waitForDashboard()
    {
        WaliKelasDashboard* screen = dashboard();
        ASSERT_NE(screen, nullptr);
        // Waits for loading to end, not for it to succeed: a dashboard with a failed read passes
        // here too, which the failing-read test relies on.
        ASSERT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }, 15000));
    }
    // Opens `route` above the dashboard.
    QWidget* open(const QString& route)
    {
        // The posted events run before page() is read, so that the caller gets the page after the
        // push has been handled. That page may still be loading its data, so callers wait for its
        // own state before checking anything.
        navigator()->pushNamed(route);
        ts::runPosted();
        return page();
    }

    QWidget* page() const { return currentPage(); }
    // Looks up by object name and type together. A widget that is missing or of another type gives
    // null, which some tests assert on purpose.
    template <typename T> T* find(const char* name) const { return page()->findChild<T*>(QString::fromLatin1(name)); }
    QString metric(const QString& labelText) const
    {
        for (QWidget* card : page()->findChildren<QWidget*>(QStringLiteral("miniCard")))
            if (card->property("label").toString() == labelText)
                return card->property("value").toString();
        return QStringLiteral("<none>");
    }
    QString chip(const QString& labelText) const
    {
        // Chips and cards share labels such as "Izin", so each look-up keeps to its own object
        // name.
        for (QWidget* c : page()->findChildren<QWidget*>(QStringLiteral("miniChip")))
            if (c->property("label").toString() == labelText)
                return c->property("value").toString();
        return QStringLiteral("<none>");
    }
    // Chooses `day` in the open date picker and confirms it.
    void pickDate(const QDate& day) { ASSERT_NO_FATAL_FAILURE(ts::answerDatePicker(app.get(), day)); }

    // Must be declared before the folders override, which takes its path. Members are destroyed in
    // reverse order, so the override ends before the directory is removed.
    QTemporaryDir home;
    platform::ScopedOverride<platform::TempFolders> folders{home.path()};
    platform::ScopedOverride<platform::RecordingOpener> opener;
    // Keeps QDate::currentDate() in the tests on the same day as :today in the SQL. Without it the
    // two would differ for the hours when Jakarta is already a day ahead of the machine.
    ts::ScopedTimeZone wib{"Asia/Jakarta"}; // a device in Indonesia, as the seed's "today" is
    // Empty until SetUp has looked it up.
    QString klass;
};

TEST_F(HomeroomAppTest, TheDashboardShowsTheSeededClass)
{
    // One of the class's checks found the data not yet right.
    count("UPDATE student_verifications SET is_verified = false WHERE student_id = (SELECT v.student_id FROM"
          " student_verifications v JOIN students s ON s.id = v.student_id WHERE s.class_id = :class ORDER BY s.nis"
          " LIMIT 1)");
    // Signing in loads the dashboard, so the change to the verifications has to be in the database
    // before this.
    signInThroughTheForm();
    WaliKelasDashboard* screen = dashboard();
    ASSERT_NE(screen, nullptr);
    // Checked first because a failed read leaves its figure at "0", which could pass for a real
    // count.
    EXPECT_TRUE(screen->loadErrors().isEmpty()) << screen->loadErrors().join('\n').toStdString();
    EXPECT_EQ(find<QWidget>("dashboardHeader")->property("subtitle").toString(), "7A (VII-A)");

    const QString students = count("SELECT count(*) FROM students WHERE class_id = :class");
    EXPECT_EQ(metric("Siswa"), students);
    // Waiting requests of any date count here, unlike the list of today's permissions further
    // down.
    EXPECT_EQ(metric("Izin"), count("SELECT count(*) FROM permission_requests p JOIN students s ON s.id = p.student_id"
                                    " WHERE s.class_id = :class AND p.status = 'menunggu'"));
    EXPECT_EQ(metric("Prestasi"), count("SELECT count(*) FROM student_records r JOIN students s ON s.id = r.student_id"
                                        " WHERE s.class_id = :class AND r.type = 'prestasi'"));
    EXPECT_EQ(metric("Catatan"), count("SELECT count(*) FROM student_records r JOIN students s ON s.id = r.student_id"
                                       " WHERE s.class_id = :class AND r.type = 'pelanggaran'"));
    // Items are counted, not rows: one asset with 3 good and 2 missing pieces adds 5.
    EXPECT_EQ(metric("Aset"), count("SELECT sum(qty_baik + qty_rusak_ringan + qty_rusak_berat + qty_hilang)"
                                    " FROM class_assets WHERE class_id = :class"));
    // The balance in Indonesian: "Rp " and the amount grouped with ".".
    EXPECT_EQ(metric("Kas"), "Rp "
                                 + count("SELECT replace(to_char(sum(CASE WHEN type = 'pemasukan' THEN amount ELSE"
                                         " -amount END), 'FM999,999,999'), ',', '.') FROM class_cash WHERE class_id ="
                                         " :class"));
    // The card counts the verified against the class's students; the progress against the class's
    // verification rows, so students never checked are in neither of its figures.
    const QString verified = count("SELECT count(*) FILTER (WHERE v.is_verified) FROM student_verifications v"
                                   " JOIN students s ON s.id = v.student_id WHERE s.class_id = :class");
    // With 10 students, 8 checked and 6 of those verified, this card reads "6/10", while the
    // progress below reads "6 dari 8" and 75%.
    EXPECT_EQ(metric("Verif"), verified + "/" + students);
    const QString checked = count("SELECT count(*) FROM student_verifications v JOIN students s ON s.id ="
                                  " v.student_id WHERE s.class_id = :class");
    // If every student had been checked, both denominators would be equal and a mix-up of the two
    // would go unnoticed.
    ASSERT_LT(checked.toInt(), students.toInt()) << "the seed leaves students of the class unchecked";
    // The update at the start of the test ensures this. It also keeps the progress below 100% and
    // the divisor below above zero.
    ASSERT_LT(verified.toInt(), checked.toInt());
    EXPECT_EQ(find<QLabel>("verificationCount")->text(), verified + " dari " + checked);
    // The 100.0 makes the division a floating-point one, and lround takes halves away from zero: 1
    // of 8 is 12.5 and shows as 13%.
    EXPECT_EQ(find<QLabel>("verificationPercent")->text(),
              QString::number(std::lround(100.0 * verified.toInt() / checked.toInt())) + "%");
    // Every attendance row of today counts, whatever its status, so an absent student is also part
    // of the figure.
    EXPECT_EQ(metric("Presensi"), count("SELECT count(*) FROM attendance a JOIN students s ON s.id = a.student_id"
                                        " WHERE s.class_id = :class AND a.date = :today")
                                      + "/" + students);
    // Links are counted for the whole school, without a class filter.
    EXPECT_EQ(metric("Link"), count("SELECT count(*) FROM links"));
    // The expected counts come from the same database, so an empty table would pass the
    // comparisons above as 0 against 0.
    EXPECT_NE(metric("Prestasi"), "0") << "the seed gives the class records";

    // Today: the haircut trip that left at 06:30 and the suspension that covers today.
    const int trips = count("SELECT count(*) FROM permission_requests p JOIN students s ON s.id = p.student_id"
                            " WHERE s.class_id = :class AND (p.departure_time AT TIME ZONE 'Asia/Jakarta')::date ="
                            " :today")
                          .toInt();
    // BETWEEN includes both ends, so a suspension still counts on its first and its last day. Only
    // active ones are taken.
    const int suspensions = count("SELECT count(*) FROM bk_skorsing k JOIN students s ON s.id = k.student_id WHERE"
                                  " s.class_id = :class AND k.status = 'aktif' AND :today BETWEEN k.tanggal_mulai AND"
                                  " k.tanggal_selesai")
                                .toInt();
    // One of each kind is needed, or the two badges looked for below could not both appear.
    ASSERT_GE(trips, 1);
    ASSERT_GE(suspensions, 1);
    auto* title = find<QLabel>("todayTitle");
    ASSERT_NE(title, nullptr);
    // Trips and suspensions share one list and one total: one trip and one suspension give "Izin
    // Hari Ini (2)".
    EXPECT_EQ(title->text(), QStringLiteral("Izin Hari Ini (%1)").arg(trips + suspensions));
    QStringList badges;
    // Only the presence of each badge is checked afterwards, so the order of the lines is free.
    for (QWidget* line : find<QWidget>("todayPermissions")->findChildren<QWidget*>(QStringLiteral("todayLine")))
        badges << line->property("badge").toString();
    EXPECT_TRUE(badges.contains("OK"));
    EXPECT_TRUE(badges.contains("Skorsing"));
    EXPECT_NE(find<QWidget>("rekapTable"), nullptr) << "records and a warning give the recap";
    EXPECT_NE(find<QWidget>("verificationProgress"), nullptr);
    EXPECT_EQ(page()->findChildren<QWidget*>(QStringLiteral("dashboardQuickAction")).size(), 16);
    // Tiles of screens not built yet are dimmed and inert, as the drawer's items are.
    for (QWidget* tile : page()->findChildren<QWidget*>(QStringLiteral("dashboardQuickAction")))
        EXPECT_EQ(tile->property("available").toBool(), navigator()->hasRoute(tile->property("route").toString()))
            << tile->property("label").toString().toStdString();
    ts::saveGrab(app.get(), QStringLiteral("homeroom_dashboard"));
    // At a phone's width the page needs no sideways scroll: a suspension's long reason wraps in
    // today's card instead of widening it, and every line of the card is drawn whole.
    const QSize wide = app->size();
    app->resize(400, 800);
    // The resize may take effect later, so the page's own width is polled before anything is
    // measured.
    ASSERT_TRUE(ts::waitUntil([&] { return page()->width() == 400; }));
    // Delivers layout requests still in the queue. Without this the labels could be measured with
    // the geometry of the wide window.
    QCoreApplication::sendPostedEvents();
    auto* list = page()->findChild<QScrollArea*>(QStringLiteral("dashboardList"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(ts::noSidewaysScroll(list));
    EXPECT_TRUE(ts::labelsFitOrElide(find<QWidget>("todayPermissions")));
    ts::saveGrab(app.get(), QStringLiteral("homeroom_dashboard_400"));
    // Back to the first size, so that the steps below run on the layout the test started with.
    app->resize(wide);

    // A quick action opens its screen above the dashboard.
    for (QWidget* tile : page()->findChildren<QWidget*>(QStringLiteral("dashboardQuickAction")))
        if (tile->property("route").toString() == AppRoutes::waliKelasPermissionReport) {
            // This tile is worked by keyboard and the "Kas" tile below by mouse, so both ways of
            // activating a tile are covered.
            tile->setFocus();
            QTest::keyClick(tile, Qt::Key_Space);
        }
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::waliKelasPermissionReport; }));
    // The whole stack is compared: the role chooser must not remain under the dashboard, or going
    // back would lead to it.
    EXPECT_EQ(navigator()->routeNames(), QStringList({"/", "/wali-kelas/dashboard", "/wali-kelas/permission-report"}));
    // Back on the dashboard, a click on "Kas" opens the class cash book.
    navigator()->pop();
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::waliKelasDashboard; }));
    // The name "Kas" also belongs to a figure's card, so only the quick actions are searched. Null
    // after the loop means that no tile has the label.
    QWidget* cash = nullptr;
    for (QWidget* tile : page()->findChildren<QWidget*>(QStringLiteral("dashboardQuickAction")))
        if (tile->property("label").toString() == "Kas")
            cash = tile;
    ASSERT_NE(cash, nullptr);
    // The tile may lie below the visible part of the list, where a click would not reach it.
    ts::scrollIntoView(cash);
    click(cash);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::waliKelasCash; }));
}

TEST_F(HomeroomAppTest, AFailingReadShowsItsErrorAndRetryWhileTheOthersShow)
{
    // The right is taken away before the sign-in, so that the dashboard's very first load meets
    // the refusal.
    sql("REVOKE SELECT ON public.links FROM authenticated");
    signInThroughTheForm();
    WaliKelasDashboard* screen = dashboard();
    ASSERT_NE(screen, nullptr);
    // Exactly one error shows that the refusal stayed with its own read and did not fail the
    // others.
    ASSERT_EQ(screen->loadErrors().size(), 1);
    EXPECT_TRUE(screen->loadErrors().first().startsWith("Link: ")) << screen->loadErrors().first().toStdString();
    auto* text = find<QLabel>("loadErrorText");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().contains("Link: ")) << text->text().toStdString();
    EXPECT_TRUE(notice().startsWith("Gagal memuat data: Link: ")) << notice().toStdString();
    EXPECT_EQ(metric("Siswa"), count("SELECT count(*) FROM students WHERE class_id = :class")) << "the others show";
    // The figure of the failed read stays at zero, so only the error card and the notice tell it
    // from a true zero.
    EXPECT_EQ(metric("Link"), "0");
    EXPECT_NE(find<QWidget>("todayPermissions"), nullptr);
    ts::saveGrab(app.get(), QStringLiteral("homeroom_dashboard_failed_read"));

    // The right has to be back before the retry, which would otherwise fail in the same way.
    sql("GRANT SELECT ON public.links TO authenticated");
    click(find<QWidget>("retryButton"));
    // The card is looked up anew on each poll, because a pointer kept from before could outlive
    // the widget once the card is removed.
    ASSERT_TRUE(ts::waitUntil([&] { return find<QWidget>("loadErrorCard") == nullptr; }, 10000));
    EXPECT_EQ(metric("Link"), count("SELECT count(*) FROM links"));
}

TEST_F(HomeroomAppTest, TheAttendanceRecapOfAMonthAndOfARangeWithItsPdf)
{
    // One student incompletely present on six days of the last week, each with a long note: more
    // details than three lines hold.
    const QString noted =
        count(QStringLiteral("SELECT id FROM students WHERE class_id = :class ORDER BY full_name LIMIT 1"));
    // The series runs from 7 to 2 days ago with both ends included, which makes six rows. The seed
    // may already hold a row for one of these days, so a conflict on student and date overwrites
    // its status and note instead of failing the statement. RETURNING gives the scalar query a row
    // to read.
    count(
        QStringLiteral("INSERT INTO attendance (student_id, class_id, date, status, notes) SELECT '%1', :class, d, "
                       "'hadir_tidak_lengkap', 'pulang lebih awal karena mengikuti lomba di luar sekolah' FROM "
                       "generate_series(:today - 7, :today - 2, interval '1 day') AS d ON CONFLICT (student_id, date) "
                       "DO UPDATE SET status = excluded.status, notes = excluded.notes RETURNING 1")
            .arg(noted));
    signInThroughTheForm();
    open(AppRoutes::waliKelasAttendanceReport);
    auto* screen = qobject_cast<AttendanceReportScreen*>(page());
    ASSERT_NE(screen, nullptr);
    // Both conditions are needed: not loading alone could also be true before the class has been
    // found.
    ASSERT_TRUE(ts::waitUntil([screen] { return screen->classId() && !screen->isLoading(); }, 10000));
    const QDate today = QDate::currentDate();
    // The statuses arrive as a quoted SQL list, because one chip can cover several of them. Both
    // dates are part of the period.
    const auto sqlCount = [&](const QString& status, const QDate& from, const QDate& to) {
        return count(QStringLiteral("SELECT count(*) FROM attendance a JOIN students s ON s.id = a.student_id WHERE"
                                    " s.class_id = :class AND a.status IN (%1) AND a.date BETWEEN '%2' AND '%3'")
                         .arg(status, from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
    };
    // Compares all chips and the number of students with the database for one period. The day
    // count includes both ends: from the 1st to the 30th, daysTo gives 29 and the chip shows 30.
    const auto expectPeriod = [&](const QDate& from, const QDate& to) {
        EXPECT_EQ(chip("Hari"), QString::number(from.daysTo(to) + 1));
        EXPECT_EQ(chip("Hadir"), sqlCount("'hadir', 'hadir_mulai'", from, to));
        EXPECT_EQ(chip("Hadir Tdk Lengkap"), sqlCount("'hadir_tidak_lengkap'", from, to));
        EXPECT_EQ(chip("Absen"), sqlCount("'absen'", from, to));
        EXPECT_EQ(chip("Sakit"), sqlCount("'sakit'", from, to));
        EXPECT_EQ(chip("Izin"), sqlCount("'izin'", from, to));
        // A student has a summary only with at least one attendance row in the period, so distinct
        // students in the rows are counted and not the size of the class.
        EXPECT_EQ(QString::number(screen->summaries().size()),
                  count(QStringLiteral("SELECT count(DISTINCT a.student_id) FROM attendance a JOIN students s ON s.id ="
                                       " a.student_id WHERE s.class_id = :class AND a.date BETWEEN '%1' AND '%2'")
                            .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate))));
    };

    // This month, and the month field in Indonesian month names.
    const QDate first(today.year(), today.month(), 1);
    // One month on and one day back gives the last day for any month length. The period is the
    // whole month, including days still to come.
    expectPeriod(first, first.addMonths(1).addDays(-1));
    EXPECT_EQ(find<toolkit::TextField>("monthField")->text(),
              QLocale(QLocale::Indonesian).toString(first, QStringLiteral("MMMM yyyy")));
    // With no attendance at all, every comparison above would hold at zero and prove nothing.
    ASSERT_FALSE(screen->summaries().isEmpty());
    EXPECT_EQ(find<QLabel>("studentCount")->text(), QStringLiteral("%1 siswa").arg(screen->summaries().size()));
    ts::saveGrab(app.get(), QStringLiteral("homeroom_attendance_recap_month"));

    // The last month: two pickers, the year list first.
    click(find<toolkit::TextField>("monthField")->lineEdit());
    // Counted from the first of the month, so no day has to be shortened, and January leads to
    // December of the year before.
    const QDate last = first.addMonths(-1);
    // The days 15 and 3 are arbitrary. The selected month checked below is the first of its month,
    // so the day picked has to be dropped.
    pickDate(QDate(last.year(), last.month(), 15));
    pickDate(QDate(last.year(), last.month(), 3));
    ASSERT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }, 10000));
    EXPECT_EQ(screen->selectedMonth().date(), last);
    expectPeriod(last, first.addDays(-1));

    // A range of the last two weeks, chosen start and end.
    click(find<QWidget>("segmentRange"));
    ASSERT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }, 10000));
    // Switching to the range loads a period of its own before any date is picked: 30 days back up
    // to today, 31 days in all. It holds all six long notes even when the month has just begun,
    // which is why the details are checked here.
    expectPeriod(today.addDays(-30), today);
    // Those details take three lines, the last one cut with an ellipsis.
    ElidedLabel* details = nullptr;
    // The row is found by student id, as names need not be unique.
    for (QWidget* row : page()->findChildren<QWidget*>(QStringLiteral("recapRow")))
        if (row->property("studentId").toString() == noted)
            details = row->findChild<ElidedLabel*>(QStringLiteral("recapDetails"));
    ASSERT_NE(details, nullptr);
    // The lines are worked out for the width the label really has, so the result matches what is
    // on the screen.
    const QStringList lines = details->linesFor(details->contentsRect().width());
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("…"))) << lines.last().toStdString();
    // The line list alone does not show that the layout gave the label room for three lines, so
    // its height is checked as well.
    EXPECT_GE(details->height(), 3 * details->fontMetrics().height());
    // The text that the ellipsis cuts off has to stay readable in the tooltip.
    EXPECT_TRUE(details->toolTip().contains(QStringLiteral("lomba di luar sekolah")));
    ts::saveGrab(app.get(), QStringLiteral("homeroom_attendance_recap_details"));
    click(find<toolkit::TextField>("rangeField")->lineEdit());
    // The start is answered first and the end second. From 14 days ago to yesterday is 13 + 1 = 14
    // days, the number the PDF is checked for at the end.
    pickDate(today.addDays(-14));
    pickDate(today.addDays(-1));
    ASSERT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }, 10000));
    expectPeriod(today.addDays(-14), today.addDays(-1));
    EXPECT_EQ(find<toolkit::TextField>("rangeField")->text(), today.addDays(-14).toString("dd/MM/yyyy")
                                                                  + QStringLiteral(" — ")
                                                                  + today.addDays(-1).toString("dd/MM/yyyy"));
    ts::saveGrab(app.get(), QStringLiteral("homeroom_attendance_recap_range"));

    // The PDF through the recap's own dialog, saved to the documents folder.
    click(find<QWidget>("printPdfButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return toolkit::topDialog(app.get()) != nullptr; }, 10000));
    QDialog* dialog = toolkit::topDialog(app.get());
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), "Laporan Presensi");
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogMessage"))->text(), "Pilih tindakan:");
    QStringList buttons;
    for (auto* b : dialog->findChildren<QPushButton*>())
        buttons << b->text();
    // The doubled ampersand is Qt's escape for a single one on a button. The comparison also fixes
    // the order of the buttons.
    EXPECT_EQ(buttons, QStringList({"Batal", "Preview", "Share", "Simpan", "Simpan && Buka"}));
    click(dialog->findChild<QWidget*>(QStringLiteral("action_save")));
    // The file is named after the start of the range. Only the name is compared with this path;
    // the file is opened from the path the notice gives.
    const QString path =
        QDir(home.path() + "/Documents").filePath(PdfReportService::attendanceReportFileName(today.addDays(-14)));
    ASSERT_TRUE(ts::waitUntil([&] { return notice().startsWith("Tersimpan di "); }, 10000)) << notice().toStdString();
    // Opening the path cut from the notice shows that the message names a file that exists.
    QFile saved(notice().mid(QStringLiteral("Tersimpan di ").size()));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << saved.fileName().toStdString();
    EXPECT_EQ(QFileInfo(saved.fileName()).fileName(), QFileInfo(path).fileName());
    const QString text = pdfText(saved.readAll(), QStringLiteral("homeroom_attendance_recap_pdf"));
    EXPECT_TRUE(text.contains("LAPORAN PRESENSI SISWA"));
    EXPECT_TRUE(text.contains(screen->summaries().first().studentName)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("(%1 hari)").arg(14)));
}

TEST_F(HomeroomAppTest, ThePermissionRecapAndThePermissionReport)
{
    signInThroughTheForm();
    open(AppRoutes::waliKelasPermissionReport);
    auto* screen = qobject_cast<PermissionReportScreen*>(page());
    ASSERT_NE(screen, nullptr);
    // The totals have no "total" entry until the class's figures have arrived, so its presence
    // marks the end of the load.
    ASSERT_TRUE(ts::waitUntil([screen] { return screen->classTotals().contains("total"); }, 10000));
    // An empty status counts every request of the class. With "menunggu", the placeholder right
    // after :class becomes an extra condition on the status. It is filled in before count()
    // replaces :class.
    const auto byStatus = [&](const QString& status) {
        return count(QStringLiteral("SELECT count(*) FROM permission_requests p JOIN students s ON s.id = p.student_id"
                                    " WHERE s.class_id = :class%1")
                         .arg(status.isEmpty() ? QString() : QStringLiteral(" AND p.status = '%1'").arg(status)));
    };
    QStringList totals;
    // Label and value are joined, so one list comparison covers the texts, the figures and the
    // order of the cards.
    for (QWidget* card : find<QWidget>("classTotals")->findChildren<QWidget*>(QStringLiteral("statCard")))
        totals << card->property("label").toString() + "=" + card->property("value").toString();
    EXPECT_EQ(totals, QStringList({"Total=" + byStatus({}), "Menunggu=" + byStatus("menunggu"),
                                   "Tepat=" + byStatus("tepat_waktu"), "Terlambat=" + byStatus("terlambat")}));
    PermissionProvider& state = toolkit::read<PermissionProvider>();
    // No student is chosen yet, so the history has to list each request of the class.
    EXPECT_EQ(QString::number(page()->findChildren<QWidget*>(QStringLiteral("permissionItem")).size()), byStatus({}));
    EXPECT_EQ(find<QLabel>("historyTitle")->text(), "Riwayat Izin");

    // One student: the filter entry reads the name and the NISN; the student's card and history.
    ASSERT_FALSE(state.permissions().isEmpty());
    // A reference into the provider's list, so the list must not be reloaded while it is in use.
    const PermissionRequestModel& some = state.permissions().first();
    auto* filter = find<toolkit::DropDown>("studentFilter");
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->comboBox()->itemText(0), "Semua Siswa");
    // The entry is found by the student id it carries, which is independent of how its text is put
    // together.
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(filter, filter->findData(some.studentId)));
    // The selection is optional, and no choice means all students. Here value_or turns that into
    // an empty string, which does not match the id.
    ASSERT_TRUE(ts::waitUntil([&] { return screen->selectedStudent().value_or(QString()) == some.studentId; }));
    ASSERT_EQ(screen->selectedStudent().value_or(QString()), some.studentId);
    auto* card = find<QWidget>("studentStatsCard");
    ASSERT_NE(card, nullptr);
    const QString name = card->findChild<QLabel*>(QStringLiteral("studentStatsName"))->text();
    EXPECT_EQ(find<QLabel>("historyTitle")->text(), "Riwayat Izin (" + name + ")");
    // Compares the items drawn with the screen's own filter result, so a history that was not
    // redrawn after the choice is noticed.
    EXPECT_EQ(page()->findChildren<QWidget*>(QStringLiteral("permissionItem")).size(), screen->_filtered().size());
    ts::saveGrab(app.get(), QStringLiteral("homeroom_permission_recap"));

    // The permission report of the class, printed from the permissions the recap lists.
    PdfReportService pdf;
    // The report can be made from requests already at hand or from a class id. Both ways are run
    // here and have to print the same text.
    const QByteArray fromData = ts::waitFor(pdf.generatePermissionReportFromData(state.permissions()), 30000);
    const QString text = pdfText(ts::waitFor(pdf.generatePermissionReport(klass), 30000),
                                 QStringLiteral("homeroom_permission_report_pdf"));
    // The extracted text is compared and not the bytes, because PDF files can differ in details
    // such as their creation time.
    EXPECT_EQ(pdfText(fromData, QStringLiteral("homeroom_permission_report_from_recap")), text);
    EXPECT_TRUE(text.contains("LAPORAN PERIZINAN SISWA"));
    EXPECT_TRUE(text.contains("Rekap seluruh izin perpulangan siswa."));
    EXPECT_TRUE(text.contains("SEMUA DATA IZIN"));
    EXPECT_TRUE(text.contains(QStringLiteral("TOTAL %1 izin").arg(byStatus({})))) << text.toStdString();
    // A sum over no rows is null in SQL, and coalesce makes it 0, so a class without late returns
    // expects "0j 0m".
    const int late =
        count("SELECT coalesce(sum(p.late_minutes), 0) FROM permission_requests p JOIN students s ON s.id ="
              " p.student_id WHERE s.class_id = :class AND p.status = 'terlambat'")
            .toInt();
    // Hours by whole division and the rest as minutes: 135 minutes late become "2j 15m".
    EXPECT_TRUE(text.contains(QStringLiteral("%1j %2m").arg(late / 60).arg(late % 60)));
    EXPECT_TRUE(text.contains("Orang Tua - Ibu - Ibu Nur")) << "the companion's three parts";
    EXPECT_TRUE(text.contains("Menunggu")) << "the waiting trip, its state on two lines";
}

TEST_F(HomeroomAppTest, AFailedFirstLoadOfTheRecapsShowsItsReasonAndTheRetryDrawsThePage)
{
    signInThroughTheForm();
    // One refused load: the screen to open, the table whose reading is refused, and what has to be
    // seen meanwhile. Fields not named in a case keep the defaults of RefusedFirstLoad.
    struct Case {
        const QString* route;
        const char* table; // refused to the signed-in teacher for the first load
        RefusedFirstLoad look;
    };
    // The widgets under "never" are the ones for an empty recap or a teacher without a class.
    // Showing them after a refused read would present a failure as a real, empty answer. Refusing
    // "students" lets the class be found first, while refusing "classes" stops the load one step
    // earlier.
    const Case cases[] = {
        {&AppRoutes::waliKelasAttendanceReport,
         "students",
         {.failure = QStringLiteral("Gagal memuat data: "),
          .page = QStringLiteral("periodCard"),
          .never = {QStringLiteral("emptyRecap"), QStringLiteral("noClassText")},
          .reloadsOnF5 = true}},
        // A failed look-up of the class is the error view alone.
        {&AppRoutes::waliKelasAttendanceReport,
         "classes",
         {.failure = QStringLiteral("Gagal memuat data: "),
          .notice = false,
          .page = QStringLiteral("periodCard"),
          .never = {QStringLiteral("emptyRecap"), QStringLiteral("noClassText")}}},
        {&AppRoutes::waliKelasPermissionReport,
         "classes",
         {.failure = QStringLiteral("Gagal memuat: "),
          .notice = false,
          .page = QStringLiteral("permissionReportContent"),
          .never = {QStringLiteral("noClassText"), QStringLiteral("classTotals")}}},
    };
    // All cases share one sign-in, so each has to end with the dashboard on top and the right
    // granted again.
    for (const Case& c : cases) {
        // A copy, because the cases are constant and the screenshot's name is added per case.
        RefusedFirstLoad look = c.look;
        look.shot = QStringLiteral("homeroom_recap_") + QString::fromLatin1(c.table);
        // The first callback opens the screen and the second switches the table's right, so the
        // helper decides when the refusal begins and when the retry may succeed.
        expectRefusedFirstLoad([&] { return open(*c.route); },
                               [&](bool allowed) {
                                   // True grants the right and false takes it away, for the
                                   // database role that signed-in users have.
                                   sql(QString::fromLatin1(allowed ? "GRANT SELECT ON public.%1 TO authenticated"
                                                                   : "REVOKE SELECT ON public.%1 FROM authenticated")
                                           .arg(c.table));
                               },
                               look);
        // Leaving the screen makes the next case open a new one, whose load is a first load again.
        navigator()->pop();
        ts::runPosted();
    }
}

TEST_F(HomeroomAppTest, ANewHomeroomTeacherTakesTodaysAttendanceAndSeesItInTheRecap)
{
    // Today's sheet of 7A is still empty.
    sql("DELETE FROM attendance a USING students s WHERE s.id = a.student_id AND s.class_id = (SELECT id FROM classes"
        " WHERE name = '7A') AND a.date = (now() AT TIME ZONE 'Asia/Jakarta')::date");
    signInThroughTheForm();
    // The rows were deleted before the sign-in, so the zero is what the dashboard read and not a
    // leftover figure.
    EXPECT_EQ(metric("Presensi"), "0/" + count("SELECT count(*) FROM students WHERE class_id = :class"));

    ASSERT_TRUE(ts::chooseFromDrawer(qobject_cast<toolkit::Scaffold*>(dashboard()), QStringLiteral("Presensi")));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::waliKelasAttendance; }));
    auto* sheet = qobject_cast<AttendanceScreen*>(page());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(ts::waitUntil(
        [&] {
            QWidget* button = find<QWidget>("markAllButton");
            // The button is tested for null before it is used, as it may not exist while the sheet
            // loads. It also has to be visible and enabled, or the click would have no effect.
            return !sheet->isLoadingClass() && button && button->isVisible() && button->isEnabled();
        },
        15000));
    click(find<QWidget>("markAllButton"));
    click(find<QWidget>("saveButton"));
    // Only the start of the notice is waited for. A wrong number then fails the exact comparison
    // below, with both texts shown, instead of running into the time limit.
    ASSERT_TRUE(ts::waitUntil([&] { return notice().startsWith("Presensi "); }, 10000)) << notice().toStdString();
    // The notice is held against the rows really stored for today, not against the size of the
    // class.
    const int saved = count("SELECT count(*) FROM attendance a JOIN students s ON s.id = a.student_id WHERE"
                            " s.class_id = :class AND a.date = :today")
                          .toInt();
    EXPECT_EQ(notice(), QStringLiteral("Presensi %1 siswa tersimpan").arg(saved));
    // A notice about 0 students would agree with an empty table, so something must have been
    // saved.
    ASSERT_GT(saved, 0);

    ASSERT_TRUE(ts::chooseFromDrawer(qobject_cast<toolkit::Scaffold*>(page()), QStringLiteral("Rekap Presensi")));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::waliKelasAttendanceReport; }));
    // The recap takes the place of the attendance sheet: going from one drawer screen to another
    // must not let the stack grow.
    EXPECT_EQ(navigator()->routeNames(), QStringList({"/", "/wali-kelas/dashboard", "/wali-kelas/attendance-report"}));
    auto* recap = qobject_cast<AttendanceReportScreen*>(page());
    ASSERT_NE(recap, nullptr);
    ASSERT_TRUE(ts::waitUntil([recap] { return recap->classId() && !recap->isLoading(); }, 10000));
    int today = 0;
    // The recap opens on the current month, which contains today, so the rows just saved have to
    // be among these.
    for (const AttendanceModel& row : recap->rows())
        today += row.date.date() == QDate::currentDate() ? 1 : 0;
    EXPECT_EQ(today, saved) << "the day just saved is in this month's recap";
    // The chip gives the length of the month and not the days gone by, so it does not depend on
    // the day the test runs.
    EXPECT_EQ(chip("Hari"), QString::number(QDate::currentDate().daysInMonth()));
    ts::saveGrab(app.get(), QStringLiteral("homeroom_walkthrough_recap"));
}

// The warning a recap line keeps, on the ladder peringatan < sp1 < sp2 < sp3 < do: a line without
// a warning on the ladder takes any warning, one on it only a higher one.
TEST(HomeroomRecap, KeepsTheHighestWarningOnTheLadder)
{
    // The pairs go both ways on purpose. "skor" and "teguran" are off the ladder: either gives way
    // to any later warning, but neither replaces one on the ladder. Equal steps, as with sp2,
    // leave the warning as it is.
    const struct {
        const char* current;
        const char* candidate;
        const char* kept;
    } cases[] = {
        {"", "sp1", "sp1"},
        {"", "skor", "skor"},
        {"skor", "teguran", "teguran"},
        {"skor", "peringatan", "peringatan"},
        {"peringatan", "skor", "peringatan"},
        {"sp1", "sp2", "sp2"},
        {"sp3", "sp1", "sp3"},
        {"sp3", "do", "do"},
        {"do", "skor", "do"},
        {"sp2", "sp2", "sp2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            WaliKelasDashboard::_highestPeringatan(QString::fromLatin1(c.current), QString::fromLatin1(c.candidate)),
            QString::fromLatin1(c.kept))
            << c.current << " + " << c.candidate;

    // A student whose only warning is off the ladder keeps a line with it; a student with a
    // service without a warning and no record has none.
    const auto service = [](const char* warning, const QStringList& ids, const QStringList& names) {
        // An empty warning leaves the field unset instead of storing an empty text, which makes a
        // service without any warning.
        BkLayananModel layanan;
        if (*warning)
            layanan.jenisPeringatan = QString::fromLatin1(warning);
        // Ids and names are parallel lists: the name at a position belongs to the id at the same
        // position.
        layanan.studentIds = ids;
        layanan.studentNames = names;
        return layanan;
    };
    StudentRecordModel record;
    record.studentId = QStringLiteral("s-budi");
    record.type = QStringLiteral("pelanggaran");
    record.studentName = QStringLiteral("Budi");
    // Budi has one violation and the warnings skor, sp1 and skor in turn: the first is taken, sp1
    // replaces it, and the last skor cannot push sp1 out. Cici has no record, yet her service's
    // warning gives her a line with 0/0. Dodi has neither a record nor a warning and is left out.
    const QList<WaliKelasDashboard::RekapSiswaRow> rows = WaliKelasDashboard::buildRekap(
        {record}, {service("skor", {"s-cici"}, {"Cici"}), service("", {"s-dodi"}, {"Dodi"}),
                   service("skor", {"s-budi"}, {"Budi"}), service("sp1", {"s-budi"}, {"Budi"}),
                   service("skor", {"s-budi"}, {"Budi"})});
    QStringList lines;
    for (const WaliKelasDashboard::RekapSiswaRow& row : rows)
        lines << QStringLiteral("%1 %2/%3 %4").arg(row.name).arg(row.pelanggaran).arg(row.prestasi).arg(row.peringatan);
    // The extra parentheses keep the macro from splitting the braced list at its comma. The order
    // of the rows is compared too.
    EXPECT_EQ(lines, (QStringList{"Budi 1/0 sp1", "Cici 0/0 skor"}));
}

} // namespace
