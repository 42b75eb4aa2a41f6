/*
 * Hands the steps, the busy switch and the failure prefix on to writeFlow, moving its own copies,
 * and waits for the end.
 */
#include "widgets/busy_write.h"

#include "helpers/failure_text.h"
#include "widgets/snackbar_helper.h"
#include "widgets/write_flow.h"

#include <utility>

QCoro::Task<> busyWrite(QWidget* screen, std::function<void(bool)> setBusy, std::function<QCoro::Task<>()> steps,
                        QString failurePrefix)
{
    co_await writeFlow(screen, {.busy = std::move(setBusy), .failurePrefix = std::move(failurePrefix)},
                       std::move(steps));
}
