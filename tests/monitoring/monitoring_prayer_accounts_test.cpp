// The boarding prayer recap belongs to whoever is signed in: the demo school's two boarding
// supervisors, one after the other in one run of the application, each signed in through the
// login form and signed out through the drawer. He opens on his first room and chooses another;
// she then opens on her own first room (with or without marks of the day), is offered her second,
// and sees only her room's students in the table; she chooses her second, and he, signed in again,
// opens on the room he chose before.
#include "config/routes.h"
#include "purnama_app.h"
#include "screens/reporting/reporting_prayer_screen.h"
#include "widgets/app_drawer.h"
#include "widgets/report_table.h"

#include "app_support/app_sign_in.h"
#include "app_support/open_drawer.h"
#include "app_support/sign_in.h"
#include "providers/auth_provider.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/notice_host.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/scaffold.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <ostream>

namespace ts = testing_support;

// A room as a failing comparison shows it.
static void PrintTo(const ReportingPrayerScreen::RoomInfo& room, std::ostream* out)
{
    *out << '{' << room.id.toStdString() << ", " << room.name.toStdString() << ", " << room.musrifName.toStdString()
         << '}';
}

namespace {

using RoomInfo = ReportingPrayerScreen::RoomInfo;

const QString kHim = QStringLiteral("musrif@demo.wiramani.id");
const QString kHer = QStringLiteral("musrifah@demo.wiramani.id");

class PrayerRecapAccountsTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    QString roomId(const char* name) { return sql(QStringLiteral("SELECT id FROM rooms WHERE name = '%1'").arg(name)); }

    toolkit::Scaffold* scaffold() const
    {
        QWidget* page = currentPage();
        auto* found = qobject_cast<toolkit::Scaffold*>(page);
        return found || !page ? found : page->findChild<toolkit::Scaffold*>();
    }
    void signInAs(const QString& email)
    {
        signIn(email, kDemoPassword);
        ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::musrifDashboard; }, 30000))
            << navigator()->currentRouteName().toStdString();
    }
    ReportingPrayerScreen* openRecap()
    {
        openFromDrawer(QStringLiteral("Rekap Absen Ibadah"));
        EXPECT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::reportingPrayer; }));
        auto* screen = qobject_cast<ReportingPrayerScreen*>(currentPage());
        EXPECT_NE(screen, nullptr);
        if (screen)
            EXPECT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }, 15000));
        return screen;
    }
    // "Keluar / Ganti User" in the recap's drawer, confirmed, back to the login form.
    void signOut()
    {
        AppDrawer* drawer = ts::openDrawer(scaffold());
        ASSERT_NE(drawer, nullptr);
        auto* row = drawer->findChild<QWidget*>(QStringLiteral("drawerLogout"));
        ASSERT_NE(row, nullptr);
        click(row);
        auto* yes = dialogControl<QPushButton>(QStringLiteral("confirmButton"));
        ASSERT_NE(yes, nullptr);
        click(yes);
        ASSERT_TRUE(ts::waitUntil([&] { return !auth->user(); }));
        ASSERT_TRUE(ts::waitForLoginForm(*navigator(), 10000));
    }
    // `room` chosen in the recap's room list through its popup, then signed out.
    void chooseAndSignOut(ReportingPrayerScreen* screen, const QString& room, const QString& supervisor)
    {
        auto* choice = screen->findChild<toolkit::DropDown*>(QStringLiteral("prayerRoomChoice"));
        ASSERT_NE(choice, nullptr);
        ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(choice, room + QStringLiteral(" — ") + supervisor));
        ASSERT_TRUE(ts::waitUntil([&] { return screen->selectedRoom().name == room; }));
        ASSERT_NO_FATAL_FAILURE(signOut());
    }
    // The greeting closed by its button, so that the pictures show the app bar.
    void closeGreeting()
    {
        for (QWidget* toast : toolkit::ToastLayer::toasts(app.get()))
            click(toast->findChild<QWidget*>(QStringLiteral("toastClose")));
        ASSERT_TRUE(ts::waitUntil([&] { return toolkit::ToastLayer::toasts(app.get()).isEmpty(); }));
    }
    static QString label(ReportingPrayerScreen* screen, const char* name)
    {
        auto* found = screen->findChild<QLabel*>(QString::fromLatin1(name));
        return found ? found->text() : QStringLiteral("<none>");
    }
    // The students named in the table's rows, in their order.
    static QStringList tableNames(ReportingPrayerScreen* screen)
    {
        auto* table = screen->findChild<ReportTable*>(QStringLiteral("prayerTable"));
        if (!table)
            return {QStringLiteral("<no table>")};
        const QList<PrayerAttendanceModel> shown =
            ReportingPrayerScreen::ofRoom(screen->records(), screen->selectedRoom().id);
        QStringList names;
        for (const QList<ReportingPrayerScreen::Cell>& row :
             ReportingPrayerScreen::rows(shown, ReportingPrayerScreen::columns(shown)))
            names << row.at(1).text;
        EXPECT_EQ(table->rowCount(), names.size());
        return names;
    }
};

TEST_F(PrayerRecapAccountsTest, EachSupervisorOpensOnHerOwnRoomWhoeverSignedInBefore)
{
    openApp(QSize(400, 800));
    signInAs(kHim);
    ReportingPrayerScreen* screen = openRecap();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->selectedRoom(), (RoomInfo{roomId("Kamar Abu Bakar"), "Kamar Abu Bakar", "Ustadz Fauzan Lubis"}));
    // His third room has no boarders and so no marks: it is offered all the same.
    EXPECT_TRUE(screen->roomList().contains(
        RoomInfo{roomId("Kamar Ali bin Abi Thalib"), "Kamar Ali bin Abi Thalib", "Ustadz Fauzan Lubis"}));
    ASSERT_NO_FATAL_FAILURE(chooseAndSignOut(screen, "Kamar Umar bin Khattab", "Ustadz Fauzan Lubis"));

    signInAs(kHer);
    screen = openRecap();
    ASSERT_NE(screen, nullptr);
    const RoomInfo aisyah{roomId("Kamar Aisyah"), "Kamar Aisyah", "Ustadzah Halimah Harahap"};
    EXPECT_EQ(screen->selectedRoom(), aisyah);
    EXPECT_TRUE(
        screen->roomList().contains(RoomInfo{roomId("Kamar Khadijah"), "Kamar Khadijah", "Ustadzah Halimah Harahap"}));
    auto* choice = screen->findChild<toolkit::DropDown*>(QStringLiteral("prayerRoomChoice"));
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->currentText(), "Kamar Aisyah — Ustadzah Halimah Harahap");
    EXPECT_EQ(label(screen, "prayerRoomLine"), "Kamar Aisyah — Ustadzah Halimah Harahap");
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString marked =
        sql(QStringLiteral("SELECT coalesce(string_agg(full_name, '|' ORDER BY lower(full_name)), '')"
                           " FROM students s WHERE EXISTS (SELECT 1 FROM student_rooms r"
                           " JOIN prayer_attendance p ON p.student_id = r.student_id"
                           " WHERE r.student_id = s.id AND r.room_id = '%1' AND p.date = '%2')")
                .arg(aisyah.id, today));
    EXPECT_EQ(tableNames(screen).join('|'), marked) << "her boarders marked today, none of his";
    ASSERT_NO_FATAL_FAILURE(closeGreeting());
    ts::saveGrab(app.get(), QStringLiteral("reporting_prayer_second_supervisor_400"));
    app->resize(1366, 768);
    ASSERT_TRUE(ts::waitUntil([&] { return screen->width() > 1000; }));
    ts::saveGrab(app.get(), QStringLiteral("reporting_prayer_second_supervisor_1366"));

    // Her own choice is hers: he signs in after her and opens on the room he chose, not on hers
    // and not on his first.
    ASSERT_NO_FATAL_FAILURE(chooseAndSignOut(screen, "Kamar Khadijah", "Ustadzah Halimah Harahap"));
    signInAs(kHim);
    screen = openRecap();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->selectedRoom().name, "Kamar Umar bin Khattab");
    EXPECT_EQ(label(screen, "prayerRoomLine"), "Kamar Umar bin Khattab — Ustadz Fauzan Lubis");
    ASSERT_NO_FATAL_FAILURE(closeGreeting());
    ts::saveGrab(app.get(), QStringLiteral("reporting_prayer_first_supervisor_again_1366"));
}

} // namespace
