#include "toolkit/notice_host.h"

#include "toolkit/overlay_host.h"

#include <QPointer>
#include <QTimer>

namespace toolkit {

namespace {

void placeAtBottom(QWidget* notice, const QRect& area)
{
    const int width = qMax(0, area.width() - 2 * NoticeHost::kMargin);
    const int height = notice->hasHeightForWidth() ? notice->heightForWidth(width) : notice->sizeHint().height();
    notice->setGeometry(area.x() + NoticeHost::kMargin, area.bottom() + 1 - NoticeHost::kMargin - height, width,
                        height);
}

void placeAtTop(QWidget* toast, const QRect& area)
{
    const int margin = 12;
    const int width = qMax(0, area.width() - 2 * margin);
    const int height = toast->hasHeightForWidth() ? toast->heightForWidth(width) : toast->sizeHint().height();
    toast->setGeometry(area.x() + margin, area.y() + margin, width, height);
}

void discard(OverlayHost* host, QWidget* widget)
{
    host->remove(widget);
    widget->hide();
    widget->deleteLater();
}

} // namespace

void NoticeHost::show(const QWidget* context, QWidget* notice, int durationMs)
{
    OverlayHost* host = OverlayHost::of(context);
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
