#include "toolkit/notice_host.h"

#include "toolkit/dialogs.h"
#include "toolkit/overlay_host.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/navigation_bar.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <deque>

namespace toolkit {

namespace {

// The record of notices shown, newest last, bounded so that a long-running client keeps a few
// kilobytes of it at most.
struct RecordedNotice {
    ShownNotice notice;
    const QWidget* window;
};
constexpr std::size_t kRecordSize = 256;
std::deque<RecordedNotice>& record()
{
    static std::deque<RecordedNotice> notices;
    return notices;
}
quint64& lastSerial()
{
    static quint64 serial = 0;
    return serial;
}
qint64 monotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

// Whether `w` and each of its ancestors up to `window` are shown.
bool shownIn(const QWidget* w, const QWidget* window)
{
    return w->isVisibleTo(window) && w->window() == window && w->isVisible();
}

// The rectangle of `w` in `window`'s coordinates.
QRect rectIn(const QWidget* w, const QWidget* window) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); }

int heightAt(QWidget* overlay, int width)
{
    return overlay->hasHeightForWidth() ? overlay->heightForWidth(width) : overlay->sizeHint().height();
}

// A notice floats above the bottom edge, clear of what a person acts on there: the shown floating
// buttons and bottom navigation bars of the screen, and the open dialog (below it where there is
// room, else above it, else at the top of the window, over the dialog's title rather than its
// buttons).
void placeAtBottom(QWidget* notice, const QRect& area)
{
    const int margin = NoticeHost::kMargin;
    const int width = qMax(0, area.width() - 2 * margin);
    const int height = heightAt(notice, width);
    QWidget* window = notice->parentWidget();
    int bottom = area.bottom() + 1 - margin;
    if (window) {
        QList<QWidget*> below;
        for (QWidget* w : window->findChildren<FloatingActionButton*>())
            below << w;
        for (QWidget* w : window->findChildren<NavigationBar*>())
            below << w;
        for (QWidget* w : below)
            if (shownIn(w, window)) {
                const QRect r = rectIn(w, window);
                // Only what stands in the lower half and under the notice's own band counts.
                if (r.top() > area.center().y() && r.right() >= area.x() + margin
                    && r.left() <= area.x() + margin + width)
                    bottom = qMin(bottom, r.top() - margin / 2);
            }
    }
    QRect placed(area.x() + margin, bottom - height, width, height);
    if (const QDialog* dialog = window ? topDialog(window) : nullptr; dialog && dialog->isVisible()) {
        const QRect panel = rectIn(dialog, window);
        if (placed.intersects(panel)) {
            if (panel.bottom() + 1 + margin / 2 + height <= area.bottom() + 1 - margin / 2)
                placed.moveTop(panel.bottom() + 1 + margin / 2);
            else if (panel.top() - margin / 2 - height >= area.top() + margin / 2)
                placed.moveBottom(panel.top() - margin / 2 - 1);
            else
                placed.moveTop(area.top() + margin);
        }
    }
    notice->setGeometry(placed);
}

// A toast shows across the top, under the title bar of the screen on top so that its menu and back
// buttons stay in reach.
void placeAtTop(QWidget* toast, const QRect& area)
{
    const int margin = 12;
    const int width = qMax(0, area.width() - 2 * margin);
    const int height = heightAt(toast, width);
    int top = area.y() + margin;
    if (QWidget* window = toast->parentWidget())
        for (AppBar* bar : window->findChildren<AppBar*>())
            if (shownIn(bar, window)) {
                const QRect r = rectIn(bar, window);
                if (r.top() <= area.y() + margin && r.bottom() < area.center().y())
                    top = qMax(top, r.bottom() + 1 + margin / 2);
            }
    toast->setGeometry(area.x() + margin, top, width, height);
}

void discard(OverlayHost* host, QWidget* widget)
{
    host->remove(widget);
    widget->hide();
    widget->deleteLater();
}

} // namespace

void NoticeHost::show(const QWidget* context, QWidget* notice, int durationMs, const NoticeEntry& entry)
{
    OverlayHost* host = OverlayHost::of(context);
    auto& notices = record();
    notices.push_back({{++lastSerial(), entry.text, entry.kind, monotonicMs(), durationMs}, host->window()});
    while (notices.size() > kRecordSize)
        notices.pop_front();
    hideCurrent(context);
    notice->setObjectName(notice->objectName().isEmpty() ? QStringLiteral("notice") : notice->objectName());
    host->add(notice, OverlayHost::Level::Notice, placeAtBottom);
    QPointer<QWidget> guard(notice);
    QTimer::singleShot(durationMs, notice, [host, guard] {
        if (guard)
            discard(host, guard);
    });
}

void NoticeHost::hideCurrent(const QWidget* context)
{
    OverlayHost* host = OverlayHost::of(context);
    for (QWidget* notice : host->overlays(OverlayHost::Level::Notice))
        discard(host, notice);
}

QWidget* NoticeHost::current(const QWidget* context)
{
    const auto notices = OverlayHost::of(context)->overlays(OverlayHost::Level::Notice);
    return notices.isEmpty() ? nullptr : notices.last();
}

quint64 NoticeHost::nextSerial() { return lastSerial() + 1; }

QList<ShownNotice> NoticeHost::shownSince(const QWidget* context, quint64 from)
{
    QList<ShownNotice> shown;
    const QWidget* window = context ? context->window() : nullptr;
    for (const RecordedNotice& r : record())
        if (r.notice.serial >= from && r.window == window)
            shown << r.notice;
    return shown;
}

void ToastLayer::show(const QWidget* context, QWidget* toast, int durationMs)
{
    OverlayHost* host = OverlayHost::of(context);
    host->add(toast, OverlayHost::Level::Toast, placeAtTop);
    QPointer<QWidget> guard(toast);
    QTimer::singleShot(durationMs, toast, [guard] {
        if (guard)
            close(guard);
    });
}

void ToastLayer::close(QWidget* toast)
{
    if (!toast || toast->property("toolkit_toast_closed").toBool())
        return;
    toast->setProperty("toolkit_toast_closed", true);
    discard(OverlayHost::of(toast), toast);
}

QList<QWidget*> ToastLayer::toasts(const QWidget* context)
{
    QList<QWidget*> result;
    for (QWidget* toast : OverlayHost::of(context)->overlays(OverlayHost::Level::Toast))
        if (!toast->property("toolkit_toast_closed").toBool())
            result << toast;
    return result;
}

} // namespace toolkit
