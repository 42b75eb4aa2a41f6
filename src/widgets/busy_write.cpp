#include "widgets/busy_write.h"

#include "helpers/failure_text.h"
#include "widgets/snackbar_helper.h"

#include <QPointer>
#include <QWidget>
#include <exception>

QCoro::Task<> busyWrite(QWidget* screen, std::function<void(bool)> setBusy, std::function<QCoro::Task<>()> steps,
                        QString failurePrefix)
{
    QPointer<QWidget> guard(screen);
    setBusy(true);
    try {
        co_await steps();
    } catch (const std::exception& e) {
        if (guard)
            SnackBarHelper::error(guard, failureLine(failurePrefix, e));
    }
    if (guard)
        setBusy(false);
}
