#include "supabase/latch.h"

#include <QCoroSignal>

namespace supabase::detail {

void Latch::open()
{
    if (m_open)
        return;
    m_open = true;
    emit opened();
}

QCoro::Task<> Latch::wait()
{
    if (m_open)
        co_return;
    co_await qCoro(this, &Latch::opened);
}

} // namespace supabase::detail
