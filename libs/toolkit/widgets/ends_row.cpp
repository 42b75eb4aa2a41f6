#include "toolkit/widgets/ends_row.h"

#include <algorithm>

namespace toolkit {

namespace {

QList<QLayoutItem*> shownItems(const QList<QLayoutItem*>& items)
{
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : items)
        if (!item->isEmpty())
            shown << item;
    return shown;
}

} // namespace

EndsRow::EndsRow(QWidget* parent, int spacing) : ArrangedLayout(parent, spacing) {}

bool EndsRow::stacksAt(int width) const
{
    const QMargins m = contentsMargins();
    const QList<QLayoutItem*> shown = shownItems(m_items);
    int needed = 0;
    for (const QLayoutItem* item : shown)
        needed += item->sizeHint().width();
    needed += m_spacing * std::max(int(shown.size()) - 1, 0);
    return shown.size() > 1 && needed > width - m.left() - m.right();
}

int EndsRow::arrange(const QRect& rect, bool place) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    const QList<QLayoutItem*> shown = shownItems(m_items);
    if (shown.isEmpty())
        return m.top() + m.bottom();
    const bool stacked = stacksAt(rect.width());
    // The first line: the first item, and the end items too unless they stack.
    const QList<QLayoutItem*> endItems = shown.mid(1);
    int firstHeight = shown.first()->sizeHint().height();
    int endHeight = 0;
    for (const QLayoutItem* item : endItems)
        endHeight = std::max(endHeight, item->sizeHint().height());
    if (!stacked)
        firstHeight = endHeight = std::max(firstHeight, endHeight);
    if (place) {
        const int firstWidth = std::min(shown.first()->sizeHint().width(), area.width());
        shown.first()->setGeometry(QRect(area.x(), area.y(), std::max(firstWidth, 0), firstHeight));
        const int y = stacked ? area.y() + firstHeight + m_spacing : area.y();
        int x = area.right() + 1;
        for (auto it = endItems.crbegin(); it != endItems.crend(); ++it) {
            const int width = std::min((*it)->sizeHint().width(), area.width());
            x -= width;
            (*it)->setGeometry(QRect(std::max(x, area.x()), y, std::max(width, 0), endHeight));
            x -= m_spacing;
        }
    }
    const int height = stacked && !endItems.isEmpty() ? firstHeight + m_spacing + endHeight : firstHeight;
    return height + m.top() + m.bottom();
}

} // namespace toolkit
