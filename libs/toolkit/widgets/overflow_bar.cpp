/*
 * Lays out the visible items in one row or a stack, whichever the width allows, and returns the
 * height needed with margins. Measuring and placing share this one pass, with place deciding
 * whether geometry is set, so the reported height matches the layout.
 */
#include "toolkit/widgets/overflow_bar.h"

#include <algorithm>

namespace toolkit {

OverflowBar::OverflowBar(QWidget* parent, int spacing, int overflowSpacing)
    : ArrangedLayout(parent, spacing)
    , m_overflowSpacing(overflowSpacing)
{
}

int OverflowBar::arrange(const QRect& rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    QList<QLayoutItem*> shown;
    int rowWidth = 0;
    int rowHeight = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        shown.append(item);
        // No gap goes before the first item: widths 100 and 80 with spacing 4 need 184, so an area
        // of 150 stacks them.
        rowWidth += (rowWidth > 0 ? m_spacing : 0) + item->sizeHint().width();
        rowHeight = std::max(rowHeight, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    if (rowWidth <= area.width()) {
        int x = area.right() + 1 - rowWidth;
        for (QLayoutItem* item : shown) {
            const QSize hint = item->sizeHint();
            if (place)
                item->setGeometry(QRect(QPoint(x, area.y() + (rowHeight - hint.height()) / 2), hint));
            x += hint.width() + m_spacing;
        }
        return rowHeight + m.top() + m.bottom();
    }
    int y = area.y();
    for (QLayoutItem* item : shown) {
        QSize hint = item->sizeHint();
        hint.setWidth(std::min(hint.width(), std::max(area.width(), 1)));
        if (place)
            item->setGeometry(QRect(QPoint(area.right() + 1 - hint.width(), y), hint));
        y += hint.height() + m_overflowSpacing;
    }
    // Drops the gap added after the last item.
    return y - m_overflowSpacing - area.y() + m.top() + m.bottom();
}

} // namespace toolkit
