#pragma once
// Hosts of the two kinds of notice a window shows:
//  - NoticeHost: one notice at a time, floating above the bottom edge of the window and above any
//    open dialog's dimming; a new notice replaces the one on screen, and each leaves by itself
//    after its display time.
//  - ToastLayer: toasts at the top of the window above every screen and dialog; several may be on
//    screen, the newest on top, each leaving after its own display time or when closed.
// The look of a notice or toast is the caller's widget; the hosts place, stack and time them.
//
// NoticeHost also keeps a short record of the notices each window showed (what it said, its kind,
// when), newest last. A notice leaves after a few seconds; the record is how a test reads what a
// step told the user without racing the notice's display time.
#include <QList>
#include <QString>

class QWidget;

namespace toolkit {

// What a notice says, as the record keeps it.
struct NoticeEntry {
    QString text;
    QString kind; // "error", "success", "warning", "info", "plain", or the caller's own word
};

// One notice in the record of those shown.
struct ShownNotice {
    quint64 serial = 0; // rises by one with each notice shown in any window
    QString text;
    QString kind;
    qint64 shownAtMs = 0; // on a monotonic clock, in milliseconds
    int durationMs = 0;   // how long it stays on screen unless replaced
};

class NoticeHost {
public:
    static constexpr int kMargin = 16;
    // Shows `notice` (the host takes ownership) in the window of `context` for `durationMs`, and
    // adds `entry` to the record of notices shown.
    static void show(const QWidget* context, QWidget* notice, int durationMs, const NoticeEntry& entry);
    // Removes the notice on screen, if any.
    static void hideCurrent(const QWidget* context);
    static QWidget* current(const QWidget* context);

    // The serial the next notice shown will carry: notices recorded from now on have it or above.
    static quint64 nextSerial();
    // The notices the window of `context` showed with a serial of `from` or above, oldest first
    // (the record keeps the last few hundred of all windows).
    static QList<ShownNotice> shownSince(const QWidget* context, quint64 from);
};

class ToastLayer {
public:
    // Shows `toast` (the layer takes ownership) across the top of the window of `context`, above
    // every screen and dialog, until `durationMs` pass or close() is called.
    static void show(const QWidget* context, QWidget* toast, int durationMs);
    // Removes a toast; a toast already removed is left alone.
    static void close(QWidget* toast);
    static QList<QWidget*> toasts(const QWidget* context);
};

} // namespace toolkit
