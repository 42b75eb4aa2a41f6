#pragma once
// What the benchmarks of the application's own window share: the application set up as they run
// it, the process's memory, and running the event loop for a while or until a state holds.
#include "config/backend_settings.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "purnama_app.h"
#include "supabase/supabase_client.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <malloc.h>

namespace bench_app {

// The application, able to time each event that the event loop hands out: while it watches, it
// keeps the longest handling of those that arrange and paint widgets (a layout request, a polish,
// a show, a resize or move, a paint, the window's update request or exposure, in which it paints
// its widgets), the drawing's longest step.
// An event sent while another is handled counts in the handling of that one.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    void watchDrawing(bool on)
    {
        m_watching = on;
        m_longestDraw = 0;
    }
    qint64 longestDraw() const { return m_longestDraw; }

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!m_watching || m_depth > 0 || !(receiver->isWidgetType() || receiver->isWindowType())
            || !drawing(event->type()))
            return nested(receiver, event);
        QElapsedTimer clock;
        clock.start();
        const bool handled = nested(receiver, event);
        m_longestDraw = std::max(m_longestDraw, clock.elapsed());
        return handled;
    }

private:
    static bool drawing(QEvent::Type type)
    {
        switch (type) {
        case QEvent::UpdateRequest:
        case QEvent::Expose:
        case QEvent::UpdateLater:
        case QEvent::LayoutRequest:
        case QEvent::Paint:
        case QEvent::Polish:
        case QEvent::PolishRequest:
        case QEvent::Show:
        case QEvent::ShowToParent:
        case QEvent::Resize:
        case QEvent::Move:
            return true;
        default:
            return false;
        }
    }
    bool nested(QObject* receiver, QEvent* event)
    {
        struct Depth {
            int& depth;
            explicit Depth(int& d) : depth(d) { ++depth; }
            ~Depth() { --depth; }
        } inside(m_depth);
        return QApplication::notify(receiver, event);
    }

    bool m_watching = false;
    int m_depth = 0;
    qint64 m_longestDraw = 0;
};

// The application as the window benchmarks run it: offscreen unless QT_QPA_PLATFORM says
// otherwise, the device's settings and kept session in memory (the device's stores stay
// untouched), the toolkit prepared and the backend client made for the endpoint in the
// environment (WIRAMANI_SUPABASE_URL / WIRAMANI_SUPABASE_ANON_KEY).
class BenchApplication {
public:
    BenchApplication(int& argc, char** argv) : m_app((offscreenUnlessTold(), argc), argv)
    {
        prepareToolkit(m_app);
        const BackendSettings backend = BackendSettings::load();
        supabase::SupabaseClient::initialize(backend.url, backend.anonKey);
    }

private:
    static void offscreenUnlessTold()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    TimedApplication m_app;
    platform::ScopedOverride<platform::MemorySettingsStore> m_settings;
    platform::ScopedOverride<platform::MemoryCredentialStore> m_credentials;
};

// The resident set of the process, in MB.
inline double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024 * 1024) : 0;
}

// What the program has allocated and not freed, over every arena, in MB.
inline double heapMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024 * 1024);
}

// Runs the event loop for `ms` milliseconds.
inline void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds (false after `limitMs`).
inline bool waitUntil(const std::function<bool()>& done, int limitMs = 20000)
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

} // namespace bench_app
