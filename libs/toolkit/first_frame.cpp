#include "toolkit/first_frame.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <utility>

namespace toolkit {

namespace {

// A shown window whose first expose has not come yet. Qt marks a window mapped when the system
// exposes it, and paints it in the same step.
bool awaitingFirstFrame()
{
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWidget* window) {
        return window->isVisible() && !window->testAttribute(Qt::WA_Mapped);
    });
}

struct Pending {
    QPointer<QObject> context;
    std::function<void()> work;
};

// Watches the application's paint events while work waits for a first frame, and hands the work
// to the event loop after the paint that completes the last window's first frame (the frame is
// flushed before the loop runs it).
class FirstFrameWatcher : public QObject {
public:
    static FirstFrameWatcher& instance()
    {
        static QPointer<FirstFrameWatcher> watcher;
        if (!watcher)
            watcher = new FirstFrameWatcher(QCoreApplication::instance());
        return *watcher;
    }

    void add(const std::shared_ptr<Pending>& pending, std::chrono::milliseconds limit)
    {
        if (m_pending.isEmpty())
            QCoreApplication::instance()->installEventFilter(this);
        m_pending.append(pending);
        // The latest moment, for a window that is never exposed.
        QTimer::singleShot(limit, this, [this, pending] { release(pending); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && !awaitingFirstFrame()) {
            QCoreApplication::instance()->removeEventFilter(this);
            const QList<std::shared_ptr<Pending>> pending = std::exchange(m_pending, {});
            for (const std::shared_ptr<Pending>& p : pending)
                QTimer::singleShot(0, this, [this, p] { release(p); });
        }
        return false;
    }

private:
    using QObject::QObject;

    void release(const std::shared_ptr<Pending>& pending)
    {
        m_pending.removeOne(pending);
        if (m_pending.isEmpty())
            QCoreApplication::instance()->removeEventFilter(this);
        if (!pending->work || !pending->context)
            return;
        // Each work runs once, whichever of its paint and its time limit comes first.
        std::function<void()> work = std::exchange(pending->work, {});
        work();
    }

    QList<std::shared_ptr<Pending>> m_pending;
};

} // namespace

void afterFirstFrame(QObject* context, std::function<void()> work, std::chrono::milliseconds limit)
{
    auto pending = std::make_shared<Pending>(Pending{context, std::move(work)});
    // Decided from the event loop: a window made and shown in the caller's own turn counts.
    QTimer::singleShot(0, context, [pending, limit] {
        if (awaitingFirstFrame())
            FirstFrameWatcher::instance().add(pending, limit);
        else if (pending->context && pending->work)
            std::exchange(pending->work, {})();
    });
}

} // namespace toolkit
