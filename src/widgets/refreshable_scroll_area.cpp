#include "widgets/refreshable_scroll_area.h"

#include <QKeySequence>
#include <QShortcut>

RefreshableScrollArea::RefreshableScrollArea(std::function<void()> onRefresh, QWidget* parent)
    : QScrollArea(parent)
    , m_onRefresh(std::move(onRefresh))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    if (!m_onRefresh)
        return;
    // A window shortcut of this area: it only answers while the area is shown.
    auto* f5 = new QShortcut(QKeySequence::Refresh, this);
    connect(f5, &QShortcut::activated, this, [this] { m_onRefresh(); });
}
