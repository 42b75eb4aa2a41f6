// The supervisor's permission screen offscreen on the demo school: the lateness words, "Kembali"
// taking the moment of the press (late, on time), an edit to a later departure taking back the
// days the trip no longer covers, and a deletion that takes its days along.
#include "config/routes.h"
#include "helpers/timezone_helper.h"
#include "screens/musrif/musrif_return_permission_screen.h"
#include "screens/shared/widgets/permission_widgets.h"
#include "services/musrif_service.h"

#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "localbase/testing/localbase_test.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/navigator.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QPushButton>
#include <QTimeZone>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace ts = testing_support;

namespace {

class PermissionReturnTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    void prepare() override
    {
        ts::applyInterfaceLook();
        m_clock = std::make_unique<platform::ScopedOverride<platform::ManualClock>>(QDateTime::currentDateTime());
    }
    void TearDown() override
    {
        ScreenTest::TearDown();
        m_clock.reset();
    }
    QString sql(const QString& query) { return localbase().db().scalar(query); }
    platform::ManualClock& clock() { return **m_clock; }
    // A boy of his second room without a permission yet; skip: how many such boys to pass over.
    QString freeBoy(int skip = 0)
    {
        return sql(QStringLiteral("SELECT sr.student_id FROM student_rooms sr JOIN rooms r ON r.id = sr.room_id JOIN "
                                  "students s ON s.id = sr.student_id WHERE r.code = 'PA-02' AND s.class_id IS NOT "
                                  "NULL AND NOT EXISTS (SELECT 1 FROM permission_requests p WHERE p.student_id = "
                                  "sr.student_id) ORDER BY s.nis OFFSET %1 LIMIT 1")
                       .arg(skip));
    }
    PermissionRequestModel leave(const QString& student, const QDateTime& departure, const QDateTime& expected)
    {
        PermissionRequestModel p;
        p.studentId = student;
        p.reason = QStringLiteral("keperluan");
        p.departureTime = departure;
        p.expectedReturnTime = expected;
        p.companionType = QStringLiteral("sendiri");
        MusrifService service(*client);
        return ts::waitFor(service.savePermission(p));
    }
    MusrifReturnPermissionScreen* open(const QString& id)
    {
        navigator->pushNamed(AppRoutes::musrifReturnPermission, id);
        MusrifReturnPermissionScreen* screen = nullptr;
        EXPECT_TRUE(ts::waitUntil(
            [&] {
                screen = qobject_cast<MusrifReturnPermissionScreen*>(navigator->currentPage());
                return screen && !screen->isLoading();
            },
            10000));
        return screen;
    }
    // Picks `at` for the trip time `field` through its date and time pickers, on the school's clock.
    void pickTime(QWidget* screen, const char* field, const QDateTime& at)
    {
        QWidget* trip = screen->findChild<QWidget*>(QString::fromLatin1(field));
        ASSERT_NE(trip, nullptr) << field;
        click(trip->findChild<DateTimeBox*>());
        const QDateTime school = toWib(at);
        ASSERT_NO_FATAL_FAILURE(ts::answerDatePicker(&window, school.date()));
        ASSERT_NO_FATAL_FAILURE(ts::answerTimePicker(&window, school.time()));
    }
    std::unique_ptr<platform::ScopedOverride<platform::ManualClock>> m_clock;
};

TEST(MusrifReturnWords, LatenessReadsInDaysHoursAndMinutes)
{
    using std::chrono::minutes;
    EXPECT_EQ(MusrifReturnPermissionScreen::_formatDuration((minutes(26 * 60 + 5)).count() * 60000),
              "1 hari 2 jam 5 menit");
    EXPECT_EQ(MusrifReturnPermissionScreen::_formatDuration(minutes(45).count() * 60000), "45 menit");
    EXPECT_EQ(MusrifReturnPermissionScreen::_formatDuration(minutes(120).count() * 60000), "2 jam 0 menit");
}

TEST_F(PermissionReturnTest, KembaliTakesTheMomentOfThePressAndAnEditTakesBackUncoveredDays)
{
    signIn(QStringLiteral("musrif@demo.wiramani.id"));
    const QDateTime now = clock().now();

    // Late: expected back an hour ago; the screen waits ten minutes before the press.
    const PermissionRequestModel late = leave(freeBoy(), now.addSecs(-3 * 3600), now.addSecs(-3600));
    MusrifReturnPermissionScreen* screen = open(late.id);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->permission().has_value());
    ts::saveGrab(&window, QStringLiteral("musrif_return_permission_waiting"));
    clock().advance(std::chrono::minutes(10));
    click(screen->findChild<QPushButton*>(QStringLiteral("returnButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Kembali berhasil dicatat")));
    EXPECT_EQ(sql(QStringLiteral("SELECT status || '|' || late_minutes FROM permission_requests WHERE id = '%1'")
                      .arg(late.id)),
              "terlambat|70");

    // On time: due in an hour.
    const PermissionRequestModel onTime = leave(freeBoy(), now.addSecs(-3600), now.addSecs(3600));
    screen = open(onTime.id);
    ASSERT_NE(screen, nullptr);
    click(screen->findChild<QPushButton*>(QStringLiteral("returnButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Kembali berhasil dicatat")));
    EXPECT_EQ(sql(QStringLiteral("SELECT status || '|' || late_minutes FROM permission_requests WHERE id = '%1'")
                      .arg(onTime.id)),
              "tepat_waktu|0");

    // The returned one opens for a full edit with its verdict.
    screen = open(late.id);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->findChild<QPushButton*>(QStringLiteral("saveFullButton")), nullptr);
    ts::saveGrab(&window, QStringLiteral("musrif_return_permission_late"));
    navigator->pop();

    // Away for three days; the edit moves the departure to yesterday: the homeroom sheet loses
    // the two days before.
    const PermissionRequestModel away = leave(freeBoy(), now.addDays(-3), now.addDays(1));
    const QString days = QStringLiteral("SELECT count(*) FROM attendance WHERE permission_id = '%1'").arg(away.id);
    const int before = sql(days).toInt();
    ASSERT_GE(before, 4);
    screen = open(away.id);
    ASSERT_NE(screen, nullptr);
    ASSERT_NO_FATAL_FAILURE(pickTime(screen, "departureTime", now.addDays(-1)));
    click(screen->findChild<QPushButton*>(QStringLiteral("editButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Izin berhasil diperbarui")));
    EXPECT_EQ(sql(days).toInt(), before - 2);

    // A return before the departure is a field message, and nothing is sent.
    screen = open(away.id);
    ASSERT_NE(screen, nullptr);
    ASSERT_NO_FATAL_FAILURE(pickTime(screen, "departureTime", now));
    ASSERT_NO_FATAL_FAILURE(pickTime(screen, "expectedReturnTime", now.addSecs(-3600)));
    auto* edit = screen->findChild<QPushButton*>(QStringLiteral("editButton"));
    click(edit);
    EXPECT_TRUE(edit->isEnabled()) << "no save began (a save turns the buttons off)";
    EXPECT_EQ(navigator->currentPage(), screen);
    EXPECT_EQ(sql(days).toInt(), before - 2);

    // Deleted with its days.
    click(screen->findChild<QWidget*>(QStringLiteral("deleteAction")));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    click(inDialog<QPushButton>(QStringLiteral("confirmButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Izin berhasil dihapus")));
    EXPECT_EQ(sql(days), "0");
}

} // namespace
