#include "widgets/refreshable_scroll_area.h"

#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>

RefreshableScrollArea::RefreshableScrollArea(std::function<void()> onPull, QWidget* parent)
    : QScrollArea(parent)
    , m_onPull(std::move(onPull))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    viewport()->installEventFilter(this);
}

bool RefreshableScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && watched == viewport() && m_onPull) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->angleDelta().y() > 0 && verticalScrollBar()->value() == verticalScrollBar()->minimum())
            m_onPull();
    }
    return QScrollArea::eventFilter(watched, event);
}
