// The teacher leave requests screen offscreen as the coordinator: the empty list, a request
// entered for a teacher (no description saved as none), two quick approvals that send one review
// and write no attendance, the reviewed card with its review line and delete button, the delete.
#include "config/routes.h"
#include "screens/kurikulum/kurikulum_teacher_leave_screen.h"

#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/drop_down.h"
#include "widgets/load_cycle.h"

#include "support/async.h"
#include "support/screenshots.h"
#include "support/user_input.h"
#include "teacher_attendance/teacher_attendance_screen_test.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// Fixture for the leave screen, built on the shared attendance fixture that supplies the window,
// navigator, sign-in and dialog helpers. A test signs in first, then calls open(), and calls
// waitLoaded() again after each step that makes the list read anew.
class LeaveScreenTest : public ts::TeacherAttendanceScreenTest {
protected:
    // The screen is looked up among the window's children after the push, so the pointer is
    // borrowed and must not be deleted by the test.
    KurikulumTeacherLeaveScreen* open()
    {
        navigator->pushNamed(AppRoutes::kurikulumTeacherLeave);
        auto* screen = window.findChild<KurikulumTeacherLeaveScreen*>();
        EXPECT_NE(screen, nullptr);
        waitLoaded(screen);
        return screen;
    }
    // Posted work runs first, so that a load still queued is not mistaken for one already
    // finished.
    static void waitLoaded(KurikulumTeacherLeaveScreen* screen)
    {
        ts::runPosted();
        EXPECT_TRUE(ts::waitUntil([screen] { return !screen->loads()->isLoading(); }, 10000));
    }
    // findChild gives the first match or null, so null stands for a list without cards. That is
    // enough here, where at most one request exists.
    QWidget* card(const QWidget* screen) { return screen->findChild<QWidget*>(QStringLiteral("leaveCard")); }
};

TEST_F(LeaveScreenTest, ARequestIsEnteredApprovedOnceAndDeleted)
{
    ts::createStaff(localbase(), "kur@sekolah.test", "Nurhayati Siregar", "kurikulum");
    const QString ani = ts::createStaff(localbase(), "ani@sekolah.test", "Ani Lubis", "guru_mapel");
    signIn("kur@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    KurikulumTeacherLeaveScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(label(screen, "emptyText"), "Belum ada pengajuan cuti");

    click(screen->findChild<QWidget*>(QStringLiteral("addLeaveButton")));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    auto* teacher = inDialog<toolkit::DropDown>(QStringLiteral("teacherField"));
    ASSERT_NE(teacher, nullptr);
    EXPECT_FALSE(inDialog<QPushButton>(QStringLiteral("confirmButton"))->isEnabled()) << "no teacher chosen yet";
    // The entry is found by the staff id it carries, so the order of names in the list does not
    // matter.
    ts::chooseEntryAt(teacher, teacher->findData(ani));
    auto* reason = inDialog<toolkit::DropDown>(QStringLiteral("reasonField"));
    QStringList reasons;
    for (int i = 0; i < reason->count(); ++i)
        reasons << reason->comboBox()->itemText(i);
    // The order is checked as well as the words, because the next step picks by position: index 2
    // is "Keperluan Pribadi", stored as "keperluan".
    EXPECT_EQ(reasons, QStringList({"Sakit", "Acara Keluarga", "Keperluan Pribadi", "Lainnya"}));
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(reason, 2));
    // The test never touches the dates, so this default of 4 March is what the row below holds as
    // both start and end.
    EXPECT_EQ(inDialog<QPushButton>(QStringLiteral("startDateField"))->text(), "Dari\n04 Mar");
    ts::runPosted();
    ts::saveGrab(dialog(), QStringLiteral("kurikulum_teacher_leave_dialog"));
    click(inDialog(QStringLiteral("confirmButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return sql("SELECT count(*) FROM teacher_leave_requests") == "1"; }));
    // In SQL a null operand makes the whole || chain null, hence the coalesce; it also tells a
    // null description from an empty one.
    EXPECT_EQ(sql("SELECT teacher_id || '|' || reason || '|' || coalesce(description, '<null>') || '|' || start_date "
                  "|| '|' || end_date || '|' || status FROM teacher_leave_requests"),
              ani + "|keperluan|<null>|2025-03-04|2025-03-04|menunggu");
    // The list reads the request once its write has ended.
    QWidget* request = nullptr;
    ASSERT_TRUE(ts::waitUntil([&] {
        request = card(screen);
        return request != nullptr;
    }));
    waitLoaded(screen);
    // The card is fetched again once loading ends, since a pointer from before may belong to a
    // list that has been replaced.
    request = card(screen);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(label(request, "teacherName"), "Ani Lubis");
    EXPECT_EQ(label(request, "statusBadge"), "Menunggu");
    EXPECT_EQ(label(request, "leaveDates"), "04 Mar 2025") << "one day, no dash";
    EXPECT_EQ(label(request, "leaveReason"), "Keperluan Pribadi");
    // A waiting request offers approval and no delete; after the review it is the other way round.
    EXPECT_EQ(request->findChild<QWidget*>(QStringLiteral("deleteButton")), nullptr);

    // Two quick taps on "Setujui": one review, no second (refused) one, no attendance written.
    auto* approve = request->findChild<QWidget*>(QStringLiteral("approveButton"));
    ASSERT_NE(approve, nullptr);
    click(approve);
    click(approve);
    EXPECT_TRUE(noticeShows(QStringLiteral("Cuti disetujui")));
    waitLoaded(screen);
    // An absent refusal gives no condition to wait for, so time is allowed to pass before the
    // notice is read again.
    ts::settle(300); // the second press brings no refusal
    EXPECT_EQ(notice(), "Cuti disetujui") << "a second review would have been refused";
    EXPECT_EQ(sql("SELECT status FROM teacher_leave_requests"), "disetujui");
    EXPECT_EQ(sql("SELECT count(*) FROM teacher_attendance"), "0");
    // The stored status can change before the list shows it, so the wait is on the badge, and
    // request ends up pointing at the reviewed card used below.
    ASSERT_TRUE(ts::waitUntil([&] {
        request = card(screen);
        return request && label(request, "statusBadge") == "Disetujui";
    }));
    // Only the start is compared; what follows the bullet is left open.
    EXPECT_TRUE(label(request, "reviewLine").startsWith("Direview oleh Nurhayati Siregar • "));
    EXPECT_EQ(request->findChild<QWidget*>(QStringLiteral("approveButton")), nullptr);
    ts::saveGrab(&window, QStringLiteral("kurikulum_teacher_leave"));

    click(request->findChild<QWidget*>(QStringLiteral("deleteButton")));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    click(inDialog(QStringLiteral("confirmButton")));
    // The row goes first and the card only after the reload, so each has its own wait.
    ASSERT_TRUE(ts::waitUntil([&] { return sql("SELECT count(*) FROM teacher_leave_requests") == "0"; }));
    waitLoaded(screen);
    EXPECT_TRUE(ts::waitUntil([&] { return card(screen) == nullptr; }));
}

} // namespace
