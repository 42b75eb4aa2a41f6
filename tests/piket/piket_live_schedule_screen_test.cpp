// The live period board offscreen on a pinned clock (Monday 5 January 2026, Western Indonesian
// Time): the running period with each class's own lesson, the teacher's status chip, an activity
// and a class without a grade; a break; a failed load and its recovery on the next tick; no tick
// after the screen has closed.
#include "config/routes.h"
#include "screens/piket/piket_live_schedule_screen.h"

#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/navigator.h"

#include "piket/piket_screen_test.h"
#include "support/async.h"
#include "support/screenshots.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace ts = testing_support;

namespace {

// A moment of Monday 5 January 2026 in Western Indonesian Time.
QDateTime wib(int hour, int minute)
{
    return QDateTime(QDate(2026, 1, 5), QTime(hour, minute), Qt::OffsetFromUTC, 7 * 3600);
}

class PiketLiveScheduleTest : public ts::PiketScreenTest {
protected:
    QDateTime pinnedNow() const override { return wib(8, 30).toLocalTime(); }
    QWidget* card(PiketLiveScheduleScreen* screen, const char* classId)
    {
        for (QWidget* c : screen->findChildren<QWidget*>(QStringLiteral("classCard")))
            if (c->property("classId").toString() == QString::fromLatin1(classId))
                return c;
        return nullptr;
    }
    // Runs one tick of the board's timer and waits until the board it loads is `drawn`.
    void tick(PiketLiveScheduleScreen* screen, const std::function<bool()>& drawn)
    {
        const int before = screen->loadsBegun();
        QTimer* timer = screen->refreshTimer();
        timer->setInterval(10);
        ASSERT_TRUE(ts::waitUntil([&] { return screen->loadsBegun() > before; }, 5000));
        timer->setInterval(PiketLiveScheduleScreen::kRefreshMs);
        ASSERT_TRUE(ts::waitUntil(drawn, 10000));
    }
};

TEST_F(PiketLiveScheduleTest, EveryClassShowsItsOwnRunningLessonAndTheBoardRecoversByItself)
{
    // 7A's lesson runs 08:00–08:40 with a sick teacher; 10A's activity 08:20–09:00; the class
    // without a grade has a lesson too but appears in no grid.
    const QString teacher = ts::createStaff(localbase(), "guru@sekolah.test", "Dedi Guru", "guru_mapel");
    ts::createStaff(localbase(), "tu@sekolah.test", "Dewi TU", "tata_usaha");
    localbase().db().exec(
        QStringLiteral(
            "INSERT INTO classes (id, name, grade) VALUES ('00000000-0000-0000-0000-0000000000a7', '7A', 7),"
            " ('00000000-0000-0000-0000-0000000000b7', '7B', 7), ('00000000-0000-0000-0000-0000000000aa', '10A', 10),"
            " ('00000000-0000-0000-0000-0000000000cc', 'Khusus', NULL);"
            "INSERT INTO subjects (id, name, code) VALUES ('00000000-0000-0000-0000-00000000005b', 'Fikih', 'FIK');"
            "INSERT INTO schedules (class_id, subject_id, teacher_id, day, start_time, end_time, activity) VALUES"
            " ('00000000-0000-0000-0000-0000000000a7', '00000000-0000-0000-0000-00000000005b', '%1', 1, '07:00',"
            "  '07:40', NULL),"
            " ('00000000-0000-0000-0000-0000000000a7', '00000000-0000-0000-0000-00000000005b', '%1', 1, '08:00',"
            "  '08:40', NULL),"
            " ('00000000-0000-0000-0000-0000000000aa', NULL, NULL, 1, '08:20', '09:00', 'Upacara'),"
            " ('00000000-0000-0000-0000-0000000000cc', '00000000-0000-0000-0000-00000000005b', NULL, 1, '08:00',"
            "  '08:40', NULL);"
            "INSERT INTO teacher_attendance (teacher_id, date, status, notes) VALUES ('%1', '2026-01-05', 'sakit',"
            " 'Demam')")
            .arg(teacher));
    signIn("tu@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::piketLiveSchedule);
    auto* screen = window.findChild<PiketLiveScheduleScreen*>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }, 10000));
    ASSERT_FALSE(screen->error()) << screen->error()->toStdString();
    EXPECT_EQ(screen->refreshTimer()->interval(), 30000);
    EXPECT_EQ(label(screen, "periodLabel"), "Jam Ke-2 | 08:00 - 08:40");
    EXPECT_EQ(label(screen, "statKelas"), "4");
    // 7A's teacher is sick: 7A counts as empty with 7B, which has no lesson.
    EXPECT_EQ(label(screen, "statAktif"), "2");
    EXPECT_EQ(label(screen, "statKosong"), "2");
    QStringList levels;
    for (const QLabel* l : screen->findChildren<QLabel*>(QStringLiteral("levelHeader")))
        levels << l->text();
    EXPECT_EQ(levels, QStringList({"MADRASAH TSANAWIAH", "MADRASAH ALIYAH"}));
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("classCard")).size(), 3) << "the class without a grade";
    QWidget* a7 = card(screen, "00000000-0000-0000-0000-0000000000a7");
    ASSERT_NE(a7, nullptr);
    EXPECT_EQ(label(a7, "cardSubject"), "Fikih");
    EXPECT_EQ(label(a7, "cardTeacher"), "Dedi Guru");
    EXPECT_EQ(label(a7, "statusChipLabel"), "SAKIT");
    EXPECT_EQ(a7->property("accent").toString(), "#e65100");
    // The senior activity started later than the junior lesson and still runs for 10A.
    QWidget* a10 = card(screen, "00000000-0000-0000-0000-0000000000aa");
    ASSERT_NE(a10, nullptr);
    EXPECT_EQ(label(a10, "cardSubject"), "Upacara");
    EXPECT_EQ(a10->findChild<QWidget*>(QStringLiteral("statusChip")), nullptr);
    EXPECT_EQ(label(card(screen, "00000000-0000-0000-0000-0000000000b7"), "unassigned"), "BELUM DITUGASKAN");
    ts::saveGrab(&window, QStringLiteral("piket_live_schedule"));

    // A break: no period, no cards.
    (*clock)->set(wib(9, 10).toLocalTime());
    ASSERT_NO_FATAL_FAILURE(tick(screen, [&] { return label(screen, "periodLabel") == "Tidak Ada Jam Aktif"; }));
    EXPECT_EQ(label(screen, "periodLabel"), "Tidak Ada Jam Aktif");
    EXPECT_EQ(label(screen, "noPeriodTitle"), "TIDAK ADA JAM AKTIF");
    EXPECT_TRUE(screen->findChildren<QWidget*>(QStringLiteral("classCard")).isEmpty());

    // The backend refuses the timetable: the error view; the next tick after it answers again
    // shows the board.
    (*clock)->set(wib(8, 30).toLocalTime());
    localbase().db().exec("REVOKE SELECT ON public.schedules FROM authenticated");
    ASSERT_NO_FATAL_FAILURE(tick(screen, [&] { return screen->error().has_value(); }));
    ASSERT_TRUE(screen->error());
    EXPECT_TRUE(label(screen, "errorText").startsWith("Gagal memuat jadwal: "))
        << label(screen, "errorText").toStdString();
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("retryButton")), nullptr);
    localbase().db().exec("GRANT SELECT ON public.schedules TO authenticated");
    ASSERT_NO_FATAL_FAILURE(tick(screen, [&] { return !screen->error() && !label(screen, "periodLabel").isEmpty(); }));
    EXPECT_FALSE(screen->error());
    EXPECT_EQ(label(screen, "periodLabel"), "Jam Ke-2 | 08:00 - 08:40");

    // Closed, the board's timer is gone with it.
    QPointer<QTimer> timer = screen->refreshTimer();
    const int begun = screen->loadsBegun();
    QPointer<PiketLiveScheduleScreen> board(screen);
    navigator->pushReplacementNamed(AppRoutes::piketNotes);
    ASSERT_TRUE(ts::waitUntil([&] { return board.isNull(); }, 5000));
    EXPECT_GE(begun, 4);
    ASSERT_TRUE(ts::waitUntil([&] { return timer.isNull(); }, 5000));
}

// A refused first load: its reason and "Coba Lagi", which shows the board once the backend
// answers again.
TEST_F(PiketLiveScheduleTest, AFailedFirstLoadShowsItsReasonAndTheRetryShowsTheBoard)
{
    auto* screen = openWithReadsRefused<PiketLiveScheduleScreen>(AppRoutes::piketLiveSchedule, "schedules");
    ASSERT_NE(screen, nullptr);
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal memuat jadwal: ")) << failure.toStdString();
    EXPECT_EQ(screen->error(), failure);
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("boardContent")), nullptr);
    QWidget* retry = ts::shownRetryAtBothSizes(&window, screen, QStringLiteral("piket_live_schedule_error"));
    ASSERT_NE(retry, nullptr);

    localbase().db().exec("GRANT SELECT ON schedules TO authenticated");
    click(retry);
    ASSERT_TRUE(ts::waitUntil([screen] { return !screen->isLoading() && !screen->error(); }, 10000));
    const QWidget* board = screen->findChild<QWidget*>(QStringLiteral("boardContent"));
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->isVisible());
}

// A refresh pressed while a load runs is not dropped: one more load runs after it, never beside it.
TEST_F(PiketLiveScheduleTest, ARefreshDuringALoadRunsOneMoreLoadAfterIt)
{
    ts::createStaff(localbase(), "guru@sekolah.test", "Dedi Guru", "guru_mapel", {"piket"});
    signIn("guru@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::piketLiveSchedule);
    auto* screen = window.findChild<PiketLiveScheduleScreen*>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }, 10000));
    const int before = screen->loadsBegun();
    QWidget* refresh = screen->findChild<QWidget*>(QStringLiteral("refreshButton"));
    click(refresh);
    ASSERT_TRUE(screen->isLoading());
    click(refresh);
    click(refresh);
    EXPECT_EQ(screen->loadsBegun(), before + 1) << "no second load beside the first";
    ASSERT_TRUE(ts::waitUntil([&] { return screen->loadsBegun() == before + 2 && !screen->isLoading(); }, 10000));
    EXPECT_FALSE(screen->error());
}

} // namespace
