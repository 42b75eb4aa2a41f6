#include "platform/completion.h"

#include <QCoroSignal>

namespace platform {

void Completion::complete()
{
    if (complete_)
        return;
    complete_ = true;
    emit completed();
}

QCoro::Task<> Completion::wait()
{
    if (complete_)
        co_return;
    co_await qCoro(this, &Completion::completed);
}

} // namespace platform
