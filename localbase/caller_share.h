#pragma once
// A bound on how many database connections one caller holds at once, so that a caller who sends
// many slow requests in parallel cannot take the whole pool from everyone else. A request beyond
// its caller's share waits here, without holding a connection, until one of the caller's own
// requests ends.
#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QPromise>

#include <deque>
#include <memory>

namespace localbase {

class CallerShare {
public:
    // Each caller may hold `share` connections at once (at least one).
    explicit CallerShare(int share);

    // Held while a request of one caller uses the database; leaving frees the caller's turn.
    class Turn {
    public:
        Turn(Turn&& other) noexcept;
        Turn& operator=(Turn&&) = delete;
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn();

    private:
        friend class CallerShare;
        Turn(CallerShare* owner, QByteArray caller) : m_owner(owner), m_caller(std::move(caller)) {}
        CallerShare* m_owner;
        QByteArray m_caller;
    };

    // Waits until `caller` is within its share; call it on the owner thread.
    QCoro::Task<Turn> enter(QByteArray caller);

    int share() const { return m_share; }
    qsizetype callers() const { return m_callers.size(); }

private:
    struct Caller {
        int active = 0;
        std::deque<std::shared_ptr<QPromise<void>>> waiting;
    };
    void leave(const QByteArray& caller);

    int m_share;
    QHash<QByteArray, Caller> m_callers; // only callers with a request under way
};

} // namespace localbase
