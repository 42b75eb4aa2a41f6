// The duty officer's screens on the demo school's today, as its duty teacher Agus Salim: the
// absent teachers list every staff member with lessons today who is away, whatever the main role;
// the live board counts a class whose teacher is away as empty; and the duty sheet's save drops
// the missed classes of a row marked present again while keeping any other note.
#include "config/routes.h"
#include "screens/piket/piket_absent_teacher_screen.h"
#include "screens/piket/piket_live_schedule_screen.h"
#include "screens/piket/piket_teacher_attendance_screen.h"

#include "app_support/app_client.h"
#include "toolkit/navigator.h"

#include "piket/piket_screen_test.h"
#include "support/async.h"
#include "support/screenshots.h"

#include <QTest>
#include <QTimeZone>
#include <algorithm>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

const QTimeZone kWib(7 * 3600);

// The demo school's today in Western Indonesian Time, the day its seed wrote.
QDate wibToday() { return QDateTime::currentDateTimeUtc().toTimeZone(kWib).date(); }

class PiketDemoDayTest : public ts::PiketScreenTest {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    QDateTime pinnedNow() const override { return QDateTime(wibToday(), QTime(10, 0), kWib).toLocalTime(); }
    void SetUp() override
    {
        PiketScreenTest::SetUp();
        today = QStringLiteral("'%1'::date").arg(wibToday().toString(Qt::ISODate));
        if (sql(QStringLiteral("SELECT count(*) FROM schedules WHERE day = extract(isodow FROM %1)").arg(today))
            == QLatin1String("0"))
            GTEST_SKIP() << "the demo timetable has no lessons on this weekday";
        signIn(QStringLiteral("piket@demo.wiramani.id"));
    }
    QString sql(const QString& text) { return localbase().db().scalar(text); }
    template <typename Screen> Screen* open(const QString& route)
    {
        navigator->pushNamed(route);
        Screen* screen = window.findChild<Screen*>();
        EXPECT_NE(screen, nullptr);
        if (screen)
            EXPECT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }, 15000));
        return screen;
    }
    // Today's rows of the staff away (absent, sick, excused, on leave) who teach today.
    QString awayTeachers(const char* select)
    {
        return sql(QStringLiteral("SELECT %1 FROM teacher_attendance t JOIN users u ON u.id = t.teacher_id"
                                  " WHERE t.date = %2 AND t.status IN ('absen', 'sakit', 'izin', 'cuti')"
                                  "   AND EXISTS (SELECT 1 FROM schedules s WHERE s.teacher_id = u.id"
                                  "                AND s.day = extract(isodow FROM %2))")
                       .arg(QString::fromLatin1(select), today));
    }

    QString today;
};

TEST_F(PiketDemoDayTest, TheAbsentTeachersAreEveryoneAwayWithLessonsToday)
{
    QStringList expected =
        awayTeachers("coalesce(string_agg(u.full_name, '|'), '')").split(QLatin1Char('|'), Qt::SkipEmptyParts);
    std::sort(expected.begin(), expected.end());
    // The demo day has teachers away whose main role is not that of a subject teacher (the duty
    // teacher and homeroom teachers among them).
    ASSERT_NE(awayTeachers("count(*) FILTER (WHERE u.role <> 'guru_mapel')"), "0");

    auto* screen = open<PiketAbsentTeacherScreen>(AppRoutes::piketTeacherAbsent);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->isOnRoster());
    ASSERT_TRUE(
        ts::waitUntil([&] { return !screen->findChildren<QWidget*>(QStringLiteral("teacherCard")).isEmpty(); }));
    QStringList names;
    for (const QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("teacherCard")))
        names << label(card, "teacherName");
    EXPECT_EQ(names, expected);
    EXPECT_EQ(label(screen, "countLine"), QStringLiteral("%1 guru berhalangan hadir").arg(expected.size()));
    ts::saveGrab(&window, QStringLiteral("piket_demo_teacher_absent"));
}

TEST_F(PiketDemoDayTest, TheLiveBoardCountsAClassWhoseTeacherIsAwayAsEmpty)
{
    // The period of the day's first lesson given by a teacher who is away.
    const QString slot =
        sql(QStringLiteral("SELECT coalesce(min(s.start_time::text || '|' || s.end_time::text), '') FROM schedules s"
                           " JOIN teacher_attendance t ON t.teacher_id = s.teacher_id AND t.date = %1"
                           " WHERE s.day = extract(isodow FROM %1) AND coalesce(s.activity, '') = ''"
                           "   AND t.status IN ('absen', 'sakit', 'izin', 'cuti')")
                .arg(today));
    ASSERT_FALSE(slot.isEmpty());
    const QStringList times = slot.split(QLatin1Char('|'));
    const QTime start = QTime::fromString(times[0], QStringLiteral("HH:mm:ss"));
    (*clock)->set(QDateTime(wibToday(), start.addSecs(60), kWib).toLocalTime());
    // Held: the classes with a lesson in that period whose teacher is in (or has no row), or an
    // activity.
    const QString held =
        sql(QStringLiteral("SELECT count(DISTINCT s.class_id) FROM schedules s"
                           " LEFT JOIN teacher_attendance t ON t.teacher_id = s.teacher_id AND t.date = %1"
                           " WHERE s.day = extract(isodow FROM %1) AND s.start_time = '%2' AND s.end_time = '%3'"
                           "   AND (coalesce(s.activity, '') <> '' OR t.status IS NULL OR t.status LIKE 'hadir%')")
                .arg(today, times[0], times[1]));
    const int classes = sql(QStringLiteral("SELECT count(*) FROM classes")).toInt();

    auto* screen = open<PiketLiveScheduleScreen>(AppRoutes::piketLiveSchedule);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return label(screen, "statKelas") == QString::number(classes); }));
    EXPECT_EQ(label(screen, "statAktif"), held);
    EXPECT_EQ(label(screen, "statKosong"), QString::number(classes - held.toInt()));
    ts::saveGrab(&window, QStringLiteral("piket_demo_live_schedule"));
}

TEST_F(PiketDemoDayTest, TheDutySheetsSaveDropsTheMissedClassesOfARowMarkedPresent)
{
    // Two staff of today who teach and are not on leave: one partly present with two missed
    // classes, one sick with a note.
    const QString pick =
        QStringLiteral(
            "SELECT u.id FROM users u WHERE u.role <> 'yayasan'"
            " AND EXISTS (SELECT 1 FROM schedules s WHERE s.teacher_id = u.id AND s.day = extract(isodow FROM %1))"
            " AND NOT EXISTS (SELECT 1 FROM teacher_leave_requests l WHERE l.teacher_id = u.id"
            "                  AND l.status = 'disetujui' AND %1 BETWEEN l.start_date AND l.end_date)"
            " ORDER BY u.full_name OFFSET %2 LIMIT 1")
            .arg(today);
    const QString partial = sql(pick.arg(0));
    const QString sick = sql(pick.arg(1));
    ASSERT_FALSE(partial.isEmpty());
    ASSERT_FALSE(sick.isEmpty());
    sql(QStringLiteral("UPDATE teacher_attendance SET status = 'hadir_tidak_lengkap', notes = 'Kelas: 11A, 10A'"
                       " WHERE teacher_id = '%1' AND date = %3;"
                       "UPDATE teacher_attendance SET status = 'sakit', notes = 'Demam'"
                       " WHERE teacher_id = '%2' AND date = %3 RETURNING 1")
            .arg(partial, sick, today));
    const auto stored = [&](const QString& teacherId) {
        return sql(QStringLiteral("SELECT status || '|' || coalesce(notes, '') FROM teacher_attendance"
                                  " WHERE teacher_id = '%1' AND date = %2")
                       .arg(teacherId, today));
    };
    ASSERT_EQ(stored(partial), "hadir_tidak_lengkap|Kelas: 11A, 10A");

    auto* screen = open<PiketTeacherAttendanceScreen>(AppRoutes::piketTeacherAttendance);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->isOnDuty());
    const auto tileOf = [&](const QString& teacherId) -> QWidget* {
        for (QWidget* w : screen->findChildren<QWidget*>(QStringLiteral("teacherTile")))
            if (w->property("teacherId").toString() == teacherId && w->isVisible())
                return w;
        return nullptr;
    };
    const struct {
        QString teacherId;
        const char* button;
        const char* row;
    } cases[] = {{partial, "status_hadir", "hadir|"}, {sick, "status_izin", "izin|Demam"}};
    // The sheet may still draw its tiles anew: each mark is pressed on the tile drawn at that
    // moment, until the sheet holds it.
    for (const auto& c : cases) {
        const QString status = QString::fromLatin1(c.button).mid(7);
        ASSERT_TRUE(ts::waitUntil([&] {
            if (screen->currentStatus(c.teacherId) == status)
                return true;
            QWidget* tile = tileOf(c.teacherId);
            QWidget* mark = tile ? tile->findChild<QWidget*>(QString::fromLatin1(c.button)) : nullptr;
            if (mark && mark->isVisible() && mark->isEnabled())
                QTest::mouseClick(mark, Qt::LeftButton, {}, mark->rect().center());
            return screen->currentStatus(c.teacherId) == status;
        })) << c.row;
    }
    // A save pressed while the sheet reloads is not sent: the reload a change notice brings ends first.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading(); }));
    click(window.findChild<QWidget*>(QStringLiteral("saveButton")));
    ASSERT_TRUE(noticeShows(QStringLiteral("Presensi guru tersimpan"))) << notice().toStdString();
    for (const auto& c : cases)
        EXPECT_EQ(stored(c.teacherId), QString::fromLatin1(c.row));
}

} // namespace
