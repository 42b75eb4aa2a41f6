// The route wrappers against the local backend: the duty wrapper follows the roster of the
// device clock's weekday, the homeroom wrappers hand the teacher's class to their screen, and a
// failed look-up ends in an error notice and the wrapper's fallback.
#include "screens/shared/route_wrappers.h"

#include "config/theme.h"
#include "models/class_model.h"
#include "providers/auth_provider.h"
#include "services/piket_service.h"
#include "services/wali_kelas_service.h"

#include "app_support/notice_log.h"
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "supabase/supabase_client.h"
#include "supabase/supabase_exception.h"
#include "toolkit/fonts.h"
#include "toolkit/navigator.h"
#include "toolkit/notice_host.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/scaffold.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QTime>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// 15 December 2026 is a Tuesday.
const QDate kTuesday(2026, 12, 15);

// Each test pushes wrappers over a base route in a real window and reads back their content.
// Member order matters because members are destroyed in reverse: the session store outlives the
// client that holds its address, and the window exists before the navigator that is parented to
// it.
class RouteWrappersTest : public localbase::testing::LocalbaseTest {
protected:
    void SetUp() override
    {
        // The base set-up runs before anything here uses localbase(), and TearDown calls the base
        // last, so all that is built on the backend lives within that span.
        LocalbaseTest::SetUp();
        toolkit::registerBundledFonts();
        AppTheme::light().applyTo(qApp);
        // The returned text is the staff member's user id: the tests insert it as user_id in the
        // roster and as wali_kelas_id in the classes.
        dutyTeacher =
            testing_support::createStaff(localbase(), QStringLiteral("agus@sekolah.test"), QStringLiteral("Agus Salim"),
                                         QStringLiteral("piket"), {QStringLiteral("guru_mapel")});
        homeroomTeacher = testing_support::createStaff(localbase(), QStringLiteral("siti@sekolah.test"),
                                                       QStringLiteral("Siti Aminah"), QStringLiteral("wali_kelas"));
        supabase::SupabaseClientOptions options;
        options.sessionStore = &sessionStore;
        client = std::make_unique<supabase::SupabaseClient>(localbase().endpoint(), localbase().anonKey(), options);
        instance = std::make_unique<supabase::SupabaseClient::ScopedInstance>(*client);
        // The auth client must report ready before AuthProvider is built on it; the event loop
        // runs during this wait.
        testing_support::waitFor(client->auth().ready());
        auth = std::make_unique<AuthProvider>(*client);
        // Only the raw pointer is handed over. The unique_ptr keeps ownership, so pages that look
        // the provider up must be gone before auth is reset.
        providers.registerValue<AuthProvider>(auth.get());

        window.resize(420, 640);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        // A plain label serves as the bottom route, so a test can pop its wrapper and still have a
        // page beneath it for the next one.
        navigator->addRoute(QStringLiteral("/piket/dashboard"), [](const QVariant&) { return new QLabel; });
        navigator->pushNamed(QStringLiteral("/piket/dashboard"));
        // The window has to be shown, because the tests check isVisible(), which is true only when
        // all ancestors are visible as well.
        window.show();
        testing_support::beginNoticeStep();
    }
    void TearDown() override
    {
        // The navigator goes first, taking its pages with it while the provider and client still
        // exist. Deleting a child also removes it from the window's list, so the window's
        // destructor does not delete it again.
        delete navigator;
        // The reverse of the set-up order: auth and instance were both built from *client, so the
        // client is released after them.
        auth.reset();
        instance.reset();
        client.reset();
        LocalbaseTest::TearDown();
    }

    // Switches user: someone already signed in is logged out first, which lets a loop call this
    // once per teacher. The fatal assertion returns from this helper alone, so after a failed
    // login the calling test still runs on.
    void signIn(const QString& email)
    {
        if (auth->user())
            testing_support::waitFor(auth->logout());
        ASSERT_TRUE(testing_support::waitFor(auth->login(email, QString::fromLatin1(testing_support::kStaffPassword))));
    }

    // Opens `wrapper` as a route and waits until it has decided.
    template <typename Wrapper> Wrapper* open(Wrapper* wrapper, const QString& route)
    {
        // The wrapper must still be loading right after the push, before the event loop has run
        // again. The returned pointer is good only until the route is popped.
        navigator->push(wrapper, {route, {}});
        EXPECT_TRUE(wrapper->isLoading());
        EXPECT_TRUE(showsProgressPage(wrapper->content())) << "the bare progress page while loading";
        EXPECT_TRUE(testing_support::waitUntil([wrapper] { return !wrapper->isLoading(); }, 10000));
        return wrapper;
    }

    // The missing app bar and drawer are what tell this page from the no-duty page, which is a
    // scaffold too but has both. A null page or another widget type fails the cast and gives
    // false.
    static bool showsProgressPage(QWidget* page)
    {
        auto* scaffold = qobject_cast<toolkit::Scaffold*>(page);
        return scaffold && !scaffold->appBar() && !scaffold->drawer()
               && scaffold->findChild<toolkit::CircularProgress*>() != nullptr;
    }

    // The duty wrapper with a sheet that is a labelled widget.
    PiketStudentAttendanceWrapper* openDutyWrapper()
    {
        return open(
            new PiketStudentAttendanceWrapper([] { return new QLabel(QStringLiteral("lembar presensi piket")); }),
            QStringLiteral("/piket/student-attendance"));
    }

    // The newest error notice of the step, or an empty text.
    QString errorNotice()
    {
        // Searches from the end and skips other kinds, so with an error followed by a notice of
        // another kind the error is still found.
        const QList<toolkit::ShownNotice> shown = testing_support::noticesShown(&window);
        for (auto it = shown.rbegin(); it != shown.rend(); ++it)
            if (it->kind == QLatin1String("error"))
                return it->text;
        return {};
    }

    platform::ScopedOverride<platform::MemorySettingsStore> settings;
    platform::ScopedOverride<platform::MemoryCredentialStore> credentials;
    platform::ScopedOverride<platform::ManualClock> clock{QDateTime(kTuesday, QTime(7, 15))};
    platform::MemoryCredentialStore sessionStore;
    QString dutyTeacher;
    QString homeroomTeacher;
    std::unique_ptr<supabase::SupabaseClient> client;
    std::unique_ptr<supabase::SupabaseClient::ScopedInstance> instance;
    std::unique_ptr<AuthProvider> auth;
    toolkit::Providers providers;
    QWidget window;
    // The initializer takes the address of window, so window must stay declared above this member.
    toolkit::Navigator* navigator = new toolkit::Navigator(&window);
};

TEST_F(RouteWrappersTest, DutyWrapperOpensTheSheetOnlyOnTheRostersWeekdayOfTheDeviceClock)
{
    // The row holds a weekday and no date, so it applies every week: both 15 and 22 December match
    // it.
    localbase().db().exec(QStringLiteral("INSERT INTO public.piket_schedule (user_id, day) VALUES ('%1', 2)")
                              .arg(dutyTeacher)); // Tuesday
    signIn(QStringLiteral("agus@sekolah.test"));

    struct Case {
        const char* what;
        QDateTime now;
        bool scheduled;
    };
    // The dates are 15, 16, 22 and 14 December 2026. At 23:50 the day is ten minutes from
    // changing, so the weekday has to come from the clock's own date and not from one shifted to
    // another time zone.
    const Case cases[] = {
        {"on a Tuesday", QDateTime(kTuesday, QTime(7, 15)), true},
        {"on the Wednesday after", QDateTime(kTuesday.addDays(1), QTime(7, 15)), false},
        {"on a Tuesday a week later, late in the evening", QDateTime(kTuesday.addDays(7), QTime(23, 50)), true},
        {"on a Monday", QDateTime(kTuesday.addDays(-1), QTime(0, 5)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The clock is set before the wrapper opens, since the wrapper takes no time argument,
        // while the service is given the same moment explicitly. If the two expectations disagree,
        // the fault lies in the wrapper and not in the roster query.
        clock->set(c.now);
        EXPECT_EQ(testing_support::waitFor(PiketService().isUserScheduledForPiket(dutyTeacher, c.now)), c.scheduled);
        PiketStudentAttendanceWrapper* wrapper = openDutyWrapper();
        EXPECT_EQ(wrapper->isScheduled(), c.scheduled);
        // The cast doubles as the test of which page was built: the factory's sheet is a QLabel,
        // while the no-duty page is a scaffold and gives null.
        auto* sheet = qobject_cast<QLabel*>(wrapper->content());
        if (c.scheduled) {
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->text(), "lembar presensi piket");
            EXPECT_TRUE(sheet->isVisible());
        } else {
            EXPECT_EQ(sheet, nullptr);
            EXPECT_EQ(wrapper->content()->objectName(), "noPiketSchedulePage");
        }
        EXPECT_TRUE(errorNotice().isEmpty());
        navigator->pop();
    }

    // What the no-duty page shows.
    clock->set(QDateTime(kTuesday.addDays(1), QTime(9, 0)));
    PiketStudentAttendanceWrapper* wrapper = openDutyWrapper();
    auto* page = qobject_cast<toolkit::Scaffold*>(wrapper->content());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->appBar(), nullptr);
    EXPECT_EQ(page->appBar()->title(), "Presensi Siswa");
    EXPECT_NE(page->drawer(), nullptr) << "the navigation drawer stays at hand";
    auto* title = page->findChild<QLabel*>(QStringLiteral("noScheduleTitle"));
    auto* message = page->findChild<QLabel*>(QStringLiteral("noScheduleMessage"));
    auto* icon = page->findChild<QLabel*>(QStringLiteral("noScheduleIcon"));
    ASSERT_TRUE(title && message && icon);
    EXPECT_EQ(title->text(), "Tidak Ada Jadwal Piket");
    EXPECT_EQ(title->font().weight(), QFont::Bold);
    EXPECT_EQ(message->text(),
              "Anda tidak ditugaskan sebagai petugas piket hari ini.\nHubungi kurikulum untuk penugasan.");
    // alignment() also carries the vertical flag, so the value is masked to compare the horizontal
    // part alone.
    EXPECT_EQ(message->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_NE(message->palette().color(QPalette::WindowText), title->palette().color(QPalette::WindowText))
        << "the lines are dimmed";
    EXPECT_GE(icon->width(), 64) << "a large icon";
    // geometry() is relative to the parent widget, so these comparisons rely on the three labels
    // sharing one parent.
    EXPECT_LT(icon->geometry().bottom(), title->geometry().top()) << "icon, heading and lines one above the other";
    EXPECT_LT(title->geometry().bottom(), message->geometry().top());
    // The icon is drawn in a pale tone of the error colour: reddish, lighter than the colour itself.
    const QImage drawn = icon->grab().toImage();
    int pale = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            // The condition adds 1 or 0 per pixel. A pale red such as (230, 150, 150) counts;
            // white fails the upper limit on green, and full red (255, 0, 0) fails the lower one.
            pale += c.red() > 200 && c.green() > 110 && c.green() < 190 && qAbs(c.green() - c.blue()) < 12;
        }
    // The share is an integer division: for a 64 by 64 image 4096 / 10 gives 409, so at least 410
    // pixels must match.
    EXPECT_GT(pale, drawn.width() * drawn.height() / 10) << "a good part of the box is the icon's pale red";
    testing_support::saveGrab(&window, QStringLiteral("no_piket_schedule"));
}

TEST_F(RouteWrappersTest, DutyWrapperShowsTheNoDutyPageWithoutAUserAndAfterAFailedRosterRead)
{
    // The clock stands on Tuesday and this row covers it, so a no-duty page in this test comes
    // from the missing user or the failed read, never from the weekday.
    localbase().db().exec(
        QStringLiteral("INSERT INTO public.piket_schedule (user_id, day) VALUES ('%1', 2)").arg(dutyTeacher));
    {
        SCOPED_TRACE("nobody signed in");
        PiketStudentAttendanceWrapper* wrapper = openDutyWrapper();
        EXPECT_FALSE(wrapper->isScheduled());
        EXPECT_EQ(wrapper->content()->objectName(), "noPiketSchedulePage");
        EXPECT_TRUE(errorNotice().isEmpty());
        navigator->pop();
    }
    signIn(QStringLiteral("agus@sekolah.test"));
    {
        // The policy calls the function inside a scalar sub-select, which PostgreSQL evaluates
        // once per query and not once per row, so the delay stays at half a second however many
        // rows there are.
        SCOPED_TRACE("closed before the answer came");
        // The roster read takes half a second, so the wrapper goes while it waits.
        localbase().db().exec(
            QStringLiteral("CREATE FUNCTION public.slow_read() RETURNS boolean LANGUAGE sql AS"
                           " $$ SELECT true FROM pg_sleep(0.5) $$;"
                           "GRANT EXECUTE ON FUNCTION public.slow_read() TO authenticated;"
                           "DROP POLICY piket_schedule_read ON public.piket_schedule;"
                           "CREATE POLICY piket_schedule_read ON public.piket_schedule FOR SELECT TO authenticated"
                           " USING ((SELECT public.slow_read()));"));
        int built = 0;
        // QPointer turns null when the widget is destroyed, so the test can watch for its end
        // without touching a dead object.
        QPointer<PiketStudentAttendanceWrapper> wrapper = new PiketStudentAttendanceWrapper([&built] {
            ++built;
            return new QLabel;
        });
        // Pushed directly because open() would wait for the decision, and this case has to act
        // before it.
        navigator->push(wrapper, {QStringLiteral("/piket/student-attendance"), {}});
        // The read is under way: the server sleeps in it.
        ASSERT_TRUE(testing_support::waitUntil([this] {
            // pg_stat_activity has a row per server process, and its wait_event reads PgSleep
            // while pg_sleep runs. The count comes back as text, hence the comparison with "0".
            return localbase().db().scalar(
                       QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'PgSleep'"))
                   != QStringLiteral("0");
        }));
        // Confirms that the pop below comes before the answer; had the read already finished, the
        // case would prove nothing.
        ASSERT_TRUE(wrapper && wrapper->isLoading());
        navigator->pop();
        // The widget may be destroyed by a deferred delete, which waitUntil delivers on each pass,
        // so its end is polled for and not expected right after the pop.
        ASSERT_TRUE(testing_support::waitUntil([&] { return wrapper.isNull(); }));
        // 800 ms outlasts the 500 ms sleep in the policy, so an answer still on its way has time
        // to arrive.
        testing_support::settle(800); // time for the late answer, which must build nothing
        EXPECT_EQ(built, 0) << "the late answer builds nothing";
        EXPECT_TRUE(errorNotice().isEmpty());
    }
    {
        SCOPED_TRACE("the roster cannot be read");
        localbase().db().exec(QStringLiteral("REVOKE SELECT ON public.piket_schedule FROM authenticated"));
        // Asked directly, the service lets the exception through. The wrapper opened next must
        // turn the same failure into a notice and the no-duty page.
        EXPECT_THROW(testing_support::waitFor(PiketService().isUserScheduledForPiket(dutyTeacher, clock->now())),
                     supabase::PostgrestException);
        PiketStudentAttendanceWrapper* wrapper = openDutyWrapper();
        EXPECT_FALSE(wrapper->isScheduled());
        EXPECT_EQ(wrapper->content()->objectName(), "noPiketSchedulePage");
        EXPECT_EQ(errorNotice(), "Gagal: Anda tidak memiliki akses untuk melakukan tindakan ini.");
    }
}

TEST_F(RouteWrappersTest, HomeroomWrappersHandTheTeachersClassToTheirScreen)
{
    const QString classId = localbase().db().scalar(
        QStringLiteral("INSERT INTO public.classes (name, code, grade, wali_kelas_id) VALUES ('VII A', '7A', 7, '%1')"
                       " RETURNING id")
            .arg(homeroomTeacher));
    // Bambang has the same role but no class row, so his look-up finds nothing. That is a normal
    // result without a notice, unlike a failed look-up.
    testing_support::createStaff(localbase(), QStringLiteral("bambang@sekolah.test"), QStringLiteral("Bambang"),
                                 QStringLiteral("wali_kelas"));
    // A class that names no teacher: its empty wali_kelas_id must not be taken as a match for
    // Bambang.
    localbase().db().exec(QStringLiteral("INSERT INTO public.classes (name, code, grade) VALUES ('VIII A', '8A', 8)"));

    struct Case {
        const char* what;
        const char* email;
        std::optional<QString> classId;
    };
    const Case cases[] = {
        {"the teacher of a class", "siti@sekolah.test", classId},
        {"a teacher of no class", "bambang@sekolah.test", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        signIn(QString::fromLatin1(c.email));
        for (const bool monitoring : {true, false}) {
            SCOPED_TRACE(monitoring ? "attendance monitoring" : "student absence");
            // The outer optional tells whether the factory ran, the inner one what it was given.
            // With a single level, a screen never built would look the same as one built without a
            // class.
            std::optional<std::optional<QString>> given;
            auto factory = [&given](std::optional<QString> id) {
                // Assigning an empty id still fills the outer optional, so has_value() becomes
                // true for a teacher of no class too.
                given = id;
                return new QLabel(QStringLiteral("kelas: ") + id.value_or(QStringLiteral("-")));
            };
            // The two branches yield different wrapper types; casting one to the shared base lets
            // the conditional convert the other.
            HomeroomRouteWrapper* wrapper =
                monitoring
                    ? static_cast<HomeroomRouteWrapper*>(open(new WaliKelasAttendanceMonitoringWrapper(factory),
                                                              QStringLiteral("/wali-kelas/attendance-monitoring")))
                    : open(new WaliKelasStudentAbsentWrapper(factory), QStringLiteral("/wali-kelas/student-absent"));
            // Fatal, because the next line dereferences given.
            ASSERT_TRUE(given.has_value()) << "the screen was built";
            EXPECT_EQ(*given, c.classId);
            EXPECT_EQ(wrapper->classId(), c.classId);
            auto* screen = qobject_cast<QLabel*>(wrapper->content());
            ASSERT_NE(screen, nullptr);
            EXPECT_TRUE(screen->isVisible());
            EXPECT_EQ(screen->text(), QStringLiteral("kelas: ") + c.classId.value_or(QStringLiteral("-")));
            EXPECT_TRUE(errorNotice().isEmpty());
            navigator->pop();
        }
    }
    EXPECT_EQ(WaliKelasAttendanceMonitoringWrapper::screenTitle, "Monitoring Kehadiran");
}

TEST_F(RouteWrappersTest, TwoClassesNamingTheTeacherFailTheLookUpAndTheScreenOpensWithoutAClass)
{
    // The schema keeps one class per teacher; a project whose data predates that rule can still
    // name a teacher on two classes.
    localbase().db().exec(QStringLiteral("DROP INDEX public.classes_wali_kelas_id_key;"
                                         "INSERT INTO public.classes (name, code, grade, wali_kelas_id) VALUES"
                                         " ('VII A', '7A', 7, '%1'), ('VII B', '7B', 7, '%1')")
                              .arg(homeroomTeacher));
    signIn(QStringLiteral("siti@sekolah.test"));
    try {
        // The look-up asks for a single object, and PostgREST answers PGRST116 when the rows do
        // not fit that. Here two rows match; a teacher with no class gets an empty result instead.
        testing_support::waitFor(WaliKelasService().getMyClass(homeroomTeacher));
        ADD_FAILURE() << "two classes gave one";
    } catch (const supabase::PostgrestException& e) {
        EXPECT_EQ(e.code(), "PGRST116");
    }

    std::optional<std::optional<QString>> given;
    // The same failing look-up now runs inside the wrapper, which reports it and still calls the
    // factory, so the teacher reaches the screen.
    auto* wrapper = open(new WaliKelasStudentAbsentWrapper([&given](std::optional<QString> id) {
                             given = id;
                             return new QLabel(QStringLiteral("absensi"));
                         }),
                         QStringLiteral("/wali-kelas/student-absent"));
    EXPECT_EQ(errorNotice(), "Gagal: Ditemukan lebih dari satu data, padahal hanya satu yang diminta.");
    // Both levels matter here: the outer value shows that the screen was built after the failure,
    // the empty inner one that neither of the two classes was picked.
    ASSERT_TRUE(given.has_value());
    EXPECT_EQ(*given, std::nullopt) << "the screen opens without a class";
    EXPECT_EQ(qobject_cast<QLabel*>(wrapper->content())->text(), "absensi");
}

} // namespace
