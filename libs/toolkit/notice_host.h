#pragma once
// Hosts of the two kinds of notice a window shows:
//  - NoticeHost: one notice at a time, floating above the bottom edge of the window and above any
//    open dialog's dimming; a new notice replaces the one on screen, and each leaves by itself
//    after its display time.
//  - ToastLayer: toasts at the top of the window above every screen and dialog; several may be on
//    screen, the newest on top, each leaving after its own display time or when closed.
// The look of a notice or toast is the caller's widget; the hosts place, stack and time them.
#include <QList>

class QWidget;

namespace toolkit {

class NoticeHost {
public:
    static constexpr int kMargin = 16;
    // Shows `notice` (the host takes ownership) in the window of `context` for `durationMs`.
    static void show(const QWidget* context, QWidget* notice, int durationMs);
    // Removes the notice on screen, if any.
    static void hideCurrent(const QWidget* context);
    static QWidget* current(const QWidget* context);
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
