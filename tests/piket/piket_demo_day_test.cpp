// The duty officer's screens on the demo school's today, as its duty teacher Agus Salim: the
// absent teachers list every staff member with lessons today who is away, whatever the main role,
// and the live board counts a class whose teacher is away as empty.
#include "config/routes.h"
#include "screens/piket/piket_absent_teacher_screen.h"
#include "screens/piket/piket_live_schedule_screen.h"

#include "app_support/app_client.h"
#include "toolkit/navigator.h"

#include "piket/piket_screen_test.h"
#include "support/async.h"
#include "support/screenshots.h"

#include <QTimeZone>
#include <algorithm>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

const QTimeZone kWib(7 * 3600);

// The demo school's today in Western Indonesian Time, the day its seed wrote.
QDate wibToday()
{
    return QDateTime::currentDateTimeUtc().toTimeZone(kWib).date();
}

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
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->findChildren<QWidget*>(QStringLiteral("teacherCard")).isEmpty(); }));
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
    const QString slot = sql(QStringLiteral(
                                 "SELECT coalesce(min(s.start_time::text || '|' || s.end_time::text), '') FROM schedules s"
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

} // namespace
