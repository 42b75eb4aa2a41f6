// The process's memory while every role's screens are opened and closed, round after round, as
// users walk them: for each demo account in turn (one per role), signed in through the login form,
// each screen of its drawer chosen in the drawer of the screen before it (a screen without a drawer
// is left through its back button), left to load (the administrator's student screen also opens its
// first class), back to the role's home, and signed out through the drawer. After every role and
// every round it prints the resident set and the heap in use (glibc's mallinfo2); the round's line
// also gives how long the student screen took from the click on its first class until that class's
// cards were drawn; the counters and the last line give the growth from the end of the second round
// to the end of the last.
//
// Run it through bench/screen_rounds.sh, which starts a localbase with the demo school in a
// process of its own (so only the application's memory is measured) and passes its endpoint in
// WIRAMANI_SUPABASE_URL / WIRAMANI_SUPABASE_ANON_KEY and the demo password in
// WIRAMANI_DEMO_PASSWORD. SCREEN_ROUNDS sets the number of rounds (5); SCREEN_SHOTS names a
// folder where each screen is saved as it stands once loaded, to look at.
#include "app_process.h"
#include "config/backend_settings.h"
#include "config/drawer_menus.h"
#include "config/roles.h"
#include "config/routes.h"
#include "providers/auth_provider.h"
#include "purnama_app.h"
#include "screens/admin/student_management_screen.h"
#include "services/realtime_service.h"
#include "supabase/supabase_client.h"
#include "widgets/app_drawer.h"
#include "widgets/card_list.h"

#include "toolkit/dialogs.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/progress_indicator.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/text_field.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGraphicsEffect>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

namespace {

using namespace bench_app;

// Runs the event loop until nothing inside `window` has shown a progress indicator for 250 ms (at
// least 300 ms in all): the screen's loads have ended.
void settle(QWidget* window)
{
    QElapsedTimer clock;
    clock.start();
    qint64 quietSince = 0;
    while (clock.elapsed() < 20000) {
        runFor(20);
        bool busy = false;
        for (toolkit::ProgressIndicator* indicator : window->findChildren<toolkit::ProgressIndicator*>())
            busy = busy || indicator->isVisible();
        if (busy)
            quietSince = clock.elapsed();
        if (clock.elapsed() >= 300 && clock.elapsed() - quietSince >= 250)
            break;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The demo accounts, one per role (README), in the order of a round.
struct Account {
    const char* email;
    const char* role;
};
constexpr Account kAccounts[] = {
    {"admin", "admin"},
    {"walikelas", "wali_kelas"},
    {"kepalamadrasah", "kepala_madrasah"},
    {"musrif", "musrif"},
    {"gurumapel", "guru_mapel"},
    {"kurikulum", "kurikulum"},
    {"piket", "piket"},
    {"bk", "bk"},
    {"yayasan", "yayasan"},
    {"kepalaasrama", "kepala_asrama"},
    {"kesiswaan", "kesiswaan"},
    {"tatausaha", "tata_usaha"},
    {"bendahara", "bendahara"},
};

struct RoleWalker {
    AuthProvider auth;
    std::unique_ptr<PurnamaApp> app;
    QString password;
    int screens = 0;

    RoleWalker()
    {
        password = qEnvironmentVariable("WIRAMANI_DEMO_PASSWORD");
        if (!BackendSettings::load().isComplete() || password.isEmpty())
            throw std::runtime_error("run through bench/screen_rounds.sh (it starts localbase with the demo school)");
        app = startApplication(auth, RealtimeService::instance());
        waitForLoginForm();
        app->setGeometry(0, 0, 1366, 768); // after the window's own placement
        settle(app.get());
        std::fprintf(stderr, "login screen: rss %.1f MB, heap %.1f MB\n", residentMb(), heapMb());
    }

    toolkit::Navigator* navigator() const { return app->navigator(); }

    void waitForLoginForm()
    {
        if (!waitUntil([&] {
                QWidget* page = navigator()->currentPage();
                QWidget* content = page ? page->findChild<QWidget*>(QStringLiteral("loginContent")) : nullptr;
                return content && content->isVisible() && content->graphicsEffect() == nullptr;
            }))
            throw std::runtime_error("the login form did not show");
    }

    // Signs in through the login form; the role's home route once it is open.
    QString signIn(const Account& account)
    {
        const QString email = QString::fromLatin1(account.email) + QStringLiteral("@demo.wiramani.id");
        const std::optional<QString> home = Roles::routeForRole(QString::fromLatin1(account.role));
        if (!home)
            throw std::runtime_error(std::string("no home for ") + account.role);
        QWidget* page = navigator()->currentPage();
        page->findChild<toolkit::TextField*>(QStringLiteral("emailField"))->setText(email);
        page->findChild<toolkit::TextField*>(QStringLiteral("passwordField"))->setText(password);
        QTest::mouseClick(page->findChild<toolkit::Button*>(QStringLiteral("loginButton")), Qt::LeftButton);
        // An account with several roles chooses the role of this part of the round first.
        waitUntil([&] {
            const QString route = navigator()->currentRouteName();
            return route == *home || route == AppRoutes::roleSelection;
        });
        if (navigator()->currentRouteName() == AppRoutes::roleSelection) {
            QWidget* choice = nullptr;
            waitUntil([&] {
                choice = navigator()->currentPage()->findChild<QWidget*>(QStringLiteral("role_")
                                                                         + QString::fromLatin1(account.role));
                return choice && choice->isVisible();
            });
            if (choice)
                QTest::mouseClick(choice, Qt::LeftButton);
        }
        if (!waitUntil([&] { return navigator()->currentRouteName() == *home; }))
            throw std::runtime_error("the home of " + email.toStdString() + " did not open");
        settle(app.get());
        return *home;
    }

    // The scaffold the user sees on the page on top (a home screen sits inside its back guard; a
    // screen that first looks up its class keeps its loading frame, hidden, beside the view).
    toolkit::Scaffold* scaffold() const
    {
        QWidget* page = navigator()->currentPage();
        if (auto* own = qobject_cast<toolkit::Scaffold*>(page))
            return own;
        for (auto* inner : page->findChildren<toolkit::Scaffold*>())
            if (inner->isVisible())
                return inner;
        return page->findChild<toolkit::Scaffold*>();
    }

    // The drawer of the page on top, opened and loaded; a page without one (a screen reached from
    // another) is left through its back button first, as a user leaves it.
    AppDrawer* openDrawer()
    {
        for (int back = 0; back < 8; ++back) {
            toolkit::Scaffold* page = scaffold();
            if (auto* drawer = page ? qobject_cast<AppDrawer*>(page->drawer()) : nullptr) {
                page->openDrawer();
                if (!waitUntil([&] { return drawer->isLoaded() && drawer->isVisible(); }, 60000))
                    throw std::runtime_error("the drawer of " + navigator()->currentRouteName().toStdString()
                                             + " did not load");
                settle(app.get());
                return drawer;
            }
            QWidget* current = navigator()->currentPage();
            auto* button = current->findChild<QWidget*>(QStringLiteral("appBarBack"));
            if (!button || !button->isVisible())
                throw std::runtime_error("a page without a drawer or a way back: "
                                         + navigator()->currentRouteName().toStdString());
            const QPointer<QWidget> left(current);
            QTest::mouseClick(button, Qt::LeftButton);
            waitUntil([&] { return left.isNull() || navigator()->currentPage() != left; });
            settle(app.get());
        }
        throw std::runtime_error("no page with a drawer below " + navigator()->currentRouteName().toStdString());
    }

    // Taps the drawer's row `row` (its group opened first when it is folded away).
    void tap(AppDrawer* drawer, QWidget* row)
    {
        if (!row->isVisible()) {
            for (QWidget* group : drawer->findChildren<QWidget*>(QStringLiteral("drawerGroup")))
                if (group->isAncestorOf(row))
                    QTest::mouseClick(group->findChild<QWidget*>(QStringLiteral("drawerGroupHeader")), Qt::LeftButton);
            waitUntil([row] { return row->isVisible(); });
        }
        QTest::mouseClick(row, Qt::LeftButton);
    }

    // Opens the drawer of the page on top and taps the item of `route`.
    void chooseFromDrawer(const QString& route)
    {
        AppDrawer* drawer = openDrawer();
        QWidget* item = nullptr;
        for (QWidget* row : drawer->findChildren<QWidget*>(QStringLiteral("drawerItem")))
            if (row->property("route").toString() == route)
                item = row;
        if (!item)
            throw std::runtime_error("the drawer has no item for " + route.toStdString());
        tap(drawer, item);
        if (!waitUntil([&] { return navigator()->currentRouteName() == route; }))
            throw std::runtime_error("the drawer did not open " + route.toStdString());
    }

    // "Keluar / Ganti User" in the drawer, confirmed: back at the login form.
    void signOut()
    {
        AppDrawer* drawer = openDrawer();
        tap(drawer, drawer->findChild<QWidget*>(QStringLiteral("drawerLogout")));
        QWidget* confirm = nullptr;
        if (!waitUntil([&] {
                QDialog* dialog = toolkit::topDialog(app.get());
                confirm = dialog ? dialog->findChild<QWidget*>(QStringLiteral("confirmButton")) : nullptr;
                return confirm && confirm->isVisible();
            }))
            throw std::runtime_error("the sign-out question did not show");
        QTest::mouseClick(confirm, Qt::LeftButton);
        if (!waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::login; }))
            throw std::runtime_error("signing out did not lead to the login screen");
        waitForLoginForm();
        settle(app.get());
    }

    // Opens the first class of the open student screen; the milliseconds until its cards are drawn.
    qint64 openFirstClass()
    {
        auto* screen = qobject_cast<ManageStudentsScreen*>(navigator()->currentPage());
        auto* tile = screen ? screen->findChild<toolkit::Card*>(QStringLiteral("classTile")) : nullptr;
        if (!tile)
            return -1;
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(tile, Qt::LeftButton);
        if (!waitUntil([&] { return screen->cards()->state() == CardList::State::Cards; }))
            return -1;
        app->grab(); // the frame with the cards
        return clock.elapsed();
    }

    void shoot(const QString& name)
    {
        const QString dir = qEnvironmentVariable("SCREEN_SHOTS");
        if (!dir.isEmpty())
            app->grab().save(dir + QLatin1Char('/') + QString(name).replace(QLatin1Char('/'), QLatin1Char('_'))
                             + QStringLiteral(".png"));
    }

    // One role's part of a round: signed in, each screen of its drawer in turn through the drawer
    // of the screen before it, left to load, back to its home, signed out. The administrator's
    // student screen also opens its first class (the milliseconds until its cards were drawn).
    qint64 walk(const Account& account)
    {
        const QString home = signIn(account);
        QStringList routes;
        for (const DrawerMenuEntry& entry : drawerMenuFor(QString::fromLatin1(account.role)))
            for (const DrawerMenuItem& item : entry.items)
                if (item.route != home && navigator()->hasRoute(item.route) && !routes.contains(item.route))
                    routes << item.route;
        routes << AppRoutes::panduan; // the guide at the drawer's foot
        qint64 classOpen = -1;
        for (const QString& route : routes) {
            chooseFromDrawer(route);
            settle(app.get());
            shoot(QString::fromLatin1(account.email) + QLatin1Char('-') + route);
            if (route == AppRoutes::adminStudents) {
                classOpen = openFirstClass();
                settle(app.get());
            }
        }
        screens += int(routes.size());
        chooseFromDrawer(home);
        settle(app.get());
        signOut();
        return classOpen;
    }
};

RoleWalker* walker = nullptr;

void BM_ScreenRounds(benchmark::State& state)
{
    int round = 0;
    double afterSecond = 0;
    double heapAfterSecond = 0;
    for (auto _ : state) {
        ++round;
        qint64 classOpen = -1;
        walker->screens = 0;
        for (const Account& account : kAccounts) {
            const qint64 opened = walker->walk(account);
            if (opened >= 0)
                classOpen = opened;
            state.PauseTiming();
            std::fprintf(stderr, "round %2d %-15s rss %.1f MB, heap %.1f MB\n", round, account.email, residentMb(),
                         heapMb());
            state.ResumeTiming();
        }
        state.PauseTiming();
        const double rss = residentMb();
        const double heap = heapMb();
        std::fprintf(stderr, "round %2d: %d screens, rss %.1f MB, heap %.1f MB, first class drawn in %lld ms\n", round,
                     walker->screens, rss, heap, static_cast<long long>(classOpen));
        if (round == 2) {
            afterSecond = rss;
            heapAfterSecond = heap;
        }
        state.counters["rss_mb"] = rss;
        state.counters["heap_mb"] = heap;
        state.counters["rss_growth_after_2_mb"] = round >= 2 ? rss - afterSecond : 0;
        state.counters["heap_growth_after_2_mb"] = round >= 2 ? heap - heapAfterSecond : 0;
        state.counters["screens"] = walker->screens;
        state.ResumeTiming();
    }
    if (round > 2)
        std::fprintf(stderr, "growth after round 2: rss %+.1f MB, heap %+.1f MB (%s 5 MB)\n",
                     residentMb() - afterSecond, heapMb() - heapAfterSecond,
                     residentMb() - afterSecond < 5 ? "under" : "OVER");
}

} // namespace

int main(int argc, char** argv)
{
    BenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    int status = 0;
    try {
        RoleWalker signedOut;
        walker = &signedOut;
        const int rounds = qEnvironmentVariableIntValue("SCREEN_ROUNDS");
        benchmark::RegisterBenchmark("BM_ScreenRounds", BM_ScreenRounds)
            ->Iterations(rounds > 0 ? rounds : 5)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RunSpecifiedBenchmarks();
        walker = nullptr;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "screen_rounds_bench: %s\n", failure.what());
        status = 1;
    }
    benchmark::Shutdown();
    return status;
}
