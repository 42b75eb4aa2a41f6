#pragma once
// Work that a window's first frame must not wait for: reading the credential store, asking the
// system about the network, the first requests to the backend. afterFirstFrame() runs it once the
// window on screen has drawn its first frame.
#include <QObject>
#include <chrono>
#include <functional>

namespace toolkit {

// Runs `work` from the event loop after the first frame of every shown window that has not
// drawn one yet; when no such window is waiting, on the next turn of the event loop. A window
// that never draws (started minimised, say) holds the work back for `limit` at most. Nothing runs
// when `context` is destroyed first.
void afterFirstFrame(QObject* context, std::function<void()> work,
                     std::chrono::milliseconds limit = std::chrono::milliseconds(1000));

} // namespace toolkit
