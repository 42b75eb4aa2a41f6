/*
 * Runs a screen's write as one coroutine: question, start check, busy state, write, clean-up, then
 * the notices and follow-up callbacks. The outcome is kept in three locals, written, rowGone and
 * failure, that choose which callbacks run. A QPointer to the screen is tested after the waits,
 * because the callbacks may use a screen that closed meanwhile.
 */
#include "widgets/write_flow.h"

#include "widgets/form_submit.h"

#include "helpers/app_exception.h"
#include "helpers/failure_text.h"
#include "helpers/log_categories.h"
#include "widgets/snackbar_helper.h"

#include <QPointer>
#include <QWidget>
#include <exception>
#include <optional>
#include <utility>

QCoro::Task<bool> writeFlow(QWidget* screen, WriteFlow flow, std::function<QCoro::Task<>()> write)
{
    QPointer<QWidget> guard(screen);
    if (flow.confirm) {
        const bool confirmed = co_await toolkit::confirm(screen, *flow.confirm);
        if (!confirmed || !guard)
            co_return false;
    }
    // Returning here is harmless to the busy state, which has not been raised yet.
    if (flow.canStart && !flow.canStart())
        co_return false;
    if (flow.busy)
        flow.busy(true);
    bool written = false;
    bool rowGone = false;
    // C++ forbids co_await inside a catch handler, so the failure is copied out here and its
    // dialog awaited further down. After a ShownRefusal it stays empty: failed still runs, but no
    // dialog opens.
    std::optional<AppException> failure;
    try {
        co_await write();
        written = true;
    } catch (const ShownRefusal&) {
        // told already
    } catch (const std::exception& e) {
        if (guard) {
            const QString line = failureLine(flow.failurePrefix, e);
            const int least = flow.failureDurationMs;
            if (flow.plainFailure)
                least > 0 ? SnackBarHelper::plain(guard, line, least) : SnackBarHelper::plain(guard, line);
            else
                least > 0 ? SnackBarHelper::error(guard, line, least) : SnackBarHelper::error(guard, line);
        }
        rowGone = dynamic_cast<const RowGoneException*>(&e) != nullptr;
        if (flow.failureDialog)
            failure = keptFailure(e);
    }
    // Comes before the screen test, so cleanUp must not rely on the screen being there.
    if (written && flow.cleanUp) {
        try {
            co_await flow.cleanUp();
        } catch (const std::exception& e) {
            qCWarning(lcData) << "[WriteFlow] Clean-up after a write failed:" << e.what();
        }
    }
    // busy(false) is skipped too, since its callback may write into the closed screen, as
    // busyFlag's does.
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
    if (failure) {
        co_await flow.failureDialog(*failure);
        if (!guard)
            co_return false;
    }
    if (flow.afterward && guard)
        co_await flow.afterward();
    // A write that succeeded still gives false if the screen closed during afterward.
    co_return written&& guard;
}

std::function<void(bool)> busyFlag(bool& flag, std::function<void()> redraw)
{
    // The flag is held by reference, so its owner must outlive the returned function.
    return [&flag, redraw = std::move(redraw)](bool on) {
        flag = on;
        if (redraw)
            redraw();
    };
}

void tellReadFailure(QWidget* screen, const QString& prefix, const std::exception& failure, bool plain)
{
    const QString line = prefix + failureText(failure);
    if (plain)
        SnackBarHelper::plain(screen, line);
    else
        SnackBarHelper::error(screen, line);
}

void throwUnlessWritten(bool written, const std::optional<AppException>& kept, const QString& fallback)
{
    if (!written)
        throw kept.value_or(AppException(fallback));
}
