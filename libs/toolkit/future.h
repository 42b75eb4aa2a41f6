#pragma once
// A one-shot result that coroutines can co_await: the toolkit's navigator and dialogs hand one out
// for the value a route or dialog ends with. Completing it resumes every waiting coroutine.
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace toolkit {

template <typename T> class Promise;

template <typename T> class Future {
public:
    Future() = default;

    bool isValid() const { return static_cast<bool>(m_state); }
    bool isFinished() const { return m_state && m_state->done; }
    // The value of a finished future (rethrows its failure).
    const T& result() const
    {
        if (!isFinished())
            throw std::logic_error("Future::result() before it finished");
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        return *m_state->value;
    }

    bool await_ready() const noexcept { return !m_state || m_state->done; }
    void await_suspend(std::coroutine_handle<> waiter) { m_state->waiters.push_back(waiter); }
    T await_resume() const
    {
        if (!m_state)
            return T{};
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        return *m_state->value;
    }

    // A future that is already finished with `value`.
    static Future ready(T value = T{})
    {
        Promise<T> p;
        p.complete(std::move(value));
        return p.future();
    }

private:
    friend class Promise<T>;
    struct State {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };
    explicit Future(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    std::shared_ptr<State> m_state;
};

template <typename T> class Promise {
public:
    Promise() : m_state(std::make_shared<typename Future<T>::State>()) {}

    Future<T> future() const { return Future<T>(m_state); }
    bool isCompleted() const { return m_state->done; }

    // Completes once; later calls are ignored. Waiting coroutines resume before this returns.
    void complete(T value)
    {
        if (m_state->done)
            return;
        m_state->value.emplace(std::move(value));
        finish();
    }
    void fail(std::exception_ptr error)
    {
        if (m_state->done)
            return;
        m_state->error = std::move(error);
        finish();
    }

private:
    void finish()
    {
        m_state->done = true;
        auto waiters = std::exchange(m_state->waiters, {});
        auto keepAlive = m_state;
        for (auto waiter : waiters)
            waiter.resume();
    }
    std::shared_ptr<typename Future<T>::State> m_state;
};

} // namespace toolkit
