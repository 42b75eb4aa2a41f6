#pragma once
// Database connections shared by the services. Database work runs on the pool's worker threads,
// one connection per thread, so that a slow statement never stalls the server's event loop.
#include "pg_result.h"

#include <QByteArray>
#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QList>
#include <QPromise>
#include <QThreadPool>
#include <deque>
#include <exception>
#include <libpq-fe.h>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace localbase {

class ConnectionPool {
public:
    ConnectionPool(QByteArray conninfo, int size);
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // Runs `work(conn)` on a worker thread with a connection of the pool and resumes the caller
    // on its own thread with the result. An exception from `work` (or from connecting) is thrown
    // to the caller. A transaction left open by `work` is rolled back.
    template <typename F> auto run(F work) -> QCoro::Task<std::invoke_result_t<F&, PGconn*>>;

    // Runs `work()` on a worker thread without a connection (for blocking work such as
    // connecting a dedicated session) and resumes the caller with the result on its thread.
    template <typename F> auto onWorker(F work) -> QCoro::Task<std::invoke_result_t<F&>>;

    // Waits until every job that was started has finished.
    void waitForDone();

    // Opens a connection of the kind the pool uses; throws PgError when that fails.
    PGconn* connect() const;

    // The prepared statements of `conn`, a connection the calling job holds; they live as long as
    // the connection does.
    PreparedStatements& preparedStatements(PGconn* conn);

    // A connection lent to a coroutine on the thread that owns the pool, in non-blocking mode, for
    // database work driven from that thread's event loop (PgPipeline::runAsync) rather than from a
    // worker: the request never changes threads. It goes back to the pool when the lease ends.
    class Lease {
    public:
        Lease(Lease&& other) noexcept : m_pool(std::exchange(other.m_pool, nullptr)), m_conn(other.m_conn) {}
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease();

        PGconn* connection() const { return m_conn; }
        PreparedStatements& preparedStatements() const { return m_pool->preparedStatements(m_conn); }

    private:
        friend class ConnectionPool;
        Lease(ConnectionPool* pool, PGconn* conn) : m_pool(pool), m_conn(conn) {}
        ConnectionPool* m_pool;
        PGconn* m_conn;
    };
    // An idle leased connection, a new one (connected on a worker thread), or the next one given
    // back: at most as many leases at a time as the pool has workers. Call it on the owner thread;
    // throws PgError when connecting fails.
    QCoro::Task<Lease> lease();

private:
    template <typename T> struct Job {
        std::optional<T> value;
        std::exception_ptr error;
    };
    template <typename T> struct Job<T&>; // references cannot cross threads

    PGconn* acquire();
    void release(PGconn* conn);
    void close(PGconn* conn);
    PGconn* connectForLease() const;
    void giveBack(PGconn* conn);
    void closeLeased(PGconn* conn); // with its socket watch

    QByteArray m_conninfo;
    QThreadPool m_threads;
    std::mutex m_mutex;
    std::vector<PGconn*> m_idle;
    std::unordered_map<PGconn*, std::unique_ptr<PreparedStatements>> m_prepared;
    // Leases, used on the owner thread only.
    int m_size;
    int m_leased = 0; // lent, or being connected for a lease
    std::vector<PGconn*> m_leaseIdle;
    // The socket watch of every connection made for leases, for as long as it is open.
    std::unordered_map<PGconn*, std::unique_ptr<PgSocketWatch>> m_watches;
    std::deque<std::shared_ptr<QPromise<void>>> m_leaseWaiters;
};

template <typename F> auto ConnectionPool::onWorker(F work) -> QCoro::Task<std::invoke_result_t<F&>>
{
    using T = std::invoke_result_t<F&>;
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    auto job = std::make_shared<Job<Stored>>();
    auto promise = std::make_shared<QPromise<void>>();
    auto function = std::make_shared<F>(std::move(work));
    QFuture<void> done = promise->future();
    promise->start();
    m_threads.start([job, promise, function]() {
        try {
            if constexpr (std::is_void_v<T>) {
                (*function)();
                job->value.emplace(true);
            } else {
                job->value.emplace((*function)());
            }
        } catch (...) {
            job->error = std::current_exception();
        }
        promise->finish();
    });
    co_await done;
    if (job->error)
        std::rethrow_exception(job->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*job->value);
}

template <typename F> auto ConnectionPool::run(F work) -> QCoro::Task<std::invoke_result_t<F&, PGconn*>>
{
    using T = std::invoke_result_t<F&, PGconn*>;
    auto function = std::make_shared<F>(std::move(work));
    // Kept in a named variable: GCC 12 destroys temporaries of a co_await expression twice, so
    // coroutine arguments are always named (or moved) objects in this code.
    auto withConnection = [this, function]() -> T {
        PGconn* conn = acquire();
        struct Release {
            ConnectionPool* pool;
            PGconn* conn;
            ~Release() { pool->release(conn); }
        } release{this, conn};
        return (*function)(conn);
    };
    if constexpr (std::is_void_v<T>) {
        co_await onWorker(std::move(withConnection));
    } else {
        T result = co_await onWorker(std::move(withConnection));
        co_return result;
    }
}

} // namespace localbase
