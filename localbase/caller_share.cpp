#include "caller_share.h"

#include <QCoroFuture>
#include <algorithm>
#include <utility>

namespace localbase {

CallerShare::CallerShare(int share) : m_share(std::max(1, share)) {}

CallerShare::Turn::Turn(Turn&& other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr))
    , m_caller(std::move(other.m_caller))
{
}

CallerShare::Turn::~Turn()
{
    if (m_owner)
        m_owner->leave(m_caller);
}

QCoro::Task<CallerShare::Turn> CallerShare::enter(QByteArray caller)
{
    Caller& entry = m_callers[caller];
    if (entry.active < m_share) {
        ++entry.active;
        co_return Turn(this, caller);
    }
    auto waiter = std::make_shared<QPromise<void>>();
    waiter->start();
    QFuture<void> turn = waiter->future();
    entry.waiting.push_back(std::move(waiter));
    co_await turn; // leave() handed this request the turn it freed
    co_return Turn(this, caller);
}

void CallerShare::leave(const QByteArray& caller)
{
    const auto found = m_callers.find(caller);
    if (found == m_callers.end())
        return;
    Caller& entry = *found;
    if (!entry.waiting.empty()) {
        // The turn passes straight to the caller's next request; the count stays.
        const std::shared_ptr<QPromise<void>> next = entry.waiting.front();
        entry.waiting.pop_front();
        next->finish();
        return;
    }
    if (--entry.active == 0)
        m_callers.erase(found);
}

} // namespace localbase
