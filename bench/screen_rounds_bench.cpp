// The process's memory while the administrator opens and closes every screen the drawer and the
// dashboard reach, round after round, as a user walks them: the root view signed in through its
// login form, then from the dashboard each screen in turn chosen in the drawer of the screen
// before it (which the drawer closes), left to load (the student screen also opens its first
// class), and back to the dashboard through the last screen's drawer. After every round it prints
// the resident set and the heap in use (glibc's mallinfo2), and how long the student screen took
// from the click on its first class until that class's cards were drawn; the counters give the
// growth from the end of the second round to the end of the last.
//
// Run it through bench/screen_rounds.sh, which starts a localbase with the demo school in a
// process of its own (so only the application's memory is measured) and passes its endpoint in
// WIRAMANI_SUPABASE_URL / WIRAMANI_SUPABASE_ANON_KEY and the demo password in
// WIRAMANI_DEMO_PASSWORD. SCREEN_ROUNDS sets the number of rounds (20); SCREEN_SHOTS names a
// folder where each screen is saved as it stands once loaded, to look at.
#include "config/backend_settings.h"
#include "config/drawer_menus.h"
#include "config/routes.h"
#include "providers/auth_provider.h"
#include "purnama_app.h"
#include "screens/admin/student_management_screen.h"
#include "services/realtime_service.h"
#include "supabase/supabase_client.h"
#include "widgets/app_drawer.h"
#include "widgets/card_list.h"

#include "platform/credential_store.h"
#include "platform/services.h"
#include "platform/settings_store.h"

#include "toolkit/navigator.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/progress_indicator.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/text_field.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGraphicsEffect>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <functional>
#include <malloc.h>
#include <memory>

namespace {

double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024 * 1024) : 0;
}

// What the program has allocated and not freed, over every arena.
double heapMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024 * 1024);
}

// Runs the event loop for `ms` milliseconds.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds (false after `limitMs`).
bool waitUntil(const std::function<bool()>& done, int limitMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        runFor(2);
    }
    return true;
}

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

struct SignedInAdministrator {
    AuthProvider auth;
    std::unique_ptr<PurnamaApp> app;
    QStringList routes;

    SignedInAdministrator()
    {
        const QString password = qEnvironmentVariable("WIRAMANI_DEMO_PASSWORD");
        if (!BackendSettings::load().isComplete() || password.isEmpty())
            throw std::runtime_error("run through bench/screen_rounds.sh (it starts localbase with the demo school)");
        app = startApplication(auth, RealtimeService::instance());
        toolkit::Navigator* navigator = app->navigator();
        waitUntil([&] {
            QWidget* content = navigator->currentPage()->findChild<QWidget*>(QStringLiteral("loginContent"));
            return content && content->graphicsEffect() == nullptr;
        });
        app->setGeometry(0, 0, 1366, 768); // after the window's own placement
        settle(app.get());
        std::fprintf(stderr, "login screen: rss %.1f MB, heap %.1f MB\n", residentMb(), heapMb());
        QWidget* page = navigator->currentPage();
        page->findChild<toolkit::TextField*>(QStringLiteral("emailField"))
            ->setText(QStringLiteral("admin@demo.wiramani.id"));
        page->findChild<toolkit::TextField*>(QStringLiteral("passwordField"))->setText(password);
        page->findChild<toolkit::Button*>(QStringLiteral("loginButton"))->click();
        if (!waitUntil([&] { return navigator->currentRouteName() == AppRoutes::adminDashboard; }))
            throw std::runtime_error("the administrator's dashboard did not open");
        settle(app.get());
        std::fprintf(stderr, "dashboard: rss %.1f MB, heap %.1f MB\n", residentMb(), heapMb());

        // Every route of the drawer that has a screen, once each, and the guide at its foot.
        for (const DrawerMenuEntry& entry : drawerMenuFor(QStringLiteral("admin")))
            for (const DrawerMenuItem& item : entry.items)
                if (item.route != AppRoutes::adminDashboard && navigator->hasRoute(item.route)
                    && !routes.contains(item.route))
                    routes << item.route;
        routes << AppRoutes::panduan;
    }

    // The scaffold of the page on top (a home screen sits inside its back guard).
    toolkit::Scaffold* scaffold() const
    {
        QWidget* page = app->navigator()->currentPage();
        auto* own = qobject_cast<toolkit::Scaffold*>(page);
        return own ? own : page->findChild<toolkit::Scaffold*>();
    }

    // Opens the drawer of the page on top and taps the item of `route`, opening its group first.
    void chooseFromDrawer(const QString& route)
    {
        toolkit::Scaffold* page = scaffold();
        page->openDrawer();
        auto* drawer = qobject_cast<AppDrawer*>(page->drawer());
        waitUntil([drawer] { return drawer->isLoaded(); });
        settle(app.get());
        QWidget* item = nullptr;
        for (QWidget* row : drawer->findChildren<QWidget*>(QStringLiteral("drawerItem")))
            if (row->property("route").toString() == route)
                item = row;
        if (!item)
            throw std::runtime_error("the drawer has no item for " + route.toStdString());
        if (!item->isVisible()) {
            for (QWidget* group : drawer->findChildren<QWidget*>(QStringLiteral("drawerGroup")))
                if (group->isAncestorOf(item))
                    QTest::mouseClick(group->findChild<QWidget*>(QStringLiteral("drawerGroupHeader")), Qt::LeftButton);
            settle(app.get());
        }
        QTest::mouseClick(item, Qt::LeftButton);
        if (!waitUntil([&] { return app->navigator()->currentRouteName() == route; }))
            throw std::runtime_error("the drawer did not open " + route.toStdString());
    }

    // Opens the first class of the open student screen; the milliseconds until its cards are drawn.
    qint64 openFirstClass()
    {
        auto* screen = qobject_cast<ManageStudentsScreen*>(app->navigator()->currentPage());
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

    // One round as a user walks it: from the dashboard each screen in turn through the drawer of
    // the screen before it, left to load, and back to the dashboard through the last one's drawer.
    qint64 round()
    {
        qint64 classOpen = -1;
        for (const QString& route : routes) {
            chooseFromDrawer(route);
            settle(app.get());
            shoot(route);
            if (route == AppRoutes::adminStudents) {
                classOpen = openFirstClass();
                settle(app.get());
                shoot(route + QStringLiteral("-class"));
            }
        }
        chooseFromDrawer(AppRoutes::adminDashboard);
        settle(app.get());
        return classOpen;
    }
};

SignedInAdministrator* administrator = nullptr;

void BM_ScreenRounds(benchmark::State& state)
{
    int round = 0;
    double afterSecond = 0;
    double heapAfterSecond = 0;
    for (auto _ : state) {
        const qint64 classOpen = administrator->round();
        state.PauseTiming();
        ++round;
        const double rss = residentMb();
        const double heap = heapMb();
        std::fprintf(stderr, "round %2d: rss %.1f MB, heap %.1f MB, first class drawn in %lld ms\n", round, rss, heap,
                     static_cast<long long>(classOpen));
        if (round == 2) {
            afterSecond = rss;
            heapAfterSecond = heap;
        }
        state.counters["rss_mb"] = rss;
        state.counters["heap_mb"] = heap;
        state.counters["rss_growth_after_2_mb"] = round >= 2 ? rss - afterSecond : 0;
        state.counters["heap_growth_after_2_mb"] = round >= 2 ? heap - heapAfterSecond : 0;
        state.ResumeTiming();
    }
    state.counters["screens"] = double(administrator->routes.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The device's stores stay untouched: settings and the kept session live in memory.
    platform::ScopedOverride<platform::MemorySettingsStore> settings;
    platform::ScopedOverride<platform::MemoryCredentialStore> credentials;
    prepareToolkit(app);
    const BackendSettings backend = BackendSettings::load();
    supabase::SupabaseClient::initialize(backend.url, backend.anonKey);
    benchmark::Initialize(&argc, argv);
    int status = 0;
    try {
        SignedInAdministrator signedIn;
        administrator = &signedIn;
        const int rounds = qEnvironmentVariableIntValue("SCREEN_ROUNDS");
        benchmark::RegisterBenchmark("BM_ScreenRounds", BM_ScreenRounds)
            ->Iterations(rounds > 0 ? rounds : 20)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RunSpecifiedBenchmarks();
        administrator = nullptr;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "screen_rounds_bench: %s\n", failure.what());
        status = 1;
    }
    benchmark::Shutdown();
    return status;
}
