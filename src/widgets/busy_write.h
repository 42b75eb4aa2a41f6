#pragma once
// A write that a screen runs with its writing controls off, so that a second press cannot start
// it again meanwhile: `setBusy(true)` before the steps and `setBusy(false)` after them while the
// screen is still there; a failure anywhere in the steps is the error notice `failurePrefix` and
// its text (what the steps did before it stays done).
//
//     co_await busyWrite(this, [this](bool busy) { setBusy(busy); }, [&]() -> QCoro::Task<> {
//         co_await service.deleteItem(item.id);
//         if (self)
//             co_await _loadItems(templateId);
//     });
//
// The steps check the screen after each wait of their own, as any flow does.
#include <QCoroTask>
#include <QString>
#include <functional>

class QWidget;

QCoro::Task<> busyWrite(QWidget* screen, std::function<void(bool)> setBusy, std::function<QCoro::Task<>()> steps,
                        QString failurePrefix = QStringLiteral("Gagal: "));
