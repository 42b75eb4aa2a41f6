#include "toolkit/overlay_host.h"

#include <QEvent>

#include <algorithm>

namespace toolkit {

OverlayHost::OverlayHost(QWidget* window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("toolkit_overlay_host"));
    window->installEventFilter(this);
}

OverlayHost* OverlayHost::of(const QWidget* context)
{
    QWidget* window = context->window();
    if (auto* host =
            window->findChild<OverlayHost*>(QStringLiteral("toolkit_overlay_host"), Qt::FindDirectChildrenOnly))
        return host;
    return new OverlayHost(window);
}

void OverlayHost::add(QWidget* overlay, Level level, Placer placer)
{
    overlay->setParent(m_window, Qt::Widget);
    overlay->setProperty("toolkit_overlay_level", int(level));
    m_items.append({overlay, level, std::move(placer)});
    place(overlay);
    overlay->show();
    restack();
}

void OverlayHost::remove(QWidget* overlay)
{
    m_items.removeIf([overlay](const Item& item) { return item.widget == overlay || item.widget.isNull(); });
    restack();
}

void OverlayHost::place(QWidget* overlay)
{
    for (const auto& item : m_items)
        if (item.widget == overlay && item.placer)
            item.placer(overlay, m_window->rect());
}

QList<QWidget*> OverlayHost::overlays(Level level) const
{
    QList<QWidget*> result;
    for (const auto& item : m_items)
        if (item.level == level && item.widget)
            result << item.widget;
    return result;
}

void OverlayHost::restack()
{
    // Raise level by level, oldest first, so that the newest of the highest level ends on top.
    for (Level level : {Level::Dialog, Level::Notice, Level::Toast})
        for (const auto& item : m_items)
            if (item.level == level && item.widget)
                item.widget->raise();
    // A notice drawn over an open dialog lets the dialog's clicks through: it floats over the
    // bottom of the window, where a bottom sheet has its actions.
    const bool dialogOpen = std::any_of(m_items.cbegin(), m_items.cend(),
                                        [](const Item& item) { return item.level == Level::Dialog && item.widget; });
    for (const auto& item : m_items)
        if (item.level == Level::Notice && item.widget)
            item.widget->setAttribute(Qt::WA_TransparentForMouseEvents, dialogOpen);
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            for (const auto& item : m_items)
                if (item.widget && item.placer)
                    item.placer(item.widget, m_window->rect());
        } else if (event->type() == QEvent::ChildAdded) {
            // A screen widget added later must not cover the overlays.
            restack();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace toolkit
