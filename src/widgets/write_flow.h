#pragma once
// A user's write on a screen, read top to bottom in one place: the question first (when there is
// one; declining writes nothing), the write with the screen's writing controls off, then either
// the success notice and what follows it (a reload, a pop, a dialog closed) or the failure's
// notice with the screen's one prefix before its reason (failureLine). A write whose row another
// user deleted meanwhile (RowGoneException) shows its notice and then what the screen does about
// the row (drops it, reloads); a refusal the write already told the user (ShownRefusal) adds no
// notice. A failure can also stay longer, read as a plain notice, or be told in full in a dialog
// after its notice. Nothing is shown, set or run once the screen has closed, but a clean-up after
// a write that succeeded.
//
//     co_await writeFlow(this,
//                        {.confirm = toolkit::ConfirmOptions{.title = "Hapus Kamar?", …, .destructive = true},
//                         .busy = busyFlag(m_deleting, [this] { render(); }),
//                         .failurePrefix = QStringLiteral("Gagal menghapus: "),
//                         .success = QStringLiteral("Kamar dihapus"),
//                         .then = [this] { loads()->reload(); }},
//                        [&]() -> QCoro::Task<> { co_await service.deleteRoom(room.id); });
//
// The write checks the screen itself after each wait of its own before it touches the screen, as
// any flow does; steps that belong to the write (a reload whose failure reads with the same
// prefix) go inside it.
#include "helpers/app_exception.h"

#include "toolkit/widgets/confirm_dialog.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

class QWidget;

struct WriteFlow {
    // Asked before anything is written; no answer but the confirming button writes nothing.
    std::optional<toolkit::ConfirmOptions> confirm;
    // Asked once the question is answered, before anything else: false writes nothing (a write of
    // the screen's that still runs, say).
    std::function<bool()> canStart;
    // The screen's busy state: true once the write starts, false after it (either way) while the
    // screen is there, before what follows.
    std::function<void(bool)> busy;
    // Before the failure's reason; "" shows the failure by itself (failureMessage).
    QString failurePrefix = QStringLiteral("Gagal: ");
    // How long the failure's notice stays at least; 0 leaves it to the notice's own reading time.
    int failureDurationMs = 0;
    // The failure reads as a plain notice (dark, no icon) instead of an error.
    bool plainFailure = false;
    // Awaited once the write succeeded, before its notice, whether or not the screen is still
    // there: what the write leaves behind, removed (a deleted row's photo, say). Its failure is
    // logged, never shown: the write stands either way.
    std::function<QCoro::Task<>()> cleanUp;
    // The success notice; none when empty.
    QString success;
    // What follows a success, after its notice and the busy state.
    std::function<void()> then;
    // What follows the notice of a failure whose row is gone; only the notice when unset.
    std::function<void()> rowGone;
    // What follows any failure, after `rowGone` (a redraw of what the write left, say).
    std::function<void()> failed;
    // Awaited after a failure, once `failed` ran, with the failure as kept (keptFailure): a dialog
    // that tells it in full, say. None for a refusal the write told already.
    std::function<QCoro::Task<>(const AppException& failure)> failureDialog;
    // What follows either outcome of a write that ran (a reload that shows what stands), awaited
    // last, while the screen is there.
    std::function<QCoro::Task<>()> afterward;
};

// True once the write succeeded and the screen is still there; false when the user declined, the
// write failed or the screen closed meanwhile.
QCoro::Task<bool> writeFlow(QWidget* screen, WriteFlow flow, std::function<QCoro::Task<>()> write);

// The busy state of a screen that keeps it in a flag of its own: sets `flag`, then redraws the
// screen with `redraw` when given. The flow calls it only while the screen is there.
std::function<void(bool)> busyFlag(bool& flag, std::function<void()> redraw = {});

// A write through a shared state object that keeps its failure instead of throwing it: nothing
// once the write succeeded (`written`); otherwise the kept failure, or `fallback` as a failure of
// its own when none is kept, thrown into the flow (read by itself with an empty failurePrefix).
void throwUnlessWritten(bool written, const std::optional<AppException>& kept, const QString& fallback);

// Tells the failure of a read that a write needs: the error notice `prefix` and its reason, or a
// plain notice when `plain`.
void tellReadFailure(QWidget* screen, const QString& prefix, const std::exception& failure, bool plain = false);

// What a write needs read before it asks or writes (the lines a delete names, the classes a form
// offers): the value, or none when the read failed (told as tellReadFailure does, on a screen still
// there) or the screen closed meanwhile.
template <typename T>
QCoro::Task<std::optional<T>> readForWrite(QWidget* screen, QString prefix, QCoro::Task<T> read, bool plain = false)
{
    QPointer<QWidget> self(screen);
    std::optional<T> value;
    try {
        value = co_await std::move(read);
    } catch (const std::exception& e) {
        if (self)
            tellReadFailure(self, prefix, e, plain);
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    co_return value;
}
