// How long the demo school's slowest screens take to open in the application's own window: for
// each screen, its demo account signed in, the screen pushed by its route name, the time until the
// screen's first frame is painted (and whether that frame showed its loading indicator) and until
// its data is in view and painted (no progress indicator left on it and its first data widget
// shown), then the screen closed again. Each also reports the user interface thread's processor
// time for the opening; the longest stretch its event loop stood still (longest_freeze_ms: the
// longest gap between two turns of the event loop while the screen opens, reads and draws, seen by
// a timer due every 5 ms; the loading indicator frozen); the same from the screen's first frame
// until its data is in view and painted (longest_hold_ms: the longest hold of the interface while
// the screen reads, builds and paints its data, the reply's parsing included; median_hold_ms: the
// median of the openings' longest holds, steadier on a busy machine); the longest single
// step of its drawing (longest_draw_ms: the longest handling of one layout, polish, show, resize or
// paint event, or of the window's update request, that the event loop handed out while the screen
// opened, timed with QElapsedTimer by the application); the requests and rows the opening read;
// and the process's resident set and heap before the screen opens, while it is open and after it
// is closed.
//
// Run it through bench/screen_open.sh, which starts a localbase with the demo school in a process
// of its own (so only the application's time and memory are measured) and passes its endpoint in
// WIRAMANI_SUPABASE_URL / WIRAMANI_SUPABASE_ANON_KEY and the demo password in
// WIRAMANI_DEMO_PASSWORD. SCREEN_SHOTS names a folder where each screen is saved once loaded, at
// 1366 × 768 and at 400 × 800, to look at.
#include "app_process.h"
#include "await_task.h"
#include "client_traffic.h"
#include "config/backend_settings.h"
#include "config/routes.h"
#include "providers/auth_provider.h"
#include "purnama_app.h"
#include "services/realtime_service.h"
#include "supabase/supabase_client.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/progress_indicator.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace bench_app;
using bench_db::await;

// The processor time this thread has used, in milliseconds.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
}

// The longest stretch the event loop did not turn while the object lived: a timer due every 5 ms
// that fires late tells how long the user interface was frozen (its spinner standing still).
class FreezeWatch {
public:
    FreezeWatch()
    {
        m_clock.start();
        m_timer.setInterval(5);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_timer.start();
    }
    qint64 longest() const { return std::max(m_longest, m_clock.elapsed() - m_last); }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

bool showsProgress(QWidget* page)
{
    for (toolkit::ProgressIndicator* indicator : page->findChildren<toolkit::ProgressIndicator*>())
        if (indicator->isVisible())
            return true;
    return false;
}

bool showsChild(QWidget* page, const QString& name)
{
    for (QWidget* child : page->findChildren<QWidget*>(name))
        if (child->isVisible())
            return true;
    return false;
}

// The moment a widget (or one inside it) is first painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QElapsedTimer& clock) : m_clock(clock) { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    void watch(QWidget* page)
    {
        m_page = page;
        m_firstPaint = -1;
        m_withProgress = false;
    }
    qint64 firstPaint() const { return m_firstPaint; }
    // Whether that first frame showed a progress indicator.
    bool firstFrameShowedProgress() const { return m_withProgress; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_page && m_firstPaint < 0 && watched->isWidgetType()
            && (watched == m_page || m_page->isAncestorOf(static_cast<QWidget*>(watched)))) {
            m_firstPaint = m_clock.elapsed();
            m_withProgress = showsProgress(m_page);
        }
        return false;
    }

private:
    QElapsedTimer& m_clock;
    QPointer<QWidget> m_page;
    qint64 m_firstPaint = -1;
    bool m_withProgress = false;
};

struct Demo {
    QString password = qEnvironmentVariable("WIRAMANI_DEMO_PASSWORD");
    AuthProvider auth;
    std::unique_ptr<PurnamaApp> app;

    Demo()
    {
        if (!BackendSettings::load().isComplete() || password.isEmpty())
            throw std::runtime_error("run through bench/screen_open.sh (it starts localbase with the demo school)");
        app = startApplication(auth, RealtimeService::instance());
        app->setGeometry(0, 0, 1366, 768);
        waitUntil([&] { return !auth.isRestoring() && app->navigator()->currentPage(); });
    }

    toolkit::Navigator* navigator() const { return app->navigator(); }

    // Signs `account` in with `role` active; the login screen stays beneath the screens opened.
    void signIn(const QString& account, const QString& role)
    {
        const QString email = account + QStringLiteral("@demo.wiramani.id");
        if (!auth.user() || auth.user()->email != email) {
            if (auth.user())
                await(auth.logout());
            if (!await(auth.login(email, password)))
                throw std::runtime_error("cannot sign in " + email.toStdString());
        }
        auth.setActiveRole(role);
    }
};

Demo* demo = nullptr;

struct ScreenCase {
    const char* name;
    const char* account;
    const char* role;
    QString route;
    const char* dataWidget; // objectName of a widget that shows once the data is in view
};

void openScreen(benchmark::State& state, const ScreenCase& screen)
{
    demo->signIn(QString::fromLatin1(screen.account), QString::fromLatin1(screen.role));
    toolkit::Navigator* navigator = demo->navigator();
    const QString base = navigator->currentRouteName();
    QElapsedTimer clock;
    PaintWatch paints(clock);
    double firstFrame = 0;
    double inView = 0;
    int withProgress = 0;
    const double rssBefore = residentMb();
    const double heapBefore = heapMb();
    double rssOpen = 0;
    double heapOpen = 0;
    double firstOpen = -1; // the first opening's data in view, before any cache of the screen's is warm
    int shot = 0;
    double uiCpu = 0;
    double freeze = 0;
    double draw = 0;
    double hold = 0;
    std::vector<double> holds;
    auto* timed = static_cast<TimedApplication*>(qApp);
    int requests = 0;
    double rows = 0;
    for (auto _ : state) {
        bench_db::Traffic traffic(supabase::SupabaseClient::instance());
        FreezeWatch freezes;
        timed->watchDrawing(true);
        const double cpuStart = threadCpuMs();
        clock.start();
        navigator->pushNamed(screen.route);
        QWidget* page = navigator->currentPage();
        paints.watch(page);
        if (!waitUntil([&] { return paints.firstPaint() >= 0; }))
            throw std::runtime_error(std::string(screen.name) + " never painted");
        // From the first frame on, the screen reads and draws its data.
        std::optional<FreezeWatch> drawing;
        drawing.emplace();
        const QString dataName = QString::fromLatin1(screen.dataWidget);
        if (!waitUntil([&] { return !showsProgress(page) && showsChild(page, dataName); }))
            throw std::runtime_error(std::string(screen.name) + " never showed " + screen.dataWidget);
        demo->app->repaint(); // the frame with the data
        state.SetIterationTime(double(clock.elapsed()) / 1000.0);
        uiCpu += threadCpuMs() - cpuStart;
        freeze = std::max(freeze, double(freezes.longest()));
        hold = std::max(hold, double(drawing->longest()));
        holds.push_back(double(drawing->longest()));
        draw = std::max(draw, double(timed->longestDraw()));
        timed->watchDrawing(false);
        requests = traffic.requests;
        rows = double(traffic.rows);
        firstFrame += double(paints.firstPaint());
        inView += double(clock.elapsed());
        withProgress += paints.firstFrameShowedProgress() ? 1 : 0;
        if (firstOpen < 0)
            firstOpen = double(clock.elapsed());
        state.PauseTiming();
        rssOpen = std::max(rssOpen, residentMb());
        heapOpen = std::max(heapOpen, heapMb());
        if (const QString shots = qEnvironmentVariable("SCREEN_SHOTS"); !shots.isEmpty() && ++shot == 1) {
            // The screen as it stands, at the desktop size and at a phone's.
            demo->app->setMinimumSize(0, 0); // the window keeps a desktop's least size otherwise
            for (const QSize size : {QSize(1366, 768), QSize(400, 800)}) {
                demo->app->resize(size);
                waitUntil([&] { return page->width() == size.width(); });
                demo->app->grab().save(
                    QStringLiteral("%1/%2_%3.png").arg(shots, QLatin1String(screen.name)).arg(size.width()));
            }
            demo->app->resize(1366, 768);
            waitUntil([&] { return page->width() == 1366; });
        }
        const QPointer<QWidget> left(page);
        navigator->popUntil(toolkit::Navigator::withName(base));
        waitUntil([&] { return left.isNull() || !left->isVisible(); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["first_frame_ms"] = firstFrame / n;
    state.counters["data_in_view_ms"] = inView / n;
    state.counters["first_open_ms"] = firstOpen;
    state.counters["ui_thread_cpu_ms"] = uiCpu / n;
    state.counters["longest_freeze_ms"] = freeze;
    state.counters["longest_draw_ms"] = draw;
    state.counters["longest_hold_ms"] = hold;
    std::sort(holds.begin(), holds.end());
    state.counters["median_hold_ms"] = holds.empty() ? 0 : holds[holds.size() / 2];
    state.counters["requests"] = requests;
    state.counters["rows"] = rows;
    state.counters["loading_drawn"] = double(withProgress) / n;
    state.counters["rss_before_mb"] = rssBefore;
    state.counters["rss_open_mb"] = rssOpen;
    state.counters["heap_open_growth_mb"] = heapOpen - heapBefore;
    state.counters["rss_after_mb"] = residentMb();
    std::fprintf(stderr, "%s: rss %.1f MB before, %.1f MB open, %.1f MB after; heap %+.1f MB open, %+.1f MB after\n",
                 screen.name, rssBefore, rssOpen, residentMb(), heapOpen - heapBefore, heapMb() - heapBefore);
}

} // namespace

int main(int argc, char** argv)
{
    BenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    static const ScreenCase kScreens[] = {
        {"BookShortage", "kurikulum", "kurikulum", AppRoutes::kurikulumBookShortageReport, "classLedger"},
        {"KurangMampu", "bendahara", "bendahara", AppRoutes::bendaharaKurangMampu, "tableRows"},
        {"SppArchive", "bendahara", "bendahara", AppRoutes::bendaharaSppArchive, "feeArchiveTable"},
        {"WaliKelasSppArchive", "walikelas", "wali_kelas", AppRoutes::waliKelasSppArchive, "feeArchiveTable"},
        {"TeacherAttendanceReport", "kurikulum", "kurikulum", AppRoutes::kurikulumTeacherAttendanceReport, "nameCell"},
        {"Panduan", "kurikulum", "kurikulum", AppRoutes::panduan, "summaryBox"},
        {"TahfidzRecap", "musrif", "musrif", AppRoutes::musrifTahfidzRecap, "recapGrid"},
        // Lists of months of records, which can pass a few hundred rows.
        {"Transactions", "bendahara", "bendahara", AppRoutes::bendaharaTransactions, "ledgerList"},
        {"HeadmasterPermissions", "kepalamadrasah", "kepala_madrasah", AppRoutes::kepalaMadrasahPermission,
         "permissionList"},
    };
    int status = 0;
    try {
        Demo school;
        demo = &school;
        for (const ScreenCase& screen : kScreens)
            benchmark::RegisterBenchmark(screen.name, [&screen](benchmark::State& s) { openScreen(s, screen); })
                ->Iterations(5)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
        benchmark::RunSpecifiedBenchmarks();
        demo = nullptr;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "screen_open_bench: %s\n", failure.what());
        status = 1;
    }
    benchmark::Shutdown();
    return status;
}
