#include "toolkit/widgets/even_row.h"

#include <algorithm>

namespace toolkit {

EvenRow::EvenRow(QWidget* parent, int spacing) : ArrangedLayout(parent, spacing) {}

bool EvenRow::stacksAt(int width) const
{
    const QMargins m = contentsMargins();
    const int room = width - m.left() - m.right();
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            shown << item;
    if (shown.size() < 2)
        return false;
    const int share = (room - m_spacing * int(shown.size() - 1)) / int(shown.size());
    return std::any_of(shown.cbegin(), shown.cend(),
                       [share](const QLayoutItem* item) { return item->minimumSize().width() > share; });
}

int EvenRow::arrange(const QRect& rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QMargins m = contentsMargins();
    QList<QLayoutItem*> shown;
    int rowHeight = 0;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty()) {
            shown << item;
            rowHeight = std::max(rowHeight, item->sizeHint().height());
        }
    if (shown.isEmpty())
        return m.top() + m.bottom();
    if (!stacksAt(rect.width())) {
        const int count = int(shown.size());
        const int room = std::max(area.width() - m_spacing * (count - 1), 0);
        int x = area.x();
        for (int i = 0; i < count; ++i) {
            // The last item takes the pixels that the division leaves over.
            const int width = i == count - 1 ? area.right() + 1 - x : room / count;
            if (place)
                shown[i]->setGeometry(QRect(x, area.y(), std::max(width, 0), rowHeight));
            x += width + m_spacing;
        }
        return rowHeight + m.top() + m.bottom();
    }
    int y = area.y();
    for (QLayoutItem* item : shown) {
        const int height = item->sizeHint().height();
        if (place)
            item->setGeometry(QRect(area.x(), y, std::max(area.width(), 0), height));
        y += height + m_spacing;
    }
    return y - m_spacing - area.y() + m.top() + m.bottom();
}

} // namespace toolkit
