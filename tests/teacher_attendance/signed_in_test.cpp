// The teacher attendance screens reached as their users reach them, on the demo school: signed in
// through the login form, from the home's drawer.
#include "config/routes.h"
#include "purnama_app.h"
#include "screens/kurikulum/kurikulum_teacher_attendance_screen.h"
#include "screens/shared/widgets/teacher_section_header.h"

#include "app_support/app_sign_in.h"
#include "toolkit/navigator.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

class TeacherAttendanceSignedInTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
    // Signs in through the form as `email`, chooses `role` and waits for the role's home `route`.
    void signInAs(const QString& email, const QString& role, const QString& route)
    {
        ASSERT_NO_FATAL_FAILURE(openApp(QSize(420, 900)));
        signIn(email, kDemoPassword);
        ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::roleSelection; }, 15000))
            << navigator()->currentRouteName().toStdString();
        ts::settle(100);
        click(currentPage()->findChild<QWidget*>(QStringLiteral("role_") + role));
        ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == route; }, 15000));
        ts::settle(300);
    }
};

TEST_F(TeacherAttendanceSignedInTest, TheCoordinatorOpensTodaysSheetFromTheDrawer)
{
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("kurikulum@demo.wiramani.id"), QStringLiteral("kurikulum"),
                                     AppRoutes::kurikulumDashboard));
    openFromDrawer(QStringLiteral("Absensi Guru"));
    ASSERT_TRUE(
        ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::kurikulumTeacherAttendance; }, 10000));
    auto* sheet = currentPage()->findChild<KurikulumTeacherAttendanceScreen*>();
    if (!sheet)
        sheet = qobject_cast<KurikulumTeacherAttendanceScreen*>(currentPage());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(ts::waitUntil([sheet] { return !sheet->isLoading(); }, 15000));
    ts::settle(150);
    EXPECT_EQ(sheet->shownDate().date(), QDate::currentDate());
    const QList<TeacherSectionHeader*> headers = sheet->findChildren<TeacherSectionHeader*>();
    ASSERT_FALSE(headers.isEmpty());
    int listed = 0;
    for (const TeacherSectionHeader* h : headers)
        listed += h->count();
    EXPECT_EQ(sheet->findChildren<QWidget*>(QStringLiteral("teacherRow")).size(), listed);
    EXPECT_EQ(headers.first()->section(), TeacherSection::guruMapel);
    ts::saveGrab(sheet->window(), QStringLiteral("demo_kurikulum_teacher_attendance"));
}

} // namespace
