#pragma once
// Async helpers: starting a task from a signal handler, waiting for several tasks, running one
// computation on a worker thread, and the two guards screens use after every wait (is the screen
// still alive, is this load still the newest).
#include <QCoroTask>
#include <QCoroThread>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

namespace toolkit {

namespace detail {
void logEscapedException(const char* what);
}

// Runs `task` to its end without anyone awaiting it; an exception that escapes is logged, never
// lost silently and never thrown into the event loop.
template <typename T> void fireAndForget(QCoro::Task<T> task)
{
    [](QCoro::Task<T> t) -> QCoro::Task<> {
        try {
            co_await t;
        } catch (const std::exception& e) {
            detail::logEscapedException(e.what());
        } catch (...) {
            detail::logEscapedException("unknown exception");
        }
    }(std::move(task));
}

// Waits for every task (they already run side by side: tasks start when created) and returns
// their results in the order given. When tasks fail, the first failing one in that order is
// rethrown, after all of them have ended.
template <typename T> QCoro::Task<std::vector<T>> whenAll(std::vector<QCoro::Task<T>> tasks)
{
    std::vector<T> results;
    results.reserve(tasks.size());
    std::exception_ptr firstError;
    for (auto& task : tasks) {
        try {
            results.push_back(co_await task);
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    if (firstError)
        std::rethrow_exception(firstError);
    co_return results;
}

inline QCoro::Task<> whenAll(std::vector<QCoro::Task<>> tasks)
{
    std::exception_ptr firstError;
    for (auto& task : tasks) {
        try {
            co_await task;
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    if (firstError)
        std::rethrow_exception(firstError);
}

namespace detail {
template <typename T> QCoro::Task<std::optional<T>> capture(QCoro::Task<T>& task, std::exception_ptr& error)
{
    try {
        co_return co_await task;
    } catch (...) {
        if (!error)
            error = std::current_exception();
        co_return std::nullopt;
    }
}
} // namespace detail

// Heterogeneous form: co_await whenAll(loadA(), loadB()) gives std::tuple<A, B>.
template <typename... Ts> QCoro::Task<std::tuple<Ts...>> whenAll(QCoro::Task<Ts>... tasks)
{
    std::exception_ptr firstError;
    std::tuple<std::optional<Ts>...> values{co_await detail::capture(tasks, firstError)...};
    if (firstError)
        std::rethrow_exception(firstError);
    co_return std::apply([](auto&... v) { return std::tuple<Ts...>{std::move(*v)...}; }, values);
}

namespace detail {
// Starts a thread and resumes the awaiting coroutine once, on its own thread, when the thread ends.
// The end is listened for before the thread starts, so work that ends at once is not missed.
struct ThreadEnd {
    QThread* thread;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        QObject::connect(
            thread, &QThread::finished, thread, [waiter] { waiter.resume(); },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        thread->start();
    }
    void await_resume() const noexcept {}
};
} // namespace detail

// Runs `work` on a thread of its own that ends with it and gives its result on the caller's
// thread, whose event loop keeps running meanwhile; what `work` throws is rethrown there. `work`
// must share no state with the caller: give it copies.
template <typename Work> auto runOnWorker(Work work) -> QCoro::Task<std::invoke_result_t<Work&>>
{
    using Result = std::invoke_result_t<Work&>;
    auto result = std::make_shared<std::optional<Result>>();
    auto failure = std::make_shared<std::exception_ptr>();
    std::unique_ptr<QThread> thread(QThread::create([work = std::move(work), result, failure]() mutable {
        try {
            result->emplace(work());
        } catch (...) {
            *failure = std::current_exception();
        }
    }));
    co_await detail::ThreadEnd{thread.get()};
    thread->wait(); // it has emitted finished: only its last steps are left, so this returns at once
    if (*failure)
        std::rethrow_exception(*failure);
    co_return Result(std::move(**result));
}

// Tells whether the object a coroutine belongs to still exists after a co_await.
class AliveGuard {
public:
    explicit AliveGuard(QObject* owner) : m_owner(owner) {}
    bool alive() const { return !m_owner.isNull(); }
    explicit operator bool() const { return alive(); }

private:
    QPointer<QObject> m_owner;
};

// Numbers loads so that the result of a load that a newer one overtook is dropped.
class LoadCounter {
public:
    int begin() { return ++m_current; }
    bool isCurrent(int ticket) const { return ticket == m_current; }

private:
    int m_current = 0;
};

} // namespace toolkit
