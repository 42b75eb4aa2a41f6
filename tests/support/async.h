#pragma once
// Waiting helpers for tests: run the event loop until a coroutine, a condition or a signal is done,
// with a time-out so that a hung test fails instead of blocking the run.
#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace testing_support {

// A wait's bound times WIRAMANI_TEST_WAIT_SCALE (scripts/test sets it: every test runs at once
// there, on whatever the machine also does). A condition that holds returns at once whatever the
// bound, so only a wait that fails takes longer to say so.
inline int scaledTimeout(int timeoutMs)
{
    static const int scale = std::max(1, qEnvironmentVariableIntValue("WIRAMANI_TEST_WAIT_SCALE"));
    return timeoutMs < 0 ? timeoutMs : timeoutMs * scale;
}

struct TimedOut : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace detail {
template <typename T> struct WaitState {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    QEventLoop loop;
};
template <> struct WaitState<void> {
    bool done = false;
    std::exception_ptr error;
    QEventLoop loop;
};

template <typename T> QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<WaitState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            state->value.emplace(co_await task);
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    state->loop.quit();
}
} // namespace detail

// Delivers the events and queued calls already posted (a layout's queued show of the widgets it was
// just given, a deferred redraw, deferred deletes), and the ones they post in turn, a bounded number
// of times; waits for nothing that is not yet due.
inline void runPosted()
{
    for (int pass = 0; pass < 4; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Call it qualified (testing_support::waitFor): QCoro has a waitFor of its own that ADL finds.
// Runs the event loop until `task` finishes, runs the calls it queued, and returns its result (or
// rethrows its exception). Throws TimedOut after `timeoutMs`.
template <typename T> T waitFor(QCoro::Task<T> task, int timeoutMs = 30000)
{
    auto state = std::make_shared<detail::WaitState<T>>();
    detail::drive<T>(std::move(task), state);
    if (!state->done) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &state->loop, &QEventLoop::quit);
        timer.start(scaledTimeout(timeoutMs));
        state->loop.exec();
        if (!state->done)
            throw TimedOut("coroutine did not finish in time");
    }
    runPosted(); // what the task's last steps queued (a page redrawn is shown by a queued call)
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

// Processes events until `condition` holds; false when it still does not after `timeoutMs` (long
// enough for a loaded two-core machine: a condition that holds returns at once). Once it holds, the
// queued calls that the change posted are run too, so that a page just rebuilt is also shown (its
// new rows are made visible by a queued call of their layout). That posted work may replace a
// widget the condition found: look it up again after the wait rather than keep the one found.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 15000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    const int bound = scaledTimeout(timeoutMs);
    while (!condition()) {
        if (elapsed.elapsed() > bound)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    runPosted();
    return true;
}

// Waits until `object` emits `signal`; false when it did not within `timeoutMs`.
template <typename Object, typename Signal>
bool waitForSignal(const Object* object, Signal signal, int timeoutMs = 15000)
{
    QSignalSpy spy(object, signal);
    return spy.wait(scaledTimeout(timeoutMs));
}

// Runs the event loop for `ms` milliseconds. Only for a test that shows that something does NOT
// happen (with the reason beside the call): a test waits for the state it checks with waitUntil.
inline void settle(int ms = 0)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs `task` to its end: its failure's what() text, or "ok".
template <typename T> QString outcome(QCoro::Task<T> task)
{
    try {
        testing_support::waitFor(std::move(task));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("ok");
}

} // namespace testing_support
