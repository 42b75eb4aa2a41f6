#pragma once
// Running the event loop until a QCoro task is done, for the benchmarks' set-up steps.
#include <QCoroTask>
#include <QEventLoop>
#include <exception>
#include <optional>
#include <utility>

namespace bench_db {

// Runs the event loop until the task is done and gives its result.
template <typename T> T await(QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto run = [&]() -> QCoro::Task<> {
        try {
            value = co_await task;
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto driver = run();
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void await(QCoro::Task<> task)
{
    auto wrapped = [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await t;
        co_return true;
    };
    await(wrapped(std::move(task)));
}

} // namespace bench_db
