// The teacher attendance screens reached as their users reach them, on the demo school: signed in
// through the login form, from the home's drawer.
#include "config/routes.h"
#include "purnama_app.h"
#include "screens/kurikulum/kurikulum_teacher_attendance_screen.h"
#include "screens/piket/piket_teacher_attendance_screen.h"
#include "screens/shared/widgets/teacher_section_header.h"

#include "app_support/app_sign_in.h"
#include "app_support/layout_checks.h"
#include "toolkit/navigator.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// Drives the whole app on demo data: each test signs in through the form, picks a role, opens
// teacher attendance from the drawer and then inspects the screen object directly. signInAs
// carries the shared path up to the role's home, and the tests must call it before anything that
// uses the current page. The coordinator's test compares the sheet's headers with its rows,
// queries the seeded records and checks the layout at a narrow width. The duty teacher's test
// changes one status, saves it and reads the stored row back. Navigation and loading are
// asynchronous, so these steps poll a condition before going on.
class TeacherAttendanceSignedInTest : public ts::AppSignInTest {
protected:
    TeacherAttendanceSignedInTest() = default;
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
    // Signs in through the form as `email`, chooses `role` and waits for the role's home `route`.
    void signInAs(const QString& email, const QString& role, const QString& route)
    {
        // A fatal assertion inside a helper only returns from that helper; the wrapper makes the
        // failure end this function too, and callers wrap signInAs for the same reason.
        ASSERT_NO_FATAL_FAILURE(openApp(QSize(420, 900)));
        signIn(email, kDemoPassword);
        ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::roleSelection; }, 15000))
            << navigator()->currentRouteName().toStdString();
        // Choices are found by object name, so the role "piket" is looked for as "role_piket".
        ASSERT_FALSE(ts::waitShown(currentPage(), QStringLiteral("role_") + role).isEmpty());
        click(currentPage()->findChild<QWidget*>(QStringLiteral("role_") + role));
        ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == route; }, 15000));
        ts::runPosted();
    }
};

TEST_F(TeacherAttendanceSignedInTest, TheCoordinatorOpensTodaysSheetFromTheDrawer)
{
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("kurikulum@demo.wiramani.id"), QStringLiteral("kurikulum"),
                                     AppRoutes::kurikulumDashboard));
    openFromDrawer(QStringLiteral("Absensi Guru"));
    ASSERT_TRUE(
        ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::kurikulumTeacherAttendance; }, 10000));
    // findChild searches descendants only, so when the page is itself the sheet this gives null
    // and the cast below finds it.
    auto* sheet = currentPage()->findChild<KurikulumTeacherAttendanceScreen*>();
    if (!sheet)
        sheet = qobject_cast<KurikulumTeacherAttendanceScreen*>(currentPage());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(ts::waitUntil([sheet] { return !sheet->isLoading(); }, 15000));
    EXPECT_EQ(sheet->shownDate().date(), QDate::currentDate());
    const QList<TeacherSectionHeader*> headers = sheet->findChildren<TeacherSectionHeader*>();
    ASSERT_FALSE(headers.isEmpty());
    // The headers' counts must add up to the rows drawn: headers of 5 and 3 need exactly 8
    // "teacherRow" widgets.
    int listed = 0;
    for (const TeacherSectionHeader* h : headers)
        listed += h->count();
    EXPECT_EQ(sheet->findChildren<QWidget*>(QStringLiteral("teacherRow")).size(), listed);
    EXPECT_EQ(headers.first()->section(), TeacherSection::guruMapel);
    // The demo month: last month's and this month's school days, leave in every state.
    auto sql = [&](const char* text) { return localbase().db().scalar(QString::fromLatin1(text)); };
    EXPECT_EQ(sql("SELECT count(DISTINCT status) FROM teacher_leave_requests"), "3");
    // ISO weekdays run from Monday as 1 to Sunday as 7, so this demands that no row falls on a
    // Sunday. Leave rows are exempt, and so are the latest days: with today the 20th in Jakarta,
    // only dates before the 14th are tested.
    EXPECT_EQ(sql("SELECT bool_and(extract(isodow FROM date) <= 6) FROM teacher_attendance WHERE date < "
                  "(now() AT TIME ZONE 'Asia/Jakarta')::date - 6 AND status <> 'cuti'"),
              "t");
    // The range is the whole previous calendar month: at any time in March it runs from 1 February
    // up to, but not including, 1 March.
    EXPECT_GT(sql("SELECT count(*) FROM teacher_attendance WHERE date < date_trunc('month', now()) AND date >= "
                  "date_trunc('month', now()) - interval '1 month'")
                  .toInt(),
              200);
    // Counts the incomplete rows that no lesson explains, so zero is the passing result. A Tuesday
    // row needs a schedule of the same teacher with day 2, in a class whose name makes the note
    // match exactly.
    EXPECT_EQ(sql("SELECT count(*) FROM teacher_attendance t WHERE status = 'hadir_tidak_lengkap' AND NOT EXISTS ("
                  "SELECT 1 FROM schedules s JOIN classes c ON c.id = s.class_id WHERE s.teacher_id = t.teacher_id "
                  "AND s.day = extract(isodow FROM t.date) AND t.notes = 'Kelas: ' || c.name)"),
              "0")
        << "a missed class is one the teacher teaches that weekday";
    EXPECT_GT(sql("SELECT count(*) FROM teacher_attendance WHERE notes LIKE 'Cuti (auto): %'").toInt(), 4);
    ts::saveGrab(sheet->window(), QStringLiteral("demo_kurikulum_teacher_attendance"));
    // The demo school's whole staff, long names and every role among them, fits a phone's width.
    QWidget* window = sheet->window();
    // Kept so that the window gets its first size back at the end.
    const QSize wide = window->size();
    window->resize(400, 800);
    // The new width reaches the sheet through the layouts, so measuring waits until the sheet
    // itself is 400 wide.
    ASSERT_TRUE(ts::waitUntil([&] { return sheet->width() == 400; }));
    // Layout requests are posted events; delivering them now settles nested layouts before the
    // scroll areas are measured.
    QCoreApplication::sendPostedEvents();
    for (QScrollArea* scroll : sheet->findChildren<QScrollArea*>())
        if (scroll->isVisible())
            EXPECT_TRUE(ts::noSidewaysScroll(scroll));
    ts::saveGrab(window, QStringLiteral("demo_kurikulum_teacher_attendance_400"));
    window->resize(wide);
}

TEST_F(TeacherAttendanceSignedInTest, TheDutyTeacherOpensTheSheetFromTheDutyHomeAndSavesAChange)
{
    ASSERT_NO_FATAL_FAILURE(
        signInAs(QStringLiteral("piket@demo.wiramani.id"), QStringLiteral("piket"), AppRoutes::piketDashboard));
    openFromDrawer(QStringLiteral("Absensi Guru"));
    ASSERT_TRUE(
        ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::piketTeacherAttendance; }, 10000));
    auto* sheet = qobject_cast<PiketTeacherAttendanceScreen*>(currentPage());
    if (!sheet)
        sheet = currentPage()->findChild<PiketTeacherAttendanceScreen*>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(ts::waitUntil([sheet] { return !sheet->isLoading(); }, 15000));
    ASSERT_TRUE(sheet->isOnDuty()) << "the demo duty teacher is on the roster every day";
    // The first listed teacher not on leave and present is marked excused, then saved. The sheet
    // may still draw its tiles anew: the mark is pressed on the tile drawn at that moment.
    const auto firstPresent = [&]() -> QWidget* {
        // A tile qualifies only if it has a "status_izin" child and its teacher's current status
        // is "hadir". With no match the result is null, which makes the wait below try again.
        for (QWidget* t : sheet->findChildren<QWidget*>(QStringLiteral("teacherTile")))
            if (t->findChild<QWidget*>(QStringLiteral("status_izin"))
                && sheet->currentStatus(t->property("teacherId").toString()) == QLatin1String("hadir"))
                return t;
        return nullptr;
    };
    // The id is kept rather than the tile, because a redraw can delete the widget and leave a
    // pointer dangling.
    QString teacherId;
    ASSERT_TRUE(ts::waitUntil([&] {
        QWidget* first = sheet->isLoading() ? nullptr : firstPresent();
        teacherId = first ? first->property("teacherId").toString() : QString();
        return first != nullptr;
    }));
    // Each attempt first checks whether the mark has taken, so a teacher already on "izin" is not
    // pressed again.
    ASSERT_TRUE(ts::waitUntil([&] {
        if (sheet->currentStatus(teacherId) == QLatin1String("izin"))
            return true;
        // Stays null when the teacher's tile is not there at this moment; the attempt then presses
        // nothing and the next one searches afresh.
        QWidget* izin = nullptr;
        for (QWidget* t : sheet->findChildren<QWidget*>(QStringLiteral("teacherTile")))
            if (t->property("teacherId").toString() == teacherId)
                izin = t->findChild<QWidget*>(QStringLiteral("status_izin"));
        if (izin && izin->isVisible() && izin->isEnabled())
            QTest::mouseClick(izin, Qt::LeftButton, {}, izin->rect().center());
        return sheet->currentStatus(teacherId) == QLatin1String("izin");
    })) << "the teacher is marked excused";
    // Searched from the window, so the button is found even if it lies outside the current page.
    auto* save = currentPage()->window()->findChild<QWidget*>(QStringLiteral("saveButton"));
    ASSERT_NE(save, nullptr);
    // A save pressed while the sheet reloads is not sent: the reload a change notice brings ends first.
    ASSERT_TRUE(ts::waitUntil([sheet] { return !sheet->isLoading(); }));
    click(save);
    EXPECT_TRUE(noticeShows(QStringLiteral("Presensi guru tersimpan")));
    // Reads the stored row instead of the screen, so a mark that changed only on the sheet would
    // not pass. The date is the sheet's selected one, in ISO form such as 2025-03-04.
    EXPECT_EQ(localbase().db().scalar(QStringLiteral("SELECT status FROM teacher_attendance WHERE teacher_id = '%1' "
                                                     "AND date = '%2'")
                                          .arg(teacherId, sheet->selectedDate().date().toString(Qt::ISODate))),
              "izin");
    ts::saveGrab(sheet->window(), QStringLiteral("demo_piket_teacher_attendance"));
}

} // namespace
