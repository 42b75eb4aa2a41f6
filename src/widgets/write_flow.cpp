#include "widgets/write_flow.h"

#include "widgets/form_submit.h"

#include "helpers/app_exception.h"
#include "helpers/failure_text.h"
#include "widgets/snackbar_helper.h"

#include <QPointer>
#include <QWidget>
#include <exception>
#include <utility>

QCoro::Task<bool> writeFlow(QWidget* screen, WriteFlow flow, std::function<QCoro::Task<>()> write)
{
    QPointer<QWidget> guard(screen);
    if (flow.confirm) {
        const bool confirmed = co_await toolkit::confirm(screen, *flow.confirm);
        if (!confirmed || !guard)
            co_return false;
    }
    if (flow.busy)
        flow.busy(true);
    bool written = false;
    bool rowGone = false;
    try {
        co_await write();
        written = true;
    } catch (const ShownRefusal&) {
        // told already
    } catch (const std::exception& e) {
        if (guard)
            SnackBarHelper::error(guard, failureLine(flow.failurePrefix, e));
        rowGone = dynamic_cast<const RowGoneException*>(&e) != nullptr;
    }
    if (!guard)
        co_return false;
    if (written && !flow.success.isEmpty())
        SnackBarHelper::success(guard, flow.success);
    if (flow.busy)
        flow.busy(false);
    if (written && flow.then)
        flow.then();
    if (rowGone && flow.rowGone)
        flow.rowGone();
    if (!written && flow.failed)
        flow.failed();
    if (flow.afterward && guard)
        co_await flow.afterward();
    co_return written&& guard;
}

std::function<void(bool)> busyFlag(bool& flag, std::function<void()> redraw)
{
    return [&flag, redraw = std::move(redraw)](bool on) {
        flag = on;
        if (redraw)
            redraw();
    };
}
